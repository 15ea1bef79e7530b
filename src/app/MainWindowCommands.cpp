// The main window's commands: the actions with their captions, hints,
// pictures, rights and enabling rules, and the handlers behind them and
// behind the Window, Help and Switch Connection menus.
#include "app/BackupRestoreHook.h"
#include "app/CommandGlyph.h"
#include "app/ComponentUtils.h"
#include "app/Constants.h"
#include "app/FrameFeedback.h"
#include "app/HTMLMessageDialog.h"
#include "app/KqHintPanel.h"
#include "app/MainCommands.h"
#include "app/MainWindow.h"
#include "app/MainWindowTexts.h"
#include "app/MessageDialogs.h"
#include "app/MsgDlgBtnEx.h"
#include "app/OcRibbonController.h"
#include "app/PreferencesHook.h"
#include "app/RecentActions.h"
#include "app/SendErrorReport.h"
#include "app/Splash.h"
#include "app/TbCore.h"
#include "app/TbMainConnection.h"
#include "app/UiServices.h"
#include "db/BridgeController.h"
#include "foundation/KqObject.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "model/ConnectionWizardHook.h"
#include "platform/curl/InternetUtils.h"
#include "platform/ribbon/Ribbon.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QAction>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMenu>

namespace tb {

namespace {

// How a command runs: by a handler of this window, or by opening a window
// that a later subsystem registers (MainCommands.h).
enum class TKind { Own, Opener };

// One row of the action table. Name becomes the object name and the lookup key, and for an Opener
// row also the name its opener is registered under. An empty Hint leaves the tooltip Qt derives
// from the caption, an empty Image leaves the action without an icon, and Right 0 means that no
// right is checked. The row for acExit, for example, has an icon and a hint but no right, so
// UpdateCommandStates leaves it enabled.
struct TActionDef {
    const char* Name;
    const char* Caption;
    const char* Hint;
    const char* Image;
    int Right;
    // Own rows get their handler in WireCommands; Opener rows are connected by SetCommandOpener
    // while the action is created.
    TKind Kind;
};

// The window's action list in its fixed order: the recent-actions list
// stores positions in it.
const TActionDef kActions[] = {
    {"acExit", "&Exit", "Close the program", "si_exit", 0, TKind::Own},
    {"acShowPreferences", "&Preferences", "", "si_preferences", kPreferencesViewRight, TKind::Own},
    {"acShowConnectionWizard", "Connection &Wizard", "", "si_connection_wizard", kPreferencesRight,
        TKind::Own},
    {"acRunBackupRestoreWizard", "Database Backup/&Restore", "Database Backup and Restore",
        "si_backup_restore", 0, TKind::Own},
    {"acShowCustomReports", "&Custom Reports", "Show list of custom reports", "si_custom_report",
        kCustomReportViewRight, TKind::Opener},
    {"acShowCustomSQL", "Custom &SQL", "Show powerful SQL editor", "si_custom_sql",
        kCustomSqlViewRight, TKind::Opener},
    {"acShowRawTableEditor", "Raw &Table Editor", "Show raw table editor", "si_raw_table_edit",
        kRawTableViewRight, TKind::Opener},
    {"acShowFTPTasksQueue", "FTP Tasks Queue", "Allows to view and manage image uploading tasks",
        "si_ftp_tasks_queue", kFtpQueueViewRight, TKind::Opener},
    {"acShowEmailTemplates", "Email Templates", "", "si_email_templates", kEmailViewRight,
        TKind::Opener},
    {"acShowEmailTasksQueue", "Outgoing Email", "", "si_email_queue", kEmailViewRight,
        TKind::Opener},
    {"acGetDataFromWeb", "&Get Data from Web",
        "Retrieve your store data from web and put them on your local machine", "si_get",
        kBridgeGetRight, TKind::Own},
    {"acPostChangesToWeb", "&Post Changes to Web",
        "Put all changes from your local machine to your web store", "si_post", kBridgePostRight,
        TKind::Own},
    {"acShowPendingData", "Pending (&Bridge) Data", "", "si_batch_data", kPendingDataViewRight,
        TKind::Opener},
    {"acClearPendingData", "&Clear changes",
        "Clear list of changes. You have to retrieve data from web again in order to synchronize "
        "local and remote databases after this",
        "si_clear", kBridgeGetRight, TKind::Own},
    {"acShowTaskSchedulerManager", "Show Scheduled Tasks", "", "si_scheduled_tasks",
        kTaskSchedulerRight, TKind::Opener},
    {"acShowTaskSchedulerWindows", "Open Windows Scheduler", "", "si_window_scheduler",
        kTaskSchedulerRight, TKind::Own},
    {"acShowActiveSheduledTasks", "Show Active Scheduled Tasks", "", "si_active_scheduled_tasks",
        kTaskSchedulerRight, TKind::Opener},
    {"acOpenLogFile", "Open Log File", "", "si_logs", 0, TKind::Own},
    {"acOpenSqlLogFile", "Open SQL Log File", "", "si_sql_logs", 0, TKind::Own},
    {"acReconnect", "Reconnect Tillbay", "", "si_reconnect", 0, TKind::Own},
    {"acRestoreDefaultLayout", "Restore Default Layout",
        "Restore default layout of docking windows", "si_restore_default_layout", 0, TKind::Own},
    {"acClearRecentActions", "Clear Recent Actions", "", "", 0, TKind::Own},
    {"acAddLinkToFavorites", "Add to Favorites", "Add this item to Favorites section",
        "si_add_link", 0, TKind::Own},
    {"acCloseActiveChildWindow", "&Close", "", "si_closewindow", 0, TKind::Own},
    {"wthTileHorizontal", "Tile &Horizontally", "Tile Horizontal", "si_tilehoriz", 0, TKind::Own},
    {"wtvTileVertical", "&Tile Vertically", "Tile Vertical", "si_tilevert", 0, TKind::Own},
    {"wcCascade", "&Cascade", "Cascade", "si_cascade", 0, TKind::Own},
    {"wmaMinimizeAll", "&Minimize All", "Minimize All", "si_minimizeall", 0, TKind::Own},
    {"acGotoHelpPage", "&Help", "", "si_help", 0, TKind::Own},
    {"acGotoContextHelpPage", "Help", "", "si_help", 0, TKind::Own},
    {"acGotoFAQPage", "&FAQ", "", "", 0, TKind::Own},
    {"acGotoSupportForum", "Support &Forum...", "", "", 0, TKind::Own},
    {"acGotoFaceBookPage", "See Tillbay on Facebook", "See Tillbay on Facebook", "si_facebook", 0,
        TKind::Own},
    {"acGotoTwitterPage", "Follow us on Twitter", "Follow us on Twitter", "si_twitter", 0,
        TKind::Own},
    {"acReportProblem", "Report a &Problem...", "Send a report of a problem to the makers", "", 0,
        TKind::Own},
    {"acUsageStatistics", "Anonymous Usage Statistics...",
        "Choose whether anonymous usage statistics are sent", "", 0, TKind::Own},
    {"acShowAbout", "&About...", "Show info about the program", "", 0, TKind::Own},
    {"acShowHideRibbon", "Show/Hide Ribbon", "", "si_refresh_all", 0, TKind::Own},
    {"acMoreSoftware", "More Software", "More software for your store", "", 0, TKind::Own},
    // The links group: the profile's store and its administration.
    {"acOpenStore", "Open Store", "", "si_view_page", 0, TKind::Own},
    {"acOpenStoreAdmin", "Open Store Admin", "", "si_view_adminpanel", 0, TKind::Own},
    // The log of the automated backups; it needs the backup right as well.
    {"acAutomatedBackup", "Automated Backup", "Setup scheduler to backup database automatically",
        "si_auto_backup", kAutoBackupRight, TKind::Opener},
};

// Reads the settings on each call instead of keeping the answer, so a rule built on it follows a
// change of profile at the next UpdateCommandStates.
bool BridgeOrCloudProfile()
{
    const TCustomManagerSettings& settings = ManagerSettings();
    return settings.IsBridge() || settings.IsCloud();
}

}  // namespace

// Makes one QAction per table row, in table order, so that an action's index in FWatched equals
// its row. WireCommands finds the actions by name and therefore has to run after this. Rights,
// openers, availability and conditions are only recorded here; UpdateCommandStates turns them into
// enabled states.
void TfmMain::CreateActions()
{
    for (const TActionDef& def : kActions) {
        auto* action = new QAction(QString::fromLatin1(def.Caption), this);
        const QString name = QString::fromLatin1(def.Name);
        action->setObjectName(name);
        // The tooltip has to be in place before SetCommandOpener below, which stores it as the
        // hint to bring back later.
        if (*def.Hint)
            action->setToolTip(QString::fromLatin1(def.Hint));
        // The two social pages pass a fixed letter to the glyph, while other pictures pass the
        // caption: si_facebook goes with "f", si_exit with "&Exit".
        const QString image = QString::fromLatin1(def.Image);
        if (image.contains(QStringLiteral("facebook")))
            action->setIcon(CommandGlyph(QStringLiteral("f"), image));
        else if (image.contains(QStringLiteral("twitter")))
            action->setIcon(CommandGlyph(QStringLiteral("t"), image));
        else if (!image.isEmpty())
            action->setIcon(CommandGlyph(action->text(), image));
        if (def.Right > 0)
            FRights.insert(action, def.Right);
        if (def.Kind == TKind::Opener)
            SetCommandOpener(action, name);
        FActions.insert(name, action);
        FWatched.append(action);
        addAction(action);  // shortcuts work anywhere in the window
    }
    // The more-software and show/hide entries are not counted as recent.
    for (const char* name : {"acMoreSoftware", "acShowHideRibbon", "acClearRecentActions"})
        Action(QString::fromLatin1(name))->setProperty("tbTag", -1);

    // The names must match rows of kActions, because the looked-up action is used without a null
    // check.
    const QList<std::pair<const char*, QKeySequence>> shortcuts = {
        {"acShowCustomReports", QKeySequence(Qt::CTRL | Qt::Key_F8)},
        {"acShowCustomSQL", QKeySequence(Qt::CTRL | Qt::Key_F9)},
        {"acShowRawTableEditor", QKeySequence(Qt::CTRL | Qt::Key_F10)},
        {"acRunBackupRestoreWizard", QKeySequence(Qt::CTRL | Qt::Key_F11)},
        {"acGetDataFromWeb", QKeySequence(Qt::CTRL | Qt::Key_G)},
        {"acPostChangesToWeb", QKeySequence(Qt::CTRL | Qt::Key_P)},
        {"acGotoContextHelpPage", QKeySequence(Qt::Key_F1)},
    };
    for (const auto& [name, keys] : shortcuts)
        Action(QString::fromLatin1(name))->setShortcut(keys);

    // The e-mail commands have no window in this program: never shown.
    Action(QStringLiteral("acShowEmailTemplates"))->setVisible(false);
    // Hidden actions stay in FWatched, so the positions of the rows after them do not shift.
    // UpdateCommandStates changes their enabled state and tooltip but not their visibility, so
    // hiding them once is enough.
    Action(QStringLiteral("acShowEmailTasksQueue"))->setVisible(false);
    // The system's own task scheduler program has no counterpart here; the
    // program's task list ("Show Scheduled Tasks") stands in for it.
    Action(QStringLiteral("acShowTaskSchedulerWindows"))->setVisible(false);

    // Their windows come from subsystems registered at start.
    SetCommandAvailability(Action(QStringLiteral("acShowConnectionWizard")),
        [] { return ConnectionWizardAvailable(); });
    SetCommandAvailability(Action(QStringLiteral("acRunBackupRestoreWizard")),
        [] { return BackupRestoreAvailable(); });
    // A table row holds a single right, so the second one is added as a condition.
    // UpdateCommandStates demands both: with kAutoBackupRight granted and kBackupRight refused,
    // the command stays disabled.
    SetCommandCondition(
        Action(QStringLiteral("acAutomatedBackup")), [] { return AccessGranted(kBackupRight); });

    auto bridgeProfile = [] { return BridgeOrCloudProfile(); };
    for (const char* name : {"acGetDataFromWeb", "acPostChangesToWeb", "acClearPendingData"})
        SetCommandCondition(Action(QString::fromLatin1(name)), bridgeProfile);
    // The window lists what the main connection's bridge controller keeps.
    SetCommandCondition(Action(QStringLiteral("acShowPendingData")),
        [this] { return BridgeOrCloudProfile() && MainBridge() != nullptr; });
    // The links follow the profile: none without a store address.
    Action(QStringLiteral("acOpenStoreAdmin"))->setProperty("tbTag", 1);
    // The address is read each time the rule runs, so both links follow the current settings
    // without being set up again.
    SetCommandCondition(Action(QStringLiteral("acOpenStore")),
        [] { return !ManagerSettings().StoreUrl().isEmpty(); });
    SetCommandCondition(Action(QStringLiteral("acOpenStoreAdmin")),
        [] { return !ManagerSettings().StoreUrl().isEmpty(); });
    // FMdiArea starts as null and the rule may be asked at any status update, hence the test
    // before it is used.
    SetCommandCondition(Action(QStringLiteral("acCloseActiveChildWindow")),
        [this] { return FMdiArea && FMdiArea->activeSubWindow() != nullptr; });
}

// A right of 0 or less removes the entry, which UpdateCommandStates reads as no right needed. The
// action's state changes only when that method next runs.
void TfmMain::SetCommandRight(QAction* AAction, int ARight)
{
    if (ARight > 0)
        FRights.insert(AAction, ARight);
    else
        FRights.remove(AAction);
}

// An action has one condition: a second call replaces the first, so rules that must hold together
// belong in one function, as for acShowPendingData.
void TfmMain::SetCommandCondition(QAction* AAction, std::function<bool()> ACondition)
{
    FConditions.insert(AAction, std::move(ACondition));
}

namespace {

// Keeps the hint a command shows once it is available.
void KeepAvailableHint(QAction* AAction)
{
    // With no tooltip set, Qt returns one made from the text, which must not be stored as a real
    // hint. "Connection &Wizard" with an empty hint reports "Connection Wizard", equal to the text
    // without its ampersand, so an empty hint is kept. Setting that empty hint later makes Qt
    // derive the tooltip from the text again. Call this while the action still shows its own
    // tooltip, not the "not available" one.
    QString hint = AAction->toolTip();
    QString plain = AAction->text();
    if (hint == plain.remove(u'&'))
        hint.clear();
    AAction->setProperty("tbHint", hint);
}

}  // namespace

// The rule is asked again at each UpdateCommandStates, so a subsystem registered later enables its
// command then. It has no effect on an action that also has an opener, since the opener is checked
// first.
void TfmMain::SetCommandAvailability(QAction* AAction, std::function<bool()> AAvailable)
{
    KeepAvailableHint(AAction);
    FAvailability.insert(AAction, std::move(AAvailable));
}

// The command is looked up by name at each click, not stored, so its window may be registered
// after this call; with nothing registered the click does nothing. Each call adds another
// connection, so give an action its opener once.
void TfmMain::SetCommandOpener(QAction* AAction, const QString& ACommandName)
{
    FOpeners.insert(AAction, ACommandName);
    KeepAvailableHint(AAction);
    connect(AAction, &QAction::triggered, this, [this, ACommandName] {
        if (const TMainCommand command = FUi.Commands().MainCommand(ACommandName))
            command();
    });
}

// Combines three tests for each action in FWatched: the right, the availability and the condition.
// Rights or rules set on an action outside that list have no effect here. For acGetDataFromWeb
// with its right granted but a profile that is neither bridge nor cloud, the first two tests pass
// and the condition disables it.
void TfmMain::UpdateCommandStates()
{
    for (QAction* action : std::as_const(FWatched)) {
        bool enabled = true;
        if (const int right = FRights.value(action, 0); right > 0)
            enabled = AccessGranted(right);
        bool available = true;
        // An opener decides alone; the availability rule is consulted only for actions without
        // one. An action with neither counts as available.
        if (const auto opener = FOpeners.constFind(action); opener != FOpeners.cend())
            available = FUi.Commands().MainCommandAvailable(*opener);
        else if (const auto rule = FAvailability.constFind(action); rule != FAvailability.cend())
            available = (*rule)();
        // The tbNotAvailable flag records that the tooltip was replaced, so the kept hint is put
        // back once, on the change to available, and the tooltips of other actions are left alone.
        // Without a registered wizard, acShowConnectionWizard shows kNotAvailableYet; after
        // registration the flag is cleared and the tooltip comes from its caption again.
        if (!available) {
            action->setToolTip(kNotAvailableYet);
            action->setProperty("tbNotAvailable", true);
        } else if (action->property("tbNotAvailable").toBool()) {
            action->setProperty("tbNotAvailable", false);
            action->setToolTip(action->property("tbHint").toString());
        }
        enabled = enabled && available;
        // The condition is not called when the right or the availability has already failed, so it
        // must not carry side effects that others rely on.
        if (const auto condition = FConditions.constFind(action); condition != FConditions.cend())
            enabled = enabled && (*condition)();
        action->setEnabled(enabled);
    }
    // The scheduled-task groups follow the scheduling right as a whole.
    const bool tasks = AccessGranted(kTaskSchedulerRight);
    // A group that has not been created is skipped. Disabling a group here comes on top of the
    // state of the single actions set above.
    for (const char* name : {"gtTaskScheduler", "gtAddons"}) {
        if (TRibbonGroup* group = Group(QString::fromLatin1(name)))
            group->setEnabled(tasks);
    }
    // The profile is tested first, so the logging option is read only when there is a current
    // profile.
    Action(QStringLiteral("acOpenSqlLogFile"))
        ->setVisible(ManagerSettings().CurrentConfigItem()
            && ManagerSettings().GetBooleanSettings(QStringLiteral("WriteDetailedSQLlog")));
}

// Connects the commands this window runs itself. It needs the actions from CreateActions and an
// existing FMdiArea, whose activation signal is connected here as well.
void TfmMain::WireCommands()
{
    // Wraps a handler so that a std::exception ends here instead of passing into Qt's event
    // handling, which does not support it. The log entry is built from the action's name: a
    // failure in acReconnect is logged as "TfmMain.acReconnectExecute". AName is captured as a
    // bare pointer, so pass string literals.
    auto on = [this](const char* AName, auto AHandler) {
        connect(
            Action(QString::fromLatin1(AName)), &QAction::triggered, this, [this, AName, AHandler] {
                try {
                    AHandler();
                } catch (const std::exception& E) {
                    LogException(E,
                        QStringLiteral("TfmMain.") + QString::fromLatin1(AName)
                            + QStringLiteral("Execute"));
                }
            });
    };
    on("acExit", [this] { close(); });
    // A cancelled dialog changes nothing. After an accepted one, the connection is rebuilt only
    // when database settings changed; otherwise the open connection just takes over its settings
    // again.
    on("acShowPreferences", [this] {
        if (!ShowPreferencesDialog({}))
            return;
        if (Core()) {
            if (PreferencesChangedDatabaseSettings())
                Core()->ReconnectMainConnection({});
            else
                Core()->ReinitMainConnectionSettings();
        }
    });
    on("acGetDataFromWeb", [this] {
        TBridgeController* bridge = MainBridge();
        if (!bridge)
            return;
        // The question is asked only when unsent changes exist; with an empty batch the download
        // starts at once.
        if (bridge->IsBatchDataExists() && !ShowConfirmation(kGetDataFromWebQuestion))
            return;
        if (bridge->GetBridgeData(false)) {
            if (Core())
                Core()->ReconnectMainConnection({});
        } else {
            ShowHTMLMessage(bridge->LastResultStr(), kGetDataFromWebError, {}, {}, this);
        }
    });
    // The checks run from cheap to final: no bridge returns silently, an empty batch tells the
    // user so, and only then is the confirmation asked. Nothing is sent before the user agrees.
    on("acPostChangesToWeb", [this] {
        TBridgeController* bridge = MainBridge();
        if (!bridge)
            return;
        if (!bridge->IsBatchDataExists()) {
            ShowMessageInformation(kTheresNothingToPost);
            return;
        }
        if (!ShowConfirmation(kPostBridgeDataConfirmation))
            return;
        if (bridge->PostBridgeData())
            ShowMessageInformation(kChangesSuccessfullyPosted);
        else
            ShowHTMLMessage(bridge->LastResultStr(), kErrorPostingData, {}, {}, this);
        // Runs after success and failure alike, so the indicator shows whatever the batch holds
        // after the attempt.
        RefreshBatchIndicator();
    });
    // Queued, so the refresh runs from the event loop and not inside the trigger, where the opener
    // connected by SetCommandOpener is started.
    connect(Action(QStringLiteral("acShowPendingData")), &QAction::triggered, this,
        &TfmMain::RefreshBatchIndicator, Qt::QueuedConnection);
    // Without a bridge or without pending changes the command ends silently, before any question.
    // The indicator is refreshed straight after clearing because no reconnect follows that would
    // do it.
    on("acClearPendingData", [this] {
        TBridgeController* bridge = MainBridge();
        if (!bridge || !bridge->IsBatchDataExists())
            return;
        if (!ShowConfirmation(kAreYouSureClearPendingUpdates))
            return;
        bridge->ClearBatchData();
        RefreshBatchIndicator();
    });
    on("acShowConnectionWizard", [this] { RunConnectionWizard(TConnectionWizardMode::Normal); });
    on("acRunBackupRestoreWizard", [this] { RunBackupRestoreWizard(); });
    on("acOpenLogFile", [] { OpenMainLogFile(); });
    on("acOpenSqlLogFile", [] { OpenSqlLogFile(); });
    on("acReconnect", [this] {
        if (Core())
            Core()->ReconnectMainConnection({});
    });
    // The resets registered by other windows run even when there is no docking manager.
    on("acRestoreDefaultLayout", [this] {
        if (TTbDockingManager* docking = TTbDockingManager::Instance())
            docking->RestoreDefaultDockingLayout(nullptr);
        FUi.Commands().RunDefaultLayoutResets();
    });
    on("acCloseActiveChildWindow", [this] {
        if (QMdiSubWindow* active = FMdiArea->activeSubWindow())
            active->close();
    });
    // Qt sends a null window when no child is active any more. The caption then falls back to
    // plain kClose; for a child titled Orders it becomes kClose followed by - "Orders". The
    // enabled state is set here too, so it does not wait for the next UpdateCommandStates, whose
    // condition tests the same thing.
    connect(FMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* AWindow) {
        QAction* close = Action(QStringLiteral("acCloseActiveChildWindow"));
        close->setText(
            AWindow ? kClose + QStringLiteral(" - \"") + AWindow->windowTitle() + u'"' : kClose);
        close->setEnabled(AWindow != nullptr);
    });
    on("wthTileHorizontal", [this] { ArrangeChildren([this] { FMdiArea->tileSubWindows(); }); });
    on("wtvTileVertical", [this] { ArrangeChildren([this] { FMdiArea->tileSubWindows(); }); });
    on("wcCascade", [this] { ArrangeChildren([this] { FMdiArea->cascadeSubWindows(); }); });
    on("wmaMinimizeAll", [this] {
        for (QMdiSubWindow* child : FMdiArea->subWindowList())
            child->showMinimized();
    });
    on("acGotoHelpPage", [] { OpenURL(Constants().GetUrlDocuments()); });
    // Without an active child, or with one that holds no widget, the general help page opens
    // instead. Otherwise the child's HelpStringName property names the page; if that is empty or
    // blank, the class name without its first letter does, so TfmMain would give fmMain.
    // Percent-encoding yields plain ASCII, which makes the Latin-1 conversion lossless.
    on("acGotoContextHelpPage", [this] {
        QMdiSubWindow* active = FMdiArea->activeSubWindow();
        if (!active || !active->widget()) {
            Action(QStringLiteral("acGotoHelpPage"))->trigger();
            return;
        }
        QString tag = active->widget()->property("HelpStringName").toString().trimmed();
        if (tag.isEmpty())
            tag = MetaClassName(active->widget()).mid(1);
        OpenURL(Constants().GetUrlFormDoc(QString::fromLatin1(QUrl::toPercentEncoding(tag))));
    });
    on("acGotoFAQPage", [] { OpenURL(Constants().GetUrlFAQ()); });
    on("acOpenStore", [] { OpenURL(ManagerSettings().StoreUrl()); });
    on("acOpenStoreAdmin", [] { OpenURL(ManagerSettings().AdminUrl()); });
    on("acGotoSupportForum", [] { OpenURL(Constants().GetUrlForum()); });
    on("acGotoFaceBookPage", [] { OpenURL(Constants().GetUrlFacebook()); });
    on("acGotoTwitterPage", [] { OpenURL(Constants().GetUrlTwitter()); });
    on("acMoreSoftware", [] { OpenURL(Constants().GetUrlVantrope()); });
    on("acReportProblem", [] { ShowManualErrorReport(); });
    on("acUsageStatistics", [this] { TfmDialogBase::Execute<TfmUsageStatistics>(this); });
    // While a splash instance exists the command does nothing, so a second one is not put up
    // beside it.
    on("acShowAbout", [] {
        if (TfmSplash::Instance())
            return;
        TfmSplash::ShowSplash(60000, true);
        TfmSplash::HideSplash(false, -1);
    });
    on("acClearRecentActions", [this] {
        if (FRecentActions)
            FRecentActions->ClearRecentList();
    });
    on("acShowHideRibbon", [this] { FRibbon->SetShowTabGroups(!FRibbon->ShowTabGroups()); });
}

// Runs at most one wizard at a time: a call made while one is open, or with none registered,
// returns at once. A run the user does not finish leaves profiles and connection as they were.
void TfmMain::RunConnectionWizard(TConnectionWizardMode AMode)
{
    if (FWizardRunning || !ConnectionWizardAvailable())
        return;
    // Also run from the start's timer: nothing may leave it.
    try {
        TConnectionWizardResult result;
        {
            // The flag is set before the hook and cleared on leaving this block, also by an
            // exception; otherwise one failed run would block the wizard until the program ends.
            // The block closes before the result is applied, so ConnectionWizardRunning is already
            // false while the error message shows.
            FWizardRunning = true;
            const TScopeExit running([this] { FWizardRunning = false; });
            result = RunConnectionWizardHook(ConnectionWizardRequestOf(AMode));
        }
        if (!result.Finished)
            return;
        QString error;
        if (!ApplyConnectionWizardResult(result, error))
            // The profile is in place; the user hears why its local copy is not.
            ShowHTMLMessage(error, kGetDataFromWebError, {}, {}, this);
        // The reconnect follows even when applying reported an error. The action is the timer's
        // context object, so if the window and its actions are destroyed during the delay, the
        // call is dropped. Going through the action also runs the handler with its own exception
        // logging.
        QAction* reconnect = Action(QStringLiteral("acReconnect"));
        QTimer::singleShot(
            FWizardReconnectDelayMs, reconnect, [reconnect] { reconnect->trigger(); });
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmMain.RunConnectionWizard"));
    }
}

// The offer is made only if the sole profile still matches the sample shop in every respect
// tested: name, embedded, neither bridge nor cloud, and database name. A second profile, or the
// sample profile under another name, ends the method without a question.
void TfmMain::OfferConnectionHelp()
{
    try {
        TCustomManagerSettings& settings = ManagerSettings();
        if (settings.ConfigListCount() != 1)
            return;
        const TConfigItem* only = settings.Get(0);
        if (!only || only->Name() != QStringLiteral("Sandbox (Sample Data)") || !only->IsEmbedded()
            || only->IsBridge() || only->IsCloud()
            || only->Database() != QStringLiteral("tb_sandbox"))
            return;
        if (FUi.Questions().AcceptConnectionHelp())
            RunConnectionWizard(TConnectionWizardMode::OnlyNew);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmMain.HelpConfiguringStoreConnection"));
    }
}

// Each missing piece ends the method quietly: no factory, no core, a main connection of another
// type, or a factory that returns no wizard. It has no exception handling of its own and relies on
// that of the command handler in WireCommands.
void TfmMain::RunBackupRestoreWizard()
{
    const TBackupRestoreFactory factory = BackupRestoreFactory();
    if (!factory || !Core())
        return;
    auto* main = dynamic_cast<TTbMainConnection*>(Core()->GetMainConnection());
    if (!main)
        return;
    const std::unique_ptr<IBackupRestoreWizard> wizard = factory(main->Connection());
    if (!wizard)
        return;
    // Only a completed run that restored a database reconnects; after a mere backup the open
    // connection is kept.
    if (wizard->Execute(this) && wizard->RestorePerformed())
        Core()->ReconnectMainConnection({});
}

// Arranges once, brings minimized and maximized children back to normal size, and arranges again
// only if there were any, since restoring changes the geometry just laid out. With three children,
// one of them minimized, the second pass places all three at normal size; with none minimized or
// maximized there is a single pass.
void TfmMain::ArrangeChildren(const std::function<void()>& AArrange)
{
    AArrange();
    bool changed = false;
    for (QMdiSubWindow* child : FMdiArea->subWindowList()) {
        if (child->isMinimized() || child->isMaximized()) {
            child->showNormal();
            changed = true;
        }
    }
    if (changed)
        AArrange();
}

// Replaces only the entries marked tbWindowItem, so the menu's fixed commands stay. The separator
// carries the mark too, or one more would pile up with each rebuild. Children titled Orders and
// Products give a separator, then 1 : "Orders" and 2 : "Products"; without children not even the
// separator is added.
void TfmMain::RebuildWindowMenu()
{
    for (QAction* action : FWindowMenu->actions()) {
        if (action->property("tbWindowItem").toBool()) {
            // The item may be the one whose click brought us here.
            FWindowMenu->removeAction(action);
            action->deleteLater();
        }
    }
    const QList<QMdiSubWindow*> children = FMdiArea->subWindowList(QMdiArea::CreationOrder);
    int number = 0;
    for (QMdiSubWindow* child : children) {
        if (number == 0)
            FWindowMenu->addSeparator()->setProperty("tbWindowItem", true);
        ++number;
        const QString caption = child->windowTitle();
        QAction* item =
            FWindowMenu->addAction(QStringLiteral("%1 : \"%2\"").arg(number).arg(caption));
        item->setProperty("tbWindowItem", true);
        // The handler keeps the caption, not a pointer to the child, so an item whose child has
        // been closed since finds no match and does nothing instead of touching a deleted window.
        connect(item, &QAction::triggered, this, [this, caption] {
            // The first child of that caption, as the item's text names it.
            for (QMdiSubWindow* window : FMdiArea->subWindowList(QMdiArea::CreationOrder)) {
                if (window->windowTitle() == caption) {
                    FMdiArea->setActiveSubWindow(window);
                    window->show();
                    return;
                }
            }
        });
    }
}

// Without an active child the item is hidden and keeps its old text, which is replaced before it
// is shown again.
void TfmMain::UpdateHelpMenu()
{
    QMdiSubWindow* active = FMdiArea->activeSubWindow();
    FContextHelpItem->setVisible(active != nullptr);
    if (active)
        FContextHelpItem->setText(kHelp + QStringLiteral(" \"") + active->windowTitle() + u'"');
}

// Builds the list afresh from the settings, so added, renamed or removed profiles appear without
// further bookkeeping. A click toggles an item's check mark by itself, even if the user then
// declines the switch; the next rebuild marks the current profile again.
void TfmMain::RebuildSwitchConnectionMenu()
{
    try {
        FSwitchMenu->clear();
        TCustomManagerSettings& settings = ManagerSettings();
        QStringList names;
        settings.GetConfigNames(names, false);
        const QString current = settings.CurrentConfigName();
        for (const QString& name : std::as_const(names)) {
            QAction* item = FSwitchMenu->addAction(name);
            item->setCheckable(true);
            item->setChecked(name == current);
            connect(item, &QAction::triggered, this, [this, name] { QuickChangeConnection(name); });
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmMain.dxBarSubItem6Popup()"));
    }
}

// Only asks and passes the name on; the settings are not touched here, so a declined question
// leaves the current profile in place.
void TfmMain::QuickChangeConnection(const QString& AProfileName)
{
    try {
        if (FUi.Questions().ConfirmQuickConnectionSwitch() && Core())
            Core()->ReconnectMainConnection(AProfileName);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmMain.OnQuickChangeConnection()"));
    }
}

// Handles the two links by their text, ignoring case; any other text does nothing.
void TfmMain::OnSampleHintLink(const QString& ALinkText)
{
    if (ALinkText.compare(QStringLiteral("#RUN_CONNECTION_WIZARD"), Qt::CaseInsensitive) == 0) {
        Action(QStringLiteral("acShowConnectionWizard"))->trigger();
        return;
    }
    if (ALinkText.compare(QStringLiteral("#RESTORE_SAMPLE_DATA"), Qt::CaseInsensitive) == 0) {
        // The confirmation is asked only when a restore command is registered, so the user is not
        // questioned about something that cannot run.
        if (const TMainCommand restore =
                FUi.Commands().MainCommand(QStringLiteral("RestoreSampleData"))) {
            if (ShowConfirmation())
                restore();
        } else {
            ShowMessageInformation(kNotAvailableYet);
        }
    }
}

// The controller is made when the window is first shown; a request that arrives earlier is
// dropped, not kept for later.
void TfmMain::AddTableToFavorites(const QString& ATableName)
{
    if (FRibbonController)
        FRibbonController->AddRibbonItemTable(ATableName);
}

}  // namespace tb
