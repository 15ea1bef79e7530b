/*
 * Keeps the program's settings in two groups: global values held by the manager, and per-profile
 * values held by the connection profiles it owns. Declarations registered through RegValue decide
 * which group a key belongs to; getters go through FindValue and setters through WritableValue,
 * both under csCurrentSettings. FConfigItemListName owns the profiles, while FConfigItemListIndex
 * and FCurrentConfigItem only point at them, so changes to the list must renumber it and keep a
 * removed current profile alive until InitCurrentConfigItem picks another. Initialize has to run
 * before the declared keys can be used. Binding to controls, change monitoring and timed saving
 * build on the same values.
 */
#include "settings/CustomManagerSettings.h"

#include "foundation/LogFacade.h"
#include "settings/SecretStore.h"
#include "settings/SettingsEnvironment.h"
#include "settings/SettingsError.h"
#include "settings/SettingsKeyTable.h"
#include "settings/SettingsRegistry.h"
#include "settings/SettingsText.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMutexLocker>
#include <QtCore/QTimer>

#include <algorithm>

namespace tb {

namespace {

// Profiles whose names start with this text, in exactly this case, are left out of name lists
// unless the caller asks for them.
const QString kInvisiblePrefix = QStringLiteral("tb_invisible_");

// The function-local static is built on first use, so a factory can be installed even while other
// static objects are still being set up. SetControlListFactory assigns through the returned
// reference.
std::function<std::unique_ptr<ISettingControlList>(TCustomManagerSettings*)>& controlListFactory()
{
    static std::function<std::unique_ptr<ISettingControlList>(TCustomManagerSettings*)> factory;
    return factory;
}

}  // namespace

TCustomManagerSettings::TCustomManagerSettings() = default;

// Built on first use rather than in the constructor, because the location comes from
// GetRegistrySettingsListKey, which a derived class has to supply. The options take the folder of
// the registry file and that folder's own name: a file /data/app/list.ini gives "/data/app" and
// "app".
TSecretStore& TCustomManagerSettings::SecretStore()
{
    QMutexLocker lock(&FSecretLock);
    if (!FSecretStore) {
        const QFileInfo registry(TSettingsRegistry(GetRegistrySettingsListKey()).FileName());
        FSecretStore = std::make_unique<TSecretStore>(
            TSecretStoreOptions{registry.absolutePath(), registry.absoluteDir().dirName()});
    }
    return *FSecretStore;
}

// Only queues the reference; nothing is removed from the secret store here. Empty references are
// skipped and a repeated one is kept once. FSecretLock guards the queue as well as the creation of
// the store.
void TCustomManagerSettings::ForgetSecretLater(const QString& AReference)
{
    QMutexLocker lock(&FSecretLock);
    if (!AReference.isEmpty() && !FSecretsToForget.contains(AReference))
        FSecretsToForget.append(AReference);
}

// The raw pointers go first, then the owners they point into: the index and the current pointer
// refer to profiles held by FConfigItemListName or FDetachedCurrent.
TCustomManagerSettings::~TCustomManagerSettings()
{
    FCurrentConfigItem = nullptr;
    FConfigItemListIndex.clear();
    FConfigItemListName.clear();
    FDetachedCurrent.reset();
}

// Must be called once after construction. A second call would register the same keys again, and
// RegValue throws on the first duplicate.
void TCustomManagerSettings::Initialize()
{
    DeclareValues();
    AfterCreate();
}

// The base class has no key of its own, so SecretStore fails with this exception unless a derived
// class overrides the method.
QString TCustomManagerSettings::GetRegistrySettingsListKey() const
{
    throw ESettingsError(QStringLiteral("Method GetRegistrySettingsListKey() need override"));
}

QString TCustomManagerSettings::GetRegistrySettingsKey() const
{
    throw ESettingsError(QStringLiteral("Method GetRegistrySettingsKey() need override"));
}

void TCustomManagerSettings::DeclareValues()
{
    for (const TSettingsKeyDeclaration& key : BaseSettingsKeys())
        RegValue(key.Name, key.Kind, key.Type, key.Default);
}

// An override returns the alternative names of a key as one text, separated by commas or line
// breaks; PseudonymList splits it.
QString TCustomManagerSettings::GetPseudonyms(const QString& /*AValueName*/) const
{
    return {};
}

// Line breaks are turned into commas before the split, and blank parts are dropped. For example
// "A, B" CR LF "C" becomes "A, B,,C" and gives the three names A, B and C.
QStringList TCustomManagerSettings::PseudonymList(const QString& AValueName) const
{
    QString text = GetPseudonyms(AValueName);
    text.replace(QLatin1Char('\r'), QLatin1Char(',')).replace(QLatin1Char('\n'), QLatin1Char(','));
    QStringList names;
    for (const QString& part : text.split(QLatin1Char(',')))
        if (!TrimText(part).isEmpty())
            names.append(TrimText(part));
    return names;
}

// The single entry point for declaring a key; the typed RegValue variants end here. Keys are
// compared in the form SettingKeyOf gives, so two spellings with the same key count as duplicates
// and throw. The returned pointer belongs to the manager.
TRegValueInfo* TCustomManagerSettings::RegValue(const QString& AName, TConfigValueType ACongifType,
    TCongifValueDataType AType, const QVariant& AValueDef)
{
    const QString key = SettingKeyOf(AName);
    if (FRegisteredValuesList.contains(key))
        throw ESettingsError(QStringLiteral("Duplicates not allowed: \"%1\"").arg(AName));
    // Declarations are held through unique_ptr so that their addresses stay the same when the
    // vector grows; the lookup table and the values made from them rely on that.
    FDeclarations.push_back(std::make_unique<TRegValueInfo>(AName, AValueDef, AType, ACongifType));
    TRegValueInfo* info = FDeclarations.back().get();
    FRegisteredValuesList.insert(key, info);
    // A global key gets its one value at once. A per-profile key is only declared here, and
    // FillConfigItem later adds a value for it to each profile it fills.
    if (!IsConfigListTypes(ACongifType)) {
        FGlobalValues.push_back(std::make_unique<TSettingValue>(*info));
        FGlobalSettings.insert(key, FGlobalValues.back().get());
    }
    return info;
}

TRegValueInfo* TCustomManagerSettings::RegValueString(
    const QString& AName, TConfigValueType AKind, const QString& ADef)
{
    return RegValue(AName, AKind, TCongifValueDataType::cvdtString, ADef);
}

TRegValueInfo* TCustomManagerSettings::RegValueCodeString(
    const QString& AName, TConfigValueType AKind, const QString& ADef)
{
    return RegValue(AName, AKind, TCongifValueDataType::cvdtCodeString, ADef);
}

TRegValueInfo* TCustomManagerSettings::RegValueBoolean(
    const QString& AName, TConfigValueType AKind, bool ADef)
{
    return RegValue(AName, AKind, TCongifValueDataType::cvdtBoolean, ADef);
}

TRegValueInfo* TCustomManagerSettings::RegValueInteger(
    const QString& AName, TConfigValueType AKind, int ADef)
{
    return RegValue(AName, AKind, TCongifValueDataType::cvdtInteger, ADef);
}

TRegValueInfo* TCustomManagerSettings::RegValueStream(const QString& AName, TConfigValueType AKind)
{
    return RegValue(AName, AKind, TCongifValueDataType::cvdtStream, QString());
}

// The list is in order of declaration, and the pointers stay owned by the manager.
QList<const TRegValueInfo*> TCustomManagerSettings::RegisteredValues() const
{
    QList<const TRegValueInfo*> list;
    for (const auto& info : FDeclarations)
        list.append(info.get());
    return list;
}

// Discards what the item holds and gives it one value per per-profile declaration, in order of
// declaration. A key registered later is not added to items filled earlier, which is one way
// FindValue can miss a declared key in a profile.
void TCustomManagerSettings::FillConfigItem(TConfigItem& AItem)
{
    AItem.Clear();
    AItem.BeginUpdate();
    for (const auto& info : FDeclarations)
        if (info->IsConfigListTypes())
            AItem.AddNewValue(*info);
    AItem.EndUpdate();
}

bool TCustomManagerSettings::IsCodeStringSetting(const QString& index) const
{
    const TRegValueInfo* info = Declaration(index);
    return info != nullptr && info->fDataType == TCongifValueDataType::cvdtCodeString;
}

// Gives null for an unknown name. Alternative names are not tried, so a key reachable only through
// one of them counts as undeclared here.
const TRegValueInfo* TCustomManagerSettings::Declaration(const QString& index) const
{
    return FRegisteredValuesList.value(SettingKeyOf(index), nullptr);
}

// Under csCurrentSettings. A per-profile key is the current profile's value
// (throws when the profile lacks it); else a global value, by name or by an
// alternative name.
TSettingValue* TCustomManagerSettings::FindValue(const QString& index) const
{
    const QString key = SettingKeyOf(index);
    const TRegValueInfo* info = FRegisteredValuesList.value(key, nullptr);
    // Without a current profile a per-profile key falls through to the global lookup. It is never
    // stored there, so unless an alternative name matches, the result is null and the getters
    // answer with their empty value instead of throwing.
    if (info != nullptr && info->IsConfigListTypes() && FCurrentConfigItem != nullptr) {
        TSettingValue* value = FCurrentConfigItem->Find(key);
        if (value == nullptr)
            throw ESettingsError(
                QStringLiteral("Not found registered constants \"%1\"").arg(index));
        return value;
    }
    if (TSettingValue* value = FGlobalSettings.value(key, nullptr))
        return value;
    // Alternative names are tried in the order PseudonymList gives them, and only among global
    // values; the first match wins.
    for (const QString& alt : PseudonymList(index))
        if (TSettingValue* value = FGlobalSettings.value(SettingKeyOf(alt), nullptr))
            return value;
    return nullptr;
}

// An unknown key reads as an empty text; the integer and boolean getters give 0 and false in the
// same case. The result is taken while the lock is held, so no pointer to the value leaves the
// method.
QString TCustomManagerSettings::GetSettings(const QString& index) const
{
    QMutexLocker lock(&csCurrentSettings);
    const TSettingValue* value = FindValue(index);
    return value != nullptr ? value->AsString() : QString();
}

int TCustomManagerSettings::GetIntegerSettings(const QString& index) const
{
    QMutexLocker lock(&csCurrentSettings);
    const TSettingValue* value = FindValue(index);
    return value != nullptr ? value->AsInteger() : 0;
}

bool TCustomManagerSettings::GetBooleanSettings(const QString& index) const
{
    QMutexLocker lock(&csCurrentSettings);
    const TSettingValue* value = FindValue(index);
    return value != nullptr && value->AsBoolean();
}

// Starting a running QTimer restarts its interval, so each change pushes the save back. With the
// ten minutes set in SetAutoSaveConfig, a change at minute 0 and another at minute 9 lead to a
// save at minute 19.
void TCustomManagerSettings::MarkModified()
{
    FModified = true;
    if (FAutoSaveConfig && fAutoSaveTimer)
        fAutoSaveTimer->start();
}

// Finds the value a setter may write to, creating a global one when needed, and never returns null
// for a per-profile key: it throws instead. Callers must hold csCurrentSettings until they have
// stored the new value. The settings are marked modified first, even if the lookup then throws or
// the same value is written again.
TSettingValue* TCustomManagerSettings::WritableValue(
    const QString& index, TCongifValueDataType AType)
{
    MarkModified();
    const QString key = SettingKeyOf(index);
    const TRegValueInfo* info = FRegisteredValuesList.value(key, nullptr);
    if (info != nullptr && info->IsConfigListTypes()) {
        // Writing is stricter than reading: FindValue tolerates a missing current profile, but
        // here the new value would have nowhere to go.
        if (FCurrentConfigItem == nullptr)
            throw ESettingsError(
                QStringLiteral("No current connection profile for \"%1\"").arg(index));
        TSettingValue* value = FCurrentConfigItem->Find(key);
        if (value == nullptr)
            throw ESettingsError(
                QStringLiteral("Not found registered constants \"%1\"").arg(index));
        return value;
    }
    if (!FGlobalSettings.contains(key) && info != nullptr) {
        // Declared, but its value was deleted: it comes back at its default.
        FGlobalValues.push_back(std::make_unique<TSettingValue>(*info));
        FGlobalSettings.insert(key, FGlobalValues.back().get());
    } else if (!FGlobalSettings.contains(key)) {
        // An undeclared name is registered on the spot as a global registry value, with the type
        // the setter asked for. SetIntegerSettings("Foo", 5) on an unknown "Foo" declares an
        // integer with default 0, which the setter then changes to 5.
        const QVariant def = AType == TCongifValueDataType::cvdtInteger ? QVariant(0)
            : AType == TCongifValueDataType::cvdtBoolean                ? QVariant(false)
                                                                        : QVariant(QString());
        RegValue(TrimText(index), TConfigValueType::cvtRegistry, AType, def);
    }
    return FGlobalSettings.value(key);
}

void TCustomManagerSettings::SetSettings(const QString& index, const QString& Value)
{
    QMutexLocker lock(&csCurrentSettings);
    WritableValue(index, TCongifValueDataType::cvdtString)->SetAsString(Value);
}

void TCustomManagerSettings::SetIntegerSettings(const QString& index, int Value)
{
    QMutexLocker lock(&csCurrentSettings);
    WritableValue(index, TCongifValueDataType::cvdtInteger)->SetAsInteger(Value);
}

void TCustomManagerSettings::SetBooleanSettings(const QString& index, bool Value)
{
    QMutexLocker lock(&csCurrentSettings);
    WritableValue(index, TCongifValueDataType::cvdtBoolean)->SetAsBoolean(Value);
}

// Present means declared and, for a per-profile key, that there is a current profile to hold it.
// Whether the value is empty plays no part.
bool TCustomManagerSettings::ValuePresent(const QString& index) const
{
    QMutexLocker lock(&csCurrentSettings);
    const TRegValueInfo* info = Declaration(index);
    return info != nullptr && (!info->IsConfigListTypes() || FCurrentConfigItem != nullptr);
}

TCongifValueDataType TCustomManagerSettings::ValueDataType(const QString& index) const
{
    // ValuePresent takes this lock again on the same thread, so csCurrentSettings has to be a
    // recursive mutex.
    QMutexLocker lock(&csCurrentSettings);
    return ValuePresent(index) ? Declaration(index)->fDataType : TCongifValueDataType::cvdtString;
}

// The default is read from the value found, not from the declaration. A declared per-profile key
// therefore gives an invalid QVariant while no profile is current.
QVariant TCustomManagerSettings::GetDefaultValue(const QString& index) const
{
    QMutexLocker lock(&csCurrentSettings);
    const TSettingValue* value = FindValue(index);
    return value != nullptr ? value->ValueDef() : QVariant();
}

// ADefValue stands in only when ValuePresent says no; a present but empty text is returned as it
// is. The integer and boolean variants follow the same rule, so a stored 0 or false also wins over
// the default.
QString TCustomManagerSettings::StringSettingsDef(
    const QString& index, const QString& ADefValue) const
{
    return ValuePresent(index) ? GetSettings(index) : ADefValue;
}

int TCustomManagerSettings::IntegerSettingsDef(const QString& index, int ADefValue) const
{
    return ValuePresent(index) ? GetIntegerSettings(index) : ADefValue;
}

bool TCustomManagerSettings::BooleanSettingsDef(const QString& index, bool ADefValue) const
{
    return ValuePresent(index) ? GetBooleanSettings(index) : ADefValue;
}

bool TCustomManagerSettings::IsConfigListValue(const QString& AValName) const
{
    const TRegValueInfo* info = Declaration(AValName);
    return info != nullptr && info->IsConfigListTypes();
}

bool TCustomManagerSettings::IsGlobalSection(const QString& ASectionName)
{
    return ASectionName == QLatin1String("GlobalManagerSettingsSection");
}

// Custom settings live in the current profile alone. Without one, reading gives an empty text and
// writing is silently dropped.
QString TCustomManagerSettings::GetCustomSetting(const QString& AName)
{
    return FCurrentConfigItem != nullptr ? FCurrentConfigItem->GetCustomSetting(AName) : QString();
}

void TCustomManagerSettings::SetCustomSetting(const QString& AName, const QString& AValue)
{
    if (FCurrentConfigItem != nullptr)
        FCurrentConfigItem->SetCustomSetting(AName, AValue);
}

// Rebuilds the positions from the owning map, in the map's order. It must follow every change to
// FConfigItemListName, or the index would keep pointers to destroyed profiles. A position is valid
// only until the next add, rename or delete.
void TCustomManagerSettings::RenumberList()
{
    FConfigItemListIndex.clear();
    for (const auto& entry : FConfigItemListName)
        FConfigItemListIndex.push_back(entry.second.get());
}

// Takes ownership, and destroys the item when it is rejected for a blank name. An item with a name
// already in the list replaces the old profile, which is destroyed at once unless it is the
// current one; pointers to it must not be used afterwards.
TConfigItem* TCustomManagerSettings::AddConfigItem(std::unique_ptr<TConfigItem> Item)
{
    TConfigItem* item = Item.get();
    if (item == nullptr || TrimText(item->Name()).isEmpty())
        return nullptr;  // a profile without a name is not kept
    auto found = FConfigItemListName.find(item->Name());
    if (found != FConfigItemListName.end()) {
        // The replaced profile stays alive while it is current.
        if (found->second.get() == FCurrentConfigItem)
            FDetachedCurrent = std::move(found->second);
        found->second = std::move(Item);
    } else {
        FConfigItemListName.emplace(item->Name(), std::move(Item));
    }
    RenumberList();
    return item;
}

TConfigItem* TCustomManagerSettings::AddConfigItem(const QString& AConfigName)
{
    return AddConfigItem(std::make_unique<TConfigItem>(AConfigName, this));
}

// The clone is added to the list before it is filled. A blank name gives null and copies nothing,
// and an existing name replaces that profile, as in AddConfigItem.
TConfigItem* TCustomManagerSettings::CloneItem(
    const TConfigItem* AOriginalItem, const QString& ACloneItemName)
{
    TConfigItem* clone = AddConfigItem(ACloneItemName);
    if (clone != nullptr)
        clone->Assign(AOriginalItem);
    return clone;
}

// Accepts only the very object the list holds under its name; a copy with the same name, or null,
// throws. Renaming to the same name does nothing, and a name in use by another profile is refused
// so that no profile is overwritten.
void TCustomManagerSettings::RenameItem(TConfigItem* AItem, const QString& ANewName)
{
    const QString oldName = AItem != nullptr ? AItem->Name() : QString();
    auto found = FConfigItemListName.find(oldName);
    if (AItem == nullptr || found == FConfigItemListName.end() || found->second.get() != AItem)
        throw ESettingsError(QStringLiteral("Not fount item name \"%1\"").arg(oldName));
    if (ANewName == oldName)
        return;
    if (FConfigItemListName.count(ANewName) != 0)
        throw ESettingsError(
            QStringLiteral("A connection profile named \"%1\" exists already").arg(ANewName));
    // The map key cannot be changed in place, so the entry is taken out and put back under the new
    // name. The profile object itself does not move, and pointers to it, FCurrentConfigItem
    // included, stay valid.
    std::unique_ptr<TConfigItem> item = std::move(found->second);
    FConfigItemListName.erase(found);
    item->SetName(ANewName);
    FConfigItemListName.emplace(ANewName, std::move(item));
    RenumberList();
}

void TCustomManagerSettings::DeleteProfileFolder(TConfigItem& AItem)
{
    const QString folder = AItem.GetFileDirectory();
    if (folder.isEmpty() || !QFileInfo::exists(folder))
        return;
    // Only ever a folder inside <data folder>/ManagerSettings.
    const QString root =
        QFileInfo(SettingsDataFolder() + QStringLiteral("ManagerSettings")).canonicalFilePath();
    // Canonical paths have links and ".." resolved, so the comparison is between real locations.
    // The added slash matters: with root /d/ManagerSettings, the folder /d/ManagerSettings/A
    // passes, while /d/ManagerSettingsOld and the root itself do not. A path that cannot be
    // resolved comes back empty, and the folder is kept.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (root.isEmpty() || canonical.isEmpty() || !canonical.startsWith(root + QLatin1Char('/'))) {
        LogStr(QStringLiteral("The folder of \"%1\" lies outside the profile folders; kept")
                   .arg(AItem.Name()),
            QStringLiteral("TCustomManagerSettings.DeleteConfigItem"));
        return;
    }
    QDir(canonical).removeRecursively();
}

// Removes the profile's folder if it asks for that, queues its secrets, and then takes it off the
// list. Returns false for an unknown name, and also after an exception, which is logged; steps
// done before the exception are not undone.
bool TCustomManagerSettings::DeleteConfigItem(const QString& AConfigName)
{
    try {
        auto found = FConfigItemListName.find(AConfigName);
        if (found == FConfigItemListName.end())
            return false;
        if (found->second->DeleteLocalFiles())
            DeleteProfileFolder(*found->second);
        // The references have to be collected while the profile still exists; the secrets
        // themselves are only queued by ForgetSecretLater.
        for (int i = 0; i < found->second->ValueCount(); ++i)
            ForgetSecretLater(found->second->GetValue(i)->SecretReference());
        // Moving the item out keeps it alive beyond the erase, because FCurrentConfigItem may
        // still point at it. If it does, it goes to FDetachedCurrent and stays usable until
        // InitCurrentConfigItem lets it go; otherwise it is destroyed on return.
        std::unique_ptr<TConfigItem> item = std::move(found->second);
        FConfigItemListName.erase(found);
        RenumberList();
        if (CurrentConfigName() == AConfigName) {
            SetSettings(QStringLiteral("CurrentConfigName"), QString());
            if (item.get() == FCurrentConfigItem)
                FDetachedCurrent = std::move(item);
        } else if (item.get() == FCurrentConfigItem) {
            // The current profile can differ from the one CurrentConfigName names, for instance
            // after the setting was changed without InitCurrentConfigItem. The setting is then
            // left alone, but the object must still be kept alive.
            FDetachedCurrent = std::move(item);
        }
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TCustomManagerSettings.DeleteConfigItem"));
        return false;
    }
}

// Any position outside the list gives null, negative ones included. Positions follow RenumberList.
TConfigItem* TCustomManagerSettings::Get(int Index) const
{
    if (Index < 0 || Index >= ConfigListCount())
        return nullptr;
    return FConfigItemListIndex.at(size_t(Index));
}

TConfigItem* TCustomManagerSettings::FindConfigItemByName(const QString& AItemName) const
{
    const auto found = FConfigItemListName.find(AItemName);
    return found == FConfigItemListName.end() ? nullptr : found->second.get();
}

// The current pointer is dropped only if its profile is in the list and about to be destroyed. A
// detached current profile is owned elsewhere, so it remains current.
void TCustomManagerSettings::ConfigListClear()
{
    for (const auto& entry : FConfigItemListName)
        if (entry.second.get() == FCurrentConfigItem)
            FCurrentConfigItem = nullptr;
    FConfigItemListIndex.clear();
    FConfigItemListName.clear();
}

// Both output lists are cleared first and then filled in step, so names[i] belongs to AObjects[i].
// The names are trimmed, so a caller who needs the exact name for a lookup must take it from the
// object.
void TCustomManagerSettings::GetConfigNames(
    QStringList& AList, bool AIncludeInvisible, QList<TConfigItem*>* AObjects) const
{
    AList.clear();
    if (AObjects != nullptr)
        AObjects->clear();
    for (TConfigItem* item : FConfigItemListIndex) {
        if (!AIncludeInvisible && item->Name().startsWith(kInvisiblePrefix, Qt::CaseSensitive))
            continue;
        AList.append(TrimText(item->Name()));
        if (AObjects != nullptr)
            AObjects->append(item);
    }
}

QStringList TCustomManagerSettings::RetConfigNamesList() const
{
    QStringList names;
    GetConfigNames(names, false);
    return names;
}

// Sorted without regard to case, whereas RetConfigNamesList keeps the order of the profile list.
void TCustomManagerSettings::FillConfigNamesList(QStringList& AList) const
{
    GetConfigNames(AList, false);
    AList.sort(Qt::CaseInsensitive);
}

QString TCustomManagerSettings::GetConfigurationHintInfo(const QString& AConfigName) const
{
    const TConfigItem* item = FindConfigItemByName(AConfigName);
    return item != nullptr ? item->GetHintInfo() : QString();
}

void TCustomManagerSettings::RecreateMenuItem(ISettingsProfileMenu& AMenu,
    const std::function<void(const QString&)>& AOnClick, int AImageIndex) const
{
    AMenu.BeginUpdate();
    AMenu.ClearItems();
    QStringList names;
    QList<TConfigItem*> items;
    GetConfigNames(names, false, &items);
    // Positions are sorted instead of the names, so that names and items stay paired. For the
    // names "beta" and "Alpha" the order becomes 1, 0. The stable sort leaves names that differ
    // only in case in list order.
    QList<qsizetype> order;
    for (qsizetype i = 0; i < names.size(); ++i)
        order.append(i);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return names.at(a).compare(names.at(b), Qt::CaseInsensitive) < 0;
    });
    const QString current =
        FCurrentConfigItem != nullptr ? TrimText(FCurrentConfigItem->Name()) : QString();
    for (qsizetype i : order) {
        const QString name = names.at(i);
        const QString fullName = items.at(i)->Name();
        // The flag is false for an entry whose trimmed name equals that of the current profile.
        // The handler captures copies, because it runs after this method has returned and perhaps
        // after the profile is gone. It passes on the untrimmed name, the one FindConfigItemByName
        // can find.
        AMenu.AddItem(
            name, items.at(i)->GetHintInfo(), AImageIndex, name != current, [AOnClick, fullName] {
                if (AOnClick)
                    AOnClick(fullName);
            });
    }
    AMenu.EndUpdate();
}

// Returns the first profile flagged as sandbox, whatever its name, and creates one only if there
// is none. The current profile is not changed.
TConfigItem* TCustomManagerSettings::GetSandboxConfigItem()
{
    for (TConfigItem* item : FConfigItemListIndex)
        if (item->IsSandbox())
            return item;
    return CreateSandboxConfigItem();
}

// The setting is written first because InitCurrentConfigItem reads it to choose the profile. An
// unknown name does not fail: the first profile becomes current and the setting is rewritten to
// match.
void TCustomManagerSettings::SetCurrentConfigName(const QString& AName)
{
    SetSettings(QStringLiteral("CurrentConfigName"), AName);
    InitCurrentConfigItem();
}

// Brings FCurrentConfigItem in line with the list and the CurrentConfigName setting, and leaves a
// current profile in every case. With profiles A and B and the setting "C", A becomes current and
// the setting changes to "A". An empty list gets a sandbox profile first.
void TCustomManagerSettings::InitCurrentConfigItem()
{
    if (FCurrentConfigItem != nullptr) {
        bool inList = false;
        for (TConfigItem* item : FConfigItemListIndex)
            inList = inList || item == FCurrentConfigItem;
        // A current profile missing from the list was replaced or deleted, and this is where it is
        // finally released. The pointer is cleared before the owner, and pointers to that profile
        // obtained earlier end here too.
        if (!inList) {
            FCurrentConfigItem = nullptr;
            FDetachedCurrent.reset();
        }
    }
    if (FConfigItemListIndex.empty()) {
        TConfigItem* sandbox = CreateSandboxConfigItem();
        FCurrentConfigItem = sandbox;
        SetSettings(QStringLiteral("CurrentConfigName"), sandbox->Name());
        return;
    }
    TConfigItem* item = FindConfigItemByName(CurrentConfigName());
    if (item == nullptr) {
        item = FConfigItemListIndex.front();
        SetSettings(QStringLiteral("CurrentConfigName"), item->Name());
    }
    FCurrentConfigItem = item;
}

// The fixed name means that a profile already called this is replaced. The caller decides whether
// the new one becomes current.
TConfigItem* TCustomManagerSettings::CreateSandboxConfigItem()
{
    TConfigItem* item = AddConfigItem(QStringLiteral("Sandbox (Sample Data)"));
    item->SetBooleanSettings(QStringLiteral("IsSandboxConnection"), true);
    item->SetBooleanSettings(QStringLiteral("UseEmbeddedServer"), true);
    item->SetSettings(QStringLiteral("DatabaseName"), QStringLiteral("tb_sandbox"));
    item->SetSettings(QStringLiteral("DatabasePort"), QStringLiteral("0"));
    // InitCurrentConfigItem calls this while no profile is current, so these two keys must be
    // global: WritableValue would throw for a per-profile key at that point.
    SetSettings(QStringLiteral("DatabaseNameList"), QStringLiteral("tb_sandbox"));
    SetSettings(QStringLiteral("DatabasePortList"), QStringLiteral("0"));
    return item;
}

TConfigItem* TCustomManagerSettings::CreateSampleConfigItem()
{
    return AddConfigItem(QStringLiteral("Embedded (Default Sample Data)"));
}

// A profile that reports both bridge and tunnel counts as a bridge only.
bool TCustomManagerSettings::IsTunnel() const
{
    return FCurrentConfigItem != nullptr && !FCurrentConfigItem->IsBridge()
        && FCurrentConfigItem->IsTunnel();
}

// Direct means neither bridge nor cloud, so a tunnel profile also counts, and so does having no
// current profile.
bool TCustomManagerSettings::IsDirect() const
{
    return FCurrentConfigItem == nullptr
        || !(FCurrentConfigItem->IsBridge() || FCurrentConfigItem->IsCloud());
}

QString TCustomManagerSettings::StoreUrl() const
{
    return FCurrentConfigItem != nullptr ? FCurrentConfigItem->StoreUrl() : QString();
}

QString TCustomManagerSettings::AdminUrl() const
{
    return FCurrentConfigItem != nullptr ? FCurrentConfigItem->AdminUrl() : QString();
}

// The first match wins, so the order of the tests decides for a profile that fits several. A
// tunnel profile with UseSSH on is reported as a tunnel. The version text is looked at last,
// without regard to case: "8.0-Embedded" gives the embedded text only when none of the earlier
// kinds applies.
QString TCustomManagerSettings::GetConnectionTypeAsString() const
{
    if (IsBridge())
        return QStringLiteral("Bridge Connection");
    if (IsCloud())
        return QStringLiteral("Bridge Connector");
    if (FCurrentConfigItem != nullptr && FCurrentConfigItem->IsTunnel())
        return QStringLiteral("Tunnel Connection");
    if (IsSsh() || GetBooleanSettings(QStringLiteral("UseSSH")))
        return QStringLiteral("SSH Connection");
    if (TrimText(GetSettings(QStringLiteral("DatabaseVersion")))
            .toLower()
            .contains(QLatin1String("embedded")))
        return QStringLiteral("Embedded Connection");
    return QStringLiteral("Direct Connection");
}

// Appends key=value lines to Target without clearing it, the global values first and then those of
// the current profile. A false result does not mean that Target is unchanged: without a current
// profile the global lines are already in it, and an exception can leave part of the lines.
bool TCustomManagerSettings::SaveToStrings(QStringList& Target) const
{
    try {
        QMutexLocker lock(&csCurrentSettings);
        for (const auto& value : FGlobalValues)
            Target.append(SettingKeyOf(value->NameValue()) + QLatin1Char('=') + value->AsString());
        if (FCurrentConfigItem == nullptr)
            return false;
        for (int i = 0; i < FCurrentConfigItem->ValueCount(); ++i) {
            const TSettingValue* value = FCurrentConfigItem->GetValue(i);
            Target.append(SettingKeyOf(value->NameValue()) + QLatin1Char('=') + value->AsString());
        }
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Starts a fresh snapshot of the current profile and drops an earlier one. Without a current
// profile the snapshot exists but is empty.
void TCustomManagerSettings::ModifyBeginMonitoring()
{
    // The snapshot keeps every value whole, line breaks included.
    FSavedSettings = std::make_unique<QHash<QString, QString>>();
    if (FCurrentConfigItem == nullptr)
        return;
    for (int i = 0; i < FCurrentConfigItem->ValueCount(); ++i) {
        const TSettingValue* value = FCurrentConfigItem->GetValue(i);
        FSavedSettings->insert(SettingKeyOf(value->NameValue()), value->MonitoredText());
    }
}

// Compares the current profile with the snapshot, looking only at keys declared as database items,
// and stops at the first difference. Without a snapshot or a current profile the answer is false.
bool TCustomManagerSettings::ModifiedDatabaseSettings() const
{
    if (!FSavedSettings || FCurrentConfigItem == nullptr)
        return false;
    for (const auto& info : FDeclarations) {
        if (!info->IsDatabaseItemTypes())
            continue;
        const TSettingValue* value = FCurrentConfigItem->Find(info->fValueName);
        if (value == nullptr)
            continue;
        // A key absent from the snapshot reads as an empty text, so after a snapshot taken without
        // a profile, a filled-in code string counts as a change. Code strings are compared as
        // whole text; for other types ValueEquals decides.
        const QString saved = FSavedSettings->value(SettingKeyOf(info->fValueName));
        if (value->IsCodeString() ? value->MonitoredText() != saved : !value->ValueEquals(saved))
            return true;
    }
    return false;
}

// From here on ModifiedDatabaseSettings answers false until monitoring begins again.
void TCustomManagerSettings::ModifyEndMonitoring()
{
    FSavedSettings.reset();
}

// Fills the caller's structure and ignores null. Without a current profile the Proxy member keeps
// what the caller had put in it.
void TCustomManagerSettings::ReadHTTPSettings(THTTPClientSettings* AHTTPSettings) const
{
    if (AHTTPSettings == nullptr)
        return;
    AHTTPSettings->SSLVersion =
        SSLVersionFromInteger(GetIntegerSettings(QStringLiteral("HTTPSslVersion")));
    AHTTPSettings->UseSNI = GetBooleanSettings(QStringLiteral("HttpServerNameIndication"));
    if (FCurrentConfigItem != nullptr)
        AHTTPSettings->Proxy = FCurrentConfigItem->HTTPProxySettings();
}

// Applies to managers that have not built their control map yet; a map already made stays in use.
void TCustomManagerSettings::SetControlListFactory(
    std::function<std::unique_ptr<ISettingControlList>(TCustomManagerSettings*)> A)
{
    controlListFactory() = std::move(A);
}

// Builds the map once, when the first control is added. As long as no factory is installed there
// is no map, and the AddControls methods do nothing; pairs passed in that time are not remembered
// for later.
void TCustomManagerSettings::ControlsMapInit()
{
    if (!fSettingMap && controlListFactory())
        fSettingMap = controlListFactory()(this);
}

void TCustomManagerSettings::AddControlsPair(QObject* AObject, const QString& AConstName)
{
    ControlsMapInit();
    if (fSettingMap)
        fSettingMap->AddPair(AObject, AConstName);
}

void TCustomManagerSettings::AddControlsComboBox(
    QObject* AControl, const QString& AConstName, const QString& AConstNameList)
{
    ControlsMapInit();
    if (fSettingMap)
        fSettingMap->AddComboBox(AControl, AConstName, AConstNameList);
}

void TCustomManagerSettings::AddControlsProperty(TGetStringItemProperties AGetProc,
    TSetStringItemProperties ASetProc, const QStringList& AConstNameArray)
{
    ControlsMapInit();
    if (fSettingMap)
        fSettingMap->AddProperty(std::move(AGetProc), std::move(ASetProc), AConstNameArray);
}

void TCustomManagerSettings::AddControlsProperty(TGetBooleanItemProperties AGetProc,
    TSetBooleanItemProperties ASetProc, const QStringList& AConstNameArray)
{
    ControlsMapInit();
    if (fSettingMap)
        fSettingMap->AddProperty(std::move(AGetProc), std::move(ASetProc), AConstNameArray);
}

void TCustomManagerSettings::AddControlsProperty(TGetIntegerItemProperties AGetProc,
    TSetIntegerItemProperties ASetProc, const QStringList& AConstNameArray)
{
    ControlsMapInit();
    if (fSettingMap)
        fSettingMap->AddProperty(std::move(AGetProc), std::move(ASetProc), AConstNameArray);
}

// Works on the given profile, which need not be in the list, and hands it to the listeners once
// the controls are filled. FillControlsFromSettings passes true to the map and null to the
// listeners instead.
void TCustomManagerSettings::FillControlsFromItem(TConfigItem* AConfigItem)
{
    if (!fSettingMap || AConfigItem == nullptr)
        return;
    fSettingMap->SettingsToControls(AConfigItem, false);
    fAfterFillControlsFromSettingsNotification.Notify(AConfigItem);
}

// A blank name stands for the current profile. An unknown name gives null, and the overload above
// then does nothing.
void TCustomManagerSettings::FillControlsFromItem(const QString& AConfigName)
{
    FillControlsFromItem(
        TrimText(AConfigName).isEmpty() ? FCurrentConfigItem : FindConfigItemByName(AConfigName));
}

void TCustomManagerSettings::FillControlsFromSettings(const QString& AConfigName)
{
    if (!fSettingMap)
        return;
    TConfigItem* item =
        TrimText(AConfigName).isEmpty() ? FCurrentConfigItem : FindConfigItemByName(AConfigName);
    // The item can be null here, for an unknown name or without a current profile. It is still
    // passed on and the listeners are still notified, unlike in FillControlsFromItem.
    fSettingMap->SettingsToControls(item, true);
    fAfterFillControlsFromSettingsNotification.Notify(nullptr);
}

void TCustomManagerSettings::FillSettingsFromControls(const QString& AConfigName)
{
    if (!fSettingMap)
        return;
    TConfigItem* item =
        TrimText(AConfigName).isEmpty() ? FCurrentConfigItem : FindConfigItemByName(AConfigName);
    if (item == nullptr)
        return;
    // Listeners are called before the controls are read, so whatever they change in the controls
    // still reaches the settings. They are not called when there is no profile to fill.
    fBeforeFillSettingsFromControlsNotification.Notify(nullptr);
    fSettingMap->ControlsToSettings(item, true);
}

void TCustomManagerSettings::FillItemFromControls(TConfigItem* AConfigItem)
{
    if (!fSettingMap || AConfigItem == nullptr)
        return;
    fBeforeFillSettingsFromControlsNotification.Notify(nullptr);
    fSettingMap->ControlsToSettings(AConfigItem, false);
}

// Without a current profile this is the common parent folder, the same one DeleteProfileFolder
// requires profile folders to lie in.
QString TCustomManagerSettings::GetFileDirectory() const
{
    if (FCurrentConfigItem != nullptr)
        return FCurrentConfigItem->GetFileDirectory();
    return SettingsDataFolder() + QStringLiteral("ManagerSettings/");
}

// File access is passed to the current profile. Without one, these four methods do nothing and
// report nothing, and LoadFile and GetFileList leave the caller's list as it was.
void TCustomManagerSettings::SaveFile(const QString& APath, const QStringList& AStringList)
{
    if (FCurrentConfigItem != nullptr)
        FCurrentConfigItem->SaveFile(APath, AStringList);
}

void TCustomManagerSettings::LoadFile(const QString& APath, QStringList& AStringList)
{
    if (FCurrentConfigItem != nullptr)
        FCurrentConfigItem->LoadFile(APath, AStringList);
}

void TCustomManagerSettings::RemoveFile(const QString& APath)
{
    if (FCurrentConfigItem != nullptr)
        FCurrentConfigItem->RemoveFile(APath);
}

void TCustomManagerSettings::GetFileList(
    const QString& APath, QStringList& AStringList, const QString& AExtension)
{
    if (FCurrentConfigItem != nullptr)
        FCurrentConfigItem->GetFileList(APath, AStringList, AExtension);
}

// The timer is created on the first call, even when that call turns saving off, and then reused.
// MarkModified checks both the flag and the timer, so before this call changes are marked but no
// save is scheduled.
void TCustomManagerSettings::SetAutoSaveConfig(bool AValue)
{
    if (!fAutoSaveTimer) {
        fAutoSaveTimer = std::make_unique<QTimer>();
        // 600000 milliseconds are ten minutes.
        fAutoSaveTimer->setInterval(600000);
        QObject::connect(fAutoSaveTimer.get(), &QTimer::timeout, [this] {
            // Stopping first keeps the timer from firing again while a save is running, and the
            // restart counts the next ten minutes from the end of the save. The handler may
            // capture this because the manager owns the timer, and the connection ends with it.
            fAutoSaveTimer->stop();
            if (FModified)
                SaveToRegistry();
            fAutoSaveTimer->start();
        });
    }
    FAutoSaveConfig = AValue;
    if (AValue)
        fAutoSaveTimer->start();
    else
        fAutoSaveTimer->stop();
}

}  // namespace tb
