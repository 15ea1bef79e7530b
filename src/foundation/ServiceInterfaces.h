#pragma once
// The application services that the shared code reaches without depending on
// the application core: three abstract interfaces and one global for each.
// The core implements them; their owner (the process services, a test's fake)
// sets the globals, which point at the services without owning them: once the
// owner lets go, a getter gives null. Every caller tests a global for null
// (the log facade does), so before start and after shut-down a call is simply
// skipped.
//
// A getter returns a shared pointer that keeps the service alive for the
// caller even while its owner lets go on another thread. Any thread may read
// or set them; what a service's operations allow
// is said per interface (most are main-thread only; the log operations may be
// called from any thread).

#include "foundation/NotifyEvent.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <exception>
#include <memory>

class QObject;

namespace tb {

// The types that pass through the services, known here by name only: the
// MySQL connection and the data fields of the platform layers, the program's
// HTTP client, and the query of the database layer (its datasets are opened
// and executed through a query).
class TDataField;
class TKqHTTP;
class TMyQuery;
class TMySqlConnection;

// Message-dialog kinds and buttons used by MessageDlgWithCB.
enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation, mtCustom };
enum class TMsgDlgBtn {
    mbYes,
    mbNo,
    mbOK,
    mbCancel,
    mbAbort,
    mbRetry,
    mbIgnore,
    mbAll,
    mbNoToAll,
    mbYesToAll,
    mbHelp,
    mbClose
};
using TMsgDlgButtons = unsigned;  // bit (1 << button) per button
constexpr TMsgDlgButtons MsgDlgButton(TMsgDlgBtn AButton)
{
    return 1u << unsigned(AButton);
}

// Logging, files, settings, dialogs, preferences, connection switching,
// bridge data, FTP images, silent mode. Main thread, except AddToLog,
// AddLogStr and ExceptionLog, which any thread may call.
class ICommonUtilsMethodsContainer {
public:
    static constexpr const char* IID = "{451DC729-5B76-457A-9B2B-59E17E05BF3F}";
    virtual ~ICommonUtilsMethodsContainer() = default;

    virtual bool AddToLog(const QString& LogStr, const QString& MethodName) = 0;
    virtual bool AddLogStr(const QString& LogString, const QString& MethodName,
        const QString& LogFileExt, int LogLevel) = 0;
    virtual QString GetIniFileName() = 0;
    virtual QString GetUserAppDataDir() = 0;
    virtual void RunOnCreateDestroyObjectNotifyProc(QObject* TargetObject, bool ObjectCreated) = 0;
    virtual void ChangePriceEditMasks(
        QObject* TargetForm, const QStringList& SkippedComponentMap) = 0;
    virtual void RefreshSplash() = 0;
    // The program logo as encoded image bytes (PNG).
    virtual QByteArray GetManagerLogo128x128() = 0;
    virtual void RestoreTableViewProperties(QObject* TargetForm) = 0;
    virtual void SaveTableViewProperties(QObject* TargetForm) = 0;
    virtual bool IsFirstAppRun() = 0;
    virtual QString GetActiveConnectionName() = 0;
    virtual void RemoveAfterRestoreEventFromList(const TNotifyEvent& AfterRestoreEvent) = 0;
    // The new list entry, or null when the method was listed already.
    virtual const void* AddAfterRestoreEventToList(const TNotifyEvent& AfterRestoreEvent) = 0;
    virtual QString GetUseManagerRelatedTables() = 0;
    virtual void ShowStdMessage_1(const QString& MessageStr, quint32 AdditionalFlags) = 0;
    virtual int MessageDlgWithCB(int DlgId, const QString& MsgText, const QString& Title,
        const QString& DialogName, TMsgDlgButtons Buttons, TMsgDlgBtn DefButton, TMsgDlgType Kind,
        int SaveOnlyForDialogResult, QObject* ParentForm) = 0;
    virtual QObject* GetCommonSaveDialog(const QString& Ext) = 0;
    virtual QObject* GetCommonOpenPictureDialog() = 0;
    virtual void ShowAlertMessage(const QString& MessageStr, quint16 ViewDuration) = 0;
    virtual QString GetStoreBaseURL() = 0;
    virtual void ShowHTMLMessage(const QString& AErrorMessage, const QString& AFormCaption,
        const QString& AHeaderLabel, const QString& AHeaderLabelDetails, QObject* AParentForm) = 0;
    // Opens a tunnel from LocalPort to RemoteHost:RemotePort; throws with the
    // reason when none could be made.
    virtual void RunSSHClient(const QString& UserName, const QString& Password, int LocalPort,
        int RemotePort, const QString& RemoteHost, quint32 WaitTime, int RemoteTunnelPort,
        const QString& ASSHHost, bool ASSHHostSameAsDBHost) = 0;
    virtual void StopSSHClient(
        quint16 LocalPort, quint16 RemotePort, const QString& TargetHost) = 0;
    virtual int GetFirstFreeLocalPort(quint16 RemotePort, const QString& RemoteHost) = 0;
    virtual bool UploadFileToFTPifPossible(TDataField* TargetField, QString& TargetStr,
        const QString& AltUploadDir, int ResizeRuleId, bool ImmediateUpload, bool MayBeURL,
        bool NotDefaultImageDir) = 0;
    virtual void ClearOnTerminateByAddressProc(const TNotifyEvent& AddressProc) = 0;
    virtual void CommonLoadPicture(QString& TestStr, const QString& FileName, QObject* DefaultImage,
        QObject* TargetImage, const TNotifyEvent& OnTerminateEvent) = 0;
    virtual void CommonOnTerminateGetFTPImageThread(QObject* TargetImage,
        const QString& TestFileName, QObject* GetFTPImageThread, bool OnlySaveToCache) = 0;
    virtual void CommonForceRefresh(
        const QString& RefreshImageName, const TNotifyEvent& OnTerminateEvent) = 0;
    virtual bool ShowFtpSettingsTab() = 0;
    virtual bool ShowHTMLSettingsTab() = 0;
    virtual bool ShowEmailSettingsTab() = 0;
    virtual bool ShowScannerSettingsTab() = 0;
    virtual bool IsPreferencesTabExist(int ATab) = 0;
    virtual bool ShowPreferencesTab(int ATab) = 0;
    virtual QString Get_g_s_RegistrySettingsKey() = 0;
    virtual QString Get_g_s_RegistrySettingsListKey() = 0;
    virtual QString GetTbUserName() = 0;
    virtual QString GetManagerSettings_S(const QString& Index) = 0;
    virtual int GetManagerSettings_I(const QString& Index) = 0;
    virtual qint16 GetManagerSettings_B(const QString& Index) = 0;  // true is -1
    virtual void SetManagerSettings_S(const QString& Index, const QString& Value) = 0;
    virtual void SetManagerSettings_I(const QString& Index, int Value) = 0;
    virtual void SetManagerSettings_B(const QString& Index, qint16 Value) = 0;  // non-zero is true
    virtual qint16 GetManagerValuePresent(const QString& ValueName) = 0;
    virtual QString Get_g_s_ApplicationName() = 0;
    virtual void SetHttpProxyParams(TKqHTTP* aHTTP) = 0;
    virtual QString GetCustomReportsMacroList() = 0;
    virtual QString GetCustomReportsMacroValue(const QString& AMacroName) = 0;
    virtual void ExceptionLog(const std::exception& E, const QString& MetodName) = 0;
    virtual bool IsConnectionExists(const QString& AConnectionName) = 0;
    virtual bool ChangeConnectionTo(const QString& AConnectionName) = 0;
    virtual bool GetDataFromWeb(QString& AErrorsLog) = 0;
    virtual bool PostChangesToWeb(QString& AErrorsLog) = 0;
    virtual void SendSimpleEmail(const QString& ASendToSemicolonList, const QString& ASubject,
        const QString& AText, const QString& ASendFrom, const QString& ACharset,
        int ASendDelayInSec) = 0;
    virtual void EnableSilentMode() = 0;
    virtual void DisableSilentMode() = 0;
    virtual bool IsSilentMode() = 0;
    virtual bool IsAllFtpTasksIsDone() = 0;
    virtual bool IsAllEmailTasksIsDone() = 0;
    virtual QString GetStoreConfigEmail() = 0;
};

// The main database connection, safe open and execute, custom SQL, the SQL
// monitor. Main thread.
class IDataRelatedMethodsContainer {
public:
    static constexpr const char* IID = "{31042AB8-CB4C-4A67-AC77-FF89A7B9B5E0}";
    virtual ~IDataRelatedMethodsContainer() = default;

    // The main connection's MySQL connection; null while there is none.
    virtual TMySqlConnection* GetMainDataConnection() = 0;
    virtual void SafeOpenDataSet(TMyQuery* DataSet) = 0;
    virtual void SafeExecSQL(TMyQuery* TargetQuery) = 0;
    virtual void SafeRefreshDataSet(TMyQuery* DataSet) = 0;
    virtual bool RefreshQuery(
        TMyQuery* AQuery, QVariant& AParams, bool RestoreCursorPos, bool ForceRefresh) = 0;
    virtual int GetMaxID(
        const QString& ATableName, const QString& AIDFieldName, const QString& ACondition) = 0;
    // ZConnection null: the main connection.
    virtual int ExecCustomSQL(const QString& SQL_STR, TMySqlConnection* ZConnection) = 0;
    virtual QVariant GetCustomSQLResult(const QString& SQL_STR, TMySqlConnection* ZConnection) = 0;
    virtual void AddPostApplyUpdatesErrorHandler(QObject* TargetForm) = 0;
    virtual void RemovePostApplyUpdatesErrorHandler(QObject* TargetForm) = 0;
    virtual void OnExternalDBFormDestroy(QObject* TargetForm) = 0;
    virtual void CheckDataSourceAssignments(
        QObject* TargetForm, const QStringList& SkippedComponentMap) = 0;
    virtual void ActivateMonitor() = 0;
    virtual void DeactivateMonitor() = 0;
    virtual QString GetLastSQLsString() = 0;
};

// Access checks of the raw table editor. Main thread.
class IRawTableEditorMethodsContainer {
public:
    static constexpr const char* IID = "{89B53E5D-C6C7-40E4-B83A-D46BA36D957D}";
    virtual ~IRawTableEditorMethodsContainer() = default;

    virtual void RaiseAccessDeniedExceptionIfAccessNotGranted() = 0;
    virtual void RaiseAccessDeniedExceptionIfModifiedAccessNotGranted() = 0;
    virtual bool ViewAccessIsGranted() = 0;
    virtual bool ModifyAccessIsGranted() = 0;
};

// The three globals. A getter returns null while the service is not set or
// its owner has let it go.
std::shared_ptr<ICommonUtilsMethodsContainer> CommonUtilsMethods();
std::shared_ptr<IDataRelatedMethodsContainer> DataRelatedMethods();
std::shared_ptr<IRawTableEditorMethodsContainer> RawTableEditorMethods();
// Points the global at AService (null: at none); the caller keeps it alive.
void SetCommonUtilsMethods(const std::shared_ptr<ICommonUtilsMethodsContainer>& AService);
void SetDataRelatedMethods(const std::shared_ptr<IDataRelatedMethodsContainer>& AService);
void SetRawTableEditorMethods(const std::shared_ptr<IRawTableEditorMethodsContainer>& AService);

// The three services of one owner; each may be null.
struct TServiceContainers {
    std::shared_ptr<IDataRelatedMethodsContainer> dataRelated;
    std::shared_ptr<ICommonUtilsMethodsContainer> commonUtils;
    std::shared_ptr<IRawTableEditorMethodsContainer> rawTableEditor;
};
// Points the globals at them, in the order data, common, raw table editor.
void SetServiceContainers(const TServiceContainers& AServices);

// The "EditBMPImage" picture for grid layouts, filled by the core at start;
// empty until then. Main thread.
QByteArray& EditBitmapStream();

// Helpers for implementations of ICommonUtilsMethodsContainer.

// The preferences page that a tab number of IsPreferencesTabExist /
// ShowPreferencesTab stands for; 0 for an unknown tab.
int PreferencesPageOfTab(int ATab);

// The macros that custom reports may use, one per line (CR LF between).
QString CustomReportsMacroList();

// Silent mode: a counter that never goes below 0; silent while above 0.
class TSilentModeCounter {
public:
    void Enable() { ++FCount; }
    void Disable()
    {
        if (FCount > 0)
            --FCount;
    }
    bool IsSilent() const { return FCount > 0; }

private:
    int FCount = 0;
};

}  // namespace tb
