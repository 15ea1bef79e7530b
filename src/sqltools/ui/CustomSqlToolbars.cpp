/*
 * Fills the "Custom SQLs" menus of the entity windows with the stored queries of their relation,
 * runs the chosen one and shows its outcome. Windows register a toolbar; the service rebuilds
 * their menus whenever the query manager reports a change, and Run takes parameter values from the
 * toolbar and reports the result back to it. Toolbars are held as plain pointers, so callbacks
 * that may come late ask IsRegistered before they touch one. TCustomSqlServices joins this to the
 * parameter dialog, the splash and the connection, and RegisterCustomSqlWindows sets it all up and
 * adds the steps of the screenshot tour.
 */
#include "sqltools/ui/CustomSqlToolbars.h"
#include "sqltools/ui/DialogCustomSqlEditor.h"

#include "app/CommandGlyph.h"
#include "app/ConnectionSplash.h"
#include "app/HTMLMessageDialog.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "app/UiServices.h"
#include "db/TbConnection.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "sqltools/CustomSqlManager.h"
#include "sqltools/ui/CustomSqlFillParamDialog.h"
#include "sqltools/ui/CustomSqlResultChild.h"
#include "sqltools/ui/CustomSqls.h"
#include "ui/ControllerBaseEntity.h"
#include "ui/DisplayerFilter.h"
#include "ui/EditorBinder.h"
#include "ui/SharedDisplayerBaseGrid.h"

#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QItemSelectionModel>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <memory>

namespace tb {

TCustomSqlToolbarService::TCustomSqlToolbarService(TUiServices& AUi) : FUi(AUi) { }

TCustomSqlToolbarService::~TCustomSqlToolbarService()
{
    // FListened may point to a manager that is gone, so it is used only while the generation still
    // matches; otherwise the listener went with its manager.
    if (FListened && FListenedGeneration == CustomSqlManagerGeneration())
        FListened->RemoveChangeListener(FListenerId);
}

// Use this and not CustomSqlManager() directly inside the service: the first call after a manager
// was replaced is what subscribes to the new one. The address alone would not do, as a new manager
// can be placed where the old one was; the generation tells them apart.
TCustomSqlManagerBase& TCustomSqlToolbarService::Manager()
{
    TCustomSqlManagerBase& manager = CustomSqlManager();
    if (FListened != &manager || FListenedGeneration != CustomSqlManagerGeneration()) {
        // A manager that was replaced took its listeners with it.
        FListened = &manager;
        FListenedGeneration = CustomSqlManagerGeneration();
        FListenerId = manager.AddChangeListener([this] { UpdateToolbars(); });
    }
    return manager;
}

bool TCustomSqlToolbarService::SameParamName(const QString& A, const QString& B) const
{
    // The tb:: is needed: the bare name would find this method itself and call it without end.
    return tb::SameParamName(A, B);
}

void TCustomSqlToolbarService::RegisterCustomSqlToolbar(
    TCustomSqlRelation ARelation, ICustomSqlToolbar* AToolbar)
{
    if (!AToolbar)
        return;
    // Registering again replaces the earlier entry, so a toolbar has at most one, with its newest
    // relation and menu.
    UnregisterCustomSqlToolbar(AToolbar);
    FRegistrations.push_back({ARelation, AToolbar, AToolbar->GetSubItem()});
    // The selection can change while the menu is closed, so the entries are enabled or disabled
    // each time it opens. The menu is also the context of the connection, which therefore ends
    // with it.
    if (QMenu* menu = AToolbar->GetSubItem())
        QObject::connect(menu, &QMenu::aboutToShow, menu, [this, AToolbar] {
            if (IsRegistered(AToolbar))
                UpdateEnabled(AToolbar);
        });
    BuildMenu(FRegistrations.back());
}

void TCustomSqlToolbarService::UnregisterCustomSqlToolbar(ICustomSqlToolbar* AToolbar)
{
    std::erase_if(FRegistrations, [AToolbar](const TRegistration& ARegistration) {
        return ARegistration.Toolbar == AToolbar;
    });
}

bool TCustomSqlToolbarService::IsRegistered(ICustomSqlToolbar* AToolbar) const
{
    // Compares addresses only and never calls the toolbar, so it may be asked about one that is
    // already destroyed. An entry whose menu is gone counts as not registered.
    for (const TRegistration& registration : FRegistrations)
        if (registration.Toolbar == AToolbar && registration.Menu)
            return true;
    return false;
}

ICustomSqlToolbar* TCustomSqlToolbarService::ToolbarOf(const QMenu* AMenu) const
{
    for (const TRegistration& registration : FRegistrations)
        if (registration.Menu && registration.Menu == AMenu)
            return registration.Toolbar;
    return nullptr;
}

void TCustomSqlToolbarService::DropGone()
{
    std::erase_if(
        FRegistrations, [](const TRegistration& ARegistration) { return !ARegistration.Menu; });
}

void TCustomSqlToolbarService::UpdateToolbars()
{
    // Entries of closed windows go first, so the loop deals only with menus that still exist.
    DropGone();
    for (TRegistration& registration : FRegistrations)
        BuildMenu(registration);
}

void TCustomSqlToolbarService::BuildMenu(TRegistration& ARegistration)
{
    QMenu* menu = ARegistration.Menu;
    if (!menu)
        return;
    // Clearing deletes the actions the menu owns, and their connections with them, so a rebuild
    // leaves no handler behind.
    menu->clear();
    TCustomSqlManagerBase& manager = Manager();
    ICustomSqlToolbar* toolbar = ARegistration.Toolbar;
    for (const auto& sql : manager.CustomSqls()) {
        // A menu lists only the queries of its own relation: a products menu skips those stored
        // for customers.
        if (sql->CustomSqlRelation() != ARegistration.Relation)
            continue;
        QAction* action = menu->addAction(
            CommandGlyph(sql->Name(), QStringLiteral("custom_sql_simple")), sql->Name());
        action->setObjectName(QStringLiteral("acCustomSql_") + sql->Name());
        // The query may be deleted between the building of the menu and the click; the QPointer is
        // then null and the click does nothing.
        const QPointer<TCustomSql> target = sql.get();
        QObject::connect(action, &QAction::triggered, menu, [this, target, toolbar] {
            if (target && IsRegistered(toolbar))
                Run(target, toolbar);
        });
    }
    // A relation without queries hides its whole submenu, and the first query added brings it
    // back.
    menu->menuAction()->setVisible(!menu->actions().isEmpty());
    // New actions start enabled, so rights and selection have to be applied after each rebuild.
    UpdateEnabled(toolbar);
}

void TCustomSqlToolbarService::UpdateEnabled(ICustomSqlToolbar* AToolbar)
{
    QMenu* menu = AToolbar ? AToolbar->GetSubItem() : nullptr;
    if (!menu)
        return;
    const bool enabled = AccessGranted(kCustomSqlViewRight) && AToolbar->HasSelection();
    for (QAction* action : menu->actions())
        action->setEnabled(enabled);
}

// Runs the query with values from the toolbar and shows rows, an alert or the error log, depending
// on the result. The early cancels do not call OnCustomSqlExecuted; once Execute has returned,
// every result is reported to a toolbar that is still registered, cancel included.
TCustomSqlExecuteResult TCustomSqlToolbarService::Run(TCustomSql* ASql, ICustomSqlToolbar* AToolbar)
{
    if (!ASql || !AToolbar)
        return cserCancel;
    // The entry may have been enabled before the rows or the rights changed.
    if (!AccessGranted(kCustomSqlViewRight) || !AToolbar->HasSelection())
        return cserCancel;
    const QPointer<TCustomSql> sql = ASql;
    // Copied before the run, so the texts and the report to the toolbar do not depend on the query
    // still being there.
    const QString name = ASql->Name();
    ASql->SetIsSilentMode(false);
    // False means that the toolbar has no value for this name, or is no longer registered; AValue
    // is then left as it was.
    ASql->SetOnGetParamValue([this, AToolbar](const QString& AName, QVariant& AValue) {
        if (!IsRegistered(AToolbar))
            return false;
        QString value;
        if (!AToolbar->GetCustomSqlParamValue(AName, value))
            return false;
        AValue = value;
        return true;
    });
    TCustomSqlExecuteResult result = cserError;
    {
        // The callback refers to this toolbar and must not stay on the query for a later run from
        // elsewhere. The guard takes it off also when Execute throws.
        const TScopeExit reset([sql] {
            if (sql)
                sql->SetOnGetParamValue({});
        });
        result = ASql->Execute();
    }
    switch (result) {
    case cserOpen:
        ShowCustomSqlResult(FUi, ASql);
        break;
    case cserExec:
        ShowDesktopAlertInformation(
            QStringLiteral("Custom SQL \"%1\" executed successfully").arg(name), {}, 5);
        break;
    case cserError: {
        std::unique_ptr<TfmHTMLMessageDialog> dialog(TfmHTMLMessageDialog::CreateTextDialog());
        const QString title = QStringLiteral("Custom SQL \"%1\" Execute Error").arg(name);
        dialog->Prepare(title, {});
        dialog->setWindowTitle(title);
        dialog->SetString(ASql->Log().ToString());
        // The query may be gone by the time the dialog is closed, so the QPointer is asked again
        // before its rows are shown.
        FUi.Questions().RunDialog(*dialog);
        // The rows a SELECT gave before the failure are shown under the error.
        if (sql && sql->Result())
            ShowCustomSqlResult(FUi, sql);
        break;
    }
    case cserCancel:
        break;
    }
    // The window may have been closed during the run or under the error dialog.
    if (IsRegistered(AToolbar))
        AToolbar->OnCustomSqlExecuted(name, result);
    return result;
}

namespace {

// The connection of the run: for the manufacturers of the dialog.
TfmCustomSqlFillParamDialog::TManufacturers ManufacturersOfCustomSql(TCustomSql& ASql)
{
    bool wanted = false;
    // The list is loaded only when some parameter is of kind "manf"; other queries cost neither a
    // connection nor a read. After the first match the remaining kinds are no longer looked up.
    for (const TNameAndValue& entry : ASql.ParamValues())
        wanted = wanted || ASql.GetParamKindCode(entry.Name) == QLatin1String("manf");
    TTbConnection* connection = wanted ? ASql.GetConnection() : nullptr;
    if (!connection)
        return {};
    try {
        return LoadCustomSqlManufacturers(*connection);
    } catch (const std::exception& e) {
        // Without a connection, or when the read fails, the dialog still opens, with an empty list
        // of manufacturers.
        LogException(e, QStringLiteral("TCustomSqlOpenCart.CreateParamEditorRow()"));
        return {};
    }
}

// A stored query of the relation for the tour's menus (kept when there is one).
void EnsureTourCustomSql(TCustomSqlRelation ARelation, const QString& AName, const QString& AText)
{
    try {
        TCustomSqlManagerBase& manager = CustomSqlManager();
        // The name decides: a second tour run finds the query and neither adds it again nor
        // changes its text.
        if (manager.FindCustomSql(AName))
            return;
        TCustomSql* sql = manager.AddCustomSql(AName);
        sql->SetSql(AText);
        sql->SetCustomSqlRelation(ARelation);
        sql->Save();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("RegisterCustomSqlWindows"));
    }
}

// The list's first row chosen when none is, so that the entries are enabled.
void SelectFirstRowForTour(QMenu* AMenu)
{
    // The way from the menu to its list goes through the service: the toolbar registered with this
    // menu is, for grid windows, also the controller. Any other kind of toolbar gives null and
    // nothing is selected.
    TCustomSqlServices* services = TCustomSqlServices::Registered();
    auto* controller = services
        ? dynamic_cast<TControllerBaseGridEntity*>(services->Service().ToolbarOf(AMenu))
        : nullptr;
    TSharedDisplayerBaseGrid* grid = controller ? controller->GridDisplayer() : nullptr;
    // A selection already there is kept.
    if (!grid || controller->HasSelection())
        return;
    TTbGridDBTableView* view = grid->TbGrid()->GridView();
    // With no category chosen, the list shows every row.
    if (view->gridModel().rowCount() == 0)
        if (auto* filter = dynamic_cast<TDisplayerWithSearchFilter*>(grid->Filter()))
            filter->ShowAllRecords();
    // Rows may arrive only through events, so these are handled in turns of at most 20 ms until a
    // row is there or five seconds are over. An empty list thus delays the tour but does not stop
    // it.
    QDeadlineTimer deadline(5000);
    while (view->gridModel().rowCount() == 0 && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Showing every row may bring back a selection of its own.
    if (view->gridModel().rowCount() == 0 || controller->HasSelection())
        return;
    view->ClearSelection();
    view->SetFocusedRow(0);
    view->SelectRow(0, true);
    // The editor is loaded last, so that it shows the row just selected.
    if (controller->Binder())
        controller->Binder()->LoadEditor(false);
}

// The "Custom SQLs" menu of the window a command opened, open under its button.
QWidget* PopUpCustomSqlMenuForTour(TfmMain& AMain)
{
    QWidget* window = ActiveChildForTour(AMain);
    if (!window)
        return nullptr;
    for (QMenu* menu : window->findChildren<QMenu*>(QStringLiteral("CustomSqlMenu"))) {
        // Menus that are hidden or empty are passed over; the first one with entries is used.
        if (!menu->menuAction()->isVisible() || menu->actions().isEmpty())
            continue;
        // The row is selected before the menu opens, because opening it runs UpdateEnabled, which
        // would otherwise grey out the entries.
        SelectFirstRowForTour(menu);
        return PopUpMenuForTour(menu, window);
    }
    return nullptr;
}

}  // namespace

TCustomSqlServices::TCustomSqlServices(
    TUiServices& AUi, std::function<TTbConnection*()> AConnection)
    : FService(AUi)
{
    // An empty function leaves the connection source that is already set.
    if (AConnection)
        SetCustomSqlConnectionSource(std::move(AConnection));
    SetCustomSqlToolbarService(&FService);
    // False tells the query that the user cancelled, and its values then stay as they were. AUi is
    // held by reference, so it has to outlive this object, whose destructor removes the hook.
    SetCustomSqlParamsAsk([&AUi](TCustomSql& ASql) {
        TfmCustomSqlFillParamDialog dialog(ASql, ManufacturersOfCustomSql(ASql));
        if (AUi.Questions().RunDialog(dialog) != QDialog::Accepted)
            return false;
        dialog.WriteValues(ASql.ParamValues());
        return true;
    });
    SetCustomSqlWaitSplash([](bool AShow, const QString& ACaption) {
        if (AShow)
            TfmConnectionSplash::ShowSplash(ACaption);
        else
            TfmConnectionSplash::HideSplash();
    });
}

TCustomSqlServices::~TCustomSqlServices()
{
    // Only its own service is taken out; one that another object has set meanwhile stays.
    if (CustomSqlToolbarService() == &FService)
        SetCustomSqlToolbarService(nullptr);
    SetCustomSqlParamsAsk({});
    SetCustomSqlWaitSplash({});
    SetCustomSqlConnectionSource({});
}

namespace {

// Returns a reference, so that the registration can assign through it while Registered() only
// reads. The slot is null until windows are registered.
TCustomSqlServices*& RegisteredCustomSqlServicesSlot()
{
    static TCustomSqlServices* registered = nullptr;
    return registered;
}

}  // namespace

TCustomSqlServices* TCustomSqlServices::Registered()
{
    return RegisteredCustomSqlServicesSlot();
}

void RegisterCustomSqlWindows(TUiServices& AUi)
{
    RegisteredCustomSqlServicesSlot() = nullptr;
    // One set for the program's life. The slots it lets go of at the end are
    // made first, so that they are still there when it goes.
    SetCustomSqlManager(nullptr);
    SetCustomSqlToolbarService(nullptr);
    SetCustomSqlParamsAsk({});
    SetCustomSqlWaitSplash({});
    SetCustomSqlConnectionSource({});
    static std::unique_ptr<TCustomSqlServices> services;
    services = std::make_unique<TCustomSqlServices>(AUi);
    // The slot only borrows the pointer; the static above keeps the ownership.
    RegisteredCustomSqlServicesSlot() = services.get();
    // The import wizard's Results page creates and edits its queries here.
    RegisterAfterImportSqlEditor();

    // The menus of the products and customers windows with a query each.
    AddScreenshotCommandStep(QStringLiteral("custom-sql-products-menu"),
        QStringLiteral("acProductSM"), [](TfmMain& AMain) -> QWidget* {
            // The queries have to exist before the menu is looked for, since a menu without
            // entries is passed over. Their parameter, of kind "prod", stands inside IN (...),
            // where several ids separated by commas fit.
            EnsureTourCustomSql(csrProducts, QStringLiteral("Stock of selected products"),
                QStringLiteral("SELECT product_id, model, quantity FROM /*PREFIX*/product "
                               "WHERE product_id IN (&`prod.SelProd`)"));
            EnsureTourCustomSql(csrProducts, QStringLiteral("Set selected products out of stock"),
                QStringLiteral("UPDATE /*PREFIX*/product SET quantity = 0 "
                               "WHERE product_id IN (&`prod.SelProd`)"));
            return PopUpCustomSqlMenuForTour(AMain);
        });
    AddScreenshotCommandStep(QStringLiteral("custom-sql-customers-menu"),
        QStringLiteral("acCustomerSM"), [](TfmMain& AMain) -> QWidget* {
            // Stored under the customers relation, so it appears in the menus registered for that
            // one and not among the products.
            EnsureTourCustomSql(csrCustomers, QStringLiteral("Orders of selected customers"),
                QStringLiteral("SELECT o.order_id, o.customer_id, o.total, o.date_added FROM "
                               "/*PREFIX*/order o WHERE o.customer_id IN (&`cust.SelCust`)"));
            return PopUpCustomSqlMenuForTour(AMain);
        });
    // The parameter dialog of a query with one parameter of each kind.
    AddScreenshotStep(QStringLiteral("custom-sql-parameters"), [](TfmMain& AMain) -> QWidget* {
        // The query gets only a plain pointer to this list, so both are shared and held together
        // until the dialog is destroyed.
        auto infos = std::make_shared<TCustomSqlRelationInfoList>();
        infos->Add(csrSimple, QStringLiteral("Simple"));
        auto sql = std::make_shared<TCustomSqlOpenCart>(
            QStringLiteral("Orders of a period"), QString(), infos.get());
        sql->SetSql(QStringLiteral("SELECT * FROM /*PREFIX*/order WHERE date_added BETWEEN "
                                   ":`date.From` AND :`date.Till` AND order_status_id = "
                                   ":`numb.Status` AND customer_id IN (&`cust.Customers`)"));
        sql->PrepareParams();
        sql->ParamValues().SetParamValue(QStringLiteral("date.From"), QDate(2026, 11, 1));
        sql->ParamValues().SetParamValue(QStringLiteral("date.Till"), QDate(2026, 11, 30));
        sql->ParamValues().SetParamValue(QStringLiteral("numb.Status"), 5);
        sql->ParamValues().SetParamValue(QStringLiteral("cust.Customers"), QStringLiteral("1,2,6"));
        // None of the four parameters is of kind "manf", so an empty list of manufacturers is
        // enough.
        auto* dialog = new TfmCustomSqlFillParamDialog(*sql, {}, &AMain);
        // The query and its relations live as long as the dialog.
        QObject::connect(dialog, &QObject::destroyed, [sql, infos] {});
        dialog->setWindowModality(Qt::NonModal);
        // Shown and not run, so that the step can return the dialog while it is still open.
        dialog->show();
        QApplication::processEvents();
        dialog->resize(520, 300);
        FreeAfterScreenshot(dialog);
        return dialog;
    });
    // The rows of a query on the shop's products in the result window.
    AddScreenshotStep(QStringLiteral("custom-sql-result"), [&AUi](TfmMain&) -> QWidget* {
        auto infos = std::make_shared<TCustomSqlRelationInfoList>();
        infos->Add(csrSimple, QStringLiteral("Simple"));
        // Nothing owns this query until the window becomes its parent, which is why the failing
        // path below deletes it by hand. The relations are released with it in either case.
        auto* sql =
            new TCustomSqlOpenCart(QStringLiteral("Stock and prices"), QString(), infos.get());
        QObject::connect(sql, &QObject::destroyed, [infos] {});
        sql->SetSql(QStringLiteral("SELECT p.product_id, p.model, d.name, p.quantity, p.price "
                                   "FROM /*PREFIX*/product p JOIN /*PREFIX*/product_description d "
                                   "ON d.product_id = p.product_id GROUP BY p.product_id "
                                   "ORDER BY p.product_id"));
        // Anything but open rows, an error or a cancel included, leaves nothing to show in a
        // result window.
        if (sql->Execute() != cserOpen) {
            delete sql;
            return nullptr;
        }
        TfmCustomSqlResultChild* window = ShowCustomSqlResult(AUi, sql);
        // From here on the query, and the result it holds, live as long as the window that shows
        // them.
        sql->setParent(window);
        FreeAfterScreenshot(window);
        return nullptr;
    });
    // "Tools" > "Advanced Tools" > "Custom &SQL": the stored queries' window.
    RegisterCustomSqlsWindow(AUi);
}

}  // namespace tb
