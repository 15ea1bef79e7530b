/*
 * Registers scheduled tasks either as systemd user units or as crontab lines, by writing files and
 * running command line tools. The systemd side writes unit files, has the manager reload them and
 * only then acts on the timer. The crontab side reads the whole crontab, replaces one task's lines
 * in its own block and writes the text back. Neither back end remembers tasks between calls: the
 * state is in the unit files and the crontab. A tool's failure reaches the caller as AError text
 * made by TSchedulerToolResult::error.
 */
#include "automation/TaskSchedulerBackends.h"

#include "automation/ScheduledTaskFile.h"
#include "automation/SystemdUnits.h"
#include "foundation/AppPaths.h"
#include "foundation/FileNames.h"
#include "settings/SettingsRegistry.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QSaveFile>

#include <unistd.h>

namespace tb {

namespace {

const QString kSystemctl = QStringLiteral("systemctl");
// The block is found again by comparing trimmed lines with this text. If it changed, a block
// already in a user's crontab would count as foreign lines and a second block would be added.
const QByteArray kCrontabBlockBegin =
    "# BEGIN tillbay scheduled tasks: the lines up to the END line are written by the program";
const QByteArray kCrontabBlockEnd = "# END tillbay scheduled tasks";

// QSaveFile writes to a temporary file and renames it in commit, so a failure leaves an existing
// unit as it was. A failed write also makes commit fail, so the result of write needs no check.
void WriteUnitFile(const QString& APath, const QString& AText)
{
    QSaveFile file(APath);
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(APath, file.errorString()));
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(AText.toUtf8());
    if (!file.commit())
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(APath, file.errorString()));
}

// The slug a line of our block runs ("... /scheduled_task=<slug>").
QString CrontabLineSlug(const QByteArray& ALine)
{
    const QByteArray marker = ScheduledTaskSwitch().toUtf8();
    // Searched from the end, because the program's path comes first in the line and might contain
    // the same text.
    const qsizetype at = ALine.lastIndexOf(marker);
    if (at < 0)
        return {};
    return QString::fromUtf8(ALine.mid(at + marker.size()).trimmed());
}

// A path as one word of a crontab line (run by the shell cron starts).
bool CrontabQuotePath(const QString& APath, QString& AQuoted)
{
    // A single quote would end the quoting, cron turns a bare % into a line break before the shell
    // sees it, and a control character such as a newline would cut the line in two. Spaces are
    // fine: /opt/my app/x becomes '/opt/my app/x'.
    for (const QChar c : APath)
        if (c == u'\'' || c == u'%' || c.unicode() < 0x20)
            return false;
    AQuoted = u'\'' + APath + u'\'';
    return true;
}

}  // namespace

QString TSchedulerToolResult::error(const QString& ATool) const
{
    if (!started)
        return ATool + QStringLiteral(" could not be started");
    const QString text = (err.trimmed().isEmpty() ? out : err).trimmed();
    return text.isEmpty() ? ATool + QStringLiteral(" ended with exit code %1").arg(exitCode) : text;
}

// ATimeoutMs bounds the start and the finish separately. exitCode stays -1 until the process has
// ended, so both early returns give a result whose ok() is false.
TSchedulerToolResult RunSchedulerTool(const QString& AProgram, const QStringList& AArguments,
    const QByteArray& AInput, int ATimeoutMs)
{
    TSchedulerToolResult result;
    QProcess process;
    process.start(AProgram, AArguments);
    if (!process.waitForStarted(ATimeoutMs))
        return result;
    result.started = true;
    if (!AInput.isEmpty())
        process.write(AInput);
    // Closed even when nothing was written, so that a tool reading to the end of its input, such
    // as "crontab -", can finish.
    process.closeWriteChannel();
    if (!process.waitForFinished(ATimeoutMs)) {
        process.kill();
        // Lets the killed process be collected before QProcess is destroyed.
        process.waitForFinished(1000);
        result.err = AProgram + QStringLiteral(" did not answer");
        return result;
    }
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.rawOut = process.readAllStandardOutput();
    result.out = QString::fromUtf8(result.rawOut);
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

QString UserUnitFolder()
{
    return ConfigHomeFolder() + QStringLiteral("/systemd/user");
}

// --- systemd

TSystemdTaskBackend::TSystemdTaskBackend(QString AProgram, QString AUnitFolder, bool AManager)
    : program_(std::move(AProgram)), unitFolder_(std::move(AUnitFolder)), manager_(AManager)
{
}

QString TSystemdTaskBackend::ServicePath(const QString& ASlug) const
{
    return unitFolder_ + u'/' + TaskUnitName(ASlug) + QStringLiteral(".service");
}

QString TSystemdTaskBackend::TimerPath(const QString& ASlug) const
{
    return unitFolder_ + u'/' + TaskUnitName(ASlug) + QStringLiteral(".timer");
}

void TSystemdTaskBackend::WriteUnits(const TScheduledTaskFile& ATask, const QDateTime& AAfter) const
{
    if (!QDir().mkpath(unitFolder_))
        throw EInOutError(QStringLiteral("Cannot make the folder ") + unitFolder_);
    // The service first: its text refuses what it cannot carry.
    const QString service = TaskServiceUnit(ATask, program_);
    WriteUnitFile(ServicePath(ATask.Slug), service);
    WriteUnitFile(TimerPath(ATask.Slug),
        TaskTimerUnit(ATask, TimerCalendarLines(ATask.Task.Trigger, AAfter)));
}

bool TSystemdTaskBackend::Systemctl(const QStringList& AArguments, QString& AError) const
{
    // Without a manager this reports success, so that Install and Remove still work on the files
    // alone.
    if (!manager_)
        return true;
    const TSchedulerToolResult result =
        RunSchedulerTool(kSystemctl, QStringList{QStringLiteral("--user")} + AArguments);
    if (!result.ok()) {
        AError = result.error(kSystemctl);
        return false;
    }
    return true;
}

// A disabled task gets its units too; SetEnabled then only keeps the timer off.
bool TSystemdTaskBackend::Install(const TScheduledTaskFile& ATask, QString& AError)
{
    try {
        WriteUnits(ATask, QDateTime::currentDateTime());
    } catch (const std::exception& E) {
        AError = ExceptionText(E);
        return false;
    }
    // The manager has to read the new files before the timer is touched, or it would go on with
    // the units it had loaded.
    if (!Systemctl({QStringLiteral("daemon-reload")}, AError))
        return false;
    return SetEnabled(ATask, ATask.Enabled, AError);
}

// Stops and disables the timer while its unit file still exists, then deletes the files and
// reloads. When neither file could be removed the answer is false and no reload is made.
bool TSystemdTaskBackend::Remove(const QString& ASlug, QString& AError)
{
    QString ignored;
    // A timer the manager no longer knows is fine: the files go anyway.
    Systemctl({QStringLiteral("disable"), QStringLiteral("--now"),
                  TaskUnitName(ASlug) + QStringLiteral(".timer")},
        ignored);
    // Both files go, whichever of them was there.
    const bool timerRemoved = QFile::remove(TimerPath(ASlug));
    const bool serviceRemoved = QFile::remove(ServicePath(ASlug));
    // Both results are stored first, since || on the two calls would skip the second once the
    // first had succeeded.
    const bool removed = timerRemoved || serviceRemoved;
    if (!removed) {
        AError = QStringLiteral("The task \"%1\" has no units").arg(ASlug);
        return false;
    }
    return Systemctl({QStringLiteral("daemon-reload")}, AError);
}

// Goes by AEnabled, not by ATask.Enabled. With --now the timer starts or stops at once as well.
bool TSystemdTaskBackend::SetEnabled(
    const TScheduledTaskFile& ATask, bool AEnabled, QString& AError)
{
    return Systemctl(
        {AEnabled ? QStringLiteral("enable") : QStringLiteral("disable"), QStringLiteral("--now"),
            TaskUnitName(ATask.Slug) + QStringLiteral(".timer")},
        AError);
}

bool TSystemdTaskBackend::Run(const TScheduledTaskFile& ATask, QString& AError)
{
    // Systemctl would answer true here without starting anything, so the missing manager is
    // checked first.
    if (!manager_) {
        AError = QStringLiteral("No systemd user manager runs for this user");
        return false;
    }
    return Systemctl({QStringLiteral("start"), QStringLiteral("--no-block"),
                         TaskUnitName(ATask.Slug) + QStringLiteral(".service")},
        AError);
}

bool TSystemdTaskBackend::Rearm(const TScheduledTaskFile& ATask, QString& AError)
{
    // Calendar lines need no renewal. A trigger such as every 3 days has only a finite list of
    // fixed times, which is written anew from the present moment.
    if (HasCalendarForm(ATask.Task.Trigger))
        return true;
    try {
        WriteUnitFile(TimerPath(ATask.Slug),
            TaskTimerUnit(
                ATask, TimerCalendarLines(ATask.Task.Trigger, QDateTime::currentDateTime())));
    } catch (const std::exception& E) {
        AError = ExceptionText(E);
        return false;
    }
    if (!Systemctl({QStringLiteral("daemon-reload")}, AError))
        return false;
    // A restart would start the timer of a disabled task, so only its file is refreshed.
    if (!ATask.Enabled)
        return true;
    // Not waited for: a run's own re-arm comes from inside the service.
    return Systemctl({QStringLiteral("restart"), QStringLiteral("--no-block"),
                         TaskUnitName(ATask.Slug) + QStringLiteral(".timer")},
        AError);
}

std::optional<QDateTime> TSystemdTaskBackend::NextElapse(const QString& ASlug) const
{
    if (!manager_)
        return std::nullopt;
    const TSchedulerToolResult result = RunSchedulerTool(kSystemctl,
        {QStringLiteral("--user"), QStringLiteral("show"), QStringLiteral("--timestamp=unix"),
            QStringLiteral("-p"), QStringLiteral("NextElapseUSecRealtime"),
            QStringLiteral("--value"), TaskUnitName(ASlug) + QStringLiteral(".timer")});
    const QString value = result.out.trimmed();
    // With --timestamp=unix a set time comes as "@" and seconds, such as @1735722000. Other output
    // or a failed call means that no next time is known.
    if (!result.ok() || !value.startsWith(u'@'))
        return std::nullopt;
    bool ok = false;
    const qint64 seconds = value.mid(1).toLongLong(&ok);
    if (!ok || seconds <= 0)
        return std::nullopt;
    return QDateTime::fromSecsSinceEpoch(seconds);
}

// --- crontab

TCrontabTaskBackend::TCrontabTaskBackend(QString AProgram, QString ACrontab)
    : program_(std::move(AProgram)), crontab_(std::move(ACrontab))
{
}

QByteArray TCrontabTaskBackend::ReplaceTaskLines(
    const QByteArray& ACrontab, const QString& ASlug, const QStringList& ALines)
{
    // The text is cut into lines with their line ends, so that what lies
    // outside the block is put back as it was.
    QList<QByteArray> lines;
    for (qsizetype from = 0; from < ACrontab.size();) {
        const qsizetype end = ACrontab.indexOf('\n', from);
        const qsizetype next = end < 0 ? ACrontab.size() : end + 1;
        lines << ACrontab.mid(from, next - from);
        from = next;
    }
    QByteArray before;
    QByteArray after;
    QList<QByteArray> block;
    int state = 0;  // 0 before the block, 1 in it, 2 after it
    // Only the first block is taken as ours; after its end line even another begin line is kept as
    // foreign text. Without a block all lines land in before, so a new block goes to the end.
    for (const QByteArray& line : lines) {
        const QByteArray bare = line.trimmed();
        if (state == 0 && bare == kCrontabBlockBegin) {
            state = 1;
        } else if (state == 1 && bare == kCrontabBlockEnd) {
            state = 2;
        } else if (state == 1) {
            block << bare;
        } else if (state == 0) {
            before += line;
        } else {
            after += line;
        }
    }
    QList<QByteArray> kept;
    // Other tasks' lines keep their order and empty lines are dropped. The new lines follow them,
    // so a changed task moves to the end of the block.
    for (const QByteArray& line : block)
        if (!line.isEmpty() && CrontabLineSlug(line) != ASlug)
            kept << line;
    for (const QString& line : ALines)
        kept << line.toUtf8();
    QByteArray result = before;
    if (!kept.isEmpty()) {
        // Without this line end the begin marker would be glued to the user's last line and not be
        // found again.
        if (!result.isEmpty() && !result.endsWith('\n'))
            result += '\n';
        result += kCrontabBlockBegin + '\n';
        for (const QByteArray& line : kept)
            result += line + '\n';
        result += kCrontabBlockEnd + '\n';
    }
    return result + after;
}

// Path and slug are checked before Enabled, so a task that cannot be written fails even while
// disabled. Success with no lines makes SetLines delete the task's lines.
bool TCrontabTaskBackend::TaskLines(
    const TScheduledTaskFile& ATask, QStringList& ALines, QString& AError) const
{
    ALines.clear();
    QString program;
    if (!CrontabQuotePath(program_, program)) {
        AError = QStringLiteral("The program's path cannot stand in a crontab line: ") + program_;
        return false;
    }
    if (!IsTaskSlug(ATask.Slug)) {
        AError = QStringLiteral("Not a task slug: ") + ATask.Slug;
        return false;
    }
    if (!ATask.Enabled)
        return true;
    // One line per time of day: a start at 08:30 repeated every 60 minutes for 180 minutes gives
    // lines beginning "30 8", "30 9" and "30 10".
    for (const auto& [hour, minute] : RunTimesOfDay(ATask.Task.Trigger))
        ALines << QStringLiteral("%1 %2 * * * %3 %4%5")
                      .arg(minute)
                      .arg(hour)
                      .arg(program, ScheduledTaskSwitch(), ATask.Slug);
    return true;
}

bool TCrontabTaskBackend::ReadCrontab(QByteArray& AText, QString& AError) const
{
    const TSchedulerToolResult result = RunSchedulerTool(crontab_, {QStringLiteral("-l")});
    if (result.ok()) {
        // The bytes as they came: the lines of others are kept as they are.
        AText = result.rawOut;
        return true;
    }
    // "crontab -l" fails for a user who has no crontab yet. That counts as empty text, or a first
    // task could not be installed. Other failures must stop here, since writing after them would
    // replace lines that were not read.
    if (result.started && result.err.contains(QLatin1String("no crontab"), Qt::CaseInsensitive)) {
        AText.clear();
        return true;
    }
    AError = result.error(crontab_);
    return false;
}

bool TCrontabTaskBackend::WriteCrontab(const QByteArray& AText, QString& AError) const
{
    // A crontab with nothing left in it is removed instead of written, and having none already is
    // a success too.
    if (AText.trimmed().isEmpty()) {
        const TSchedulerToolResult result = RunSchedulerTool(crontab_, {QStringLiteral("-r")});
        if (result.ok() || result.err.contains(QLatin1String("no crontab"), Qt::CaseInsensitive))
            return true;
        AError = result.error(crontab_);
        return false;
    }
    const TSchedulerToolResult result = RunSchedulerTool(crontab_, {QStringLiteral("-")}, AText);
    if (!result.ok()) {
        AError = result.error(crontab_);
        return false;
    }
    return true;
}

bool TCrontabTaskBackend::SetLines(
    const QString& ASlug, const QStringList& ALines, QString& AError) const
{
    QByteArray text;
    if (!ReadCrontab(text, AError))
        return false;
    const QByteArray changed = ReplaceTaskLines(text, ASlug, ALines);
    // Unchanged text is not written back.
    return changed == text || WriteCrontab(changed, AError);
}

bool TCrontabTaskBackend::Install(const TScheduledTaskFile& ATask, QString& AError)
{
    QStringList lines;
    return TaskLines(ATask, lines, AError) && SetLines(ATask.Slug, lines, AError);
}

// Unlike the systemd back end, this also succeeds when the task has no lines.
bool TCrontabTaskBackend::Remove(const QString& ASlug, QString& AError)
{
    return SetLines(ASlug, {}, AError);
}

// Works on a copy, so the caller's Enabled stays as it was. Disabling deletes the lines; enabling
// builds them again from the trigger.
bool TCrontabTaskBackend::SetEnabled(
    const TScheduledTaskFile& ATask, bool AEnabled, QString& AError)
{
    TScheduledTaskFile task = ATask;
    task.Enabled = AEnabled;
    return Install(task, AError);
}

bool TCrontabTaskBackend::Run(const TScheduledTaskFile& ATask, QString& AError)
{
    QString folder = ATask.Task.WorkingDirectory;
    // Uses the arguments of the task's command line, not the switch and slug of a crontab line.
    // The run is detached, so it outlives this program, and true only means that it started.
    if (!QProcess::startDetached(program_, ATask.Task.CommandLine.Arguments(), folder)) {
        AError = program_ + QStringLiteral(" could not be started");
        return false;
    }
    return true;
}

// --- choice

bool UserManagerRuns()
{
    const TSchedulerToolResult result = RunSchedulerTool(
        kSystemctl, {QStringLiteral("--user"), QStringLiteral("show-environment")}, {}, 10000);
    return result.ok();
}

QString DefaultTaskProgram()
{
    return GetAppDir() + QStringLiteral("tillbaytask");
}

namespace {

// AHolder owns the settings object, so the reference is valid only while the caller keeps the
// holder.
TSettingsRegistry& TaskSchedulerRegistry(std::unique_ptr<TSettingsRegistry>& AHolder)
{
    AHolder =
        std::make_unique<TSettingsRegistry>(RegistryRootKey() + QStringLiteral("\\TaskScheduler"));
    return *AHolder;
}

}  // namespace

QString TaskSchedulerBackendSetting()
{
    std::unique_ptr<TSettingsRegistry> registry;
    return TaskSchedulerRegistry(registry)
        .ReadString(QStringLiteral("Backend"))
        .value_or(QString());
}

void SetTaskSchedulerBackendSetting(const QString& AValue)
{
    std::unique_ptr<TSettingsRegistry> registry;
    TSettingsRegistry& settings = TaskSchedulerRegistry(registry);
    // Deleting the value brings back the automatic choice, because a missing value is read as an
    // empty string.
    if (AValue.isEmpty())
        settings.DeleteValue(QStringLiteral("Backend"));
    else
        settings.WriteString(QStringLiteral("Backend"), AValue);
    settings.Flush();
}

std::unique_ptr<TTaskSchedulerBackend> MakeTaskSchedulerBackend(const QString& AProgram)
{
    const QString choice = TaskSchedulerBackendSetting().trimmed().toLower();
    if (choice == QLatin1String("crontab"))
        return std::make_unique<TCrontabTaskBackend>(AProgram);
    // A "systemd" setting is taken without asking whether a manager answers. Text other than the
    // two names counts as no setting.
    if (choice == QLatin1String("systemd") || UserManagerRuns())
        return std::make_unique<TSystemdTaskBackend>(AProgram, UserUnitFolder(), true);
    return std::make_unique<TCrontabTaskBackend>(AProgram);
}

// Also false when loginctl cannot be run or fails, so false does not prove that lingering is on.
bool LingeringOff()
{
    const TSchedulerToolResult result = RunSchedulerTool(QStringLiteral("loginctl"),
        {QStringLiteral("show-user"), QString::number(::getuid()), QStringLiteral("-p"),
            QStringLiteral("Linger"), QStringLiteral("--value")},
        {}, 10000);
    return result.ok() && result.out.trimmed() == QLatin1String("no");
}

}  // namespace tb
