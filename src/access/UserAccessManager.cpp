/*
 * Holds who is logged in and answers what that user may do. Three things carry the state: fLogged,
 * FUserPermissions and FAccessControlState, which says whether the shop's tables answered and
 * whether protection is on. LoginOnStart leads through a login: test the tables, try the
 * remembered token, then the dialog, and afterwards unlock the windows, store the offline copy and
 * start the idle timer; Logout goes back in one pass. LoginUser checks typed credentials against
 * the tables or, when these do not answer, against the offline copy. TUserAccessOpenCart adapts
 * rights and window locking to the shop, and RegisterUserAccess creates and publishes the one
 * manager.
 */
#include "access/UserAccessManager.h"

#include "access/AccessFormClasses.h"
#include "access/LogoutTimer.h"
#include "access/OfflineCopy.h"
#include "access/UserAccessLog.h"
#include "access/UserAccessTables.h"
#include "app/DataRelatedMethods.h"
#include "app/ReconnectHandlers.h"
#include "db/TbConnection.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/ServiceInterfaces.h"
#include "platform/botan/Ciphers.h"
#include "platform/botan/PasswordHash.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>

#include <algorithm>

namespace tb {

namespace {

// Does not own the manager. Set by RegisterUserAccess and cleared by the destructor, so it is null
// before and after the manager's life.
TCustomUserAccessManager* gUserAccessManager = nullptr;

const QString kManagerTag = QStringLiteral("TCustomUserAccessManager.");
const QString kRememberLoginKey = QStringLiteral("SaveLastDBAccessLogin");
const QString kRememberTokenKey = QStringLiteral("SaveLastDBAccessPassword");
const QString kRememberKey = QStringLiteral("SaveLastDBAccessRememberPassword");
const QString kHashParamsKey = QStringLiteral("UserPasswordHashParams");
const QString kLegacyPassphraseKey = QStringLiteral("UserPasswordLegacyPassphrase");
const QString kDefaultAdminPasswordKey = QStringLiteral("DefaultAdminPassword");
const QString kAdministratorsRole = QStringLiteral("Administrators");
// One text for an unknown name, a wrong password and a check that failed, so that the answer does
// not tell whether the name exists.
const QString kIncorrectLogin = QStringLiteral("Incorrect login or password.");
const QString kInactiveAccount = QStringLiteral("This account is inactive");
// The floor for the idle timer, applied again when it starts, whatever time the user's row holds.
constexpr int kMinimumLogoutMinutes = 5;
// The lengths before encoding: the selector becomes 32 hex digits, the secret 44 Base64 characters
// and the salt 32 hex digits.
constexpr int kTokenSelectorBytes = 16;
constexpr int kTokenSecretBytes = 32;
constexpr int kTokenSaltBytes = 16;

void LogManagerException(const std::exception& E, const QString& AMethod)
{
    LogException(E, kManagerTag + AMethod + QStringLiteral("()"));
}

void LogManager(const QString& AText, const QString& AMethod)
{
    WriteLog(AText, kManagerTag + AMethod + QStringLiteral("()"));
}

// Used when a token is made and when it is checked. A change to the order, the colon or the
// encoding would make every token already stored fail its comparison.
QString TokenHash(const QString& ASalt, const QString& ASecret)
{
    return Sha256HexOfBytes((ASalt + u':' + ASecret).toUtf8());
}

// The remembered token "selector:secret" split; empty parts when it is none.
std::pair<QString, QString> SplitToken(const QString& AToken)
{
    // Splits at the first colon; the selector is hex and cannot contain one. "ab12:xyz" has its
    // colon at 4 and gives "ab12" and "xyz", while "ab12", ":xyz" and "ab12:" all give two empty
    // parts. Callers therefore need to test the selector alone.
    const qsizetype colon = AToken.indexOf(u':');
    if (colon <= 0 || colon == AToken.size() - 1)
        return {};
    return {AToken.left(colon), AToken.mid(colon + 1)};
}

}  // namespace

TCustomUserAccessManager::TCustomUserAccessManager(TUserAccessOptions AOptions)
    : FOptions(std::move(AOptions)), FUserPermissions(std::make_unique<TUserPermissions>())
{
    // The default clock counts monotonic milliseconds, so setting the computer's time neither
    // triggers nor delays an idle log-out. A clock given in the options replaces it.
    if (!FOptions.Clock)
        FOptions.Clock = [] { return QDeadlineTimer::current().deadline(); };
    // The poll interval is at least 1 ms, even if the options say 0 or less. The callback holds a
    // bare pointer to this object, which is sound because the timer is its member and ends with
    // it.
    fLogoutTimer = std::make_unique<TLogoutTimer>(
        FOptions.Clock, std::max(1, FOptions.LogoutPollMs), [this] { OnLogoutTimer(); });
}

// The global pointer is cleared only if it still points here, so the end of an earlier manager
// does not unregister a later one.
TCustomUserAccessManager::~TCustomUserAccessManager()
{
    StopLogoutTimer();
    if (gUserAccessManager == this)
        gUserAccessManager = nullptr;
}

// Separate from the constructor, because which rights are used is decided by the derived class: a
// call from the base constructor would still reach the base version. A failure is logged, and the
// manager goes on with the forms entered so far.
void TCustomUserAccessManager::Initialize()
{
    try {
        InitRightForm();
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("Initialize"));
    }
}

// --- Rights ------------------------------------------------------------------------------

bool TCustomUserAccessManager::AccessGranted(int ARight)
{
    // Without a login nothing is granted, not even to permissions that are still filled in. After
    // that an administrator passes for any number, including rights that have no row in the
    // dictionary.
    if (!fLogged)
        return false;
    if (FUserPermissions->IsAdmin())
        return true;
    return FUserPermissions->Permissions.Has(ARight);
}

// The throwing form of AccessGranted. The refusal goes to the access log only while protection is
// on; the exception is thrown in any case.
void TCustomUserAccessManager::CheckAccessGranted(int ARight)
{
    if (AccessGranted(ARight))
        return;
    if (FAccessControlState == TAccessControlState::On) {
        QString what = QStringLiteral("right %1").arg(ARight);
        // Used to give the log a readable name. Number 9, for instance, is logged as "Categories &
        // Products View (right 9)"; a number without an entry stays "right" and the number.
        const auto& rights = RightItemList();
        if (const auto found = rights.find(ARight); found != rights.end() && found->second) {
            const TAccessRight* right = found->second;
            what = QStringLiteral("%1 %2 (right %3)")
                       .arg(right->AccessRow() ? right->AccessRow()->Caption() : QString(),
                           right->Caption())
                       .arg(ARight);
        } else if (ARight == 33) {
            // Right 33 guards the access log's window but has no row in the dictionary, so its
            // name has to be given here.
            what = QStringLiteral("User Access Log (right 33)");
        }
        LogAccessEvent(
            QStringLiteral("Access denied: ") + what, QStringLiteral("CheckAccessGranted"));
    }
    throw EUserAccessDenied();
}

// Built on first use. The list is assigned before InitRightDictionary runs, because AddRightRow
// fills that same list. If the filling throws, the rows added so far stay and later calls do not
// try again.
TAccessRowList& TCustomUserAccessManager::Rows()
{
    if (!FAccessRowList) {
        FAccessRowList = std::make_unique<TAccessRowList>();
        try {
            InitRightDictionary();
        } catch (const std::exception& E) {
            LogManagerException(E, QStringLiteral("Rows"));
        }
    }
    return *FAccessRowList;
}

// The call to Rows is there for its effect: it has the dictionary built before the map is handed
// out.
const std::map<int, TAccessRight*>& TCustomUserAccessManager::RightItemList()
{
    Rows();
    return fRightItemList;
}

TAccessRow* TCustomUserAccessManager::AddRightRow(const QString& ACaption)
{
    if (!FAccessRowList)
        FAccessRowList = std::make_unique<TAccessRowList>();
    return FAccessRowList->Add(std::make_unique<TAccessRow>(this, ACaption));
}

// The row is dropped only when neither right is used; one used right brings in both. In the shop's
// manager 35 and 36 are both unused, so "Error Console" gets no row and the result is null, while
// 3 and 4 give "Raw Table Editor" its View and Modify.
TAccessRow* TCustomUserAccessManager::AddRightRow_ViewModify(
    const QString& ACaption, int ARightViewID, int ARightModifyID)
{
    if (!GetRightIsUsed(ARightViewID) && !GetRightIsUsed(ARightModifyID))
        return nullptr;
    TAccessRow* row = AddRightRow(ACaption);
    row->AddRight(ARightViewID, QStringLiteral("View"));
    row->AddRight(ARightModifyID, QStringLiteral("Modify"), ARightViewID);
    return row;
}

// Null when the right is not used: in the shop's manager 22 gives "Backup" a row, 15 gives
// "Reports" none. Callers that go on with the row must test it.
TAccessRow* TCustomUserAccessManager::AddRightRow_Enable(
    const QString& ACaption, int ARightEnableID)
{
    if (!GetRightIsUsed(ARightEnableID))
        return nullptr;
    TAccessRow* row = AddRightRow(ACaption);
    row->AddRight(ARightEnableID, QStringLiteral("Enable"));
    return row;
}

// A form holds one right, so a later call for the same class replaces the earlier one. An unused
// right leaves no entry, and FormAllowed then lets the form open for everybody.
void TCustomUserAccessManager::AddRightForm(const QString& AFormClassName, int ARightID)
{
    if (GetRightIsUsed(ARightID))
        fAccessFormList[AFormClassName] = ARightID;
}

std::optional<int> TCustomUserAccessManager::FormRight(const QString& AFormClassName) const
{
    const auto found = fAccessFormList.find(AFormClassName);
    if (found == fAccessFormList.end())
        return std::nullopt;
    return found->second;
}

// A form without an entry is allowed even when nobody is logged in; the guard covers only classes
// that were entered with a used right. TfmOrders, for example, needs right 13, so it stays shut
// until a user who has it logs in.
bool TCustomUserAccessManager::FormAllowed(const QString& AFormClassName)
{
    const std::optional<int> right = FormRight(AFormClassName);
    if (!right)
        return true;
    return AccessGranted(*right);
}

bool TCustomUserAccessManager::GetRightVisible(int)
{
    return true;
}

// The base class uses all rights; a shop's manager overrides this to leave out those that its
// program lacks. It decides on dictionary rows and form entries alike.
bool TCustomUserAccessManager::GetRightIsUsed(int)
{
    return true;
}

// The numbers are the ones AccessGranted is asked for, and the order of the calls is the order in
// which the rows are added. Rights that GetRightIsUsed denies drop out inside the two helpers, so
// the list can name them all.
void TCustomUserAccessManager::InitRightDictionary()
{
    AddRightRow_ViewModify(QStringLiteral("Preferences"), 1, 2);
    AddRightRow_ViewModify(QStringLiteral("Raw Table Editor"), 3, 4);
    AddRightRow_ViewModify(QStringLiteral("Custom SQL"), 5, 6);
    AddRightRow_ViewModify(QStringLiteral("Batch Data"), 7, 8);
    AddRightRow_ViewModify(QStringLiteral("Categories & Products"), 9, 10);
    AddRightRow_ViewModify(QStringLiteral("Customers"), 11, 12);
    AddRightRow_ViewModify(QStringLiteral("Orders"), 13, 14);
    AddRightRow_ViewModify(QStringLiteral("Custom Reports"), 17, 18);
    AddRightRow_Enable(QStringLiteral("Reports"), 15);
    AddRightRow_Enable(QStringLiteral("Additional Reports"), 16);
    AddRightRow_Enable(QStringLiteral("Reports Over Time"), 19);
    AddRightRow_Enable(QStringLiteral("Bridge GET Operations"), 20);
    AddRightRow_Enable(QStringLiteral("Bridge POST Operations"), 21);
    AddRightRow_Enable(QStringLiteral("Backup"), 22);
    AddRightRow_Enable(QStringLiteral("Restore"), 23);
    AddRightRow_Enable(QStringLiteral("AutoBackup"), 46);
    AddRightRow_Enable(QStringLiteral("Auto Import"), 24);
    AddRightRow_Enable(QStringLiteral("Auto Export"), 47);
    AddRightRow_Enable(QStringLiteral("Export Products"), 25);
    AddRightRow_Enable(QStringLiteral("Import Products"), 26);
    AddRightRow_Enable(QStringLiteral("Export Categories"), 27);
    AddRightRow_Enable(QStringLiteral("Import Categories"), 28);
    AddRightRow_Enable(QStringLiteral("Export Customers"), 29);
    AddRightRow_Enable(QStringLiteral("Import Customers"), 30);
    AddRightRow_Enable(QStringLiteral("Export Orders"), 31);
    AddRightRow_Enable(QStringLiteral("Import Orders"), 32);
    AddRightRow_ViewModify(QStringLiteral("Error Console"), 35, 36);
    AddRightRow_ViewModify(QStringLiteral("Email"), 37, 38);
    AddRightRow_ViewModify(QStringLiteral("FTP Queue"), 39, 40);
    AddRightRow_ViewModify(QStringLiteral("Info Pages"), 42, 43);
    AddRightRow_Enable(QStringLiteral("Addon Access"), 41);
    AddRightRow_Enable(QStringLiteral("Store Diagnostics"), 44);
}

// Ties window classes to the right needed to open them. The registered classes come last, so an
// entry of theirs replaces one made above for the same class name.
void TCustomUserAccessManager::InitRightForm()
{
    AddRightForm(QStringLiteral("TRawTablesEditForm"), 3);
    AddRightForm(QStringLiteral("TfmCustomSQL"), 5);
    AddRightForm(QStringLiteral("TfmCustomSqls"), 5);
    AddRightForm(QStringLiteral("TfmViewBatchData"), 7);
    AddRightForm(QStringLiteral("TfmProducts"), 9);
    AddRightForm(QStringLiteral("TfmCustomers"), 11);
    AddRightForm(QStringLiteral("TfmOrders"), 13);
    AddRightForm(QStringLiteral("TfmReports"), 15);
    AddRightForm(QStringLiteral("TfmReports"), 16);
    AddRightForm(QStringLiteral("TfmCustomReportsForm"), 17);
    AddRightForm(QStringLiteral("TfmReportsOverTime"), 19);
    AddRightForm(QStringLiteral("TMainAutoImportForm"), 41);
    AddRightForm(QStringLiteral("TfmUserAccessConsole"), 33);
    AddRightForm(QStringLiteral("TfmErrorConsole"), 35);
    AddRightForm(QStringLiteral("TfmFTPTaskQueue"), 39);
    AddRightForm(QStringLiteral("TfmInfoPages"), 42);
    AddRightForm(QStringLiteral("TfmDiagnostic"), 44);
    // The windows of this program that registered their own classes.
    for (const auto& [name, right] : RegisteredAccessFormClasses())
        AddRightForm(name, right);
}

// --- The current user --------------------------------------------------------------------

bool TCustomUserAccessManager::IsCurrentUser(const QString& AUserName) const
{
    // Trimmed and without regard to case, since the name may come as typed. After a log-out the
    // stored name is empty and an empty argument would match, so callers make sure that somebody
    // is logged in first.
    return AUserName.trimmed().toLower() == FUserPermissions->UserName.trimmed().toLower();
}

bool TCustomUserAccessManager::IsCurrentUserRole(const QString& ARoleName) const
{
    return ARoleName.trimmed().toLower() == FUserPermissions->RoleName.trimmed().toLower();
}

void TCustomUserAccessManager::SetCurrentUser(TUserPermissions AUser)
{
    *FUserPermissions = std::move(AUser);
    // Set only once the new permissions are in place, and the signal comes last: whoever reacts to
    // it finds a complete user.
    fLogged = true;
    emit LoggedInChanged(true);
}

// The user of a shop without protection: everything is allowed, under the name "admin". The
// cleared password makes ModifyOrAddUserToDB see an account that still needs a hash.
void TCustomUserAccessManager::SetDefaultAdminRightData()
{
    fLogged = true;
    FUserPermissions->UserName = QStringLiteral("admin");
    FUserPermissions->UserPassword.clear();
    FUserPermissions->Permissions.InitAdminPermissions();
    emit LoggedInChanged(true);
}

void TCustomUserAccessManager::ClearUserRightData()
{
    // Falls first: from here on AccessGranted refuses everything, whatever is still to be cleared.
    fLogged = false;
    FUserPermissions->UserName.clear();
    FUserPermissions->Permissions.Clear();
    emit LoggedInChanged(false);
}

// --- The tables ---------------------------------------------------------------------------

TTbConnection* TCustomUserAccessManager::MainConnection() const
{
    // A connection source from the options goes before the program's own data container. Null is a
    // normal answer here, and callers have to handle it.
    if (FOptions.Connection)
        return FOptions.Connection();
    auto* data = dynamic_cast<TDataRelatedMethodsContainer*>(DataRelatedMethods().get());
    return data ? data->MainConnection() : nullptr;
}

// The profile of the open connection comes first, because the one currently selected may belong to
// another shop. Only without a connection, or when it has no profile, does the selection count.
TConfigItem* TCustomUserAccessManager::ProfileItem() const
{
    if (TTbConnection* connection = MainConnection()) {
        if (TConfigItem* item = connection->ConfigItem())
            return item;
    }
    return ManagerSettings().CurrentConfigItem();
}

TCustomManagerSettings& TCustomUserAccessManager::Settings() const
{
    if (TConfigItem* item = ProfileItem(); item && item->ManagerSettings())
        return *item->ManagerSettings();
    return ManagerSettings();
}

// A setting that cannot be read comes back empty, the same as one that is not set. Callers for
// which that matters test for empty, as CreateUserAccessDB does with the default password.
QString TCustomUserAccessManager::Setting(const QString& AKey) const
{
    try {
        return Settings().GetSettings(AKey);
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("Setting"));
        return {};
    }
}

QString TCustomUserAccessManager::ProfileName() const
{
    TConfigItem* item = ProfileItem();
    return item ? item->Name() : QString();
}

// Asks the database anew and stores the answer for the other methods. Off is reported only when
// the tables really answered: a missing connection or a failed test gives CannotVerify, because
// Off would make everybody an administrator.
TAccessControlState TCustomUserAccessManager::UserRightTableExists()
{
    TTbConnection* connection = MainConnection();
    if (!connection) {
        FAccessControlState = TAccessControlState::CannotVerify;
        FCannotVerifyReason = QStringLiteral("There is no connection to the shop database.");
        return FAccessControlState;
    }
    const TUsersTableTest test = TUserAccessTables(*connection).Test();
    if (!test.Answered) {
        FAccessControlState = TAccessControlState::CannotVerify;
        FCannotVerifyReason = test.Reason;
        LogManager(QStringLiteral("The users of the shop cannot be checked: ") + test.Reason,
            QStringLiteral("UserRightTableExists"));
    } else {
        FAccessControlState = test.On ? TAccessControlState::On : TAccessControlState::Off;
        FCannotVerifyReason.clear();
    }
    return FAccessControlState;
}

// The cost parameters are read from the settings on each call, so a changed setting applies from
// the next password on. Checking is handed only the password and the stored hash, not this
// setting.
QString TCustomUserAccessManager::NewPasswordHash(const QString& APassword) const
{
    return HashPassword(APassword, Argon2ParamsFromText(Setting(kHashParamsKey)));
}

// Starts only from a clear Off: with protection on it would write over existing accounts, and
// without an answer it could not know. The result is not judged by the steps having run but by a
// second test of the tables, so an exception on the way still ends in a true answer about their
// state.
bool TCustomUserAccessManager::CreateUserAccessDB(const QString& AAdminPassword)
{
    TTbConnection* connection = MainConnection();
    try {
        if (UserRightTableExists() != TAccessControlState::Off || !connection)
            return false;
        TUserAccessTables(*connection).CreateTables();
        // SetDefaultAdminRightData sets no role name, and the next call writes the current user's
        // role under this one.
        FUserPermissions->RoleName = kAdministratorsRole;
        // The "User Access" menu asks for the first administrator's own
        // password; the settings' default stands in only for callers that
        // give none.
        const QString password =
            AAdminPassword.isEmpty() ? Setting(kDefaultAdminPasswordKey) : AAdminPassword;
        if (password.isEmpty())
            throw Exception(QStringLiteral("No default administrator password is set"));
        // Works because the default user of an unprotected shop is logged in as administrator,
        // which ModifyOrAddUserToDB demands.
        if (!ModifyOrAddUserToDB(password))
            return false;
        try {
            connection->RefreshDatabaseInfo(false);
        } catch (const std::exception& E) {
            LogManagerException(E, QStringLiteral("CreateUserAccessDB"));
        }
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("CreateUserAccessDB"));
    }
    // This test also switches FAccessControlState to On, without which LogAccessEvent would drop
    // the "Protection switched on" event below. The log table has to be created before that event
    // too.
    const bool on = UserRightTableExists() == TAccessControlState::On;
    if (on) {
        SetLastLogonData();
        // The log outlives the protection: made once, if missing.
        try {
            TUserAccessLog(*connection).CreateTable();
        } catch (const std::exception& E) {
            LogManagerException(E, QStringLiteral("CreateUserAccessDB"));
        }
        LogAccessEvent(
            QStringLiteral("Protection switched on"), QStringLiteral("CreateUserAccessDB"));
    }
    return on;
}

bool TCustomUserAccessManager::DropUserAccessDB()
{
    if (!AccessGranted(kAdministratorRight) || !FUserPermissions->IsAdmin())
        throw EUserAccessDenied();
    TTbConnection* connection = MainConnection();
    // Copied now, as SetDefaultAdminRightData replaces the name with "admin" before the event is
    // written; the log is to show who switched the protection off.
    const QString who = FUserPermissions->UserName;
    bool dropped = false;
    try {
        if (!connection)
            throw Exception(QStringLiteral("There is no connection to the shop database."));
        // The remembered logins end with the protection (their table goes too).
        ForgetRememberedToken(false);
        TUserAccessTables(*connection).DropTables();
        DropPreviousVersionOfUserAccessDB();
        dropped = true;
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("DropUserAccessDB"));
    }
    if (dropped) {
        SetDefaultAdminRightData();
        // Has to run before UserRightTableExists is asked again: LogAccessEvent writes only in the
        // state On, and the test below turns it Off.
        LogAccessEvent(
            QStringLiteral("Protection switched off"), QStringLiteral("DropUserAccessDB"), who);
    }
    UserRightTableExists();
    if (dropped) {
        UnLockMainFormItems();
        SetControlPermissions();
    }
    return dropped;
}

// Writes the user held in memory, with role, rights and idle log-out, and not one named by the
// caller. The role goes first, since the user's row needs its number.
bool TCustomUserAccessManager::ModifyOrAddUserToDB(const QString& APassword)
{
    if (!fLogged || !FUserPermissions->IsAdmin()) {
        LogManager(QStringLiteral("Insufficient access rights to perform requested operation"),
            QStringLiteral("ModifyOrAddUserToDB"));
        return false;
    }
    TTbConnection* connection = MainConnection();
    try {
        if (!connection)
            throw Exception(QStringLiteral("There is no connection to the shop database."));
        TUserAccessTables tables(*connection);
        TUserPermissions& user = *FUserPermissions;
        const int roleId = tables.WriteRole(
            user.RoleName, PermissionsToText(user.Permissions), user.EnabledPluginListText());
        // Three cases: a given password is hashed; none, with a hash in memory, writes that hash
        // back unchanged; none and no hash takes the default from the settings. A missing default
        // is an error, so no account is written without a password.
        const bool newPassword = !APassword.isEmpty() || user.UserPassword.isEmpty();
        if (newPassword) {
            const QString password =
                APassword.isEmpty() ? Setting(kDefaultAdminPasswordKey) : APassword;
            if (password.isEmpty())
                throw Exception(QStringLiteral("No password for \"%1\"").arg(user.UserName));
            user.UserPassword = NewPasswordHash(password);
        }
        tables.WriteUser(user.UserName, user.UserPassword, roleId, user.StatusDB(),
            user.fIsUserLogout, user.fUserLogoutTime);
        if (newPassword)
            tables.RemoveUserTokens(user.UserName);
        return true;
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("ModifyOrAddUserToDB"));
        return false;
    }
}

// An administrator may set anybody's password, others only their own. An empty password is
// refused, unlike in the user dialog, where it means no change.
bool TCustomUserAccessManager::SetUserPassword(const QString& AUserName, const QString& APassword)
{
    if (!fLogged || (!FUserPermissions->IsAdmin() && !IsCurrentUser(AUserName)))
        return false;
    TTbConnection* connection = MainConnection();
    try {
        if (!connection || APassword.isEmpty())
            return false;
        TUserAccessTables tables(*connection);
        const QString hash = NewPasswordHash(APassword);
        tables.UpdatePassword(AUserName, hash);
        // A password change ends every remembered login of the user.
        tables.RemoveUserTokens(AUserName);
        // Keeps memory and table equal. Otherwise a later ModifyOrAddUserToDB without a password
        // would write the old hash back.
        if (IsCurrentUser(AUserName))
            FUserPermissions->UserPassword = hash;
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("SetUserPassword"));
        return false;
    }
    // The offline copy must not keep the old password.
    SetLastLogonData();
    return true;
}

// Copies all users of the shop, not just the current one, into the profile's offline copy. It also
// sets fLogged, so it may be called only after a login or a check that somebody is logged in. A
// failed copy is logged and changes nothing for the caller.
void TCustomUserAccessManager::SetLastLogonData()
{
    fLogged = true;
    TTbConnection* connection = MainConnection();
    if (!connection)
        return;
    try {
        TOfflineCopy(ProfileName()).Write(TUserAccessTables(*connection).AllUsers());
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("SetLastLogonData"));
    }
}

void TCustomUserAccessManager::StoreOfflineCopy()
{
    SetLastLogonData();
}

void TCustomUserAccessManager::LogAccessEvent(
    const QString& AEvent, const QString& AMethodName, const QString& AUserName)
{
    // Only a shop whose tables answered keeps a log: a lost connection is
    // not asked again for every refused login.
    TTbConnection* connection = MainConnection();
    if (!connection || !connection->Connected() || FAccessControlState != TAccessControlState::On)
        return;
    // A method name with a dot is taken as it is, another gets this class in front: "LoginUser"
    // becomes "TCustomUserAccessManager.LoginUser()". The user name is given where the current
    // user is not the right one, as for a refused login; empty means the current user.
    TUserAccessLog(*connection)
        .Write(AUserName.isEmpty() ? FUserPermissions->UserName : AUserName, ProfileName(),
            (AMethodName.contains(u'.') ? AMethodName : kManagerTag + AMethodName)
                + QStringLiteral("()"),
            AEvent);
}

void TCustomUserAccessManager::UpdateCurrentUserAccount(
    const QString& AOldName, const QString& ANewName, bool AIsLogout, int ALogoutTime)
{
    // Compared with the old name, the one still in memory. The new idle time is only stored here;
    // a running timer keeps its interval until StartLogoutTimer is called again.
    if (!fLogged || !IsCurrentUser(AOldName))
        return;
    FUserPermissions->UserName = ANewName.trimmed();
    FUserPermissions->fIsUserLogout = AIsLogout;
    FUserPermissions->fUserLogoutTime = ALogoutTime;
}

void TCustomUserAccessManager::ClearLastLogonData()
{
    TOfflineCopy(ProfileName()).Clear();
}

bool TCustomUserAccessManager::LastLogonDataPresentInRegistry() const
{
    return TOfflineCopy(ProfileName()).Present();
}

// --- Login ----------------------------------------------------------------------------------

TLoginDialogRequest TCustomUserAccessManager::DialogRequest(bool AAllowAutoLogin) const
{
    TLoginDialogRequest request;
    request.ProfileName = ProfileName();
    request.Login = RememberedLogin();
    request.Remember = RememberPassword();
    // The automatic login is offered only if the caller permits it, the option is ticked, the
    // settings hold a well-formed token and there is a name. A retry after a log-out passes false,
    // so the user is really asked.
    request.AllowAutoLogin = AAllowAutoLogin && request.Remember && HasRememberedToken()
        && !request.Login.trimmed().isEmpty();
    if (FAccessControlState == TAccessControlState::CannotVerify)
        request.CannotVerifyReason = FCannotVerifyReason;
    return request;
}

QString TCustomUserAccessManager::LockReason() const
{
    if (FAccessControlState != TAccessControlState::CannotVerify)
        return {};
    return QStringLiteral("The users of this shop cannot be checked: %1 Log in again once the "
                          "shop database answers, or with the credentials of your last login.")
        .arg(FCannotVerifyReason);
}

// True means that the program may go on, false that it stays locked. It serves the start and each
// reconnect, so every branch sets user, lock and timer state for its case and does not count on
// what was there before.
bool TCustomUserAccessManager::LoginOnStart()
{
    // The login dialog can be open when the connection comes back, and the reconnect handler then
    // lands here again. The inner call returns at once, so no second dialog opens over the first.
    if (fLoginACExecuteCounter > 0)
        return true;
    ++fLoginACExecuteCounter;
    // Lowers the counter on every way out, exceptions included; a counter left above 0 would make
    // all later logins pass unasked.
    const TScopeExit leave([this] { --fLoginACExecuteCounter; });
    bool answer = true;
    try {
        switch (UserRightTableExists()) {
        case TAccessControlState::On: {
            // The remembered token is tried first and the dialog only if it fails. Without a user
            // interface there is no dialog, so a failed token ends in the refusal below.
            bool loggedIn = RememberPassword() && LoginWithRememberedToken();
            if (!loggedIn && FUi)
                loggedIn = FUi->ExecLoginDialog(DialogRequest(true));
            if (loggedIn) {
                // These steps need the new user in place: SetLastLogonData marks the session as
                // logged in, and the timer takes its idle time from that user's settings.
                UnLockMainFormItems();
                SetLastLogonData();
                StartLogoutTimer();
            } else {
                ClearUserRightData();
                LockMainFormItems();
                answer = false;
            }
            break;
        }
        case TAccessControlState::CannotVerify: {
            // Fail closed: nobody stays logged in on an unanswered test; the
            // dialog checks typed credentials against the offline copy.
            StopLogoutTimer();
            ClearUserRightData();
            LockMainFormItems();
            bool loggedIn = false;
            if (FUi)
                loggedIn = FUi->ExecLoginDialog(DialogRequest(false));
            if (loggedIn) {
                // No offline copy is written in this branch, as the test of the tables gave no
                // answer to copy from; the copy from the last good login stays.
                UnLockMainFormItems();
                StartLogoutTimer();
            }
            answer = loggedIn;
            break;
        }
        case TAccessControlState::Off:
            UnLockMainFormItems();
            SetDefaultAdminRightData();
            // Protection is off, so the old copy must go: otherwise a later failure to reach the
            // tables would still accept logins of accounts that no longer exist.
            ClearLastLogonData();
            break;
        }
        // Reached by all three cases, so the windows follow the new rights after a refusal as well
        // as after a login.
        SetControlPermissions();
        return answer;
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("LoginOnStart"));
        // An exception counts as a refusal, never as a login.
        return false;
    }
}

void TCustomUserAccessManager::LoginOnReconnect()
{
    if (gUserAccessManager)
        gUserAccessManager->LoginOnStart();
}

void TCustomUserAccessManager::OnReconnect()
{
    LoginOnStart();
}

// The two flags are reasons not to ask. With the first, a profile without an offline copy returns
// true at once; with the second, so does a run that has already had a login. True therefore also
// means that no login was needed.
bool TCustomUserAccessManager::Login(bool ACheckLastLogonDataInRegistry, bool ACheckCountLogons)
{
    try {
        if (ACheckLastLogonDataInRegistry && !LastLogonDataPresentInRegistry())
            return true;
        if (ACheckCountLogons && FLogonCount != 0)
            return true;
        HideSplash();
        const bool loggedIn = FUi && FUi->ExecLoginDialog(DialogRequest(false));
        if (!loggedIn)
            ClearUserRightData();
        return loggedIn;
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("Login"));
        return false;
    }
}

// Two ways to fail, kept apart: wrong credentials or an inactive account give no user and a
// message, while a database that does not answer throws. LoginUser goes on to the offline copy
// only after an exception.
std::optional<TUserPermissions> TCustomUserAccessManager::CheckAgainstTables(
    const QString& ALogin, const QString& APassword, TLoginResult& AResult)
{
    TTbConnection* connection = MainConnection();
    if (!connection)
        throw Exception(QStringLiteral("There is no connection to the shop database."));
    TUserAccessTables tables(*connection);
    std::optional<TUserRow> row = tables.FindUser(ALogin);
    if (!row) {
        AResult.Error = kIncorrectLogin;
        return std::nullopt;
    }
    bool legacy = false;
    bool matches = false;
    // The form of the stored value decides how it is checked, so old and new records can stand
    // side by side in one table.
    if (IsPasswordHash(row->UserPassword)) {
        matches = CheckPasswordHash(APassword, row->UserPassword);
    } else {
        // A record of the first tables: the password's code string under
        // the passphrase every installation of the shop shares.
        legacy = true;
        // The typed password is encoded in the old way and the two strings are compared, so
        // nothing has to be decoded. An empty password is refused before that. The comparison
        // takes the same time wherever the strings differ.
        matches = !APassword.isEmpty()
            && ConstantTimeEquals(EncryptStr(APassword, Setting(kLegacyPassphraseKey)).toUtf8(),
                row->UserPassword.toUtf8());
    }
    if (!matches) {
        AResult.Error = kIncorrectLogin;
        return std::nullopt;
    }
    // Asked only after the password has matched, so the state of an account is told to its owner
    // alone.
    if (row->UserStatus == 0) {
        AResult.Error = kInactiveAccount;
        return std::nullopt;
    }
    // Only now is the typed password known to be right, and only here is it at hand in clear to be
    // hashed. The next login of this user takes the first branch above.
    if (legacy) {
        row->UserPassword = NewPasswordHash(APassword);
        tables.UpdatePassword(row->UserName, row->UserPassword);
        LogManager(
            QStringLiteral("The password of \"%1\" is now kept as a hash").arg(row->UserName),
            QStringLiteral("LoginUser"));
    }
    return UserFromRow(*row);
}

// The state is tested anew at each attempt, since the database may have come back or gone while
// the dialog stood open. A refusal returns a message and leaves the current user as it was.
TLoginResult TCustomUserAccessManager::LoginUser(const QString& ALogin, const QString& APassword)
{
    TLoginResult result;
    std::optional<TUserPermissions> user;
    try {
        TAccessControlState state = UserRightTableExists();
        if (state == TAccessControlState::Off) {
            // Protection went while the dialog was open: nothing to check.
            SetDefaultAdminRightData();
            ++FLogonCount;
            result.Ok = true;
            return result;
        }
        if (state == TAccessControlState::On) {
            try {
                user = CheckAgainstTables(ALogin, APassword, result);
            } catch (const std::exception& E) {
                LogManagerException(E, QStringLiteral("GetUserPermissions"));
                // The tables failed in the middle of the check. Both the member and the local
                // state change: the member keeps the access log from being asked again, the local
                // one leads into the offline branch below.
                FAccessControlState = TAccessControlState::CannotVerify;
                FCannotVerifyReason = ExceptionText(E).trimmed();
                state = TAccessControlState::CannotVerify;
            }
        }
        // Deliberately no "else" to the block above, which can switch the state and then has to
        // arrive here.
        if (state == TAccessControlState::CannotVerify) {
            user = TOfflineCopy(ProfileName()).Login(ALogin, APassword);
            if (!user)
                result.Error = kIncorrectLogin;
        }
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("LoginUser"));
        result.Error = kIncorrectLogin;
        return result;
    }
    if (!user) {
        // The name as typed, never the password.
        LogAccessEvent(QStringLiteral("Login refused: ") + result.Error,
            QStringLiteral("LoginUser"), ALogin.trimmed());
        return result;
    }
    ++FLogonCount;
    // Comes before the log line, because LogAccessEvent takes the name from the current user when
    // none is given.
    SetCurrentUser(std::move(*user));
    result.Ok = true;
    result.Error.clear();
    LogAccessEvent(QStringLiteral("Logged in"), QStringLiteral("LoginUser"));
    return result;
}

QString TCustomUserAccessManager::RememberedToken() const
{
    TConfigItem* item = ProfileItem();
    if (!item)
        return {};
    try {
        return item->GetSettings(kRememberTokenKey);
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("RememberedToken"));
        return {};
    }
}

// Tells only that the settings hold a token of the right shape. Whether it is still valid is known
// once LoginWithRememberedToken has asked the table.
bool TCustomUserAccessManager::HasRememberedToken() const
{
    return !SplitToken(RememberedToken()).first.isEmpty();
}

QString TCustomUserAccessManager::RememberedLogin() const
{
    TConfigItem* item = ProfileItem();
    return item ? item->GetSettings(kRememberLoginKey) : QString();
}

bool TCustomUserAccessManager::RememberPassword() const
{
    TConfigItem* item = ProfileItem();
    return item && item->GetBooleanSettings(kRememberKey);
}

// The token has two parts with different tasks: the selector finds the row, the secret proves the
// right to it. The table holds only a salted hash of the secret, so the row alone cannot be used
// to log in.
bool TCustomUserAccessManager::LoginWithRememberedToken()
{
    const auto [selector, secret] = SplitToken(RememberedToken());
    if (selector.isEmpty())
        return false;
    TTbConnection* connection = MainConnection();
    if (!connection)
        return false;
    try {
        // A state that is already On is trusted, as LoginOnStart has just tested it; otherwise the
        // tables are asked first.
        if (FAccessControlState != TAccessControlState::On
            && UserRightTableExists() != TAccessControlState::On)
            return false;
        TUserAccessTables tables(*connection);
        const std::optional<TUserAccessTables::TTokenRow> token = tables.FindToken(selector);
        if (!token
            || !ConstantTimeEquals(
                TokenHash(token->Salt, secret).toLatin1(), token->Hash.toLatin1())) {
            LogManager(QStringLiteral("The remembered login is no longer valid"),
                QStringLiteral("LoginWithRememberedToken"));
            return false;
        }
        // The name comes from the token's row and not from the settings, and the account is read
        // afresh. Rights changed since the last login apply at once, and a deleted or inactive
        // user is refused although the token matches.
        const std::optional<TUserRow> row = tables.FindUser(token->UserName);
        if (!row || row->UserStatus != 1)
            return false;
        ++FLogonCount;
        SetCurrentUser(UserFromRow(*row));
        LogAccessEvent(QStringLiteral("Logged in with the remembered login"),
            QStringLiteral("LoginWithRememberedToken"));
        return true;
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("LoginWithRememberedToken"));
        return false;
    }
}

// Replaces whatever was remembered before. The name and the tick are saved in any case, a token
// only for a login with protection on: after an offline login there is no table that could take
// its row.
void TCustomUserAccessManager::RememberLogin(const QString& ALogin, bool ARemember)
{
    TConfigItem* item = ProfileItem();
    if (!item)
        return;
    try {
        // Needs the old token still in the settings, since its selector names the row to remove;
        // so it runs before anything is overwritten. The tick is kept here because it is set two
        // lines below.
        ForgetRememberedToken(true);
        item->SetSettings(kRememberLoginKey, ALogin.trimmed());
        item->SetBooleanSettings(kRememberKey, ARemember);
        TTbConnection* connection = MainConnection();
        if (ARemember && fLogged && connection && FAccessControlState == TAccessControlState::On) {
            const QString selector =
                QString::fromLatin1(SystemRandomBytes(kTokenSelectorBytes).toHex());
            const QString secret = QString::fromLatin1(
                SystemRandomBytes(kTokenSecretBytes).toBase64(QByteArray::Base64UrlEncoding));
            const QString salt = QString::fromLatin1(SystemRandomBytes(kTokenSaltBytes).toHex());
            // The table gets selector, salt and hash, the settings selector and secret; neither
            // side holds all of it. The row is written first, so if that throws, the settings are
            // not left with a token that has no row.
            TUserAccessTables(*connection)
                .AddToken(FUserPermissions->UserName, selector, salt, TokenHash(salt, secret));
            item->SetSettings(kRememberTokenKey, selector + u':' + secret);
        }
        Settings().SaveToRegistry();
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("RememberLogin"));
    }
}

// Removes both halves of the token, the row and the setting. A failure with the row does not stop
// the second part, so this computer forgets its half even without a connection.
void TCustomUserAccessManager::ForgetRememberedToken(bool AKeepRememberFlag)
{
    TConfigItem* item = ProfileItem();
    if (!item)
        return;
    // Read before the setting is emptied; afterwards nobody would know which row to delete.
    const QString selector = SplitToken(RememberedToken()).first;
    if (!selector.isEmpty()) {
        if (TTbConnection* connection = MainConnection()) {
            try {
                TUserAccessTables(*connection).RemoveToken(selector);
            } catch (const std::exception& E) {
                // The table may be gone (protection removed) or unreadable:
                // the token stays useless without its settings half.
                LogManagerException(E, QStringLiteral("ForgetRememberedToken"));
            }
        }
    }
    try {
        item->SetSettings(kRememberTokenKey, QString());
        if (!AKeepRememberFlag)
            item->SetBooleanSettings(kRememberKey, false);
        Settings().SaveToRegistry();
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("ForgetRememberedToken"));
    }
}

// The order matters: the event is logged while the user's name and the timer's interval are still
// there, then the timer stops, the token goes and the rights are cleared, and only then are the
// windows locked and adjusted. The signal comes last, when the log-out is complete.
void TCustomUserAccessManager::Logout(bool AInteractive)
{
    if (fLogged && FAccessControlState == TAccessControlState::On) {
        LogAccessEvent(AInteractive ? QStringLiteral("Logged out")
                                    : QStringLiteral("Logged out after %1 idle minutes")
                                          .arg(fLogoutTimer->IntervalMs() / 60000),
            AInteractive ? QStringLiteral("Logout") : QStringLiteral("OnLogoutTimer"));
    }
    StopLogoutTimer();
    // With false the tick goes as well, so the next start asks for the password and does not log
    // the same user in again by itself.
    ForgetRememberedToken(false);
    ClearUserRightData();
    LockMainFormItems();
    SetControlPermissions();
    emit LoggedOut(AInteractive);
}

// --- Idle log-out ---------------------------------------------------------------------------

void TCustomUserAccessManager::StartLogoutTimer()
{
    // Stopped before the test, so that the previous user's timer does not go on running for one
    // who has no idle log-out.
    StopLogoutTimer();
    if (!fLogged || !FUserPermissions->fIsUserLogout)
        return;
    // A stored time of 2 is raised to 5 minutes, 300000 ms; 30 gives 1800000. The cast comes
    // before the multiplication, which therefore runs in 64 bits.
    const int minutes = std::max(FUserPermissions->fUserLogoutTime, kMinimumLogoutMinutes);
    fLogoutTimer->Start(qint64(minutes) * 60 * 1000);
}

void TCustomUserAccessManager::StopLogoutTimer()
{
    if (fLogoutTimer)
        fLogoutTimer->Stop();
}

bool TCustomUserAccessManager::LogoutTimerActive() const
{
    return fLogoutTimer && fLogoutTimer->Active();
}

qint64 TCustomUserAccessManager::LogoutIntervalMs() const
{
    return fLogoutTimer ? fLogoutTimer->IntervalMs() : 0;
}

void TCustomUserAccessManager::NotifyUserActivity()
{
    fLogoutTimer->Restart();
}

void TCustomUserAccessManager::CheckLogoutTimer()
{
    fLogoutTimer->Check();
}

// The callback handed to the timer in the constructor. No exception leaves it, as there is no
// caller that could deal with one.
void TCustomUserAccessManager::OnLogoutTimer()
{
    try {
        // An open modal dialog (a question, a long operation's progress)
        // holds the log-out back; the main window in front does not.
        if (FUi && FUi->ModalDialogOpen()) {
            // Restarted instead of just skipped, so the log-out is put off to a later expiry and
            // not lost.
            fLogoutTimer->Restart();
            return;
        }
        LogManager(QStringLiteral("Logged out after %1 idle minutes")
                       .arg(fLogoutTimer->IntervalMs() / 60000),
            QStringLiteral("OnLogoutTimer"));
        Logout(false);
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("OnLogoutTimer"));
    }
}

// --- The windows' side ----------------------------------------------------------------------

void TCustomUserAccessManager::SetControlPermissions()
{
    // The three steps do not depend on each other: if the windows fail to apply the rights, the
    // signal still goes out and the forms that are no longer allowed are still closed.
    try {
        if (FUi)
            FUi->ApplyControlPermissions();
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("SetControlPermissions"));
    }
    emit PermissionsChanged();
    CloseNotAllowedForms();
}

void TCustomUserAccessManager::CloseNotAllowedForms()
{
    try {
        if (FUi)
            FUi->CloseNotAllowedForms();
    } catch (const std::exception& E) {
        LogManagerException(E, QStringLiteral("CloseNotAllowedForms"));
    }
}

// The three hooks that follow do nothing here: a manager without a main window has nothing to
// lock. LoginOnStart and Logout call them all the same, and TUserAccessOpenCart fills them in.
void TCustomUserAccessManager::UnLockMainFormItems() { }

void TCustomUserAccessManager::LockMainFormItems() { }

void TCustomUserAccessManager::HideSplash() { }

// --- The shop's manager ---------------------------------------------------------------------

bool TUserAccessOpenCart::GetRightIsUsed(int ARightID)
{
    // The rights that this program does not use: the listed ones and the whole range 24 to 32. So
    // 24 and 47 are out, while 33 and 46 fall through to the default and are used. Taking a number
    // out of the list brings back its dictionary row and its form entry together.
    switch (ARightID) {
    case 15:
    case 16:
    case 19:
    case 35:
    case 36:
    case 37:
    case 38:
    case 42:
    case 43:
    case 44:
    case 47:
        return false;
    default:
        return !(ARightID >= 24 && ARightID <= 32);
    }
}

// The base rows are added first and the shop's own follow. Their numbers start at 101, outside
// those that GetRightIsUsed denies, so all five rows appear.
void TUserAccessOpenCart::InitRightDictionary()
{
    TCustomUserAccessManager::InitRightDictionary();
    AddRightRow_ViewModify(QStringLiteral("Manufacturers"), 101, 102);
    AddRightRow_ViewModify(QStringLiteral("Options"), 105, 106);
    AddRightRow_ViewModify(QStringLiteral("Filters"), 115, 116);
    AddRightRow_ViewModify(QStringLiteral("Attributes"), 107, 108);
    AddRightRow_ViewModify(QStringLiteral("Pages"), 113, 114);
}

// The signal is sent with or without a user interface, so listeners learn of the change in both
// cases.
void TUserAccessOpenCart::UnLockMainFormItems()
{
    if (Ui())
        Ui()->SetMainFormLocked(false, {});
    emit LockChanged(false, {});
}

void TUserAccessOpenCart::LockMainFormItems()
{
    // Taken once, so the window and the signal show the same text. It is empty unless the tables
    // could not be checked; after a plain refusal or log-out there is nothing to explain.
    const QString reason = LockReason();
    if (Ui())
        Ui()->SetMainFormLocked(true, reason);
    emit LockChanged(true, reason);
}

void TUserAccessOpenCart::HideSplash()
{
    if (Ui())
        Ui()->HideSplash();
}

// --- The process's manager ------------------------------------------------------------------

TCustomUserAccessManager* UserAccessManager()
{
    return gUserAccessManager;
}

std::shared_ptr<TCustomUserAccessManager> RegisterUserAccess(TUserAccessOptions AOptions)
{
    // Owned by nobody until the shared pointer at the end takes it. The caller has to keep that
    // pointer: when its last copy goes, the manager ends.
    auto* manager = new TUserAccessOpenCart(std::move(AOptions));
    // Runs before the manager is published, so nobody can ask for a form's right while the form
    // list is still empty.
    manager->Initialize();
    gUserAccessManager = manager;
    // Registered with the base-class pointer and the same method that the deleter passes to
    // UnregisterReconnectHandler, so that the two calls name the same handler.
    RegisterReconnectHandler(
        static_cast<TCustomUserAccessManager*>(manager), &TCustomUserAccessManager::OnReconnect);
    // The service does not own the manager: the guard below ends both.
    SetUserAccessService(std::shared_ptr<IUserAccessService>(
        std::shared_ptr<IUserAccessService>(), static_cast<IUserAccessService*>(manager)));
    return std::shared_ptr<TCustomUserAccessManager>(
        manager, [](TCustomUserAccessManager* AManager) {
            // The service is taken back only if it is still this manager, so a later one stays
            // registered. Both registrations end before the delete, so that no reconnect can reach
            // an object that is gone.
            if (UserAccessService().get() == static_cast<IUserAccessService*>(AManager))
                SetUserAccessService(nullptr);
            UnregisterReconnectHandler(AManager, &TCustomUserAccessManager::OnReconnect);
            delete AManager;
        });
}

}  // namespace tb
