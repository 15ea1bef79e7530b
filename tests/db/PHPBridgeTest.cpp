// The bridge client against the real bridge file, its cloud mode, the TLS
// front and the proxy.
#include "db/PHPBridge.h"
#include "db/BridgeProfile.h"
#include "db/BridgeSessionKey.h"
#include "platform/curl/InternetUtils.h"

#include "support/BridgeTestEnv.h"
#include "support/TestServer.h"
#include "support/WaitUntil.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tb {

namespace {

// Stands in for the settings manager: named profiles, one of them current;
// counts how often a session key was stored (each renewal stores one).
class Profiles : public IBridgeProfiles {
public:
    // The copy is made under the lock, so a caller keeps its values when another thread changes
    // the profile later. With no current profile yet, QHash::value gives a default-made profile
    // rather than an error.
    TBridgeProfile Current() override
    {
        QMutexLocker l(&lock_);
        return profiles_.value(current_);
    }
    // Unlike Current, this tells an unknown name apart from a profile with empty fields: the
    // unknown one gives nullopt.
    std::optional<TBridgeProfile> ByName(const QString& name) override
    {
        QMutexLocker l(&lock_);
        if (!profiles_.contains(name))
            return std::nullopt;
        return profiles_.value(name);
    }
    // The counter goes up even when the key equals the one already held, so a test sees a needless
    // store too. An unknown name gets a new profile here whose Name field stays empty, so tests
    // add the profile first.
    void StoreCloudSessionKey(const QString& name, const QString& key) override
    {
        QMutexLocker l(&lock_);
        profiles_[name].CloudSessionKey = key;
        ++stores_;
    }
    // Replaces a profile of the same name as a whole, its session key included. By default the
    // added profile also becomes the current one; tests use this to switch from the bridge form to
    // the cloud form.
    void Add(const TBridgeProfile& p, bool current = true)
    {
        QMutexLocker l(&lock_);
        profiles_.insert(p.Name, p);
        if (current)
            current_ = p.Name;
    }
    int stores() const
    {
        QMutexLocker l(&lock_);
        return stores_;
    }

private:
    // Guards the three fields below; mutable because the const stores() has to take it as well.
    mutable QMutex lock_;
    QHash<QString, TBridgeProfile> profiles_;
    QString current_;
    int stores_ = 0;
};

// Sets up the process-wide state the client reads: the profiles are installed on construction and
// taken out again on destruction. Each test makes one first and then adds its profiles, since the
// new object holds none.
struct Fixture {
    tb::test::BridgeEnv env = tb::test::bridgeEnv();
    std::shared_ptr<Profiles> profiles = std::make_shared<Profiles>();
    Fixture() { SetBridgeProfiles(profiles); }
    // The profiles, the key cache and the clock outlive a test, so they are reset here for the
    // next one. A test clock refers to a local variable of its test and must not stay installed. A
    // renewal set with SetRenewal is not reset here; the test that sets one has to remove it.
    ~Fixture()
    {
        SetBridgeProfiles(nullptr);
        GetBridgeSessionKey().Clear();
        GetBridgeSessionKey().SetClock({});
    }
    // The login data are the same as in cloud(), but the hash method differs, so the tests cover
    // SHA256 here and MD5 there.
    TBridgeProfile bridge(const QString& name = QStringLiteral("shop")) const
    {
        TBridgeProfile p;
        p.Name = name;
        p.BridgeAddress = env.url;
        p.BridgeLogin = env.login;
        p.BridgePassword = env.password;
        p.BridgeAuthHash = QStringLiteral("SHA256");
        p.BridgeConnectionTimeout = 20;
        return p;
    }
    TBridgeProfile cloud(const QString& name = QStringLiteral("cloud")) const
    {
        TBridgeProfile p;
        p.Name = name;
        p.IsCloud = true;
        p.CloudHost = env.cloudUrl;
        p.CloudUser = env.login;
        p.CloudPassword = env.password;
        p.CloudAuthHash = QStringLiteral("MD5");
        p.BridgeConnectionTimeout = 20;
        return p;
    }
    // The link holds no login hash; the tests hand that to PostDataToBridge separately. It already
    // has a query part, so a further parameter can be appended with an ampersand.
    QString putSqlLink(const QString& base) const
    {
        return GetBridgeUrlBase()
            .GenerateBridgeUrl(base, false)
            .AddTaskParam(QStringLiteral("put_sql"))
            .AddParam(QStringLiteral("random"), TBridgeUrlBase::TimeStampDigest())
            .GetUrl();
    }
};

// Holds characters of two, three and four bytes in UTF-8 (ë, ’ and 𝄞); the last is also a
// surrogate pair in a QString. The apostrophe is the typographic one, so the text fits between SQL
// quotes without escaping.
const QString kBridgeText = QString::fromUtf8("Zoë’s café — 𝄞 ½");

// The PHP web server's access log once it holds the marker (its lines are
// written when a request ends, a moment after the reply).
QByteArray accessLogWith(const QByteArray& marker)
{
    const QString path = qEnvironmentVariable("TB_TEST_BRIDGE_ACCESS_LOG");
    // An exception fails the test. Returning an empty log instead would let a search for secrets
    // find nothing and look like a success.
    if (path.isEmpty())
        throw std::runtime_error("TB_TEST_BRIDGE_ACCESS_LOG is not set");
    QByteArray log;
    // The whole file is read again at each try, as the server goes on appending to it. The outcome
    // of the wait is not reported: the caller gets what was read last and has to check for the
    // marker itself.
    test::WaitUntil([&] {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            log = f.readAll();
        return log.contains(marker);
    });
    return log;
}

}  // namespace

TEST(BridgeVersion, ReadersOfVersionTexts)
{
    // Text around the number is skipped, and a missing minor part counts as 0, so "12" gives 12.0.
    // A minor part that is no plain number, as in "7.5.1", gives -1 there, and a text without a
    // number gives -1 as the major part, which keeps it apart from a version 0.
    struct Case {
        const char* text;
        TVersion version;
    } cases[] = {
        {"$Revision: 7.59 $", {7, 59, 0, 0}},
        {"version 7.49 beta", {7, 49, 0, 0}},
        {"7.5.1", {7, -1, 0, 0}},
        {"12", {12, 0, 0, 0}},
        {"", {-1, 0, 0, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TGetPostPhp::BridgeVersionFromText(QString::fromUtf8(c.text)), c.version)
            << c.text;
    // Blanks, dollar signs and the label go; the bare number stays as text.
    EXPECT_EQ(TGetPostPhp::NormalizeBridgeVersion(QStringLiteral(" $Revision: 7.49 $ ")),
        QStringLiteral("7.49"));

    // The client remembers the version, and that decides whether its posts are framed. Minor parts
    // count as whole numbers: 7.5 is older than 7.49 because 5 is less than 49, so the first does
    // not frame and the second does.
    TGetPostPhp client;
    client.RetrieveBridgeVersion(QStringLiteral("$Revision: 7.5 $"));
    EXPECT_EQ(client.BridgeVersion(), TVersion(7, 5, 0, 0));
    EXPECT_FALSE(client.FramesPosts());
    client.RetrieveBridgeVersion(QStringLiteral("  "));  // ignored
    EXPECT_EQ(client.BridgeVersion(), TVersion(7, 5, 0, 0));
    client.RetrieveBridgeVersion(QStringLiteral("$Revision: 7.49 $"));
    EXPECT_TRUE(client.FramesPosts());
}

TEST(BridgeVersion, CloudJsonReplies)
{
    auto v = TGetPostPhp::ParseBridgeVersion(
        QStringLiteral("{\"response_code\":20,\"revision\":12,\"module_version\":\"7.60\"}"));
    EXPECT_EQ(v.FResponseCode, 20);  // session_key missing: logged, the rest kept
    EXPECT_EQ(v.FRevision, 12);
    EXPECT_EQ(v.FModuleVersion, QStringLiteral("7.60"));
    EXPECT_TRUE(v.FSessionKey.isEmpty());
    // A refusal brings a message in place of the version fields; the code and the message are both
    // kept for the caller.
    v = TGetPostPhp::ParseBridgeVersion(
        QStringLiteral("{\"response_code\":26,\"message\":\"expired\"}"));
    EXPECT_EQ(v.FResponseCode, 26);
    EXPECT_EQ(v.FErrorMessage, QStringLiteral("expired"));
    // The plain form's reply is no JSON, and an array is JSON but no object. Both give an empty
    // result instead of an exception.
    EXPECT_TRUE(TGetPostPhp::ParseBridgeVersion(QStringLiteral("0\n7.59")).IsEmpty());
    EXPECT_TRUE(TGetPostPhp::ParseBridgeVersion(QStringLiteral("[20]")).IsEmpty());
}

TEST(BridgeClient, VersionQueryOfBothForms)
{
    Fixture f;
    f.profiles->Add(f.bridge());
    TGetPostPhp client;
    TVersion version;
    // This overload is given no address or login, so the profile must have been added before.
    ASSERT_TRUE(client.GetPHPBridgeVersion(version));
    EXPECT_EQ(version, TVersion(7, 59, 0, 0));

    QString text, error;
    QStringList lines;
    // The longer overload takes address and login as arguments, so a wrong password can be tried
    // without changing the profile.
    EXPECT_FALSE(client.GetPHPBridgeVersion(f.env.url, f.env.login, QStringLiteral("wrong"), text,
        error, lines, version, {}, nullptr, false, TTbAuthHash::MD5));
    EXPECT_TRUE(error.contains(QStringLiteral("403"))) << error.toStdString();
    // An error text may be shown or logged, so the link's hash parameter must not appear in it.
    EXPECT_FALSE(error.contains(QStringLiteral("hash="))) << error.toStdString();

    // The cloud profile becomes the current one, and a new client is made after that to work in
    // the cloud form.
    f.profiles->Add(f.cloud());
    TGetPostPhp cloudClient;
    ASSERT_TRUE(cloudClient.IsCloud());
    ASSERT_TRUE(cloudClient.GetPHPBridgeVersion(version));
    EXPECT_EQ(version, TVersion(7, 59, 0, 0));
    // Asking for the version also brings a session key. It must end up both in the profile and in
    // the cache, or later requests could work with two different keys.
    const QString key = f.profiles->Current().CloudSessionKey;
    EXPECT_EQ(key.size(), 32);
    EXPECT_EQ(GetBridgeSessionKey().GetSessionKey(QStringLiteral("cloud")), key);
}

TEST(BridgeClient, SessionKeyIsCachedTenMinutesAndRenewedOnRefusal)
{
    Fixture f;
    f.profiles->Add(f.cloud());
    QDateTime now = QDateTime::currentDateTime();
    // The clock reads now by reference, so moving the variable is enough to let time pass without
    // waiting.
    GetBridgeSessionKey().SetClock([&] { return now; });
    const QString name = QStringLiteral("cloud");

    // No key yet: the first update asks the connector.
    const QString first = GetBridgeSessionKey().UpdateSessionKey(name);
    ASSERT_FALSE(first.isEmpty());
    EXPECT_EQ(f.profiles->ByName(name)->CloudSessionKey, first);
    // Counted after the first key is stored, so the checks below see just the later renewals.
    const int stores = f.profiles->stores();
    // Nine minutes are within the ten: the same key comes back and nothing is stored.
    now = now.addSecs(9 * 60);
    EXPECT_EQ(GetBridgeSessionKey().UpdateSessionKey(name), first);
    EXPECT_EQ(f.profiles->stores(), stores);
    // Nine and two make eleven minutes since the first key, past the ten, so one renewal with one
    // store is due.
    now = now.addSecs(2 * 60);
    const QString second = GetBridgeSessionKey().UpdateSessionKey(name);
    EXPECT_NE(second, first);
    EXPECT_EQ(f.profiles->stores(), stores + 1);

    // A request with a key the connector refuses (26) renews it once and
    // goes through with the new one.
    f.profiles->StoreCloudSessionKey(name, QStringLiteral("no-longer-valid"));
    TGetPostPhp client;
    // The link is built anew at each call, so the second call can take up the renewed key; a link
    // kept from the first call would repeat the refused one.
    const auto config = [&] {
        return client.DoGet(GetBridgeUrlBase()
                                .GenerateBridgeUrl(f.env.cloudUrl, true)
                                .AddTaskParam(QStringLiteral("get_config"))
                                .AddHashParam(QString())
                                .GetUrl());
    };
    TBridgeFullResponse response = config();
    // The refusal travels in the body of a successful HTTP reply, so the HTTP result alone does
    // not show it. DoGet hands it back as it came and leaves the renewal to its caller.
    ASSERT_TRUE(response.IsSuccessfulResponse()) << response.ToString().toStdString();
    ASSERT_EQ(TBridgeResponse::ParseFromString(response.FResponseStr, 22).FResponseCode, 26);
    ASSERT_TRUE(client.RenewBridgeConnectorSessionKey());
    response = config();
    EXPECT_TRUE(response.FResponseStr.startsWith(QStringLiteral("0\n")))
        << response.FResponseStr.toStdString();
    EXPECT_EQ(GetBridgeSessionKey().GetSessionKey(name), f.profiles->Current().CloudSessionKey);
}

TEST(BridgeClient, SessionKeyCacheRules)
{
    Fixture f;
    TBridgeProfile p = f.cloud();
    // The profile starts with a key while the cache is empty, which is what the first lookup below
    // relies on.
    p.CloudSessionKey = QStringLiteral("stored");
    f.profiles->Add(p);
    int renewals = 0;
    QString next = QStringLiteral("renewed");
    // Replaces the request to the connector by a local function. It reads next by reference, so
    // clearing that text later turns the same function into a failing renewal.
    GetBridgeSessionKey().SetRenewal([&](const QString&) {
        ++renewals;
        // A slow renewal: the second thread comes while the first one renews.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        return next;
    });
    const QString name = p.Name;
    // With nothing cached, the lookup falls back to the profile's key and does not renew it.
    EXPECT_EQ(GetBridgeSessionKey().GetSessionKey(name), QStringLiteral("stored"));
    // The stored key counts as expired: two threads at once renew once.
    QString a, b;
    std::thread t1([&] { a = GetBridgeSessionKey().UpdateSessionKey(name); });
    std::thread t2([&] { b = GetBridgeSessionKey().UpdateSessionKey(name); });
    // Both threads must have ended before a, b and renewals are read, as none of them is guarded.
    t1.join();
    t2.join();
    EXPECT_EQ(a, QStringLiteral("renewed"));
    EXPECT_EQ(b, QStringLiteral("renewed"));
    EXPECT_EQ(renewals, 1);
    // A failed renewal gives the empty text and keeps the old entry.
    QDateTime now = QDateTime::currentDateTime().addSecs(3600);
    // An hour ahead, the renewed key is past its ten minutes, so the next update has to try a
    // renewal.
    GetBridgeSessionKey().SetClock([&] { return now; });
    next.clear();
    EXPECT_TRUE(GetBridgeSessionKey().UpdateSessionKey(name).isEmpty());
    EXPECT_EQ(GetBridgeSessionKey().GetSessionKey(name), QStringLiteral("renewed"));
    // Putting a key into the cache starts its ten minutes afresh. The renewal would still give an
    // empty text here, so getting "cached" back shows that it was not needed.
    GetBridgeSessionKey().UpdateCachedSessionKey(name, QStringLiteral("cached"));
    EXPECT_EQ(GetBridgeSessionKey().UpdateSessionKey(name), QStringLiteral("cached"));
    // Without the cache entry the profile's key shows again. It is still "stored", because the
    // local renewal returned its text without writing it to the profile.
    GetBridgeSessionKey().ClearCachedSessionKey(name);
    EXPECT_EQ(GetBridgeSessionKey().GetSessionKey(name), QStringLiteral("stored"));
    // The key already stored changes neither the profile nor the cache.
    const int stores = f.profiles->stores();
    TGetPostPhp::UpdateSessionKey(QStringLiteral("stored"), name);
    EXPECT_EQ(f.profiles->stores(), stores);
    // The function refers to locals of this test and the fixture does not remove it, so it has to
    // go before they do.
    GetBridgeSessionKey().SetRenewal({});
}

TEST(BridgeClient, PostsArriveFramedAndPlain)
{
    Fixture f;
    f.profiles->Add(f.bridge());
    tb::test::ScratchDatabase db(QStringLiteral("post"));
    // The four-byte character of the text needs utf8mb4; MySQL's three-byte utf8 cannot hold it.
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, txt TEXT) CHARACTER SET utf8mb4"));
    const QString hash = TGetPostPhp::GetBridgeHash();
    // The empty version text is ignored, so the first client knows no version and posts plainly;
    // the second knows 7.59 and frames its post.
    for (const char* version : {"", "$Revision: 7.59 $"}) {
        TGetPostPhp client;
        client.RetrieveBridgeVersion(QString::fromLatin1(version));
        // The id follows the form of the post: 1 for plain, 2 for framed. If both clients used the
        // same form, the second insert would run into the primary key.
        const int id = client.FramesPosts() ? 2 : 1;
        QString reply;
        client.PostDataToBridge(QStringLiteral("INSERT INTO `%1`.t VALUES (%2, '%3');")
                                    .arg(db.name())
                                    .arg(id)
                                    .arg(kBridgeText),
            f.putSqlLink(f.env.url), hash, nullptr, reply);
        EXPECT_TRUE(client.PostSuccesfull());
        EXPECT_EQ(reply, QStringLiteral("0\r\n"));
        // Read straight from the database, past the bridge, so an error in encoding cannot be
        // undone by the same error on the way back.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT txt FROM t WHERE id = %1").arg(id)).toString(),
            kBridgeText);
    }
}

TEST(BridgeClient, FailedPostsRaiseWithTheirCode)
{
    Fixture f;
    f.profiles->Add(f.bridge());
    TGetPostPhp client;
    QString reply;
    try {
        client.PostDataToBridge(QStringLiteral("SELECT 1"), f.putSqlLink(f.env.url),
            TBridgeUrlBase::GenerateBridgeHash(
                f.env.login, QStringLiteral("wrong"), TTbAuthHash::MD5),
            nullptr, reply);
        // Reached just when nothing was thrown; without it a post that went through would pass the
        // test unnoticed.
        FAIL() << "a post with a wrong password went through";
    } catch (const ETbBridgeError& e) {
        // For a refusal by the web server the exception carries the HTTP status as its code.
        EXPECT_EQ(e.ErrorCode(), 403);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("login or password"))) << e.what();
    }
    EXPECT_FALSE(client.PostSuccesfull());
    // From here on no bridge checks the login, so any text will do for the hash.
    tb::test::LoopbackPeer reset(tb::test::LoopbackPeer::Mode::Reset);
    try {
        client.PostDataToBridge(
            QStringLiteral("SELECT 1"), reset.url(), QStringLiteral("h"), nullptr, reply);
        FAIL() << "a reset connection counted as a post";
    } catch (const ETbBridgeError& e) {
        // The connection broke before any HTTP status came, so the code is 0 and the socket
        // error's number stands in the message instead.
        EXPECT_EQ(e.ErrorCode(), 0);
        EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Socket Error # 10054"))) << e.what();
    }
    // An empty reply is no success.
    tb::test::LoopbackPeer empty(tb::test::LoopbackPeer::Mode::Reply,
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // The status is 200, yet a post counts as done only with a reply in the body, so this must
    // raise too.
    EXPECT_THROW(client.PostDataToBridge(
                     QStringLiteral("SELECT 1"), empty.url(), QStringLiteral("h"), nullptr, reply),
        ETbBridgeError);
    EXPECT_FALSE(client.PostSuccesfull());
}

TEST(BridgeClient, FailedTestPostFallsBackToHttp10)
{
    Fixture f;
    f.profiles->Add(f.bridge());
    tb::test::LoopbackPeer empty(tb::test::LoopbackPeer::Mode::Reply,
        "HTTP/1.1 200 OK\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    // One client is used throughout, because the HTTP version it falls back to is kept in the
    // object.
    TGetPostPhp client;
    client.PostTestData(f.putSqlLink(f.env.url), TGetPostPhp::GetBridgeHash());
    EXPECT_EQ(client.HTTPVersion(), TKqHttpVersion::Http1_1);  // the real bridge answers
    // The peer answers 200 with an empty body. PostTestData does not raise on this; it notes the
    // failure by going down to HTTP 1.0.
    client.PostTestData(empty.url(QStringLiteral("/b.php")), QStringLiteral("h"));
    EXPECT_EQ(client.HTTPVersion(), TKqHttpVersion::Http1_0);
    tb::test::LoopbackPeer peer(
        tb::test::LoopbackPeer::Mode::Reply, "HTTP/1.0 200 OK\r\nContent-Length: 1\r\n\r\n0");
    QString reply;
    client.PostDataToBridge(QStringLiteral("SELECT 2"), peer.url(QStringLiteral("/b.php")),
        QStringLiteral("h"), nullptr, reply);
    // The request line as the peer received it shows that the version is really used for sending,
    // not just reported.
    EXPECT_TRUE(peer.lastRequestHead().startsWith("POST /b.php HTTP/1.0"))
        << peer.lastRequestHead().toStdString();
    // The fallback belongs to the one client; a new one starts with 1.1 again.
    TGetPostPhp fresh;
    EXPECT_EQ(fresh.HTTPVersion(), TKqHttpVersion::Http1_1);
}

TEST(BridgeClient, CancelAbortsASlowPost)
{
    Fixture f;
    f.profiles->Add(f.bridge());
    TGetPostPhp client;
    // A cancel that comes before the worker runs is cleared when it starts
    // (a busy machine can take that long), so the canceller keeps pressing.
    std::atomic<bool> ended{false};
    // Started in the canceller's thread and read here after the join, so the two do not touch it
    // at the same time.
    QElapsedTimer sinceCancel;
    std::thread canceller([&] {
        // Gives the post time to get under way, so that a running request is cancelled.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        sinceCancel.start();
        while (!ended.load()) {
            client.Cancel();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    QString reply;
    EXPECT_THROW(client.PostDataToBridge(QStringLiteral("SELECT SLEEP(8)"), f.putSqlLink(f.env.url),
                     TGetPostPhp::GetBridgeHash(), nullptr, reply),
        ETbBridgeAbort);
    // Ends the canceller's loop; it must come before the join, which would otherwise wait forever.
    ended.store(true);
    canceller.join();
    // Left alone, the statement would end about 7.7 seconds after the first cancel (8 less the 0.3
    // of waiting). Less than 1.5 seconds therefore shows that the post was broken off.
    EXPECT_LT(sinceCancel.elapsed(), 1500);
    EXPECT_FALSE(client.PostSuccesfull());
    EXPECT_TRUE(client.CancelButtonPressed());
}

TEST(BridgeClient, HttpsProxyAndConnectionErrorTexts)
{
    Fixture f;
    f.profiles->Add(f.bridge());
    QString text, error;
    QStringList lines;
    TVersion version;
    {
        TGetPostPhp client;
        // The CA file is set on this client, so both queries of the block are made with it.
        client.SetCaFile(f.env.caFile);
        EXPECT_TRUE(client.GetPHPBridgeVersion(f.env.httpsUrl, f.env.login, f.env.password, text,
            error, lines, version, {}, nullptr, false, TTbAuthHash::MD5))
            << error.toStdString();
        // The port is still the one of the TLS front, but the host is now a numeric address. This
        // query has to fail and give a reason.
        const QString byAddress =
            QStringLiteral("https://127.0.0.1:%1/bridge.php").arg(f.env.httpsPort);
        EXPECT_FALSE(client.GetPHPBridgeVersion(byAddress, f.env.login, f.env.password, text, error,
            lines, version, {}, nullptr, false, TTbAuthHash::MD5));
        EXPECT_FALSE(error.isEmpty());
    }
    {
        // The proxy is handed over with the call, as a pointer to this local object; the other
        // queries pass a null pointer there.
        THTTPClientSettings settings;
        settings.Proxy.Using = true;
        settings.Proxy.Server = f.env.proxyHost;
        settings.Proxy.Port = f.env.proxyPort;
        settings.Proxy.Username = f.env.proxyUser;
        settings.Proxy.Password = f.env.proxyPassword;
        TGetPostPhp client;
        EXPECT_TRUE(client.GetPHPBridgeVersion(f.env.url, f.env.login, f.env.password, text, error,
            lines, version, {}, &settings, false, TTbAuthHash::SHA256))
            << error.toStdString();
    }
    TGetPostPhp client;
    // The top-level domain "invalid" is reserved and does not resolve. DoGet reports such failures
    // in its response and does not throw.
    const TBridgeFullResponse unresolvable =
        client.DoGet(QStringLiteral("http://no-such-host.invalid/b.php"));
    EXPECT_EQ(unresolvable.FErrorCode, 11004);
    EXPECT_EQ(unresolvable.GetErrorMessage(),
        QStringLiteral("Host-name resolution may have failed, you may try to enter your server's "
                       "ip address instead."));
    // The peer gets a port and gives it up at the end of the block, so a connection to that number
    // should be refused. A fixed number could belong to some running service.
    int closedPort = 0;
    {
        tb::test::LoopbackPeer probe(tb::test::LoopbackPeer::Mode::Reply);
        closedPort = probe.port();
    }
    const TBridgeFullResponse refused =
        client.DoGet(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort));
    EXPECT_EQ(refused.FErrorCode, 10061);
    EXPECT_EQ(refused.FErrorMessage, QStringLiteral("Connection refused."));
    tb::test::LoopbackPeer reset(tb::test::LoopbackPeer::Mode::Reset);
    const TBridgeFullResponse byReset = client.DoGet(reset.url());
    // DoGet gives the socket error's number as the code, where a failed post gives 0 and names the
    // number in its message.
    EXPECT_EQ(byReset.FErrorCode, 10054);
    EXPECT_EQ(byReset.FErrorMessage, QStringLiteral("Connection reset by peer."));
}

TEST(BridgeAuth, AccessLogHoldsNoSecretAfterASession)
{
    Fixture f;
    f.profiles->Add(f.bridge());
    // Every request of the session carries the marker, so the log shows it got them.
    const QString marker = QStringLiteral("session") + TBridgeUrlBase::RandomLetters(12);
    // Taken while the bridge profile is current; the cloud profile is added further down.
    const QString hash = TGetPostPhp::GetBridgeHash();
    // The same login in the other hash form. The requests below use both, so both count as secrets
    // to search for.
    const QString md5 =
        TBridgeUrlBase::GenerateBridgeHash(f.env.login, f.env.password, TTbAuthHash::MD5);
    TGetPostPhp client;
    TVersion version;
    ASSERT_TRUE(client.GetPHPBridgeVersion(version));
    QString reply;
    client.PostDataToBridge(QStringLiteral("SELECT 1"),
        f.putSqlLink(f.env.url) + QStringLiteral("&marker=") + marker, hash, nullptr, reply);
    EXPECT_EQ(reply, QStringLiteral("0\r\n"));
    // Read-only tasks: other tests share this bridge file.
    for (const char* task : {"get_sql_progress", "get_config", "get_version"}) {
        // Three tasks with two hashes each make six requests that carry the marker.
        for (const QString& value : {hash, md5}) {
            const TBridgeFullResponse r =
                client.DoGet(GetBridgeUrlBase()
                                 .GenerateBridgeUrl(f.env.url, false)
                                 .AddTaskParam(QString::fromLatin1(task))
                                 .AddHashParam(false, value)
                                 .AddParam(QStringLiteral("marker"), marker)
                                 .AddRandomParam()
                                 .GetUrl());
            EXPECT_TRUE(r.IsSuccessfulResponse()) << task << r.ToString().toStdString();
        }
    }
    f.profiles->Add(f.cloud());
    TGetPostPhp cloudClient;
    ASSERT_TRUE(cloudClient.GetPHPBridgeVersion(version));
    const QString key = f.profiles->Current().CloudSessionKey;
    // An empty text is contained in every log, so without a key the search below would mean
    // nothing.
    ASSERT_FALSE(key.isEmpty());
    const TBridgeFullResponse config =
        cloudClient.DoGet(GetBridgeUrlBase()
                              .GenerateBridgeUrl(f.env.cloudUrl, true)
                              .AddTaskParam(QStringLiteral("get_config"))
                              .AddHashParam(QString())
                              .AddParam(QStringLiteral("marker"), marker)
                              .GetUrl());
    EXPECT_TRUE(config.FResponseStr.startsWith(QStringLiteral("0\n")))
        << config.ToString().toStdString();

    // The marker is awaited as it was sent, and the log is lowered afterwards, so a secret written
    // with other letter case, as in hex digits or percent escapes, is found as well.
    const QByteArray log = accessLogWith(marker.toLatin1()).toLower();
    // One post, six reads and one cloud request make eight. Fewer would mean that the log lacks
    // part of the session and that finding no secret proves little.
    EXPECT_GE(log.count(marker.toLower().toLatin1()), 8);
    // The password is searched for in its URL-encoded form too, since a link would carry it that
    // way.
    for (const QString& secret : {hash, md5, key, f.env.password, UrlEncodeValue(f.env.password)})
        EXPECT_FALSE(log.contains(secret.toLower().toUtf8())) << secret.toStdString();
}

}  // namespace tb
