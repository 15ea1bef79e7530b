#pragma once
// The user-access manager: the current user and its rights, the rights rows
// and the window-class table, the users and roles of the shop database, the
// login and log-out, and the idle log-out timer. It is the program's
// IUserAccessService (foundation/UserAccess.h) once RegisterUserAccess() ran.
//
// States: access control off (no users table, or an empty one) is the
// built-in administrator; on, somebody is logged in or nobody is (the main
// window locked); a table test that cannot be answered (a query error, a
// lost connection, a missing grant) is "cannot verify": nobody is logged in
// and the main window stays locked with the reason, never administrator.
//
// Windows are the UI library's: it hands the manager an IUserAccessUi (the
// login dialog, the main window's lock, the registered controls, the open
// windows) and listens to the signals. Without one (the windowless task
// program, tests of the core) a login needs the remembered token, and
// nothing is locked or closed but the rights themselves.
//
// Main thread (AccessGranted reads the current set without a lock, as the
// service promises).

#include "access/AccessRows.h"
#include "access/UserPermissions.h"
#include "foundation/Exception.h"
#include "foundation/UserAccess.h"

#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <optional>

class QTimer;
namespace tb {

class TConfigItem;
class TCustomManagerSettings;
class TTbConnection;
class TUserAccessTables;
class TLogoutTimer;

// The answer of the users-table test.
enum class TAccessControlState {
    Off,  // no users table, or an empty one: built-in administrator
    On,  // users to log in
    CannotVerify,  // the test could not be answered: locked, never administrator
};

// What the login dialog is asked to show.
struct TLoginDialogRequest {
    QString ProfileName;  // of "Login to"
    QString Login;  // "SaveLastDBAccessLogin"
    bool Remember = false;  // "SaveLastDBAccessRememberPassword"
    // The 30-second countdown may run (at start with a remembered login that
    // did not log in silently); the dialog then calls LoginWithRememberedToken
    // when it ends with an empty password box.
    bool AllowAutoLogin = false;
    // Why nobody can be checked against the tables ("cannot verify"): the
    // typed credentials are checked against the offline copy.
    QString CannotVerifyReason;
};

struct TLoginResult {
    bool Ok = false;
    // "Incorrect login or password.", "This account is inactive", or why the
    // check could not be made; empty on success.
    QString Error;
};

// What the UI library does for the manager; every method on the main thread.
class IUserAccessUi {
public:
    virtual ~IUserAccessUi() = default;
    // Shows the login dialog modally; true when it closed after a login
    // (its OK runs LoginUser and, on success, RememberLogin).
    virtual bool ExecLoginDialog(const TLoginDialogRequest& ARequest) = 0;
    // Locks the main window (AReason: why, in words; empty for a plain log
    // out) or unlocks it.
    virtual void SetMainFormLocked(bool ALocked, const QString& AReason) = 0;
    // Applies the current rights to every registered action and control.
    virtual void ApplyControlPermissions() = 0;
    // Closes the open child windows whose class the current user may not
    // keep open (FormAllowed).
    virtual void CloseNotAllowedForms() = 0;
    // Whether a modal dialog is open: the idle log-out then waits.
    virtual bool ModalDialogOpen() = 0;
    virtual void HideSplash() = 0;
};

// Options of the manager; tests shorten the delays and fix the clock.
struct TUserAccessOptions {
    // The main store connection; empty: the one of the data services.
    std::function<TTbConnection*()> Connection;
    // Milliseconds of a monotonic clock; empty: QDeadlineTimer's.
    std::function<qint64()> Clock;
    // How often the idle log-out compares the clock (milliseconds).
    int LogoutPollMs = 1000;
};

class TCustomUserAccessManager : public QObject, public IUserAccessService {
    Q_OBJECT
public:
    explicit TCustomUserAccessManager(TUserAccessOptions AOptions = {});
    ~TCustomUserAccessManager() override;

    // Must run once after construction (it calls the virtual InitRightForm).
    void Initialize();

    // --- IUserAccessService -----------------------------------------------------
    // False when nobody is logged in; true for an administrator for any
    // number; otherwise the right of 0 to 255, false for other numbers.
    bool AccessGranted(int ARight) override;
    bool LoggedIn() override { return fLogged; }
    // Throws EUserAccessDenied when AccessGranted is false.
    void CheckAccessGranted(int ARight);

    // --- The rights and the windows ----------------------------------------------
    TAccessRowList& Rows();
    const std::map<int, TAccessRight*>& RightItemList();
    TAccessRow* AddRightRow(const QString& ACaption);
    TAccessRow* AddRightRow_ViewModify(
        const QString& ACaption, int ARightViewID, int ARightModifyID);
    TAccessRow* AddRightRow_Enable(const QString& ACaption, int ARightEnableID);
    void AddRightForm(const QString& AFormClassName, int ARightID);
    // The right the window class needs (nullopt: none).
    std::optional<int> FormRight(const QString& AFormClassName) const;
    // Whether the current user may keep a window of the class open.
    bool FormAllowed(const QString& AFormClassName);
    virtual bool GetRightVisible(int ARightID);
    virtual bool GetRightIsUsed(int ARightID);

    // --- The current user -----------------------------------------------------------
    const TUserPermissions& UserPermissions() const { return *FUserPermissions; }
    bool IsCurrentUser(const QString& AUserName) const;
    bool IsCurrentUserRole(const QString& ARoleName) const;
    // The current user becomes the default administrator (logged in).
    void SetDefaultAdminRightData();
    // Nobody logged in: no name, no rights.
    void ClearUserRightData();
    // The state of the last table test and, for CannotVerify, why.
    TAccessControlState AccessControlState() const { return FAccessControlState; }
    QString CannotVerifyReason() const { return FCannotVerifyReason; }
    int LogonCount() const { return FLogonCount; }

    // --- The tables -------------------------------------------------------------------
    // The users-table test: upgrades the table (CreateNewFieldsIfNeed) when it
    // holds users, drops an empty one. Stores and returns the answer.
    TAccessControlState UserRightTableExists();
    // Switching protection on: both tables, the role "Administrators" and the
    // user "admin" with AAdminPassword (empty: the default administrator
    // password of the settings), and the access log's table when missing.
    // False (logged) when it failed or protection was on already.
    bool CreateUserAccessDB(const QString& AAdminPassword = {});
    // "Remove Protection": administrator only (EUserAccessDenied otherwise);
    // drops the tables and the remembered tokens; false (logged) on failure.
    bool DropUserAccessDB();
    // Writes the current user and its role into the tables (administrator
    // only); APassword: a new password to hash, empty to keep the stored one.
    // False (logged) on failure or without the right.
    bool ModifyOrAddUserToDB(const QString& APassword = {});
    // A new password for a user (the current one's after CreateUserAccessDB):
    // hashed, stored, the user's remembered tokens removed. False on failure.
    bool SetUserPassword(const QString& AUserName, const QString& APassword);

    // --- Login ------------------------------------------------------------------------
    // At start, after every reconnection and from "Lo&gin": the table test,
    // the remembered token, else the login dialog; then the lock, the offline
    // copy, the idle timer and the controls. A running one is not entered
    // again (true then). False when nobody is logged in afterwards.
    bool LoginOnStart();
    // LoginOnStart when a manager exists (the reconnect handler).
    static void LoginOnReconnect();
    // The reconnect handler's entry: LoginOnStart.
    void OnReconnect();
    // Whether this profile has an offline copy of its users.
    bool LastLogonDataPresentInRegistry() const;
    // Login on demand (see LoginOnStart); ACheckCountLogons: no dialog after
    // an earlier login of this run.
    bool Login(bool ACheckLastLogonDataInRegistry, bool ACheckCountLogons);
    // The check of typed credentials: the login trimmed, letter case ignored.
    // Against the tables when they answer, else against the offline copy. A
    // legacy password record that matches is rehashed in the same login.
    TLoginResult LoginUser(const QString& ALogin, const QString& APassword);
    // The login of the profile's remembered token; false when there is none,
    // it is no longer in the table, or the tables cannot be read.
    bool LoginWithRememberedToken();
    bool HasRememberedToken() const;
    // After a dialog login: keeps the login name and the check box, and a
    // new token of the current user when ARemember (the old one goes).
    void RememberLogin(const QString& ALogin, bool ARemember);
    QString RememberedLogin() const;
    bool RememberPassword() const;
    // Log out: the idle timer stops, nobody is logged in, the main window
    // locks, the remembered token is forgotten. AInteractive: "L&ogout"
    // (confirmed by the caller); false for the idle log-out.
    void Logout(bool AInteractive);

    // --- Idle log-out -------------------------------------------------------------
    // Starts the idle timer when the current user has it switched on: the
    // larger of the user's minutes and 5.
    void StartLogoutTimer();
    void StopLogoutTimer();
    bool LogoutTimerActive() const;
    // The idle interval in milliseconds (0 while stopped).
    qint64 LogoutIntervalMs() const;
    // A key press or mouse move: the idle period starts again.
    void NotifyUserActivity();
    // Compares the clock now (the poll timer does so regularly).
    void CheckLogoutTimer();

    // --- The access log and the windows' data --------------------------------------------
    // The main store connection (null without one).
    TTbConnection* MainConnection() const;
    // The name of the main connection's profile: the log's "Store".
    QString ProfileName() const;
    // Writes an event into the shop's access log under the current user (or
    // AUserName when given) while the last table test said on; a log that
    // cannot take it costs a main-log line.
    void LogAccessEvent(
        const QString& AEvent, const QString& AMethodName, const QString& AUserName = {});
    // The hash stored for a new password.
    QString NewPasswordHash(const QString& APassword) const;
    // The users or roles changed: the offline copy of this profile follows.
    void StoreOfflineCopy();
    // The users dialog changed the account AOldName: when that is the
    // current user, its name and idle log-out settings follow.
    void UpdateCurrentUserAccount(
        const QString& AOldName, const QString& ANewName, bool AIsLogout, int ALogoutTime);

    // --- The windows' side ----------------------------------------------------------
    void SetUi(IUserAccessUi* AUi) { FUi = AUi; }
    IUserAccessUi* Ui() const { return FUi; }
    // The controls and the windows follow the current rights; runs after
    // every change of them.
    void SetControlPermissions();
    void CloseNotAllowedForms();

signals:
    // A user (also the built-in administrator of a shop without protection)
    // became the current one (true), or nobody is logged in any more (false).
    void LoggedInChanged(bool ALoggedIn);
    // The current rights were applied (SetControlPermissions: after a login,
    // a logout, protection switched off).
    void PermissionsChanged();
    // The main window locks (AReason why, empty for a plain logout) or unlocks.
    void LockChanged(bool ALocked, const QString& AReason);
    // After Logout; AInteractive as given.
    void LoggedOut(bool AInteractive);

protected:
    virtual void InitRightDictionary();
    virtual void InitRightForm();
    virtual void UnLockMainFormItems();
    virtual void LockMainFormItems();
    virtual void HideSplash();
    virtual void DropPreviousVersionOfUserAccessDB() { }
    // Why the main window is locked, in words (empty for a plain logout).
    QString LockReason() const;

private:
    friend class TAccessRow;
    // The profile of the main connection (else the current one).
    TConfigItem* ProfileItem() const;
    // The settings of that profile's manager (else the program's).
    TCustomManagerSettings& Settings() const;
    QString Setting(const QString& AKey) const;
    TLoginDialogRequest DialogRequest(bool AAllowAutoLogin) const;
    // Throws when the tables cannot be read; nullopt with AResult.Error set
    // for refused credentials.
    std::optional<TUserPermissions> CheckAgainstTables(
        const QString& ALogin, const QString& APassword, TLoginResult& AResult);
    QString RememberedToken() const;
    // Removes the remembered token from the table and the settings.
    void ForgetRememberedToken(bool AKeepRememberFlag);
    void OnLogoutTimer();
    void SetCurrentUser(TUserPermissions AUser);
    void SetLastLogonData();
    void ClearLastLogonData();

    TUserAccessOptions FOptions;
    IUserAccessUi* FUi = nullptr;
    std::unique_ptr<TUserPermissions> FUserPermissions;
    std::unique_ptr<TAccessRowList> FAccessRowList;
    std::map<int, TAccessRight*> fRightItemList;
    std::map<QString, int> fAccessFormList;
    int fLoginACExecuteCounter = 0;
    bool fLogged = true;
    int FLogonCount = 0;
    TAccessControlState FAccessControlState = TAccessControlState::Off;
    QString FCannotVerifyReason;
    std::unique_ptr<TLogoutTimer> fLogoutTimer;
};

// The shop's manager: the shop's rows and the rights it does not use.
class TUserAccessOpenCart : public TCustomUserAccessManager {
    Q_OBJECT
public:
    using TCustomUserAccessManager::TCustomUserAccessManager;
    bool GetRightIsUsed(int ARightID) override;

protected:
    void InitRightDictionary() override;
    // Through the main window (IUserAccessUi) and LockChanged.
    void UnLockMainFormItems() override;
    void LockMainFormItems() override;
    void HideSplash() override;
};

// The process's manager (null before RegisterUserAccess and after its end).
TCustomUserAccessManager* UserAccessManager();
// Makes the shop's manager, registers it as the user-access service and its
// login as a reconnect handler. The returned guard ends it (and the service).
std::shared_ptr<TCustomUserAccessManager> RegisterUserAccess(TUserAccessOptions AOptions = {});

}  // namespace tb
