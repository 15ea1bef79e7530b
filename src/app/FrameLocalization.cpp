/*
 * Lists the interface languages, merges in those a translation service offers, and downloads and
 * activates the chosen one. PrepareInstalledLangs fills FRows from the localization manager, shows
 * them and starts a worker thread; its finished signal brings the lines to MergeOfferedLanguages
 * in the GUI thread. FRows keeps its order while ShowRows rebuilds the tree sorted by name, so
 * each tree item carries the index of its row. FisLoadingLanguages allows one query at a time, and
 * each query copies the project and key when it starts.
 */
#include "app/FrameLocalization.h"

#include "app/Constants.h"
#include "app/LocalizationManager.h"
#include "app/MessageDialogs.h"
#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "platform/widgets/GradientPanel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QLibrary>
#include <QtCore/QThread>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace tb {

namespace {

constexpr int kBufferSize = 10240;
const QString kDownloadHint = QStringLiteral("Download and install language package");
const QString kCannotDownload =
    QStringLiteral("The language you have chosen is not available for download");

using TGetLanguages = bool (*)(const char*, const char*, const char*, int, char**, int);
using TDownloadLanguage = bool (*)(
    const char16_t*, const char16_t*, const char16_t*, const char16_t*);

// "name=German","code=de",... with double quotes around each pair.
QHash<QString, QString> ParsePairs(const QString& ALine)
{
    // Quotes toggle a state and are dropped, so a comma splits fields only outside them. The line
    // "name=Norwegian, Bokmal","code=nb" gives two pairs, not three.
    QHash<QString, QString> pairs;
    QString field;
    bool quoted = false;
    const auto take = [&] {
        // Splits at the first equals sign, so a value may hold more of them. A field with no sign,
        // or with nothing before it, is dropped. Names become lower case, so lookups must use
        // lower case; a repeated name keeps its last value.
        const qsizetype eq = field.indexOf(u'=');
        if (eq > 0)
            pairs.insert(field.left(eq).trimmed().toLower(), field.mid(eq + 1));
        field.clear();
    };
    for (qsizetype i = 0; i < ALine.size(); ++i) {
        const QChar c = ALine[i];
        if (c == u'"') {
            // Inside quotes a doubled quote stands for one literal quote; the extra step of the
            // index keeps the second one from closing the field.
            if (quoted && i + 1 < ALine.size() && ALine[i + 1] == u'"') {
                field += u'"';
                ++i;
            } else {
                quoted = !quoted;
            }
        } else if (c == u',' && !quoted) {
            take();
        } else {
            field += c;
        }
    }
    // No comma follows the last field, so it is taken here. For an empty line this adds nothing.
    take();
    return pairs;
}

// A missing, malformed or overflowing number counts as 0: "85" gives 85, "85%" gives 0. As a
// translated progress, 0 makes CanActivate refuse the row.
int Number(const QHash<QString, QString>& APairs, const char* AName)
{
    bool ok = false;
    const int value = APairs.value(QString::fromLatin1(AName)).trimmed().toInt(&ok);
    return ok ? value : 0;
}

}  // namespace

// Returns a reference to the stored path, so a caller can assign another. The default is worked
// out on the first call, not at program start, because applicationDirPath needs the application
// object; an emptied path gets the default again.
QString& TTranslationLibrary::LibraryPath()
{
    static QString path;
    if (path.isEmpty())
        path =
            QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libcrowdin.so"));
    return path;
}

// Runs in the worker thread and so touches no page state. Failures end as an empty list, which the
// merge takes as nothing to add.
QStringList TTranslationLibrary::GetLanguages(
    const QString& AProject, const QString& AKey, const QString& AImagesDir)
{
    const QString path = LibraryPath();
    // Tested before loading, so that an absent library is logged as such and not as a loader
    // error.
    if (!QFileInfo::exists(path)) {
        LogStr(QStringLiteral("Not found library \"%1\".").arg(path),
            QStringLiteral("TGetLangListThread.Execute"));
        return {};
    }
    QLibrary library(path);
    if (!library.load()) {
        LogStr(QStringLiteral("Cannot load library \"%1\". Error: %2")
                   .arg(path, library.errorString()),
            QStringLiteral("TGetLangListThread.Execute"));
        return {};
    }
    QStringList lines;
    try {
        auto getLanguages = reinterpret_cast<TGetLanguages>(library.resolve("getLanguages"));
        if (getLanguages) {
            // The library writes through a pointer to this buffer's address. The buffer starts
            // zeroed, so a text shorter than it is terminated even if the library adds no zero.
            QByteArray buffer(kBufferSize, '\0');
            char* address = buffer.data();
            // Named variables, because the raw pointers passed below must stay valid until the
            // call returns.
            const QByteArray project = AProject.toLocal8Bit();
            const QByteArray key = AKey.toLocal8Bit();
            const QByteArray images = AImagesDir.toLocal8Bit();
            getLanguages(
                project.constData(), key.constData(), images.constData(), 0, &address, kBufferSize);
            // The library fills at most the buffer; the text ends at the first zero.
            const QByteArray text(buffer.constData(), qstrnlen(buffer.constData(), kBufferSize));
            // The conversion copies the text, so the lines outlive both the buffer and the
            // unloading. Trimming then removes the carriage return of CRLF line ends.
            lines = QString::fromLocal8Bit(text).split(u'\n', Qt::SkipEmptyParts);
            for (QString& line : lines)
                line = line.trimmed();
        }
    } catch (const std::exception& E) {
        LogStr(ExceptionText(E), QStringLiteral("TGetLangListThread.Execute_getLang"));
    }
    // The QLibrary destructor does not unload, so this has to be done explicitly.
    library.unload();
    return lines;
}

// Blocks the calling thread until the library returns. False also stands for a library that cannot
// be loaded or lacks the export; LoadAppLanguage checks for the file itself as well.
bool TTranslationLibrary::DownloadLanguage(const QString& AProject, const QString& AKey,
    const QString& ACode, const QString& ALanguagesDir)
{
    QLibrary library(LibraryPath());
    if (!library.load()) {
        LogStr(QStringLiteral("Cannot load library \"%1\". Error: %2")
                   .arg(LibraryPath(), library.errorString()),
            QStringLiteral("TFrameLocalization.LoadAppLanguage"));
        return false;
    }
    bool done = false;
    if (auto download = reinterpret_cast<TDownloadLanguage>(library.resolve("downloadLanguage")))
        done = download(reinterpret_cast<const char16_t*>(AProject.utf16()),
            reinterpret_cast<const char16_t*>(AKey.utf16()),
            reinterpret_cast<const char16_t*>(ACode.utf16()),
            reinterpret_cast<const char16_t*>(ALanguagesDir.utf16()));
    library.unload();
    return done;
}

// ---------------------------------------------------------------------------

TFrameLocalization::TFrameLocalization(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameLocalization"));
    // The folder is made here because its path is handed to the library with each list query.
    LangImagesDir = GetUserDataDir(true) + QStringLiteral("LangImages/");
    QDir().mkpath(LangImagesDir);
    auto* layout = new QVBoxLayout(this);
    FList = new QTreeWidget(this);
    FList->setObjectName(QStringLiteral("cxGrid1"));
    FList->setHeaderHidden(true);
    FList->setColumnCount(3);
    FList->setRootIsDecorated(false);
    // The name column takes the spare width; column 1 holds the progress and column 2 the status.
    FList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    layout->addWidget(FList, 1);
    auto* buttons = new QHBoxLayout;
    FRefresh = new QPushButton(QStringLiteral("Refresh Languages"), this);
    FRefresh->setObjectName(QStringLiteral("btnRefreshLanguages"));
    FActivate = new QPushButton(QStringLiteral("Activate Selected Language"), this);
    FActivate->setObjectName(QStringLiteral("btnActivateSelectedLanguage"));
    buttons->addWidget(FRefresh);
    buttons->addStretch(1);
    buttons->addWidget(FActivate);
    layout->addLayout(buttons);
    connect(FRefresh, &QPushButton::clicked, this, [this] {
        // WaitForLanguageList processes events, so another click can arrive here during the wait;
        // it is ignored.
        if (FisLoadingLanguages)
            return;
        StartLanguageListThread();
        WaitForLanguageList();
    });
    connect(FActivate, &QPushButton::clicked, this, &TFrameLocalization::ActivateSelectedLanguage);
    connect(FList, &QTreeWidget::itemDoubleClicked, this,
        &TFrameLocalization::ActivateSelectedLanguage);
    connect(FList, &QTreeWidget::currentItemChanged, this,
        [this] { FActivate->setEnabled(CanActivate()); });
    SetProject(Constants().GetCrowdinProjectName(), Constants().GetCrowdinProjectApiKey());
}

// The thread has no parent and deletes itself when finished, so it may outlive the page. That
// works because its function uses only copies and the shared list, never the page.
TFrameLocalization::~TFrameLocalization()
{
    // A list query still running ends without calling the page.
    if (FGetLangListThread)
        FGetLangListThread->disconnect(this);
}

void TFrameLocalization::SetProject(const QString& AProjName, const QString& AApiKey)
{
    FprojName = AProjName;
    FapiKey = AApiKey;
}

void TFrameLocalization::PrepareInstalledLangs()
{
    try {
        // Rows merged from an earlier query go too; they come back with the next merge.
        FRows.clear();
        TTbLocalizationManager& manager = LocalizationManager();
        for (const TLanguageFile& language : manager.Languages()) {
            TLanguageRow row;
            row.Name = language.Name;
            row.LangID = language.LangId;
            // A language without a file counts as complete. For one with a file the progress is
            // unknown: -1 leaves the progress cell blank, yet CanActivate accepts it, since only 0
            // is refused.
            row.TranslatedProgress = language.FileName.isEmpty() ? 100 : -1;
            row.LastUpdate = language.LastModified;
            row.Status = language.LangId == manager.GetCurrentLangId() ? 0 : 1;
            FRows.append(row);
        }
    } catch (const std::exception& E) {
        LogStr(ExceptionText(E), QStringLiteral("TFrameLocalization.PrepareInstalledLangs"));
    }
    ShowRows();
    // Started after the rows are shown, so the installed languages appear without waiting. If a
    // query is already running, this does nothing and that query's result merges into the new
    // rows.
    StartLanguageListThread();
}

void TFrameLocalization::StartLanguageListThread()
{
    if (FisLoadingLanguages)
        return;
    // Set here and cleared in the finished handler, both in the GUI thread, so the flag needs no
    // lock.
    FisLoadingLanguages = true;
    // Owned jointly by the worker's function and the finished handler, so the list lives as long
    // as either needs it. The worker writes it before finished is emitted and the page reads it
    // after, so no lock is needed.
    auto result = std::make_shared<QStringList>();
    const QString project = FprojName;
    const QString key = FapiKey;
    const QString images = LangImagesDir;
    QThread* thread = QThread::create([result, project, key, images] {
        *result = TTranslationLibrary::GetLanguages(project, key, images);
    });
    FGetLangListThread = thread;
    // With the page as context object, the handler is queued to the GUI thread although the signal
    // comes from the worker.
    connect(thread, &QThread::finished, this, [this, result] {
        FisLoadingLanguages = false;
        MergeOfferedLanguages(*result);
    });
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start(QThread::HighPriority);
}

void TFrameLocalization::WaitForLanguageList()
{
    // The flag is cleared by a queued call, so events must be processed here; a plain blocking
    // wait would never end. With no query running it returns at once.
    while (FisLoadingLanguages)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
}

void TFrameLocalization::MergeOfferedLanguages(const QStringList& ALines)
{
    // ShowRows deletes the tree items, so the language id is remembered instead of the item.
    const QTreeWidgetItem* current = FList->currentItem();
    const int currentId = current ? current->data(0, Qt::UserRole).toInt() : -1;
    for (const QString& line : ALines) {
        const QHash<QString, QString> pairs = ParsePairs(line);
        const QString name = pairs.value(QStringLiteral("name")).trimmed();
        if (name.isEmpty())
            continue;
        TLanguageRow* row = nullptr;
        // Offers are matched by name, ignoring case. A match is updated in place and keeps its
        // LangID, LastUpdate and Status: an installed German at -1 that is offered at 85 shows 85%
        // and stays installed.
        for (TLanguageRow& existing : FRows) {
            if (existing.Name.compare(name, Qt::CaseInsensitive) == 0)
                row = &existing;
        }
        // A new row keeps LangID 0, which makes ActivateSelectedLanguage download it first. The
        // pointer is good only until the next append, which may move the rows.
        if (!row) {
            FRows.append(TLanguageRow{});
            row = &FRows.last();
            row->Status = 2;
        }
        row->Name = name;
        row->Code = pairs.value(QStringLiteral("code")).trimmed();
        row->Phrases = Number(pairs, "phrases");
        row->TranslatedProgress = Number(pairs, "translated_progress");
        row->ApprovedProgress = Number(pairs, "approved_progress");
        // A complete translation gets an empty link, which also clears one left by an earlier
        // merge.
        row->CrowdinLink = row->TranslatedProgress < 100
            ? QStringLiteral("https://crowdin.com/project/") + FprojName + u'/' + row->Code
            : QString();
    }
    ShowRows();
    for (int i = 0; i < FList->topLevelItemCount(); ++i) {
        if (FList->topLevelItem(i)->data(0, Qt::UserRole).toInt() == currentId)
            FList->setCurrentItem(FList->topLevelItem(i));
    }
}

void TFrameLocalization::ShowRows()
{
    FList->clear();
    // Sorts indexes and leaves FRows alone, so indexes held elsewhere stay valid. Rows English,
    // German, Czech (0, 1, 2) are shown in the order 2, 0, 1.
    QList<int> order;
    for (int i = 0; i < FRows.size(); ++i)
        order.append(i);
    std::sort(order.begin(), order.end(), [this](int A, int B) {
        return FRows[A].Name.compare(FRows[B].Name, Qt::CaseInsensitive) < 0;
    });
    for (const int i : order) {
        const TLanguageRow& row = FRows[i];
        auto* item = new QTreeWidgetItem(FList);
        // Column 0 stores the language id, used to restore the selection after a merge; column 1
        // stores the index in FRows.
        item->setData(0, Qt::UserRole, row.LangID);
        item->setData(1, Qt::UserRole, i);
        item->setText(0, row.Name);
        if (row.TranslatedProgress >= 0) {
            item->setText(1, QString::number(row.TranslatedProgress) + u'%');
            // 80 and above is green, 50 to 79 blue, less is red. Below 80 is also where
            // LoadAppLanguage asks before downloading.
            item->setForeground(1,
                row.TranslatedProgress >= 80       ? QColor(0, 0x80, 0)
                    : row.TranslatedProgress >= 50 ? QColor(0, 0, 0x80)
                                                   : QColor(0xff, 0, 0));
            item->setToolTip(1, QStringLiteral("Completed"));
        }
        if (row.Status == 0) {
            item->setText(2, QStringLiteral("Active"));
            item->setForeground(2, QColor(0, 0x80, 0));
        } else if (row.Status == 1) {
            item->setText(2, QStringLiteral("Installed"));
            item->setForeground(2, QColor(0, 0, 0x80));
        } else if (row.TranslatedProgress >= 1 && row.LangID != 1033) {
            item->setToolTip(2, kDownloadHint);
        }
        // The items are new on each call, so the two extra points do not add up over refreshes.
        QFont bold = item->font(0);
        bold.setBold(true);
        bold.setPointSizeF(bold.pointSizeF() + 2);
        for (int column = 0; column < 3; ++column)
            item->setFont(column, bold);
    }
    FActivate->setEnabled(CanActivate());
}

// ARow is an index in FRows, not a position in the sorted list. An index that no item carries
// leaves the selection as it was.
void TFrameLocalization::SelectRow(int ARow)
{
    for (int i = 0; i < FList->topLevelItemCount(); ++i) {
        if (FList->topLevelItem(i)->data(1, Qt::UserRole).toInt() == ARow)
            FList->setCurrentItem(FList->topLevelItem(i));
    }
}

bool TFrameLocalization::CanActivate() const
{
    const QTreeWidgetItem* item = FList->currentItem();
    if (!item)
        return false;
    // The range check matters while FRows has been cleared or refilled but the tree still shows
    // old items.
    const int index = item->data(1, Qt::UserRole).toInt();
    return index >= 0 && index < FRows.size() && FRows[index].TranslatedProgress != 0;
}

// ARow changes only on success, so the caller can tell the result from LangID.
bool TFrameLocalization::LoadAppLanguage(TLanguageRow& ARow)
{
    if (ARow.TranslatedProgress <= 79
        && !ShowConfirmation(
            QStringLiteral("The language is translated by %1%. Phrases that are not "
                           "translated yet stay in English. Download it from the "
                           "translation service?")
                .arg(ARow.TranslatedProgress)))
        return false;
    try {
        const QString folder = LocalizationManager().LanguagesDir();
        // The file is expected under the language's name, not its code: German.lng for a row named
        // German.
        const QString file = QDir(folder).filePath(ARow.Name + QStringLiteral(".lng"));
        if (TTranslationLibrary::DownloadLanguage(FprojName, FapiKey, ARow.Code, folder)
            && QFileInfo::exists(file)) {
            // The manager must know the new file before ActivateSelectedLanguage passes it the id.
            LocalizationManager().RescanLanguages();
            TLanguageFile language;
            if (language.Load(file)) {
                ARow.LangID = language.LangId;
                ARow.LastUpdate = language.LastModified;
                ARow.Status = 1;
                return true;
            }
        }
        // Reached when the download fails, the file is absent or it does not load. A declined
        // question has returned earlier, and an exception is only logged.
        ShowMessageWarning(kCannotDownload);
    } catch (const std::exception& E) {
        LogStr(ExceptionText(E), QStringLiteral("TFrameLocalization.LoadAppLanguage"));
    }
    return false;
}

void TFrameLocalization::ActivateSelectedLanguage()
{
    if (!CanActivate())
        return;
    const int index = FList->currentItem()->data(1, Qt::UserRole).toInt();
    TLanguageRow& row = FRows[index];
    // An id below 1 means the language is not installed yet. The second test catches a declined or
    // failed download and leaves the current language in force.
    if (row.LangID < 1)
        LoadAppLanguage(row);
    if (row.LangID < 1)
        return;
    LocalizationManager().SetCurrentLangId(row.LangID);
    // The former active row is demoted before the new one is marked. Activating the active row
    // again thus takes it from 0 to 1 and back to 0.
    for (TLanguageRow& other : FRows) {
        if (other.Status == 0)
            other.Status = 1;
    }
    row.Status = 0;
    ShowRows();
    // ShowRows has replaced the items, so the selection is set again by index.
    SelectRow(index);
}

// ---------------------------------------------------------------------------

TfmLocalization::TfmLocalization(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Localization"))
{
    setObjectName(QStringLiteral("fmLocalization"));
    SetFormDescription(QStringLiteral("Application Language"));
    auto* layout = new QVBoxLayout(ContentPanel());
    FFrame = new TFrameLocalization(ContentPanel());
    layout->addWidget(FFrame);
    // The page's constructor loads nothing, so the dialog has to ask for the list.
    FFrame->PrepareInstalledLangs();
    resize(520, 420);
}

}  // namespace tb
