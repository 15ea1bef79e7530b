// Signing in to Google over the run's stand-in: the sign-in address, the
// loopback receiver and the redirects it must ignore, the code exchange with
// its PKCE verifier, the token record and its refreshes, and the REST
// client's answers to 401, its request forms and its encoding.
#include "sources/CloudTestSupport.h"

#include "app/AppSettings.h"
#include "foundation/FakeServices.h"
#include "sources/cloud/ServiceClient.h"
#include "support/PrivateSettingsHome.h"
#include "support/WaitUntil.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonArray>
#include <QtNetwork/QTcpServer>

#include <atomic>
#include <thread>

namespace tb {

using namespace tb::cloudtest;
using namespace Qt::StringLiterals;

namespace {

// The members are built in the order written, and the services take their data directory from the
// home's path, so the home has to stay first. On the way out the order is reversed and the
// services end before the home does.
struct TCloudSignInFixture {
    test::PrivateSettingsHome home;
    ScopedFakeServices services{home.path() + QStringLiteral("/data/")};
    TGoogleEndpoints client = CloudTestEndpoints();
};

// The URL-safe alphabet writes "-" and "_" where plain Base64 has "+" and "/", and the "=" padding
// is dropped: the single byte 0xFF gives "_w", not "/w==". Identity token parts and PKCE
// challenges both use this form.
QString CloudBase64Url(const QByteArray& ABytes)
{
    return QString::fromLatin1(
        ABytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// Joins three dot-separated parts of which the middle one alone depends on the argument. The
// payload is not checked here, so a caller can also wrap JSON that is no object.
QString CloudJwt(const QByteArray& APayload)
{
    return QStringLiteral("eyJhbGciOiJub25lIn0.") + CloudBase64Url(APayload)
        + QStringLiteral(".c2ln");
}

}  // namespace

// Follows one whole sign-in and then reads back what the service was sent: first the sign-in
// address, then the code exchange, whose values have to agree with that address.
TEST(CloudSignIn, SignsInThroughTheBrowserWithStateAndVerifier)
{
    TCloudSignInFixture f;
    ScriptPeer(f.client, QStringLiteral("email"), QStringLiteral("owner@shop.example.test"));
    auto oauth = std::make_shared<TGoogleOAuth2>(f.client);
    // Created before Authorize() so that its browser and waiting window take part in the sign-in
    // and record it for the checks below.
    TCloudSignInHooks hooks;
    ASSERT_TRUE(oauth->Authorize()) << oauth->LastError().toStdString();
    // Closed once and not cancelled means that the accepted redirect ended the wait, not the user.
    EXPECT_EQ(hooks.waiting->closed, 1);
    EXPECT_FALSE(hooks.waiting->cancelled);
    EXPECT_EQ(oauth->GetEMail(), u"owner@shop.example.test");
    EXPECT_TRUE(hooks.browser.page.contains(u"You may close this window"));
    // The receiver runs for the length of a sign-in and no longer. Its port number stays readable
    // after the stop, which the redirect_uri check further down relies on.
    EXPECT_FALSE(GetWebServer().GetIsServerActive());

    const QList<QJsonObject> auth =
        CloudPeerRequests(f.client, QStringLiteral("/o/oauth2/v2/auth"));
    ASSERT_EQ(auth.size(), 1);
    const QUrlQuery sent = CloudQueryOf(auth.first());
    QStringList names;
    for (const auto& item : sent.queryItems())
        names.append(item.first);
    // The lists are compared with their order, so a parameter added, missing or moved fails here,
    // not just a wrong name.
    EXPECT_EQ(names,
        QStringList({u"client_id"_s, u"response_type"_s, u"scope"_s, u"redirect_uri"_s, u"state"_s,
            u"code_challenge"_s, u"code_challenge_method"_s}));
    EXPECT_EQ(CloudField(sent, "scope"), TGoogleOAuth2::Scope());
    EXPECT_EQ(CloudField(sent, "redirect_uri"),
        QStringLiteral("http://localhost:%1").arg(GetWebServer().ServerPort()));

    const QList<QJsonObject> exchange = CloudPeerRequests(f.client, QStringLiteral("/token"));
    ASSERT_EQ(exchange.size(), 1);
    const QUrlQuery body = CloudBodyOf(exchange.first());
    EXPECT_EQ(CloudField(body, "grant_type"), u"authorization_code");
    // OAuth requires the exchange to repeat the redirect address of the sign-in request exactly; a
    // server refuses the code otherwise.
    EXPECT_EQ(CloudField(body, "redirect_uri"), CloudField(sent, "redirect_uri"));
    const QString verifier = CloudField(body, "code_verifier");
    // 43 characters is the shortest verifier PKCE allows, and also the length of 32 bytes in
    // unpadded Base64.
    EXPECT_GE(verifier.size(), 43);
    // Recomputes the challenge from the verifier sent later: SHA-256 over its characters, then
    // unpadded URL-safe Base64. This ties the two requests together, as the service would when it
    // checks the exchange.
    EXPECT_EQ(
        CloudBase64Url(QCryptographicHash::hash(verifier.toLatin1(), QCryptographicHash::Sha256)),
        CloudField(sent, "code_challenge"));
    EXPECT_FALSE(oauth->Token().RefreshToken().isEmpty());
    EXPECT_TRUE(oauth->VerifyToken());
}

// Each row is one more sign-in of the same process: the receiver keeps its
// port, listens on loopback only, and a redirect it must not take leaves the
// dialog open until Cancel.
TEST(CloudSignIn, IgnoresRedirectsWithoutTheSentStateOrPath)
{
    TCloudSignInFixture f;
    // A complete sign-in first, so that the receiver has a port to keep; each row below expects
    // its redirect on that same port.
    CloudSignedIn(f.client);
    const int port = GetWebServer().ServerPort();
    ASSERT_GT(port, 0);
    for (const char* action : {"no_state", "wrong_state", "access_denied", "favicon", "post"}) {
        SCOPED_TRACE(action);
        // Four of the rows are played by the service's sign-in page, while "post" changes how the
        // browser delivers an otherwise ordinary redirect. That row therefore scripts nothing and
        // sets the browser hook instead.
        const bool post = QLatin1String(action) == QLatin1String("post");
        if (!post)
            ScriptPeer(f.client, QStringLiteral("auth"), QString::fromLatin1(action));
        // Requests pile up over the rows and the first sign-in, so the count is taken before each
        // attempt and must be unchanged after it: no code was exchanged.
        const int exchanges = CloudPeerRequests(f.client, QStringLiteral("/token")).size();
        auto oauth = std::make_shared<TGoogleOAuth2>(f.client);
        TCloudSignInHooks hooks;
        hooks.browser.post = post;
        EXPECT_FALSE(oauth->Authorize());
        // The ignored redirect must not close the window; the attempt ends through the cancel, and
        // a cancel leaves no error text.
        EXPECT_EQ(hooks.waiting->closed, 0);
        EXPECT_TRUE(hooks.waiting->cancelled);
        EXPECT_TRUE(oauth->LastError().isEmpty()) << oauth->LastError().toStdString();
        // Shows that the browser really was sent to the receiver's port. Without this a redirect
        // that went elsewhere would pass as one that was ignored.
        EXPECT_TRUE(
            hooks.browser.redirect.startsWith(QStringLiteral("http://localhost:%1/").arg(port)))
            << hooks.browser.redirect.toStdString();
        EXPECT_EQ(CloudPeerRequests(f.client, QStringLiteral("/token")).size(), exchanges);
        // The loop below would pass on an empty list, so at least one recorded address is required
        // first.
        ASSERT_FALSE(hooks.waiting->listening.isEmpty());
        for (const QHostAddress& address : std::as_const(hooks.waiting->listening))
            EXPECT_TRUE(address.isLoopback()) << address.toString().toStdString();
    }
}

// A port another program holds on ::1 is left to it (it would get the
// browser's redirect): the receiver moves to one free on both addresses.
TEST(CloudSignIn, ReceiverLeavesAPortTakenOnIpv6)
{
    // A receiver of the test's own, started once to learn a port that is free and then stopped, so
    // that the port can be taken from it.
    TKqWebServer server;
    ASSERT_TRUE(server.StartServer());
    const int port = server.ServerPort();
    ASSERT_GT(port, 0);
    server.StopServer();
    QTcpServer other;
    // Holds the port on ::1 alone and leaves it free on the IPv4 loopback. A receiver that tried
    // just IPv4 would take its old port again and fail the comparison below.
    if (!other.listen(QHostAddress::LocalHostIPv6, quint16(port)))
        GTEST_SKIP() << "no IPv6 loopback: " << other.errorString().toStdString();
    ASSERT_TRUE(server.StartServer());
    EXPECT_NE(server.ServerPort(), port);
    const QList<QHostAddress> addresses = server.ListeningAddresses();
    // One address for each of the two loopback families, both on the new port, so "localhost"
    // reaches the receiver whichever way it resolves.
    EXPECT_EQ(addresses.size(), 2);
    for (const QHostAddress& address : addresses)
        EXPECT_TRUE(address.isLoopback()) << address.toString().toStdString();
}

namespace {

// Opens the expected state to the test, so that answers can be parsed without running Authorize()
// first.
class TCloudStateOAuth2 : public TGoogleOAuth2 {
public:
    using TGoogleOAuth2::TGoogleOAuth2;
    void SetState(const QString& AState) { FState = AState; }
};

}  // namespace

// Only an answer with the state sent and a code is taken, from the receiver's
// decoded query or from an address the embedded window reached.
TEST(CloudSignIn, ParseCodeTakesOnlyAnswersWithTheSentState)
{
    struct TCodeCase {
        const char* name;
        TRedirectQuery entries;
        QString code;  // empty: refused
    };
    // The rows show that parameter names match in any case while the state's value must match
    // exactly: "STATE" with S-1 is taken, "state" with s-1 is not. A right state does not help an
    // answer whose code is empty or absent.
    const TCodeCase cases[] = {
        {"code and state", {{u"code"_s, u"abc"_s}, {u"state"_s, u"S-1"_s}}, u"abc"_s},
        {"names in capitals", {{u"STATE"_s, u"S-1"_s}, {u"Code"_s, u"4/x y"_s}}, u"4/x y"_s},
        {"no state", {{u"code"_s, u"abc"_s}}, QString()},
        {"another state", {{u"code"_s, u"abc"_s}, {u"state"_s, u"S-2"_s}}, QString()},
        {"state in another case", {{u"code"_s, u"abc"_s}, {u"state"_s, u"s-1"_s}}, QString()},
        {"refused", {{u"error"_s, u"access_denied"_s}, {u"state"_s, u"S-1"_s}}, QString()},
        {"empty code", {{u"code"_s, QString()}, {u"state"_s, u"S-1"_s}}, QString()},
    };
    for (const TCodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new object for each row, since a code left from an accepted row would hide a refusal
        // that fails to keep Code() empty.
        TCloudStateOAuth2 oauth(TGoogleEndpoints{});
        oauth.SetState(u"S-1"_s);
        EXPECT_EQ(oauth.ParseCode(c.entries), !c.code.isEmpty());
        EXPECT_EQ(oauth.Code(), c.code);
    }
    TCloudStateOAuth2 oauth(TGoogleEndpoints{});
    oauth.SetState(u"S-1"_s);
    EXPECT_FALSE(oauth.HandleBrowserRedirect(u"http://localhost/"_s));
    EXPECT_FALSE(oauth.HandleBrowserRedirect(u"http://localhost/?code=abc"_s));
    // The query has to be split before it is decoded: %26 is an "&" inside the code, and decoding
    // first would cut the code to "4/a". The fragment "#x" must not become part of the state, or
    // S-1 would not match.
    EXPECT_TRUE(oauth.HandleBrowserRedirect(u"http://localhost/?code=4%2Fa%26b&state=S-1#x"_s));
    EXPECT_EQ(oauth.Code(), u"4/a&b");
}

TEST(CloudSignIn, NothingIsSentWithoutClientCredentials)
{
    TCloudSignInFixture f;
    // A copy with the secret alone removed; the client id is still there, so one missing half is
    // enough to stop the sign-in.
    TGoogleEndpoints none = f.client;
    none.clientSecret.clear();
    TGoogleOAuth2 oauth(none);
    TCloudSignInHooks hooks;
    EXPECT_FALSE(oauth.Authorize());
    EXPECT_EQ(oauth.LastError(), GoogleSignInNotConfiguredText());
    // The refusal comes before the browser is opened, and the request log confirms that the
    // sign-in page was not asked for.
    EXPECT_EQ(hooks.browser.opened, 0);
    EXPECT_TRUE(CloudPeerRequests(f.client, QStringLiteral("/o/oauth2/v2/auth")).isEmpty());
}

TEST(CloudSignIn, AnAnswerWithoutAnAccessTokenIsNoSignIn)
{
    TCloudSignInFixture f;
    // The sign-in page answers as usual here and the code exchange is what fails, so the error has
    // to come from reading the token answer.
    ScriptPeer(f.client, QStringLiteral("token"), QStringLiteral("no_access"));
    TGoogleOAuth2 oauth(f.client);
    TCloudSignInHooks hooks;
    EXPECT_FALSE(oauth.Authorize());
    EXPECT_TRUE(oauth.Token().AccessToken().isEmpty());
    EXPECT_TRUE(oauth.LastError().contains(u"no access token")) << oauth.LastError().toStdString();
}

TEST(CloudToken, RecordReadsAndWritesItsJson)
{
    const QString stored =
        QStringLiteral(
            "{\"id_token\":\"%1\",\"access_token\":\"at-1\",\"expires_in\":3599,"
            "\"expires_at\":46000.25,\"refresh_token\":\"rt-1\",\"token_type\":\"Bearer\"}")
            .arg(CloudJwt(R"({"iss":"https://issuer.test","aud":"cid","email":"a@b.test"})"));
    TOAuth2Token token;
    token.LoadFromJson(stored);
    // 46000.25 is a day count with a fraction, a quarter of a day being six hours. It has an exact
    // binary form and can be written back unchanged.
    EXPECT_EQ(token.ToString(), stored);  // member order and number forms kept
    EXPECT_EQ(token.GetEMail(), u"a@b.test");
    // The record also carries "expires_in" of 3599, which counted from now would make it valid.
    // The stored moment wins, so a token read from a file does not gain a new hour at each start.
    EXPECT_TRUE(token.IsExpired());  // 2025-12-09, read from "expires_at"

    // None of these is a JSON object: nothing, an array, a cut-off text and a bare string. Each
    // must leave the record from before untouched rather than empty it.
    for (const char* text : {"", "[1]", "{", "\"text\""}) {
        SCOPED_TRACE(text);
        token.LoadFromJson(QString::fromLatin1(text));
        EXPECT_EQ(token.ToString(), stored);
    }
    // An answer keeps what it does not carry.
    token.LoadFromJson(QStringLiteral("{\"access_token\":\"at-2\",\"expires_in\":3599}"));
    EXPECT_EQ(token.RefreshToken(), u"rt-1");
    EXPECT_EQ(token.GetEMail(), u"a@b.test");
    // This answer has no "expires_at", so the expiry is worked out anew from "expires_in" and
    // replaces the past date still held from the stored record.
    EXPECT_FALSE(token.IsExpired());
    // A lifetime that is no number reads as 0, which makes the token expired at once instead of
    // leaving the earlier expiry in force.
    token.LoadFromJson(QStringLiteral("{\"expires_in\":\"x\"}"));
    EXPECT_TRUE(token.IsExpired());
    EXPECT_EQ(token.ExpiresIn(), 0);

    struct TClaimCase {
        const char* name;
        QString idToken;
    };
    // Each identity token is malformed in another way. The first carries the very claims that the
    // endpoints below expect and lacks just its third part, so its form is the reason for the
    // refusal.
    const TClaimCase claimCases[] = {
        {"two parts",
            QStringLiteral("eyJhbGciOiJub25lIn0.")
                + CloudBase64Url(
                    R"({"iss":"https://issuer.test","aud":"cid","email":"a@b.test"})")},
        {"empty", QString()},
        {"payload no base64", QStringLiteral("a.%%%.c")},
        {"payload no object", CloudJwt("[1]")},
    };
    // Issuer and client id equal the claims of the "two parts" row, which rules out a mismatch as
    // the cause of a failed check.
    TGoogleEndpoints endpoints;
    endpoints.issuer = QStringLiteral("https://issuer.test");
    endpoints.clientId = QStringLiteral("cid");
    endpoints.clientSecret = QStringLiteral("secret");
    for (const TClaimCase& c : claimCases) {
        SCOPED_TRACE(c.name);
        TGoogleOAuth2 oauth(endpoints);
        // The access token and its lifetime are good in each row, so VerifyToken() can fail here
        // on the identity token alone.
        QJsonObject json{{QStringLiteral("id_token"), c.idToken},
            {QStringLiteral("access_token"), QStringLiteral("at")},
            {QStringLiteral("expires_in"), 3599}};
        oauth.Token().LoadFromJson(QString::fromUtf8(QJsonDocument(json).toJson()));
        EXPECT_TRUE(oauth.Token().GetEMail().isEmpty());
        EXPECT_TRUE(oauth.Token().GetIssClaim().isEmpty());
        EXPECT_TRUE(oauth.Token().GetAudClaim().isEmpty());
        EXPECT_FALSE(oauth.VerifyToken());
    }
}

// The steps work on one token record, each starting from what the one before left, so their order
// matters. A scripted answer serves one request, which is why each refresh is scripted anew.
TEST(CloudToken, RefreshAnswersKeepWhatTheyLack)
{
    TCloudSignInFixture f;
    auto oauth = CloudSignedIn(f.client);
    const QString refresh = oauth->Token().RefreshToken();
    const QString email = oauth->GetEMail();
    ASSERT_FALSE(email.isEmpty());

    ScriptPeer(f.client, QStringLiteral("token"), QStringLiteral("no_refresh"));
    const QString access = oauth->Token().AccessToken();
    ASSERT_TRUE(oauth->RefreshAccessToken());
    // A changed access token proves that the answer was applied; the refresh token checked next
    // was then kept, not just never touched.
    EXPECT_NE(oauth->Token().AccessToken(), access);
    EXPECT_EQ(oauth->Token().RefreshToken(), refresh);

    // The answer leaves out the identity token, and both the e-mail and the verification must
    // still work from the earlier one.
    ScriptPeer(f.client, QStringLiteral("token"), QStringLiteral("no_id"));
    ASSERT_TRUE(oauth->RefreshAccessToken());
    EXPECT_EQ(oauth->GetEMail(), email);
    EXPECT_TRUE(oauth->VerifyToken());

    ScriptPeer(f.client, QStringLiteral("token"), QStringLiteral("expires_x"));
    // The refresh counts as done because an access token came, although its unreadable lifetime
    // leaves that token expired.
    ASSERT_TRUE(oauth->RefreshAccessToken());
    EXPECT_TRUE(oauth->Token().IsExpired());

    // A 200 without an access token renews nothing.
    ScriptPeer(f.client, QStringLiteral("token"), QStringLiteral("no_access"));
    const QString kept = oauth->Token().AccessToken();
    EXPECT_FALSE(oauth->RefreshAccessToken());
    EXPECT_EQ(oauth->Token().AccessToken(), kept);
    EXPECT_FALSE(oauth->LastError().isEmpty());

    // A refused refresh marks the token expired and says so.
    ScriptPeer(f.client, QStringLiteral("token"), QStringLiteral("400"));
    // The unreadable lifetime above left the token expired. It is made valid again so that the
    // check after the refusal sees a change made by the refusal.
    oauth->Token().SetExpiresIn(3600);
    EXPECT_FALSE(oauth->RefreshAccessToken());
    EXPECT_TRUE(oauth->Token().IsExpired());
    EXPECT_TRUE(CloudMainLogText().contains(u"[TGoogleOAuth2.DoRefreshAccessToken]"));
}

TEST(CloudToken, StoredExpiryDecidesTheFirstRefresh)
{
    TCloudSignInFixture f;
    auto signedIn = CloudSignedIn(f.client);
    // Times are counted in days, so an hour is 1/24.
    const double hour = 1.0 / 24;
    // The last value is the number of renewals expected before the request goes out: 1 for the
    // token past its time, 0 for the one still good.
    for (const auto& [name, offset, refreshes] :
        {std::tuple{"an hour ago", -hour, 1}, std::tuple{"an hour ahead", hour, 0}}) {
        SCOPED_TRACE(name);
        signedIn->Token().SetExpiresAt(NowAsDateTime() + offset);
        // As the account list makes it: from the stored credentials.
        auto oauth = std::make_shared<TGoogleOAuth2>(f.client);
        // The new object knows the expiry from the JSON alone. If the stored moment were lost on
        // the way, the row of an hour ago would send without a renewal.
        oauth->Token().LoadFromJson(signedIn->Token().ToString());
        const int before = CloudRefreshCount(f.client);
        TServiceClient client(oauth);
        TSimpleAPIsRequest request(Env("TB_TEST_GOOGLE_URL"), {QStringLiteral("echo")});
        EXPECT_TRUE(client.ExecRequest(request)) << request.FResponse.FResponseStr.toStdString();
        EXPECT_EQ(CloudRefreshCount(f.client) - before, refreshes);
    }
}

TEST(CloudRest, UnauthorizedAnswersGetOneRefreshAndOneResend)
{
    TCloudSignInFixture f;
    auto oauth = CloudSignedIn(f.client);
    TServiceClient client(oauth);
    const QString base = Env("TB_TEST_GOOGLE_URL");
    {
        SCOPED_TRACE("401, then the renewed token is accepted");
        ScriptPeer(f.client, QStringLiteral("api"), QStringLiteral("401"));
        // The service's counters run on through the test, so each block compares with a count
        // taken at its own start.
        const int before = CloudRefreshCount(f.client);
        TSimpleAPIsRequest request(base, {QStringLiteral("echo")});
        EXPECT_TRUE(client.ExecRequest(request));
        EXPECT_EQ(request.FResponse.FCode, 200);
        EXPECT_TRUE(request.FResponse.FResponseStr.contains(u"\"method\": \"GET\""))
            << request.FResponse.FResponseStr.toStdString();
        EXPECT_TRUE(request.FResponse.FContentType.startsWith(u"application/json"));
        EXPECT_EQ(CloudRefreshCount(f.client) - before, 1);
    }
    {
        SCOPED_TRACE("401, and the refresh is refused");
        ScriptPeer(f.client, QStringLiteral("api"), QStringLiteral("401"));
        ScriptPeer(f.client, QStringLiteral("token"), QStringLiteral("400"));
        TSimpleAPIsRequest request(base, {QStringLiteral("echo")});
        EXPECT_FALSE(client.ExecRequest(request));
        // With no new token there is nothing to resend, and the caller gets the first answer, its
        // status and text, not the error of the refresh.
        EXPECT_EQ(request.FResponse.FCode, 401);
        EXPECT_TRUE(request.FResponse.FResponseStr.contains(u"scripted 401"));
        EXPECT_TRUE(CloudMainLogText().contains(u"[TServiceClient.DoExecRequest]"));
    }
    {
        SCOPED_TRACE("401 to every token");
        ASSERT_TRUE(oauth->RefreshAccessToken());  // valid again: no renewal before the send
        // A value unique to this request, sent as a query parameter, by which its sends can be
        // told from the others in the log.
        const QString tag = QUuid::createUuid().toString(QUuid::Id128);
        const int before = CloudRefreshCount(f.client);
        TSimpleAPIsRequest request(base, {QStringLiteral("always401")}, {{u"t"_s, tag}});
        EXPECT_FALSE(client.ExecRequest(request));
        EXPECT_EQ(request.FResponse.FCode, 401);
        // One renewal and two sends, the first and its repeat. A second 401 is final, so a service
        // that refuses each token cannot keep the client in a loop.
        EXPECT_EQ(CloudRefreshCount(f.client) - before, 1);
        EXPECT_EQ(CloudSendCount(tag), 2);
    }
}

// A renewal that fails before the send ends the request; a token another
// request renewed while this one waited is used without a renewal of its own.
TEST(CloudRest, RenewalsAreNotRepeated)
{
    TCloudSignInFixture f;
    auto oauth = CloudSignedIn(f.client);
    TServiceClient client(oauth);
    const QString base = Env("TB_TEST_GOOGLE_URL");
    {
        SCOPED_TRACE("the renewal before the send is refused");
        oauth->Token().SetAsExpired();
        ScriptPeer(f.client, QStringLiteral("token"), QStringLiteral("400"));
        const QString tag = QUuid::createUuid().toString(QUuid::Id128);
        const int before = CloudRefreshCount(f.client);
        TSimpleAPIsRequest request(base, {QStringLiteral("echo")}, {{u"t"_s, tag}});
        EXPECT_FALSE(client.ExecRequest(request));
        // Nothing was sent, yet the response text is filled, so a caller finds the reason in the
        // same place as for an answered request.
        EXPECT_FALSE(request.FResponse.FResponseStr.isEmpty());
        EXPECT_EQ(CloudRefreshCount(f.client) - before, 1);
        EXPECT_EQ(CloudSendCount(tag), 0);
    }
    {
        SCOPED_TRACE("renewed by another request while refused");
        // The refused renewal above left the token expired. Renewed here, it lets the next request
        // go out at once, and the count taken afterwards leaves this renewal out.
        ASSERT_TRUE(oauth->RefreshAccessToken());
        ScriptPeer(f.client, QStringLiteral("api"), QStringLiteral("delay:1:401"));
        const QString tag = QUuid::createUuid().toString(QUuid::Id128);
        const int before = CloudRefreshCount(f.client);
        std::atomic<int> result{-1};
        std::thread waiting([&] {
            TSimpleAPIsRequest request(base, {QStringLiteral("echo")}, {{u"t"_s, tag}});
            result = client.ExecRequest(request) ? 1 : 0;
        });
        // The request must have reached the service with the old token before the renewal below.
        // Renewed earlier, it might go out with the new token and the case would not be tested.
        ASSERT_TRUE(test::WaitUntil([&] { return CloudSendCount(tag) == 1; }));
        ASSERT_TRUE(oauth->RefreshAccessToken());
        waiting.join();
        EXPECT_EQ(result.load(), 1);
        // The one renewal is the call made just above from this thread. The waiting request finds
        // a token newer than the one it was refused with and resends, hence two sends; a renewal
        // of its own would make 2 here.
        EXPECT_EQ(CloudRefreshCount(f.client) - before, 1);
        EXPECT_EQ(CloudSendCount(tag), 2);
    }
    {
        SCOPED_TRACE("two requests find the token expired");
        oauth->Token().SetAsExpired();
        // The first renewal is slow: the second request waits for it.
        ScriptPeer(f.client, QStringLiteral("token"), QStringLiteral("delay:1"));
        const int before = CloudRefreshCount(f.client);
        std::atomic<int> succeeded{0};
        // Both threads share the client and its sign-in object, while each has a request of its
        // own, since the answer is stored in the request.
        const auto send = [&] {
            TSimpleAPIsRequest request(base, {QStringLiteral("echo")});
            succeeded += client.ExecRequest(request) ? 1 : 0;
        };
        std::thread first(send);
        std::thread second(send);
        first.join();
        second.join();
        EXPECT_EQ(succeeded.load(), 2);
        // Whichever thread comes first renews; the other waits, finds the token valid and goes on
        // to send. Two renewals would mean that the expiry was not looked at again after the wait.
        EXPECT_EQ(CloudRefreshCount(f.client) - before, 1);
    }
}

TEST(CloudRest, RequestsKeepTheirValuesAndForm)
{
    TCloudSignInFixture f;
    auto oauth = CloudSignedIn(f.client);
    TServiceClient client(oauth);
    const QString base = Env("TB_TEST_GOOGLE_URL");
    // Holds characters that have a meaning in an address. Sent as they are, "&" would start
    // another parameter, "#" would end the query and "+" could be read as a space.
    const QString value = QStringLiteral("O'Brien & Sons #1 100% +a=b Ёж ?x");

    TSimpleAPIsRequest get(base, {QStringLiteral("echo")},
        {{QStringLiteral("q"), value}, {QStringLiteral("fields"), QStringLiteral("a,b(c)")}});
    ASSERT_TRUE(client.ExecRequest(get)) << get.FResponse.FResponseStr.toStdString();
    const QJsonObject echoed =
        QJsonDocument::fromJson(get.FResponse.FResponseStr.toUtf8()).object();
    const QJsonObject args = echoed.value(QLatin1String("args")).toObject();
    EXPECT_EQ(args.value(QLatin1String("q")).toString(), value);
    EXPECT_EQ(args.value(QLatin1String("fields")).toString(), u"a,b(c)");
    // Exactly two arguments came back, so neither the "&" nor the "=" inside the value was taken
    // as a separator.
    EXPECT_EQ(args.size(), 2);
    const QJsonObject headers = echoed.value(QLatin1String("headers")).toObject();
    EXPECT_EQ(headers.value(QLatin1String("Accept")).toString(), u"application/json");
    EXPECT_EQ(headers.value(QLatin1String("Cache-Control")).toString(), u"no-cache");
    EXPECT_EQ(headers.value(QLatin1String("Authorization")).toString(),
        QStringLiteral("Bearer ") + oauth->Token().AccessToken());

    TSimpleAPIsRequest post(base, {QStringLiteral("echo")}, {}, TRequestMethod::rmPost);
    ASSERT_TRUE(client.ExecRequest(post)) << post.FResponse.FResponseStr.toStdString();
    const QJsonObject posted =
        QJsonDocument::fromJson(post.FResponse.FResponseStr.toUtf8()).object();
    EXPECT_EQ(posted.value(QLatin1String("method")).toString(), u"POST");
    EXPECT_EQ(posted.value(QLatin1String("body")).toString(), QString());
    const QJsonObject postHeaders = posted.value(QLatin1String("headers")).toObject();
    EXPECT_EQ(postHeaders.value(QLatin1String("Content-Type")).toString(), u"application/json");
    // A POST without a body still states a length of zero, and keeps the JSON content type.
    EXPECT_EQ(postHeaders.value(QLatin1String("Content-Length")).toString(), u"0");

    TSimpleAPIsRequest withBody(base, {QStringLiteral("echo")}, {}, TRequestMethod::rmPost);
    withBody.SetBody(QStringLiteral("{\"title\":\"Preise Ü\"}"));
    ASSERT_TRUE(client.ExecRequest(withBody));
    EXPECT_TRUE(withBody.FResponse.FResponseStr.contains(u"Preise \\u00dc"))
        << withBody.FResponse.FResponseStr.toStdString();

    // Only 200 is success; the answer is kept all the same.
    TSimpleAPIsRequest created(base, {QStringLiteral("echo")}, {{u"_status"_s, u"201"_s}});
    EXPECT_FALSE(client.ExecRequest(created));
    EXPECT_EQ(created.FResponse.FCode, 201);
    EXPECT_TRUE(created.FResponse.FResponseStr.contains(u"\"args\""));

    // No answer at all: status 0 and the reason.
    TSimpleAPIsRequest nowhere(QStringLiteral("https://127.0.0.1:1"), {QStringLiteral("x")});
    EXPECT_FALSE(client.ExecRequest(nowhere));
    EXPECT_EQ(nowhere.FResponse.FCode, 0);
    EXPECT_FALSE(nowhere.FResponse.FResponseStr.isEmpty());
}

TEST(CloudRest, AddressesEncodeEachSegmentAndValue)
{
    // No fixture and no sign-in: the address is built from the request's own parts, without the
    // network.
    TSimpleAPIsRequest request(QStringLiteral("https://sheets.example.test/v4"),
        {QStringLiteral("spreadsheets"), QStringLiteral("a/b?c#d"), QStringLiteral("values")},
        {{QStringLiteral("range"), QStringLiteral("Sheet 1!A1:B2")},
            {QStringLiteral("empty"), QString()},
            {QStringLiteral("q"), QStringLiteral("a&b=c+d%")}});
    // The slash inside the second segment becomes %2F, so it does not add a path level. The
    // parameter with an empty value is left out altogether, and a space is written %20, not "+".
    EXPECT_EQ(request.GetRequestUrl(),
        u"https://sheets.example.test/v4/spreadsheets/a%2Fb%3Fc%23d/values"
        u"?range=Sheet%201%21A1%3AB2&q=a%26b%3Dc%2Bd%25");
}

TEST(CloudServiceKinds, NamesAndSignInObjects)
{
    // From a value outside the enumeration, so that only a match changes it.
    for (const auto& [text, expected] : {std::pair{u"CSKGDRIVE"_s, TCloudServiceKind(7)},
             std::pair{u"cskgdrive"_s, TCloudServiceKind(7)},
             std::pair{u" cskGDrive"_s, TCloudServiceKind(7)},
             std::pair{u"cskGDrive"_s, TCloudServiceKind::cskGDrive}}) {
        SCOPED_TRACE(text.toStdString());
        TCloudServiceKind kind = TCloudServiceKind(7);
        // The text must match exactly: another case or a leading space is no match and leaves the
        // caller's value as it was, so a caller has to set its default before the call.
        StringToCloudServiceKind(text, kind);
        EXPECT_EQ(kind, expected);
    }
    const TCloudServiceKind kind = TCloudServiceKind::cskGDrive;
    EXPECT_EQ(CloudServiceKindToString(kind), u"cskGDrive");
    EXPECT_EQ(CloudServiceKindDisplayName(kind), u"Google Drive");
    // A value outside the enumeration gets a name to show rather than an empty text.
    EXPECT_EQ(CloudServiceKindDisplayName(TCloudServiceKind(7)), u"Unknown");

    EXPECT_NE(std::dynamic_pointer_cast<TGoogleOAuth2>(CreateOAuth2(kind)), nullptr);
}

}  // namespace tb
