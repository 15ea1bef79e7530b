/*
 * Assembles a request URL from two buffers: the base address and an already encoded query. A chain
 * starts with GenerateBridgeUrl, which resets both buffers and picks the base, goes on with Add
 * calls that append name=value pairs, and ends with GetUrl, which joins the buffers and empties
 * them. GetBridgeHash reads the current profile and registers the credentials behind the value it
 * returns, so a link built with it depends on the profile at the time of the call.
 */
#include "db/BridgeUrlBase.h"

#include "db/BridgeProfile.h"
#include "db/BridgeRequest.h"
#include "platform/botan/Ciphers.h"
#include "platform/curl/InternetUtils.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>
#include <QtCore/QRandomGenerator>

namespace tb {

TBridgeUrlBase GetBridgeUrlBase()
{
    return TBridgeUrlBase();
}

QString TBridgeUrlBase::CloudSuffix()
{
    return {};
}

void TBridgeUrlBase::AppendBaseUrl(const QString& baseUrl, bool isCloud)
{
    QString url;
    // An empty baseUrl leaves the choice to the current profile, and isCloud is then not looked
    // at. A bridge profile leaves url empty here and gets its BridgeAddress from the fallback
    // below.
    if (baseUrl.isEmpty()) {
        const TBridgeProfile p = BridgeProfiles()->Current();
        if (p.IsCloud)
            url = p.CloudHost.trimmed() + CloudSuffix();
    } else if (isCloud) {
        url = baseUrl + CloudSuffix();
    } else {
        url = baseUrl;
    }
    if (url.isEmpty())
        url = baseUrl.isEmpty() ? BridgeProfiles()->Current().BridgeAddress.trimmed() : baseUrl;
    base_ += url;
}

void TBridgeUrlBase::AppendParam(const QString& name, const QString& value)
{
    // A chain that skipped GenerateBridgeUrl still gets a base: its first parameter pulls in the
    // current profile's address.
    if (IsEmpty())
        AppendBaseUrl({}, false);
    // The base may carry a query of its own: after "b.php?x=1" the first parameter starts with
    // "&", after "b.php" with "?".
    const bool hasQuery = base_.contains(QLatin1Char('?')) || !query_.isEmpty();
    query_ += hasQuery ? QLatin1Char('&') : QLatin1Char('?');
    query_ += UrlEncodeValue(name) + QLatin1Char('=') + UrlEncodeValue(value);
}

TBridgeUrlBase& TBridgeUrlBase::GenerateBridgeUrl(const QString& baseUrl, bool isCloud)
{
    base_.clear();
    query_.clear();
    AppendBaseUrl(baseUrl, isCloud);
    return *this;
}

TBridgeUrlBase& TBridgeUrlBase::AddTaskParam(const QString& task)
{
    // A blank task adds nothing; any other goes in untrimmed.
    if (!task.trimmed().isEmpty())
        AppendParam(QStringLiteral("task"), task);
    return *this;
}

TBridgeUrlBase& TBridgeUrlBase::AddHashParam(bool isCloud, const QString& value)
{
    // isCloud picks only the parameter name. The value used in place of an empty one follows the
    // current profile, whatever isCloud says.
    AppendParam(GetKeyParamName(isCloud), value.isEmpty() ? GetBridgeHash() : value);
    return *this;
}

TBridgeUrlBase& TBridgeUrlBase::AddHashParam(const QString& value)
{
    return AddHashParam(BridgeProfiles()->Current().IsCloud, value);
}

TBridgeUrlBase& TBridgeUrlBase::AddParam(const QString& name, const QString& value)
{
    AppendParam(name, value);
    return *this;
}

TBridgeUrlBase& TBridgeUrlBase::AddRandomParam()
{
    AppendParam(QStringLiteral("dm"), RandomLetters(16));
    return *this;
}

QString TBridgeUrlBase::GetUrl()
{
    const QString url = NormalizeUrl(base_, TUrlScheme::usHttp) + query_;
    base_.clear();
    query_.clear();
    return url;
}

QString TBridgeUrlBase::RandomLetters(int count)
{
    QString out;
    // bounded(26) gives 0 to 25, so the letters run from A to Z; a count of zero or less gives an
    // empty text.
    for (int i = 0; i < count; ++i)
        out += QLatin1Char(char('A' + QRandomGenerator::global()->bounded(26)));
    return out;
}

QString TBridgeUrlBase::GenerateBridgeHash(
    const QString& login, const QString& password, TTbAuthHash kind)
{
    const QString text = login + password;
    const QString hash = kind == TTbAuthHash::SHA256 ? Sha256Hex(text) : Md5HexOfText(text);
    // Links carry the hash; the request is signed with the key it stands for.
    RememberBridgeCredentials(hash, login, password);
    return hash;
}

QString TBridgeUrlBase::GetBridgeHash()
{
    const TBridgeProfile p = BridgeProfiles()->Current();
    if (p.IsCloud) {
        // Links carry the key; the request is signed with the cloud login's key.
        RememberSessionKeyCredentials(p.CloudSessionKey, p.CloudUser, p.CloudPassword);
        return p.CloudSessionKey;
    }
    return GenerateBridgeHash(p.BridgeLogin, p.BridgePassword, StrToAuthHash(p.BridgeAuthHash));
}

QString TBridgeUrlBase::GetKeyParamName(bool isCloud)
{
    return isCloud ? QStringLiteral("key") : QStringLiteral("hash");
}

QString TBridgeUrlBase::TimeStampDigest()
{
    // The milliseconds make calls within the same second differ.
    return Md5HexOfText(QLocale().toString(
        QDateTime::currentDateTime(), QStringLiteral("dd.MM.yyyy HH:mm:ss.zzz")));
}

QString TBridgeUrlBase::GetVersionURL(const QString& bridgeUrl, const QString& login,
    const QString& password, bool isCloud, TTbAuthHash kind)
{
    return GetBridgeUrlBase()
        .GenerateBridgeUrl(bridgeUrl.trimmed(), isCloud)
        .AddTaskParam(QStringLiteral("get_version"))
        .AddParam(
            QStringLiteral("hash"), GenerateBridgeHash(login.trimmed(), password.trimmed(), kind))
        .AddParam(QStringLiteral("random"), TimeStampDigest())
        .GetUrl();
}

}  // namespace tb
