#pragma once
// A direct connection profile on the test MariaDB server, for the tests that
// connect the main connection to a shop of their own; a plain connection to
// a database there.

#include "platform/mysql/MySqlConnection.h"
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

// Connects AConnection to ADatabase on the test server.
inline void ConnectToTestDatabase(TMySqlConnection& AConnection, const QString& ADatabase)
{
    const ServerAddress a = testServer();
    TMySqlConnectOptions options;
    options.host = a.host;
    options.port = unsigned(a.port);
    options.unixSocket = a.socket;
    options.user = a.user;
    options.password = a.password;
    options.database = ADatabase;
    AConnection.connect(options);
}

}  // namespace tb::test
