#pragma once
// The tokens of one signed-in account: the identity token with its claims,
// the access token and its expiry, the refresh token. Its JSON form
// (ToString) is what the account list keeps as the account's credentials.
// Any thread: every read and write of the fields holds the token's lock, and
// the sign-in object holds Lock() for the whole of a refresh.

#include <QtCore/QMutex>
#include <QtCore/QString>

namespace tb {

// A date-time as the credentials store it: days since 30 December 1899 in
// local time, the fraction being the time of day.
double NowAsDateTime();

class TOAuth2Token {
public:
    TOAuth2Token() = default;
    TOAuth2Token(const TOAuth2Token&) = delete;
    TOAuth2Token& operator=(const TOAuth2Token&) = delete;

    // Copies the members a JSON object holds ("id_token", "token_type",
    // "access_token", "refresh_token"), each only when present. The expiry
    // is "expires_at" when the text holds a number there (stored
    // credentials), else "expires_in" seconds from now (0 when it is no
    // number, so the token has expired). An empty text, a text that is no
    // JSON object or broken JSON leaves the token unchanged.
    void LoadFromJson(const QString& AText);
    // One compact JSON object: "id_token", "access_token", "expires_in",
    // "expires_at", "refresh_token", "token_type", in this order.
    QString ToString() const;
    // The same form with other texts in place of the two tokens (the
    // references under which the secret store keeps them).
    QString ToString(const QString& AAccessToken, const QString& ARefreshToken) const;

    QString GetEMail() const;
    QString GetIssClaim() const;
    QString GetAudClaim() const;
    // A claim of the identity token's payload as text; empty when the token
    // is not three Base64url parts, the payload is no JSON object or lacks it.
    QString GetValueFromJson(const QString& AClaim) const;

    bool IsExpired() const;
    void SetAsExpired();
    void SetExpiresIn(int ASeconds);

    QString TokenID() const;
    QString AccessToken() const;
    QString RefreshToken() const;
    QString TokenType() const;
    int ExpiresIn() const;
    double ExpiresAt() const;
    void SetExpiresAt(double AValue);

    // Held by the sign-in object across a refresh, so that a second thread
    // waits for the new token instead of sending the old one.
    QMutex& RefreshLock() { return refreshLock_; }

private:
    QString idTokenPayload() const;

    mutable QMutex lock_;
    QMutex refreshLock_;
    QString FTokenID;
    QString FTokenType;
    QString FAccessToken;
    QString FRefreshToken;
    int FExpiresIn = 0;
    double FExpiresAt = 0;
};

}  // namespace tb
