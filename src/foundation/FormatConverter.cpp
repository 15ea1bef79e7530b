/*
 * Converts dates, times, numbers and currency values to text and back under the settings a
 * converter was built with. The Try methods do the parsing and answer false on failure; the
 * raising and the Def forms call them, so a subclass that overrides a Try method changes those two
 * as well. Dates, times and floats go to the shared FS functions, integers to the two parsers
 * below, and currency values are also rounded to four decimals. The Invariant functions at the end
 * forward to one shared converter with fixed settings.
 */
#include "foundation/FormatConverter.h"

#include "foundation/ConstantStorage.h"

#include <cmath>
#include <limits>

namespace tb {

// RaiseError puts the rejected input in place of "%s", so a translation has to keep that mark or
// the message loses the input.
const TResourceString SInvalidDate = {"SInvalidDate", "'%s' is not a valid date"};
const TResourceString SInvalidDateTime = {"SInvalidDateTime", "'%s' is not a valid date and time"};
const TResourceString SInvalidTime = {"SInvalidTime", "'%s' is not a valid time"};
const TResourceString SInvalidFloat = {"SInvalidFloat", "'%s' is not a valid floating point value"};
const TResourceString SInvalidCurrency = {"SInvalidCurrency", "'%s' is not a valid currency value"};
const TResourceString SInvalidInteger = {"SInvalidInteger", "'%s' is not a valid integer value"};

namespace {

const TResourceString* const kDateMessage = &SInvalidDate;
const TResourceString* const kDateTimeMessage = &SInvalidDateTime;
const TResourceString* const kTimeMessage = &SInvalidTime;
const TResourceString* const kFloatMessage = &SInvalidFloat;
const TResourceString* const kCurrMessage = &SInvalidCurrency;
const TResourceString* const kIntMessage = &SInvalidInteger;

// Scales to ten-thousandths, rounds halves away from zero and scales back: 1.23456 becomes
// 12345.6, then 12346, then 1.2346.
Currency roundCurrency(double v)
{
    return std::round(v * 10000.0) / 10000.0;
}

// Currency holds 64-bit fixed point with four decimals.
constexpr double kCurrencyLimit = 922337203685477.5807;

}  // namespace

// Only leading blanks are skipped: " 42" parses, "42 " does not, and neither does an empty text or
// a lone sign. The value is written only on success, so a caller's variable keeps its content
// after a failure.
bool TryParseInt64(const QString& s, qint64& value)
{
    int i = 0;
    while (i < s.size() && s.at(i).unicode() <= 0x20)
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == QLatin1Char('+') || s.at(i) == QLatin1Char('-')))
        negative = s.at(i++) == QLatin1Char('-');
    if (i >= s.size())
        return false;
    // Accumulate as a negative number so that the minimum value fits.
    qint64 acc = 0;
    for (; i < s.size(); ++i) {
        const ushort c = s.at(i).unicode();
        if (c < '0' || c > '9')
            return false;
        const int digit = c - '0';
        // Tests before multiplying, as signed overflow is undefined. With acc at
        // -922337203685477580, digit 8 gives that same bound and passes, reaching exactly the
        // minimum; digit 9 gives a bound ending in 579, which acc is below, so the text is
        // refused.
        if (acc < (std::numeric_limits<qint64>::min() + digit) / 10)
            return false;
        acc = acc * 10 - digit;
    }
    if (!negative) {
        // The minimum has no positive counterpart: "9223372036854775808" ends up here and is
        // refused, while the same digits with "-" are accepted.
        if (acc == std::numeric_limits<qint64>::min())
            return false;
        acc = -acc;
    }
    value = acc;
    return true;
}

// Parses in 64 bits and then checks the range, so "2147483648" is refused rather than wrapped
// round to a negative number.
bool TryParseInt32(const QString& s, int& value)
{
    qint64 v = 0;
    if (!TryParseInt64(s, v) || v < std::numeric_limits<int>::min()
        || v > std::numeric_limits<int>::max())
        return false;
    value = static_cast<int>(v);
    return true;
}

TFormatConverter::TFormatConverter(const TFormatSettings& settings) : FFormatSettings(settings) { }

// Has to throw in an override too: it is declared noreturn, and the raising forms count on it not
// coming back with an unparsed value.
void TFormatConverter::RaiseError(const QString& messageFormat, const QString& input) const
{
    QString message = messageFormat;
    message.replace(QLatin1String("%s"), input);
    throw EFormatConverter(message);
}

QString TFormatConverter::DateToStr(const QDateTime& value) const
{
    return DateToStrFS(FFormatSettings, value);
}

bool TFormatConverter::TryStrToDate(const QString& s, QDateTime& value) const
{
    return TryStrToDateFS(FFormatSettings, s, value);
}

// Uses the long time format of the settings; the short one plays no part here.
QString TFormatConverter::TimeToStr(const QDateTime& value) const
{
    return FormatDateTimeFS(FFormatSettings.LongTimeFormat, value, FFormatSettings);
}

bool TFormatConverter::TryStrToTime(const QString& s, QDateTime& value) const
{
    return TryStrToTimeFS(FFormatSettings, s, value);
}

// An invalid value gives a null string. Midnight is compared to the millisecond, so half a second
// past it still gets a time part.
QString TFormatConverter::DateTimeToStr(const QDateTime& value) const
{
    if (!value.isValid())
        return QString();
    QString text = DateToStr(value);
    if (value.time() != QTime(0, 0))
        text += QLatin1Char(' ') + TimeToStr(value);
    return text;
}

bool TFormatConverter::TryStrToDateTime(const QString& s, QDateTime& value) const
{
    return TryStrToDateTimeFS(FFormatSettings, s, value);
}

QString TFormatConverter::FloatToStr(double value) const
{
    return FloatToStrFS(value, FFormatSettings);
}

bool TFormatConverter::TryStrToFloat(const QString& s, double& value) const
{
    // A null separator means the settings have none, so the text is parsed as it stands. Otherwise
    // "1,234.5" with "," as separator is parsed as "1234.5"; where the separators stand is not
    // checked.
    if (FFormatSettings.ThousandSeparator.isNull())
        return TryStrToFloatFS(FFormatSettings, s, value);
    QString plain = s;
    plain.remove(FFormatSettings.ThousandSeparator);
    return TryStrToFloatFS(FFormatSettings, plain, value);
}

QString TFormatConverter::CurrToStr(Currency value) const
{
    // Four fixed decimals ensure there is a point, and that stops the loop below from eating the
    // zeros of the whole part: 100 becomes "100.0000", then "100." and at last "100".
    QString text = QString::number(roundCurrency(value), 'f', 4);
    while (text.endsWith(QLatin1Char('0')))
        text.chop(1);
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    // A tiny negative amount such as -0.00001 rounds to minus zero, which would print as "-0".
    if (text == QLatin1String("-0"))
        text = QStringLiteral("0");
    // Replaced last, because the steps above look for ".".
    if (FFormatSettings.DecimalSeparator != QLatin1Char('.'))
        text.replace(QLatin1Char('.'), FFormatSettings.DecimalSeparator);
    return text;
}

bool TFormatConverter::TryStrToCurr(const QString& s, Currency& value) const
{
    double v = 0;
    // Calls the FS function directly and not the TryStrToFloat method, which would strip thousands
    // separators. The limit keeps the amount within what 64-bit fixed point can hold.
    if (!TryStrToFloatFS(FFormatSettings, s, v) || std::fabs(v) > kCurrencyLimit)
        return false;
    value = roundCurrency(v);
    return true;
}

QString TFormatConverter::FormatCurr(const QString& format, Currency value) const
{
    // Rounded first, so a format with more than four decimals shows no digits that the currency
    // value does not have.
    return FormatFloatFS(format, roundCurrency(value), FFormatSettings);
}

QString TFormatConverter::IntToStr(int value) const
{
    return QString::number(value);
}

QString TFormatConverter::IntToStr(qint64 value) const
{
    return QString::number(value);
}

bool TFormatConverter::TryStrToInt(const QString& s, int& value) const
{
    return TryParseInt32(s, value);
}

bool TFormatConverter::TryStrToInt64(const QString& s, qint64& value) const
{
    return TryParseInt64(s, value);
}

// Defines a raising form on top of its Try method. The message text is looked up only after a
// failure, so the usual path costs no lookup.
#define TB_RAISING(Type, Name, Try, Message)                                                       \
    Type TFormatConverter::Name(const QString& s) const                                            \
    {                                                                                              \
        Type v{};                                                                                  \
        if (!Try(s, v))                                                                            \
            RaiseError(TResourceStrings::Text(Message), s);                                        \
        return v;                                                                                  \
    }
// Defines a Def form, which gives the default for any text its Try method refuses. The default is
// taken by const reference, as the header declares it for QDateTime.
#define TB_DEFAULTED(Type, Name, Try)                                                              \
    Type TFormatConverter::Name(const QString& s, const Type& def) const                           \
    {                                                                                              \
        Type v{};                                                                                  \
        return Try(s, v) ? v : def;                                                                \
    }

// Both integer widths share one message, so a number too large for int is reported as not a valid
// integer value.
TB_RAISING(QDateTime, StrToDate, TryStrToDate, kDateMessage)
TB_RAISING(QDateTime, StrToTime, TryStrToTime, kTimeMessage)
TB_RAISING(QDateTime, StrToDateTime, TryStrToDateTime, kDateTimeMessage)
TB_RAISING(double, StrToFloat, TryStrToFloat, kFloatMessage)
TB_RAISING(int, StrToInt, TryStrToInt, kIntMessage)
TB_RAISING(qint64, StrToInt64, TryStrToInt64, kIntMessage)
TB_DEFAULTED(QDateTime, StrToDateDef, TryStrToDate)
TB_DEFAULTED(QDateTime, StrToTimeDef, TryStrToTime)
TB_DEFAULTED(QDateTime, StrToDateTimeDef, TryStrToDateTime)

#undef TB_RAISING
#undef TB_DEFAULTED

Currency TFormatConverter::StrToCurr(const QString& s) const
{
    Currency v = 0;
    if (!TryStrToCurr(s, v))
        RaiseError(TResourceStrings::Text(kCurrMessage), s);
    return v;
}

// Written out, like the three below, because the header takes these defaults by value and the
// macro's signature would not match.
double TFormatConverter::StrToFloatDef(const QString& s, double def) const
{
    double v = 0;
    return TryStrToFloat(s, v) ? v : def;
}

Currency TFormatConverter::StrToCurrDef(const QString& s, Currency def) const
{
    Currency v = 0;
    return TryStrToCurr(s, v) ? v : def;
}

int TFormatConverter::StrToIntDef(const QString& s, int def) const
{
    int v = 0;
    return TryStrToInt(s, v) ? v : def;
}

qint64 TFormatConverter::StrToInt64Def(const QString& s, qint64 def) const
{
    qint64 v = 0;
    return TryStrToInt64(s, v) ? v : def;
}

// Starts from the en-US settings and then sets each field that the invariant text forms rely on,
// so those forms are fixed here. It has to stay static, since the constructor calls it before the
// base class exists.
TFormatSettings TInvariantConvertion::InvariantSettings()
{
    TFormatSettings fs = GetEnUsFormatSettings();
    fs.CurrencyString = QStringLiteral("$");
    fs.DecimalSeparator = QLatin1Char('.');
    // A null separator makes TryStrToFloat skip its removal step.
    fs.ThousandSeparator = QChar();
    fs.DateSeparator = QLatin1Char('-');
    fs.TimeSeparator = QLatin1Char(':');
    fs.ShortDateFormat = QStringLiteral("yyyy-mm-dd");
    fs.LongDateFormat = QStringLiteral("yyyy-mm-dd");
    fs.ShortTimeFormat = QStringLiteral("hh:mm:ss");
    fs.LongTimeFormat = QStringLiteral("hh:mm:ss");
    return fs;
}

TInvariantConvertion::TInvariantConvertion() : TFormatConverter(InvariantSettings()) { }

const TInvariantConvertion& TInvariantConvertion::Instance()
{
    // Built on the first call, which C++ makes safe among threads; being const and unchanged
    // afterwards, it can be shared without a lock.
    static const TInvariantConvertion instance;
    return instance;
}

namespace Invariant {
namespace {
const TInvariantConvertion& I()
{
    return TInvariantConvertion::Instance();
}
}  // namespace

QString DateToStr(const QDateTime& value)
{
    return I().DateToStr(value);
}
QDateTime StrToDate(const QString& s)
{
    // Throws EFormatConverter for a text that does not parse, as do the other StrTo functions here
    // without Def in their name.
    return I().StrToDate(s);
}
QDateTime StrToDateDef(const QString& s, const QDateTime& def)
{
    return I().StrToDateDef(s, def);
}
bool TryStrToDate(const QString& s, QDateTime& value)
{
    return I().TryStrToDate(s, value);
}
QString TimeToStr(const QDateTime& value)
{
    return I().TimeToStr(value);
}
QDateTime StrToTime(const QString& s)
{
    return I().StrToTime(s);
}
QDateTime StrToTimeDef(const QString& s, const QDateTime& def)
{
    return I().StrToTimeDef(s, def);
}
bool TryStrToTime(const QString& s, QDateTime& value)
{
    return I().TryStrToTime(s, value);
}
QString DateTimeToStr(const QDateTime& value)
{
    // A value at exactly midnight comes out as the date alone, so a reader of this text has to
    // accept both forms.
    return I().DateTimeToStr(value);
}
QDateTime StrToDateTime(const QString& s)
{
    return I().StrToDateTime(s);
}
QDateTime StrToDateTimeDef(const QString& s, const QDateTime& def)
{
    return I().StrToDateTimeDef(s, def);
}
bool TryStrToDateTime(const QString& s, QDateTime& value)
{
    return I().TryStrToDateTime(s, value);
}
QString FloatToStr(double value)
{
    return I().FloatToStr(value);
}
double StrToFloat(const QString& s)
{
    return I().StrToFloat(s);
}
double StrToFloatDef(const QString& s, double def)
{
    return I().StrToFloatDef(s, def);
}
bool TryStrToFloat(const QString& s, double& value)
{
    return I().TryStrToFloat(s, value);
}
QString CurrToStr(Currency value)
{
    // The result has no trailing zeros and no separators: 1234.5 gives "1234.5" and 2 gives "2".
    return I().CurrToStr(value);
}
Currency StrToCurr(const QString& s)
{
    return I().StrToCurr(s);
}
bool TryStrToCurr(const QString& s, Currency& value)
{
    // Rounds to four decimals on the way in, so the value may differ from the text in later
    // digits.
    return I().TryStrToCurr(s, value);
}
QString FormatCurr(const QString& format, Currency value)
{
    return I().FormatCurr(format, value);
}
}  // namespace Invariant

}  // namespace tb
