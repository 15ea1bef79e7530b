/*
 * Holds the text rules that names and values pass through: trimming, lookup keys, conversion to
 * numbers and booleans, and line breaks. The functions keep no state and return new strings or
 * fill an output argument. The boolean reader builds on the integer reader, and the key rule on
 * the trimming.
 */
#include "settings/SettingsText.h"

namespace tb {

// Narrows two indexes towards each other. For three blanks, first ends at 3 and last at 2, so the
// length is 0 and the result empty; an empty text starts with last at -1 and ends the same way.
QString TrimText(const QString& AText)
{
    qsizetype first = 0;
    qsizetype last = AText.size() - 1;
    while (first <= last && AText.at(first).unicode() <= 32)
        ++first;
    while (last >= first && AText.at(last).unicode() <= 32)
        --last;
    return AText.mid(first, last - first + 1);
}

QString SettingKeyOf(const QString& AName)
{
    return TrimText(AName).toLower();
}

// AResult is written only on success. "  42" gives 42, while "42 ", an empty text and 2147483648,
// which does not fit an int, give false.
bool TryTextToInt(const QString& AText, int& AResult)
{
    bool ok = false;
    // Leading blanks are allowed, anything after the digits is not.
    qsizetype i = 0;
    while (i < AText.size() && AText.at(i) == QLatin1Char(' '))
        ++i;
    const QString digits = AText.mid(i);
    // Trailing white space has to be refused here, because toInt would skip it and accept the
    // text.
    if (digits.isEmpty() || digits.back().isSpace())
        return false;
    const int value = digits.toInt(&ok, 10);
    if (ok)
        AResult = value;
    return ok;
}

int TextToIntDef(const QString& AText, int ADefault)
{
    int value = 0;
    return TryTextToInt(AText, value) ? value : ADefault;
}

bool TryTextToBool(const QString& AText, bool& AResult)
{
    if (AText.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0) {
        AResult = true;
        return true;
    }
    if (AText.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0) {
        AResult = false;
        return true;
    }
    int asInt = 0;
    if (TryTextToInt(AText, asInt)) {
        AResult = asInt != 0;
        return true;
    }
    bool ok = false;
    // Reached by fractions such as "0.5", which counts as true. For a blank text ok stays false,
    // so it is rejected instead of being read as 0.
    const double asFloat = AText.trimmed().isEmpty() ? 0.0 : AText.toDouble(&ok);
    if (!ok)
        return false;
    AResult = asFloat != 0.0;
    return true;
}

QString CrLfTo(const QString& AText, const QString& ABy)
{
    QString result = AText;
    result.replace(QLatin1String("\r\n"), ABy);
    return result;
}

QString ToCrLf(const QString& AText, const QString& AFrom)
{
    QString result = AText;
    result.replace(AFrom, QLatin1String("\r\n"));
    return result;
}

// "a", CR, "b", LF becomes "a", CR LF, "b", CR LF. Text without breaks is returned unchanged, and
// running the function twice changes nothing more.
QString NormaliseLineBreaks(const QString& AText)
{
    if (!AText.contains(QLatin1Char('\r')) && !AText.contains(QLatin1Char('\n')))
        return AText;
    QString result;
    result.reserve(AText.size() + 8);
    for (qsizetype i = 0; i < AText.size(); ++i) {
        const QChar c = AText.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            result += QLatin1String("\r\n");
            // An existing CR LF pair is one break, so its LF is skipped; otherwise it would be
            // doubled.
            if (c == QLatin1Char('\r') && i + 1 < AText.size()
                && AText.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else {
            result += c;
        }
    }
    return result;
}

}  // namespace tb
