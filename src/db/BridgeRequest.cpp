#include "db/BridgeRequest.h"

#include "db/BridgeLog.h"
#include "db/BridgeTypes.h"
#include "platform/botan/Ciphers.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtCore/QRandomGenerator>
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

// What the process has learnt: signing keys by credentials hash, and the
// form each bridge address takes.
struct TSigningState {
    QMutex lock;
    QHash<QString, QByteArray> keys;
    QHash<QString, TBridgeAuthForm> forms;
    QSet<QString> warned;
};

TSigningState& state()
{
    static TSigningState s;
    return s;
}

QString addressOf(const QString& url)
{
    const qsizetype q = url.indexOf(QLatin1Char('?'));
    return (q < 0 ? url : url.left(q)).trimmed().toLower();
}

QByteArray keyOf(const QString& hash)
{
    QMutexLocker lock(&state().lock);
    return state().keys.value(hash.toLower());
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

// Once per address and process: the log says the connection is open to replay.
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
    quint32 words[4];
    QRandomGenerator::system()->fillRange(words);
    return QString::fromLatin1(
        QByteArray(reinterpret_cast<const char*>(words), sizeof(words)).toHex());
}

// The form's fields without the authentication value.
void copyFields(TKqMultipartForm& out, const TKqMultipartForm* form, const QString& authName)
{
    if (form == nullptr)
        return;
    for (const TKqMultipartForm::Field& f : form->Fields()) {
        if (f.name != authName)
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
// address as one that signs.
QByteArray postNoting(TKqHTTP& http, const TBridgeWireRequest& r, const QString& address)
{
    try {
        const QByteArray reply = http.Post(r.url, r.form);
        if (announcesSigning(http))
            setForm(address, TBridgeAuthForm::Signed);
        return reply;
    } catch (const EKqHttpProtocolError&) {
        if (announcesSigning(http))
            setForm(address, TBridgeAuthForm::Signed);
        throw;
    }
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
    // A handful of logins in a session; a long one does not pile them up.
    if (state().keys.size() >= 64 && !state().keys.contains(hash.toLower()))
        state().keys.clear();
    state().keys.insert(hash.toLower(), key);
}

TBridgeAuthForm BridgeAuthFormOf(const QString& link)
{
    return formOf(addressOf(link));
}

void ForgetBridgeAuthForms()
{
    QMutexLocker lock(&state().lock);
    state().forms.clear();
    state().warned.clear();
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
    const QByteArray key =
        parts.authName == QLatin1String("hash") ? keyOf(parts.authValue) : QByteArray();
    if (!key.isEmpty() && formOf(address) != TBridgeAuthForm::Unsigned) {
        try {
            return postNoting(http,
                SignBridgeRequest(
                    link, form, key, QDateTime::currentSecsSinceEpoch(), randomNonce()),
                address);
        } catch (const EKqHttpProtocolError& e) {
            // Only a bridge never seen signing falls back: a refusal without
            // the announcement from one known to sign is no reason to send
            // it the credentials hash.
            if (e.ErrorCode() != 403 || formOf(address) == TBridgeAuthForm::Signed)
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
