/*
 * Gives add-ons their host-side objects. A call to the host object's CreateInstance goes through
 * CreateAddonInstance, which looks the class identifier up in a table of factories and answers
 * with the interface asked for. The support object turns BSTR texts into QString and passes the
 * work to the settings, the main shop connection, the plugin manager or the registered window
 * side; its failures are thrown inside the lambda given to Guard, which supplies the HRESULT. The
 * window functions, the reconnect notifications and the class table live in function-local statics
 * without a lock. ClearReconnectNotifications has to run while the add-ons' libraries are still
 * loaded, because the entries hold references to objects of theirs.
 */
#include "plugins/PluginHost.h"

#include "app/DataRelatedMethods.h"
#include "db/ConnectionSetup.h"
#include "db/PluginsSupportUtils.h"
#include "db/TbConnection.h"
#include "foundation/IdList.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/NotifyEvent.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/TbEnvironment.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "model/ConnectionInfoBase.h"
#include "model/ShopText.h"
#include "plugins/TbPluginManager.h"
#include "plugins/served/ServedClasses.h"
#include "plugins/served/ServedShop.h"
#include "settings/ConfigItem.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QCryptographicHash>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include <map>

namespace tb {

using namespace addon;

namespace {

QString Text(BSTR AText)
{
    return FromBstr(AText);
}

std::u16string U16(const QString& AText)
{
    return AText.toStdU16String();
}

TTbConnection& RequireMainConnection()
{
    return ServedMainConnection();
}

// The table and key of a data type; false for another value.
bool StoreTableOf(TillbayDataType AType, QString& ATable, QString& AKey)
{
    // The names carry the prefix macro, so a caller must expand or strip it before use. On false
    // both outputs are left as they were.
    switch (AType) {
    case Tb_Products:
    case Tb_MapProducts:
        ATable = QStringLiteral("/*PREFIX*/product");
        AKey = QStringLiteral("product_id");
        return true;
    case Tb_Customers:
    case Tb_MapCustomers:
        ATable = QStringLiteral("/*PREFIX*/customer");
        AKey = QStringLiteral("customer_id");
        return true;
    // Order details resolve to the order table itself, so an update of type Tb_OrderDetails with
    // record 15 changes the row with order_id 15.
    case Tb_Orders:
    case Tb_OrderDetails:
        ATable = QStringLiteral("/*PREFIX*/order");
        AKey = QStringLiteral("order_id");
        return true;
    }
    return false;
}

// Backticks inside the name are doubled so that the name cannot end its own quoting: a`b becomes
// `a``b`. The quoting also matters for ordinary names, since with an empty prefix the order table
// is called order, a reserved word in MySQL.
QString QuotedName(const QString& AName)
{
    // QString::replace changes the string in place, hence the copy of the const argument.
    QString name = AName;
    return u'`' + name.replace(u'`', QStringLiteral("``")) + u'`';
}

// Created on first use with its functions empty. Calling an empty std::function throws, so every
// use below tests the member first.
TAddonWindowSide& WindowSide()
{
    static TAddonWindowSide side;
    return side;
}

// A query's value as a VARIANT (a text for what has no closer type).
VARIANT ToVariant(const QVariant& AValue)
{
    VARIANT result;
    // A query without a value and an SQL NULL both become VT_NULL; the add-on cannot tell one from
    // the other.
    if (!AValue.isValid() || AValue.isNull()) {
        result.vt = VT_NULL;
        return result;
    }
    switch (AValue.typeId()) {
    case QMetaType::Bool:
        // By COM convention true is -1 and not 1, so the value is mapped and not cast.
        result.vt = VT_BOOL;
        result.boolVal = AValue.toBool() ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
        result.vt = VT_I4;
        result.lVal = AValue.toInt();
        break;
    // 64-bit values keep their width: 3000000000, for instance, would not fit the 32-bit VT_I4
    // used above.
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
        result.vt = VT_I8;
        result.llVal = AValue.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        result.vt = VT_R8;
        result.dblVal = AValue.toDouble();
        break;
    // Dates, decimals held as text, byte arrays and the like go out as QVariant's own text form.
    // The string is newly allocated, and by the COM rules the receiver of the VARIANT frees it.
    default:
        result.vt = VT_BSTR;
        result.bstrVal = SysAllocString(AValue.toString().toStdU16String());
        break;
    }
    return result;
}

// The reconnect notifications of the add-ons, keyed by the full address of
// each add-on's event object (two add-ons never share a key).
struct TReconnectNotification {
    // Holding a reference keeps the object alive, so its address, the map key, cannot be taken by
    // another object while the entry exists.
    TComPtr<ITbNotifyEvent> Event;
    // Kept because RemoveReconnectNotification has to hand it back to the list in order to
    // unregister it.
    TNotifyEvent Handler;
};

std::map<const void*, TReconnectNotification>& ReconnectNotifications()
{
    static std::map<const void*, TReconnectNotification> notifications;
    return notifications;
}

// Null and duplicates are refused before anything is changed. The handler's lambda captures its
// own counted pointer, so the event object also lives as long as a copy of the handler does.
void AddReconnectNotification(ITbNotifyEvent* AEvent)
{
    if (!AEvent)
        throw EPluginError(QStringLiteral("Invalid pointer"));
    auto& notifications = ReconnectNotifications();
    const void* key = AEvent;
    if (notifications.count(key))
        throw EPluginError(QStringLiteral("Duplicates not allowed"));
    TComPtr<ITbNotifyEvent> event(AEvent);
    TReconnectNotification entry{event, TNotifyEvent::FromFunction(nullptr, [event](QObject*) {
                                     CheckAddonCall(event.Get(), event->Execute());
                                 })};
    // The list gets the handler before the entry is moved into the map, as the entry is no longer
    // usable afterwards. Without the common utilities the entry is still recorded, so a second
    // registration is refused all the same.
    if (const auto utils = CommonUtilsMethods())
        utils->AddAfterRestoreEventToList(entry.Handler);
    notifications.emplace(key, std::move(entry));
}

// An event that was never added, or was already removed, is ignored without an error, so an add-on
// may call this more than once.
void RemoveReconnectNotification(ITbNotifyEvent* AEvent)
{
    auto& notifications = ReconnectNotifications();
    const auto found = notifications.find(static_cast<const void*>(AEvent));
    if (found == notifications.end())
        return;
    // This must come before the erase, which destroys the handler that the iterator refers to.
    if (const auto utils = CommonUtilsMethods())
        utils->RemoveAfterRestoreEventFromList(found->second.Handler);
    notifications.erase(found);
}

// The support-utilities object: logging, settings, SQL on the shop, windows,
// and the toolbar and popup commands of the library that is loading.
class TTbSupportUtilsObject final : public TTbInterfacedObject<ITillbaySupportUtils6> {
public:
    HRESULT SuspendMainSqlMonitor(VARIANT_BOOL SuspendMonitor) override
    {
        return Guard([&] {
            TTbConnection& connection = RequireMainConnection();
            if (SuspendMonitor)
                connection.IncIgnoreSQLMonitor();
            else
                connection.DecIgnoreSQLMonitor();
        });
    }
    HRESULT AddLogStr(BSTR LogString, BSTR MethodName, BSTR PluginName) override
    {
        return Guard([&] {
            const QString plugin = Text(PluginName).trimmed();
            const QString method = Text(MethodName);
            // Builds the source label of the log entry. Plugin Feed with method Run gives: Plugin
            // "Feed" : Run. A blank method leaves only the plugin part, and a blank plugin leaves
            // only the method.
            QString text = method;
            if (!plugin.isEmpty()) {
                text = QStringLiteral("Plugin \"%1\"").arg(plugin);
                if (!method.trimmed().isEmpty())
                    text += QStringLiteral(" : ") + method;
            }
            WriteLog(Text(LogString), text);
        });
    }
    HRESULT NormalizeSQLTableNames(BSTR SourceSQL, BSTR* Value) override
    {
        return Guard([&] {
            Out(Value, U16(ExpandPrefixMacro(Text(SourceSQL), RequireMainConnection().Prefix())));
        });
    }
    HRESULT AddAfterRestoreEventToList(ITbNotifyEvent* AfterRestoreEvent) override
    {
        return Guard([&] { AddReconnectNotification(AfterRestoreEvent); });
    }
    HRESULT RemoveAfterRestoreEventFromList(ITbNotifyEvent* AfterRestoreEvent) override
    {
        return Guard([&] { RemoveReconnectNotification(AfterRestoreEvent); });
    }
    HRESULT get_ManagerSettings_S(BSTR Index, BSTR* Value) override
    {
        return Guard([&] {
            // A password setting never leaves the program deciphered.
            const QString key = Text(Index);
            // Reading such a key raises no error: the add-on gets an empty text, whereas writing
            // the same key through put_ManagerSettings_S throws.
            Out(Value,
                ManagerSettings().IsCodeStringSetting(key)
                    ? std::u16string()
                    : U16(ManagerSettings().GetSettings(key)));
        });
    }
    HRESULT put_ManagerSettings_S(BSTR Index, BSTR ManagerSettings_S) override
    {
        return Guard([&] {
            const QString key = Text(Index);
            // Tested before the write, so a refused setting keeps its value.
            if (ManagerSettings().IsCodeStringSetting(key))
                throw EPluginError(
                    QStringLiteral("The setting \"%1\" cannot be written by an add-on").arg(key));
            ManagerSettings().SetSettings(key, Text(ManagerSettings_S));
        });
    }
    HRESULT get_ManagerSettings_I(BSTR Index, int32_t* Value) override
    {
        return Guard([&] { Out(Value, ManagerSettings().GetIntegerSettings(Text(Index))); });
    }
    HRESULT put_ManagerSettings_I(BSTR Index, int32_t ManagerSettings_I) override
    {
        return Guard([&] { ManagerSettings().SetIntegerSettings(Text(Index), ManagerSettings_I); });
    }
    HRESULT get_ManagerSettings_B(BSTR Index, VARIANT_BOOL* Value) override
    {
        return Guard([&] { Out(Value, ManagerSettings().GetBooleanSettings(Text(Index))); });
    }
    HRESULT put_ManagerSettings_B(BSTR Index, VARIANT_BOOL ManagerSettings_B) override
    {
        // Any nonzero value counts as true, so both the COM value -1 and a plain 1 from an add-on
        // work.
        return Guard(
            [&] { ManagerSettings().SetBooleanSettings(Text(Index), ManagerSettings_B != 0); });
    }
    HRESULT GetFocusedModalFormHandle(int32_t* Value) override
    {
        return Guard([&] {
            Out(Value,
                WindowSide().FocusedModalFormHandle ? WindowSide().FocusedModalFormHandle() : 0);
        });
    }
    HRESULT GetIniFileName(BSTR* Value) override
    {
        // UserDataDir ends with a slash or is empty, so the parts join directly. When the folder
        // is unknown the answer is the bare name settings.ini.
        return Guard([&] { Out(Value, U16(UserDataDir() + QStringLiteral("settings.ini"))); });
    }
    HRESULT ExecCustomSQL(BSTR SQL, int32_t* Value) override
    {
        return Guard([&] {
            TTbConnection& connection = RequireMainConnection();
            Out(Value, int32_t(connection.ExecuteSQL(Text(SQL))));
        });
    }
    HRESULT AddMenuItemToOrdersForm(BSTR, BSTR, ITbNotifyEvent*) override { return S_OK; }
    HRESULT RemoveMenuItemFromOrdersForm(BSTR) override { return S_OK; }
    HRESULT GetApplicationDirectory(BSTR* Value) override
    {
        return Guard([&] { Out(Value, U16(QCoreApplication::applicationDirPath() + u'/')); });
    }
    HRESULT GetApplicationExeName(BSTR* Value) override
    {
        return Guard([&] {
            Out(Value, U16(QFileInfo(QCoreApplication::applicationFilePath()).fileName()));
        });
    }
    HRESULT GetUserAppDataDir(BSTR* Value) override
    {
        return Guard([&] { Out(Value, U16(UserDataDir())); });
    }
    HRESULT GetFileVersion(BSTR AFileNam, VARIANT_BOOL ShowBuild, BSTR* AFileName) override
    {
        return Guard(
            [&] { Out(AFileName, U16(GetModuleVersionStr(Text(AFileNam), ShowBuild != 0))); });
    }
    HRESULT ShowStdMessage_1(BSTR MessageStr, int32_t AdditionalFlags) override
    {
        return Guard([&] {
            // Without the common utilities the message is dropped and no error is raised.
            if (const auto utils = CommonUtilsMethods())
                utils->ShowStdMessage_1(Text(MessageStr), quint32(AdditionalFlags));
        });
    }
    HRESULT NeedConfirmation_1(
        BSTR TextMessage, int32_t /*AdditionalFlags*/, VARIANT_BOOL* Value) override
    {
        return Guard(
            [&] { Out(Value, WindowSide().Confirm && WindowSide().Confirm(Text(TextMessage))); });
    }
    HRESULT get_ManagerValuePresent(BSTR ValueName, VARIANT_BOOL* Value) override
    {
        return Guard([&] { Out(Value, ManagerSettings().ValuePresent(Text(ValueName))); });
    }
    HRESULT SaveManagerSettings() override
    {
        return Guard([&] { ManagerSettings().SaveToRegistry(); });
    }
    HRESULT GetMainFormHandle(int32_t* Value) override
    {
        return Guard(
            [&] { Out(Value, WindowSide().MainFormHandle ? WindowSide().MainFormHandle() : 0); });
    }
    // Answers with the main form's handle; the window side has no separate function for the
    // application.
    HRESULT GetApplicationHandle(int32_t* Value) override
    {
        return Guard(
            [&] { Out(Value, WindowSide().MainFormHandle ? WindowSide().MainFormHandle() : 0); });
    }
    HRESULT DisableTaskWindows() override
    {
        return Guard([&] {
            if (WindowSide().DisableTaskWindows)
                WindowSide().DisableTaskWindows();
        });
    }
    HRESULT EnableTaskWindows() override
    {
        return Guard([&] {
            if (WindowSide().EnableTaskWindows)
                WindowSide().EnableTaskWindows();
        });
    }
    HRESULT BringAppToFront() override
    {
        return Guard([&] {
            if (WindowSide().BringAppToFront)
                WindowSide().BringAppToFront();
        });
    }
    HRESULT GetCustomSQLResult(BSTR SQL, VARIANT* Value) override
    {
        return Guard([&] {
            // The result is assigned straight through the pointer and not by Out, so null has to
            // be caught here. Testing it first also means that no statement runs whose result
            // could not be delivered.
            if (!Value)
                throw EPluginError(QStringLiteral("Invalid pointer"));
            *Value = ToVariant(RequireMainConnection().GetSQLResult(Text(SQL)));
        });
    }
    HRESULT GetCustomSQLResultArray(BSTR SQL, VARIANT* Value) override
    {
        return GetCustomSQLResult(SQL, Value);
    }
    HRESULT PostDataToDataBase(BSTR TableName, BSTR KeyFieldName, BSTR DataStr,
        BSTR FieldNameMappingList, VARIANT_BOOL* Value) override
    {
        return Guard([&] {
            TTbConnection& connection = RequireMainConnection();
            // The helper is made anew for each call and carries nothing over to the next. Only the
            // table name has its macro expanded here; the key field, the data and the field
            // mapping are passed on as received.
            TTillbayPluginsSupportUtils utils(connection, nullptr, connection.Prefix());
            Out(Value,
                utils.ApplyXMLDataToTable(ExpandPrefixMacro(Text(TableName), connection.Prefix()),
                    Text(KeyFieldName), Text(DataStr), Text(FieldNameMappingList)));
        });
    }
    HRESULT GetDataFromDataBase(BSTR SQL, BSTR* Value) override
    {
        return Guard([&] {
            TTbConnection& connection = RequireMainConnection();
            TTillbayPluginsSupportUtils utils(connection, nullptr, connection.Prefix());
            Out(Value, U16(utils.GetDataFromDataBase(Text(SQL))));
        });
    }
    HRESULT AddMenuItemToOrdersForm_1(BSTR, BSTR, ITbNotifyEvent*, BSTR) override { return S_OK; }
    HRESULT AddButtonToOrdersToolBar(BSTR, BSTR, ITbNotifyEvent*, BSTR) override { return S_OK; }
    // The task scheduler right decides this answer. RaiseAccessDeniedExceptionIfAccessNotGranted
    // checks the same right, so the two must be kept on one constant to agree.
    HRESULT PluginAccessEnabled(VARIANT_BOOL* Value) override
    {
        return Guard([&] { Out(Value, AccessGranted(kTaskSchedulerRight)); });
    }
    HRESULT RaiseAccessDeniedExceptionIfAccessNotGranted() override
    {
        return Guard([&] { CheckAccessGranted(kTaskSchedulerRight); });
    }
    // The form without a submenu flag acts as if the flag were set. It needs no Guard of its own,
    // because the method it forwards to has one. AddButtonToFormToolBar follows the same pattern.
    HRESULT AddItemToFormPopupMenu(BSTR ID, BSTR Caption, ITbNotifyEvent* Event, BSTR IconStr,
        TillbayForms ManagerForm) override
    {
        return AddItemToFormPopupMenu2(ID, Caption, Event, IconStr, ManagerForm, VARIANT_TRUE);
    }
    HRESULT AddButtonToFormToolBar(BSTR ID, BSTR Caption, ITbNotifyEvent* Event, BSTR IconStr,
        TillbayForms ManagerForm) override
    {
        return AddButtonToFormToolBar2(ID, Caption, Event, IconStr, ManagerForm, VARIANT_TRUE);
    }
    HRESULT GetSelectedRecordCount(TillbayDataType DataType, int32_t* Result) override
    {
        return Guard([&] { Out(Result, SelectedRecordCount(DataType)); });
    }
    HRESULT AddItemToFormPopupMenu2(BSTR ID, BSTR Caption, ITbNotifyEvent* Event, BSTR IconStr,
        TillbayForms ManagerForm, VARIANT_BOOL AddToSubmenu) override
    {
        return Guard([&] {
            PluginManager().AddOrInitPopupCommand(
                Text(ID), Text(Caption), AddToSubmenu != 0, int(ManagerForm), Text(IconStr), Event);
        });
    }
    HRESULT AddButtonToFormToolBar2(BSTR ID, BSTR Caption, ITbNotifyEvent* Event, BSTR IconStr,
        TillbayForms ManagerForm, VARIANT_BOOL AddToSubmenu) override
    {
        return Guard([&] {
            PluginManager().AddOrInitToolbarCommand(
                Text(ID), Text(Caption), AddToSubmenu != 0, int(ManagerForm), Text(IconStr), Event);
        });
    }
    HRESULT GetStoreTableName(TillbayDataType aDataType, BSTR* Result) override
    {
        return Guard([&] {
            QString table;
            QString key;
            // The connection is asked for only when the type is known; an unknown type gives an
            // empty text even without a shop connection.
            Out(Result,
                StoreTableOf(aDataType, table, key)
                    ? U16(ExpandPrefixMacro(table, RequireMainConnection().Prefix()))
                    : std::u16string());
        });
    }
    // Sets one field of one row. With the prefix oc_, type Tb_Products, record 42, field model and
    // value A1, the statement reads UPDATE `oc_product` SET `model` = 'A1' WHERE `product_id` =
    // 42. The number of rows changed is not reported to the add-on.
    HRESULT UpdateStoreData(
        TillbayDataType aDataType, BSTR aDataRecordID, BSTR aFieldName, BSTR aFieldValue) override
    {
        return Guard([&] {
            const QString method = QStringLiteral("TTillbayPluginsSupportUtils.UpdateStoreData()");
            bool ok = false;
            // The parsed number, not the add-on's text, goes into the statement. " 42 " is
            // accepted as 42, while an empty text, "abc" and "-1" are refused.
            const qint64 id = Text(aDataRecordID).trimmed().toLongLong(&ok);
            // A bad identifier, like an unknown type below, is logged and ends the call without an
            // exception, so the log is the only place where the add-on's author sees it.
            if (!ok || id < 0) {
                WriteLog(QStringLiteral("Invalid Id - ") + Text(aDataRecordID), method);
                return;
            }
            QString table;
            QString key;
            if (!StoreTableOf(aDataType, table, key)) {
                WriteLog(QStringLiteral("Unknown TillbayDataType"), method);
                return;
            }
            // The shop's forms store their texts escaped; so does every
            // model of ours, and so must a value an add-on writes.
            const QString field = Text(aFieldName);
            QString value = Text(aFieldValue);
            TTbConnection& connection = RequireMainConnection();
            if (ServedStoresTextEscaped(
                    connection, table.mid(QStringLiteral("/*PREFIX*/").size()), field))
                value = EscapeShopText(value);
            // All five values go into a single arg call, which fills the placeholders in one pass.
            // With chained calls a value such as "%4 off" would have its own %4 replaced by a
            // later argument.
            connection.ExecuteSQL(
                QStringLiteral("UPDATE %1 SET %2 = '%3' WHERE %4 = %5")
                    .arg(QuotedName(ExpandPrefixMacro(table, connection.Prefix())),
                        QuotedName(field), EscapeMySQLString(value), QuotedName(key),
                        QString::number(id)));
        });
    }
    HRESULT GetStoreConnectionKey(BSTR* Result) override
    {
        return Guard([&] { Out(Result, U16(StoreConnectionKey())); });
    }

private:
    static QString UserDataDir()
    {
        const auto utils = CommonUtilsMethods();
        QString folder = utils ? utils->GetUserAppDataDir() : QString();
        // An empty folder stays empty; adding the slash would turn it into the root of the file
        // system.
        if (!folder.isEmpty() && !folder.endsWith(u'/'))
            folder += u'/';
        return folder;
    }
    // The records selected in the open window of the type; 0 without one.
    static int32_t SelectedRecordCount(TillbayDataType AType)
    {
        // An exception from the window function is logged and answered with 0, so the add-on sees
        // an empty selection and not a failed call.
        try {
            if (WindowSide().SelectedRecordCount)
                return WindowSide().SelectedRecordCount(AType);
        } catch (const std::exception& E) {
            WriteLog(ExceptionText(E),
                QStringLiteral("TTillbayPluginsSupportUtils.GetSelectedRecordCount()"));
        }
        return 0;
    }
    // Identifies the shop of the current profile by the MD5 of server, database and user, as 32
    // hexadecimal digits. The password is not part of it, so changing the password keeps the key.
    // An add-on may have stored the key, so altering the parts, their order or the hash would cut
    // it off from what it saved. Without a current profile, or on an exception, the key is empty.
    static QString StoreConnectionKey()
    {
        try {
            const TConfigItem* profile = ManagerSettings().CurrentConfigItem();
            if (!profile)
                return {};
            QString text;
            if (profile->IsBridge()) {
                const TBridgeSettings bridge = profile->BridgeSettings();
                // A bridge profile puts the fixed word localhost in the server's place: database
                // shop with login root gives localhostshoproot. A direct profile with that same
                // server, database and user gets the same key.
                text = QStringLiteral("localhost") + bridge.Database + bridge.Login;
            } else {
                const TMySQLSettings mysql = profile->MySQLSettings();
                text = mysql.Server + mysql.Database + mysql.Username;
            }
            return QString::fromLatin1(
                QCryptographicHash::hash(text.toLocal8Bit(), QCryptographicHash::Md5).toHex());
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TTillbayPluginsSupportUtils.GetStoreConnectionKey()"));
            return {};
        }
    }
};

class TTbPluginHostObject final : public TTbInterfacedObject<ITbPluginHost> {
public:
    // Passes the call on without Guard; CreateAddonInstance handles a null pointer and a factory's
    // exception itself and answers with a status.
    HRESULT CreateInstance(const TGUID& AClsid, const TGUID& AIid, void** Value) override
    {
        return CreateAddonInstance(AClsid, AIid, Value);
    }
};

// Built once, on the first lookup or registration: the support utilities come first, then what
// AddServedClasses appends. RegisterAddonClass adds to the same vector later.
std::vector<std::pair<TGUID, TAddonClassFactory>>& ServedClasses()
{
    static std::vector<std::pair<TGUID, TAddonClassFactory>> classes = [] {
        std::vector<std::pair<TGUID, TAddonClassFactory>> result;
        // One factory serves all six identifiers, so an add-on asking for an older class gets the
        // newest object and picks its interface through QueryInterface. The cast names
        // ITillbaySupportUtils6 first to fix which base the IUnknown pointer is taken from.
        const TAddonClassFactory support = [] {
            return static_cast<IUnknown*>(
                static_cast<ITillbaySupportUtils6*>(new TTbSupportUtilsObject));
        };
        for (const TGUID& clsid :
            {CLSID_TillbaySupportUtils, CLSID_TillbaySupportUtils2, CLSID_TillbaySupportUtils3,
                CLSID_TillbaySupportUtils4, CLSID_TillbaySupportUtils5, CLSID_TillbaySupportUtils6})
            result.emplace_back(clsid, support);
        AddServedClasses(result);
        return result;
    }();
    return classes;
}

}  // namespace

void ClearReconnectNotifications()
{
    auto& notifications = ReconnectNotifications();
    if (notifications.empty())
        return;
    WriteLog(QStringLiteral("\"gITbReconnectNotifyEventContainerDic\" is not empty. Count = \"%1\"")
                 .arg(notifications.size()),
        QStringLiteral("%WL%"));
    // Each pass removes the first entry, so the loop takes begin() anew and never holds an
    // iterator to an erased one. The cast back is valid because the key was made from an
    // ITbNotifyEvent pointer in the first place.
    while (!notifications.empty())
        RemoveReconnectNotification(
            static_cast<ITbNotifyEvent*>(const_cast<void*>(notifications.begin()->first)));
}

TComPtr<ITbPluginHost> MakePluginHostObject()
{
    return TComPtr<ITbPluginHost>(new TTbPluginHostObject);
}

// The output is set to null before the search, so after any failure the caller holds no stale
// pointer. The first entry with a matching identifier decides the outcome; a failure there does
// not lead on to later entries.
HRESULT CreateAddonInstance(const TGUID& AClsid, const TGUID& AIid, void** AObject)
{
    if (!AObject)
        return E_POINTER;
    *AObject = nullptr;
    // The loop refers directly to elements of the vector, so a factory must not call
    // RegisterAddonClass: growing the vector would move the entries, including the factory that is
    // running.
    for (const auto& [clsid, factory] : ServedClasses()) {
        if (clsid != AClsid)
            continue;
        IUnknown* made = nullptr;
        try {
            // A standard exception is turned into a status here, so that it does not travel on
            // into the add-on's library.
            made = factory();
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("CreateAddonInstance"));
            return E_FAIL;
        }
        if (!made)
            return E_FAIL;
        // The factory's object is taken to carry no reference yet. This one holds it during
        // QueryInterface, and the Release after it gives the hold up: on success the add-on's
        // reference is the only one left, and when the interface is lacking the object goes away.
        made->AddRef();
        const HRESULT status = made->QueryInterface(AIid, AObject);
        made->Release();
        return status;
    }
    return REGDB_E_CLASSNOTREG;
}

// Replaces the whole set and merges nothing, so a function left empty in the argument is lost even
// if it was set before. A reference obtained from AddonWindowSide stays valid and shows the new
// functions.
void SetAddonWindowSide(TAddonWindowSide ASide)
{
    WindowSide() = std::move(ASide);
}

const TAddonWindowSide& AddonWindowSide()
{
    return WindowSide();
}

// Appended at the end, so for an identifier already served the earlier factory keeps winning. The
// factory must return a new object without a reference added, as CreateAddonInstance counts on
// that.
void RegisterAddonClass(const TGUID& AClsid, TAddonClassFactory AFactory)
{
    ServedClasses().emplace_back(AClsid, std::move(AFactory));
}

// Converts in memory and writes no file. The name's suffix is not checked, so another picture
// format that Qt can read is converted as well.
QByteArray IconFileOfPng(const QString& AFileName)
{
    if (!QFileInfo::exists(AFileName))
        return {};
    QImage image(AFileName);
    if (image.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Writing ICO depends on Qt's image format support being present at run time. If it is absent
    // or the write fails, the result is empty and not a partly written icon.
    if (!image.save(&buffer, "ICO"))
        return {};
    return bytes;
}

}  // namespace tb
