// The program's test add-on, built against the public add-on headers alone
// (as a vendor's add-on is): one command, one scheduler task with two
// configurations, one toolbar command for the customers window registered
// while it initialises, an icon through GetPluginIcon. Every initialisation
// appends "init" to the file named by TB_TESTADDON_COUNTER.
//
// The command runs the lines of the file named by TB_TESTADDON_SCRIPT against
// the host's support object and appends what it saw to TB_TESTADDON_OUT:
//   log <text>                          AddLogStr
//   sql <statement>                     ExecCustomSQL      -> "rows <n>"
//   update <type> <id> <field> <value>  UpdateStoreData    -> "updated"
//   key                                 GetStoreConnectionKey -> "key <md5>"
//   setting <name>                      ManagerSettings_S  -> "setting <value>"
//   put <name> <value>                  ManagerSettings_S  -> "put"
//   create <clsid>                      CreateInstance     -> "create <status>"
//   message <text>                      ShowStdMessage_1
//   catalog-...                         the catalogue bridge (RunCatalogVerb)
// A failed call appends "error <message>". A scheduler task run with
// TB_TESTADDON_TASK_SCRIPT set runs that script the same way.
//
// TB_TESTADDON_VARIANT makes the refused variants: 1 exports no initializer,
// 2 reports another contract version, 3 crashes in its initializer, 4 never
// returns from it.
#include "TbPluginsBase.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#ifndef TB_TESTADDON_VARIANT
#define TB_TESTADDON_VARIANT 0
#endif

namespace tb::testaddon {

using namespace tb::addon;

const char* const kIcon =
    "AAABAAEAICAAAAEAIACoEAAAFgAAACgAAAAgAAAAQAAAAAEAIAAAAAAAgBAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADIeB7/yHge/8h4Hv/IeB"
    "7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4"
    "Hv/IeB7/yHge/8h4Hv/IeB7/yHge/wAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMh4Hv/IeB7/yHge/8h4Hv/IeB7/yH"
    "ge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/I"
    "eB7/yHge/8h4Hv/IeB7/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAyHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8"
    "h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/"
    "yHge/8h4Hv8AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADIeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv"
    "/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge"
    "/wAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMh4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB"
    "7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/AAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAyHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv////////"
    "//////////////yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv8AAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAADIeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge//////////////////"
    "/////IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/wAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAMh4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7//////////////////////8h4Hv"
    "/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAyHge"
    "/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv//////////////////////yHge/8h4Hv/IeB"
    "7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv8AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADIeB7/yHge/8h4"
    "Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge///////////////////////IeB7/yHge/8h4Hv/IeB7/yH"
    "ge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/wAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMh4Hv/IeB7/yHge/8h4Hv/I"
    "eB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7//////////////////////8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8"
    "h4Hv/IeB7/yHge/8h4Hv/IeB7/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAyHge/8h4Hv/IeB7/yHge/8h4Hv//////"
    "////////////////////////////////////////////////////////////////////////////////yHge/8h4Hv"
    "/IeB7/yHge/8h4Hv8AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADIeB7/yHge/8h4Hv/IeB7/yHge////////////////"
    "///////////////////////////////////////////////////////////////////////IeB7/yHge/8h4Hv/IeB"
    "7/yHge/wAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMh4Hv/IeB7/yHge/8h4Hv/IeB7/////////////////////////"
    "/////////////////////////////////////////////////////////////8h4Hv/IeB7/yHge/8h4Hv/IeB7/AA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAyHge/8h4Hv/IeB7/yHge/8h4Hv//////////////////////////////////"
    "////////////////////////////////////////////////////yHge/8h4Hv/IeB7/yHge/8h4Hv8AAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAADIeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge////////////"
    "///////////IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/wAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAMh4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/////////////////////"
    "/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAyHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv//////////////////////yHge/8h4"
    "Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv8AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADIeB7/yH"
    "ge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge///////////////////////IeB7/yHge/8h4Hv/I"
    "eB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/wAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMh4Hv/IeB7/yHge/8"
    "h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7//////////////////////8h4Hv/IeB7/yHge/8h4Hv/IeB7/"
    "yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAyHge/8h4Hv/IeB7/yHge/8h4Hv"
    "/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv//////////////////////yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge"
    "/8h4Hv/IeB7/yHge/8h4Hv8AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAADIeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB"
    "7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4"
    "Hv/IeB7/yHge/wAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAMh4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yH"
    "ge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/I"
    "eB7/AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAyHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8"
    "h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv8AAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAADIeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv"
    "/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/wAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAMh4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB"
    "7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/yHge/8h4Hv/IeB7/AAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA"
    "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA=";

std::string Env(const char* AName)
{
    const char* value = std::getenv(AName);
    return value ? value : "";
}

void AppendLine(const std::string& AFile, const std::string& ALine)
{
    if (AFile.empty())
        return;
    std::ofstream out(AFile, std::ios::app);
    out << ALine << '\n';
}

void Output(const std::string& ALine)
{
    AppendLine(Env("TB_TESTADDON_OUT"), ALine);
}

TComPtr<ITbPluginHost>& Host()
{
    static TComPtr<ITbPluginHost> host;
    return host;
}

TComPtr<ITillbaySupportUtils6> Support()
{
    TComPtr<ITillbaySupportUtils6> support;
    if (Host())
        Host()->CreateInstance(CLSID_TillbaySupportUtils6, ITillbaySupportUtils6::kIid,
            reinterpret_cast<void**>(support.Put()));
    return support;
}

// Appends the error of a failed call; true when it succeeded.
bool Check(IUnknown* AObject, HRESULT AStatus)
{
    if (Succeeded(AStatus))
        return true;
    Output("error " + Utf16ToUtf8(ErrorDescriptionOf(AObject)));
    return false;
}

// Parses "8-4-4-4-12" hexadecimal digits.
TGUID ParseGuid(const std::string& AText)
{
    char text[37] = {};
    for (size_t i = 0; i < 36 && i < AText.size(); ++i)
        text[i] = AText[i];
    return MakeGuid(text);
}

std::string ReadFile(const std::string& AName)
{
    std::ifstream in(AName, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The catalogue bridge and the scheduler support:
//   catalog-products <0|1 selected> <file> <fields>  GetStoreProducts, the
//                          packet into <file> ("\n" in <fields> breaks a line)
//                          -> "catalog-products"
//   catalog-languages      GetStoreLanguages -> "catalog-languages <text>"
//   catalog-key            GetStoreConnectionKey -> "catalog-key <md5>"
//   catalog-write <file>   SetICEcatProductsData with the packet of <file>
//                          -> "catalog-write"
//   catalog-features <id> <file|->  BeginUpdate, SetProductFeatures, EndUpdate
//                          -> "catalog-features <status> <message>"
//   catalog-task <method>|<config>  AddTaskToScheduler -> "catalog-task <0|1>"
// False for a verb of another group.
bool RunCatalogVerb(const std::string& AVerb, const std::string& ARest)
{
    if (AVerb.rfind("catalog-", 0) != 0)
        return false;
    if (AVerb == "catalog-task") {
        TComPtr<ITillbaySchedulerSupport> scheduler;
        if (!Check(Host().Get(),
                Host()->CreateInstance(CLSID_TillbaySchedulerSupport,
                    ITillbaySchedulerSupport::kIid, reinterpret_cast<void**>(scheduler.Put()))))
            return true;
        const size_t bar = ARest.find('|');
        const TBstr method(Utf8ToUtf16(ARest.substr(0, bar)));
        const TBstr config(Utf8ToUtf16(bar == std::string::npos ? "" : ARest.substr(bar + 1)));
        VARIANT_BOOL added = VARIANT_FALSE;
        if (Check(
                scheduler.Get(), scheduler->AddTaskToScheduler(method.Get(), config.Get(), &added)))
            Output(std::string("catalog-task ") + (added ? "1" : "0"));
        return true;
    }
    TComPtr<ITillbayPluginsICEcatBridge2> bridge;
    if (!Check(Host().Get(),
            Host()->CreateInstance(CLSID_TillbayPluginsICEcatBridge2,
                ITillbayPluginsICEcatBridge2::kIid, reinterpret_cast<void**>(bridge.Put()))))
        return true;
    ITillbayPluginsICEcatBridge2* b = bridge.Get();
    std::istringstream parts(ARest);
    if (AVerb == "catalog-products") {
        int selected = 0;
        std::string file;
        std::string fields;
        parts >> selected >> file;
        std::getline(parts >> std::ws, fields);
        for (size_t at = fields.find("\\n"); at != std::string::npos; at = fields.find("\\n", at))
            fields.replace(at, 2, "\n");
        const TBstr list(Utf8ToUtf16(fields));
        TBstr packet;
        if (Check(b,
                b->GetStoreProducts(
                    list.Get(), selected ? VARIANT_TRUE : VARIANT_FALSE, packet.Put()))) {
            std::ofstream(file, std::ios::binary) << Utf16ToUtf8(packet.Str());
            Output("catalog-products");
        }
    } else if (AVerb == "catalog-key") {
        TBstr key;
        if (Check(b, b->GetStoreConnectionKey(key.Put())))
            Output("catalog-key " + Utf16ToUtf8(key.Str()));
    } else if (AVerb == "catalog-languages") {
        TBstr languages;
        if (Check(b, b->GetStoreLanguages(languages.Put())))
            Output("catalog-languages " + Utf16ToUtf8(languages.Str()));
    } else if (AVerb == "catalog-write") {
        const TBstr packet(Utf8ToUtf16(ReadFile(ARest)));
        if (Check(b, b->SetICEcatProductsData(packet.Get())))
            Output("catalog-write");
    } else if (AVerb == "catalog-features") {
        int32_t product = 0;
        std::string file;
        parts >> product >> file;
        const TBstr features(Utf8ToUtf16(file == "-" ? std::string() : ReadFile(file)));
        R_Tb_UpdateResult result{};
        if (Check(b, b->BeginUpdate())
            && Check(b, b->SetProductFeatures(product, features.Get(), &result))
            && Check(b, b->EndUpdate()))
            Output("catalog-features " + std::to_string(int(result.Status)) + " "
                + Utf16ToUtf8(BstrView(result.Message)));
        SysFreeString(result.ProductCode);
        SysFreeString(result.Message);
    } else {
        Output("error unknown verb " + AVerb);
    }
    return true;
}

void RunScript(const std::string& AFile)
{
    std::ifstream script(AFile);
    TComPtr<ITillbaySupportUtils6> support = Support();
    if (!support) {
        Output("error no support object");
        return;
    }
    ITillbaySupportUtils6* s = support.Get();
    std::string line;
    while (std::getline(script, line)) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        std::string rest;
        std::getline(words >> std::ws, rest);
        const TBstr arg(Utf8ToUtf16(rest));
        if (verb == "log") {
            const TBstr method(u"CommandExecute");
            const TBstr plugin(u"Test Addon");
            Check(s, s->AddLogStr(arg.Get(), method.Get(), plugin.Get()));
        } else if (verb == "sql") {
            int32_t rows = -1;
            if (Check(s, s->ExecCustomSQL(arg.Get(), &rows)))
                Output("rows " + std::to_string(rows));
        } else if (verb == "update") {
            std::istringstream parts(rest);
            int type = 0;
            std::string id;
            std::string field;
            std::string value;
            parts >> type >> id >> field;
            std::getline(parts >> std::ws, value);
            const TBstr idText(Utf8ToUtf16(id));
            const TBstr fieldText(Utf8ToUtf16(field));
            const TBstr valueText(Utf8ToUtf16(value));
            if (Check(s,
                    s->UpdateStoreData(
                        TillbayDataType(type), idText.Get(), fieldText.Get(), valueText.Get())))
                Output("updated");
        } else if (verb == "key") {
            TBstr key;
            if (Check(s, s->GetStoreConnectionKey(key.Put())))
                Output("key " + Utf16ToUtf8(key.Str()));
        } else if (verb == "setting") {
            TBstr value;
            if (Check(s, s->get_ManagerSettings_S(arg.Get(), value.Put())))
                Output("setting " + Utf16ToUtf8(value.Str()));
        } else if (verb == "put") {
            std::istringstream parts(rest);
            std::string name;
            std::string value;
            parts >> name;
            std::getline(parts >> std::ws, value);
            const TBstr nameText(Utf8ToUtf16(name));
            const TBstr valueText(Utf8ToUtf16(value));
            if (Check(s, s->put_ManagerSettings_S(nameText.Get(), valueText.Get())))
                Output("put");
        } else if (verb == "create") {
            TComPtr<IUnknown> made;
            const HRESULT status = Host()->CreateInstance(
                ParseGuid(rest), IUnknown::kIid, reinterpret_cast<void**>(made.Put()));
            char hex[16];
            std::snprintf(hex, sizeof(hex), "%08X", unsigned(status));
            Output(std::string("create ") + hex);
        } else if (verb == "message") {
            Check(s, s->ShowStdMessage_1(arg.Get(), 0));
        } else if (RunCatalogVerb(verb, rest)) {
        }
    }
}

class TTestCommand : public TTbPluginCommand {
public:
    using TTbPluginCommand::TTbPluginCommand;
    std::u16string Get_CommandCaption() override { return u"Test Command"; }
    std::u16string Get_CommandID() override { return u"testaddon.command"; }
    void DoCommandExecute() override
    {
        Output("command");
        RunScript(Env("TB_TESTADDON_SCRIPT"));
    }
};

class TTestTask : public TTbPluginSchedulerTask {
public:
    using TTbPluginSchedulerTask::TTbPluginSchedulerTask;
    std::u16string Get_TaskName() override { return u"Test Task"; }
    std::u16string Get_TaskConfigList() override
    {
        return u"First config\r\nSecond config\r\nFailing config";
    }
    std::u16string Get_TaskID() override { return u"testaddon.task"; }
    // "Failing config" reports a failure, as does a run without a configuration.
    bool DoExecuteTask(const std::u16string& AConfig, std::u16string& ALog) override
    {
        Output("task " + Utf16ToUtf8(AConfig));
        if (!Env("TB_TESTADDON_TASK_SCRIPT").empty())
            RunScript(Env("TB_TESTADDON_TASK_SCRIPT"));
        if (AConfig == u"Failing config") {
            ALog = u"failed " + AConfig;
            return false;
        }
        ALog = u"ran " + AConfig;
        return !AConfig.empty();
    }
    bool DoCreateOrModifyConfiguration(std::u16string& AConfig) override
    {
        if (AConfig.empty())
            AConfig = u"Third config";
        return true;
    }
};

class TTestAddon : public TTbPluginWithScheduler {
public:
    TTestAddon()
    {
        FCommands.AddCommand<TTestCommand>();
        FSchedulerTasks.AddTask<TTestTask>();
    }
    std::u16string Get_PluginName() override { return u"Test Addon"; }
    std::u16string Get_PluginDescription() override { return u"The program's test add-on"; }
    std::u16string Get_PluginVersion() override { return u"1.2.3"; }
    std::u16string Get_PluginID() override { return u"testaddon"; }
};

// The customers window's toolbar command.
class TCustomersEvent : public TTbInterfacedObject<ITbNotifyEvent> {
public:
    HRESULT Execute() override
    {
        return Guard([] { Output("toolbar"); });
    }
    HRESULT get_ID(BSTR* Value) override
    {
        return Guard([&] { Out(Value, u"testaddon.customers"); });
    }
    HRESULT OnUpdate(VARIANT_BOOL* Value) override
    {
        return Guard([&] { Out(Value, true); });
    }
};

}  // namespace tb::testaddon

namespace tb {

TB_ADDON_EXPORT int32_t TbPluginContractVersion()
{
    return TB_TESTADDON_VARIANT == 2 ? addon::kTbPluginContractVersion + 1
                                     : addon::kTbPluginContractVersion;
}

#if TB_TESTADDON_VARIANT != 1
TB_ADDON_EXPORT addon::HRESULT InitializePluginWS(
    addon::IPlugin** APlugin, addon::ITbPluginHost* AHost)
{
    using namespace testaddon;
    AppendLine(Env("TB_TESTADDON_COUNTER"), "init");
    if (TB_TESTADDON_VARIANT == 3) {
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    while (TB_TESTADDON_VARIANT == 4)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    Host() = addon::TComPtr<addon::ITbPluginHost>(AHost);
    if (auto support = Support()) {
        const addon::TBstr id(u"testaddon.customers");
        const addon::TBstr caption(u"Test Customers Command");
        const addon::TBstr icon(Utf8ToUtf16(kIcon));
        addon::TComPtr<addon::ITbNotifyEvent> event(new TCustomersEvent);
        support->AddButtonToFormToolBar2(id.Get(), caption.Get(), event.Get(), icon.Get(),
            addon::Tb_CustomersForm, addon::VARIANT_TRUE);
    }
    *APlugin = addon::TComPtr<addon::IPlugin>(new TTestAddon).Detach();
    return addon::S_OK;
}
#endif

TB_ADDON_EXPORT const char* GetPluginIcon()
{
    return testaddon::kIcon;
}

TB_ADDON_EXPORT void FinalizePlugin()
{
    testaddon::Host().Reset();
}

}  // namespace tb
