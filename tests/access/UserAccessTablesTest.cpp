// The users and roles tables on the shop: a fresh shop runs as the built-in
// administrator; switching protection on writes both tables in the form the
// mariadb client shows, with room for a password hash; older tables are
// brought up to date; an empty users table means protection is off; names
// with quotes and backslashes are stored as typed.

#include "UserAccessTestSupport.h"

#include "access/UserAccessTables.h"

namespace tb {

using namespace tb::accesstest;

namespace {

// Joins the shop fixture with a version parameter, so GetParam() picks the OpenCart shop to open.
// The TEST_F cases further down use UserAccessShopTest directly and run once, on the shop
// OpenShop() opens by default.
class UserAccessTablesTest : public UserAccessShopTest,
                             public ::testing::WithParamInterface<test::OpenCart> { };

}  // namespace

// One shop goes through three stages in order: unprotected, protection switched on, then a later
// start played by a second manager. Each stage relies on the tables the one before left behind.
TEST_P(UserAccessTablesTest, AFreshShopIsTheBuiltInAdministratorUntilProtectionIsSwitchedOn)
{
    OpenShop(GetParam());
    RecordingAccessUi ui;
    TCustomUserAccessManager& manager = NewManager(&ui);
    ASSERT_TRUE(manager.LoginOnStart());
    EXPECT_EQ(manager.AccessControlState(), TAccessControlState::Off);
    EXPECT_TRUE(ui.dialogs.empty());
    EXPECT_FALSE(ui.locked);
    // A stored set has room for rights 0 to 255, so -1 and 300 can be in no role. They are granted
    // here because an administrator is granted every number.
    for (int right : {-1, 0, 9, 33, 255, 300})
        EXPECT_TRUE(manager.AccessGranted(right)) << right;

    ASSERT_TRUE(manager.CreateUserAccessDB());
    EXPECT_EQ(manager.AccessControlState(), TAccessControlState::On);
    const QString users = MariadbClient(QStringLiteral("SHOW CREATE TABLE tb_admin_users"));
    for (const char* column :
        {"`user_id` int(11) NOT NULL AUTO_INCREMENT", "`user_name` varchar(32) NOT NULL",
            "`user_password` varchar(255) NOT NULL", "`role_id` int(11) NOT NULL",
            "`user_status` int(11) NOT NULL", "`is_logout` tinyint(1) NOT NULL DEFAULT 0",
            "`logout_time` tinyint(3) NOT NULL DEFAULT 5", "PRIMARY KEY (`user_id`)",
            "UNIQUE KEY `user_name` (`user_name`)"})
        EXPECT_TRUE(users.contains(QLatin1String(column))) << column << "\n" << users.toStdString();
    const QString roles = MariadbClient(QStringLiteral("SHOW CREATE TABLE tb_admin_roles"));
    for (const char* column : {"`role_id` int(11) NOT NULL AUTO_INCREMENT",
             "`role_name` varchar(64) NOT NULL", "`user_permissions` text",
             "`enable_plugins_list` text", "UNIQUE KEY `role_name` (`role_name`)"})
        EXPECT_TRUE(roles.contains(QLatin1String(column))) << column << "\n" << roles.toStdString();
    // The text is 88 Base64 characters for 64 bytes. "AQ" gives a first byte of 1, which is right
    // 0, and the rest is zero, so the role holds the administrator right alone.
    EXPECT_EQ(
        MariadbClient(QStringLiteral("SELECT role_name, user_permissions FROM tb_admin_roles")),
        QStringLiteral("Administrators\tAQ") + QString(84, u'A') + QStringLiteral("==\n"));
    // The client separates columns with tabs and ends the row with a newline, hence the trim
    // before the split. The count is asserted first because the checks below index the list.
    const QStringList admin = MariadbClient(
        QStringLiteral("SELECT user_name, user_password, user_status FROM tb_admin_users"))
                                  .trimmed()
                                  .split(u'\t');
    ASSERT_EQ(admin.size(), 3) << admin.join(u'|').toStdString();
    EXPECT_EQ(admin[0], QStringLiteral("admin"));
    // The default cost would read m=19456,t=2. The smaller numbers show that the cost set for the
    // tests reached the account that switching protection on creates.
    EXPECT_TRUE(admin[1].startsWith(QStringLiteral("$argon2id$v=19$m=64,t=1,p=1$")))
        << admin[1].toStdString();
    EXPECT_TRUE(IsPasswordHash(admin[1]));
    EXPECT_EQ(admin[2], QStringLiteral("1"));

    // The next start asks; the default password logs the administrator in,
    // and a password of 100 characters fits the column and logs in too.
    TCustomUserAccessManager& next = NewManager(&ui);
    // A reconnection while the dialog is open does not ask again.
    int depth = 0;
    // The handler calls LoginOnStart() on the manager whose dialog is still open. That inner call
    // must return true without a second dialog. The depth counter keeps a failure from recursing
    // without end, and returning false stands for a user who gives up.
    ui.onDialog = [&](const TLoginDialogRequest&) {
        if (++depth == 1) {
            EXPECT_TRUE(next.LoginOnStart());
        }
        return false;
    };
    EXPECT_FALSE(next.LoginOnStart());
    // The same ui served the first manager, which opened no dialog, so a count of 1 covers the
    // outer call and the nested one together.
    ASSERT_EQ(ui.dialogs.size(), 1u);
    EXPECT_EQ(ui.dialogs[0].ProfileName, QStringLiteral("Shop"));
    EXPECT_TRUE(ui.locked);
    EXPECT_FALSE(next.AccessGranted(0));
    ASSERT_TRUE(next.LoginUser(QStringLiteral("admin"), QStringLiteral("qerun")).Ok);
    EXPECT_TRUE(next.UserPermissions().IsAdmin());
    // With the ß this is 101 characters and 102 bytes in UTF-8. Only the hash is stored, and its
    // length does not grow with the password.
    const QString longPassword = QString(100, u'p') + QStringLiteral("ß");
    ASSERT_TRUE(next.SetUserPassword(QStringLiteral("admin"), longPassword));
    // Each check uses a new manager, so the answer comes from what the shop has stored and not
    // from the session that changed the password.
    EXPECT_FALSE(NewManager().LoginUser(QStringLiteral("admin"), QStringLiteral("qerun")).Ok);
    EXPECT_TRUE(NewManager().LoginUser(QStringLiteral("admin"), longPassword).Ok);
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, UserAccessTablesTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038),
    [](const ::testing::TestParamInfo<test::OpenCart>& AInfo) {
        // GoogleTest needs a distinct name for each value. Any version except V2302 gets the
        // second name, so a third version needs its own branch here.
        return std::string(AInfo.param == test::OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

// UserRightTableExists() does more than look: it drops an empty users table and upgrades an old
// one. The test calls it once for each case on the same manager.
TEST_F(UserAccessShopTest, OlderTablesAreUpgradedAndAnEmptyUsersTableMeansOff)
{
    OpenShop();
    // The first program's users table: a 32-character password, no log-out columns.
    Db->exec(QStringLiteral(
        "CREATE TABLE `tb_admin_users` (user_id int(11) NOT NULL auto_increment, user_name "
        "varchar(32) NOT NULL, user_password varchar(32) NOT NULL, role_id int(11) NOT NULL, "
        "user_status int(11) NOT NULL, PRIMARY KEY (user_id), UNIQUE KEY user_name "
        "(user_name)) DEFAULT CHARSET=utf8"));
    Db->exec(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS `tb_admin_roles` (role_id int(11) NOT NULL auto_increment, "
        "role_name varchar(64) NOT NULL, user_permissions text, enable_plugins_list text, "
        "PRIMARY KEY (role_id), UNIQUE KEY role_name (role_name)) DEFAULT CHARSET=utf8"));
    // This role has two uses: it shows that the roles outlive the dropped users table, and it
    // supplies the role_id for the user inserted later.
    AddRole(QStringLiteral("Clerks"), TPermissions());
    TCustomUserAccessManager& manager = NewManager();
    // Empty: protection is off, the users table goes, the roles stay.
    EXPECT_EQ(manager.UserRightTableExists(), TAccessControlState::Off);
    EXPECT_EQ(Db->scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                        "table_schema = DATABASE() AND table_name = "
                                        "'tb_admin_users'"))
                  .toInt(),
        0);
    EXPECT_EQ(Db->scalar(QStringLiteral("SELECT COUNT(*) FROM tb_admin_roles")).toInt(), 1);

    // The check above dropped the table, so the old form is created again, this time to be given a
    // row.
    Db->exec(QStringLiteral(
        "CREATE TABLE `tb_admin_users` (user_id int(11) NOT NULL auto_increment, user_name "
        "varchar(32) NOT NULL, user_password varchar(32) NOT NULL, role_id int(11) NOT NULL, "
        "user_status int(11) NOT NULL, PRIMARY KEY (user_id), UNIQUE KEY user_name "
        "(user_name)) DEFAULT CHARSET=utf8"));
    // The SELECT yields one user per role, so exactly one here. The password 'x' is no Argon2id
    // hash, which does not matter because nobody logs in.
    Db->exec(QStringLiteral("INSERT INTO tb_admin_users (user_name, user_password, role_id, "
                            "user_status) SELECT 'old', 'x', role_id, 1 FROM tb_admin_roles"));
    // The same manager answered Off a moment ago, so the state must be read from the table again
    // and not remembered.
    EXPECT_EQ(manager.UserRightTableExists(), TAccessControlState::On);
    const QString users = MariadbClient(QStringLiteral("SHOW CREATE TABLE tb_admin_users"));
    EXPECT_TRUE(users.contains(QStringLiteral("`user_password` varchar(255) NOT NULL")))
        << users.toStdString();
    EXPECT_TRUE(users.contains(QStringLiteral("`is_logout` tinyint(1) NOT NULL DEFAULT 0")));
    // An upgraded table defaults to 0 minutes where a fresh one has 5. The existing row takes the
    // defaults of the new columns, so the upgrade does not switch on the idle log-out for old
    // users.
    EXPECT_TRUE(users.contains(QStringLiteral("`logout_time` tinyint(3) NOT NULL DEFAULT 0")));
    EXPECT_EQ(Db->scalar(QStringLiteral("SELECT logout_time FROM tb_admin_users")).toInt(), 0);
    // Our table of remembered logins came with the upgrade.
    EXPECT_TRUE(MariadbClient(QStringLiteral("SHOW TABLES LIKE 'tb\\_admin\\_user\\_tokens'"))
                    .contains(QStringLiteral("tb_admin_user_tokens")));
}

TEST_F(UserAccessShopTest, NamesWithQuotesAndBackslashesAreStoredAsTyped)
{
    OpenShop();
    // A session that quotes as ANSI does: double quotes name columns, so
    // only bound values survive.
    Connection->ExecuteSQL(
        QStringLiteral("SET SESSION sql_mode = CONCAT(@@SESSION.sql_mode, ',ANSI_QUOTES')"));
    Protect();
    // The name holds a backslash followed by the letter r, not a carriage return. A server that
    // unescaped it would turn the two characters into one, and the comparison below would fail.
    const QString name = QStringLiteral("o\"b\\r'n");
    const QString role = QStringLiteral("Role \"x\" \\ 'y'");
    // The writes go through Connection, the session whose sql_mode was changed above.
    TUserAccessTables tables(*Connection);
    const int roleId = tables.WriteRole(role, PermissionsToText(TPermissions()), QString());
    ASSERT_GT(roleId, 0);
    tables.WriteUser(name, HashPassword(QStringLiteral("pw"), {64, 1, 1}), roleId, 1, true, 7);
    // Written again: password, role and status change, the log-out settings stay.
    tables.WriteUser(name, HashPassword(QStringLiteral("pw2"), {64, 1, 1}), roleId, 1, false, 9);
    // The condition user_id > 1 leaves out the administrator, the first account. The result ends
    // in 1 and 7, the values of the first write, although the second passed false and 9.
    EXPECT_EQ(
        Db->scalar(QStringLiteral("SELECT CONCAT(t1.user_name, '|', t2.role_name, '|', "
                                  "t1.is_logout, '|', t1.logout_time) FROM tb_admin_users t1 "
                                  "JOIN tb_admin_roles t2 USING (role_id) WHERE t1.user_id > 1"))
            .toString(),
        name + u'|' + role + QStringLiteral("|1|7"));
    // The name is typed with spaces around it and in capitals, so the login must trim it and
    // ignore case. Accepting "pw2" shows that the second write replaced the password.
    const TLoginResult login =
        NewManager().LoginUser(QStringLiteral(" O\"B\\R'N "), QStringLiteral("pw2"));
    EXPECT_TRUE(login.Ok) << login.Error.toStdString();
}

}  // namespace tb
