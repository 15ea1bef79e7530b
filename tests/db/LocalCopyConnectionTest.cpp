// The store connection on the program's private local server: a bridge
// profile starts a real mariadbd in a temporary data folder, restores the
// sample shop, captures its changes into tb_batch_data through the wired
// TBridgeController, keeps them across a restart and across a SIGKILL of the
// process that ran them, and posts them through the real bridge file.
#include "LocalServerFixture.h"
#include "db/SqlCaptureLock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <thread>

namespace tb {

using tb::test::kCopy;

TEST_F(LocalCopyConnection, ABridgeProfileRunsOnTheLocalServerAndCapturesOnlyItsChanges)
{
    bridgeProfile(kCopy);
    auto connection = connectionFor(QStringLiteral("bridge"));
    EXPECT_FALSE(server_->isRunning());
    ASSERT_TRUE(connection->RestoreSampleData()) << connection->LastConnectionError().toStdString();
    EXPECT_TRUE(server_->isRunning());
    ASSERT_TRUE(connection->Connected());
    ASSERT_TRUE(connection->IsBridgeEnabled());
    ASSERT_NE(BridgeControllerOf(*connection), nullptr);
    EXPECT_EQ(connection->Prefix(), QStringLiteral("oc_"));
    EXPECT_GE(
        connection->GetSQLResult(QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/product")).toInt(),
        100);
    // The restore is the copy's starting point: nothing of it is pending.
    EXPECT_EQ(BridgeControllerOf(*connection)->BatchDataRecordsCount(), 0);

    const QString update =
        QStringLiteral("UPDATE oc_product SET quantity = 41 WHERE product_id = 2");
    connection->ExecuteSQL(QStringLiteral("UPDATE /*PREFIX*/product SET quantity = 41 WHERE "
                                          "product_id = 2"));
    connection->ExecuteSQL(QStringLiteral("SELECT quantity FROM /*PREFIX*/product"));
    auto ignored = connection->CreateNewQuery(
        QStringLiteral("UPDATE /*PREFIX*/product SET quantity = 0 WHERE product_id = 3"), true);
    ignored->ExecSQL();
    connection->IncIgnoreSQLMonitor();
    connection->ExecuteSQL(QStringLiteral("DELETE FROM /*PREFIX*/product_to_store WHERE 1 = 0"));
    connection->DecIgnoreSQLMonitor();
    // On disk at once, seen from another session.
    EXPECT_EQ(pending(kCopy), QStringList{update + u';'});
    EXPECT_EQ(
        localScalar(kCopy, QStringLiteral("SELECT quantity FROM oc_product WHERE product_id = 3"))
            .toInt(),
        0);
    connection.reset();

    // The next start of the program reuses the folder: the copy and its
    // pending change are there, nothing is restored again.
    stopServer();
    startServer();
    EXPECT_EQ(server_->checkDataFolder(), TLocalServer::TDataState::Ready);
    connection = connectionFor(QStringLiteral("bridge"));
    connection->Connect();
    EXPECT_EQ(connection
                  ->GetSQLResult(
                      QStringLiteral("SELECT quantity FROM /*PREFIX*/product WHERE product_id = 2"))
                  .toInt(),
        41);
    EXPECT_EQ(BridgeControllerOf(*connection)->BatchDataRecordsCount(), 1);
}

TEST_F(LocalCopyConnection, AChangeIsKeptWhenTheProcessThatRanItIsKilledRightAfter)
{
    bridgeProfile(kCopy);
    {
        auto connection = connectionFor(QStringLiteral("bridge"));
        ASSERT_TRUE(connection->RestoreSampleData())
            << connection->LastConnectionError().toStdString();
    }
    // The child process opens its own store connection, runs the UPDATE and
    // is killed the moment ExecuteSQL returns: no flush, no disconnect, no
    // destructor runs.
    EXPECT_EXIT(
        {
            auto connection = connectionFor(QStringLiteral("bridge"));
            connection->Connect();
            connection->ExecuteSQL(
                QStringLiteral("UPDATE /*PREFIX*/product SET price = 12.5 WHERE product_id = 7"));
            std::raise(SIGKILL);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    EXPECT_EQ(pending(kCopy),
        QStringList{QStringLiteral("UPDATE oc_product SET price = 12.5 WHERE product_id = 7;")});
}

TEST_F(LocalCopyConnection, CaptureOnAWorkerThreadAndCountsOnTheMainThreadShareOneLock)
{
    // The connection controller's lock and the local copy's are one: with
    // two, a worker capturing (controller lock, then the queue's) and the
    // main thread writing the queue (its lock, then the controller's, for
    // the monitor of its own statement) would wait on each other forever.
    EXPECT_EQ(&ConnectionController().CaptureLock(), &SqlCaptureLock());

    bridgeProfile(kCopy);
    auto connection = connectionFor(QStringLiteral("bridge"));
    ASSERT_TRUE(connection->CreateDatabaseAndConnect())
        << connection->LastConnectionError().toStdString();
    connection->ExecuteSQL(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v INT)"));
    connection->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (1, 0)"));
    TBridgeController* controller = BridgeControllerOf(*connection);
    ASSERT_NE(controller, nullptr);
    controller->ClearBatchData();

    constexpr int kUpdates = 300;
    std::thread worker([&connection] {
        for (int i = 1; i <= kUpdates; ++i)
            connection->ExecuteSQL(QStringLiteral("UPDATE t SET v = %1 WHERE id = 1").arg(i));
    });
    int seen = 0;
    const QDeadlineTimer deadline(120000);
    while (seen < kUpdates && !deadline.hasExpired())
        seen = controller->BatchDataRecordsCount();
    worker.join();
    EXPECT_EQ(controller->BatchDataRecordsCount(), kUpdates);
    const QStringList rows = pending(kCopy);
    ASSERT_EQ(rows.size(), kUpdates);
    EXPECT_EQ(rows.last(), QStringLiteral("UPDATE t SET v = %1 WHERE id = 1;").arg(kUpdates));
}

TEST_F(LocalCopyConnection, TheWiredControllerPostsWithTheProfilesBridgeSettings)
{
    // The shop behind the bridge holds the same catalogue under the same
    // database name as the local copy, so the qualified change runs on both.
    tb::test::ScratchDatabase shop(QStringLiteral("shop"));
    TConfigItem* item = shopBehindBridge(shop);
    ASSERT_FALSE(HasFailure());
    auto connection = connectionFor(QStringLiteral("bridge"));
    ASSERT_TRUE(connection->RestoreSampleData()) << connection->LastConnectionError().toStdString();
    connection->ExecuteSQL(
        QStringLiteral("UPDATE `%1`.oc_product SET quantity = 99 WHERE product_id = 4")
            .arg(shop.name()));
    TBridgeController* controller = BridgeControllerOf(*connection);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->PostBridgeData()) << controller->LastResultStr().toStdString();
    EXPECT_EQ(
        shop.scalar(QStringLiteral("SELECT quantity FROM oc_product WHERE product_id = 4")).toInt(),
        99);
    EXPECT_EQ(controller->BatchDataRecordsCount(), 0);
    EXPECT_FALSE(item->GetSettings(QStringLiteral("LastBridgeWriteOperation")).isEmpty());
}

}  // namespace tb
