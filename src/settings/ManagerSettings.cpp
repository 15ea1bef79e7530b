#include "settings/ManagerSettings.h"

#include "settings/SettingsKeyTable.h"
#include "settings/SettingsRegistry.h"

#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>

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

QMutex gManagerLock;
std::unique_ptr<TCustomManagerSettings> gManager;
std::function<std::unique_ptr<TCustomManagerSettings>()> gFactory;

}  // namespace

TCustomManagerSettings& ManagerSettings()
{
    QMutexLocker lock(&gManagerLock);
    if (!gManager) {
        gManager = gFactory ? gFactory() : TCustomManagerSettings::Create<TManagerSettings>();
        gManager->LoadFromRegistry();
    }
    return *gManager;
}

bool ManagerSettingsAssigned()
{
    QMutexLocker lock(&gManagerLock);
    return gManager != nullptr;
}

void SetManagerSettingsClass(std::function<std::unique_ptr<TCustomManagerSettings>()> AFactory)
{
    QMutexLocker lock(&gManagerLock);
    gFactory = std::move(AFactory);
}

void FreeManagerSettings()
{
    QMutexLocker lock(&gManagerLock);
    gManager.reset();
}

}  // namespace tb
