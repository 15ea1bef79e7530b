// Scripts of a bridge profile's store connection, on the caller's session
// and on a worker's: every statement reaches the capture of that connection
// by itself, and no transaction is opened whose rollback the capture could
// not follow.

#include "model/SharedApplierBase.h"
#include "model/StoreConnection.h"
#include "support/StoreConnectionTestSupport.h"

namespace tb {

class ApplierCaptureTest : public StoreConnectionTest { };

TEST_F(ApplierCaptureTest, EachStatementIsCapturedForTheStoreConnectionWithoutATransaction)
{
    tb::test::ScratchDatabase db(QStringLiteral("capture"));
    db.exec(QStringLiteral("CREATE TABLE oc_t (id INT PRIMARY KEY, v VARCHAR(20)) ENGINE=InnoDB"));
    RecordingBridgeHooks hooks;
    QStringList& captured = hooks.handed;
    TConfigItem* bridge = bridgeProfile(db.name());
    auto connection = connectionFor(bridge->Name());
    connection->Connect();
    ASSERT_TRUE(connection->IsBridgeEnabled());
    tb::TTbStoreConnection store(*connection);
    TSharedApplierBase applier(store, QString());

    const QString one = QStringLiteral("INSERT INTO `oc_t` (`id`,`v`) VALUES (1,'a')");
    const QString two = QStringLiteral("INSERT INTO `oc_t` (`id`,`v`) VALUES (2,'b')");
    captured.clear();
    QString error;
    EXPECT_EQ(applier.ExecuteSQLInThread(one + u';' + two, error), 2);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(captured, (QStringList{one, two}));

    // A failing script: what ran is captured, the statement that failed and
    // what did not run are not, and the local copy keeps what the shop will
    // get.
    const QString three = QStringLiteral("INSERT INTO `oc_t` (`id`,`v`) VALUES (3,'c')");
    const QString again = QStringLiteral("INSERT INTO `oc_t` (`id`,`v`) VALUES (1,'dup')");
    captured.clear();
    EXPECT_THROW(applier.ExecuteSQL(three + u';' + again + u';' + two), Exception);
    EXPECT_EQ(captured, QStringList{three});
    EXPECT_FALSE(captured.contains(two));
    EXPECT_FALSE(captured.join(u'\n').contains(QStringLiteral("TRANSACTION")));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM oc_t")).toString(),
        QStringLiteral("1,2,3"));

    // The same on a worker's session: its statements are captured for the
    // store connection, and so is the failure that takes one back.
    const QString four = QStringLiteral("INSERT INTO `oc_t` (`id`,`v`) VALUES (4,'d')");
    captured.clear();
    applier.ExecuteSQLInThread(four + u';' + again, error);
    EXPECT_NE(error, QString());
    EXPECT_EQ(captured, QStringList{four});

    connection.reset();
}

}  // namespace tb
