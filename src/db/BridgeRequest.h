#pragma once
// How one bridge or cloud request goes on the wire.
//
// While the program builds and passes a link around, the link names its
// authentication value in its query (hash=<credentials hash>, or
// key=<session key> for the cloud). BridgeSend never lets that value reach
// the URL: web servers, proxies and hosting panels write query strings into
// their logs, and one logged line would let its reader run SQL on the shop.
// The value goes into the POST body instead, so every authenticated request
// is a multipart POST; a link without a value goes out unchanged.
//
// Threads: any thread; each call uses only the HTTP client it is given.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace tb {

class TKqHTTP;
class TKqMultipartForm;

// The link split into what goes into the URL and what goes into the body.
struct TBridgeLinkParts {
    QString url;  // the link without its authentication parameter
    QString authName;  // "hash" or "key"; empty: the link carries none
    QString authValue;
};

// Takes the first hash= or key= parameter out of the link's query.
TBridgeLinkParts SplitBridgeLink(const QString& link);

// Sends the request: a GET when the link carries no authentication value and
// there is no form, otherwise a POST of the form's fields with the value
// added. Throws what TKqHTTP throws.
QByteArray BridgeSend(TKqHTTP& http, const QString& link, const TKqMultipartForm* form = nullptr);

}  // namespace tb
