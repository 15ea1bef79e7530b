/*
 * Lets code that asks ICommonUtilsMethodsContainer for its services run in a test without the
 * application core. ScopedFakeServices builds the service over a data folder, starts the logs,
 * then registers the service through SetCommonUtilsMethods. From there, log calls made through the
 * interface reach the foundation log functions, and GetUserAppDataDir answers the given folder.
 * The service keeps little state: the folder, a call counter and the silent mode. A test that
 * reads the log files calls EndLogs first.
 */
#pragma once
// A stand-in for the application core's service object, for tests of the
// code that reaches the core through ICommonUtilsMethodsContainer. Its log
// operations write the real main log (as the core's do); the data folder is
// the one the test gives; everything else is inert.

#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"

#include <QtCore/QStringList>

#include <atomic>
#include <memory>
#include <optional>

namespace tb {

class FakeCommonUtils : public ICommonUtilsMethodsContainer {
public:
    explicit FakeCommonUtils(const QString& ADataDir) : DataDir(ADataDir) { }

    // Read afresh by GetUserAppDataDir on each call, so a test may change it after installation.
    // It has no lock, so change it only while no other thread can ask for it.
    QString DataDir;
    // Atomic so that AddLogStr calls from several threads are counted without loss. AddToLog and
    // ExceptionLog do not add to it.
    std::atomic<int> AddLogStrCalls{0};

    bool AddToLog(const QString& LogStr, const QString& MethodName) override
    {
        LogDebug(LogStr, MethodName);
        return true;
    }
    bool AddLogStr(
        const QString& LogString, const QString& MethodName, const QString&, int) override
    {
        // Counted before the write, so a thread that sees the new count may not find the line in
        // the log yet.
        ++AddLogStrCalls;
        WriteLog(LogString, MethodName);
        return true;
    }
    // A bare name, not joined to DataDir; the caller has to combine the two.
    QString GetIniFileName() override { return QStringLiteral("settings.ini"); }
    QString GetUserAppDataDir() override { return DataDir; }
    void RunOnCreateDestroyObjectNotifyProc(QObject*, bool) override { }
    void ChangePriceEditMasks(QObject*, const QStringList&) override { }
    void RefreshSplash() override { }
    QByteArray GetManagerLogo128x128() override { return {}; }
    void RestoreTableViewProperties(QObject*) override { }
    void SaveTableViewProperties(QObject*) override { }
    bool IsFirstAppRun() override { return false; }
    QString GetActiveConnectionName() override { return {}; }
    void RemoveAfterRestoreEventFromList(const TNotifyEvent&) override { }
    const void* AddAfterRestoreEventToList(const TNotifyEvent&) override { return nullptr; }
    QString GetUseManagerRelatedTables() override { return {}; }
    void ShowStdMessage_1(const QString&, quint32) override { }
    // Answers at once with 0 and shows nothing, so code under test does not wait for a user. The
    // offered buttons have no influence on the answer.
    int MessageDlgWithCB(int, const QString&, const QString&, const QString&, TMsgDlgButtons,
        TMsgDlgBtn, TMsgDlgType, int, QObject*) override
    {
        return 0;
    }
    QObject* GetCommonSaveDialog(const QString&) override { return nullptr; }
    QObject* GetCommonOpenPictureDialog() override { return nullptr; }
    void ShowAlertMessage(const QString&, quint16) override { }
    QString GetStoreBaseURL() override { return {}; }
    void ShowHTMLMessage(
        const QString&, const QString&, const QString&, const QString&, QObject*) override
    {
    }
    void RunSSHClient(const QString&, const QString&, int, int, const QString&, quint32, int,
        const QString&, bool) override
    {
    }
    void StopSSHClient(quint16, quint16, const QString&) override { }
    // A fixed number, whatever port is asked for; no socket is probed, so two calls get the same
    // port.
    int GetFirstFreeLocalPort(quint16, const QString&) override { return 1511; }
    bool UploadFileToFTPifPossible(
        TDataField*, QString&, const QString&, int, bool, bool, bool) override
    {
        return false;
    }
    void ClearOnTerminateByAddressProc(const TNotifyEvent&) override { }
    // The event passed in is not called and the string argument stays as it was, so a test must
    // not wait for a notification from here.
    void CommonLoadPicture(
        QString&, const QString&, QObject*, QObject*, const TNotifyEvent&) override
    {
    }
    void CommonOnTerminateGetFTPImageThread(QObject*, const QString&, QObject*, bool) override { }
    void CommonForceRefresh(const QString&, const TNotifyEvent&) override { }
    bool ShowFtpSettingsTab() override { return false; }
    bool ShowHTMLSettingsTab() override { return false; }
    bool ShowEmailSettingsTab() override { return false; }
    bool ShowScannerSettingsTab() override { return false; }
    bool IsPreferencesTabExist(int) override { return false; }
    bool ShowPreferencesTab(int) override { return false; }
    QString Get_g_s_RegistrySettingsKey() override { return {}; }
    QString Get_g_s_RegistrySettingsListKey() override { return {}; }
    QString GetTbUserName() override { return {}; }
    QString GetManagerSettings_S(const QString&) override { return {}; }
    int GetManagerSettings_I(const QString&) override { return 0; }
    qint16 GetManagerSettings_B(const QString&) override { return 0; }
    void SetManagerSettings_S(const QString&, const QString&) override { }
    void SetManagerSettings_I(const QString&, int) override { }
    void SetManagerSettings_B(const QString&, qint16) override { }
    qint16 GetManagerValuePresent(const QString&) override { return 0; }
    QString Get_g_s_ApplicationName() override { return {}; }
    void SetHttpProxyParams(TKqHTTP*) override { }
    QString GetCustomReportsMacroList() override { return CustomReportsMacroList(); }
    QString GetCustomReportsMacroValue(const QString&) override { return {}; }
    void ExceptionLog(const std::exception& E, const QString& MetodName) override
    {
        LogException(E, MetodName);
    }
    bool IsConnectionExists(const QString&) override { return false; }
    bool ChangeConnectionTo(const QString&) override { return false; }
    bool GetDataFromWeb(QString& AErrorsLog) override
    {
        // The reason is set before the refusal. Its capitals differ from the text in
        // PostChangesToWeb, so an exact comparison has to use the right one.
        AErrorsLog = QStringLiteral("Bridge Not Enabled");
        return false;
    }
    bool PostChangesToWeb(QString& AErrorsLog) override
    {
        AErrorsLog = QStringLiteral("Bridge not enabled");
        return false;
    }
    void SendSimpleEmail(const QString&, const QString&, const QString&, const QString&,
        const QString&, int) override
    {
    }
    void EnableSilentMode() override { Silent.Enable(); }
    void DisableSilentMode() override { Silent.Disable(); }
    bool IsSilentMode() override { return Silent.IsSilent(); }
    // No work is queued by this class, so both task questions answer true and a caller that waits
    // for the end can go on.
    bool IsAllFtpTasksIsDone() override { return true; }
    bool IsAllEmailTasksIsDone() override { return true; }
    QString GetStoreConfigEmail() override { return {}; }

private:
    TSilentModeCounter Silent;
};

// Installs a FakeCommonUtils over a data folder for the test's scope, with
// logs of its own, so each test starts afresh; the logs end (with their
// closing lines) before the service.
class ScopedFakeServices {
public:
    // Members are built in declared order, Service and then Logs, before the body runs. The logs
    // therefore exist by the time the service can be reached through the interface.
    explicit ScopedFakeServices(const QString& ADataDir)
        : Service(std::make_shared<FakeCommonUtils>(ADataDir))
    {
        SetCommonUtilsMethods(Service);
    }
    // Ends the logs now, to read their files whole.
    void EndLogs() { Logs.reset(); }

    // Must stay declared before Logs: members are destroyed in reverse order, which is what ends
    // the logs first. Public so that a test can read AddLogStrCalls or change DataDir.
    std::shared_ptr<FakeCommonUtils> Service;
    // Optional so that EndLogs can destroy it early; std::in_place starts it with the scope. A
    // second EndLogs finds it empty and does nothing.
    std::optional<TProcessLogs> Logs{std::in_place};
};

}  // namespace tb
