#include "plugins/AutoBackupAddon.h"

#include "automation/AutoBackupTasks.h"
#include "plugins/TbPluginManager.h"
#include "plugins/sdk/TbPluginsBase.h"

#include <QtCore/QCoreApplication>

namespace tb {

namespace {

using addon::EAddonCallFailed;

std::u16string autoBackupText(const QString& AText)
{
    return AText.toStdU16String();
}

// One task of the add-on over its operation.
template <TOperationType Operation>
class TAutoBackupSchedulerTaskOf : public addon::TTbPluginSchedulerTask {
public:
    using TTbPluginSchedulerTask::TTbPluginSchedulerTask;

    std::u16string Get_TaskID() override
    {
        return autoBackupText(Operation == otBackup ? kAutoBackupTaskId : kAutoScriptTaskId);
    }
    std::u16string Get_TaskName() override
    {
        return autoBackupText(Operation == otBackup ? QStringLiteral("Automated backup of database")
                                                    : QStringLiteral("Automated script execution"));
    }
    std::u16string Get_TaskConfigList() override
    {
        return autoBackupText(GetConfigList(Operation));
    }
    bool DoExecuteTask(const std::u16string& ATaskConfigID, std::u16string& ATaskResultLog) override
    {
        QString log;
        try {
            const bool done =
                ExecuteAutoBackupTask(Operation, QString::fromStdU16String(ATaskConfigID), log);
            ATaskResultLog = autoBackupText(log);
            return done;
        } catch (const std::exception& E) {
            throw EAddonCallFailed(autoBackupText(ExceptionText(E)));
        }
    }
    bool DoCreateOrModifyConfiguration(std::u16string& ATaskConfigID) override
    {
        QString name = QString::fromStdU16String(ATaskConfigID);
        try {
            const bool saved = ConfigureAutoBackupTask(Operation, name);
            if (saved)
                ATaskConfigID = autoBackupText(name);
            return saved;
        } catch (const std::exception& E) {
            throw EAddonCallFailed(autoBackupText(ExceptionText(E)));
        }
    }
};

using TBackupSchedulerTask = TAutoBackupSchedulerTaskOf<otBackup>;
using TRestoreSchedulerTask = TAutoBackupSchedulerTaskOf<otRestore>;

class TBackupRestoreScheduler : public addon::TTbPluginWithScheduler {
public:
    TBackupRestoreScheduler()
    {
        FSchedulerTasks.AddTask<TBackupSchedulerTask>();
        FSchedulerTasks.AddTask<TRestoreSchedulerTask>();
    }
    std::u16string Get_PluginName() override { return u"Automated Backup & Script Execution"; }
    std::u16string Get_PluginDescription() override { return {}; }
    std::u16string Get_PluginVersion() override
    {
        return autoBackupText(QCoreApplication::applicationVersion());
    }
    std::u16string Get_PluginID() override { return {}; }
};

}  // namespace

void RegisterAutoBackupAddon()
{
    if (PluginManager().FindPluginTask(kAutoBackupTaskId))
        return;
    // The host holds its own reference; the object goes with the host's add-ons.
    addon::TComPtr<addon::IPlugin> plugin(new TBackupRestoreScheduler);
    PluginManager().AddAddon(plugin.Get());
}

}  // namespace tb
