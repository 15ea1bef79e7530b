// Getting the shop's data into the local copy: the real bridge file (PHP's
// web server) dumps a fixture shop on the test server, the controller
// fetches it in fragments or parts and the backup engine restores it into
// another database, which then holds the same tables row for row.
#include "automation/LocalCopyScriptRestorer.h"
#include "db/BridgeController.h"
#include "db/BridgeDownload.h"
#include "db/BridgeProfile.h"
#include "db/BridgeRequest.h"
#include "db/BridgeUrlBase.h"

#include "db/LocalCopySupport.h"
#include "support/PrivateBridge.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QSet>
#include <QtCore/QThread>

#include <thread>

#include <gtest/gtest.h>

namespace tb {

using tb::test::OpenCart;

namespace {

// CHECKSUM TABLE of every base table of a database, by table name.
QMap<QString, QString> checksums(tb::test::RawConnection& c, const QString& database)
{
    QMap<QString, QString> out;
    for (const QStringList& row : c.rows(QStringLiteral(
             "SELECT table_name FROM information_schema.tables WHERE table_schema = '%1' AND "
             "table_type = 'BASE TABLE' AND table_name NOT IN ('tb_batch_data', 'mine')")
                                             .arg(database))) {
        const QList<QStringList> sum =
            c.rows(QStringLiteral("CHECKSUM TABLE `%1`.`%2`").arg(database, row.at(0)));
        out.insert(row.at(0), sum.isEmpty() ? QString() : sum.at(0).value(1));
    }
    return out;
}

// Files the download may have left: the private folders under the data
// folder and anything in them.
QStringList leftovers(const QString& dataFolder)
{
    QStringList out;
    QDirIterator it(dataFolder, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.contains(QLatin1String("BridgeDownload")) || path.endsWith(QLatin1String(".sql"))
            || path.endsWith(QLatin1String(".gz")) || path.endsWith(QLatin1String(".txt")))
            out << path;
    }
    return out;
}

class Progress : public IBridgeDownloadProgress {
public:
    void SetBar(const QString& text, qint64 position, qint64 maximum) override
    {
        texts << text;
        position_ = position;
        max_ = maximum;
        // The download's own folder, while it is there: the user's alone.
        if (!dataFolder.isEmpty()) {
            for (const QFileInfo& f : QDir(dataFolder)
                                          .entryInfoList({QStringLiteral("BridgeDownload-*")},
                                              QDir::Dirs | QDir::NoDotAndDotDot))
                folderPermissions.insert(f.permissions()
                    & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
                        | QFileDevice::ReadOther | QFileDevice::WriteOther
                        | QFileDevice::ExeOther));
        }
    }
    qint64 Position() const override { return position_; }
    void SetCancelEnabled(bool enabled) override { cancelEnabled = enabled; }
    bool CancelPressed() override
    {
        return cancelAfterTexts > 0 && texts.size() >= cancelAfterTexts;
    }

    QStringList texts;
    qint64 position_ = 0, max_ = 0;
    bool cancelEnabled = false;
    int cancelAfterTexts = 0;
    QString dataFolder;
    QSet<int> folderPermissions;
};

class Prompt : public IUnpostedChangesPrompt {
public:
    explicit Prompt(TChoice c) : choice(c) { }
    TChoice AskUnpostedChanges(int pendingCount) override
    {
        asked = pendingCount;
        return choice;
    }
    TChoice choice;
    int asked = 0;
};

struct Download {
    tb::test::BridgeEnv env = tb::test::bridgeEnv();
    tb::test::ScratchDatabase shop{QStringLiteral("dlshop")};
    tb::test::ScratchDatabase local{QStringLiteral("dlcopy")};
    QTemporaryDir data;
    std::unique_ptr<tb::test::PrivateBridge> bridge;
    std::unique_ptr<tb::test::LocalCopyHost> host;
    std::unique_ptr<TBridgeController> controller;

    explicit Download(OpenCart version, const QMap<QString, QString>& bridgeSettings = {},
        const QString& revision = {}, bool cloud = false)
    {
        RegisterLocalCopyRestorer();
        shop.loadOpenCart(version);
        bridge =
            std::make_unique<tb::test::PrivateBridge>(shop.name(), bridgeSettings, cloud, revision);
        host = std::make_unique<tb::test::LocalCopyHost>(tb::test::localCopyOptions(local.name()));
        controller = std::make_unique<TBridgeController>(*host);
        if (cloud) {
            TCloudSettings s = tb::test::cloudSettings(env);
            s.FCloudURL = bridge->url();
            s.FSessionKey = QStringLiteral("0123456789abcdef0123456789abcdef");
            controller->InitializeClient(s, THTTPClientSettings());
        } else {
            TBridgeSettings s = tb::test::bridgeSettings(env);
            s.BridgeURL = bridge->url();
            s.PackageSize = 16;  // many fragments
            controller->InitializeClient(s, THTTPClientSettings());
        }
        auto& o = controller->DownloadOptions();
        o.DataFolder = data.path();
        o.PartPollIntervalSeconds = 1;
        o.FragmentRetryPauseMs = 50;
        o.RestartPauseMs = 200;
        o.ProgressDelayMs = 200;
    }
    void expectSameTables()
    {
        tb::test::RawConnection c;
        const auto want = checksums(c, shop.name());
        const auto got = checksums(c, local.name());
        ASSERT_GT(want.size(), 70);
        EXPECT_EQ(QStringList(got.keys()).join(u' ').toStdString(),
            QStringList(want.keys()).join(u' ').toStdString());
        for (auto it = want.cbegin(); it != want.cend(); ++it)
            EXPECT_EQ(got.value(it.key()), it.value()) << it.key().toStdString();
    }
    QStringList pending()
    {
        QStringList out;
        for (const QStringList& r : local.connection().rows(
                 QStringLiteral("SELECT batch_data_sql FROM tb_batch_data ORDER BY batch_data_id")))
            out << r.at(0);
        return out;
    }
    void expectNothingLeft()
    {
        EXPECT_TRUE(leftovers(data.path()).isEmpty())
            << leftovers(data.path()).join(u' ').toStdString();
        // The bridge deletes what it generated once it has been fetched.
        test::WaitUntil([&] { return bridge->dumpFiles().isEmpty(); });
        EXPECT_TRUE(bridge->dumpFiles().isEmpty()) << bridge->dumpFiles().join(u' ').toStdString();
    }
};

}  // namespace

// Both fixtures, through mariadb-dump and through the bridge's own writer,
// compressed and not: every table arrives with the same checksum.
TEST(LocalCopyDownload, EachFixtureShopArrivesTableForTable)
{
    struct Case {
        OpenCart version;
        QString dumpProgram;
        bool compressed;
    };
    for (const Case& c : {Case{OpenCart::V3038, QStringLiteral("'auto'"), true},
             Case{OpenCart::V2302, QStringLiteral("''"), false},
             Case{OpenCart::V3038, QStringLiteral("''"), true},
             Case{OpenCart::V2302, QStringLiteral("'auto'"), false}}) {
        SCOPED_TRACE(QStringLiteral("%1 program=%2 compressed=%3")
                         .arg(c.version == OpenCart::V3038 ? QStringLiteral("3.0.3.8")
                                                           : QStringLiteral("2.3.0.2"))
                         .arg(c.dumpProgram)
                         .arg(c.compressed)
                         .toStdString());
        Download d(c.version, {{QStringLiteral("dump_program"), c.dumpProgram}});
        d.controller->DownloadOptions().AskCompressed = c.compressed;
        Progress progress;
        d.controller->DownloadOptions().Progress = &progress;
        ASSERT_TRUE(d.controller->GetBridgeData(false))
            << d.controller->LastResultStr().toStdString();
        d.expectSameTables();
        EXPECT_EQ(d.controller->LastDownloadAttempts(), 1);
        EXPECT_FALSE(d.controller->LastGetBridgeDataDate().isEmpty());
        EXPECT_TRUE(d.pending().isEmpty());
        EXPECT_TRUE(
            progress.texts.contains(QStringLiteral("Generating bridge data: \u0421ompleted")));
        d.expectNothingLeft();
    }
}

// A 7.59 bridge cuts the dump into parts; the first are restored while the
// bridge is still writing the rest.
TEST(LocalCopyDownload, PartsAreRestoredWhileTheBridgeStillGenerates)
{
    Download d(OpenCart::V3038,
        {{QStringLiteral("dump_program"), QStringLiteral("''")},
            {QStringLiteral("dump_table_pause_ms"), QStringLiteral("100")}});
    Progress progress;
    d.controller->DownloadOptions().Progress = &progress;
    ASSERT_TRUE(d.controller->GetBridgeData(false)) << d.controller->LastResultStr().toStdString();
    // The display showed which table the bridge was dumping.
    const QStringList tables =
        progress.texts.filter(QStringLiteral("Bridge is generating data from table \"oc_"));
    EXPECT_GE(tables.size(), 1) << progress.texts.join(u'|').toStdString();
    const TBridgeDownloadStats& s = d.controller->LastDownloadStats();
    EXPECT_GE(s.PartsReceived, 3);
    EXPECT_GE(s.PartsProcessedDuringGeneration, 1);
    d.expectSameTables();
    d.expectNothingLeft();

    // With a long poll interval a quick dump is one part, fetched as soon as
    // the bridge has written it, not after a poll interval (the bound is half
    // of it, far above what a loaded machine needs for the dump).
    Download quick(OpenCart::V3038);
    quick.controller->DownloadOptions().PartPollIntervalSeconds = 400;
    QElapsedTimer t;
    t.start();
    ASSERT_TRUE(quick.controller->GetBridgeData(false))
        << quick.controller->LastResultStr().toStdString();
    EXPECT_LT(t.elapsed(), 200000);
    EXPECT_EQ(quick.controller->LastDownloadStats().PartsReceived, 1);
    quick.expectSameTables();
}

// The bridge hands each dump part out once. When the reply with a part
// never reaches the client (here another caller takes it first), the parts
// after it must not pass for the whole dump.
TEST(LocalCopyDownload, APartThatNeverArrivedFailsTheDownload)
{
    Download d(OpenCart::V3038,
        {{QStringLiteral("dump_program"), QStringLiteral("''")},
            {QStringLiteral("dump_table_pause_ms"), QStringLiteral("100")}});
    const QString hash =
        TBridgeUrlBase::GenerateBridgeHash(d.env.login, d.env.password, TTbAuthHash::SHA256);
    TBridgeDownloadRequest request = tb::test::partsRequest(d.bridge->url(), hash, 16384);
    request.TempDir = d.data.path();
    request.PartPollIntervalSeconds = 3;  // the first part goes to the other caller
    request.FragmentRetryPauseMs = 50;
    request.RestartPauseMs = 200;
    TBridgeOneFileRetrive consumer;
    request.Consumer = &consumer;

    QByteArray taken;
    std::thread other([&] {
        QThread::msleep(300);
        TKqHTTP http;
        http.SetReadTimeout(40000);
        try {
            taken = BridgeSend(http, request.PartInfoLink);
        } catch (const std::exception& e) {
            taken = e.what();
        }
    });
    TGetPostPhp client;
    client.RetrieveBridgeVersion(QStringLiteral("7.59"));
    TBridgeDownload download(client);
    QString file, error;
    const bool ok = download.GetDataFromBridge(request, file, error);
    other.join();
    consumer.Finish();
    if (!consumer.FileName().isEmpty())
        QFile::remove(consumer.FileName());
    ASSERT_TRUE(taken.startsWith("0\n") && taken.contains("_p0.sql"))
        << taken.left(300).toStdString();
    EXPECT_FALSE(ok);
    EXPECT_TRUE(error.contains(QLatin1String("part 0 was due"))) << error.toStdString();
}

// An older bridge sends the dump as one file in fragments.
TEST(LocalCopyDownload, OlderBridgeSendsOneFragmentedFile)
{
    Download d(OpenCart::V2302, {}, QStringLiteral("7.50"));
    ASSERT_TRUE(d.controller->GetBridgeData(false)) << d.controller->LastResultStr().toStdString();
    EXPECT_EQ(d.controller->LastDownloadStats().PartsReceived, 0);
    d.expectSameTables();
    d.expectNothingLeft();
}

TEST(LocalCopyDownload, CancelStopsTheBridgeAndEndsWithOperationAborted)
{
    Download d(OpenCart::V3038,
        {{QStringLiteral("dump_program"), QStringLiteral("''")},
            {QStringLiteral("dump_table_pause_ms"), QStringLiteral("100")}});
    Progress progress;
    progress.cancelAfterTexts = 1;  // as soon as the generation is shown
    d.controller->DownloadOptions().Progress = &progress;
    EXPECT_FALSE(d.controller->GetBridgeData(false));
    EXPECT_EQ(d.controller->LastResultStr(), QStringLiteral("Operation aborted"));
    EXPECT_EQ(d.controller->LastDownloadAttempts(), 1);
    EXPECT_TRUE(d.controller->LastDownloadStats().CancelSent);
    EXPECT_TRUE(d.controller->LastGetBridgeDataDate().isEmpty());
    d.expectNothingLeft();
}

// A restore that cannot run fails each attempt: a 7.49 bridge or later is
// tried four times, an older one once.
TEST(LocalCopyDownload, FailedDownloadIsTriedAsOftenAsTheBridgeAllows)
{
    for (const auto& [revision, attempts] : {std::pair{QStringLiteral("7.59"), 4},
             std::pair{QStringLiteral("7.49"), 4}, std::pair{QStringLiteral("7.40"), 1}}) {
        SCOPED_TRACE(revision.toStdString());
        Download d(
            OpenCart::V2302, {{QStringLiteral("dump_program"), QStringLiteral("''")}}, revision);
        d.host->setOptions(tb::test::localCopyOptions(QStringLiteral("tb_no_such_database_dl")));
        EXPECT_FALSE(d.controller->GetBridgeData(false));
        EXPECT_EQ(d.controller->LastDownloadAttempts(), attempts);
        EXPECT_TRUE(d.controller->LastResultStr().contains(QLatin1String("tb_no_such_database_dl")))
            << d.controller->LastResultStr().toStdString();
        d.expectNothingLeft();
    }
}

TEST(LocalCopyDownload, ForcedCreationMakesTheLocalDatabase)
{
    Download d(OpenCart::V2302);
    const QString name = d.local.name() + QStringLiteral("_new");
    d.host->setOptions(tb::test::localCopyOptions(name));
    const bool ok = d.controller->GetBridgeData(true);
    tb::test::RawConnection c;
    const int tables = c.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.tables "
                                               "WHERE table_schema = '%1'")
                                    .arg(name))
                           .toInt();
    c.exec(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(name));
    ASSERT_TRUE(ok) << d.controller->LastResultStr().toStdString();
    EXPECT_GT(tables, 70);
}

// Changes not yet posted are dropped only when the user says so, and only
// by a download that succeeded.
TEST(LocalCopyDownload, PendingChangesAreNeverDroppedUnasked)
{
    Download d(OpenCart::V2302);
    d.local.exec(QStringLiteral("CREATE TABLE mine (id INT)"));
    d.controller->AddSQL(QStringLiteral("INSERT INTO mine VALUES (1)"));
    ASSERT_EQ(d.pending().size(), 1);
    auto& o = d.controller->DownloadOptions();

    o.Unattended = true;  // a scheduled task never asks
    EXPECT_FALSE(d.controller->GetBridgeData(false));
    EXPECT_TRUE(d.controller->LastResultStr().contains(QLatin1String("not yet posted")));
    EXPECT_EQ(d.pending().size(), 1);
    EXPECT_EQ(d.controller->LastDownloadAttempts(), 0);

    o.Unattended = false;  // nobody to ask: the same
    EXPECT_FALSE(d.controller->GetBridgeData(false));
    EXPECT_EQ(d.pending().size(), 1);

    Prompt cancel(IUnpostedChangesPrompt::TChoice::Cancel);
    o.Prompt = &cancel;
    EXPECT_FALSE(d.controller->GetBridgeData(false));
    EXPECT_EQ(cancel.asked, 1);
    EXPECT_EQ(d.pending().size(), 1);

    // Discarded, but the download fails: the change stays.
    Prompt discard(IUnpostedChangesPrompt::TChoice::Discard);
    o.Prompt = &discard;
    TBridgeSettings broken = tb::test::bridgeSettings(d.env);
    broken.BridgeURL = d.bridge->url() + QStringLiteral("-missing.php");
    d.controller->InitializeClient(broken, THTTPClientSettings());
    EXPECT_FALSE(d.controller->GetBridgeData(false));
    EXPECT_EQ(d.pending().size(), 1);

    TBridgeSettings good = tb::test::bridgeSettings(d.env);
    good.BridgeURL = d.bridge->url();
    d.controller->InitializeClient(good, THTTPClientSettings());
    ASSERT_TRUE(d.controller->GetBridgeData(false)) << d.controller->LastResultStr().toStdString();
    EXPECT_TRUE(d.pending().isEmpty());
    d.expectSameTables();
}

// With the speed option on, only the listed tables come: names the shop
// does not have (or that try to be more than a name) are left out.
TEST(LocalCopyDownload, OnlyTheListedTablesAreFetched)
{
    Download d(OpenCart::V3038);
    TBridgeSettings s = tb::test::bridgeSettings(d.env);
    s.BridgeURL = d.bridge->url();
    s.Prefix = QStringLiteral("oc_");
    s.IsOptimizeSpeed = true;
    d.controller->InitializeClient(s, THTTPClientSettings());
    d.controller->DownloadOptions().IncludeTables =
        QStringLiteral("/*PREFIX*/product\r\n/*PREFIX*/category\n/*PREFIX*/no_such_table\n"
                       "setting`; DROP TABLE oc_product; --");
    ASSERT_TRUE(d.controller->GetBridgeData(false)) << d.controller->LastResultStr().toStdString();
    tb::test::RawConnection c;
    const auto want = checksums(c, d.shop.name());
    const auto got = checksums(c, d.local.name());
    EXPECT_EQ(QStringList(got.keys()),
        (QStringList{QStringLiteral("oc_category"), QStringLiteral("oc_product")}));
    EXPECT_EQ(got.value(QStringLiteral("oc_product")), want.value(QStringLiteral("oc_product")));
    EXPECT_EQ(got.value(QStringLiteral("oc_category")), want.value(QStringLiteral("oc_category")));
    EXPECT_TRUE(want.contains(QStringLiteral("oc_product")));

    // Without the option the list is not used: the whole shop comes.
    s.IsOptimizeSpeed = false;
    d.controller->InitializeClient(s, THTTPClientSettings());
    ASSERT_TRUE(d.controller->GetBridgeData(false)) << d.controller->LastResultStr().toStdString();
    d.expectSameTables();
}

// A cloud connector that refuses the stored session key: the key is renewed
// once and the second attempt brings the data.
TEST(LocalCopyDownload, RefusedCloudKeyIsRenewedOnce)
{
    Download d(OpenCart::V3038, {}, {}, true);
    const QString stale = d.controller->CloudSessionKey();
    ASSERT_TRUE(d.controller->GetBridgeData(false)) << d.controller->LastResultStr().toStdString();
    EXPECT_EQ(d.controller->LastDownloadAttempts(), 2);
    EXPECT_NE(d.controller->CloudSessionKey(), stale);
    EXPECT_FALSE(d.controller->CloudSessionKey().isEmpty());
    d.expectSameTables();
    d.expectNothingLeft();
}

// A bridge that cannot dump (its shop database is not there) says so at
// once; the download ends with its words, not with a poll's.
TEST(LocalCopyDownload, ABridgeThatCannotDumpSaysWhy)
{
    Download d(OpenCart::V2302);
    tb::test::PrivateBridge broken(QStringLiteral("tb_no_such_shop_db"));
    TBridgeSettings s = tb::test::bridgeSettings(d.env);
    s.BridgeURL = broken.url();
    d.controller->InitializeClient(s, THTTPClientSettings());
    d.controller->DownloadOptions().PartPollIntervalSeconds = 60;  // as shipped
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(d.controller->GetBridgeData(false));
    EXPECT_LT(t.elapsed(), 30000);
    EXPECT_EQ(d.controller->LastDownloadAttempts(), 4);
    EXPECT_TRUE(
        d.controller->LastResultStr().contains(QLatin1String("Cannot connect to the database")))
        << d.controller->LastResultStr().toStdString();
    EXPECT_TRUE(broken.dumpFiles().isEmpty());
}

// A download whose dump breaks off after some parts were restored, on
// every attempt, leaves the local copy as it was before: no table half
// new, half old, nothing new added, and the changes not yet posted kept.
TEST(LocalCopyDownload, ADownloadThatFailsPartWayLeavesTheLocalCopyAsItWas)
{
    Download d(OpenCart::V3038,
        {{QStringLiteral("dump_program"), QStringLiteral("''")},
            {QStringLiteral("dump_table_pause_ms"), QStringLiteral("20")}});
    ASSERT_TRUE(d.controller->GetBridgeData(false)) << d.controller->LastResultStr().toStdString();
    tb::test::RawConnection c;
    const auto before = checksums(c, d.local.name());
    d.local.exec(QStringLiteral("CREATE TABLE mine (id INT)"));
    d.controller->AddSQL(QStringLiteral("INSERT INTO mine VALUES (1)"));
    ASSERT_EQ(d.pending().size(), 1);

    // The shop changes, and the last table of the dump cannot be read.
    d.shop.exec(QStringLiteral("UPDATE oc_country SET name = 'Changed'"));
    d.shop.exec(QStringLiteral("CREATE TABLE oc_aaa_new (id INT)"));
    d.shop.exec(
        QStringLiteral("CREATE TABLE zz_broken (id INT) ENGINE=MRG_MyISAM UNION=(zz_missing)"));
    Prompt discard(IUnpostedChangesPrompt::TChoice::Discard);
    d.controller->DownloadOptions().Prompt = &discard;
    EXPECT_FALSE(d.controller->GetBridgeData(false));
    EXPECT_TRUE(d.controller->LastResultStr().contains(QLatin1String("zz_broken")))
        << d.controller->LastResultStr().toStdString();
    EXPECT_EQ(d.controller->LastDownloadAttempts(), 4);
    EXPECT_GE(d.controller->LastDownloadStats().PartsReceived, 1);  // some were restored

    EXPECT_EQ(checksums(c, d.local.name()), before);
    EXPECT_EQ(d.pending().size(), 1);
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.schemata WHERE "
                                      "schema_name LIKE '%1\\_\\_%'")
                           .arg(d.local.name()))
                  .toInt(),
        0);  // nothing of the attempt is left on the server
    d.expectNothingLeft();

    // Once the shop can be read again, the download replaces the copy.
    d.shop.exec(QStringLiteral("DROP TABLE zz_broken"));
    ASSERT_TRUE(d.controller->GetBridgeData(false)) << d.controller->LastResultStr().toStdString();
    d.expectSameTables();
    EXPECT_TRUE(d.pending().isEmpty());
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`.mine").arg(d.local.name())).toInt(),
        0);  // tables of the local copy alone stay
}

// However the bridge's answers reach the client, a dump that fails is
// reported with its own error on every attempt, never as "no dump" and
// never as a success, and the local copy stays as it was: a generation
// request that reaches the bridge only after the first poll (a busy web
// server), and a failed generation whose own answer is lost on the way, so
// that only the polls can tell what went wrong.
TEST(LocalCopyDownload, AFailedDumpIsReportedInItsOwnWordsHoweverItsAnswersArrive)
{
    struct Case {
        const char* what;
        QString from, to;
        int pollSeconds;
        QString tablePauseMs;
        QString broken;  // first or last in the dump
        bool partsDuringDump;
    };
    const QString getSql = QStringLiteral("function tb_task_get_sql()\n{\n");
    const QString failedAnswer =
        QStringLiteral("        echo \"1\\n\" . $message;\n        return;\n");
    for (const Case& k : {
             Case{"generation reaches the bridge after the first poll", getSql,
                 getSql + QStringLiteral("    usleep(3000000);\n"), 1, QStringLiteral("20"),
                 QStringLiteral("zz_broken"), true},
             // The dump fails at once: the first poll comes after generation ended.
             Case{"the failed generation's answer is lost", failedAnswer,
                 QStringLiteral("        return;\n"), 2, QStringLiteral("0"),
                 QStringLiteral("aa_broken"), false},
         }) {
        SCOPED_TRACE(k.what);
        Download d(OpenCart::V3038,
            {{QStringLiteral("dump_program"), QStringLiteral("''")},
                {QStringLiteral("dump_table_pause_ms"), k.tablePauseMs}});
        ASSERT_TRUE(d.controller->GetBridgeData(false))
            << d.controller->LastResultStr().toStdString();
        tb::test::RawConnection c;
        const auto before = checksums(c, d.local.name());
        d.local.exec(QStringLiteral("CREATE TABLE mine (id INT)"));
        d.controller->AddSQL(QStringLiteral("INSERT INTO mine VALUES (1)"));
        d.shop.exec(QStringLiteral("UPDATE oc_country SET name = 'Changed'"));
        d.shop.exec(QStringLiteral("CREATE TABLE %1 (id INT) ENGINE=MRG_MyISAM UNION=(zz_missing)")
                        .arg(k.broken));
        d.bridge->patch(k.from, k.to);
        d.controller->DownloadOptions().PartPollIntervalSeconds = k.pollSeconds;
        Prompt discard(IUnpostedChangesPrompt::TChoice::Discard);
        d.controller->DownloadOptions().Prompt = &discard;

        EXPECT_FALSE(d.controller->GetBridgeData(false));
        const QString error = d.controller->LastResultStr();
        EXPECT_TRUE(error.contains(QStringLiteral("Cannot read the table ") + k.broken))
            << error.toStdString();
        EXPECT_FALSE(error.contains(QLatin1String("No dump"))) << error.toStdString();
        EXPECT_EQ(d.controller->LastDownloadAttempts(), 4);
        if (k.partsDuringDump) {
            EXPECT_GE(d.controller->LastDownloadStats().PartsReceived, 1);
        }
        EXPECT_EQ(checksums(c, d.local.name()), before);
        EXPECT_EQ(d.pending().size(), 1);
        d.expectNothingLeft();
    }
}

// A table of the local copy alone may hold a foreign key to a table of the
// shop. The download replaces that table; the key then refers to the new
// one, as it did when the restore went into the copy itself, and nothing of
// the swap is left on the server.
TEST(LocalCopyDownload, AKeyOfATableOfTheCopyAloneFollowsTheReplacedTable)
{
    Download d(OpenCart::V3038, {{QStringLiteral("dump_program"), QStringLiteral("''")}});
    d.shop.exec(QStringLiteral("CREATE TABLE oc_parent (id INT PRIMARY KEY) ENGINE=InnoDB"));
    d.shop.exec(QStringLiteral("INSERT INTO oc_parent VALUES (1), (2)"));
    ASSERT_TRUE(d.controller->GetBridgeData(false)) << d.controller->LastResultStr().toStdString();
    d.local.exec(QStringLiteral(
        "CREATE TABLE mine (id INT PRIMARY KEY, parent_id INT, CONSTRAINT mine_parent FOREIGN "
        "KEY (parent_id) REFERENCES oc_parent (id) ON DELETE CASCADE) ENGINE=InnoDB"));
    d.local.exec(QStringLiteral("INSERT INTO mine VALUES (10, 1), (20, 2)"));
    tb::test::RawConnection c;
    const QString keys = QStringLiteral(
        "SELECT CONSTRAINT_NAME, UNIQUE_CONSTRAINT_SCHEMA, REFERENCED_TABLE_NAME, DELETE_RULE "
        "FROM information_schema.REFERENTIAL_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = '%1' AND "
        "TABLE_NAME = 'mine'")
                             .arg(d.local.name());
    const QList<QStringList> key{{QStringLiteral("mine_parent"), d.local.name(),
        QStringLiteral("oc_parent"), QStringLiteral("CASCADE")}};
    const QString leftSchemata = QStringLiteral("SELECT COUNT(*) FROM information_schema.schemata "
                                                "WHERE schema_name LIKE '%1\\_\\_%'")
                                     .arg(d.local.name());

    // A swap the server refuses (a view cannot move to another database)
    // leaves the key where it was.
    d.shop.exec(QStringLiteral("INSERT INTO oc_parent VALUES (3)"));
    d.shop.exec(QStringLiteral("CREATE TABLE oc_v (id INT)"));
    d.local.exec(QStringLiteral("CREATE VIEW oc_v AS SELECT 1 AS id"));
    EXPECT_FALSE(d.controller->GetBridgeData(false));
    EXPECT_TRUE(d.controller->LastResultStr().contains(QLatin1String("could not replace")))
        << d.controller->LastResultStr().toStdString();
    EXPECT_EQ(c.rows(keys), key);
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`.oc_parent").arg(d.local.name())).toInt(),
        2);
    EXPECT_EQ(c.scalar(leftSchemata).toInt(), 0);
    d.local.exec(QStringLiteral("DROP VIEW oc_v"));

    ASSERT_TRUE(d.controller->GetBridgeData(false)) << d.controller->LastResultStr().toStdString();
    d.expectSameTables();
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`.oc_parent").arg(d.local.name())).toInt(),
        3);
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`.mine").arg(d.local.name())).toInt(), 2);
    // The key is there once, on the new table of the copy, with its rule.
    EXPECT_EQ(c.rows(keys), key);
    d.local.exec(QStringLiteral("DELETE FROM oc_parent WHERE id = 1"));
    EXPECT_EQ(
        c.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`.mine").arg(d.local.name())).toInt(), 1);
    EXPECT_EQ(c.scalar(leftSchemata).toInt(), 0);
    d.expectNothingLeft();
}

// A trigger of the local copy on a table of the shop (one the user made
// there) does not stop the download, and works on the new table after it.
TEST(LocalCopyDownload, ATriggerOfTheCopyStaysOnTheReplacedTable)
{
    Download d(OpenCart::V3038, {{QStringLiteral("dump_program"), QStringLiteral("''")}});
    ASSERT_TRUE(d.controller->GetBridgeData(false)) << d.controller->LastResultStr().toStdString();
    d.local.exec(QStringLiteral("CREATE TABLE mine (id INT)"));
    d.local.exec(QStringLiteral("CREATE TRIGGER mine_log AFTER UPDATE ON oc_country FOR EACH ROW "
                                "INSERT INTO mine VALUES (NEW.country_id)"));
    d.shop.exec(QStringLiteral("UPDATE oc_country SET name = 'Changed' WHERE country_id = 1"));
    ASSERT_TRUE(d.controller->GetBridgeData(false)) << d.controller->LastResultStr().toStdString();
    d.expectSameTables();
    tb::test::RawConnection c;
    EXPECT_EQ(c.rows(QStringLiteral("SELECT TRIGGER_NAME, EVENT_OBJECT_TABLE FROM "
                                    "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = '%1'")
                         .arg(d.local.name())),
        (QList<QStringList>{{QStringLiteral("mine_log"), QStringLiteral("oc_country")}}));
    d.local.exec(QStringLiteral("UPDATE oc_country SET iso_code_2 = 'ZZ' WHERE country_id = 2"));
    EXPECT_EQ(c.rows(QStringLiteral("SELECT id FROM `%1`.mine").arg(d.local.name())),
        (QList<QStringList>{{QStringLiteral("2")}}));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.schemata WHERE "
                                      "schema_name LIKE '%1\\_\\_%'")
                           .arg(d.local.name()))
                  .toInt(),
        0);
    d.expectNothingLeft();
}

}  // namespace tb
