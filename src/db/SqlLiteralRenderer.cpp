/*
 * Writes a QVariant as the text of a MySQL literal. Literal picks the form by the variant's type:
 * numbers go out bare, date and time texts are quoted without escaping, and types without a case
 * of their own go through QuotedString. That calls the virtual EscapeString, the one step a
 * concrete renderer supplies, so the choice of form is the same for every renderer.
 * TStandardLiteralRenderer supplies backslash escaping and holds no state, so one instance can be
 * shared.
 */
#include "db/SqlLiteralRenderer.h"

#include <QtCore/QDateTime>
#include <QtCore/QLocale>

#include <cmath>

namespace tb {

namespace {

const QString kZeroDateTimeLiteral = QStringLiteral("'0000-00-00 00:00:00'");

QString timeLiteralText(const QTime& t)
{
    return t.toString(t.msec() ? QStringLiteral("hh:mm:ss.zzz") : QStringLiteral("hh:mm:ss"));
}

// Fills the buffer from the right with the remainders of division by ten, which brings leading
// zeros by itself: 7 at width 3 gives 007. AWidth may be at most 4, the size of the buffer, and
// AValue must not be negative.
void appendDigits(QString& AOut, int AValue, int AWidth)
{
    char16_t digits[4];
    for (int i = AWidth - 1; i >= 0; --i) {
        digits[i] = char16_t(u'0' + AValue % 10);
        AValue /= 10;
    }
    AOut.append(QStringView(digits, AWidth));
}

// 'YYYY-MM-DD hh:mm:ss[.zzz]' written digit by digit: the import writes one
// for every row.
QString dateTimeLiteral(const QDateTime& ADateTime)
{
    const QDate d = ADateTime.date();
    const QTime t = ADateTime.time();
    // appendDigits has four places and takes no negative number, so other years must not reach it.
    if (d.year() < 0 || d.year() > 9999)
        return u'\'' + d.toString(Qt::ISODate) + u' ' + timeLiteralText(t) + u'\'';
    // Each part with the character before it.
    const char16_t before[] = {u'\'', u'-', u'-', u' ', u':', u':'};
    // Value and width of each part, in the same order as the characters in before.
    const int parts[][2] = {{d.year(), 4}, {d.month(), 2}, {d.day(), 2}, {t.hour(), 2},
        {t.minute(), 2}, {t.second(), 2}};
    QString out;
    // Enough for the longest form of 25 characters: two quotes, 19 for date and time, 4 for the
    // fraction.
    out.reserve(27);
    for (int i = 0; i < 6; ++i) {
        out.append(QChar(before[i]));
        appendDigits(out, parts[i][0], parts[i][1]);
    }
    if (t.msec() != 0) {
        out.append(u'.');
        appendDigits(out, t.msec(), 3);
    }
    out.append(u'\'');
    return out;
}

}  // namespace

QString ISqlLiteralRenderer::QuotedString(const QString& text) const
{
    return u'\'' + EscapeString(text) + u'\'';
}

QString SqlNumberText(double value)
{
    // QString::number formats in the C locale, so regional settings cannot put a decimal comma
    // into a statement.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QString ISqlLiteralRenderer::Literal(const QVariant& value) const
{
    // A variant of a known type can still be null, so this test precedes the switch; a null
    // integer would otherwise be written as 0.
    if (!value.isValid() || value.isNull())
        return QStringLiteral("NULL");
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
    case QMetaType::Long:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        return QString::number(value.toULongLong());
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.toDouble();
        // Infinity and NaN have no MySQL literal; their texts would be read as names.
        return std::isfinite(d) ? SqlNumberText(d) : QStringLiteral("NULL");
    }
    case QMetaType::QDate: {
        const QDate d = value.toDate();
        return d.isValid() ? u'\'' + d.toString(Qt::ISODate) + u'\'' : kZeroDateTimeLiteral;
    }
    case QMetaType::QTime: {
        const QTime t = value.toTime();
        return t.isValid() ? u'\'' + timeLiteralText(t) + u'\'' : kZeroDateTimeLiteral;
    }
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        if (!dt.isValid())
            return kZeroDateTimeLiteral;
        return dateTimeLiteral(dt);
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        // Two hex digits stand for each byte: the bytes 01 and AB give X'01ab'.
        return bytes.isEmpty() ? QStringLiteral("''")
                               : QStringLiteral("X'%1'").arg(QLatin1String(bytes.toHex()));
    }
    default:
        return QuotedString(value.toString());
    }
}

QString TStandardLiteralRenderer::EscapeString(const QString& text) const
{
    QString out;
    out.reserve(text.size() + text.size() / 8 + 2);
    // One pass over the source characters, so a backslash added by one escape is not escaped again
    // by another.
    for (const QChar c : text) {
        switch (c.unicode()) {
        case 0:
            out += QStringLiteral("\\0");
            break;
        case u'\n':
            out += QStringLiteral("\\n");
            break;
        case u'\r':
            out += QStringLiteral("\\r");
            break;
        case u'\\':
            out += QStringLiteral("\\\\");
            break;
        case u'\'':
            out += QStringLiteral("\\'");
            break;
        case u'"':
            out += QStringLiteral("\\\"");
            break;
        case 0x1a:
            out += QStringLiteral("\\Z");
            break;
        default:
            out += c;
        }
    }
    return out;
}

const TStandardLiteralRenderer& TStandardLiteralRenderer::Instance()
{
    static const TStandardLiteralRenderer instance;
    return instance;
}

}  // namespace tb
