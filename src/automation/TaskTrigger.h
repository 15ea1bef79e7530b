#pragma once
// The schedule of a scheduled task and the program's own next-run function.
// TTrigger keeps the fields of the classic scheduler trigger (type, begin
// date, start time, intervals, day and month bits, repetition), so that the
// add-task dialog, the task file and the list all speak of one thing.
//
// NextRunTimes answers the run times of a trigger after a moment, in local
// time; TimerCalendarLines gives the same times as systemd calendar lines
// ("OnCalendar="). Kinds without a calendar form ("every 3 days", "every 2
// weeks", a repetition that crosses midnight in a monthly task) are given as
// the fixed times of the next runs: the timer is re-armed after each run.
//
// A repetition every e minutes during d minutes runs at start + k*e for every
// k with 0 <= k*e < d: the end of the duration itself is not a run time (15
// minutes during one hour runs 4 times: :00, :15, :30 and :45).
//
// Any thread; plain values.

#include <QtCore/QDate>
#include <QtCore/QDateTime>
#include <QtCore/QJsonObject>
#include <QtCore/QStringList>

#include <vector>

namespace tb {

// Trigger types.
enum TTriggerType {
    kTriggerOnce = 0,
    kTriggerDaily = 1,
    kTriggerWeekly = 2,
    kTriggerMonthlyDate = 3,
    kTriggerMonthlyDow = 4,
};

// Day bits: Sunday 1, Monday 2, ... Saturday 64. Month bits: January 1 to
// December 2048. Day-of-month bit n-1 for day n. Weeks 1 to 4, 5 = last.
struct TTrigger {
    int wBeginYear = 0;
    int wBeginMonth = 0;
    int wBeginDay = 0;
    int wEndYear = 0;
    int wEndMonth = 0;
    int wEndDay = 0;
    int wStartHour = 0;
    int wStartMinute = 0;
    int MinutesDuration = 0;
    int MinutesInterval = 0;
    int rgFlags = 0;
    int TriggerType = kTriggerOnce;
    int DaysInterval = 0;  // daily
    int WeeksInterval = 0;  // weekly
    int rgfDaysOfTheWeek = 0;  // weekly and monthly by day of week
    int rgfDays = 0;  // monthly by date
    int rgfMonths = 0;  // both monthly kinds
    int wWhichWeek = 0;  // monthly by day of week

    QDate BeginDate() const { return QDate(wBeginYear, wBeginMonth, wBeginDay); }
    void SetBeginDate(const QDate& ADate);

    QJsonObject ToJson() const;
    // Missing fields stay 0.
    static TTrigger FromJson(const QJsonObject& AObject);
    bool operator==(const TTrigger&) const = default;
};

// A trigger with the begin date today and every other field 0.
TTrigger GetClearTrigger();

// The day bit of a Qt day of the week (1 = Monday ... 7 = Sunday).
int DayOfWeekBit(int AQtDayOfWeek);

// The first ACount run times later than AAfter (local time, whole minutes),
// earliest first; fewer when the trigger ends (a single run) or runs never.
std::vector<QDateTime> NextRunTimes(const TTrigger& ATrigger, const QDateTime& AAfter, int ACount);
// The first of them; invalid when there is none.
QDateTime NextRunTime(const TTrigger& ATrigger, const QDateTime& AAfter);

// True when the trigger has a calendar form of its own (no re-arming).
bool HasCalendarForm(const TTrigger& ATrigger);
// The "OnCalendar=" values of the trigger. Kinds with a calendar form give
// their lines; the others give the fixed times of their next AFixedCount runs
// after AAfter ("2027-05-03 07:30:00").
QStringList TimerCalendarLines(
    const TTrigger& ATrigger, const QDateTime& AAfter, int AFixedCount = 16);

// The distinct (hour, minute) pairs the trigger runs at in a day, with the
// repetition: the times a crontab line needs.
std::vector<std::pair<int, int>> RunTimesOfDay(const TTrigger& ATrigger);

// A schedule as a shop owner reads it ("Every week on Mon, Wed at 07:30").
QString TriggerText(const TTrigger& ATrigger);

}  // namespace tb
