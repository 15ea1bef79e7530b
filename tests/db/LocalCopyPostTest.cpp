// Posting the local copy's changes through the real bridge file (PHP's web
// server against the test server), and the connection checks.
#include "LocalCopySupport.h"
#include "db/BridgeCheckTexts.h"
#include "db/BridgeSessionKey.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

// Counts the posts (each upload starts the transfer display) and can press
// Cancel.
class Progress : public IBridgePostProgress, public IBridgeTransferProgress {
public:
    void StartRows(const QString&, qint64, qint64 maximum) override { rowsMax = maximum; }
    void SetRows(qint64 position) override { rows = position; }
    void SetCancelConfirmation(const QString& q) override { question = q; }
    bool CancelPressed() override { return cancel; }
    // One object serves both interfaces, so the upload calls land in the same place as the row
    // calls and a test has a single object to read.
    IBridgeTransferProgress* Upload() override { return this; }
    void Start(const QString&, qint64 total) override { uploads.append(total); }
    void Update(qint64, qint64) override { }

    // Each Start call adds one total, so the size of the list is the number of uploads, with
    // repeated sends counted again.
    QList<qint64> uploads;
    qint64 rows = 0, rowsMax = 0;
    QString question;
    bool cancel = false;
};

// The order of the members matters: the host is built from the local database's name and the
// controller from the host. They are destroyed in reverse, so the controller is gone before the
// databases are.
struct PostFixture {
    tb::test::BridgeEnv env = tb::test::bridgeEnv();
    tb::test::ScratchDatabase local{QStringLiteral("copy")};
    tb::test::ScratchDatabase shop{QStringLiteral("shop")};
    tb::test::LocalCopyHost host{tb::test::localCopyOptions(local.name())};
    TBridgeController controller{host};

    // The block size is in KiB. The primary key on the shop's table is what lets a test provoke a
    // duplicate entry.
    PostFixture(int blockSize = 512)
    {
        shop.exec(
            QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, txt TEXT) CHARACTER SET utf8mb4"));
        controller.InitializeClient(
            tb::test::bridgeSettings(env, blockSize), THTTPClientSettings());
    }
    QString insert(int id, const QString& text = QStringLiteral("x")) const
    {
        // The table is qualified with the shop's database, so the statement does not depend on the
        // default database of the session that runs it. The text goes between the quotes unescaped
        // and must not contain a plain apostrophe.
        return QStringLiteral("INSERT INTO `%1`.t VALUES (%2, '%3')")
            .arg(shop.name())
            .arg(id)
            .arg(text);
    }
    // This reads the table through the scratch database's own connection, so it shows what is
    // stored and not what the controller holds in memory.
    QList<QStringList> pending()
    {
        return local.connection().rows(
            QStringLiteral("SELECT batch_data_sql FROM tb_batch_data ORDER BY batch_data_id"));
    }
    QString lastWrite() const { return controller.LastPostBridgeDataDate(); }
};

}  // namespace

TEST(LocalCopyPost, ChangesReachTheShopAndLeaveTheTable)
{
    PostFixture f;
    // The apostrophe is the typographic one, which does not end the SQL string. The four-byte
    // symbol checks that utf8mb4 holds all the way to the shop.
    const QString text = QString::fromUtf8("Zoë’s café 𝄞");
    for (int id = 1; id <= 5; ++id)
        f.controller.AddSQL(f.insert(id, text));
    // Row 5 ends up as "changed" only if this runs after its INSERT. That leaves 5 - 1 = 4 rows
    // with the first text.
    f.controller.AddSQL(
        QStringLiteral("UPDATE `%1`.t SET txt = 'changed' WHERE id = 5").arg(f.shop.name()));
    Progress progress;
    ASSERT_TRUE(f.controller.PostBridgeData(&progress))
        << f.controller.LastResultStr().toStdString();
    EXPECT_EQ(
        f.shop.scalar(QStringLiteral("SELECT COUNT(*) FROM t WHERE txt = '%1'").arg(text)).toInt(),
        4);
    EXPECT_EQ(f.shop.scalar(QStringLiteral("SELECT txt FROM t WHERE id = 5")).toString(),
        QStringLiteral("changed"));
    EXPECT_TRUE(f.pending().isEmpty());
    EXPECT_FALSE(f.lastWrite().isEmpty());
    // Progress counts rows, not batches: five inserts and one update give 6, although they go out
    // in one upload.
    EXPECT_EQ(progress.rows, 6);
    EXPECT_EQ(progress.question, BridgeCheckText::TerminatePostDataToWeb);
    EXPECT_EQ(progress.uploads.size(), 1);  // one batch (the test post shows no progress)
}

// The shop already holds row 3, so ids 1 and 2 run, id 3 fails, and ids 4 and 5 are not run. With
// the empty row in front, the first statement sent is the second row of the table, and three rows
// have to be deleted for two statements run.
TEST(LocalCopyPost, AFailedStatementDeletesExactlyTheStatementsBeforeIt)
{
    // Rows whose text is empty sit in the batch but not in what is sent;
    // they must not shift which rows count as run.
    struct Case {
        const char* name;
        bool emptyRowFirst;
    } cases[] = {{"plain", false}, {"empty row in front", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PostFixture f;
        f.shop.exec(QStringLiteral("INSERT INTO t VALUES (3, 'there')"));
        // The table is made by hand here because the empty row must get a lower batch_data_id than
        // the rows AddSQL writes.
        if (c.emptyRowFirst)
            f.local.exec(
                QStringLiteral("CREATE TABLE tb_batch_data (batch_data_id int(11) NOT NULL "
                               "auto_increment, batch_data_sql longtext, PRIMARY KEY "
                               "(batch_data_id)) DEFAULT CHARSET = utf8mb4"));
        if (c.emptyRowFirst)
            f.local.exec(QStringLiteral(
                "INSERT INTO tb_batch_data (batch_data_sql) VALUES ('/*DELIMITER*/ ')"));
        for (int id = 1; id <= 5; ++id)
            f.controller.AddSQL(f.insert(id));  // the third collides with row 3
        EXPECT_FALSE(f.controller.PostBridgeData());
        EXPECT_TRUE(f.controller.LastResultStr().contains(QStringLiteral("Duplicate entry")))
            << f.controller.LastResultStr().toStdString();
        EXPECT_FALSE(f.controller.LastResultStr().startsWith(QStringLiteral("22")));
        // The failing statement stays, together with those after it. The same list is expected in
        // both cases, so the empty row has to go along with statements 1 and 2.
        EXPECT_EQ(f.pending(),
            (QList<QStringList>{{f.insert(3) + QLatin1Char(';')}, {f.insert(4) + QLatin1Char(';')},
                {f.insert(5) + QLatin1Char(';')}}));
        EXPECT_EQ(
            f.shop.scalar(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM t")).toString(),
            QStringLiteral("1,2,3"));
        // The date of the last write stays unset even though two statements did reach the shop.
        EXPECT_TRUE(f.lastWrite().isEmpty());
    }
}

TEST(LocalCopyPost, BatchesKeepToTheSizeLimit)
{
    PostFixture f(1);  // 1 KiB; the bridge is 7.59, so two thirds: 682 characters
    const QString filler(200, QLatin1Char('a'));
    for (int id = 1; id <= 6; ++id)
        f.controller.AddSQL(f.insert(id, filler));
    // This statement is longer than the whole limit, so it goes out alone instead of being
    // refused. Row 8 then gets a batch of its own and does not join an earlier one, which keeps
    // the order: (1,2), (3,4), (5,6), (7), (8).
    const QString huge(3000, QLatin1Char('b'));
    f.controller.AddSQL(f.insert(7, huge));
    f.controller.AddSQL(f.insert(8, filler));
    Progress progress;
    ASSERT_TRUE(f.controller.PostBridgeData(&progress))
        << f.controller.LastResultStr().toStdString();
    EXPECT_EQ(f.shop.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 8);
    // Two statements per batch (each ~250 characters
    // and a delimiter; a third would pass the limit), the oversized one
    // alone, and the last one.
    EXPECT_EQ(progress.uploads.size(), 3 + 1 + 1);
    EXPECT_TRUE(f.pending().isEmpty());
}

// BatchLimit multiplies the block size by 1024 and, in bridge mode from version 7.49 on, takes two
// thirds of that, rounded down: 512 * 1024 * 2 / 3 = 349525.
TEST(LocalCopyPost, BatchLimits)
{
    tb::test::LocalCopyHost host(tb::test::localCopyOptions(QStringLiteral("unused")));
    TBridgeController c(host);
    TBridgeSettings b;
    b.BlockSize = 512;
    c.InitializeClient(b, THTTPClientSettings());
    EXPECT_EQ(c.BatchLimit(TVersion(7, 48, 0, 0)), 512 * 1024);
    EXPECT_EQ(c.BatchLimit(TVersion(7, 5, 0, 0)), 512 * 1024);  // 7.5 is older than 7.49
    EXPECT_EQ(c.BatchLimit(TVersion(-1, 0, 0, 0)), 512 * 1024);  // not detected
    EXPECT_EQ(c.BatchLimit(TVersion(7, 49, 0, 0)), 512 * 1024 * 2 / 3);
    // In cloud mode the two thirds apply at 7.1 as well, although that is older than 7.49: 3 *
    // 1024 * 2 / 3 = 2048.
    TCloudSettings cloud;
    cloud.FBlockSize = 3;
    c.InitializeClient(cloud, THTTPClientSettings());
    EXPECT_EQ(c.BatchLimit(TVersion(7, 1, 0, 0)), 2048);
}

// The first two replies are answered by sending the batch again, up to three sends in all. The
// HTML page and "22|two", whose second part is not a number, leave open how much has run, so there
// the batch goes out once.
TEST(LocalCopyPost, RepliesThatConfirmNothingKeepEveryRow)
{
    // posts: how often the batch went out; a reply that may have come
    // after a part of the batch ran is never answered by sending it again.
    struct Case {
        const char* reply;
        const char* result;
        int posts;
    } cases[] = {
        {"21|Checksum mismatch", "Checksum mismatch", 3},
        {"5|odd", "The bridge answered with the unknown code 5 3 times: odd", 3},
        {"<html>Internal error</html>", "<html>Internal error</html>", 1},
        {"22|two", "Incorrect bridge response 1", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        tb::test::ScratchDatabase local(QStringLiteral("copy"));
        tb::test::LocalCopyHost host(tb::test::localCopyOptions(local.name()));
        TBridgeController controller(host);
        const QByteArray body(c.reply);
        tb::test::LoopbackPeer peer(tb::test::LoopbackPeer::Mode::Reply,
            "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                + body);
        TBridgeSettings s;
        s.BridgeURL = peer.url(QStringLiteral("/bridge.php"));
        s.Login = QStringLiteral("u");
        s.Password = QStringLiteral("p");
        controller.InitializeClient(s, THTTPClientSettings());
        controller.AddSQL(QStringLiteral("UPDATE a SET b = 1"));
        controller.AddSQL(QStringLiteral("UPDATE a SET b = 2"));
        Progress progress;
        EXPECT_FALSE(controller.PostBridgeData(&progress));
        EXPECT_EQ(controller.LastResultStr().trimmed(), QString::fromUtf8(c.result));
        EXPECT_EQ(progress.uploads.size(), c.posts);
        EXPECT_EQ(controller.BatchDataRecordsCount(), 2);
        EXPECT_TRUE(controller.LastPostBridgeDataDate().isEmpty());
    }
}

// An empty table makes the post return false with a text of its own. A cancel also returns false,
// and as it takes effect before the upload, the row stays pending and the shop stays empty.
TEST(LocalCopyPost, NothingToPostAndCancel)
{
    PostFixture f;
    EXPECT_FALSE(f.controller.PostBridgeData());
    EXPECT_EQ(f.controller.LastResultStr(), QStringLiteral("No data to post"));

    f.controller.AddSQL(f.insert(1));
    Progress progress;
    progress.cancel = true;
    EXPECT_FALSE(f.controller.PostBridgeData(&progress));
    EXPECT_EQ(f.controller.LastResultStr(), QStringLiteral("Operation canceled"));
    EXPECT_EQ(f.pending().size(), 1);
    EXPECT_EQ(f.shop.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0);
    EXPECT_TRUE(f.lastWrite().isEmpty());
}

TEST(LocalCopyPost, RowsOfOnlyEmptyTextsSendNoBatch)
{
    PostFixture f;
    // No AddSQL call has led to the table being created here, so the test asks for it before
    // inserting into it directly.
    f.controller.CreateBatchDataTable(false);
    f.local.exec(QStringLiteral(
        "INSERT INTO tb_batch_data (batch_data_sql) VALUES (''), ('/*DELIMITER*/')"));
    Progress progress;
    // The table has rows, so this is not the "No data to post" case. The post returns true without
    // an upload, sets the date of the last write and leaves both rows in place.
    EXPECT_TRUE(f.controller.PostBridgeData(&progress));
    EXPECT_TRUE(progress.uploads.isEmpty());
    EXPECT_EQ(f.pending().size(), 2);
    EXPECT_FALSE(f.lastWrite().isEmpty());
}

// One controller goes through four settings in turn: plain http, https, a wrong password and a
// missing bridge file. Each InitializeClient call replaces the settings before, so the later
// checks must not show results of the earlier ones.
TEST(BridgeChecks, BridgeModeTexts)
{
    const tb::test::BridgeEnv env = tb::test::bridgeEnv();
    tb::test::LocalCopyHost host(tb::test::localCopyOptions(QStringLiteral("unused")));
    TBridgeController c(host);
    c.InitializeClient(tb::test::bridgeSettings(env), THTTPClientSettings());
    ASSERT_TRUE(c.TestBridgeConnection(false, false)) << c.LastResultStr().toStdString();
    // BridgeVersion keeps the full revision string, while GetBridgeVersion below gives just the
    // number.
    EXPECT_EQ(c.BridgeVersion(), QStringLiteral("$Revision: 7.59 $"));
    EXPECT_EQ(c.LastResultStr(),
        QStringLiteral(
            "Bridge test is successful. Current PHP Bridge version: \"$Revision: 7.59 $\"\n")
            + BridgeCheckText::PlainHttpWarning);
    EXPECT_EQ(c.GetBridgeVersion(false, true), QStringLiteral("7.59"));
    ASSERT_TRUE(c.BridgeSelfTest());
    EXPECT_TRUE(c.LastResultStr().contains(QStringLiteral("PHP version: ")))
        << c.LastResultStr().toStdString();

    // Over https the check has nothing to warn of.
    TBridgeSettings secure = tb::test::bridgeSettings(env);
    secure.BridgeURL = env.httpsUrl;
    // The CA file is set for the https step and emptied again after it, so the remaining checks
    // run without it.
    c.SetCaFile(env.caFile);
    c.InitializeClient(secure, THTTPClientSettings());
    ASSERT_TRUE(c.TestBridgeConnection(false, false)) << c.LastResultStr().toStdString();
    EXPECT_EQ(c.LastResultStr(),
        QStringLiteral(
            "Bridge test is successful. Current PHP Bridge version: \"$Revision: 7.59 $\""));
    c.SetCaFile({});

    TBridgeSettings wrong = tb::test::bridgeSettings(env);
    wrong.Password = QStringLiteral("wrong");
    c.InitializeClient(wrong, THTTPClientSettings());
    EXPECT_FALSE(c.CheckBridgeConnection());
    EXPECT_TRUE(c.LastResultStr().startsWith(QStringLiteral("Bridge test failed. Error:\n")))
        << c.LastResultStr().toStdString();
    // After the failed login the version is empty, and the 7.59 found earlier is not carried over.
    EXPECT_EQ(c.GetBridgeVersion(false, false), QString());

    TBridgeSettings missing = tb::test::bridgeSettings(env);
    // The server answers but the file is not there. The user gets the same text as for an address
    // that cannot be resolved.
    missing.BridgeURL = env.serverRoot() + QStringLiteral("no-such-bridge.php");
    c.InitializeClient(missing, THTTPClientSettings());
    EXPECT_FALSE(c.CheckBridgeConnection());
    EXPECT_EQ(c.LastResultStr(), BridgeCheckText::UnableToResolveBridgeUrl);
}

// A bare "0" counts as success even with no version behind it. For "3\nquota exceeded" the line
// with the code is cut from the message, while a reply without a code, such as the nginx page, is
// quoted whole.
TEST(BridgeChecks, RepliesOfOtherServers)
{
    struct Case {
        const char* body;
        bool ok;
        const char* version;
        const char* text;
    } cases[] = {
        {"0", true, "", "Bridge test is successful. Current PHP Bridge version: \"\""},
        {"3\nquota exceeded", false, "", "Bridge test failed. Server response:\nquota exceeded"},
        {"Welcome to nginx!", false, "", "Bridge test failed. Server response:\nWelcome to nginx!"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.body);
        const QByteArray body(k.body);
        tb::test::LoopbackPeer peer(tb::test::LoopbackPeer::Mode::Reply,
            "HTTP/1.0 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n"
                + body);
        tb::test::LocalCopyHost host(tb::test::localCopyOptions(QStringLiteral("unused")));
        TBridgeController c(host);
        TBridgeSettings s;
        s.BridgeURL = peer.url(QStringLiteral("/bridge.php"));
        c.InitializeClient(s, THTTPClientSettings());
        EXPECT_EQ(c.CheckBridgeConnection(), k.ok);
        EXPECT_EQ(c.BridgeVersion(), QString::fromUtf8(k.version));
        // The loopback peer is a plain http:// address.
        EXPECT_EQ(c.LastResultStr(),
            QString::fromUtf8(k.text)
                + (k.ok ? QStringLiteral("\n") + BridgeCheckText::PlainHttpWarning : QString()));
    }
    // A 404 and the socket error below share one text about the address. Other errors, such as a
    // timeout, are quoted under the general heading.
    EXPECT_EQ(TBridgeController::GetBridgeErrorText(QStringLiteral("HTTP/1.1 404 Not Found")),
        BridgeCheckText::UnableToResolveBridgeUrl);
    EXPECT_EQ(TBridgeController::GetBridgeErrorText(QStringLiteral("Socket Error # 11004")),
        BridgeCheckText::UnableToResolveBridgeUrl);
    EXPECT_EQ(TBridgeController::GetBridgeErrorText(QStringLiteral("timed out")),
        QStringLiteral("Bridge test failed. Error:\ntimed out"));
    // Blanks in front and the case of the scheme do not matter, and an address without a scheme
    // counts as not needing TLS.
    struct Tls {
        const char* url;
        bool tls;
    } tls[] = {{"http://shop.example/b.php", false}, {"  HTTPS://shop.example/b.php", true},
        {"https://x", true}, {"shop.example", false}};
    for (const Tls& t : tls)
        EXPECT_EQ(TBridgeController::NeedsTls(QString::fromUtf8(t.url)), t.tls) << t.url;
}

// In cloud mode the version comes as the plain number, without the revision wrapping seen in
// bridge mode, and a successful test leaves a session key behind.
TEST(BridgeChecks, CloudModeTexts)
{
    const tb::test::BridgeEnv env = tb::test::bridgeEnv();
    tb::test::LocalCopyHost host(tb::test::localCopyOptions(QStringLiteral("unused")));
    TBridgeController c(host);
    c.InitializeClient(tb::test::cloudSettings(env), THTTPClientSettings());
    ASSERT_TRUE(c.TestBridgeConnection(false, false)) << c.LastResultStr().toStdString();
    EXPECT_EQ(c.BridgeVersion(), QStringLiteral("7.59"));
    EXPECT_FALSE(c.CloudSessionKey().isEmpty());
    EXPECT_EQ(c.LastResultStr(),
        QStringLiteral("Bridge connector test successful.\nCurrent version: \"7.59\"\n")
            + BridgeCheckText::PlainHttpWarning);

    TCloudSettings wrong = tb::test::cloudSettings(env);
    wrong.FPassword = QStringLiteral("wrong");
    c.InitializeClient(wrong, THTTPClientSettings());
    EXPECT_FALSE(c.CheckCloudConnection(false, false));
    EXPECT_TRUE(c.LastResultStr() == BridgeCheckText::CloudTestFailedError
        || c.LastResultStr().startsWith(QStringLiteral("Bridge connector response:\n")))
        << c.LastResultStr().toStdString();
    // The session key is reached through a free function and not through this controller, so
    // clearing it keeps a key from this test out of later ones in the same process.
    GetBridgeSessionKey().Clear();
}

}  // namespace tb
