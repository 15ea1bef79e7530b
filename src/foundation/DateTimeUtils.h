#pragma once
// ISO 8601 date-time texts and date-time periods. Pure: any thread.

#include <QtCore/QDateTime>

namespace tb {

// "yyyy-mm-dd" or "yyyymmdd", optionally "T" and a time "hh:mm:ss" or
// "hhmmss" with an optional fraction and an offset "+hh:mm" (no offset is
// UTC; a trailing "Z" or other character is ignored). Hour 24, second 60 and
// millisecond 1000 roll over. With returnUtc the result is in UTC, otherwise
// in local time.
bool TryISO8601ToDateTime(const QString& text, QDateTime& value, bool returnUtc);

struct TDateTimePeriod {
    QDateTime Start;
    QDateTime Finish;

    // Both ends at the date-time zero.
    TDateTimePeriod();
    TDateTimePeriod(const QDateTime& start, const QDateTime& finish) : Start(start), Finish(finish)
    {
    }
    static TDateTimePeriod Empty() { return TDateTimePeriod(); }
};

}  // namespace tb
