#include "plugins/AddonTasks.h"

#include "automation/ScheduledTaskExecution.h"
#include "plugins/TbPluginManager.h"

namespace tb {

namespace {

class TAddonTaskExecution final : public IScheduledTaskExecution {
public:
    explicit TAddonTaskExecution(bool ALoadAddons) : FLoadAddons(ALoadAddons) { }

    QStringList TaskList() override
    {
        QStringList list;
        Manager().GetTaskList(list);
        return list;
    }
    QString TaskName(const QString& ATaskId) override { return Manager().GetTaskName(ATaskId); }
    QStringList TaskSettingsList(const QString& ATaskId) override
    {
        QStringList list;
        Manager().GetTaskSettingsList(ATaskId, list);
        return list;
    }
    bool TaskExists(const QString& ATaskId) override
    {
        return Manager().IsPluginTaskExists(ATaskId);
    }
    bool TaskSettingsExists(const QString& ATaskId, const QString& AConfig) override
    {
        return Manager().IsPluginTaskSettingsExists(ATaskId, AConfig);
    }
    bool IsRunning() override { return Manager().IsPluginRunning(); }
    bool Execute(const QString& ATaskId, const QString& AConfig, QString& ALog) override
    {
        return Manager().PluginTaskExecute(ATaskId, AConfig, ALog);
    }
    bool CreateOrModifyConfiguration(const QString& ATaskId, QString& AConfig) override
    {
        return Manager().CreateOrModifyPluginTaskConfiguration(ATaskId, AConfig);
    }

private:
    TTbPluginManager& Manager()
    {
        if (FLoadAddons) {
            FLoadAddons = false;
            PluginManager().LoadPlugins(ProgramPluginsFolder());
        }
        return PluginManager();
    }

    bool FLoadAddons;
};

}  // namespace

void RegisterAddonTaskExecution(bool ALoadAddons)
{
    SetScheduledTaskExecution(std::make_shared<TAddonTaskExecution>(ALoadAddons));
}

}  // namespace tb
