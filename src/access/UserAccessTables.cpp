/*
 * Runs the SQL for the user, role and token tables, from creation and upgrade to single row reads
 * and writes. Each method builds its own short-lived queries through NewQuery, so the connection
 * is the only state they share. Test() decides whether protection is on and upgrades a table that
 * holds users. To store an account, WriteRole comes first because WriteUser needs the role_id it
 * returns. Reads go the other way: the join fills a TUserRow, which UserFromRow turns into the
 * user record. Statements run one after another, so an exception leaves the earlier ones of that
 * method done.
 */
#include "access/UserAccessTables.h"

#include "db/MyQuery.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "platform/dataset/DataField.h"

namespace tb {

namespace {

// Test() compares against this name, while the SQL texts below spell the table names out. Renaming
// a table means changing both.
const QString kUsers = QString::fromUtf16(kUsersTable);
const QString kRoles = QString::fromUtf16(kRolesTable);
const QString kTokens = QString::fromUtf16(kTokensTable);

// The password column holds a hash ("$argon2id$..." is about 100
// characters), not the 32 characters of the first tables.
const QString kCreateUsers = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS `tb_admin_users` (user_id int(11) NOT NULL auto_increment, "
    "user_name varchar(32) NOT NULL, user_password varchar(255) NOT NULL, role_id int(11) NOT "
    "NULL, user_status int(11) NOT NULL, is_logout tinyint(1) NOT NULL default 0, logout_time "
    "tinyint(3) NOT NULL default 5, PRIMARY KEY (user_id), UNIQUE KEY user_name (user_name)) "
    "DEFAULT CHARSET=utf8");
// The unique key on role_name is what makes the ON DUPLICATE KEY UPDATE in WriteRole update a role
// instead of adding a second one.
const QString kCreateRoles = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS `tb_admin_roles` (role_id int(11) NOT NULL auto_increment, "
    "role_name varchar(64) NOT NULL, user_permissions text, enable_plugins_list text, PRIMARY "
    "KEY (role_id), UNIQUE KEY role_name (role_name)) DEFAULT CHARSET=utf8");
// The selector is unique, so a lookup by it gives one row at most. The user_name key is not
// unique: one user may hold several tokens.
const QString kCreateTokens = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS `tb_admin_user_tokens` (token_id int(11) NOT NULL "
    "auto_increment, user_name varchar(32) NOT NULL, selector char(32) NOT NULL, token_salt "
    "char(32) NOT NULL, token_hash char(64) NOT NULL, created datetime NOT NULL, PRIMARY KEY "
    "(token_id), UNIQUE KEY selector (selector), KEY user_name (user_name)) DEFAULT "
    "CHARSET=utf8");
// The inner join leaves out a user whose role_id matches no role, although the count in Test()
// still includes that user. Callers append their own clause, which has to start with a space.
const QString kUserJoin = QStringLiteral(
    "SELECT t1.user_name, t1.user_password, t1.user_status, t1.is_logout, t1.logout_time, "
    "t2.role_name, t2.user_permissions, t2.enable_plugins_list FROM `tb_admin_users` t1 INNER "
    "JOIN `tb_admin_roles` t2 ON t1.role_id = t2.role_id");
// Has to agree with the varchar length in kCreateUsers and in the MODIFY statement below. If it
// were larger than theirs, the column would look narrow and be altered again at every test.
constexpr int kPasswordColumnLength = 255;

// The statements of this file are the program's own bookkeeping: the SQL
// monitor does not capture them for the bridge.
std::unique_ptr<TMyQuery> NewQuery(TTbConnection& AConnection, const QString& ASql)
{
    return AConnection.CreateNewQuery(ASql, true);
}

// Expects the data set to stand on a row. Fields are found by name, so the column order of
// kUserJoin is free but each name read here must be selected.
TUserRow ReadUserRow(const TDataSet& ADataSet)
{
    TUserRow row;
    row.UserName = ADataSet.fieldByName(u"user_name").asString();
    row.UserPassword = ADataSet.fieldByName(u"user_password").asString();
    row.UserStatus = int(ADataSet.fieldByName(u"user_status").asInteger());
    row.IsLogout = int(ADataSet.fieldByName(u"is_logout").asInteger());
    row.LogoutTime = int(ADataSet.fieldByName(u"logout_time").asInteger(5));
    row.RoleName = ADataSet.fieldByName(u"role_name").asString();
    row.UserPermissions = ADataSet.fieldByName(u"user_permissions").asString();
    row.EnabledPluginsList = ADataSet.fieldByName(u"enable_plugins_list").asString();
    return row;
}

}  // namespace

TUserPermissions UserFromRow(const TUserRow& ARow)
{
    TUserPermissions user;
    user.UserName = ARow.UserName;
    user.UserPassword = ARow.UserPassword;
    // Only 1 means active; a 0, a 2 or any other stored number makes the account inactive.
    user.UserStatus = ARow.UserStatus == 1 ? TUserStatus::usActive : TUserStatus::usInactive;
    user.RoleName = ARow.RoleName;
    user.Permissions = TextToPermissions(ARow.UserPermissions);
    // Splitting an empty text would give a list with one empty entry, so the list is left
    // untouched then. "a\nb" gives two entries.
    if (!ARow.EnabledPluginsList.isEmpty())
        user.EnabledPluginList = ARow.EnabledPluginsList.split(u'\n');
    user.fIsUserLogout = ARow.IsLogout == 1;
    user.fUserLogoutTime = ARow.LogoutTime;
    return user;
}

// Keeps a reference, so the connection must outlive this object.
TUserAccessTables::TUserAccessTables(TTbConnection& AConnection) : connection_(AConnection) { }

TUsersTableTest TUserAccessTables::Test()
{
    TUsersTableTest test;
    if (!connection_.Connected()) {
        test.Reason = QStringLiteral("There is no connection to the shop database.");
        return test;
    }
    try {
        // "_" is a wildcard of LIKE: only the table itself counts.
        auto show = NewQuery(connection_, QStringLiteral("SHOW TABLES LIKE 'tb\\_admin\\_users'"));
        show->Open();
        bool found = false;
        // The pattern only narrows the search; the name is compared again here, letter case
        // included.
        for (TDataSet& rows = show->DataSet(); !rows.eof(); rows.next())
            found = found || rows.field(0).asString().trimmed() == kUsers;
        if (!found) {
            test.Answered = true;
            return test;
        }
        auto count = NewQuery(connection_, QStringLiteral("SELECT COUNT(*) FROM `tb_admin_users`"));
        count->Open();
        // COUNT(*) gives one row even for an empty table. A missing row is therefore a failure and
        // goes to the outer catch; read as zero, it would lead to the table being dropped.
        if (count->DataSet().isEmpty())
            throw Exception(QStringLiteral("The users table gave no count"));
        if (count->DataSet().field(0).asInteger() == 0) {
            // An empty users table means protection is off: it goes, the
            // roles stay for the next time.
            NewQuery(connection_, QStringLiteral("DROP TABLE IF EXISTS `tb_admin_users`"))
                ->ExecSQL();
            // Reached only once the drop has worked. If it throws, for example for lack of the
            // DROP grant, the outer catch reports the test as unanswered.
            test.Answered = true;
            return test;
        }
        test.Answered = true;
        test.On = true;
        // The inner try keeps a failed upgrade away from the outer catch, which would reset On and
        // report an unanswered test.
        try {
            CreateNewFieldsIfNeed();
        } catch (const std::exception& E) {
            // The users are there whatever the account may alter.
            LogException(E, QStringLiteral("TUserAccessTables.CreateNewFieldsIfNeed()"));
        }
    } catch (const std::exception& E) {
        test.Answered = false;
        test.On = false;
        test.Reason = ExceptionText(E).trimmed();
    }
    return test;
}

// Runs at each test that finds users, so every change is made only when its check finds it
// missing. The first statement that throws ends the method, and the later steps, the token table
// last, wait for the next run.
void TUserAccessTables::CreateNewFieldsIfNeed()
{
    auto columns = NewQuery(connection_, QStringLiteral("SHOW COLUMNS FROM `tb_admin_users`"));
    columns->Open();
    bool hasIsLogout = false;
    bool hasLogoutTime = false;
    bool narrowPassword = false;
    for (TDataSet& rows = columns->DataSet(); !rows.eof(); rows.next()) {
        // SHOW COLUMNS gives the column's name in field 0 and its type in field 1.
        const QString name = rows.field(0).asString().toLower();
        const QString type = rows.field(1).asString().toLower();
        hasIsLogout = hasIsLogout || name == u"is_logout";
        hasLogoutTime = hasLogoutTime || name == u"logout_time";
        if (name == u"user_password") {
            const qsizetype open = type.indexOf(u'(');
            // For "varchar(32)" the bracket is at 7, the rest is "32)", and without its last
            // character that reads as 32, which is below 255. A type without a bracket, such as
            // "text", gives 0.
            const int length = open < 0 ? 0 : type.mid(open + 1).chopped(1).toInt();
            narrowPassword = !type.startsWith(u"varchar") || length < kPasswordColumnLength;
        }
    }
    if (!hasIsLogout)
        NewQuery(connection_,
            QStringLiteral("ALTER TABLE `tb_admin_users` Add `is_logout` "
                           "tinyint(1) NOT NULL default 0"))
            ->ExecSQL();
    // Users already in the table get 0 minutes here, while kCreateUsers has a default of 5.
    if (!hasLogoutTime)
        NewQuery(connection_,
            QStringLiteral("ALTER TABLE `tb_admin_users` Add `logout_time` "
                           "tinyint(3) NOT NULL default 0"))
            ->ExecSQL();
    // MODIFY replaces the whole column definition, so NOT NULL has to be repeated or it would be
    // lost.
    if (narrowPassword)
        NewQuery(connection_,
            QStringLiteral("ALTER TABLE `tb_admin_users` MODIFY "
                           "`user_password` varchar(255) NOT NULL"))
            ->ExecSQL();
    // Looked up first although kCreateTokens says IF NOT EXISTS: when the table is there, no
    // CREATE is sent and the account needs no grant for it.
    auto tokens =
        NewQuery(connection_, QStringLiteral("SHOW TABLES LIKE 'tb\\_admin\\_user\\_tokens'"));
    tokens->Open();
    if (tokens->DataSet().isEmpty())
        NewQuery(connection_, kCreateTokens)->ExecSQL();
}

// No table has a foreign key, so the order of the three is free. On freshly created tables the
// closing call finds nothing to change.
void TUserAccessTables::CreateTables()
{
    NewQuery(connection_, kCreateUsers)->ExecSQL();
    NewQuery(connection_, kCreateRoles)->ExecSQL();
    NewQuery(connection_, kCreateTokens)->ExecSQL();
    // A users table left by an older version keeps its rows: bring it up to date.
    CreateNewFieldsIfNeed();
}

// The users table goes first: once it is gone, Test() answers "off" even if one of the later drops
// throws.
void TUserAccessTables::DropTables()
{
    NewQuery(connection_, QStringLiteral("DROP TABLE IF EXISTS `tb_admin_users`"))->ExecSQL();
    NewQuery(connection_, QStringLiteral("DROP TABLE IF EXISTS `tb_admin_roles`"))->ExecSQL();
    NewQuery(connection_, QStringLiteral("DROP TABLE IF EXISTS `tb_admin_user_tokens`"))->ExecSQL();
}

int TUserAccessTables::WriteRole(
    const QString& ARoleName, const QString& APermissionsText, const QString& AEnabledPluginsList)
{
    auto insert = NewQuery(connection_,
        QStringLiteral("INSERT INTO `tb_admin_roles` (role_name, user_permissions, "
                       "enable_plugins_list) VALUES (:role_name, :user_permissions, "
                       ":enable_plugins_list) ON DUPLICATE KEY UPDATE user_permissions = "
                       "VALUES(user_permissions), enable_plugins_list = "
                       "VALUES(enable_plugins_list)"));
    insert->SetParamByName(QStringLiteral("role_name"), ARoleName);
    insert->SetParamByName(QStringLiteral("user_permissions"), APermissionsText);
    insert->SetParamByName(QStringLiteral("enable_plugins_list"), AEnabledPluginsList);
    insert->ExecSQL();
    // The id is read back by name because the statement above may have updated an existing role,
    // which keeps its role_id.
    auto select = NewQuery(connection_,
        QStringLiteral("SELECT role_id FROM `tb_admin_roles` WHERE role_name = :role_name"));
    select->SetParamByName(QStringLiteral("role_name"), ARoleName);
    select->Open();
    if (select->DataSet().isEmpty())
        return -1;
    return int(select->DataSet().field(0).asInteger(-1));
}

// The password is overwritten for an existing user too, so a caller who wants to keep it must pass
// the stored hash. ARoleId is not checked: with the -1 of a failed WriteRole the user would have
// no role to join and could not be found. An existing user with 30 log-out minutes keeps 30 even
// when ALogoutTime is 5.
void TUserAccessTables::WriteUser(const QString& AUserName, const QString& APasswordHash,
    int ARoleId, int AStatus, bool AIsLogout, int ALogoutTime)
{
    auto insert = NewQuery(connection_,
        QStringLiteral("INSERT INTO `tb_admin_users` (user_name, user_password, role_id, "
                       "user_status, is_logout, logout_time) VALUES (:user_name, "
                       ":user_password, :role_id, :user_status, :is_logout, :logout_time) ON "
                       "DUPLICATE KEY UPDATE user_password = VALUES(user_password), role_id = "
                       "VALUES(role_id), user_status = VALUES(user_status)"));
    insert->SetParamByName(QStringLiteral("user_name"), AUserName);
    insert->SetParamByName(QStringLiteral("user_password"), APasswordHash);
    insert->SetParamByName(QStringLiteral("role_id"), ARoleId);
    insert->SetParamByName(QStringLiteral("user_status"), AStatus);
    insert->SetParamByName(QStringLiteral("is_logout"), AIsLogout ? 1 : 0);
    insert->SetParamByName(QStringLiteral("logout_time"), ALogoutTime);
    insert->ExecSQL();
}

// " Admin " is searched as "admin" and finds a stored "Admin". The row carries the stored
// spelling, which is the one to pass on to the methods that take a user name. If several names
// match, only the first row is used.
std::optional<TUserRow> TUserAccessTables::FindUser(const QString& ALogin)
{
    auto query = NewQuery(
        connection_, kUserJoin + QStringLiteral(" WHERE LOWER(TRIM(t1.user_name)) = :login"));
    query->SetParamByName(QStringLiteral("login"), ALogin.trimmed().toLower());
    query->Open();
    if (query->DataSet().isEmpty())
        return std::nullopt;
    query->DataSet().first();
    return ReadUserRow(query->DataSet());
}

std::vector<TUserRow> TUserAccessTables::AllUsers()
{
    auto query = NewQuery(connection_, kUserJoin + QStringLiteral(" ORDER BY t1.user_id"));
    query->Open();
    std::vector<TUserRow> rows;
    for (TDataSet& data = query->DataSet(); !data.eof(); data.next())
        rows.push_back(ReadUserRow(data));
    return rows;
}

// The name is not trimmed or lower-cased as in FindUser, and a name that matches no row changes
// nothing without an error. The user's tokens stay; removing them takes a separate
// RemoveUserTokens call.
void TUserAccessTables::UpdatePassword(const QString& AUserName, const QString& APasswordHash)
{
    auto update = NewQuery(connection_,
        QStringLiteral("UPDATE `tb_admin_users` SET user_password = :user_password WHERE "
                       "user_name = :user_name"));
    update->SetParamByName(QStringLiteral("user_password"), APasswordHash);
    update->SetParamByName(QStringLiteral("user_name"), AUserName);
    update->ExecSQL();
}

// Adds to the user's earlier tokens rather than replacing them. A selector already in the table
// violates its unique key and throws. The creation time is the database server's.
void TUserAccessTables::AddToken(
    const QString& AUserName, const QString& ASelector, const QString& ASalt, const QString& AHash)
{
    auto insert = NewQuery(connection_,
        QStringLiteral("INSERT INTO `tb_admin_user_tokens` (user_name, selector, token_salt, "
                       "token_hash, created) VALUES (:user_name, :selector, :token_salt, "
                       ":token_hash, NOW())"));
    insert->SetParamByName(QStringLiteral("user_name"), AUserName);
    insert->SetParamByName(QStringLiteral("selector"), ASelector);
    insert->SetParamByName(QStringLiteral("token_salt"), ASalt);
    insert->SetParamByName(QStringLiteral("token_hash"), AHash);
    insert->ExecSQL();
}

// A row found only shows that the selector is known; the caller still has to check the secret part
// against Salt and Hash.
std::optional<TUserAccessTables::TTokenRow> TUserAccessTables::FindToken(const QString& ASelector)
{
    auto query = NewQuery(connection_,
        QStringLiteral("SELECT user_name, token_salt, token_hash FROM `tb_admin_user_tokens` "
                       "WHERE selector = :selector"));
    query->SetParamByName(QStringLiteral("selector"), ASelector);
    query->Open();
    if (query->DataSet().isEmpty())
        return std::nullopt;
    TDataSet& data = query->DataSet();
    data.first();
    // Filled by position in the order of TTokenRow. All three are strings, so a swapped pair would
    // still compile.
    return TTokenRow{data.fieldByName(u"user_name").asString(),
        data.fieldByName(u"token_salt").asString(), data.fieldByName(u"token_hash").asString()};
}

// Ends one remembered login and leaves the user's others; an unknown selector deletes nothing and
// is no error.
void TUserAccessTables::RemoveToken(const QString& ASelector)
{
    auto remove = NewQuery(connection_,
        QStringLiteral("DELETE FROM `tb_admin_user_tokens` WHERE selector = :selector"));
    remove->SetParamByName(QStringLiteral("selector"), ASelector);
    remove->ExecSQL();
}

// Tokens refer to the user by name, not by user_id, so the name must be the one they were stored
// under.
void TUserAccessTables::RemoveUserTokens(const QString& AUserName)
{
    auto remove = NewQuery(connection_,
        QStringLiteral("DELETE FROM `tb_admin_user_tokens` WHERE user_name = :user_name"));
    remove->SetParamByName(QStringLiteral("user_name"), AUserName);
    remove->ExecSQL();
}

}  // namespace tb
