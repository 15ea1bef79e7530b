// The automated import's history and product snapshots: the history
// database on a real local server (mariadbd in a temporary folder), the
// shops on the test server with both fixtures.

#include "automation/AutoImportData.h"
#include "foundation/ScopeGuard.h"
#include "platform/localserver/LocalServer.h"
#include "platform/mysql/MySqlMonitor.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/SuiteLocalServer.h"
#include "support/TestServer.h"

#include <QtCore/QTemporaryDir>

#include <tuple>

#include <gtest/gtest.h>

namespace tb {

namespace {

tb::test::OpenCart const kAutoImportFixtures[] = {
    tb::test::OpenCart::V2302, tb::test::OpenCart::V3038};

// Product ids of a column of a local snapshot table, in order.
QStringList autoImportIds(TMySqlConnection& ALocal, const QString& ATable)
{
    const auto r =
        ALocal.query(QStringLiteral("SELECT product_id FROM %1 ORDER BY product_id").arg(ATable));
    QStringList ids;
    for (qsizetype i = 0; i < r->rowCount(); ++i)
        ids << r->text(i, 0);
    return ids;
}

}  // namespace

class AutoImportDataTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server.Start(); }
    static void TearDownTestSuite() { server.Stop(); }
    void SetUp() override
    {
        historyName = QStringLiteral("shop-%1").arg(++serial);
        data = std::make_unique<TdmMainDataAutoImport>([] { return server->connectOptions(); },
            [this] { return AutoImportDatabaseName(historyName); });
    }
    void TearDown() override
    {
        data.reset();
        TMySqlConnection admin;
        admin.connect(server->connectOptions());
        admin.execute(
            QStringLiteral("DROP DATABASE IF EXISTS %1")
                .arg(TMySqlConnection::quoteIdentifier(AutoImportDatabaseName(historyName))));
    }
    // A session on a shop of the test server.
    static std::unique_ptr<TMySqlConnection> shopSession(const QString& ADatabase)
    {
        auto c = std::make_unique<TMySqlConnection>();
        TMySqlConnectOptions o = tb::test::mysqlOptions();
        o.database = ADatabase;
        c->connect(o);
        return c;
    }

    static inline test::TSuiteLocalServer server;
    static inline int serial = 0;
    QString historyName;
    std::unique_ptr<TdmMainDataAutoImport> data;
};

TEST(AutoImportNames, StoreDatabaseNamesBecomeSafeLocalNames)
{
    struct Case {
        QString store;
        QString expected;
    };
    const Case cases[] = {
        {QStringLiteral("shop-2"), QStringLiteral("autoimport_db_shop_2")},
        {QStringLiteral("My_Shop9"), QStringLiteral("autoimport_db_My_Shop9")},
        {QStringLiteral("a`b.c d;"), QStringLiteral("autoimport_db_a_b_c_d_")},
        {QStringLiteral("caf\u00e9"), QStringLiteral("autoimport_db_caf_")},
        {QString(70, QLatin1Char('x')),
            QStringLiteral("autoimport_db_") + QString(50, QLatin1Char('x'))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoImportDatabaseName(c.store), c.expected) << c.store.toStdString();
    EXPECT_EQ(BeforeImportSnapshotTable(12), QStringLiteral("before_import_snapshot_12"));
    EXPECT_EQ(AfterImportSnapshotTable(12), QStringLiteral("after_import_snapshot_12"));
}

// The history is made on first use with its table as specified, kept by the
// next open, made anew when its table cannot be read; records keep their
// logs exactly and deleting them drops their snapshot tables.
TEST_F(AutoImportDataTest, HistoryRecordsLogsAndDeletion)
{
    historyName = QStringLiteral("shop-2`x.y");
    ASSERT_TRUE(data->ReinitDataModule());
    EXPECT_EQ(data->DatabaseName(), QStringLiteral("autoimport_db_shop_2_x_y"));
    TMySqlConnection& local = data->Local();
    const auto created = local.query(QStringLiteral("SHOW CREATE TABLE snapshootdates"));
    const QString ddl = created->text(0, 1);
    for (const char* part :
        {"`ident` int(4) NOT NULL AUTO_INCREMENT", "`snapshootdate` datetime DEFAULT NULL",
            "`previewsnapshoot` char(1) NOT NULL", "`store_name` varchar(128) DEFAULT NULL",
            "`import_log` text DEFAULT NULL", "PRIMARY KEY (`ident`)"})
        EXPECT_TRUE(ddl.contains(QString::fromLatin1(part))) << part << "\n" << ddl.toStdString();

    const QDateTime start(QDate(2026, 3, 4), QTime(5, 6, 7));
    const QString awkward = QStringLiteral("it's \"odd\" \\ text; DROP TABLE snapshootdates; --");
    const int first = data->AddRun(start, QStringLiteral("supplier"), false);
    const int second = data->AddRun(start.addSecs(60), awkward, true);
    const int third = data->AddRun(start.addSecs(120), QStringLiteral("third"), false);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(third, second + 1);
    data->StoreImportLog(second, awkward + QStringLiteral("\nline 2"));
    for (const int ident : {first, second, third})
        for (const QString& table :
            {BeforeImportSnapshotTable(ident), AfterImportSnapshotTable(ident)})
            local.execute(QStringLiteral("CREATE TABLE %1 (product_id INT)").arg(table));

    // A second module over the same store finds the same history.
    TdmMainDataAutoImport again([] { return server->connectOptions(); },
        [this] { return AutoImportDatabaseName(historyName); });
    ASSERT_TRUE(again.ReinitDataModule());
    QList<TAutoImportRun> runs = again.Runs();
    ASSERT_EQ(runs.size(), 3);
    EXPECT_EQ(runs[0].SnapshotDate, start);
    EXPECT_FALSE(runs[0].Preview);
    EXPECT_EQ(runs[0].StoreName, QStringLiteral("supplier"));
    EXPECT_TRUE(runs[0].ImportLog.isNull());
    EXPECT_TRUE(runs[1].Preview);
    EXPECT_EQ(runs[1].StoreName, awkward);
    EXPECT_EQ(runs[1].ImportLog, awkward + QStringLiteral("\nline 2"));

    data->DeleteRuns({first, third});
    runs = data->Runs();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0].Ident, second);
    for (const int ident : {first, third}) {
        EXPECT_FALSE(data->HasTable(BeforeImportSnapshotTable(ident)));
        EXPECT_FALSE(data->HasTable(AfterImportSnapshotTable(ident)));
    }
    EXPECT_TRUE(data->HasTable(BeforeImportSnapshotTable(second)));
    EXPECT_TRUE(data->HasTable(AfterImportSnapshotTable(second)));
    // A new record follows the largest ident left.
    EXPECT_EQ(data->AddRun(start, QStringLiteral("next"), false), second + 1);

    // A run table of another shape is made anew.
    local.execute(QStringLiteral("DROP TABLE snapshootdates"));
    local.execute(QStringLiteral("CREATE TABLE snapshootdates (ident INT)"));
    ASSERT_TRUE(data->ReinitDataModule());
    EXPECT_TRUE(data->Runs().isEmpty());
    EXPECT_EQ(data->AddRun(start, QStringLiteral("fresh"), true), 1);
}

// Snapshots before and after changes to a shop of each fixture: the shop
// gets no table of its own, and the reduction leaves the changed products
// in both snapshots, the new one in "after", the deleted one in "before";
// a product without texts in the language (NULLs on both sides) is equal.
TEST_F(AutoImportDataTest, SnapshotsOfBothFixturesReduceToWhatChanged)
{
    for (const tb::test::OpenCart version : kAutoImportFixtures) {
        SCOPED_TRACE(version == tb::test::OpenCart::V2302 ? "2.3" : "3.0");
        tb::test::ScratchDatabase shop(QStringLiteral("autoimp"));
        shop.loadOpenCart(version);
        const QStringList ids = [&] {
            QStringList out;
            for (const QStringList& row : shop.connection().rows(
                     QStringLiteral("SELECT product_id FROM oc_product ORDER BY product_id")))
                out << row[0];
            return out;
        }();
        ASSERT_GE(ids.size(), 6);
        // No texts in language 1: its name and meta columns are NULL.
        shop.exec(
            QStringLiteral("DELETE FROM oc_product_description WHERE product_id = %1").arg(ids[4]));
        const QList<QStringList> shopTables = shop.connection().rows(QStringLiteral("SHOW TABLES"));

        ASSERT_TRUE(data->ReinitDataModule());
        const int run = data->AddRun(QDateTime::currentDateTime(), QStringLiteral("csv"), false);
        const auto target = shopSession(shop.name());
        QStringList log;
        ASSERT_TRUE(data->TakeSnapshot(
            *target, QStringLiteral("oc_"), 1, BeforeImportSnapshotTable(run), log))
            << log.join(u'\n').toStdString();

        shop.exec(QStringLiteral("UPDATE oc_product SET price = price + 1.25 WHERE product_id IN "
                                 "(%1, %2)")
                      .arg(ids[0], ids[1]));
        shop.exec(QStringLiteral("UPDATE oc_product_description SET meta_keyword = 'fresh' WHERE "
                                 "product_id = %1 AND language_id = 1")
                      .arg(ids[2]));
        shop.exec(QStringLiteral("DELETE FROM oc_product WHERE product_id = %1").arg(ids[3]));
        shop.exec(QStringLiteral("INSERT INTO oc_product (product_id, model, sku, upc, ean, jan, "
                                 "isbn, mpn, location, stock_status_id, manufacturer_id, "
                                 "tax_class_id, date_added, date_modified) SELECT 9001, 'NEW-1', "
                                 "sku, upc, ean, jan, isbn, mpn, location, stock_status_id, "
                                 "manufacturer_id, tax_class_id, date_added, date_modified FROM "
                                 "oc_product WHERE product_id = %1")
                      .arg(ids[0]));
        ASSERT_TRUE(data->TakeSnapshot(
            *target, QStringLiteral("oc_"), 1, AfterImportSnapshotTable(run), log))
            << log.join(u'\n').toStdString();
        EXPECT_EQ(shop.connection().rows(QStringLiteral("SHOW TABLES")), shopTables);

        TMySqlConnection& local = data->Local();
        EXPECT_EQ(autoImportIds(local, BeforeImportSnapshotTable(run)).size(), ids.size());
        // The texts and exact prices came over as the shop holds them.
        const auto price =
            local.query(QStringLiteral("SELECT price, name IS NULL FROM %1 WHERE product_id = %2")
                            .arg(AfterImportSnapshotTable(run), ids[0]));
        EXPECT_EQ(price->text(0, 0),
            shop.scalar(QStringLiteral("SELECT price FROM oc_product WHERE product_id = %1")
                            .arg(ids[0]))
                .toString());
        EXPECT_EQ(price->text(0, 1), QStringLiteral("0"));

        ASSERT_TRUE(data->PrepareSnapshotData(run));
        EXPECT_EQ(autoImportIds(local, BeforeImportSnapshotTable(run)),
            (QStringList{ids[0], ids[1], ids[2], ids[3]}));
        EXPECT_EQ(autoImportIds(local, AfterImportSnapshotTable(run)),
            (QStringList{ids[0], ids[1], ids[2], QStringLiteral("9001")}));
        EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();
    }
}

// A comparison is read with one look-up of both snapshots' columns and one
// query; only one without rows asks whether "after" is over the limit. A
// column only one side has is NULL on the other; a run without both
// snapshots has none.
TEST_F(AutoImportDataTest, AComparisonTakesOneLookUpAndOneQuery)
{
    ASSERT_TRUE(data->ReinitDataModule());
    TMySqlConnection& local = data->Local();
    local.execute(QStringLiteral("SET SESSION max_recursive_iterations = 100000"));
    // The rows of an INSERT: N generated products.
    const QString generated = QStringLiteral(
        "SELECT i, 'M', 1 FROM (WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
        "WHERE i < %1) SELECT i FROM n) AS g");
    using TState = TdmMainDataAutoImport::TComparison::TState;
    const struct {
        const char* What;
        // The tables' rows as an INSERT takes them; null: no table.
        QString Before, After;
        TState State;
        qsizetype RowCount;
        QStringList Rows;  // tb_order_by, model, price, model_1, price_1
        int Statements;
    } cases[] = {
        {"changed, deleted and new", QStringLiteral("VALUES (1, 'A'), (2, 'B')"),
            QStringLiteral("VALUES (1, 'A2', 5), (3, 'C', 6)"), TState::csOpen, 3,
            {QStringLiteral("1 A2 5.00 A "), QStringLiteral("2   B "),
                QStringLiteral("3 C 6.00  ")},
            2},
        {"nothing changed", QStringLiteral(""), QStringLiteral(""), TState::csOpen, 0, {}, 3},
        {"below the limit", QStringLiteral(""), generated.arg(9999), TState::csOpen, 9999, {}, 2},
        {"at the limit", QStringLiteral(""), generated.arg(10000), TState::csOverLimit, 0, {}, 3},
        {"no after snapshot", QStringLiteral(""), QString(), TState::csNone, 0, {}, 1},
        {"no snapshots", QString(), QString(), TState::csNone, 0, {}, 1},
    };
    int statements = 0;
    setMySqlMonitorHook([&](const TMySqlStatement& AStatement) {
        if (&AStatement.connection() == &local)
            ++statements;
    });
    const TScopeExit unhook([] { setMySqlMonitorHook({}); });
    int run = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ++run;
        // "before" without the price its shop's version had not yet.
        for (const auto& [table, rows, columns] :
            {std::tuple{BeforeImportSnapshotTable(run), c.Before,
                 QStringLiteral("product_id INT, model LONGTEXT")},
                std::tuple{AfterImportSnapshotTable(run), c.After,
                    QStringLiteral("product_id INT, model LONGTEXT, price DECIMAL(15,2)")}}) {
            if (rows.isNull())
                continue;
            local.execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(table, columns));
            if (!rows.isEmpty())
                local.execute(QStringLiteral("INSERT INTO %1 %2").arg(table, rows));
        }
        statements = 0;
        const TdmMainDataAutoImport::TComparison comparison = data->Comparison(run);
        EXPECT_EQ(statements, c.Statements);
        EXPECT_EQ(comparison.State, c.State);
        if (c.State != TState::csOpen) {
            EXPECT_FALSE(comparison.Rows);
            continue;
        }
        ASSERT_TRUE(comparison.Rows);
        EXPECT_EQ(comparison.Rows->fields().names(),
            (QStringList{QStringLiteral("tb_order_by"), QStringLiteral("product_id"),
                QStringLiteral("model"), QStringLiteral("price"), QStringLiteral("product_id_1"),
                QStringLiteral("model_1"), QStringLiteral("price_1")}));
        EXPECT_EQ(comparison.Labels.value(6), QStringLiteral("Price"));
        ASSERT_EQ(comparison.Rows->rowCount(), c.RowCount);
        if (c.Rows.isEmpty())
            continue;
        QStringList rows;
        for (qsizetype row = 0; row < comparison.Rows->rowCount(); ++row) {
            QStringList values;
            for (const int column : {0, 2, 3, 5, 6})
                values << comparison.Rows->text(row, column);
            rows << values.join(u' ');
            EXPECT_TRUE(comparison.Rows->isNull(row, 6)) << row;
        }
        EXPECT_EQ(rows, c.Rows);
    }
}

// A snapshot that fails leaves no table behind and says so in the log.
TEST_F(AutoImportDataTest, AFailedSnapshotLeavesNoTable)
{
    tb::test::ScratchDatabase shop(QStringLiteral("autoimpf"));
    shop.loadOpenCart(tb::test::OpenCart::V3038);
    ASSERT_TRUE(data->ReinitDataModule());
    const auto target = shopSession(shop.name());
    QStringList log;
    // A leftover of an earlier run under the same name goes too.
    data->Local().execute(QStringLiteral("CREATE TABLE before_import_snapshot_7 (x INT)"));
    EXPECT_FALSE(data->TakeSnapshot(
        *target, QStringLiteral("no_such_"), 1, BeforeImportSnapshotTable(7), log));
    EXPECT_FALSE(data->HasTable(BeforeImportSnapshotTable(7)));
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[1], TdmMainDataAutoImport::cvOperationWasCanceled);
}

}  // namespace tb
