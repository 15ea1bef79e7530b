// The program's test add-on, built against the public add-on headers alone
// (as a vendor's add-on is): one command, one scheduler task with two
// configurations, one toolbar command for the customers window registered
// while it initialises, an icon through GetPluginIcon. Every initialisation
// appends "init" to the file named by TB_TESTADDON_COUNTER.
//
// The command (and the task, when TB_TESTADDON_TASK_RUNS_SCRIPT is "1") runs
// the lines of the file named by TB_TESTADDON_SCRIPT against the host's
// support object and appends what it saw to TB_TESTADDON_OUT:
//   log <text>                          AddLogStr
//   sql <statement>                     ExecCustomSQL      -> "rows <n>"
//   update <type> <id> <field> <value>  UpdateStoreData    -> "updated"
//   key                                 GetStoreConnectionKey -> "key <md5>"
//   setting <name>                      ManagerSettings_S  -> "setting <value>"
//   put <name> <value>                  ManagerSettings_S  -> "put"
//   create <clsid>                      CreateInstance     -> "create <status>"
//   message <text>                      ShowStdMessage_1
// and the verbs of the e-mail manager and the web browser (RunMailVerb).
// Product insert/update and the product feed (one object of each class per
// run of the script; fields of a record are "name=value" parts separated by
// tabs, the names those of RTillbayProductsFieldsData, "xml" the further
// fields):
//   update-product <fields>             InsertUpdateProduct (TillbayDataUpdate) or, with
//                                       "xml", InsertUpdateProduct2 (TillbayDataUpdate2)
//                                       -> "product <ProductID> <Status> <ProductCode>"
//   update-feed <file> <fields> <stock> <positive> <ids>
//                                       GetProductsData, the packet into <file> -> "feed"
//                                       (the flags 0 or 1; "-" for no ids)
//   update-idfield                      GetProductsIDFieldName -> "idfield <name>"
//   update-macros                       GetAdditionalMacroList -> "macros <text, CR LF as |>"
//   update-connection                   GetCurrentConnectionName -> "connection <name>"
//   update-categories <file> <ids>      GetProdToCatIDRelations, the packet into <file>
//   update-selected                     GetSelectedProductsIDList -> "selected <ids>"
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
#include <vector>

#ifndef TB_TESTADDON_VARIANT
// With no definition from the build the value is 0, which matches none of the tests for 1 to 4
// further down: the contract version is left as it is, the initializer is exported, and it neither
// crashes nor waits.
#define TB_TESTADDON_VARIANT 0
#endif

namespace tb::testaddon {

using namespace tb::addon;

// The adjacent literals are joined by the compiler into one long text, so the pieces must stay in
// this order with no comma between them. GetPluginIcon hands out this same text, and
// InitializePluginWS converts it to UTF-16 for the toolbar button, so a change here shows in both
// places.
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

// std::getenv returns null for an unset variable, and a std::string must not be built from null,
// so that case becomes an empty text. Callers therefore can't tell an unset variable from an empty
// one, and they treat both as "switched off".
std::string Env(const char* AName)
{
    const char* value = std::getenv(AName);
    return value ? value : "";
}

// The file is opened and closed again within each call, so a line is already on disk when the next
// statement of the caller runs. The "init" line of a variant that crashes or hangs right
// afterwards depends on this. Append mode lets lines from several loads or runs gather in one
// file.
void AppendLine(const std::string& AFile, const std::string& ALine)
{
    // An unset variable arrives here as an empty name, so the add-on also runs without any of its
    // output files configured and simply records nothing.
    if (AFile.empty())
        return;
    std::ofstream out(AFile, std::ios::app);
    out << ALine << '\n';
}

// The variable is looked up at each call and not remembered. ALine is expected as UTF-8, which is
// why callers pass host strings through Utf16ToUtf8 first.
void Output(const std::string& ALine)
{
    AppendLine(Env("TB_TESTADDON_OUT"), ALine);
}

// The one host pointer shared by the whole add-on. InitializePluginWS fills it and FinalizePlugin
// empties it; it is returned by reference so that both can do so. CreateServed, Created and
// RunCatalogVerb call through it without a test. They are reached only from RunScript, which goes
// on only after Support() has delivered an object, and that needs a host.
TComPtr<ITbPluginHost>& Host()
{
    static TComPtr<ITbPluginHost> host;
    return host;
}

// The status of CreateInstance is dropped here: an empty pointer is the only sign of failure,
// whether there is no host or the host gave no object. Both callers test for it. RunScript writes
// an error line and stops, while InitializePluginWS just leaves out the toolbar button.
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
    // AObject is used only on this path, to fetch the description of the error, so callers must
    // pass the object on which the failed call was made. For a failed CreateInstance in
    // RunCatalogVerb that is the host itself.
    Output("error " + Utf16ToUtf8(ErrorDescriptionOf(AObject)));
    return false;
}

// Parses "8-4-4-4-12" hexadecimal digits.
TGUID ParseGuid(const std::string& AText)
{
    // The 32 digits and 4 hyphens make 36 characters, and the 37th element is the terminating
    // zero. Because the array starts zeroed, a shorter text is still terminated; a longer one is
    // cut after 36 characters.
    char text[37] = {};
    for (size_t i = 0; i < 36 && i < AText.size(); ++i)
        text[i] = AText[i];
    return MakeGuid(text);
}

// ---- The e-mail manager and the web browser ----------------------------------------------
// Fields are separated by tabs; "\r", "\n", "\t" and "\\" in a field stand
// for those characters.
//   mail-check                          IsSettingsCorrect -> "mail-check <0|1> <message>"
//   mail-settings                       ShowSettings      -> "mail-settings shown"
//   mail-send <plain 0|1> TAB <to> TAB <subject> TAB <body> [TAB <file>]...
//                                       SendEmail  -> "mail-sent <status> <id> <message>"
//   mail-status <id>                    GetEmailStatus    -> "mail-status <nil|object>"
//   mail-oauth <caption> TAB <url>      ShowOAuthLogin: the events close on the first
//                                       address other than <url>; each address they see
//                                       -> "mail-redirect <address>", then "mail-oauth done"
//   mail-html <text> [TAB <macro>]...   RunHtmlEditor (no list without macros)
//                                       -> "mail-html <0|1> <text>"

std::string Unescaped(const std::string& AText)
{
    // Works in one pass from left to right, so a character produced by an escape is never looked
    // at again. A doubled backslash followed by "n" therefore yields one backslash and the letter
    // n, not a line break.
    std::string result;
    for (size_t i = 0; i < AText.size(); ++i) {
        // A backslash that ends the text has nothing to escape and is copied as it stands. Without
        // the second test the read of the next character below would go past the last one.
        if (AText[i] != '\\' || i + 1 == AText.size()) {
            result += AText[i];
            continue;
        }
        // Advancing i here consumes the escaped character together with its backslash. Any
        // character other than r, n and t stands for itself, which covers the doubled backslash
        // and also turns "\q" into "q".
        const char next = AText[++i];
        result += next == 'r' ? '\r' : next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return result;
}

// The text is split at real tabs first and each piece is unescaped afterwards, so a written "\t"
// puts a tab inside a field without dividing it. Two tabs in a row give an empty field between
// them, but std::getline gives no field for an empty text or after a final tab: "a", tab, tab, "b"
// makes three fields, and "a", tab makes one.
std::vector<std::string> Fields(const std::string& AText)
{
    std::vector<std::string> fields;
    std::string field;
    std::istringstream in(AText);
    while (std::getline(in, field, '\t'))
        fields.push_back(Unescaped(field));
    return fields;
}

// A value that holds text only. get_ValueType says so by answering TbDT_String, and the accessors
// for the other types answer E_NOTIMPL without touching their arguments. TTestList wraps each
// macro or attachment text in one of these.
class TTestValue : public TTbInterfacedObject<ITb_Value> {
public:
    explicit TTestValue(std::u16string AText) : FText(std::move(AText)) { }
    // The text "<unreadable>" fails to be read.
    HRESULT get_AsString(BSTR* Value) override
    {
        // The refusal is thrown inside the lambda given to Guard, whose result is the HRESULT the
        // caller sees. This gives a way to try out how the other side copes with a list item that
        // fails when read: a script only has to name "<unreadable>" as an attachment or macro.
        return Guard([&] {
            if (FText == u"<unreadable>")
                throw EAddonCallFailed(std::string("This value cannot be read"));
            Out(Value, FText);
        });
    }
    HRESULT put_AsString(BSTR AsString) override
    {
        // Copies the characters into FText, so the value doesn't depend on the caller's string
        // after the call.
        FText = std::u16string(BstrView(AsString));
        return S_OK;
    }
    HRESULT get_AsInteger(int32_t*) override { return E_NOTIMPL; }
    HRESULT put_AsInteger(int32_t) override { return E_NOTIMPL; }
    HRESULT get_AsInt64(int64_t*) override { return E_NOTIMPL; }
    HRESULT put_AsInt64(int64_t) override { return E_NOTIMPL; }
    HRESULT get_AsFloat(double*) override { return E_NOTIMPL; }
    HRESULT put_AsFloat(double) override { return E_NOTIMPL; }
    HRESULT get_AsDateTime(DATE*) override { return E_NOTIMPL; }
    HRESULT put_AsDateTime(DATE) override { return E_NOTIMPL; }
    HRESULT get_AsBoolean(VARIANT_BOOL*) override { return E_NOTIMPL; }
    HRESULT put_AsBoolean(VARIANT_BOOL) override { return E_NOTIMPL; }
    HRESULT get_AsVariant(VARIANT*) override { return E_NOTIMPL; }
    HRESULT put_AsVariant(VARIANT) override { return E_NOTIMPL; }
    HRESULT get_ValueType(E_Tb_DataType* Value) override
    {
        // This method writes through the pointer itself and not through Out or Guard, so it does
        // its own null test before the assignment.
        if (!Value)
            return E_POINTER;
        *Value = TbDT_String;
        return S_OK;
    }

private:
    std::u16string FText;
};

// The list passed to the host for attachments and for editor macros. It is filled from UTF-8 texts
// when constructed and can grow through AddItem. Items are held as ITb_Value, so a list may mix
// TTestValue objects with values made elsewhere.
class TTestList : public TTbInterfacedObject<ITb_List> {
public:
    explicit TTestList(const std::vector<std::string>& ATexts)
    {
        for (const std::string& text : ATexts)
            FItems.emplace_back(new TTestValue(Utf8ToUtf16(text)));
    }
    HRESULT get_Count(int32_t* Value) override
    {
        return Guard([&] { Out(Value, int32_t(FItems.size())); });
    }
    HRESULT get_Item(int32_t AIndex, ITb_Value** Result) override
    {
        return Guard([&] {
            // Valid indexes run from 0 to the count minus 1: with three items, 2 is the last and 3
            // is refused. The pointer is tested in the same condition, so nothing is written
            // through Result unless both are in order.
            if (!Result || AIndex < 0 || size_t(AIndex) >= FItems.size())
                throw EAddonCallFailed(std::string("List index out of bounds"));
            *Result = TComPtr<ITb_Value>(FItems[size_t(AIndex)]).Detach();
        });
    }
    HRESULT AddItem(ITb_Value* AItem) override
    {
        FItems.emplace_back(AItem);
        return S_OK;
    }

private:
    std::vector<TComPtr<ITb_Value>> FItems;
};

// The request that "mail-send" hands to SendEmail. RunMailVerb sets the public fields directly
// before the call, and the getters then serve them to the e-mail manager; the setters let the
// receiver change the request as well.
class TTestEmailRequest : public TTbInterfacedObject<ITb_SendEmailRequest> {
public:
    HRESULT get_SendTo(BSTR* Value) override
    {
        return Guard([&] { Out(Value, FSendTo); });
    }
    HRESULT put_SendTo(BSTR SendTo) override
    {
        FSendTo = std::u16string(BstrView(SendTo));
        return S_OK;
    }
    HRESULT get_Subject(BSTR* Value) override
    {
        return Guard([&] { Out(Value, FSubject); });
    }
    HRESULT put_Subject(BSTR Subject) override
    {
        FSubject = std::u16string(BstrView(Subject));
        return S_OK;
    }
    HRESULT get_Body(BSTR* Value) override
    {
        return Guard([&] { Out(Value, FBody); });
    }
    HRESULT put_Body(BSTR Body) override
    {
        FBody = std::u16string(BstrView(Body));
        return S_OK;
    }
    HRESULT get_Attachments(ITb_List** Value) override
    {
        // FAttachments stays empty when the script names no file, and the call then succeeds with
        // a null list. A temporary smart pointer is detached into the out parameter, so
        // FAttachments keeps its own pointer to the list.
        return Guard([&] {
            if (!Value)
                throw EAddonCallFailed(std::string("Invalid pointer"));
            *Value = TComPtr<ITb_List>(FAttachments.Get()).Detach();
        });
    }
    HRESULT get_IsPlainText(VARIANT_BOOL* Value) override
    {
        // Comparing with VARIANT_FALSE turns any non-zero value given to put_IsPlainText into a
        // plain true before it is handed out.
        return Guard([&] { Out(Value, FIsPlainText != VARIANT_FALSE); });
    }
    HRESULT put_IsPlainText(VARIANT_BOOL IsPlainText) override
    {
        FIsPlainText = IsPlainText;
        return S_OK;
    }

    std::u16string FSendTo;
    std::u16string FSubject;
    std::u16string FBody;
    VARIANT_BOOL FIsPlainText = VARIANT_TRUE;
    TComPtr<ITb_List> FAttachments;
};

// Closes the window on the first address other than the one it was opened at.
class TTestOAuthEvents : public TTbInterfacedObject<ITb_OAuthLoginEvents> {
public:
    // AStart must be the same text that is passed to ShowOAuthLogin, because the later comparison
    // is an exact one: an address that differs only by a final slash already counts as another
    // address.
    explicit TTestOAuthEvents(std::u16string AStart) : FStart(std::move(AStart)) { }
    HRESULT OnAfterRedirect(BSTR AURL, VARIANT_BOOL* ADoCloseWebView) override
    {
        return Guard([&] {
            const std::u16string url(BstrView(AURL));
            // Written before the decision to close, so the address that ends the login is recorded
            // too. Opened at A and then sent on to B, the output holds a line for A and a line for
            // B, and only the second closes the window.
            Output("mail-redirect " + Utf16ToUtf8(url));
            // For the starting address the flag is left as the caller set it; it is never set to
            // false here.
            if (ADoCloseWebView && url != FStart)
                *ADoCloseWebView = VARIANT_TRUE;
        });
    }

private:
    std::u16string FStart;
};

// Gives the object, or an empty pointer after writing the failed status to the output, so callers
// just return when it is empty. Unlike Created it goes by the status alone, and unlike
// CreatedQuietly it needs the host to be set.
template <class I> TComPtr<I> CreateServed(const TGUID& AClsid)
{
    TComPtr<I> object;
    const HRESULT status =
        Host()->CreateInstance(AClsid, I::kIid, reinterpret_cast<void**>(object.Put()));
    if (Failed(status)) {
        // Eight digits and the terminator fit easily in 16 characters. The cast to unsigned
        // matters because a failed HRESULT is negative: E_FAIL is printed as 80004005.
        char hex[16];
        std::snprintf(hex, sizeof(hex), "%08X", unsigned(status));
        Output(std::string("error create ") + hex);
    }
    return object;
}

// Splits the whole argument into unescaped fields, then creates either the e-mail manager or the
// web browser, depending on the verb. The object lives for this one line of the script only; the
// next mail verb creates a new one.
void RunMailVerb(const std::string& AVerb, const std::string& ARest)
{
    const std::vector<std::string> fields = Fields(ARest);
    // Reads a field that may be absent. A script line with fewer fields than the verb knows gives
    // empty texts instead of an index past the end of the vector.
    auto field = [&fields](size_t AIndex) {
        return AIndex < fields.size() ? fields[AIndex] : std::string();
    };
    if (AVerb == "mail-check" || AVerb == "mail-settings" || AVerb == "mail-send"
        || AVerb == "mail-status") {
        TComPtr<ITb_EmailManager> mail = CreateServed<ITb_EmailManager>(CLSID_Tb_EmailManager);
        if (!mail)
            return;
        if (AVerb == "mail-check") {
            TBstr message;
            VARIANT_BOOL correct = VARIANT_FALSE;
            if (Check(mail.Get(), mail->IsSettingsCorrect(message.Put(), &correct)))
                Output(std::string("mail-check ") + (correct ? "1 " : "0 ")
                    + Utf16ToUtf8(message.Str()));
        } else if (AVerb == "mail-settings") {
            if (Check(mail.Get(), mail->ShowSettings()))
                Output("mail-settings shown");
        } else if (AVerb == "mail-send") {
            TComPtr<TTestEmailRequest> request(new TTestEmailRequest);
            // Only a field that is exactly "0" asks for a formatted body. Any other text, and a
            // missing field, means plain text, which agrees with the default of the request.
            request->FIsPlainText = field(0) == "0" ? VARIANT_FALSE : VARIANT_TRUE;
            request->FSendTo = Utf8ToUtf16(field(1));
            request->FSubject = Utf8ToUtf16(field(2));
            request->FBody = Utf8ToUtf16(field(3));
            // Fields 0 to 3 are the flag, recipient, subject and body, and everything from the
            // fifth on is a file. Six fields therefore give two attachments, the fields with index
            // 4 and 5. With four or fewer, no list object is made and the host sees null, not an
            // empty list.
            if (fields.size() > 4)
                request->FAttachments = TComPtr<ITb_List>(
                    new TTestList(std::vector<std::string>(fields.begin() + 4, fields.end())));
            TComPtr<ITb_SendEmailResponse> response;
            if (!Check(mail.Get(), mail->SendEmail(request.Get(), response.Put())))
                return;
            // A call can succeed and still return no response object. That outcome gets its own
            // line, and leaving here keeps the getters below from being called on null.
            if (!response) {
                Output("mail-sent nil");
                return;
            }
            // The statuses of the three getters are not looked at, so these starting values are
            // what gets written when a getter leaves its argument alone; an id of -1 shows such a
            // case.
            E_Tb_EmailStatus status = TbES_Delayed;
            int32_t id = -1;
            TBstr message;
            response->get_Status(&status);
            response->get_ID(&id);
            response->get_Message(message.Put());
            Output("mail-sent " + std::to_string(int(status)) + " " + std::to_string(id) + " "
                + Utf16ToUtf8(message.Str()));
        } else {
            // Here a missing response is a normal answer and is written as "nil". std::atoi turns
            // a text that isn't a number into 0, so the id asked for is then 0.
            TComPtr<ITb_SendEmailResponse> response;
            if (Check(
                    mail.Get(), mail->GetEmailStatus(std::atoi(field(0).c_str()), response.Put())))
                Output(std::string("mail-status ") + (response ? "object" : "nil"));
        }
        return;
    }
    TComPtr<ITb_WebBrowser> browser = CreateServed<ITb_WebBrowser>(CLSID_Tb_WebBrowser);
    if (!browser)
        return;
    if (AVerb == "mail-oauth") {
        const TBstr caption(Utf8ToUtf16(field(0)));
        const TBstr url(Utf8ToUtf16(field(1)));
        // The events object gets the address from the same field as the url above, so the first
        // navigation to it is recognised and doesn't close the window.
        TComPtr<ITb_OAuthLoginEvents> events(new TTestOAuthEvents(Utf8ToUtf16(field(1))));
        if (Check(browser.Get(), browser->ShowOAuthLogin(caption.Get(), url.Get(), events.Get())))
            Output("mail-oauth done");
    } else if (AVerb == "mail-html") {
        TComPtr<ITb_List> macros;
        // Field 0 is the text to edit and the rest are macros. When there are none the pointer
        // stays empty, so RunHtmlEditor receives null and not an empty list.
        if (fields.size() > 1)
            macros = TComPtr<ITb_List>(
                new TTestList(std::vector<std::string>(fields.begin() + 1, fields.end())));
        VARIANT_BOOL saved = VARIANT_FALSE;
        // In and out: the editor may free it and hand back another string.
        BSTR text = SysAllocString(Utf8ToUtf16(field(0)));
        if (Check(browser.Get(), browser->RunHtmlEditor(&text, macros.Get(), &saved)))
            Output(std::string("mail-html ") + (saved ? "1 " : "0 ")
                + Utf16ToUtf8(std::u16string(BstrView(text))));
        // Frees whatever string the variable holds after the call, which may not be the one
        // allocated above. It runs after a failed call as well, and it must come after the text
        // has been copied into the output line.
        SysFreeString(text);
    }
}

// The objects of product insert/update and of the feed, made on first use
// in a run of the script.
struct TUpdateObjects {
    // Update serves "update-product" without an "xml" part, Update2 the same verb with one, and
    // Feed the other verbs of the group. RunScript owns one set for the whole script, so whatever
    // these objects remember carries over from line to line. A pointer left empty by a failed
    // creation is tried again on the next line that needs it.
    TComPtr<ITillbayDataUpdate> Update;
    TComPtr<ITillbayDataUpdate2> Update2;
    TComPtr<ITillbayPluginsEbay> Feed;
};

template <class I> TComPtr<I> Created(const TGUID& AClsid)
{
    TComPtr<I> made;
    const HRESULT status =
        Host()->CreateInstance(AClsid, I::kIid, reinterpret_cast<void**>(made.Put()));
    // A successful status with no object counts as a failure too. It is then written with the
    // status as it came, so S_OK appears as "error create 00000000".
    if (Failed(status) || !made) {
        char hex[16];
        std::snprintf(hex, sizeof(hex), "%08X", unsigned(status));
        Output(std::string("error create ") + hex);
    }
    return made;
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

template <class I> TComPtr<I> CreatedQuietly(const TGUID& AClsid)
{
    // Writes nothing itself on failure. RunExportDataLine tests the pointer and writes a message
    // that names the kind of object, so a line here would report the same failure twice. An absent
    // host also gives an empty pointer.
    TComPtr<I> object;
    if (Host())
        Host()->CreateInstance(AClsid, I::kIid, reinterpret_cast<void**>(object.Put()));
    return object;
}

// Binary mode writes the text byte for byte as UTF-8; text mode on Windows would turn each LF into
// CR LF and so alter packets that already contain CR LF. Whatever the file held before is
// replaced.
void WriteFile(const std::string& AFile, const std::u16string& AText)
{
    std::ofstream out(AFile, std::ios::binary | std::ios::trunc);
    out << Utf16ToUtf8(AText);
}

// The verbs of product insert/update and of the feed; false for another verb.
bool RunUpdateVerb(TUpdateObjects& AObjects, const std::string& AVerb, const std::string& ARest)
{
    // rfind with start position 0 can only match at the very beginning, which makes it a prefix
    // test. From here on every path returns true, errors included: the result means "this verb was
    // dealt with", not "it succeeded", and RunScript uses it to stop looking for another handler.
    if (AVerb.rfind("update-", 0) != 0)
        return false;
    if (AVerb == "update-product") {
        // The index of a value here is the position of its name in the names array, and the code
        // below reads the values by number. A new name must be added at the end, and the 11 here
        // and in the loop raised with it.
        std::string fields[11];
        std::string xml;
        bool hasXml = false;
        static const char* const names[] = {"ProductCode", "ProductName", "Active", "Price",
            "Quantity", "Category", "Manufacturer", "UpdateType", "Description", "FullDescription",
            "UpdateEmptyFields"};
        std::istringstream parts(ARest);
        std::string part;
        while (std::getline(parts, part, '\t')) {
            // Only the first equals sign divides name from value, so a value may contain more of
            // them. "Price=12.5" gives the name "Price" and the value "12.5". A part without the
            // sign is skipped, and so is an unknown name. Values are taken literally, without the
            // escapes of the mail verbs.
            const size_t at = part.find('=');
            if (at == std::string::npos)
                continue;
            const std::string name = part.substr(0, at);
            const std::string value = part.substr(at + 1);
            if (name == "xml") {
                xml = value;
                // Kept apart from the text itself, so that "xml=" with nothing after it still
                // selects InsertUpdateProduct2.
                hasXml = true;
            }
            for (int i = 0; i < 11; ++i)
                if (name == names[i])
                    fields[i] = value;
        }
        // The record below holds bare pointers obtained with Get(), so these string objects have
        // to live until the update call has returned. Building them as temporaries inside the
        // assignments would leave the record pointing at freed strings.
        const TBstr code(Utf8ToUtf16(fields[0]));
        const TBstr name(Utf8ToUtf16(fields[1]));
        const TBstr category(Utf8ToUtf16(fields[5]));
        const TBstr manufacturer(Utf8ToUtf16(fields[6]));
        const TBstr description(Utf8ToUtf16(fields[8]));
        const TBstr full(Utf8ToUtf16(fields[9]));
        const TBstr additional(Utf8ToUtf16(xml));
        RTillbayProductsFieldsData record{};
        record.ProductCode = code.Get();
        record.ProductName = name.Get();
        record.Active = fields[2] == "1" ? VARIANT_TRUE : VARIANT_FALSE;
        // -1 marks a value the script didn't give and keeps it apart from a real zero:
        // "Quantity=0" sends 0, and no Quantity part sends -1. A text that is given must start
        // with a number, because std::stod and std::stoi throw on anything else.
        record.Price = fields[3].empty() ? -1 : std::stod(fields[3]);
        record.Quantity = fields[4].empty() ? -1 : std::stoi(fields[4]);
        record.Category = category.Get();
        record.Manufacturer = manufacturer.Get();
        record.UpdateType = E_Tb_UpdateMethod(fields[7].empty() ? 0 : std::stoi(fields[7]));
        record.Description = description.Get();
        record.FullDescription = full.Get();
        record.UpdateEmptyFields = fields[10] == "1" ? VARIANT_TRUE : VARIANT_FALSE;
        // Zeroed so that ProductCode and Message are null if the call fails before setting them;
        // both are freed below in every case, and SysFreeString accepts null.
        R_Tb_UpdateResult result{};
        HRESULT status = E_FAIL;
        // Remembers which of the two objects took the call, so that one Check after both branches
        // can ask the right one for its error description.
        IUnknown* object = nullptr;
        if (hasXml) {
            if (!AObjects.Update2)
                AObjects.Update2 = Created<ITillbayDataUpdate2>(CLSID_TillbayDataUpdate2);
            if (!AObjects.Update2)
                return true;
            object = AObjects.Update2.Get();
            status = AObjects.Update2->InsertUpdateProduct2(record, additional.Get(), &result);
        } else {
            if (!AObjects.Update)
                AObjects.Update = Created<ITillbayDataUpdate>(CLSID_TillbayDataUpdate);
            if (!AObjects.Update)
                return true;
            object = AObjects.Update.Get();
            status = AObjects.Update->InsertUpdateProduct(record, &result);
        }
        if (Check(object, status))
            Output("product " + std::to_string(result.ProductID) + " "
                + std::to_string(int(result.Status)) + " "
                + Utf16ToUtf8(BstrView(result.ProductCode)));
        // The strings in the result are released by this side, and only after the output line has
        // been built from ProductCode.
        SysFreeString(result.ProductCode);
        SysFreeString(result.Message);
        return true;
    }
    // Every remaining verb of the group works on the feed object, so it is obtained once here
    // before the verb is looked at. If that fails, Created has already written the error.
    if (!AObjects.Feed)
        AObjects.Feed = Created<ITillbayPluginsEbay>(CLSID_TillbayPluginsEbay);
    if (!AObjects.Feed)
        return true;
    ITillbayPluginsEbay* feed = AObjects.Feed.Get();
    std::istringstream words(ARest);
    TBstr text;
    if (AVerb == "update-feed") {
        std::string file;
        int onlyFields = 0;
        int inStock = 0;
        int positive = 0;
        std::string ids;
        // The arguments are single words parted by white space, so neither the file name nor the
        // id list may contain a space. "out.xml 0 1 0 5,7" sets only the stock flag and asks for
        // the ids "5,7". Words that are missing leave the flags 0 and the id list empty.
        words >> file >> onlyFields >> inStock >> positive >> ids;
        const TBstr idList(Utf8ToUtf16(ids == "-" ? std::string() : ids));
        // The language is always "1" for this verb; the script can't choose another.
        const TBstr language(u"1");
        if (Check(feed,
                feed->GetProductsData(onlyFields ? VARIANT_TRUE : VARIANT_FALSE, language.Get(),
                    idList.Get(), inStock ? VARIANT_TRUE : VARIANT_FALSE,
                    positive ? VARIANT_TRUE : VARIANT_FALSE, text.Put()))) {
            WriteFile(file, text.Str());
            Output("feed");
        }
    } else if (AVerb == "update-idfield") {
        if (Check(feed, feed->GetProductsIDFieldName(text.Put())))
            Output("idfield " + Utf16ToUtf8(text.Str()));
    } else if (AVerb == "update-macros") {
        if (Check(feed, feed->GetAdditionalMacroList(text.Put()))) {
            std::string macros = Utf16ToUtf8(text.Str());
            // The search goes on from the place just replaced, so the text is walked once. "a", CR
            // LF, CR LF, "b" becomes "a||b". This keeps the result on a single line of the output
            // file, where each line stands for one result.
            for (size_t at = macros.find("\r\n"); at != std::string::npos;
                 at = macros.find("\r\n", at))
                macros.replace(at, 2, "|");
            Output("macros " + macros);
        }
    } else if (AVerb == "update-connection") {
        if (Check(feed, feed->GetCurrentConnectionName(text.Put())))
            Output("connection " + Utf16ToUtf8(text.Str()));
    } else if (AVerb == "update-categories") {
        std::string file;
        std::string ids;
        // A missing id list is passed on as an empty text. The "-" of "update-feed" has no special
        // meaning here and would reach the host as it is.
        words >> file >> ids;
        const TBstr idList(Utf8ToUtf16(ids));
        if (Check(feed, feed->GetProdToCatIDRelations(idList.Get(), text.Put()))) {
            WriteFile(file, text.Str());
            Output("categories");
        }
    } else if (AVerb == "update-selected") {
        if (Check(feed, feed->GetSelectedProductsIDList(text.Put())))
            Output("selected " + Utf16ToUtf8(text.Str()));
    }
    return true;
}

// Takes everything left on the line, inner spaces included, after dropping the white space in
// front. When nothing is left the read fails and the result is an empty text, which is how
// optional last arguments such as the ignore list come out empty.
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
    // 11 is the length of "exportdata-", so "exportdata-ids" is compared below as "ids". AVerb is
    // kept whole for the output lines.
    const std::string verb = AVerb.substr(11);
    // AText is taken by reference on purpose. The call that fills the string is itself an argument
    // of toFile, and C++ doesn't fix the order in which arguments are evaluated; the reference is
    // read only in the body, when the call is certain to have finished. After a failure the file
    // is not touched.
    const auto toFile = [&](IUnknown* AObject, HRESULT AStatus, const std::string& AFile,
                            const TBstr& AText) {
        if (Check(AObject, AStatus)) {
            WriteFile(AFile, AText.Str());
            Output(AVerb + " ok");
        }
    };
    if (verb == "all" || verb == "selected" || verb == "ids" || verb == "fieldlist"
        || verb == "fields" || verb == "idfield") {
        // Only "all" asks for the class CLSID_TillbayExportData; the other verbs use
        // CLSID_TillbayExportData2. Both are requested through the same interface, so one pointer
        // serves all the branches.
        TComPtr<ITillbayExportData2> data = CreatedQuietly<ITillbayExportData2>(
            verb == "all" ? CLSID_TillbayExportData : CLSID_TillbayExportData2);
        if (!data) {
            Output("error no export data object");
            return true;
        }
        std::string file;
        // "idfield" writes its answer to the output and takes no file, so its first word is
        // already the type. Reading a file name here would swallow it.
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
            // The ids must be a single word because the field list takes the rest of the line. In
            // "exportdata-fields out.xml 2 5,7 Name Price" the ids are "5,7" and the fields "Name
            // Price". The script names the ids first, while GetDataForFields takes the fields
            // first.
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
        TComPtr<ITillbayCustomID> custom = CreatedQuietly<ITillbayCustomID>(CLSID_TillbayCustomID);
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
                // Joins the CR LF separated names with commas so that the list fits on one output
                // line; a CR LF at the end would leave a comma at the end.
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
            // Each branch sets vt and the one member that belongs to it, and the receiver may read
            // only that member. Any kind other than int, text and double, such as "null", gives
            // VT_NULL, and the value on the line is then ignored.
            VARIANT variant;
            if (kind == "int") {
                variant.vt = VT_I4;
                variant.lVal = std::atoi(value.c_str());
            } else if (kind == "text") {
                variant.vt = VT_BSTR;
                // The allocated string belongs to the variant, and the VariantClear below releases
                // it.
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
            // Must follow the call, which still reads the variant. It frees the string of the
            // "text" kind and has nothing to release for the numeric kinds and for null.
            VariantClear(&variant);
        }
        return true;
    }
    if (verb == "languages" || verb == "language") {
        TComPtr<ITillbayLanguageList> languages =
            CreatedQuietly<ITillbayLanguageList>(CLSID_TillbayLanguageList);
        TBstr result;
        // The two language verbs share the object and this test; the branches below differ only in
        // whether the answer goes to a file or straight to the output.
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
            CreatedQuietly<ITillbayCategoryTreeList>(CLSID_TillbayCategoryTreeList);
        std::string file;
        AWords >> file;
        // Taken from the rest of the line, so a line without a language passes an empty text to
        // the host.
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
            CreatedQuietly<ITillbayGetDataContainer>(CLSID_TillbayGetDataContainer);
        // The address is only printed, as a decimal number; nothing here reads the memory it
        // refers to.
        int64_t address = 0;
        if (!container)
            Output("error no data container object");
        else if (Check(container.Get(), container->GetDataContainer(&address)))
            Output("container " + std::to_string(address));
        return true;
    }
    // A mistyped verb of this group gets an error line and is still reported as dealt with, so
    // RunScript doesn't offer it to the other handlers.
    Output("error unknown verb " + AVerb);
    return true;
}

// Reads the bytes unchanged, and both callers then convert them as UTF-8. A file that can't be
// opened yields an empty text and no error line, so the verb goes on with an empty packet.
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
    // Handled ahead of the rest because it needs the scheduler support object, while all the other
    // catalogue verbs need the bridge created below.
    if (AVerb == "catalog-task") {
        TComPtr<ITillbaySchedulerSupport> scheduler;
        if (!Check(Host().Get(),
                Host()->CreateInstance(CLSID_TillbaySchedulerSupport,
                    ITillbaySchedulerSupport::kIid, reinterpret_cast<void**>(scheduler.Put()))))
            return true;
        // Only the first bar divides the two parts, and further bars stay in the configuration.
        // "testaddon.task|First config" gives the method "testaddon.task" and the configuration
        // "First config". Without a bar, substr takes the whole text as the method and the
        // configuration is empty.
        const size_t bar = ARest.find('|');
        const TBstr method(Utf8ToUtf16(ARest.substr(0, bar)));
        const TBstr config(Utf8ToUtf16(bar == std::string::npos ? "" : ARest.substr(bar + 1)));
        VARIANT_BOOL added = VARIANT_FALSE;
        if (Check(
                scheduler.Get(), scheduler->AddTaskToScheduler(method.Get(), config.Get(), &added)))
            Output(std::string("catalog-task ") + (added ? "1" : "0"));
        return true;
    }
    // A new bridge is created for each line and released on return, unlike the objects in
    // TUpdateObjects. Calls that belong together on one bridge therefore have to be made within a
    // single verb, as "catalog-features" does.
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
        // Looks for the two characters backslash and n and puts one line break in their place,
        // since a script line can't contain a real one. "ID\nName" becomes two lines. Other
        // escapes are not translated here.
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
        // The whole argument is the file name, so here it may contain spaces, whereas
        // "catalog-products" and "catalog-features" read theirs as one word.
        const TBstr packet(Utf8ToUtf16(ReadFile(ARest)));
        if (Check(b, b->SetICEcatProductsData(packet.Get())))
            Output("catalog-write");
    } else if (AVerb == "catalog-features") {
        int32_t product = 0;
        std::string file;
        parts >> product >> file;
        const TBstr features(Utf8ToUtf16(file == "-" ? std::string() : ReadFile(file)));
        R_Tb_UpdateResult result{};
        // The order is fixed by the evaluation of &&: the update is opened, the features are set,
        // the update is closed. The result line is written only when all three calls succeeded,
        // and otherwise Check has written the error of the step that failed.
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

// Runs the script line by line and offers each line to the handlers in turn. A failing line writes
// its error and the next line still runs, so one script can exercise several failures. Blank lines
// and verbs that no handler knows are passed over, and a script file that can't be opened simply
// has no lines. Without a support object nothing runs, not even the verbs that don't use it.
void RunScript(const std::string& AFile)
{
    std::ifstream script(AFile);
    TComPtr<ITillbaySupportUtils6> support = Support();
    if (!support) {
        Output("error no support object");
        return;
    }
    ITillbaySupportUtils6* s = support.Get();
    // Lives as long as the script run, which is what lets the update and feed objects be shared by
    // its lines; they are released when the function returns.
    TUpdateObjects updateObjects;
    std::string line;
    while (std::getline(script, line)) {
        std::istringstream words(line);
        std::string verb;
        words >> verb;
        // Has to come before the rest of the line is read, because this handler takes its words
        // from the stream itself, just behind the verb. For a verb of another group it returns
        // without reading, so the stream is still whole for the lines below.
        if (RunExportDataLine(verb, words))
            continue;
        std::string rest;
        std::getline(words >> std::ws, rest);
        const TBstr arg(Utf8ToUtf16(rest));
        // The empty body is intended: the call in the condition does the work, and a true result
        // ends the chain for this line.
        if (RunUpdateVerb(updateObjects, verb, rest)) {
        } else if (verb == "log") {
            const TBstr method(u"CommandExecute");
            const TBstr plugin(u"Test Addon");
            Check(s, s->AddLogStr(arg.Get(), method.Get(), plugin.Get()));
        } else if (verb == "sql") {
            // Starts at -1 so that a successful call which sets no count can be told from one that
            // reports 0 rows.
            int32_t rows = -1;
            if (Check(s, s->ExecCustomSQL(arg.Get(), &rows)))
                Output("rows " + std::to_string(rows));
        } else if (verb == "update") {
            std::istringstream parts(rest);
            int type = 0;
            std::string id;
            std::string field;
            std::string value;
            // The first three arguments are single words and the value is the rest of the line.
            // "update 1 42 Name Blue mug" gives type 1, id "42", field "Name" and value "Blue
            // mug".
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
            // The name is one word here, because the value follows it. The "setting" verb passes
            // the whole rest of the line as the name.
            parts >> name;
            std::getline(parts >> std::ws, value);
            const TBstr nameText(Utf8ToUtf16(name));
            const TBstr valueText(Utf8ToUtf16(value));
            if (Check(s, s->put_ManagerSettings_S(nameText.Get(), valueText.Get())))
                Output("put");
        } else if (verb == "create") {
            // The status is written whether the creation worked or not, with 00000000 for S_OK, so
            // a script can also check that a class is refused. The object itself isn't used and is
            // released at the end of this branch.
            TComPtr<IUnknown> made;
            const HRESULT status = Host()->CreateInstance(
                ParseGuid(rest), IUnknown::kIid, reinterpret_cast<void**>(made.Put()));
            char hex[16];
            std::snprintf(hex, sizeof(hex), "%08X", unsigned(status));
            Output(std::string("create ") + hex);
        } else if (verb == "message") {
            Check(s, s->ShowStdMessage_1(arg.Get(), 0));
        } else if (verb.rfind("mail-", 0) == 0) {
            RunMailVerb(verb, rest);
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
        // Written before the script starts, so the output shows that the command was reached even
        // if the script then yields nothing.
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
        // The configurations are separated by CR LF. The third name must match the text compared
        // in DoExecuteTask, or the run meant to fail would succeed.
        return u"First config\r\nSecond config\r\nFailing config";
    }
    std::u16string Get_TaskID() override { return u"testaddon.task"; }
    // "Failing config" reports a failure, as does a run without a configuration.
    bool DoExecuteTask(const std::u16string& AConfig, std::u16string& ALog) override
    {
        // The configuration is recorded before any script runs, so its line stands ahead of the
        // script's results. TB_TESTADDON_TASK_SCRIPT takes precedence: when it is set, the flag
        // that reuses the command's script isn't looked at, so at most one script runs.
        Output("task " + Utf16ToUtf8(AConfig));
        // A scheduled run can call the host's objects as the command does.
        if (!Env("TB_TESTADDON_TASK_SCRIPT").empty())
            RunScript(Env("TB_TESTADDON_TASK_SCRIPT"));
        else if (Env("TB_TESTADDON_TASK_RUNS_SCRIPT") == "1")
            RunScript(Env("TB_TESTADDON_SCRIPT"));
        // Tested after the script, so a failing configuration still runs the script and only its
        // result differs.
        if (AConfig == u"Failing config") {
            ALog = u"failed " + AConfig;
            return false;
        }
        ALog = u"ran " + AConfig;
        // An empty configuration comes back with the log text "ran " and false; every other name
        // that gets this far succeeds.
        return !AConfig.empty();
    }
    bool DoCreateOrModifyConfiguration(std::u16string& AConfig) override
    {
        // Only an empty configuration is filled in, as when a new one is being made. An existing
        // one goes back unchanged, and both cases report true.
        if (AConfig.empty())
            AConfig = u"Third config";
        return true;
    }
};

class TTestAddon : public TTbPluginWithScheduler {
public:
    // The command and the task are registered by type in the constructor, so the object already
    // holds both when InitializePluginWS hands it to the host.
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
        // The same id is passed to AddButtonToFormToolBar2 in InitializePluginWS, and the two
        // texts must be kept equal.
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
    // Variant 2 adds one to the constant from the headers, so it differs from the contract it was
    // built against whatever that number becomes.
    return TB_TESTADDON_VARIANT == 2 ? addon::kTbPluginContractVersion + 1
                                     : addon::kTbPluginContractVersion;
}

#if TB_TESTADDON_VARIANT != 1
// Removed by the preprocessor in variant 1, so the library then has no such export at all; a test
// at run time couldn't achieve that. The other variants are decided inside the function.
TB_ADDON_EXPORT addon::HRESULT InitializePluginWS(
    addon::IPlugin** APlugin, addon::ITbPluginHost* AHost)
{
    using namespace testaddon;
    // Comes first so that the attempts of the crashing and the hanging variant are counted as
    // well.
    AppendLine(Env("TB_TESTADDON_COUNTER"), "init");
    if (TB_TESTADDON_VARIANT == 3) {
        // volatile makes the compiler carry out the write; an ordinary store through a known null
        // pointer could be optimised away, and the variant would not crash.
        volatile int* nowhere = nullptr;
        *nowhere = 1;
    }
    // In variant 4 the condition is constant and true, so the loop never ends; in the others it is
    // skipped at once. Sleeping keeps the blocked thread from using up a processor.
    while (TB_TESTADDON_VARIANT == 4)
        std::this_thread::sleep_for(std::chrono::seconds(1));
    // Must be done before Support() is called on the next line, since that function creates its
    // object through this pointer.
    Host() = addon::TComPtr<addon::ITbPluginHost>(AHost);
    // The button is optional: without a support object it is left out, the status of adding it
    // isn't examined, and the initialisation still succeeds and returns the add-on.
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

// Needs neither the host nor a prior initialisation, so it can be called at any time while the
// library is loaded. The result points at constant data inside the library: the caller must not
// free it and must copy it before unloading.
TB_ADDON_EXPORT const char* GetPluginIcon()
{
    return testaddon::kIcon;
}

// Lets go of the host pointer while the library is still loaded, instead of leaving that to the
// destruction of the static object. After this Support() and CreatedQuietly return empty pointers
// until the add-on is initialised again.
TB_ADDON_EXPORT void FinalizePlugin()
{
    testaddon::Host().Reset();
}

}  // namespace tb
