/*
 * Signs a user in with an authorization code and a PKCE verifier, then renews, revokes and checks
 * the resulting tokens. Authorize starts the loopback server, creates the state and verifier, and
 * waits in a dialog while the browser is open; ParseCode accepts the redirect and the code is then
 * exchanged. TGoogleOAuth2 supplies the addresses and forms, and its sign-in and renewal both end
 * in requestTokens, which stores the answer and reports the change. Renewals run one at a time
 * under the token's refresh lock, while a separate lock guards the error text and the change
 * handler.
 */
#include "sources/cloud/OAuth2.h"

#include "app/AppSettings.h"
#include "app/DataRelatedMethods.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "platform/botan/Ciphers.h"
#include "platform/curl/KqHTTP.h"
#include "sources/cloud/UrlBuilder.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMutexLocker>
#include <QtCore/QUrl>
#include <QtCore/QUrlQuery>
#include <QtCore/QUuid>

namespace tb {

namespace {

// Guards both hooks below. Authorize copies them under it and calls the copies after releasing it,
// so replacing a hook does not affect a sign-in already running.
QMutex gOAuth2HooksLock;
TAuthWaitDialogFactory gAuthWaitDialogFactory;
TBrowserOpener gBrowserOpener;

// The URL-safe alphabet without padding, as PKCE requires: 32 bytes become 43 characters.
QString base64Url(const QByteArray& ABytes)
{
    return QString::fromLatin1(
        ABytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

// A token answer counts only with a token in it: a 200 without one becomes
// a failure (status 0) with the reason in AError.
void requireAccessToken(int& AStatus, const QByteArray& ABody, QString& AError)
{
    // A body that is not JSON parses to an empty object and so fails as well. Because the status
    // becomes 0, requestTokens does not mark the present token as expired for it.
    if (AStatus == 200
        && QJsonDocument::fromJson(ABody)
               .object()
               .value(QLatin1String("access_token"))
               .toString()
               .isEmpty()) {
        AStatus = 0;
        AError = QStringLiteral("the answer holds no access token");
    }
}

}  // namespace

void SetupCloudHttp(TKqHTTP& AHttp, const QString& ACaFile)
{
    TKqHttpSetup setup;
    setup.CaFile = ACaFile;
    AHttp.Setup(&setup);
    // After Setup, which would put its own (empty) proxy in place.
    SetHttpProxyParams(AHttp);
    AHttp.SetAccept(QStringLiteral("application/json"));
}

void SetAuthWaitDialogFactory(TAuthWaitDialogFactory AFactory)
{
    QMutexLocker lock(&gOAuth2HooksLock);
    gAuthWaitDialogFactory = std::move(AFactory);
}

void SetBrowserOpener(TBrowserOpener AOpener)
{
    QMutexLocker lock(&gOAuth2HooksLock);
    gBrowserOpener = std::move(AOpener);
}

// Takes the settings as they are at the call; an object built from the result does not follow
// later changes.
TGoogleEndpoints TGoogleEndpoints::FromSettings()
{
    TGoogleEndpoints e;
    e.authUrl = ServiceSetting(ServiceKeys::GoogleAuthUrl);
    e.tokenUrl = ServiceSetting(ServiceKeys::GoogleTokenUrl);
    e.issuer = ServiceSetting(ServiceKeys::GoogleIssuer);
    e.clientId = ServiceSetting(ServiceKeys::GoogleClientId);
    e.clientSecret = ServiceSetting(ServiceKeys::GoogleClientSecret);
    e.caFile = ServiceSetting(ServiceKeys::CaFile);
    return e;
}

QString GoogleSignInNotConfiguredText()
{
    return QStringLiteral("Google sign-in is not configured in this installation");
}

QString MaskTokenJson(const QByteArray& ABody)
{
    QJsonDocument doc = QJsonDocument::fromJson(ABody);
    if (!doc.isObject())
        return QString::fromUtf8(ABody);
    QJsonObject o = doc.object();
    // Only members that are present are replaced, so the log still shows which ones the answer
    // had: {"access_token":"abc","expires_in":3599} becomes
    // {"access_token":"***","expires_in":3599}.
    for (const char* name : {"access_token", "refresh_token", "id_token", "code"})
        if (o.contains(QLatin1String(name)))
            o.insert(QLatin1String(name), QStringLiteral("***"));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// -- TOAuth2 ---------------------------------------------------------------

TOAuth2::TOAuth2() = default;

QString TOAuth2::LastError() const
{
    QMutexLocker lock(&errorLock_);
    return lastError_;
}

void TOAuth2::SetLastError(const QString& AText)
{
    QMutexLocker lock(&errorLock_);
    lastError_ = AText;
}

void TOAuth2::SetOnTokenChanged(std::function<void()> AHandler)
{
    QMutexLocker lock(&errorLock_);
    onTokenChanged_ = std::move(AHandler);
}

void TOAuth2::TokenChanged()
{
    // The handler is copied and then called without the lock, because it may well call LastError
    // or SetLastError, which take the same lock.
    std::function<void()> handler;
    {
        QMutexLocker lock(&errorLock_);
        handler = onTokenChanged_;
    }
    if (handler)
        handler();
}

// Holds the refresh lock for the whole request, so other threads wait for its outcome.
// DoRefreshAccessToken takes no lock itself and relies on its caller for that.
bool TOAuth2::RefreshAccessToken()
{
    QMutexLocker lock(&FOAuth2Token.RefreshLock());
    return DoRefreshAccessToken();
}

bool TOAuth2::EnsureFreshToken(const QString& AStale)
{
    QMutexLocker lock(&FOAuth2Token.RefreshLock());
    const QString now = FOAuth2Token.AccessToken();
    // AStale is the token a caller found unusable. If two threads fail with token A, the first
    // renews it to B; the second then gets the lock, sees B instead of A and returns true without
    // another request. With an empty AStale the expiry decides, and a missing access token leads
    // to a renewal in either case.
    const bool stale = AStale.isEmpty() ? FOAuth2Token.IsExpired() : now == AStale;
    if (!now.isEmpty() && !stale)
        return true;
    return DoRefreshAccessToken();
}

bool TOAuth2::ParseCode(const TRedirectQuery& AEntries)
{
    // A redirect must carry the state this sign-in sent: an answer without
    // one may be another page's forged request.
    const QString* state = nullptr;
    // The entry looked for is named by FResponseType, the same value BuildAuthUrl sends as
    // response_type. Names are compared without case, and of repeated entries the last one counts.
    const QString* code = nullptr;
    for (const auto& entry : AEntries) {
        if (entry.first.compare(QLatin1String("state"), Qt::CaseInsensitive) == 0)
            state = &entry.second;
        else if (entry.first.compare(FResponseType, Qt::CaseInsensitive) == 0)
            code = &entry.second;
    }
    // An empty FState matches nothing, so no redirect is accepted before a sign-in has created
    // one. On false FCode stays as it was and the server keeps waiting.
    if (state == nullptr || FState.isEmpty() || *state != FState || code == nullptr
        || code->isEmpty())
        return false;
    FCode = *code;
    return true;
}

// Takes a full address and puts its decoded query through the same checks as a request received by
// the server.
bool TOAuth2::HandleBrowserRedirect(const QString& AAddress)
{
    return ParseCode(QUrlQuery(QUrl(AAddress)).queryItems(QUrl::FullyDecoded));
}

// Blocks until the wait dialog ends and the code is exchanged. When the dialog ends without a
// code, the result is false and LastError stays empty unless the browser could not be opened.
bool TOAuth2::Authorize()
{
    SetLastError({});
    // A code left from an earlier run would pass the check after the wait.
    FCode.clear();
    if (!IsConfigured()) {
        SetLastError(GoogleSignInNotConfiguredText());
        return false;
    }
    TAuthWaitDialogFactory factory;
    TBrowserOpener opener;
    {
        QMutexLocker lock(&gOAuth2HooksLock);
        factory = gAuthWaitDialogFactory;
        opener = gBrowserOpener;
    }
    if (!factory || !opener) {
        SetLastError(QStringLiteral("The sign-in needs a browser and a window to wait in"));
        return false;
    }
    TKqWebServer& server = GetWebServer();
    // Runs on each return from here on, after RetrieveAccessToken has finished with the code and
    // verifier. It is set up before StartServer so that a failed start is cleaned up too.
    TScopeExit stop([&server, this] {
        server.StopServer();
        FCode.clear();
        FCodeVerifier.clear();
    });
    try {
        if (!server.StartServer()) {
            SetLastError(QStringLiteral("The sign-in cannot receive the browser's answer: no "
                                        "free port on the loopback interface"));
            return false;
        }
    } catch (const ECloudAuthError& e) {
        SetLastError(e.message());
        LogStr(e.message(), QStringLiteral("TOAuth2.Authorize"));
        return false;
    }
    FState = QUuid::createUuid().toString(QUuid::WithoutBraces);
    // The challenge is the SHA-256 of the verifier's 43 characters, not of the 32 random bytes.
    // The browser address carries only the challenge; the verifier goes out later with the code,
    // proving that both requests come from the same client.
    FCodeVerifier = base64Url(SystemRandomBytes(32));
    FCodeChallenge =
        base64Url(QCryptographicHash::hash(FCodeVerifier.toLatin1(), QCryptographicHash::Sha256));
    // The port is known only after StartServer. The address is stored because the token request
    // must repeat exactly the one sent here, and BuildAuthUrl reads it together with the state and
    // challenge, so it comes last.
    FRedirectUri = GetRedirectUri();
    const QString url = BuildAuthUrl();

    std::unique_ptr<IAuthWaitDialog> dialog = factory();
    IAuthWaitDialog* waiting = dialog.get();
    // Set before the dialog can open the browser, so even an immediate redirect finds its handler.
    server.SetHandler([this](const TRedirectQuery& AQuery) { return ParseCode(AQuery); },
        [waiting] { waiting->Close(); });
    const auto openBrowser = [this, opener, url] {
        if (!opener(url))
            SetLastError(QStringLiteral("The browser could not be opened"));
    };
    waiting->Execute(openBrowser);
    // The callback holds a bare pointer to the dialog, and the dialog is destroyed before the
    // scope guard stops the server. Clearing the handlers here keeps a late redirect from reaching
    // a closed dialog.
    server.SetHandler(nullptr, nullptr);
    if (FCode.isEmpty())
        return false;
    return RetrieveAccessToken();
}

// -- TGoogleOAuth2 -----------------------------------------------------------

TGoogleOAuth2::TGoogleOAuth2(TGoogleEndpoints AEndpoints) : endpoints_(std::move(AEndpoints))
{
    // Reads the member, since the parameter has already been moved from.
    FUrl = endpoints_.authUrl + QStringLiteral("/o/oauth2/v2/auth");
    FScope = Scope();
}

QString TGoogleOAuth2::Scope()
{
    return QStringList{QStringLiteral("email"), QStringLiteral("profile"),
        QStringLiteral("https://www.googleapis.com/auth/drive"),
        QStringLiteral("https://www.googleapis.com/auth/drive.file"),
        QStringLiteral("https://www.googleapis.com/auth/spreadsheets")}
        .join(QLatin1Char(' '));
}

QString TGoogleOAuth2::GetTokenUrl() const
{
    return endpoints_.tokenUrl + QStringLiteral("/token");
}

// Returns the complete header line, name included, with the token as it is now; after a renewal it
// must be asked for again.
QString TGoogleOAuth2::GetAuthorizationHeader() const
{
    return QStringLiteral("Authorization: Bearer ") + Token().AccessToken();
}

QString TGoogleOAuth2::GetRedirectUri() const
{
    const TKqWebServer& server = GetWebServer();
    QString uri = QStringLiteral("http://localhost");
    if (server.GetIsServerActive() && server.ServerPort() > 0)
        uri += QLatin1Char(':') + QString::number(server.ServerPort());
    return uri;
}

// Uses the values Authorize has just stored. S256 names the hash applied to the verifier there, so
// the two must change together.
QString TGoogleOAuth2::BuildAuthUrl() const
{
    return TUrlBuilder(FUrl)
        .SetParam(QStringLiteral("client_id"), endpoints_.clientId)
        .SetParam(QStringLiteral("response_type"), FResponseType)
        .SetParam(QStringLiteral("scope"), FScope)
        .SetParam(QStringLiteral("redirect_uri"), FRedirectUri)
        .SetParam(QStringLiteral("state"), FState)
        .SetParam(QStringLiteral("code_challenge"), FCodeChallenge)
        .SetParam(QStringLiteral("code_challenge_method"), QStringLiteral("S256"))
        .BuildUrl();
}

// Returns the HTTP status, or 0 when the request failed without one. A refused request still fills
// ABody, so the caller can log the service's explanation; with 0 the reason is in AError alone.
int TGoogleOAuth2::PostForm(const QString& AUrl, const QString& AForm, bool ANoCache,
    QByteArray& ABody, QString& AError) const
{
    TKqHTTP http;
    SetupCloudHttp(http, endpoints_.caFile);
    if (ANoCache)
        http.SetCustomHeaders({QByteArrayLiteral("Cache-Control: no-cache")});
    try {
        ABody =
            http.Post(AUrl, AForm.toUtf8(), QStringLiteral("application/x-www-form-urlencoded"));
        return http.ResponseCode();
    } catch (const EKqHttpProtocolError& e) {
        ABody = e.ErrorBody();
        AError = QStringLiteral("HTTP status %1").arg(e.ErrorCode());
        return e.ErrorCode();
    } catch (const EKqHttpError& e) {
        AError = e.Message();
        return 0;
    }
}

// Shared by the code exchange and the renewal; ARefresh also asks caches on the way not to answer.
bool TGoogleOAuth2::requestTokens(const QString& AForm, bool ARefresh)
{
    QByteArray body;
    QString error;
    int status = PostForm(GetTokenUrl(), AForm, ARefresh, body, error);
    requireAccessToken(status, body, error);
    if (status != 200) {
        // Only an answered refusal expires the token. With status 0, such as a lost connection, it
        // stays as it was and a later attempt can still succeed.
        if (ARefresh && status > 0)
            Token().SetAsExpired();
        SetLastError(
            (ARefresh ? QStringLiteral("The access to the account could not be renewed: %1")
                      : QStringLiteral("Google did not accept the sign-in: %1"))
                .arg(error));
        LogStr(error + QStringLiteral(" ") + MaskTokenJson(body),
            ARefresh ? QStringLiteral("TGoogleOAuth2.DoRefreshAccessToken")
                     : QStringLiteral("TGoogleOAuth2.DoRetrieveAccessToken"));
        return false;
    }
    // The token is stored before the handler runs, so the handler sees the new one. During a
    // renewal the refresh lock is still held then, so the handler must not wait for a thread that
    // wants that lock.
    Token().LoadFromJson(QString::fromUtf8(body));
    TokenChanged();
    return true;
}

// Needs the code, verifier and redirect address of the running sign-in, and so must finish before
// Authorize clears them. The builder has no base address because only its encoded query is used,
// as the form body.
bool TGoogleOAuth2::DoRetrieveAccessToken()
{
    return requestTokens(
        TUrlBuilder(QString())
            .SetParam(QStringLiteral("grant_type"), QStringLiteral("authorization_code"))
            .SetParam(QStringLiteral("code"), FCode)
            .SetParam(QStringLiteral("code_verifier"), FCodeVerifier)
            .SetParam(QStringLiteral("client_id"), endpoints_.clientId)
            .SetParam(QStringLiteral("client_secret"), endpoints_.clientSecret)
            .SetParam(QStringLiteral("redirect_uri"), FRedirectUri)
            .BuildQuery(),
        false);
}

bool TGoogleOAuth2::DoRefreshAccessToken()
{
    const QString refreshToken = Token().RefreshToken();
    // Without a refresh token there is nothing to send, so the call fails before any request.
    if (refreshToken.isEmpty()) {
        SetLastError(QStringLiteral("The account is not signed in"));
        return false;
    }
    return requestTokens(
        TUrlBuilder(QString())
            .SetParam(QStringLiteral("client_id"), endpoints_.clientId)
            .SetParam(QStringLiteral("client_secret"), endpoints_.clientSecret)
            .SetParam(QStringLiteral("refresh_token"), refreshToken)
            .SetParam(QStringLiteral("grant_type"), QStringLiteral("refresh_token"))
            .BuildQuery(),
        true);
}

// Prefers the refresh token and falls back to the access token. False means either that there was
// no token or that the request failed; only the latter is logged, LastError is not set, and the
// stored token is left for the caller to deal with.
bool TGoogleOAuth2::DoRevokeToken()
{
    QString token = Token().RefreshToken();
    if (token.isEmpty())
        token = Token().AccessToken();
    if (token.isEmpty())
        return false;
    // The token in the form body: an address ends up in the logs of every
    // proxy on its way.
    const QString form =
        TUrlBuilder(QString()).SetParam(QStringLiteral("token"), token).BuildQuery();
    QByteArray body;
    QString error;
    const int status =
        PostForm(endpoints_.tokenUrl + QStringLiteral("/revoke"), form, false, body, error);
    if (status != 200) {
        LogStr(error + QStringLiteral(" ") + MaskTokenJson(body),
            QStringLiteral("TGoogleOAuth2.DoRevokeToken"));
        return false;
    }
    return true;
}

bool TGoogleOAuth2::DoVerifyToken()
{
    if (endpoints_.issuer.isEmpty() || !Token().GetIssClaim().contains(endpoints_.issuer)
        || endpoints_.clientId.isEmpty() || Token().GetAudClaim() != endpoints_.clientId)
        return false;
    // Matching claims are not enough for true: the token must also be usable now, which may cost a
    // renewal request.
    return EnsureFreshToken();
}

}  // namespace tb
