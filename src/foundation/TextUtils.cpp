/*
 * Reshapes text for display, markup, SQL identifiers, histories and e-mail fields. Most functions
 * take a text and return a new one; AddToHistoryList edits the caller's list and TakeStringRef
 * empties the caller's cell. Character positions that are returned as int count from 1, with 0 for
 * "not found", while the code inside uses Qt's positions from 0. The trimming helpers at the top
 * and FormatText from TextFormat are reused further down.
 */
#include "foundation/TextUtils.h"

#include "foundation/StringHelpers.h"
#include "foundation/StringList.h"
#include "foundation/TextFormat.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QRegularExpression>

namespace tb {

bool IsBlankStr(const QString& text)
{
    return StrEx::Trim(text).isEmpty();
}

QString TrimUpper(const QString& text)
{
    return StrEx::ToUpper(StrEx::Trim(text));
}

QString TrimLower(const QString& text)
{
    return StrEx::ToLower(StrEx::Trim(text));
}

QString RepeatChar(QChar c, int count)
{
    return count > 0 ? QString(count, c) : QString();
}

// A positive n counts matches from the start, a negative one from the end, and 0 is read as 1. For
// 'b' in "abcabc", n = 2 and n = -1 both give 5, and n = -2 gives 2.
int NthCharPos(QChar c, const QString& text, int n)
{
    if (text.isEmpty())
        return 0;
    if (n == 0)
        n = 1;
    int seen = 0;
    if (n > 0) {
        for (qsizetype i = 0; i < text.size(); ++i)
            if (text.at(i) == c && ++seen == n)
                return static_cast<int>(i + 1);
    } else {
        for (qsizetype i = text.size() - 1; i >= 0; --i)
            if (text.at(i) == c && ++seen == -n)
                return static_cast<int>(i + 1);
    }
    return 0;
}

int AnsiCharPosFrom(const QByteArray& text, char c, int start)
{
    if (start < 1)
        start = 1;
    if (text.size() < start)
        return 0;
    // start counts from 1 and indexOf from 0, hence the shift by one on the way in and back out.
    const qsizetype at = text.indexOf(c, start - 1);
    return at < 0 ? 0 : static_cast<int>(at + 1);
}

QString StringReplaceEx(
    const QString& text, const QString& oldText, const QString& newText, int flags)
{
    return FastStringReplace(text, oldText, newText, flags);
}

// Copies the pieces between tags. A "<" that is never closed is kept with all that follows it:
// "a<b>c<d" gives "ac<d".
QString StripAngleTags(const QString& text)
{
    QString result;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype open = text.indexOf(QLatin1Char('<'), pos);
        if (open < 0)
            break;
        const qsizetype close = text.indexOf(QLatin1Char('>'), open + 1);
        if (close < 0)
            break;
        result += QStringView(text).mid(pos, open - pos);
        pos = close + 1;
    }
    result += QStringView(text).mid(pos);
    return result;
}

QString DecodeHtmlEntities(const QString& text)
{
    // Decimal references first.
    QString s;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype at = text.indexOf(QLatin1String("&#"), pos);
        if (at < 0)
            break;
        s += QStringView(text).mid(pos, at - pos);
        qsizetype i = at + 2;
        while (i < text.size() && text.at(i) >= QLatin1Char('0') && text.at(i) <= QLatin1Char('9'))
            ++i;
        // No decimal digit follows, as in the hexadecimal form "&#x41;": the two characters are
        // copied and the scan goes on behind them, so the loop always advances.
        if (i == at + 2) {
            s += QLatin1String("&#");
            pos = i;
            continue;
        }
        bool ok = false;
        // A number too large for uint leaves ok false and ends up as "?" below.
        const uint code = QStringView(text).mid(at + 2, i - at - 2).toUInt(&ok);
        // Code points above the BMP become their surrogate pair; numbers that
        // name no character give "?".
        if (ok && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF))
            s += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        else
            s += QLatin1Char('?');
        // The closing ";" is optional, so "&#65;" and "&#65" both give "A".
        if (i < text.size() && text.at(i) == QLatin1Char(';'))
            ++i;
        pos = i;
    }
    s += QStringView(text).mid(pos);

    struct Entity {
        const char* name;
        char16_t ch;
    };
    static const Entity ignoringCase[] = {
        {"&amp;", u'&'}, {"&rsquo;", u'\''}, {"&quot;", u'"'}, {"&lt;", u'<'}, {"&gt;", u'>'}};
    for (const Entity& e : ignoringCase)
        s.replace(QLatin1String(e.name), QString(QChar(e.ch)), Qt::CaseInsensitive);
    // These names must match exactly, because case alone tells "&Eacute;" from "&eacute;".
    static const Entity exact[] = {{"&nbsp;", 0x00A0}, {"&cent;", 0x00A2}, {"&pound;", 0x00A3},
        {"&curren;", 0x00A4}, {"&yen;", 0x00A5}, {"&copy;", 0x00A9}, {"&deg;", 0x00B0},
        {"&euro;", 0x20AC}, {"&Agrave;", 0x00C0}, {"&Acirc;", 0x00C2}, {"&Ccedil;", 0x00C7},
        {"&Egrave;", 0x00C8}, {"&Eacute;", 0x00C9}, {"&Ecirc;", 0x00CA}, {"&Igrave;", 0x00CC},
        {"&Iacute;", 0x00CD}, {"&Icirc;", 0x00CE}, {"&Iuml;", 0x00CF}, {"&Ograve;", 0x00D2},
        {"&Ocirc;", 0x00D4}, {"&Ugrave;", 0x00D9}, {"&Ucirc;", 0x00DB}, {"&agrave;", 0x00E0},
        {"&acirc;", 0x00E2}, {"&ccedil;", 0x00E7}, {"&egrave;", 0x00E8}, {"&eacute;", 0x00E9},
        {"&ecirc;", 0x00EA}, {"&igrave;", 0x00EC}, {"&iacute;", 0x00ED}, {"&icirc;", 0x00EE},
        {"&iuml;", 0x00EF}, {"&ograve;", 0x00F2}, {"&ocirc;", 0x00F4}, {"&ugrave;", 0x00F9},
        {"&ucirc;", 0x00FB}};
    for (const Entity& e : exact)
        s.replace(QLatin1String(e.name), QString(QChar(e.ch)), Qt::CaseSensitive);
    return s;
}

QString EncodeRtfUnicode(const QString& text)
{
    QString out;
    for (const QChar c : text)
        out += QLatin1String("\\u") + QString::number(c.unicode()) + QLatin1Char('a');
    return out;
}

QString CompactText(const QString& text, int maxLength)
{
    if (text.isEmpty() || maxLength <= 0)
        return QString();
    QString out;
    qsizetype i = 0;
    while (i < text.size() && out.size() < maxLength) {
        const QChar c = text.at(i);
        if (c.unicode() > 0x20) {
            out += c;
            ++i;
        } else {
            // A run of blanks and control characters counts as one blank, also at the start of the
            // text, where it is not dropped.
            out += QLatin1Char(' ');
            while (i < text.size() && text.at(i).unicode() <= 0x20)
                ++i;
        }
    }
    // Input is left over, so the end is replaced by dots within the limit: "Hello world" with 8
    // gives "Hello...". Below 3 there is no room for dots and the text is just cut.
    if (i < text.size() && maxLength >= 3)
        out = out.left(maxLength - 3) + QLatin1String("...");
    return out;
}

QString ReplaceLineBreaks(const QString& text, const QString& replacement)
{
    QString s = text;
    // The pair has to go first; otherwise one Windows line break would yield two replacements.
    s.replace(QLatin1String("\r\n"), replacement);
    s.replace(QLatin1Char('\r'), replacement);
    s.replace(QLatin1Char('\n'), replacement);
    return s;
}

QString IntToStrThousands(qint64 value)
{
    return IntToStrThousands(value, QLocale::system().groupSeparator());
}

QString IntToStrThousands(qint64 value, const QString& separator)
{
    const bool negative = value < 0;
    // The magnitude is computed unsigned because the smallest qint64 has no positive counterpart.
    // The sign stays apart so that it is not counted as a digit when grouping.
    QString digits =
        QString::number(negative ? 0 - static_cast<quint64>(value) : static_cast<quint64>(value));
    if (!separator.isEmpty())
        for (qsizetype pos = digits.size() - 3; pos > 0; pos -= 3)
            digits.insert(pos, separator);
    return negative ? QLatin1Char('-') + digits : digits;
}

// The end marker is searched only behind the start marker: "a[b]c" with "[" and "]" gives "b". An
// empty end marker takes the rest of the text, and a marker that is not found gives an empty
// result.
QString ExtractBetween(const QString& text, const QString& startMarker, const QString& endMarker)
{
    const qsizetype start = text.indexOf(startMarker);
    if (start < 0)
        return QString();
    const qsizetype from = start + startMarker.size();
    if (endMarker.isEmpty())
        return text.mid(from);
    const qsizetype end = text.indexOf(endMarker, from);
    return end < 0 ? QString() : text.mid(from, end - from);
}

QString IdentifierToCaption(const QString& name, const QString& separator)
{
    // An empty separator keeps the name as one word, where split would cut it into characters.
    const QStringList parts = separator.isEmpty() ? QStringList{name} : name.split(separator);
    QStringList words;
    for (const QString& part : parts) {
        const QString lower = StrEx::ToLower(part);
        // These two abbreviations are written in capitals, so the second word of "user_id" becomes
        // "ID".
        if (lower == QLatin1String("id") || lower == QLatin1String("ip"))
            words << lower.toUpper();
        else
            words << StrEx::CapitalizeFirst(lower);
    }
    return words.join(QLatin1Char(' '));
}

QString BackQuoteIdentifier(const QString& name)
{
    // Outer back quotes are taken off first so that a name already quoted is not quoted twice.
    // Those left inside are doubled, as MySQL requires: a`b becomes `a``b`.
    QString inner = TrimChar(name, QLatin1Char('`'));
    inner.replace(QLatin1String("`"), QLatin1String("``"));
    return QLatin1Char('`') + inner + QLatin1Char('`');
}

QString StringListJoin(const TStringList& list, const QString& separator)
{
    return list.ToStringList().join(separator);
}

// Formats each item as the only argument of the pattern: "<%s>" over a and b with "," gives
// "<a>,<b>". A bad pattern throws EConvertError, but with an empty list it is never looked at.
QString StringListJoinFmt(const TStringList& list, const QString& pattern, const QString& separator)
{
    QStringList parts;
    for (int i = 0; i < list.Count(); ++i)
        parts << FormatText(pattern, {list.Strings(i)});
    return parts.join(separator);
}

bool AddToHistoryList(TStringList& list, const QString& text, int maxCount)
{
    try {
        list.BeginUpdate();
        const QString trimmed = StrEx::Trim(text);
        // New texts go to the end, so index 0 holds the oldest. A text already in the list keeps
        // its place.
        if (list.IndexOf(trimmed) < 0)
            list.Add(trimmed);
        // Runs backwards because Delete shifts the items behind it. This also removes a blank text
        // that was just added.
        for (int i = list.Count() - 1; i >= 0; --i)
            if (IsBlankStr(list.Strings(i)))
                list.Delete(i);
        // Drops the oldest entries first: a, b, c with a limit of 2 leaves b, c. A limit of 0 or
        // less empties the list.
        while (list.Count() > std::max(maxCount, 0))
            list.Delete(0);
        list.EndUpdate();
        return true;
    } catch (const std::exception&) {
        // The update started above has to be ended on this path too, or the list would stay in its
        // updating state.
        list.EndUpdate();
        return false;
    }
}

QString ComponentPathLower(const QObject* component)
{
    if (!component)
        return QString();
    // Only the direct parent is used, so the result has at most one owner name in front, such as
    // "mainform.button1".
    const QObject* owner = component->parent();
    const QString name = owner ? owner->objectName() + QLatin1Char('.') + component->objectName()
                               : component->objectName();
    return StrEx::ToLower(name);
}

bool TextToBoolDef(const QString& AText, bool ADefault)
{
    const QString text = AText.trimmed();
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    // Any whole number other than 0 counts as true, so "2" is true. An empty text or a word such
    // as "yes" gives the default.
    bool ok = false;
    const qlonglong number = text.toLongLong(&ok);
    return ok ? number != 0 : ADefault;
}

bool IsValidEmail(const QString& text)
{
    // The condition at the end asks for ">" exactly when an opening "<" was matched, so an address
    // is accepted bare or in brackets after an optional display name, but not with only one
    // bracket.
    static const QRegularExpression pattern(QStringLiteral(
        R"(^((?>[a-zA-Z\d!#$%&'*+\-/=?^_`{|}~]+\x20*|"((?=[\x01-\x7f])[^"\\]|\\[\x01-\x7f])*"\x20*)*(?<angle><))?((?!\.)(?>\.?[a-zA-Z\d!#$%&'*+\-/=?^_`{|}~]+)+|"((?=[\x01-\x7f])[^"\\]|\\[\x01-\x7f])*")@(((?!-)[a-zA-Z\d\-]+(?<!-)\.)+[a-zA-Z]{2,}|\[(((?(?<!\[)\.)(25[0-5]|2[0-4]\d|[01]?\d?\d)){4}|[a-zA-Z\d\-]*[a-zA-Z\d]:((?=[\x01-\x7f])[^\\\[\]]|\\[\x01-\x7f])+)\])(?(angle)>)$)"));
    return pattern.match(text).hasMatch();
}

QString ExtractEmailAddress(const QString& text)
{
    QString s = StrEx::Trim(text);
    // The last "<" is used so that one inside the display name does not start the address. Without
    // brackets the whole trimmed text is returned.
    const qsizetype lt = s.lastIndexOf(QLatin1Char('<'));
    if (lt >= 0)
        s = s.mid(lt + 1);
    const qsizetype gt = s.indexOf(QLatin1Char('>'));
    if (gt >= 0)
        s = s.left(gt);
    return s;
}

QString ExtractEmailName(const QString& text)
{
    const QString s = StrEx::Trim(text);
    const qsizetype lt = s.indexOf(QLatin1Char('<'));
    const QString name = StrEx::Trim(lt >= 0 ? s.left(lt) : s);
    // With nothing in front of the "<" the address itself serves as the name.
    return IsBlankStr(name) ? ExtractEmailAddress(text) : name;
}

QString MakeCloudConfigName(const QString& url)
{
    QString s = StrEx::Trim(url);
    // The scheme has to go before the slashes are replaced, or it would no longer be recognised. A
    // final slash is dropped so that it leaves no underscore: "a.b/c/" gives "cloud_a_b_c".
    s.remove(QLatin1String("http://"));
    s.remove(QLatin1String("https://"));
    if (s.endsWith(QLatin1Char('/')))
        s.chop(1);
    s.replace(QLatin1Char('/'), QLatin1Char('_'));
    s.replace(QLatin1Char('.'), QLatin1Char('_'));
    // The 64 characters include the prefix. Different addresses can share a name, since "." and
    // "/" both become "_" and long ones are cut.
    return (QLatin1String("cloud_") + s).left(64);
}

QString GetAnonymousClientId()
{
    // The source text is fixed, so every call returns the same 32 hexadecimal digits and the value
    // cannot tell clients apart.
    const QByteArray source = TrimLower(QStringLiteral("UnknownUnknown")).toLocal8Bit();
    return QString::fromLatin1(QCryptographicHash::hash(source, QCryptographicHash::Md5).toHex());
}

QString TakeStringRef(QVariant& cell)
{
    // The text is taken before the cell is reset to an invalid variant, so a second call on the
    // same cell returns an empty text.
    const QString text = cell.toString();
    cell = QVariant();
    return text;
}

}  // namespace tb
