#pragma once
// The windows' side of the users and rights: what the user-access manager
// asks of the user interface (the login dialog, the main window's lock with
// its reason, the registered actions and controls, the child windows the
// user may no longer keep open), the "User Access" menu ("&Users and
// Permissions...", "Lo&gin", "L&ogout", "Remove Protection", "User Access
// Log"), the users dialog (kept once made), the login dialog half a second after an
// interactive logout, and the application-wide watch on key presses and
// mouse moves that restarts the idle log-out period.
//
// One per program run, made over the manager and the program's UI context
// (both outlive it); the main window is attached once it exists.
// GUI thread.

#include "access/UserAccessManager.h"
#include "access/ui/AccessComponentList.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

#include <initializer_list>

class QAction;
class QLabel;
class QMenu;
class QPushButton;

namespace tb {

class TfmMain;
class TfmUserAccess;
class TUiServices;

class TUserAccessUi : public QObject, public IUserAccessUi {
    Q_OBJECT

public:
    TUserAccessUi(TUiServices& AUi, TCustomUserAccessManager& AManager);
    ~TUserAccessUi() override;

    // The running program's UI side (null while there is none).
    static TUserAccessUi* Instance();

    // Fills the main window's "User Access" menu, registers its ribbon
    // commands under their rights and puts the lock panel over it. A second
    // main window replaces the first.
    void AttachMainWindow(TfmMain* AMain);
    TfmMain* MainWindow() const;

    // The registry of the actions and controls that follow a right.
    TAccessComponentList& Components() { return FComponents; }

    // Puts the menu's commands, in order, into AMenu (its items before go);
    // nothing for null.
    void CreateMenu(QMenu* AMenu);
    QAction* acSetUserRigth() const { return FSetUserRigth; }
    QAction* acShowUserAccessLogConsole() const { return FShowLog; }
    // The users dialog once it was made (null before).
    TfmUserAccess* UsersDialog() const;
    // The users dialog, made on first use; null without a connection.
    TfmUserAccess* EnsureUsersDialog();
    // "&Users and Permissions..." shows the dialog without waiting for it
    // (the screenshot tour, which must go on while it is shown).
    void SetUsersDialogModeless(bool AModeless) { FUsersDialogModeless = AModeless; }
    QAction* acLogin() const { return FLogin; }
    QAction* acLogout() const { return FLogout; }
    QAction* acDropAccessTable() const { return FDropAccessTable; }
    // The panel a locked main window shows: why, and "Lo&gin".
    QWidget* LockPanel() const { return FLockPanel; }
    QLabel* LockReasonLabel() const { return FLockReason; }
    QPushButton* LockLoginButton() const { return FLockLogin; }
    // The delay of the login dialog after "L&ogout" (500 ms).
    QTimer& TimerShowLogin() { return FTimerShowLogin; }
    // The login dialog's countdown step (a second); tests shorten it.
    void SetLoginCountdownStepMs(int AMilliseconds) { FCountdownStepMs = AMilliseconds; }
    // Enables the three menu commands for the current state.
    void UpdateActions();

    // --- IUserAccessUi
    bool ExecLoginDialog(const TLoginDialogRequest& ARequest) override;
    void SetMainFormLocked(bool ALocked, const QString& AReason) override;
    void ApplyControlPermissions() override;
    void CloseNotAllowedForms() override;
    bool ModalDialogOpen() override;
    void HideSplash() override;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void SetUserRigthExecute();
    void ShowLogExecute();
    void LoginExecute();
    void LogoutExecute();
    void DropAccessTableExecute();
    void PlaceLockPanel();
    void EnsureMainWindow();

    TUiServices& FUi;
    TCustomUserAccessManager& FManager;
    // Null once the manager is gone (the end of the program).
    QPointer<TCustomUserAccessManager> FManagerAlive;
    TAccessComponentList FComponents;
    QPointer<TfmMain> FMain;
    QAction* FSetUserRigth;
    QAction* FShowLog;
    QPointer<TfmUserAccess> FUsersDialog;
    bool FUsersDialogModeless = false;
    QAction* FLogin;
    QAction* FLogout;
    QAction* FDropAccessTable;
    QPointer<QWidget> FLockPanel;
    QLabel* FLockReason = nullptr;
    QPushButton* FLockLogin = nullptr;
    QTimer FTimerShowLogin;
    int FCountdownStepMs = 1000;
};

// Registers the components of a window under a right (they follow the
// signed-in user's rights from now on); does nothing without the UI side.
void RegisterAccessComponents(int ARight, std::initializer_list<QObject*> AComponents);
// Restores and removes every registered component of AOwner; windows call it
// when they are destroyed.
void UnRegisterAccessComponents(QObject* AOwner);

}  // namespace tb
