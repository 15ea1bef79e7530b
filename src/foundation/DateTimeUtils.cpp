/*
 * Parses ISO 8601 texts by cutting them at the first "T" and giving each side to its own reader.
 * The date becomes midnight UTC, the time is added as milliseconds and the offset is subtracted;
 * conversion to local time comes last. The caller's value is written only on success.
 */
#include "foundation/DateTimeUtils.h"

#include "foundation/FormatSettings.h"

#include <cmath>

namespace tb {

namespace {

// A cursor over part of a text, with end exclusive. It refers to the text without owning it, so
// the text must outlive it.
struct Reader {
    const QString& s;
    qsizetype pos = 0;
    qsizetype end = 0;

    // Moves pos only when all the digits are there, but value may be overwritten on failure.
    bool digits(int count, int& value)
    {
        if (pos + count > end)
            return false;
        value = 0;
        for (int i = 0; i < count; ++i) {
            const QChar c = s.at(pos + i);
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
            value = value * 10 + (c.unicode() - '0');
        }
        pos += count;
        return true;
    }
    bool peek(QChar c) const { return pos < end && s.at(pos) == c; }
    bool isDigit() const
    {
        return pos < end && s.at(pos) >= QLatin1Char('0') && s.at(pos) <= QLatin1Char('9');
    }
};

bool readDate(Reader r, QDate& date)
{
    if (r.peek(QLatin1Char('-')))
        ++r.pos;
    if (r.end - r.pos < 4)
        return false;
    // Missing parts count as 1: "2024" is 1 January and "2024-03" is 1 March.
    int y = 0, m = 1, d = 1;
    if (!r.digits(4, y))
        return false;
    if (r.pos < r.end) {
        const bool separated = r.peek(QLatin1Char('-'));
        if (separated)
            ++r.pos;
        if (!r.digits(2, m))
            return false;
        if (r.pos < r.end) {
            // Separators must be used in both places or in neither: "2024-0315" and "202403-15"
            // are refused.
            if (separated != r.peek(QLatin1Char('-')))
                return false;
            if (separated)
                ++r.pos;
            if (!r.digits(2, d))
                return false;
        }
        if (r.pos != r.end)
            return false;
    }
    if (y < 1 || !QDate::isValid(y, m, d))
        return false;
    date = QDate(y, m, d);
    return true;
}

// Time into milliseconds since midnight (may reach a full day) and the
// offset from UTC in seconds.
bool readTime(Reader r, qint64& msecs, int& offsetSecs)
{
    int h = 0, mi = 0, s = 0;
    if (!r.digits(2, h))
        return false;
    // Minutes and seconds follow with ":" when the hour is followed by one,
    // else directly.
    const bool separated = r.peek(QLatin1Char(':'));
    enum class Part { None, Ok, Bad };
    // None means the part is absent and its value stays 0; Bad means it was begun without two
    // digits. So "10" and "10:30" are accepted, while "10:3" is not.
    const auto part = [&](int& v) {
        if (separated) {
            if (!r.peek(QLatin1Char(':')))
                return Part::None;
            ++r.pos;
        } else if (!r.isDigit()) {
            return Part::None;
        }
        return r.digits(2, v) ? Part::Ok : Part::Bad;
    };
    const Part minutes = part(mi);
    if (minutes == Part::Bad || (minutes == Part::Ok && part(s) == Part::Bad))
        return false;
    int ms = 0;
    if (r.peek(QLatin1Char('.'))) {
        ++r.pos;
        QString fraction;
        while (r.isDigit() && fraction.size() < 18)
            fraction += r.s.at(r.pos++);
        if (fraction.isEmpty())
            return false;
        // Rounding can give a full second: ".9996" becomes 1000, which is why the range check
        // below lets 1000 through.
        ms = static_cast<int>(std::lround(QStringLiteral("0.%1").arg(fraction).toDouble() * 1000));
    }
    offsetSecs = 0;
    if (r.peek(QLatin1Char('+')) || r.peek(QLatin1Char('-'))) {
        const int sign = r.peek(QLatin1Char('-')) ? -1 : 1;
        ++r.pos;
        int oh = 0, om = 0;
        if (!r.digits(2, oh))
            return false;
        // The colon and the offset minutes are both optional: "+02", "+0200" and "+02:00" are
        // equal.
        if (r.peek(QLatin1Char(':')))
            ++r.pos;
        if (r.isDigit() && !r.digits(2, om))
            return false;
        if (oh > 23 || om > 59)
            return false;
        // "+05:30" gives 5 * 3600 + 30 * 60 = 19800.
        offsetSecs = sign * (oh * 3600 + om * 60);
    }
    // Hour 24, second 60 and millisecond 1000 are added on top of zero.
    if (h > 24 || mi > 59 || s > 60 || ms > 1000)
        return false;
    // "24:00:00" gives 86400000, so adding it to 31 December lands on 1 January.
    msecs = ((h * 60LL + mi) * 60 + s) * 1000 + ms;
    return true;
}

}  // namespace

bool TryISO8601ToDateTime(const QString& text, QDateTime& value, bool returnUtc)
{
    const qsizetype t = text.indexOf(QLatin1Char('T'));
    QDate date;
    if (!readDate(Reader{text, 0, t < 0 ? text.size() : t}, date))
        return false;
    qint64 msecs = 0;
    int offset = 0;
    if (t >= 0 && !readTime(Reader{text, t + 1, text.size()}, msecs, offset))
        return false;
    QDateTime utc(date, QTime(0, 0), Qt::UTC);
    // An offset ahead of UTC is taken away: 12:00 at "+02:00" is 10:00 UTC.
    utc = utc.addMSecs(msecs).addSecs(-offset);
    if (!utc.isValid())
        return false;
    value = returnUtc ? utc : utc.toLocalTime();
    return true;
}

TDateTimePeriod::TDateTimePeriod() : Start(DateTimeZero()), Finish(DateTimeZero()) { }

}  // namespace tb
