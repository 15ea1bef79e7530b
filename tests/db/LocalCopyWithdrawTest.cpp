// A statement is captured before it runs on the local copy; when the copy
// refuses it, its capture is withdrawn, so the shop never gets it: single
// statements, scripts that fail part way, statements of two connections
// running at once, and the queue and table underneath.
#include "LocalCopySupport.h"
#include "LocalServerFixture.h"
#include "db/CapturedStatements.h"

#include <QtCore/QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tb {

using tb::test::kCopy;

TEST_F(LocalCopyConnection, AStatementTheCopyRefusesIsNeverPostedToTheShop)
{
    tb::test::ScratchDatabase shop(QStringLiteral("shop"));
    shopBehindBridge(shop);
    ASSERT_FALSE(HasFailure());
    auto connection = connectionFor(QStringLiteral("bridge"));
    ASSERT_TRUE(connection->RestoreSampleData()) << connection->LastConnectionError().toStdString();
    // Named with the database: the same text runs on the copy and the shop.
    const auto onShop = [&](const char* AText) {
        return QString::fromUtf8(AText).arg(shop.name());
    };
    const auto quantity = [&](int AProduct) {
        return QStringLiteral("SELECT quantity FROM `%1`.oc_product WHERE product_id = %2")
            .arg(shop.name())
            .arg(AProduct);
    };

    const int sixth = localScalar(shop.name(), quantity(6)).toInt();
    const int storeRows = localScalar(shop.name(),
        QStringLiteral("SELECT COUNT(*) FROM `%1`.oc_product_to_store").arg(shop.name()))
                              .toInt();
    const QString before = onShop("UPDATE `%1`.oc_product SET quantity = 51 WHERE product_id = 1");
    connection->ExecuteSQL(before);
    const char* refused[] = {
        "UPDATE `%1`.oc_product SET quantity = WHERE product_id = 2",  // syntax
        "INSERT INTO `%1`.oc_product_to_store (product_id, store_id) VALUES (1, 0)",  // duplicate
        "DELETE FROM `%1`.oc_no_such_table WHERE product_id = 2",  // no such table
        "UPDATE `%1`.oc_product SET no_such_column = 1 WHERE product_id = 2",
    };
    for (const char* text : refused)
        EXPECT_THROW(connection->ExecuteSQL(onShop(text)), std::exception) << text;
    const QString after = onShop("UPDATE `%1`.oc_product SET quantity = 53 WHERE product_id = 3");
    connection->ExecuteSQL(after);
    EXPECT_EQ(pending(shop.name()), (QStringList{before + u';', after + u';'}));

    // A script whose third statement fails: the two before it ran on the
    // copy and stay, the fourth never ran.
    const QStringList script{
        onShop("UPDATE `%1`.oc_product SET quantity = 54 WHERE product_id = 4"),
        onShop("UPDATE `%1`.oc_product SET quantity = 55 WHERE product_id = 5"),
        onShop("INSERT INTO `%1`.oc_product_to_store (product_id, store_id) VALUES (2, 0)"),
        onShop("UPDATE `%1`.oc_product SET quantity = 56 WHERE product_id = 6"),
    };
    EXPECT_THROW(connection->ExecuteSQL(script.join(QStringLiteral(";\n"))), std::exception);
    EXPECT_EQ(localScalar(shop.name(), quantity(5)).toInt(), 55);
    EXPECT_EQ(localScalar(shop.name(), quantity(6)).toInt(), sixth);
    EXPECT_EQ(pending(shop.name()),
        (QStringList{before + u';', after + u';', script[0] + u';', script[1] + u';'}));

    // Nothing refused stands in the way of the post: all of it reaches the
    // shop and the table is empty.
    TBridgeController* controller = BridgeControllerOf(*connection);
    ASSERT_NE(controller, nullptr);
    ASSERT_TRUE(controller->PostBridgeData()) << controller->LastResultStr().toStdString();
    EXPECT_EQ(controller->BatchDataRecordsCount(), 0);
    EXPECT_EQ(pending(shop.name()), QStringList());
    for (const auto& [product, expected] :
        {std::pair{1, 51}, {3, 53}, {4, 54}, {5, 55}, {6, sixth}})
        EXPECT_EQ(shop.scalar(quantity(product)).toInt(), expected) << product;
    EXPECT_EQ(
        shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_store")).toInt(), storeRows);
}

TEST_F(LocalCopyConnection, AWithdrawalTakesOnlyTheFailedStatementWhileOthersCapture)
{
    // Two store connections of the profile write the one table at once; the
    // failures of one take none of the other's rows.
    bridgeProfile(kCopy);
    auto first = connectionFor(QStringLiteral("bridge"));
    ASSERT_TRUE(first->CreateDatabaseAndConnect()) << first->LastConnectionError().toStdString();
    first->ExecuteSQL(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v INT)"));
    first->ExecuteSQL(QStringLiteral("INSERT INTO t VALUES (1, 0), (2, 0)"));
    auto second = connectionFor(QStringLiteral("bridge"));
    second->Connect();
    BridgeControllerOf(*first)->ClearBatchData();

    constexpr int kEach = 120;
    std::atomic<int> refused{0};
    std::thread one([&] {
        for (int i = 1; i <= kEach; ++i)
            first->ExecuteSQL(QStringLiteral("UPDATE t SET v = %1 WHERE id = 1").arg(i));
    });
    std::thread two([&] {
        for (int i = 1; i <= kEach; ++i) {
            try {
                second->ExecuteSQL(i % 2
                        ? QStringLiteral("INSERT INTO t VALUES (1, %1)").arg(i)
                        : QStringLiteral("UPDATE t SET v = %1 WHERE id = 2").arg(i));
            } catch (const std::exception&) {
                ++refused;
            }
        }
    });
    one.join();
    two.join();
    EXPECT_EQ(refused.load(), kEach / 2);

    const QStringList rows = pending(kCopy);
    QStringList ones, twos;
    for (const QString& row : rows) {
        EXPECT_FALSE(row.startsWith(QStringLiteral("INSERT"))) << row.toStdString();
        (row.endsWith(QStringLiteral("id = 1;")) ? ones : twos) << row;
    }
    ASSERT_EQ(ones.size(), kEach);
    ASSERT_EQ(twos.size(), kEach / 2);
    for (int i = 1; i <= kEach; ++i)
        EXPECT_EQ(ones[i - 1], QStringLiteral("UPDATE t SET v = %1 WHERE id = 1;").arg(i));
    for (int i = 2; i <= kEach; i += 2)
        EXPECT_EQ(twos[i / 2 - 1], QStringLiteral("UPDATE t SET v = %1 WHERE id = 2;").arg(i));
    EXPECT_EQ(BridgeControllerOf(*first)->Store().OpenCount(), 0);
    EXPECT_EQ(BridgeControllerOf(*second)->Store().OpenCount(), 0);
}

// The store underneath, on the test server.
TEST(LocalCopyWithdraw, OpenCapturesAreNotReadForAPostUntilTheirOutcomeIsKnown)
{
    tb::test::ScratchDatabase local(QStringLiteral("copy"));
    tb::test::LocalCopyHost host(tb::test::localCopyOptions(local.name()));
    TBridgeController controller(host);
    TBatchDataStore& store = controller.Store();
    const QList<TCapturedStatement> pair =
        CapturedStatementList(QStringLiteral("SELECT 1; UPDATE a SET b = 1; UPDATE a SET b = 2"));
    ASSERT_EQ(pair.size(), 2);
    EXPECT_EQ(pair[0].index, 1);
    EXPECT_EQ(pair[1].index, 2);
    store.Capture(pair, 11);
    store.Capture(CapturedStatementList(QStringLiteral("UPDATE a SET b = 3")), 12);
    store.Capture(QStringList{QStringLiteral("UPDATE a SET b = 4;")});
    EXPECT_EQ(store.OpenCount(), 2);
    EXPECT_EQ(store.Count(), 4);
    // Nothing goes out ahead of a statement that may still fail.
    EXPECT_TRUE(store.ReadPage(500, 0).isEmpty());

    // The text failed at its third statement: the second (index 1) ran.
    store.Withdraw(11, 2);
    const auto texts = [&] {
        QStringList out;
        for (const TBatchDataRow& row : store.ReadPage(500, 0))
            out << row.sql;
        return out;
    };
    EXPECT_EQ(texts(), QStringList{QStringLiteral("UPDATE a SET b = 1;")});
    store.Keep(12);
    store.Withdraw(12, 0);  // settled already: no effect
    store.Withdraw(99, 0);  // never captured
    EXPECT_EQ(texts(),
        (QStringList{QStringLiteral("UPDATE a SET b = 1;"), QStringLiteral("UPDATE a SET b = 3;"),
            QStringLiteral("UPDATE a SET b = 4;")}));
    EXPECT_EQ(store.OpenCount(), 0);
}

TEST(LocalCopyWithdraw, AWithdrawalReachesTheQueueAndADeleteThatFailedIsTriedAgain)
{
    tb::test::RawConnection root;
    const QString name =
        QStringLiteral("tb_copy_withdraw_%1").arg(QCoreApplication::applicationPid());
    root.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
    tb::test::LocalCopyHost host(tb::test::localCopyOptions(name));
    TBridgeController controller(host);
    TBatchDataStore& store = controller.Store();

    // No database yet: the captures wait in the queue, where a failure
    // finds them.
    store.Capture(CapturedStatementList(QStringLiteral("DELETE FROM a")), 21);
    store.Capture(CapturedStatementList(QStringLiteral("UPDATE a SET b = 5")), 22);
    EXPECT_EQ(store.QueuedCount(), 2);
    store.Withdraw(21, 0);
    store.Keep(22);
    EXPECT_EQ(store.Queued(), QStringList{QStringLiteral("UPDATE a SET b = 5;")});
    root.exec(QStringLiteral("CREATE DATABASE `%1`").arg(name));
    store.Flush();
    const QString table = QStringLiteral("SELECT batch_data_sql FROM `%1`.tb_batch_data ORDER BY "
                                         "batch_data_id")
                              .arg(name);
    EXPECT_EQ(root.rows(table), QList<QStringList>{{QStringLiteral("UPDATE a SET b = 5;")}});

    // Written, and then the link of the store breaks before the failure is
    // known: the row is deleted by the next write, before any post reads.
    store.Capture(CapturedStatementList(QStringLiteral("UPDATE a SET b = 6")), 23);
    EXPECT_EQ(root.rows(table).size(), 2);
    const QVariant own = root.scalar(QStringLiteral("SELECT CONNECTION_ID()"));
    for (const QStringList& id :
        root.rows(QStringLiteral("SELECT ID FROM information_schema."
                                 "PROCESSLIST WHERE DB = '%1' AND ID <> %2")
                      .arg(name, own.toString())))
        root.exec(QStringLiteral("KILL CONNECTION %1").arg(id[0]));
    store.Withdraw(23, 0);
    EXPECT_EQ(store.Count(), 1);
    EXPECT_EQ(root.rows(table), QList<QStringList>{{QStringLiteral("UPDATE a SET b = 5;")}});
    root.exec(QStringLiteral("DROP DATABASE `%1`").arg(name));
}

}  // namespace tb
