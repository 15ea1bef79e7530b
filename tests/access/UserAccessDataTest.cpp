// The users and roles as the users dialog writes them, and the access log,
// on shops of the test server: the checks in their order with nothing
// written on a refusal, the stored hash kept by an edit without a password
// and replaced (ending the remembered logins) by one with a password, the
// new role's number, and the log's events, its refusal to touch a table of
// its name with other columns.
#include "access/UserAccessData.h"
#include "UserAccessTestSupport.h"
#include "access/UserAccessLog.h"
#include "access/UserAccessTables.h"
#include "foundation/UserAccess.h"

#include <gtest/gtest.h>

namespace tb::accesstest {

namespace {

class UserAccessDataTest : public UserAccessShopTest {
protected:
    // Protection on; the manager of the session is the administrator.
    TCustomUserAccessManager& ProtectedAdmin(test::OpenCart AVersion = test::OpenCart::V3038)
    {
        OpenShop(AVersion);
        Protect();
        TCustomUserAccessManager& manager = *Managers.back();
        EXPECT_TRUE(manager.LoggedIn());
        EXPECT_TRUE(manager.UserPermissions().IsAdmin());
        return manager;
    }
    int UserCount()
    {
        return Db->scalar(QStringLiteral("SELECT COUNT(*) FROM tb_admin_users")).toInt();
    }
    int RoleCount()
    {
        return Db->scalar(QStringLiteral("SELECT COUNT(*) FROM tb_admin_roles")).toInt();
    }
    // Only the one user's logins are remembered in these tests.
    int TokenCount(const QString&)
    {
        return Db->scalar(QStringLiteral("SELECT COUNT(*) FROM tb_admin_user_tokens")).toInt();
    }
    void AddToken(const QString& AUser)
    {
        TUserAccessTables(*Connection)
            .AddToken(AUser, QStringLiteral("sel-%1-%2").arg(AUser).arg(++tokens_),
                QStringLiteral("salt"), QStringLiteral("hash"));
    }
    // A role "Clerks" and its user "clerk" with APassword, both posted.
    TUserAccessUser PostClerk(TUserAccessData& AData, const QString& APassword)
    {
        TUserAccessRole clerks;
        clerks.RoleName = QStringLiteral("Clerks");
        EXPECT_EQ(AData.PostRole(clerks), QString());
        TUserAccessUser clerk;
        clerk.UserName = QStringLiteral("clerk");
        clerk.RoleId = clerks.RoleId;
        EXPECT_EQ(AData.PostUser(clerk, APassword), QString());
        return clerk;
    }
    int tokens_ = 0;
};

}  // namespace

TEST_F(
    UserAccessDataTest, AnEditWithoutAPasswordKeepsTheHashAndAChangedPasswordOrStatusEndsTheTokens)
{
    for (test::OpenCart version : {test::OpenCart::V2302, test::OpenCart::V3038}) {
        SCOPED_TRACE(int(version));
        Managers.clear();
        TCustomUserAccessManager& manager = ProtectedAdmin(version);
        TUserAccessData data(*Connection, manager);
        TUserAccessRole clerks;
        clerks.RoleName = QStringLiteral("Clerks");
        clerks.Permissions.Set(13);
        ASSERT_EQ(data.PostRole(clerks), QString());
        // A name with a double quote and a backslash goes in as it is.
        const QString odd = QStringLiteral("o\"brien\\x");
        TUserAccessUser user;
        user.UserName = QStringLiteral("  ") + odd;
        user.RoleId = clerks.RoleId;
        ASSERT_EQ(data.PostUser(user, QStringLiteral("Clerk-pw1")), QString());
        const auto stored = [&](const char* AColumn) {
            return Db->scalar(QStringLiteral("SELECT %1 FROM tb_admin_users WHERE user_id = %2")
                                  .arg(QLatin1String(AColumn))
                                  .arg(user.UserId));
        };
        const QString name = stored("user_name").toString();
        EXPECT_EQ(name, odd);
        const QString hash = stored("user_password").toString();
        ASSERT_TRUE(IsPasswordHash(hash)) << hash.toStdString();
        EXPECT_TRUE(CheckPasswordHash(QStringLiteral("Clerk-pw1"), hash));

        // The idle log-out changes; the password stays byte for byte.
        AddToken(name);
        user.IsLogout = true;
        user.LogoutTime = 500;
        ASSERT_EQ(data.PostUser(user, {}), QString());
        EXPECT_EQ(stored("user_password").toString(), hash);
        EXPECT_EQ(stored("logout_time").toInt(), kMaxLogoutMinutes);
        EXPECT_EQ(TokenCount(name), 1);

        // A typed password replaces the hash and ends the remembered login;
        // so does an inactive status.
        ASSERT_EQ(data.PostUser(user, QStringLiteral("New-pw2")), QString());
        EXPECT_NE(stored("user_password").toString(), hash);
        EXPECT_TRUE(
            CheckPasswordHash(QStringLiteral("New-pw2"), stored("user_password").toString()));
        EXPECT_EQ(TokenCount(name), 0);
        AddToken(name);
        user.UserStatus = 0;
        ASSERT_EQ(data.PostUser(user, {}), QString());
        EXPECT_EQ(TokenCount(name), 0);
        // A deleted account takes its logins with it.
        AddToken(name);
        data.DeleteUser(user.UserId);
        EXPECT_EQ(TokenCount(name), 0);
        EXPECT_EQ(UserCount(), 1);
    }
}

TEST_F(UserAccessDataTest, ARefusedUserOrRoleTellsTheFirstFailedCheckAndWritesNothing)
{
    TCustomUserAccessManager& manager = ProtectedAdmin();
    TUserAccessData data(*Connection, manager);
    TUserAccessUser clerk = PostClerk(data, QStringLiteral("pw"));
    ASSERT_FALSE(HasFailure());

    struct UserCase {
        QString name;
        QString password;
        int role;
        int status;
        QString message;
    };
    const QString tooLong(kUserNameMaxLength + 1, u'n');
    const UserCase users[] = {
        {QStringLiteral("  "), QStringLiteral("pw"), clerk.RoleId, 1, cvUserNameRequired},
        {tooLong, QStringLiteral("pw"), clerk.RoleId, 1,
            QStringLiteral("A user name has at most 32 characters.")},
        {QStringLiteral(" CLERK "), QStringLiteral("pw"), clerk.RoleId, 1, cvUserExists},
        {QStringLiteral("new"), QStringLiteral(" "), clerk.RoleId, 1, cvPasswordRequired},
        {QStringLiteral("new"), QStringLiteral("pw"), -1, 1, cvRoleRequired},
        {QStringLiteral("new"), QStringLiteral("pw"), clerk.RoleId, -1, cvStatusRequired},
    };
    const int usersBefore = UserCount();
    for (const UserCase& c : users) {
        SCOPED_TRACE(c.message.toStdString());
        TUserAccessUser user;
        user.UserName = c.name;
        user.RoleId = c.role;
        user.UserStatus = c.status;
        EXPECT_EQ(data.PostUser(user, c.password), c.message);
        EXPECT_EQ(user.UserId, -1);
    }
    EXPECT_EQ(UserCount(), usersBefore);
    // The user keeps its own name in another case.
    clerk.UserName = QStringLiteral("Clerk");
    EXPECT_EQ(data.PostUser(clerk, {}), QString());

    const int rolesBefore = RoleCount();
    const QString longRole(kRoleNameMaxLength + 1, u'r');
    for (const auto& [name, message] :
        std::initializer_list<std::pair<QString, QString>>{{QStringLiteral(" "), cvRoleRequired},
            {longRole, QStringLiteral("A role name has at most 64 characters.")},
            {QStringLiteral("clerks"), cvRoleExists}}) {
        TUserAccessRole role;
        role.RoleName = name;
        EXPECT_EQ(data.PostRole(role), message);
    }
    EXPECT_EQ(RoleCount(), rolesBefore);
    EXPECT_EQ(Db->scalar(QStringLiteral(
                             "SELECT COUNT(*) FROM tb_admin_roles WHERE role_name LIKE 'rrrr%'"))
                  .toInt(),
        0);

    // A role somebody has stays; the next new one is numbered above the highest.
    EXPECT_FALSE(data.DeleteRole(clerk.RoleId));
    Db->exec(QStringLiteral("UPDATE tb_admin_roles SET role_id = 41 WHERE role_name = 'Clerks'"));
    Db->exec(QStringLiteral("UPDATE tb_admin_users SET role_id = 41 WHERE user_name = 'clerk'"));
    TUserAccessRole next;
    next.RoleName = QStringLiteral("Night shift");
    next.Permissions.Set(11);
    next.Permissions.Set(12);
    ASSERT_EQ(data.PostRole(next), QString());
    EXPECT_EQ(next.RoleId, 42);
    const QString text = MariadbClient(
        QStringLiteral("SELECT user_permissions FROM tb_admin_roles WHERE role_id = 42"))
                             .trimmed();
    EXPECT_EQ(text.size(), 88);
    EXPECT_EQ(TextToPermissions(text), next.Permissions);
    EXPECT_TRUE(data.DeleteRole(42));

    // The administrator's own role keeps its administrator right.
    std::vector<TUserAccessRole> roles = data.Roles();
    ASSERT_FALSE(roles.empty());
    TUserAccessRole own = roles.front();
    ASSERT_TRUE(manager.IsCurrentUserRole(own.RoleName));
    own.Permissions.Set(kAdministratorRight, false);
    EXPECT_EQ(data.PostRole(own), cvCannotOwnPermissions);
    EXPECT_TRUE(data.Roles().front().Permissions.IsAdmin());
}

TEST_F(UserAccessDataTest, TheLogHoldsTheEventsAndLeavesAForeignTableOfItsNameAlone)
{
    TCustomUserAccessManager& admin = ProtectedAdmin();
    TUserAccessData data(*Connection, admin);
    TUserAccessUser clerk = PostClerk(data, QStringLiteral("Clerk-pw1"));
    ASSERT_FALSE(HasFailure());
    clerk.UserStatus = 0;
    ASSERT_EQ(data.PostUser(clerk, QStringLiteral("Other-pw2")), QString());

    TCustomUserAccessManager& session = NewManager();
    ASSERT_EQ(session.UserRightTableExists(), TAccessControlState::On);
    session.ClearUserRightData();
    EXPECT_FALSE(session.LoginUser(QStringLiteral(" Somebody "), QStringLiteral("Secret-pw9")).Ok);
    EXPECT_THROW(session.CheckAccessGranted(13), EUserAccessDenied);

    std::vector<TAccessLogRow> rows = TUserAccessLog(*Connection).Read();
    QStringList events;
    for (const TAccessLogRow& row : rows) {
        events << row.UserName + u'|' + row.ErrorMessage + u'|' + row.MethodName;
        EXPECT_EQ(row.StoreName, QStringLiteral("Shop"));
        EXPECT_EQ(row.SessionId, TUserAccessLog::SessionId());
        // Never a password, typed or stored.
        for (const char* secret : {"Clerk-pw1", "Other-pw2", "Secret-pw9", "$argon2"})
            EXPECT_FALSE(row.ErrorMessage.contains(QLatin1String(secret)));
    }
    EXPECT_EQ(events,
        (QStringList{
            QStringLiteral(
                "admin|Protection switched on|TCustomUserAccessManager.CreateUserAccessDB()"),
            QStringLiteral("admin|Role \"Clerks\" added|TdmUserAccessData.PostRole()"),
            QStringLiteral("admin|User \"clerk\" added (Active)|TdmUserAccessData.PostUser()"),
            QStringLiteral("admin|User \"clerk\" changed: status (Inactive), password|"
                           "TdmUserAccessData.PostUser()"),
            QStringLiteral("Somebody|Login refused: Incorrect login or password.|"
                           "TCustomUserAccessManager.LoginUser()"),
            QStringLiteral("|Access denied: Orders View (right 13)|"
                           "TCustomUserAccessManager.CheckAccessGranted()")}));
    // Protection off: the log stays, with the last word.
    ASSERT_TRUE(admin.DropUserAccessDB());
    rows = TUserAccessLog(*Connection).Read();
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ(rows.back().ErrorMessage, QStringLiteral("Protection switched off"));
    // Clearing takes the events, not the other rows of the table.
    Db->exec(QStringLiteral("INSERT INTO error_log (ErrorType, Date_Added, ErrorMessage) VALUES "
                            "(3, NOW(), 'a program error')"));
    EXPECT_EQ(TUserAccessLog(*Connection).Clear(), qint64(rows.size()));
    EXPECT_EQ(Db->scalar(QStringLiteral("SELECT COUNT(*) FROM error_log")).toInt(), 1);

    // A shop whose error_log is somebody else's table: protection goes on,
    // the table stays as it was, and reading the log says why it cannot.
    Managers.clear();
    OpenShop();
    Db->exec(
        QStringLiteral("CREATE TABLE error_log (id int NOT NULL, message text, PRIMARY KEY (id))"));
    Db->exec(QStringLiteral("INSERT INTO error_log VALUES (1, 'theirs')"));
    const QString shape =
        Db->connection().rows(QStringLiteral("SHOW CREATE TABLE error_log")).value(0).value(1);
    Protect();
    EXPECT_EQ(
        Db->connection().rows(QStringLiteral("SHOW CREATE TABLE error_log")).value(0).value(1),
        shape);
    EXPECT_EQ(Db->scalar(QStringLiteral("SELECT COUNT(*) FROM error_log")).toInt(), 1);
    TUserAccessLog log(*Connection);
    EXPECT_FALSE(log.Write(QStringLiteral("admin"), QStringLiteral("Shop"), QStringLiteral("m"),
        QStringLiteral("event")));
    try {
        log.Read();
        ADD_FAILURE() << "a foreign table was read as the log";
    } catch (const Exception& E) {
        EXPECT_TRUE(E.message().contains(QStringLiteral("`error_log`")))
            << E.message().toStdString();
    }
}

}  // namespace tb::accesstest
