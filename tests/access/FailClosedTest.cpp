// A users table that cannot be read never lets anybody in as administrator:
// a connection killed from a second session and a SELECT right revoked from
// the program's account each leave the shop locked with the reason; the
// offline copy then checks typed credentials, and refuses itself once a byte
// of it was changed; the shop answering again and a new login recover.

#include "UserAccessTestSupport.h"

#include "access/OfflineCopy.h"

#include <QtCore/QUuid>

namespace tb {

using namespace tb::accesstest;

namespace {

class FailClosedTest : public UserAccessShopTest {
protected:
    void SetUp() override
    {
        UserAccessShopTest::SetUp();
        OpenShop();
        Protect();
        AddClerk(QStringLiteral("Till-Key-3"), {13});
    }

    // The program's connection as an account of its own whose rights end at
    // the tables, so that one of them can be taken back.
    void ConnectAsTableAccount()
    {
        User = QStringLiteral("tbua_") + Db->name().right(8);
        const QString password = QStringLiteral("fc-") + QUuid::createUuid().toString(QUuid::Id128);
        Db->exec(
            QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2'").arg(User, password));
        for (const QStringList& row : Db->connection().rows(QStringLiteral("SHOW TABLES")))
            Db->exec(
                QStringLiteral("GRANT SELECT, INSERT, UPDATE, DELETE, DROP, ALTER ON `%1`.`%2` "
                               "TO '%3'@'127.0.0.1'")
                    .arg(Db->name(), row.value(0), User));
        Profile->SetSettings(QStringLiteral("DatabaseUserName"), User);
        Profile->SetSettings(QStringLiteral("DatabasePassword"), password);
        Connection->Disconnect();
        Connection = connectionFor(QStringLiteral("Shop"));
        Connection->Connect();
    }
    void TearDown() override
    {
        if (!User.isEmpty() && Db)
            Db->exec(QStringLiteral("DROP USER IF EXISTS '%1'@'127.0.0.1'").arg(User));
        UserAccessShopTest::TearDown();
    }
    // The clerk through the dialog.
    void TypeClerk(RecordingAccessUi& AUi, TCustomUserAccessManager& AManager,
        const QString& APassword = QStringLiteral("Till-Key-3"))
    {
        AUi.onDialog = [&AManager, APassword](const TLoginDialogRequest&) {
            return AManager.LoginUser(QStringLiteral("clerk"), APassword).Ok;
        };
    }
    static void ExpectLockedOut(TCustomUserAccessManager& AManager, const RecordingAccessUi& AUi)
    {
        EXPECT_EQ(AManager.AccessControlState(), TAccessControlState::CannotVerify);
        EXPECT_FALSE(AManager.CannotVerifyReason().isEmpty());
        EXPECT_FALSE(AManager.LoggedIn());
        EXPECT_TRUE(AUi.locked);
        EXPECT_TRUE(AUi.lockReason.contains(AManager.CannotVerifyReason()))
            << AUi.lockReason.toStdString();
        for (int right = 0; right < 256; ++right)
            EXPECT_FALSE(AManager.AccessGranted(right)) << right;
    }

    QString User;
};

}  // namespace

TEST_F(FailClosedTest, AKilledConnectionLocksTheShopUntilItAnswersAgain)
{
    RecordingAccessUi ui;
    TCustomUserAccessManager& manager = NewManager(&ui);
    ui.onDialog = [&](const TLoginDialogRequest&) {
        return manager.LoginUser(QStringLiteral("admin"), QStringLiteral("qerun")).Ok;
    };
    ASSERT_TRUE(manager.LoginOnStart());
    ASSERT_TRUE(manager.UserPermissions().IsAdmin());

    const QString id =
        Connection->GetSQLResult(QStringLiteral("SELECT CONNECTION_ID()")).toString();
    Db->exec(QStringLiteral("KILL ") + id);
    // "Lo&gin" while the shop does not answer: the dialog may only check the
    // offline copy, and is cancelled here.
    ui.onDialog = [](const TLoginDialogRequest& ARequest) {
        EXPECT_FALSE(ARequest.CannotVerifyReason.isEmpty());
        return false;
    };
    EXPECT_FALSE(manager.LoginOnStart());
    ExpectLockedOut(manager, ui);

    Connection->Disconnect();
    Connection->Connect();
    TypeClerk(ui, manager);
    ASSERT_TRUE(manager.LoginOnStart());
    EXPECT_EQ(manager.AccessControlState(), TAccessControlState::On);
    EXPECT_FALSE(ui.locked);
    EXPECT_TRUE(manager.AccessGranted(13));
}

TEST_F(FailClosedTest, ARevokedSelectLocksTheShopAndTheOfflineCopyChecksTheClerk)
{
    ConnectAsTableAccount();
    RecordingAccessUi ui;
    TCustomUserAccessManager& manager = NewManager(&ui);
    TypeClerk(ui, manager);
    ASSERT_TRUE(manager.LoginOnStart());
    const TOfflineCopy copy(QStringLiteral("Shop"));
    ASSERT_TRUE(copy.Present());

    Db->exec(QStringLiteral("REVOKE SELECT ON `%1`.`tb_admin_users` FROM '%2'@'127.0.0.1'")
                 .arg(Db->name(), User));
    ui.onDialog = [](const TLoginDialogRequest&) { return false; };
    EXPECT_FALSE(manager.LoginOnStart());
    ExpectLockedOut(manager, ui);
    EXPECT_TRUE(ui.lockReason.contains(QStringLiteral("SELECT command denied")))
        << ui.lockReason.toStdString();

    // The copy knows the clerk, and only with the right password.
    TypeClerk(ui, manager, QStringLiteral("till-key-3"));
    EXPECT_FALSE(manager.LoginOnStart());
    EXPECT_FALSE(manager.LoggedIn());
    TypeClerk(ui, manager);
    ASSERT_TRUE(manager.LoginOnStart());
    EXPECT_EQ(manager.UserPermissions().UserName, QStringLiteral("clerk"));
    EXPECT_TRUE(manager.AccessGranted(13));
    EXPECT_FALSE(manager.AccessGranted(9));
    EXPECT_FALSE(ui.locked);
    EXPECT_EQ(manager.AccessControlState(), TAccessControlState::CannotVerify);

    // One byte changed: the copy is refused.
    QFile file(copy.FileName());
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    const qsizetype at = bytes.indexOf("Clerks");
    ASSERT_GT(at, 0);
    bytes[at] = 'K';
    file.seek(0);
    file.write(bytes);
    file.close();
    EXPECT_FALSE(manager.LoginOnStart());
    EXPECT_FALSE(manager.LoggedIn());

    // The right back and "Lo&gin": the tables answer again.
    Db->exec(QStringLiteral("GRANT SELECT ON `%1`.`tb_admin_users` TO '%2'@'127.0.0.1'")
                 .arg(Db->name(), User));
    ASSERT_TRUE(manager.LoginOnStart());
    EXPECT_EQ(manager.AccessControlState(), TAccessControlState::On);
    EXPECT_FALSE(ui.locked);
}

}  // namespace tb
