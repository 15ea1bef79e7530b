/*
 * Turns Qt drag events on a watched widget into callbacks carrying file names or one virtual file.
 * SetTarget installs the object as event filter; eventFilter asks the subclass's Accepts on each
 * enter, move and drop, and calls HandleDrop only for a drop that passed. TVirtualFileDropTarget
 * does both by parsing the mime data with a temporary TVirtualFileDataFormat, so nothing is kept
 * between events. The same format class can also write the data for an outgoing drag.
 */
#include "platform/widgets/KqDragDrop.h"

#include <QtCore/QMimeData>
#include <QtCore/QUrl>
#include <QtCore/QtEndian>
#include <QtGui/QDropEvent>
#include <QtWidgets/QWidget>

namespace tb {

namespace {
// FILEGROUPDESCRIPTOR: a 32-bit count, then entries whose file name starts
// 72 bytes in and takes 260 characters.
constexpr int kCountSize = 4;
constexpr int kNameOffset = 72;
constexpr int kNameChars = 260;
// One wide entry takes 72 + 520 = 592 bytes and one ANSI entry 332, so the shortest usable
// descriptors are 596 and 336 bytes with the count.
constexpr int kEntrySizeW = kNameOffset + kNameChars * 2;
constexpr int kEntrySizeA = kNameOffset + kNameChars;
}  // namespace

const QString TVirtualFileDataFormat::kFileContents =
    QStringLiteral("application/x-qt-windows-mime;value=\"FileContents\"");
const QString TVirtualFileDataFormat::kFileGroupDescriptorW =
    QStringLiteral("application/x-qt-windows-mime;value=\"FileGroupDescriptorW\"");
const QString TVirtualFileDataFormat::kFileGroupDescriptor =
    QStringLiteral("application/x-qt-windows-mime;value=\"FileGroupDescriptor\"");
const QString TVirtualFileDataFormat::kSuggestedFileName =
    QStringLiteral("application/x-kde-suggestedfilename");

// --- TKqCustomDragDropFiles
// -----------------------------------------------------

void TKqCustomDragDropFiles::SetTarget(QWidget* AControl)
{
    if (FTarget == AControl)
        return;
    if (FTarget) {
        FTarget->removeEventFilter(this);
        FTarget->setAcceptDrops(FTargetAcceptedDrops);
    }
    FTarget = AControl;
    if (!AControl)
        return;
    FTargetAcceptedDrops = AControl->acceptDrops();
    AControl->setAcceptDrops(true);
    AControl->installEventFilter(this);
}

QStringList TKqCustomDragDropFiles::LocalFiles(const QMimeData& AData)
{
    QStringList files;
    if (!AData.hasUrls())
        return files;
    const QList<QUrl> urls = AData.urls();
    for (const QUrl& url : urls)
        if (url.isLocalFile() && !url.toLocalFile().isEmpty())
            files << url.toLocalFile();
    return files;
}

void TKqCustomDragDropFiles::DoDropFiles(const QStringList& AFiles)
{
    if (OnDropFiles)
        OnDropFiles(this, AFiles);
}

bool TKqCustomDragDropFiles::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched != FTarget)
        return false;
    switch (AEvent->type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove: {
        // QDragEnterEvent derives from QDragMoveEvent, so the one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(AEvent);
        if (drag->mimeData() && Accepts(*drag->mimeData())) {
            const Qt::DropActions allowed = drag->possibleActions();
            // Move is never chosen, so a source that deletes its original after a move is not told
            // to do so.
            drag->setDropAction(allowed & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
            drag->accept();
        } else {
            drag->ignore();
        }
        // Returning true keeps the event from the widget's own handlers, even when the drag was
        // refused.
        return true;
    }
    case QEvent::Drop: {
        auto* drop = static_cast<QDropEvent*>(AEvent);
        if (!drop->mimeData() || !Accepts(*drop->mimeData())) {
            drop->ignore();
            return true;
        }
        drop->setDropAction(
            drop->possibleActions() & Qt::CopyAction ? Qt::CopyAction : Qt::LinkAction);
        drop->accept();
        HandleDrop(*drop->mimeData());
        return true;
    }
    default:
        return false;
    }
}

// --- TKqDragDropFiles
// ----------------------------------------------------------------

bool TKqDragDropFiles::Accepts(const QMimeData& AData) const
{
    return !LocalFiles(AData).isEmpty();
}

void TKqDragDropFiles::HandleDrop(const QMimeData& AData)
{
    const QStringList files = LocalFiles(AData);
    if (!files.isEmpty())
        DoDropFiles(files);
}

// --- TVirtualFileDataFormat
// ----------------------------------------------------------

QString TVirtualFileDataFormat::DescriptorFileName(const QByteArray& ADescriptor, bool AWide)
{
    if (ADescriptor.size() < kCountSize)
        return {};
    const quint32 count = qFromLittleEndian<quint32>(ADescriptor.constData());
    const int entrySize = AWide ? kEntrySizeW : kEntrySizeA;
    // A count of 1 or more is not enough: the first entry must be present in full, or the name
    // would be read past the end. Further entries are not looked at.
    if (count < 1 || ADescriptor.size() < kCountSize + entrySize)
        return {};
    const char* name = ADescriptor.constData() + kCountSize + kNameOffset;
    if (AWide) {
        QString text;
        // A name that fills all 260 characters has no terminator, so the loop bound ends it;
        // qstrnlen does the same for the ANSI form.
        for (int i = 0; i < kNameChars; ++i) {
            const char16_t unit = qFromLittleEndian<quint16>(name + 2 * i);
            if (unit == 0)
                break;
            text.append(QChar(unit));
        }
        return text;
    }
    return QString::fromLocal8Bit(name, int(qstrnlen(name, kNameChars)));
}

// Builds a descriptor with one entry, in which all but the count and the name stays zero. The name
// is cut to 259 units, so a 300-character wide name still ends in a zero that DescriptorFileName
// stops at.
QByteArray TVirtualFileDataFormat::MakeDescriptor(const QString& AFileName, bool AWide)
{
    const int entrySize = AWide ? kEntrySizeW : kEntrySizeA;
    QByteArray bytes(kCountSize + entrySize, '\0');
    qToLittleEndian<quint32>(1, bytes.data());
    char* name = bytes.data() + kCountSize + kNameOffset;
    if (AWide) {
        const QString text = AFileName.left(kNameChars - 1);
        for (qsizetype i = 0; i < text.size(); ++i)
            qToLittleEndian<quint16>(text.at(i).unicode(), name + 2 * i);
    } else {
        const QByteArray text = AFileName.toLocal8Bit().left(kNameChars - 1);
        memcpy(name, text.constData(), size_t(text.size()));
    }
    return bytes;
}

// Name sources are tried in order, each only while the name is still empty. The contents are
// looked up separately, and the result depends on the name alone, so true can come with an empty
// stream.
bool TVirtualFileDataFormat::Assign(const QMimeData& AData)
{
    Clear();
    if (AData.hasFormat(kFileGroupDescriptorW))
        FFileName = DescriptorFileName(AData.data(kFileGroupDescriptorW), true);
    if (FFileName.isEmpty() && AData.hasFormat(kFileGroupDescriptor))
        FFileName = DescriptorFileName(AData.data(kFileGroupDescriptor), false);
    if (FFileName.isEmpty() && AData.hasFormat(kSuggestedFileName))
        FFileName = QString::fromUtf8(AData.data(kSuggestedFileName)).trimmed();
    if (FFileName.isEmpty() && AData.hasUrls()) {
        for (const QUrl& url : AData.urls()) {
            // Local URLs are passed over, or a plain file drag would yield a virtual name and
            // HandleDrop would treat a single real file as virtual.
            if (!url.isLocalFile() && !url.fileName().isEmpty()) {
                FFileName = url.fileName();
                break;
            }
        }
    }
    // Only a bare name: a path in it would let the source choose where the
    // file goes.
    FFileName = FFileName.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    // These hold no separator and so survive the cut above, but they name directories. A name
    // ending in a separator is already empty by now.
    if (FFileName == QLatin1String(".") || FFileName == QLatin1String(".."))
        FFileName.clear();
    // The first format present decides, even if its data is empty; for images that is the first
    // one in the source's order.
    if (AData.hasFormat(kFileContents)) {
        FFileStream = AData.data(kFileContents);
    } else if (AData.hasFormat(QStringLiteral("application/octet-stream"))) {
        FFileStream = AData.data(QStringLiteral("application/octet-stream"));
    } else {
        for (const QString& format : AData.formats()) {
            if (format.startsWith(QLatin1String("image/"))) {
                FFileStream = AData.data(format);
                break;
            }
        }
    }
    return HasData();
}

void TVirtualFileDataFormat::AssignTo(QMimeData& AData) const
{
    AData.setData(kFileContents, FFileStream);
    AData.setData(kFileGroupDescriptor, MakeDescriptor(FFileName, false));
    AData.setData(kFileGroupDescriptorW, MakeDescriptor(FFileName, true));
}

void TVirtualFileDataFormat::Clear()
{
    FFileName.clear();
    FFileStream.clear();
}

// --- TVirtualFileDropTarget
// -------------------------------------------------------------

bool TVirtualFileDropTarget::Accepts(const QMimeData& AData) const
{
    if (!LocalFiles(AData).isEmpty())
        return true;
    TVirtualFileDataFormat format;
    return OnVirtualFileDropped && format.Assign(AData);
}

void TVirtualFileDropTarget::HandleDrop(const QMimeData& AData)
{
    TVirtualFileDataFormat format;
    const bool virtualFile = format.Assign(AData) && bool(OnVirtualFileDropped);
    const QStringList files = LocalFiles(AData);
    // One real file plus a virtual one fails this test and goes to the virtual handler; two real
    // files pass it and are reported as files. Without a virtual handler, a single real file
    // passes too.
    if (!files.isEmpty() && (files.size() > 1 || !virtualFile)) {
        DoDropFiles(files);
        return;
    }
    if (virtualFile)
        OnVirtualFileDropped(format.FileName(), format.FileStream());
}

}  // namespace tb
