/*
 * Takes one scheduled command line through its checks, an optional countdown, the connection
 * switch, the web get and post, the task itself, and the closing report and record. Run and Refuse
 * gather their text in FTaskLog through Log and Abort and pass it to Conclude, which mails it and
 * copies it into the outcome. Hooks decide where connections and web data come from, with the
 * application services as the default. RegisterScheduledTaskWork supplies hooks bound to one
 * profile and publishes that profile's name while the run lasts.
 */
#include "automation/ScheduledTaskRun.h"

#include "app/TaskRun.h"
#include "automation/ScheduledTaskExecution.h"
#include "automation/ScheduledTaskRunRecord.h"
#include "automation/SilentModeScope.h"
#include "connsetup/EmailSender.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/ServiceInterfaces.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

namespace tb {

namespace {

QString Quoted(const QString& AText)
{
    return u'"' + AText + u'"';
}

const QString kAborted = QStringLiteral("Task execution aborted. ");

void RunLog(const QString& AText)
{
    TScheduledTaskRun::WriteRunLog(AText);
}

}  // namespace

QString ScheduledTaskReportSubject(const QString& ATaskName, const QString& AConfig)
{
    // Both values go into one arg() call, so a "%2" inside a task name stays plain text. "Sync"
    // and "Daily" give "Sync (Daily)"; a line refused before its configuration was read gives
    // "Sync ()".
    return QStringLiteral("Vantrope Tillbay automated task execution report \"%1 (%2)\"")
        .arg(ATaskName, AConfig);
}

QString SendScheduledTaskReport(const QString& AProfile, const QString& ARecipients,
    const QString& ASubject, const QString& AHtml)
{
    // Conclude passes the line's /connect value, which may be the very thing that was refused as
    // missing or unknown. The current profile then lends its mail settings, so that the refusal
    // can still be reported.
    const TConfigItem* profile = ManagerSettings().FindConfigItemByName(AProfile);
    if (!profile)
        profile = ManagerSettings().CurrentConfigItem();
    if (!profile)
        return QStringLiteral("there is no connection profile whose e-mail settings could be used");
    const TSMTPSettings smtp = profile->SMTPSettings();
    if (smtp.Server.trimmed().isEmpty())
        return QStringLiteral("the profile \"%1\" has no SMTP server set (Preferences, E-mail)")
            .arg(profile->Name());
    QString from = profile->GetSettings(QStringLiteral("SMTPFromAddress")).trimmed();
    if (from.isEmpty())
        return QStringLiteral(
            "the profile \"%1\" has no sender address set (\"Send E-Mail from\", Preferences, "
            "E-mail)")
            .arg(profile->Name());
    if (ParseEmailAddressList(ARecipients).isEmpty())
        return QStringLiteral("no recipient address was given");
    TEmailMessage message;
    message.Subject = ASubject;
    PrepareEmailMessage(from, ARecipients, false, message, AHtml, QStringLiteral("UTF-8"));
    try {
        TEmailSender sender;
        sender.Initialize(smtp);
        sender.Send(message);
        sender.Disconnect();
    } catch (const std::exception& E) {
        // A failed send becomes a text for the caller to log and does not change the run's
        // outcome.
        return SmtpFailureText(E);
    }
    return {};
}

TScheduledTaskRun::TScheduledTaskRun(TScheduledTaskHooks AHooks) : FHooks(std::move(AHooks))
{
    // Looks the services up at each call, not at construction, so that a run can be built before
    // they exist; only calling a default hook without them throws. The hooks hold copies because
    // this local is gone after the constructor.
    const auto utils = [] {
        const auto services = CommonUtilsMethods();
        if (!services)
            throw EProgrammingError(QStringLiteral("A scheduled task runs without the services"));
        return services;
    };
    if (!FHooks.ActiveConnectionName)
        FHooks.ActiveConnectionName = [utils] { return utils()->GetActiveConnectionName(); };
    if (!FHooks.ConnectionExists)
        FHooks.ConnectionExists = [utils](const QString& AName) {
            return utils()->IsConnectionExists(AName);
        };
    if (!FHooks.ChangeConnectionTo)
        FHooks.ChangeConnectionTo = [utils](const QString& AName) {
            return utils()->ChangeConnectionTo(AName);
        };
    if (!FHooks.GetDataFromWeb)
        FHooks.GetDataFromWeb = [utils](
                                    QString& AErrors) { return utils()->GetDataFromWeb(AErrors); };
    if (!FHooks.PostChangesToWeb)
        FHooks.PostChangesToWeb = [utils](QString& AErrors) {
            return utils()->PostChangesToWeb(AErrors);
        };
}

void TScheduledTaskRun::WriteRunLog(const QString& AText)
{
    if (const auto utils = CommonUtilsMethods())
        utils->AddLogStr(AText, LogMethod(), QStringLiteral(".log"), -1);
    else
        WriteLog(AText, LogMethod());
}

void TScheduledTaskRun::Log(const QString& AText)
{
    // Conclude turns this line end into "<br>" for the mail.
    FTaskLog += AText + QStringLiteral("\r\n");
    RunLog(AText);
}

// Marks the outcome and logs the text, but the caller has to return by itself. Ran and Succeeded
// are left alone, since a step after the task can abort too.
void TScheduledTaskRun::Abort(TScheduledTaskOutcome& AOutcome, const QString& AText, int AExitCode)
{
    AOutcome.Result = TRunTaskResult::rtrCanceled;
    AOutcome.Aborted = true;
    AOutcome.ExitCode = AExitCode;
    Log(AText);
}

bool TScheduledTaskRun::IsBridgeOrCloud()
{
    if (FHooks.IsBridgeOrCloud)
        return FHooks.IsBridgeOrCloud();
    const TConfigItem* profile = ManagerSettings().CurrentConfigItem();
    return profile && (profile->IsBridge() || profile->IsCloud());
}

QString TScheduledTaskRun::Check(const TTaskCommandLine& ALine, int& AExitCode, QString* AConfig)
{
    // AExitCode is set ahead of each group of tests, so a bare return carries the right code:
    // NeedsUser for a missing or unknown connection, TaskFailed for the other refusals.
    const auto execution = ScheduledTaskExecution();
    const QString method = ALine.TaskId;
    AExitCode = TbExit::TaskFailed;
    if (!execution || !execution->TaskExists(method))
        return kAborted + QStringLiteral("Cannot find scheduled method ") + Quoted(method);
    AExitCode = TbExit::NeedsUser;
    if (ALine.Connect.trimmed().isEmpty())
        return kAborted + QStringLiteral("Missing required parameter /connect");
    const QString connection = ALine.Connect.trimmed();
    if (!FHooks.ConnectionExists(connection))
        return kAborted + QStringLiteral("Task is scheduled for the connection ")
            + Quoted(connection) + QStringLiteral(" that does not exist");
    AExitCode = TbExit::TaskFailed;
    if (ALine.Config.trimmed().isEmpty())
        return kAborted + QStringLiteral("Missing required parameter /config");
    const QString config = ALine.Config.trimmed();
    // Handed out before the settings are looked up, so that a refusal for unknown settings still
    // names them in the report.
    if (AConfig)
        *AConfig = config;
    if (!execution->TaskSettingsExists(method, config))
        return kAborted + QStringLiteral("Task is scheduled with the settings ") + Quoted(config)
            + QStringLiteral(" that does not exist");
    AExitCode = TbExit::Normal;
    return {};
}

TScheduledTaskOutcome TScheduledTaskRun::Run(const TTaskCommandLine& ALine, bool ARunImmediately)
{
    TScheduledTaskOutcome outcome;
    // BeforeRun and AfterRun enclose the early returns below too, even for a line without a task.
    if (FHooks.BeforeRun)
        FHooks.BeforeRun();
    const TScopeExit after([this] {
        if (FHooks.AfterRun)
            FHooks.AfterRun();
    });
    if (!ALine.AutoTask)
        return outcome;
    FTaskLog.clear();
    const QDateTime startedAt = QDateTime::currentDateTime();
    const QString method = ALine.TaskId;
    const auto execution = ScheduledTaskExecution();
    outcome.TaskName = TaskNameOf(method);
    // A task in progress is left alone. This line ends without Conclude, so it gets no report, end
    // line or record, and its log is copied here.
    if (execution && execution->IsRunning()) {
        Abort(outcome,
            kAborted
                + QStringLiteral("An automatic task cannot be executed because the addon is "
                                 "already running. ")
                + Quoted(method),
            TbExit::TaskFailed);
        outcome.TaskLog = FTaskLog;
        return outcome;
    }
    // RunLog instead of Log keeps the begin line out of the mailed report.
    RunLog(QStringLiteral("Begin automated task execution ") + Quoted(method));
    QString config;
    const QString connection = ALine.Connect.trimmed();
    bool recorded = true;
    // The steps sit in a lambda so that each return leaves only them and still reaches Conclude.
    [&] {
        int code = TbExit::Normal;
        // The configuration is named in the report only once it was read.
        const QString refused = Check(ALine, code, &config);
        if (!refused.isEmpty()) {
            Abort(outcome, refused, code);
            return;
        }
        // Start and Other both go on to the run. Cancel and Postpone clear recorded, so the task's
        // earlier record stays; a requested report is still sent.
        if (!ARunImmediately && FHooks.Countdown) {
            bool userChose = false;
            const TCountdownChoice choice = FHooks.Countdown(outcome.TaskName, userChose);
            outcome.UserChose = userChose;
            if (choice == TCountdownChoice::Cancel) {
                recorded = false;
                Abort(
                    outcome, kAborted + QStringLiteral("User canceled the task."), TbExit::Normal);
                return;
            }
            if (choice == TCountdownChoice::Postpone) {
                recorded = false;
                // Set by hand, since Abort would make it rtrCanceled; the exit code stays Normal.
                outcome.Result = TRunTaskResult::rtrPostponed;
                outcome.Aborted = true;
                Log(kAborted + QStringLiteral("User postponed task execution for 30 min."));
                return;
            }
        }
        // Begins after the countdown, which may need the user, and ends with the lambda, before
        // the report is sent.
        const TSilentModeScope silent;
        try {
            if (FHooks.ActiveConnectionName() != connection
                && !FHooks.ChangeConnectionTo(connection)) {
                Abort(outcome,
                    kAborted + QStringLiteral("Cannot change connection to ") + Quoted(connection),
                    TbExit::NeedsUser);
                return;
            }
            // Asked after the switch, because without a hook the answer comes from the current
            // profile.
            const bool web = IsBridgeOrCloud();
            if (web && ALine.GetFromBridge) {
                QString errors;
                if (!FHooks.GetDataFromWeb(errors)) {
                    Abort(outcome,
                        kAborted
                            + QStringLiteral("Cannot get store data from web (bridge connection)")
                            + QStringLiteral("\r\n") + errors,
                        TbExit::TaskFailed);
                    return;
                }
            }
            QString resultLog;
            bool succeeded = false;
            outcome.Ran = true;
            if (FHooks.BeforeExecute)
                FHooks.BeforeExecute();
            // An exception from the task counts as its failure: succeeded stays false and the
            // exception text replaces the result log. The outcome is then rtrExecuted with
            // TaskFailed, not an abort as in the outer handler.
            try {
                succeeded = execution->Execute(method, config, resultLog);
            } catch (const std::exception& E) {
                LogException(E, LogMethod());
                resultLog = ExceptionText(E);
            }
            outcome.Succeeded = succeeded;
            if (succeeded) {
                Log(QStringLiteral("Task ") + Quoted(outcome.TaskName)
                    + QStringLiteral(" execution result:\r\n\r\n") + resultLog);
                // Changes are posted only after a successful task. If the post returns false,
                // Succeeded stays true and the exit code alone carries the failure.
                if (web && ALine.PostToBridge) {
                    QString errors;
                    if (!FHooks.PostChangesToWeb(errors)) {
                        outcome.ExitCode = TbExit::TaskFailed;
                        Log(QStringLiteral("Cannot post data to web (bridge connection)\r\n")
                            + errors);
                    }
                }
            } else {
                outcome.ExitCode = TbExit::TaskFailed;
                Log(QStringLiteral("Error while executing task ") + Quoted(outcome.TaskName)
                    + QStringLiteral(":\r\n") + resultLog);
            }
        } catch (const std::exception& E) {
            // A step that failed outside the task (a reconnect, the bridge).
            LogException(E, LogMethod());
            // This can also follow a finished task, when the post throws: Result becomes
            // rtrCanceled while Ran and Succeeded stay true.
            Abort(outcome, kAborted + ExceptionText(E), TbExit::TaskFailed);
        }
    }();
    Conclude(ALine, outcome, config, startedAt, recorded);
    return outcome;
}

QString TScheduledTaskRun::TaskNameOf(const QString& ATaskId) const
{
    const auto execution = ScheduledTaskExecution();
    return execution ? execution->TaskName(ATaskId) : QStringLiteral("<Unknown>");
}

void TScheduledTaskRun::Conclude(const TTaskCommandLine& ALine, TScheduledTaskOutcome& AOutcome,
    const QString& AConfig, const QDateTime& AStartedAt, bool ARecorded)
{
    // The report goes first because its result is logged as well. That line misses the mail itself
    // but reaches TaskLog, which is copied last.
    if (!ALine.SendEmail.trimmed().isEmpty()) {
        QString html = FTaskLog;
        html.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
        const QString subject = ScheduledTaskReportSubject(AOutcome.TaskName, AConfig);
        const QString why =
            SendScheduledTaskReport(ALine.Connect.trimmed(), ALine.SendEmail, subject, html);
        if (why.isEmpty())
            Log(QStringLiteral("Report sent to ") + ALine.SendEmail.trimmed());
        else
            Log(QStringLiteral("The task's report not sent: ") + why);
    }
    RunLog(QStringLiteral("End automated task execution ") + Quoted(ALine.TaskId));
    if (ARecorded) {
        try {
            // Success needs all three: a task that succeeded but whose post failed has ExitCode
            // TaskFailed and is stored as false. An exception here is only logged, so the outcome
            // still gets its log.
            RecordScheduledTaskRun(ALine, AStartedAt,
                AOutcome.Ran && AOutcome.Succeeded && AOutcome.ExitCode == TbExit::Normal,
                AOutcome.ExitCode);
        } catch (const std::exception& E) {
            LogException(E, LogMethod());
        }
    }
    AOutcome.TaskLog = FTaskLog;
}

// Passes true for ARecorded, so a refused line replaces the task's last record. Ran stays false,
// which makes that record unsuccessful.
TScheduledTaskOutcome TScheduledTaskRun::Refuse(
    const TTaskCommandLine& ALine, const QString& AWhy, int AExitCode, const QString& AConfig)
{
    TScheduledTaskOutcome outcome;
    FTaskLog.clear();
    const QDateTime startedAt = QDateTime::currentDateTime();
    outcome.TaskName = TaskNameOf(ALine.TaskId);
    RunLog(QStringLiteral("Begin automated task execution ") + Quoted(ALine.TaskId));
    Abort(outcome, AWhy, AExitCode);
    Conclude(ALine, outcome, AConfig, startedAt, true);
    return outcome;
}

namespace {

QString& RunProfile()
{
    static QString profile;
    return profile;
}

}  // namespace

QString ScheduledRunProfile()
{
    return RunProfile();
}

void RegisterScheduledTaskWork(std::function<void()> AAfterRun)
{
    TTaskWork work;
    // Before the connect (or without one): the run's services are not there yet.
    const auto beforeConnect = [] {
        // Check and Refuse call no hook but ConnectionExists, so answering that one from the
        // settings is enough; the other defaults would need the services.
        TScheduledTaskHooks hooks;
        hooks.ConnectionExists = [](const QString& AName) {
            return ManagerSettings().ConfigNameExists(AName);
        };
        return TScheduledTaskRun(hooks);
    };
    work.Check = [beforeConnect](const TTaskCommandLine& ALine, int& AExitCode) {
        TScheduledTaskRun run = beforeConnect();
        QString config;
        const QString refused = run.Check(ALine, AExitCode, &config);
        if (!refused.isEmpty())
            run.Refuse(ALine, refused, AExitCode, config);
        return refused;
    };
    // Every check passed: the configuration was read.
    work.Failed = [beforeConnect](
                      const TTaskCommandLine& ALine, int AExitCode, const QString& AWhy) {
        beforeConnect().Refuse(ALine, kAborted + AWhy, AExitCode, ALine.Config.trimmed());
    };
    work.Run = [AAfterRun](const TTaskCommandLine& ALine, const QString& AProfile, TTbConnection&) {
        TScheduledTaskHooks hooks;
        // The run's connection is the profile's already; the settings' current
        // profile stays what the user chose last.
        hooks.ActiveConnectionName = [AProfile] { return AProfile; };
        // Switches nothing. Run asks only when /connect differs from AProfile, so the answer is
        // then false: with profile "Shop A" and /connect "Shop B" the run aborts with NeedsUser.
        hooks.ChangeConnectionTo = [AProfile](const QString& AName) { return AName == AProfile; };
        hooks.IsBridgeOrCloud = [AProfile] {
            const TConfigItem* profile = ManagerSettings().FindConfigItemByName(AProfile);
            return profile && (profile->IsBridge() || profile->IsCloud());
        };
        const TScopeExit after([&AAfterRun] {
            if (AAfterRun)
                AAfterRun();
        });
        RunProfile() = AProfile;
        // Scope exits run in reverse order, so the profile is cleared before AAfterRun is called.
        const TScopeExit runEnds([] { RunProfile().clear(); });
        // Run repeats the checks, this time asking the services whether the connection exists.
        const TScheduledTaskOutcome outcome = TScheduledTaskRun(hooks).Run(ALine, true);
        return outcome.ExitCode;
    };
    SetTaskWork(std::move(work));
}

}  // namespace tb
