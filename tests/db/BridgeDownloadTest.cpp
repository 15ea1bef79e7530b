// The client side of generated files: the header of the bridge's reply,
// fragments checked against their announced length, byte-order marks, the
// result record of GetDataFromBridgeToFile, cancel, and the progress poller.
#include "db/BridgeDownload.h"
#include "db/BridgeRequest.h"
#include "db/BridgeUrlBase.h"
#include "db/RequestsManager.h"

#include "db/LocalCopySupport.h"
#include "support/BridgeTestEnv.h"
#include "support/PrivateBridge.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

namespace tb {

namespace {

QByteArray httpReply(const QByteArray& body, const QByteArray& extraHeaders = {})
{
    return "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\nConnection: close\r\n"
        + extraHeaders + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray fileOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

struct Fetch {
    QTemporaryDir dir;
    TBridgeDownloadRequest request;
    TBridgeHttpOptions options;
    std::atomic<int> retries{0};
    QString error, file;
    explicit Fetch(const tb::test::LoopbackPeer& peer)
    {
        request.TempDir = dir.path();
        request.FragmentLinkTemplate = peer.url(QStringLiteral("/f?name=%s&position=%d"));
        request.FragmentRetryPauseMs = 10;
        request.NeedUnzip = false;
        options.TimeoutSeconds = 5;
    }
    bool run(const QByteArray& header)
    {
        return RetrieveScriptFromResponse(
            header, request, options, {}, true, {}, error, file, &retries);
    }
    QStringList files() const { return QDir(dir.path()).entryList(QDir::Files); }
};

}  // namespace

TEST(BridgeFileHeader, ReadsTheReplyForms)
{
    struct Case {
        QByteArray reply;
        bool ok;
        bool fragmented, compressed;
        int count;
        qint64 size;
        QString charset, name, second, error;
        qsizetype inlineAt;
    };
    const QList<Case> cases = {
        {"0\n0|3|5000|UTF8MB4\ntb_x.sql|tb_y.sql\n", true, true, false, 3, 5000,
            QStringLiteral("utf8mb4"), QStringLiteral("tb_x.sql"), QStringLiteral("tb_y.sql"), {},
            0},
        {"0\n1|2\nonly.gz\nsecond\n", true, true, true, 2, 0, {}, QStringLiteral("only.gz"),
            QStringLiteral("second"), {}, 0},
        {"0\nx|2|10\nn\n", true, true, true, 2, 10, {}, QStringLiteral("n"), {}, {}, 0},
        {"-1\n0\n1\nGZDATA", true, false, true, 0, 0, {}, {}, {}, {}, 7},
        {"{2C6ADA679885438688E6C9329B347146}0\r\n0\r\nSELECT 1;", true, false, false, 0, 0, {}, {},
            {}, {}, 40},
        {"", false, false, false, 0, 0, {}, {}, {}, QStringLiteral("Empty resultset"), 0},
        {"{\"response_code\":26}", false, false, false, 0, 0, {}, {}, {},
            QStringLiteral("{\"response_code\":26}"), 0},
        {"1\nCannot connect<br>to the database", false, false, false, 0, 0, {}, {}, {},
            QStringLiteral("1\r\nCannot connect\r\nto the database\r\n"), 0},
        {"0\n0|many|10|utf8\nname|name\n", false, true, false, 0, 0, {}, {}, {},
            QStringLiteral("Incorrect header data\r\n'many' is not a valid integer value"), 0},
        {"0\n0|2|10|utf8\n", false, true, false, 2, 0, {}, {}, {},
            QStringLiteral("Incorrect header data\r\nthe file name is missing"), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        TRetFileInfoRec h;
        QString error;
        ASSERT_EQ(h.Parse(c.reply, error), c.ok) << error.toStdString();
        if (!c.ok) {
            EXPECT_EQ(error, c.error);
            continue;
        }
        EXPECT_EQ(h.FragmentedScriptArchive, c.fragmented);
        EXPECT_EQ(h.CompressedAttr, c.compressed);
        EXPECT_EQ(h.CountFragments, c.count);
        EXPECT_EQ(h.FullArchiveSize, c.size);
        EXPECT_EQ(h.DBCharset, c.charset);
        EXPECT_EQ(h.FragmentedArhiveName, c.name);
        EXPECT_EQ(h.FragmentedHashArhiveName, c.second);
        if (!c.fragmented) {
            EXPECT_EQ(h.InlineContentOffset, c.inlineAt);
        }
    }
    // A status line beyond the first eleven lines is not looked for.
    TRetFileInfoRec h;
    QString error;
    EXPECT_FALSE(h.Parse(QByteArray("x\n").repeated(11) + "0\n0\nabc", error));
}

// A fragment shorter or longer than its reply says is fetched again, and
// after the last try the retrieval fails with nothing kept.
TEST(BridgeFragments, AFragmentOfTheWrongLengthIsFetchedAgainNotKept)
{
    tb::test::LoopbackPeer peer(tb::test::LoopbackPeer::Mode::Reply,
        httpReply("abcdef", "Content-Length-Alternative: 10\r\n"));
    Fetch f(peer);
    EXPECT_FALSE(f.run("0\n0|1|10|utf8\nname.sql|name.sql\n"));
    EXPECT_TRUE(f.error.contains(QLatin1String("10"))) << f.error.toStdString();
    EXPECT_EQ(f.retries.load(), 3);  // four tries in all
    EXPECT_TRUE(f.file.isEmpty());
    EXPECT_TRUE(f.files().isEmpty()) << f.files().join(u' ').toStdString();
}

// Byte-order marks that a server put in front of a text fragment are
// dropped; compressed bytes are kept exactly, also when they begin with
// the same three bytes.
TEST(BridgeFragments, ByteOrderMarksLeaveTextOnlyAndNeverCompressedBytes)
{
    const QByteArray bom("\xEF\xBB\xBF");
    struct Case {
        QByteArray body;
        int announced;
        bool compressed;
        QByteArray kept;
    };
    for (const Case& c :
        {Case{bom + bom + "SELECT 1;", 9, false, "SELECT 1;"}, Case{bom + "X", -1, false, "X"},
            Case{bom, -1, false, ""}, Case{bom + "SELECT 1;", 12, false, bom + "SELECT 1;"},
            Case{bom + QByteArray("\x1f\x8b\x08", 3), 6, true,
                bom + QByteArray("\x1f\x8b\x08", 3)}}) {
        SCOPED_TRACE(c.body.toHex().toStdString());
        tb::test::LoopbackPeer peer(tb::test::LoopbackPeer::Mode::Reply,
            httpReply(c.body,
                c.announced < 0
                    ? QByteArray()
                    : "Content-Length-Alternative: " + QByteArray::number(c.announced) + "\r\n"));
        Fetch f(peer);
        const QByteArray header =
            QByteArray("0\n") + (c.compressed ? "1" : "0") + "|1|0|utf8\nn|n\n";
        ASSERT_TRUE(f.run(header)) << f.error.toStdString();
        EXPECT_EQ(fileOf(f.file).toHex(), c.kept.toHex());
        EXPECT_EQ(f.file.endsWith(QLatin1String(".txt.gz")), c.compressed);
    }
    // A compressed fragment with marks in front of the announced bytes
    // does not lose them: its length is wrong, so it is refused.
    tb::test::LoopbackPeer peer(tb::test::LoopbackPeer::Mode::Reply,
        httpReply(bom + "abc", "Content-Length-Alternative: 3\r\n"));
    Fetch f(peer);
    EXPECT_FALSE(f.run("0\n1|1|3|utf8\nn|n\n"));
    EXPECT_TRUE(f.files().isEmpty());
}

TEST(BridgeFragments, InlineCompressedContentIsUnpacked)
{
    QTemporaryDir dir;
    TBridgeDownloadRequest request;
    request.TempDir = dir.path();
    // gzip of "SELECT 1;\n".
    const QByteArray gz =
        QByteArray::fromHex("1f8b08000000000002030b76f571750e5130b4e602007fa90e500a000000");
    QString error, file;
    ASSERT_TRUE(RetrieveScriptFromResponse(
        QByteArray("0\n1\n") + gz, request, {}, {}, false, {}, error, file))
        << error.toStdString();
    EXPECT_EQ(fileOf(file), QByteArray("SELECT 1;\n"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
    // Damaged archive bytes: a clear error and nothing left.
    QString error2, file2;
    EXPECT_FALSE(RetrieveScriptFromResponse(
        QByteArray("0\n1\n") + gz.left(12), request, {}, {}, false, {}, error2, file2));
    EXPECT_TRUE(error2.startsWith(QLatin1String("Could not unzip the file: ")))
        << error2.toStdString();
    // Content marked compressed that is no gzip at all (plain script text,
    // an error page, a lone byte): an error, never taken as the dump.
    for (const QByteArray& notGzip : {QByteArray("SELECT 1;\n"),
             QByteArray("<html>Internal error</html>"), QByteArray("\x1f")}) {
        QString error3, file3;
        EXPECT_FALSE(RetrieveScriptFromResponse(
            QByteArray("0\n1\n") + notGzip, request, {}, {}, false, {}, error3, file3))
            << notGzip.toStdString();
        EXPECT_TRUE(error3.startsWith(QLatin1String("Could not unzip the file: ")))
            << error3.toStdString();
        EXPECT_TRUE(file3.isEmpty());
    }
    QFile::remove(file);
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

// A temporary folder that takes no file gives a clear error at once, never
// an endless search for a free name.
TEST(BridgeFragments, AFolderThatTakesNoFileFailsAtOnce)
{
    TBridgeDownloadRequest request;
    request.TempDir = QStringLiteral("/proc");  // exists, and no one may create files in it
    for (const QByteArray& reply :
        {QByteArray("0\n0\nSELECT 1;"), QByteArray("0\n0|1|9|utf8\nname.sql|name.sql\n")}) {
        SCOPED_TRACE(reply.toStdString());
        QString error, file;
        EXPECT_FALSE(RetrieveScriptFromResponse(reply, request, {}, {}, true, {}, error, file));
        EXPECT_TRUE(error.startsWith(QLatin1String("Cannot create /proc/"))) << error.toStdString();
        EXPECT_TRUE(file.isEmpty());
    }
}

// The result record: the local file on success, the text on failure, never
// one standing for the other.
TEST(BridgeDownloadToFile, GivesSuccessPathOrError)
{
    const tb::test::BridgeEnv env = tb::test::bridgeEnv();
    const QString prefix = QStringLiteral("tbf%1_").arg(
        QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    tb::test::RawConnection shop(env.database);
    // Its own bridge file: a dump of a test running at the same time on the
    // shared one would supersede this one.
    const tb::test::PrivateBridge bridge(env.database);
    shop.exec(QStringLiteral("CREATE TABLE `%1t` (id INT PRIMARY KEY, txt TEXT)").arg(prefix));
    shop.exec(QStringLiteral("INSERT INTO `%1t` VALUES (1, 'Grüße')").arg(prefix));
    QTemporaryDir dir;
    const auto link = [&](const QString& hash) {
        return GetBridgeUrlBase()
            .GenerateBridgeUrl(bridge.url(), false)
            .AddTaskParam(QStringLiteral("get_sql"))
            .AddParam(QStringLiteral("package_size"), QStringLiteral("1048576"))
            .AddHashParam(false, hash)
            .AddParam(QStringLiteral("db_prefix"), prefix)
            .GetUrl();
    };
    TGetPostPhp client;
    const TBridgeFileResult ok = TBridgeDownload::GetDataFromBridgeToFile(client,
        link(TBridgeUrlBase::GenerateBridgeHash(env.login, env.password, TTbAuthHash::MD5)), {},
        dir.path(), nullptr, true);
    shop.exec(QStringLiteral("DROP TABLE `%1t`").arg(prefix));
    ASSERT_TRUE(ok.Success) << ok.Error.toStdString();
    EXPECT_TRUE(ok.Error.isEmpty());
    EXPECT_TRUE(fileOf(ok.Path).contains("Grüße"));
    QFile::remove(ok.Path);

    const TBridgeFileResult refused = TBridgeDownload::GetDataFromBridgeToFile(
        client, link(QStringLiteral("0badc0de")), {}, dir.path(), nullptr, true);
    EXPECT_FALSE(refused.Success);
    EXPECT_TRUE(refused.Path.isEmpty());
    // A hash of no login the program knows cannot be signed: the bridge,
    // which announced signing with the first reply, gets nothing.
    EXPECT_TRUE(refused.Error.contains(BridgeUnsignableText())) << refused.Error.toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

namespace {

class CancelAfter : public IBridgeDownloadProgress {
public:
    void SetBar(const QString&, qint64 position, qint64) override { position_ = position; }
    qint64 Position() const override { return position_; }
    void SetCancelEnabled(bool) override { }
    bool CancelPressed() override { return timer.isValid() && timer.elapsed() > 300; }
    QElapsedTimer timer;
    qint64 position_ = 0;
};

}  // namespace

// A generation that takes long is cancelled: the worker is stopped, the
// cancel link gets its empty form, and the outcome is "Operation aborted".
TEST(BridgeDownloadCancel, CancelPostsToTheCancelLink)
{
    tb::test::LoopbackPeer silent(tb::test::LoopbackPeer::Mode::Silent);
    tb::test::LoopbackPeer cancel(tb::test::LoopbackPeer::Mode::Reply, httpReply("1|"));
    QTemporaryDir dir;
    TGetPostPhp client;
    CancelAfter progress;
    progress.timer.start();
    TBridgeDownloadRequest request;
    request.GetLink = silent.url(QStringLiteral("/b.php?task=get_sql"));
    request.CancelLink = cancel.url(QStringLiteral("/b.php?task=get_sql_cancel"));
    request.Progress = &progress;
    request.TempDir = dir.path();
    TBridgeDownload download(client);
    QString file, error;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(download.GetDataFromBridge(request, file, error));
    EXPECT_LT(t.elapsed(), 10000);
    EXPECT_EQ(error, QStringLiteral("Operation aborted"));
    EXPECT_TRUE(download.CancelButtonPressed());
    EXPECT_TRUE(download.Stats().CancelSent);
    EXPECT_TRUE(cancel.lastRequestHead().startsWith("POST /b.php?task=get_sql_cancel"))
        << cancel.lastRequestHead().toStdString();
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

namespace {

bool waitFor(const std::function<bool()>& done, int ms = test::kWaitMs)
{
    return test::WaitUntil(done, ms);
}

}  // namespace

// A reply being read while the poller goes is read into a poller that
// still lives (the sanitizer sees any use of its members after they went).
TEST(BridgeProgressPoller, AReplyReadWhileThePollerGoesFindsItAlive)
{
    tb::test::LoopbackPeer peer(tb::test::LoopbackPeer::Mode::Reply,
        httpReply("1|{\"table\":\"oc_product_to_category_of_a_long_name\",\"percent\":42}"));
    auto poller =
        std::make_unique<TBridgeGetProgressRetriever>(peer.url(QStringLiteral("/p?dm=")), 100);
    poller->OnProgressResponse(
        QStringLiteral("{\"table\":\"oc_order_history_of_a_long_name\",\"percent\":7}"));
    TBridgeGetProgressRetriever* raw = poller.get();
    std::atomic<bool> reading{false}, read{false};
    poller->AddRequest(peer.url(QStringLiteral("/p?dm=x")), [&, raw](const QString& value) {
        reading = true;
        QThread::msleep(300);  // a slow reader: the poller goes while it reads
        raw->OnProgressResponse(value);
        read = true;
    });
    ASSERT_TRUE(waitFor([&] { return reading.load(); }));
    poller.reset();
    EXPECT_TRUE(read.load());
}

TEST(BridgeProgressPoller, KeepsTheTableAndPercentOfValidReplies)
{
    struct Case {
        QByteArray reply;
        QString table;
        int percent;
        bool accessible;
    };
    for (const Case& c : {Case{"1|{\"table\":\"oc_product\",\"percent\":42}",
                              QStringLiteral("oc_product"), 42, true},
             Case{"1|{\"table\":\"oc_order\",\"percent\":101}", QStringLiteral("oc_order"), 101,
                 false},
             Case{"1|{\"table\":\"  \",\"percent\":5}", QStringLiteral("  "), 5, false},
             Case{"0|{\"table\":\"oc_x\",\"percent\":5}", {}, 0, false},
             Case{"1|{\"table\":\"oc_x\"}", {}, 0, false}}) {
        SCOPED_TRACE(c.reply.toStdString());
        tb::test::LoopbackPeer peer(tb::test::LoopbackPeer::Mode::Reply, httpReply(c.reply));
        TBridgeGetProgressRetriever poller(peer.url(QStringLiteral("/p?dm=")), 100);
        poller.CallRequest();
        waitFor([&] { return !peer.lastRequestHead().isEmpty(); });
        // The action runs after the reply, on its own thread's next round.
        if (!waitFor(
                [&] {
                    return poller.CurrentProgress() == c.percent && poller.CurrentTable() == c.table
                        && poller.IsAccesible() == c.accessible;
                },
                3000)
            || c.percent == 0)
            QThread::msleep(1000);  // nothing to wait on: a reply that must change nothing
        EXPECT_EQ(poller.CurrentTable(), c.table);
        EXPECT_EQ(poller.CurrentProgress(), c.percent);
        EXPECT_EQ(poller.IsAccesible(), c.accessible);
    }
    // While the display holds the lock a reply is dropped.
    TBridgeGetProgressRetriever poller(QStringLiteral("http://127.0.0.1:1/p?dm="), 100);
    poller.Lock();
    poller.OnProgressResponse(QStringLiteral("{\"table\":\"oc_a\",\"percent\":7}"));
    EXPECT_EQ(poller.CurrentProgress(), 0);
    poller.UnLock();
    poller.UnLock();  // never below zero
    poller.OnProgressResponse(QStringLiteral("{\"table\":\"oc_a\",\"percent\":7}"));
    EXPECT_EQ(poller.CurrentProgress(), 7);
    EXPECT_TRUE(poller.IsAccesible());
}

TEST(RequestsManager, ActionsGetThePayloadOfSuccessfulRepliesOnly)
{
    tb::test::LoopbackPeer good(tb::test::LoopbackPeer::Mode::Reply, httpReply("1|payload"));
    tb::test::LoopbackPeer bad(tb::test::LoopbackPeer::Mode::Reply, httpReply("0|no"));
    TBridgeResponse r;
    EXPECT_TRUE(TRequestsManagerBase::RequestIsSuccessed(good.url(), r));
    EXPECT_EQ(r.FResponseMessage, QStringLiteral("payload"));
    EXPECT_FALSE(TRequestsManagerBase::RequestIsSuccessed(bad.url(), r));
    EXPECT_FALSE(TRequestsManagerBase::RequestIsSuccessed(QStringLiteral("http://127.0.0.1:1/")));

    TRequestsManagerBase manager(false);
    std::mutex lock;
    QStringList values;
    std::atomic<bool> onMain{false};
    const auto record = [&](const QString& v) {
        onMain.store(
            onMain.load() || QThread::currentThread() == QCoreApplication::instance()->thread());
        std::lock_guard g(lock);
        values << v;
    };
    manager.AddRequest(good.url(), record);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard g(lock);
        return values.size() == 1;
    }));
    manager.AddRequest(bad.url(), record);
    ASSERT_TRUE(waitFor([&] {
        std::lock_guard g(lock);
        return values.size() == 2;
    }));
    EXPECT_EQ(values, (QStringList{QStringLiteral("payload"), QString()}));
    EXPECT_FALSE(onMain.load());
}

namespace {

struct PartsDownload {
    QTemporaryDir dir;
    TGetPostPhp client;
    TBridgeOneFileRetrive consumer;
    TBridgeDownloadRequest request;
    QString file, error;
    PartsDownload(const tb::test::LoopbackPeer& generation, const tb::test::LoopbackPeer& partInfo)
    {
        client.RetrieveBridgeVersion(QStringLiteral("7.59"));
        client.HttpOptions().TimeoutSeconds = 60;
        request.GetLink = generation.url(QStringLiteral("/b.php?task=get_sql"));
        request.PartInfoLink = partInfo.url(QStringLiteral("/b.php?task=get_sql_file_part_info"));
        request.FragmentLinkTemplate = partInfo.url(QStringLiteral("/b.php?f=%s&p=%d"));
        request.Consumer = &consumer;
        request.TempDir = dir.path();
        request.PartPollIntervalSeconds = 1;
        request.RestartPauseMs = 50;
    }
    bool run()
    {
        TBridgeDownload download(client);
        return download.GetDataFromBridge(request, file, error);
    }
};

}  // namespace

// Once the bridge has ended its generation request, a failing part poll
// restarts the generation (only_continue=1); the third failure in a row
// ends the download with that poll's answer.
TEST(BridgeParts, ThreeFailedPollsAfterGenerationEndTheDownload)
{
    tb::test::LoopbackPeer generation(tb::test::LoopbackPeer::Mode::Reply, httpReply("0\n"));
    tb::test::LoopbackPeer partInfo(tb::test::LoopbackPeer::Mode::Reply, httpReply("1\nNo part"));
    PartsDownload d(generation, partInfo);
    EXPECT_FALSE(d.run());
    EXPECT_EQ(d.error, QStringLiteral("Response Successful: 1\nNo part"));
    EXPECT_TRUE(generation.lastRequestHead().contains("get_dump_parts=1&only_continue=1"))
        << generation.lastRequestHead().toStdString();
    EXPECT_TRUE(QDir(d.dir.path()).entryList(QDir::Files).isEmpty());
}

// A failing poll while the bridge still generates ends the download at
// once, without waiting for the generation request.
TEST(BridgeParts, AFailedPollDuringGenerationEndsTheDownloadAtOnce)
{
    tb::test::LoopbackPeer generation(tb::test::LoopbackPeer::Mode::Silent);
    tb::test::LoopbackPeer partInfo(tb::test::LoopbackPeer::Mode::Reply, httpReply("1\nBroken"));
    PartsDownload d(generation, partInfo);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(d.run());
    EXPECT_LT(t.elapsed(), 15000);
    EXPECT_EQ(d.error, QStringLiteral("Response Successful: 1\nBroken"));
}

// A bridge that has no dump yet while the generation request is still on
// its way (a busy web server takes it late) is asked again; a dump that
// never begins ends the download once it counts as stalled.
TEST(BridgeParts, ADumpNotYetBegunIsWaitedForUntilItStalls)
{
    tb::test::LoopbackPeer generation(tb::test::LoopbackPeer::Mode::Silent);
    tb::test::LoopbackPeer partInfo(
        tb::test::LoopbackPeer::Mode::Reply, httpReply("1\nNo dump is being generated"));
    PartsDownload d(generation, partInfo);
    d.request.PartStallSeconds = 3;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(d.run());
    EXPECT_GE(t.elapsed(), 3000);
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_TRUE(
        d.error.startsWith(QLatin1String("The bridge has made no progress with the dump for ")))
        << d.error.toStdString();
    EXPECT_TRUE(d.error.endsWith(
        QLatin1String("it has not begun it (Response Successful: 1 No dump is being generated)")))
        << d.error.toStdString();
}

namespace {

// A download in parts from a bridge file of its own, on a shop of a few
// small tables.
struct SlowShop {
    tb::test::BridgeEnv env = tb::test::bridgeEnv();
    tb::test::ScratchDatabase shop{QStringLiteral("slow")};
    std::unique_ptr<tb::test::PrivateBridge> bridge;
    QTemporaryDir dir;
    TGetPostPhp client;
    TBridgeOneFileRetrive consumer;
    TBridgeDownloadRequest request;
    QString file, error;
    SlowShop(int tables, const QMap<QString, QString>& settings)
    {
        for (int i = 0; i < tables; ++i) {
            shop.exec(QStringLiteral("CREATE TABLE t%1 (id INT PRIMARY KEY, txt TEXT)").arg(i));
            shop.exec(QStringLiteral("INSERT INTO t%1 VALUES (1, 'row of t%1')").arg(i));
        }
        QMap<QString, QString> all = settings;
        all.insert(QStringLiteral("dump_program"), QStringLiteral("''"));
        bridge = std::make_unique<tb::test::PrivateBridge>(shop.name(), all);
        client.RetrieveBridgeVersion(QStringLiteral("7.59"));
        client.HttpOptions().TimeoutSeconds = 60;
        request = tb::test::partsRequest(bridge->url(),
            TBridgeUrlBase::GenerateBridgeHash(env.login, env.password, TTbAuthHash::MD5), 1048576);
        request.Consumer = &consumer;
        request.TempDir = dir.path();
        request.PartPollIntervalSeconds = 1;
        request.RestartPauseMs = 200;
        request.FragmentRetryPauseMs = 50;
    }
    bool run()
    {
        TBridgeDownload download(client);
        const bool ok = download.GetDataFromBridge(request, file, error);
        consumer.Finish();
        return ok;
    }
};

}  // namespace

// A bridge that writes slowly (a pause after each table, polls that wait
// one second) hands out no part for many polls; the download waits as long
// as the bridge reports that the dump goes on.
TEST(BridgeParts, ASlowDumpIsWaitedForWhileItMakesProgress)
{
    // The stall limit is shorter than the dump and longer than any pause, and
    // leaves a loaded web server time to start the dump at all.
    SlowShop s(6,
        {{QStringLiteral("dump_table_pause_ms"), QStringLiteral("1500")},
            {QStringLiteral("part_wait_seconds"), QStringLiteral("1")}});
    s.request.PartStallSeconds = 6;
    ASSERT_TRUE(s.run()) << s.error.toStdString();
    const QByteArray dump = fileOf(s.consumer.FileName());
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(dump.contains(QStringLiteral("row of t%1").arg(i).toUtf8())) << i;
    QFile::remove(s.consumer.FileName());
}

// A dump that stops making progress (a table it cannot read for a lock)
// ends the download with a clear error once the stall lasts, not at the
// first poll and not never.
TEST(BridgeParts, AStalledDumpEndsTheDownload)
{
    SlowShop s(2, {{QStringLiteral("part_wait_seconds"), QStringLiteral("1")}});
    s.request.PartStallSeconds = 4;
    tb::test::RawConnection locker(s.shop.name());
    locker.exec(QStringLiteral("LOCK TABLES t1 WRITE"));
    QElapsedTimer t;
    t.start();
    const bool ok = s.run();
    const qint64 took = t.elapsed();
    locker.exec(QStringLiteral("UNLOCK TABLES"));
    EXPECT_FALSE(ok);
    EXPECT_TRUE(s.error.contains(QLatin1String("no progress"))) << s.error.toStdString();
    EXPECT_GE(took, 4000);
    EXPECT_LT(took, 30000);
    EXPECT_TRUE(s.file.isEmpty());
}

namespace {

// Refuses the first file it is given, as a restore that fails does.
class TRefusingConsumer : public TPhpFileRetrive {
protected:
    void Init() override { }
    void FileProcess(const QString&) override { StopError(); }
    void Finalize() override { }
};

}  // namespace

// However the client ends a download before the dump is whole, the bridge
// stops the dump (it would go on after the client is gone) and removes its
// files at once, whatever it still keeps of them: a part the consumer
// refuses, a generation request that times out, the user's cancel, and a
// one-file dump whose fragments cannot be fetched.
TEST(BridgeDownloadAbort, TheBridgeStopsTheDumpAndRemovesItsFiles)
{
    struct Case {
        const char* what;
        const char* revision;  // 7.59: in parts while the bridge dumps
        const char* pauseMs;  // after each table: 10 tables make a long dump
        std::function<void(SlowShop&)> breakIt;
        bool dumpRuns;  // the bridge still dumps when the client gives up
    };
    TRefusingConsumer refusing;
    CancelAfter cancel;
    const Case cases[] = {
        {"a part the consumer refuses", "7.59", "2000",
            [&](SlowShop& s) { s.request.Consumer = &refusing; }, true},
        {"the generation request times out", "7.50", "2000",
            [](SlowShop& s) { s.client.HttpOptions().TimeoutSeconds = 2; }, true},
        {"the user cancels", "7.59", "2000",
            [&](SlowShop& s) {
                cancel.timer.start();
                s.request.Progress = &cancel;
            },
            true},
        {"fragments that cannot be fetched", "7.50", "0",
            [](SlowShop& s) {
                // A hash of no login the client knows: no fragment is sent.
                s.request.FragmentLinkTemplate.replace(
                    TBridgeUrlBase::GenerateBridgeHash(
                        s.env.login, s.env.password, TTbAuthHash::MD5),
                    QStringLiteral("0123456789abcdef0123456789abcdef"));
            },
            false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlowShop s(10,
            {{QStringLiteral("dump_table_pause_ms"), QString::fromLatin1(c.pauseMs)},
                {QStringLiteral("part_wait_seconds"), QStringLiteral("1")}});
        // The first table fills a part of its own; the small package cuts
        // a one-file dump into several fragments.
        s.shop.exec(QStringLiteral("UPDATE t0 SET txt = REPEAT('x', 20000)"));
        s.request = tb::test::partsRequest(s.bridge->url(),
            TBridgeUrlBase::GenerateBridgeHash(s.env.login, s.env.password, TTbAuthHash::MD5),
            8192);
        s.request.Consumer = &s.consumer;
        s.request.TempDir = s.dir.path();
        s.request.PartPollIntervalSeconds = 1;
        s.request.FragmentRetryPauseMs = 10;
        s.client.RetrieveBridgeVersion(QString::fromLatin1(c.revision));
        const QString ended = s.bridge->tempDir() + QStringLiteral("/tb_test_ended");
        s.bridge->patch(QStringLiteral("        $out->remove_files();\n"),
            QStringLiteral(
                "        $out->remove_files();\n"
                "        file_put_contents($dir . '/tb_test_ended', $e->getMessage());\n"));
        c.breakIt(s);
        EXPECT_FALSE(s.run());
        if (!s.consumer.FileName().isEmpty())
            QFile::remove(s.consumer.FileName());
        // Well before the ten pauses are over.
        if (c.dumpRuns) {
            EXPECT_TRUE(tb::test::WaitUntil([&] { return QFile::exists(ended); }, 10000));
        }
        EXPECT_TRUE(s.bridge->dumpFiles().isEmpty())
            << s.bridge->dumpFiles().join(u' ').toStdString();
        EXPECT_FALSE(QFile::exists(s.bridge->tempDir() + QStringLiteral("/tb_generation.json")));
        EXPECT_TRUE(QDir(s.dir.path()).entryList(QDir::Files).isEmpty());
    }
}

}  // namespace tb
