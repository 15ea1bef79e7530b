#include "platform/curl/KqHTTP.h"

#include "support/BridgeTestEnv.h"
#include "support/WaitUntil.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QUrl>

#include <gtest/gtest.h>

#include <thread>

namespace tb {

namespace {

QString selfTest(const QString& bridgeUrl)
{
    return bridgeUrl + QStringLiteral("?task=self_test");
}

TKqHttpSetup withCa(const tb::test::BridgeEnv& env)
{
    TKqHttpSetup s;
    s.CaFile = env.caFile;
    return s;
}

}  // namespace

TEST(KqHTTP, DefaultsOfANewClient)
{
    TKqHTTP http;
    EXPECT_EQ(http.Accept(), QStringLiteral("text/html, */*"));
    EXPECT_EQ(http.ReadTimeout(), 60000);
    EXPECT_EQ(http.ProtocolVersion(), TKqHttpVersion::Http1_1);
    EXPECT_TRUE(http.HandleRedirects());
    EXPECT_EQ(http.SSLVersion(), TKqTlsChoice::TLSv1_2);  // before any Setup
    EXPECT_EQ(http.UserAgent(), TKqHTTP::DefaultUserAgent());
}

TEST(KqHTTP, ProxyRules)
{
    TKqHTTP http;
    http.AssignProxy(
        {true, QStringLiteral("proxy.example"), 0, QStringLiteral("   "), QStringLiteral("pw")});
    EXPECT_EQ(http.Proxy().Port, 80);
    EXPECT_FALSE(http.ProxyBasicAuthentication());
    http.AssignProxy(
        {true, QStringLiteral("proxy.example"), 3128, QStringLiteral("me"), QStringLiteral("pw")});
    EXPECT_EQ(http.Proxy().Port, 3128);
    EXPECT_TRUE(http.ProxyBasicAuthentication());
    http.AssignProxy({false, QStringLiteral("other"), 1, QString(), QString()});
    EXPECT_TRUE(http.Proxy().Server.isEmpty());
    EXPECT_EQ(http.Proxy().Port, 0);
    EXPECT_FALSE(http.ProxyBasicAuthentication());
    EXPECT_EQ(http.Proxy().Username, QStringLiteral("me"));  // kept as it was
}

TEST(KqHTTP, HttpsWithTheTestCa)
{
    const auto env = tb::test::bridgeEnv();
    for (TKqTlsChoice tls : {TKqTlsChoice::Auto, TKqTlsChoice::TLSv1_2}) {
        TKqHTTP http;
        TKqHttpSetup setup = withCa(env);
        setup.SSLVersion = tls;
        http.Setup(&setup);
        EXPECT_TRUE(http.Get(selfTest(env.httpsUrl)).startsWith("PHP version: "));
    }
}

TEST(KqHTTP, HttpsRefusesUnknownCaAndWrongHostName)
{
    const auto env = tb::test::bridgeEnv();
    {
        TKqHTTP http;  // system roots only: the test CA is unknown
        try {
            http.Get(selfTest(env.httpsUrl));
            FAIL() << "a certificate of an unknown CA was accepted";
        } catch (const EKqSocketError&) {
            FAIL() << "a certificate failure must not read as a socket error";
        } catch (const EKqHttpError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("certificate"), Qt::CaseInsensitive))
                << e.what();
        }
    }
    {
        TKqHTTP http;
        const TKqHttpSetup setup = withCa(env);
        http.Setup(&setup);
        // The certificate names "localhost" only.
        const QString byAddress =
            QStringLiteral("https://127.0.0.1:%1/bridge.php?task=self_test").arg(env.httpsPort);
        try {
            http.Get(byAddress);
            FAIL() << "a certificate for another host name was accepted";
        } catch (const EKqHttpError& e) {
            EXPECT_TRUE(e.Message().contains(QStringLiteral("127.0.0.1"))
                || e.Message().contains(QStringLiteral("name"), Qt::CaseInsensitive))
                << e.what();
        }
    }
}

TEST(KqHTTP, ThroughTheProxyWithBasicAuthentication)
{
    const auto env = tb::test::bridgeEnv();
    TKqHttpSetup setup = withCa(env);
    setup.Proxy = {true, env.proxyHost, env.proxyPort, env.proxyUser, env.proxyPassword};
    {
        TKqHTTP http;
        http.Setup(&setup);
        EXPECT_TRUE(http.Get(selfTest(env.url)).startsWith("PHP version: "));
        // HTTPS goes through the proxy's tunnel.
        EXPECT_TRUE(http.Get(selfTest(env.httpsUrl)).startsWith("PHP version: "));
    }
    setup.Proxy.Password = QStringLiteral("wrong");
    TKqHTTP http;
    http.Setup(&setup);
    try {
        http.Get(selfTest(env.url));
        FAIL() << "the proxy let a wrong password through";
    } catch (const EKqHttpProtocolError& e) {
        // tinyproxy answers a failed Basic authentication with 401.
        EXPECT_TRUE(e.ErrorCode() == 407 || e.ErrorCode() == 401) << e.ErrorCode();
    }
}

TEST(KqHTTP, SocketErrorNumbers)
{
    const auto expectSocketError = [](const QString& url, int number) {
        TKqHTTP http;
        http.SetReadTimeout(10000);
        try {
            http.Get(url);
            ADD_FAILURE() << "no error for " << url.toStdString();
        } catch (const EKqSocketError& e) {
            EXPECT_EQ(e.ErrorCode(), number) << url.toStdString() << ": " << e.what();
            EXPECT_TRUE(e.Message().startsWith(QStringLiteral("Socket Error # %1").arg(number)));
        } catch (const std::exception& e) {
            ADD_FAILURE() << url.toStdString() << ": not a socket error: " << e.what();
        }
    };
    // A port nobody listens on: the peer closed again at once.
    int closedPort = 0;
    {
        tb::test::LoopbackPeer probe(tb::test::LoopbackPeer::Mode::Reply);
        closedPort = probe.port();
    }
    expectSocketError(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort), 10061);
    expectSocketError(QStringLiteral("http://no-such-host.invalid/"), 11004);
    tb::test::LoopbackPeer reset(tb::test::LoopbackPeer::Mode::Reset);
    expectSocketError(reset.url(), 10054);
}

TEST(KqHTTP, ProtocolErrorCarriesStatusAndBody)
{
    const auto env = tb::test::bridgeEnv();
    TKqHTTP http;
    try {
        http.Get(env.url + QStringLiteral("?task=get_version&hash=wrong"));
        FAIL() << "a wrong hash was accepted";
    } catch (const EKqHttpProtocolError& e) {
        EXPECT_EQ(e.ErrorCode(), 403);
        // The bridge takes only signed requests: code 30 and its text.
        EXPECT_TRUE(e.ErrorBody().startsWith("30|")) << e.ErrorBody().toStdString();
    }
}

TEST(KqHTTP, MultipartFieldsArriveUnchanged)
{
    tb::test::LoopbackPeer peer(tb::test::LoopbackPeer::Mode::Reply,
        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    TKqMultipartForm form;
    const QByteArray value = QByteArray("line 1\r\n--not a boundary\r\n\xC3\xA4");
    form.AddFormField(QStringLiteral("sql"), value, {}, QStringLiteral("utf-8"));
    const QByteArray body = form.Body();
    EXPECT_TRUE(body.contains("Content-Type: text/plain; charset=utf-8\r\n\r\n" + value + "\r\n"));
    EXPECT_FALSE(body.contains("Content-Transfer-Encoding"));
    TKqHTTP http;
    qint64 uploaded = 0;
    http.SetOnWork([&](const TKqTransferProgress& p) {
        uploaded = p.Uploaded;
        return true;
    });
    EXPECT_EQ(http.Post(peer.url(), form), QByteArray("ok"));
    EXPECT_EQ(uploaded, form.Size());
    EXPECT_TRUE(peer.lastRequestHead().contains("Content-Type: " + form.ContentType().toLatin1()));
}

TEST(KqHTTP, AbortEndsABlockedRequestQuickly)
{
    tb::test::LoopbackPeer silent(tb::test::LoopbackPeer::Mode::Silent);
    TKqHTTP http;
    std::thread canceller([&] {
        // Aborted once the request has reached the peer, which never answers.
        tb::test::WaitUntil([&] { return !silent.lastRequestHead().isEmpty(); });
        http.Abort();
    });
    QElapsedTimer timer;
    timer.start();
    EXPECT_THROW(http.Get(silent.url()), EKqHttpAborted);
    canceller.join();
    EXPECT_LT(timer.elapsed(), 1000);
}

TEST(KqHTTP, ReadTimeoutEndsASilentPeer)
{
    tb::test::LoopbackPeer silent(tb::test::LoopbackPeer::Mode::Silent);
    TKqHTTP http;
    http.SetReadTimeout(400);
    try {
        http.Get(silent.url());
        FAIL() << "a silent peer did not time out";
    } catch (const EKqHttpError& e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Read timed out."));
    }
}

TEST(KqHTTP, ProtocolVersionIsSent)
{
    for (auto [version, line] : {std::pair{TKqHttpVersion::Http1_0, "HTTP/1.0"},
             std::pair{TKqHttpVersion::Http1_1, "HTTP/1.1"}}) {
        tb::test::LoopbackPeer peer(
            tb::test::LoopbackPeer::Mode::Reply, "HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n");
        TKqHTTP http;
        http.SetProtocolVersion(version);
        http.Get(peer.url(QStringLiteral("/x")));
        EXPECT_TRUE(peer.lastRequestHead().startsWith(QByteArray("GET /x ") + line))
            << peer.lastRequestHead().toStdString();
    }
}

TEST(KqHTTP, RedirectsNeverDowngradeNorCarryCredentials)
{
    const auto env = tb::test::bridgeEnv();
    tb::test::LoopbackPeer plain(
        tb::test::LoopbackPeer::Mode::Reply, "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nno");
    const QString to = QString::fromLatin1(QUrl::toPercentEncoding(plain.url()));
    {
        TKqHTTP http;
        const TKqHttpSetup setup = withCa(env);
        http.Setup(&setup);
        const QString httpsRedirect =
            QUrl(env.httpsUrl).resolved(QUrl(QStringLiteral("redirect.php"))).toString()
            + QStringLiteral("?to=") + to;
        EXPECT_THROW(http.Get(httpsRedirect), EKqHttpError);
        EXPECT_TRUE(plain.lastRequestHead().isEmpty()) << "https was redirected to http";
    }
    // From http the redirect is followed, but the URL's credentials stay
    // with the host they were written for.
    QUrl start(env.serverRoot() + QStringLiteral("redirect.php?to=") + to);
    start.setUserName(QStringLiteral("someone"));
    start.setPassword(QStringLiteral("secret"));
    TKqHTTP http;
    EXPECT_EQ(http.Get(start.toString()), QByteArray("no"));
    EXPECT_FALSE(plain.lastRequestHead().isEmpty());
    EXPECT_FALSE(plain.lastRequestHead().contains("Authorization"));
}

TEST(KqHTTP, HeadAsksForTheStatusAloneAndTheEffectiveUrlFollowsRedirects)
{
    const auto env = tb::test::bridgeEnv();
    tb::test::LoopbackPeer plain(tb::test::LoopbackPeer::Mode::Reply,
        "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok");
    TKqHTTP http;
    http.Head(plain.url(QStringLiteral("/shop/")));
    EXPECT_TRUE(plain.lastRequestHead().startsWith("HEAD /shop/ HTTP/1.1"))
        << plain.lastRequestHead().toStdString();
    EXPECT_EQ(http.ResponseCode(), 200);
    EXPECT_EQ(http.EffectiveUrl(), plain.url(QStringLiteral("/shop/")));

    const QString start = env.serverRoot() + QStringLiteral("redirect.php?to=")
        + QString::fromLatin1(QUrl::toPercentEncoding(plain.url(QStringLiteral("/moved/"))));
    EXPECT_EQ(http.Get(start), QByteArray("ok"));
    EXPECT_EQ(http.EffectiveUrl(), plain.url(QStringLiteral("/moved/")));

    tb::test::LoopbackPeer refusing(tb::test::LoopbackPeer::Mode::Reply,
        "HTTP/1.1 405 Method Not Allowed\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    try {
        http.Head(refusing.url());
        FAIL() << "a 405 passed";
    } catch (const EKqHttpProtocolError& e) {
        EXPECT_EQ(e.ErrorCode(), 405);
        EXPECT_EQ(http.ResponseCode(), 405);
    }
}

}  // namespace tb
