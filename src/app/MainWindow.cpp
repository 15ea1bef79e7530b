// The main window's structure: ribbon tabs and groups, quick-access bar,
// application menu, status panels and tray icon; its show, close and lock.
// The commands are in MainWindowCommands.cpp, the status display in
// MainWindowStatus.cpp.
#include "app/MainWindow.h"

#include "app/AnalyticTracker.h"
#include "app/CheckForNewVersion.h"
#include "app/CommandGlyph.h"
#include "app/ComponentUtils.h"
#include "app/Constants.h"
#include "app/ControlsData.h"
#include "app/CoreDialogs.h"
#include "app/ExceptionHandler.h"
#include "app/FTPTaskManagerHook.h"
#include "app/FormPlacement.h"
#include "app/FrameLocalization.h"
#include "app/HTMLMessageDialog.h"
#include "app/KqHintPanel.h"
#include "app/LocalizationManager.h"
#include "app/MainCommands.h"
#include "app/MainWindowTexts.h"
#include "app/ManagerActions.h"
#include "app/MessageDialogs.h"
#include "app/MsgDlgBtnEx.h"
#include "app/OcRibbonController.h"
#include "app/RecentActions.h"
#include "app/ReconnectHandlers.h"
#include "app/ScreenshotTour.h"
#include "app/SharedIcons.h"
#include "app/StartPageManager.h"
#include "app/StoreList.h"
#include "app/TbCore.h"
#include "app/UiServices.h"
#include "app/VoteForFeature.h"
#include "db/BridgeController.h"
#include "foundation/Exception.h"
#include "foundation/KqThread.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "model/ConnectionWizardHook.h"
#include "model/OCConnectionInfo.h"
#include "platform/ribbon/Ribbon.h"
#include "platform/ribbon/RibbonApplicationMenu.h"
#include "platform/ribbon/RibbonGlyph.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QSettings>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtGui/QCloseEvent>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>
#include <QtWidgets/QApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QStatusBar>
#include <QtWidgets/QSystemTrayIcon>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

// Keeps the function in a local static made on first use, so a module can register before the main
// window exists and in any order of static initialisation. The three accessors below work the same
// way.
std::function<int()>& UploadCounter()
{
    static std::function<int()> counter;
    return counter;
}

std::function<void(QWidget*)>& WindowPreparer()
{
    static std::function<void(QWidget*)> preparer;
    return preparer;
}

std::vector<std::function<void(TfmMain&)>>& FirstShownHandlers()
{
    static std::vector<std::function<void(TfmMain&)>> handlers;
    return handlers;
}

std::function<void(TRibbonGroup*)>& AddonsBarBuilder()
{
    static std::function<void(TRibbonGroup*)> builder;
    return builder;
}

// "Customers && Orders" shows one "&" on a group caption, as on a button;
// a single "&" marks an accelerator and does not show.
QString GroupCaption(const QString& AText)
{
    QString text = AText;
    // Pairs are parked as character 1 while the single ampersands are removed, then come back as
    // one: "Customers && Orders" becomes "Customers & Orders", and "PHP MySQL &Bridge" becomes
    // "PHP MySQL Bridge". Without the parking both kinds would vanish.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(u'&');
    return text.replace(QChar(1), u'&');
}

// The colour of a picture from its name, so that related commands look alike.
QColor GlyphColor(const QString& AImageName)
{
    static const QList<std::pair<QString, QColor>> colors = {
        {QStringLiteral("product"), QColor(0x2e, 0x7d, 0x32)},
        {QStringLiteral("customer"), QColor(0x6a, 0x1b, 0x9a)},
        {QStringLiteral("order"), QColor(0xad, 0x14, 0x57)},
        {QStringLiteral("POS"), QColor(0xad, 0x14, 0x57)},
        {QStringLiteral("sql"), QColor(0x15, 0x65, 0xc0)},
        {QStringLiteral("raw_table"), QColor(0x15, 0x65, 0xc0)},
        {QStringLiteral("report"), QColor(0x00, 0x83, 0x8f)},
        {QStringLiteral("backup"), QColor(0x5d, 0x40, 0x37)},
        {QStringLiteral("get"), QColor(0xef, 0x6c, 0x00)},
        {QStringLiteral("post"), QColor(0xef, 0x6c, 0x00)},
        {QStringLiteral("batch"), QColor(0xef, 0x6c, 0x00)},
        {QStringLiteral("clear"), QColor(0xc6, 0x28, 0x28)},
        {QStringLiteral("log"), QColor(0x54, 0x6e, 0x7a)},
        {QStringLiteral("scheduled"), QColor(0x45, 0x5a, 0x64)},
        {QStringLiteral("ftp"), QColor(0x00, 0x79, 0x6b)},
    };
    // The first part found wins, so the order of the list matters: a picture named
    // "customer_orders" would take the "customer" colour, not the "order" one. A name that
    // contains none of the parts, such as "si_switchconnection", gets the default below.
    for (const auto& [part, color] : colors) {
        if (AImageName.contains(part, Qt::CaseInsensitive))
            return color;
    }
    return QColor(0x37, 0x5a, 0x8c);
}

}  // namespace

// Takes the initials of the first two words that begin with a letter or digit; blanks, slashes and
// round brackets separate words. "Backup && Restore" gives "BR", a single word gives one letter,
// and a caption without such a word gives an empty string.
QString GlyphLetters(const QString& ACaption)
{
    QString text = ACaption;
    text.remove(u'&');
    const QStringList words =
        text.split(QRegularExpression(QStringLiteral("[\\s/()]+")), Qt::SkipEmptyParts);
    QString letters;
    for (const QString& word : words) {
        if (letters.size() == 2)
            break;
        if (word.front().isLetterOrNumber())
            letters += word.front().toUpper();
    }
    return letters;
}

QIcon CommandGlyph(const QString& ACaption, const QString& AImageName)
{
    // The shared picture of that name; the lettered tile only where none fits.
    if (const QIcon icon = SharedIcon(AImageName); !icon.isNull())
        return icon;
    return RibbonGlyph(GlyphLetters(ACaption), GlyphColor(AImageName));
}

// Builds the window in order of dependency. The actions come first, since the ribbon, menus,
// status bar and tray look them up by name. The ribbon comes before the quick-access bar and the
// application menu, which live in it; the quick-access bar also reuses the connection menu made by
// CreateRibbon. Work that has to wait until the window is on screen is left to showEvent.
TfmMain::TfmMain(TUiServices& AUi, TTbCore* ACore, QWidget* AParent)
    : QMainWindow(AParent), FUi(AUi), FCore(ACore), FWizardStartDelayMs(WizardDelayMs(1000)),
      FWizardReconnectDelayMs(WizardDelayMs(500))
{
    setObjectName(QStringLiteral("fmMain"));
    // The main window of its context: child windows open in it.
    FUi.WindowOpened(this);
    setWindowTitle(Constants().GetDisplayProjectName());
    FMdiArea = new QMdiArea(this);
    FMdiArea->setObjectName(QStringLiteral("MDIClient"));
    FMdiArea->setBackground(TdmControlsData::Instance()
            ? TdmControlsData::Instance()->EmptyAreaColor()
            : QColor(0xe8, 0xec, 0xf1));
    setCentralWidget(FMdiArea);
    // Publishes the area process-wide, which is how helpers such as TLockUnlock reach it through
    // MainMdiArea; the destructor withdraws it.
    SetMainMdiArea(FMdiArea);
    resize(1180, 760);

    CreateActions();
    CreateRibbon();
    CreateQuickAccess();
    CreateApplicationMenu();
    CreateStatusBar();
    CreateTray();
    WireCommands();
    if (TTbDockingManager* docking = TTbDockingManager::Instance())
        docking->SetRestoreDefaultLayoutButtonOwner(this);

    // The two timers are only set up here. The upload timer starts at the first show, and
    // closeEvent stops both.
    FUpdateFtpUpload = new QTimer(this);
    FUpdateFtpUpload->setInterval(1000);
    connect(FUpdateFtpUpload, &QTimer::timeout, this, &TfmMain::RefreshUploadIndicator);
    FUpdateBatchData = new QTimer(this);
    FUpdateBatchData->setInterval(20000);
    connect(FUpdateBatchData, &QTimer::timeout, this, &TfmMain::RefreshBatchIndicator);

    // The shop's entity commands are placed by their own module.
    FManagerActions = new TdmManagerActions(this);

    TReconnectHandlers::Register(this, &TfmMain::RefreshConnectionStatus);
    // A desktop session that ends closes the window without questions, as a
    // scheduled task's end does.
    connect(qApp, &QGuiApplication::commitDataRequest, this, [this] {
        // Queued, so the close runs from the event loop after the session signal has been handled,
        // not inside it.
        QMetaObject::invokeMethod(this, &TfmMain::CloseWithoutQuestions, Qt::QueuedConnection);
    });
    RefreshConnectionStatus();
    // Comes after the ribbon and its tabs exist: a stored tab replaces the store tab selected by
    // CreateRibbon, and a stored geometry replaces the 1180 by 760 default.
    RestorePlacement();
    if (const auto& prepare = WindowPreparer())
        prepare(this);
    // Exceptions that reach the event loop go to this window's handler.
    new TExceptionHandler(this);
    // The usage statistics' start hit carries the monitor and window sizes.
    SetAnalyticsDisplaySizes([window = QPointer<TfmMain>(this)](QSize& AScreen, QSize& AViewport) {
        // The callback can outlive the window. The QPointer is null then, and false tells the
        // caller that the sizes were not filled in.
        if (!window)
            return false;
        const QScreen* screen = window->screen();
        if (!screen)
            return false;
        AScreen = screen->geometry().size();
        AViewport = window->size();
        return true;
    });
}

TfmMain::~TfmMain()
{
    // The children go after this destructor; what they signal on their way
    // out must not reach the half-destroyed window.
    FMdiArea->disconnect(this);
    FRibbon->disconnect(this);
    try {
        // The download button lives in this window's ribbon.
        TCheckForNewVersion::Finallize();
        // Both objects were built on the ribbon or its application menu. Those are child widgets
        // and still alive here, as the base class deletes them only after this body.
        FRibbonController.reset();
        FRecentActions.reset();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmMain.FormDestroy()"));
    }
    TReconnectHandlers::Unregister(this, &TfmMain::RefreshConnectionStatus);
    // Cleared only while it still names this window, so another main window that has taken over
    // the button keeps it; the MDI area below follows the same rule.
    if (TTbDockingManager* docking = TTbDockingManager::Instance();
        docking && docking->RestoreDefaultLayoutButtonOwner() == this)
        docking->SetRestoreDefaultLayoutButtonOwner(nullptr);
    if (MainMdiArea() == FMdiArea)
        SetMainMdiArea(nullptr);
}

// A core given to the constructor wins over the process-wide one. Both can be null, so callers
// test the result before using it.
TTbCore* TfmMain::Core() const
{
    return FCore ? FCore : TbCore();
}

// An unknown name yields null. The methods that build the window use the result directly, so the
// names they pass must already be in FActions.
QAction* TfmMain::Action(const QString& AName) const
{
    return FActions.value(AName);
}

QList<QWidget*> TfmMain::StatusPanels() const
{
    return {FConnectionPanel, FRestoreLayoutPanel, FBridgeButton, FSamplePanel, FUploadButton};
}

// Lays out the fixed tabs and groups, then the skin and language choosers. Each group is entered
// in FGroups under its object name, so that code running later can find it and add to it;
// "gtCatalog" and "gtCustomersAndOrders", for example, get no buttons here. Tabs are found again
// by name too, so renaming one breaks TabByName and the stored placement.
void TfmMain::CreateRibbon()
{
    FRibbon = new TRibbon(this);
    setMenuWidget(FRibbon);
    auto group = [this](TRibbonTab* ATab, const QString& AName, const QString& ACaption) {
        TRibbonGroup* result = ATab->AddGroup(GroupCaption(ACaption));
        result->setObjectName(AName);
        FGroups.insert(AName, result);
        return result;
    };
    // Both picture names stay empty, so an action that already has an icon keeps it and one
    // without gets its picture from CommandGlyph.
    auto large = [this](TRibbonGroup* AGroup, const QString& AAction) {
        return AddButtonInToolBar(AGroup, Action(AAction), {}, {});
    };
    auto small = [this](TRibbonGroup* AGroup, const QString& AAction) {
        TRibbonItem* item = AGroup->AddSmallButton(Action(AAction));
        item->setObjectName(QStringLiteral("BarButton_") + AAction);
        return item;
    };

    TRibbonTab* favorites =
        FRibbon->AddTab(QStringLiteral("tabFavorites"), QStringLiteral("Favorites"));
    TRibbonGroup* favoritesGroup =
        group(favorites, QStringLiteral("gtFavorites"), QStringLiteral("Favorites"));
    favoritesGroup->AddLabel(kFavoritesLabel)
        ->setObjectName(QStringLiteral("biRibbonFavoritesLabel"));

    TRibbonTab* store = FRibbon->AddTab(QStringLiteral("tabStore"), QStringLiteral("Store"));
    group(store, QStringLiteral("gtCatalog"), QStringLiteral("Catalog"));
    group(store, QStringLiteral("gtCustomersAndOrders"), QStringLiteral("Customers && Orders"));

    TRibbonTab* reports = FRibbon->AddTab(QStringLiteral("tabReports"), QStringLiteral("Reports"));
    large(group(reports, QStringLiteral("gtReports"), QStringLiteral("Reports")),
        QStringLiteral("acShowCustomReports"));

    TRibbonTab* tools = FRibbon->AddTab(QStringLiteral("tabTools"), QStringLiteral("Tools"));
    TRibbonGroup* backupRestore =
        group(tools, QStringLiteral("gtBackupRestore"), QStringLiteral("Backup && Restore"));
    large(backupRestore, QStringLiteral("acRunBackupRestoreWizard"));
    large(backupRestore, QStringLiteral("acAutomatedBackup"));
    TRibbonGroup* advanced =
        group(tools, QStringLiteral("gtAdvancedTools"), QStringLiteral("Advanced Tools"));
    for (const char* name : {"acShowCustomSQL", "acShowRawTableEditor", "acShowFTPTasksQueue",
             "acShowEmailTemplates", "acShowEmailTasksQueue"})
        large(advanced, QString::fromLatin1(name));
    TRibbonGroup* bridge =
        group(tools, QStringLiteral("gtPhpMySqlBridge"), QStringLiteral("PHP MySQL &Bridge"));
    large(bridge, QStringLiteral("acGetDataFromWeb"));
    large(bridge, QStringLiteral("acPostChangesToWeb"));
    bridge->BeginColumn();
    small(bridge, QStringLiteral("acShowPendingData"));
    small(bridge, QStringLiteral("acClearPendingData"));
    TRibbonGroup* logs = group(tools, QStringLiteral("gtLog"), QStringLiteral("Logs"));
    small(logs, QStringLiteral("acOpenLogFile"));
    small(logs, QStringLiteral("acOpenSqlLogFile"));

    TRibbonTab* addons = FRibbon->AddTab(QStringLiteral("tabAddons"), QStringLiteral("Addons"));
    TRibbonGroup* tasks =
        group(addons, QStringLiteral("gtTaskScheduler"), QStringLiteral("Scheduled Tasks"));
    for (const char* name :
        {"acShowTaskSchedulerManager", "acShowTaskSchedulerWindows", "acShowActiveSheduledTasks"})
        large(tasks, QString::fromLatin1(name));
    group(addons, QStringLiteral("gtAddons"), QStringLiteral("Addons"));

    TRibbonTab* settings =
        FRibbon->AddTab(QStringLiteral("tabSettings"), QStringLiteral("Settings"));
    TRibbonGroup* preferences =
        group(settings, QStringLiteral("gtPreferences"), QStringLiteral("Preferences"));
    large(preferences, QStringLiteral("acShowConnectionWizard"));
    large(preferences, QStringLiteral("acShowPreferences"));
    TRibbonGroup* quick =
        group(settings, QStringLiteral("gtSettings"), QStringLiteral("Quick Settings"));
    large(quick, QStringLiteral("acRestoreDefaultLayout"));
    large(quick, QStringLiteral("acReconnect"));
    FSwitchMenu = new QMenu(QStringLiteral("Switch Connection"), this);
    FSwitchMenu->setObjectName(QStringLiteral("SwitchConnectionMenu"));
    connect(FSwitchMenu, &QMenu::aboutToShow, this, &TfmMain::RebuildSwitchConnectionMenu);
    auto* switchAction = new QAction(QStringLiteral("Switch Connection"), this);
    switchAction->setObjectName(QStringLiteral("dxBarSubItem6"));
    switchAction->setIcon(
        CommandGlyph(switchAction->text(), QStringLiteral("si_switchconnection")));
    quick->AddDropDown(switchAction, FSwitchMenu, true)
        ->setObjectName(QStringLiteral("bsiSwitchConnection"));
    // The skins: one choice per skin, the current one checked.
    auto* skins = new QActionGroup(nullptr);
    if (TdmControlsData* controls = TdmControlsData::Instance())
        controls->FillSkinsMenu(skins, {});
    else
        skins->addAction(QStringLiteral("Default"))->setChecked(true);
    TRibbonItem* gallery = quick->AddGallery(QStringLiteral("Skins"), skins, 2);
    gallery->setObjectName(QStringLiteral("SkinChooser"));
    gallery->setIcon(CommandGlyph(QStringLiteral("Skins"), QStringLiteral("si_skins")));
    // The interface languages: one checked choice per language file and the
    // built-in one; the caption names the current language.
    FLanguageMenu = new QMenu(this);
    FLanguageMenu->setObjectName(QStringLiteral("ApplicationLanguageMenu"));
    auto* languageAction = new QAction(this);
    languageAction->setObjectName(QStringLiteral("bsiApplicationLanguage"));
    languageAction->setIcon(CommandGlyph(QStringLiteral("EN"), QStringLiteral("si_flags")));
    TTbLocalizationManager& languages = LocalizationManager();
    // Position i in the names is the index that SetCurrentLangIndex takes, so entries must not be
    // sorted or filtered here. The menu is emptied first, which lets the function run any number
    // of times without doubling entries.
    const auto rebuild = [this, &languages](QObject*) {
        FLanguageMenu->clear();
        QStringList names;
        languages.FillLanguagesList(names);
        for (int i = 0; i < names.size(); ++i) {
            QAction* choice = FLanguageMenu->addAction(names[i]);
            choice->setCheckable(true);
            choice->setChecked(i == languages.GetCurrentLangIndex());
            connect(choice, &QAction::triggered, this,
                [i] { LocalizationManager().SetCurrentLangIndex(i); });
        }
    };
    // Makes two lines, the translated label and below it the current language's name. Both depend
    // on the chosen language, so this runs after Initialize and again on each change.
    const auto caption = [languageAction, &languages](QObject* ASender) {
        languageAction->setText(LangText(QStringLiteral("cvApplicationLanguage"),
                                    QStringLiteral("Application Language"))
            + u'\n' + languages.GetCurrentLangName());
        Q_UNUSED(ASender);
    };
    // A changed list needs only a new menu. A changed language moves the check mark and renames
    // the button as well, hence its two subscriptions.
    languages.LangListChangedNotif().AddEvent(TNotifyEvent::FromFunction(this, rebuild));
    languages.CurrLangChangedNotif().AddEvent(TNotifyEvent::FromFunction(this, rebuild));
    languages.CurrLangChangedNotif().AddEvent(TNotifyEvent::FromFunction(this, caption));
    // "Other languages..." opens the page of installed and offered languages.
    languages.OnShowOtherLanguages = [window = QPointer<TfmMain>(this)] {
        if (window)
            TfmDialogBase::Execute<TfmLocalization>(window.data());
    };
    // The callback above is set before the first rebuild, because FillLanguagesList adds its last
    // entry only when it exists. The two direct calls below fill the menu and the caption even if
    // Initialize sends no notification.
    languages.Initialize();
    rebuild(nullptr);
    caption(nullptr);
    quick->AddDropDown(languageAction, FLanguageMenu, true)
        ->setObjectName(QStringLiteral("bsiLanguages"));

    // The shop's commands come first; a later start shows the tab of the last.
    FRibbon->SetCurrentTab(store);
}

void TfmMain::CreateQuickAccess()
{
    FUserAccessMenu = new QMenu(QStringLiteral("User Access"), this);
    FUserAccessMenu->setObjectName(QStringLiteral("UserAccessMenu"));
    FUserAccessItem = new QAction(QStringLiteral("User Access"), this);
    FUserAccessItem->setObjectName(QStringLiteral("bsiUserAccess"));
    // Filled by the users and rights subsystem; until it is there the menu
    // would be empty, so it does not show.
    FUserAccessItem->setVisible(false);
    // SetUserAccessEnabled disables the Window and Help menus but leaves this one enabled while
    // the window is locked.
    FRibbon->AddQuickAccessItem(FUserAccessItem, FUserAccessMenu);

    auto* switchAction = new QAction(QStringLiteral("Switch Connection"), this);
    switchAction->setIcon(
        CommandGlyph(switchAction->text(), QStringLiteral("si_switchconnection")));
    // This is the same menu object as in the ribbon's "Quick Settings" group, so one rebuild on
    // opening serves both places.
    FRibbon->AddQuickAccessItem(switchAction, FSwitchMenu);

    FWindowMenu = new QMenu(QStringLiteral("&Window"), this);
    for (const char* name : {"wthTileHorizontal", "wtvTileVertical", "wmaMinimizeAll", "wcCascade"})
        FWindowMenu->addAction(Action(QString::fromLatin1(name)));
    FWindowMenu->addSeparator();
    FWindowMenu->addAction(Action(QStringLiteral("acShowHideRibbon")));
    FWindowMenu->addAction(Action(QStringLiteral("acRestoreDefaultLayout")));
    FWindowMenu->addSeparator();
    FWindowMenu->addAction(Action(QStringLiteral("acCloseActiveChildWindow")));
    connect(FWindowMenu, &QMenu::aboutToShow, this, &TfmMain::RebuildWindowMenu);
    auto* window = new QAction(QStringLiteral("&Window"), this);
    window->setObjectName(QStringLiteral("bsiWindow"));
    FRibbon->AddQuickAccessItem(window, FWindowMenu);

    FHelpMenu = new QMenu(QStringLiteral("&Help"), this);
    FHelpMenu->addAction(Action(QStringLiteral("acGotoHelpPage")));
    FContextHelpItem = Action(QStringLiteral("acGotoContextHelpPage"));
    FHelpMenu->addAction(FContextHelpItem);
    FHelpMenu->addAction(Action(QStringLiteral("acGotoFAQPage")));
    FHelpMenu->addAction(Action(QStringLiteral("acGotoSupportForum")));
    FHelpMenu->addSeparator();
    FHelpMenu->addAction(Action(QStringLiteral("acReportProblem")));
    FHelpMenu->addAction(Action(QStringLiteral("acUsageStatistics")));
    FHelpMenu->addSeparator();
    FHelpMenu->addAction(Action(QStringLiteral("acShowAbout")));
    connect(FHelpMenu, &QMenu::aboutToShow, this, &TfmMain::UpdateHelpMenu);
    auto* help = new QAction(QStringLiteral("&Help"), this);
    help->setObjectName(QStringLiteral("bsiHelp"));
    FRibbon->AddQuickAccessItem(help, FHelpMenu);

    FRibbon->AddQuickAccessItem(Action(QStringLiteral("acGotoFaceBookPage")))
        ->setToolButtonStyle(Qt::ToolButtonIconOnly);
    FRibbon->AddQuickAccessItem(Action(QStringLiteral("acGotoTwitterPage")))
        ->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // The update check puts its download button here when a newer version exists.
    FNewVersionContainer = FRibbon->AddQuickAccessContainer(QStringLiteral("bcciNewVersion"));
    FRibbon->AddQuickAccessItem(Action(QStringLiteral("acMoreSoftware")));
}

void TfmMain::CreateApplicationMenu()
{
    TRibbonApplicationMenu* menu = FRibbon->ApplicationMenu();
    AddBarApplicationMenuButton(Action(QStringLiteral("acShowPreferences")),
        QStringLiteral("Change the program's settings"), false);
    AddBarApplicationMenuButton(Action(QStringLiteral("acShowConnectionWizard")),
        QStringLiteral("Set up the connection to your store"), false);
    AddBarApplicationMenuButton(Action(QStringLiteral("acRunBackupRestoreWizard")),
        QStringLiteral("Database Backup and Restore"), true);
    menu->AddFooterButton(Action(QStringLiteral("acClearRecentActions")));
    menu->AddFooterButton(Action(QStringLiteral("acExit")));
    menu->SetSidePaneHeader(QStringLiteral("Most Favorite Actions"));
}

// ALargeImageName counts only for an action without an icon, while a given AImageResName replaces
// even an existing one. The icon is set on the action itself, so its other buttons and menu
// entries change with it. The item is named after the action, for instance
// "BarButton_acReconnect".
TRibbonItem* TfmMain::AddButtonInToolBar(TRibbonGroup* ABar, QAction* AAction,
    const QString& ALargeImageName, const QString& AImageResName)
{
    if (AAction->icon().isNull() || !AImageResName.isEmpty())
        AAction->setIcon(CommandGlyph(
            AAction->text(), AImageResName.isEmpty() ? ALargeImageName : AImageResName));
    TRibbonItem* item = ABar->AddLargeButton(AAction);
    item->setObjectName(QStringLiteral("BarButton_") + AAction->objectName());
    return item;
}

QToolButton* TfmMain::AddBarApplicationMenuButton(
    QAction* AAction, const QString& ADescription, bool ABeginGroup)
{
    QToolButton* button = FRibbon->ApplicationMenu()->AddItem(AAction, ADescription, ABeginGroup);
    button->setObjectName(QStringLiteral("BarApplicationMenuButton_") + AAction->objectName());
    return button;
}

void TfmMain::InitRecentActions()
{
    FRecentActions = std::make_unique<TRecentActions>(FWatched, FRibbon->ApplicationMenu(), 10);
}

// Runs at the first show, after the add-on buttons have been built. It hands the controller the
// groups made by CreateRibbon, adds the store links, and only then restores the favourites, so
// that a stored favourite can refer to a button that already exists.
void TfmMain::CreateRibbonController()
{
    // Asks for the connection at each call instead of keeping a pointer, so a replaced or closed
    // connection is noticed; without an open one the list is empty.
    auto loader = [this]() -> QList<TStoreRow> {
        IMainConnection* connection = Core() ? Core()->GetMainConnection() : nullptr;
        if (!connection || !connection->Connected())
            return {};
        return LoadStores(*connection);
    };
    FRibbonController = std::make_unique<TOcRibbonController>(FRibbon, FUi.Questions(), loader);
    FRibbonController->InitFavorites(Group(QStringLiteral("gtFavorites")),
        Group(QStringLiteral("gtAddons")),
        [this](const QString& ATable) { OpenTableFavorite(ATable); });
    FRibbonController->InitApplicatinButton();
    // The store and its administration, one click away beside the shop's windows.
    TRibbonTab* store = FRibbon->TabByName(QStringLiteral("tabStore"));
    TRibbonGroup* links = store->AddGroup(QStringLiteral("Links"));
    links->setObjectName(QStringLiteral("gtLinks"));
    FGroups.insert(links->objectName(), links);
    auto* linkMenu = new QMenu(this);
    linkMenu->setObjectName(QStringLiteral("pmLinks"));
    QAction* addLink = Action(QStringLiteral("acAddLinkToFavorites"));
    linkMenu->addAction(addLink);
    // Whether the command applies is decided each time the menu opens. The test covers the time
    // after the destructor has released the controller, when the menu, a child of the window,
    // still exists.
    connect(linkMenu, &QMenu::aboutToShow, this, [this, addLink] {
        if (FRibbonController)
            addLink->setEnabled(FRibbonController->AddToFavoritesEnabled());
    });
    FRibbonController->InitLinks(links, linkMenu);
    FRibbonController->AddItemLink(Action(QStringLiteral("acOpenStore")));
    FRibbonController->AddItemLink(Action(QStringLiteral("acOpenStoreAdmin")));
    FRibbonController->RestoreFavorites();
    FRibbonController->ShowHideFavoritesControls();
    // The controller is the receiver, so the connection ends with it and the action cannot call
    // into a deleted object.
    connect(addLink, &QAction::triggered, FRibbonController.get(),
        &TRibbonController::acAddFavoritExecute);
    FVoteForFeature = TVoteForFeature::AddRibbonButton(*FRibbonController);
    LocalizationManager().CurrLangChangedNotif().AddEvent(
        TNotifyEvent::FromFunction(this, [this](QObject*) {
            if (FVoteForFeature)
                FVoteForFeature->OnLangChanged();
        }));
}

// The opener is looked up at the click, so one registered after the favourites were built still
// works. TableOpener returns a copy, which stays valid during the call even if the registration
// changes.
void TfmMain::OpenTableFavorite(const QString& ATableName)
{
    // The raw table editor opens on the table once it exists.
    if (const TTableOpener open = FUi.Commands().TableOpener())
        open(ATableName);
    else
        ShowMessageInformation(kNotAvailableYet);
}

// The object name has to be set beforehand, since it is the key that Action looks up. A second
// action with the same name replaces the first in that lookup, while FWatched keeps both.
void TfmMain::AddAdditionalActions(const QList<QAction*>& AActions)
{
    for (QAction* action : AActions) {
        FActions.insert(action->objectName(), action);
        FWatched.append(action);
    }
}

// Panels appear from left to right in the order they are added. Only the sample-database panel has
// a stretch factor, so it takes the spare width. The upload button is a permanent widget, which Qt
// keeps at the right end and does not cover with temporary messages.
void TfmMain::CreateStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("stbMain"));
    bar->setSizeGripEnabled(false);

    FConnectionPanel = new QLabel(bar);
    FConnectionPanel->setObjectName(QStringLiteral("stbMainPanel0"));
    FConnectionPanel->setFixedWidth(400);
    bar->addWidget(FConnectionPanel);

    FRestoreLayoutPanel = new QWidget(bar);
    FRestoreLayoutPanel->setObjectName(QStringLiteral("stbRestoreDefaultLayoutContainer"));
    FRestoreLayoutPanel->setFixedWidth(150);
    auto* restoreRow = new QHBoxLayout(FRestoreLayoutPanel);
    restoreRow->setContentsMargins(0, 0, 0, 0);
    FRestoreLayoutButton = new QToolButton(FRestoreLayoutPanel);
    FRestoreLayoutButton->setObjectName(QStringLiteral("btnRestoreDefaultLayout"));
    FRestoreLayoutButton->setText(QStringLiteral("Restore Default Layout"));
    FRestoreLayoutButton->setAutoRaise(true);
    restoreRow->addWidget(FRestoreLayoutButton);
    connect(FRestoreLayoutButton, &QToolButton::clicked, this, [this] {
        TTbDockingManager* docking = TTbDockingManager::Instance();
        if (!docking)
            return;
        // The active child is reset when its content is a main window with a docking layout of its
        // own; in other cases, also with no child active, null is passed.
        QMdiSubWindow* active = FMdiArea->activeSubWindow();
        if (auto* child = active ? qobject_cast<QMainWindow*>(active->widget()) : nullptr)
            docking->RestoreDefaultDockingLayout(child);
        else
            docking->RestoreDefaultDockingLayout(nullptr);
    });
    bar->addWidget(FRestoreLayoutPanel);

    FBridgeButton = new QToolButton(bar);
    FBridgeButton->setObjectName(QStringLiteral("bGotoBatchData"));
    FBridgeButton->setAutoRaise(true);
    FBridgeButton->setMinimumWidth(200);
    // The click goes through the action, so it runs the same command as the ribbon button.
    connect(FBridgeButton, &QToolButton::clicked, Action(QStringLiteral("acShowPendingData")),
        &QAction::trigger);
    bar->addWidget(FBridgeButton);

    FSamplePanel = new QWidget(bar);
    FSamplePanel->setObjectName(QStringLiteral("stbMainSampleConnectionInfoContainer"));
    auto* sampleRow = new QHBoxLayout(FSamplePanel);
    sampleRow->setContentsMargins(0, 0, 0, 0);
    FSampleHint = new TKqHintPanel(FSamplePanel);
    FSampleHint->setObjectName(QStringLiteral("SampleDatabaseHint"));
    FSampleHint->SetLabelText(kYouAreConnectedToSampleDatabase);
    FSampleHint->OnLinkClick = [this](TKqHintPanel*, int, const QString&, const QString& AParam) {
        OnSampleHintLink(AParam);
    };
    sampleRow->addWidget(FSampleHint);
    bar->addWidget(FSamplePanel, 1);

    FUploadButton = new QToolButton(bar);
    FUploadButton->setObjectName(QStringLiteral("bFtpTaskQueue"));
    FUploadButton->setAutoRaise(true);
    FUploadButton->setFixedWidth(250);
    connect(FUploadButton, &QToolButton::clicked, Action(QStringLiteral("acShowFTPTasksQueue")),
        &QAction::trigger);
    bar->addPermanentWidget(FUploadButton);
}

// Leaves FTray null where the desktop has no tray; changeEvent, RestoreFromTray and closeEvent
// test for that.
void TfmMain::CreateTray()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;  // minimising then leaves the window in the task bar
    FTray = new QSystemTrayIcon(CommandGlyph(QStringLiteral("TB"), {}), this);
    FTray->setObjectName(QStringLiteral("tiMainFormTrayIcon"));
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("pmMainFormTray"));
    menu->addAction(Action(QStringLiteral("acShowAbout")));
    menu->addAction(QStringLiteral("Restore"), this, &TfmMain::RestoreFromTray);
    menu->addSeparator();
    menu->addAction(Action(QStringLiteral("acExit")));
    FTray->setContextMenu(menu);
    connect(FTray, &QSystemTrayIcon::activated, this,
        [this](QSystemTrayIcon::ActivationReason AReason) {
            // Trigger is a plain click. Other reasons, such as the click that opens the context
            // menu, must not bring the window back.
            if (AReason == QSystemTrayIcon::Trigger)
                RestoreFromTray();
        });
}

void TfmMain::RestoreFromTray()
{
    if (FTray)
        FTray->hide();
    RestoreApplication();
}

// Moves a minimised window to the tray if "MinimizeToTray" is stored and true; if the setting was
// never stored, the window stays in the task bar. The icon appears before the window is hidden, so
// the user has a way back throughout.
void TfmMain::changeEvent(QEvent* AEvent)
{
    QMainWindow::changeEvent(AEvent);
    if (AEvent->type() != QEvent::WindowStateChange || !isMinimized() || !FTray)
        return;
    TCustomManagerSettings& settings = ManagerSettings();
    if (settings.ValuePresent(QStringLiteral("MinimizeToTray"))
        && settings.GetBooleanSettings(QStringLiteral("MinimizeToTray"))) {
        FTray->show();
        // Hiding waits for the next turn of the event loop, because the change to the minimised
        // state is still being handled here.
        QTimer::singleShot(0, this, &QWidget::hide);
    }
}

// Does the start work once. FShownOnce is set before that work begins, because a return from the
// tray sends further show events, and a dialog opened by a handler could let one in halfway.
void TfmMain::showEvent(QShowEvent* AEvent)
{
    QMainWindow::showEvent(AEvent);
    if (FShownOnce)
        return;
    FShownOnce = true;
    setWindowTitle(Constants().GetDisplayProjectName());
    // Before the favourites are restored: they may link the add-on buttons.
    if (const auto& build = AddonsBarBuilder()) {
        // A builder that throws is logged and costs no more than the add-on buttons; the
        // favourites and the handlers below still get their turn.
        try {
            build(Group(QStringLiteral("gtAddons")));
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TfmMain.FormShow"));
        }
    }
    if (!FRibbonController)
        CreateRibbonController();
    RefreshConnectionStatus();
    FUpdateFtpUpload->start();
    RefreshUploadIndicator();
    RefreshBatchIndicator();
    // The shop's version is read in the main thread, where the connection
    // information lives, when the check's worker asks for it.
    TCheckForNewVersion::CheckNewVersion(FNewVersionContainer, [] {
        QString version;
        // The local is captured by reference, which relies on Synchronize returning only after the
        // main thread has run the lambda. Without connection information the version stays empty.
        TKqThread::Synchronize([&version] {
            if (const TOCConnectionInfo* info = GetOCConnectionInfo())
                version = info->GetStoreVersionAsString();
        });
        return version;
    });
    // Each handler has its own try block, so one that throws does not keep the later ones from
    // running. The loop walks the shared vector itself, so a handler must not register another
    // one.
    for (const auto& handler : FirstShownHandlers()) {
        try {
            handler(*this);
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TfmMain.FormShow"));
        }
    }
    // The delay gives the event loop 100 ms to paint the window before the start page and the
    // wizard come up.
    QTimer::singleShot(100, this, &TfmMain::AfterFormShow);
}

// Last step of the start: it sets the F12 shortcut, opens the chosen start page, and then
// schedules at most one more thing, the wizard on a first run or the offer of help on later ones.
void TfmMain::AfterFormShow()
{
    Action(QStringLiteral("acShowPreferences"))->setShortcut(QKeySequence(Qt::Key_F12));
    // A window closed before its start work (a signal while the first
    // question was open) opens no start page and starts no wizard: nobody
    // would see them, and the program would wait on them.
    if (property("tbClosed").toBool())
        return;
    // The window of the user's choice opens once the main window is shown.
    ResolveStartPageCommands(
        StartPageManager(), [this](const QString& AName) { return Action(AName); });
    StartPageManager().ShowStartPage();
    if (!MayStartConnectionWizard())
        return;
    // A first run has nothing but the sample shop: the wizard takes the user
    // to their own; later starts on the sample shop alone get the offer.
    if (ManagerSettings().IsFirstAppRun())
        QTimer::singleShot(FWizardStartDelayMs, this, [this] {
            // Tested again because the user may close the window during the delay. Once the window
            // is destroyed the timer does not fire, since the window is its context object.
            if (!property("tbClosed").toBool())
                RunConnectionWizard(TConnectionWizardMode::OnlyNew);
        });
    else
        QTimer::singleShot(FWizardStartDelayMs, this, [this] {
            if (!property("tbClosed").toBool())
                OfferConnectionHelp();
        });
}

bool TfmMain::MayStartConnectionWizard() const
{
    // Nothing to offer without a wizard; an unattended run and a scheduled
    // task have nobody to answer it, and the screenshot tour takes its own
    // pictures.
    if (!ConnectionWizardAvailable() || !CanAskUser() || UnattendedCloseMs() > 0
        || !ScreenshotTourFolder().isEmpty())
        return false;
    // A missing core counts as no automated task.
    return !(Core() && Core()->IsAutomatedTask());
}

namespace {

// Size, position, state and ribbon of the main window, in the form storage
// under the window's name ("fmMain/...").
const QString kPlacementGeometry = QStringLiteral("fmMain/Geometry");
const QString kPlacementShowTabGroups = QStringLiteral("fmMain/MainRibbon.ShowTabGroups");

// Gives, for example, "fmMain/tabStore.Active". SavePlacement and RestorePlacement share this
// function, so that the key written is the key read.
QString TabActiveKey(const TRibbonTab* ATab)
{
    return QStringLiteral("fmMain/") + ATab->objectName() + QStringLiteral(".Active");
}

}  // namespace

void TfmMain::RestorePlacement()
{
    const QString iniFile = TFormPlacement::DefaultIniFile();
    if (iniFile.isEmpty())
        return;
    const QSettings ini(iniFile, QSettings::IniFormat);
    // The window system's own form: frame, maximised state, and a place on
    // a screen that is still there.
    const QByteArray geometry = ini.value(kPlacementGeometry).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    FRibbon->SetShowTabGroups(ini.value(kPlacementShowTabGroups, true).toBool());
    for (TRibbonTab* tab : FRibbon->Tabs()) {
        // The first visible tab marked active wins. With no mark, as before anything was saved,
        // the store tab chosen in CreateRibbon stays.
        if (ini.value(TabActiveKey(tab), false).toBool() && tab->IsTabVisible()) {
            FRibbon->SetCurrentTab(tab);
            break;
        }
    }
}

void TfmMain::SavePlacement()
{
    const QString iniFile = TFormPlacement::DefaultIniFile();
    if (iniFile.isEmpty())
        return;
    QSettings ini(iniFile, QSettings::IniFormat);
    ini.setValue(kPlacementGeometry, saveGeometry());
    ini.setValue(kPlacementShowTabGroups, FRibbon->ShowTabGroups());
    // A locked window shows no tab: the one of before the lock counts.
    const QWidget* current =
        FUserAccessEnabled ? FRibbon->CurrentTab() : FActiveRibbonTabBeforeLock.data();
    // The key of each tab is rewritten, so the earlier mark turns to false and at most one tab is
    // stored as active.
    for (TRibbonTab* tab : FRibbon->Tabs())
        ini.setValue(TabActiveKey(tab), tab == current);
}

void TfmMain::ShowRestoreDefaultLayoutButton()
{
    ShowHintInformation(
        FRestoreLayoutButton, {}, QStringLiteral("Click here to restore default layout"));
}

// Handlers run in order of registration at a window's first show. One added after that show is not
// run for that window.
void TfmMain::AddFirstShownHandler(std::function<void(TfmMain&)> AHandler)
{
    FirstShownHandlers().push_back(std::move(AHandler));
}

void TfmMain::SetWindowPreparer(std::function<void(QWidget*)> APreparer)
{
    WindowPreparer() = std::move(APreparer);
}

void TfmMain::SetAddonsBarBuilder(std::function<void(TRibbonGroup*)> ABuilder)
{
    AddonsBarBuilder() = std::move(ABuilder);
}

void TfmMain::SetWaitingUploadsCounter(std::function<int()> ACounter)
{
    UploadCounter() = std::move(ACounter);
}

int TfmMain::WaitingUploads()
{
    // The first pair of brackets fetches the registered function, the second runs it; with none
    // registered the count comes from WaitingUploadItemsCount.
    return UploadCounter() ? UploadCounter()() : WaitingUploadItemsCount();
}

// --- requests of other windows

void TfmMain::BringToFront()
{
    RestoreApplication();
}

void TfmMain::ShowScheduledTasks()
{
    Action(QStringLiteral("acShowTaskSchedulerManager"))->trigger();
}

// Closes the window for callers that have nobody to ask. It cancels the wizard's open dialogs,
// lets their event loops unwind by calling itself again through a timer, and at last sets
// FSkipExitDialogs, which makes closeEvent pass over CanCloseNow.
void TfmMain::CloseWithoutQuestions()
{
    // A wizard in its modal loop (and what it shows on top) is cancelled
    // first: the window would close beneath it and the program would wait on
    // the wizard with no main window. The wizard must not ask whether to
    // close: nobody is left to answer.
    SetClosingWithoutQuestions(true);
    // Clears the flag on each way out, including the early return before a retry; the next attempt
    // sets it again.
    const TScopeExit asked([] { SetClosingWithoutQuestions(false); });
    bool closedModal = false;
    // A rejected dialog stops being the active modal widget, so the next pass finds the one
    // beneath it. The limit of 16 ends the loop when a dialog refuses to go and stays active.
    for (int n = 0; FWizardRunning && n < 16; ++n) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->reject();
        } else {
            modal->close();
        }
        closedModal = true;
    }
    // The window closes once those modal loops have returned (a close from
    // inside them would leave the program running without it); a loop that
    // does not end within a second is not waited for.
    if ((closedModal || FCloseRetries > 0) && QThread::currentThread()->loopLevel() > 1
        && FCloseRetries < 50) {
        // The main event loop is level 1, so a higher level means a nested loop is still running.
        // Later attempts may find no dialog left to close, and the nonzero counter then keeps them
        // waiting; 50 tries at 20 ms make up the one second.
        ++FCloseRetries;
        QTimer::singleShot(20, this, &TfmMain::CloseWithoutQuestions);
        return;
    }
    FCloseRetries = 0;
    FSkipExitDialogs = true;
    close();
}

// --- closing

bool TfmMain::CanCloseNow()
{
    const QString context = QStringLiteral("TfmMain.FormCloseQuery()");
    // Both counts are taken before the first question, so the branch without questions can log
    // them. Without a bridge the change count is 0 and posting is not offered.
    const int uploads = WaitingUploads();
    TBridgeController* bridge = MainBridge();
    const int chunks = bridge ? bridge->BatchDataRecordsCount() : 0;
    if (!CanAskUser() || (Core() && Core()->IsAutomatedTask())) {
        // A scheduled-task run has nobody to ask: what waits stays stored
        // (uploads in their queue, bridge changes in the batch table).
        WriteLog(QStringLiteral("Closing without questions (scheduled task): %1 upload(s) waiting, "
                                "%2 bridge change(s) not posted")
                     .arg(uploads)
                     .arg(chunks),
            context);
        return true;
    }
    // A refusal at either question keeps the window open. With 3 uploads and no bridge changes
    // waiting, the user is asked about the uploads, then about closing, and not about posting.
    if (uploads > 0 && !FUi.Questions().ConfirmCloseWithUploads(uploads))
        return false;
    if (!FUi.Questions().ConfirmCloseProgram())
        return false;
    // Posting is offered last, after the user has agreed to close, so a cancelled close posts
    // nothing. Declining it still closes the program and leaves the changes stored; a failed post
    // shows its result and keeps the window open.
    if (bridge && chunks > 0 && FUi.Questions().ConfirmBridgePostBeforeClose()) {
        if (!bridge->PostBridgeData()) {
            ShowHTMLMessage(bridge->LastResultStr(), kErrorPostingData, {}, {}, this);
            return false;
        }
    }
    return true;
}

// Asks, saves and then dismantles, in that order: until the ignore the window and its children are
// untouched, and afterwards there is no way back. An exception during the questions is logged and
// leaves close at true, so an error there does not block the exit.
void TfmMain::closeEvent(QCloseEvent* AEvent)
{
    bool close = true;
    try {
        if (!FSkipExitDialogs)
            close = CanCloseNow();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmMain.FormCloseQuery()"));
    }
    if (!close) {
        AEvent->ignore();
        return;
    }
    // Brought back first, so that the placement saved next is that of a shown window.
    if (isMinimized() || isHidden())
        RestoreApplication();
    try {
        // A scheduled run's window is not the one the user arranged.
        if (!(Core() && Core()->IsAutomatedTask()))
            SavePlacement();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmMain.FormClose()"));
    }
    if (FTray)
        FTray->hide();
    FUpdateFtpUpload->stop();
    FUpdateBatchData->stop();
    // The list is a copy, so deleting the windows does not disturb the walk. Deletion through the
    // temporary pointer happens at once and, unlike close(), cannot be refused by a child.
    const QList<QMdiSubWindow*> children = FMdiArea->subWindowList(QMdiArea::CreationOrder);
    // Ended now, the latest first, while the core they reach still stands
    // (the area would take them down later, the first first).
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        std::unique_ptr<QMdiSubWindow>{*it}.reset();
    // Read by AfterFormShow and its wizard timers, which can still fire after the close while the
    // window object lives.
    setProperty("tbClosed", true);
    AEvent->accept();
    QMainWindow::closeEvent(AEvent);
}

// --- lock

void TfmMain::ShowUserAccessMenu()
{
    FUserAccessItem->setVisible(true);
}

// False locks the window: the two menus and the application button go off, the tabs are hidden and
// the child windows are closed. True brings back the controls and the tab of before the lock, but
// does not reopen the child windows.
void TfmMain::SetUserAccessEnabled(bool AValue)
{
    // A repeated lock must stop here, or it would overwrite the remembered tab with whatever the
    // ribbon reports while its tabs are hidden.
    if (FUserAccessEnabled == AValue)
        return;
    FUserAccessEnabled = AValue;
    FWindowMenu->setEnabled(AValue);
    FHelpMenu->setEnabled(AValue);
    FRibbon->SetApplicationButtonVisible(AValue);
    if (AValue) {
        for (TRibbonTab* tab : FRibbon->Tabs())
            tab->SetTabVisible(true);
        // The tabs were made visible first, so the chosen one can be shown. If no tab is
        // remembered, the store tab is taken.
        auto* tab = qobject_cast<TRibbonTab*>(FActiveRibbonTabBeforeLock.data());
        FRibbon->SetCurrentTab(tab ? tab : FRibbon->TabByName(QStringLiteral("tabStore")));
        return;
    }
    // Remembered before the tabs are hidden, since hiding them may change the current one;
    // SavePlacement reads it too while the window is locked.
    FActiveRibbonTabBeforeLock = FRibbon->CurrentTab();
    for (TRibbonTab* tab : FRibbon->Tabs())
        tab->SetTabVisible(false);
    // The latest child goes first, as in closeEvent, but through close(), so a child may refuse
    // and stay open.
    const QList<QMdiSubWindow*> children = FMdiArea->subWindowList(QMdiArea::CreationOrder);
    for (auto it = children.crbegin(); it != children.crend(); ++it)
        (*it)->close();
}

}  // namespace tb
