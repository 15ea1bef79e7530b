#pragma once
// The form in which the shop keeps the texts its admin forms post. The
// shop's request cleaning passes every posted value through PHP's
// htmlspecialchars (ENT_COMPAT, UTF-8, in every release from 1.5 to 3.0):
// " & < > are stored as &quot; &amp; &lt; &gt;, the single quote stays;
// descriptions are HTML whose source is stored that way too. The edit
// models hold and show the text as typed and write it in this form once,
// when their changes are collected for a post.
//
// A stored value that holds " < or > cannot have come from that escaping:
// it was written raw (descriptions by earlier versions of this program) and
// is read as it stands; its next write stores it escaped.
// Thread: any.

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

namespace tb {

class TOCConnectionInfo;

// What the shop stores for a typed text.
QString EscapeShopText(const QString& AText);
// The number of characters EscapeShopText writes for AChar (1, or the length
// of its character reference).
int EscapedShopTextWidth(QChar AChar);
// The typed text of a stored value: its character references (named, decimal
// and hexadecimal, the ";" required) read once, as the shop's admin page
// shows them; a value written raw (see above) as it is.
QString DecodeShopText(const QString& AStored);
// The same for a text given as valid UTF-8: the UTF-8 of the typed text is
// appended to AOut.
void AppendDecodedShopTextUtf8(QByteArrayView AStored, QByteArray& AOut);
// True when AStored cannot be the shop's escaped form of any text.
bool IsRawShopText(const QString& AStored);

// The columns of that shop that its forms post as texts and so keep
// escaped: names, titles, meta texts, tags, descriptions, the text of a
// product's option and of its attributes, the address texts, the customer's
// name, e-mail, telephone and fax, the product's codes (model, sku, upc, ean,
// jan, isbn, mpn) and location, the SEO keywords, and the texts of an order
// (its customer, addresses, methods and comment, its lines' names and models,
// options, total titles, history comments and vouchers). ATable is without
// the prefix.
bool IsShopTextColumn(
    const TOCConnectionInfo& AShop, const QString& ATable, const QString& AColumn);

}  // namespace tb
