#pragma once
// Where the program's scheduled tasks live: systemd user units (a service
// and a timer per task in the user's unit folder, driven by "systemctl
// --user") or, without a user manager, a block of lines of ours in the
// user's crontab. Both start the task program (tillbaytask); every tool runs
// with an argument list, never through a shell.
//
// The crontab block is marked by a begin and an end line; the lines outside
// it are written back exactly as they were read. A crontab line holds only
// the task program's absolute path and "/scheduled_task=<slug>": cron ORs
// the day of the month and the day of the week, so the lines run at the
// task's times of day and the task program checks the date against the
// task's trigger before it runs anything.
//
// The registry value "Backend" under "TaskScheduler" picks one ("systemd",
// "crontab"); without it a user manager that answers means systemd.
//
// Main thread (the tools are waited for).

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace tb {

struct TScheduledTaskFile;

struct TSchedulerToolResult {
    bool started = false;
    int exitCode = -1;
    QByteArray rawOut;  // the standard output as it came
    QString out;
    QString err;
    bool ok() const { return started && exitCode == 0; }
    // The tool's message for the user ("systemctl: ..." or its exit code).
    QString error(const QString& ATool) const;
};

// Runs a tool with arguments (and AInput on its standard input), waiting at
// most ATimeoutMs.
TSchedulerToolResult RunSchedulerTool(const QString& AProgram, const QStringList& AArguments,
    const QByteArray& AInput = {}, int ATimeoutMs = 30000);

class TTaskSchedulerBackend {
public:
    virtual ~TTaskSchedulerBackend() = default;
    virtual QString Name() const = 0;
    // Every operation answers false with the reason in AError.
    // Writes the task's entries, enabled or not as ATask says.
    virtual bool Install(const TScheduledTaskFile& ATask, QString& AError) = 0;
    virtual bool Remove(const QString& ASlug, QString& AError) = 0;
    virtual bool SetEnabled(const TScheduledTaskFile& ATask, bool AEnabled, QString& AError) = 0;
    // Starts a run now (not waited for).
    virtual bool Run(const TScheduledTaskFile& ATask, QString& AError) = 0;
    // Sets the next fixed times of a task without a calendar form.
    virtual bool Rearm(const TScheduledTaskFile& ATask, QString& AError) = 0;
    // The scheduler's own next time of the task, where it tells one.
    virtual std::optional<QDateTime> NextElapse(const QString& ASlug) const = 0;
    // The task program the entries start.
    virtual QString Program() const = 0;
};

// The user's unit folder: $XDG_CONFIG_HOME/systemd/user.
QString UserUnitFolder();

class TSystemdTaskBackend : public TTaskSchedulerBackend {
public:
    // AManager false: only the unit files are written (no user manager).
    TSystemdTaskBackend(QString AProgram, QString AUnitFolder, bool AManager);
    QString Name() const override { return QStringLiteral("systemd"); }
    bool Install(const TScheduledTaskFile& ATask, QString& AError) override;
    bool Remove(const QString& ASlug, QString& AError) override;
    bool SetEnabled(const TScheduledTaskFile& ATask, bool AEnabled, QString& AError) override;
    bool Run(const TScheduledTaskFile& ATask, QString& AError) override;
    bool Rearm(const TScheduledTaskFile& ATask, QString& AError) override;
    std::optional<QDateTime> NextElapse(const QString& ASlug) const override;
    QString Program() const override { return program_; }

    QString ServicePath(const QString& ASlug) const;
    QString TimerPath(const QString& ASlug) const;
    // Writes both units (no systemctl). Throws EInOutError or EInvalidArgument.
    void WriteUnits(const TScheduledTaskFile& ATask, const QDateTime& AAfter) const;

private:
    bool Systemctl(const QStringList& AArguments, QString& AError) const;

    QString program_;
    QString unitFolder_;
    bool manager_;
};

class TCrontabTaskBackend : public TTaskSchedulerBackend {
public:
    // ACrontab: the crontab tool.
    explicit TCrontabTaskBackend(QString AProgram, QString ACrontab = QStringLiteral("crontab"));
    QString Name() const override { return QStringLiteral("crontab"); }
    bool Install(const TScheduledTaskFile& ATask, QString& AError) override;
    bool Remove(const QString& ASlug, QString& AError) override;
    bool SetEnabled(const TScheduledTaskFile& ATask, bool AEnabled, QString& AError) override;
    bool Run(const TScheduledTaskFile& ATask, QString& AError) override;
    bool Rearm(const TScheduledTaskFile&, QString&) override { return true; }
    std::optional<QDateTime> NextElapse(const QString&) const override { return std::nullopt; }
    QString Program() const override { return program_; }

    // The crontab with the lines of ASlug replaced by ALines (none: removed).
    // Lines outside our block stay byte for byte.
    static QByteArray ReplaceTaskLines(
        const QByteArray& ACrontab, const QString& ASlug, const QStringList& ALines);
    // The lines of a task (empty when disabled). False when the program's
    // path cannot stand in a crontab line.
    bool TaskLines(const TScheduledTaskFile& ATask, QStringList& ALines, QString& AError) const;

private:
    bool ReadCrontab(QByteArray& AText, QString& AError) const;
    bool WriteCrontab(const QByteArray& AText, QString& AError) const;
    bool SetLines(const QString& ASlug, const QStringList& ALines, QString& AError) const;

    QString program_;
    QString crontab_;
};

// True when "systemctl --user" reaches a user manager.
bool UserManagerRuns();
// The task program beside the running program.
QString DefaultTaskProgram();
// The back end the settings and the system give (see above).
std::unique_ptr<TTaskSchedulerBackend> MakeTaskSchedulerBackend(
    const QString& AProgram = DefaultTaskProgram());
// The registry value that forces a back end ("systemd", "crontab", empty).
QString TaskSchedulerBackendSetting();
void SetTaskSchedulerBackendSetting(const QString& AValue);
// True when lingering is known to be off for this user: the timers then run
// only while the user is logged in.
bool LingeringOff();

}  // namespace tb
