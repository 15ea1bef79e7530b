/*
 * Drives the backup, restore and multi-store backup jobs through a chain of pages over one engine
 * that the caller owns. ChooseJob() sets which of three job flags holds, and acNextExecute() and
 * acBackExecute() then combine that flag with the current page to set the target index before the
 * base class moves there. PageShown() prepares each page as it appears, and acUpdate() refreshes
 * buttons and captions after a move. The job itself runs on the step out of the options or stores
 * page, and its outcome reaches the finish page through the result text and the engine's error
 * list. In the configuring types the same pages end in a saved configuration, with no job run.
 */
#include "automation/ui/BackupRestoreWizard.h"

#include "access/ui/UserAccessUi.h"
#include "app/BackupRestoreHook.h"
#include "app/MessageDialogs.h"
#include "automation/AutoBackupTasks.h"
#include "automation/CustomBackupRestorer.h"
#include "automation/OCBackupRestorer.h"
#include "automation/ui/BackupProgressWindow.h"
#include "automation/ui/FilterList.h"
#include "automation/ui/FrameFileCharset.h"
#include "automation/ui/FrameSelectPath.h"
#include "automation/ui/StoreFilesProgress.h"
#include "db/TbConnection.h"
#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "importexport/ui/FrameSaveConfigShared.h"
#include "importexport/ui/FrameUseConfigShared.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"
#include "sources/ui/FrameSelectFile.h"
#include "ui/FormStorage.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QStringDecoder>
#include <QtCore/QTemporaryFile>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Written as an SQL comment because it stands in the place of a script, both in the preview before
// a restore and on the finish page after a backup.
const QString kTooLargeToPreview = QStringLiteral(
    "/*File is too large to preview, so it was not loaded.\nClick Next to continue.*/");
// Put into the result box when the user declines the bridge or cloud question. Being non-empty, it
// also keeps FillFinishText() from writing a result over it.
const QString kRestoreAborted = QStringLiteral("Restore procedure is aborted");
constexpr int kRewriteDialogId = 1005;

// Passed as a plain int to ChooseJob(), which turns the value into one of the three job flags.
enum TWizardJob { kJobBackup, kJobRestore, kJobMultiple };

QString documentsFolder()
{
    // writableLocation() gives an empty string when the location cannot be determined; the home
    // folder then takes its place, so callers get a usable path to build on.
    const QString dir = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return dir.isEmpty() ? QDir::homePath() : dir;
}

QVBoxLayout* pageLayout(QWidget* APage)
{
    // A widget can hold one layout. Base pages bring their own, which has to be reused, since Qt
    // refuses a second layout on the same widget.
    if (auto* layout = qobject_cast<QVBoxLayout*>(APage->layout()))
        return layout;
    return new QVBoxLayout(APage);
}

// The page's own widgets go above the base page's closing stretch.
void addToBasePage(QWidget* APage, QWidget* AWidget, int AStretch = 0)
{
    // The base layout ends in a stretch, so a new widget goes in at count - 1, just before it.
    // With the stretch alone the count is 1 and the index 0; after one widget the count is 2 and
    // the index 1, so widgets keep the order of the calls. max() covers an empty layout, where the
    // index would be -1.
    QVBoxLayout* layout = pageLayout(APage);
    layout->insertWidget(std::max(0, layout->count() - 1), AWidget, AStretch);
}

QString decodeScript(const QByteArray& ABytes, TFileCharset ACharset)
{
    // A byte order mark in the data outranks the chosen charset: FF FE means UTF-16 little endian
    // even if the user picked ANSI. Without a mark, the choice of Unicode leads to the same
    // decoder.
    if (ABytes.startsWith("\xFF\xFE") || ACharset == fcsUnicode) {
        QStringDecoder decoder(QStringDecoder::Utf16LE);
        QString text = decoder(ABytes);
        // The mark is no part of the script. If the decoder leaves it as the first character, it
        // is cut here, or it would stand before the first statement.
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    // ANSI means the local 8-bit encoding of the system, unless the data starts with the UTF-8
    // mark EF BB BF, which sends it on to the UTF-8 branch below.
    if (ACharset == fcsAnsi && !ABytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromLocal8Bit(ABytes);
    QString text = QString::fromUtf8(ABytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

const char* relatedCaption(TRelatedTableType AType)
{
    // The texts serve twice, as captions of the toolbar actions and as names of the built-in
    // presets. The default branch stands for the order tables.
    switch (AType) {
    case rttProduct:
        return "Select product related tables";
    case rttCustomer:
        return "Select customer related tables";
    default:
        return "Select order related tables";
    }
}

}  // namespace

QString BackupFinishPreview(const QString& AFile)
{
    // Size is checked before the file is read, so a huge dump is not pulled into memory just to be
    // shown. A file of exactly the limit already counts as too large here.
    if (QFileInfo(AFile).size() >= kBackupPreviewLimit)
        return kTooLargeToPreview;
    // A file that is missing or can't be opened gives an empty text, not an error. The caller
    // appends the engine's errors below it.
    QFile input(AFile);
    if (!input.open(QIODevice::ReadOnly))
        return {};
    return decodeScript(input.readAll(), fcsUtf8);
}

// Builds the pages, then everything that depends on their widgets. The order matters: the access
// rights need the welcome buttons, the preset list needs the combo box of the tables page, and the
// stored values need the frames. The engine is kept as a plain pointer, so it must outlive the
// wizard.
TfmBackupRestoreWizard::TfmBackupRestoreWizard(
    TCustomBackupRestorer* AEngine, QWidget* AOwner, TUiServices* AUi)
    : TfmBaseWizard(AOwner), FBackupRestorer(AEngine), FUi(AUi)
{
    // Checked first because the rest of the constructor, and each page after it, uses the engine
    // without testing the pointer again.
    if (!FBackupRestorer)
        throw EInvalidArgument(QStringLiteral("Cannot create form without TBackupRestorer"));
    setObjectName(QStringLiteral("fmBackupRestoreWizard"));
    setWindowTitle(QStringLiteral("Database Backup/Restore"));
    resize(760, 560);
    // The questions go through replaceable functions, so a caller can answer them without a dialog
    // on the screen. These are the defaults.
    Confirm = [](const QString& AText) { return ShowConfirmation(AText); };
    Warn = [](const QString& AText) { ShowMessageWarning(AText); };
    AskRewrite = [](const QString& AText) {
        return MessageDlgCheckedState(kRewriteDialogId, AText,
            QStringLiteral("Rewrite backup file if exists"),
            MsgDlgButton(TMsgDlgBtn::mbYes) | MsgDlgButton(TMsgDlgBtn::mbNo), TMsgDlgBtn::mbYes,
            TMsgDlgType::mtConfirmation);
    };
    // Bridge and cloud are properties of the shop engine's connection. With another kind of engine
    // the cast gives null and both flags keep their initial values.
    if (auto* shop = dynamic_cast<TOCBackupRestorer*>(FBackupRestorer)) {
        BridgeProfile = shop->StoreConnection().IsBridgeEnabled();
        CloudProfile = shop->StoreConnection().IsCloudEnabled();
    }

    // The options page must be built after the file and tables pages, because its configuration
    // frames are tied to controls of both.
    BuildWelcome();
    FFileName = AddPage(QStringLiteral("tsFileName"), QStringLiteral("Database backup file"));
    FBackup1 = AddPage(QStringLiteral("tsBackup1"), QStringLiteral("Database tables"));
    FRestore1 = AddPage(QStringLiteral("tsRestore1"), QStringLiteral("Database script"));
    FSaveConfig = AddPage(QStringLiteral("tsSaveConfig"), QStringLiteral("Options"));
    FMulti = AddPage(QStringLiteral("SelectMultiBackupDB_TS"), QStringLiteral("Select stores"));
    BuildFilePage();
    BuildTablesPage();
    BuildPreviewPage();
    BuildOptionsPage();
    BuildStoresPage();
    BuildFinishPage();

    // The jobs decide the pages: the base buttons run the wizard's own steps.
    disconnect(bbNext(), &QPushButton::clicked, nullptr, nullptr);
    // Passing null for receiver and slot drops all connections of the signal. If the base handler
    // stayed connected, one click would make two steps.
    disconnect(bbBack(), &QPushButton::clicked, nullptr, nullptr);
    connect(bbNext(), &QPushButton::clicked, this, [this] { acNextExecute(); });
    connect(bbBack(), &QPushButton::clicked, this, [this] { acBackExecute(); });
    // The page preparation hangs on this hook, so it also runs for page changes that don't come
    // from the Next button.
    OnPageChanged = [this](QWidget* APage) { PageShown(APage); };

    // Ties the buttons to the user's rights: both backup buttons to one right, the restore button
    // to the other. The destructor takes the registration back.
    RegisterAccessComponents(kBackupRight, {FBtnBackup, FBtnMultiple});
    RegisterAccessComponents(kRestoreRight, {FBtnRestore});

    // The engine may have no connection. Host and database are then passed as empty strings when
    // the section name for the presets is formed.
    TBackupConnection* connection = FBackupRestorer->Connection();
    FFilterList = std::make_unique<TFilterList>(FPresets,
        FilterSectionName(connection ? connection->host() : QString(),
            connection ? connection->database() : QString()),
        QDir(GetUserDataDir(false)).filePath(QStringLiteral("settings_brw.ini")));
    // Offers a ready-made preset for each group of related tables the engine knows, and skips a
    // group it reports as absent.
    for (const TRelatedTableType type : {rttProduct, rttCustomer, rttOrder}) {
        if (!FBackupRestorer->HasRalatesTables(type))
            continue;
        // The list is optional. No value is handed on as a null pointer, which is distinct from an
        // empty list.
        const std::optional<QStringList> tables = FBackupRestorer->GetRelatedTablesList(type);
        FFilterList->AddItemToFilter(
            QString::fromLatin1(relatedCaption(type)), tables ? &*tables : nullptr, false);
    }
    // Read after the built-in presets are in place. The first entry is then selected if there is
    // any, since the list may still be empty.
    FFilterList->LoadFromIniFile();
    if (FFilterList->Count() > 0)
        FFilterList->SetItemIndex(0);
    FBridgeHint->setVisible(BridgeProfile || CloudProfile);
    // The frames' remembered values: file names, the folder history, the charset.
    TFormStorage storage(QStringLiteral("fmBackupRestoreWizard"));
    // Restoring a file name may change its edit text and so trigger acUpdate(), which touches the
    // welcome buttons and the wizard's buttons. All pages therefore have to exist by now.
    for (IFormStorageClient* client : StorageClients())
        client->RestoreFormStorage(storage);
}

QList<IFormStorageClient*> TfmBackupRestoreWizard::StorageClients() const
{
    // The constructor restores and the destructor saves through this one list, so the two can't
    // drift apart. A new frame with remembered values belongs here.
    return {FBackupFile, FRestoreFile, FPath, FCharset};
}

TfmBackupRestoreWizard::~TfmBackupRestoreWizard()
{
    // An exception that leaves a destructor ends the program, so failures while saving are caught
    // and logged. The catch-all also takes exceptions that don't derive from std::exception.
    try {
        FFilterList->SaveToIniFile();
        TFormStorage storage(QStringLiteral("fmBackupRestoreWizard"));
        for (IFormStorageClient* client : StorageClients())
            client->SaveFormStorage(storage);
        UnRegisterAccessComponents(this);
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TfmBackupRestoreWizard.FormDestroy()"));
    }
}

void TfmBackupRestoreWizard::BuildWelcome()
{
    // The texts and buttons go through addToBasePage(), because the welcome page belongs to the
    // base class and has a layout of its own.
    auto* text =
        new QLabel(QStringLiteral("Welcome to database backup/restore Wizard.\n\nThis wizard "
                                  "saves your store database into a .sql file, runs a .sql "
                                  "script over it or saves the databases of several stores "
                                  "at once.\n\nPlease select action below:"),
            tsWelcome());
    text->setObjectName(QStringLiteral("lbWelcome"));
    text->setWordWrap(true);
    addToBasePage(tsWelcome(), text);
    // Makes one job button. The job number is captured by value, as the lambda outlives this call;
    // a click goes to ChooseJob(), the same entry that Prepare() uses for the types with a fixed
    // job.
    auto button = [this](const QString& AName, const QString& ACaption, const QString& AHint,
                      int AJob) {
        auto* result = new QPushButton(ACaption, tsWelcome());
        result->setObjectName(AName);
        result->setToolTip(AHint);
        result->setFixedHeight(74);
        connect(result, &QPushButton::clicked, this, [this, AJob] { ChooseJob(AJob); });
        addToBasePage(tsWelcome(), result);
        return result;
    };
    FBtnBackup =
        button(QStringLiteral("btnBackupCurrent"), QStringLiteral("Backup current store database"),
            QStringLiteral("Save your store database into .sql file."), kJobBackup);
    FBtnRestore =
        button(QStringLiteral("btnRestoreCurrent"), QStringLiteral("Restore over current database"),
            QStringLiteral("Run SQL statements from .sql or .txt file on current store database."),
            kJobRestore);
    FBtnMultiple =
        button(QStringLiteral("btnBackupMultiple"), QStringLiteral("Backup multiple stores "),
            QStringLiteral("Save databases of multiple stores into .sql files."), kJobMultiple);
}

// Creates the widgets of both the backup and the restore job on one page. PageShown() later shows
// the set that fits the chosen job, so none of them may be assumed visible here.
void TfmBackupRestoreWizard::BuildFilePage()
{
    auto* layout = new QVBoxLayout(FFileName);
    FFileLabel = new QLabel(QStringLiteral("Database backup file"), FFileName);
    FFileLabel->setObjectName(QStringLiteral("lbFileName"));
    layout->addWidget(FFileLabel);
    FBackupFile = TFrameSelectFile::CreateFrameSQL(FFileName, true);
    FBackupFile->setObjectName(kBackupFileFrameName);
    FRestoreFile = TFrameSelectFile::CreateFrameSQL(FFileName, false);
    // The object names come from shared constants, so other code can rely on them; changing them
    // here alone would break that link.
    FRestoreFile->setObjectName(kRestoreFileFrameName);
    layout->addWidget(FBackupFile);
    layout->addWidget(FRestoreFile);
    FCharset = new TFrameFileCharset(FFileName);
    layout->addWidget(FCharset);
    FBtnDefault = new QPushButton(QStringLiteral("Default Database Script"), FFileName);
    FBtnDefault->setObjectName(QStringLiteral("btnDefaultScript"));
    // Goes to the preview without passing acNextExecute(), whose file page step would expect a
    // file. The flag must be set before the move, since LoadPreview() reads it while the page is
    // being shown.
    connect(FBtnDefault, &QPushButton::clicked, this, [this] {
        LoadDefaultScript = true;
        NextPageIndex = PageIndex(FRestore1);
        TfmBaseWizard::Next();
        acUpdate();
    });
    layout->addWidget(FBtnDefault, 0, Qt::AlignLeft);
    // Backup and restore configurations live in separate lists, with names derived from the
    // operation type. Mixing them up would offer settings of the other job.
    FUseBackup = TFrameUseConfigShared::CreateFrame(FFileName, BackupConfigListName(otBackup));
    FUseBackup->setObjectName(QStringLiteral("FrameUseBackupConfig"));
    FUseRestore = TFrameUseConfigShared::CreateFrame(FFileName, BackupConfigListName(otRestore));
    FUseRestore->setObjectName(QStringLiteral("FrameUseRestoreConfig"));
    layout->addWidget(FUseBackup);
    layout->addWidget(FUseRestore);
    layout->addStretch();
    // Next depends on a file name being present, so each edit of either name has to recompute the
    // buttons.
    for (TFrameSelectFile* frame : {FBackupFile, FRestoreFile})
        connect(frame->editFileName(), &QComboBox::editTextChanged, this, [this] { acUpdate(); });
}

void TfmBackupRestoreWizard::BuildTablesPage()
{
    // The list itself stays empty here. FillTablesIfEmpty() reads the table names later, when the
    // backup job reaches this page or a configuration needs them.
    auto* layout = new QVBoxLayout(FBackup1);
    FPresetBar = new QToolBar(FBackup1);
    FPresetBar->setObjectName(QStringLiteral("tbPresets"));
    FPresets = new QComboBox(FPresetBar);
    FPresets->setObjectName(QStringLiteral("cbPresets"));
    FPresets->setMinimumWidth(220);
    FPresetBar->addWidget(FPresets);
    QAction* use =
        FPresetBar->addAction(QStringLiteral("Use Preset"), this, [this] { UsePreset(); });
    use->setObjectName(QStringLiteral("acUsePreset"));
    // The name is asked in a dialog and the saving left to SavePreset(), so the latter can be
    // called without a dialog.
    QAction* save = FPresetBar->addAction(QStringLiteral("Save Preset"), this, [this] {
        TfmFilterName dialog(this);
        if (dialog.exec() == QDialog::Accepted)
            SavePreset(dialog.FilterName());
    });
    save->setObjectName(QStringLiteral("acSavePreset"));
    QAction* remove = FPresetBar->addAction(QStringLiteral("Delete Preset"), this, [this] {
        if (Confirm(QStringLiteral("Are you sure?")))
            DeletePreset();
    });
    remove->setObjectName(QStringLiteral("acDeletePreset"));
    layout->addWidget(FPresetBar);
    auto* selection = new QToolBar(FBackup1);
    int index = 0;
    for (const TRelatedTableType type : {rttProduct, rttCustomer, rttOrder}) {
        // An action is created for each type even if the engine lacks the group, and is then
        // hidden. Positions 0, 1 and 2 of FRelated thus keep standing for product, customer and
        // order.
        FRelated[index] = selection->addAction(QString::fromLatin1(relatedCaption(type)), this,
            [this, type] { SelectRelatedTables(type); });
        FRelated[index]->setVisible(FBackupRestorer->HasRalatesTables(type));
        ++index;
    }
    FTables = new QListWidget(FBackup1);
    FTables->setObjectName(QStringLiteral("clbTables"));
    // Applies one change to all items. The actions below capture this helper by value, which is
    // needed because it is a local that is gone when they fire; the copy holds just the wizard's
    // pointer.
    auto each = [this](const std::function<Qt::CheckState(Qt::CheckState)>& AChange) {
        for (int i = 0; i < FTables->count(); ++i)
            FTables->item(i)->setCheckState(AChange(FTables->item(i)->checkState()));
    };
    QAction* all = selection->addAction(QStringLiteral("Select All"), this,
        [each] { each([](Qt::CheckState) { return Qt::Checked; }); });
    QAction* none = selection->addAction(QStringLiteral("Clear Selection"), this,
        [each] { each([](Qt::CheckState) { return Qt::Unchecked; }); });
    QAction* invert = selection->addAction(QStringLiteral("Invert Selection"), this, [each] {
        each([](Qt::CheckState AState) {
            return AState == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        });
    });
    all->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    invert->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_I));
    none->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    for (QAction* action : {all, none, invert}) {
        // The narrower context together with adding the actions to the list lets the shortcuts
        // work while the focus is in the list. With the default window-wide context, Ctrl+A would
        // also be claimed while the user edits text on other pages.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        FTables->addAction(action);
    }
    layout->addWidget(selection);
    layout->addWidget(FTables, 1);
    FBridgeHint = new QLabel(
        QStringLiteral(
            "<font color=\"green\"><b>Note!</b></font> If you use Bridge Connection, the backup "
            "will be "
            "incomplete because Tillbay doesn't have the access to all database tables.<br>\r\nIf "
            "you "
            "want to make a full backup of your store, we recommend using the Direct connection or "
            "utilities of your hosting backup."),
        FBackup1);
    // Whether the hint is seen is settled once in the constructor, from the bridge and cloud
    // flags.
    FBridgeHint->setObjectName(QStringLiteral("lbBridgeHint"));
    FBridgeHint->setWordWrap(true);
    layout->addWidget(FBridgeHint);
}

void TfmBackupRestoreWizard::BuildPreviewPage()
{
    auto* layout = new QVBoxLayout(FRestore1);
    layout->addWidget(
        new QLabel(QStringLiteral("Wizard is about to execute script shown below"), FRestore1));
    // The preview can be edited, and an edited text is what gets executed. Lines are not wrapped,
    // so the script keeps its shape on the screen.
    FPreview = new QPlainTextEdit(FRestore1);
    FPreview->setObjectName(QStringLiteral("memoPreview"));
    FPreview->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(FPreview, 1);
    // textChanged also fires when the program sets the text. LoadPreview() therefore clears the
    // flag after filling the box, and what remains set comes from the user.
    connect(FPreview, &QPlainTextEdit::textChanged, this, [this] { FPreviewModified = true; });
}

// Besides the options, this connects the saved configurations with the controls they cover. The
// controls sit on three pages, which is why the connection is made on the one built after the
// other two.
void TfmBackupRestoreWizard::BuildOptionsPage()
{
    auto* layout = new QVBoxLayout(FSaveConfig);
    auto box = [this, layout](const QString& AName, const QString& ACaption) {
        auto* result = new QCheckBox(ACaption, FSaveConfig);
        result->setObjectName(AName);
        layout->addWidget(result);
        return result;
    };
    // As on the file page, both jobs share the page: the first two boxes belong to the backup, the
    // next two to the restore, and PageShown() shows the fitting pair.
    FOnlyDdl = box(QStringLiteral("CreateOnlyDDLcb"),
        QStringLiteral("Backup database structure only (no data - not applicable for restore) "));
    FBackupFiles = box(QStringLiteral("BackupFTPDataCB"), QStringLiteral("Backup files"));
    FClearDatabase = box(QStringLiteral("ForcibleClearDatabaseCB"),
        QStringLiteral("Force clear database before executing"));
    FRestoreFiles = box(QStringLiteral("RestoreFTPStoreFilesCB"), QStringLiteral("Restore files"));
    FRestoreFiles->setToolTip(QStringLiteral(
        "This option will upload into store root directory all files from folder with same name as "
        ".sql file name. The folder should be placed in same directory as .sql file. Directory "
        "paths "
        "are saved."));
    // Each save frame is created over the matching use frame, so saving and applying work on one
    // list of registered controls.
    FSaveBackup = TFrameSaveConfigShared::CreateFrame(FSaveConfig, FUseBackup);
    FSaveBackup->setObjectName(QStringLiteral("FrameSaveBackupConfig"));
    FSaveRestore = TFrameSaveConfigShared::CreateFrame(FSaveConfig, FUseRestore);
    FSaveRestore->setObjectName(QStringLiteral("FrameSaveRestoreConfig"));
    layout->addWidget(FSaveBackup);
    layout->addWidget(FSaveRestore);
    layout->addStretch();

    // From here on the registrations define what a configuration contains. An option that is not
    // registered would be left out when a configuration is saved or applied; the second argument
    // is the control's default.
    FUseBackup->AddControlToList(FBackupFile->editFileName(), QString());
    // The ticks of a list are no single control value, so they go in as a text property with a
    // setter and a getter. The setter can be called before the tables page was ever shown and
    // fills the list itself.
    FUseBackup->AddStringPropertyToList(
        kBackupTablesProperty, [this](const QString& AValue) { SetBackupTables(AValue); },
        [this] { return GetBackupTables(); });
    FUseBackup->AddControlToList(FOnlyDdl, false);
    FUseBackup->AddControlToList(FBackupFiles, false);
    FUseRestore->AddControlToList(FRestoreFile->editFileName(), QString());
    // The charset frame registers its own controls, and with the restore list alone, as a backup
    // has no charset to choose.
    FCharset->AddToConfigList(*FUseRestore);
    FUseRestore->AddControlToList(FClearDatabase, false);
    FUseRestore->AddControlToList(FRestoreFiles, false);
}

// The list of stores is left empty and gets the profile names when the job is first chosen.
void TfmBackupRestoreWizard::BuildStoresPage()
{
    auto* layout = new QVBoxLayout(FMulti);
    layout->addWidget(new QLabel(QStringLiteral("Target directory"), FMulti));
    FPath = new TFrameSelectPath(FMulti);
    layout->addWidget(FPath);
    auto* bar = new QToolBar(FMulti);
    FStores = new QListWidget(FMulti);
    FStores->setObjectName(QStringLiteral("clbStores"));
    // The same helper as on the tables page, over the stores; it too is captured by value by the
    // actions.
    auto each = [this](const std::function<Qt::CheckState(Qt::CheckState)>& AChange) {
        for (int i = 0; i < FStores->count(); ++i)
            FStores->item(i)->setCheckState(AChange(FStores->item(i)->checkState()));
    };
    bar->addAction(QStringLiteral("Check All"), this,
        [each] { each([](Qt::CheckState) { return Qt::Checked; }); });
    bar->addAction(QStringLiteral("Uncheck All"), this,
        [each] { each([](Qt::CheckState) { return Qt::Unchecked; }); });
    bar->addAction(QStringLiteral("Invert Selection"), this, [each] {
        each([](Qt::CheckState AState) {
            return AState == Qt::Checked ? Qt::Unchecked : Qt::Checked;
        });
    });
    layout->addWidget(bar);
    layout->addWidget(FStores, 1);
}

void TfmBackupRestoreWizard::BuildFinishPage()
{
    auto* caption =
        new QLabel(QStringLiteral("Process has been completed. Check results below."), tsFinish());
    addToBasePage(tsFinish(), caption);
    // Stretch 1 gives the result box the free height of the page. It is read-only, and its being
    // empty is what tells FillFinishText() that no result was written yet.
    FResult = new QPlainTextEdit(tsFinish());
    FResult->setObjectName(QStringLiteral("memoResult"));
    FResult->setReadOnly(true);
    FResult->setLineWrapMode(QPlainTextEdit::NoWrap);
    addToBasePage(tsFinish(), FResult, 1);
}

// Opens the full wizard on the welcome page, where the user picks the job. The return value is the
// engine's success, not the way the dialog was closed, and a standard exception is logged and
// reported as false.
bool TfmBackupRestoreWizard::WizardShow_ExecuteRestore(
    TCustomBackupRestorer& AEngine, QWidget* AOwner)
{
    try {
        TfmBackupRestoreWizard wizard(&AEngine, AOwner);
        wizard.SetWizardType(wtNone);
        wizard.ExecuteMod();
        return AEngine.IsSuccessful();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomBackupRestorer.ExecuteWizard_PerformRestore()"));
        return false;
    }
}

// Starts directly on the backup file page. As with the restore entry, the answer comes from the
// engine, and a standard exception counts as failure.
bool TfmBackupRestoreWizard::WizardShow_ExecuteBackup(
    TCustomBackupRestorer& AEngine, QWidget* AOwner)
{
    try {
        TfmBackupRestoreWizard wizard(&AEngine, AOwner);
        wizard.SetWizardType(wtBackupOnly);
        wizard.ExecuteMod();
        return AEngine.IsSuccessful();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCustomBackupRestorer.ExecuteWizard_PerformBackup()"));
        return false;
    }
}

// Edits or creates a configuration without running it. AConfigName names the configuration to load
// and, after Save, receives the trimmed name it was stored under; when the dialog is cancelled it
// stays as it was and the result is false. Exceptions go on to the caller.
bool TfmBackupRestoreWizard::ConfigureAutomatedOperation(
    QString& AConfigName, TCustomBackupRestorer& AEngine, TOperationType AOperation)
{
    TfmBackupRestoreWizard wizard(&AEngine);
    // Type and configuration name have to be set before the wizard runs, because Prepare() picks
    // the first page by the type and the file page then loads the named configuration.
    wizard.SetWizardType(AOperation == otBackup ? wtConfigureBackup : wtConfigureRestore);
    wizard.SetSavedConfigName(AConfigName);
    if (!wizard.ExecuteMod())
        return false;
    AConfigName = (AOperation == otBackup ? wizard.FSaveBackup : wizard.FSaveRestore)
                      ->GetConfigName()
                      .trimmed();
    return true;
}

// Needed before Initialize(), as Prepare() reads the type to choose the first page. A configured
// restore refers to a script file, so the built-in default script is not offered.
void TfmBackupRestoreWizard::SetWizardType(TWizardType AType)
{
    FWizardType = AType;
    if (AType == wtConfigureRestore) {
        FFileLabel->setText(QStringLiteral("SQL script file"));
        FBtnDefault->hide();
    }
}

bool TfmBackupRestoreWizard::Initialize()
{
    // The wizard's own start comes after the base class's and is skipped if that fails.
    if (!TfmBaseWizard::Initialize())
        return false;
    Prepare();
    return true;
}

void TfmBackupRestoreWizard::Prepare()
{
    // Resets the permissions that a finished job withdrew in GoFinish().
    AllowNext = AllowBack = AllowCancel = true;
    switch (FWizardType) {
    case wtConfigureBackup:
    case wtBackupOnly:
        // Types with a fixed job skip the welcome page by making the choice for the user. From
        // there they take the same path as a click on the button.
        ChooseJob(kJobBackup);
        break;
    case wtConfigureRestore:
    case wtRestoreOnly:
        ChooseJob(kJobRestore);
        break;
    case wtNone:
        SetCurrPage(tsWelcome());
        PageShown(tsWelcome());
        break;
    }
}

void TfmBackupRestoreWizard::ChooseJob(int AJob)
{
    // Exactly one flag is true afterwards for the three known jobs. For kJobBackup the backup flag
    // is set, acNextExecute() proposes a file name, and the wizard lands on the file page.
    BackupChecked = AJob == kJobBackup;
    RestoreChecked = AJob == kJobRestore;
    BackupMultipleStoresChecked = AJob == kJobMultiple;
    // acNextExecute() chooses its step by the current page, and the setup of a job sits in its
    // welcome branches. Called from any other page, it would run a later step instead.
    if (CurrPage() != tsWelcome())
        SetCurrPage(tsWelcome());
    acNextExecute();
}

void TfmBackupRestoreWizard::Stay()
{
    // The base step still runs after this call. Aiming it at the current page makes the wizard
    // stand still after a warning.
    NextPageIndex = PageIndex(CurrPage());
}

void TfmBackupRestoreWizard::GoFinish()
{
    // The job has already run, so going back or cancelling could not undo it and both are
    // withdrawn.
    AllowBack = false;
    AllowCancel = false;
    NextPageIndex = PageIndex(tsFinish());
}

QString TfmBackupRestoreWizard::ActiveFileName() const
{
    // Asked by acUpdate() on the file page, which just the backup and restore jobs visit; hence
    // two cases are enough.
    return (BackupChecked ? FBackupFile : FRestoreFile)->FileName().trimmed();
}

void TfmBackupRestoreWizard::ProposeBackupFileName()
{
    // Keeps the folder of the present file name and replaces the name itself by one made from the
    // database and today's date. The folder may be remembered from an earlier session, so one that
    // is gone is replaced by the documents folder.
    QString folder = FBackupFile->FileDir();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = documentsFolder();
    TBackupConnection* connection = FBackupRestorer->Connection();
    FBackupFile->SetFileName(QDir(folder).filePath(DefaultBackupFileName(
        connection ? connection->database() : QString(), QDate::currentDate())));
}

// One step forward, chosen by job flag and page. There are two ways to stay: Stay() aims the base
// step at the same page, while a plain return skips the base step altogether. All other branches
// set NextPageIndex and fall through to the common end. A standard exception is logged and leaves
// the page as it is, because the move comes last.
void TfmBackupRestoreWizard::acNextExecute()
{
    try {
        QWidget* page = CurrPage();
        bool stop = false;
        if (RestoreChecked) {
            if (page == tsWelcome()) {
                FBtnDefault->setVisible(FWizardType != wtConfigureRestore);
                // Both flags return to their defaults at the start of each restore, so a default
                // script chosen earlier does not carry over.
                LoadDefaultScript = false;
                PreviewRestoreScript = true;
                NextPageIndex = PageIndex(FFileName);
            } else if (page == FFileName) {
                // The built-in script needs no file. For the user's own script the path must name
                // an existing regular file; a folder is refused too.
                if (LoadDefaultScript || QFileInfo(FRestoreFile->FileName()).isFile()) {
                    NextPageIndex = PageIndex(FRestore1);
                } else {
                    Stay();
                    Warn(QStringLiteral("File does not exist: %1").arg(FRestoreFile->FileName()));
                    FRestoreFile->EditSetFocus();
                }
                // Over a bridge or the cloud the database is not to be cleared, so the box is
                // unticked as well as hidden. RunRestore() tests the same flags again.
                if (BridgeProfile || CloudProfile) {
                    FClearDatabase->setChecked(false);
                    FClearDatabase->hide();
                } else {
                    FClearDatabase->show();
                }
            } else if (page == FRestore1) {
                NextPageIndex = PageIndex(FSaveConfig);
            } else if (page == FSaveConfig) {
                // The destructive options are confirmed before anything is saved or run. A refusal
                // returns at once and leaves the user on the options page with the settings
                // unchanged. The questions are also asked when the wizard is just storing a
                // configuration.
                if (FClearDatabase->isChecked()
                    && !Confirm(
                        QStringLiteral("Are you sure you want to DELETE all current data and "
                                       "perform complete database restore?")))
                    return;
                if (FRestoreFiles->isChecked()
                    && !Confirm(
                        QStringLiteral("Make sure you have specified correct store root "
                                       "directory - see Preferences - FTP\nAll files fill be "
                                       "restored to that root directory!")))
                    return;
                // In the configuring type the options page is the end: the settings are stored
                // under the given name and the dialog accepted, and the restore is not run. A
                // blank name is refused, since the caller gets that name back.
                if (FWizardType == wtConfigureRestore) {
                    if (FSaveRestore->GetConfigName().trimmed().isEmpty()) {
                        Warn(QStringLiteral("Please specify configuration name"));
                        FSaveRestore->editListConfigSave()->setFocus();
                        return;
                    }
                    FSaveRestore->SaveConfigurationListSilent();
                    SetCurrPage(tsFinish());
                    accept();
                    return;
                }
                {
                    // The block ends the scope of the guard, so the engine lets go of the progress
                    // window before the finish page appears, even if the run throws.
                    const TScopeExit done(ShowRunProgress());
                    RunRestore();
                }
                GoFinish();
            }
        } else if (BackupChecked) {
            if (page == tsWelcome()) {
                FBtnDefault->hide();
                // Choosing the backup job anew proposes a new name each time; text typed there
                // earlier is replaced, though its folder is kept.
                ProposeBackupFileName();
                NextPageIndex = PageIndex(FFileName);
            } else if (page == FFileName) {
                if (!NextOnBackupFilePage())
                    Stay();
                else {
                    // The tables are read before the page is shown, so the check for an empty
                    // selection on the next step works on a filled list.
                    FillTablesIfEmpty();
                    NextPageIndex = PageIndex(FBackup1);
                }
            } else if (page == FBackup1) {
                // A backup without tables is refused here, as RunBackup() hands the engine the
                // ticked names and switches off its all-tables setting.
                if (CheckedTables().isEmpty()) {
                    Warn(QStringLiteral("Please select tables to perform the backup"));
                    Stay();
                } else {
                    NextPageIndex = PageIndex(FSaveConfig);
                }
            } else if (page == FSaveConfig) {
                // The counterpart of the restore branch: Save stores the settings and closes the
                // dialog, and no backup is made.
                if (FWizardType == wtConfigureBackup) {
                    if (FSaveBackup->GetConfigName().trimmed().isEmpty()) {
                        Warn(QStringLiteral("Please specify configuration name"));
                        FSaveBackup->editListConfigSave()->setFocus();
                        return;
                    }
                    FSaveBackup->SaveConfigurationListSilent();
                    SetCurrPage(tsFinish());
                    accept();
                    return;
                }
                {
                    // The guard's scope is closed before GoFinish(), for the same reason as in the
                    // restore branch.
                    const TScopeExit done(ShowRunProgress());
                    RunBackup();
                }
                GoFinish();
            }
        } else if (BackupMultipleStoresChecked) {
            if (page == tsWelcome()) {
                // Filled once, so ticks set by the user survive going back to the welcome page and
                // returning.
                if (!DBListFilled) {
                    QStringList names = ManagerSettings().RetConfigNamesList();
                    names.sort();
                    for (const QString& name : names) {
                        auto* item = new QListWidgetItem(name, FStores);
                        // Setting a check state draws the box; the flag is what lets the user
                        // change it.
                        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
                        item->setCheckState(Qt::Unchecked);
                    }
                    DBListFilled = true;
                }
                NextPageIndex = PageIndex(FMulti);
            } else if (page == FMulti) {
                // The checks run from the folder to the stores and share the stop flag, so the
                // user gets one message at a time. A missing folder is created after a question,
                // together with its parents.
                const QString folder = FPath->Path();
                if (folder.isEmpty()) {
                    Warn(QStringLiteral("Please select target directory"));
                    FPath->editPath()->setFocus();
                    stop = true;
                } else if (!QFileInfo(folder).isDir()) {
                    if (!Confirm(
                            QStringLiteral("The directory you have specified does not exist. Do "
                                           "you want to create it?'")))
                        stop = true;
                    else if (!QDir().mkpath(folder)) {
                        Warn(QStringLiteral("Please select valid target directory"));
                        stop = true;
                    }
                }
                if (!stop) {
                    // At least one store must be ticked; an empty list of stores ends here too.
                    bool any = false;
                    for (int i = 0; i < FStores->count(); ++i)
                        any = any || FStores->item(i)->checkState() == Qt::Checked;
                    if (!any) {
                        Warn(QStringLiteral("Please select databases"));
                        FStores->setFocus();
                        stop = true;
                    }
                }
                // Returns without the base step, so the page and the ticks stay as they are.
                if (stop)
                    return;
                RunMultipleBackup();
                GoFinish();
            }
        } else if (page == tsWelcome()) {
            return;  // no job chosen yet
        }
        // acUpdate() holds AllowNext false on the welcome page, and the job buttons come through
        // here as well. The flag is therefore raised before the step and computed again for the
        // new page after it.
        AllowNext = true;
        TfmBaseWizard::Next();
        acUpdate();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmBackupRestoreWizard.acNextExecute()"));
    }
}

// Tells whether the wizard may leave the backup file page. It asks about an existing file, then
// makes sure the path can be written, creating folders if the user agrees. Finding this out now
// spares the user a failure after all the other pages.
bool TfmBackupRestoreWizard::NextOnBackupFilePage()
{
    const QString file = FBackupFile->FileName().trimmed();
    // Anything but Yes, including a dialog that was just closed, keeps the user on the page.
    if (QFileInfo::exists(file)
        && AskRewrite(QStringLiteral("File \"%1\" already exists. Rewrite ?").arg(file)) != mrYes)
        return false;
    // Tests by really opening the file. Append mode creates a missing file but does not truncate
    // an existing one, so an old backup keeps its content. A file that came into being through the
    // test is removed again.
    auto creatable = [](const QString& AFile) {
        QFile probe(AFile);
        const bool existed = probe.exists();
        if (!probe.open(QIODevice::Append))
            return false;
        probe.close();
        if (!existed)
            probe.remove();
        return true;
    };
    if (creatable(file))
        return true;
    // The usual cause is a missing folder, so its creation is offered before giving up.
    if (!Confirm(QStringLiteral("Cannot create file \"%1\"\nTry to create all subdirectories?")
                     .arg(file)))
        return false;
    const QString folder = QFileInfo(file).absolutePath();
    if (!QDir().mkpath(folder)) {
        Warn(QStringLiteral("Cannot create directory(ies) \"%1\"").arg(folder));
        return false;
    }
    // Tested again because a folder that exists or was just created may still refuse the file, for
    // instance for lack of permission or because of a bad name.
    if (!creatable(file)) {
        Warn(QStringLiteral("Cannot create file \"%1\"").arg(file));
        return false;
    }
    return true;
}

// Mirrors acNextExecute() by setting PrevPageindex for the pages where the way back depends on the
// job. The options page is shared, so it leads to the tables for a backup and to the preview for a
// restore.
void TfmBackupRestoreWizard::acBackExecute()
{
    try {
        QWidget* page = CurrPage();
        if (RestoreChecked && page == FRestore1) {
            // Leaving the preview gives up the default script, so the next step forward from the
            // file page checks the file name again.
            LoadDefaultScript = false;
            PreviewRestoreScript = true;
            PrevPageindex = PageIndex(FFileName);
        } else if (BackupChecked && page == FSaveConfig) {
            PrevPageindex = PageIndex(FBackup1);
        } else if (RestoreChecked && page == FSaveConfig) {
            PrevPageindex = PageIndex(FRestore1);
        } else if (BackupChecked && page == FBackup1) {
            PrevPageindex = PageIndex(FFileName);
        } else if (page == FMulti || page == FFileName) {
            // Both are the first page after the welcome page of their jobs.
            PrevPageindex = PageIndex(tsWelcome());
        }
        TfmBaseWizard::Back();
        acUpdate();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmBackupRestoreWizard.acBackExecute()"));
    }
}

// Recomputes button states and captions for the current page. It runs after each step and each
// edit of a file name, so it must stay cheap and free of side effects on the job.
void TfmBackupRestoreWizard::acUpdate()
{
    QWidget* page = CurrPage();
    // The backup of the current store needs a live connection in addition to the right. The backup
    // of several stores works from saved profiles, so its button does not ask for one.
    const bool connected =
        FBackupRestorer->Connection() && FBackupRestorer->Connection()->isConnected();
    FBtnBackup->setEnabled(connected && AccessGranted(kBackupRight));
    FBtnMultiple->setEnabled(AccessGranted(kBackupRight));
    FBtnRestore->setEnabled(AccessGranted(kRestoreRight));
    // Next needs a file name on the file page, and on the preview page a file name or the default
    // script. On the welcome page it stays off, since there the job buttons lead on; elsewhere the
    // checks follow on the click.
    if (page == FFileName)
        AllowNext = !ActiveFileName().isEmpty();
    else if (page == FRestore1)
        AllowNext = !FRestoreFile->FileName().trimmed().isEmpty() || LoadDefaultScript;
    else
        AllowNext = page != tsWelcome();
    // Passes the permissions on to the buttons. The captions and the disabled Back button are set
    // after it, so that they have the last word.
    UpdateActions();
    if (page == FSaveConfig) {
        // The last click either stores or runs, and the caption tells the user which: Save while
        // configuring, otherwise the name of the job.
        const bool configuring =
            FWizardType == wtConfigureBackup || FWizardType == wtConfigureRestore;
        bbNext()->setText(configuring
                ? QStringLiteral("Save")
                : (BackupChecked ? QStringLiteral("Backup") : QStringLiteral("Restore")));
    } else if (page == FMulti) {
        bbNext()->setText(QStringLiteral("Backup"));
    } else if (page == tsFinish()) {
        bbNext()->setText(QStringLiteral("Finish"));
    }
    // The file page is the first page of every type but the full wizard.
    if (FWizardType != wtNone && page == FFileName)
        bbBack()->setEnabled(false);
}

// Brings a page in line with the job flags when it appears. The pages are shared between jobs, so
// visibility is set both ways each time rather than assumed. Standard exceptions, such as a script
// that can't be opened, are logged here.
void TfmBackupRestoreWizard::PageShown(QWidget* APage)
{
    try {
        if (APage == FFileName) {
            // Backup and restore count four steps: file, tables or preview, options, result. The
            // multi-store job has two and reports 1 of 2 on its page.
            RefreshProgress(1, 4);
            FBackupFile->setVisible(BackupChecked);
            FUseBackup->setVisible(BackupChecked);
            FRestoreFile->setVisible(RestoreChecked);
            FUseRestore->setVisible(RestoreChecked);
            FCharset->setVisible(RestoreChecked);
            FBtnDefault->setVisible(RestoreChecked && FWizardType != wtConfigureRestore);
            FFileLabel->setText(BackupChecked ? QStringLiteral("Database backup file")
                                              : QStringLiteral("SQL script file"));
            if (BackupChecked && FBackupFile->FileName().trimmed().isEmpty())
                ProposeBackupFileName();
            // When configuring, the named configuration is loaded as soon as its controls are on
            // view. For a backup the tables are read first, so the ticks it restores have items to
            // land on.
            if (FWizardType == wtConfigureBackup || FWizardType == wtConfigureRestore) {
                TFrameUseConfigShared* use = BackupChecked ? FUseBackup : FUseRestore;
                if (BackupChecked)
                    FillTablesIfEmpty();
                use->InitConfig();
                // A result of 0 or less leaves the controls with their present values. That is the
                // case to expect for a new configuration, whose name is not in the list yet.
                if (use->SetConfigName(FSavedConfigName) > 0)
                    use->ApplySelectedConfiguration();
            }
            if (RestoreChecked)
                FCharset->CharsetValitade();
        } else if (APage == FBackup1) {
            RefreshProgress(2, 4);
        } else if (APage == FRestore1) {
            RefreshProgress(2, 4);
            // The preview depends on the file, the charset and the default script flag, which the
            // user may have changed on the page before; so it is built when the page is shown.
            LoadPreview();
        } else if (APage == FSaveConfig) {
            RefreshProgress(3, 4);
            FOnlyDdl->setVisible(BackupChecked);
            FBackupFiles->setVisible(BackupChecked);
            FClearDatabase->setVisible(RestoreChecked && !BridgeProfile && !CloudProfile);
            FRestoreFiles->setVisible(RestoreChecked);
            // The frames for saving appear in the configuring types alone; in an ordinary run the
            // options are used once.
            const bool configuring =
                FWizardType == wtConfigureBackup || FWizardType == wtConfigureRestore;
            FSaveBackup->setVisible(BackupChecked && configuring);
            FSaveRestore->setVisible(RestoreChecked && configuring);
            if (configuring)
                (BackupChecked ? FSaveBackup : FSaveRestore)->GetSettingList(FSavedConfigName);
        } else if (APage == FMulti) {
            RefreshProgress(1, 2);
            if (FPath->Path().isEmpty())
                FPath->SetPath(documentsFolder());
        } else if (APage == tsFinish()) {
            FillFinishText();
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmBackupRestoreWizard.PageShown()"));
    }
}

void TfmBackupRestoreWizard::FillTablesIfEmpty()
{
    // A filled list is left alone, so the user's ticks survive moving between the pages. If no
    // names came back, the next call asks again.
    if (FTables->count() > 0)
        return;
    for (const QString& name : DatabaseTableNames(*FBackupRestorer)) {
        auto* item = new QListWidgetItem(name, FTables);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        // All tables start ticked, so a complete backup needs no further choice.
        item->setCheckState(Qt::Checked);
    }
}

QStringList TfmBackupRestoreWizard::CheckedTables() const
{
    // Names come in the order of the list, and that order is passed on to the engine.
    QStringList names;
    for (int i = 0; i < FTables->count(); ++i)
        if (FTables->item(i)->checkState() == Qt::Checked)
            names.append(FTables->item(i)->text());
    return names;
}

QStringList TfmBackupRestoreWizard::AllTables() const
{
    // Ticked or not, all names are needed as the reference when a selection is turned into text
    // and back.
    QStringList names;
    for (int i = 0; i < FTables->count(); ++i)
        names.append(FTables->item(i)->text());
    return names;
}

void TfmBackupRestoreWizard::SetCheckedTables(const QStringList& ANames)
{
    // Replaces the whole selection. With the tables a, b and c, the argument "B" ticks b and
    // unticks a and c, as case is ignored. Names without an item are skipped, so a stored list may
    // mention tables that no longer exist.
    for (int i = 0; i < FTables->count(); ++i)
        FTables->item(i)->setCheckState(
            ANames.contains(FTables->item(i)->text(), Qt::CaseInsensitive) ? Qt::Checked
                                                                           : Qt::Unchecked);
}

QString TfmBackupRestoreWizard::GetBackupTables() const
{
    // Getter of the configuration property. It passes the ticked names along with all names, and
    // SetBackupTables() reads the text with the matching function, so the two must change
    // together.
    return BackupTablesText(CheckedTables(), AllTables());
}

void TfmBackupRestoreWizard::SetBackupTables(const QString& AValue)
{
    // Without items there would be nothing to tick, and AllTables() would be empty when the text
    // is interpreted.
    FillTablesIfEmpty();
    SetCheckedTables(CheckedTablesOf(AValue, AllTables()));
}

void TfmBackupRestoreWizard::UsePreset()
{
    // The preset replaces the present selection, unlike the buttons for related tables, which add
    // to it.
    if (FFilterList->Count() > 0)
        SetCheckedTables(FFilterList->GetFilterDataAsStringList(-1));
}

void TfmBackupRestoreWizard::SavePreset(const QString& AName)
{
    // A blank name is ignored without a message. The preset takes its content from the list widget
    // itself.
    if (!AName.trimmed().isEmpty())
        FFilterList->AddItemToFilter(AName.trimmed(), *FTables, true);
}

void TfmBackupRestoreWizard::DeletePreset()
{
    FFilterList->DeleteItems(FFilterList->ItemIndex());
}

void TfmBackupRestoreWizard::SelectRelatedTables(TRelatedTableType AType)
{
    // Adds the group to the selection: matching items are ticked and the others keep their state,
    // so several groups can be combined. No value from the engine means there is nothing to
    // select.
    const std::optional<QStringList> tables = FBackupRestorer->GetRelatedTablesList(AType);
    if (!tables)
        return;
    for (int i = 0; i < FTables->count(); ++i)
        if (tables->contains(FTables->item(i)->text(), Qt::CaseInsensitive))
            FTables->item(i)->setCheckState(Qt::Checked);
}

// Fills the preview and decides what RunRestore() will execute. The default script and an
// oversized file show a notice in a read-only box and clear PreviewRestoreScript; any other file
// is shown for editing and sets it. FPreviewModified ends false in each case.
void TfmBackupRestoreWizard::LoadPreview()
{
    // An earlier visit may have left the box read-only for a notice, so it is opened again before
    // the cases are told apart.
    FPreview->setReadOnly(false);
    if (LoadDefaultScript) {
        // The sample shop's script is compressed in the program; it runs as it is.
        PreviewRestoreScript = false;
        FPreview->setPlainText(QStringLiteral(
            "/*The sample database script of the program.\nClick Next to continue.*/"));
        FPreview->setReadOnly(true);
        // Setting the notice has just raised the flag through textChanged; it must not count as an
        // edit.
        FPreviewModified = false;
        return;
    }
    const QString file = FRestoreFile->FileName().trimmed();
    const qint64 size = QFileInfo(file).size();
    // A script above the limit runs from disk without being loaded here, and its name is kept for
    // RunRestore(). One of exactly the limit is still shown.
    if (size > kBackupPreviewLimit) {
        PreviewRestoreScript = false;
        CurrentRestoreFileName = file;
        FPreview->setPlainText(kTooLargeToPreview);
        FPreview->setReadOnly(true);
    } else {
        QFile input(file);
        // The exception leaves the old text and flags in place; PageShown() catches and logs it.
        if (!input.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Cannot open %1: %2").arg(file, input.errorString()));
        // Decoded with the charset chosen on the file page, so the preview shows the user whether
        // that choice fits the script.
        FPreview->setPlainText(decodeScript(input.readAll(), FCharset->Charset()));
        PreviewRestoreScript = true;
        CurrentRestoreFileName.clear();
    }
    FPreviewModified = false;
}

std::function<void()> TfmBackupRestoreWizard::ShowRunProgress()
{
    // The shown wizard shows the engine's progress; run unseen (a scheduled
    // configuration) it shows none, and a window of the caller's stays.
    if (!isVisible() || FBackupRestorer->ProgressForm())
        return [] {};
    // The engine gets a plain pointer, and the returned function shares ownership of the window.
    // The window therefore lives as long as the caller keeps the function, and the engine's
    // pointer is cleared before the window can go.
    auto window = std::make_shared<TBackupProgressWindow>();
    FBackupRestorer->SetProgressForm(window.get());
    return [this, window] { FBackupRestorer->SetProgressForm(nullptr); };
}

void TfmBackupRestoreWizard::RunBackup()
{
    // The settings are taken from the controls at the last moment, so it makes no difference
    // whether the user or a saved configuration set them.
    FBackupRestorer->BackupSettings().CreateOnlyDDL = FOnlyDdl->isChecked();
    // Switched off even if all tables are ticked: the explicit list is what counts.
    FBackupRestorer->BackupSettings().BackupAllTables = false;
    const QStringList tables = CheckedTables();
    FBackupRestorer->SetBackupTableList(&tables);
    const QString file = FBackupFile->FileName().trimmed();
    FBackupRestorer->CreateBackup(file);
    // The shop's files are copied after a successful database backup and not otherwise, into a
    // folder derived from the name of the .sql file, where a restore looks for them.
    if (FBackupFiles->isChecked() && FBackupRestorer->IsSuccessful()) {
        const std::shared_ptr<IBackupStoreFiles> files = BackupStoreFiles();
        QString error;
        // Asked before a folder with content is emptied, since its files would be lost. The
        // wizard's own question function is used, so a replaced one takes effect here too.
        const TConfirmClearFolder confirm = [this](const QString& AFolder) {
            return Confirm(QStringLiteral("The folder \"%1\" is not empty. Delete its content and "
                                          "copy the store files into it?")
                               .arg(AFolder));
        };
        const TStoreFilesProgressDialog progress(this, OnStoreFilesProgress);
        // Without a provider of store files the copy is skipped. A failed copy is entered in the
        // engine's error list, which FillFinishText() shows below the backup.
        if (files
            && !files->FetchStoreFiles(*FBackupRestorer, StoreFilesFolderOf(file), confirm, error))
            FBackupRestorer->AddErrorMsg(error);
    }
}

void TfmBackupRestoreWizard::RunRestore()
{
    TRestoreSettings& settings = FBackupRestorer->RestoreSettings();
    // The box is tested together with the flags, because a saved configuration may tick it while
    // it is hidden.
    settings.ClearDatabase = FClearDatabase->isChecked() && !BridgeProfile && !CloudProfile;
    settings.FileCharset = FCharset->Charset();
    // Over a bridge or the cloud the engine is told to turn the tables' storage engine into
    // MyISAM.
    settings.ForceChangeEngineToMyIsam = BridgeProfile || CloudProfile;
    // A complete restore expects a finished dump; a script over the shop is the user's own.
    settings.CheckEndMarker = settings.ClearDatabase;
    // FillFinishText() writes into an empty box alone, so an old text would hide the result of
    // this run.
    FResult->clear();
    if (BridgeProfile || CloudProfile) {
        const QString question = BridgeProfile
            ? QStringLiteral(
                "Bridge is currently enabled. Do you want to continue restore process?")
            : QStringLiteral(
                "Cloud is currently enabled. Do you want to continue restore process?");
        // A refusal leaves its message in the result box, and the wizard still goes on to the
        // finish page to show it.
        if (!Confirm(question)) {
            FPreview->clear();
            FResult->setPlainText(kRestoreAborted);
            return;
        }
    }
    // The default script takes no file, so neither the preview nor the upload of store files
    // applies to it.
    if (LoadDefaultScript) {
        FBackupRestorer->RestoreScriptWithSampleData();
        return;
    }
    // A script that was not edited is executed from its own file, in its own charset, not from the
    // text in the box. For an oversized file PreviewRestoreScript is false, so the condition holds
    // and the name noted by LoadPreview() is used.
    if (!PreviewRestoreScript || !FPreviewModified) {
        const QString file =
            PreviewRestoreScript ? FRestoreFile->FileName().trimmed() : CurrentRestoreFileName;
        // Store files follow a successful script alone, so a failed database restore does not go
        // on to overwrite the shop's files.
        if (RestoreFile(file) && FRestoreFiles->isChecked()) {
            const QString folder = StoreFilesFolderOf(file);
            const std::shared_ptr<IBackupStoreFiles> files = BackupStoreFiles();
            QString error;
            const TStoreFilesProgressDialog progress(this, OnStoreFilesProgress);
            // A missing folder is no error: the script may have been saved without store files. A
            // failed upload goes to the engine's error list and so into the result text.
            if (files && QFileInfo(folder).isDir() && !files->UploadStoreFiles(folder, error))
                FBackupRestorer->AddErrorMsg(error);
        }
        return;
    }
    RestoreEditedPreview();
}

bool TfmBackupRestoreWizard::RestoreFile(const QString& AFile)
{
    return FBackupRestorer->RestoreScript(AFile);
}

// Executes the edited text through a temporary file, because the engine reads scripts from files.
// The user's own script on disk is not changed.
bool TfmBackupRestoreWizard::RestoreEditedPreview()
{
    // Qt replaces the XXXXXX by a unique part, and the object removes the file when it is
    // destroyed at the end of the function, after the engine is done with it.
    QTemporaryFile temporary(QDir(QDir::tempPath()).filePath(QStringLiteral("txtXXXXXX")));
    if (!temporary.open())
        throw EInOutError(
            QStringLiteral("Cannot create a temporary file: %1").arg(temporary.errorString()));
    temporary.write(FPreview->toPlainText().toUtf8());
    // Closing writes out buffered data before the engine opens the file by name. The file itself
    // stays on disk as long as the object lives.
    temporary.close();
    FPreview->clear();
    // The edited text is written as UTF-8, whatever the charset of the file
    // it was loaded from.
    TRestoreSettings& settings = FBackupRestorer->RestoreSettings();
    // The chosen charset is put back by the guard even if the script throws, so the override holds
    // for this one run.
    const auto chosen = settings.FileCharset;
    settings.FileCharset = fcsUtf8;
    const TScopeExit putBack([&] { settings.FileCharset = chosen; });
    return FBackupRestorer->RestoreScript(temporary.fileName());
}

void TfmBackupRestoreWizard::RunMultipleBackup()
{
    // Works from profile names and not through this wizard's engine, whose own connection plays no
    // part in the job.
    QStringList profiles;
    for (int i = 0; i < FStores->count(); ++i)
        if (FStores->item(i)->checkState() == Qt::Checked)
            profiles.append(FStores->item(i)->text());
    const TMultipleBackupResult result =
        BackupMultipleStores(profiles, FPath->Path(), QDate::currentDate());
    CountSuccessBackupDB = result.CountSuccessBackupDB;
    CountFailedBackupDB = result.CountFailedBackupDB;
    ResStrList = result.ResStrList;
    // The summary is written here, since FillFinishText() has no branch for this job and leaves a
    // filled box alone.
    FResult->setPlainText(result.Text());
}

void TfmBackupRestoreWizard::FillFinishText()
{
    // A text already present is the result of a multi-store backup or the notice of an aborted
    // restore, and must not be replaced.
    if (!FResult->toPlainText().isEmpty())
        return;
    if (BackupChecked) {
        // Shows the start-to-end content of the written backup, or the notice if it is too large,
        // with the engine's errors below, so a partial failure is seen next to what was saved.
        FResult->setPlainText(BackupFinishPreview(FBackupFile->FileName().trimmed()));
        if (!FBackupRestorer->IsErrorLogEmpty())
            FResult->appendPlainText(FBackupRestorer->ErrorList().join(QLatin1Char('\n')));
    } else if (RestoreChecked) {
        FResult->setPlainText(RestoreResultText(*FBackupRestorer));
    }
}

namespace {

// The main window's and the preferences' command: the wizard over the
// shop engine of the store connection.
class TBackupRestoreWizardRun final : public IBackupRestoreWizard {
public:
    // The engine is made together with this object and not per call, so its state outlasts the
    // dialog. The connection must remain valid for as long as the object is in use.
    explicit TBackupRestoreWizardRun(TTbConnection& AConnection) : FEngine(AConnection) { }
    bool Execute(QWidget* AOwner) override
    {
        // The wizard is a local and is gone when Execute() returns; it borrows the engine, which
        // stays.
        TfmBackupRestoreWizard wizard(&FEngine, AOwner);
        wizard.SetWizardType(wtNone);
        return wizard.ExecuteMod();
    }
    // Meant to be asked after Execute(): the engine remembers whether a restore took place, which
    // the dialog's own result does not tell.
    bool RestorePerformed() const override { return FEngine.IsRestorePerformed(); }

private:
    TOCBackupRestorer FEngine;
};

}  // namespace

// Plugs the wizard into two hooks, so that callers can open it without depending on its class. It
// has to run before either hook is used.
void RegisterBackupRestoreWizard()
{
    RegisterBackupRestoreClass(
        [](TTbConnection& AConnection) -> std::unique_ptr<IBackupRestoreWizard> {
            // Each request gets a new object with its own engine, owned by the caller.
            return std::make_unique<TBackupRestoreWizardRun>(AConnection);
        });
    // The editor of automated configurations is the same wizard in a configuring type, working on
    // the engine that the caller passes in.
    SetBackupConfigurationEditor(
        [](QString& AConfigName, TCustomBackupRestorer& AEngine, TOperationType AOperation) {
            return TfmBackupRestoreWizard::ConfigureAutomatedOperation(
                AConfigName, AEngine, AOperation);
        });
}

}  // namespace tb
