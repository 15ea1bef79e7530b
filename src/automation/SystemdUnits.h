#pragma once
// The systemd user units of a scheduled task: "<prefix>-<slug>.service"
// (Type=oneshot, ExecStart= the task program with the task's switches) and
// "<prefix>-<slug>.timer" (its OnCalendar= lines), their texts and the
// reader of ExecStart= back into arguments.
//
// Every argument of ExecStart= is written as one double-quoted word by
// systemd's own rules: "%" as "%%", "$" as "$$", "\" and "\"" escaped with a
// backslash. A newline or another control character cannot be carried and
// is refused. Nothing of it reaches a shell.
//
// Any thread; plain texts.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

struct TScheduledTaskFile;

// "tillbay": the first part of every unit name of ours.
QString TaskUnitPrefix();
// The task program's switches of our own: "/scheduled_task=<slug>" runs the
// task of a task file (a crontab line), "/rearm_task=<slug>" sets the next
// times of a timer that holds fixed times.
QString ScheduledTaskSwitch();
QString RearmTaskSwitch();
// "<prefix>-<slug>" without the unit type.
QString TaskUnitName(const QString& ASlug);

// One argument of ExecStart=, quoted. Throws EInvalidArgument for a newline or
// another control character.
QString SystemdQuoteArgument(const QString& AArgument);
// A value of Description= (display only): control characters become blanks,
// "%" is doubled and "\" dropped (it would join the next line).
QString SystemdDescription(const QString& AText);
// The words of an ExecStart= value as the task program receives them
// (quotes, backslash escapes, "%%" and "$$" undone); an empty list for a
// value that cannot be read.
QStringList SystemdExecArguments(const QString& AValue);

// The service's text; AProgram the task program's absolute path. Throws
// EInvalidArgument when a value cannot be carried.
QString TaskServiceUnit(const TScheduledTaskFile& ATask, const QString& AProgram);
// The timer's text with the given OnCalendar= values.
QString TaskTimerUnit(const TScheduledTaskFile& ATask, const QStringList& ACalendarLines);

// The value of the first "AKey=" line of a unit text; empty when none.
QString UnitValue(const QString& AUnitText, const QString& AKey);
// Every value of "AKey=" lines, in order.
QStringList UnitValues(const QString& AUnitText, const QString& AKey);

}  // namespace tb
