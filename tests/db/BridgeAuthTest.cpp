// Signed bridge requests against the real bridge file: a request seen on
// the way or in a log is worth nothing once it has arrived, and the older
// unsigned form goes only to bridges that do not sign.
#include "db/BridgeController.h"
#include "db/BridgePost.h"
#include "db/BridgeRequest.h"
#include "db/BridgeTypes.h"
#include "db/BridgeUrlBase.h"
#include "db/LocalCopySupport.h"
#include "db/PHPBridge.h"
#include "platform/curl/KqHTTP.h"

#include "support/BridgeTestEnv.h"
#include "support/PrivateBridge.h"
#include "support/TestServer.h"

#include <QtCore/QDateTime>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QRandomGenerator>

#include <gtest/gtest.h>

#include <functional>
#include <thread>
#include <vector>

namespace tb {

namespace {

QString putSqlUrl(const QString& base, const QString& marker = QStringLiteral("a"))
{
    // The marker gives the link a harmless parameter that a test can alter after signing, as from
    // marker=a to marker=b.
    return GetBridgeUrlBase()
        .GenerateBridgeUrl(base, false)
        .AddTaskParam(QStringLiteral("put_sql"))
        .AddParam(QStringLiteral("marker"), marker)
        .GetUrl();
}

// A put_sql link of the cloud connector, which takes a session key.
QString cloudPutSqlUrl(const QString& base)
{
    return GetBridgeUrlBase()
        .GenerateBridgeUrl(base, true)
        .AddTaskParam(QStringLiteral("put_sql"))
        .AddRandomParam()
        .GetUrl();
}

QString versionUrl(const QString& base, const tb::test::BridgeEnv& env)
{
    // The credentials go in as an MD5 hash here; the cloud connector's version links below use
    // SHA256.
    return TBridgeUrlBase::GetVersionURL(base, env.login, env.password, false, TTbAuthHash::MD5);
}

// The bridge's reply code of a refused request; 0 when it went through.
int refusal(const TBridgeWireRequest& r)
{
    // Sends the request exactly as given, with no signing or retry in between. Only protocol
    // errors are caught, so a failure of another kind ends the test as an exception.
    TKqHTTP http;
    try {
        http.Post(r.url, r.form);
        // Says only that the HTTP request succeeded. The reply is not looked at, so the tests
        // count the rows of t to see whether the SQL ran.
        return 0;
    } catch (const EKqHttpProtocolError& e) {
        EXPECT_EQ(e.ErrorCode(), 403) << e.what();
        // Each refusal comes with the same status 403; the code in the body tells them apart.
        return TBridgeResponse::ParseFromString(QString::fromUtf8(e.ErrorBody()), -1).FResponseCode;
    }
}

// The request with one body field's value exchanged, everything else kept.
TBridgeWireRequest withField(
    const TBridgeWireRequest& r, const QString& name, const QByteArray& value)
{
    // The link and the other fields, the signature among them, stay as they were, so the signature
    // no longer fits the content. A name that matches no field would give an unchanged copy.
    TBridgeWireRequest out{r.url, {}};
    for (const TKqMultipartForm::Field& f : r.form.Fields())
        out.form.AddFormField(f.name, f.name == name ? value : f.value, f.contentType, f.charset);
    return out;
}

QString freshNonce()
{
    QString out;
    for (int i = 0; i < 2; ++i)
        out += QStringLiteral("%1").arg(
            QRandomGenerator::global()->generate64(), 16, 16, QLatin1Char('0'));
    // Two 64-bit numbers of 16 hex digits each make 32 characters. The zero padding keeps the
    // length fixed: 255 becomes 00000000000000ff.
    return out;
}

}  // namespace

TEST(BridgeAuth, CapturedSignedRequestsAreRefused)
{
    const auto env = tb::test::bridgeEnv();
    tb::test::ScratchDatabase db(QStringLiteral("auth"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    // The hash is needed twice: as the credential handed to AddPostFields, and further down as a
    // wrong signing key.
    const QString hash =
        TBridgeUrlBase::GenerateBridgeHash(env.login, env.password, TTbAuthHash::MD5);
    const QByteArray key = BridgeSigningKey(env.login, env.password);
    TKqMultipartForm form;
    AddPostFields(
        form, QStringLiteral("INSERT INTO `%1`.t VALUES (1);").arg(db.name()), hash, false, true);
    const QString link = putSqlUrl(env.url);
    // Read once, so the times of all cases are counted from the same moment.
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    // An empty link or key stands for the right one, so each case departs in one point only. Each
    // call takes a new nonce; otherwise the cases could be refused as replays of one another.
    const auto sign = [&](qint64 time, const QString& url = {}, const QByteArray& k = {}) {
        return SignBridgeRequest(
            url.isEmpty() ? link : url, &form, k.isEmpty() ? key : k, time, freshNonce());
    };
    const TBridgeWireRequest captured = sign(now);
    // The signature stands in for the credentials hash, which stays at home.
    for (const TKqMultipartForm::Field& f : captured.form.Fields())
        EXPECT_NE(f.value, hash.toLatin1()) << f.name.toStdString();
    // The first sending is accepted and inserts the one row counted at the end. The same bytes
    // sent again are refused although the signature and the time are still good.
    EXPECT_EQ(refusal(captured), 0);
    EXPECT_EQ(refusal(captured), BridgeAuthCode::Replayed);
    TBridgeWireRequest changedUrl = sign(now);
    // Changed after signing, so the signature still covers marker=a.
    changedUrl.url.replace(QStringLiteral("marker=a"), QStringLiteral("marker=b"));
    TBridgeWireRequest addedParam = sign(now);
    addedParam.url += QStringLiteral("&db_prefix=x");
    // Each request breaks one rule. The times lie 600 seconds off, beyond the five minutes named
    // in the refusal text. The moved time field is only one second off, so the signature and not
    // the clock must refuse it. The exchanged SQL is framed properly, which leaves the signature
    // as the reason there too.
    struct Case {
        const char* what;
        TBridgeWireRequest request;
        int code;
    } cases[] = {
        {"time ten minutes back", sign(now - 600), BridgeAuthCode::TimeOff},
        {"time ten minutes ahead", sign(now + 600), BridgeAuthCode::TimeOff},
        {"a changed parameter", changedUrl, BridgeAuthCode::BadSignature},
        {"an added parameter", addedParam, BridgeAuthCode::BadSignature},
        {"a changed body field",
            withField(sign(now), QStringLiteral("sql"),
                FrameBridgeSql(QStringLiteral("DROP TABLE `%1`.t").arg(db.name()))),
            BridgeAuthCode::BadSignature},
        {"a moved time field",
            withField(sign(now), QStringLiteral("tb_time"), QByteArray::number(now + 1)),
            BridgeAuthCode::BadSignature},
        {"a wrong password",
            sign(now, {}, BridgeSigningKey(env.login, env.password + QStringLiteral("x"))),
            BridgeAuthCode::BadSignature},
        {"the hash as the key", sign(now, {}, hash.toLatin1()), BridgeAuthCode::BadSignature},
        {"the unsigned form", UnsignedBridgeRequest(link, &form), BridgeAuthCode::UnsignedRefused},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.request), c.code) << c.what;
    // One row means that no refused request ran its SQL: there was no second insert, and the table
    // outlived the DROP TABLE case.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
}

TEST(BridgeAuth, RefusalsReachTheUserAsReadableErrors)
{
    const auto env = tb::test::bridgeEnv();
    // What is known of each bridge's form is kept outside the test's own objects, so it is cleared
    // to keep earlier tests from deciding this one.
    ForgetBridgeAuthForms();
    TKqHTTP http;
    // A hash whose login the program never saw goes out unsigned.
    const QString unknown =
        GetBridgeUrlBase()
            .GenerateBridgeUrl(env.url, false)
            .AddTaskParam(QStringLiteral("get_version"))
            .AddHashParam(false, QStringLiteral("0123456789abcdef0123456789abcdef"))
            .GetUrl();
    try {
        BridgeSend(http, unknown);
        FAIL() << "an unsigned request went through";
    } catch (const EKqHttpProtocolError& e) {
        EXPECT_EQ(e.ErrorCode(), 403);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("takes only signed requests"))) << e.what();
    }
    // The refusal itself teaches the client that this bridge signs, and no replay warning is noted
    // for it.
    EXPECT_EQ(BridgeAuthFormOf(env.url), TBridgeAuthForm::Signed);
    EXPECT_FALSE(BridgeReplayWarned(env.url));
    // A wrong password: the signature is refused, and the check says why.
    tb::test::LocalCopyHost host(tb::test::localCopyOptions(QStringLiteral("unused")));
    TBridgeController c(host);
    TBridgeSettings wrong = tb::test::bridgeSettings(env);
    wrong.Password += QStringLiteral("x");
    c.InitializeClient(wrong, THTTPClientSettings());
    // A wrong password makes a wrong signing key. The check returns false instead of throwing and
    // leaves the reason in LastResultStr.
    EXPECT_FALSE(c.CheckBridgeConnection());
    EXPECT_TRUE(c.LastResultStr().contains(QStringLiteral("login or password")))
        << c.LastResultStr().toStdString();
    // Bodies as a bridge sends them, with the part of the message each must give. The code is read
    // from the plain form and from JSON alike, and for a time refusal the server's own time is
    // carried into the text.
    struct Text {
        const char* body;
        const char* part;
    } texts[] = {
        {"30|no", "takes only signed requests"},
        {"31|no", "login or password"},
        {"32|server time 2026-01-01 10:00:00 UTC",
            "five minutes; set both to the right time (server time 2026-01-01 10:00:00 UTC)"},
        {"33|no", "received before"},
        {"{\"response_code\":31,\"message\":\"no\"}", "login or password"},
    };
    for (const Text& t : texts)
        EXPECT_TRUE(BridgeRefusalText(403, t.body).contains(QString::fromUtf8(t.part))) << t.body;
    // A 403 without a code, or a code under another status, is not taken for a refusal by the
    // bridge, and the text stays empty.
    EXPECT_TRUE(BridgeRefusalText(403, "Authentication failed").isEmpty());
    EXPECT_TRUE(BridgeRefusalText(500, "31|no").isEmpty());
}

TEST(BridgeAuth, OlderBridgeFilesGetTheUnsignedFormAndAWarning)
{
    const auto env = tb::test::bridgeEnv();
    ForgetBridgeAuthForms();
    tb::test::ScratchDatabase db(QStringLiteral("auth"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    const QString insert = QStringLiteral("INSERT INTO `%1`.t VALUES (1);").arg(db.name());
    const QString hash =
        TBridgeUrlBase::GenerateBridgeHash(env.login, env.password, TTbAuthHash::MD5);
    // The current file with the unsigned form allowed takes both forms; the
    // client still signs.
    tb::test::PrivateBridge allowing(
        env.database, {{QStringLiteral("allow_unsigned"), QStringLiteral("true")}});
    // Sent by hand in the unsigned form, to show that this bridge really takes it before the
    // client is seen to sign.
    EXPECT_EQ(refusal(UnsignedBridgeRequest(versionUrl(allowing.url(), env), nullptr)), 0);
    TKqHTTP http;
    EXPECT_EQ(
        BridgeSend(http, versionUrl(allowing.url(), env)), QByteArray("0\n$Revision: 7.59 $"));
    EXPECT_EQ(BridgeAuthFormOf(allowing.url()), TBridgeAuthForm::Signed);

    // A file of before signing: it neither announces nor checks signatures.
    tb::test::PrivateBridge older(
        env.database, {{QStringLiteral("allow_unsigned"), QStringLiteral("true")}});
    // The full text is kept before the signing is taken out, because the file is put back from it
    // further down.
    const QString current = older.text();
    older.withoutSigning();
    tb::test::LocalCopyHost host(tb::test::localCopyOptions(QStringLiteral("unused")));
    TBridgeController c(host);
    TBridgeSettings settings = tb::test::bridgeSettings(env);
    settings.BridgeURL = older.url();
    c.InitializeClient(settings, THTTPClientSettings());
    // The connection still works without signatures, but the success message must carry the replay
    // warning.
    ASSERT_TRUE(c.TestBridgeConnection(false, false)) << c.LastResultStr().toStdString();
    // This remembered form decides how the posts below are sent, until a refusal changes it.
    EXPECT_EQ(BridgeAuthFormOf(older.url()), TBridgeAuthForm::Unsigned);
    EXPECT_TRUE(BridgeReplayWarned(older.url()));
    EXPECT_TRUE(c.LastResultStr().contains(BridgeReplayWarning()))
        << c.LastResultStr().toStdString();
    TGetPostPhp client;
    QString reply;
    client.PostDataToBridge(insert, putSqlUrl(older.url()), hash, nullptr, reply);
    EXPECT_EQ(reply, QStringLiteral("0\r\n"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);

    // The shop gets the current file (unsigned off): the post the client
    // still sends unsigned is refused, readably, and the next one is signed.
    older.setText(QString(current).replace(
        QStringLiteral("$allow_unsigned = true;"), QStringLiteral("$allow_unsigned = false;")));
    try {
        // Goes out unsigned, because the client still remembers this address as a bridge that does
        // not sign. The post is not repeated by itself; the caller gets the error.
        client.PostDataToBridge(insert, putSqlUrl(older.url()), hash, nullptr, reply);
        FAIL() << "an unsigned post went through";
    } catch (const ETbBridgeError& e) {
        EXPECT_EQ(e.ErrorCode(), 403);
        EXPECT_TRUE(e.Message().contains(QStringLiteral("takes only signed requests"))) << e.what();
    }
    EXPECT_EQ(BridgeAuthFormOf(older.url()), TBridgeAuthForm::Signed);
    // The very same call now succeeds, as the refusal has switched the remembered form to signed.
    client.PostDataToBridge(insert, putSqlUrl(older.url()), hash, nullptr, reply);
    EXPECT_EQ(reply, QStringLiteral("0\r\n"));
    // One row from before the file was exchanged and one from after; the refused post added none.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 2);
    ASSERT_TRUE(c.TestBridgeConnection(false, false)) << c.LastResultStr().toStdString();
    EXPECT_FALSE(c.LastResultStr().contains(BridgeReplayWarning()));
}

// The cloud connector's requests with a session key arrive signed with the
// key of the cloud login the session key was handed out to, the session key
// among the signed fields; the connector takes no other form of them.
TEST(BridgeAuth, SessionKeyRequestsArriveSigned)
{
    const auto env = tb::test::bridgeEnv();
    ForgetBridgeAuthForms();
    tb::test::ScratchDatabase db(QStringLiteral("auth"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    TKqHTTP http;
    // The session key comes from the reply to a version request on the cloud link, made with login
    // and password.
    const QJsonObject version =
        QJsonDocument::fromJson(BridgeSend(http,
                                    TBridgeUrlBase::GetVersionURL(env.cloudUrl, env.login,
                                        env.password, true, TTbAuthHash::SHA256)))
            .object();
    const QString key = version.value(QLatin1String("session_key")).toString();
    // A reply that is not the expected JSON gives an empty key and stops the test here, with the
    // reply shown.
    ASSERT_EQ(key.size(), 32) << QJsonDocument(version).toJson().toStdString();
    const QString link = cloudPutSqlUrl(env.cloudUrl);
    TKqMultipartForm form;
    AddPostFields(
        form, QStringLiteral("INSERT INTO `%1`.t VALUES (1);").arg(db.name()), key, true, true);
    EXPECT_EQ(BridgeSend(http, link, &form), QByteArray("0"));
    // Signed by hand, so the test can look at the fields and alter them. The signing key comes
    // from the login, not from the session key.
    const TBridgeWireRequest wire =
        SignBridgeRequest(link, &form, BridgeSigningKey(env.login, env.password),
            QDateTime::currentSecsSinceEpoch(), freshNonce());
    // The connector must see the key: it goes in the body, signed over.
    QByteArray sentKey;
    for (const TKqMultipartForm::Field& f : wire.form.Fields()) {
        if (f.name == QLatin1String("key"))
            sentKey = f.value;
    }
    EXPECT_EQ(sentKey, key.toLatin1());
    // Both altered requests keep the time, nonce and signature of the good one, so only the
    // exchanged field can be the reason for the refusal.
    struct Case {
        const char* what;
        TBridgeWireRequest request;
        int code;
    } cases[] = {
        {"the older unsigned form", UnsignedBridgeRequest(link, &form),
            BridgeAuthCode::UnsignedRefused},
        {"a signed request with another key",
            withField(wire, QStringLiteral("key"), QByteArrayLiteral("0123456789abcdef")),
            BridgeAuthCode::BadSignature},
        {"a signed request with another text", withField(wire, QStringLiteral("sql"), "x"),
            BridgeAuthCode::BadSignature},
    };
    for (const Case& c : cases)
        EXPECT_EQ(refusal(c.request), c.code) << c.what;
    // The untouched request goes last and must still be accepted: refused copies bearing its nonce
    // may not use that nonce up.
    EXPECT_EQ(refusal(wire), 0);
    // One row from BridgeSend and one from the request signed by hand; the refused ones added
    // none.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 2);
}

// Sign-ins that arrive together (the program's several connections to one
// shop, or two users at once) each get a key the bridge still accepts
// afterwards: none is dropped by another sign-in's write of the key list.
TEST(BridgeAuth, SessionKeysOfSignInsAtTheSameTimeAreAllAccepted)
{
    const auto env = tb::test::bridgeEnv();
    ForgetBridgeAuthForms();
    tb::test::ScratchDatabase db(QStringLiteral("keys"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    const QString url = TBridgeUrlBase::GetVersionURL(
        env.cloudUrl, env.login, env.password, true, TTbAuthHash::SHA256);
    constexpr int kSignIns = 12;
    // Given its full size before the threads start, so each thread writes its own element and no
    // lock is needed.
    std::vector<QString> keys(kSignIns);
    std::vector<std::thread> threads;
    for (int i = 0; i < kSignIns; ++i) {
        // The index is captured by value because the loop goes on changing it. The link is shared
        // but only read, and each thread has its own HTTP client.
        threads.emplace_back([&keys, &url, i] {
            TKqHTTP http;
            keys[static_cast<size_t>(i)] = QJsonDocument::fromJson(BridgeSend(http, url))
                                               .object()
                                               .value(QLatin1String("session_key"))
                                               .toString();
        });
    }
    // All sign-ins must be finished before a key is read or used; a key lost to a later sign-in
    // would otherwise go unnoticed.
    for (std::thread& t : threads)
        t.join();
    TKqHTTP http;
    for (int i = 0; i < kSignIns; ++i) {
        const QString& key = keys[static_cast<size_t>(i)];
        // Stops at a sign-in that got no key, since its post below would say nothing about the key
        // list.
        ASSERT_EQ(key.size(), 32) << "sign-in " << i;
        const QString link = cloudPutSqlUrl(env.cloudUrl);
        TKqMultipartForm form;
        // Each key inserts its own number, 0 to 11, so the rows left in t show which keys were
        // accepted.
        AddPostFields(form, QStringLiteral("INSERT INTO `%1`.t VALUES (%2);").arg(db.name()).arg(i),
            key, true, true);
        EXPECT_EQ(BridgeSend(http, link, &form), QByteArray("0")) << "the key of sign-in " << i;
    }
    // Twelve sign-ins must give twelve rows, one for each key.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), kSignIns);
}

}  // namespace tb
