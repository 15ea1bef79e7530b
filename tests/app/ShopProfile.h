#pragma once
// A direct connection profile on the test MariaDB server, for the tests that
// connect the main connection to a shop of their own.

#include "settings/ConfigItem.h"
#include "settings/ConnectionConversions.h"
#include "settings/ManagerSettings.h"
#include "support/TestServer.h"

namespace tb::test {

// Adds the profile for ADatabase and makes it the current one.
inline TConfigItem* AddDirectShopProfile(const QString& AName, const QString& ADatabase)
{
    const ServerAddress a = testServer();
    TConfigItem* item = ManagerSettings().AddConfigItem(AName);
    item->SetSettings(QStringLiteral("DatabaseConnectionType"),
        DatabaseConnectionTypeToStr(TDatabaseConnectionType::dctDirect));
    item->SetDatabaseConnectionType(TDatabaseConnectionType::dctDirect);
    item->SetSettings(QStringLiteral("DatabaseUrl"), a.host);
    item->SetIntegerSettings(QStringLiteral("DatabasePort"), a.port);
    item->SetSettings(QStringLiteral("DatabaseUserName"), a.user);
    item->SetSettings(QStringLiteral("DatabasePassword"), a.password);
    item->SetSettings(QStringLiteral("DatabaseName"), ADatabase);
    ManagerSettings().SetCurrentConfigName(item->Name());
    return item;
}

}  // namespace tb::test
