#include "db/BridgeRequest.h"

#include "foundation/KqHTTP.h"

#include <QtCore/QStringList>

namespace tb {

namespace {

bool isAuthName(const QString& name)
{
    return name == QLatin1String("hash") || name == QLatin1String("key");
}

// A query value as the bridge's PHP reads it: "+" is a blank, then %XX.
QString decodedQueryValue(const QString& raw)
{
    QByteArray bytes = raw.toUtf8();
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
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
            parts.authValue = eq < 0 ? QString() : decodedQueryValue(item.mid(eq + 1));
            continue;
        }
        kept << item;
    }
    parts.url = link.left(q);
    if (!kept.isEmpty())
        parts.url += QLatin1Char('?') + kept.join(QLatin1Char('&'));
    return parts;
}

QByteArray BridgeSend(TKqHTTP& http, const QString& link, const TKqMultipartForm* form)
{
    const TBridgeLinkParts parts = SplitBridgeLink(link);
    if (parts.authName.isEmpty())
        return form != nullptr ? http.Post(link, *form) : http.Get(link);
    TKqMultipartForm body;
    if (form != nullptr) {
        for (const TKqMultipartForm::Field& f : form->Fields()) {
            // The link's value counts; a field of the same name would make
            // the bridge read that one instead.
            if (f.name != parts.authName)
                body.AddFormField(f.name, f.value, f.contentType, f.charset, f.transferEncoding);
        }
    }
    body.AddFormField(parts.authName, parts.authValue.toUtf8());
    // A shop that redirects (http to https, a new folder) gets the body too.
    http.SetKeepPostOnRedirect(true);
    return http.Post(parts.url, body);
}

}  // namespace tb
