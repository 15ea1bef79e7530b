/*
 * Checks a name one character at a time, with a stricter rule for the first: "a-1" passes, while
 * "1a", "-a" and an empty text fail.
 */
#include "addondata/XmlName.h"

namespace tb {

namespace {

bool IsNameStart(QChar c)
{
    return c.isLetter() || c == QLatin1Char('_') || c == QLatin1Char(':');
}

bool IsNameChar(QChar c)
{
    return IsNameStart(c) || c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.');
}

}  // namespace

bool IsValidXmlName(const QString& AName)
{
    if (AName.isEmpty() || !IsNameStart(AName.front()))
        return false;
    for (QChar c : AName)
        if (!IsNameChar(c))
            return false;
    return true;
}

}  // namespace tb
