#pragma once
// One run of a scheduled task's command line, the same in the windowed program
// (after the countdown the user may cancel or postpone) and in the
// scheduled-task program (no countdown, nobody to ask): the checks of the task,
// the profile and the configuration, the switch to the profile, the bridge's
// get before and post after, the task through the add-on host, the e-mail
// report, and the record of the run. Every step is written to the task log and
// to the log file.
//
// Main thread.

#include "app/TaskCommandLine.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <functional>

namespace tb {

enum class TRunTaskResult {
    rtrExecuted,  // the task ran, whatever its outcome
    rtrPostponed,
    rtrCanceled,  // aborted or cancelled
};

enum class TCountdownChoice { Start, Cancel, Postpone, Other };

// What differs between the two programs; an empty hook takes the application
// services (ICommonUtilsMethodsContainer) and the current profile.
struct TScheduledTaskHooks {
    // The countdown before the run; AUserChose tells whether a user (rather
    // than the countdown's end) made the choice. None: the run starts.
    std::function<TCountdownChoice(const QString& ATaskName, bool& AUserChose)> Countdown;
    std::function<QString()> ActiveConnectionName;
    std::function<bool(const QString& AName)> ConnectionExists;
    std::function<bool(const QString& AName)> ChangeConnectionTo;
    // The profile the run works on is a bridge or cloud profile.
    std::function<bool()> IsBridgeOrCloud;
    std::function<bool(QString& AErrors)> GetDataFromWeb;
    std::function<bool(QString& AErrors)> PostChangesToWeb;
    // Around the whole run (the automatic log-out stops meanwhile).
    std::function<void()> BeforeRun;
    std::function<void()> AfterRun;
    // Right before the add-on host runs the task.
    std::function<void()> BeforeExecute;
};

struct TScheduledTaskOutcome {
    TRunTaskResult Result = TRunTaskResult::rtrExecuted;
    // A check, a failed step or the user stopped the run.
    bool Aborted = false;
    // The countdown was closed by the user.
    bool UserChose = false;
    // The add-on host ran the task; Succeeded: the task reported success.
    bool Ran = false;
    bool Succeeded = false;
    // The scheduled-task program's exit code for this run (TbExit).
    int ExitCode = TbExit::Normal;
    QString TaskName;
    QString TaskLog;
};

// The subject of the e-mail report.
QString ScheduledTaskReportSubject(const QString& ATaskName, const QString& AConfig);

// Sends the report to ARecipients through the program's mail sender with the
// SMTP settings of AProfile; empty when it was sent, else why not.
QString SendScheduledTaskReport(const QString& AProfile, const QString& ARecipients,
    const QString& ASubject, const QString& AHtml);

class TScheduledTaskRun {
public:
    explicit TScheduledTaskRun(TScheduledTaskHooks AHooks = {});

    // Runs the line; ARunImmediately skips the countdown. A line without a
    // task does nothing.
    TScheduledTaskOutcome Run(const TTaskCommandLine& ALine, bool ARunImmediately);

    // The checks before anything runs: empty when the line may run, else the
    // abort text (and AExitCode the exit code). AConfig, when given, gets the
    // configuration once the checks came as far as reading it.
    QString Check(const TTaskCommandLine& ALine, int& AExitCode, QString* AConfig = nullptr);

    // The end of a run that stopped before its task (a refused line, a failed
    // connect or login of the scheduled-task program): the begin line, AWhy
    // in the task log, the e-mail report, the end line and the run's record.
    // AConfig: the configuration as far as it was read.
    TScheduledTaskOutcome Refuse(
        const TTaskCommandLine& ALine, const QString& AWhy, int AExitCode, const QString& AConfig);

    static QString LogMethod() { return QStringLiteral("TScheduledTaskProcessor.RunTask()"); }
    // A line of the main log under LogMethod(), through the application's log
    // service where there is one.
    static void WriteRunLog(const QString& AText);

private:
    void Log(const QString& AText);
    void Abort(TScheduledTaskOutcome& AOutcome, const QString& AText, int AExitCode);
    QString TaskNameOf(const QString& ATaskId) const;
    // The report, the end line and the record of a run that began.
    void Conclude(const TTaskCommandLine& ALine, TScheduledTaskOutcome& AOutcome,
        const QString& AConfig, const QDateTime& AStartedAt, bool ARecorded);
    bool IsBridgeOrCloud();

    TScheduledTaskHooks FHooks;
    QString FTaskLog;
};

// The scheduled-task program's work (TTaskWork of app/TaskRun.h): the checks
// before its connect, then the run on the connected profile, without a
// countdown. A refused line and a failed connect or login end like an
// aborted run (report and record). AAfterRun runs once the task is done (the
// add-ons go).
void RegisterScheduledTaskWork(std::function<void()> AAfterRun = {});
// The profile the scheduled-task program's run works on, while it runs (the
// settings' current profile stays the user's choice); empty otherwise. What
// a task reads of its profile's settings (the add-ons' mail) comes from it.
QString ScheduledRunProfile();

}  // namespace tb
