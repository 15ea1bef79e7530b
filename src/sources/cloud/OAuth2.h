#pragma once
// Signing a user in to Google with the authorization-code flow for
// installed programs (PKCE S256, state checked), and the token calls that
// follow: code exchange, refresh, revocation, verification. The endpoints,
// the client id and secret and the issuer are deployment values
// (app/AppSettings.h); without a client id and secret nothing is sent.
// No token, code or verifier ever goes into an address, a log line or an
// error text: they travel in request bodies only.
//
// Authorize runs in the main thread (the waiting dialog is modal); the token
// calls may run in any thread, one refresh at a time per object.

#include "sources/cloud/KqWebServer.h"
#include "sources/cloud/OAuth2Token.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

class TKqHTTP;

// An HTTP client for the cloud services: the program's defaults and the
// current profile's HTTP proxy, certificates checked against ACaFile (empty:
// the system's roots), JSON accepted.
void SetupCloudHttp(TKqHTTP& AHttp, const QString& ACaFile);

// The modal busy dialog shown while the browser signs in. Made by the
// factory the window library registers; main thread.
class IAuthWaitDialog {
public:
    virtual ~IAuthWaitDialog() = default;
    // Shows the dialog until Close() or Cancel; AOpenBrowser opens the
    // sign-in address (again, for "Open browser window"). True when it was
    // closed by Close().
    virtual bool Execute(const std::function<void()>& AOpenBrowser) = 0;
    virtual void Close() = 0;
};
using TAuthWaitDialogFactory = std::function<std::unique_ptr<IAuthWaitDialog>()>;
void SetAuthWaitDialogFactory(TAuthWaitDialogFactory AFactory);

// Opens an address in the user's browser; false when that failed. The
// window library registers the desktop's, tests one of their own.
using TBrowserOpener = std::function<bool(const QString& AUrl)>;
void SetBrowserOpener(TBrowserOpener AOpener);

// Where the Google sign-in goes and who it is; from the deployment values.
struct TGoogleEndpoints {
    QString authUrl;  // scheme and host of the authorization endpoint
    QString tokenUrl;  // scheme and host of the token and revocation endpoints
    QString issuer;  // what the identity token's "iss" must contain
    QString clientId;
    QString clientSecret;
    QString caFile;  // empty: the system's roots
    static TGoogleEndpoints FromSettings();
    bool IsConfigured() const { return !clientId.isEmpty() && !clientSecret.isEmpty(); }
};

// Shown where no client id and secret are configured.
QString GoogleSignInNotConfiguredText();

class TOAuth2 {
public:
    TOAuth2();
    virtual ~TOAuth2() = default;
    TOAuth2(const TOAuth2&) = delete;
    TOAuth2& operator=(const TOAuth2&) = delete;

    // The whole sign-in; true when a code came back and was exchanged for
    // tokens. False when cancelled, not configured or failed (LastError()
    // then says why; empty for a cancel).
    bool Authorize();
    bool RetrieveAccessToken() { return DoRetrieveAccessToken(); }
    bool RefreshAccessToken();
    // Renews the access token unless another thread did meanwhile: under the
    // refresh lock, only when it is still expired (AStale empty) or still the
    // one the service refused (AStale). True when a fresh token is there.
    bool EnsureFreshToken(const QString& AStale = {});
    bool RevokeToken() { return DoRevokeToken(); }
    // The identity token names the issuer and client; an expired access
    // token is renewed (Google's expires after an hour).
    bool VerifyToken() { return DoVerifyToken(); }

    virtual QString GetTokenUrl() const = 0;
    // "Authorization: Bearer <access token>".
    virtual QString GetAuthorizationHeader() const = 0;
    virtual QString GetRedirectUri() const = 0;
    virtual bool IsConfigured() const = 0;
    // The CA file the service's certificates are checked against (empty:
    // the system's roots).
    virtual QString CaFile() const { return {}; }

    // Takes the code when the entries hold one and a "state" equal to the
    // one sent (names compared without regard to case).
    bool ParseCode(const TRedirectQuery& AEntries);
    // The same for an address the embedded sign-in window reached: the
    // entries of its query, percent-decoded.
    bool HandleBrowserRedirect(const QString& AAddress);
    // The code the last accepted redirect carried (until the exchange).
    QString Code() const { return FCode; }

    TOAuth2Token& Token() { return FOAuth2Token; }
    const TOAuth2Token& Token() const { return FOAuth2Token; }
    QString GetEMail() const { return FOAuth2Token.GetEMail(); }
    QString LastError() const;
    // Runs after every change of the tokens (exchange, refresh), in the
    // thread that made it; the account list saves itself there.
    void SetOnTokenChanged(std::function<void()> AHandler);

protected:
    virtual bool DoRetrieveAccessToken() = 0;
    virtual bool DoRefreshAccessToken() = 0;
    virtual bool DoRevokeToken() = 0;
    virtual bool DoVerifyToken() = 0;
    virtual QString BuildAuthUrl() const = 0;

    void SetLastError(const QString& AText);
    void TokenChanged();

    QString FUrl;
    QString FScope;
    QString FResponseType = QStringLiteral("code");
    QString FState;
    QString FCode;
    QString FCodeVerifier;  // of the running sign-in, in memory only
    QString FCodeChallenge;
    QString FRedirectUri;  // sent with the sign-in address, again with the exchange

private:
    TOAuth2Token FOAuth2Token;
    mutable QMutex errorLock_;
    QString lastError_;
    std::function<void()> onTokenChanged_;
};

class TGoogleOAuth2 : public TOAuth2 {
public:
    TGoogleOAuth2() : TGoogleOAuth2(TGoogleEndpoints::FromSettings()) { }
    explicit TGoogleOAuth2(TGoogleEndpoints AEndpoints);

    QString GetTokenUrl() const override;
    QString GetAuthorizationHeader() const override;
    QString GetRedirectUri() const override;
    bool IsConfigured() const override { return endpoints_.IsConfigured(); }
    QString CaFile() const override { return endpoints_.caFile; }
    const TGoogleEndpoints& Endpoints() const { return endpoints_; }
    // The five scopes joined by blanks.
    static QString Scope();

protected:
    bool DoRetrieveAccessToken() override;
    bool DoRefreshAccessToken() override;
    bool DoRevokeToken() override;
    bool DoVerifyToken() override;
    QString BuildAuthUrl() const override;

private:
    // POSTs the form to the token host; the status and body come back.
    int PostForm(const QString& AUrl, const QString& AForm, bool ANoCache, QByteArray& ABody,
        QString& AError) const;
    // POSTs the form to the token address and takes the tokens of the answer;
    // false, with the reason, when none came. A refused refresh (ARefresh)
    // marks the token expired.
    bool requestTokens(const QString& AForm, bool ARefresh);

    TGoogleEndpoints endpoints_;
};

// A token answer fit for a log line: every token member masked.
QString MaskTokenJson(const QByteArray& ABody);

}  // namespace tb
