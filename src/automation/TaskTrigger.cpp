/*
 * Turns a trigger's begin date, start time, repetition and day bits into run times, systemd
 * calendar lines, times of day and a readable sentence. RunOffsets gives the runs of one base day
 * in minutes after its midnight, IsBaseDay decides which days start such a sequence, and
 * NextRunTimes walks the days and combines the two. TimerCalendarLines writes patterns where
 * HasCalendarForm allows it and otherwise lists dates from NextRunTimes. An offset of 1440 or more
 * falls on a later date than its base day, so code using offsets has to shift the date as well as
 * wrap the time.
 */
#include "automation/TaskTrigger.h"

#include <QtCore/QJsonValue>
#include <QtCore/QTime>

#include <algorithm>

namespace tb {

namespace {

constexpr int kMinutesPerDay = 24 * 60;
// How far the next-run function looks ahead: a monthly task on day 31 of
// February alone never runs, and the walk has to end.
constexpr int kTaskTriggerSearchDays = 366 * 28;

// These stay English, since they go into systemd calendar lines as well as into TriggerText. Index
// 0 is Monday, Qt's day 1.
const char* const kTaskTriggerDayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
const char* const kTaskTriggerMonthNames[] = {
    "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kTaskTriggerWeekNames[] = {"first", "second", "third", "fourth", "last"};

// ToJson and FromJson walk the same table, so a field left out of it would be lost between saving
// and loading. The name is the JSON key: after a renaming, older data would read as 0 for that
// field.
struct TTaskTriggerField {
    const char* name;
    int TTrigger::*field;
};

const TTaskTriggerField kTaskTriggerFields[] = {
    {"wBeginYear", &TTrigger::wBeginYear},
    {"wBeginMonth", &TTrigger::wBeginMonth},
    {"wBeginDay", &TTrigger::wBeginDay},
    {"wEndYear", &TTrigger::wEndYear},
    {"wEndMonth", &TTrigger::wEndMonth},
    {"wEndDay", &TTrigger::wEndDay},
    {"wStartHour", &TTrigger::wStartHour},
    {"wStartMinute", &TTrigger::wStartMinute},
    {"MinutesDuration", &TTrigger::MinutesDuration},
    {"MinutesInterval", &TTrigger::MinutesInterval},
    {"rgFlags", &TTrigger::rgFlags},
    {"TriggerType", &TTrigger::TriggerType},
    {"DaysInterval", &TTrigger::DaysInterval},
    {"WeeksInterval", &TTrigger::WeeksInterval},
    {"rgfDaysOfTheWeek", &TTrigger::rgfDaysOfTheWeek},
    {"rgfDays", &TTrigger::rgfDays},
    {"rgfMonths", &TTrigger::rgfMonths},
    {"wWhichWeek", &TTrigger::wWhichWeek},
};

// Minutes after the base day's midnight of each run of one day: the start
// and its repetitions (which may reach into the following days).
std::vector<int> RunOffsets(const TTrigger& ATrigger)
{
    // A start at 08:30 is 510; every 60 minutes for 180 minutes gives 510, 570 and 630. 690 is
    // left out because the end of the duration does not count. The list is never empty and
    // ascends, so back() is the latest run.
    const int start = ATrigger.wStartHour * 60 + ATrigger.wStartMinute;
    std::vector<int> offsets{start};
    const int every = ATrigger.MinutesInterval;
    const int during = ATrigger.MinutesDuration;
    if (every > 0 && during > every)
        for (int k = 1; k * every < during; ++k)
            offsets.push_back(start + k * every);
    return offsets;
}

bool MonthChecked(const TTrigger& ATrigger, const QDate& ADay)
{
    // Bit 0 is January.
    return (ATrigger.rgfMonths >> (ADay.month() - 1)) & 1;
}

bool WeekDayChecked(const TTrigger& ATrigger, const QDate& ADay)
{
    return ATrigger.rgfDaysOfTheWeek & DayOfWeekBit(ADay.dayOfWeek());
}

// True when a run sequence starts on ADay (its start time, before any
// repetition).
bool IsBaseDay(const TTrigger& ATrigger, const QDate& ADay)
{
    // Without a valid begin date there is no lower limit, except that a one-time trigger then
    // matches no day.
    const QDate begin = ATrigger.BeginDate();
    if (begin.isValid() && ADay < begin)
        return false;
    switch (ATrigger.TriggerType) {
    case kTriggerOnce:
        return ADay == begin;
    case kTriggerDaily: {
        // An interval of 0 counts as 1, which also avoids a division by zero. Every 3 days from
        // the 1st gives the 4th and the 7th.
        const int every = std::max(1, ATrigger.DaysInterval);
        return !begin.isValid() || begin.daysTo(ADay) % every == 0;
    }
    case kTriggerWeekly: {
        if (!WeekDayChecked(ATrigger, ADay))
            return false;
        const int every = std::max(1, ATrigger.WeeksInterval);
        if (every == 1 || !begin.isValid())
            return true;
        // Weeks are counted from the Monday of the begin date's week.
        const QDate firstMonday = begin.addDays(1 - begin.dayOfWeek());
        // With a begin date on a Wednesday and every 2 weeks, the rest of that week is week 0 and
        // runs, the next Monday gives 7 / 7 = 1 and is skipped, and the Monday after it gives 2
        // and runs.
        return (firstMonday.daysTo(ADay) / 7) % every == 0;
    }
    case kTriggerMonthlyDate:
        // Bit 0 is day 1. A month without the checked day has no run, so day 31 alone skips April.
        return MonthChecked(ATrigger, ADay) && ((ATrigger.rgfDays >> (ADay.day() - 1)) & 1);
    case kTriggerMonthlyDow: {
        if (!MonthChecked(ATrigger, ADay) || !WeekDayChecked(ATrigger, ADay))
            return false;
        // From 5 on the last such weekday is meant: in a month of 31 days, days 25 to 31 hold each
        // weekday exactly once.
        if (ATrigger.wWhichWeek >= 5)
            return ADay.day() > ADay.daysInMonth() - 7;
        // Days 1 to 7 are week 1 and 8 to 14 week 2: day 14 gives 13 / 7 + 1 = 2.
        return (ADay.day() - 1) / 7 + 1 == ATrigger.wWhichWeek;
    }
    default:
        return false;
    }
}

QString Two(int AValue)
{
    return QStringLiteral("%1").arg(AValue, 2, 10, QLatin1Char('0'));
}

QString TimeOfDay(int AMinutes)
{
    // Wraps past midnight, so 1500 gives 01:00:00; the caller has to move the date.
    const int m = AMinutes % kMinutesPerDay;
    return Two(m / 60) + u':' + Two(m % 60) + QStringLiteral(":00");
}

// "Mon,Wed" of the day bits, moved AShift days later.
QString WeekDayList(int ADayBits, int AShift)
{
    QStringList names;
    // With only Monday checked and a shift of 1, Tuesday looks back to Monday and the result is
    // "Tue". Adding 7 keeps the remainder from being negative when the shift crosses the start of
    // the week.
    for (int qtDay = 1; qtDay <= 7; ++qtDay) {
        // The run on day qtDay starts on the day AShift days before.
        const int baseDay = ((qtDay - 1 - AShift) % 7 + 7) % 7 + 1;
        if (ADayBits & DayOfWeekBit(baseDay))
            names << QString::fromLatin1(kTaskTriggerDayNames[qtDay - 1]);
    }
    return names.join(u',');
}

// "01,03" of the month bits; "*" for every month.
QString MonthList(int AMonthBits)
{
    // No month checked gives an empty string instead, on which TimerCalendarLines writes no line.
    if ((AMonthBits & 0xFFF) == 0xFFF)
        return QStringLiteral("*");
    QStringList months;
    for (int m = 0; m < 12; ++m)
        if ((AMonthBits >> m) & 1)
            months << Two(m + 1);
    return months.join(u',');
}

QString DayList(int ADayBits)
{
    if ((ADayBits & 0x7FFFFFFF) == 0x7FFFFFFF)
        return QStringLiteral("*");
    QStringList days;
    for (int d = 0; d < 31; ++d)
        if ((ADayBits >> d) & 1)
            days << Two(d + 1);
    return days.join(u',');
}

QString NameList(int ABits, const char* const* ANames, int ACount, int AFirstBit)
{
    QStringList names;
    // AFirstBit is the bit of the first name. For the days it is 1, so "Mon" reads bit 1 and
    // "Sun", at index 6, wraps to bit 0.
    for (int i = 0; i < ACount; ++i)
        if ((ABits >> ((i + AFirstBit) % ACount)) & 1)
            names << QString::fromLatin1(ANames[i]);
    return names.join(QStringLiteral(", "));
}

}  // namespace

void TTrigger::SetBeginDate(const QDate& ADate)
{
    wBeginYear = ADate.year();
    wBeginMonth = ADate.month();
    wBeginDay = ADate.day();
}

QJsonObject TTrigger::ToJson() const
{
    QJsonObject object;
    for (const TTaskTriggerField& f : kTaskTriggerFields)
        object.insert(QLatin1String(f.name), this->*f.field);
    return object;
}

TTrigger TTrigger::FromJson(const QJsonObject& AObject)
{
    TTrigger trigger;
    // A key that is missing or not a whole number reads as 0.
    for (const TTaskTriggerField& f : kTaskTriggerFields)
        trigger.*f.field = AObject.value(QLatin1String(f.name)).toInt();
    return trigger;
}

TTrigger GetClearTrigger()
{
    TTrigger trigger;
    trigger.SetBeginDate(QDate::currentDate());
    return trigger;
}

int DayOfWeekBit(int AQtDayOfWeek)
{
    return 1 << (AQtDayOfWeek % 7);  // Sunday (7) is bit 0
}

std::vector<QDateTime> NextRunTimes(const TTrigger& ATrigger, const QDateTime& AAfter, int ACount)
{
    std::vector<QDateTime> result;
    if (ACount <= 0)
        return result;
    const std::vector<int> offsets = RunOffsets(ATrigger);
    // The walk has to begin early enough for repetitions still running. With a start at 23:00
    // every 60 minutes for 180 minutes the last offset is 1500, so reach is 1, and a search from
    // Tuesday 00:30 still finds Monday's run at Tuesday 01:00.
    const int reach = offsets.back() / kMinutesPerDay;  // days a repetition runs into
    QDate day = AAfter.date().addDays(-reach);
    const QDate begin = ATrigger.BeginDate();
    if (begin.isValid() && day < begin)
        day = begin;
    const QDate last = AAfter.date().addDays(kTaskTriggerSearchDays);
    for (; day <= last; day = day.addDays(1)) {
        // Having ACount times is not enough to stop, because a later base day may start before a
        // long repetition of an earlier one has ended.
        if (static_cast<int>(result.size()) >= ACount) {
            // Later base days start after the last time kept.
            const QDateTime dayStart(day, QTime(0, 0).addSecs(offsets.front() * 60));
            if (dayStart > result.at(ACount - 1))
                break;
        }
        if (!IsBaseDay(ATrigger, day))
            continue;
        for (const int offset : offsets) {
            const QDateTime at(day.addDays(offset / kMinutesPerDay),
                QTime(0, 0).addSecs((offset % kMinutesPerDay) * 60));
            // Strictly later, so passing a returned time back in gives the run after it.
            if (at > AAfter)
                result.push_back(at);
        }
        // Repetitions longer than a day can meet the next day's runs. Sorting and removing doubles
        // after each base day lets the check above count distinct times in order.
        std::sort(result.begin(), result.end());
        result.erase(std::unique(result.begin(), result.end()), result.end());
        // There is only one base day, and without this the walk could go on to the search limit.
        if (ATrigger.TriggerType == kTriggerOnce)
            break;
    }
    if (static_cast<int>(result.size()) > ACount)
        result.resize(ACount);
    return result;
}

QDateTime NextRunTime(const TTrigger& ATrigger, const QDateTime& AAfter)
{
    const std::vector<QDateTime> next = NextRunTimes(ATrigger, AAfter, 1);
    // An invalid QDateTime means that no run was found within the search range.
    return next.empty() ? QDateTime() : next.front();
}

// Tells whether repeating patterns can express the trigger. Every second day or week has no such
// pattern. Daily, weekly and one-time repetitions may pass midnight, because TimerCalendarLines
// can shift their days.
bool HasCalendarForm(const TTrigger& ATrigger)
{
    switch (ATrigger.TriggerType) {
    case kTriggerOnce:
        return true;
    case kTriggerDaily:
        return ATrigger.DaysInterval <= 1;
    case kTriggerWeekly:
        return ATrigger.WeeksInterval <= 1;
    case kTriggerMonthlyDate:
    case kTriggerMonthlyDow:
        // A repetition past midnight would run on other dates than the
        // calendar's day list says.
        return RunOffsets(ATrigger).back() < kMinutesPerDay;
    default:
        return false;
    }
}

QStringList TimerCalendarLines(const TTrigger& ATrigger, const QDateTime& AAfter, int AFixedCount)
{
    QStringList lines;
    // An unknown trigger type also comes this way and gets no lines, since no day is a base day
    // for it.
    if (!HasCalendarForm(ATrigger)) {
        for (const QDateTime& at : NextRunTimes(ATrigger, AAfter, AFixedCount))
            lines << at.toString(QStringLiteral("yyyy-MM-dd HH:mm:00"));
        return lines;
    }
    for (const int offset : RunOffsets(ATrigger)) {
        const int shift = offset / kMinutesPerDay;
        const QString time = TimeOfDay(offset);
        QString line;
        switch (ATrigger.TriggerType) {
        case kTriggerOnce:
            // A repetition past midnight gets the next date: from 2030-01-31, offset 1440 gives
            // 2030-02-01 00:00:00.
            line =
                ATrigger.BeginDate().addDays(shift).toString(QStringLiteral("yyyy-MM-dd ")) + time;
            break;
        case kTriggerDaily:
            line = QStringLiteral("*-*-* ") + time;
            break;
        case kTriggerWeekly: {
            // Monday at 23:00, every 60 minutes for 180 minutes, gives Mon 23:00, Tue 00:00 and
            // Tue 01:00 on separate lines.
            const QString days = WeekDayList(ATrigger.rgfDaysOfTheWeek, shift);
            if (!days.isEmpty())
                line = days + QStringLiteral(" *-*-* ") + time;
            break;
        }
        case kTriggerMonthlyDate: {
            const QString months = MonthList(ATrigger.rgfMonths);
            const QString days = DayList(ATrigger.rgfDays);
            if (!months.isEmpty() && !days.isEmpty())
                line = QStringLiteral("*-") + months + u'-' + days + u' ' + time;
            break;
        }
        case kTriggerMonthlyDow: {
            // No shift is needed, as HasCalendarForm lets monthly triggers through only when their
            // runs end before midnight.
            const QString days = WeekDayList(ATrigger.rgfDaysOfTheWeek, 0);
            const QString months = MonthList(ATrigger.rgfMonths);
            if (days.isEmpty() || months.isEmpty())
                break;
            const int week = std::clamp(ATrigger.wWhichWeek, 1, 5);
            // systemd requires both weekday and date to match, so a span of seven days picks one
            // date: week 2 gives "-08..14". "~07/1" counts from the month's end and covers its
            // last seven days.
            const QString range = week == 5
                ? QStringLiteral("~07/1")
                : u'-' + Two((week - 1) * 7 + 1) + QStringLiteral("..") + Two(week * 7);
            line = days + QStringLiteral(" *-") + months + range + u' ' + time;
            break;
        }
        default:
            break;
        }
        // Offsets a whole day apart, such as 510 and 1950, give the same daily line, which is kept
        // once.
        if (!line.isEmpty() && !lines.contains(line))
            lines << line;
    }
    return lines;
}

std::vector<std::pair<int, int>> RunTimesOfDay(const TTrigger& ATrigger)
{
    std::vector<std::pair<int, int>> times;
    for (const int offset : RunOffsets(ATrigger)) {
        const int m = offset % kMinutesPerDay;
        times.emplace_back(m / 60, m % 60);
    }
    // Wrapping at midnight breaks the order: 23:00, 00:00, 01:00 becomes 00:00, 01:00, 23:00.
    // Without doubles the crontab back end writes one line per time.
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    return times;
}

QString TriggerText(const TTrigger& ATrigger)
{
    const QString at =
        QStringLiteral(" at ") + Two(ATrigger.wStartHour) + u':' + Two(ATrigger.wStartMinute);
    // Day bits start at Sunday (bit 0); the names at Monday.
    const QString days = NameList(ATrigger.rgfDaysOfTheWeek, kTaskTriggerDayNames, 7, 1);
    const QString months = (ATrigger.rgfMonths & 0xFFF) == 0xFFF
        ? QStringLiteral("every month")
        : NameList(ATrigger.rgfMonths, kTaskTriggerMonthNames, 12, 0);
    QString text;
    switch (ATrigger.TriggerType) {
    case kTriggerOnce:
        text = QStringLiteral("Once on ")
            + ATrigger.BeginDate().toString(QStringLiteral("yyyy-MM-dd")) + at;
        break;
    case kTriggerDaily:
        text = ATrigger.DaysInterval > 1
            ? QStringLiteral("Every %1 days").arg(ATrigger.DaysInterval) + at
            : QStringLiteral("Daily") + at;
        break;
    case kTriggerWeekly:
        text = (ATrigger.WeeksInterval > 1
                       ? QStringLiteral("Every %1 weeks on ").arg(ATrigger.WeeksInterval)
                       : QStringLiteral("Weekly on "))
            + days + at;
        break;
    case kTriggerMonthlyDate: {
        QStringList dayNumbers;
        // DayList is not used here, since it pads the numbers and writes "*" for a full month.
        for (int d = 0; d < 31; ++d)
            if ((ATrigger.rgfDays >> d) & 1)
                dayNumbers << QString::number(d + 1);
        text = QStringLiteral("Monthly on day ") + dayNumbers.join(QStringLiteral(", "))
            + QStringLiteral(" of ") + months + at;
        break;
    }
    case kTriggerMonthlyDow:
        text = QStringLiteral("Monthly on the ")
            + QString::fromLatin1(kTaskTriggerWeekNames[std::clamp(ATrigger.wWhichWeek, 1, 5) - 1])
            + u' ' + days + QStringLiteral(" of ") + months + at;
        break;
    default:
        break;
    }
    // The same condition as in RunOffsets, so the text names a repetition exactly when there is
    // one.
    if (ATrigger.MinutesInterval > 0 && ATrigger.MinutesDuration > ATrigger.MinutesInterval)
        text += QStringLiteral(", every %1 minutes for %2 minutes")
                    .arg(ATrigger.MinutesInterval)
                    .arg(ATrigger.MinutesDuration);
    return text;
}

}  // namespace tb
