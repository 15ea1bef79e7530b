/*
 * Turns the switches that scheduler entries pass into either a task's real arguments or a reason
 * to end the process. A rearm request is handled first and never goes on to run a task. A
 * scheduled task has to have a readable file, be enabled and be due before its stored command line
 * replaces the arguments.
 */
#include "automation/ScheduledTaskArguments.h"

#include "app/TaskCommandLine.h"
#include "automation/ScheduledTaskFile.h"
#include "automation/SystemdUnits.h"
#include "automation/TaskSchedulerBackends.h"

namespace tb {

namespace {

// The slug of our switch ASwitch among the arguments; empty when absent.
QString OwnSwitchSlug(const QStringList& AArguments, const QString& ASwitch)
{
    // The first match decides. The switch is matched without regard to case, but the slug keeps
    // its case because it names a file.
    for (const QString& argument : AArguments)
        if (argument.trimmed().startsWith(ASwitch, Qt::CaseInsensitive))
            return argument.trimmed().mid(ASwitch.size()).trimmed();
    return {};
}

}  // namespace

bool TriggerDueAt(const TTrigger& ATrigger, const QDateTime& ANow)
{
    // The search starts five minutes back so that a late start still finds its run time. At 10:03
    // a run at 10:00 is found and lies before 10:04, so it is due; one at 10:05 is not.
    const QDateTime next = NextRunTime(ATrigger, ANow.addSecs(-5 * 60));
    return next.isValid() && next <= ANow.addSecs(60);
}

bool ResolveScheduledTaskArguments(QStringList& AArguments, int& ACode, QString& AWhy)
{
    if (const QString slug = OwnSwitchSlug(AArguments, RearmTaskSwitch()); !slug.isEmpty()) {
        // Set before the work so that both failures below leave with it; only a successful rearm
        // changes it to Normal.
        ACode = TbExit::TaskFailed;
        const std::optional<TScheduledTaskFile> file = ReadScheduledTaskFile(slug);
        if (!file) {
            AWhy = QStringLiteral("The scheduled task \"%1\" has no task file").arg(slug);
            return false;
        }
        TSystemdTaskBackend backend(file->Task.ApplicationName, UserUnitFolder(), true);
        if (!backend.Rearm(*file, AWhy))
            return false;
        ACode = TbExit::Normal;
        AWhy = QStringLiteral("The timer of \"%1\" is set to its next times").arg(slug);
        return false;
    }
    const QString slug = OwnSwitchSlug(AArguments, ScheduledTaskSwitch());
    // An ordinary start: the arguments, ACode and AWhy stay as the caller gave them.
    if (slug.isEmpty())
        return true;
    const std::optional<TScheduledTaskFile> file = ReadScheduledTaskFile(slug);
    if (!file) {
        ACode = TbExit::TaskFailed;
        AWhy = QStringLiteral("The scheduled task \"%1\" has no task file").arg(slug);
        return false;
    }
    // A disabled task or one that is not due is no failure, so the scheduler sees a normal exit.
    ACode = TbExit::Normal;
    if (!file->Enabled) {
        AWhy = QStringLiteral("The scheduled task \"%1\" is disabled").arg(file->Task.TaskName);
        return false;
    }
    if (!TriggerDueAt(file->Task.Trigger, QDateTime::currentDateTime())) {
        AWhy = QStringLiteral("The scheduled task \"%1\" is not due at this time")
                   .arg(file->Task.TaskName);
        return false;
    }
    AArguments = file->Task.CommandLine.Arguments();
    return true;
}

}  // namespace tb
