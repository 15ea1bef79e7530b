#include "plugins/AutoImportAddon.h"

#include "automation/AutoImportData.h"
#include "plugins/TbPluginManager.h"
#include "plugins/sdk/TbPluginsBase.h"

#include <QtCore/QCoreApplication>

namespace tb {

namespace {

using addon::EAddonCallFailed;

const QString kAutoImportTaskId = QStringLiteral("automated_product_import");

std::u16string autoImportText(const QString& AText)
{
    return AText.toStdU16String();
}

class TSchedulerTaskAutoImport : public addon::TTbPluginSchedulerTask {
public:
    using TTbPluginSchedulerTask::TTbPluginSchedulerTask;

    std::u16string Get_TaskID() override { return autoImportText(kAutoImportTaskId); }
    std::u16string Get_TaskName() override { return u"Automated import of products"; }
    std::u16string Get_TaskConfigList() override
    {
        try {
            return autoImportText(AutoImportConfigList());
        } catch (const std::exception& E) {
            throw EAddonCallFailed(autoImportText(ExceptionText(E)));
        }
    }
    bool DoExecuteTask(const std::u16string& ATaskConfigID, std::u16string& ATaskResultLog) override
    {
        QString log;
        try {
            const bool done = ExecuteAutoImportTask(QString::fromStdU16String(ATaskConfigID), log);
            ATaskResultLog = autoImportText(log);
            return done;
        } catch (const std::exception& E) {
            throw EAddonCallFailed(autoImportText(ExceptionText(E)));
        }
    }
    bool DoCreateOrModifyConfiguration(std::u16string& ATaskConfigID) override
    {
        QString name = QString::fromStdU16String(ATaskConfigID);
        try {
            const bool saved = ConfigureAutoImportTask(name);
            if (saved)
                ATaskConfigID = autoImportText(name);
            return saved;
        } catch (const std::exception& E) {
            throw EAddonCallFailed(autoImportText(ExceptionText(E)));
        }
    }
};

class TAutoimportPlugin : public addon::TTbPluginWithScheduler {
public:
    TAutoimportPlugin() { FSchedulerTasks.AddTask<TSchedulerTaskAutoImport>(); }
    std::u16string Get_PluginName() override { return u"Automated Product Import"; }
    std::u16string Get_PluginDescription() override
    {
        return u"Using Automated Product Import addon you can setup schedule to set Tillbay to "
               u"import products from local file, HTTP or FTP source automatically.You can also "
               u"use it to preview changes using file from your supplier to see what products "
               u"should be updated";
    }
    std::u16string Get_PluginVersion() override
    {
        return autoImportText(QCoreApplication::applicationVersion());
    }
    std::u16string Get_PluginID() override { return u"plugin_autoimport_opencart"; }
};

}  // namespace

void RegisterAutoImportAddon()
{
    if (PluginManager().FindPluginTask(kAutoImportTaskId))
        return;
    // The host holds its own reference; the object goes with the host's add-ons.
    addon::TComPtr<addon::IPlugin> plugin(new TAutoimportPlugin);
    PluginManager().AddAddon(plugin.Get());
}

}  // namespace tb
