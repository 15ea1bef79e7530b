/*
 * Shows the scheduled tasks in a table with a details pane, and adds, runs, edits, deletes and
 * enables them through a task data module. The table model keeps no rows of its own but reads the
 * module's list, so a change reaches the screen through RefreshList, which reloads the module and
 * resets the model. SelectionChanged then derives the rest: the details and the actions' state
 * follow the current row, while delete, enable and disable work on the list of selected names. An
 * immediate run goes to the registered runner, or to the task program when none is set.
 */
#include "automation/ui/WindowsTaskList.h"

#include "app/HTMLMessageDialog.h"
#include "app/MessageDialogs.h"
#include "app/UiServices.h"
#include "automation/ui/AddSchedulerTask.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "ui/SharedChild.h"

#include <QtCore/QLocale>
#include <QtCore/QProcess>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QFont>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QTableView>
#include <QtWidgets/QTextBrowser>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kTaskListNoDetails = QStringLiteral("No task details");
const QString kTaskListLingering =
    QStringLiteral("Your scheduled tasks run only while you are logged in: lingering is off for "
                   "your account. Run \"loginctl enable-linger\" to let them run after you log "
                   "out.");

// One runner for the whole program, made empty at the first call. The reference lets
// SetImmediateTaskRunner replace the same object that RunCurrentImmediately later tests and calls.
TImmediateTaskRunner& RegisteredImmediateRunner()
{
    static TImmediateTaskRunner runner;
    return runner;
}

// Without the processor: the task program runs the switches and its output
// is the task log.
void RunWithTaskProgram(const QString& AProgram, const TTaskCommandLine& ALine,
    const QString& ATaskName, QWidget* AParent)
{
    QProcess process;
    // Error output is merged into standard output, so the single readAll below gets both in the
    // order they arrived.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(AProgram, ALine.Arguments());
    QString log;
    if (!process.waitForStarted(10000))
        log = AProgram + QStringLiteral(" could not be started");
    else {
        // Waits here for at most 30 minutes (30 * 60 * 1000 = 1,800,000 ms); QProcess's default
        // limit of 30 seconds would be too short for a longer task.
        process.waitForFinished(30 * 60 * 1000);
        log = QString::fromUtf8(process.readAll()).trimmed();
        log += QStringLiteral("\nExit code: %1").arg(process.exitCode());
    }
    ShowTextMessage(
        log, QStringLiteral("Result of task execution- \"%1\"").arg(ATaskName), QString(), AParent);
}

}  // namespace

// An invalid time stands for a run that has not happened or is not planned: "Next run:" with such
// a time gives "Next run: Never".
QString TaskTimeText(const QString& ALabel, const QDateTime& ATime)
{
    return ALabel + u' '
        + (ATime.isValid() ? QLocale().toString(ATime, QLocale::ShortFormat)
                           : QStringLiteral("Never"));
}

// Setting an empty function brings back the fallback, a run by the task program.
void SetImmediateTaskRunner(TImmediateTaskRunner ARunner)
{
    RegisteredImmediateRunner() = std::move(ARunner);
}

// --- the rows

TWindowsTaskListModel::TWindowsTaskListModel(TWindowsTaskDataModule& AModule, QObject* AParent)
    : QAbstractTableModel(AParent), module_(AModule)
{
}

// The refresh has to stand between the begin and the end of the reset, because data() and
// rowCount() read the module's list directly and the views' old indexes no longer fit it. A failed
// refresh is only logged; the reset is completed all the same, and modelReset makes the window
// update its details.
void TWindowsTaskListModel::Reload()
{
    beginResetModel();
    QString error;
    if (!module_.Refresh(error))
        WriteLog(error, QStringLiteral("TWindowsTaskDataModule.actTaskRefreshExecute"));
    endResetModel();
}

int TWindowsTaskListModel::rowCount(const QModelIndex& AParent) const
{
    return AParent.isValid() ? 0 : static_cast<int>(module_.Tasks().size());
}

int TWindowsTaskListModel::columnCount(const QModelIndex& AParent) const
{
    // colComment is the last column, so a column added after it has to be counted here and named
    // in headerData. The table is flat: a valid parent has no columns and no rows.
    return AParent.isValid() ? 0 : colComment + 1;
}

QVariant TWindowsTaskListModel::data(const QModelIndex& AIndex, int ARole) const
{
    if (!AIndex.isValid() || AIndex.row() >= rowCount())
        return {};
    const TTaskListRow& row = module_.Tasks().at(AIndex.row());
    // Asked for each cell, so the whole row of a disabled task is struck out. An enabled row falls
    // through to an empty value, which leaves the view's own font.
    if (ARole == Qt::FontRole && !row.Enabled) {
        QFont font;
        font.setStrikeOut(true);
        return font;
    }
    // The full task name, whatever the column. The window finds its tasks by this value, since the
    // Name column shows only the short form.
    if (ARole == Qt::UserRole)
        return row.Name;
    if (ARole != Qt::DisplayRole)
        return {};
    switch (AIndex.column()) {
    case colRecId:
        // The position in the list counted from 1, not an identifier: the same task may get
        // another number after a refresh.
        return AIndex.row() + 1;
    case colTaskIndex:
        return row.TaskIndex;
    case colName:
        return TaskShortName(row.Name);
    case colEnabled:
        return row.Enabled ? QStringLiteral("Enabled") : QStringLiteral("Disabled");
    case colLastRun:
        return TaskTimeText(QStringLiteral("Last run:"), row.LastRunTime);
    case colNextRun:
        return TaskTimeText(QStringLiteral("Next run:"), row.NextRunTime);
    case colComment:
        return row.Comment;
    default:
        return {};
    }
}

QVariant TWindowsTaskListModel::headerData(
    int ASection, Qt::Orientation AOrientation, int ARole) const
{
    // Indexed by column, so the order has to match the column constants, with one entry for each
    // up to colComment.
    static const char* const names[] = {
        "\u2116", "TaskIndex", "Name", "Enabled", "LastRunTime", "NextRunTime", "Comment"};
    if (AOrientation == Qt::Horizontal && ARole == Qt::DisplayRole && ASection >= 0
        && ASection <= colComment)
        return QString::fromUtf8(names[ASection]);
    return {};
}

// --- the window

TfmWindowsTaskList::TfmWindowsTaskList(
    QWidget* AOwner, std::unique_ptr<TWindowsTaskDataModule> AModule)
    : TfmChildBase(AOwner, QStringLiteral("Scheduled task list")),
      FModule(AModule ? std::move(AModule) : std::make_unique<TWindowsTaskDataModule>())
{
    setObjectName(QStringLiteral("fmWindowsTaskList"));
    setWindowTitle(QStringLiteral("Scheduled task list"));
    FBar = addToolBar(QStringLiteral("Tasks"));
    FBar->setObjectName(QStringLiteral("bmTasksBar"));
    FBar->setMovable(false);
    FBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto* menu = new QMenu(this);
    // Puts one and the same action on the toolbar and in the context menu, so enabling or
    // disabling it changes both places.
    auto add = [&](const QString& AName, const QString& ACaption, const QString& AHint,
                   const std::function<void()>& ARun) {
        QAction* action = MakeAction(AName, ACaption, AHint, ARun);
        FBar->addAction(action);
        menu->addAction(action);
        return action;
    };
    add(QStringLiteral("actTaskRefresh"), QStringLiteral("&Refresh"),
        QStringLiteral("Refresh task list"), [this] { RefreshList(); });
    add(QStringLiteral("actTaskAdd"), QStringLiteral("&Add Task"), QStringLiteral("Add new task"),
        [this] { AddTask(); });
    FBar->addSeparator();
    menu->addSeparator();
    add(QStringLiteral("actTaskRun"), QStringLiteral("R&un"),
        QStringLiteral("Execute current task"), [this] { RunCurrent(); });
    add(QStringLiteral("actTaskRunImmediately"), QStringLiteral("Run Task Immediately"), QString(),
        [this] { RunCurrentImmediately(); });
    // A run of a timer's service cannot be stopped from here: never shown.
    QAction* stop = add(QStringLiteral("actTaskStop"), QStringLiteral("&Stop"),
        QStringLiteral("Stop current task"), [] {});
    stop->setVisible(false);
    stop->setEnabled(false);
    FBar->addSeparator();
    menu->addSeparator();
    add(QStringLiteral("actTaskProp"), QStringLiteral("&Properties"),
        QStringLiteral("Edit current task"), [this] { EditCurrent(); });
    add(QStringLiteral("actTaskDelete"), QStringLiteral("&Delete"),
        QStringLiteral("Delete selected tasks"), [this] { DeleteSelected(); });
    FBar->addSeparator();
    menu->addSeparator();
    add(QStringLiteral("actTaskEnable"), QStringLiteral("&Enable"),
        QStringLiteral("Enable selected tasks"), [this] { EnableSelected(true); });
    add(QStringLiteral("actTaskDisable"), QStringLiteral("D&isable"),
        QStringLiteral("Disable selected tasks"), [this] { EnableSelected(false); });

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* header = new QLabel(QStringLiteral("Scheduled Tasks"), central);
    header->setObjectName(QStringLiteral("lbHeader"));
    QFont font = header->font();
    font.setBold(true);
    font.setPointSizeF(font.pointSizeF() * 1.3);
    header->setFont(font);
    header->setContentsMargins(8, 6, 8, 6);
    layout->addWidget(header);
    FLinger = new QLabel(kTaskListLingering, central);
    FLinger->setObjectName(QStringLiteral("lbLingering"));
    FLinger->setWordWrap(true);
    FLinger->setContentsMargins(8, 2, 8, 6);
    // Stays hidden until RefreshList has found out whether the hint applies.
    FLinger->setVisible(false);
    layout->addWidget(FLinger);
    auto* splitter = new QSplitter(Qt::Vertical, central);
    splitter->setObjectName(QStringLiteral("cxSplitter"));
    FListModel = new TWindowsTaskListModel(*FModule, this);
    FGrid = new QTableView(splitter);
    FGrid->setObjectName(QStringLiteral("tvTasks"));
    FGrid->setModel(FListModel);
    // Without the header the time cells explain themselves: their text starts with "Last run:" or
    // "Next run:".
    FGrid->horizontalHeader()->hide();
    FGrid->verticalHeader()->hide();
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Both columns stay in the model and are only hidden here; a disabled task is still recognised
    // by its struck-out font.
    FGrid->setColumnHidden(TWindowsTaskListModel::colTaskIndex, true);
    FGrid->setColumnHidden(TWindowsTaskListModel::colEnabled, true);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FGrid, &QWidget::customContextMenuRequested, this,
        [this, menu](const QPoint& APos) { menu->popup(FGrid->viewport()->mapToGlobal(APos)); });
    connect(FGrid, &QAbstractItemView::doubleClicked, this, [this] { EditCurrent(); });
    FDetails = new QTextBrowser(splitter);
    FDetails->setObjectName(QStringLiteral("wbDetails"));
    FDetails->setOpenLinks(false);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);
    // Connected only after setModel, which gives the view a new selection model; a connection made
    // earlier would listen to the old one. Both signals are needed: with several rows selectable,
    // the current row can move without the selection changing, and the other way round.
    connect(FGrid->selectionModel(), &QItemSelectionModel::selectionChanged, this,
        [this] { SelectionChanged(); });
    connect(FGrid->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this] { SelectionChanged(); });
    // A model reset clears the selection model without its signals, so the reset is listened to
    // separately; otherwise the details and the selected names would still be those of the old
    // rows.
    connect(FListModel, &QAbstractItemModel::modelReset, this, [this] { SelectionChanged(); });
    auto* del = new QAction(this);
    del->setShortcut(QKeySequence::Delete);
    // Delete works only while the grid itself has the focus, so the key pressed elsewhere in the
    // window removes no task.
    del->setShortcutContext(Qt::WidgetShortcut);
    FGrid->addAction(del);
    connect(del, &QAction::triggered, this, [this] { DeleteSelected(); });
    resize(900, 560);
}

TfmWindowsTaskList::~TfmWindowsTaskList() = default;

QAction* TfmWindowsTaskList::MakeAction(const QString& AName, const QString& ACaption,
    const QString& AHint, const std::function<void()>& ARun)
{
    auto* action = new QAction(ACaption, this);
    action->setObjectName(AName);
    if (!AHint.isEmpty())
        action->setToolTip(AHint);
    // Exceptions end here, because Qt does not support throwing them through its signal and slot
    // calls. The log source is built from the action's name: actTaskRun gives
    // "TWindowsTaskDataModule.actTaskRunExecute()".
    connect(action, &QAction::triggered, this, [this, ARun, AName] {
        try {
            ARun();
        } catch (const std::exception& E) {
            LogException(
                E, QStringLiteral("TWindowsTaskDataModule.") + AName + QStringLiteral("Execute()"));
            ShowMessageError(ExceptionText(E));
        }
    });
    FActions.insert(AName, action);
    return action;
}

QAction* TfmWindowsTaskList::Action(const QString& AName) const
{
    // Null for a name that was not registered. UpdateActions uses the result unchecked, so its
    // names have to match those given to MakeAction.
    return FActions.value(AName);
}

// The constructor reads no tasks: the list is first filled here, and read again whenever the
// window is shown.
void TfmWindowsTaskList::showEvent(QShowEvent* AEvent)
{
    TfmChildBase::showEvent(AEvent);
    RefreshList();
}

void TfmWindowsTaskList::RefreshList()
{
    // Read before the reload, which clears the current index. The position is restored, not the
    // task: after the last of five rows (row 4) is deleted, the clamp gives row 3, and with no
    // current row -1 becomes 0.
    const int row = FGrid->currentIndex().row();
    FListModel->Reload();
    FGrid->resizeColumnsToContents();
    FGrid->resizeRowsToContents();
    // An empty list is left out, since std::clamp needs an upper bound not below the lower one and
    // rowCount() - 1 would be -1.
    if (FListModel->rowCount() > 0)
        FGrid->setCurrentIndex(FListModel->index(
            std::clamp(row, 0, FListModel->rowCount() - 1), TWindowsTaskListModel::colName));
    // LingeringOff is asked only when the backend is systemd's; the check is repeated at each
    // refresh, so the hint goes away once lingering is on.
    FLinger->setVisible(FModule->Backend().Name() == QLatin1String("systemd") && LingeringOff());
    SelectionChanged();
}

QString TfmWindowsTaskList::CurrentName() const
{
    const QModelIndex current = FGrid->currentIndex();
    return current.isValid() ? FListModel->data(current, Qt::UserRole).toString() : QString();
}

void TfmWindowsTaskList::SelectionChanged()
{
    // Built anew each time, from names and not indexes, so that the list stays usable when the
    // rows move.
    FSelectedTasksList.clear();
    for (const QModelIndex& index : FGrid->selectionModel()->selectedRows()) {
        const QString name = FListModel->data(index, Qt::UserRole).toString();
        if (!name.trimmed().isEmpty())
            FSelectedTasksList << name;
    }
    // With no row selected the current one takes its place, so delete, enable and disable still
    // have a target.
    if (FSelectedTasksList.isEmpty() && !CurrentName().trimmed().isEmpty())
        FSelectedTasksList << CurrentName();
    // Looked up by name in the module. The result is null when there is no current row or its task
    // is no longer listed; the pane then shows the plain placeholder text.
    const TTaskListRow* row = FModule->FindTask(CurrentName());
    if (FListModel->rowCount() == 0 || !row)
        FDetails->setPlainText(kTaskListNoDetails);
    else
        FDetails->setHtml(row->Details);
    UpdateActions();
}

// Depends on the current row alone, which is enough for the actions on several tasks too:
// SelectionChanged puts the current name into the list when nothing is selected. Refresh and Add
// are not touched, so they still work on an empty list.
void TfmWindowsTaskList::UpdateActions()
{
    const bool current = !CurrentName().isEmpty();
    for (const char* name : {"actTaskProp", "actTaskDelete", "actTaskDisable", "actTaskEnable",
             "actTaskRun", "actTaskRunImmediately"})
        Action(QString::fromLatin1(name))->setEnabled(current);
}

void TfmWindowsTaskList::AddTask()
{
    if (AddNewTask(*FModule, this))
        RefreshList();
}

// Asks first, then has the module start the task and does not wait for its end. A failed start is
// logged and shown, with no refresh; after a good one the list is read again 1000 ms later, and
// the timer is dropped if the window is destroyed before that.
void TfmWindowsTaskList::RunCurrent()
{
    const QString name = CurrentName();
    if (name.isEmpty())
        return;
    QMessageBox box(QMessageBox::Question, windowTitle(),
        QStringLiteral("Run the task \"%1\" now?").arg(TaskShortName(name)),
        QMessageBox::Yes | QMessageBox::No, this);
    if (Ui().Questions().RunDialog(box) != QMessageBox::Yes)
        return;
    QString error;
    if (!FModule->RunTask(name, error)) {
        WriteLog(error, QStringLiteral("TWindowsTaskDataModule.actTaskRunExecute()"));
        ShowMessageError(error);
        return;
    }
    // The run starts on its own; its record shows after a moment.
    QTimer::singleShot(1000, this, [this] { RefreshList(); });
}

// Unlike RunCurrent, this asks no question and hands the task's switches to the runner instead of
// having the module start the task.
void TfmWindowsTaskList::RunCurrentImmediately()
{
    const QString name = CurrentName();
    if (name.isEmpty())
        return;
    // The switches come from the task file, parsed again: the HTML of the
    // details is display only.
    const std::optional<TScheduledTaskFile> file = ReadScheduledTaskFile(TaskSlug(name));
    // The row may be older than the file: a task removed since the last refresh is still listed
    // but can no longer be read.
    if (!file) {
        ShowMessageError(QStringLiteral("The task \"%1\" does not exist").arg(name));
        return;
    }
    const TTaskCommandLine line = TTaskCommandLine::Parse(file->Task.CommandLine.Arguments());
    // An empty std::function tests false, and the task then runs with its own program, or with the
    // default one when it names none.
    if (RegisteredImmediateRunner())
        RegisteredImmediateRunner()(line, name, this);
    else
        RunWithTaskProgram(file->Task.ApplicationName.isEmpty() ? DefaultTaskProgram()
                                                                : file->Task.ApplicationName,
            line, name, this);
    RefreshList();
}

void TfmWindowsTaskList::EditCurrent()
{
    const QString name = CurrentName();
    const TTaskListRow* row = FModule->FindTask(name);
    if (!row)
        return;
    // A copy, because row points into the module's list, which may be rebuilt while the dialog is
    // open or when the task is saved. The old name is still needed after that.
    const rTask old = row->File.Task;
    TfmAddSchedulerTask dialog(this);
    dialog.LoadTask(old);
    // A failed save shows its error and opens the same dialog again with the entries kept; the
    // loop ends with a successful save, where CreateTask returns 0, or when the dialog is left
    // without OK.
    while (Ui().Questions().RunDialog(dialog) == mrOk) {
        QString error;
        // A new name is a new task: the old one goes once the new one stands.
        if (FModule->CreateTask(dialog.SchedulerTask(), error) == 0) {
            // Slugs are compared, not names, because the slug identifies the task file: two
            // spellings with the same slug share one file, and deleting the old name would remove
            // the task just saved.
            if (TaskSlug(dialog.SchedulerTask().TaskName) != TaskSlug(old.TaskName))
                FModule->DeleteTask(old.TaskName, error);
            break;
        }
        WriteLog(error, QStringLiteral("TWindowsTaskDataModule.actTaskPropExecute()"));
        ShowMessageError(error);
    }
    RefreshList();
}

// Runs the action for each selected name and goes on after a failure, so one bad task does not
// hold up the others. The list is refreshed only after the loop, because a refresh rebuilds
// FSelectedTasksList, which the loop is walking through.
void TfmWindowsTaskList::ForSelected(const QString& AActionName,
    const std::function<bool(const QString& AName, QString& AError)>& AAction)
{
    QString message;
    QString last;
    for (const QString& name : FSelectedTasksList) {
        QString error;
        if (!AAction(name, error)) {
            // The line break makes message non-empty even when the error text is empty, so such a
            // failure is still reported.
            message += error + QStringLiteral("\r\n");
            last = error;
        }
    }
    if (!message.isEmpty()) {
        // Removes the last line break: two failures collected as "A\r\nB\r\n" are shown as
        // "A\r\nB". The dialog lists all the errors, the log gets only the last one.
        message.chop(2);
        ShowMessageError(message);
        WriteLog(last,
            QStringLiteral("TWindowsTaskDataModule.") + AActionName + QStringLiteral("Execute()"));
    }
    RefreshList();
}

void TfmWindowsTaskList::DeleteSelected()
{
    if (FSelectedTasksList.isEmpty())
        return;
    // One question covers the whole selection; any answer but Yes, closing the box included,
    // leaves the tasks as they are.
    QMessageBox box(QMessageBox::Question, windowTitle(), DeleteTaskConfirmationText(),
        QMessageBox::Yes | QMessageBox::No, this);
    if (Ui().Questions().RunDialog(box) != QMessageBox::Yes)
        return;
    ForSelected(QStringLiteral("actTaskDelete"), [this](const QString& AName, QString& AError) {
        return FModule->DeleteTask(AName, AError);
    });
}

void TfmWindowsTaskList::EnableSelected(bool AEnable)
{
    // Runs without a question and does not look at the present state, so a mixed selection ends up
    // all enabled or all disabled, apart from tasks whose change fails.
    ForSelected(AEnable ? QStringLiteral("actTaskEnable") : QStringLiteral("actTaskDisable"),
        [this, AEnable](const QString& AName, QString& AError) {
            return AEnable ? FModule->EnableTask(AName, AError)
                           : FModule->DisableTask(AName, AError);
        });
}

TfmWindowsTaskList* ShowWindowsTaskList(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmWindowsTaskList>(AUi);
}

}  // namespace tb
