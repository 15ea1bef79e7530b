/*
 * Supplies the product's registry keys, declared values and sample connection, and keeps the
 * process-wide settings object. ManagerSettings() picks the current slot, and that slot makes its
 * object on the first Get and loads it before handing it out. One recursive mutex covers the slot
 * list, the shared factory and the slots' objects, so the free functions can call slot methods
 * while they hold it.
 */
#include "settings/ManagerSettings.h"

#include "foundation/OwnerList.h"
#include "settings/SettingsKeyTable.h"
#include "settings/SettingsRegistry.h"

#include <QtCore/QMutexLocker>
#include <QtCore/QRecursiveMutex>

namespace tb {

QString TManagerSettings::GetRegistrySettingsListKey() const
{
    return RegistryRootKey() + QStringLiteral("\\SettingsList");
}

QString TManagerSettings::GetRegistrySettingsKey() const
{
    return RegistryRootKey() + QStringLiteral("\\Settings");
}

void TManagerSettings::DeclareValues()
{
    TCustomManagerSettings::DeclareValues();
    for (const TSettingsKeyDeclaration& key : ProductSettingsKeys())
        RegValue(key.Name, key.Kind, key.Type, key.Default);
}

QString EmbeddedSampleDatabaseName()
{
    return QStringLiteral("Tillbay_sample_database");
}

// Changes the manager as well as the item: its database name and port lists are set to the
// embedded sample's entries, in step with the item's own fields.
TConfigItem* TManagerSettings::CreateSampleConfigItem()
{
    TConfigItem* item = TCustomManagerSettings::CreateSampleConfigItem();
    item->SetBooleanSettings(QStringLiteral("UseEmbeddedServer"), true);
    item->SetSettings(QStringLiteral("DatabaseName"), EmbeddedSampleDatabaseName());
    item->SetSettings(QStringLiteral("DatabasePort"), QStringLiteral("0"));
    SetSettings(QStringLiteral("DatabaseNameList"), EmbeddedSampleDatabaseName());
    SetSettings(QStringLiteral("DatabasePortList"), QStringLiteral("0"));
    return item;
}

namespace {

// Guards the slots, their objects' creation and the class factory.
QRecursiveMutex gManagerLock;
TOwnerList<TManagerSettingsSlot> gManagerSlots;
TManagerSettingsFactory gFactory;

// Call with gManagerLock held. The fallback slot's constructor locks it again, which works because
// the mutex is recursive.
TManagerSettingsSlot* CurrentManagerSettingsSlot()
{
    if (TManagerSettingsSlot* slot = gManagerSlots.current())
        return slot;
    // Never freed: a test program's settings live to its end.
    static auto* unowned = new TManagerSettingsSlot;
    return unowned;
}

}  // namespace

TManagerSettingsSlot::TManagerSettingsSlot(TManagerSettingsFactory AFactory)
    : factory_(std::move(AFactory))
{
    QMutexLocker lock(&gManagerLock);
    gManagerSlots.add(this);
}

TManagerSettingsSlot::~TManagerSettingsSlot()
{
    // Declared outside the locked block, so the settings object is destroyed after the mutex is
    // released and its destructor does not hold up other threads.
    std::unique_ptr<TCustomManagerSettings> gone;
    {
        QMutexLocker lock(&gManagerLock);
        gManagerSlots.remove(this);
        gone = std::move(object_);
    }
}

TCustomManagerSettings& TManagerSettingsSlot::Get()
{
    QMutexLocker lock(&gManagerLock);
    // Creation and loading run under the lock, so a second thread waits until they end. object_ is
    // set before LoadFromRegistry, so a nested call on the same thread gets this object instead of
    // making another.
    if (!object_) {
        const TManagerSettingsFactory& factory = factory_ ? factory_ : gFactory;
        object_ = factory ? factory() : TCustomManagerSettings::Create<TManagerSettings>();
        object_->LoadFromRegistry();
    }
    // The reference outlives the lock and is valid until the slot is destroyed.
    return *object_;
}

bool TManagerSettingsSlot::Assigned() const
{
    QMutexLocker lock(&gManagerLock);
    return object_ != nullptr;
}

TCustomManagerSettings& ManagerSettings()
{
    QMutexLocker lock(&gManagerLock);
    return CurrentManagerSettingsSlot()->Get();
}

bool ManagerSettingsAssigned()
{
    QMutexLocker lock(&gManagerLock);
    return CurrentManagerSettingsSlot()->Assigned();
}

void SetManagerSettingsClass(TManagerSettingsFactory AFactory)
{
    QMutexLocker lock(&gManagerLock);
    gFactory = std::move(AFactory);
}

}  // namespace tb
