#pragma once
// The add-on tasks a scheduled task can run, as the add-task dialog lists
// them: the add-on host registers its lists at start (the host lies above
// this library). Without a registration the lists are empty. Main thread.

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>

namespace tb {

struct TSchedulerTaskSource {
    // "<task id>=<add-on name>: <task name>" per task.
    std::function<QStringList()> TaskList;
    // The configurations of a task.
    std::function<QStringList(const QString& ATaskId)> TaskSettingsList;
    // The add-on's configuration editor on AConfigId; true with the
    // configuration chosen there.
    std::function<bool(const QString& ATaskId, QString& AConfigId)> CreateOrModifyConfiguration;
};

void SetSchedulerTaskSource(TSchedulerTaskSource ASource);
const TSchedulerTaskSource& SchedulerTaskSource();

}  // namespace tb
