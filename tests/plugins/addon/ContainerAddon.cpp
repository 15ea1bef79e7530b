// The second test add-on: built against the public add-on headers, the
// container library's headers and the controller's base alone (copied out of
// the source tree), linked against the shared container library, as a
// marketplace add-on is built. Its one command asks the host for the
// data-container object, takes the controller at the address it gives, runs
// the controller checks on it (ControllerChecks.h) and appends one line per
// answer to the file named by TB_TESTADDON_OUT, after "address <decimal>"
// and the status of creating the newer data-container class, which the host
// does not serve. Its scheduler task does the same in a scheduled run, after
// a line "task <configuration>"; when TB_CONTAINERADDON_ORDERS names a file
// of a root of eBay orders (its XML text), the task then hands it in through
// the XML route and appends "orders <FinalizeSet>" and one line
// "result <status>|<item>|<message>" per result.
#include "ControllerChecks.h"
#include "TbPluginsBase.h"

#include <QtCore/QFile>

#include <cstdio>
#include <cstdlib>
#include <fstream>

namespace tb::containeraddon {

using namespace tb::addon;

TComPtr<ITbPluginHost>& Host()
{
    static TComPtr<ITbPluginHost> host;
    return host;
}

void Output(const std::string& ALine)
{
    const char* file = std::getenv("TB_TESTADDON_OUT");
    if (!file)
        return;
    std::ofstream out(file, std::ios::app);
    out << ALine << '\n';
}

void RunChecks()
{
    TComPtr<IUnknown> newer;
    const HRESULT status = Host()->CreateInstance(
        CLSID_TillbayGetDataContainer2, IUnknown::kIid, reinterpret_cast<void**>(newer.Put()));
    char hex[16];
    std::snprintf(hex, sizeof(hex), "%08X", unsigned(status));
    Output(std::string("newer ") + hex);

    TComPtr<ITillbayGetDataContainer> container;
    if (Failed(Host()->CreateInstance(CLSID_TillbayGetDataContainer, ITillbayGetDataContainer::kIid,
            reinterpret_cast<void**>(container.Put())))
        || !container) {
        Output("error no data container object");
        return;
    }
    int64_t address = 0;
    if (Failed(container->GetDataContainer(&address)) || address == 0) {
        Output("error " + Utf16ToUtf8(ErrorDescriptionOf(container.Get())));
        return;
    }
    Output("address " + std::to_string(address));
    auto* controller = reinterpret_cast<TControllerDataContainerBase*>(std::intptr_t(address));
    for (const std::string& line : containerchecks::RunControllerChecks(*controller))
        Output(line);
}

// The marketplace orders of the file, set through the controller's XML route.
void SetOrders(const char* AFile)
{
    TComPtr<ITillbayGetDataContainer> container;
    int64_t address = 0;
    if (Failed(Host()->CreateInstance(CLSID_TillbayGetDataContainer, ITillbayGetDataContainer::kIid,
            reinterpret_cast<void**>(container.Put())))
        || !container || Failed(container->GetDataContainer(&address)) || address == 0) {
        Output("error no controller for the orders");
        return;
    }
    QFile file(QString::fromLocal8Bit(AFile));
    if (!file.open(QIODevice::ReadOnly)) {
        Output("error the orders cannot be read");
        return;
    }
    auto* controller = reinterpret_cast<TControllerDataContainerBase*>(std::intptr_t(address));
    controller->InitializeSet();
    TResultSetDataContainer results;
    results.LoadTypedFromStr(controller->SetDataXml(file.readAll()));
    Output(std::string("orders ") + (controller->FinalizeSet() ? "1" : "0"));
    for (int i = 0; i < results.Count(); ++i) {
        TResultItem* item = results.ResultItem(i);
        Output("result " + std::to_string(int(item->ResultStatus())) + "|"
            + item->ItemID().toStdString() + "|" + item->ResultMessage().toStdString());
    }
}

class TChecksCommand : public TTbPluginCommand {
public:
    using TTbPluginCommand::TTbPluginCommand;
    std::u16string Get_CommandCaption() override { return u"Controller Checks"; }
    std::u16string Get_CommandID() override { return u"containeraddon.checks"; }
    void DoCommandExecute() override { RunChecks(); }
};

class TChecksTask : public TTbPluginSchedulerTask {
public:
    using TTbPluginSchedulerTask::TTbPluginSchedulerTask;
    std::u16string Get_TaskName() override { return u"Controller Checks"; }
    std::u16string Get_TaskConfigList() override { return u"Last night"; }
    std::u16string Get_TaskID() override { return u"containeraddon.checks"; }
    bool DoExecuteTask(const std::u16string& AConfig, std::u16string& ALog) override
    {
        Output("task " + Utf16ToUtf8(AConfig));
        RunChecks();
        if (const char* orders = std::getenv("TB_CONTAINERADDON_ORDERS"); orders && *orders)
            SetOrders(orders);
        ALog = u"checked " + AConfig;
        return true;
    }
    bool DoCreateOrModifyConfiguration(std::u16string&) override { return true; }
};

class TContainerAddon : public TTbPluginWithScheduler {
public:
    TContainerAddon()
    {
        FCommands.AddCommand<TChecksCommand>();
        FSchedulerTasks.AddTask<TChecksTask>();
    }
    std::u16string Get_PluginName() override { return u"Container Addon"; }
    std::u16string Get_PluginDescription() override
    {
        return u"Runs gets and sets on the program's data-container controller";
    }
    std::u16string Get_PluginVersion() override { return u"1.0.0"; }
    std::u16string Get_PluginID() override { return u"containeraddon"; }
};

}  // namespace tb::containeraddon

namespace tb {

TB_ADDON_EXPORT int32_t TbPluginContractVersion()
{
    return addon::kTbPluginContractVersion;
}

TB_ADDON_EXPORT addon::HRESULT InitializePluginWS(
    addon::IPlugin** APlugin, addon::ITbPluginHost* AHost)
{
    containeraddon::Host() = addon::TComPtr<addon::ITbPluginHost>(AHost);
    *APlugin = addon::TComPtr<addon::IPlugin>(new containeraddon::TContainerAddon).Detach();
    return addon::S_OK;
}

TB_ADDON_EXPORT void FinalizePlugin()
{
    containeraddon::Host().Reset();
}

}  // namespace tb
