#pragma once
// The common application services as a run without windows offers them:
// the log, the data folder, settings, reconnect handlers, preference pages
// (through their hook), profile switching, the bridge exchange of the main
// connection and silent mode. What would show a window here only writes its
// text to the log and gives the answer of a box nobody answered; the
// windowed program overrides exactly those operations
// (TCommonUtilsMethodsContainer, ServiceContainers.h).
//
// Main thread, except the log operations (any thread).

#include "foundation/ServiceInterfaces.h"

#include <functional>

namespace tb {

class TTbConnection;

class TCoreCommonUtilsMethods : public ICommonUtilsMethodsContainer {
public:
    // AChangeConnection: what ChangeConnectionTo runs (the program's
    // reconnect of its main connection), false when there is nothing to
    // reconnect; empty: ChangeConnectionTo returns false.
    explicit TCoreCommonUtilsMethods(std::function<bool(const QString&)> AChangeConnection = {});
    ~TCoreCommonUtilsMethods() override;

    bool AddToLog(const QString& LogStr, const QString& MethodName) override;
    bool AddLogStr(const QString& LogString, const QString& MethodName, const QString& LogFileExt,
        int LogLevel) override;
    QString GetIniFileName() override { return QStringLiteral("settings.ini"); }
    QString GetUserAppDataDir() override;
    void RunOnCreateDestroyObjectNotifyProc(QObject*, bool) override { }
    void ChangePriceEditMasks(QObject* TargetForm, const QStringList& SkippedComponentMap) override;
    void RefreshSplash() override { }
    QByteArray GetManagerLogo128x128() override { return {}; }
    // The form-level sweep over the form's grid views, in "settings.ini" of
    // the data folder; nothing until the grid library registered it.
    void RestoreTableViewProperties(QObject* TargetForm) override;
    void SaveTableViewProperties(QObject* TargetForm) override;
    bool IsFirstAppRun() override;
    QString GetActiveConnectionName() override;
    void RemoveAfterRestoreEventFromList(const TNotifyEvent& AfterRestoreEvent) override;
    const void* AddAfterRestoreEventToList(const TNotifyEvent& AfterRestoreEvent) override;
    QString GetUseManagerRelatedTables() override { return {}; }
    void ShowStdMessage_1(const QString& MessageStr, quint32 AdditionalFlags) override;
    // The default button's result.
    int MessageDlgWithCB(int DlgId, const QString& MsgText, const QString& Title,
        const QString& DialogName, TMsgDlgButtons Buttons, TMsgDlgBtn DefButton, TMsgDlgType Kind,
        int SaveOnlyForDialogResult, QObject* ParentForm) override;
    QObject* GetCommonSaveDialog(const QString&) override { return nullptr; }
    QObject* GetCommonOpenPictureDialog() override { return nullptr; }
    void ShowAlertMessage(const QString& MessageStr, quint16 ViewDuration) override;
    QString GetStoreBaseURL() override;
    void ShowHTMLMessage(const QString& AErrorMessage, const QString& AFormCaption,
        const QString& AHeaderLabel, const QString& AHeaderLabelDetails,
        QObject* AParentForm) override;
    void RunSSHClient(const QString& UserName, const QString& Password, int LocalPort,
        int RemotePort, const QString& RemoteHost, quint32 WaitTime, int RemoteTunnelPort,
        const QString& ASSHHost, bool ASSHHostSameAsDBHost) override;
    void StopSSHClient(quint16 LocalPort, quint16 RemotePort, const QString& TargetHost) override;
    int GetFirstFreeLocalPort(quint16 RemotePort, const QString& RemoteHost) override;
    bool UploadFileToFTPifPossible(
        TDataField*, QString&, const QString&, int, bool, bool, bool) override
    {
        return false;
    }
    void ClearOnTerminateByAddressProc(const TNotifyEvent&) override { }
    void CommonLoadPicture(QString& TestStr, const QString& FileName, QObject* DefaultImage,
        QObject* TargetImage, const TNotifyEvent& OnTerminateEvent) override;
    void CommonOnTerminateGetFTPImageThread(QObject*, const QString&, QObject*, bool) override { }
    void CommonForceRefresh(const QString&, const TNotifyEvent&) override { }
    bool ShowFtpSettingsTab() override;
    bool ShowHTMLSettingsTab() override;
    bool ShowEmailSettingsTab() override;
    bool ShowScannerSettingsTab() override;
    bool IsPreferencesTabExist(int ATab) override;
    bool ShowPreferencesTab(int ATab) override;
    QString Get_g_s_RegistrySettingsKey() override;
    QString Get_g_s_RegistrySettingsListKey() override;
    QString GetTbUserName() override;
    QString GetManagerSettings_S(const QString& Index) override;
    int GetManagerSettings_I(const QString& Index) override;
    qint16 GetManagerSettings_B(const QString& Index) override;
    void SetManagerSettings_S(const QString& Index, const QString& Value) override;
    void SetManagerSettings_I(const QString& Index, int Value) override;
    void SetManagerSettings_B(const QString& Index, qint16 Value) override;
    qint16 GetManagerValuePresent(const QString& ValueName) override;
    QString Get_g_s_ApplicationName() override;
    void SetHttpProxyParams(TKqHTTP* aHTTP) override;
    QString GetCustomReportsMacroList() override { return CustomReportsMacroList(); }
    QString GetCustomReportsMacroValue(const QString& AMacroName) override;
    void ExceptionLog(const std::exception& E, const QString& MetodName) override;
    bool IsConnectionExists(const QString& AConnectionName) override;
    bool ChangeConnectionTo(const QString& AConnectionName) override;
    bool GetDataFromWeb(QString& AErrorsLog) override;
    bool PostChangesToWeb(QString& AErrorsLog) override;
    void SendSimpleEmail(const QString& ASendToSemicolonList, const QString& ASubject,
        const QString& AText, const QString& ASendFrom, const QString& ACharset,
        int ASendDelayInSec) override;
    void EnableSilentMode() override { FSilentMode.Enable(); }
    void DisableSilentMode() override { FSilentMode.Disable(); }
    bool IsSilentMode() override { return FSilentMode.IsSilent(); }
    bool IsAllFtpTasksIsDone() override;
    bool IsAllEmailTasksIsDone() override { return true; }
    QString GetStoreConfigEmail() override { return {}; }

    void CommonPrepareForm(QObject*) { }

protected:
    // The main store connection of the data services (null without one).
    static TTbConnection* MainStoreConnection();

private:
    TSilentModeCounter FSilentMode;
    std::function<bool(const QString&)> FChangeConnection;
};

// What RestoreTableViewProperties and SaveTableViewProperties run: the
// grid library (above this one) registers them at start. Main thread.
using TTableViewPropertiesProc = std::function<void(QObject* AForm, const QString& AIniFileName)>;
void SetTableViewPropertiesProcs(
    TTableViewPropertiesProc ARestore, TTableViewPropertiesProc AStore);

// The price display format for a number of decimal digits ("0." + zeros).
QString PriceDisplayFormat(int ADigits);
// ChangePriceEditMasks on any object tree with a given digit count.
void ApplyPriceDisplayFormats(QObject* ARoot, int ADigits);

}  // namespace tb
