#pragma once
// The settings manager: declares the key table, holds the global values and
// the connection profiles, knows the current profile, answers every read and
// write of a setting by key and keeps it all in the registry.
//
// Threads: the by-key reads and writes (GetSettings ... Delete) hold the
// manager's lock, so worker threads may read settings while the main thread
// works; the profile list, the current profile, persistence, monitoring and
// control binding belong to the main thread.

#include "settings/ConfigItem.h"
#include "settings/SettingValue.h"
#include "settings/SettingsHooks.h"
#include "settings/SettingsNotification.h"
#include "settings/SettingsTypes.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <map>
#include <memory>
#include <vector>

class QTimer;
namespace tb {

class TSecretStore;
class TSettingsRegistry;

class TCustomManagerSettings {
public:
    // Creates a manager of class T with its keys declared (nothing loaded).
    template <class T> static std::unique_ptr<T> Create()
    {
        std::unique_ptr<T> manager(new T());
        manager->Initialize();
        return manager;
    }
    virtual ~TCustomManagerSettings();
    TCustomManagerSettings(const TCustomManagerSettings&) = delete;
    TCustomManagerSettings& operator=(const TCustomManagerSettings&) = delete;

    // Overridable behaviour; the base's key names throw ESettingsError.
    virtual QString GetRegistrySettingsListKey() const;
    virtual QString GetRegistrySettingsKey() const;
    virtual QString GetDefaultAdminPageName() const { return QStringLiteral("admin"); }
    virtual void DeclareValues();
    virtual void AfterCreate() { }
    virtual QString GetPseudonyms(const QString& AValueName) const;
    virtual bool LoadFromRegistryConfigList();
    virtual TConfigItem* CreateSampleConfigItem();
    virtual TConfigItem* CreateSandboxConfigItem();

    // Declaring keys.
    TRegValueInfo* RegValue(const QString& AName, TConfigValueType ACongifType,
        TCongifValueDataType AType, const QVariant& AValueDef);
    TRegValueInfo* RegValueString(
        const QString& AName, TConfigValueType AKind, const QString& ADef);
    TRegValueInfo* RegValueCodeString(
        const QString& AName, TConfigValueType AKind, const QString& ADef);
    TRegValueInfo* RegValueBoolean(const QString& AName, TConfigValueType AKind, bool ADef);
    TRegValueInfo* RegValueInteger(const QString& AName, TConfigValueType AKind, int ADef);
    TRegValueInfo* RegValueStream(const QString& AName, TConfigValueType AKind);
    // The declarations in declaration order.
    QList<const TRegValueInfo*> RegisteredValues() const;
    // GetPseudonyms split at commas and line breaks, trimmed, blanks dropped.
    QStringList PseudonymList(const QString& AValueName) const;

    void BeginUpdate() { ++fUpdatingCount; }
    void EndUpdate() { --fUpdatingCount; }
    bool CanUpdate() const { return fUpdatingCount < 1; }

    // By key (trimmed, any letter case).
    QString GetSettings(const QString& index) const;
    int GetIntegerSettings(const QString& index) const;
    bool GetBooleanSettings(const QString& index) const;
    void SetSettings(const QString& index, const QString& Value);
    void SetIntegerSettings(const QString& index, int Value);
    void SetBooleanSettings(const QString& index, bool Value);
    bool ValuePresent(const QString& index) const;
    // Whether the key is declared as an enciphered text (a password).
    bool IsCodeStringSetting(const QString& index) const;
    bool ValueExists(const QString& index) const { return ValuePresent(index); }
    TCongifValueDataType ValueDataType(const QString& index) const;
    QVariant GetDefaultValue(const QString& index) const;
    QString StringSettingsDef(const QString& index, const QString& ADefValue) const;
    int IntegerSettingsDef(const QString& index, int ADefValue) const;
    bool BooleanSettingsDef(const QString& index, bool ADefValue) const;
    void Delete(const QString& index);
    bool IsConfigListValue(const QString& AValName) const;
    static bool IsGlobalSection(const QString& ASectionName);
    QString GetCustomSetting(const QString& AName);
    void SetCustomSetting(const QString& AName, const QString& AValue);

    // Profiles. Names compare exactly.
    TConfigItem* AddConfigItem(std::unique_ptr<TConfigItem> Item);
    TConfigItem* AddConfigItem(const QString& AConfigName);
    TConfigItem* CloneItem(const TConfigItem* AOriginalItem, const QString& ACloneItemName);
    // Throws ESettingsError for a profile not in the list or a name another
    // profile has; the profile then keeps its old name.
    void RenameItem(TConfigItem* AItem, const QString& ANewName);
    bool DeleteConfigItem(const QString& AConfigName);
    int ConfigListCount() const { return int(FConfigItemListIndex.size()); }
    TConfigItem* Get(int Index) const;
    TConfigItem* GetConfigItemByName(const QString& AName) const
    {
        return FindConfigItemByName(AName);
    }
    TConfigItem* FindConfigItemByName(const QString& AItemName) const;
    bool ConfigNameExists(const QString& AConfigName) const
    {
        return FindConfigItemByName(AConfigName) != nullptr;
    }
    void ConfigListClear();
    // Trimmed names in list order; AObjects (when given) gets the profiles.
    void GetConfigNames(
        QStringList& AList, bool AIncludeInvisible, QList<TConfigItem*>* AObjects = nullptr) const;
    QStringList RetConfigNamesList() const;
    void FillConfigNamesList(QStringList& AList) const;
    QString GetConfigurationHintInfo(const QString& AConfigName) const;
    void RecreateMenuItem(ISettingsProfileMenu& AMenu,
        const std::function<void(const QString&)>& AOnClick, int AImageIndex) const;
    TConfigItem* GetSandboxConfigItem();

    // The current profile.
    TConfigItem* CurrentConfigItem() const { return FCurrentConfigItem; }
    QString CurrentConfigName() const { return GetSettings(QStringLiteral("CurrentConfigName")); }
    void SetCurrentConfigName(const QString& AName);
    void SwitchToConfig(const QString& AConfigName) { SetCurrentConfigName(AConfigName); }
    void InitCurrentConfigItem();
    bool IsFirstAppRun() const { return FIsFirstAppRun; }
    bool IsSandbox() const
    {
        return FCurrentConfigItem != nullptr && FCurrentConfigItem->IsSandbox();
    }
    bool IsBridge() const
    {
        return FCurrentConfigItem != nullptr && FCurrentConfigItem->IsBridge();
    }
    bool IsCloud() const { return FCurrentConfigItem != nullptr && FCurrentConfigItem->IsCloud(); }
    bool IsSsh() const { return FCurrentConfigItem != nullptr && FCurrentConfigItem->IsSsh(); }
    bool IsTunnel() const;
    bool IsDirect() const;
    QString StoreUrl() const;
    QString AdminUrl() const;
    QString GetConnectionTypeAsString() const;

    // Persistence (registry and exported ini files).
    bool LoadFromRegistry();
    bool LoadFromRegistryGlobalSettings();
    bool SaveToRegistry();
    // Writes the one global value into the registry and nothing else: the
    // profiles, the other values and the secrets stay as stored. For a
    // choice that takes effect at once while other edits may still be
    // cancelled (the language picked in the preferences). False when the
    // key is no global value or the write failed.
    bool SaveGlobalValueToRegistry(const QString& index);
    // An empty AConfigName exports every profile and the global values; the
    // passwords and keys only with AWithSecrets (enciphered). The file is
    // the user's alone (0600).
    void SaveToIniFile(const QString& AFileName, const QString& AConfigName,
        const TUpdateProgressHandlerObj& AProgressHandler = {}, bool AWithSecrets = false);
    QString LoadFromIniFile(const QString& AFileName);
    bool SaveToStrings(QStringList& Target) const;
    bool Modified() const { return FModified; }

    // The store of the profiles' passwords and keys (code strings), in the
    // registry file's folder; made on first use. Any thread.
    TSecretStore& SecretStore();
    // A reference that no value needs any more: its secret goes after the
    // next successful save of the profile list. Any thread.
    void ForgetSecretLater(const QString& AReference);

    // Change monitoring for the preferences dialog.
    void ModifyBeginMonitoring();
    bool ModifiedDatabaseSettings() const;
    void ModifyEndMonitoring();

    void ReadHTTPSettings(THTTPClientSettings* AHTTPSettings) const;

    // Control binding of settings pages; the factory is set by the
    // application.
    static void SetControlListFactory(
        std::function<std::unique_ptr<ISettingControlList>(TCustomManagerSettings*)> A);
    void ControlsMapInit();
    void ControlsMapFree() { fSettingMap.reset(); }
    ISettingControlList* ControlsMap() const { return fSettingMap.get(); }
    // Bindings of a page's controls and getter/setter pairs to keys, in the
    // control list (made first when there is none; nothing without a list
    // factory). They throw the list's error for a key bound twice.
    void AddControlsPair(QObject* AObject, const QString& AConstName);
    // AControl is a combo box; its items are kept under AConstNameList.
    void AddControlsComboBox(
        QObject* AControl, const QString& AConstName, const QString& AConstNameList);
    void AddControlsProperty(TGetStringItemProperties AGetProc, TSetStringItemProperties ASetProc,
        const QStringList& AConstNameArray);
    void AddControlsProperty(TGetBooleanItemProperties AGetProc, TSetBooleanItemProperties ASetProc,
        const QStringList& AConstNameArray);
    void AddControlsProperty(TGetIntegerItemProperties AGetProc, TSetIntegerItemProperties ASetProc,
        const QStringList& AConstNameArray);
    void FillControlsFromItem(TConfigItem* AConfigItem);
    void FillControlsFromItem(const QString& AConfigName);
    void FillControlsFromSettings(const QString& AConfigName);
    void FillSettingsFromControls(const QString& AConfigName);
    void FillItemFromControls(TConfigItem* AConfigItem);

    // Per-profile files of the current profile.
    QString GetFileDirectory() const;
    void SaveFile(const QString& APath, const QStringList& AStringList);
    void LoadFile(const QString& APath, QStringList& AStringList);
    void RemoveFile(const QString& APath);
    void GetFileList(const QString& APath, QStringList& AStringList, const QString& AExtension);

    bool AutoSaveConfig() const { return FAutoSaveConfig; }
    void SetAutoSaveConfig(bool AValue);

    TSettingsNotification& SaveSettingsNotification() { return fSaveSettingsNotification; }
    TSettingsNotification& AfterFillControlsFromSettingsNotification()
    {
        return fAfterFillControlsFromSettingsNotification;
    }
    TSettingsNotification& BeforeFillSettingsFromControlsNotification()
    {
        return fBeforeFillSettingsFromControlsNotification;
    }

    // Questions and warnings of an import; without them a warning is logged
    // and an existing profile is not replaced.
    void SetDialogs(ISettingsDialogs* ADialogs) { FDialogs = ADialogs; }

protected:
    TCustomManagerSettings();
    void Initialize();
    // Saving the profile list and the global values into open registries.
    bool SaveConfigList(TSettingsRegistry& ARegistry);
    bool SaveGlobalSettings(TSettingsRegistry& ARegistry);

private:
    friend class TConfigItem;
    void FillConfigItem(TConfigItem& AItem);
    TSettingValue* FindValue(const QString& index) const;
    TSettingValue* WritableValue(const QString& index, TCongifValueDataType AType);
    const TRegValueInfo* Declaration(const QString& index) const;
    void RenumberList();
    void MarkModified();
    void DeleteProfileFolder(TConfigItem& AItem);

    int fUpdatingCount = 0;
    std::unique_ptr<ISettingControlList> fSettingMap;
    std::unique_ptr<QHash<QString, QString>> FSavedSettings;
    bool FAutoSaveConfig = false;
    std::unique_ptr<QTimer> fAutoSaveTimer;
    bool FModified = false;
    std::vector<std::unique_ptr<TRegValueInfo>> FDeclarations;
    QHash<QString, TRegValueInfo*> FRegisteredValuesList;
    std::vector<std::unique_ptr<TSettingValue>> FGlobalValues;  // declaration order
    QHash<QString, TSettingValue*> FGlobalSettings;
    std::map<QString, std::unique_ptr<TConfigItem>> FConfigItemListName;
    std::vector<TConfigItem*> FConfigItemListIndex;
    mutable QRecursiveMutex csCurrentSettings;
    TConfigItem* FCurrentConfigItem = nullptr;
    // The current profile after it left the list (deleted or replaced);
    // freed by the next InitCurrentConfigItem.
    std::unique_ptr<TConfigItem> FDetachedCurrent;
    bool FIsFirstAppRun = false;
    // The stored profile text could not be read: saving keeps it.
    bool FStoredProfilesUnreadable = false;
    ISettingsDialogs* FDialogs = nullptr;
    QMutex FSecretLock;
    std::unique_ptr<TSecretStore> FSecretStore;
    QStringList FSecretsToForget;
    TSettingsNotification fSaveSettingsNotification;
    TSettingsNotification fAfterFillControlsFromSettingsNotification;
    TSettingsNotification fBeforeFillSettingsFromControlsNotification;
};

}  // namespace tb
