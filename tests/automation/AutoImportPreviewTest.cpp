// The automated import's preview and real run in the program: the shop on
// the test server (both fixtures) as the main connection, the history and
// the preview's copy on a real local server in a temporary folder.

#include "AutoImportTestSupport.h"
#include "BackupTestSupport.h"

#include "app/DataRelatedMethods.h"
#include "automation/AutoBackupTasks.h"
#include "automation/AutoImportData.h"
#include "automation/RestoreScratch.h"
#include "db/LocalCopyHooks.h"
#include "db/TbConnectionHooks.h"
#include "importexport/products/engine/ModelProductsImport.h"
#include "platform/localserver/LocalServer.h"
#include "sources/SourcesCore.h"
#include "support/AllowAllUserAccess.h"
#include "support/StoreConnectionTestSupport.h"
#include "support/SuiteLocalServer.h"

#include <QtCore/QDir>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

namespace tb {

namespace {

// The statements that change something, as a real sync controller keeps
// them (the recording one here is handed the reads too).
QStringList autoImportWrites(const QStringList& AHanded)
{
    static const QRegularExpression writes(
        QStringLiteral("^\\s*(INSERT|UPDATE|DELETE|REPLACE|CREATE|DROP|ALTER|TRUNCATE|RENAME)\\b"),
        QRegularExpression::CaseInsensitiveOption);
    QStringList out;
    for (const QString& statement : AHanded)
        if (writes.match(statement).hasMatch())
            out << statement;
    return out;
}

}  // namespace

class AutoImportPreviewTest : public StoreConnectionTest {
protected:
    static void SetUpTestSuite() { server.Start(); }
    static void TearDownTestSuite() { server.Stop(); }
    void SetUp() override
    {
        StoreConnectionTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        hook = std::make_unique<TLocalServerHook>(*server);
        SetLocalServer(hook.get());
        RegisterShopBackupRestorerClass();
        RegisterSourcesCore();
        TModelProductsImport::Register();
        SetUserAccessService(std::make_shared<test::AllowAllUserAccess>());
    }
    void TearDown() override
    {
        module.reset();
        SetDataRelatedMethods(nullptr);
        methods.reset();
        main.reset();
        SetUserAccessService(nullptr);
        SetBackupRestorerClass({});
        SetLocalServer(nullptr);
        hook.reset();
        StoreConnectionTest::TearDown();
    }
    void connectMain(const QString& ADatabase)
    {
        TConfigItem* item = profile(QStringLiteral("shop"), ADatabase);
        item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
        main = connectionFor(QStringLiteral("shop"));
        main->Connect();
        TMainConnectionAccess access;
        access.Connection = [this] { return main.get(); };
        methods = std::make_shared<TDataRelatedMethodsContainer>(access);
        SetDataRelatedMethods(methods);
        module = std::make_unique<TdmMainDataAutoImport>();
        ASSERT_TRUE(module->ReinitDataModule());
    }
    QStringList localColumn(const QString& ASql)
    {
        const auto r = module->Local().query(ASql);
        QStringList values;
        for (qsizetype i = 0; i < r->rowCount(); ++i)
            values << r->text(i, 0);
        return values;
    }
    QStringList localDatabases() { return localColumn(QStringLiteral("SHOW DATABASES")); }

    static inline test::TSuiteLocalServer server;
    QTemporaryDir folder;
    std::unique_ptr<TLocalServerHook> hook;
    std::unique_ptr<TTbConnection> main;
    std::shared_ptr<TDataRelatedMethodsContainer> methods;
    std::unique_ptr<TdmMainDataAutoImport> module;
};

// A preview of two price changes and a new product leaves the shop as it
// was and nothing of its copy behind, and its snapshots hold what would
// change; the real run then changes the shop as the preview said.
TEST_F(AutoImportPreviewTest, APreviewLeavesTheShopAndTheRealRunChangesIt)
{
    for (const tb::test::OpenCart version :
        {tb::test::OpenCart::V2302, tb::test::OpenCart::V3038}) {
        SCOPED_TRACE(version == tb::test::OpenCart::V2302 ? "2.3" : "3.0");
        tb::test::ScratchDatabase shop(QStringLiteral("autoimpprev"));
        shop.loadOpenCart(version);
        connectMain(shop.name());
        const QList<QStringList> models = shop.connection().rows(
            QStringLiteral("SELECT model, product_id FROM oc_product ORDER BY product_id LIMIT 2"));
        ASSERT_EQ(models.size(), 2);
        const QString csv = QDir(folder.path()).filePath(QStringLiteral("supplier.csv"));
        autoimporttest::writeSupplierFile(csv, models[0][0], models[1][0]);
        autoimporttest::saveConfig(QStringLiteral("supplier"), csv, true);
        const QMap<QString, QString> checksums = backuptest::tableChecksums(shop.connection());
        const QStringList databases = localDatabases();

        QString log;
        ASSERT_TRUE(module->StartImport(QStringLiteral("supplier"), true, log))
            << log.toStdString();
        EXPECT_EQ(backuptest::tableChecksums(shop.connection()), checksums);
        EXPECT_EQ(localDatabases(), databases);
        QStringList profiles;
        settings_->GetConfigNames(profiles, true);
        EXPECT_EQ(profiles, QStringList{QStringLiteral("shop")});
        QList<TAutoImportRun> runs = module->Runs();
        ASSERT_EQ(runs.size(), 1);
        EXPECT_TRUE(runs[0].Preview);
        EXPECT_EQ(runs[0].ImportLog, log);
        const int preview = runs[0].Ident;
        EXPECT_EQ(localColumn(QStringLiteral("SELECT product_id FROM %1 ORDER BY product_id")
                                  .arg(BeforeImportSnapshotTable(preview))),
            (QStringList{models[0][1], models[1][1]}))
            << log.toStdString();
        EXPECT_EQ(localColumn(QStringLiteral("SELECT model FROM %1 ORDER BY product_id")
                                  .arg(AfterImportSnapshotTable(preview))),
            (QStringList{models[0][0], models[1][0], QStringLiteral("NEW-SUPPLIER-1")}));

        ASSERT_TRUE(module->StartImport(QStringLiteral("supplier"), false, log))
            << log.toStdString();
        EXPECT_EQ(shop.scalar(QStringLiteral("SELECT price FROM oc_product WHERE product_id = %1")
                                  .arg(models[0][1]))
                      .toString(),
            QStringLiteral("1234.5000"));
        EXPECT_EQ(shop.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE model = "
                                             "'NEW-SUPPLIER-1'"))
                      .toInt(),
            1);
        runs = module->Runs();
        ASSERT_EQ(runs.size(), 2);
        EXPECT_FALSE(runs[1].Preview);
        EXPECT_EQ(localColumn(QStringLiteral("SELECT model FROM %1 ORDER BY product_id")
                                  .arg(AfterImportSnapshotTable(runs[1].Ident))),
            (QStringList{models[0][0], models[1][0], QStringLiteral("NEW-SUPPLIER-1")}));
        module->DeleteRuns({runs[0].Ident, runs[1].Ident});
        module.reset();
        SetDataRelatedMethods(nullptr);
        main.reset();
        settings_->DeleteConfigItem(QStringLiteral("shop"));
    }
}

// On a bridge profile nothing of a snapshot or of a preview reaches the
// bridge: what the sync controller is handed are the import's own changes.
// The test server stands in for the local copy's server, so the local copy
// is the shop itself.
TEST_F(AutoImportPreviewTest, ABridgeProfileCapturesOnlyTheImportsOwnChanges)
{
    tb::test::ScratchDatabase shop(QStringLiteral("autoimpbridge"));
    shop.loadOpenCart(tb::test::OpenCart::V3038);
    RecordingBridgeHooks hooks;
    TConfigItem* item = bridgeProfile(shop.name());
    item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
    main = connectionFor(QStringLiteral("bridge"));
    main->Connect();
    TMainConnectionAccess access;
    access.Connection = [this] { return main.get(); };
    methods = std::make_shared<TDataRelatedMethodsContainer>(access);
    SetDataRelatedMethods(methods);
    const QString history = AutoImportDatabaseName(shop.name() + QStringLiteral("_bridge"));
    module = std::make_unique<TdmMainDataAutoImport>(
        [] {
            TMySqlConnectOptions options = tb::test::mysqlOptions();
            options.database.clear();
            return options;
        },
        [history] { return history; });
    ASSERT_TRUE(module->ReinitDataModule());
    const QList<QStringList> models = shop.connection().rows(
        QStringLiteral("SELECT model, product_id FROM oc_product ORDER BY product_id LIMIT 2"));
    ASSERT_EQ(models.size(), 2);
    const QString csv = QDir(folder.path()).filePath(QStringLiteral("supplier.csv"));
    autoimporttest::writeSupplierFile(csv, models[0][0], models[1][0]);
    autoimporttest::saveConfig(QStringLiteral("supplier"), csv, true);
    const QList<QStringList> shopTables = shop.connection().rows(QStringLiteral("SHOW TABLES"));

    QString log;
    ASSERT_TRUE(module->StartImport(QStringLiteral("supplier"), true, log)) << log.toStdString();
    EXPECT_TRUE(autoImportWrites(hooks.handed).isEmpty())
        << autoImportWrites(hooks.handed).join(u'\n').toStdString();
    ASSERT_TRUE(module->StartImport(QStringLiteral("supplier"), false, log)) << log.toStdString();
    const QStringList writes = autoImportWrites(hooks.handed);
    EXPECT_FALSE(writes.filter(QStringLiteral("oc_product")).isEmpty())
        << writes.join(u'\n').toStdString();
    for (const QString& statement : writes) {
        EXPECT_FALSE(statement.contains(QStringLiteral("import_snapshot")))
            << statement.toStdString();
        EXPECT_FALSE(statement.contains(kAutoImportPreviewPrefix)) << statement.toStdString();
    }
    EXPECT_EQ(shop.connection().rows(QStringLiteral("SHOW TABLES")), shopTables);
    EXPECT_EQ(module->Runs().size(), 2);
    module.reset();
    SetDataRelatedMethods(nullptr);
    main.reset();
    tb::test::RawConnection().exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(history));
}

// What a preview that died left (its hidden profile, its database and the
// scratch databases of its copy's restore) goes when the module next opens;
// other databases stay.
TEST_F(AutoImportPreviewTest, LeftoversOfADeadPreviewAreRemoved)
{
    tb::test::ScratchDatabase shop(QStringLiteral("autoimpdead"));
    shop.loadOpenCart(tb::test::OpenCart::V3038);
    connectMain(shop.name());
    const QString dead = AutoImportPreviewName(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(dead, QStringLiteral("tb_invisible_autoimport_preview__02_01_2026__03_04_05"));
    // A preview that died while its copy was restored leaves the restore's
    // scratch databases beside the copy's too.
    const QStringList scratch{TRestoreScratch::besideName(dead, QStringLiteral("__tb_restore")),
        TRestoreScratch::besideName(dead, QStringLiteral("__tb_replaced"))};
    for (const QString& database : QStringList{dead} + scratch)
        module->Local().execute(QStringLiteral("CREATE DATABASE `%1`").arg(database));
    module->Local().execute(QStringLiteral("CREATE DATABASE `tb_invisible_autoimport_previewX`"));
    settings_->AddConfigItem(dead);
    module->RemovePreviewLeftovers();
    const QStringList databases = localDatabases();
    EXPECT_FALSE(databases.contains(dead));
    for (const QString& database : scratch)
        EXPECT_FALSE(databases.contains(database)) << database.toStdString();
    EXPECT_TRUE(databases.contains(QStringLiteral("tb_invisible_autoimport_previewX")));
    module->Local().execute(QStringLiteral("DROP DATABASE `tb_invisible_autoimport_previewX`"));
    QStringList profiles;
    settings_->GetConfigNames(profiles, true);
    EXPECT_EQ(profiles, QStringList{QStringLiteral("shop")});
}

// Two previews started in the same second (two processes on one local
// server) get copies of their own, and the cleaning at a start leaves the
// copy and the profile of a run still going; once that run is gone they are
// leftovers like any other.
TEST_F(AutoImportPreviewTest, PreviewsOfOneSecondKeepTheirOwnCopies)
{
    tb::test::ScratchDatabase shop(QStringLiteral("autoimplive"));
    shop.loadOpenCart(tb::test::OpenCart::V3038);
    connectMain(shop.name());
    const QDateTime start(QDate(2026, 5, 6), QTime(7, 8, 9));
    auto first = std::make_unique<TAutoImportPreviewClaim>(LocalServerOwnerOptions(), start);
    const TAutoImportPreviewClaim second(LocalServerOwnerOptions(), start);
    ASSERT_NE(first->Name(), second.Name());
    const QRegularExpression form(
        QStringLiteral("^tb_invisible_autoimport_preview__06_05_2026__07_08_09_[0-9a-f]{8}$"));
    EXPECT_TRUE(form.match(first->Name()).hasMatch()) << first->Name().toStdString();
    EXPECT_TRUE(form.match(second.Name()).hasMatch()) << second.Name().toStdString();
    const QString firstName = first->Name();
    // Each copy's restore works in a scratch database of its own, whose name
    // starts as the copy's.
    const auto scratchOf = [](const QString& AName) {
        return TRestoreScratch::besideName(AName, QStringLiteral("__tb_restore"));
    };
    EXPECT_NE(scratchOf(firstName), scratchOf(second.Name()));
    for (const QString& name : {firstName, second.Name()}) {
        EXPECT_TRUE(scratchOf(name).startsWith(kAutoImportPreviewPrefix));
        EXPECT_LE(scratchOf(name).size(), 64);
    }
    for (const QString& name : {firstName, second.Name()}) {
        module->Local().execute(QStringLiteral("CREATE DATABASE `%1`").arg(name));
        settings_->AddConfigItem(name);
    }
    // The second run is restoring its copy.
    module->Local().execute(QStringLiteral("CREATE DATABASE `%1`").arg(scratchOf(second.Name())));
    const QStringList both{firstName, second.Name(), scratchOf(second.Name())};
    auto previewDatabases = [this] { return localDatabases().filter(kAutoImportPreviewPrefix); };
    auto previewProfiles = [this] {
        QStringList profiles;
        settings_->GetConfigNames(profiles, true);
        return profiles.filter(kAutoImportPreviewPrefix);
    };

    // Another process's start: a module of its own cleans.
    TdmMainDataAutoImport other;
    ASSERT_TRUE(other.ReinitDataModule());
    QStringList databases = previewDatabases();
    databases.sort();
    QStringList expected = both;
    expected.sort();
    EXPECT_EQ(databases, expected);
    QStringList profiles = previewProfiles();
    profiles.sort();
    QStringList copies{firstName, second.Name()};
    copies.sort();
    EXPECT_EQ(profiles, copies);

    // The first run dies: its session, and with it its hold, goes.
    first.reset();
    other.RemovePreviewLeftovers();
    databases = previewDatabases();
    databases.sort();
    expected = QStringList{second.Name(), scratchOf(second.Name())};
    expected.sort();
    EXPECT_EQ(databases, expected);
    EXPECT_EQ(previewProfiles(), QStringList{second.Name()});
    module->Local().execute(QStringLiteral("DROP DATABASE `%1`").arg(second.Name()));
    module->Local().execute(QStringLiteral("DROP DATABASE `%1`").arg(scratchOf(second.Name())));
    settings_->DeleteConfigItem(second.Name());
}

}  // namespace tb
