/*
 * Turns one table of commands into actions, buttons and menu entries, and ties each action to the
 * way its window or run is reached. The constructor creates the actions first, then places them,
 * then sets rights, availability and click handling by kind. The command's name links it all: it
 * is the action's object name and the key under which openers and runs are looked up. Those
 * lookups happen at the click, so a subsystem may register after the constructor has finished.
 * Window commands go through OpenChildWindow, and the run commands through ExecuteRun.
 */
#include "app/ManagerActions.h"

#include "app/CommandGlyph.h"
#include "app/ConnectionSplash.h"
#include "app/EntityActionRuns.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/MainWindowTexts.h"
#include "app/StartPageManager.h"
#include "app/UiServices.h"
#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserRights.h"
#include "model/EntityChangeKinds.h"
#include "platform/ribbon/Ribbon.h"

#include <QtGui/QAction>
#include <QtWidgets/QMenu>

namespace tb {

namespace {

// How a command reaches what it shows: an entity window (opened under the
// wait splash, offered as a start page), a run that a later subsystem
// registers (EntityActionRuns.h), or a plain opener.
enum class TEntityCommandKind { Window, OlderWindow, Run, Plain };

struct TEntityCommand {
    // AddButtons treats "gtOlderWindows" and "gtInfo" specially; any other value is looked up as a
    // group of the main window.
    const char* Group;
    // Must be unique in the table, because Action returns the first match, and must equal the name
    // that the opener or run is registered under.
    const char* Name;
    // A doubled ampersand shows as a single one; a lone one would mark a shortcut letter.
    const char* Caption;
    const char* Hint;
    int Right;
    const char* Image;
    TEntityCommandKind Kind;
};

// In the order the buttons stand on the ribbon (and the start pages are
// offered: the first, the products window, is the default page).
const TEntityCommand kCommands[] = {
    {"gtCatalog", "acProductSM", "Categories && Products", "Show Categories & products",
        kProductViewRight, "si_product_entity", TEntityCommandKind::Window},
    {"gtCatalog", "acImportExportProductsWizard", "Import/Export Products",
        "Import/Export Products", 0, "si_importexport", TEntityCommandKind::Run},
    {"gtCatalog", "acFilters", "Filters", "Show filters", kFilterGroupViewRight, "si_filter",
        TEntityCommandKind::Window},
    {"gtCatalog", "acAttribute", "Attributes", "Show Attributes", kAttributeViewRight,
        "si_attributes_entity", TEntityCommandKind::Window},
    {"gtCatalog", "acManufacturer", "Manufacturers", "Show manufacturers", kManufacturerViewRight,
        "si_manufacturer_entity", TEntityCommandKind::Window},
    {"gtCatalog", "acOptionSM", "Options && Values", "Show options & values", kOptionViewRight,
        "si_option_entity", TEntityCommandKind::Window},
    {"gtCatalog", "acLanguage", "Store Language", "Select Store Language", 0, "si_languages",
        TEntityCommandKind::Plain},
    {"gtCustomersAndOrders", "acCustomerSM", "Customers", "Show customers", kCustomerViewRight,
        "si_customer_entity", TEntityCommandKind::Window},
    {"gtCustomersAndOrders", "acOrder", "Orders", "Show Orders", kOrderViewRight, "si_order_entity",
        TEntityCommandKind::Run},
    {"gtCustomersAndOrders", "acPOS", "Point of Sale", "Launch Point of Sale", 0, "si_POS",
        TEntityCommandKind::Run},
    {"gtInfo", "acShowCMS", "Pages", "Show Pages Editor", kInformationViewRight, "si_pages",
        TEntityCommandKind::Window},
    // The older windows beside their newer replacements, in the Window menu.
    {"gtOlderWindows", "acOption", "Options && Values", "Show Options & Values", kOptionViewRight,
        "si_option_entity", TEntityCommandKind::OlderWindow},
    {"gtOlderWindows", "acCustomer", "Customers", "Show Customers", kCustomerViewRight,
        "si_customer_entity", TEntityCommandKind::OlderWindow},
    {"gtOlderWindows", "acManufacturerOld", "Manufacturers", "Show Manufacturers",
        kManufacturerViewRight, "si_manufacturer_entity", TEntityCommandKind::OlderWindow},
};

// What the import/export wizard may have changed: the older manufacturers,
// options and their values, attribute groups and attributes.
const TEntityChanges kImportExportChanges = {kEntityChangeOldManufacturers, kEntityChangeOptions,
    kEntityChangeOptionValues, kEntityChangeAttributeGroups, kEntityChangeAttributes};

}  // namespace

TdmManagerActions::TdmManagerActions(TfmMain* AOwner) : QObject(AOwner), FUi(AOwner->Ui())
{
    setObjectName(QStringLiteral("dmManagerActions"));
    // The whole list is built before anything else, since AddButtons and the second loop find
    // their actions through Action, which searches FActions.
    for (const TEntityCommand& command : kCommands) {
        auto* action = new QAction(QString::fromLatin1(command.Caption), this);
        action->setObjectName(QString::fromLatin1(command.Name));
        action->setToolTip(QString::fromLatin1(command.Hint));
        FActions.append(action);
        AOwner->addAction(action);
    }
    // Relies on the acPOS row of kCommands, as Action returns null for a name that is not in the
    // table.
    Action(QStringLiteral("acPOS"))->setShortcut(QKeySequence(Qt::Key_F11));
    AddButtons(AOwner);
    AOwner->AddAdditionalActions(FActions);
    // The recent-actions list sees the shop's actions too.
    AOwner->InitRecentActions();
    for (const TEntityCommand& command : kCommands) {
        QAction* action = Action(QString::fromLatin1(command.Name));
        const QString name = action->objectName();
        AOwner->SetCommandRight(action, command.Right);
        switch (command.Kind) {
        case TEntityCommandKind::Window:
        case TEntityCommandKind::OlderWindow:
            // The name is captured by value because the lambda outlives this loop. Availability is
            // worked out when asked for, so an opener registered later counts too.
            AOwner->SetCommandAvailability(
                action, [this, name] { return FUi.Commands().MainCommandAvailable(name); });
            // The opener is fetched at each click, not once here. If there is none,
            // OpenChildWindow returns without showing the splash.
            connect(action, &QAction::triggered, this, [this, action, name] {
                OpenChildWindow(action, FUi.Commands().MainCommand(name));
            });
            // An older window opens the same way but is not offered as a start page. A newer one
            // is offered only if a class name is known for it at this moment, so that must be
            // registered before this constructor runs.
            if (command.Kind == TEntityCommandKind::Window) {
                const QString instanceClass = StartPageCommandClass(name);
                if (!instanceClass.isEmpty())
                    StartPageManager().RegisterPage(action, instanceClass);
            }
            break;
        case TEntityCommandKind::Run:
            // Accepts either a run or an opener, matching the two ways ExecuteRun can serve the
            // click.
            AOwner->SetCommandAvailability(action, [this, name] {
                return EntityActionRun(name) != nullptr
                    || FUi.Commands().MainCommandAvailable(name);
            });
            connect(action, &QAction::triggered, this, [this, name] { ExecuteRun(name); });
            break;
        case TEntityCommandKind::Plain:
            AOwner->SetCommandOpener(action, name);
            break;
        }
    }
}

void TdmManagerActions::OpenChildWindow(QObject* ASender, const std::function<void()>& AOpen)
{
    // Checked before the splash appears, so a command without an opener does not flash it.
    if (!AOpen)
        return;
    TfmConnectionSplash::ShowSplash(OpeningText(ASender));
    const TScopeExit hide([] { TfmConnectionSplash::HideSplash(); });
    AOpen();
}

void TdmManagerActions::ExecuteRun(const QString& AActionName)
{
    // The shared pointer held here keeps the run alive until Execute returns, even if its
    // registration is changed meanwhile.
    const std::shared_ptr<IEntityActionRun> run = EntityActionRun(AActionName);
    if (!run) {
        // Until a later subsystem registers the run, its opener (if any) stands in.
        if (const TMainCommand command = FUi.Commands().MainCommand(AActionName))
            command();
        return;
    }
    if (AActionName == QLatin1String("acImportExportProductsWizard")) {
        RunImportExportProductsWizard(*run);
        return;
    }
    TEntityActionRequest request;
    // Only the orders window gets the callback; the point of sale runs with an unfilled request.
    // The lambda holds this object's pointer, so the callback must not be called after this object
    // is gone.
    if (AActionName == QLatin1String("acOrder"))
        request.GoToProduct = [this](int AProductId) { return GoToProduct(AProductId); };
    run->Execute(request);
}

void TdmManagerActions::RunImportExportProductsWizard(IEntityActionRun& ARun)
{
    try {
        IProductsWindowAccess* products = ProductsWindowAccess();
        TEntityActionRequest request;
        // With the products window closed or not registered, the id list stays as the request was
        // created, and the wizard runs without a choice of products.
        if (products && products->IsOpen())
            request.ProductIdList = products->EditorIdList();
        ARun.Execute(request);
        // Asked again because the window may have been opened or closed while the wizard ran. If
        // Execute throws, both the reload and the publishing below are skipped.
        if (products && products->IsOpen())
            products->Reload();
        PubSubEntityChange()->Publish(kImportExportChanges);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TdmManagerActions.acImportExportProductsWizardExecute"));
    }
}

bool TdmManagerActions::GoToProduct(int AProductId)
{
    // Triggering the action takes the same path as a click, splash included, so a window that is
    // already open is handled by the same opener.
    if (QAction* products = Action(QStringLiteral("acProductSM")))
        products->trigger();
    // Looked up after the trigger, so that access registered while the window opens is found.
    // Without access nothing is located, and the result is still true.
    if (IProductsWindowAccess* access = ProductsWindowAccess())
        access->LocateProduct(AProductId);
    return true;
}

QAction* TdmManagerActions::Action(const QString& AName) const
{
    // Matches the exact object name, case included. An unknown name gives null, which callers with
    // a name from outside the table must check.
    for (QAction* action : FActions) {
        if (action->objectName() == AName)
            return action;
    }
    return nullptr;
}

void TdmManagerActions::AddButtons(TfmMain* AMain)
{
    TRibbonTab* store = AMain->Ribbon()->TabByName(QStringLiteral("tabStore"));
    for (const TEntityCommand& command : kCommands) {
        TRibbonGroup* group = nullptr;
        // qstrcmp returns 0 for equal strings. The older rows leave the loop pass through
        // continue, so they get no ribbon button; without a Window menu they are not placed here
        // at all.
        if (qstrcmp(command.Group, "gtOlderWindows") == 0) {
            // The ribbon places only the newer windows; the older ones are
            // offered from the Window menu.
            if (QMenu* windows = AMain->WindowMenu()) {
                // Created at the first older row and reused for the next ones, so the separator
                // and submenu appear once.
                if (!FOlderWindowsMenu) {
                    windows->addSeparator();
                    FOlderWindowsMenu = windows->addMenu(QStringLiteral("Older Windows"));
                    FOlderWindowsMenu->setObjectName(QStringLiteral("mnuOlderWindows"));
                }
                FOlderWindowsMenu->addAction(Action(QString::fromLatin1(command.Name)));
            }
            continue;
        } else if (qstrcmp(command.Group, "gtInfo") == 0) {
            // Likewise created at the first row that needs it; until then InfoGroup returns null.
            if (!gtInfo) {
                gtInfo = store->AddGroup(QStringLiteral("Info"));
                gtInfo->setObjectName(QStringLiteral("gtInfo"));
            }
            group = gtInfo;
        } else {
            group = AMain->Group(QString::fromLatin1(command.Group));
        }
        const QString image = QString::fromLatin1(command.Image);
        AMain->AddButtonInToolBar(group, Action(QString::fromLatin1(command.Name)), image, image);
    }
}

QString TdmManagerActions::OpeningText(const QObject* ASender)
{
    // The cast gives null for a null sender as well as for another kind of object, and both end at
    // the general wait text.
    if (const auto* action = qobject_cast<const QAction*>(ASender)) {
        QString caption = action->text();
        // The splash text is not a menu caption, so the doubling is undone: "Options && Values"
        // gives Opening "Options & Values"...
        caption.replace(QStringLiteral("&&"), QStringLiteral("&"));
        return kOpening + QStringLiteral(" \"") + caption + QStringLiteral("\"...");
    }
    return kPleaseWait;
}

}  // namespace tb
