/*
 * Shows the SQL statements waiting in a bridge controller's local copy, page by page, and lets a
 * user with the right to do so edit, delete or clear them. Data comes from the controller through
 * FModel into the grid, and the focused row's statement goes on into the viewer below. FShownId
 * and FShownSql remember what the viewer was given; comparing them with its text tells whether
 * there is a change to apply or cancel. Changes go to the model by ID and are followed by
 * LoadBatchData, which fills grid, paging frame and viewer again. The controller is not owned here
 * and may go first, in which case the window lets go of it and closes. The end of the code
 * registers the menu command and a screenshot step that works on sample data of its own.
 */
#include "connsetup/ui/ViewBatchData.h"

#include "app/GuardedOpener.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/MsgDlgBtnEx.h"
#include "app/ScreenshotTour.h"
#include "app/TbCore.h"
#include "db/BridgeController.h"
#include "db/TbConnectionHooks.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/grid/GridColumn.h"
#include "platform/grid/GridRowSource.h"
#include "platform/grid/GridView.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "settings/ManagerSettings.h"
#include "ui/FrameLimitQuery.h"
#include "ui/SharedChild.h"
#include "ui/SharedEditorBase.h"

#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QCloseEvent>
#include <QtGui/QFontDatabase>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QSplitter>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kViewBatchDataCaption = QStringLiteral("Pending (Bridge) Data");
const QString kViewBatchDataEmpty = QStringLiteral("No batch data to display");
const QString kViewBatchDataEditWarning =
    QStringLiteral("Changing Pending (Bridge) Data manually can harm your database. This option "
                   "requires advanced SQL skills.\nAre you sure you want to edit Pending (Bridge) "
                   "Data?");
const QString kViewBatchDataAcceptRisks =
    QStringLiteral("Yes, I understand and accept all possible risks");
const QString kViewBatchDataApplyQuestion = QStringLiteral("Are you sure to change pending data?");
const QString kViewBatchDataWordWrapKey = QStringLiteral("bbWordWrap.Down");
const QString kViewBatchDataSpecialCharsKey = QStringLiteral("bbSpecialChars.Down");

// The object name is more than a label: Action() finds a button by it.
QAction* BatchDataAction(
    QToolBar* ABar, const QString& AName, const QString& ACaption, const QString& AHint = {})
{
    auto* action = ABar->addAction(ACaption);
    action->setObjectName(AName);
    if (!AHint.isEmpty())
        action->setToolTip(AHint);
    return action;
}

}  // namespace

TfmViewBatchData::TfmViewBatchData(QWidget* AOwner)
    : TfmChildBase(AOwner, kViewBatchDataCaption), FStorage(QStringLiteral("fmViewBatchData"))
{
    // Checked before FInstance is set, so a refused window does not become the one that the
    // command would bring back to the front.
    if (!AccessGranted(kPendingDataViewRight))
        throw EUserAccessDenied();
    setObjectName(QStringLiteral("fmViewBatchData"));
    FInstance = this;

    FBar = addToolBar(QStringLiteral("Pending data"));
    FBar->setObjectName(QStringLiteral("bmBatchDataBar"));
    FBar->setMovable(false);
    FBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FRefresh = BatchDataAction(FBar, QStringLiteral("bbRefresh"), QStringLiteral("Refresh"));
    FEdit = BatchDataAction(FBar, QStringLiteral("bbEditBatchData"),
        QStringLiteral("Edit Pending Data"),
        QStringLiteral("Edit pending data (for MySQL professionals only)"));
    FApply =
        BatchDataAction(FBar, QStringLiteral("bbApplyChanges"), QStringLiteral("Apply Changes"));
    FCancel =
        BatchDataAction(FBar, QStringLiteral("bbCancelChanges"), QStringLiteral("Cancel Changes"));
    FClear = BatchDataAction(
        FBar, QStringLiteral("bbClearBatchData"), QStringLiteral("Clear Pending Data"));
    FBar->addSeparator();
    FWordWrap = BatchDataAction(FBar, QStringLiteral("bbWordWrap"), QStringLiteral("Word wrap"));
    FWordWrap->setCheckable(true);
    FWordWrap->setChecked(true);
    FSpecialChars = BatchDataAction(
        FBar, QStringLiteral("bbSpecialChars"), QStringLiteral("Show specials chars"));
    FSpecialChars->setCheckable(true);

    auto* splitter = new QSplitter(Qt::Vertical, this);
    splitter->setObjectName(QStringLiteral("cxSplitter1"));
    auto* gridPanel = new QWidget(splitter);
    gridPanel->setObjectName(QStringLiteral("pGrid"));
    auto* gridLayout = new QVBoxLayout(gridPanel);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->setSpacing(0);
    FGrid = new TTbGridDBTableView(gridPanel);
    FGrid->setObjectName(QStringLiteral("tvBatchData"));
    FGrid->SetStoreToIni(false);
    FGrid->SetEditable(false);
    // The rows are in the order the shop will run them.
    FGrid->SetColumnSorting(false);
    FGrid->SetEmptyText(kViewBatchDataEmpty);
    FGrid->setShowGrid(true);
    FGrid->setWordWrap(true);
    // The ID column numbers the rows.
    FGrid->verticalHeader()->hide();
    FGrid->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    FGrid->verticalHeader()->setMaximumSectionSize(90);
    TTbGridColumn* id = FGrid->AddColumn(TModelBatchData::IdField);
    id->setCaption(QStringLiteral("ID"));
    id->setReadOnly(true);
    FGrid->SetColumnWidth(id, 70);
    TTbGridColumn* sql = FGrid->AddColumn(TModelBatchData::SqlField);
    sql->setCaption(QStringLiteral("SQL"));
    sql->setReadOnly(true);
    FGrid->SetColumnWidth(sql, 700);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->SetSortOrder(id, TGridSortOrder::Ascending);
    gridLayout->addWidget(FGrid, 1);
    auto* pagingPanel = new QWidget(gridPanel);
    pagingPanel->setObjectName(QStringLiteral("pLimitQuery"));
    pagingPanel->setFixedHeight(27);
    gridLayout->addWidget(pagingPanel);
    // A change in the paging frame calls back into LoadBatchData, which then asks the frame for
    // its limits. The pointer is tested wherever this class uses it, and without the frame all
    // rows are loaded.
    FFrameLimitQuery =
        TFrameLimitQuery::CreateFrame(pagingPanel, [this](TFrameLimitQuery*) { LoadBatchData(); });
    FSqlViewer = new TTbSqlEdit(splitter);
    FSqlViewer->setObjectName(QStringLiteral("SynMemoSQL"));
    FSqlViewer->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    FSqlViewer->setReadOnly(true);
    splitter->addWidget(gridPanel);
    splitter->addWidget(FSqlViewer);
    splitter->setStretchFactor(0, 3);
    splitter->setStretchFactor(1, 1);
    setCentralWidget(splitter);

    // The row source and the grid only borrow: the source points at the model's rows, the grid at
    // the source. The destructor therefore detaches the grid before these members go.
    FSource = std::make_unique<TDataSetRowSource>(&FModel.Rows());
    FGrid->setDataSource(FSource.get());

    // The choices the user made last time.
    FWordWrap->setChecked(FStorage.ReadValue(kViewBatchDataWordWrapKey, true).toBool());
    FSpecialChars->setChecked(FStorage.ReadValue(kViewBatchDataSpecialCharsKey, false).toBool());
    if (FFrameLimitQuery) {
        FFrameLimitQuery->BeginUpdate();
        FFrameLimitQuery->RestoreFormStorage(FStorage);
        FFrameLimitQuery->EndUpdate();
    }
    // Needed as a call of its own, because the toggled signals are connected further down. That
    // order also keeps the restoring of the options from writing them straight back to the
    // storage.
    ApplyViewerOptions();

    // Wraps an action into a slot that lets no std::exception out into Qt's event loop. AContext
    // is kept as a bare pointer, so pass a string literal. UpdateActions after a failure brings
    // the buttons back in line with the text still in the viewer.
    const auto guarded = [this](const char* AContext, auto AAction) {
        return [this, AContext, AAction] {
            try {
                AAction();
            } catch (const std::exception& e) {
                // A local copy that cannot be read or written: said, and the
                // window stays as it was.
                LogException(e, QStringLiteral("TfmViewBatchData.") + QLatin1String(AContext));
                ShowMessageError(ExceptionText(e));
                UpdateActions();
            }
        };
    };
    connect(FRefresh, &QAction::triggered, this,
        guarded("bbRefreshClick", [this] { LoadBatchData(); }));
    connect(FEdit, &QAction::triggered, this,
        guarded("bbEditBatchDataClick", [this] { EditPendingData(); }));
    connect(FApply, &QAction::triggered, this,
        guarded("acApplyChangesExecute", [this] { ApplyChanges(); }));
    connect(FCancel, &QAction::triggered, this,
        guarded("acCancelChangesExecute", [this] { CancelChanges(); }));
    connect(FClear, &QAction::triggered, this,
        guarded("acClearBatchDataExecute", [this] { ClearPendingData(); }));
    connect(FWordWrap, &QAction::toggled, this, [this] {
        ApplyViewerOptions();
        SaveOptions();
    });
    connect(FSpecialChars, &QAction::toggled, this, [this] {
        ApplyViewerOptions();
        SaveOptions();
    });
    // The viewer's own menu switches them too.
    connect(FSqlViewer, &TTbSqlEdit::WordWrapChanged, FWordWrap, &QAction::setChecked);
    connect(FSqlViewer, &TTbSqlEdit::SpecialCharsChanged, FSpecialChars, &QAction::setChecked);
    connect(
        FGrid, &TTbGridDBTableView::focusedRowChanged, this, [this] { ShowCurrentStatement(); });
    connect(FGrid, &TTbGridDBTableView::rowSelectionChanged, this, [this] { UpdateActions(); });
    const auto deleteRows = guarded("tvBatchDataKeyDown", [this] { DeleteSelectedRows(); });
    connect(FGrid, &TTbGridDBTableView::keyPressed, this,
        [deleteRows](int AKey, Qt::KeyboardModifiers) {
            if (AKey == Qt::Key_Delete)
                deleteRows();
        });
    // Catches the user's typing. ShowCurrentStatement blocks the viewer's signals while it sets
    // the text and calls UpdateActions itself.
    connect(FSqlViewer, &QsciScintilla::textChanged, this, [this] { UpdateActions(); });
    SetEditMode(false);
}

TfmViewBatchData::~TfmViewBatchData()
{
    // An exception must not leave a destructor, hence the catch for everything. The options are
    // saved first, while the actions and the paging frame still exist.
    try {
        SaveOptions();
        if (FGrid)
            FGrid->setDataSource(nullptr);
        // The controller can outlive this body and still die with the window, as the tour's does,
        // being held by a child object. Children are deleted after the members are gone, so a
        // connection left in place would run ControllerGone on a destroyed FModel.
        if (FModel.Controller())
            disconnect(FModel.Controller(), nullptr, this, nullptr);
        FModel.SetController(nullptr);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TfmViewBatchData.Destroy"));
    }
}

void TfmViewBatchData::closeEvent(QCloseEvent* AEvent)
{
    TfmChildBase::closeEvent(AEvent);
    // A closed window goes with the next events: the command opens a new one.
    if (AEvent->isAccepted() && FInstance == this)
        FInstance = nullptr;
}

QAction* TfmViewBatchData::Action(const QString& AName) const
{
    for (QAction* action : FBar->actions())
        if (action->objectName() == AName)
            return action;
    return nullptr;
}

// Accepts null, which leaves the window without a source. Handing over the same controller again
// does not connect a second time but still reloads, so reopening the window brings the rows up to
// date.
void TfmViewBatchData::SetBridgeController(TBridgeController* AController)
{
    if (TBridgeController* old = FModel.Controller(); old && old != AController)
        disconnect(old, nullptr, this, nullptr);
    if (AController && AController != FModel.Controller())
        connect(AController, &QObject::destroyed, this, [this] { ControllerGone(); });
    FModel.SetController(AController);
    LoadBatchData();
}

// Runs from QObject::destroyed, when the controller's own part is already destructed: the pointer
// may be dropped here but not used. With FShownId at 0 the viewer's text no longer counts as an
// edit.
void TfmViewBatchData::ControllerGone()
{
    FModel.SetController(nullptr);
    FShownId = 0;
    FShownSql.clear();
    // The window goes, not to be left on a controller that is no more.
    QTimer::singleShot(0, this, [this] {
        if (QMdiSubWindow* sub = SubWindow())
            sub->close();
        else
            close();
    });
}

// The rights are asked again here, and the window falls back to viewing, so edit mode does not
// carry over to a user who may not have it.
void TfmViewBatchData::ReinitChildForm()
{
    TfmChildBase::ReinitChildForm();
    SetEditMode(false);
    FEdit->setEnabled(AccessGranted(kPendingDataRight));
}

void TfmViewBatchData::LoadBatchData()
{
    // Setting the total or the focus below can signal back into this window, and the paging
    // frame's callback is this very method. The flag makes such an inner call return at once.
    if (FLoading)
        return;
    FLoading = true;
    try {
        const int focused = FGrid->FocusedRow();
        if (!FModel.IsBatchDataExists()) {
            FModel.Close();
            if (FFrameLimitQuery)
                FFrameLimitQuery->SetRecordTotal(0);
        } else if (FFrameLimitQuery) {
            // The total is set before the limits are read, so that the frame answers with the
            // current number of rows known to it.
            FFrameLimitQuery->SetRecordTotal(FModel.BatchDataRecordsCount());
            FModel.Load(FFrameLimitQuery->LimitRows(), FFrameLimitQuery->LimitOffset());
        } else {
            FModel.Load(0, 0);
        }
        const int rows = FModel.IsOpen() ? static_cast<int>(FModel.Rows().recordCount()) : 0;
        // Keeps the place in the list after a reload: with row 7 focused before and 5 rows now,
        // row 4 gets the focus; with no focus before (-1), row 0 does.
        if (rows > 0)
            FGrid->SetFocusedRow(qBound(0, focused, rows - 1));
    } catch (const std::exception& e) {
        // A local copy that cannot be read shows no rows.
        LogException(e, QStringLiteral("TfmViewBatchData.LoadBatchData"));
        FModel.Close();
    }
    FLoading = false;
    ShowCurrentStatement();
    UpdateActions();
}

int TfmViewBatchData::CurrentRow() const
{
    return FGrid->FocusedRow();
}

// Sets the starting point for RowBeingEdited: the remembered ID and text change together with the
// viewer, so right after this call nothing counts as edited. Read-only is lifted just for the
// replacement and then put back as it was, which leaves the edit mode alone.
void TfmViewBatchData::ShowCurrentStatement()
{
    // The grid does not sort: its rows are those of the model, in order.
    const int row = CurrentRow();
    FShownId = FModel.IdAt(row);
    FShownSql = FModel.SqlAt(row);
    const QSignalBlocker quiet(FSqlViewer);
    const bool readOnly = FSqlViewer->isReadOnly();
    FSqlViewer->setReadOnly(false);
    FSqlViewer->setText(FShownSql);
    FSqlViewer->setReadOnly(readOnly);
    UpdateActions();
}

// Compares texts instead of keeping a changed flag, so typing something and taking it back leaves
// nothing to apply. An ID of 0 means that no statement is shown.
bool TfmViewBatchData::RowBeingEdited() const
{
    return FEditMode && FShownId > 0 && FSqlViewer->text() != FShownSql;
}

void TfmViewBatchData::UpdateActions()
{
    const bool editing = RowBeingEdited();
    FApply->setEnabled(editing);
    FCancel->setEnabled(editing);
    FClear->setEnabled(FModel.IsOpen() && FModel.Rows().recordCount() > 0);
}

// The one place that switches the mode. The right is tested here as well as in EditPendingData, so
// no caller can get round it. Leaving the mode shows the stored statement again, and with it any
// text not applied is gone.
void TfmViewBatchData::SetEditMode(bool AOn)
{
    // Never without the right to modify pending data.
    FEditMode = AOn && AccessGranted(kPendingDataRight);
    FApply->setVisible(FEditMode);
    FCancel->setVisible(FEditMode);
    FClear->setVisible(FEditMode);
    FEdit->setVisible(!FEditMode);
    FSqlViewer->setReadOnly(!FEditMode);
    if (!FEditMode)
        ShowCurrentStatement();
    UpdateActions();
}

void TfmViewBatchData::EditPendingData()
{
    if (!AccessGranted(kPendingDataRight))
        return;
    // The Yes button carries the sentence accepting the risks; any other answer leaves the window
    // in viewing mode.
    const int answer = ShowMessageDlgEx(kViewBatchDataEditWarning, TMsgDlgType::mtWarning,
        {TMsgDlgBtnEx(TMsgDlgBtn::mbYes, kViewBatchDataAcceptRisks), TMsgDlgBtn::mbCancel});
    if (answer == mrYes)
        SetEditMode(true);
}

void TfmViewBatchData::ApplyChanges()
{
    if (!RowBeingEdited())
        return;
    if (!ShowConfirmation(kViewBatchDataApplyQuestion))
        return;
    // Addressed by the remembered ID and not by the grid row, as row numbers change with the page.
    // The reload then takes the stored text as the new starting point, which disables Apply and
    // Cancel.
    FModel.UpdateSql(FShownId, FSqlViewer->text());
    LoadBatchData();
}

void TfmViewBatchData::CancelChanges()
{
    // The statement shown again comes from the model's loaded rows; the database is not read.
    ShowCurrentStatement();
}

void TfmViewBatchData::ClearPendingData()
{
    // The question stands last in the condition, so the user is not asked when the mode is off or
    // there is nothing to clear.
    if (!FEditMode || !FModel.IsBatchDataExists() || !ShowConfirmation())
        return;
    FModel.Clear();
    LoadBatchData();
}

void TfmViewBatchData::DeleteSelectedRows()
{
    if (!FEditMode)
        return;
    // Rows are turned into IDs before anything is deleted, since row numbers mean nothing after
    // the reload. IDs of 0 or less are left out. With no row selected, the statement in the viewer
    // is the one to delete.
    QList<qint64> ids;
    for (const int row : FGrid->SelectedRows())
        if (const qint64 id = FModel.IdAt(row); id > 0)
            ids.append(id);
    if (ids.isEmpty() && FShownId > 0)
        ids.append(FShownId);
    if (ids.isEmpty() || !ShowConfirmation())
        return;
    FModel.DeleteIds(ids);
    LoadBatchData();
}

void TfmViewBatchData::ApplyViewerOptions()
{
    FSqlViewer->setWrapMode(
        FWordWrap->isChecked() ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    const bool special = FSpecialChars->isChecked();
    FSqlViewer->setWhitespaceVisibility(
        special ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
    FSqlViewer->setEolVisibility(special);
}

// Called on each toggle and from the destructor; paging choices have no trigger of their own here
// and are saved along with these.
void TfmViewBatchData::SaveOptions()
{
    FStorage.WriteValue(kViewBatchDataWordWrapKey, FWordWrap->isChecked());
    FStorage.WriteValue(kViewBatchDataSpecialCharsKey, FSpecialChars->isChecked());
    if (FFrameLimitQuery)
        FFrameLimitQuery->SaveFormStorage(FStorage);
}

// Null when there is no main window. ShowViewBatchData takes that too and then opens the window
// without a controller.
TBridgeController* MainConnectionBridgeController()
{
    TTbCore* core = TbCore();
    TfmMain* main = core ? qobject_cast<TfmMain*>(core->MainForm()) : nullptr;
    // A main window whose core does not run the program (tests) is found
    // among the windows.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (qsizetype i = 0; !main && i < windows.size(); ++i)
        main = qobject_cast<TfmMain*>(windows.at(i));
    return main ? main->MainBridge() : nullptr;
}

TfmViewBatchData* ShowViewBatchData(TUiServices& AUi, TBridgeController* AController)
{
    // The cast rests on both sources of the window, the current instance and the factory, giving a
    // TfmViewBatchData. A window already open is used again and just receives the controller.
    auto* window = static_cast<TfmViewBatchData*>(ShowSingleChild(AUi, TfmViewBatchData::Instance(),
        [&AUi] { return TfmChildBase::Create<TfmViewBatchData>(AUi); }));
    window->SetBridgeController(AController);
    return window;
}

namespace {

// The tour's local copy: a database of its own on the program's local
// server with changes captured as a shop owner's edits capture them, so that
// the window shows rows without a bridge profile.
class TTourPendingLocalCopy : public QObject, private IBridgeControllerHost {
public:
    TTourPendingLocalCopy(TMySqlConnectOptions AOptions, QObject* AParent)
        : QObject(AParent), FOptions(std::move(AOptions)),
          FController(
              std::make_unique<TBridgeController>(static_cast<IBridgeControllerHost&>(*this)))
    {
    }
    // The controller goes while this object is still whole, because it holds a reference to it as
    // its host and may still call the overrides below.
    ~TTourPendingLocalCopy() override { FController.reset(); }
    TBridgeController& Controller() { return *FController; }

private:
    TMySqlConnectOptions LocalCopyOptions() override { return FOptions; }
    TConfigItem* Profile() override { return nullptr; }

    // Order matters: members are initialised as declared, so the options are ready before the
    // controller is made with this host.
    TMySqlConnectOptions FOptions;
    std::unique_ptr<TBridgeController> FController;
};

void CaptureTourPendingChanges(TBridgeController& AController)
{
    AController.CreateBatchDataTable(true);
    const QStringList statements = {
        QStringLiteral("UPDATE `oc_product` SET `quantity` = %2, `date_modified` = NOW() WHERE "
                       "`product_id` = %1;"),
        QStringLiteral("UPDATE `oc_product` SET `price` = '%2.9500' WHERE `product_id` = %1;"),
        QStringLiteral("INSERT INTO `oc_product_special` (`product_id`, `customer_group_id`, "
                       "`priority`, `price`, `date_start`, `date_end`) VALUES (%1, 1, 1, "
                       "'%2.0000', '2026-12-01', '2026-12-31');"),
        QStringLiteral("UPDATE `oc_product_description` SET `meta_title` = 'Winter offer %2' "
                       "WHERE `product_id` = %1 AND `language_id` = 1;"),
        QStringLiteral("DELETE FROM `oc_product_to_category` WHERE `product_id` = %1 AND "
                       "`category_id` = %2;"),
        QStringLiteral("UPDATE `oc_manufacturer` SET `sort_order` = %2 WHERE `manufacturer_id` = "
                       "%1;"),
    };
    // Goes round the six templates, with %1 as an ID from 28 on and %2 as a value rising by 3. For
    // i = 1 that is the price statement for product 29 with '13.9500'; the last, i = 26, takes
    // template 26 % 6 = 2, product 54 and '88.0000'.
    for (int i = 0; i < 27; ++i)
        AController.AddSQL(statements.at(i % statements.size()).arg(28 + i).arg(10 + 3 * i));
}

QWidget* ShowTourPendingData(TfmMain& AMain)
{
    (void)AMain;
    ITbLocalServer* server = LocalServer();
    const TConfigItem* profile = ManagerSettings().CurrentConfigItem();
    if (!server || !profile)
        return nullptr;
    TMySqlConnectOptions options = server->LocalServerOptions(*profile);
    // The first connection names no database, as the tour's own may not exist yet. It is created
    // in a session that ends with the block, and only then do the options name it for the
    // controller.
    options.database.clear();
    const QString database = QStringLiteral("tb_tour_pending_data");
    {
        TMySqlConnection session;
        session.connect(options);
        session.execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1`").arg(database));
    }
    options.database = database;
    // Opened without a controller at first, because the window has to exist to become the parent
    // of the copy. The changes are captured and the paging choice is made before the controller is
    // handed over, so that the load it triggers finds both in place.
    TfmViewBatchData* window = ShowViewBatchData(AMain.Ui(), nullptr);
    auto* copy = new TTourPendingLocalCopy(options, window);
    CaptureTourPendingChanges(copy->Controller());
    window->FrameLimitQuery()->editView()->setCurrentIndex(0);
    window->SetBridgeController(&copy->Controller());
    // Rows count from 0, so this is the third one; its statement then fills the viewer for the
    // picture.
    window->GridView()->SetFocusedRow(2);
    window->GridView()->SelectFocusedRow();
    return nullptr;
}

}  // namespace

void RegisterViewBatchData(TUiServices& AUi)
{
    // The controller is looked up when the command runs, not at registration, so the window gets
    // the main connection of that moment. AUi is captured by reference and must outlive the
    // command.
    AUi.Commands().RegisterMainCommand(QStringLiteral("acShowPendingData"),
        GuardedWindowOpener(QStringLiteral("acShowPendingData"),
            [&AUi] { ShowViewBatchData(AUi, MainConnectionBridgeController()); }));
    AddScreenshotStep(QStringLiteral("pending-bridge-data"), [](TfmMain& AMain) -> QWidget* {
        // Catches everything, so a local server that cannot be reached costs the tour this one
        // picture and a log entry, and no exception leaves the step.
        try {
            return ShowTourPendingData(AMain);
        } catch (...) {
            LogException(std::current_exception(), QStringLiteral("TfmViewBatchData.Tour"));
            return nullptr;
        }
    });
}

}  // namespace tb
