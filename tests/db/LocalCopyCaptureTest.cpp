// Capture of the local copy's changes into tb_batch_data, on the test server.
#include "LocalCopySupport.h"
#include "db/CapturedStatements.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <thread>

namespace tb {

// Each input goes through CapturedStatements alone. The text is split at semicolons outside
// quotes, a kept statement loses its leading blanks and comments and ends in exactly one
// semicolon, and reading statements drop out. So "SELECT 1; UPDATE t SET a = 2" gives just "UPDATE
// t SET a = 2;".
TEST(LocalCopyCapture, OnlyModifyingStatementsAreCaptured)
{
    // Transaction words are not all treated alike: START TRANSACTION and COMMIT are captured,
    // while BEGIN and ROLLBACK are not.
    struct Case {
        const char* text;
        QStringList captured;
    } cases[] = {
        {"  \r\n\tUPDATE t SET a = 1", {QStringLiteral("UPDATE t SET a = 1;")}},
        {"SELECT 1; UPDATE t SET a = 2", {QStringLiteral("UPDATE t SET a = 2;")}},
        {"UPDATE t SET a = 3; SELECT 2", {QStringLiteral("UPDATE t SET a = 3;")}},
        {"truncate table t", {QStringLiteral("truncate table t;")}},
        {"select * from t", {}},
        {"UPDATE t SET a = 4;", {QStringLiteral("UPDATE t SET a = 4;")}},
        {"/* from the grid */ UPDATE t SET a = 5", {QStringLiteral("UPDATE t SET a = 5;")}},
        {"-- bulk edit\nDELETE FROM t WHERE a = 6", {QStringLiteral("DELETE FROM t WHERE a = 6;")}},
        {"# note\nINSERT INTO t VALUES ('x;y')", {QStringLiteral("INSERT INTO t VALUES ('x;y');")}},
        {"SHOW TABLES; DESCRIBE t; ROLLBACK; BEGIN; LOCK TABLES t WRITE; UNLOCK TABLES", {}},
        {"SET NAMES utf8mb4; START TRANSACTION; COMMIT",
            {QStringLiteral("SET NAMES utf8mb4;"), QStringLiteral("START TRANSACTION;"),
                QStringLiteral("COMMIT;")}},
        {"REPLACE INTO t VALUES (1); CALL p(); ALTER TABLE t ADD b INT; DROP TABLE u",
            {QStringLiteral("REPLACE INTO t VALUES (1);"), QStringLiteral("CALL p();"),
                QStringLiteral("ALTER TABLE t ADD b INT;"), QStringLiteral("DROP TABLE u;")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CapturedStatements(QString::fromUtf8(c.text)), c.captured) << c.text;
}

TEST(LocalCopyCapture, AStatementIsOnDiskAsSoonAsItIsCaptured)
{
    tb::test::ScratchDatabase local(QStringLiteral("copy"));
    tb::test::LocalCopyHost host(tb::test::localCopyOptions(local.name()));
    auto controller = std::make_unique<TBridgeController>(host);
    // The last symbol takes four bytes in UTF-8, so the text comes back unchanged only if the
    // connection and the table both use utf8mb4.
    const QString text =
        QString::fromUtf8("UPDATE oc_product_description SET name = 'Zoë’s 𝄞 mug'");
    controller->AddSQL(text);
    controller->AddSQL(QStringLiteral("SELECT * FROM oc_product"));
    // Seen from another session, without any flush: a program killed now
    // has lost nothing.
    EXPECT_EQ(local.connection().rows(QStringLiteral("SELECT batch_data_sql FROM tb_batch_data")),
        QList<QStringList>{{text + QLatin1Char(';')}});
    // A successful write empties the queue in memory, so a later write does not store the
    // statement a second time.
    EXPECT_EQ(controller->Store().QueuedCount(), 0);
    EXPECT_EQ(controller->BatchDataRecordsCount(), 1);
    controller->ClearBatchData();
    EXPECT_FALSE(controller->IsBatchDataExists());
}

// The database is missing at first, so writes fail. AddSQL then keeps the statement queued and
// does not throw, while a direct WriteBatchDataToDB passes the error on as TMySqlError. Once the
// database exists, the same controller writes both statements in their old order.
TEST(LocalCopyCapture, AFailedWriteKeepsTheStatementQueuedForTheNextWrite)
{
    tb::test::RawConnection root;
    // The process id keeps test runs on one server apart, and the DROP makes sure that the
    // database really is missing.
    const QString name = QStringLiteral("tb_copy_later_%1").arg(QCoreApplication::applicationPid());
    root.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
    tb::test::LocalCopyHost host(tb::test::localCopyOptions(name));
    TBridgeController controller(host);
    controller.AddSQL(QStringLiteral("UPDATE a SET b = 1"));
    controller.AddSQL(QStringLiteral("UPDATE a SET b = 2"));
    EXPECT_EQ(controller.Store().Queued(),
        (QStringList{
            QStringLiteral("UPDATE a SET b = 1;"), QStringLiteral("UPDATE a SET b = 2;")}));
    EXPECT_THROW(controller.WriteBatchDataToDB(), TMySqlError);
    EXPECT_EQ(controller.Store().QueuedCount(), 2);

    root.exec(QStringLiteral("CREATE DATABASE `%1`").arg(name));
    // The test creates just the database, so tb_batch_data has to be created by the controller
    // before the rows can go in.
    controller.WriteBatchDataToDB();
    EXPECT_EQ(controller.Store().QueuedCount(), 0);
    EXPECT_EQ(root.rows(QStringLiteral("SELECT batch_data_sql FROM `%1`.tb_batch_data ORDER BY "
                                       "batch_data_id")
                            .arg(name)),
        (QList<QStringList>{
            {QStringLiteral("UPDATE a SET b = 1;")}, {QStringLiteral("UPDATE a SET b = 2;")}}));
    root.exec(QStringLiteral("DROP DATABASE `%1`").arg(name));
}

TEST(LocalCopyCapture, WorkerThreadsCaptureWhileTheMainThreadCounts)
{
    tb::test::ScratchDatabase local(QStringLiteral("copy"));
    tb::test::LocalCopyHost host(tb::test::localCopyOptions(local.name()));
    TBridgeController controller(host);
    constexpr int kThreads = 4, kEach = 150;
    std::vector<std::thread> workers;
    // The lambda copies t because the loop goes on changing it. The controller is shared by
    // reference and has to outlive the joins below.
    for (int t = 0; t < kThreads; ++t)
        workers.emplace_back([&controller, t] {
            for (int i = 0; i < kEach; ++i)
                controller.AddSQL(
                    QStringLiteral("UPDATE t SET v = %1 WHERE id = %2").arg(i).arg(t));
        });
    int seen = 0;
    // The count runs while the workers still add, so reads and writes overlap until all 4 * 150 =
    // 600 statements are seen.
    while (seen < kThreads * kEach)
        seen = controller.BatchDataRecordsCount();
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(controller.BatchDataRecordsCount(), kThreads * kEach);
    // Each thread's statements keep their order.
    for (int t = 0; t < kThreads; ++t) {
        // QString::arg replaces only %1, and both percent signs reach LIKE, where two wildcards
        // match the same as one. For t = 2 the pattern picks the rows ending in " id = 2;".
        const auto rows = local.connection().rows(
            QStringLiteral("SELECT batch_data_sql FROM tb_batch_data WHERE batch_data_sql LIKE "
                           "'%% id = %1;' ORDER BY batch_data_id")
                .arg(t));
        // A wrong size has to stop the test here, because the loop below indexes rows up to kEach
        // - 1.
        ASSERT_EQ(rows.size(), kEach);
        for (int i = 0; i < kEach; ++i)
            EXPECT_EQ(
                rows[i][0], QStringLiteral("UPDATE t SET v = %1 WHERE id = %2;").arg(i).arg(t));
    }
}

TEST(LocalCopyCapture, RecreatingTheTableDropsPendingChanges)
{
    tb::test::ScratchDatabase local(QStringLiteral("copy"));
    tb::test::LocalCopyHost host(tb::test::localCopyOptions(local.name()));
    TBridgeController controller(host);
    controller.AddSQL(QStringLiteral("DELETE FROM t"));
    controller.CreateBatchDataTable(true);
    EXPECT_EQ(controller.BatchDataRecordsCount(), 0);
    // Only the first seven characters are compared, the name of the character set, because the
    // rest of the collation name depends on the server.
    EXPECT_EQ(local
                  .scalar(QStringLiteral("SELECT TABLE_COLLATION FROM information_schema.TABLES "
                                         "WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = "
                                         "'tb_batch_data'"))
                  .toString()
                  .left(7),
        QStringLiteral("utf8mb4"));
}

}  // namespace tb
