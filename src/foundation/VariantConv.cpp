/*
 * Reads loosely typed values as plain texts, numbers and Booleans, falling back to the caller's
 * default. The type tests come first and decide which conversion applies. Integer conversion, text
 * conversion and list joining go through VarToStr, so a change to the texts it writes also changes
 * what the integer readers parse. Floats are instead taken straight from the variant, and numbers
 * held as text are parsed with explicit format settings.
 */
#include "foundation/VariantConv.h"

#include "foundation/FormatConverter.h"
#include "foundation/StringHelpers.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

namespace tb {

namespace {

bool isList(const QVariant& v)
{
    return v.typeId() == QMetaType::QVariantList || v.typeId() == QMetaType::QStringList;
}

}  // namespace

bool VarIsInteger(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return !v.isNull();
    default:
        return false;
    }
}

bool VarIsFloat(const QVariant& v)
{
    return (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) && !v.isNull();
}

bool VarIsNumeric(const QVariant& v)
{
    return VarIsInteger(v) || VarIsFloat(v) || (v.typeId() == QMetaType::Bool && !v.isNull());
}

QString VarToStr(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        return Invariant::FloatToStr(v.toDouble());
    case QMetaType::QDateTime:
        return Invariant::DateTimeToStr(v.toDateTime());
    case QMetaType::QDate:
        // The converters take a full QDateTime, so a lone date is given midnight here, and a lone
        // time is given the zero date below.
        return Invariant::DateToStr(QDateTime(v.toDate(), QTime(0, 0)));
    case QMetaType::QTime:
        return Invariant::TimeToStr(QDateTime(DateTimeZero().date(), v.toTime()));
    case QMetaType::QByteArray:
        return QString::fromUtf8(v.toByteArray());
    default:
        return v.toString();
    }
}

int VarToIntDef(const QVariant& value, int def)
{
    int result = 0;
    // The parser sees the value's text, not its stored form: a Boolean arrives as "True", not as
    // 1.
    return TryParseInt32(VarToStr(value), result) ? result : def;
}

qint64 VarToInt64Def(const QVariant& value, qint64 def)
{
    qint64 result = 0;
    return TryParseInt64(VarToStr(value), result) ? result : def;
}

double VarToFloatDef(const QVariant& value, double def)
{
    if (!VarIsNumeric(value))
        return def;
    bool ok = false;
    const double result = value.toDouble(&ok);
    return ok ? result : def;
}

bool VarToBoolDef(const QVariant& value, bool def)
{
    if (!value.isValid() || value.isNull())
        return def;
    // Must stay ahead of the numeric test, which accepts Booleans too and would send the text
    // "True" to the integer parser.
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (VarIsNumeric(value))
        return VarToIntDef(value, def ? 1 : 0) != 0;
    if (value.typeId() != QMetaType::QString && value.typeId() != QMetaType::QByteArray)
        return def;
    // The two words are tried before the number. With blanks trimmed, " TRUE " gives true, "0"
    // gives false, and "abc" falls through to the default.
    const QString text = StrEx::Trim(VarToStr(value));
    if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
        return false;
    double number = 0;
    if (Invariant::TryStrToFloat(text, number))
        return number != 0;
    return def;
}

QString VarToTextDef(const QVariant& value, const QString& def)
{
    if (!value.isValid() || value.isNull())
        return def;
    // Lists are tested separately because Qt can convert a QStringList to a QString, so canConvert
    // alone would let them through.
    if (isList(value) || !value.canConvert<QString>())
        return QString();
    return VarToStr(value);
}

QVariant NullToDefault(const QVariant& value, const QVariant& def)
{
    return value.isValid() && value.isNull() ? def : value;
}

QString VarArrayToCommaText(const QVariant& value)
{
    const auto text = [](const QVariant& v) {
        // Inside a list an empty element leaves an empty part while a null one is spelled out: 1,
        // null, empty gives "1,NULL,".
        return v.isValid() && v.isNull() ? QStringLiteral("NULL") : VarToStr(v);
    };
    if (!isList(value))
        return text(value);
    QStringList parts;
    for (const QVariant& element : value.toList())
        parts << text(element);
    return parts.join(QLatin1Char(','));
}

double StrToFloatAnySeparator(const QString& text, double def)
{
    const QString point = QLocale::system().decimalPoint();
    // Qt returns the decimal point as a string, so an empty one is replaced by "." before the
    // first character is taken.
    return StrToFloatAnySeparator(text, def, point.isEmpty() ? QLatin1Char('.') : point.at(0));
}

double StrToFloatAnySeparator(const QString& text, double def, QChar userDecimalSeparator)
{
    QString plain = text;
    // Blanks go first so that grouped digits read as one number: "1 234,5" becomes "1234,5", which
    // gives 1234.5 with "," as the separator.
    plain.remove(QLatin1Char(' '));
    TFormatSettings fs = TInvariantConvertion::InvariantSettings();
    fs.DecimalSeparator = userDecimalSeparator;
    double result = 0;
    if (TryStrToFloatFS(fs, plain, result))
        return result;
    // The second try swaps "." and ",". A user separator that is neither has no counterpart, so
    // the default follows at once.
    if (userDecimalSeparator == QLatin1Char(',') || userDecimalSeparator == QLatin1Char('.')) {
        fs.DecimalSeparator =
            userDecimalSeparator == QLatin1Char(',') ? QLatin1Char('.') : QLatin1Char(',');
        if (TryStrToFloatFS(fs, plain, result))
            return result;
    }
    return def;
}

}  // namespace tb
