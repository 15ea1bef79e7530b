/*
 * Turns an account's tokens into JSON and back, answers claims from the identity token's payload
 * and keeps the expiry as a count of days. A token answer and stored credentials both come in
 * through LoadFromJson, and ToString writes the form that it reads back. Claims are decoded anew
 * for each question, so they follow the identity token last loaded. The field lock is not
 * recursive: code that holds it works on the fields directly, since calling an accessor there
 * would deadlock.
 */
#include "sources/cloud/OAuth2Token.h"

#include "foundation/LogFacade.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMutexLocker>
#include <QtCore/QStringList>

#include <cmath>

namespace tb {

namespace {

constexpr double kOAuth2TokenMsPerDay = 86400000.0;

// The JSON writer does the quoting and escaping, so a text holding a quote stays valid: a"b
// becomes ["a\"b"] and, without the brackets, "a\"b".
QString jsonText(const QJsonValue& AValue)
{
    // QJsonDocument writes no bare value: wrap it and strip the brackets.
    const QByteArray array = QJsonDocument(QJsonArray{AValue}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

}  // namespace

// Whole days and the part of the day are added up: 1 January 1900 at 18:00 gives 2.75.
double NowAsDateTime()
{
    const QDateTime now = QDateTime::currentDateTime();
    return double(QDate(1899, 12, 30).daysTo(now.date()))
        + now.time().msecsSinceStartOfDay() / kOAuth2TokenMsPerDay;
}

void TOAuth2Token::LoadFromJson(const QString& AText)
{
    if (AText.isEmpty())
        return;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(AText.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return;
    const QJsonObject o = doc.object();
    QMutexLocker lock(&lock_);
    // An absent member leaves its field alone, so a refresh answer without "refresh_token" keeps
    // the one already held. A JSON null counts as present and empties the field.
    const auto copy = [&o](const char* AName, QString& AField) {
        const QJsonValue v = o.value(QLatin1String(AName));
        if (!v.isUndefined())
            AField = v.toVariant().toString();
    };
    copy("id_token", FTokenID);
    copy("token_type", FTokenType);
    copy("access_token", FAccessToken);
    copy("refresh_token", FRefreshToken);
    bool ok = false;
    // Going through text accepts both the number 3600 and the string "3600".
    int seconds = o.value(QLatin1String("expires_in")).toVariant().toString().toInt(&ok);
    if (!ok)
        seconds = 0;
    FExpiresIn = seconds;
    // Zero, a negative number or a string here falls through to the seconds: 3600 of them add
    // 3600000 / 86400000, about 0.0417 of a day. The factor 1000.0 makes the product a double, as
    // an int would overflow above 2147483 seconds.
    const QJsonValue at = o.value(QLatin1String("expires_at"));
    // Stored credentials keep their expiry; a server's answer counts from now.
    if (at.isDouble() && at.toDouble() > 0)
        FExpiresAt = at.toDouble();
    else
        FExpiresAt = NowAsDateTime() + seconds * 1000.0 / kOAuth2TokenMsPerDay;
}

// The accessors lock and release before the other overload takes the lock itself.
QString TOAuth2Token::ToString() const
{
    return ToString(AccessToken(), RefreshToken());
}

QString TOAuth2Token::ToString(const QString& AAccessToken, const QString& ARefreshToken) const
{
    QMutexLocker lock(&lock_);
    // One arg call with all the texts fills the places in a single pass, so a "%1" inside a token
    // is not taken for a place.
    return QStringLiteral("{\"id_token\":%1,\"access_token\":%2,\"expires_in\":%3,"
                          "\"expires_at\":%4,\"refresh_token\":%5,\"token_type\":%6}")
        .arg(jsonText(FTokenID), jsonText(AAccessToken), QString::number(FExpiresIn),
            jsonText(FExpiresAt), jsonText(ARefreshToken), jsonText(FTokenType));
}

QString TOAuth2Token::idTokenPayload() const
{
    const QStringList parts = TokenID().split(QLatin1Char('.'));
    if (parts.size() < 3)
        return {};
    QByteArray part = parts.at(1).toLatin1();
    // The parts of an identity token come without padding: 10 characters get two "=" to make 12.
    while (part.size() % 4 != 0)
        part.append('=');
    const auto decoded = QByteArray::fromBase64Encoding(
        part, QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        LogStr(QStringLiteral("The identity token's payload is no Base64url text"),
            QStringLiteral("TOAuth2Token.GetEMail"));
        return {};
    }
    return QString::fromUtf8(*decoded);
}

QString TOAuth2Token::GetValueFromJson(const QString& AClaim) const
{
    if (TokenID().trimmed().isEmpty())
        return {};
    const QString payload = idTokenPayload();
    if (payload.trimmed().isEmpty())
        return {};
    const QJsonDocument doc = QJsonDocument::fromJson(payload.toUtf8());
    if (!doc.isObject()) {
        LogStr(QStringLiteral("The identity token's payload is no JSON object"),
            QStringLiteral("TOAuth2Token.GetValueFromJson"));
        return {};
    }
    // A missing claim, or one that is a list or an object, gives an empty text.
    return doc.object().value(AClaim).toVariant().toString();
}

QString TOAuth2Token::GetEMail() const
{
    return GetValueFromJson(QStringLiteral("email"));
}

QString TOAuth2Token::GetIssClaim() const
{
    return GetValueFromJson(QStringLiteral("iss"));
}

QString TOAuth2Token::GetAudClaim() const
{
    return GetValueFromJson(QStringLiteral("aud"));
}

// The very moment of expiry counts as expired, and so does a token never loaded, whose expiry is
// 0.
bool TOAuth2Token::IsExpired() const
{
    QMutexLocker lock(&lock_);
    return NowAsDateTime() >= FExpiresAt;
}

// Moves the expiry one day back and keeps the token texts, so a refresh token is still there for a
// renewal.
void TOAuth2Token::SetAsExpired()
{
    QMutexLocker lock(&lock_);
    FExpiresAt = NowAsDateTime() - 1;
}

void TOAuth2Token::SetExpiresIn(int ASeconds)
{
    QMutexLocker lock(&lock_);
    FExpiresIn = ASeconds;
    FExpiresAt = NowAsDateTime() + ASeconds * 1000.0 / kOAuth2TokenMsPerDay;
}

// Leaves the stored number of seconds as it was, unlike SetExpiresIn, which sets both.
void TOAuth2Token::SetExpiresAt(double AValue)
{
    QMutexLocker lock(&lock_);
    FExpiresAt = AValue;
}

QString TOAuth2Token::TokenID() const
{
    QMutexLocker lock(&lock_);
    return FTokenID;
}

QString TOAuth2Token::AccessToken() const
{
    QMutexLocker lock(&lock_);
    return FAccessToken;
}

QString TOAuth2Token::RefreshToken() const
{
    QMutexLocker lock(&lock_);
    return FRefreshToken;
}

QString TOAuth2Token::TokenType() const
{
    QMutexLocker lock(&lock_);
    return FTokenType;
}

int TOAuth2Token::ExpiresIn() const
{
    QMutexLocker lock(&lock_);
    return FExpiresIn;
}

double TOAuth2Token::ExpiresAt() const
{
    QMutexLocker lock(&lock_);
    return FExpiresAt;
}

}  // namespace tb
