#pragma once
// Free text functions with fixed rules: blank tests, counting positions,
// replacing, HTML entities, compacting, captions from identifiers, e-mail
// addresses and history lists. Pure unless noted: any thread.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QVariant>

class QObject;

namespace tb {

class TStringList;

// True when the length is 0 (blanks count as content).
inline bool IsEmptyStr(const QString& text)
{
    return text.isEmpty();
}
// True when nothing but characters at or below the blank.
bool IsBlankStr(const QString& text);
QString TrimUpper(const QString& text);
QString TrimLower(const QString& text);
QString RepeatChar(QChar c, int count);
// 1-based position of the n-th c: n > 0 from the start, n < 0 from the end
// (-1 is the last), 0 counts as 1; 0 when there is none.
int NthCharPos(QChar c, const QString& text, int n);
// 1-based position of the first c at or after start (a start below 1
// searches from 1); 0 when none.
int AnsiCharPosFrom(const QByteArray& text, char c, int start);
// Left to right, replaced text never searched again; flags as
// FastStringReplace (rfReplaceAll, rfIgnoreCase).
QString StringReplaceEx(
    const QString& text, const QString& oldText, const QString& newText, int flags);
// Every "<" with everything up to the next ">" removed; a "<" without ">"
// after it ends the stripping.
QString StripAngleTags(const QString& text);
// Decimal references "&#65;" and the common named entities.
QString DecodeHtmlEntities(const QString& text);
// Every character as "\u<code>a".
QString EncodeRtfUnicode(const QString& text);
// Runs of blanks and control characters become one blank; at most maxLength
// characters, ending in "..." when the text did not fit.
QString CompactText(const QString& text, int maxLength);
// CR LF, then CR, then LF replaced.
QString ReplaceLineBreaks(const QString& text, const QString& replacement);
// Digits grouped by three with the user locale's separator.
QString IntToStrThousands(qint64 value);
QString IntToStrThousands(qint64 value, const QString& separator);
// Between the first start marker and the next end marker (an empty end
// marker: to the end); empty when the start marker is absent.
QString ExtractBetween(const QString& text, const QString& startMarker, const QString& endMarker);
// "product_id" with "_" gives "Product ID".
QString IdentifierToCaption(const QString& name, const QString& separator);
// Enclosed in backquotes, after those at both ends are removed; a backquote
// inside is doubled, as MySQL reads it.
QString BackQuoteIdentifier(const QString& name);
QString StringListJoin(const TStringList& list, const QString& separator);
// Each line formatted with the pattern (one "%s"), then joined.
QString StringListJoinFmt(
    const TStringList& list, const QString& pattern, const QString& separator);
// Appends the trimmed text unless held, deletes blank lines, then lines from
// the top until at most maxCount remain; false when that failed.
bool AddToHistoryList(TStringList& list, const QString& text, int maxCount);
// "owner.name" in lower case, or the name alone without an owner.
QString ComponentPathLower(const QObject* component);

// "true"/"false" in any case, or a number (0 false); anything else gives
// ADefault (the Boolean values of the program's ini and XML files).
bool TextToBoolDef(const QString& AText, bool ADefault);

bool IsValidEmail(const QString& text);
QString ExtractEmailAddress(const QString& text);
QString ExtractEmailName(const QString& text);
// "https://host/store/" gives "cloud_host_store" (at most 64 characters).
QString MakeCloudConfigName(const QString& url);
QString GetAnonymousClientId();

// A text kept as the value of a list line, and taken back out of it.
inline QVariant NewStringRef(const QString& text)
{
    return QVariant(text);
}
QString TakeStringRef(QVariant& cell);

}  // namespace tb
