/*
 * Expands a pattern in one pass from left to right: plain characters are copied, and each "%"
 * directive is parsed, takes its argument by position, is rendered by type, padded and appended.
 * One running argument position serves width, precision and value alike, so the parsing order
 * decides which argument goes where. Float directives go through helpers that work on the digits
 * of QString::number and then put in the separators, currency text and sign from the settings. Any
 * mismatch ends in an EConvertError that carries the whole pattern, which TryFormatText turns into
 * false.
 */
#include "foundation/TextFormat.h"

#include "foundation/VariantConv.h"

#include <QtCore/QRegularExpression>

#include <cmath>

namespace tb {

namespace {

[[noreturn]] void fail(const QString& pattern)
{
    throw EConvertError(
        QStringLiteral("Format '%1' invalid or incompatible with argument").arg(pattern));
}

// Expects digits without a sign, since each character counts as a digit. Inserting from the right
// keeps the positions still to come valid: "1234567" is split at 4, then at 1, giving 1,234,567.
QString groupThousands(const QString& digits, const TFormatSettings& fs)
{
    if (fs.ThousandSeparator.isNull())
        return digits;
    QString result = digits;
    for (int pos = static_cast<int>(result.size()) - 3; pos > 0; pos -= 3)
        result.insert(pos, fs.ThousandSeparator);
    return result;
}

// Works on the magnitude and adds the sign last, so that grouping sees digits only. With precision
// 0 there is no decimal part and no separator is written.
QString fixed(double v, int precision, const TFormatSettings& fs, bool thousands)
{
    QString text = QString::number(std::fabs(v), 'f', precision);
    QString intPart = text.section(QLatin1Char('.'), 0, 0);
    const QString decPart = text.section(QLatin1Char('.'), 1, 1);
    if (thousands)
        intPart = groupThousands(intPart, fs);
    QString result = intPart;
    if (!decPart.isEmpty())
        result += fs.DecimalSeparator + decPart;
    // Looks at the rounded digits, not at v: -0.004 with two decimals has become 0.00 and must not
    // show a minus sign.
    const bool zero = !QString(text)
                           .remove(QLatin1Char('.'))
                           .contains(QRegularExpression(QStringLiteral("[1-9]")));
    return (v < 0 && !zero ? QStringLiteral("-") : QString()) + result;
}

QString scientific(double v, int precision, const TFormatSettings& fs)
{
    // "d.dddE+ddd" with precision significant digits.
    QString text = QString::number(v, 'e', std::clamp(precision, 1, 18) - 1);
    // Qt writes at least two exponent digits and the format wants three: 1234.5 with precision 3
    // arrives as "1.23e+03" and leaves as "1.23E+003".
    const int e = text.indexOf(QLatin1Char('e'));
    QString mantissa = text.left(e);
    QString exponent = text.mid(e + 1);
    const QChar sign = exponent.at(0);
    exponent.remove(0, 1);
    while (exponent.size() < 3)
        exponent.prepend(QLatin1Char('0'));
    mantissa.replace(QLatin1Char('.'), fs.DecimalSeparator);
    return mantissa + QLatin1Char('E') + sign + exponent;
}

// Currency formats 0 to 3: "$1", "1$", "$ 1", "1 $"; negative amounts
// in parentheses for format 0, with a minus sign otherwise.
QString money(double v, int decimals, const TFormatSettings& fs)
{
    // The sign is left out here because it has to go outside the currency text, which is placed
    // first.
    const QString amount = fixed(std::fabs(v), decimals, fs, true);
    const QString& cur = fs.CurrencyString;
    QString text;
    switch (fs.CurrencyFormat) {
    case 1:
        text = amount + cur;
        break;
    case 2:
        text = cur + QLatin1Char(' ') + amount;
        break;
    case 3:
        text = amount + QLatin1Char(' ') + cur;
        break;
    default:
        text = cur + amount;
        break;
    }
    // An amount that rounds to zero counts as positive, so -0.001 with two decimals shows neither
    // a minus sign nor parentheses.
    if (v >= 0 || !amount.contains(QRegularExpression(QStringLiteral("[1-9]"))))
        return text;
    // NegCurrFormat decides here, independently of the CurrencyFormat used above: with "$" in
    // front, -5 gives "($5.00)" for 0 and "-$5.00" for other values.
    return fs.NegCurrFormat == 0 ? QLatin1Char('(') + text + QLatin1Char(')')
                                 : QLatin1Char('-') + text;
}

}  // namespace

QString FormatText(const QString& pattern, const QVariantList& args)
{
    static const TFormatSettings enUs = GetEnUsFormatSettings();
    return FormatText(pattern, args, enUs);
}

QString FormatText(const QString& pattern, const QVariantList& args, const TFormatSettings& fs)
{
    QString out;
    int next = 0;  // the argument the next directive takes
    const int n = static_cast<int>(pattern.size());
    // Each argument access goes through this bounds check, so an explicit index past the list
    // fails in the same way as a missing argument.
    const auto takeArg = [&](int index) -> const QVariant& {
        if (index < 0 || index >= args.size())
            fail(pattern);
        return args.at(index);
    };
    for (int i = 0; i < n; ++i) {
        const QChar c = pattern.at(i);
        if (c != QLatin1Char('%')) {
            out += c;
            continue;
        }
        if (++i >= n)
            fail(pattern);
        if (pattern.at(i) == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        // [index ":"] ["-"] [width] ["." precision] type
        const auto readNumber = [&](int& value) -> bool {
            // A "*" uses up an argument before the value does: "%*d" with 5 and 42 takes 5 as the
            // width and writes 42 after three blanks.
            if (i < n && pattern.at(i) == QLatin1Char('*')) {
                const QVariant& v = takeArg(next++);
                if (!VarIsInteger(v))
                    fail(pattern);
                value = v.toInt();
                ++i;
                return true;
            }
            const int start = i;
            qint64 acc = 0;
            // isDigit also accepts digits of other scripts; the test against 128 keeps the
            // subtraction of '0' correct.
            while (i < n && pattern.at(i).isDigit() && pattern.at(i).unicode() < 128) {
                acc = acc * 10 + (pattern.at(i).unicode() - '0');
                if (acc > 100000)
                    fail(pattern);  // no directive needs a width like that
                ++i;
            }
            value = static_cast<int>(acc);
            // Tells a missing number from a written 0; value has been set to 0 in both cases.
            return i > start;
        };
        // The first number is an index if ":" follows and the width otherwise, which is only known
        // after reading it.
        int number = 0;
        bool haveNumber = readNumber(number);
        if (haveNumber && i < n && pattern.at(i) == QLatin1Char(':')) {
            // Moves the running position rather than addressing one argument: after "%0:s" a plain
            // "%s" takes argument 1.
            next = number;
            ++i;
            haveNumber = false;
        }
        bool left = false;
        if (!haveNumber && i < n && pattern.at(i) == QLatin1Char('-')) {
            left = true;
            ++i;
        }
        int width = 0;
        if (haveNumber)
            width = number;
        else
            readNumber(width);
        // -1 stands for "not given", which the types below replace by their own default; a "."
        // without digits means 0.
        int precision = -1;
        if (i < n && pattern.at(i) == QLatin1Char('.')) {
            ++i;
            if (!readNumber(precision))
                precision = 0;
        }
        if (i >= n)
            fail(pattern);
        const QChar type = pattern.at(i).toLower();
        const QVariant& arg = takeArg(next++);
        QString text;
        switch (type.unicode()) {
        case 'd':
        case 'u': {
            if (!VarIsInteger(arg))
                fail(pattern);
            QString digits;
            bool negative = false;
            // Read as unsigned, because values above the qint64 maximum would not survive
            // toLongLong.
            if (arg.typeId() == QMetaType::ULongLong || arg.typeId() == QMetaType::ULong) {
                digits = QString::number(arg.toULongLong());
            } else {
                const qint64 v = arg.toLongLong();
                if (type == QLatin1Char('u') && v < 0) {
                    // A negative value is shown as its low 32 bits, so -1 gives 4294967295.
                    digits = QString::number(static_cast<quint64>(v) & 0xFFFFFFFFULL);
                } else {
                    negative = v < 0;
                    // Negating in unsigned arithmetic also works for the smallest qint64, whose
                    // magnitude does not fit the signed type.
                    digits = QString::number(
                        negative ? 0 - static_cast<quint64>(v) : static_cast<quint64>(v));
                }
            }
            // Precision is a minimum number of digits, filled up before the sign is added: "%.3d"
            // turns -7 into "-007".
            while (precision > 0 && digits.size() < precision)
                digits.prepend(QLatin1Char('0'));
            text = (negative ? QStringLiteral("-") : QString()) + digits;
            break;
        }
        case 'x': {
            if (!VarIsInteger(arg))
                fail(pattern);
            const qint64 v = arg.toLongLong();
            // An Int keeps its 32-bit pattern, so -1 gives eight F digits; as a 64-bit value it
            // gives sixteen.
            text = QString::number(
                arg.typeId() == QMetaType::Int ? static_cast<quint32>(v) : static_cast<quint64>(v),
                16)
                       .toUpper();
            while (precision > 0 && text.size() < precision)
                text.prepend(QLatin1Char('0'));
            break;
        }
        case 'e':
        case 'f':
        case 'g':
        case 'n':
        case 'm': {
            if (!VarIsFloat(arg) && !VarIsInteger(arg))
                fail(pattern);
            // Without a precision, e and g use 15 digits, f and n two decimals, and m the decimals
            // of the settings. For g a precision of 0 also means 15.
            const double v = arg.toDouble();
            if (type == QLatin1Char('e'))
                text = scientific(v, precision < 0 ? 15 : precision, fs);
            else if (type == QLatin1Char('f'))
                text = fixed(v, precision < 0 ? 2 : std::min(precision, 18), fs, false);
            else if (type == QLatin1Char('n'))
                text = fixed(v, precision < 0 ? 2 : std::min(precision, 18), fs, true);
            else if (type == QLatin1Char('m'))
                text = money(v, precision < 0 ? fs.CurrencyDecimals : std::min(precision, 18), fs);
            else
                text = FloatToStrGeneralFS(v, precision <= 0 ? 15 : precision, fs);
            break;
        }
        case 's':
            if (!arg.canConvert<QString>() || arg.typeId() == QMetaType::QVariantList)
                fail(pattern);
            text = arg.toString();
            // For text the precision is a maximum length: "%.3s" of "abcdef" gives "abc".
            if (precision >= 0)
                text.truncate(precision);
            break;
        default:
            fail(pattern);
        }
        // The width only pads, it never cuts. A negative width taken from "*" therefore has no
        // effect.
        if (text.size() < width)
            text = left ? text.leftJustified(width) : text.rightJustified(width);
        out += text;
    }
    return out;
}

bool TryFormatText(const QString& pattern, const QVariantList& args, QString& result)
{
    try {
        // The assignment happens only after formatting has succeeded, so result keeps its old
        // value on failure.
        result = FormatText(pattern, args);
        return true;
    } catch (const EConvertError&) {
        return false;
    }
}

}  // namespace tb
