#include "app/ServiceContainers.h"

#include "app/Constants.h"
#include "app/CoreDialogs.h"
#include "app/HTMLMessageDialog.h"
#include "app/MessageDialogs.h"
#include "app/PreferencesHook.h"
#include "app/ReconnectHandlers.h"
#include "app/TbCore.h"
#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "platform/curl/KqHTTP.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QBuffer>
#include <QtCore/QSet>
#include <QtCore/QVariant>
#include <QtGui/QIcon>
#include <QtWidgets/QApplication>
#include <QtWidgets/QFileDialog>

namespace tb {

namespace {

const QString kNotSupported = QStringLiteral(" is not supported in this version");

void LogNotSupported(const QString& AOperation)
{
    WriteLog(AOperation + kNotSupported, QStringLiteral("TCommonUtilsMethodsContainer"));
}

// Rights of the raw table editor; before any login the program runs with
// administrator rights, and no user-access manager exists yet.
bool AccessGranted(int)
{
    return true;
}

class EAccessDenied : public tb::Exception {
public:
    EAccessDenied() : tb::Exception(QStringLiteral("Access denied")) { }
};

QString DisplayFormatOf(QObject* AObject, QObject** ATarget)
{
    // A component's display format is its own or that of its "Properties" object.
    const QVariant own = AObject->property("DisplayFormat");
    if (own.isValid()) {
        *ATarget = AObject;
        return own.toString();
    }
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
        if (target && !ADone.contains(target)) {
            ADone.insert(target);
            if (format.contains(QLatin1String("0.00"))) {
                QString changed = format;
                target->setProperty(
                    "DisplayFormat", changed.replace(QLatin1String("0.00"), AReplacement));
            }
        }
        ApplyFormats(child, AReplacement, ADone);
    }
}

}  // namespace

void ApplyPriceDisplayFormats(QObject* ARoot, int ADigits)
{
    if (!ARoot || ADigits == 2)
        return;
    QSet<QObject*> done;
    ApplyFormats(ARoot, PriceDisplayFormat(ADigits), done);
}

TCommonUtilsMethodsContainer::TCommonUtilsMethodsContainer() = default;
TCommonUtilsMethodsContainer::~TCommonUtilsMethodsContainer() = default;

bool TCommonUtilsMethodsContainer::AddToLog(const QString& LogStr, const QString& MethodName)
{
    LogDebug(LogStr, MethodName);
    return true;
}

bool TCommonUtilsMethodsContainer::AddLogStr(
    const QString& LogString, const QString& MethodName, const QString&, int)
{
    WriteLog(LogString, MethodName);
    return true;
}

QString TCommonUtilsMethodsContainer::GetUserAppDataDir()
{
    return GetUserDataDir(true);
}

void TCommonUtilsMethodsContainer::ChangePriceEditMasks(QObject* TargetForm, const QStringList&)
{
    const QString key = QStringLiteral("Count_Digits_After_Decimal_Separator");
    const int digits = ManagerSettings().IntegerSettingsDef(key, 2);
    ApplyPriceDisplayFormats(TargetForm, digits);
}

QByteArray TCommonUtilsMethodsContainer::GetManagerLogo128x128()
{
    const QIcon icon = QApplication::windowIcon();
    if (icon.isNull())
        return {};
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    icon.pixmap(128, 128).save(&buffer, "PNG");
    return bytes;
}

bool TCommonUtilsMethodsContainer::IsFirstAppRun()
{
    return ManagerSettings().IsFirstAppRun();
}

QString TCommonUtilsMethodsContainer::GetActiveConnectionName()
{
    return ManagerSettings().CurrentConfigName();
}

void TCommonUtilsMethodsContainer::RemoveAfterRestoreEventFromList(
    const TNotifyEvent& AfterRestoreEvent)
{
    TReconnectHandlers::UnregisterEvent(AfterRestoreEvent);
}

const void* TCommonUtilsMethodsContainer::AddAfterRestoreEventToList(
    const TNotifyEvent& AfterRestoreEvent)
{
    return TReconnectHandlers::RegisterEvent(AfterRestoreEvent);
}

void TCommonUtilsMethodsContainer::ShowStdMessage_1(const QString& MessageStr, quint32)
{
    if (!CanAskUser()) {
        WriteLog(MessageStr, QStringLiteral("ShowMessageInformation"));
        return;
    }
    ShowMessageInformation(MessageStr);
}

int TCommonUtilsMethodsContainer::MessageDlgWithCB(int DlgId, const QString& MsgText,
    const QString&, const QString& DialogName, TMsgDlgButtons Buttons, TMsgDlgBtn DefButton,
    TMsgDlgType, int SaveOnlyForDialogResult, QObject*)
{
    if (!CanAskUser()) {
        WriteLog(MsgText, DialogName);
        return MsgDlgBtnModalResult(DefButton);
    }
    // Always a confirmation box; its answer may be remembered.
    return MessageDlgCheckedState(DlgId, MsgText, DialogName, Buttons, DefButton,
        TMsgDlgType::mtConfirmation, SaveOnlyForDialogResult);
}

QObject* TCommonUtilsMethodsContainer::GetCommonSaveDialog(const QString& Ext)
{
    QString ext = Ext.trimmed().toLower();
    if (!ext.startsWith(u'.'))
        ext.prepend(u'.');
    auto make = [](std::unique_ptr<QFileDialog>& ADialog, const QString& AFilter,
                    const QString& ADefault) {
        if (!ADialog) {
            ADialog = std::make_unique<QFileDialog>();
            ADialog->setAcceptMode(QFileDialog::AcceptSave);
            ADialog->setNameFilter(AFilter);
            ADialog->setDefaultSuffix(ADefault);
        }
        return ADialog.get();
    };
    if (ext == QLatin1String(".xls"))
        return make(FExcelDialog, QStringLiteral("Excel files (*.xls);;All files (*)"),
            QStringLiteral("xls"));
    if (ext == QLatin1String(".html"))
        return make(FHtmlDialog, QStringLiteral("HTML files (*.htm *.html);;All files (*)"),
            QStringLiteral("html"));
    if (ext == QLatin1String(".xml"))
        return make(
            FXmlDialog, QStringLiteral("XML (*.xml);;All files (*)"), QStringLiteral("xml"));
    return nullptr;
}

void TCommonUtilsMethodsContainer::ShowAlertMessage(const QString& MessageStr, quint16 ViewDuration)
{
    ShowDesktopAlert(MessageStr, {}, ViewDuration / 1000);
}

QString TCommonUtilsMethodsContainer::GetStoreBaseURL()
{
    return ManagerSettings().StoreUrl();
}

void TCommonUtilsMethodsContainer::ShowHTMLMessage(const QString& AErrorMessage,
    const QString& AFormCaption, const QString& AHeaderLabel, const QString& AHeaderLabelDetails,
    QObject* AParentForm)
{
    if (IsSilentMode() || !CanAskUser()) {
        WriteLog(AHeaderLabel + u' ' + AErrorMessage, QStringLiteral("ShowHTMLMessage"));
        return;
    }
    // The message dialog that runs no scripts and loads nothing remote:
    // the text may come from the shop's server.
    tb::ShowHTMLMessage(AErrorMessage, AFormCaption, AHeaderLabel, AHeaderLabelDetails,
        qobject_cast<QWidget*>(AParentForm));
}

void TCommonUtilsMethodsContainer::RunSSHClient(const QString&, const QString&, int LocalPort, int,
    const QString& RemoteHost, quint32, int, const QString&, bool)
{
    LogNotSupported(QStringLiteral("RunSSHClient"));
    // The caller goes on to use the local port: without a tunnel there it
    // would meet a bare connection error, or whatever else listens there.
    throw tb::Exception(SharedCVFmt(QStringLiteral("SSHTunnelCannotCreate"),
        {QStringLiteral("this version opens no tunnel to %1 on local port %2 for a connection "
                        "check")
                .arg(RemoteHost)
                .arg(LocalPort)}));
}

void TCommonUtilsMethodsContainer::StopSSHClient(quint16, quint16, const QString&)
{
    LogNotSupported(QStringLiteral("StopSSHClient"));
}

int TCommonUtilsMethodsContainer::GetFirstFreeLocalPort(quint16, const QString&)
{
    // A fixed port would be reported free without looking: say we cannot tell.
    LogNotSupported(QStringLiteral("GetFirstFreeLocalPort"));
    return -1;
}

void TCommonUtilsMethodsContainer::CommonLoadPicture(
    QString&, const QString& FileName, QObject*, QObject*, const TNotifyEvent&)
{
    AddToLog(QStringLiteral("Loading pictures through the file transfer") + kNotSupported + u' '
            + FileName,
        QStringLiteral("TCommonUtilsMethodsContainer.CommonLoadPicture"));
}

bool TCommonUtilsMethodsContainer::ShowFtpSettingsTab()
{
    return ShowPreferencesDialog({PreferencesPageOfTab(4), PreferencesPageOfTab(13)});
}

bool TCommonUtilsMethodsContainer::ShowHTMLSettingsTab()
{
    return ShowPreferencesDialog({PreferencesPageOfTab(10)});
}

bool TCommonUtilsMethodsContainer::ShowEmailSettingsTab()
{
    return ShowPreferencesDialog({PreferencesPageOfTab(5)});
}

bool TCommonUtilsMethodsContainer::ShowScannerSettingsTab()
{
    return ShowPreferencesDialog({PreferencesPageOfTab(11)});
}

bool TCommonUtilsMethodsContainer::IsPreferencesTabExist(int ATab)
{
    return PreferencesPageExists(PreferencesPageOfTab(ATab));
}

bool TCommonUtilsMethodsContainer::ShowPreferencesTab(int ATab)
{
    return ShowPreferencesDialog({PreferencesPageOfTab(ATab)});
}

QString TCommonUtilsMethodsContainer::Get_g_s_RegistrySettingsKey()
{
    return Constants().GetRegistrySettingsKey();
}

QString TCommonUtilsMethodsContainer::Get_g_s_RegistrySettingsListKey()
{
    return Constants().GetRegistrySettingsListKey();
}

QString TCommonUtilsMethodsContainer::GetTbUserName()
{
    return {};  // nobody is logged in while there is no user-access manager
}

QString TCommonUtilsMethodsContainer::GetManagerSettings_S(const QString& Index)
{
    return ManagerSettings().GetSettings(Index);
}

int TCommonUtilsMethodsContainer::GetManagerSettings_I(const QString& Index)
{
    return ManagerSettings().GetIntegerSettings(Index);
}

qint16 TCommonUtilsMethodsContainer::GetManagerSettings_B(const QString& Index)
{
    return ManagerSettings().GetBooleanSettings(Index) ? -1 : 0;
}

void TCommonUtilsMethodsContainer::SetManagerSettings_S(const QString& Index, const QString& Value)
{
    ManagerSettings().SetSettings(Index, Value);
}

void TCommonUtilsMethodsContainer::SetManagerSettings_I(const QString& Index, int Value)
{
    ManagerSettings().SetIntegerSettings(Index, Value);
}

void TCommonUtilsMethodsContainer::SetManagerSettings_B(const QString& Index, qint16 Value)
{
    ManagerSettings().SetBooleanSettings(Index, Value != 0);
}

qint16 TCommonUtilsMethodsContainer::GetManagerValuePresent(const QString& ValueName)
{
    return ManagerSettings().ValuePresent(ValueName) ? -1 : 0;
}

QString TCommonUtilsMethodsContainer::Get_g_s_ApplicationName()
{
    return Constants().GetInternalProjectName();
}

void TCommonUtilsMethodsContainer::SetHttpProxyParams(THttpClient*)
{
    LogNotSupported(QStringLiteral("SetHttpProxyParams"));
}

QString TCommonUtilsMethodsContainer::GetCustomReportsMacroValue(const QString& AMacroName)
{
    if (AMacroName == QLatin1String("/*CURRENT_LANGUAGE_ID*/")) {
        const QString key = QStringLiteral("CurrentLanguage");
        const int id =
            ManagerSettings().ValuePresent(key) ? ManagerSettings().GetIntegerSettings(key) : 1;
        return QString::number(id > 0 ? id : 1);
    }
    return QStringLiteral(" <> -1 ");
}

void TCommonUtilsMethodsContainer::ExceptionLog(const std::exception& E, const QString& MetodName)
{
    LogException(E, MetodName);
}

bool TCommonUtilsMethodsContainer::IsConnectionExists(const QString& AConnectionName)
{
    return ManagerSettings().ConfigNameExists(AConnectionName);
}

bool TCommonUtilsMethodsContainer::ChangeConnectionTo(const QString& AConnectionName)
{
    if (!TbCore())
        return false;
    TbCore()->ReconnectMainConnection(AConnectionName);
    return true;
}

bool TCommonUtilsMethodsContainer::GetDataFromWeb(QString& AErrorsLog)
{
    AErrorsLog = QStringLiteral("Bridge Not Enabled");
    return false;
}

bool TCommonUtilsMethodsContainer::PostChangesToWeb(QString& AErrorsLog)
{
    AErrorsLog = QStringLiteral("Bridge not enabled");
    return false;
}

void TCommonUtilsMethodsContainer::SendSimpleEmail(const QString& ASendToSemicolonList,
    const QString& ASubject, const QString&, const QString&, const QString&, int)
{
    // Nothing may look sent that was not: the log says so plainly.
    WriteLog(QStringLiteral("E-mail \"") + ASubject + QStringLiteral("\" to ")
            + ASendToSemicolonList + QStringLiteral(" was not sent: sending e-mail")
            + kNotSupported,
        QStringLiteral("TCommonUtilsMethodsContainer.SendSimpleEmail"));
}

TDatabaseConnection* TDataRelatedMethodsContainer::GetMainDataConnection()
{
    return nullptr;
}

void TDataRelatedMethodsContainer::SafeOpenDataSet(TDataSet*)
{
    throw tb::Exception(QStringLiteral("SafeOpenDataSet") + kNotSupported);
}

void TDataRelatedMethodsContainer::SafeExecSQL(TDataSet*)
{
    throw tb::Exception(QStringLiteral("SafeExecSQL") + kNotSupported);
}

void TDataRelatedMethodsContainer::SafeRefreshDataSet(TDataSet*)
{
    throw tb::Exception(QStringLiteral("SafeRefreshDataSet") + kNotSupported);
}

bool TDataRelatedMethodsContainer::RefreshQuery(TDataSet*, QVariant&, bool, bool)
{
    return false;
}

int TDataRelatedMethodsContainer::GetMaxID(const QString&, const QString&, const QString&)
{
    throw tb::Exception(QStringLiteral("There is no main connection"));
}

int TDataRelatedMethodsContainer::ExecCustomSQL(const QString&, TDatabaseConnection*)
{
    throw tb::Exception(QStringLiteral("There is no main connection"));
}

QVariant TDataRelatedMethodsContainer::GetCustomSQLResult(const QString&, TDatabaseConnection*)
{
    return -1;
}

void TDataRelatedMethodsContainer::ActivateMonitor() { }

void TDataRelatedMethodsContainer::DeactivateMonitor() { }

QString TDataRelatedMethodsContainer::GetLastSQLsString()
{
    return {};
}

void TRawTableEditorMethodsContainer::RaiseAccessDeniedExceptionIfAccessNotGranted()
{
    if (!ViewAccessIsGranted())
        throw EAccessDenied();
}

void TRawTableEditorMethodsContainer::RaiseAccessDeniedExceptionIfModifiedAccessNotGranted()
{
    if (!ModifyAccessIsGranted())
        throw EAccessDenied();
}

bool TRawTableEditorMethodsContainer::ViewAccessIsGranted()
{
    return AccessGranted(3);
}

bool TRawTableEditorMethodsContainer::ModifyAccessIsGranted()
{
    return AccessGranted(4);
}

void RegisterServiceContainers()
{
    SetDataRelatedMethods(std::make_shared<TDataRelatedMethodsContainer>());
    SetCommonUtilsMethods(std::make_shared<TCommonUtilsMethodsContainer>());
    SetRawTableEditorMethods(std::make_shared<TRawTableEditorMethodsContainer>());
}

}  // namespace tb
