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
// A failed call appends "error <message>".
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

// ---- Export data, custom identifiers, languages, categories, the controller ----
//   exportdata-all <file> <type>                 GetAllTbData        -> file
//   exportdata-selected <file> <type>            GetSelectedTbData   -> file
//   exportdata-ids <file> <type> <ids>           GetRecordDataByIDs  -> file
//   exportdata-fieldlist <file> <type> [ignore]  GetFieldList2       -> file
//   exportdata-fields <file> <type> <ids> <fields...>  GetDataForFields -> file
//   exportdata-idfield <type>                    GetIDFieldName      -> "idfield <name>"
//   exportdata-customlist <fieldtype> <type>     GetCustomIDFieldList -> "customlist <a,b>"
//   exportdata-customcreate <fieldtype> <type> <name>  CreateNewCustomIDField -> "customcreate
//   <message>" exportdata-customrelation <file> <type> <name>     GetCustomIDToIDRelation -> file
//   exportdata-customset <type> <id> <field> int|text|null|double <value>
//                                                SetCustomIDValue    -> "customset <message>"
//   exportdata-languages <file>                  GetLanguageList     -> file
//   exportdata-language                          GetCurrentLanguageID -> "language <id>"
//   exportdata-categories <file> <language>      GetCategoryTreeList -> file
//   exportdata-container                         GetDataContainer    -> "container <address>"
// A text result written to a file appends "<verb> ok".

template <class I> TComPtr<I> Created(const TGUID& AClsid)
{
    TComPtr<I> object;
    if (Host())
        Host()->CreateInstance(AClsid, I::kIid, reinterpret_cast<void**>(object.Put()));
    return object;
}

void WriteFile(const std::string& AFile, const std::u16string& AText)
{
    std::ofstream out(AFile, std::ios::binary | std::ios::trunc);
    out << Utf16ToUtf8(AText);
}

std::string Rest(std::istringstream& AWords)
{
    std::string rest;
    std::getline(AWords >> std::ws, rest);
    return rest;
}

// One line of the export-data verbs; false when the verb is none of them.
bool RunExportDataLine(const std::string& AVerb, std::istringstream& AWords)
{
    if (AVerb.rfind("exportdata-", 0) != 0)
        return false;
    const std::string verb = AVerb.substr(11);
    const auto toFile = [&](IUnknown* AObject, HRESULT AStatus, const std::string& AFile,
                            const TBstr& AText) {
        if (Check(AObject, AStatus)) {
            WriteFile(AFile, AText.Str());
            Output(AVerb + " ok");
        }
    };
    if (verb == "all" || verb == "selected" || verb == "ids" || verb == "fieldlist"
        || verb == "fields" || verb == "idfield") {
        TComPtr<ITillbayExportData2> data = Created<ITillbayExportData2>(
            verb == "all" ? CLSID_TillbayExportData : CLSID_TillbayExportData2);
        if (!data) {
            Output("error no export data object");
            return true;
        }
        std::string file;
        if (verb != "idfield")
            AWords >> file;
        int type = 0;
        AWords >> type;
        const TillbayDataType dataType = TillbayDataType(type);
        TBstr result;
        if (verb == "all") {
            toFile(data.Get(), data->GetAllTbData(dataType, result.Put()), file, result);
        } else if (verb == "selected") {
            toFile(data.Get(), data->GetSelectedTbData(dataType, result.Put()), file, result);
        } else if (verb == "ids") {
            const TBstr ids(Utf8ToUtf16(Rest(AWords)));
            toFile(data.Get(), data->GetRecordDataByIDs(dataType, ids.Get(), result.Put()), file,
                result);
        } else if (verb == "fieldlist") {
            const TBstr ignore(Utf8ToUtf16(Rest(AWords)));
            toFile(data.Get(), data->GetFieldList2(dataType, ignore.Get(), result.Put()), file,
                result);
        } else if (verb == "fields") {
            std::string ids;
            AWords >> ids;
            const TBstr idText(Utf8ToUtf16(ids));
            const TBstr fields(Utf8ToUtf16(Rest(AWords)));
            toFile(data.Get(),
                data->GetDataForFields(dataType, fields.Get(), idText.Get(), result.Put()), file,
                result);
        } else if (Check(data.Get(), data->GetIDFieldName(dataType, result.Put()))) {
            Output("idfield " + Utf16ToUtf8(result.Str()));
        }
        return true;
    }
    if (verb.rfind("custom", 0) == 0) {
        TComPtr<ITillbayCustomID> custom = Created<ITillbayCustomID>(CLSID_TillbayCustomID);
        if (!custom) {
            Output("error no custom id object");
            return true;
        }
        TBstr result;
        if (verb == "customlist") {
            int fieldType = 0;
            int type = 0;
            AWords >> fieldType >> type;
            if (Check(custom.Get(),
                    custom->GetCustomIDFieldList(
                        E_Tb_CustomIDFieldType(fieldType), TillbayDataType(type), result.Put()))) {
                std::string names = Utf16ToUtf8(result.Str());
                for (size_t at = names.find("\r\n"); at != std::string::npos;
                     at = names.find("\r\n", at))
                    names.replace(at, 2, ",");
                Output("customlist " + names);
            }
        } else if (verb == "customcreate") {
            int fieldType = 0;
            int type = 0;
            AWords >> fieldType >> type;
            const TBstr name(Utf8ToUtf16(Rest(AWords)));
            if (Check(custom.Get(),
                    custom->CreateNewCustomIDField(name.Get(), E_Tb_CustomIDFieldType(fieldType),
                        TillbayDataType(type), result.Put())))
                Output("customcreate " + Utf16ToUtf8(result.Str()));
        } else if (verb == "customrelation") {
            std::string file;
            int type = 0;
            AWords >> file >> type;
            const TBstr name(Utf8ToUtf16(Rest(AWords)));
            toFile(custom.Get(),
                custom->GetCustomIDToIDRelation(name.Get(), TillbayDataType(type), result.Put()),
                file, result);
        } else if (verb == "customset") {
            int type = 0;
            std::string id;
            std::string field;
            std::string kind;
            AWords >> type >> id >> field >> kind;
            const std::string value = Rest(AWords);
            VARIANT variant;
            if (kind == "int") {
                variant.vt = VT_I4;
                variant.lVal = std::atoi(value.c_str());
            } else if (kind == "text") {
                variant.vt = VT_BSTR;
                variant.bstrVal = SysAllocString(Utf8ToUtf16(value));
            } else if (kind == "double") {
                variant.vt = VT_R8;
                variant.dblVal = std::atof(value.c_str());
            } else {
                variant.vt = VT_NULL;
            }
            const TBstr idText(Utf8ToUtf16(id));
            const TBstr fieldText(Utf8ToUtf16(field));
            if (Check(custom.Get(),
                    custom->SetCustomIDValue(TillbayDataType(type), idText.Get(), fieldText.Get(),
                        variant, result.Put())))
                Output("customset " + Utf16ToUtf8(result.Str()));
            VariantClear(&variant);
        }
        return true;
    }
    if (verb == "languages" || verb == "language") {
        TComPtr<ITillbayLanguageList> languages =
            Created<ITillbayLanguageList>(CLSID_TillbayLanguageList);
        TBstr result;
        if (!languages) {
            Output("error no language object");
        } else if (verb == "languages") {
            std::string file;
            AWords >> file;
            toFile(languages.Get(), languages->GetLanguageList(result.Put()), file, result);
        } else if (Check(languages.Get(), languages->GetCurrentLanguageID(result.Put()))) {
            Output("language " + Utf16ToUtf8(result.Str()));
        }
        return true;
    }
    if (verb == "categories") {
        TComPtr<ITillbayCategoryTreeList> tree =
            Created<ITillbayCategoryTreeList>(CLSID_TillbayCategoryTreeList);
        std::string file;
        AWords >> file;
        const TBstr language(Utf8ToUtf16(Rest(AWords)));
        TBstr result;
        if (!tree)
            Output("error no category tree object");
        else
            toFile(
                tree.Get(), tree->GetCategoryTreeList(language.Get(), result.Put()), file, result);
        return true;
    }
    if (verb == "container") {
        TComPtr<ITillbayGetDataContainer> container =
            Created<ITillbayGetDataContainer>(CLSID_TillbayGetDataContainer);
        int64_t address = 0;
        if (!container)
            Output("error no data container object");
        else if (Check(container.Get(), container->GetDataContainer(&address)))
            Output("container " + std::to_string(address));
        return true;
    }
    Output("error unknown verb " + AVerb);
    return true;
}

void RunScript()
{
    std::ifstream script(Env("TB_TESTADDON_SCRIPT"));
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
        if (RunExportDataLine(verb, words))
            continue;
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
        RunScript();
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
