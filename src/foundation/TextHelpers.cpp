/*
 * Builds and converts short texts: shortcut hints, capitalised captions, lists split from or
 * joined to strings, values as text and random hex digits. The functions hold no state of their
 * own between calls and most can be used alone; the hint and capitalising functions share small
 * steps. PrependWithSeparator and AppendSQLStatement change the caller's string in place, while
 * the others return a result.
 */
#include "foundation/TextHelpers.h"

#include "foundation/FormatSettings.h"
#include "foundation/KqObject.h"
#include "foundation/StringHelpers.h"
#include "foundation/StringList.h"
#include "foundation/VariantConv.h"

#include <QtCore/QLocale>
#include <QtCore/QObject>
#include <QtCore/QRandomGenerator>

namespace tb {

namespace {
bool isAsciiLower(QChar c)
{
    return c >= QLatin1Char('a') && c <= QLatin1Char('z');
}

// Only a to z is raised, so a text that starts with a digit or an accented letter comes back
// unchanged. The parameter is a copy, and the caller's string is not touched.
QString upperFirstAsciiLetter(QString s)
{
    if (!s.isEmpty() && isAsciiLower(s.at(0)))
        s[0] = s.at(0).toUpper();
    return s;
}
}  // namespace

bool MatchesAnyString(const QStringList& array, const QString& text)
{
    return MatchesStrInArray(text, array);
}

QString ShortCutToHintText(int key, int shift)
{
    QString text;
    // The flags are tested one by one, so the order is Ctrl, Alt, Shift for every combination.
    if (shift & ssCtrl)
        text += QLatin1String("Ctrl+");
    if (shift & ssAlt)
        text += QLatin1String("Alt+");
    if (shift & ssShift)
        text += QLatin1String("Shift+");
    // A letter's key code is taken as its ASCII code in either case: ssCtrl with 's' gives
    // "(Ctrl+S)".
    if (key < 256 && ((key >= 'A' && key <= 'Z') || (key >= 'a' && key <= 'z')))
        text += QChar(key).toUpper();
    else if (key == VK_DELETE)
        text += QLatin1String("Delete");
    return QLatin1Char('(') + text + QLatin1Char(')');
}

QString AddShortCutHint(const QString& caption, int key, int shift)
{
    return caption + QLatin1Char(' ') + ShortCutToHintText(key, shift);
}

QString CapitalizeFirstLetter(const QString& text)
{
    // Trimming comes first so that the first character is a letter and not a blank: "  hELLO
    // wORLD" becomes "Hello world".
    return upperFirstAsciiLetter(StrEx::ToLower(StrEx::Trim(text)));
}

void PrependWithSeparator(QString& text, const QString& head, const QString& separator)
{
    text = StrEx::IsNullOrWhiteSpace(text) ? head : head + separator + text;
}

void AppendSQLStatement(QString& script, const QString& statement)
{
    if (StrEx::IsNullOrWhiteSpace(statement))
        return;
    // Trailing blanks and line breaks would hide a final ";" from the test below. "SELECT 1; "
    // plus "SELECT 2" gives "SELECT 1;SELECT 2", with nothing between the two but the ";".
    script = StrEx::TrimRight(script);
    if (script.endsWith(QLatin1Char(';')))
        script += statement;
    else if (script.isEmpty())
        script = statement;
    else
        script += QLatin1Char(';') + statement;
}

QString HumanizeIdentifier(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('_'), QLatin1Char(' '));
    // The other letters keep their case, unlike in CapitalizeFirstLetter: "user_ID" becomes "User
    // ID".
    return upperFirstAsciiLetter(s);
}

QString ReplaceCharsInSet(const QString& text, const QString& chars, QChar c)
{
    QString s = text;
    for (QChar& ch : s)
        if (ch.unicode() < 256 && chars.contains(ch))
            ch = c;
    return s;
}

QStringList SplitToStringDynArray(const QString& text, const QString& separator)
{
    // QString::split would return one empty element for an empty text, and the callers are
    // promised none.
    if (text.isEmpty())
        return {};
    // Splitting at an empty separator would cut the text between all its characters.
    if (separator.isEmpty())
        return {text};
    return text.split(separator, Qt::KeepEmptyParts);
}

QString JoinStringDynArray(const QStringList& array, const QString& separator)
{
    return array.join(separator);
}

QStringList CommaTextToArray(const QString& text)
{
    TStringList list;
    list.SetCommaText(text);
    return list.ToStringList();
}

QStringList StringsToArray(const TStringList& list)
{
    return list.ToStringList();
}

QString VarRecToString(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toString();
    case QMetaType::Double:
    case QMetaType::Float:
        // Uses the user's separators, so the result is meant for reading and may not parse as a
        // number under other settings.
        return FloatToStrFS(value.toDouble(), GetUserFormatSettings());
    case QMetaType::QChar:
    case QMetaType::QString:
        return value.toString();
    case QMetaType::QByteArray:
        return QString::fromUtf8(value.toByteArray());
    case QMetaType::QObjectStar: {
        const QObject* object = value.value<QObject*>();
        return object ? MetaClassName(object) : QString();
    }
    default:
        return VarToTextDef(value, QString());
    }
}

QChar FirstCharOf(const QString& text)
{
    return text.isEmpty() ? QChar() : text.at(0);
}

QString SecureRandomHex(int ABytes)
{
    // The bytes can stay uninitialised because the loop overwrites each of them. A negative count
    // is treated as 0 and gives an empty text.
    QByteArray bytes(qMax(0, ABytes), Qt::Uninitialized);
    QRandomGenerator* random = QRandomGenerator::system();
    // The bound is exclusive, so each byte takes a value from 0 to 255.
    for (char& b : bytes)
        b = char(random->bounded(256));
    return QString::fromLatin1(bytes.toHex());
}

}  // namespace tb
