#pragma once
// The command line of a scheduled-task run: "/auto_task=", "/config=",
// "/connect=", "/get_from_bridge", "/post_to_bridge", "/send_email=".
// Only these switches are read; any other argument is kept aside so that it
// can be logged, and nothing of the line is ever given to a shell.
// Any thread; plain values.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

// Exit codes of the process.
namespace TbExit {
constexpr int Normal = 0;
// A scheduled-task run could not give its command line to the running instance.
constexpr int HandOverFailed = 2;
// A scheduled-task run met a question it may not wait on.
constexpr int NeedsUser = 3;
// A scheduled task ran and failed (a post the bridge refused, work this
// program cannot do).
constexpr int TaskFailed = 4;
}  // namespace TbExit

struct TTaskCommandLine {
    bool AutoTask = false;  // "/auto_task" present: a scheduled run
    QString TaskId;
    QString Config;
    QString Connect;
    bool GetFromBridge = false;
    bool PostToBridge = false;
    QString SendEmail;
    QStringList Ignored;  // arguments that are no known switch

    // The arguments after the program path. A switch given twice counts
    // once, its first time; a value that is empty counts as no switch (and
    // a later one of the same name does not count either).
    static TTaskCommandLine Parse(const QStringList& AArguments);
    // A whole line as a queue keeps it (the program path first), split as
    // SplitTaskCommandLine splits it.
    static TTaskCommandLine ParseText(const QString& ALine);
    // The line as the scheduler writes it (program path first, values in
    // double quotes with inner quotes as "&quot;").
    QString Text(const QString& AProgram) const;
    // The same switches one argument each, without the program path: what a
    // timer hands the program as its argument list.
    QStringList Arguments() const;
    bool operator==(const TTaskCommandLine&) const = default;
};

// Splits a command line text into its arguments, the program path first:
// characters up to a blank (code 32 or less) outside double quotes make one
// argument; quotes open and close a quoted part and are not kept; blanks and
// pairs of adjacent quotes between arguments are skipped.
QStringList SplitTaskCommandLine(const QString& ALine);

// True when any argument after the program path holds "/auto_task" (any case).
bool IsAutomatedTaskArguments(const QStringList& AArgumentsWithProgram);

}  // namespace tb
