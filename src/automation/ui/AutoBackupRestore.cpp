/*
 * Shows the log of backups and of script executions on two like pages of one window, and runs,
 * schedules, restores or deletes from there. A page joins a configuration list, two command bars,
 * a grid over its own record model and the result text of the current row. Commands pass through
 * one wrapper that reports a std::exception and then recalculates what is enabled. Running and
 * deleting change the log and then reload the grid through Refresh(). Both pages must be built
 * before a refresh or a change of configuration, because UpdateActions() touches both.
 */
#include "automation/ui/AutoBackupRestore.h"

#include "app/MessageDialogs.h"
#include "app/ReconnectHandlers.h"
#include "app/UiServices.h"
#include "automation/AutoBackupTasks.h"
#include "automation/CustomBackupRestorer.h"
#include "automation/PlatformBackupConnection.h"
#include "automation/ScheduledTaskExecution.h"
#include "automation/ui/AddSchedulerTask.h"
#include "automation/ui/StoreFilesProgress.h"
#include "automation/ui/WindowsTaskList.h"
#include "db/TbConnection.h"
#include "foundation/LogFacade.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "ui/FormStorage.h"
#include "ui/SharedChild.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTableView>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Serves both as the window's object name and as the key of its form storage, so changing it loses
// the stored configurations and column switches.
const QString kAutoBackupFormName = QStringLiteral("fmAutoBackupRestore");

// Auto width: the file name takes the room the other columns leave.
void autoBackupColumnWidths(QTableView& AGrid, bool AOn)
{
    // The grid must already have its model: a resize mode can be set only for a section that
    // exists. The count of 4 has to agree with TOperationRecordModel::columnCount(). Switched off,
    // the columns become draggable.
    QHeaderView* header = AGrid.horizontalHeader();
    for (int column = 0; column < 4; ++column)
        header->setSectionResizeMode(column,
            !AOn ? QHeaderView::Interactive
                 : (column == 1 ? QHeaderView::Stretch : QHeaderView::ResizeToContents));
}

// Maps the page to the task identifier that the scheduler and the task execution expect. The
// scripts page uses otRestore, and whatever is not otBackup gets the script identifier.
QString taskIdOf(TOperationType AType)
{
    return AType == otBackup ? kAutoBackupTaskId : kAutoScriptTaskId;
}

}  // namespace

// The type is fixed for the life of the model and decides only the wording of the headings; both
// pages have the same four columns.
TOperationRecordModel::TOperationRecordModel(TOperationType AType, QObject* AParent)
    : QAbstractTableModel(AParent), FType(AType)
{
}

void TOperationRecordModel::SetRecords(QList<TOperationRecord> ARecords)
{
    // The reset makes the view drop its selection and current row, since the old row numbers mean
    // nothing for the new list. Refresh() therefore selects a row again afterwards.
    beginResetModel();
    FRecords = std::move(ARecords);
    endResetModel();
}

int TOperationRecordModel::rowCount(const QModelIndex& AParent) const
{
    // A valid parent means a cell, and the cells of a flat table have no children, hence 0 rows.
    // columnCount() follows the same rule.
    return AParent.isValid() ? 0 : int(FRecords.size());
}

int TOperationRecordModel::columnCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : 4;
}

QVariant TOperationRecordModel::data(const QModelIndex& AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= FRecords.size())
        return {};
    const TOperationRecord& record = FRecords[AIndex.row()];
    // The record's identifier is returned for whichever column is asked, so a caller need not know
    // which cell of the row it holds.
    if (ARole == Qt::UserRole)
        return record.Id;
    if (ARole != Qt::DisplayRole)
        return {};
    switch (AIndex.column()) {
    case 0:
        return record.ConfigName;
    case 1:
        return record.FileName;
    case 2:
        return record.Date.toString(QStringLiteral("yyyy-MM-dd"));
    // With four columns this is column 3, the result as text.
    default:
        return OperationResultText(record.Result);
    }
}

QVariant TOperationRecordModel::headerData(
    int ASection, Qt::Orientation AOrientation, int ARole) const
{
    // Vertical headings get no text, so the rows carry no numbers.
    if (AOrientation != Qt::Horizontal || ARole != Qt::DisplayRole)
        return {};
    const bool backups = FType == otBackup;
    switch (ASection) {
    case 0:
        return QStringLiteral("Configuration");
    case 1:
        return backups ? QStringLiteral("Backup File Name") : QStringLiteral("Script File Name");
    case 2:
        return backups ? QStringLiteral("Created At") : QStringLiteral("Execution Date");
    default:
        return QStringLiteral("Result");
    }
}

// Rights are checked before anything is built. Then come the dialog functions, both pages, the
// log, the stored choices and, last, the registration for reconnects. That order matters: a
// reconnect calls Reinit(), which needs finished pages, and a constructor that throws never
// reaches the destructor, which is where the registration is removed.
TfmAutoBackupRestore::TfmAutoBackupRestore(QWidget* AOwner)
    : TfmChildBase(AOwner, QStringLiteral("Automated Backup or Script Execution"))
{
    // The ribbon's command is enabled with both rights; any other way in
    // is refused the same.
    CheckAccessGranted(kAutoBackupRight);
    CheckAccessGranted(kBackupRight);
    setObjectName(kAutoBackupFormName);
    setWindowTitle(QStringLiteral("Automated Backup"));
    // The commands ask and report through these function members instead of calling the dialogs
    // directly, so assigning another function changes the behaviour of both pages at once.
    Confirm = [](const QString& AText) { return ShowConfirmation(AText); };
    Warn = [](const QString& AText) { ShowMessageWarning(AText); };
    Inform = [](const QString& AText) { ShowMessageInformation(AText); };
    // ADeleteFiles is filled in even when the answer is No, so the caller must look at the
    // returned value first. The check box belongs to the message box and is read while the box
    // still exists.
    ConfirmDeleteBackups = [this](bool& ADeleteFiles) {
        QMessageBox box(QMessageBox::Question, QStringLiteral("Confirmation"),
            QStringLiteral("Are you sure you want to delete backup snapshot?"),
            QMessageBox::Yes | QMessageBox::No, this);
        auto* files = new QCheckBox(QStringLiteral("Delete backup file from hard disk"), &box);
        box.setCheckBox(files);
        const bool yes = box.exec() == QMessageBox::Yes;
        ADeleteFiles = files->isChecked();
        return yes;
    };
    OpenWithDesktop = [](const QString& APath) {
        QDesktopServices::openUrl(QUrl::fromLocalFile(APath));
    };

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    FPages = new QTabWidget(central);
    FPages->setObjectName(QStringLiteral("pcAutoBackup"));
    layout->addWidget(FPages);
    setCentralWidget(central);
    // The types must be set before BuildPage(), which takes its captions, object names and command
    // arguments from them.
    FBackups.Type = otBackup;
    FScripts.Type = otRestore;
    BuildPage(FBackups);
    BuildPage(FScripts);

    const TFormStorage storage(kAutoBackupFormName);
    Reinit();
    // Filling a list fires currentTextChanged and so UpdateActions(), which reads the combo box,
    // model and grid of both pages. A stored name that no longer exists falls back to the first
    // configuration.
    FillConfigList(otBackup, storage.ReadValue(QStringLiteral("BackupConfig")).toString());
    FillConfigList(otRestore, storage.ReadValue(QStringLiteral("ScriptConfig")).toString());
    // Auto width is on when nothing was stored. BuildPage() has already checked the action and
    // stretched the columns, so a stored true changes nothing, while a stored false fires toggled
    // and makes the columns draggable.
    for (TPage* page : {&FBackups, &FScripts}) {
        page->AutoWidth->setChecked(
            storage
                .ReadValue(page->Type == otBackup ? QStringLiteral("BackupAutoWidth")
                                                  : QStringLiteral("ScriptAutoWidth"),
                    true)
                .toBool());
    }
    FPages->setCurrentIndex(0);
    // The log follows the main connection to another profile.
    TReconnectHandlers::Register(this, &TfmAutoBackupRestore::Reinit);
}

TfmAutoBackupRestore::~TfmAutoBackupRestore()
{
    // No exception may leave a destructor, so everything is caught and logged. The combo boxes and
    // actions can still be read here because the child widgets are destroyed later, by the base
    // class. Unregistering comes first so that a reconnect no longer reaches this window.
    try {
        TReconnectHandlers::Unregister(this, &TfmAutoBackupRestore::Reinit);
        TFormStorage storage(kAutoBackupFormName);
        storage.WriteValue(QStringLiteral("BackupConfig"), FBackups.Config->currentText());
        storage.WriteValue(QStringLiteral("ScriptConfig"), FScripts.Config->currentText());
        storage.WriteValue(QStringLiteral("BackupAutoWidth"), FBackups.AutoWidth->isChecked());
        storage.WriteValue(QStringLiteral("ScriptAutoWidth"), FScripts.AutoWidth->isChecked());
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TfmAutoBackupRestore.FormDestroy()"));
    }
}

// Builds one page from its Type alone. The lambdas keep a reference to APage, so it must live as
// long as the window's widgets; the constructor passes the members FBackups and FScripts.
void TfmAutoBackupRestore::BuildPage(TPage& APage)
{
    const bool backups = APage.Type == otBackup;
    APage.Widget = new QWidget(FPages);
    APage.Widget->setObjectName(
        backups ? QStringLiteral("tsBackups") : QStringLiteral("tsScripts"));
    FPages->addTab(
        APage.Widget, backups ? QStringLiteral("Backups") : QStringLiteral("Script Executions"));
    auto* layout = new QVBoxLayout(APage.Widget);
    APage.Bar = new QToolBar(APage.Widget);
    APage.Bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(APage.Bar);
    const TOperationType type = APage.Type;
    // Two rows: the configuration's commands, then those of the logged files.
    QToolBar* bar = APage.Bar;
    // Creates an action, puts it on the toolbar that bar points to at that moment and returns it.
    // Since bar is captured by reference, pointing it at the second toolbar further down moves all
    // later commands to the second row.
    auto add = [&](const QString& AName, const QString& ACaption, const QString& AHint,
                   const std::function<void()>& ARun) {
        auto* action = new QAction(ACaption, APage.Widget);
        action->setObjectName(AName);
        if (!AHint.isEmpty())
            action->setToolTip(AHint);
        // ARun and AName are captured by copy because the arguments of add() are gone by the time
        // the action is triggered. The catch keeps a failed command from escaping into Qt's event
        // loop, and UpdateActions() runs after success and after a caught failure alike.
        connect(action, &QAction::triggered, this, [this, ARun, AName] {
            try {
                ARun();
            } catch (const std::exception& E) {
                LogException(E, QStringLiteral("TfmAutoBackupRestore.%1()").arg(AName));
                Warn(ExceptionText(E));
            }
            UpdateActions();
        });
        bar->addAction(action);
        return action;
    };
    add(QStringLiteral("acConfigure"), QStringLiteral("Create or Modify Configuration"),
        backups ? QStringLiteral("Configure database backup wizard")
                : QStringLiteral("Configure script execution wizard"),
        [this, type] { CreateOrModifyConfiguration(type); });
    APage.Bar->addWidget(new QLabel(QStringLiteral(" Configuration "), APage.Bar));
    APage.Config = new QComboBox(APage.Bar);
    APage.Config->setObjectName(QStringLiteral("cbConfiguration"));
    APage.Config->setMinimumWidth(160);
    APage.Bar->addWidget(APage.Config);
    // An empty configuration disables running and scheduling, so each change of the text has to
    // recalculate the actions.
    connect(APage.Config, &QComboBox::currentTextChanged, this, [this] { UpdateActions(); });
    add(QStringLiteral("acRun"),
        backups ? QStringLiteral("Run Backup") : QStringLiteral("Run Script"),
        backups ? QStringLiteral("Run backup with current configuration")
                : QStringLiteral("Run script with current configuration"),
        [this, type] { RunTask(type); });
    add(QStringLiteral("acAddToScheduler"),
        backups ? QStringLiteral("&Add Current Backup to Scheduler")
                : QStringLiteral("&Add Current Script Execution to Scheduler"),
        backups ? QStringLiteral("Add backup to scheduler with current configuration")
                : QStringLiteral("Add script execution to scheduler with current configuration"),
        [this, type] { AddToScheduler(type); });
    add(QStringLiteral("acShowScheduledTasks"), QStringLiteral("&Show Scheduled Tasks"), {},
        [this] { ShowWindowsTaskList(Ui()); });
    add(QStringLiteral("acRefresh"), QStringLiteral("Refresh"), {},
        [this, type] { Refresh(type); });
    bar = new QToolBar(APage.Widget);
    bar->setObjectName(QStringLiteral("tbFiles"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);
    QAction* restore = add(QStringLiteral("acRestore"),
        backups ? QStringLiteral("Restore over current database")
                : QStringLiteral("Execute Script"),
        backups ? QString() : QStringLiteral("Execute selected script"),
        [this, type] { RestoreFocused(type); });
    QAction* remove = add(QStringLiteral("acDelete"), QStringLiteral("Delete"),
        backups ? QStringLiteral("Delete selected backups")
                : QStringLiteral("Delete selected script"),
        [this, type] {
            // Only backups offer to delete the file as well. For scripts the logged entry goes and
            // the file on disk stays, hence the fixed false.
            if (type == otBackup) {
                bool files = false;
                if (ConfirmDeleteBackups(files))
                    DeleteSelected(type, files);
            } else if (Confirm(
                           QStringLiteral("Are you sure you want to delete script snapshot?"))) {
                DeleteSelected(type, false);
            }
        });
    QAction* open = add(QStringLiteral("acOpenFile"), QStringLiteral("Open File"),
        QStringLiteral("Preview backup data"), [this, type] { OpenFocusedFile(type, false); });
    QAction* folder = add(QStringLiteral("acOpenFolder"), QStringLiteral("Open Containing Folder"),
        QStringLiteral("Open the folder where this file is located"),
        [this, type] { OpenFocusedFile(type, true); });
    // These four need a current row. UpdateActions() switches them together, and the grid shows
    // the same actions as its context menu.
    APage.RowActions = {restore, remove, open, folder};
    add(QStringLiteral("acAutosize"), QStringLiteral("Autosize Columns"),
        QStringLiteral("Adjust Column Widths"),
        [&APage] { APage.Grid->resizeColumnsToContents(); });
    // The command itself does nothing; the work hangs on the toggled signal, so it also happens
    // when the constructor restores the stored state with setChecked().
    APage.AutoWidth =
        add(QStringLiteral("acAutoWidth"), QStringLiteral("Column Auto Width"), {}, [] {});
    // Checked before toggled is connected, because the handler uses APage.Grid and the grid does
    // not exist yet. The first column widths are set explicitly once the grid has its model.
    APage.AutoWidth->setCheckable(true);
    APage.AutoWidth->setChecked(true);
    connect(APage.AutoWidth, &QAction::toggled, this,
        [&APage](bool AOn) { autoBackupColumnWidths(*APage.Grid, AOn); });

    auto* splitter = new QSplitter(Qt::Vertical, APage.Widget);
    // A widget created with the splitter as parent joins it in order of creation: the grid becomes
    // index 0 and the result text index 1. The stretch factors below rely on that and share spare
    // height about 3 to 1.
    APage.Grid = new QTableView(splitter);
    APage.Grid->setObjectName(
        backups ? QStringLiteral("gridBackups") : QStringLiteral("gridScripts"));
    APage.Model = new TOperationRecordModel(APage.Type, APage.Grid);
    APage.Grid->setModel(APage.Model);
    APage.Grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    APage.Grid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    APage.Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    autoBackupColumnWidths(*APage.Grid, true);
    APage.Grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    APage.Grid->addActions(APage.RowActions);
    APage.ResultText = new QPlainTextEdit(splitter);
    APage.ResultText->setObjectName(QStringLiteral("memoResultText"));
    APage.ResultText->setReadOnly(true);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    // This has to follow setModel(), which gives the view a new selection model; a connection made
    // earlier would listen to the old one. An invalid current row empties the result text.
    connect(APage.Grid->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
        [this, &APage](const QModelIndex& ACurrent) {
            const QList<TOperationRecord>& records = APage.Model->Records();
            APage.ResultText->setPlainText(ACurrent.isValid() && ACurrent.row() < records.size()
                    ? records[ACurrent.row()].ResultText
                    : QString());
            UpdateActions();
        });
}

// Both pages use the same object names, such as "acRun", so the search starts at the page's own
// widget. An unknown name gives null, and UpdateActions() uses the result unchecked: renaming an
// action in BuildPage() means renaming it there too.
QAction* TfmAutoBackupRestore::Action(TOperationType AType, const QString& AName) const
{
    const TPage& page = AType == otBackup ? FBackups : FScripts;
    return page.Widget->findChild<QAction*>(AName);
}

// Reopens the log data and reloads both pages. It runs from the constructor and after a reconnect,
// so a std::exception is only logged and the window stays open.
void TfmAutoBackupRestore::Reinit()
{
    try {
        AutoBackupData().Reinit();
        Refresh(otBackup);
        Refresh(otRestore);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmAutoBackupRestore.Reinit()"));
    }
}

// Loads the records and moves to the last one: with 5 records row 4 is selected, which also brings
// up its result text through currentRowChanged. With no records that signal does not come, since a
// model reset clears the current row silently, so the old text has to be cleared by hand.
void TfmAutoBackupRestore::Refresh(TOperationType AType)
{
    TPage& page = Page(AType);
    page.Model->SetRecords(AutoBackupData().Records(AType));
    if (page.Model->rowCount() > 0)
        page.Grid->selectRow(page.Model->rowCount() - 1);
    else
        page.ResultText->clear();
    UpdateActions();
}

// Takes the names from the task execution object when there is one, otherwise from the
// CRLF-separated list with blank entries dropped.
void TfmAutoBackupRestore::FillConfigList(TOperationType AType, const QString& ASelect)
{
    TPage& page = Page(AType);
    QStringList names;
    if (const auto execution = ScheduledTaskExecution())
        names = execution->TaskSettingsList(taskIdOf(AType));
    else
        names = GetConfigList(AType).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    page.Config->clear();
    page.Config->addItems(names);
    // The match covers the whole name and ignores case. With "Daily" and "Weekly" in the list, "
    // weekly " is trimmed and selects index 1, an unknown name selects index 0, and an empty list
    // gives -1.
    const int index = page.Config->findText(ASelect.trimmed(), Qt::MatchFixedString);
    page.Config->setCurrentIndex(index >= 0 ? index : (names.isEmpty() ? -1 : 0));
}

// Starts from the selected name, which may be empty. The list is refilled only after a save, with
// the name as it stands after the call selected; a cancelled wizard leaves the list and the
// selection alone.
void TfmAutoBackupRestore::CreateOrModifyConfiguration(TOperationType AType)
{
    QString name = Page(AType).Config->currentText();
    const auto execution = ScheduledTaskExecution();
    const bool saved = execution ? execution->CreateOrModifyConfiguration(taskIdOf(AType), name)
                                 : ConfigureAutoBackupTask(AType, name);
    if (saved)
        FillConfigList(AType, name);
}

// Runs the selected configuration at once and then reloads the page, so the new outcome is read
// from the log records rather than from the local log text. If the run throws, the refresh is
// skipped and the command wrapper reports the failure.
void TfmAutoBackupRestore::RunTask(TOperationType AType)
{
    const QString config = Page(AType).Config->currentText().trimmed();
    if (config.isEmpty())
        return;
    // The progress object has to outlive the execution below, so it stays a local of the whole
    // method.
    QString log;
    // A backup with the shop's files shows their copy (the task program never does).
    const TStoreFilesProgressDialog progress(this, OnStoreFilesProgress);
    if (const auto execution = ScheduledTaskExecution())
        execution->Execute(taskIdOf(AType), config, log);
    else
        ExecuteAutoBackupTask(AType, config, log);
    Refresh(AType);
}

void TfmAutoBackupRestore::AddToScheduler(TOperationType AType)
{
    // AddNewTask() presets the task only when both the identifier and the configuration are
    // non-blank, so an empty choice is answered here with a hint.
    const QString config = Page(AType).Config->currentText().trimmed();
    if (config.isEmpty()) {
        Inform(QStringLiteral("Please select configuration"));
        return;
    }
    TWindowsTaskDataModule module;
    AddNewTask(module, this, taskIdOf(AType), config);
}

// Gives the file of the current row, or an empty string when there is nothing to work on. Without
// a current row it stays silent; a logged path that is no longer a file, or is a folder, is
// reported here, so callers just return on an empty result.
QString TfmAutoBackupRestore::FocusedFile(TOperationType AType)
{
    TPage& page = Page(AType);
    const QModelIndex current = page.Grid->currentIndex();
    if (!current.isValid() || current.row() >= page.Model->Records().size())
        return {};
    const QString file = page.Model->Records()[current.row()].FileName;
    if (!QFileInfo(file).isFile()) {
        Warn(QStringLiteral("File not found: [%1]").arg(file));
        return {};
    }
    return file;
}

// Goes from the right to the file, the main connection and the confirmation, and leaves at the
// first that is lacking; nothing touches the database before the owner agrees. The right is needed
// for scripts as well as for backups, and it is checked here even though UpdateActions() already
// disables the command.
void TfmAutoBackupRestore::RestoreFocused(TOperationType AType)
{
    // Writing a backup over the shop takes the restore right too, and the
    // owner's word with the database named.
    if (!AccessGranted(kRestoreRight))
        return;
    const QString file = FocusedFile(AType);
    if (file.isEmpty())
        return;
    TTbConnection* main = AutoBackupMainConnection();
    if (!main)
        return;
    const QString database = main->DatabaseName();
    // Both values go into one arg() call, which replaces the markers in a single pass. With two
    // chained calls, a "%2" inside a file name would be taken for the place of the database name.
    const QString question = AType == otBackup
        ? QStringLiteral(
            "The backup \"%1\" will be restored over the database \"%2\": its tables are "
            "replaced by those of the backup. Continue?")
              .arg(file, database)
        : QStringLiteral(
            "Are you sure you want to execute this script?\n\"%1\" runs over the database "
            "\"%2\".")
              .arg(file, database);
    if (!Confirm(question))
        return;
    // The engine keeps a pointer to this connection, so it is declared first and, as locals are
    // destroyed in reverse order, outlives the engine.
    TPlatformBackupConnection connection(main->Connection());
    TCustomBackupRestorer engine(&connection);
    engine.RestoreSettings().ClearDatabase = false;
    // Our own backups end with the dump's marker: one without it was cut
    // short and says so; a script of the owner's own has none.
    engine.RestoreSettings().CheckEndMarker = AType == otBackup;
    engine.RestoreScript(file);
    if (engine.IsSuccessful())
        Inform(RestoreResultText(engine));
    else
        Warn(RestoreResultText(engine));
}

// Deletes the log entries of the selected rows and of the current row, and on request their files.
// Identifiers are collected first because Refresh() replaces the records and the row numbers lose
// their meaning.
void TfmAutoBackupRestore::DeleteSelected(TOperationType AType, bool ADeleteFiles)
{
    TPage& page = Page(AType);
    QList<qint64> ids;
    // A set, because the current row is usually among the selected ones: rows 2 and 3 selected
    // with row 3 current give {2, 3}, so no record is handled twice.
    QSet<int> rows;
    for (const QModelIndex& index : page.Grid->selectionModel()->selectedRows())
        rows.insert(index.row());
    if (page.Grid->currentIndex().isValid())
        rows.insert(page.Grid->currentIndex().row());
    for (const int row : rows) {
        if (row >= page.Model->Records().size())
            continue;
        const TOperationRecord& record = page.Model->Records()[row];
        ids.append(record.Id);
        // A file that is already gone does not hold up the deletion of its log entry.
        if (ADeleteFiles && QFileInfo(record.FileName).isFile())
            QFile::remove(record.FileName);
    }
    AutoBackupData().DeleteOperation(ids);
    Refresh(AType);
}

// Opening the folder also requires the file to exist, since both ways go through FocusedFile().
// For a file in "/data/backups" the folder passed on is "/data/backups" itself.
void TfmAutoBackupRestore::OpenFocusedFile(TOperationType AType, bool AFolder)
{
    const QString file = FocusedFile(AType);
    if (file.isEmpty())
        return;
    OpenWithDesktop(AFolder ? QFileInfo(file).absolutePath() : file);
}

// Recalculates both pages whichever of them changed. The row actions are set from the current row
// first, and only then is acRestore narrowed by the restore right; in the reverse order the loop
// would enable it again.
void TfmAutoBackupRestore::UpdateActions()
{
    for (TPage* page : {&FBackups, &FScripts}) {
        const bool rows = page->Model->rowCount() > 0 && page->Grid->currentIndex().isValid();
        for (QAction* action : page->RowActions)
            action->setEnabled(rows);
        // Trimmed in the same way as in RunTask() and AddToScheduler(), so a name of blanks alone
        // disables both commands.
        const bool config = !page->Config->currentText().trimmed().isEmpty();
        Action(page->Type, QStringLiteral("acRun"))->setEnabled(config);
        Action(page->Type, QStringLiteral("acAddToScheduler"))->setEnabled(config);
    }
    // The restore of a backup overwrites the shop: only with the restore right.
    Action(otBackup, QStringLiteral("acRestore"))
        ->setEnabled(Action(otBackup, QStringLiteral("acRestore"))->isEnabled()
            && AccessGranted(kRestoreRight));
    Action(otRestore, QStringLiteral("acRestore"))
        ->setEnabled(Action(otRestore, QStringLiteral("acRestore"))->isEnabled()
            && AccessGranted(kRestoreRight));
}

TfmAutoBackupRestore* ShowAutoBackupRestore(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmAutoBackupRestore>(AUi);
}

// Reloads the window's log if the lookup finds a window, and does nothing on null.
void ReinitAutoBackupFormIfAssigned(TUiServices& AUi)
{
    if (TfmAutoBackupRestore* window = AUi.OpenWindow<TfmAutoBackupRestore>())
        window->Reinit();
}

}  // namespace tb
