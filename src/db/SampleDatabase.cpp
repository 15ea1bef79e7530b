/*
 * Keeps one restorer for the sample shop in gSampleRestorer and runs it on demand.
 * RestoreSampleData takes the registered restorer, makes sure the connection is open and the
 * database exists and is selected, then hands the connection over. A restorer has to be set first,
 * otherwise the call fails before it touches the server.
 */
#include "db/SampleDatabase.h"

#include "db/RegisteredService.h"
#include "foundation/DataFolder.h"
#include "foundation/FileNames.h"

namespace tb {

namespace {

TRegisteredService<ISampleDatabaseRestorer> gSampleRestorer;

}  // namespace

QString ProfileImageCacheFolder(const QString& configName)
{
    return GetUserDataDir(true) + QStringLiteral("ImageCache/")
        + MakeValidFileName(configName.trimmed()) + QLatin1Char('/');
}

void SetSampleDatabaseRestorer(std::shared_ptr<ISampleDatabaseRestorer> restorer)
{
    gSampleRestorer.Set(std::move(restorer));
}

std::shared_ptr<ISampleDatabaseRestorer> SampleDatabaseRestorer()
{
    return gSampleRestorer.Get();
}

bool RestoreSampleData(
    TMySqlConnection& connection, const TMySqlConnectOptions& options, QString& lastError)
{
    lastError.clear();
    const auto restorer = SampleDatabaseRestorer();
    if (!restorer) {
        lastError =
            QStringLiteral("The sample database cannot be restored: no restorer is registered\r\n");
        return false;
    }
    try {
        TMySqlConnectOptions server = options;
        // MySQL refuses a login that names a database which does not exist yet, so the connection
        // is opened without one and the database is selected after CREATE DATABASE.
        server.database.clear();
        if (!connection.isConnected())
            connection.connect(server);
        connection.execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1 CHARACTER SET utf8mb4")
                               .arg(TMySqlConnection::quoteIdentifier(options.database)));
        connection.setDatabase(options.database);
    } catch (const TMySqlError& e) {
        lastError = e.message() + QStringLiteral("\r\n");
        return false;
    }
    QStringList errors;
    if (restorer->RestoreSample(connection, errors))
        return true;
    for (const QString& e : errors)
        lastError += e + QStringLiteral("\r\n");
    // Covers a restorer that returns false without any texts, so that the caller still gets a
    // reason.
    if (lastError.isEmpty())
        lastError = QStringLiteral("The sample database restore failed\r\n");
    return false;
}

}  // namespace tb
