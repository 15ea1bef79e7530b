#include "db/BridgeRequest.h"

#include "db/BridgeLog.h"
#include "db/BridgeProfile.h"
#include "db/BridgeTypes.h"
#include "foundation/TextHelpers.h"
#include "platform/botan/Ciphers.h"
#include "platform/curl/InternetUtils.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QSet>
#include <QtCore/QStringList>

namespace tb {

namespace {

const QString kSendContext = QStringLiteral("BridgeSend");
const QByteArray kTime = QByteArrayLiteral("tb_time");
const QByteArray kNonce = QByteArrayLiteral("tb_nonce");
const QByteArray kSignature = QByteArrayLiteral("tb_signature");

bool isAuthName(const QString& name)
{
    return name == QLatin1String("hash") || name == QLatin1String("key");
}

// A query item as PHP reads it: "+" is a blank, then %XX.
QByteArray decodedQueryItem(const QString& raw)
{
    QByteArray bytes = raw.toUtf8();
    bytes.replace('+', ' ');
    return QByteArray::fromPercentEncoding(bytes);
}

// What the process has learnt: signing keys by credentials hash and by
// session key, the form each bridge address takes, and which addresses the
// profiles were asked about and told of.
struct TSigningState {
    QMutex lock;
    QHash<QString, QByteArray> keys;
    QHash<QString, QByteArray> sessionKeys;
    QHash<QString, TBridgeAuthForm> forms;
    QSet<QString> warned;
    QSet<QString> profilesAsked;
    QSet<QString> profilesTold;
};

TSigningState& state()
{
    static TSigningState s;
    return s;
}

QString addressOf(const QString& url)
{
    return BridgeAddressOf(url);
}

QByteArray keyOf(const QString& hash)
{
    QMutexLocker lock(&state().lock);
    return state().keys.value(hash.toLower());
}

// A handful of logins in a session; a long one does not pile them up.
void remember(QHash<QString, QByteArray>& keys, const QString& name, const QByteArray& key)
{
    if (keys.size() >= 64 && !keys.contains(name))
        keys.clear();
    keys.insert(name, key);
}

// The signing key of a session key: remembered, or that of the cloud
// profile which stores the key.
QByteArray sessionKeyOf(const QString& sessionKey)
{
    {
        QMutexLocker lock(&state().lock);
        const auto it = state().sessionKeys.constFind(sessionKey);
        if (it != state().sessionKeys.constEnd())
            return *it;
    }
    const std::optional<TBridgeProfile> p = BridgeProfiles()->BySessionKey(sessionKey);
    if (!p)
        return {};
    RememberSessionKeyCredentials(sessionKey, p->CloudUser, p->CloudPassword);
    return BridgeSigningKey(p->CloudUser.trimmed(), p->CloudPassword.trimmed());
}

TBridgeAuthForm formOf(const QString& address)
{
    QMutexLocker lock(&state().lock);
    return state().forms.value(address, TBridgeAuthForm::Unknown);
}

void setForm(const QString& address, TBridgeAuthForm form)
{
    QMutexLocker lock(&state().lock);
    state().forms.insert(address, form);
}

// The bridge announced signing: this run and the profiles at its address
// keep it (the profiles are told once a run).
void noteSigns(const QString& address)
{
    {
        QMutexLocker lock(&state().lock);
        state().forms.insert(address, TBridgeAuthForm::Signed);
        if (state().profilesTold.contains(address))
            return;
        state().profilesTold.insert(address);
    }
    BridgeProfiles()->NoteBridgeSigns(address);
}

// Whether the bridge at the address announced signing, in this run or as a
// profile noted (asked once a run).
bool signs(const QString& address)
{
    {
        QMutexLocker lock(&state().lock);
        if (state().forms.value(address) == TBridgeAuthForm::Signed)
            return true;
        if (state().profilesAsked.contains(address))
            return false;
        state().profilesAsked.insert(address);
    }
    if (!BridgeProfiles()->BridgeSigns(address))
        return false;
    setForm(address, TBridgeAuthForm::Signed);
    return true;
}

// Once a run per address: the log says the connection is open to replay.
void warnUnsigned(const QString& address)
{
    {
        QMutexLocker lock(&state().lock);
        if (state().warned.contains(address))
            return;
        state().warned.insert(address);
    }
    BridgeLog(
        kSendContext, BridgeReplayWarning() + QStringLiteral(" (") + address + QLatin1Char(')'));
}

bool announcesSigning(const TKqHTTP& http)
{
    return http.ResponseHeader(QString::fromLatin1(kBridgeSigningHeader))
        .trimmed()
        .split(QLatin1Char(','))
        .contains(kBridgeSigningScheme, Qt::CaseInsensitive);
}

QString randomNonce()
{
    return SecureRandomHex(16);
}

// The form's fields without the authentication value.
void copyFields(TKqMultipartForm& out, const TKqMultipartForm* form, const QString& authName)
{
    if (form == nullptr)
        return;
    for (const TKqMultipartForm::Field& f : form->Fields()) {
        if (f.name == authName)
            continue;
        // A file part stays one: the bridge reads it as an uploaded file.
        if (!f.fileName.isEmpty())
            out.AddFile(f.name, f.fileName, f.value, f.contentType);
        else
            out.AddFormField(f.name, f.value, f.contentType, f.charset, f.transferEncoding);
    }
}

// The link's parts; a form field carries the value when the link does not
// (the SQL post names it in its body).
TBridgeLinkParts partsOf(const QString& link, const TKqMultipartForm* form)
{
    TBridgeLinkParts parts = SplitBridgeLink(link);
    if (!parts.authName.isEmpty() || form == nullptr)
        return parts;
    for (const TKqMultipartForm::Field& f : form->Fields()) {
        if (isAuthName(f.name)) {
            parts.authName = f.name;
            parts.authValue = QString::fromUtf8(f.value);
            break;
        }
    }
    return parts;
}

// The refusal with its readable text; other errors as they are.
[[noreturn]] void rethrowReadable(const EKqHttpProtocolError& e)
{
    const QString text = BridgeRefusalText(e.ErrorCode(), e.ErrorBody());
    if (text.isEmpty())
        throw e;
    throw EKqHttpProtocolError(e.ErrorCode(), text, e.ErrorBody());
}

// Posts the request; a reply or refusal that announces signing marks the
// address as one that signs. A reply without the announcement from a bridge
// known to sign is refused: it may not be the bridge's.
QByteArray postNoting(TKqHTTP& http, const TBridgeWireRequest& r, const QString& address)
{
    try {
        const QByteArray reply = http.Post(r.url, r.form);
        if (announcesSigning(http))
            noteSigns(address);
        else if (signs(address))
            throw ETbBridgeError(0, BridgeUnsignedReplyText());
        return reply;
    } catch (const EKqHttpProtocolError&) {
        if (announcesSigning(http))
            noteSigns(address);
        throw;
    }
}

// The session key a cloud connector hands out in its get_version reply
// goes with the signing key that request was signed with.
void rememberHandedOutKey(const QString& url, const QByteArray& reply, const QByteArray& key)
{
    if (!reply.trimmed().startsWith('{'))
        return;
    bool version = false;
    for (const auto& [name, value] : BridgeQueryFields(url))
        version = version || (name == "task" && value == "get_version");
    if (!version)
        return;
    const QString session =
        QJsonDocument::fromJson(reply).object().value(QLatin1String("session_key")).toString();
    if (session.isEmpty())
        return;
    QMutexLocker lock(&state().lock);
    remember(state().sessionKeys, session, key);
}

}  // namespace

TBridgeLinkParts SplitBridgeLink(const QString& link)
{
    TBridgeLinkParts parts;
    const qsizetype q = link.indexOf(QLatin1Char('?'));
    if (q < 0) {
        parts.url = link;
        return parts;
    }
    QStringList kept;
    for (const QString& item : link.mid(q + 1).split(QLatin1Char('&'))) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const QString name = eq < 0 ? item : item.left(eq);
        if (parts.authName.isEmpty() && isAuthName(name)) {
            parts.authName = name;
            parts.authValue =
                eq < 0 ? QString() : QString::fromUtf8(decodedQueryItem(item.mid(eq + 1)));
            continue;
        }
        kept << item;
    }
    parts.url = link.left(q);
    if (!kept.isEmpty())
        parts.url += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    return parts;
}

QByteArray BridgeSigningKey(const QString& login, const QString& password)
{
    return HmacSha256(
        password.toUtf8(), QByteArrayLiteral("tb-bridge-signing-1|") + login.toUtf8());
}

void RememberBridgeCredentials(const QString& hash, const QString& login, const QString& password)
{
    const QByteArray key = BridgeSigningKey(login, password);
    QMutexLocker lock(&state().lock);
    remember(state().keys, hash.toLower(), key);
}

void RememberSessionKeyCredentials(
    const QString& sessionKey, const QString& login, const QString& password)
{
    if (sessionKey.isEmpty())
        return;
    // Trimmed, as the version request that handed the key out sent them.
    const QByteArray key = BridgeSigningKey(login.trimmed(), password.trimmed());
    QMutexLocker lock(&state().lock);
    remember(state().sessionKeys, sessionKey, key);
}

QString BridgeAddressOf(const QString& url)
{
    const QString normal = NormalizeUrl(url.trimmed());
    const qsizetype q = normal.indexOf(QLatin1Char('?'));
    return (q < 0 ? normal : normal.left(q)).toLower();
}

TBridgeAuthForm BridgeAuthFormOf(const QString& link)
{
    const QString address = addressOf(link);
    return signs(address) ? TBridgeAuthForm::Signed : formOf(address);
}

void ForgetBridgeAuthForms()
{
    QMutexLocker lock(&state().lock);
    state().sessionKeys.clear();
    state().forms.clear();
    state().warned.clear();
    state().profilesAsked.clear();
    state().profilesTold.clear();
}

QString BridgeUnsignableText()
{
    return QStringLiteral(
        "Nothing was sent to the bridge: it takes signed requests, and this request cannot be "
        "signed (the bridge login and password it would be signed with are not known)");
}

QString BridgeUnsignedReplyText()
{
    return QStringLiteral(
        "The reply was refused: the bridge of this connection signs its requests, but this "
        "reply does not say so, so it may not come from the bridge as sent (a proxy or "
        "another party on the way may have changed it). Nothing unsigned is sent to it.");
}

bool BridgeReplayWarned(const QString& link)
{
    QMutexLocker lock(&state().lock);
    return state().warned.contains(addressOf(link));
}

QString BridgeReplayWarning()
{
    return QStringLiteral(
        "The connection to the bridge is not protected against replay: the bridge file does not "
        "take signed requests, so anyone who sees one of its requests (in a web server log, on a "
        "proxy, on the network) can send it again. Upload the current bridge file to the shop.");
}

QString BridgeFieldsDigest(const QList<QPair<QByteArray, QByteArray>>& fields)
{
    QMap<QByteArray, QByteArray> lines;
    for (const auto& [name, value] : fields)
        lines.insert(name, name.toPercentEncoding() + '=' + Sha256Digest(value).toHex());
    QByteArray text;
    for (auto it = lines.cbegin(); it != lines.cend(); ++it) {
        if (!text.isEmpty())
            text += '\n';
        text += it.value();
    }
    return Sha256HexOfBytes(text);
}

QList<QPair<QByteArray, QByteArray>> BridgeQueryFields(const QString& url)
{
    QList<QPair<QByteArray, QByteArray>> out;
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    if (q < 0)
        return out;
    QString query = url.mid(q + 1);
    const qsizetype hash = query.indexOf(QLatin1Char('#'));
    if (hash >= 0)
        query.truncate(hash);
    for (const QString& item : query.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        out.append({decodedQueryItem(eq < 0 ? item : item.left(eq)),
            eq < 0 ? QByteArray() : decodedQueryItem(item.mid(eq + 1))});
    }
    return out;
}

TBridgeWireRequest SignBridgeRequest(const QString& link, const TKqMultipartForm* form,
    const QByteArray& key, qint64 unixTime, const QString& nonce)
{
    const TBridgeLinkParts parts = partsOf(link, form);
    TBridgeWireRequest r{parts.url, {}};
    copyFields(r.form, form, parts.authName);
    // The signature stands in for a credentials hash; a session key the
    // connector must see, and it is signed over with the rest.
    if (parts.authName == QLatin1String("key"))
        r.form.AddFormField(parts.authName, parts.authValue.toUtf8());
    r.form.AddFormField(QString::fromLatin1(kTime), QByteArray::number(unixTime));
    r.form.AddFormField(QString::fromLatin1(kNonce), nonce.toLatin1());
    QList<QPair<QByteArray, QByteArray>> body;
    for (const TKqMultipartForm::Field& f : r.form.Fields())
        body.append({f.name.toUtf8(), f.value});
    const auto query = BridgeQueryFields(parts.url);
    QByteArray task;
    for (const auto& [name, value] : query) {
        if (name == "task")
            task = value;
    }
    const QByteArray text = "TB-SIGN-1\n" + task + '\n' + QByteArray::number(unixTime) + '\n'
        + nonce.toLatin1() + '\n' + BridgeFieldsDigest(query).toLatin1() + '\n'
        + BridgeFieldsDigest(body).toLatin1();
    r.form.AddFormField(QString::fromLatin1(kSignature), HmacSha256(key, text).toHex());
    return r;
}

TBridgeWireRequest UnsignedBridgeRequest(const QString& link, const TKqMultipartForm* form)
{
    const TBridgeLinkParts parts = partsOf(link, form);
    TBridgeWireRequest r{parts.url, {}};
    copyFields(r.form, form, parts.authName);
    if (!parts.authName.isEmpty())
        r.form.AddFormField(parts.authName, parts.authValue.toUtf8());
    return r;
}

QString BridgeRefusalText(int httpStatus, const QByteArray& body)
{
    if (httpStatus != 403)
        return {};
    const TBridgeResponse r = TBridgeResponse::ParseFromString(QString::fromUtf8(body), -1);
    switch (r.FResponseCode) {
    case BridgeAuthCode::UnsignedRefused:
        return QStringLiteral("The bridge takes only signed requests, and this one was not "
                              "signed (its setting $allow_unsigned is off)");
    case BridgeAuthCode::BadSignature:
        return QStringLiteral("The bridge refused the request's signature: the bridge login or "
                              "password is not the one in the bridge file");
    case BridgeAuthCode::TimeOff:
        return QStringLiteral("The bridge refused the request because the clock of this computer "
                              "and the shop server's clock differ by more than five minutes; set "
                              "both to the right time (%1)")
            .arg(r.FResponseMessage);
    case BridgeAuthCode::Replayed:
        return QStringLiteral("The bridge refused the request as one it had received before");
    default:
        return {};
    }
}

QByteArray BridgeSend(TKqHTTP& http, const QString& link, const TKqMultipartForm* form)
{
    const TBridgeLinkParts parts = partsOf(link, form);
    if (parts.authName.isEmpty())
        return form != nullptr ? http.Post(link, *form) : http.Get(link);
    // A shop that redirects (http to https, a new folder) gets the body too.
    http.SetKeepPostOnRedirect(true);
    const QString address = addressOf(parts.url);
    const QByteArray key = parts.authName == QLatin1String("key") ? sessionKeyOf(parts.authValue)
                                                                  : keyOf(parts.authValue);
    const bool mustSign = signs(address);
    if (mustSign && key.isEmpty())
        throw ETbBridgeError(0, BridgeUnsignableText());
    if (!key.isEmpty() && (mustSign || formOf(address) != TBridgeAuthForm::Unsigned)) {
        try {
            const TBridgeWireRequest signedRequest = SignBridgeRequest(
                link, form, key, QDateTime::currentSecsSinceEpoch(), randomNonce());
            const QByteArray reply = postNoting(http, signedRequest, address);
            rememberHandedOutKey(signedRequest.url, reply, key);
            return reply;
        } catch (const EKqHttpProtocolError& e) {
            // Only a bridge never seen signing falls back: a refusal without
            // the announcement from one known to sign is no reason to send
            // it the credentials hash.
            if (e.ErrorCode() != 403 || signs(address))
                rethrowReadable(e);
            setForm(address, TBridgeAuthForm::Unsigned);
        }
    }
    if (formOf(address) == TBridgeAuthForm::Unsigned)
        warnUnsigned(address);
    try {
        return postNoting(http, UnsignedBridgeRequest(link, form), address);
    } catch (const EKqHttpProtocolError& e) {
        rethrowReadable(e);
    }
}

}  // namespace tb
