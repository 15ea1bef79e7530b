#include "plugins/AutoImportAddon.h"

#include "automation/AutoImportData.h"
#include "plugins/TbPluginManager.h"
#include "plugins/sdk/TbPluginsBase.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>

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

class TCommandAutoImport : public addon::TTbPluginCommand {
public:
    using TTbPluginCommand::TTbPluginCommand;

    std::u16string Get_CommandID() override { return u"{E4C0EADD-3CA7-4B92-89CC-4858D8764893}"; }
    std::u16string Get_CommandCaption() override { return u"Automated Product Import"; }
    void DoCommandExecute() override
    {
        try {
            OpenAutoImportWindow();
        } catch (const std::exception& E) {
            throw EAddonCallFailed(autoImportText(ExceptionText(E)));
        }
    }
};

class TAutoimportPlugin : public addon::TTbPluginWithScheduler {
public:
    TAutoimportPlugin()
    {
        FSchedulerTasks.AddTask<TSchedulerTaskAutoImport>();
        FCommands.AddCommand<TCommandAutoImport>();
    }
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
    QFile icon(QStringLiteral(":/addons/autoimport_logo_ico_32"));
    PluginManager().AddAddon(
        plugin.Get(), icon.open(QIODevice::ReadOnly) ? icon.readAll() : QByteArray());
}

}  // namespace tb
