/*
 * Gives callers one object for common services, mostly by handing each call on to settings,
 * logging, web exchange, preferences and reconnect functions elsewhere in the program. Messages
 * that would be shown to a user are written to the log instead, and operations without support log
 * that fact; opening an SSH tunnel also throws. Saving and restoring table views work through two
 * replaceable procedures, which do nothing until SetTableViewPropertiesProcs has set them. Price
 * formats are adjusted by walking an object tree and rewriting the "DisplayFormat" properties
 * found there.
 */
#include "app/CoreCommonUtils.h"

#include "app/Constants.h"
#include "app/DataRelatedMethods.h"
#include "app/FTPTaskManagerHook.h"
#include "app/MsgDlgBtnEx.h"
#include "app/PreferencesHook.h"
#include "app/ReconnectHandlers.h"
#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "foundation/TbEnvironment.h"
#include "platform/curl/KqHTTP.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QDir>
#include <QtCore/QSet>
#include <QtCore/QVariant>

namespace tb {

namespace {

// Starts with a space because it is joined straight onto the name of the operation.
const QString kNotSupported = QStringLiteral(" is not supported in this version");

void LogNotSupported(const QString& AOperation)
{
    WriteLog(AOperation + kNotSupported, QStringLiteral("TCommonUtilsMethodsContainer"));
}

// Returns the format and reports in ATarget which object holds it, so that the caller writes the
// change back to the same place. A null ATarget means that no format exists, which an empty
// returned string alone could not tell.
QString DisplayFormatOf(QObject* AObject, QObject** ATarget)
{
    // A component's display format is its own or that of its "Properties" object.
    const QVariant own = AObject->property("DisplayFormat");
    // Validity is tested, not emptiness: an object with an empty format of its own still counts as
    // the holder, and its "Properties" object is then not looked at.
    if (own.isValid()) {
        *ATarget = AObject;
        return own.toString();
    }
    // The conversion gives null both when the property is absent and when it holds something other
    // than an object, so one test covers both cases.
    if (auto* properties = AObject->property("Properties").value<QObject*>()) {
        const QVariant nested = properties->property("DisplayFormat");
        if (nested.isValid()) {
            *ATarget = properties;
            return nested.toString();
        }
    }
    *ATarget = nullptr;
    return {};
}

}  // namespace

// Builds the fixed part of a price format: 3 gives "0.000" and 2 gives "0.00". Zero and negative
// counts both give "0.", with the point kept.
QString PriceDisplayFormat(int ADigits)
{
    return QStringLiteral("0.") + QString(qMax(0, ADigits), u'0');
}

namespace {

// Each format is changed once, also when its "Properties" object is a child
// of the walked tree as well.
void ApplyFormats(QObject* ARoot, const QString& AReplacement, QSet<QObject*>& ADone)
{
    for (QObject* child : ARoot->children()) {
        QObject* target = nullptr;
        const QString format = DisplayFormatOf(child, &target).trimmed();
        // The target is marked as done before its format is examined, because the replacement can
        // itself contain "0.00". With 3 digits "0.00" becomes "0.000"; a second visit in the same
        // walk would find "0.00" in it again and make "0.0000".
        if (target && !ADone.contains(target)) {
            ADone.insert(target);
            if (format.contains(QLatin1String("0.00"))) {
                QString changed = format;
                // Only the "0.00" parts change, at each place they occur, and the rest of the
                // format stays: with 3 digits "#,##0.00;-#,##0.00" becomes "#,##0.000;-#,##0.000".
                target->setProperty(
                    "DisplayFormat", changed.replace(QLatin1String("0.00"), AReplacement));
            }
        }
        // Goes deeper whether or not this child had a format, since plain containers may hold
        // formatted objects further down.
        ApplyFormats(child, AReplacement, ADone);
    }
}

}  // namespace

void ApplyPriceDisplayFormats(QObject* ARoot, int ADigits)
{
    // Two digits would replace "0.00" with itself, so the walk is skipped.
    if (!ARoot || ADigits == 2)
        return;
    // The set lasts for one call and covers the whole tree below ARoot; ARoot's own format is not
    // touched. A later call starts with an empty set, so a tree should be passed while its formats
    // still have their two-digit form.
    QSet<QObject*> done;
    ApplyFormats(ARoot, PriceDisplayFormat(ADigits), done);
}

TCoreCommonUtilsMethods::TCoreCommonUtilsMethods(
    std::function<bool(const QString&)> AChangeConnection)
    : FChangeConnection(std::move(AChangeConnection))
{
}

TCoreCommonUtilsMethods::~TCoreCommonUtilsMethods() = default;

// Gives null when there is no data container or it is of another type. The shared pointer taken
// here ends with the call, so it does not keep the connection alive for the caller.
TTbConnection* TCoreCommonUtilsMethods::MainStoreConnection()
{
    const auto data = std::dynamic_pointer_cast<TDataRelatedMethodsContainer>(DataRelatedMethods());
    return data ? data->MainConnection() : nullptr;
}

void TCoreCommonUtilsMethods::ShowStdMessage_1(const QString& MessageStr, quint32)
{
    WriteLog(MessageStr, QStringLiteral("ShowMessageInformation"));
}

// Asks nobody: the text is logged and the result of DefButton is returned at once, as if that
// button had been pressed. DefButton therefore decides what the caller does next; the set of
// offered buttons is ignored.
int TCoreCommonUtilsMethods::MessageDlgWithCB(int, const QString& MsgText, const QString&,
    const QString& DialogName, TMsgDlgButtons, TMsgDlgBtn DefButton, TMsgDlgType, int, QObject*)
{
    WriteLog(MsgText, DialogName);
    return MsgDlgBtnModalResult(DefButton);
}

void TCoreCommonUtilsMethods::ShowAlertMessage(const QString& MessageStr, quint16)
{
    WriteLog(MessageStr, QStringLiteral("ShowDesktopAlert"));
}

void TCoreCommonUtilsMethods::ShowHTMLMessage(const QString& AErrorMessage, const QString&,
    const QString& AHeaderLabel, const QString&, QObject*)
{
    WriteLog(AHeaderLabel + u' ' + AErrorMessage, QStringLiteral("ShowHTMLMessage"));
}

void TCoreCommonUtilsMethods::SetHttpProxyParams(TKqHTTP* aHTTP)
{
    // The tb:: prefix is needed: without it the name would find this method, not the free
    // function. The same holds for GetDataFromWeb and PostChangesToWeb.
    if (aHTTP)
        tb::SetHttpProxyParams(*aHTTP);
}

bool TCoreCommonUtilsMethods::IsAllFtpTasksIsDone()
{
    return IsAllFtpTasksDone();
}

bool TCoreCommonUtilsMethods::ChangeConnectionTo(const QString& AConnectionName)
{
    // Without a connection changer the answer is false, the same as for a failed change.
    return FChangeConnection && FChangeConnection(AConnectionName);
}

bool TCoreCommonUtilsMethods::GetDataFromWeb(QString& AErrorsLog)
{
    // A null main connection is passed on as it is; this method does not check it.
    return tb::GetDataFromWeb(MainStoreConnection(), AErrorsLog);
}

bool TCoreCommonUtilsMethods::PostChangesToWeb(QString& AErrorsLog)
{
    return tb::PostChangesToWeb(MainStoreConnection(), AErrorsLog);
}

bool TCoreCommonUtilsMethods::AddToLog(const QString& LogStr, const QString& MethodName)
{
    LogDebug(LogStr, MethodName);
    // The result is a constant and says nothing about whether the line was written. AddLogStr does
    // the same, but goes through WriteLog where this one uses LogDebug.
    return true;
}

bool TCoreCommonUtilsMethods::AddLogStr(
    const QString& LogString, const QString& MethodName, const QString&, int)
{
    WriteLog(LogString, MethodName);
    return true;
}

QString TCoreCommonUtilsMethods::GetUserAppDataDir()
{
    return GetUserDataDir(true);
}

namespace {

TTableViewPropertiesProc& restoreTableViewProc()
{
    // A static inside the function is created on first use, so the procedure can be set at any
    // point of the start-up without depending on the order in which files are initialised.
    static TTableViewPropertiesProc proc;
    return proc;
}

TTableViewPropertiesProc& storeTableViewProc()
{
    static TTableViewPropertiesProc proc;
    return proc;
}

}  // namespace

// Replaces both procedures together; passing an empty one turns that half off again.
void SetTableViewPropertiesProcs(TTableViewPropertiesProc ARestore, TTableViewPropertiesProc AStore)
{
    restoreTableViewProc() = std::move(ARestore);
    storeTableViewProc() = std::move(AStore);
}

void TCoreCommonUtilsMethods::RestoreTableViewProperties(QObject* TargetForm)
{
    // The test comes first because calling an empty std::function throws.
    if (restoreTableViewProc())
        restoreTableViewProc()(TargetForm, QDir(GetUserAppDataDir()).filePath(GetIniFileName()));
}

void TCoreCommonUtilsMethods::SaveTableViewProperties(QObject* TargetForm)
{
    // Called from destructors: nothing may leave.
    try {
        if (storeTableViewProc())
            storeTableViewProc()(TargetForm, QDir(GetUserAppDataDir()).filePath(GetIniFileName()));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TCommonUtilsMethodsContainer.SaveTableViewProperties"));
    }
}

void TCoreCommonUtilsMethods::ChangePriceEditMasks(QObject* TargetForm, const QStringList&)
{
    const QString key = QStringLiteral("Count_Digits_After_Decimal_Separator");
    // The default of 2 is the value for which ApplyPriceDisplayFormats changes nothing.
    const int digits = ManagerSettings().IntegerSettingsDef(key, 2);
    ApplyPriceDisplayFormats(TargetForm, digits);
}

bool TCoreCommonUtilsMethods::IsFirstAppRun()
{
    return ManagerSettings().IsFirstAppRun();
}

QString TCoreCommonUtilsMethods::GetActiveConnectionName()
{
    return ManagerSettings().CurrentConfigName();
}

void TCoreCommonUtilsMethods::RemoveAfterRestoreEventFromList(const TNotifyEvent& AfterRestoreEvent)
{
    // Removal goes by the event itself, not by the pointer that AddAfterRestoreEventToList
    // returned.
    TReconnectHandlers::UnregisterEvent(AfterRestoreEvent);
}

const void* TCoreCommonUtilsMethods::AddAfterRestoreEventToList(
    const TNotifyEvent& AfterRestoreEvent)
{
    return TReconnectHandlers::RegisterEvent(AfterRestoreEvent);
}

QString TCoreCommonUtilsMethods::GetStoreBaseURL()
{
    return ManagerSettings().StoreUrl();
}

void TCoreCommonUtilsMethods::RunSSHClient(const QString&, const QString&, int LocalPort, int,
    const QString& RemoteHost, quint32, int, const QString&, bool)
{
    // Logged before the throw, so the attempt is on record even if the caller swallows the
    // exception. This method has no normal return.
    LogNotSupported(QStringLiteral("RunSSHClient"));
    // The caller goes on to use the local port: without a tunnel there it
    // would meet a bare connection error, or whatever else listens there.
    throw tb::Exception(SharedCVFmt(QStringLiteral("SSHTunnelCannotCreate"),
        {QStringLiteral("this version opens no tunnel to %1 on local port %2 for a connection "
                        "check")
                .arg(RemoteHost)
                .arg(LocalPort)}));
}

void TCoreCommonUtilsMethods::StopSSHClient(quint16, quint16, const QString&)
{
    // Only logs and does not throw, unlike RunSSHClient, so clean-up code can call it when no
    // tunnel was opened.
    LogNotSupported(QStringLiteral("StopSSHClient"));
}

int TCoreCommonUtilsMethods::GetFirstFreeLocalPort(quint16, const QString&)
{
    // A fixed port would be reported free without looking: say we cannot tell.
    LogNotSupported(QStringLiteral("GetFirstFreeLocalPort"));
    // Not a usable port number: callers have to test for it before they connect.
    return -1;
}

void TCoreCommonUtilsMethods::CommonLoadPicture(
    QString&, const QString& FileName, QObject*, QObject*, const TNotifyEvent&)
{
    // The file name is only logged; the first argument keeps its value and the notify event is not
    // called.
    AddToLog(QStringLiteral("Loading pictures through the file transfer") + kNotSupported + u' '
            + FileName,
        QStringLiteral("TCommonUtilsMethodsContainer.CommonLoadPicture"));
}

bool TCoreCommonUtilsMethods::ShowFtpSettingsTab()
{
    // Tab numbers are turned into pages by PreferencesPageOfTab; this call hands two pages to the
    // dialog, the other Show methods one.
    return ShowPreferencesDialog({PreferencesPageOfTab(4), PreferencesPageOfTab(13)});
}

bool TCoreCommonUtilsMethods::ShowHTMLSettingsTab()
{
    return ShowPreferencesDialog({PreferencesPageOfTab(10)});
}

bool TCoreCommonUtilsMethods::ShowEmailSettingsTab()
{
    return ShowPreferencesDialog({PreferencesPageOfTab(5)});
}

bool TCoreCommonUtilsMethods::ShowScannerSettingsTab()
{
    return ShowPreferencesDialog({PreferencesPageOfTab(11)});
}

bool TCoreCommonUtilsMethods::IsPreferencesTabExist(int ATab)
{
    return PreferencesPageExists(PreferencesPageOfTab(ATab));
}

bool TCoreCommonUtilsMethods::ShowPreferencesTab(int ATab)
{
    return ShowPreferencesDialog({PreferencesPageOfTab(ATab)});
}

QString TCoreCommonUtilsMethods::Get_g_s_RegistrySettingsKey()
{
    return Constants().GetRegistrySettingsKey();
}

QString TCoreCommonUtilsMethods::Get_g_s_RegistrySettingsListKey()
{
    return Constants().GetRegistrySettingsListKey();
}

QString TCoreCommonUtilsMethods::GetTbUserName()
{
    // Until the users and rights subsystem signs users in, the person at
    // the desktop works with every right: the log names them by their login.
    return GetWindowsUserName();
}

QString TCoreCommonUtilsMethods::GetManagerSettings_S(const QString& Index)
{
    return ManagerSettings().GetSettings(Index);
}

int TCoreCommonUtilsMethods::GetManagerSettings_I(const QString& Index)
{
    return ManagerSettings().GetIntegerSettings(Index);
}

qint16 TCoreCommonUtilsMethods::GetManagerSettings_B(const QString& Index)
{
    // True is -1 and false is 0, the convention of COM's VARIANT_BOOL, so callers should compare
    // with 0 and not with 1. SetManagerSettings_B takes any value other than 0 as true, which lets
    // a value read here be written back unchanged.
    return ManagerSettings().GetBooleanSettings(Index) ? -1 : 0;
}

void TCoreCommonUtilsMethods::SetManagerSettings_S(const QString& Index, const QString& Value)
{
    ManagerSettings().SetSettings(Index, Value);
}

void TCoreCommonUtilsMethods::SetManagerSettings_I(const QString& Index, int Value)
{
    ManagerSettings().SetIntegerSettings(Index, Value);
}

void TCoreCommonUtilsMethods::SetManagerSettings_B(const QString& Index, qint16 Value)
{
    ManagerSettings().SetBooleanSettings(Index, Value != 0);
}

qint16 TCoreCommonUtilsMethods::GetManagerValuePresent(const QString& ValueName)
{
    return ManagerSettings().ValuePresent(ValueName) ? -1 : 0;
}

QString TCoreCommonUtilsMethods::Get_g_s_ApplicationName()
{
    return Constants().GetInternalProjectName();
}

QString TCoreCommonUtilsMethods::GetCustomReportsMacroValue(const QString& AMacroName)
{
    // The whole text has to match exactly, including case and the comment marks around the name.
    if (AMacroName == QLatin1String("/*CURRENT_LANGUAGE_ID*/")) {
        const QString key = QStringLiteral("CurrentLanguage");
        const int id =
            ManagerSettings().ValuePresent(key) ? ManagerSettings().GetIntegerSettings(key) : 1;
        // The result is at least 1: an absent setting, 0 and -5 all give "1", while 3 gives "3".
        return QString::number(id > 0 ? id : 1);
    }
    // Any other macro gets this comparison without a left side, which the text around the macro
    // has to supply. The spaces at both ends keep it apart from its neighbours.
    return QStringLiteral(" <> -1 ");
}

void TCoreCommonUtilsMethods::ExceptionLog(const std::exception& E, const QString& MetodName)
{
    LogException(E, MetodName);
}

bool TCoreCommonUtilsMethods::IsConnectionExists(const QString& AConnectionName)
{
    return ManagerSettings().ConfigNameExists(AConnectionName);
}

void TCoreCommonUtilsMethods::SendSimpleEmail(const QString& ASendToSemicolonList,
    const QString& ASubject, const QString&, const QString&, const QString&, int)
{
    // Nothing may look sent that was not: the log says so plainly.
    WriteLog(QStringLiteral("E-mail \"") + ASubject + QStringLiteral("\" to ")
            + ASendToSemicolonList + QStringLiteral(" was not sent: sending e-mail")
            + kNotSupported,
        QStringLiteral("TCommonUtilsMethodsContainer.SendSimpleEmail"));
}

}  // namespace tb
