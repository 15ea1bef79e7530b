/*
 * Converts between plain text and the HTML-escaped form a shop stores, and tells which table
 * columns hold that form. Escaping writes four references, while decoding also reads the other
 * HTML names and numeric references. Both decoders, one for UTF-16 and one appending UTF-8, share
 * the reader ReadShopTextReference() and copy the text between references unchanged. They leave a
 * text alone when it holds raw markup characters, because escaped text cannot contain those.
 * IsShopTextColumn() is independent of the conversions and lets a caller decide where they apply.
 */
#include "model/ShopText.h"

#include "model/OCConnectionInfo.h"

#include <QtCore/QHash>

namespace tb {

namespace {

// The named character references of HTML 4.01, and &apos;.
struct TShopTextEntity {
    // Without "&" and ";", in ASCII, and case-sensitive: "Agrave" and "agrave" are different
    // characters.
    const char* name;
    char32_t code;
};

// The order has no meaning, as lookups go through a hash. A new name must consist of ASCII letters
// and digits and have at most ten characters, or ReadShopTextReference() will not reach it.
constexpr TShopTextEntity kShopTextEntities[] = {{"quot", 34}, {"amp", 38}, {"apos", 39},
    {"lt", 60}, {"gt", 62}, {"nbsp", 160}, {"iexcl", 161}, {"cent", 162}, {"pound", 163},
    {"curren", 164}, {"yen", 165}, {"brvbar", 166}, {"sect", 167}, {"uml", 168}, {"copy", 169},
    {"ordf", 170}, {"laquo", 171}, {"not", 172}, {"shy", 173}, {"reg", 174}, {"macr", 175},
    {"deg", 176}, {"plusmn", 177}, {"sup2", 178}, {"sup3", 179}, {"acute", 180}, {"micro", 181},
    {"para", 182}, {"middot", 183}, {"cedil", 184}, {"sup1", 185}, {"ordm", 186}, {"raquo", 187},
    {"frac14", 188}, {"frac12", 189}, {"frac34", 190}, {"iquest", 191}, {"Agrave", 192},
    {"Aacute", 193}, {"Acirc", 194}, {"Atilde", 195}, {"Auml", 196}, {"Aring", 197}, {"AElig", 198},
    {"Ccedil", 199}, {"Egrave", 200}, {"Eacute", 201}, {"Ecirc", 202}, {"Euml", 203},
    {"Igrave", 204}, {"Iacute", 205}, {"Icirc", 206}, {"Iuml", 207}, {"ETH", 208}, {"Ntilde", 209},
    {"Ograve", 210}, {"Oacute", 211}, {"Ocirc", 212}, {"Otilde", 213}, {"Ouml", 214},
    {"times", 215}, {"Oslash", 216}, {"Ugrave", 217}, {"Uacute", 218}, {"Ucirc", 219},
    {"Uuml", 220}, {"Yacute", 221}, {"THORN", 222}, {"szlig", 223}, {"agrave", 224},
    {"aacute", 225}, {"acirc", 226}, {"atilde", 227}, {"auml", 228}, {"aring", 229}, {"aelig", 230},
    {"ccedil", 231}, {"egrave", 232}, {"eacute", 233}, {"ecirc", 234}, {"euml", 235},
    {"igrave", 236}, {"iacute", 237}, {"icirc", 238}, {"iuml", 239}, {"eth", 240}, {"ntilde", 241},
    {"ograve", 242}, {"oacute", 243}, {"ocirc", 244}, {"otilde", 245}, {"ouml", 246},
    {"divide", 247}, {"oslash", 248}, {"ugrave", 249}, {"uacute", 250}, {"ucirc", 251},
    {"uuml", 252}, {"yacute", 253}, {"thorn", 254}, {"yuml", 255}, {"OElig", 338}, {"oelig", 339},
    {"Scaron", 352}, {"scaron", 353}, {"Yuml", 376}, {"fnof", 402}, {"circ", 710}, {"tilde", 732},
    {"Alpha", 913}, {"Beta", 914}, {"Gamma", 915}, {"Delta", 916}, {"Epsilon", 917}, {"Zeta", 918},
    {"Eta", 919}, {"Theta", 920}, {"Iota", 921}, {"Kappa", 922}, {"Lambda", 923}, {"Mu", 924},
    {"Nu", 925}, {"Xi", 926}, {"Omicron", 927}, {"Pi", 928}, {"Rho", 929}, {"Sigma", 931},
    {"Tau", 932}, {"Upsilon", 933}, {"Phi", 934}, {"Chi", 935}, {"Psi", 936}, {"Omega", 937},
    {"alpha", 945}, {"beta", 946}, {"gamma", 947}, {"delta", 948}, {"epsilon", 949}, {"zeta", 950},
    {"eta", 951}, {"theta", 952}, {"iota", 953}, {"kappa", 954}, {"lambda", 955}, {"mu", 956},
    {"nu", 957}, {"xi", 958}, {"omicron", 959}, {"pi", 960}, {"rho", 961}, {"sigmaf", 962},
    {"sigma", 963}, {"tau", 964}, {"upsilon", 965}, {"phi", 966}, {"chi", 967}, {"psi", 968},
    {"omega", 969}, {"thetasym", 977}, {"upsih", 978}, {"piv", 982}, {"ensp", 8194}, {"emsp", 8195},
    {"thinsp", 8201}, {"zwnj", 8204}, {"zwj", 8205}, {"lrm", 8206}, {"rlm", 8207}, {"ndash", 8211},
    {"mdash", 8212}, {"lsquo", 8216}, {"rsquo", 8217}, {"sbquo", 8218}, {"ldquo", 8220},
    {"rdquo", 8221}, {"bdquo", 8222}, {"dagger", 8224}, {"Dagger", 8225}, {"bull", 8226},
    {"hellip", 8230}, {"permil", 8240}, {"prime", 8242}, {"Prime", 8243}, {"lsaquo", 8249},
    {"rsaquo", 8250}, {"oline", 8254}, {"frasl", 8260}, {"euro", 8364}, {"image", 8465},
    {"weierp", 8472}, {"real", 8476}, {"trade", 8482}, {"alefsym", 8501}, {"larr", 8592},
    {"uarr", 8593}, {"rarr", 8594}, {"darr", 8595}, {"harr", 8596}, {"crarr", 8629}, {"lArr", 8656},
    {"uArr", 8657}, {"rArr", 8658}, {"dArr", 8659}, {"hArr", 8660}, {"forall", 8704},
    {"part", 8706}, {"exist", 8707}, {"empty", 8709}, {"nabla", 8711}, {"isin", 8712},
    {"notin", 8713}, {"ni", 8715}, {"prod", 8719}, {"sum", 8721}, {"minus", 8722}, {"lowast", 8727},
    {"radic", 8730}, {"prop", 8733}, {"infin", 8734}, {"ang", 8736}, {"and", 8743}, {"or", 8744},
    {"cap", 8745}, {"cup", 8746}, {"int", 8747}, {"there4", 8756}, {"sim", 8764}, {"cong", 8773},
    {"asymp", 8776}, {"ne", 8800}, {"equiv", 8801}, {"le", 8804}, {"ge", 8805}, {"sub", 8834},
    {"sup", 8835}, {"nsub", 8836}, {"sube", 8838}, {"supe", 8839}, {"oplus", 8853},
    {"otimes", 8855}, {"perp", 8869}, {"sdot", 8901}, {"lceil", 8968}, {"rceil", 8969},
    {"lfloor", 8970}, {"rfloor", 8971}, {"lang", 9001}, {"rang", 9002}, {"loz", 9674},
    {"spades", 9824}, {"clubs", 9827}, {"hearts", 9829}, {"diams", 9830}};

const QHash<QString, char32_t>& ShopTextEntityCodes()
{
    // Built on the first call and only read afterwards; the language guarantees that concurrent
    // first calls build it once.
    static const QHash<QString, char32_t> codes = [] {
        QHash<QString, char32_t> h;
        for (const TShopTextEntity& e : kShopTextEntities)
            h.insert(QString::fromLatin1(e.name), e.code);
        return h;
    }();
    return codes;
}

bool IsAsciiAlnum(QChar c)
{
    // Digits belong to names such as "frac14" and "there4". The test is limited to ASCII on
    // purpose of the reader: an accented letter or a UTF-8 byte above 0x7F ends the name.
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z');
}

bool IsDigitOfBase(QChar c, int base)
{
    // Any base other than 16 is treated as decimal.
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return true;
    return base == 16 && ((u >= u'a' && u <= u'f') || (u >= u'A' && u <= u'F'));
}

// The code units of the texts a reference is read from: UTF-16 or UTF-8
// (every character of a reference is ASCII, which no UTF-8 sequence of
// another character holds).
char16_t UnitAt(const QString& AText, qsizetype AAt)
{
    return AText.at(AAt).unicode();
}

char16_t UnitAt(QByteArrayView AText, qsizetype AAt)
{
    // The cast keeps bytes from 0x80 up positive: where char is signed, 0xC3 would otherwise widen
    // to 0xFFC3.
    return static_cast<unsigned char>(AText.at(AAt));
}

QStringView Slice(const QString& AText, qsizetype AFrom, qsizetype ACount)
{
    // Both versions return views into the text without copying, so the result must not outlive it.
    return QStringView(AText).mid(AFrom, ACount);
}

QByteArrayView Slice(QByteArrayView AText, qsizetype AFrom, qsizetype ACount)
{
    // sliced() requires the range to lie inside the text; the reader passes only positions it has
    // already scanned.
    return AText.sliced(AFrom, ACount);
}

bool IsName(QStringView AKey, const char* AName)
{
    return AKey == QLatin1StringView(AName);
}

bool IsName(QByteArrayView AKey, const char* AName)
{
    return AKey == QByteArrayView(AName);
}

QString KeyText(QStringView AKey)
{
    return AKey.toString();
}

QString KeyText(QByteArrayView AKey)
{
    // The reader hands over only ASCII letters and digits, for which Latin-1 and UTF-8 are the
    // same.
    return QString::fromLatin1(AKey);
}

// The character of the reference that starts at AText[AAt] ("&"), and the
// position after its ";"; nothing when no known reference starts there.
template <typename TText>
bool ReadShopTextReference(const TText& AText, qsizetype AAt, char32_t& ACode, qsizetype& AEnd)
{
    // The caller must have found "&" at AAt; it is not tested again. ACode and AEnd are written
    // only on success, so after false they keep what the caller put there.
    qsizetype i = AAt + 1;
    if (i < AText.size() && UnitAt(AText, i) == u'#') {
        ++i;
        int base = 10;
        if (i < AText.size() && (UnitAt(AText, i) == u'x' || UnitAt(AText, i) == u'X')) {
            base = 16;
            ++i;
        }
        // "&#x41;" is read as base 16 with the digits "41", giving 65. At most eight digits are
        // taken, which fit 32 bits in either base; after a ninth digit the test for ";" fails,
        // leading zeros included.
        const qsizetype digits = i;
        while (i < AText.size() && i - digits < 8 && IsDigitOfBase(QChar(UnitAt(AText, i)), base))
            ++i;
        // Rejects "&#;" without digits, a text that ends inside the reference, and a reference
        // without its closing ";".
        if (i == digits || i >= AText.size() || UnitAt(AText, i) != u';')
            return false;
        bool ok = false;
        const uint code = Slice(AText, digits, i - digits).toUInt(&ok, base);
        // No NUL, no half of a surrogate pair, nothing beyond Unicode.
        if (!ok || code == 0 || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF)
            return false;
        ACode = char32_t(code);
        AEnd = i + 1;
        return true;
    }
    // The limit of ten characters is above the longest name in the table and keeps the scan short
    // at an "&" that merely stands in running text.
    const qsizetype name = i;
    while (i < AText.size() && i - name < 10 && IsAsciiAlnum(QChar(UnitAt(AText, i))))
        ++i;
    // The ";" is required, so "&nbsp" followed by a blank stays as written, and so does a lone "&"
    // as in "a & b".
    if (i == name || i >= AText.size() || UnitAt(AText, i) != u';')
        return false;
    // The names that descriptions are full of are found without a copy of
    // the name for the table.
    const auto key = Slice(AText, name, i - name);
    static constexpr TShopTextEntity kFrequent[] = {
        {"lt", 60}, {"gt", 62}, {"quot", 34}, {"amp", 38}};
    for (const TShopTextEntity& e : kFrequent)
        if (IsName(key, e.name)) {
            ACode = e.code;
            AEnd = i + 1;
            return true;
        }
    // The lookup is case-sensitive and an unknown name is no reference: "&AMP;" or "&foo;" stays
    // in the text.
    const auto found = ShopTextEntityCodes().constFind(KeyText(key));
    if (found == ShopTextEntityCodes().cend())
        return false;
    ACode = *found;
    AEnd = i + 1;
    return true;
}

void AppendUtf8(QByteArray& AOut, char32_t ACode)
{
    // The bounds pick one to four bytes by size; 0x20AC, the euro sign, becomes E2 82 AC.
    // Surrogate halves and codes beyond 0x10FFFF are not tested here, since
    // ReadShopTextReference() has refused them.
    if (ACode < 0x80) {
        AOut += char(ACode);
    } else if (ACode < 0x800) {
        AOut += char(0xC0 | (ACode >> 6));
        AOut += char(0x80 | (ACode & 0x3F));
    } else if (ACode < 0x10000) {
        AOut += char(0xE0 | (ACode >> 12));
        AOut += char(0x80 | ((ACode >> 6) & 0x3F));
        AOut += char(0x80 | (ACode & 0x3F));
    } else {
        AOut += char(0xF0 | (ACode >> 18));
        AOut += char(0x80 | ((ACode >> 12) & 0x3F));
        AOut += char(0x80 | ((ACode >> 6) & 0x3F));
        AOut += char(0x80 | (ACode & 0x3F));
    }
}

}  // namespace

QString EscapeShopText(const QString& AText)
{
    // Every "&" is escaped, even one that already begins a reference: "&lt;" becomes "&amp;lt;",
    // which decodes back to "&lt;". The apostrophe is left as it is, although the decoders also
    // read "&apos;".
    QString out;
    out.reserve(AText.size());
    for (const QChar c : AText) {
        switch (c.unicode()) {
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

int EscapedShopTextWidth(QChar AChar)
{
    // The widths must stay in step with EscapeShopText(): added up over a text they give the
    // length of its escaped form, so "a<b" counts 1 + 4 + 1 = 6.
    switch (AChar.unicode()) {
    case u'"':
        return 6;  // &quot;
    case u'&':
        return 5;  // &amp;
    case u'<':
    case u'>':
        return 4;  // &lt; &gt;
    default:
        return 1;
    }
}

bool IsRawShopText(const QString& AStored)
{
    // EscapeShopText() never leaves one of these three characters, so a single one shows that the
    // text was not stored escaped. An "&" proves nothing, as it also starts each reference.
    for (const QChar c : AStored)
        if (c == u'<' || c == u'>' || c == u'"')
            return true;
    return false;
}

QString DecodeShopText(const QString& AStored)
{
    // A text with raw markup is returned whole, references included: "<b>&amp;</b>" stays as it
    // is, because there the reference belongs to the markup. Without an "&" there is nothing to
    // decode.
    if (!AStored.contains(u'&') || IsRawShopText(AStored))
        return AStored;
    QString out;
    out.reserve(AStored.size());
    // Start of the part not copied yet; the text before it has already gone to the output,
    // decoded.
    qsizetype from = 0;
    for (qsizetype at = AStored.indexOf(u'&'); at >= 0; at = AStored.indexOf(u'&', at + 1)) {
        char32_t code = 0;
        qsizetype end = 0;
        // An "&" that starts no known reference leaves from where it is, so it is copied later
        // with the text around it.
        if (!ReadShopTextReference(AStored, at, code, end))
            continue;
        out += QStringView(AStored).mid(from, at - from);
        // A code above 0xFFFF does not fit one UTF-16 unit and is written as a high and a low
        // surrogate, in that order.
        if (QChar::requiresSurrogates(code)) {
            out += QChar(QChar::highSurrogate(code));
            out += QChar(QChar::lowSurrogate(code));
        } else {
            out += QChar(char16_t(code));
        }
        from = end;
        // The loop step adds 1, so the search goes on right after the ";". Decoded characters are
        // never read again: "&amp;lt;" gives "&" and then the plain tail "lt;", which makes "&lt;"
        // and not "<".
        at = end - 1;
    }
    // The rest after the last reference, or the whole text when none was recognised.
    out += QStringView(AStored).mid(from);
    return out;
}

void AppendDecodedShopTextUtf8(QByteArrayView AStored, QByteArray& AOut)
{
    // The same conditions as in DecodeShopText(), tested on bytes; this works because no
    // multi-byte UTF-8 sequence contains an ASCII byte. The result is added to what AOut already
    // holds, and appending may move its buffer, so AStored must not be a view into AOut.
    if (!AStored.contains('&') || AStored.contains('<') || AStored.contains('>')
        || AStored.contains('"')) {
        AOut.append(AStored);
        return;
    }
    qsizetype from = 0;
    for (qsizetype at = AStored.indexOf('&'); at >= 0; at = AStored.indexOf('&', at + 1)) {
        char32_t code = 0;
        qsizetype end = 0;
        if (!ReadShopTextReference(AStored, at, code, end))
            continue;
        // Copies the bytes between the references unchanged, without checking that they are valid
        // UTF-8.
        AOut.append(AStored.sliced(from, at - from));
        AppendUtf8(AOut, code);
        from = end;
        // Continues after the ";" as in DecodeShopText(), so each reference is decoded one level
        // only.
        at = end - 1;
    }
    AOut.append(AStored.sliced(from));
}

bool IsShopTextColumn(const TOCConnectionInfo& AShop, const QString& ATable, const QString& AColumn)
{
    // An empty name never qualifies; without this test an empty ATable would match any table name
    // that the connection information leaves empty.
    if (ATable.isEmpty() || AColumn.isEmpty())
        return false;
    const TOCConnectionInfo& c = AShop;
    // Stays empty for a table not listed below, which makes the answer false. Table names are
    // compared exactly and case-sensitively, in the form the connection information returns them;
    // the order tables are compared with fixed names instead.
    QStringList columns;
    if (ATable == c.tnProductDescription())
        columns = {c.fnProductDescription_Name(), c.fnProductDescription_Description(),
            c.fnProductDescription_Tag(), c.fnProductDescription_MetaTitle(),
            c.fnProductDescription_MetaDescription(), c.fnProductDescription_MetaKeyword()};
    else if (ATable == c.tnCategoryDescription())
        columns = {c.fnCategoryDescription_Name(), c.fnCategoryDescription_Description(),
            c.fnCategoryDescription_MetaTitle(), c.fnCategoryDescription_MetaDescription(),
            c.fnCategoryDescription_MetaKeyword()};
    else if (ATable == c.tnInformationDescription())
        columns = {c.fnInformationDescription_Title(), c.fnInformationDescription_Description(),
            c.fnInformationDescription_MetaTitle(), c.fnInformationDescription_MetaDescription(),
            c.fnInformationDescription_MetaKeyword()};
    else if (ATable == c.tnProductOption())
        columns = {c.fnProductOption_OptionValue()};
    else if (ATable == c.tnProductAttribute())
        columns = {c.fnProductAttribute_Text()};
    else if (ATable == c.tnAttributeDescription())
        columns = {c.fnAttributeDescription_Name()};
    else if (ATable == c.tnAttributeGroupDescription())
        columns = {c.fnAttributeGroupDescription_Name()};
    else if (ATable == c.tnOptionDescription())
        columns = {c.fnOptionDescription_Name()};
    else if (ATable == c.tnOptionValueDescription())
        columns = {c.fnOptionValueDescription_Name()};
    else if (ATable == c.tnFilterDescription())
        columns = {c.fnFilterDescription_Name()};
    else if (ATable == c.tnFilterGroupDescription())
        columns = {c.fnFilterGroupDescription_Name()};
    else if (ATable == c.tnManufacturer())
        columns = {c.fnManufacturer_Name()};
    else if (ATable == c.tnAddress())
        columns = {c.fnAddress_Firstname(), c.fnAddress_Lastname(), c.fnAddress_Address1(),
            c.fnAddress_Address2(), c.fnAddress_Company(), c.fnAddress_City(),
            c.fnAddress_Postcode()};
    else if (ATable == c.tnCustomer())
        columns = {c.fnCustomer_Firstname(), c.fnCustomer_Lastname(), c.fnCustomer_Email(),
            c.fnCustomer_Telephone(), c.fnCustomer_Fax()};
    else if (ATable == c.tnProduct())
        columns = {c.fnProduct_Model(), c.fnProduct_Sku(), c.fnProduct_Upc(), c.fnProduct_Ean(),
            c.fnProduct_Jan(), c.fnProduct_Isbn(), c.fnProduct_Mpn(), c.fnProduct_Location()};
    else if (ATable == c.tnUrlAlias())
        columns = {c.fnUrlAlias_Keyword()};
    else if (ATable == c.tnSeoUrl())
        columns = {c.fnSeoUrl_Keyword()};
    else if (ATable == u"order") {
        // What the storefront's checkout posts; the table has no name of
        // its own in the connection information.
        columns = {QStringLiteral("store_name"), QStringLiteral("firstname"),
            QStringLiteral("lastname"), QStringLiteral("email"), QStringLiteral("telephone"),
            QStringLiteral("fax"), QStringLiteral("comment"), QStringLiteral("payment_method"),
            QStringLiteral("shipping_method")};
        // Adds the nine address fields for each of the two kinds, from "payment_firstname" to
        // "shipping_zone", 18 names in all. The two "_method" columns do not follow this pattern
        // and stand in the list above.
        for (const QString& kind : {QStringLiteral("payment_"), QStringLiteral("shipping_")}) {
            for (const char* field : {"firstname", "lastname", "company", "address_1", "address_2",
                     "city", "postcode", "country", "zone"})
                columns.append(kind + QLatin1String(field));
        }
    } else if (ATable == u"order_product")
        columns = {QStringLiteral("name"), QStringLiteral("model")};
    else if (ATable == u"order_option")
        columns = {QStringLiteral("name"), QStringLiteral("value")};
    else if (ATable == u"order_total")
        columns = {QStringLiteral("title")};
    else if (ATable == u"order_history")
        columns = {QStringLiteral("comment")};
    else if (ATable == u"order_voucher")
        columns = {QStringLiteral("description"), QStringLiteral("from_name"),
            QStringLiteral("from_email"), QStringLiteral("to_name"), QStringLiteral("to_email"),
            QStringLiteral("message")};
    // Has to come after all the branches, since any of them may have put an empty name in the
    // list.
    columns.removeAll(QString());  // a column the shop's version does not name
    return columns.contains(AColumn);
}

}  // namespace tb
