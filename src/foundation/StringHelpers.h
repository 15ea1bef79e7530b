#pragma once
// String helpers over QString that QString lacks or that must keep fixed
// rules (trimming stops at the blank, not at Unicode spaces; case-aware
// replacement with flags). QString's own members serve for the plain
// operations (contains, startsWith, indexOf, mid, ...). Pure: any thread.

#include "foundation/DebugTrace.h"

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace tb {

// Flags of FastStringReplace and StringReplaceEx.
enum ReplaceFlag : int { rfReplaceAll = 1, rfIgnoreCase = 2 };

// bit 0 replaces every occurrence (else the first), bit 1 ignores case.
// An empty text or pattern gives the text unchanged.
QString FastStringReplace(
    const QString& text, const QString& pattern, const QString& replacement, int flags);
QString ReplaceNullChars(const QString& text, QChar replacement);
bool MatchesStrInArray(const QString& text, const QStringList& array);
// Writes to the debug output: the one debug trace of the program.
inline void DebugOutput(const QString& text)
{
    tb::DebugTrace(text);
}
// count random letters "A" to "Z".
QString RandomLetters(int count);
// The character removed at both ends.
QString TrimChar(const QString& text, QChar c);

namespace StrEx {

// Characters at or below the blank removed.
QString Trim(const QString& s);
QString TrimLeft(const QString& s);
QString TrimRight(const QString& s);
QString TrimLeft(const QString& s, const QString& chars);
QString TrimRight(const QString& s, const QString& chars);
inline QString Trim(const QString& s, QChar c)
{
    return TrimChar(s, c);
}

bool IsNullOrWhiteSpace(const QString& s);
QString Join(const QString& separator, const QStringList& parts);
// Enclosed in quote characters, inner ones doubled; and the reverse.
QString QuotedString(const QString& s, QChar quote);
QString DeQuotedString(const QString& s, QChar quote);
QString PadLeft(const QString& s, int width, QChar c);
QString Replace(const QString& s, const QString& oldText, const QString& newText, int flags);
// Split at any of the separators; empty parts stay.
QStringList Split(const QString& s, const QString& separatorChars);
QStringList Split(const QString& s, const QStringList& separators);
// The user's locale; throws EConvertError for bad text.
double ToDouble(const QString& s);
QString ToLower(const QString& s);
QString ToUpper(const QString& s);
QString DefaultIfEmpty(const QString& s, const QString& def);
bool IsOneOf(const QString& s, const QStringList& values, bool ignoreCase);
// s + separator + value; only the non-empty one when either is empty.
QString JoinWith(const QString& s, const QString& separator, const QString& value);
QString RemovePrefix(const QString& s, const QString& prefix, bool ignoreCase);
QString EnsureSuffix(const QString& s, const QString& suffix, bool ignoreCase);
// Every leading U+FEFF removed.
QString RemoveBOM(const QString& s);
// C-like escapes ("\n", "\x01", "\\"); characters below 256 found in
// extraChars get a backslash in front.
QString Escape(const QString& s, const QString& extraChars = QString());
// FormatText of the arguments, or the string unchanged when that fails.
QString FormatSafe(const QString& s, const QVariantList& args);
// Replaces again and again while old still occurs, so runs collapse. A new
// text that contains old (or an empty old) would never end: such a call is
// refused and gives the string unchanged.
QString ReplaceRepeated(const QString& s, const QString& oldText, const QString& newText);
// Trimmed, runs of blanks made one blank.
QString CollapseSpaces(const QString& s);
QString CapitalizeFirst(const QString& s);

}  // namespace StrEx

}  // namespace tb
