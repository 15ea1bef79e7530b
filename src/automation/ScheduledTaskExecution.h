#pragma once
// What a scheduled task runs: the tasks of the add-on host, which the add-on
// library registers at start (in the windowed program and in the scheduled-task
// program). The add-task dialog lists them through it too. This folder only
// knows the interface.
//
// Main thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tb {

class IScheduledTaskExecution {
public:
    virtual ~IScheduledTaskExecution() = default;
    // "<task id>=<add-on name>: <task name>" per task, in the host's order.
    virtual QStringList TaskList() = 0;
    // The task's name, "<Unknown>" for an identifier no add-on has.
    virtual QString TaskName(const QString& ATaskId) = 0;
    virtual QStringList TaskSettingsList(const QString& ATaskId) = 0;
    virtual bool TaskExists(const QString& ATaskId) = 0;
    // The configuration is compared without regard to case.
    virtual bool TaskSettingsExists(const QString& ATaskId, const QString& AConfig) = 0;
    // An add-on item is running now (a task may not start).
    virtual bool IsRunning() = 0;
    // Runs the task with its configuration; true when the task reported
    // success. ALog gets the task's own log (or why it could not run: the
    // add-on right, say). Throws what the add-on's failure raised.
    virtual bool Execute(const QString& ATaskId, const QString& AConfig, QString& ALog) = 0;
    // The add-on's own editor of a configuration of the task, on AConfig
    // (empty: a new one); true with the configuration chosen there in
    // AConfig. Only where a user answers (the add-task dialog).
    virtual bool CreateOrModifyConfiguration(const QString& ATaskId, QString& AConfig) = 0;
};

void SetScheduledTaskExecution(std::shared_ptr<IScheduledTaskExecution> AExecution);
// Null while none is registered.
std::shared_ptr<IScheduledTaskExecution> ScheduledTaskExecution();

}  // namespace tb
