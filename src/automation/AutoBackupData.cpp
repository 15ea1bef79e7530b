#include "automation/AutoBackupData.h"

#include "automation/AutoBackupTasks.h"
#include "db/MyQuery.h"
#include "db/TbConnection.h"
#include "db/TbConnectionHooks.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "platform/dataset/DataSet.h"
#include "platform/mysql/MySqlError.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

namespace tb {

namespace {

const QString kCreateOperationInfo = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS `operation_info` (id INT(11) NOT NULL AUTO_INCREMENT, "
    "operation_type INT(4) "
    "DEFAULT NULL, config_name varchar(100) DEFAULT NULL, filename varchar(500) DEFAULT NULL, "
    "operation_date DATETIME DEFAULT NULL, operation_result INT(4) DEFAULT NULL, "
    "operation_result_text TEXT, PRIMARY KEY (id) ) DEFAULT CHARSET=utf8;");

// The server's "Unknown database" and "Table doesn't exist".
constexpr unsigned kUnknownDatabase = 1049;
constexpr unsigned kNoSuchTable = 1146;

std::unique_ptr<TdmAutoBackupData>& autoBackupDataSlot()
{
    static std::unique_ptr<TdmAutoBackupData> data;
    return data;
}

}  // namespace

QString LocalHistoryDatabaseName(const QString& APrefix, const QString& AProfileDatabase)
{
    QString name = APrefix + AProfileDatabase;
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
            || (u >= u'0' && u <= u'9') || u == u'_';
        if (!keep)
            c = QLatin1Char('_');
    }
    return name.left(64);
}

std::unique_ptr<TMySqlConnection> ConnectHistoryDatabase(
    TMySqlConnectOptions AOptions, const QString& AName, bool& AMade)
{
    AMade = false;
    AOptions.database = AName;
    auto connection = std::make_unique<TMySqlConnection>();
    try {
        connection->connect(AOptions);
    } catch (const TMySqlError& E) {
        if (E.code() != kUnknownDatabase)
            throw;
        AOptions.database.clear();
        connection->connect(AOptions);
        connection->execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1;")
                                .arg(TMySqlConnection::quoteIdentifier(AName)));
        connection->setDatabase(AName);
        AMade = true;
    }
    return connection;
}

QString HistoryProfileDatabase()
{
    // The profile of the main connection: a scheduled run connects to the
    // task's profile, which need not be the one the program shows.
    const TTbConnection* main = AutoBackupMainConnection();
    const TConfigItem* profile =
        main && main->ConfigItem() ? main->ConfigItem() : ManagerSettings().CurrentConfigItem();
    if (!profile)
        return {};
    return profile->IsBridge() ? profile->GetSettings(QStringLiteral("BridgeDatabaseName"))
                               : profile->GetSettings(QStringLiteral("DatabaseName"));
}

QString AutoBackupDatabaseName(const QString& AProfileDatabase)
{
    return LocalHistoryDatabaseName(QStringLiteral("auto_backup_db_"), AProfileDatabase);
}

QString CurrentAutoBackupDatabaseName()
{
    return AutoBackupDatabaseName(HistoryProfileDatabase());
}

QString OperationResultText(int AResult)
{
    return AResult == 0 ? QStringLiteral("Successfully") : QStringLiteral("Error");
}

TdmAutoBackupData::TdmAutoBackupData(TOptionsSource AOptions, TNameSource AName)
    : FOptions(AOptions ? std::move(AOptions) : TOptionsSource(&LocalServerOwnerOptions)),
      FName(AName ? std::move(AName) : TNameSource(&CurrentAutoBackupDatabaseName))
{
}

TdmAutoBackupData::~TdmAutoBackupData() = default;

void TdmAutoBackupData::Reinit()
{
    try {
        FConnection.reset();
        Open();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TdmAutoBackupData.ReinitDataModule()"));
    }
}

TMySqlConnection& TdmAutoBackupData::Open()
{
    const QString name = FName();
    if (FConnection && FConnection->isConnected() && name == FDatabaseName)
        return *FConnection;
    FConnection.reset();
    FDatabaseName = name;
    bool made = false;
    FConnection = ConnectHistoryDatabase(FOptions(), name, made);
    // Only the first run of this profile (no database yet) makes the table.
    if (made)
        EnsureTable();
    return *FConnection;
}

void TdmAutoBackupData::EnsureTable()
{
    // Never drops: a log that exists keeps every record of earlier runs.
    TMySqlConnection& connection = FConnection ? *FConnection : Open();
    connection.execute(kCreateOperationInfo);
}

void TdmAutoBackupData::PostOperationData(const QString& AConfigName, const QString& AFileName,
    bool ASuccess, TOperationType AOperation, const QString& AResultText)
{
    try {
        TMyQuerySQLMonitorIgnore query(&Open());
        query.SetSQL(QStringLiteral(
            "INSERT INTO `operation_info` SET operation_type = :operation_type, config_name = "
            ":config_name, filename = :filename, operation_date = :operation_date, "
            "operation_result = :operation_result, operation_result_text = :result_text"));
        query.SetParamByName(QStringLiteral("operation_type"), int(AOperation));
        query.SetParamByName(QStringLiteral("config_name"), AConfigName);
        query.SetParamByName(QStringLiteral("filename"), AFileName);
        query.SetParamByName(QStringLiteral("operation_date"),
            QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
        query.SetParamByName(QStringLiteral("operation_result"), ASuccess ? 0 : 1);
        query.SetParamByName(QStringLiteral("result_text"), AResultText);
        try {
            query.ExecSQL();
        } catch (const TMySqlError& E) {
            // The table was dropped by hand: made anew, the record written
            // again. Any other error (a text too long, a lost link) keeps the
            // log as it is.
            if (E.code() != kNoSuchTable)
                throw;
            EnsureTable();
            query.ExecSQL();
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TdmAutoBackupData.PostOperationData()"));
    }
}

void TdmAutoBackupData::DeleteOperation(const QList<qint64>& AIds)
{
    if (AIds.isEmpty())
        return;
    QStringList numbers;
    for (const qint64 id : AIds)
        numbers.append(QString::number(id));
    Open().execute(QStringLiteral("DELETE FROM operation_info WHERE id IN (%1)")
                       .arg(numbers.join(QStringLiteral(", "))));
}

QList<TOperationRecord> TdmAutoBackupData::Records(TOperationType AOperation)
{
    const QString sql = QStringLiteral("SELECT * FROM operation_info WHERE operation_type = %1")
                            .arg(int(AOperation));
    TMySqlConnection& connection = Open();
    std::unique_ptr<TMySqlResult> result;
    try {
        result = connection.query(sql);
    } catch (const TMySqlError& E) {
        if (E.code() != kNoSuchTable)
            throw;
        EnsureTable();
        result = connection.query(sql);
    }
    QList<TOperationRecord> records;
    const int id = result->fieldIndex(u"id");
    const int config = result->fieldIndex(u"config_name");
    const int file = result->fieldIndex(u"filename");
    const int date = result->fieldIndex(u"operation_date");
    const int outcome = result->fieldIndex(u"operation_result");
    const int text = result->fieldIndex(u"operation_result_text");
    for (qsizetype row = 0; row < result->rowCount(); ++row) {
        TOperationRecord record;
        record.Id = result->value(row, id).toLongLong();
        record.Type = AOperation;
        record.ConfigName = result->value(row, config).toString();
        record.FileName = result->value(row, file).toString();
        record.Date = result->value(row, date).toDate();
        record.Result = result->value(row, outcome).toInt();
        record.ResultText = result->value(row, text).toString();
        records.append(record);
    }
    return records;
}

TdmAutoBackupData& AutoBackupData()
{
    std::unique_ptr<TdmAutoBackupData>& data = autoBackupDataSlot();
    if (!data)
        data = std::make_unique<TdmAutoBackupData>();
    return *data;
}

void SetAutoBackupData(std::unique_ptr<TdmAutoBackupData> AData)
{
    autoBackupDataSlot() = std::move(AData);
}

}  // namespace tb
