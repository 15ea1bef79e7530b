/*
 * Wires the add-ons into the program's windows. RegisterPluginWindows is the entry: it publishes
 * the toolbar service and a set of window callbacks for the add-on host, then queues the start-up
 * step that loads the libraries and arranges their unloading at quit. The main bar and the entity
 * windows build their actions from the manager's command lists, so they show what is loaded at the
 * moment they are built. A click carries the command's id through the rights check and back to the
 * manager, which runs it. Other functions serve the catalogue write-back's progress window and the
 * pictures of the screenshot tour.
 */
#include "plugins/PluginWindows.h"

#include "app/CoreStartup.h"
#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ProgressDual.h"
#include "app/ScreenshotTour.h"
#include "app/UiServices.h"
#include "automation/WindowsTaskDataModule.h"
#include "automation/ui/AddSchedulerTask.h"
#include "catalog/CustomersTb.h"
#include "foundation/IdList.h"
#include "foundation/IntList.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/SharedTexts.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "orders/Orders.h"
#include "platform/ribbon/Ribbon.h"
#include "plugins/AddonTasks.h"
#include "plugins/OCDataContainerController.h"
#include "plugins/PluginHost.h"
#include "plugins/TbPluginManager.h"
#include "plugins/served/CatalogBridge.h"
#include "products/Products.h"
#include "settings/ConfigItem.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"
#include "sources/ui/weblogin/OAuthLogin.h"
#include "ui/ControllerServices.h"
#include "ui/html/BaseHtmlEditor.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>

namespace tb {

namespace {

// Empty or undecodable bytes give a null icon, so the command still gets its button, only without
// a picture.
QIcon PluginIconOf(const QByteArray& AIcon)
{
    QPixmap pixmap;
    if (AIcon.isEmpty() || !pixmap.loadFromData(AIcon, "ICO"))
        return {};
    return QIcon(pixmap);
}

void TellAccessDenied()
{
    if (const auto utils = CommonUtilsMethods())
        utils->ShowStdMessage_1(ExceptionText(EUserAccessDenied()), 0);
}

// Runs an add-on item from a click: the right first, then the run; its
// failure is logged under AMethod and told to the user.
void RunFromClick(const QString& AMethod, const std::function<void()>& ARun)
{
    // Checked at the click because the main bar's actions are created without looking at the
    // right, and because the right may have changed since a toolbar action was last updated.
    if (!AccessGranted(kTaskSchedulerRight)) {
        TellAccessDenied();
        return;
    }
    // Runs inside a Qt slot, and an exception must not travel out through the event loop;
    // std::exception is therefore turned into a log entry and a message here.
    try {
        ARun();
    } catch (const std::exception& E) {
        LogException(E, AMethod);
        if (const auto utils = CommonUtilsMethods())
            utils->ShowStdMessage_1(ExceptionText(E), 0);
    }
}

// The action behind an add-on's button or menu item on an entity window:
// enabled while the right is held and the window can run it.
class TTbPluginAction : public QAction {
public:
    TTbPluginAction(
        const QString& ACaption, QString AId, std::function<bool()> ACanExecute, QObject* AOwner)
        : QAction(ACaption, AOwner), FPluginCommandId(std::move(AId)),
          FOnCanPluginCommandExecute(std::move(ACanExecute))
    {
        // Sets the first enabled state; after this the state changes only when somebody calls
        // Update, as the sub-menu does before it opens.
        Update();
    }
    void Update()
    {
        // A missing predicate counts as "can run", so then the right alone decides.
        setEnabled(AccessGranted(kTaskSchedulerRight)
            && (!FOnCanPluginCommandExecute || FOnCanPluginCommandExecute()));
    }
    QString FPluginCommandId;

private:
    std::function<bool()> FOnCanPluginCommandExecute;
};

class TPluginToolbarService final : public IPluginToolbarService {
public:
    void RegisterPluginToolbar(
        int AFormId, QToolBar* ABar, std::function<bool()> AHasSelection, QMenu* ASubMenu) override
    {
        // The tb:: prefix picks the free function; without it the name would resolve to this
        // method.
        tb::RegisterPluginToolbar(AFormId, ABar, std::move(AHasSelection), ASubMenu);
    }
};

// Handed to the manager as its after-run note. It speaks up only when the current profile is a
// bridge or cloud one; without a current profile it stays silent.
void ShowAfterRunNote()
{
    const TConfigItem* profile = ManagerSettings().CurrentConfigItem();
    if (!profile || !(profile->IsBridge() || profile->IsCloud()))
        return;
    if (const auto utils = CommonUtilsMethods())
        utils->ShowAlertMessage(
            SharedCV(QStringLiteral("cvNoteIfYouMadeSomeChangesUsingAddon")), 10);
}

// Takes the handle of the top-level window around the widget, not of the widget itself; 0 stands
// for no window.
int32_t WindowHandle(const QWidget* AWidget)
{
    return AWidget ? int32_t(AWidget->window()->winId()) : 0;
}

QWidget* AddonMainWindow()
{
    // Goes by the Qt class name and takes the first match, so it needs no knowledge of the
    // concrete main window class.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window->inherits("QMainWindow"))
            return window;
    }
    return nullptr;
}

// The identifiers selected in the open window of the type; empty without one.
QList<qint32> AddonSelectedRecordIds(addon::TillbayDataType AType)
{
    // A window whose controller or editor is not there yet counts as having nothing selected.
    const auto editorIds = [](const TControllerBaseEntity* AController) {
        return AController && AController->Editor()
            ? QList<qint32>(AController->Editor()->IdList().Ids())
            : QList<qint32>();
    };
    // The first window of the matching kind decides, even when its selection is empty; later ones
    // are not looked at. A type without a case here falls through to the empty list.
    for (QWidget* window : QApplication::allWidgets()) {
        switch (AType) {
        case addon::Tb_Products:
        case addon::Tb_MapProducts:
            if (auto* products = qobject_cast<TfmProducts*>(window))
                return editorIds(products->Products());
            break;
        case addon::Tb_Customers:
        case addon::Tb_MapCustomers:
            if (auto* customers = qobject_cast<TfmCustomersTb*>(window))
                return editorIds(customers->Customers());
            break;
        case addon::Tb_Orders:
        case addon::Tb_OrderDetails:
            if (auto* orders = qobject_cast<TfmOrders*>(window))
                return orders->Controller() ? orders->Controller()->GetSelectedIDList()
                                            : QList<qint32>();
            break;
        }
    }
    return {};
}

// The write-back started from the test add-on's button on the "Addons" bar,
// with its progress window kept at its last product for the picture.
QWidget* CatalogWriteBackForTour(TfmMain& AMain)
{
    QAction* command = nullptr;
    // The loop has no break, so with several add-on buttons the last one found is clicked.
    for (QAction* action : AMain.findChildren<QAction*>()) {
        if (action->objectName().startsWith(QStringLiteral("AddonCommand_")))
            command = action;
    }
    if (!command)
        return nullptr;
    // Holds an extra copy of the progress function. The window is deleted with the last copy, so
    // this one keeps it open after the write-back has dropped its own.
    auto kept = std::make_shared<std::function<bool(int)>>();
    TAddonWindowSide side = AddonWindowSide();
    const auto before = side.CatalogWriteBackProgress;
    side.CatalogWriteBackProgress = [kept](int AMax, const QString& ATemplate) {
        *kept = OpenCatalogWriteBackProgress(AMax, ATemplate);
        return *kept;
    };
    // The wrapper must be in place before the click, since the write-back asks the window side for
    // its progress window. The former opener goes back only after the pending write-backs are
    // finished, so those still pass through the wrapper.
    SetAddonWindowSide(side);
    command->trigger();
    FinishPendingCatalogWriteBacks();
    side.CatalogWriteBackProgress = before;
    SetAddonWindowSide(side);
    // Clearing the kept function drops its copy, which lets the progress window go once the
    // picture is taken.
    UndoAfterScreenshot([kept] { *kept = nullptr; });
    QWidget* shown = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (qobject_cast<TfmProgressDual*>(window) && window->isVisible())
            shown = window;
    }
    // Centres the window over the main one: with the main centre at (960, 540) and a window of 400
    // by 120, whose own centre is (199, 59), the corner lands on (761, 481).
    if (shown)
        shown->move(AMain.geometry().center() - shown->rect().center());
    // Lets the move and the repaint take effect before the picture is taken.
    QApplication::processEvents();
    return shown;
}

// What the add-ons' host object tells of the program's windows.
void RegisterAddonWindowSide()
{
    // Shared by the two callbacks below, which outlive this function. The guarded pointers turn
    // null when a window is destroyed while it is disabled.
    auto disabled = std::make_shared<std::vector<QPointer<QWidget>>>();
    TAddonWindowSide side;
    side.FocusedModalFormHandle = [] {
        QWidget* form = QApplication::activeModalWidget();
        if (!form)
            form = QApplication::activeWindow();
        return WindowHandle(form);
    };
    side.MainFormHandle = [] { return WindowHandle(AddonMainWindow()); };
    side.DisableTaskWindows = [disabled] {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // Only windows that were enabled are recorded, so one that was disabled for another
            // reason is not enabled by mistake later. Calls are not counted: after two of these, a
            // single EnableTaskWindows brings everything back.
            if (window->isVisible() && window->isEnabled()) {
                window->setEnabled(false);
                disabled->push_back(window);
            }
        }
    };
    side.EnableTaskWindows = [disabled] {
        // The list is emptied before the loop, so a second call finds nothing to enable.
        for (const QPointer<QWidget>& window : std::exchange(*disabled, {})) {
            if (window)
                window->setEnabled(true);
        }
    };
    side.BringAppToFront = [] {
        if (QWidget* main = AddonMainWindow()) {
            main->raise();
            main->activateWindow();
        }
    };
    side.Confirm = [](const QString& AText) { return ShowConfirmation(AText); };
    side.SelectedRecordCount = [](addon::TillbayDataType AType) {
        return int32_t(AddonSelectedRecordIds(AType).size());
    };
    // The e-mail manager and the web browser.
    side.ShowEmailSettings = [] {
        if (const auto utils = CommonUtilsMethods())
            utils->ShowEmailSettingsTab();
    };
    side.ShowOAuthLogin = [](const QString& ACaption, const QString& AUrl,
                              const std::function<bool(const QString&)>& AOnRedirect) {
        // The callback is captured by reference and must therefore not be used once this call has
        // returned. Its answer decides whether the login window closes.
        ShowOAuthLogin(ACaption, AUrl, [&AOnRedirect](const QString& AAddress, bool& AClose) {
            AClose = AOnRedirect(AAddress);
        });
    };
    side.RunHtmlEditor = [](QString& AHtml, const QStringList& AMacros) {
        return TfmBaseHtmlEditor::RunForString(AHtml, false, &AMacros);
    };
    // Product insert/update and the marketplace product feed.
    side.SelectedProductsIDList = [] {
        TIntList ids;
        ids.append(AddonSelectedRecordIds(addon::Tb_Products));
        return ids.isEmpty() ? QString() : ids.ToStringUnsorded();
    };
    // Export data.
    side.SelectedRecordIds = &AddonSelectedRecordIds;
    // The catalogue bridge and the scheduler support.
    side.CatalogSelectedProductIds = [] { return AddonSelectedRecordIds(addon::Tb_Products); };
    side.CatalogWriteBackProgress = &OpenCatalogWriteBackProgress;
    side.CatalogAddTask = [](const QString& AMethod, const QString& AConfiguration) {
        // The module lives on the stack for as long as the add-task dialog runs.
        TWindowsTaskDataModule module;
        return AddAddonTaskWithDialog(module, AddonMainWindow(), AMethod, AConfiguration);
    };
    SetAddonWindowSide(std::move(side));
}

// The tour's plugins folder (TILLBAY_SCREENSHOT_PLUGINS), so that its
// pictures show an add-on; only while the tour runs.
QString PluginsFolderOfThisRun()
{
    const QString tour = qEnvironmentVariable("TILLBAY_SCREENSHOT_PLUGINS");
    // Both conditions are needed: the variable alone, outside a tour, leaves the program's own
    // folder in use.
    if (!ScreenshotTourFolder().isEmpty() && !tour.isEmpty())
        return tour;
    return ProgramPluginsFolder();
}

// The customers window's "Addons" menu opened under its bar, for the tour.
QWidget* PopUpAddonsMenuForTour(TfmMain& AMain)
{
    QWidget* window = ActiveChildForTour(AMain);
    if (!window)
        return nullptr;
    for (QMenu* menu : window->findChildren<QMenu*>()) {
        // RegisterPluginToolbar hides the menu's action when no command landed in the menu, so a
        // hidden or empty menu means there is nothing to show.
        if (menu->title() == u"Addons" && menu->menuAction()->isVisible()
            && !menu->actions().isEmpty())
            return PopUpMenuForTour(menu, window);
    }
    return nullptr;
}

}  // namespace

void RegisterMainMenuToolbar(TRibbonGroup* ABar)
{
    if (!ABar)
        return;
    // A failure part way is logged and leaves the buttons added so far on the bar.
    try {
        for (const auto& plugin : PluginManager().Plugins()) {
            for (const auto& command : plugin->Commands()) {
                auto* action = new QAction(PluginIconOf(command->FIcon), command->FName, ABar);
                action->setObjectName(QStringLiteral("AddonCommand_") + command->FId);
                action->setToolTip(
                    command->FDescription.isEmpty() ? command->FName : command->FDescription);
                // The id is captured by value and looked up again at the click, so the button
                // holds no pointer to a command that may be gone after an unload.
                const QString id = command->FId;
                QObject::connect(action, &QAction::triggered, ABar, [id] {
                    RunFromClick(QStringLiteral("TTbPluginManager.PluginCommandExecute"),
                        [&id] { PluginManager().PluginCommandExecute(id); });
                });
                TRibbonItem* item = ABar->AddLargeButton(action);
                // Found by name as the program's own buttons are (the tour clicks it).
                item->setObjectName(QStringLiteral("BarButton_") + action->objectName());
                item->SetDescription(id);
                item->SetTag(4);
            }
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TTbPluginManager.RegisterMainMenuToolbar"));
    }
}

void RegisterPluginToolbar(
    int AFormId, QToolBar* ABar, std::function<bool()> ACanExecute, QMenu* ASubMenu)
{
    try {
        // Hidden first and shown again by the first command that lands in it, so a window without
        // matching add-ons has no empty "Addons" menu.
        if (ASubMenu)
            ASubMenu->menuAction()->setVisible(false);
        // The owner deletes the actions and bounds their connections: the bar if there is one,
        // else the sub-menu. Without either there is no place for a command.
        QObject* owner = ABar ? static_cast<QObject*>(ABar) : ASubMenu;
        if (!owner)
            return;
        bool groupStarted = false;
        for (const auto& plugin : PluginManager().Plugins()) {
            for (const auto& command : plugin->ToolbarCommands()) {
                if (command->FDestinationId != AFormId)
                    continue;
                // ACanExecute is copied, not moved, because every matching command needs its own.
                auto* action =
                    new TTbPluginAction(command->FName, command->FId, ACanExecute, owner);
                action->setObjectName(QStringLiteral("AddonToolbarCommand_") + command->FId);
                action->setIcon(PluginIconOf(command->FIcon));
                action->setToolTip(
                    command->FDescription.isEmpty() ? command->FName : command->FDescription);
                const QString id = command->FId;
                QObject::connect(action, &QAction::triggered, owner, [id] {
                    RunFromClick(QStringLiteral("TTbPluginManager.PluginToolbarCommandExecute"),
                        [&id] { PluginManager().PluginToolbarCommandExecute(id); });
                });
                // A command meant for the sub-menu goes to the bar when the window has no
                // sub-menu.
                if (command->FAddToSubMenu && ASubMenu) {
                    ASubMenu->addAction(action);
                    ASubMenu->menuAction()->setVisible(true);
                    QPointer<TTbPluginAction> guarded = action;
                    // The selection and the right can change between two openings, so the enabled
                    // state is worked out afresh just before the menu shows.
                    QObject::connect(ASubMenu, &QMenu::aboutToShow, action, [guarded] {
                        if (guarded)
                            guarded->Update();
                    });
                } else if (ABar) {
                    // One separator sets the add-ons apart from the window's own buttons, and only
                    // when a command really follows it.
                    if (!groupStarted)
                        ABar->addSeparator();
                    groupStarted = true;
                    ABar->addAction(action);
                }
            }
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TTbPluginManager.RegisterPluginToolbar"));
    }
}

void RegisterPluginWindows(TUiServices& /*AUi*/)
{
    // Static because the registry keeps only its address, which must stay valid after this
    // function returns.
    static TPluginToolbarService service;
    SetPluginToolbarService(&service);
    // Set before the start-up step is queued, because a library may call the host as soon as its
    // initializer runs.
    RegisterAddonWindowSide();
    // Add-ons reach the program's one data-container controller.
    RegisterDataContainerController();
    // The scheduled tasks run the add-ons' tasks, and the add-task dialog
    // lists them; the start-up step below loads them.
    RegisterAddonTaskExecution(false);
    TTbPluginManager& manager = PluginManager();
    manager.SetAfterRunNote(&ShowAfterRunNote);
    manager.SetRefusalNotice([](const QString& AText) {
        if (const auto utils = CommonUtilsMethods())
            utils->ShowAlertMessage(AText, 10);
    });
    AddStartupStep([] {
        PluginManager().LoadPlugins(PluginsFolderOfThisRun());
        // The libraries go (FinalizePlugin first) while the program still runs.
        QObject::connect(
            qApp, &QCoreApplication::aboutToQuit, qApp, [] { PluginManager().UnloadPlugins(); });
    });
    // Only the function is handed over here; the bar is built when the main window calls it.
    TfmMain::SetAddonsBarBuilder(&RegisterMainMenuToolbar);
    // The "Addons" tab of the tour shows the bar with the add-on's button.
    AddScreenshotCommandStep(QStringLiteral("customers-addons-menu"),
        QStringLiteral("acCustomerSM"), PopUpAddonsMenuForTour);
    AddScreenshotStep(QStringLiteral("catalog-write-back-progress"), CatalogWriteBackForTour);
}

std::function<bool(int APosition)> OpenCatalogWriteBackProgress(int AMax, const QString& ATemplate)
{
    // A guarded pointer, since the window can be destroyed from elsewhere while the function is
    // still held. If none could be created the result is an empty function, so callers must test
    // it before calling.
    QPointer<TfmProgressDual> created = TfmProgressDual::CreateForm_1Progress(QString());
    if (!created)
        return {};
    created->UpdateTimeout = 200;
    created->StartFirstProcess(AMax, 0, ATemplate);
    // The window goes with the last copy of the function.
    const std::shared_ptr<QPointer<TfmProgressDual>> window(
        new QPointer<TfmProgressDual>(created), [](QPointer<TfmProgressDual>* AWindow) {
            delete AWindow->data();
            delete AWindow;
        });
    // The shared holder travels in each copy of the function. A window that is already gone
    // answers false, just as a pressed Cancel does, so the caller stops in both cases.
    return [window, ATemplate](int APosition) {
        TfmProgressDual* progress = window->data();
        if (!progress)
            return false;
        progress->ChangeProgressFirst(APosition, ATemplate);
        return !progress->CancelButtonPressed();
    };
}

bool AddAddonTaskWithDialog(TWindowsTaskDataModule& AModule, QWidget* AParent,
    const QString& AMethod, const QString& AConfiguration)
{
    return AddNewTask(AModule, AParent, AMethod, AConfiguration);
}

}  // namespace tb
