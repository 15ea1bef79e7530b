#pragma once
// A connection profile: one named set of the per-profile settings keys, the
// typed connection records built from them, its text form in ini sections and
// its folder of files under the data folder.
//
// Threads: the by-key reads and writes hold the profile's lock, so a worker
// may read while the main thread writes; everything else (records as a whole,
// Assign, the text form, custom settings, files) belongs to the main thread.

#include "settings/ConnectionConversions.h"
#include "settings/SettingValue.h"
#include "settings/SettingsTypes.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tb {

class TCustomManagerSettings;
class TTbIniFile;

class TConfigItem {
public:
    // Filled by the manager with one value per per-profile key at its default.
    TConfigItem(const QString& AConfigItemName, TCustomManagerSettings* AConfigList);
    ~TConfigItem();
    TConfigItem(const TConfigItem&) = delete;
    TConfigItem& operator=(const TConfigItem&) = delete;

    const QString& Name() const { return fConfigItemName; }
    TCustomManagerSettings* ManagerSettings() const { return FManagerSettings; }
    int ValueCount() const { return int(FValues.size()); }
    TDatabaseConnectionType DatabaseConnectionType() const { return FDatabaseConnectionType; }
    void SetDatabaseConnectionType(TDatabaseConnectionType A) { FDatabaseConnectionType = A; }
    std::function<void(TConfigItem*)> OnFree;
    bool DeleteLocalFiles() const { return FDeleteLocalFiles; }
    void SetDeleteLocalFiles(bool A) { FDeleteLocalFiles = A; }

    // By key (trimmed, any letter case). Reads of a key the profile does not
    // hold give "", 0 or false; writes and ValueByName throw ESettingsError.
    QString GetSettings(const QString& index) const;
    int GetIntegerSettings(const QString& index) const;
    bool GetBooleanSettings(const QString& index) const;
    void SetSettings(const QString& index, const QString& Value);
    void SetIntegerSettings(const QString& index, int Value);
    void SetBooleanSettings(const QString& index, bool Value);
    TSettingValue* ValueByName(const QString& AValueName) const;
    bool ValueExists(const QString& AValueName) const;
    TSettingValue* GetValue(int index) const;

    TSettingValue* AddNewValue(const TRegValueInfo& ARegInfo);
    void Clear();
    void BeginUpdate() { ++FUpdateCount; }
    void EndUpdate();

    QString GetCustomSetting(const QString& AName);
    void SetCustomSetting(const QString& AName, const QString& AValue);

    // Copies the values of every key both profiles hold; null changes nothing.
    void Assign(const TConfigItem* AItem);

    void SaveToIniFile(QStringList& AStrList);
    // AWithSecrets: the passwords and keys go along, enciphered.
    void SaveToIniFile(TTbIniFile& AIniFile, bool AWithSecrets = false);
    // Throws ESettingsError("not IsConfigListTypes") when AFromRegistry and a
    // value is not a per-profile key.
    void LoadFromIniFile(const TTbIniFile& AIniFile, bool AFromRegistry);
    // File forms: UTF-16LE with BOM, Windows layout. Failures are logged.
    void SaveToIniFile(const QString& AIniFileName);
    void LoadFromIniFile(const QString& AIniFileName, bool AFromRegistry);
    static bool SkippedValues(const QString& AValueName);

    // The profile's folder: <data folder>/ManagerSettings/<name>/. Empty when
    // the name cannot be a folder name.
    QString GetFileDirectory() const;
    void SaveFile(const QString& APath, const QStringList& AStringList);
    void LoadFile(const QString& APath, QStringList& AStringList);
    void RemoveFile(const QString& APath);
    void GetFileList(const QString& APath, QStringList& AStringList, const QString& AExtension);

    QString GetHintInfo() const;
    // A dump of every value for logs; secrets are masked.
    QString ConfigItemToString();

    bool IsDirect() const { return FDatabaseConnectionType == TDatabaseConnectionType::dctDirect; }
    bool IsTunnel() const { return FDatabaseConnectionType == TDatabaseConnectionType::dctTunnel; }
    bool IsBridge() const { return FDatabaseConnectionType == TDatabaseConnectionType::dctBridge; }
    bool IsSsh() const { return FDatabaseConnectionType == TDatabaseConnectionType::dctSsh; }
    bool IsCloud() const { return FDatabaseConnectionType == TDatabaseConnectionType::dctCloud; }
    bool IsEmbedded() const;
    bool IsRemote() const { return !IsEmbedded(); }
    bool UsingSSH() const;
    bool UsingHTTPTunel() const { return IsTunnel(); }
    bool IsSandbox() const;
    void SetIsSandbox(bool AValue);
    bool IsSampleConnection() const { return false; }
    bool IsOptimizeSpeed() const;
    void SetIsOptimizeSpeed(bool AValue);
    bool IsNotificationListMaxEntityId() const;
    bool HasAfterConnectionScript() const;
    QString AfterConnectionScript() const
    {
        return GetSettings(QStringLiteral("AfterConnectionScript"));
    }
    QString DatabaseCharset() const { return GetSettings(QStringLiteral("DatabaseCharset")); }
    QString Database() const;
    QString StoreUrl() const;
    QString AdminUrl() const;

    TMySQLSettings MySQLSettings() const;
    void SetMySQLSettings(const TMySQLSettings& A);
    TSSHClientSettings SSHSettings() const;
    void SetSSHSettings(const TSSHClientSettings& A);
    THTTPTunnelSettings HTTPTunnelSettings() const;
    void SetHTTPTunnelSettings(const THTTPTunnelSettings& A);
    TProxySettings HTTPProxySettings() const;
    void SetHTTPProxySettings(const TProxySettings& A);
    TProxySettings FTPProxySettings() const;
    void SetFTPProxySettings(const TProxySettings& A);
    TFTPClientSettings FTPClientSettings() const;
    void SetFTPClientSettings(const TFTPClientSettings& A);
    TBridgeSettings BridgeSettings() const;
    void SetBridgeSettings(const TBridgeSettings& A);
    TCloudSettings CloudSettings() const;
    void SetCloudSettings(const TCloudSettings& A);
    TSMTPSettings SMTPSettings() const;

private:
    friend class TCustomManagerSettings;
    void SetName(const QString& A) { fConfigItemName = A; }
    void ReIndex();
    TSettingValue* Find(const QString& AValueName) const;
    TSettingValue* FindOrThrow(const QString& AValueName) const;
    void StoreCustomSettings();
    QString ConnectionTypeOfSection(const TTbIniFile& AIniFile) const;
    std::optional<bool> BoolIfHeld(const QString& AKey) const;
    TProxySettings ReadProxy(const char* const* AKeys, TPortNumber APort) const;
    void WriteProxy(const char* const* AKeys, const TProxySettings& A);

    int FUpdateCount = 0;
    TCustomManagerSettings* FManagerSettings = nullptr;
    QString fConfigItemName;
    std::vector<std::unique_ptr<TSettingValue>> FValues;
    QHash<QString, TSettingValue*> FValueByName;
    TDatabaseConnectionType FDatabaseConnectionType = TDatabaseConnectionType::dctDirect;
    mutable QRecursiveMutex csItemSettings;
    std::unique_ptr<QStringList> FCustomSettings;
    bool FDeleteLocalFiles = true;
};

}  // namespace tb
