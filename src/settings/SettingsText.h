#pragma once
// Small text rules the settings code shares. Any thread.

#include <QtCore/QString>

namespace tb {

// Removes leading and trailing blanks and control characters (code <= 32).
QString TrimText(const QString& AText);

// The key a setting or profile name is looked up by: trimmed, lower case.
QString SettingKeyOf(const QString& AName);

// The text as a decimal integer; false when it is not one.
bool TryTextToInt(const QString& AText, int& AResult);

// The text as a decimal integer, ADefault when it is not one.
int TextToIntDef(const QString& AText, int ADefault);

// Reads "true"/"false" (any letter case) or a number (0 false, any other
// number true, fractions included); false when the text is neither.
bool TryTextToBool(const QString& AText, bool& AResult);

// Exact letter-case replacement of every CR LF by ABy, and back.
QString CrLfTo(const QString& AText, const QString& ABy);
QString ToCrLf(const QString& AText, const QString& AFrom);

// Every lone CR or LF becomes CR LF.
QString NormaliseLineBreaks(const QString& AText);

}  // namespace tb
