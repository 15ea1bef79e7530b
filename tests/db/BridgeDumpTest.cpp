// SQL dumps made by the bridge file: inline and in fragments, restored into
// another database with the same rows.
#include "db/BridgeRequest.h"
#include "db/BridgeUrlBase.h"
#include "platform/curl/KqHTTP.h"

#include "support/BridgeTestEnv.h"
#include "support/PrivateBridge.h"
#include "support/TestServer.h"

#include <QtCore/QRandomGenerator>

#include <functional>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Member order matters here: env comes first because bridge and shop are built from its database
// name, and the destructor's body runs while shop is still connected. The tables go into the
// database that env names, so tests running side by side are kept apart by the prefix alone.
struct ShopTables {
    tb::test::BridgeEnv env = tb::test::bridgeEnv();
    // A bridge file of its own: a dump started by a test running at the
    // same time on the shared one would supersede this test's dump.
    tb::test::PrivateBridge bridge{env.database};
    // A 32-bit random number written as eight hexadecimal digits, padded with zeros: 0x1a2b gives
    // tbd00001a2b_. The fixed width keeps one prefix from being the beginning of another.
    QString prefix = QStringLiteral("tbd%1_").arg(
        QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
    tb::test::RawConnection shop{env.database};
    ShopTables()
    {
        shop.exec(QStringLiteral("CREATE TABLE `%1product` (id INT PRIMARY KEY, name VARCHAR(100), "
                                 "data BLOB, price DECIMAL(10,2) NULL) CHARACTER SET utf8mb4")
                      .arg(prefix));
        // Rows meant to trip a careless dump: umlauts, a quote, a backslash, binary data, empty
        // blobs and NULLs. Row 10 gets a blob of 18 bytes (10 % 7 = 3 repeats of six bytes) and a
        // NULL price; row 7 gets an empty blob and the price 8.75. The four backslashes are two in
        // the SQL text, which MySQL reads as one in its default mode.
        for (int i = 0; i < 120; ++i)
            shop.exec(
                QStringLiteral("INSERT INTO `%1product` VALUES (%2, 'Grüße %2 — O''Brien \\\\ €', "
                               "UNHEX(REPEAT('00FF27225C0A', %3)), %4)")
                    .arg(prefix)
                    .arg(i)
                    .arg(i % 7)
                    .arg(i % 5 == 0 ? QStringLiteral("NULL") : QString::number(i * 1.25)));
    }
    ~ShopTables()
    {
        // An exception that leaves a destructor ends the whole test program, so a failed DROP is
        // swallowed and at worst leaves a table behind under its random name.
        try {
            shop.exec(QStringLiteral("DROP TABLE IF EXISTS `%1product`").arg(prefix));
        } catch (...) {
        }
    }
    QString hash() const
    {
        return TBridgeUrlBase::GenerateBridgeHash(env.login, env.password, TTbAuthHash::MD5);
    }
    QString url(const QString& task) const
    {
        return GetBridgeUrlBase()
            .GenerateBridgeUrl(bridge.url(), false)
            .AddTaskParam(task)
            .GetUrl();
    }
};

// Sorting by id makes the result independent of the order in which rows are stored, and HEX turns
// the blob into plain text. IFNULL is needed because GROUP_CONCAT skips a row when one of its
// parts is NULL: without it every fifth row would drop out of the comparison unnoticed.
const QString kDigest = QStringLiteral("SELECT MD5(GROUP_CONCAT(id, '|', name, '|', HEX(data), "
                                       "'|', IFNULL(price, 'null') ORDER BY id)) "
                                       "FROM `%1product`");

}  // namespace

// Plays the client by hand: the generation request returns a header with the fragment count, total
// size and file name, each fragment is then fetched by its position, and the joined bytes are run
// as a script in a scratch database.
TEST(BridgeDump, FragmentedDumpRestoresTheSameRows)
{
    ShopTables t;
    TKqHTTP http;
    // The limit of 2048 bytes is far below what 120 rows need, which forces the fragmented form of
    // the reply. SmallDumpComesInline sends the same request with a large limit.
    const QString request = GetBridgeUrlBase()
                                .GenerateBridgeUrl(t.bridge.url(), false)
                                .AddTaskParam(QStringLiteral("get_sql"))
                                .AddParam(QStringLiteral("package_size"), QStringLiteral("2048"))
                                .AddHashParam(false, t.hash())
                                .AddRandomParam()
                                .AddParam(QStringLiteral("db_prefix"), t.prefix)
                                .GetUrl();
    const QString header = QString::fromUtf8(BridgeSend(http, request));
    const QStringList lines = header.split(QLatin1Char('\n'));
    // These checks are ASSERTs because the code below indexes into the lists; going on after a
    // short reply would read past their end.
    ASSERT_GE(lines.size(), 3) << header.toStdString();
    ASSERT_EQ(lines.at(0), QStringLiteral("0")) << header.toStdString();
    // The second line has the form 0|3|5000|utf8mb4: field 1 is the number of fragments (3) and
    // field 2 the size of the whole dump in bytes (5000).
    const QStringList info = lines.at(1).split(QLatin1Char('|'));
    ASSERT_EQ(info.size(), 4);
    const int count = info.at(1).toInt();
    const qint64 size = info.at(2).toLongLong();
    EXPECT_GT(count, 1);
    const QString name = lines.at(2).section(QLatin1Char('|'), 0, 0);

    QByteArray dump;
    // Positions count from zero, so the last fragment is count - 1. The pieces are appended as raw
    // bytes and not decoded one by one, which keeps a multi-byte character whole even if a cut
    // falls inside it.
    for (int position = 0; position < count; ++position) {
        const QString fragment =
            GetBridgeUrlBase()
                .GenerateBridgeUrl(t.bridge.url(), false)
                .AddTaskParam(QStringLiteral("get_sql_file"))
                .AddHashParam(false, t.hash())
                .AddParam(QStringLiteral("filename"), name)
                .AddParam(QStringLiteral("position"), QString::number(position))
                .AddParam(QStringLiteral("package_size"), QStringLiteral("2048"))
                .AddRandomParam()
                .GetUrl();
        dump += BridgeSend(http, fragment);
        // The header belongs to the latest reply on this http object, so it has to be read before
        // the next send.
        EXPECT_FALSE(http.ResponseHeader(QStringLiteral("Content-Length-Alternative")).isEmpty());
    }
    EXPECT_EQ(dump.size(), size);

    tb::test::ScratchDatabase copy(QStringLiteral("dump"));
    copy.connection().execScript(dump);
    // The restored table keeps its prefixed name, so the same query fits both databases.
    EXPECT_EQ(copy.scalar(kDigest.arg(t.prefix)), t.shop.scalar(kDigest.arg(t.prefix)));
    // Checked against a fixed number because equal digests alone would also come from two empty
    // tables.
    EXPECT_EQ(
        copy.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1product`").arg(t.prefix)).toInt(), 120);

    // Progress reports the end; only names the bridge made are served.
    const QString progress = GetBridgeUrlBase()
                                 .GenerateBridgeUrl(t.bridge.url(), false)
                                 .AddTaskParam(QStringLiteral("get_sql_progress"))
                                 .AddHashParam(false, t.hash())
                                 .AddRandomParam()
                                 .GetUrl();
    EXPECT_TRUE(QString::fromUtf8(BridgeSend(http, progress)).startsWith(QStringLiteral("1|{")));
    // The three names differ in kind: a path that leaves the folder, a name shaped like a dump
    // that this test was never given, and a tb_ name that is no dump.
    for (const QString& bad :
        {QStringLiteral("../config.php"), QStringLiteral("tb_dump_0000000000000000.sql"),
            QStringLiteral("tb_session_keys.json")}) {
        const QString link = GetBridgeUrlBase()
                                 .GenerateBridgeUrl(t.bridge.url(), false)
                                 .AddTaskParam(QStringLiteral("get_sql_file"))
                                 .AddHashParam(false, t.hash())
                                 .AddParam(QStringLiteral("filename"), bad)
                                 .AddParam(QStringLiteral("position"), QStringLiteral("0"))
                                 .GetUrl();
        EXPECT_THROW(BridgeSend(http, link), EKqHttpProtocolError) << bad.toStdString();
    }
}

// With a limit of 4096 * 1024 = 4194304 bytes the dump fits into the reply itself, so there is no
// fragment to fetch.
TEST(BridgeDump, SmallDumpComesInline)
{
    ShopTables t;
    TKqHTTP http;
    const QString request =
        GetBridgeUrlBase()
            .GenerateBridgeUrl(t.bridge.url(), false)
            .AddTaskParam(QStringLiteral("get_sql"))
            .AddParam(QStringLiteral("package_size"), QString::number(4096 * 1024))
            .AddHashParam(false, t.hash())
            .AddRandomParam()
            .AddParam(QStringLiteral("db_prefix"), t.prefix)
            .GetUrl();
    const QByteArray reply = BridgeSend(http, request);
    // The first 0 is the status; the second line has no | fields, which marks inline content, and
    // its 0 means uncompressed. The script starts right after these four bytes, hence mid(4)
    // below.
    ASSERT_TRUE(reply.startsWith("0\n0\n")) << reply.left(200).toStdString();
    tb::test::ScratchDatabase copy(QStringLiteral("dump"));
    copy.connection().execScript(reply.mid(4));
    EXPECT_EQ(copy.scalar(kDigest.arg(t.prefix)), t.shop.scalar(kDigest.arg(t.prefix)));
    // Without authentication nothing is dumped.
    const QString anonymous = GetBridgeUrlBase()
                                  .GenerateBridgeUrl(t.bridge.url(), false)
                                  .AddTaskParam(QStringLiteral("get_sql"))
                                  .AddRandomParam()
                                  .GetUrl();
    EXPECT_THROW(BridgeSend(http, anonymous), EKqHttpProtocolError);
}

namespace {

// A bridge file of its own on a small shop, so that the files it leaves in
// its temporary folder can be looked at.
struct OwnBridge {
    tb::test::BridgeEnv env = tb::test::bridgeEnv();
    tb::test::ScratchDatabase shop{QStringLiteral("own")};
    // Held by pointer because it can be made only in the constructor's body, once the tables exist
    // and the settings are merged. Being declared after shop, it is destroyed before the database
    // it works on.
    std::unique_ptr<tb::test::PrivateBridge> bridge;
    TKqHTTP http;
    explicit OwnBridge(const QMap<QString, QString>& settings = {})
    {
        shop.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, txt VARCHAR(200))"));
        // 60 rows of 150 characters are 9000 bytes of text alone, more than four packages of 2048
        // bytes, so a dump with that package size is cut into several fragments.
        for (int i = 0; i < 60; ++i)
            shop.exec(QStringLiteral("INSERT INTO t VALUES (%1, REPEAT('x', 150))").arg(i));
        QMap<QString, QString> all = settings;
        // insert replaces an entry with the same key, so a caller's own dump_program would not
        // survive this line.
        all.insert(QStringLiteral("dump_program"), QStringLiteral("''"));
        bridge = std::make_unique<tb::test::PrivateBridge>(shop.name(), all);
    }
    // Returns the builder and not a finished address, so each test can add its own parameters
    // before calling GetUrl.
    TBridgeUrlBase link(const QString& task) const
    {
        return GetBridgeUrlBase()
            .GenerateBridgeUrl(bridge->url(), false)
            .AddTaskParam(task)
            .AddHashParam(false,
                TBridgeUrlBase::GenerateBridgeHash(env.login, env.password, TTbAuthHash::MD5));
    }
    QString fragment(const QString& name, int position)
    {
        return link(QStringLiteral("get_sql_file"))
            .AddParam(QStringLiteral("filename"), name)
            .AddParam(QStringLiteral("position"), QString::number(position))
            .AddParam(QStringLiteral("package_size"), QStringLiteral("2048"))
            .AddRandomParam()
            .GetUrl();
    }
};

}  // namespace

// A reply that broke on the way is fetched again: the file stays on the
// bridge until the client says it has it, and is gone after that.
TEST(BridgeDump, AFileStaysUntilTheClientReleasesIt)
{
    OwnBridge b;
    const QString header = QString::fromUtf8(BridgeSend(b.http,
        b.link(QStringLiteral("get_sql"))
            .AddParam(QStringLiteral("package_size"), QStringLiteral("2048"))
            .AddRandomParam()
            .GetUrl()));
    const QStringList lines = header.split(QLatin1Char('\n'));
    ASSERT_GE(lines.size(), 3) << header.toStdString();
    const int count = lines.at(1).section(QLatin1Char('|'), 1, 1).toInt();
    // With a single fragment, fetching the last one again would not show that the file outlives a
    // complete download.
    ASSERT_GT(count, 1) << header.toStdString();
    const QString name = lines.at(2).section(QLatin1Char('|'), 0, 0);
    QByteArray last;
    // Each pass overwrites last, so after the loop it holds the fragment at count - 1, the one
    // fetched again below.
    for (int position = 0; position < count; ++position)
        last = BridgeSend(b.http, b.fragment(name, position));
    // The last fragment again, as after a short read.
    QByteArray again;
    EXPECT_NO_THROW(again = BridgeSend(b.http, b.fragment(name, count - 1)));
    EXPECT_EQ(again, last);
    EXPECT_EQ(b.bridge->dumpFiles(), QStringList{name});

    // The position is present only because fragment() adds it; with release=1 the reply is a bare
    // 0 and not the fragment's bytes.
    EXPECT_EQ(
        BridgeSend(b.http, b.fragment(name, 0) + QStringLiteral("&release=1")), QByteArray("0"));
    EXPECT_TRUE(b.bridge->dumpFiles().isEmpty()) << b.bridge->dumpFiles().join(u' ').toStdString();
    EXPECT_THROW(BridgeSend(b.http, b.fragment(name, 0)), EKqHttpProtocolError);
    // Only names the bridge makes are released.
    QFile config(b.bridge->tempDir() + QStringLiteral("/tb_session_keys.json"));
    // The file has to exist, or the refusal below could simply mean that there was nothing to
    // release.
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.close();
    EXPECT_THROW(
        BridgeSend(b.http,
            b.fragment(QStringLiteral("tb_session_keys.json"), 0) + QStringLiteral("&release=1")),
        EKqHttpProtocolError);
    EXPECT_TRUE(config.exists());
}

// A restart of the generation request goes on with the dump that runs; when
// there is none, it says so and starts nothing.
TEST(BridgeDump, ContinuingWithoutARunningDumpStartsNone)
{
    OwnBridge b;
    // Both switches are appended as text to the finished address, after the builder has written
    // its parameters.
    const auto get = [&](bool continuing) {
        TBridgeUrlBase l = b.link(QStringLiteral("get_sql"));
        l.AddParam(QStringLiteral("package_size"), QStringLiteral("2048")).AddRandomParam();
        QString url = l.GetUrl() + QStringLiteral("&get_dump_parts=1");
        if (continuing)
            url += QStringLiteral("&only_continue=1");
        return BridgeSend(b.http, url);
    };
    // Has to come before any other generation request, while this private bridge has no dump yet.
    const QByteArray refused = get(true);
    EXPECT_TRUE(refused.startsWith("1\n")) << refused.toStdString();
    EXPECT_TRUE(refused.contains("no dump to continue")) << refused.toStdString();
    EXPECT_TRUE(b.bridge->dumpFiles().isEmpty()) << b.bridge->dumpFiles().join(u' ').toStdString();
    const QByteArray none = BridgeSend(
        b.http, b.link(QStringLiteral("get_sql_file_part_info")).AddRandomParam().GetUrl());
    EXPECT_EQ(none, QByteArray("1\nNo dump is being generated"));

    // A dump that is there (its parts not yet fetched) is continued.
    ASSERT_EQ(get(false), QByteArray("0\n"));
    EXPECT_EQ(get(true), QByteArray("0\n"));
    const QByteArray part = BridgeSend(
        b.http, b.link(QStringLiteral("get_sql_file_part_info")).AddRandomParam().GetUrl());
    EXPECT_TRUE(part.startsWith("0\n") && part.contains("_p0.sql")) << part.toStdString();
}

// A dump that fails keeps its error for every poll, however often and late
// the client asks (a poll whose reply was lost is asked again), and for a
// restart of the generation request; the client's cancel acknowledges it,
// and a new dump takes its place.
TEST(BridgeDump, AFailedDumpAnswersEveryPollWithItsOwnErrorUntilAcknowledged)
{
    OwnBridge b;
    // MySQL accepts a merge table over a table that does not exist and fails only when it is
    // opened, so the dump breaks on it while the setup succeeds.
    b.shop.exec(
        QStringLiteral("CREATE TABLE zz_broken (id INT) ENGINE=MRG_MyISAM UNION=(zz_missing)"));
    const auto get = [&](const QString& extra) {
        TBridgeUrlBase l = b.link(QStringLiteral("get_sql"));
        l.AddParam(QStringLiteral("package_size"), QStringLiteral("2048")).AddRandomParam();
        return BridgeSend(b.http, l.GetUrl() + QStringLiteral("&get_dump_parts=1") + extra);
    };
    const auto poll = [&] {
        return BridgeSend(
            b.http, b.link(QStringLiteral("get_sql_file_part_info")).AddRandomParam().GetUrl());
    };
    const auto cancel = [&] {
        BridgeSend(b.http, b.link(QStringLiteral("get_sql_cancel")).AddRandomParam().GetUrl());
    };
    // Kept whole, since every later answer is compared with it byte for byte and not just searched
    // for the table name.
    const QByteArray failed = get({});
    ASSERT_TRUE(failed.startsWith("1\n") && failed.contains("zz_broken")) << failed.toStdString();

    struct Ask {
        const char* what;
        std::function<QByteArray()> send;
    };
    // The repeated polls show that reading the error does not use it up, and the restart between
    // them shows that only_continue=1 does not clear it either.
    const QList<Ask> asks{{"first poll", poll}, {"the poll again", poll},
        {"restarted generation", [&] { return get(QStringLiteral("&only_continue=1")); }},
        {"a late poll", poll}};
    for (const Ask& ask : asks)
        EXPECT_EQ(ask.send(), failed) << ask.what;
    EXPECT_TRUE(b.bridge->dumpFiles().isEmpty()) << b.bridge->dumpFiles().join(u' ').toStdString();

    cancel();
    EXPECT_EQ(poll(), QByteArray("1\nNo dump is being generated"));

    // A kept error gives way to the next dump.
    ASSERT_EQ(get({}), failed);
    ASSERT_EQ(poll(), failed);
    b.shop.exec(QStringLiteral("DROP TABLE zz_broken"));
    ASSERT_EQ(get({}), QByteArray("0\n"));
    const QByteArray part = poll();
    EXPECT_TRUE(part.startsWith("0\n") && part.contains("_p0.sql")) << part.toStdString();
    cancel();
}

// A client that names its dump (dump_tag) cancels that dump alone: another
// client's cancel leaves it running, its own stops it and removes its
// files, and a cancel that arrives before its generation request keeps the
// dump from starting at all.
TEST(BridgeDump, ATaggedCancelStopsItsOwnDumpOnly)
{
    OwnBridge b;
    // The tag is one letter repeated 32 times, so tagged(task, 'a') and tagged(task, 'b') name two
    // different dumps.
    const auto tagged = [&](const QString& task, char tag) {
        return b.link(task).AddRandomParam().GetUrl() + QStringLiteral("&dump_tag=")
            + QString(32, QLatin1Char(tag));
    };
    const auto get = [&](char tag) {
        return BridgeSend(
            b.http, tagged(QStringLiteral("get_sql"), tag) + QStringLiteral("&get_dump_parts=1"));
    };
    const auto cancel = [&](char tag) {
        BridgeSend(b.http, tagged(QStringLiteral("get_sql_cancel"), tag));
    };
    // Polls carry no tag, so they show whatever dump the bridge holds, whoever began it.
    const auto poll = [&] {
        return BridgeSend(
            b.http, b.link(QStringLiteral("get_sql_file_part_info")).AddRandomParam().GetUrl());
    };
    // Sent before any dump exists; the bridge has to remember the tag for the generation request
    // that follows.
    cancel('a');
    EXPECT_EQ(get('a'), QByteArray("1\nOperation aborted by the client"));
    EXPECT_TRUE(b.bridge->dumpFiles().isEmpty()) << b.bridge->dumpFiles().join(u' ').toStdString();

    ASSERT_EQ(get('b'), QByteArray("0\n"));
    // Without files at this point, the empty folder after the last cancel would prove nothing.
    ASSERT_FALSE(b.bridge->dumpFiles().isEmpty());
    // No dump was started under this tag, so the one tagged b must still hand out its first part.
    cancel('c');
    const QByteArray part = poll();
    EXPECT_TRUE(part.startsWith("0\n") && part.contains("_p0.sql")) << part.toStdString();
    cancel('b');
    EXPECT_EQ(poll(), QByteArray("1\nNo dump is being generated"));
    EXPECT_TRUE(b.bridge->dumpFiles().isEmpty()) << b.bridge->dumpFiles().join(u' ').toStdString();
}

}  // namespace tb
