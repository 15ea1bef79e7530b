#pragma once
// Text helpers shared by windows, models, importers and SQL tools: menu
// hints for shortcuts, splitting and joining configuration values, and
// appending statements to scripts. Pure: any thread.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

namespace tb {

class TStringList;

// The modifier keys of a shortcut.
enum TShiftStateFlag : int { ssShift = 1, ssAlt = 2, ssCtrl = 4 };
// Virtual key code of the Delete key.
inline constexpr int VK_DELETE = 46;

bool MatchesAnyString(const QStringList& array, const QString& text);
// "(Ctrl+Alt+Shift+K)": modifiers, then a letter key upper-cased or
// "Delete"; other keys add nothing.
QString ShortCutToHintText(int key, int shift);
QString AddShortCutHint(const QString& caption, int key, int shift);
// Trimmed, lower case, first letter a-z upper-cased.
QString CapitalizeFirstLetter(const QString& text);
// text becomes head alone when blank, else head + separator + text.
void PrependWithSeparator(QString& text, const QString& head, const QString& separator);
// The statement appended after a ";" (one is added when the script does
// not end with one); a blank statement changes nothing.
void AppendSQLStatement(QString& script, const QString& statement);
// "_" made blanks, first letter a-z upper-cased.
QString HumanizeIdentifier(const QString& text);
// Characters below 256 that are in chars become c.
QString ReplaceCharsInSet(const QString& text, const QString& chars, QChar c);
// No element for an empty text; the text alone for an empty separator;
// otherwise every part, empty ones included.
QStringList SplitToStringDynArray(const QString& text, const QString& separator);
inline QStringList SplitToStringArray(const QString& text, const QString& separator)
{
    return SplitToStringDynArray(text, separator);
}
QString JoinStringDynArray(const QStringList& array, const QString& separator);
inline QString JoinStringArray(const QStringList& array, const QString& separator)
{
    return JoinStringDynArray(array, separator);
}
QStringList CommaTextToArray(const QString& text);
QStringList StringsToArray(const TStringList& list);
// The text of one value of a value list: numbers in the user's format,
// Booleans "1"/"0", objects by class name, null as empty.
QString VarRecToString(const QVariant& value);
// The first character, or the null character for an empty text.
QChar FirstCharOf(const QString& text);
// ABytes from the system's secure random generator as lower-case
// hexadecimal digits (two per byte): tags, nonces, generated passwords.
QString SecureRandomHex(int ABytes);

}  // namespace tb
