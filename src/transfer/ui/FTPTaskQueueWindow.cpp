/*
 * Shows the transfer queues in two grids, the configurations and the tasks of the focused one,
 * with commands to delete and restart tasks. RefillDataSet hands the filters and the focused
 * configuration to FModel, copies the model's lists into the two row sources, reloads the grids
 * and finds focus and selection again by ID. A timer repeats this while the window is visible.
 * FFilling marks changes the code makes itself, so that their signals are ignored, and
 * FExecuteDeleteTasks holds refills off during a deletion. Options are kept in FStorage; the end
 * registers the command and a screenshot-tour step.
 */
#include "transfer/ui/FTPTaskQueueWindow.h"

#include "app/ConnectionSplash.h"
#include "app/GuardedOpener.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/SharedTexts.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridFilterRow.h"
#include "platform/grid/GridRowSource.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "transfer/FTPTaskManager.h"
#include "transfer/TransferQueueSource.h"
#include "ui/SharedChild.h"

#include <QtCore/QPointer>
#include <QtCore/QSignalBlocker>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QColor>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <vector>

namespace tb {

namespace {

const QString kFTPTaskQueueCaption = QStringLiteral("FTP/HTTP Tasks Queue");
const QString kCvConfirmDeleteTasks = QStringLiteral("Delete selected task(s)?");
const QString kCvConfirmDeleteAllTasks = QStringLiteral("Delete all FTP tasks?");
const QString kCvDeletingFTPTasks = QStringLiteral("Deleting FTP tasks. Please wait...");
// Doubles as the mark for "no filter": RefillDataSet turns it into an empty filter text, and as a
// view count it is no number, which gives a RowLimit of 0.
const QString kFTPTaskQueueAll = QStringLiteral("All");
const QString kFTPTaskQueueNotPersistent =
    QStringLiteral("Unfinished transfers are kept only while the program runs: they will not "
                   "survive a restart.");
// Used for the spin box at first, for a missing stored value, and by ApplyInterval in place of a
// value outside its limits.
constexpr int kFTPTaskQueueDefaultSeconds = 3;

// AName is more than a label: Action() finds a command by it, and RestoreOptions builds the
// storage keys of the toggles from it while SaveOptions spells the same keys out. Renaming a
// toggle in one place alone loses its saved state. An empty AHint makes the caption the tool tip.
QAction* FTPTaskQueueAction(
    QToolBar* ABar, const QString& AName, const QString& ACaption, const QString& AHint = {})
{
    auto* action = ABar->addAction(ACaption);
    action->setObjectName(AName);
    action->setToolTip(AHint.isEmpty() ? ACaption : AHint);
    return action;
}

QString FTPTaskQueueYesNo(bool AValue)
{
    return AValue ? QStringLiteral("True") : QStringLiteral("False");
}

}  // namespace

// The rows of one of the window's lists: the values by field, the rows the
// grid's filter row leaves (a cell must contain each text typed, letter case
// ignored).
class TFTPTaskQueueRows final : public TGridRowSource {
public:
    // The order of AFields is the order of the values in a row: lookups turn a field name into its
    // index, so SetRows must be given rows laid out the same way.
    explicit TFTPTaskQueueRows(QStringList AFields) : fields_(std::move(AFields)) { }

    // Keeps the filter texts, so new rows are filtered at once. The grid is not told about the
    // change; the caller has to reload its model afterwards.
    void SetRows(QList<QVariantList> ARows)
    {
        all_ = std::move(ARows);
        Refilter();
    }
    void SetFilterTexts(QList<QPair<QString, QString>> ATexts)
    {
        texts_ = std::move(ATexts);
        Refilter();
    }
    // The shown row of the first row whose value of AField is AValue; -1 for none.
    int RowOf(const QString& AField, const QVariant& AValue) const
    {
        // An unknown field gives -1, for which QList::value returns an invalid QVariant instead of
        // failing, so a search for a valid value then ends with -1.
        const int column = static_cast<int>(fields_.indexOf(AField));
        for (qsizetype i = 0; i < shown_.size(); ++i)
            if (all_[shown_[i]].value(column) == AValue)
                return static_cast<int>(i);
        return -1;
    }
    // ARow counts the shown rows, not the positions in all_: with shown_ holding 0, 2 and 5, row 1
    // reads all_[2]. A row outside the list, such as the -1 of "no focus", gives an invalid
    // QVariant, which the callers test with isValid.
    QVariant Value(int ARow, const QString& AField) const
    {
        if (ARow < 0 || ARow >= shown_.size())
            return {};
        return all_[shown_[ARow]].value(static_cast<int>(fields_.indexOf(AField)));
    }
    int ShownCount() const { return static_cast<int>(shown_.size()); }

    qsizetype gridRowCount() override { return shown_.size(); }
    // Hands out copies of the rows, so a later SetRows does not change what was fetched. A range
    // past the end is cut short: first 8 and count 5 over 10 shown rows give rows 8 and 9.
    TGridRows gridFetch(qsizetype first, qsizetype count) override
    {
        std::vector<QVariantList> rows;
        for (qsizetype i = first; i < first + count && i < shown_.size(); ++i)
            rows.push_back(all_[shown_[i]]);
        return {fields_,
            std::make_shared<TVariantListRows>(std::move(rows), static_cast<int>(fields_.size()))};
    }

private:
    // Rebuilds shown_ in the order of all_. It has to follow each change of all_ or texts_, since
    // an old index could point past the end of a shorter list.
    void Refilter()
    {
        shown_.clear();
        QList<QPair<int, QString>> texts;
        // The field names are resolved once, before the loop over the rows. A text for a field
        // this list lacks is dropped; looked up as column -1 it would be compared with an empty
        // cell and hide all the rows.
        for (const auto& [field, text] : texts_)
            if (fields_.contains(field))
                texts.append({static_cast<int>(fields_.indexOf(field)), text});
        for (qsizetype i = 0; i < all_.size(); ++i) {
            bool passes = true;
            // The search runs on the value's text, numbers included: "1" typed for ID keeps 1, 10
            // and 21. Without texts the loop does nothing and the row passes.
            for (const auto& [column, text] : texts)
                passes =
                    passes && all_[i].value(column).toString().contains(text, Qt::CaseInsensitive);
            if (passes)
                shown_ << i;
        }
    }

    QStringList fields_;
    QList<QVariantList> all_;
    // Ascending indexes into all_; the position in this list is the row number the grid works
    // with.
    QList<qsizetype> shown_;
    QList<QPair<QString, QString>> texts_;
};

namespace {

// FillConfigRows and the captions in BuildConfigPane follow this order by position, so a field
// added or moved here has to be added or moved there too.
const QStringList kFTPTaskQueueConfigFields = {QStringLiteral("ID"), QStringLiteral("ConfigName"),
    QStringLiteral("TaskListCount"), QStringLiteral("ThreadListCount"),
    QStringLiteral("ConfigType")};
// The same holds here for FillTaskRows and the captions in BuildTaskPane. "ID" also serves as the
// key by which focus and selection are found again after a refill.
const QStringList kFTPTaskQueueTaskFields = {QStringLiteral("ID"), QStringLiteral("Source"),
    QStringLiteral("Target"), QStringLiteral("Priority"), QStringLiteral("TaskType"),
    QStringLiteral("CountTry"), QStringLiteral("TaskState"), QStringLiteral("LastError"),
    QStringLiteral("ParentID"), QStringLiteral("LastTryTime")};

// Creates a read-only grid with one column per field. ACaptions is read with the index of AFields,
// so it needs at least as many entries. The grid keeps reading from ARows, which this function
// does not take over: the window owns the rows and detaches them in its destructor.
TTbGrid* FTPTaskQueueGrid(QWidget* AParent, TGridRowSource* ARows, const QString& AName,
    const QStringList& AFields, const QStringList& ACaptions)
{
    auto* grid = new TTbGrid(AParent, AParent, ARows, AName);
    grid->setObjectName(AName);
    TTbGridDBTableView* view = grid->GridView();
    view->SetEditable(false);
    view->gridModel().setReadOnly(true);
    view->gridModel().setKeyFieldName(QStringLiteral("ID"));
    view->setShowGrid(true);
    view->verticalHeader()->hide();
    // A path's file name is at its end.
    view->setTextElideMode(Qt::ElideMiddle);
    for (int i = 0; i < AFields.size(); ++i)
        if (TTbGridColumn* column = grid->CreateColumn(nullptr, AFields[i], true, ACaptions[i]))
            // Long paths and errors keep the state and the tries in view.
            column->setBestFitMaxWidth(
                AFields[i] == QStringLiteral("Source") || AFields[i] == QStringLiteral("Target")
                    ? 190
                    : 300);
    return grid;
}

// Sets the initial choice before the caller connects to the combo, so building the filters starts
// no refill. AInitial has to be one of AChoices, as the combo is not editable and ignores other
// text.
QComboBox* FTPTaskQueueFilter(QWidget* AParent, QHBoxLayout* ALayout, const QString& AName,
    const QString& ACaption, const QStringList& AChoices, const QString& AInitial)
{
    auto* label = new QLabel(ACaption, AParent);
    auto* combo = new QComboBox(AParent);
    combo->setObjectName(AName);
    combo->addItems(AChoices);
    combo->setCurrentText(AInitial);
    label->setBuddy(combo);
    ALayout->addWidget(label);
    ALayout->addWidget(combo);
    return combo;
}

}  // namespace

// The order of the steps matters. The row sources come first because the grids take pointers to
// them, and the options are restored once both panes exist. RestoreOptions blocks the signals that
// would normally apply a changed option, so ApplyInterval and ApplyToggles are called here by
// hand.
TfmFTPTaskQueue::TfmFTPTaskQueue(QWidget* AOwner)
    : TfmChildBase(AOwner, kFTPTaskQueueCaption), FStorage(QStringLiteral("fmFTPTaskQueue"))
{
    // Checked before the panes are built. The destructor of a class does not run when its
    // constructor throws, so SaveOptions is not called on widgets that were not created.
    if (!AccessGranted(kFtpQueueViewRight))
        throw EUserAccessDenied();
    setObjectName(QStringLiteral("fmFTPTaskQueue"));
    lbCaption()->setText(kFTPTaskQueueCaption);
    FConfigRows = std::make_unique<TFTPTaskQueueRows>(kFTPTaskQueueConfigFields);
    FTaskRows = std::make_unique<TFTPTaskQueueRows>(kFTPTaskQueueTaskFields);

    FSplitter = new QSplitter(Qt::Horizontal, this);
    FSplitter->setObjectName(QStringLiteral("cxSplitter1"));
    auto* configPane = new QWidget(FSplitter);
    configPane->setObjectName(QStringLiteral("pConfiguration"));
    auto* taskPane = new QWidget(FSplitter);
    taskPane->setObjectName(QStringLiteral("pTaskItems"));
    BuildConfigPane(configPane);
    BuildTaskPane(taskPane);
    FSplitter->addWidget(configPane);
    FSplitter->addWidget(taskPane);
    FSplitter->setStretchFactor(0, 1);
    FSplitter->setStretchFactor(1, 3);
    FSplitter->setSizes({360, 1000});
    setCentralWidget(FSplitter);

    // The timer is set up here but started in showEvent, so a window that is created and not shown
    // does not poll.
    FTimer.setSingleShot(false);
    connect(&FTimer, &QTimer::timeout, this, [this] { RefreshTimerTimer(); });
    RestoreOptions();
    ApplyInterval();
    ApplyToggles();
    UpdateActions();
}

TfmFTPTaskQueue::~TfmFTPTaskQueue()
{
    // An exception leaving a destructor would end the program, so it is logged here. The row
    // sources are members and are destroyed before the QObject base deletes the child widgets,
    // hence the detaching below.
    try {
        FTimer.stop();
        SaveOptions();
        // The grids, children, go after the rows they read.
        FConfigGrid->GridView()->gridModel().setSource(nullptr);
        FTaskGrid->GridView()->gridModel().setSource(nullptr);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmFTPTaskQueue.FormDestroy"));
    }
}

// The signals are connected at the end, after the defaults are set. Connected earlier, setChecked
// or setValue would run SaveOptions, which reads widgets of the task pane, and that pane is built
// later.
void TfmFTPTaskQueue::BuildConfigPane(QWidget* APane)
{
    auto* layout = new QVBoxLayout(APane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    auto* title = new QLabel(QStringLiteral("<b>Configuration</b>"), APane);
    layout->addWidget(title);

    FConfigBar = new QToolBar(APane);
    FConfigBar->setObjectName(QStringLiteral("bmConfigBar"));
    FConfigBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    QAction* refresh = FTPTaskQueueAction(FConfigBar, QStringLiteral("acRefresh"),
        QStringLiteral("Refresh"), QStringLiteral("Refresh"));
    FAutoRefresh = new QCheckBox(QStringLiteral("Auto Refresh"), FConfigBar);
    FAutoRefresh->setObjectName(QStringLiteral("cbAutoRefresh"));
    FAutoRefresh->setChecked(true);
    FConfigBar->addWidget(FAutoRefresh);
    FRefreshInterval = new QSpinBox(FConfigBar);
    FRefreshInterval->setObjectName(QStringLiteral("seRefreshInterval"));
    FRefreshInterval->setRange(0, 99999);
    FRefreshInterval->setValue(kFTPTaskQueueDefaultSeconds);
    FConfigBar->addWidget(FRefreshInterval);
    FConfigBar->addWidget(new QLabel(QStringLiteral(" sec. "), FConfigBar));
    QAction* bestFit = FTPTaskQueueAction(
        FConfigBar, QStringLiteral("acConfigBestFit"), QStringLiteral("Apply best fit"));
    FConfigAutoWidth = FTPTaskQueueAction(
        FConfigBar, QStringLiteral("acConfigAutoWidth"), QStringLiteral("Column Auto Width"));
    FConfigAutoWidth->setCheckable(true);
    // Commands without a handler yet.
    for (const char* name : {"Edit", "Delete"}) {
        QAction* idle = FTPTaskQueueAction(
            FConfigBar, QStringLiteral("acConfig") + QLatin1String(name), QLatin1String(name));
        idle->setEnabled(false);
        idle->setVisible(false);
    }
    layout->addWidget(FConfigBar);

    FConfigGrid = FTPTaskQueueGrid(APane, FConfigRows.get(), QStringLiteral("tvConfig"),
        kFTPTaskQueueConfigFields,
        {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Task Count"),
            QStringLiteral("In Use"), QStringLiteral("Type")});
    FConfigGrid->GridView()->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(FConfigGrid, 3);
    FConfigFooter = new QLabel(QStringLiteral("0, hosts"), APane);
    FConfigFooter->setObjectName(QStringLiteral("lbConfigCount"));
    layout->addWidget(FConfigFooter);

    layout->addWidget(new QLabel(QStringLiteral("<b>Configuration Info</b>"), APane));
    FConfigInfo = new QTreeWidget(APane);
    FConfigInfo->setObjectName(QStringLiteral("pgConfigInfo"));
    FConfigInfo->setColumnCount(2);
    FConfigInfo->setHeaderHidden(true);
    FConfigInfo->setRootIsDecorated(true);
    FConfigInfo->setSelectionMode(QAbstractItemView::NoSelection);
    layout->addWidget(FConfigInfo, 2);

    // Forced, so the button works with Auto Refresh switched off too.
    connect(refresh, &QAction::triggered, this, [this] { RefillDataSet(true, false); });
    connect(
        bestFit, &QAction::triggered, this, [this] { FConfigGrid->GridView()->ApplyBestFit(); });
    connect(FConfigAutoWidth, &QAction::toggled, this, [this] {
        ApplyToggles();
        SaveOptions();
    });
    // The timer need not be touched: it goes on ticking, and RefillDataSet reads the check box at
    // each unforced call.
    connect(FAutoRefresh, &QCheckBox::toggled, this, [this] { SaveOptions(); });
    connect(FRefreshInterval, &QSpinBox::valueChanged, this, [this] {
        ApplyInterval();
        SaveOptions();
    });
    connect(FConfigGrid->GridView(), &TTbGridDBTableView::focusedRowChanged, this,
        [this] { FocusedConfigChanged(); });
}

// Builds the filters, the task commands and the task grid. As in the other pane, widgets get their
// defaults first and their connections last.
void TfmFTPTaskQueue::BuildTaskPane(QWidget* APane)
{
    auto* layout = new QVBoxLayout(APane);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(new QLabel(QStringLiteral("<b>Task Items</b>"), APane));
    FNotPersistent = new QLabel(kFTPTaskQueueNotPersistent, APane);
    FNotPersistent->setObjectName(QStringLiteral("lbNotPersistent"));
    FNotPersistent->setWordWrap(true);
    FNotPersistent->setStyleSheet(
        QStringLiteral("QLabel { background: #fff4ce; border: 1px solid #e0c060; padding: 4px; }"));
    // Hidden until a refill has asked the model whether its tasks are persistent.
    FNotPersistent->setVisible(false);
    layout->addWidget(FNotPersistent);

    auto* filters = new QHBoxLayout;
    FViewCount = FTPTaskQueueFilter(APane, filters, QStringLiteral("cbViewCount"),
        QStringLiteral("View Count"),
        {QStringLiteral("1000"), QStringLiteral("5000"), QStringLiteral("10000"), kFTPTaskQueueAll},
        QStringLiteral("1000"));
    FTypeFilter = FTPTaskQueueFilter(APane, filters, QStringLiteral("cbTaskType"),
        QStringLiteral("Task Type"), TTransferQueueViewModel::TypeNames() << kFTPTaskQueueAll,
        kFTPTaskQueueAll);
    FPriorityFilter = FTPTaskQueueFilter(APane, filters, QStringLiteral("cbTaskPriority"),
        QStringLiteral("Task Priority"),
        TTransferQueueViewModel::PriorityNames() << kFTPTaskQueueAll, kFTPTaskQueueAll);
    FStateFilter = FTPTaskQueueFilter(APane, filters, QStringLiteral("cbTaskState"),
        QStringLiteral("Task State"), TTransferQueueViewModel::StateNames() << kFTPTaskQueueAll,
        kFTPTaskQueueAll);
    FCountTasks = new QLabel(APane);
    FCountTasks->setObjectName(QStringLiteral("lbCountTasks"));
    FCountTasks->setVisible(false);
    filters->addWidget(FCountTasks);
    filters->addStretch();
    layout->addLayout(filters);

    FTaskBar = new QToolBar(APane);
    FTaskBar->setObjectName(QStringLiteral("bmTaskBar"));
    FTaskBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FDeleteItem = FTPTaskQueueAction(
        FTaskBar, QStringLiteral("acDeleteItem"), QStringLiteral("Delete Selected Task(s)"));
    // Owned by the window and shown in the drop-down of the delete button instead of on the bar
    // itself. Action() still finds it, because it searches the window's children.
    FClearAll = new QAction(QStringLiteral("Delete All Tasks"), this);
    FClearAll->setObjectName(QStringLiteral("acClearAll"));
    FClearAll->setToolTip(QStringLiteral("Delete all tasks from selected configuration"));
    auto* deleteMenu = new QMenu(this);
    deleteMenu->addAction(FClearAll);
    FDeleteItem->setMenu(deleteMenu);
    // Splits the button: a click on its main part deletes the selected tasks, and the arrow opens
    // the menu with "Delete All Tasks".
    if (auto* button = qobject_cast<QToolButton*>(FTaskBar->widgetForAction(FDeleteItem)))
        button->setPopupMode(QToolButton::MenuButtonPopup);
    FRestart = FTPTaskQueueAction(FTaskBar, QStringLiteral("acRestartTask"),
        QStringLiteral("Restart Task"), QStringLiteral("Restart Selected Tasks"));
    FTaskBar->addSeparator();
    QAction* bestFit = FTPTaskQueueAction(
        FTaskBar, QStringLiteral("acTaskBestFit"), QStringLiteral("Apply best fit"));
    FTaskAutoWidth = FTPTaskQueueAction(
        FTaskBar, QStringLiteral("acTaskAutoWidth"), QStringLiteral("Column Auto Width"));
    FTaskAutoWidth->setCheckable(true);
    FGroupBox =
        FTPTaskQueueAction(FTaskBar, QStringLiteral("acGroupBox"), QStringLiteral("Group Box"));
    FGroupBox->setCheckable(true);
    FFilterRow =
        FTPTaskQueueAction(FTaskBar, QStringLiteral("acFilterRow"), QStringLiteral("Filter Row"));
    FFilterRow->setCheckable(true);
    QAction* edit =
        FTPTaskQueueAction(FTaskBar, QStringLiteral("acTaskEdit"), QStringLiteral("Edit"));
    edit->setEnabled(false);
    edit->setVisible(false);
    QAction* refresh =
        FTPTaskQueueAction(FTaskBar, QStringLiteral("acRefreshTasks"), QStringLiteral("Refresh"));
    layout->addWidget(FTaskBar);

    FTaskGrid = FTPTaskQueueGrid(APane, FTaskRows.get(), QStringLiteral("tvTaskItems"),
        kFTPTaskQueueTaskFields,
        {QStringLiteral("ID"), QStringLiteral("Source"), QStringLiteral("Target"),
            QStringLiteral("Priority"), QStringLiteral("Task Type"),
            QStringLiteral("Number of Attempts"), QStringLiteral("State"),
            QStringLiteral("Last Error"), QStringLiteral("ParentID"), QStringLiteral("Last Try")});
    FTaskGrid->GridView()->SetEmptyText(QStringLiteral("No Records Found"));
    layout->addWidget(FTaskGrid, 1);
    FTaskFooter = new QLabel(QStringLiteral("0, items"), APane);
    FTaskFooter->setObjectName(QStringLiteral("lbTaskCount"));
    layout->addWidget(FTaskFooter);

    // Wraps a command so that an exception is logged under the command's name instead of passing
    // into Qt's event loop, which is not made to carry one. AContext is kept as a bare pointer, so
    // it must outlive the connection, as a string literal does.
    const auto guarded = [this](const char* AContext, auto AAction) {
        return [this, AContext, AAction] {
            try {
                AAction();
            } catch (...) {
                LogException(std::current_exception(),
                    QStringLiteral("TfmFTPTaskQueue.") + QLatin1String(AContext));
            }
        };
    };
    connect(FDeleteItem, &QAction::triggered, this,
        guarded("acDeleteItemExecute", [this] { DeleteSelectedTasks(); }));
    connect(FClearAll, &QAction::triggered, this,
        guarded("acClearAllExecute", [this] { DeleteAllTasks(); }));
    connect(FRestart, &QAction::triggered, this,
        guarded("acRestartTaskExecute", [this] { RestartSelectedTasks(); }));
    connect(refresh, &QAction::triggered, this, [this] { RefillDataSet(true, false); });
    connect(bestFit, &QAction::triggered, this, [this] { FTaskGrid->GridView()->ApplyBestFit(); });
    for (QAction* toggle : {FTaskAutoWidth, FGroupBox, FFilterRow})
        connect(toggle, &QAction::toggled, this, [this] {
            ApplyToggles();
            SaveOptions();
        });
    // Typing in the filter row narrows the rows already loaded and does not query the model,
    // unlike the combos above the grid, which refill.
    connect(FTaskGrid->FilterRow(), &TTbGridFilterRow::filterChanged, this,
        [this] { FilterChanged(); });
    connect(FTaskGrid->GridView(), &TTbGridDBTableView::rowSelectionChanged, this,
        [this] { UpdateActions(); });
    // The Delete key does not go through the action, so the action's disabled state does not stop
    // it; DeleteSelectedTasks itself returns when nothing is selected.
    const auto deleteRows = guarded("acDeleteItemExecute", [this] { DeleteSelectedTasks(); });
    connect(FTaskGrid->GridView(), &TTbGridDBTableView::keyPressed, this,
        [deleteRows](int AKey, Qt::KeyboardModifiers) {
            if (AKey == Qt::Key_Delete)
                deleteRows();
        });
    for (QComboBox* combo : {FViewCount, FTypeFilter, FPriorityFilter, FStateFilter})
        connect(combo, &QComboBox::currentTextChanged, this, [this] {
            // RestoreOptions sets the view count with FFilling on. Without this test that change
            // would save options which are still half restored, and refill a window that is not
            // shown yet.
            if (!FFilling) {
                SaveOptions();
                RefillDataSet(true, true);
            }
        });
}

TTbGridDBTableView* TfmFTPTaskQueue::ConfigView() const
{
    return FConfigGrid->GridView();
}

TTbGridDBTableView* TfmFTPTaskQueue::TaskView() const
{
    return FTaskGrid->GridView();
}

// Searches children at all depths, as the toolbar commands belong to their bars and not to the
// window. The first match wins, so names must be unique across both panes; an unknown name gives
// null.
QAction* TfmFTPTaskQueue::Action(const QString& AName) const
{
    for (QAction* action : findChildren<QAction*>())
        if (action->objectName() == AName)
            return action;
    return nullptr;
}

// The first show forces a refill, so the lists are filled even with Auto Refresh off. A later show
// just starts the timer, and the rows stay as they were until the next tick.
void TfmFTPTaskQueue::showEvent(QShowEvent* AEvent)
{
    TfmChildBase::showEvent(AEvent);
    try {
        if (!FShown) {
            FShown = true;
            RefillDataSet(true, false);
        }
        ApplyInterval();
        FTimer.start();
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmFTPTaskQueue.FormActivate"));
    }
}

// A hidden window does not poll. RefreshTimerTimer checks isVisible for the same reason before it
// starts the timer again.
void TfmFTPTaskQueue::hideEvent(QHideEvent* AEvent)
{
    FTimer.stop();
    TfmChildBase::hideEvent(AEvent);
}

// The timer is started again only if it was running, so a refresh of a hidden window does not set
// it going. The next tick comes a full interval after the refill.
void TfmFTPTaskQueue::RefreshFormData()
{
    try {
        const bool running = FTimer.isActive();
        FTimer.stop();
        RefillDataSet(true, false);
        if (running)
            FTimer.start();
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmFTPTaskQueue.FormActivate"));
    }
}

void TfmFTPTaskQueue::RefreshTimerTimer()
{
    // A skipped tick leaves the timer running, so the test is simply made again at the next one.
    // Without the editing test a reload could come in the middle of an edit.
    if (!IsActiveChild() || FTaskGrid->GridView()->IsEditingCell())
        return;
    // Stopped for the length of the refill, so the interval counts from its end: with 3 seconds
    // set and a refill of 2 seconds, refills begin about 5 seconds apart.
    FTimer.stop();
    // Runs however the refill ends. If the window was hidden meanwhile, hideEvent has stopped the
    // timer, and starting it here would undo that.
    const TScopeExit restart([this] {
        if (isVisible())
            FTimer.start();
    });
    // Unforced: with Auto Refresh off this does nothing, unless FocusedConfigChanged has asked for
    // one refill.
    RefillDataSet(false, false);
}

// The spin box accepts 0 to 99999, but just 1 to 1000 are used as seconds: 5 gives 5000 ms, while
// 0 and 1001 both give the default of 3000 ms.
void TfmFTPTaskQueue::ApplyInterval()
{
    const int seconds = FRefreshInterval->value();
    FTimer.setInterval(
        1000 * (seconds >= 1 && seconds <= 1000 ? seconds : kFTPTaskQueueDefaultSeconds));
}

// Brings both grids in line with the check state of the four toggles. It is safe to repeat, so one
// handler serves whichever toggle was changed.
void TfmFTPTaskQueue::ApplyToggles()
{
    const auto autoWidth = [](TTbGrid* AGrid, bool AOn) {
        AGrid->GridView()->horizontalHeader()->setSectionResizeMode(
            AOn ? QHeaderView::Stretch : QHeaderView::Interactive);
    };
    autoWidth(FConfigGrid, FConfigAutoWidth->isChecked());
    autoWidth(FTaskGrid, FTaskAutoWidth->isChecked());
    FTaskGrid->SetGroupBoxVisible(FGroupBox->isChecked());
    // Read before the row is hidden, since the change from visible to hidden is what matters.
    // FilterChanged then finds the row invisible, drops its texts and shows the filtered-out tasks
    // again. During construction the row is not visible yet, so that call does not reach
    // FilterChanged.
    const bool filterWas = FTaskGrid->FilterRow()->isVisible();
    FTaskGrid->SetFilterRowVisible(FFilterRow->isChecked());
    if (filterWas && !FFilterRow->isChecked())
        FilterChanged();
}

// Reads the key from the grid, so it follows the user's focus at once; FModel gets it with the
// next refill. No focused row, or a row the source does not have, gives nullopt.
std::optional<TQueueConfigKey> TfmFTPTaskQueue::FocusedConfigKey() const
{
    const int row = FConfigGrid->GridView()->FocusedRow();
    if (row < 0)
        return std::nullopt;
    const QVariant id = FConfigRows->Value(row, QStringLiteral("ID"));
    const QVariant type = FConfigRows->Value(row, QStringLiteral("ConfigType"));
    if (!id.isValid())
        return std::nullopt;
    // FillConfigRows writes just "HTTP" or "FTP", so text other than "HTTP" can be read as FTP. A
    // third type would need a change in both places. The type belongs to the key because
    // ShowConfigInfo matches ID and type together.
    return TQueueConfigKey{id.toInt(),
        type.toString() == QStringLiteral("HTTP") ? TTaskQueueTypeEnum::tqtHttp
                                                  : TTaskQueueTypeEnum::tqtFtp};
}

// The one way new data gets into the window. A running deletion blocks even a forced call;
// otherwise AForce, the one-time flag or Auto Refresh lets it through. Exceptions are logged and
// not passed on, so a caller cannot tell a failed refill from a good one.
void TfmFTPTaskQueue::RefillDataSet(bool AForce, bool AShowSplash)
{
    if (FExecuteDeleteTasks || (!AForce && !FOneTimeForseRefresh && !FAutoRefresh->isChecked()))
        return;
    try {
        bool splash = false;
        // Declared before the work starts, so the splash also goes away when the refill throws.
        const TScopeExit hideSplash([&] {
            if (splash)
                TfmConnectionSplash::HideSplash();
        });
        if (AShowSplash)
            splash = TfmConnectionSplash::ShowSplash(SharedCV(QStringLiteral("PreparingData")));

        // What the user sees now, to be found again in the new rows.
        bool limited = false;
        // "5000" gives a RowLimit of 5000; "All" is not a number, so toInt fails and the limit
        // becomes 0.
        const int limit = FViewCount->currentText().toInt(&limited);
        FModel.RowLimit = limited && limit > 0 ? limit : 0;
        // Focus and selection have to be read before the rows are replaced: the grid knows them as
        // row numbers, and after FillTaskRows the same number may stand for another task. So they
        // are carried over as IDs.
        const std::optional<TQueueConfigKey> focusedConfig = FocusedConfigKey();
        TTbGridDBTableView* tasks = FTaskGrid->GridView();
        const int focusedTaskRow = tasks->FocusedRow();
        const QVariant focusedTask = FTaskRows->Value(focusedTaskRow, QStringLiteral("ID"));
        const QList<qint32> selected = SelectedTaskIDs();
        const auto filterOf = [](QComboBox* ACombo) {
            return ACombo->currentText() == kFTPTaskQueueAll ? QString() : ACombo->currentText();
        };
        FModel.TypeFilter = filterOf(FTypeFilter);
        FModel.PriorityFilter = filterOf(FPriorityFilter);
        FModel.StateFilter = filterOf(FStateFilter);

        FModel.Refill(focusedConfig);

        // Reloading and focusing rows below can raise focusedRowChanged. With the flag set,
        // FocusedConfigChanged ignores it as not coming from the user.
        FFilling = true;
        // Clears the flag after an exception too; left set, it would make the filter combos and
        // the configuration focus dead for good.
        const TScopeExit filled([this] { FFilling = false; });
        FillConfigRows();
        FillTaskRows();
        TTbGridDBTableView* configs = FConfigGrid->GridView();
        configs->clearSelection();
        // The configuration list gets no filter texts, so the model's row number can be used as
        // the grid's row as it stands.
        configs->SetFocusedRow(FModel.FocusedRow());
        configs->SelectRow(FModel.FocusedRow(), true);
        ShowConfigInfo();

        const QString countText = FModel.CountText();
        FCountTasks->setText(countText);
        FCountTasks->setVisible(!countText.isEmpty());

        // The focus goes back to the same task if it is still listed. If not, it stays near its
        // old place: row 7 in a list that shrank to 5 rows becomes row 4, and an earlier -1
        // becomes row 0. An empty list leaves -1, and the count test also keeps std::clamp from
        // getting an upper bound below its lower one.
        int taskRow =
            focusedTask.isValid() ? FTaskRows->RowOf(QStringLiteral("ID"), focusedTask) : -1;
        if (taskRow < 0 && FTaskRows->ShownCount() > 0)
            taskRow = std::clamp(focusedTaskRow, 0, FTaskRows->ShownCount() - 1);
        tasks->SetFocusedRow(taskRow);
        for (const qint32 id : selected)
            tasks->SelectRow(FTaskRows->RowOf(QStringLiteral("ID"), id), true);
        FNotPersistent->setVisible(!FModel.TasksPersistent());
        // Cleared at the end and not at the start, so a refill that threw is tried again at the
        // next tick even with Auto Refresh off.
        FOneTimeForseRefresh = false;
        UpdateActions();
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmFTPTaskQueue.RefillDataSet"));
    }
}

// The values go in the order of kFTPTaskQueueConfigFields. SetRows comes before reload, which
// makes the grid read the source again.
void TfmFTPTaskQueue::FillConfigRows()
{
    QList<QVariantList> rows;
    for (const TQueueConfigInfo& config : FModel.Configs())
        rows << QVariantList{config.ID, config.ConfigName, config.TaskListCount,
            config.ThreadListCount,
            config.ConfigType == TTaskQueueTypeEnum::tqtHttp ? QStringLiteral("HTTP")
                                                             : QStringLiteral("FTP")};
    FConfigRows->SetRows(rows);
    FConfigGrid->GridView()->gridModel().reload();
    FConfigFooter->setText(QStringLiteral("%1, hosts").arg(FModel.Configs().size()));
}

// Priority, type and state are stored as names and not as enum values, so a text typed in the
// filter row is compared with what the grid displays. An invalid last-try time becomes an empty
// cell.
void TfmFTPTaskQueue::FillTaskRows()
{
    QList<QVariantList> rows;
    for (const TQueueTaskInfo& task : FModel.Tasks())
        rows << QVariantList{task.ID, task.Source, task.Target,
            TTransferQueueViewModel::PriorityName(task.Priority),
            TTransferQueueViewModel::TypeName(task.TaskType), task.CountTry,
            TTransferQueueViewModel::StateName(task.TaskState), task.LastError, task.ParentID,
            task.LastTryTime.isValid() ? QVariant(task.LastTryTime) : QVariant()};
    FTaskRows->SetRows(rows);
    FTaskGrid->GridView()->gridModel().reload();
    // Counts the rows the filter row leaves, not the tasks loaded: 40 tasks of which 6 match give
    // "6, items".
    FTaskFooter->setText(QStringLiteral("%1, items").arg(FTaskRows->ShownCount()));
}

void TfmFTPTaskQueue::FilterChanged()
{
    // Read before the filter changes, because row numbers shift with it: if the first three rows
    // drop out, the task in row 3 moves to row 0. SelectTasks finds the tasks again by ID.
    const QList<qint32> selected = SelectedTaskIDs();
    // A hidden filter row may still hold texts; they count as none, so rows are not filtered by
    // something the user cannot see.
    FTaskRows->SetFilterTexts(FTaskGrid->FilterRow()->isVisible()
            ? FTaskGrid->FilterRow()->Texts()
            : QList<QPair<QString, QString>>());
    FTaskGrid->GridView()->gridModel().reload();
    FTaskFooter->setText(QStringLiteral("%1, items").arg(FTaskRows->ShownCount()));
    SelectTasks(selected);
    UpdateActions();
}

void TfmFTPTaskQueue::FocusedConfigChanged()
{
    // Focus moves made by a refill end here; that refill fills the info tree itself.
    if (FFilling)
        return;
    // The tasks of the newly focused configuration come with the next tick.
    FOneTimeForseRefresh = true;
    // The information switches at once from data already loaded, while the task grid shows the
    // previous configuration until the tick. The flag gets that tick through with Auto Refresh off
    // too.
    ShowConfigInfo();
}

// Clears the tree first, so it stays empty when no configuration is focused or the focused key is
// not among the model's configurations.
void TfmFTPTaskQueue::ShowConfigInfo()
{
    FConfigInfo->clear();
    const std::optional<TQueueConfigKey> key = FocusedConfigKey();
    if (!key)
        return;
    const auto it = std::find_if(FModel.Configs().begin(), FModel.Configs().end(),
        [&](const TQueueConfigInfo& c) { return c.ID == key->ID && c.ConfigType == key->Type; });
    if (it == FModel.Configs().end())
        return;
    const TQueueConfigInfo& c = *it;
    // Adds a bold, expanded heading with one child line per name and value. The tree owns the
    // heading and the heading owns its lines, so FConfigInfo->clear() frees them all.
    const auto group = [this](
                           const QString& ACaption, const QList<QPair<QString, QString>>& ARows) {
        auto* node = new QTreeWidgetItem(FConfigInfo, {ACaption});
        QFont bold = node->font(0);
        bold.setBold(true);
        node->setFont(0, bold);
        node->setFirstColumnSpanned(true);
        for (const auto& [name, value] : ARows)
            new QTreeWidgetItem(node, {name, value});
        node->setExpanded(true);
    };
    group(QStringLiteral("General Information"),
        {{QStringLiteral("Max FTP Threads"), QString::number(c.MaxFTPThreads)},
            {QStringLiteral("Cache Images"), FTPTaskQueueYesNo(c.CachedFtpImages)}});
    group(QStringLiteral("FTP"),
        {{QStringLiteral("Host"), c.FTPHost}, {QStringLiteral("Port"), QString::number(c.FTPPort)},
            {QStringLiteral("User"), c.FTPUser},
            {QStringLiteral("Passive mode"), FTPTaskQueueYesNo(c.Passive)}});
    group(QStringLiteral("SSH"),
        {{QStringLiteral("Use SSH"), FTPTaskQueueYesNo(c.UseSSH)},
            {QStringLiteral("User"), c.SSHUser},
            {QStringLiteral("Time Out"), QString::number(c.SSHTimeOut)},
            {QStringLiteral("Tunnel Port"), QString::number(c.RemoteTunnelPort)}});
    group(QStringLiteral("Proxy"),
        {{QStringLiteral("Use Proxy"), FTPTaskQueueYesNo(c.UseFTPProxy)},
            {QStringLiteral("Proxy"), c.FTPProxy},
            {QStringLiteral("Port"), QString::number(c.FTPProxyPort)},
            {QStringLiteral("User"), c.FTPProxyUser}});
    // Comes last because the width is measured from the items that are there.
    FConfigInfo->resizeColumnToContents(0);
}

// Follows the grid's order, so an index in the result is also a row number; the screenshot tour
// uses it that way to focus a task.
QList<qint32> TfmFTPTaskQueue::ListedTaskIDs() const
{
    QList<qint32> ids;
    for (int row = 0; row < FTaskRows->ShownCount(); ++row)
        ids << FTaskRows->Value(row, QStringLiteral("ID")).toInt();
    return ids;
}

// Translates the selected rows into IDs, which stay valid over a refill or a filter change. A
// selected row that the source does not have gives no ID and is left out.
QList<qint32> TfmFTPTaskQueue::SelectedTaskIDs() const
{
    QList<qint32> ids;
    for (const int row : FTaskGrid->GridView()->SelectedRows()) {
        const QVariant id = FTaskRows->Value(row, QStringLiteral("ID"));
        if (id.isValid())
            ids << id.toInt();
    }
    return ids;
}

// Replaces the selection instead of adding to it. The rows are looked up at the moment of the
// call, so new rows or filter texts have to be in place before.
void TfmFTPTaskQueue::SelectTasks(const QList<qint32>& ATaskIDs)
{
    TTbGridDBTableView* view = FTaskGrid->GridView();
    view->clearSelection();
    for (const qint32 id : ATaskIDs)
        view->SelectRow(FTaskRows->RowOf(QStringLiteral("ID"), id), true);
    UpdateActions();
}

// Has to run after each change of the selection or the rows; the grid's rowSelectionChanged covers
// the user's own changes.
void TfmFTPTaskQueue::UpdateActions()
{
    const bool selected = !FTaskGrid->GridView()->SelectedRows().isEmpty();
    FDeleteItem->setEnabled(selected);
    FClearAll->setEnabled(selected && FTaskRows->ShownCount() > 0);
    FRestart->setEnabled(selected);
}

// The course both deletions share: ask, disable the windows, show the splash, run AWork, restore,
// refill. AContext is used for the log entry only. An exception from AWork is logged here and does
// not reach the caller.
void TfmFTPTaskQueue::RunDeletion(const QString& AQuestion, const QString& AContext,
    const std::function<void(const TQueueConfigKey&)>& AWork)
{
    if (FExecuteDeleteTasks)
        return;
    // Taken from the model and not from FocusedConfigKey: after the user moves the focus, the
    // tasks listed belong to the previous configuration until the next tick, and their IDs must go
    // with that one.
    const std::optional<TQueueConfigKey> config = FModel.Focused();
    if (!config)
        return;
    // Set before the question: a second press while it is asked does nothing too.
    FExecuteDeleteTasks = true;
    {
        // These live in a block of their own so that the guard clears FExecuteDeleteTasks before
        // the refill at the end, which would otherwise return at once.
        QList<QPointer<QWidget>> disabled;
        bool splash = false;
        const TScopeExit restore([&] {
            if (splash)
                TfmConnectionSplash::HideSplash();
            for (const QPointer<QWidget>& window : disabled)
                if (window)
                    window->setEnabled(true);
            FExecuteDeleteTasks = false;
        });
        try {
            // Answering No leaves the whole method: the guard clears the flag, no window was
            // disabled yet, and no refill follows.
            if (!ShowConfirmation(AQuestion))
                return;
            for (QWidget* window : QApplication::topLevelWidgets())
                if (window->isVisible() && window->isEnabled()) {
                    // Just the windows that were enabled are noted, so one that was disabled for
                    // another reason stays so afterwards. The splash is shown after this loop and
                    // is therefore not disabled by it.
                    window->setEnabled(false);
                    disabled << window;
                }
            splash = TfmConnectionSplash::ShowSplash(kCvDeletingFTPTasks);
            AWork(*config);
        } catch (...) {
            LogException(std::current_exception(), QStringLiteral("TfmFTPTaskQueue.") + AContext);
        }
    }
    // Also reached when AWork threw, so the lists show what is left after a deletion that stopped
    // halfway.
    RefillDataSet(true, false);
}

// The selection is tested before the question, so nothing is asked when there is nothing to
// delete.
void TfmFTPTaskQueue::DeleteSelectedTasks()
{
    if (FExecuteDeleteTasks || SelectedTaskIDs().isEmpty())
        return;
    RunDeletion(kCvConfirmDeleteTasks, QStringLiteral("acDeleteItemExecute"),
        [this](const TQueueConfigKey& AConfig) {
            // Read after the question was answered. The flag set by RunDeletion keeps timer ticks
            // from refilling while it is open, so the grid still lists the rows the user was asked
            // about.
            QList<qint32> ids;
            for (const qint32 id : SelectedTaskIDs())
                if (id > 0)
                    ids << id;
            FModel.DeleteTasks(AConfig, ids);
        });
}

// Passes on just the configuration: neither the selection nor the texts of the filter row are
// handed to the model, although the command is enabled only while a task is selected.
void TfmFTPTaskQueue::DeleteAllTasks()
{
    if (FExecuteDeleteTasks)
        return;
    RunDeletion(kCvConfirmDeleteAllTasks, QStringLiteral("acClearAllExecute"),
        [this](const TQueueConfigKey& AConfig) { FModel.DeleteAllTasks(AConfig); });
}

// Works without a question or a splash. The configuration comes from the model for the same reason
// as in RunDeletion, and the forced refill shows the new states without waiting for the timer.
void TfmFTPTaskQueue::RestartSelectedTasks()
{
    const std::optional<TQueueConfigKey> config = FModel.Focused();
    QList<qint32> ids;
    for (const qint32 id : SelectedTaskIDs())
        if (id >= 0)
            ids << id;
    if (!config || ids.isEmpty())
        return;
    FModel.RestartTasks(*config, ids);
    RefillDataSet(true, false);
}

// Writes the whole set whichever option changed, so both panes must exist. The type, priority and
// state filters are not stored and start at "All" in a new window. Moving the splitter does not
// save by itself; its place is written with the next changed option or in the destructor.
void TfmFTPTaskQueue::SaveOptions()
{
    FStorage.WriteValue(QStringLiteral("cbAutoRefresh.Checked"), FAutoRefresh->isChecked());
    FStorage.WriteValue(QStringLiteral("seRefreshInterval.Value"), FRefreshInterval->value());
    FStorage.WriteValue(QStringLiteral("cbViewCount.Text"), FViewCount->currentText());
    FStorage.WriteValue(QStringLiteral("acConfigAutoWidth.Checked"), FConfigAutoWidth->isChecked());
    FStorage.WriteValue(QStringLiteral("acTaskAutoWidth.Checked"), FTaskAutoWidth->isChecked());
    FStorage.WriteValue(QStringLiteral("acGroupBox.Checked"), FGroupBox->isChecked());
    FStorage.WriteValue(QStringLiteral("acFilterRow.Checked"), FFilterRow->isChecked());
    FStorage.WriteValue(QStringLiteral("cxSplitter1.State"), FSplitter->saveState());
}

void TfmFTPTaskQueue::RestoreOptions()
{
    // Keeps the view count's handler from saving and refilling when its stored text is set below.
    FFilling = true;
    const TScopeExit restored([this] { FFilling = false; });
    // The handlers of these widgets call SaveOptions, which writes the whole set. Without the
    // blockers, the first restored value would overwrite the stored ones not read yet with the
    // defaults still in their widgets.
    const QSignalBlocker autoRefresh(FAutoRefresh);
    const QSignalBlocker interval(FRefreshInterval);
    FAutoRefresh->setChecked(
        FStorage.ReadValue(QStringLiteral("cbAutoRefresh.Checked"), true).toBool());
    FRefreshInterval->setValue(FStorage.ReadInteger(
        QStringLiteral("seRefreshInterval.Value"), kFTPTaskQueueDefaultSeconds));
    const QString viewCount = FStorage.ReadValue(QStringLiteral("cbViewCount.Text")).toString();
    // A stored text that is not among the choices is ignored: "5000" is taken, while "250" or an
    // empty value leaves the 1000 set when the combo was built.
    if (FViewCount->findText(viewCount) >= 0)
        FViewCount->setCurrentText(viewCount);
    for (QAction* toggle : {FConfigAutoWidth, FTaskAutoWidth, FGroupBox, FFilterRow}) {
        const QSignalBlocker blocker(toggle);
        // The key comes from the object name, "acFilterRow" giving "acFilterRow.Checked", and must
        // equal the one SaveOptions writes.
        toggle->setChecked(
            FStorage.ReadValue(toggle->objectName() + QStringLiteral(".Checked"), false).toBool());
    }
    // Without a stored state the sizes set in the constructor stay, 360 to 1000.
    const QByteArray splitter = FStorage.ReadBytes(QStringLiteral("cxSplitter1.State"));
    if (!splitter.isEmpty())
        FSplitter->restoreState(splitter);
}

TfmFTPTaskQueue* ShowFTPTaskQueue(TUiServices& AUi)
{
    return ShowEntityWindowOf<TfmFTPTaskQueue>(AUi);
}

namespace {

// The window over FTP uploads waiting for the tour's shop (the queue held,
// nothing is sent) and one upload that failed; they go when the tour goes on.
QWidget* ShowFTPTaskQueueForTour(TfmMain& AMain)
{
    TFTPTaskManager* manager = GetFTPTaskManager();
    auto* window = AMain.Ui().OpenWindow<TfmFTPTaskQueue>();
    // Shared with the undo step below, which keeps the directory and the pictures on disk while
    // the tasks refer to them; the last holder removes both.
    auto pictures = std::make_shared<QTemporaryDir>();
    if (!manager || !window || !pictures->isValid())
        return nullptr;
    // The former state is kept so that a queue that was already stopped stays stopped after the
    // tour. The hold has to be set before the first upload is added.
    const bool wasStopped = manager->ForceStopFTPManager();
    manager->SetForceStopFTPManager(true);
    // The sample shop has no FTP account: the queue of an example one.
    const QString host = manager->GetCurrentHostName().trimmed();
    TFTPConfig* config =
        manager->GetConfig(host.isEmpty() ? QStringLiteral("ftp.example-shop.com") : host);
    if (!config) {
        manager->SetForceStopFTPManager(wasStopped);
        return nullptr;
    }
    // The undo step runs later and works with this ID, so it does not depend on the config pointer
    // still being valid then.
    const qint32 configID = config->ConfigID();
    const QString target = QStringLiteral("/public_html/image/catalog/demo/");
    qint32 failed = 0;
    for (const char* name : {"garden_chair_1.jpg", "garden_chair_2.jpg", "garden_table.jpg",
             "parasol_blue.jpg", "parasol_red.jpg", "hammock.jpg"}) {
        const QString file = pictures->filePath(QLatin1String(name));
        QImage picture(160, 120, QImage::Format_RGB32);
        picture.fill(QColor(0x60, 0x90, 0x40));
        picture.save(file);
        // Overwritten in each pass, so after the loop it holds the ID of the last upload,
        // hammock.jpg.
        failed = config->AddUploadTask(
            file, target + QLatin1String(name), TTaskPriority::ttpLower, {}, {}, nullptr, false);
    }
    // The last upload as a refused one looks after its tries.
    if (TFTPTaskItemPtr task = config->FindTask(failed)) {
        task->fCountTry = 10;
        task->fLastTryTime = QDateTime::currentDateTime();
        task->fLastError = QStringLiteral("553 Could not create file.");
        task->SetTaskState(TTaskState::tsStopped);
    }
    // Comes before the selection: SelectTasks and ListedTaskIDs look in the window's rows, which
    // do not have the new tasks until this refill.
    window->RefillDataSet(true, false);
    window->SelectTasks({failed});
    window->TaskView()->SetFocusedRow(window->ListedTaskIDs().indexOf(failed));
    window->ConfigView()->ApplyBestFit();
    window->TaskView()->ApplyBestFit();
    const QPointer<TFTPTaskManager> held(manager);
    // The tasks are removed before the former state is put back; in the other order the manager
    // could start sending the sample uploads. The QPointer makes the step do nothing if the
    // manager is gone by then.
    UndoAfterScreenshot([held, configID, wasStopped, pictures] {
        if (held) {
            held->DeleteTaskFromConfig(configID);
            held->SetForceStopFTPManager(wasStopped);
        }
    });
    return nullptr;
}

}  // namespace

// To be called at start. AUi is captured by reference in the command, so it must live as long as
// the command can be run.
void RegisterFTPTaskQueueWindow(TUiServices& AUi)
{
    // Static because its address is registered and used after this function has returned.
    static TFTPQueueSource ftpSource;
    RegisterTransferQueueSource(&ftpSource);
    AUi.Commands().RegisterMainCommand(QStringLiteral("acShowFTPTasksQueue"),
        GuardedWindowOpener(
            QStringLiteral("acShowFTPTasksQueue"), [&AUi] { ShowFTPTaskQueue(AUi); }));
    AddScreenshotCommandStep(QStringLiteral("ftp-tasks-queue"),
        QStringLiteral("acShowFTPTasksQueue"), [](TfmMain& AMain) -> QWidget* {
            // An exception in the sample set-up is logged and becomes a null result, so it does
            // not pass into the code that runs the tour.
            try {
                return ShowFTPTaskQueueForTour(AMain);
            } catch (...) {
                LogException(std::current_exception(), QStringLiteral("TfmFTPTaskQueue.Tour"));
                return nullptr;
            }
        });
}

}  // namespace tb
