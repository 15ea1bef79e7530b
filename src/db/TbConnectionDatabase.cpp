// The store connection's work on the database as a whole: the table prefix,
// the schema metadata, creating the profile's database, its existence test
// and the list of a server's databases.

#include "db/ConnectionController.h"
#include "db/DBUtils.h"
#include "db/DatabaseSkipList.h"
#include "db/SampleDatabase.h"
#include "db/SqlText.h"
#include "db/StorePrefix.h"
#include "db/TbConnection.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

namespace tb {

// Works from the table names alone: it opens the session if none is open, lists the tables and
// leaves the judgement to the free function. AStorePrefix goes in as the caller's current value
// and comes back as the detected one; errors of the connect propagate.
bool TTbConnection::DetectStorePrefix(QString& AStorePrefix)
{
    if (!Connected())
        Connect();
    QStringList tables;
    ListTables(*fConnection, tables);
    // The tb:: is needed, because inside the class the plain name would find this method and not
    // the free function.
    return tb::DetectStorePrefix(tables, AStorePrefix);
}

// True means a prefix was detected, not that the profile was changed: a detected prefix equal to
// the stored one also returns true.
bool TTbConnection::CorrectPrefixIfNeed()
{
    // Without a profile there is no stored prefix to correct (a session set
    // up by hand would otherwise fail to connect to any shop database).
    if (!ConfigItem())
        return false;
    QString prefix = Prefix();
    if (!DetectStorePrefix(prefix))
        return false;
    if (prefix != Prefix())
        SetPrefix(prefix);
    return true;
}

void TTbConnection::RefreshDatabaseInfo(bool AIsNeedCorrectPrefix)
{
    if (AIsNeedCorrectPrefix)
        CorrectPrefixIfNeed();
    // Prefix() is read only now, so the metadata is loaded under the corrected prefix. When the
    // correction found none, the stored prefix still applies.
    fDatabaseInfo->RefreshDatabaseInfoFromSchema(*fConnection, Prefix());
}

bool TTbConnection::CreateDatabaseAndConnect()
{
    const TConfigItem* item = ConfigItem();
    if (!item)
        return false;
    const QString database = item->Database();
    // Compares with the options of the live session, not with fOptions, which may have been
    // changed since that session was opened.
    if (Connected() && fConnection->options().database == database)
        return true;
    if (database.isEmpty())
        return false;
    try {
        TMyQuerySQLMonitorIgnore create(fConnection.get());
        create.SetSQL(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1;")
                          .arg(QuoteMySQLIdentifier(database)));
        // MySQL refuses a connect that names a missing database, so the first session is opened
        // without one. The Disconnect() must come first, as Connect() does nothing on an open
        // session; the second pair then reopens the session inside the new database.
        SetDatabaseName(QString());
        Disconnect();
        Connect();
        create.ExecSQL();
        Disconnect();
        SetDatabaseName(database);
        Connect();
        return Connected();
    } catch (const std::exception& e) {
        // An error while closing is swallowed so that the first one is reported, and the profile's
        // name is put back for the next connect.
        try {
            Disconnect();
        } catch (...) {
        }
        SetDatabaseName(database);
        fLastConnectionError = QString::fromUtf8(e.what());
        return false;
    }
}

bool TTbConnection::IsDatabaseExist()
{
    return FindDatabase() == TDatabasePresence::Present;
}

// An open session is used as it is and stays open. Otherwise a temporary session without a
// database is opened for the question and closed again. An empty name gives Missing without asking
// the server.
TTbConnection::TDatabasePresence TTbConnection::FindDatabase()
{
    const TConfigItem* item = ConfigItem();
    const QString database = item ? item->Database() : QString();
    if (database.isEmpty())
        return TDatabasePresence::Missing;
    const bool wasConnected = Connected();
    TDatabasePresence presence = TDatabasePresence::Missing;
    try {
        if (!wasConnected) {
            Disconnect();
            SetDatabaseName(QString());
            Connect();
        }
        // An exact comparison: a name is a value here, never a LIKE pattern.
        TMyQuerySQLMonitorIgnore q(fConnection.get());
        q.SetSQL(QStringLiteral(
            "SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = :name"));
        q.SetParamValue(0, database);
        q.Open();
        const TDataSet& d = q.DataSet();
        // The server's collation may match more loosely than this comparison: a row "shop" does
        // not make "Shop" present.
        for (qsizetype r = 0; r < d.recordCount(); ++r) {
            if (d.value(r, 0).toString() == database)
                presence = TDatabasePresence::Present;
        }
    } catch (const std::exception& e) {
        fLastConnectionError = QString::fromUtf8(e.what());
        presence = TDatabasePresence::Unknown;
    }
    // Runs after a failure too, so the object is left closed and naming the profile's database
    // again; an error while closing does not change the answer.
    if (!wasConnected) {
        try {
            Disconnect();
        } catch (...) {
        }
        SetDatabaseName(database);
    }
    return presence;
}

// Appends to AList without clearing it. A session opened here stays open with no database
// selected, and DatabaseName() is then empty.
void TTbConnection::RetrieveDatabaseList(QStringList& AList)
{
    if (!Connected()) {
        SetDatabaseName(QString());
        Connect();
    }
    TMyQuerySQLMonitorIgnore q(fConnection.get());
    q.SetSQL(QStringLiteral("SHOW DATABASES;"));
    q.Open();
    const TDataSet& d = q.DataSet();
    for (qsizetype r = 0; r < d.recordCount(); ++r) {
        const QString name = d.value(r, 0).toString();
        if (!IsSkippedDatabase(name))
            AList.append(name);
    }
}

TTbConnection::TSampleRestore TTbConnection::RestoreSampleShop(bool AOverExisting)
{
    if (!CreateDatabaseAndConnect())
        return TSampleRestore::Failed;
    if (!AOverExisting) {
        // The copy's own batch table says nothing about a shop being there.
        int tables = 0;
        try {
            // A database holding only tb_batch_data counts 0 and is filled; one further table or
            // view makes it 1 and the shop is kept.
            tables = fConnection
                         ->query(QStringLiteral(
                             "SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA "
                             "= DATABASE() AND TABLE_NAME <> 'tb_batch_data'"))
                         ->value(0, 0)
                         .toInt();
        } catch (const TMySqlError& e) {
            // If the count fails, nothing shows that the database is empty, so the restore does
            // not start.
            fLastConnectionError = e.message() + QStringLiteral("\r\n");
            return TSampleRestore::Failed;
        }
        if (tables > 0) {
            fLastConnectionError =
                QStringLiteral("the database \"%1\" already holds %2 tables; the sample shop is "
                               "not restored over them\r\n")
                    .arg(DatabaseName())
                    .arg(tables);
            return TSampleRestore::KeptExisting;
        }
    }
    bool restored = false;
    QStringList errors;
    if (const auto restorer = SampleDatabaseRestorer()) {
        // The restore is the copy's starting point, never a change to post.
        IncIgnoreSQLMonitor();
        // The exception becomes an error line here so that control still reaches
        // DecIgnoreSQLMonitor() and the ignore count stays balanced.
        try {
            restored = restorer->RestoreSample(*fConnection, errors);
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
        DecIgnoreSQLMonitor();
        // The pictures follow the rows; a shop whose pictures could not be
        // written still works, its thumbnails stay empty.
        QStringList fileErrors;
        if (restored && !restorer->RestoreSampleFiles(fConfigurationItemName, fileErrors))
            for (const QString& e : std::as_const(fileErrors))
                WriteLog(e, QStringLiteral("TTbConnection.RestoreSampleData()"));
    } else {
        errors << QStringLiteral(
            "The sample database cannot be restored: no restorer is registered");
    }
    if (!restored) {
        // Failed must carry a reason, so a restorer that gave none gets a general one. The errors
        // "a" and "b" become "a\r\nb\r\n".
        if (errors.isEmpty())
            errors << QStringLiteral("The sample database restore failed");
        fLastConnectionError.clear();
        for (const QString& e : std::as_const(errors))
            fLastConnectionError += e + QStringLiteral("\r\n");
    }
    try {
        // Done after a failed restore as well, since the tables may have changed in part. The
        // prefix is detected anew from the tables now there; an error is only logged and leaves
        // the result as it is.
        RefreshDatabaseInfo(true);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TTbConnection.RestoreSampleData()"));
    }
    return restored ? TSampleRestore::Restored : TSampleRestore::Failed;
}

TTbConnection::TSampleRestore RestoreSampleDataForCurrentProfile(QString* AError)
{
    std::unique_ptr<TTbConnection> connection =
        ConnectionController().CreateStoreDBConnection(ManagerSettings().CurrentConfigName());
    const TTbConnection::TSampleRestore result = connection->RestoreSampleShop(false);
    // The text is copied out before the return, because the connection that holds it is freed
    // there. KeptExisting passes its reason on just as Failed does.
    if (AError) {
        *AError = result == TTbConnection::TSampleRestore::Restored
            ? QString()
            : connection->LastConnectionError();
    }
    return result;
}

}  // namespace tb
