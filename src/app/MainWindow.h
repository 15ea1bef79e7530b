#pragma once
// The main window: the ribbon with its six tabs, the application menu, the
// quick-access bar, the MDI area that holds every child window, the five
// status panels, the tray icon, and the commands behind them. It refreshes
// its connection status after every reconnect, asks before closing (never in
// a scheduled-task run), and answers the requests other windows send it
// (come to the front, show scheduled tasks, close without questions, add a
// table favourite) through its slots.
//
// Main thread.

#include "app/TbDockingManager.h"
#include "app/UiServices.h"
#include "app/UserAccessComponent.h"
#include "app/VoteForFeature.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>
#include <QtWidgets/QMainWindow>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QMdiArea;
class QMenu;
class QSystemTrayIcon;
class QTimer;
class QToolButton;

namespace tb {

class TConfigItem;
class TTbCore;
class TKqHintPanel;
class TRibbon;
class TRibbonGroup;
class TRibbonItem;
class TdmManagerActions;
class TRecentActions;
class TOcRibbonController;
class TBridgeController;
enum class TConnectionWizardMode;

class TfmMain : public QMainWindow,
                public IRestoreDefaultLayoutButtonOwner,
                public IUiServicesHolder,
                public IUserAccessComponent {
    Q_OBJECT

public:
    // AUi: the program's UI context, which the window hands to its child
    // windows and must outlive it. ACore: the core whose main connection the
    // window shows (the running core when null).
    explicit TfmMain(TUiServices& AUi, TTbCore* ACore = nullptr, QWidget* AParent = nullptr);
    ~TfmMain() override;

    TUiServices& Ui() const { return FUi; }
    TUiServices* HeldUiServices() const override { return &FUi; }

    TRibbon* Ribbon() const { return FRibbon; }
    QMdiArea* MdiArea() const { return FMdiArea; }
    // The bridge controller of the window's main connection; null when it has none.
    TBridgeController* MainBridge() const;
    // An action of the window or of a list added to it, by object name.
    QAction* Action(const QString& AName) const;
    // The actions the recent-actions list watches, in their index order.
    QList<QAction*> WatchedActions() const { return FWatched; }
    // A ribbon group by its component name (gtCatalog, gtAdvancedTools ...).
    TRibbonGroup* Group(const QString& AName) const { return FGroups.value(AName); }
    QMenu* SwitchConnectionMenu() const { return FSwitchMenu; }
    QMenu* WindowMenu() const { return FWindowMenu; }
    QMenu* HelpMenu() const { return FHelpMenu; }
    QSystemTrayIcon* TrayIcon() const { return FTray; }
    // The quick-access container of the update check's download button.
    QWidget* NewVersionContainer() const { return FNewVersionContainer; }
    TdmManagerActions* ManagerActions() const { return FManagerActions; }
    TRecentActions* RecentActions() const { return FRecentActions.get(); }
    // The favourites and the store selector; made at the first show.
    TOcRibbonController* RibbonController() const { return FRibbonController.get(); }
    // The "Vote for Feature" button of every tab; made at the first show.
    TVoteForFeature* VoteForFeature() const { return FVoteForFeature; }

    // The status panels: connection text, restore-layout button, bridge
    // indicator, sample-shop hint, upload indicator.
    QLabel* ConnectionPanel() const { return FConnectionPanel; }
    QToolButton* RestoreLayoutButton() const { return FRestoreLayoutButton; }
    QToolButton* BridgeButton() const { return FBridgeButton; }
    TKqHintPanel* SampleHint() const { return FSampleHint; }
    QToolButton* UploadButton() const { return FUploadButton; }
    QList<QWidget*> StatusPanels() const;

    // A large button for the action on the group, named "BarButton_" and the
    // action's name, with the pictures of the two image names.
    TRibbonItem* AddButtonInToolBar(TRibbonGroup* ABar, QAction* AAction,
        const QString& ALargeImageName, const QString& AImageResName);
    QToolButton* AddBarApplicationMenuButton(
        QAction* AAction, const QString& ADescription, bool ABeginGroup);
    // Further actions that take part in the recent-actions list.
    void AddAdditionalActions(const QList<QAction*>& AActions);
    // The recent-actions list over every action added so far.
    void InitRecentActions();

    // The right an action follows (0: none); the rule that may disable it
    // further (profile kind, open child ...).
    void SetCommandRight(QAction* AAction, int ARight);
    void SetCommandCondition(QAction* AAction, std::function<bool()> ACondition);
    // The action runs the opener registered under ACommandName (MainCommands.h).
    void SetCommandOpener(QAction* AAction, const QString& ACommandName);
    // Whether the command can run at all in this program (a subsystem it
    // needs is registered); while not, it shows "Not available yet" as a
    // command without its opener does.
    void SetCommandAvailability(QAction* AAction, std::function<bool()> AAvailable);
    // Enabled: the right granted, an opener registered where the command
    // opens a later window, and its rule met. Runs at every status refresh.
    void UpdateCommandStates();

    // The connection wizard (when one is registered) in the given mode on
    // the current profile; after Finish its profile becomes current, is saved
    // and the main connection reconnects after the reconnect delay.
    void RunConnectionWizard(TConnectionWizardMode AMode);
    // The offer of help to a user who still works on the sample shop alone.
    void OfferConnectionHelp();
    // The delays of the wizard's runs (TILLBAY_WIZARD_DELAY_MS, else 1000 and
    // 500 ms); tests shorten them before the window is shown.
    void SetWizardDelays(int AStartMs, int AReconnectMs)
    {
        FWizardStartDelayMs = AStartMs;
        FWizardReconnectDelayMs = AReconnectMs;
    }
    bool ConnectionWizardRunning() const { return FWizardRunning; }

    // After every reconnect: rights, connection text, caption, bridge
    // indicator and status-bar layout.
    void RefreshConnectionStatus();
    void RefreshBatchIndicator();
    void RefreshUploadIndicator();
    // "profile:Embedded:database" or "profile:server:database".
    static QString ConnectionText(const TConfigItem& AProfile);
    static QString BridgeIndicatorText(
        int AChunks, const QString& ALastPost, const QString& ALastGet);

    bool UserAccessEnabled() const { return FUserAccessEnabled; }
    // False locks the window: menus off, tabs hidden, child windows closed.
    void SetUserAccessEnabled(bool AValue) override;
    bool GetUserAccessEnabled() const override { return FUserAccessEnabled; }
    // The quick-access "User Access" menu, which the users and rights
    // subsystem fills (and so shows); it stays usable while the window is locked.
    QMenu* UserAccessMenu() const { return FUserAccessMenu; }
    void ShowUserAccessMenu();
    // Every ribbon command that follows a right, with its right.
    QHash<QAction*, int> CommandRights() const { return FRights; }
    bool SkipExitDialogs() const { return FSkipExitDialogs; }

    // Prepares each main window, before it is first shown, for what its
    // child windows will hold: the HTML editor registers the surface its web
    // views need, so that the first one does not make the window system
    // re-create (and blank) the whole window.
    static void SetWindowPreparer(std::function<void(QWidget* AMainWindow)> APreparer);
    // Fills the ribbon's "Addons" group once, when the window is first shown
    // (the add-on host registers it at start).
    static void SetAddonsBarBuilder(std::function<void(TRibbonGroup* AGroup)> ABuilder);

    // Run once per main window when it is first shown, in the order they
    // were added (the scheduled tasks' processor is made there).
    static void AddFirstShownHandler(std::function<void(TfmMain& AMain)> AHandler);

    // How many uploads wait (the file-transfer subsystem sets it).
    static void SetWaitingUploadsCounter(std::function<int()> ACounter);
    static int WaitingUploads();

    void ShowRestoreDefaultLayoutButton() override;

public slots:
    void BringToFront();
    void ShowScheduledTasks();
    void CloseWithoutQuestions();
    void AddTableToFavorites(const QString& ATableName);

signals:
    void connectionStatusRefreshed();

protected:
    void showEvent(QShowEvent* AEvent) override;
    void closeEvent(QCloseEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;

private:
    void CreateActions();
    void CreateRibbon();
    void CreateQuickAccess();
    void CreateApplicationMenu();
    void CreateStatusBar();
    void CreateTray();
    void WireCommands();
    void AfterFormShow();
    // Size, position, state, ribbon groups and the last tab, kept from the
    // last close to the next start.
    void RestorePlacement();
    void SavePlacement();
    bool CanCloseNow();
    void ArrangeChildren(const std::function<void()>& AArrange);
    void RebuildWindowMenu();
    void UpdateHelpMenu();
    void RebuildSwitchConnectionMenu();
    void QuickChangeConnection(const QString& AProfileName);
    void OnSampleHintLink(const QString& ALinkText);
    void RestoreFromTray();
    void RunBackupRestoreWizard();
    // Whether the start may open the first-run wizard or the offer of help.
    bool MayStartConnectionWizard() const;
    void CreateRibbonController();
    void OpenTableFavorite(const QString& ATableName);
    TTbCore* Core() const;

    TUiServices& FUi;
    TTbCore* FCore = nullptr;
    TRibbon* FRibbon = nullptr;
    QMdiArea* FMdiArea = nullptr;
    QHash<QString, QAction*> FActions;
    QList<QAction*> FWatched;
    QHash<QString, TRibbonGroup*> FGroups;
    QHash<QAction*, int> FRights;
    QHash<QAction*, std::function<bool()>> FConditions;
    // Commands that open a window of a later subsystem: the action's name.
    QHash<QAction*, QString> FOpeners;
    QHash<QAction*, std::function<bool()>> FAvailability;
    QMenu* FSwitchMenu = nullptr;
    QMenu* FWindowMenu = nullptr;
    QMenu* FHelpMenu = nullptr;
    QMenu* FLanguageMenu = nullptr;
    QMenu* FUserAccessMenu = nullptr;
    QAction* FUserAccessItem = nullptr;
    QAction* FContextHelpItem = nullptr;
    QWidget* FNewVersionContainer = nullptr;
    QLabel* FConnectionPanel = nullptr;
    QToolButton* FRestoreLayoutButton = nullptr;
    QToolButton* FBridgeButton = nullptr;
    TKqHintPanel* FSampleHint = nullptr;
    QToolButton* FUploadButton = nullptr;
    QWidget* FRestoreLayoutPanel = nullptr;
    QWidget* FSamplePanel = nullptr;
    QSystemTrayIcon* FTray = nullptr;
    QTimer* FUpdateFtpUpload = nullptr;
    QTimer* FUpdateBatchData = nullptr;
    TdmManagerActions* FManagerActions = nullptr;
    // Freed in this order by the destructor: the favourites are saved into
    // the settings first, then the recent actions save the settings.
    std::unique_ptr<TRecentActions> FRecentActions;
    std::unique_ptr<TOcRibbonController> FRibbonController;
    QPointer<TVoteForFeature> FVoteForFeature;
    QPointer<QWidget> FActiveRibbonTabBeforeLock;
    QString FLastUploadText;
    bool FSkipExitDialogs = false;
    bool FUserAccessEnabled = true;
    bool FShownOnce = false;
    bool FTourStarted = false;
    bool FWizardRunning = false;
    int FCloseRetries = 0;  // waits of a close for modal loops to return
    int FWizardStartDelayMs;
    int FWizardReconnectDelayMs;
};

}  // namespace tb
