// A worker session of a store connection that goes through an SSH tunnel:
// it is carried by the same tunnel, never opened straight to the server.

#include "model/SharedApplierBase.h"
#include "model/StoreConnection.h"
#include "model/TbThreadQuery.h"
#include "platform/ssh/SshTunnel.h"
#include "support/StoreConnectionTestSupport.h"

namespace tb {

// Checks that a worker session made from a tunnelled store connection enters through the tunnel's
// local end. The test connects over SSH, wraps the connection as a store, lets a worker run one
// update and reads the row back through the scratch database's own handle. The applier then
// repeats this with the connection open and once more after it is closed, when no session can be
// made.
class ThreadQuerySshTest : public StoreConnectionTest { };

TEST_F(ThreadQuerySshTest, TheWorkerSessionGoesThroughTheStoreConnectionsTunnel)
{
    tb::test::ScratchDatabase db(QStringLiteral("sshworker"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v VARCHAR(40))"));
    db.exec(QStringLiteral("INSERT INTO t VALUES (1, 'before')"));
    const tb::test::SshServer s = tb::test::sshServer();
    TConfigItem* item =
        profile(QStringLiteral("sshworker"), db.name(), TDatabaseConnectionType::dctSsh);
    item->SetSettings(QStringLiteral("DatabaseUrl"), QString());
    item->SetSettings(QStringLiteral("SSHHost"), s.host);
    item->SetIntegerSettings(QStringLiteral("SSHPort"), s.port);
    item->SetSettings(QStringLiteral("SSHUser"), s.user);
    item->SetSettings(QStringLiteral("SSHAuthType"), QStringLiteral("ByPassword"));
    item->SetSettings(QStringLiteral("SSHPassword"), s.password);
    auto connection = connectionFor(QStringLiteral("sshworker"));
    connection->Connect();
    // Stops the test here if there is no tunnel, since its local port is read through this pointer
    // below.
    ASSERT_NE(connection->SSHTunel(), nullptr);
    tb::TTbStoreConnection store(*connection);

    TTbThreadQuery thread(store);
    // The worker writes its own connection id into the row, so the session that ran the update can
    // be identified afterwards.
    thread.SetStatements(TypedChangeStatements(
        QStringLiteral("UPDATE t SET v = CONNECTION_ID() WHERE id = 1"), QString()));
    thread.SetRunOnce(true);
    thread.SetQueryAction(qaExecute);
    thread.start();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(20000)));
    EXPECT_EQ(thread.Error(), QString());
    EXPECT_EQ(thread.RowsAffected(), 1);
    EXPECT_EQ(thread.PrivateConnection().options().host, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(thread.PrivateConnection().options().port,
        static_cast<unsigned>(connection->SSHTunel()->localPort()));
    const QString worker = db.scalar(QStringLiteral("SELECT v FROM t WHERE id = 1")).toString();
    // An id other than the store connection's proves that the worker had a session of its own and
    // did not borrow that one.
    EXPECT_NE(worker, QString::number(connection->Connection().threadId()));

    // Through the applier, and with the session closed no worker is made.
    TSharedApplierBase applier(store, QString());
    QString error;
    EXPECT_EQ(applier.ExecuteSQLInThread(QStringLiteral("UPDATE t SET v = 'after'"), error), 1);
    EXPECT_EQ(error, QString());
    connection->Disconnect();
    EXPECT_FALSE(TTbThreadQuery::CanCloneConnection(store));
    // A closed connection gives 0 rows and an error text. The row still holding 'after' shows that
    // the statement did not reach the server by another route.
    EXPECT_EQ(applier.ExecuteSQLInThread(QStringLiteral("UPDATE t SET v = 'closed'"), error), 0);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT v FROM t WHERE id = 1")).toString(),
        QStringLiteral("after"));
}

}  // namespace tb
