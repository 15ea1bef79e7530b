/*
 * Shows small pictures in grid cells and an enlarged one when the mouse rests on a cell. While
 * painting, the delegate asks its helper for the picture of the cell's value; the helper resolves
 * the value to a path and answers at once from its cache, a local file or the thumbnail transfer,
 * or with a stock picture while a download runs. A finished download replaces the cache entry and
 * starts a short timer, whose repaint asks again and finds the real picture. A process-wide
 * manager holds the stock pictures and the list of live helpers, so that all can be refreshed
 * together.
 */
#include "ui/GridThumbPreview.h"

#include "shopmodel/ImageTransfer.h"

#include "foundation/LogFacade.h"
#include "platform/grid/GridView.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QCursor>
#include <QtGui/QHelpEvent>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QStyle>
#include <QtWidgets/QStyledItemDelegate>
#include <QtWidgets/QToolTip>

#include <exception>
#include <iterator>

namespace tb {

namespace {

// Holds the one transfer that every helper uses, null until SetThumbnailTransfer is called. The
// pointer is not owned here.
IThumbnailTransfer*& transferSlot()
{
    static IThumbnailTransfer* transfer = nullptr;
    return transfer;
}

QImage drawnPicture(const QColor& colour, const QString& label)
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour.darker(130), 2));
    painter.setBrush(colour.lighter(170));
    painter.drawRoundedRect(QRectF(6, 6, 52, 52), 6, 6);
    QFont font = painter.font();
    font.setBold(true);
    // Signs of one or two characters get the large font; words such as "SHEET" need the small one
    // to fit the 52 pixel box.
    font.setPixelSize(label.size() > 2 ? 13 : 26);
    painter.setFont(font);
    painter.setPen(colour.darker(160));
    painter.drawText(QRect(6, 6, 52, 52), Qt::AlignCenter, label);
    return image;
}

// A record without a picture: an empty frame with a faint landscape, as
// file managers show a missing picture (no alarm: nothing is wrong).
QImage noImagePicture()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor line(0xb0, 0xb4, 0xba);
    painter.setPen(QPen(line, 2));
    painter.setBrush(QColor(0xf4, 0xf5, 0xf7));
    painter.drawRoundedRect(QRectF(8, 12, 48, 40), 4, 4);
    painter.setBrush(line);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(42, 24), 4, 4);
    const QPointF hills[] = {{10, 50}, {24, 32}, {34, 42}, {40, 36}, {54, 50}};
    painter.drawPolygon(hills, int(std::size(hills)));
    return image;
}

// A known picture format by its first bytes: GIF, BMP, PNG or JPEG.
bool knownPicture(const QByteArray& data)
{
    return data.startsWith("GIF8") || data.startsWith("BM") || data.startsWith("\x89PNG")
        || data.startsWith("\xFF\xD8");
}

// Keeps the proportions and never enlarges: a picture twice kThumbSize wide and kThumbSize high
// comes out half as high. A null image measures 0 by 0 and is returned as it is.
QImage shrinkToThumb(const QImage& image)
{
    if (image.width() <= TSharedHelperThumbPreviewBase::kThumbSize
        && image.height() <= TSharedHelperThumbPreviewBase::kThumbSize)
        return image;
    return image.scaled(TSharedHelperThumbPreviewBase::kThumbSize,
        TSharedHelperThumbPreviewBase::kThumbSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

bool isWebAddress(const QString& value)
{
    const QString lower = value.trimmed().toLower();
    return lower.startsWith(QStringLiteral("http://"))
        || lower.startsWith(QStringLiteral("https://"));
}

// Settings that are not assigned, or that throw when read, count as no sandbox, so painting a cell
// does not fail over them.
bool isSandbox()
{
    try {
        return ManagerSettingsAssigned() && ManagerSettings().IsSandbox();
    } catch (const std::exception&) {
        return false;
    }
}

// These names are the keys under which the manager's constructor stores the stock pictures and by
// which resource() finds them.
const QString kBroken = QStringLiteral("thumb_preview_image_broken_png");
const QString kLoading = QStringLiteral("thumb_preview_image_loading_png");
const QString kWarning = QStringLiteral("thumb_preview_image_warning_png");
const QString kNoImage = QStringLiteral("thumb_preview_no_image_png");

// Paints a preview column's cells with their pictures.
class TThumbPreviewDelegate : public QStyledItemDelegate {
public:
    using TImageOf = std::function<QImage(const QString&)>;
    // With imageOf given, the pictures come from that function and the helper is not asked;
    // without it the helper must outlive the delegate. A row height of 0 leaves the normal cell
    // height alone.
    TThumbPreviewDelegate(TSharedHelperThumbPreviewBase* helper, QObject* parent, int rowHeight = 0,
        TImageOf imageOf = {})
        : QStyledItemDelegate(parent), helper_(helper), rowHeight_(rowHeight),
          imageOf_(std::move(imageOf))
    {
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QSize size = QStyledItemDelegate::sizeHint(option, index);
        if (rowHeight_ > 0)
            size.setHeight(std::max(size.height(), rowHeight_));
        return size;
    }
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override
    {
        // The cell's ground and selection, without its text (the base paint
        // would fill the text in again).
        QStyleOptionViewItem base(option);
        // This call fills in the cell's text, so the clearing below has to follow it.
        initStyleOption(&base, index);
        base.text.clear();
        base.features &= ~QStyleOptionViewItem::HasDisplay;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &base, painter, widget);
        try {
            const QString value = index.data(Qt::DisplayRole).toString();
            const QImage image = imageOf_ ? imageOf_(value) : helper_->PreviewImage(value);
            if (image.isNull())
                return;
            const QRect cell = option.rect.adjusted(2, 2, -2, -2);
            // Fits the picture into the cell less a 2 pixel margin, enlarging it if need be. A 64
            // by 64 picture in a 100 by 50 cell has 96 by 46 to fill, becomes 46 by 46 and is
            // moved 25 pixels in to stand in the middle.
            const QSize size = image.size().scaled(cell.size(), Qt::KeepAspectRatio);
            const QRect target(QPoint(cell.left() + (cell.width() - size.width()) / 2,
                                   cell.top() + (cell.height() - size.height()) / 2),
                size);
            painter->drawImage(target, image);
        } catch (const std::exception& e) {
            LogException(
                e, QStringLiteral("TSharedHelperGridThumbPreviewBase.PreviewCustomDrawCell"));
        }
    }
    // Without an editor the cell cannot be edited in place, whatever the view's edit triggers are.
    QWidget* createEditor(QWidget*, const QStyleOptionViewItem&, const QModelIndex&) const override
    {
        return nullptr;
    }

private:
    TSharedHelperThumbPreviewBase* helper_;
    int rowHeight_;
    TImageOf imageOf_;
};

}  // namespace

// Gives other code the delegate while its class stays private here. The parent owns the result,
// since Qt views do not take ownership of a delegate.
QStyledItemDelegate* CreateThumbPreviewDelegate(TSharedHelperThumbPreviewBase* AHelper,
    QObject* AParent, int ARowHeight, std::function<QImage(const QString&)> AImageOf)
{
    return new TThumbPreviewDelegate(AHelper, AParent, ARowHeight, std::move(AImageOf));
}

// The transfer stays the caller's and must live until another one or null is set, because helpers
// fetch the pointer anew at each use.
void SetThumbnailTransfer(IThumbnailTransfer* ATransfer)
{
    transferSlot() = ATransfer;
}

IThumbnailTransfer* ThumbnailTransfer()
{
    return transferSlot();
}

// Created at the first call, at the latest by the first helper's constructor. Creating it draws
// text, which needs a running QGuiApplication.
TThumbPreviewsManager& TThumbPreviewsManager::Instance()
{
    static TThumbPreviewsManager manager;
    return manager;
}

TThumbPreviewsManager::TThumbPreviewsManager()
{
    FResImages.insert(kBroken, drawnPicture(QColor(0xc0, 0x50, 0x50), QStringLiteral("\u00d7")));
    FResImages.insert(kLoading, drawnPicture(QColor(0x50, 0x80, 0xc0), QStringLiteral("\u2026")));
    FResImages.insert(kWarning, drawnPicture(QColor(0xd0, 0xa0, 0x30), QStringLiteral("!")));
    FResImages.insert(kNoImage, noImagePicture());
    // The names must match those that FileTypeImageName returns; a name missing here would give a
    // null picture and an empty cell.
    const struct {
        const char* name;
        const char* label;
    } types[] = {{"file_format_archive_png", "ZIP"}, {"file_format_audio_png", "AUDIO"},
        {"file_format_code_png", "CODE"}, {"file_format_default_png", "FILE"},
        {"file_format_document_png", "DOC"}, {"file_format_interactive_png", "SLIDE"},
        {"file_format_spreadsheet_png", "SHEET"}, {"file_format_text_png", "TXT"},
        {"file_format_video_png", "VIDEO"}};
    for (const auto& type : types)
        FResImages.insert(QString::fromLatin1(type.name),
            drawnPicture(QColor(0x60, 0x90, 0x70), QString::fromLatin1(type.label)));
}

// An unknown name returns false and leaves AImage untouched, which is why resource() then hands
// back a null image.
bool TThumbPreviewsManager::ResImagesGet(const QString& AName, QImage& AImage) const
{
    const auto it = FResImages.constFind(AName);
    if (it == FResImages.cend())
        return false;
    AImage = *it;
    return true;
}

bool TThumbPreviewsManager::ResImagesContainsValue(const QImage& AImage) const
{
    // Compares the identity of the image data, not the pixels. Copies of a QImage share their key
    // until one is changed, so a stock picture taken from a helper's cache is still recognised,
    // while a scaled copy would not be.
    for (const QImage& image : FResImages) {
        if (image.cacheKey() == AImage.cacheKey())
            return true;
    }
    return false;
}

// Emptying the caches alone would show nothing new; the timers bring the repaint in which each
// helper looks its pictures up again.
void TThumbPreviewsManager::RefreshAll()
{
    for (TSharedHelperThumbPreviewBase* helper : std::as_const(FItems)) {
        helper->ClearCache();
        helper->RestartTimer();
    }
}

// Only the last suffix counts, in any letter case: "backup.tar.GZ" is looked up as ".gz" and gets
// the archive icon. The lists are tried in order and the first match wins; no suffix or no match
// gives the default icon.
QString FileTypeImageName(const QString& AFileName)
{
    const QString suffix = QFileInfo(AFileName).suffix().toLower();
    if (suffix.isEmpty())
        return QStringLiteral("file_format_default_png");
    const QString extension = QLatin1Char('.') + suffix;
    const struct {
        const char* icon;
        const char* extensions;
    } lists[] = {
        {"file_format_archive_png", ".bz2.cab.dmg.gz.rar.sea.sit.sqx.tar.tgz.zip.7z"},
        {"file_format_audio_png",
            ".aac.ac3.aif.aiff.m3a.m4a.m4b.mka.mp1.mp2.mp3.ogg.oga.ram.wav.wma"},
        {"file_format_code_png", ".css.htm.html.php.js"},
        {"file_format_document_png",
            ".doc.docx.docm.dotm.odt.pages.pdf.xps.oxps.rtf.wp.wpd.psd.xcf"},
        {"file_format_interactive_png", ".swf.key.ppt.pptx.pptm.pps.ppsx.ppsm.sldx.sldm.odp"},
        {"file_format_spreadsheet_png", ".numbers.ods.xls.xlsx.xlsm.xlsb"},
        {"file_format_text_png", ".asc.csv.tsv.txt"},
        {"file_format_video_png",
            ".3g2.3gp.3gpp.asf.avi.divx.dv.flv.m4v.mkv.mov.mp4.mpeg.mpg.mpv.ogm.ogv.qt.rm.vob.wmv"},
    };
    for (const auto& list : lists) {
        if (QString::fromLatin1(list.extensions).contains(extension))
            return QString::fromLatin1(list.icon);
    }
    return QStringLiteral("file_format_default_png");
}

// The same rule as shrinkToThumb, worked out on the size alone.
QSize ThumbHintSize(const QSize& APicture)
{
    const int limit = TSharedHelperThumbPreviewBase::kThumbSize;
    if (APicture.width() <= limit && APicture.height() <= limit)
        return APicture;
    return APicture.scaled(limit, limit, Qt::KeepAspectRatio);
}

// Turns a cell value into a full path below the cache folder, or returns an empty string to refuse
// it. Web addresses pass through trimmed. With the folder "/cache", "a\b.png" becomes
// "/cache/a/b.png", while "a/../b.png" is refused although it would stay inside.
QString ConfinedImagePath(const QString& ACacheFolder, const QString& AValue)
{
    const QString value = AValue.trimmed();
    if (isWebAddress(value))
        return value;
    QString relative = value;
    // Has to come before the checks, so that "..\x.png" is split into steps and its ".." is seen.
    relative.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (relative.isEmpty() || ACacheFolder.isEmpty() || QDir::isAbsolutePath(relative)
        || relative.startsWith(QLatin1Char('~')) || relative.contains(QLatin1Char(':')))
        return {};
    for (const QString& step : relative.split(QLatin1Char('/'))) {
        if (step == QStringLiteral(".."))
            return {};
    }
    const QString root = QDir::cleanPath(QDir(ACacheFolder).absolutePath());
    const QString full = QDir::cleanPath(root + QLatin1Char('/') + relative);
    // The slash after the root matters: without it "/cache2/a.png" would pass as lying in
    // "/cache". The root itself, as from the value ".", is refused too.
    return full.startsWith(root + QLatin1Char('/')) ? full : QString();
}

// ---- helper base

TSharedHelperThumbPreviewBase::TSharedHelperThumbPreviewBase(QObject* AOwner, int APreviewHeight)
    : QObject(AOwner), FPreviewHeight(APreviewHeight), alive_(std::make_shared<bool>(true))
{
    // Starting a running timer begins its 500 ms anew, so a burst of finished downloads leads to
    // one repaint half a second after the last of them.
    FInvalidateTimer.setSingleShot(true);
    FInvalidateTimer.setInterval(500);
    connect(&FInvalidateTimer, &QTimer::timeout, this, [this] {
        ++invalidates_;
        Invalidate();
    });
    // The manager keeps plain pointers, so the destructor must take this one out again.
    TThumbPreviewsManager::Instance().FItems.append(this);
}

TSharedHelperThumbPreviewBase::~TSharedHelperThumbPreviewBase()
{
    destroying_ = true;
    // Downloads that finish later find the helper gone.
    *alive_ = false;
    TThumbPreviewsManager::Instance().FItems.removeAll(this);
}

// Also drops the placeholders and broken pictures, so that their files are looked up again at the
// next paint.
void TSharedHelperThumbPreviewBase::ClearCache()
{
    FCachedMediaFiles.clear();
}

void TSharedHelperThumbPreviewBase::RefreshAllThumbPreviews()
{
    TThumbPreviewsManager::Instance().RefreshAll();
}

void TSharedHelperThumbPreviewBase::RestartTimer()
{
    if (!destroying_)
        FInvalidateTimer.start();
}

// The key is the resolved path, not the cell value. A later entry replaces the earlier one, which
// is how a finished download takes the place of the loading picture.
void TSharedHelperThumbPreviewBase::SetCachedFile(const QString& APath, const QImage& AImage)
{
    FCachedMediaFiles.insert(APath, AImage);
}

QImage TSharedHelperThumbPreviewBase::resource(const QString& AName) const
{
    QImage image;
    TThumbPreviewsManager::Instance().ResImagesGet(AName, image);
    return image;
}

// Without a transfer the folder is empty, so file names are refused and only web addresses get
// through.
QString TSharedHelperThumbPreviewBase::GetFullFilePath(const QString& ACellValue) const
{
    IThumbnailTransfer* transfer = ThumbnailTransfer();
    return ConfinedImagePath(transfer ? transfer->ImageCacheFolder() : QString(), ACellValue);
}

// Tries the sources from cheapest to dearest and returns without waiting for a download. Cache,
// local file and the transfer's own thumbnail come before the connection check, so pictures
// already at hand show without a connection too.
QImage TSharedHelperThumbPreviewBase::PreviewImage(const QString& ACellValue)
{
    if (destroying_)
        return {};
    const QString value = ACellValue.trimmed();
    // A record without a picture is no broken picture.
    if (value.isEmpty())
        return resource(kNoImage);
    const QString path = GetFullFilePath(value);
    // Outside the image cache: never read, never asked for.
    if (path.isEmpty())
        return resource(kBroken);
    // The loading picture is cached as well, so repainting a cell does not ask for the same file
    // again while it is on its way.
    const auto cached = FCachedMediaFiles.constFind(path);
    if (cached != FCachedMediaFiles.cend())
        return *cached;
    if (!isWebAddress(path) && QFileInfo(path).isFile()) {
        // A file that cannot be decoded is cached as broken, so it is not read again at every
        // paint.
        QImage image(path);
        image = image.isNull() ? resource(kBroken) : shrinkToThumb(image);
        SetCachedFile(path, image);
        return image;
    }
    IThumbnailTransfer* transfer = ThumbnailTransfer();
    QByteArray data;
    if (transfer && transfer->LoadUpToDateThumbnailImage(path, data)) {
        QImage image;
        if (knownPicture(data))
            image.loadFromData(data);
        image = image.isNull() ? resource(kBroken) : shrinkToThumb(image);
        SetCachedFile(path, image);
        return image;
    }
    // This warning is not cached, so the next paint checks the connection again. In the sandbox
    // the check is passed over, which lets files that are no pictures still get their type icon.
    if ((!transfer || !transfer->FtpConnectionValid()) && !isSandbox())
        return resource(kWarning);
    // Taking the path out of the URL drops a query: "a.png?v=2" has the suffix "png". A name
    // without a suffix goes on to the download, as it may be a picture.
    const QString suffix = QFileInfo(QUrl(path).path()).suffix().toLower();
    static const QStringList images = {QStringLiteral("gif"), QStringLiteral("jpg"),
        QStringLiteral("jpeg"), QStringLiteral("png"), QStringLiteral("bmp")};
    if (!suffix.isEmpty() && !images.contains(suffix)) {
        const QImage icon = resource(FileTypeImageName(path));
        SetCachedFile(path, icon);
        return icon;
    }
    const QImage answer = loadThumbnailFromFtp(path);
    SetCachedFile(path, answer);
    return answer;
}

// Places the request and returns the picture to show meanwhile; the outcome arrives through one of
// the two callbacks.
QImage TSharedHelperThumbPreviewBase::loadThumbnailFromFtp(const QString& APath)
{
    IThumbnailTransfer* transfer = ThumbnailTransfer();
    if (!transfer || !transfer->FtpConnectionValid())
        return resource(kWarning);
    // The callbacks may outlive this helper, so they test the flag before touching it. The weak
    // pointer fails once the helper is gone, and the flag covers the time while it is being
    // destroyed. Nothing is locked, so the callbacks must run on the helper's own thread.
    const std::weak_ptr<bool> alive = alive_;
    const bool placed = transfer->CommonLoadPicture(
        APath,
        [this, alive](const QString& path, const QByteArray& data) {
            if (const auto on = alive.lock(); on && *on)
                OnMediaLoaded(path, data);
        },
        [this, alive](const QString& path) {
            if (const auto on = alive.lock(); on && *on)
                OnMediaLoadError(path);
        });
    if (!placed)
        return resource(QFileInfo(APath).suffix().isEmpty() ? kNoImage : kBroken);
    return resource(kLoading);
}

// Prefers the picture that the transfer hands back after storing the data; if there is none or it
// cannot be decoded, the received data is decoded and shrunk here. Empty or unrecognised data is
// cached as broken, and the timer then shows the result.
void TSharedHelperThumbPreviewBase::OnMediaLoaded(const QString& APath, const QByteArray& AData)
{
    if (destroying_ || APath.isEmpty())
        return;
    try {
        QImage thumb;
        if (!AData.isEmpty() && knownPicture(AData)) {
            QByteArray cached;
            IThumbnailTransfer* transfer = ThumbnailTransfer();
            if (transfer && transfer->SaveStreamToCachedImage(APath, AData, cached)
                && knownPicture(cached))
                thumb.loadFromData(cached);
            if (thumb.isNull()) {
                thumb.loadFromData(AData);
                thumb = shrinkToThumb(thumb);
            }
        }
        SetCachedFile(APath, thumb.isNull() ? resource(kBroken) : thumb);
        RestartTimer();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedHelperThumbPreviewBase.OnMediaLoaded"));
    }
}

// Caching the broken picture ends the loading state and keeps later paints from asking again until
// the cache is cleared.
void TSharedHelperThumbPreviewBase::OnMediaLoadError(const QString& APath)
{
    if (destroying_ || APath.isEmpty())
        return;
    SetCachedFile(APath, resource(kBroken));
    RestartTimer();
}

// An empty answer means there is nothing to say, and the grid then may show the enlarged picture
// instead. The missing connection is mentioned only when nothing is cached for the cell.
QString TSharedHelperThumbPreviewBase::CellHint(const QString& ACellValue) const
{
    if (ACellValue.trimmed().isEmpty())
        return QStringLiteral("No image available");
    IThumbnailTransfer* transfer = ThumbnailTransfer();
    if ((!transfer || !transfer->FtpConnectionValid())
        && !FCachedMediaFiles.contains(GetFullFilePath(ACellValue)))
        return QStringLiteral("Cannot connect to FTP server");
    return {};
}

// The counterpart of ConfinedImagePath for paths that are already full. The path is cleaned before
// the comparison: with the root "/cache", "/cache/a/../b.png" gives "/cache/b.png", but
// "/cache/../x.png" becomes "/x.png" and is refused. Without a transfer there is no root, and
// every path but a web address is refused.
QString ConfinedFullImagePath(const QString& APath)
{
    if (isWebAddress(APath))
        return APath;
    IThumbnailTransfer* transfer = ThumbnailTransfer();
    const QString root =
        transfer ? QDir::cleanPath(QDir(transfer->ImageCacheFolder()).absolutePath()) : QString();
    const QString clean = QDir::cleanPath(APath);
    return !root.isEmpty() && clean.startsWith(root + QLatin1Char('/')) ? clean : QString();
}

// ---- grid columns

TSharedHelperGridThumbPreview::TSharedHelperGridThumbPreview(QObject* AOwner,
    TTbGridDBTableView* AGrid, TTbGridColumn* APreviewColumn1, TTbGridColumn* APreviewColumn2,
    int APreviewHeight)
    : TSharedHelperThumbPreviewBase(AOwner, APreviewHeight), FGrid(AGrid),
      FPreviewColumn1(APreviewColumn1), FPreviewColumn2(APreviewColumn2)
{
    // While a hint is shown, the mouse position is checked every 100 ms, and the hint goes once
    // the mouse has left its cell. The index is persistent, so it turns invalid when its row is
    // removed, which hides the hint too.
    FHintImageHideTimer.setInterval(100);
    connect(&FHintImageHideTimer, &QTimer::timeout, this, [this] {
        if (!FGrid || !FHintImage)
            return;
        const QPoint at = FGrid->viewport()->mapFromGlobal(QCursor::pos());
        if (!FHintImageCell.isValid() || !FGrid->visualRect(FHintImageCell).contains(at)) {
            FHintImageHideTimer.stop();
            FHintImageCell = QPersistentModelIndex();
            FHintImage->hide();
        }
    });
    // Without a grid or a first column the helper attaches to nothing; the second column is
    // optional.
    if (!AGrid || !APreviewColumn1)
        return;
    // Both columns share one delegate, which belongs to this helper and not to the grid.
    auto* delegate = new TThumbPreviewDelegate(this, this);
    for (TTbGridColumn* column : {APreviewColumn1, APreviewColumn2}) {
        if (!column)
            continue;
        column->setReadOnly(true);
        const int index = AGrid->gridModel().columnIndex(column);
        AGrid->setItemDelegateForColumn(index, delegate);
        // Makes the column 16:9 to the preview height: a height of 90 gives a width of 160.
        column->setBestFitMaxWidth(APreviewHeight * 16 / 9);
        AGrid->SetColumnWidth(column, APreviewHeight * 16 / 9);
    }
    // Only raises the row height; a grid whose rows are already taller keeps them.
    AGrid->verticalHeader()->setDefaultSectionSize(
        std::max(APreviewHeight, AGrid->verticalHeader()->defaultSectionSize()));
    // Help events for the cells arrive at the viewport, not at the view itself.
    AGrid->viewport()->installEventFilter(this);
}

// The filter is taken off a grid that may live on. The hint label was created as a child of the
// viewport, not of this helper, so it has to be released here.
TSharedHelperGridThumbPreview::~TSharedHelperGridThumbPreview()
{
    if (FGrid)
        FGrid->viewport()->removeEventFilter(this);
    FHintImage.reset();
}

// Only schedules a repaint; the delegate then calls PreviewImage again for the visible cells and
// finds the new cache entries.
void TSharedHelperGridThumbPreview::Invalidate()
{
    if (FGrid)
        FGrid->viewport()->update();
}

// A callback, when set, replaces the cache folder rule, but its answer must still lie below the
// cache folder or be a web address.
QString TSharedHelperGridThumbPreview::GetFullFilePath(const QString& ACellValue) const
{
    if (FOnGetFullFtpFilePathCallback)
        return ConfinedFullImagePath(FOnGetFullFtpFilePathCallback(ACellValue));
    return TSharedHelperThumbPreviewBase::GetFullFilePath(ACellValue);
}

// Handles tooltip events over the preview columns and lets the rest through by returning false.
// True ends the event, so the grid's usual tooltip with the cell's text does not appear, even when
// no hint was shown.
bool TSharedHelperGridThumbPreview::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() != QEvent::ToolTip || !FGrid || AWatched != FGrid->viewport())
        return false;
    const auto* help = static_cast<QHelpEvent*>(AEvent);
    const QModelIndex index = FGrid->indexAt(help->pos());
    TTbGridColumn* column = index.isValid() ? FGrid->gridModel().column(index.column()) : nullptr;
    if (!column || (column != FPreviewColumn1 && column != FPreviewColumn2))
        return false;
    const QString hint = CellHint(index.data(Qt::DisplayRole).toString());
    if (!hint.isEmpty()) {
        QToolTip::showText(
            help->globalPos() + QPoint(FGrid->visualRect(index).width(), 0), hint, FGrid);
    } else if (HintImage()) {
        ShowHintImage(index);
    }
    return true;
}

// Uses only what is already cached and starts no download. Stock pictures are not worth enlarging,
// so for them an open hint is hidden instead.
void TSharedHelperGridThumbPreview::ShowHintImage(const QModelIndex& AIndex)
{
    if (!FGrid)
        return;
    const QString path = GetFullFilePath(AIndex.data(Qt::DisplayRole).toString());
    const QImage image = Cached(path);
    if (image.isNull() || TThumbPreviewsManager::Instance().ResImagesContainsValue(image)) {
        if (FHintImage)
            FHintImage->hide();
        return;
    }
    if (!FHintImage) {
        FHintImage.reset(new QLabel(FGrid->viewport()));
        FHintImage->setFrameShape(QFrame::Box);
        FHintImage->setAlignment(Qt::AlignCenter);
    }
    QSize size = ThumbHintSize(image.size());
    const QRect cell = FGrid->visualRect(AIndex);
    const QRect area = FGrid->viewport()->rect();
    QPoint at(cell.right() + 1, cell.top());
    // A hint that would run over the lower edge is moved up to end near the cell's bottom: with a
    // viewport of 600, a cell from 500 to 559 and a picture 200 high, the top goes to 361. If
    // there is no room above either, the picture is shrunk to the space below the cell's top, at
    // least 1 pixel.
    if (at.y() + size.height() > area.bottom()) {
        if (cell.bottom() - size.height() < 0)
            size = size.scaled(
                size.width(), std::max(1, area.bottom() - cell.top()), Qt::KeepAspectRatio);
        else
            at.setY(cell.bottom() - size.height() + 2);
    }
    // Moves to the left of the cell only if the hint fits there; otherwise it stays on the right
    // and is cut off by the viewport.
    if (at.x() + size.width() + 4 > area.right() && cell.left() - size.width() - 4 >= 0)
        at.setX(cell.left() - size.width() - 4);
    FHintImage->setPixmap(
        QPixmap::fromImage(image.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    // The label is 4 pixels larger than the picture each way, which leaves 2 on every side for the
    // frame.
    FHintImage->setGeometry(QRect(at, QSize(size.width() + 4, size.height() + 4)));
    FHintImage->raise();
    FHintImage->show();
    // The timer compares the mouse with this cell, so it must be set before the timer next fires,
    // or the hint would vanish at once.
    FHintImageCell = AIndex;
    FHintImageHideTimer.start();
}

namespace {

// A shop image name where the image service keeps the shop's pictures; empty
// when the service has none for it (the caller's own rule applies then).
QString ShopImagePath(const QString& AValue)
{
    IImageTransferService* service = ImageTransferService();
    if (isWebAddress(AValue) || service == nullptr)
        return {};
    // The service keeps every name inside the image folder (empty otherwise).
    return service->GetFullImagePath(AValue);
}

}  // namespace

// The image service is asked first; if it has no path, the grid rule applies, including its
// callback.
QString TGridThumbPreview::GetFullFilePath(const QString& ACellValue) const
{
    const QString value = ACellValue.trimmed();
    const QString path = ShopImagePath(value);
    return path.isEmpty() ? TSharedHelperGridThumbPreview::GetFullFilePath(value) : path;
}

// As for the grid, but falling back to the plain cache folder rule, which knows no callback.
QString TShopThumbPreview::GetFullFilePath(const QString& ACellValue) const
{
    const QString value = ACellValue.trimmed();
    const QString path = ShopImagePath(value);
    return path.isEmpty() ? TSharedHelperThumbPreviewBase::GetFullFilePath(value) : path;
}

}  // namespace tb
