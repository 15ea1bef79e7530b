// The automated product import as its timer starts it: the task program
// with no display runs a saved product import over a CSV on a shop of the
// test server, with its snapshots and its record in the history on the
// program's own local server.

#include "AutoImportTestSupport.h"

#include "automation/AutoImportData.h"
#include "foundation/DataFolder.h"
#include "foundation/StringListCollection.h"
#include "importexport/ImpExpOptions.h"
#include "importexport/PreImportModel.h"
#include "importexport/SavedConfigurations.h"
#include "platform/localserver/LocalServer.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "support/PrivateSettingsHome.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/TestServer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QProcessEnvironment>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

namespace {

// The task program for the configuration on the profile, without a display;
// a run whose import failed ends with a failure code.
void runAutoImportTask(const QString& AConfig, const QString& AProfile, bool ASucceeds = true)
{
    QProcess task;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The child would inherit these from a desktop session or from the way the tests are run.
    // Without them it starts as from a timer, with no display to connect to and no Qt platform
    // chosen for it.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    task.setProcessEnvironment(environment);
    task.setProcessChannelMode(QProcess::MergedChannels);
    // No shell stands between, so the quote marks are part of what the task receives, and a name
    // with a space such as "supplier quiet" stays within one argument.
    task.start(QStringLiteral(TB_TASK_PATH),
        {QStringLiteral("/auto_task=\"automated_product_import\""),
            QStringLiteral("/config=\"%1\"").arg(AConfig),
            QStringLiteral("/connect=\"%1\"").arg(AProfile)});
    // Five minutes at most; the wait also fails when the program could not be started. A failed
    // assertion leaves this function but not the test that called it, which goes on with its next
    // statement.
    ASSERT_TRUE(task.waitForFinished(300000));
    EXPECT_EQ(task.exitCode() == 0, ASucceeds) << task.readAll().toStdString();
}

QStringList autoImportTaskColumn(TMySqlConnection& AConnection, const QString& ASql)
{
    const auto r = AConnection.query(ASql);
    QStringList values;
    for (qsizetype i = 0; i < r->rowCount(); ++i)
        values << r->text(i, 0);
    return values;
}

}  // namespace

// Two price changes and a new product from the supplier's file, with
// snapshots; then the same file again from a configuration that wants no
// snapshots; then one whose file is gone. Every run is recorded with its log.
TEST(AutoImportTaskProgram, TimerRunsImportAndRecordTheirRuns)
{
    tb::test::PrivateSettingsHome home;
    ASSERT_TRUE(home.isValid());
    tb::test::ScratchDatabase shop(QStringLiteral("autoimptask"));
    shop.loadOpenCart(tb::test::OpenCart::V3038);
    TCustomManagerSettings& settings = ManagerSettings();
    TConfigItem* profile = settings.AddConfigItem(QStringLiteral("My shop"));
    tb::test::PointAtTestServer(profile, shop.name());
    profile->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
    // The task is another process and is told no more than the profile's name, so the profile must
    // be saved before the first run.
    settings.SaveToRegistry();

    // The order by product_id matters later: the snapshots are read in the same order and compared
    // with these rows. In each row [0] is the model and [1] the product_id.
    const QList<QStringList> models = shop.connection().rows(
        QStringLiteral("SELECT model, product_id FROM oc_product ORDER BY product_id LIMIT 2"));
    ASSERT_EQ(models.size(), 2);
    QTemporaryDir folder;
    const QString csv = QDir(folder.path()).filePath(QStringLiteral("supplier.csv"));
    tb::autoimporttest::writeSupplierFile(csv, models[0][0], models[1][0]);
    tb::autoimporttest::saveConfig(QStringLiteral("supplier"), csv, true);
    tb::autoimporttest::saveConfig(QStringLiteral("supplier quiet"), csv, false);
    tb::autoimporttest::saveConfig(QStringLiteral("gone"), csv + QStringLiteral(".missing"), true);
    const int products = shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();

    runAutoImportTask(QStringLiteral("supplier"), QStringLiteral("My shop"));
    EXPECT_EQ(shop.scalar(QStringLiteral("SELECT price FROM oc_product WHERE product_id = %1")
                              .arg(models[0][1]))
                  .toString(),
        QStringLiteral("1234.5000"));
    EXPECT_EQ(shop.scalar(QStringLiteral("SELECT price FROM oc_product WHERE product_id = %1")
                              .arg(models[1][1]))
                  .toString(),
        QStringLiteral("2345.2500"));
    // Of the three rows in the file two match existing models, so the count rises by one.
    EXPECT_EQ(shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(), products + 1);
    // The prices are checked before this run because it brings the same ones again; afterwards
    // they could not tell which run had set them.
    runAutoImportTask(QStringLiteral("supplier quiet"), QStringLiteral("My shop"));
    runAutoImportTask(QStringLiteral("gone"), QStringLiteral("My shop"), false);

    // The runs wait in the program's local server for the window.
    TLocalServerOptions options;
    options.baseFolder = GetUserDataDir(true);
    TLocalServer server(options);
    server.start();
    TMySqlConnection history;
    // The history's database is named after the shop's database, not after the profile "My shop".
    history.connect(server.connectOptions(AutoImportDatabaseName(shop.name())));
    // Ordered by ident, the rows stand in the order of the runs: 0 is "supplier", 1 "supplier
    // quiet", 2 "gone". The second argument of text() below counts the columns of this SELECT.
    const auto runs =
        history.query(QStringLiteral("SELECT ident, store_name, previewsnapshoot, import_log FROM "
                                     "snapshootdates ORDER BY ident"));
    // The failed run counts too. The checks below read rows 0 to 2, so another count has to end
    // the test here.
    ASSERT_EQ(runs->rowCount(), 3);
    for (qsizetype i = 0; i < 3; ++i) {
        EXPECT_EQ(runs->text(i, 2), QStringLiteral("0"));
        EXPECT_TRUE(
            runs->text(i, 3).startsWith(QStringLiteral("Automated product import results (")))
            << runs->text(i, 3).toStdString();
    }
    // In spite of its name, store_name holds the name of the configuration.
    EXPECT_EQ(runs->text(0, 1), QStringLiteral("supplier"));
    EXPECT_TRUE(runs->text(0, 3).contains(QStringLiteral("Created  :  1")))
        << runs->text(0, 3).toStdString();
    EXPECT_EQ(runs->text(1, 1), QStringLiteral("supplier quiet"));
    EXPECT_EQ(runs->text(2, 1), QStringLiteral("gone"));
    // The ident is the suffix of the run's snapshot tables: ident 1 has before_import_snapshot_1
    // and after_import_snapshot_1.
    const QString first = runs->text(0, 0);
    // The snapshot covers the products that the file touches, not the whole shop. The new product
    // cannot be in it, since it did not exist yet.
    EXPECT_EQ(
        autoImportTaskColumn(history,
            QStringLiteral("SELECT product_id FROM before_import_snapshot_%1 ORDER BY product_id")
                .arg(first)),
        (QStringList{models[0][1], models[1][1]}));
    // Here the new product is included. It comes last because its product_id, given at the insert,
    // is higher than those of the two older ones.
    const QStringList after = autoImportTaskColumn(history,
        QStringLiteral("SELECT model FROM after_import_snapshot_%1 ORDER BY product_id")
            .arg(first));
    EXPECT_EQ(after, (QStringList{models[0][0], models[1][0], QStringLiteral("NEW-SUPPLIER-1")}));
    // No snapshot for the quiet run; the failed one has its "before" only.
    const QStringList tables = autoImportTaskColumn(history, QStringLiteral("SHOW TABLES"));
    const QString quiet = runs->text(1, 0);
    const QString gone = runs->text(2, 0);
    EXPECT_FALSE(tables.contains(BeforeImportSnapshotTable(quiet.toInt())));
    EXPECT_FALSE(tables.contains(AfterImportSnapshotTable(quiet.toInt())));
    EXPECT_TRUE(tables.contains(BeforeImportSnapshotTable(gone.toInt())));
    EXPECT_FALSE(tables.contains(AfterImportSnapshotTable(gone.toInt())));
    // A line break means that the log goes on after its heading, so the failed run left more than
    // a title.
    EXPECT_GT(runs->text(2, 3).count(QLatin1Char('\n')), 0) << runs->text(2, 3).toStdString();
    history.close();
    server.stop();
}

// Snapshots stop above 10,000 products: a shop of exactly 10,000 gets them,
// one of 10,001 gets none and the run's log says so (nobody is at the
// screen of a timer's run).
TEST(AutoImportTaskProgram, SnapshotsStopAboveTenThousandProducts)
{
    tb::test::PrivateSettingsHome home;
    ASSERT_TRUE(home.isValid());
    tb::test::ScratchDatabase shop(QStringLiteral("autoimplimit"));
    shop.loadOpenCart(tb::test::OpenCart::V3038);
    TCustomManagerSettings& settings = ManagerSettings();
    TConfigItem* profile = settings.AddConfigItem(QStringLiteral("Big shop"));
    tb::test::PointAtTestServer(profile, shop.name());
    profile->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
    settings.SaveToRegistry();

    // Copies of the first product up to 10,000 products.
    QStringList columns;
    // Read from the server in table order, so no list of columns is kept here by hand. The same
    // list names the target columns and is the base of the selected values, which therefore pair
    // up by position.
    for (const QStringList& row : shop.connection().rows(QStringLiteral(
             "SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA "
             "= DATABASE() AND TABLE_NAME = 'oc_product' ORDER BY ORDINAL_POSITION")))
        columns << row[0];
    QStringList values = columns;
    // NULL for the auto-increment key lets the server give each copy an id of its own. The target
    // list keeps product_id, since values is a separate copy.
    values.replaceInStrings(QStringLiteral("product_id"), QStringLiteral("NULL"));
    // An SQL expression, not a text: seq is the column of the sequence table, so the copies are
    // called GEN-1, GEN-2 and so on.
    values[columns.indexOf(QStringLiteral("model"))] = QStringLiteral("CONCAT('GEN-', seq)");
    const int products = shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt();
    // seq_1_to_N is a virtual table of MariaDB's Sequence engine with the numbers 1 to N. Joined
    // with the single product of the lowest id it yields N copies; a shop that starts with 19
    // products, for example, needs seq_1_to_9981.
    const QString copies =
        QStringLiteral("INSERT INTO oc_product (%1) SELECT %2 FROM oc_product, seq_1_to_%3 WHERE "
                       "product_id = (SELECT MIN(product_id) FROM oc_product)");
    shop.exec(copies.arg(columns.join(u','), values.join(u','), QString::number(10000 - products)));
    ASSERT_EQ(shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toInt(), 10000);

    QTemporaryDir folder;
    const QString csv = QDir(folder.path()).filePath(QStringLiteral("one.csv"));
    {
        QFile out(csv);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("model;name;price\r\nGEN-1;;5.0000\r\n");
    }
    // Snapshots are asked for, so their absence after the second run is due to the limit and not
    // to the configuration.
    tb::autoimporttest::saveConfig(QStringLiteral("one"), csv, true);
    runAutoImportTask(QStringLiteral("one"), QStringLiteral("Big shop"));
    // One more copy, again with the model GEN-1, makes 10,001 products. It must come between the
    // two runs.
    shop.exec(copies.arg(columns.join(u','), values.join(u','), QStringLiteral("1")));
    runAutoImportTask(QStringLiteral("one"), QStringLiteral("Big shop"));

    TLocalServerOptions options;
    options.baseFolder = GetUserDataDir(true);
    TLocalServer server(options);
    server.start();
    TMySqlConnection history;
    history.connect(server.connectOptions(AutoImportDatabaseName(shop.name())));
    const QStringList logs = autoImportTaskColumn(
        history, QStringLiteral("SELECT import_log FROM snapshootdates ORDER BY ident"));
    ASSERT_EQ(logs.size(), 2);
    const QStringList tables = autoImportTaskColumn(history, QStringLiteral("SHOW TABLES"));
    // The idents can be written out because the history starts empty for a shop made in this test:
    // 1 is the run at 10,000 products, 2 the one at 10,001.
    EXPECT_TRUE(tables.contains(BeforeImportSnapshotTable(1)));
    EXPECT_TRUE(tables.contains(AfterImportSnapshotTable(1)));
    EXPECT_FALSE(logs[0].contains(TdmMainDataAutoImport::cvNumberOfProductsExceedsTheLimit));
    EXPECT_FALSE(tables.contains(BeforeImportSnapshotTable(2)));
    EXPECT_FALSE(tables.contains(AfterImportSnapshotTable(2)));
    EXPECT_TRUE(logs[1].contains(TdmMainDataAutoImport::cvNumberOfProductsExceedsTheLimit))
        << logs[1].toStdString();
    history.close();
    server.stop();
}

}  // namespace tb
