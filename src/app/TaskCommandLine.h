#pragma once
// The command line of a scheduled-task run: "/auto_task=", "/config=",
// "/connect=", "/get_from_bridge", "/post_to_bridge", "/send_email=".
// Only these switches are read; any other argument is kept aside so that it
// can be logged, and nothing of the line is ever given to a shell.
// Any thread; plain values.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

struct TTaskCommandLine {
    bool AutoTask = false;  // "/auto_task" present: a scheduled run
    QString TaskId;
    QString Config;
    QString Connect;
    bool GetFromBridge = false;
    bool PostToBridge = false;
    QString SendEmail;
    QStringList Ignored;  // arguments that are no known switch

    // The arguments after the program path.
    static TTaskCommandLine Parse(const QStringList& AArguments);
    // The line as the scheduler writes it (program path first, values in
    // double quotes with inner quotes as "&quot;").
    QString Text(const QString& AProgram) const;
};

// True when any argument after the program path holds "/auto_task" (any case).
bool IsAutomatedTaskArguments(const QStringList& AArgumentsWithProgram);

}  // namespace tb
