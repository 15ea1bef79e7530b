// The SQL monitor's routing: which statements reach a store connection's
// capture hook, from which thread, and what the hook does with them.

#include "platform/mysql/MySqlConnection.h"
#include "support/StoreConnectionTestSupport.h"

#include <QtCore/QMutex>

#include <thread>

namespace tb {

namespace {

class ForeignSender : public TMySqlStatementSender {
public:
    bool isMonitorIgnored() const override { return ignored; }
    bool ignored = true;
};

}  // namespace

class ControllerTest : public StoreConnectionTest {
protected:
    void SetUp() override
    {
        StoreConnectionTest::SetUp();
        db_ = std::make_unique<tb::test::ScratchDatabase>(QStringLiteral("monitor"));
        db_->exec(QStringLiteral("CREATE TABLE t (id INT)"));
        // The profile needs the scratch database's name, so the database is created first, then
        // the profile, and the connection is made from the profile last.
        profile(QStringLiteral("main"), db_->name());
        connection_ = connectionFor(QStringLiteral("main"));
        connection_->Connect();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the connection is closed before the database it uses is dropped.
        connection_.reset();
        db_.reset();
        StoreConnectionTest::TearDown();
    }
    // Compares whole statement texts, not fragments. The list holds just the last five statements,
    // so a check has to follow its statement before five newer ones push it out.
    bool captured(const QString& ASQL) const { return connection_->LastSQLs().contains(ASQL); }

    std::unique_ptr<tb::test::ScratchDatabase> db_;
    std::unique_ptr<TTbConnection> connection_;
};

TEST_F(ControllerTest, TheLastFiveStatementsAreKeptNewestFirst)
{
    // Seven inserts and the UPDATE below make eight statements. With room for five, the UPDATE and
    // the inserts 7, 6, 5 and 4 stay and the inserts 1 to 3 drop out.
    for (int i = 1; i <= 7; ++i)
        connection_->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (%1)").arg(i));
    // Line breaks inside a statement must come out as the visible characters \r and \n, because a
    // real CRLF is what separates one statement from the next in the joined text.
    connection_->ExecuteSQL(QStringLiteral("UPDATE t\r\nSET id = id\nWHERE id = 0"));
    EXPECT_EQ(connection_->GetLastSQLsStr(),
        QStringLiteral("UPDATE t\\r\\nSET id = id\\nWHERE id = 0\r\n"
                       "INSERT INTO t VALUES (7)\r\nINSERT INTO t VALUES (6)\r\n"
                       "INSERT INTO t VALUES (5)\r\nINSERT INTO t VALUES (4)\r\n"));
    // A connection that has run nothing gives an empty string, without a stray line end.
    TTbConnection fresh;
    EXPECT_EQ(fresh.GetLastSQLsStr(), QString());
}

TEST_F(ControllerTest, StatementsOfWorkerThreadsReachTheMonitor)
{
    // The store connection itself used by a worker thread.
    std::thread worker([&] {
        for (int i = 0; i < 50; ++i)
            connection_->Connection().execute(QStringLiteral("DO %1").arg(i));
    });
    // Meanwhile the main thread lists and creates connections.
    for (int i = 0; i < 20; ++i) {
        (void)connection_->GetLastSQLsStr();
        // Made with the shared connection list and destroyed again in every round, so the list
        // changes while the worker's statements are being routed through it.
        TTbConnection other(&ConnectionController().StoreDBConnectionList());
    }
    // The join comes before the check: DO 49 is the worker's last statement, and the main thread
    // has sent none over this connection meanwhile, so it must still be among the five.
    worker.join();
    EXPECT_TRUE(captured(QStringLiteral("DO 49")));

    // A separate-thread query on the worker's own connection counts for
    // the main-thread connection it was made for.
    TMySqlConnection workerConnection;
    // Same server and database, but a second physical connection that is not part of any store
    // connection.
    workerConnection.connect(connection_->Connection().options());
    std::thread separate([&] {
        // The first argument runs the query and the second names the connection it is credited to.
        // The plain query below runs on the same worker connection without that second link.
        TSeparateThreadQuery q(&workerConnection, &connection_->Connection());
        q.SetSQL(QStringLiteral("SELECT 'separate'"));
        q.Open();
        TMyQuery plain(&workerConnection);
        plain.SetSQL(QStringLiteral("SELECT 'plain worker'"));
        plain.Open();
    });
    separate.join();
    EXPECT_TRUE(captured(QStringLiteral("SELECT 'separate'")));
    EXPECT_FALSE(captured(QStringLiteral("SELECT 'plain worker'")));  // no store connection owns it
}

TEST_F(ControllerTest, MonitorIgnoredStatementsAreNotCaptured)
{
    // The last argument marks the query as ignored by the monitor; the query still runs as usual.
    auto ignored = connection_->CreateNewQuery(QStringLiteral("SELECT 'ignored'"), true);
    ignored->Open();
    auto plain = connection_->CreateNewQuery(QStringLiteral("SELECT 'plain'"), false);
    plain->Open();
    ForeignSender restore;  // e.g. a restore run with its monitor switched off
    connection_->Connection().execute(QStringLiteral("DO 'restore'"), &restore);
    // The flag is asked for per statement, so the same sender object is captured as soon as it
    // changes.
    restore.ignored = false;
    connection_->Connection().execute(QStringLiteral("DO 'restore seen'"), &restore);
    EXPECT_FALSE(captured(QStringLiteral("SELECT 'ignored'")));
    EXPECT_TRUE(captured(QStringLiteral("SELECT 'plain'")));
    EXPECT_FALSE(captured(QStringLiteral("DO 'restore'")));
    EXPECT_TRUE(captured(QStringLiteral("DO 'restore seen'")));

    // The ignore list works on the whole connection rather than on a query or a sender, so even a
    // plain ExecuteSQL is left out until the entry is removed.
    ConnectionController().AddIgnoreSQLConnection(&connection_->Connection());
    connection_->ExecuteSQL(QStringLiteral("DO 'on the ignore list'"));
    ConnectionController().RemoveIgnoreSQLConnection(&connection_->Connection());
    connection_->ExecuteSQL(QStringLiteral("DO 'off the list'"));
    EXPECT_FALSE(captured(QStringLiteral("DO 'on the ignore list'")));
    EXPECT_TRUE(captured(QStringLiteral("DO 'off the list'")));
}

TEST_F(ControllerTest, ParametersAreCapturedWithTheirValuesWrittenIn)
{
    // The captured text has 5 in the place of :id, so it can be read and run without its
    // parameters.
    connection_->ExecuteSQLParam(QStringLiteral("INSERT INTO t VALUES (:id)"), 5);
    EXPECT_TRUE(captured(QStringLiteral("INSERT INTO t VALUES (5)")));
}

TEST_F(ControllerTest, TheIgnoreCounterKeepsStatementsFromTheSyncController)
{
    RecordingBridgeHooks hooks;
    // A reference to the hooks' own list, so statements handed over later show up here without
    // fetching it again.
    const QStringList& handed = hooks.handed;
    TConfigItem* bridge = bridgeProfile(db_->name());
    auto connection = connectionFor(bridge->Name());
    connection->Connect();
    ASSERT_TRUE(connection->IsBridgeEnabled());

    // If this went down to -1, the increment below would bring the counter just to 0 and the first
    // insert would reach the sync controller.
    connection->DecIgnoreSQLMonitor();  // no matching increment: stays at 0
    EXPECT_EQ(connection->IgnoreSQLMonitorCount(), 0);
    connection->IncIgnoreSQLMonitor();
    connection->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (1)"));
    connection->DecIgnoreSQLMonitor();
    connection->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (2)"));
    EXPECT_FALSE(handed.contains(QStringLiteral("INSERT INTO t VALUES (1)")));
    EXPECT_TRUE(handed.contains(QStringLiteral("INSERT INTO t VALUES (2)")));
    // listed either way
    EXPECT_TRUE(connection->LastSQLs().contains(QStringLiteral("INSERT INTO t VALUES (1)")));
}

TEST_F(ControllerTest, RegistryLookups)
{
    // Two connections now share one profile. The lookup by profile returns the earlier one, while
    // the lookup by the underlying MySQL connection tells them apart.
    auto second = connectionFor(QStringLiteral("main"));
    TStoreDBConnectionList& list = ConnectionController().StoreDBConnectionList();
    EXPECT_EQ(list.ItemByConfigItem(settings_->GetConfigItemByName(QStringLiteral("main"))),
        connection_.get());
    EXPECT_EQ(list.ItemByConnection(&second->Connection()), second.get());
    // Compared relative to the present count, so the check does not depend on how many connections
    // are registered; destroying one must take it off the list.
    const int count = list.Count();
    second.reset();
    EXPECT_EQ(list.Count(), count - 1);
}

}  // namespace tb
