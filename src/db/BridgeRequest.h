#pragma once
// How one bridge or cloud request goes on the wire.
//
// While the program builds and passes a link around, the link names its
// authentication value in its query (hash=<credentials hash>, or
// key=<session key> for the cloud). BridgeSend never lets that value reach
// the URL: web servers, proxies and hosting panels write query strings into
// their logs, and one logged line would let its reader run SQL on the shop.
//
// A bridge that announces signed requests (the reply header
// X-Tillbay-Signing) never sees the credentials hash at all: in its place
// the request carries a time, a random nonce and an HMAC-SHA256 signature
// over the task, every query parameter, every body field, the time and the
// nonce, keyed with a key derived from the bridge login and password (see
// BridgeSigningKey). The bridge refuses a wrong signature, a time more than
// five minutes off and a nonce it has seen, so a request seen on the way or
// in a log cannot be sent again. The key is found through the hash the link
// carries: GenerateBridgeHash remembers the key of every hash it makes.
//
// A bridge that does not announce signing (an older bridge file) gets the
// older form, the authentication value as a POST field; the program then
// says once, in the log and in the connection check, that the connection is
// not protected against replay. Cloud requests with a session key carry the
// key as a POST field, and are signed like the others with the key of the
// cloud login the connector handed the session key out to.
//
// Once a bridge has announced signing, that is noted in the settings of the
// connection profiles at its address (BridgeSigningAddress), and from then
// on, in this run and the next: a reply of it without the announcement is
// refused (someone on the way may have stripped it, hoping for the older
// form), a refusal never makes the client fall back to the older form, and
// a request that cannot be signed is not sent at all.
//
// Threads: any thread; the remembered keys and bridge forms are locked.

#include "platform/curl/KqHTTP.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QPair>
#include <QtCore/QString>

namespace tb {

class TKqHTTP;

// Reply codes (with HTTP status 403) of a bridge that refuses a request's
// authentication.
namespace BridgeAuthCode {
inline constexpr int UnsignedRefused = 30;
inline constexpr int BadSignature = 31;
inline constexpr int TimeOff = 32;
inline constexpr int Replayed = 33;
}  // namespace BridgeAuthCode

// The reply header by which a bridge announces signed requests, and its value.
inline const QByteArray kBridgeSigningHeader = QByteArrayLiteral("X-Tillbay-Signing");
inline const QString kBridgeSigningScheme = QStringLiteral("hmac-sha256");

// The link split into what goes into the URL and what goes into the body.
struct TBridgeLinkParts {
    QString url;  // the link without its authentication parameter
    QString authName;  // "hash" or "key"; empty: the link carries none
    QString authValue;
};

// Takes the first hash= or key= parameter out of the link's query.
TBridgeLinkParts SplitBridgeLink(const QString& link);

// The address of a bridge as the program keys what it learns of it: the
// link normalised (NormalizeUrl), without its query, in lower case.
QString BridgeAddressOf(const QString& url);

// The signing key of a bridge login: HMAC-SHA256 of "tb-bridge-signing-1|"
// and the login's UTF-8 bytes, keyed by the password's UTF-8 bytes. It is
// not derived from the credentials hash, which older requests carried in the
// open and old logs may still hold.
QByteArray BridgeSigningKey(const QString& login, const QString& password);
// Remembers the signing key of the login and password whose hash this is.
void RememberBridgeCredentials(const QString& hash, const QString& login, const QString& password);
// Remembers the signing key of requests with this cloud session key: the
// key of the cloud login and password it was handed out to.
void RememberSessionKeyCredentials(
    const QString& sessionKey, const QString& login, const QString& password);

// What the program has learnt of the bridge at a link's address, in this
// run or noted in a profile (Signed).
enum class TBridgeAuthForm { Unknown, Signed, Unsigned };
TBridgeAuthForm BridgeAuthFormOf(const QString& link);
// Forgets what this run learnt of every address and session key (tests
// start afresh, as a new run of the program would); what the profiles
// noted stays.
void ForgetBridgeAuthForms();
// The texts of a request not sent because it cannot be signed, and of a
// reply refused because it does not announce signing.
QString BridgeUnsignableText();
QString BridgeUnsignedReplyText();
// The warning for a bridge that takes only the unsigned form, and whether
// the log has said it for the link's address (it says it once).
QString BridgeReplayWarning();
bool BridgeReplayWarned(const QString& link);

// Digest of request fields: SHA-256 hex of the lines
// "<raw-URL-encoded name>=<SHA-256 hex of the value>" in byte order of the
// names, joined by line feeds; of two fields with one name the last counts
// (as PHP reads them).
QString BridgeFieldsDigest(const QList<QPair<QByteArray, QByteArray>>& fields);
// The query parameters of a URL as the bridge's PHP reads them.
QList<QPair<QByteArray, QByteArray>> BridgeQueryFields(const QString& url);

// A request as it goes on the wire.
struct TBridgeWireRequest {
    QString url;  // without the authentication parameter
    TKqMultipartForm form;
};
// The signed request of a link (and form) at the given time with the given
// nonce (32 hex digits): the form's fields without the authentication value,
// then tb_time, tb_nonce and tb_signature.
TBridgeWireRequest SignBridgeRequest(const QString& link, const TKqMultipartForm* form,
    const QByteArray& key, qint64 unixTime, const QString& nonce);
// The older form: the authentication value as the last field.
TBridgeWireRequest UnsignedBridgeRequest(const QString& link, const TKqMultipartForm* form);

// The text for the user of a refused authentication (HTTP 403 with one of
// the codes above); empty for any other reply.
QString BridgeRefusalText(int httpStatus, const QByteArray& body);

// Sends the request: a GET when the link carries no authentication value and
// there is no form, otherwise a POST, signed or in the older form as above.
// Throws what TKqHTTP throws; a refused authentication throws
// EKqHttpProtocolError with the readable text as its message; a request
// that cannot be signed to a bridge that signs, and a reply of it without
// the announcement, throw ETbBridgeError (code 0) with the texts above.
QByteArray BridgeSend(TKqHTTP& http, const QString& link, const TKqMultipartForm* form = nullptr);

}  // namespace tb
