#include "automation/AutoImportData.h"

#include "automation/AutoBackupTasks.h"
#include "db/DataOperator.h"
#include "db/MyQuery.h"
#include "db/TbConnection.h"
#include "db/TbConnectionHooks.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "importexport/SavedConfigurations.h"
#include "importexport/products/engine/ControllerImpExpProductsBase.h"
#include "model/EntityChangeKinds.h"
#include "model/OCConnectionInfo.h"
#include "model/ShopHelpers.h"
#include "platform/mysql/MySqlError.h"
#include "platform/mysql/MySqlField.h"
#include "platform/mysql/MySqlResult.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QLocale>

#include <algorithm>

namespace tb {

namespace {

const QString kAutoImportCreateRuns = QStringLiteral(
    "CREATE TABLE snapshootdates ( ident int(4) NOT NULL auto_increment, snapshootdate datetime "
    "default NULL, previewsnapshoot char(1) NOT NULL, store_name varchar(128), import_log TEXT "
    "DEFAULT NULL, PRIMARY KEY (ident) );");
const QString kAutoImportSelectRuns = QStringLiteral(
    "SELECT ident, snapshootdate, previewsnapshoot, store_name, import_log FROM snapshootdates "
    "ORDER BY ident");

// The server's "Unknown database".
constexpr unsigned kAutoImportUnknownDatabase = 1049;
// A snapshot's INSERT is sent once it is this long.
constexpr qsizetype kAutoImportInsertBytes = 1 << 20;

// The client library's column types (enum_field_types).
enum TAutoImportFieldType : int {
    aftDecimal = 0,
    aftTiny = 1,
    aftShort = 2,
    aftLong = 3,
    aftFloat = 4,
    aftDouble = 5,
    aftTimestamp = 7,
    aftLongLong = 8,
    aftInt24 = 9,
    aftDate = 10,
    aftTime = 11,
    aftDateTime = 12,
    aftYear = 13,
    aftNewDate = 14,
    aftTimestamp2 = 17,
    aftDateTime2 = 18,
    aftTime2 = 19,
    aftNewDecimal = 246,
};

// The local column type that holds the values of a result column as the
// store gives them. Texts of every length become LONGTEXT, binary values
// LONGBLOB: a snapshot is only compared and shown, never written back.
QString autoImportColumnType(const TMySqlField& AField)
{
    const QString unsignedText = AField.isUnsigned() ? QStringLiteral(" UNSIGNED") : QString();
    switch (AField.type) {
    case aftTiny:
        return QStringLiteral("TINYINT") + unsignedText;
    case aftShort:
        return QStringLiteral("SMALLINT") + unsignedText;
    case aftInt24:
        return QStringLiteral("MEDIUMINT") + unsignedText;
    case aftLong:
        return QStringLiteral("INT") + unsignedText;
    case aftLongLong:
        return QStringLiteral("BIGINT") + unsignedText;
    case aftFloat:
    case aftDouble:
        return QStringLiteral("DOUBLE");
    case aftDecimal:
    case aftNewDecimal: {
        const int scale = int(std::min<unsigned>(AField.decimals, 30));
        const int sign = AField.isUnsigned() ? 0 : 1;
        const int point = scale > 0 ? 1 : 0;
        const int precision = std::clamp(int(AField.length) - sign - point, std::max(scale, 1), 65);
        return QStringLiteral("DECIMAL(%1,%2)").arg(precision).arg(scale) + unsignedText;
    }
    case aftDate:
    case aftNewDate:
        return QStringLiteral("DATE");
    case aftTime:
    case aftTime2:
        return QStringLiteral("TIME");
    case aftDateTime:
    case aftDateTime2:
    case aftTimestamp:
    case aftTimestamp2:
        // DATETIME: a TIMESTAMP column would take the session's time zone
        // and an automatic update.
        return QStringLiteral("DATETIME");
    case aftYear:
        return QStringLiteral("YEAR");
    default:
        return AField.isBinary() ? QStringLiteral("LONGBLOB")
                                 : QStringLiteral("LONGTEXT CHARACTER SET utf8mb4");
    }
}

bool autoImportIsBinaryValue(const TMySqlField& AField)
{
    switch (AField.type) {
    case aftTiny:
    case aftShort:
    case aftInt24:
    case aftLong:
    case aftLongLong:
    case aftFloat:
    case aftDouble:
    case aftDecimal:
    case aftNewDecimal:
    case aftDate:
    case aftNewDate:
    case aftTime:
    case aftTime2:
    case aftDateTime:
    case aftDateTime2:
    case aftTimestamp:
    case aftTimestamp2:
    case aftYear:
        return false;
    default:
        return AField.isBinary();
    }
}

TdmMainDataAutoImport*& autoImportModuleSlot()
{
    static TdmMainDataAutoImport* module = nullptr;
    return module;
}

TAutoImportConfigurationEditor& autoImportEditorSlot()
{
    static TAutoImportConfigurationEditor editor;
    return editor;
}

}  // namespace

TdmMainDataAutoImport* AutoImportDataModule()
{
    return autoImportModuleSlot();
}

void SetAutoImportConfigurationEditor(TAutoImportConfigurationEditor AEditor)
{
    autoImportEditorSlot() = std::move(AEditor);
}

QString AutoImportConfigList()
{
    return GetConfigNames(QStringLiteral("Products_Import_Config_List"));
}

bool ConfigureAutoImportTask(QString& AConfigName)
{
    const TAutoImportConfigurationEditor editor = autoImportEditorSlot();
    if (!editor)
        throw Exception(QStringLiteral("The import wizard is not available here"));
    return editor(AConfigName);
}

bool ExecuteAutoImportTask(const QString& AConfigName, QString& ALog)
{
    std::unique_ptr<TdmMainDataAutoImport> own;
    TdmMainDataAutoImport* module = AutoImportDataModule();
    if (!module) {
        own = std::make_unique<TdmMainDataAutoImport>();
        module = own.get();
        module->ReinitDataModule();
    }
    return module->StartImport(AConfigName, ALog);
}

QString AutoImportDatabaseName(const QString& AStoreDatabase)
{
    QString name = QStringLiteral("autoimport_db_") + AStoreDatabase;
    for (QChar& c : name) {
        const char16_t u = c.unicode();
        const bool keep = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z')
            || (u >= u'0' && u <= u'9') || u == u'_';
        if (!keep)
            c = QLatin1Char('_');
    }
    return name.left(64);
}

QString CurrentAutoImportDatabaseName()
{
    // The profile of the main connection: a scheduled run connects to the
    // task's profile, which need not be the one the program shows.
    const TTbConnection* main = AutoBackupMainConnection();
    const TConfigItem* profile =
        main && main->ConfigItem() ? main->ConfigItem() : ManagerSettings().CurrentConfigItem();
    if (!profile)
        return AutoImportDatabaseName(QString());
    return AutoImportDatabaseName(profile->IsBridge()
            ? profile->GetSettings(QStringLiteral("BridgeDatabaseName"))
            : profile->GetSettings(QStringLiteral("DatabaseName")));
}

QString BeforeImportSnapshotTable(int AIdent)
{
    return QStringLiteral("before_import_snapshot_") + QString::number(AIdent);
}

QString AfterImportSnapshotTable(int AIdent)
{
    return QStringLiteral("after_import_snapshot_") + QString::number(AIdent);
}

QString SnapshotProductQuery(const QString& APrefix, int ALanguageId)
{
    return QStringLiteral("SELECT p.*, pd.name, pd.meta_description, pd.meta_keyword FROM %1 AS p "
                          "LEFT JOIN %2 AS pd ON ((p.product_id = pd.product_id)AND "
                          "(pd.language_id = %3)) ")
        .arg(TMySqlConnection::quoteIdentifier(APrefix + QStringLiteral("product")),
            TMySqlConnection::quoteIdentifier(APrefix + QStringLiteral("product_description")))
        .arg(ALanguageId);
}

TdmMainDataAutoImport::TdmMainDataAutoImport(TOptionsSource AOptions, TNameSource AName)
    : FOptions(AOptions ? std::move(AOptions) : TOptionsSource(&LocalServerOwnerOptions)),
      FName(AName ? std::move(AName) : TNameSource(&CurrentAutoImportDatabaseName))
{
    if (!autoImportModuleSlot())
        autoImportModuleSlot() = this;
}

TdmMainDataAutoImport::~TdmMainDataAutoImport()
{
    if (autoImportModuleSlot() == this)
        autoImportModuleSlot() = nullptr;
}

bool TdmMainDataAutoImport::ReinitDataModule()
{
    try {
        FConnection.reset();
        Open();
        return true;
    } catch (const std::exception& E) {
        FConnection.reset();
        LogException(E, QStringLiteral("TdmMainDataAutoImport.ReinitDataModule()"));
        return false;
    }
}

TMySqlConnection& TdmMainDataAutoImport::Local()
{
    return Open();
}

TMySqlConnection& TdmMainDataAutoImport::Open()
{
    const QString name = FName();
    if (FConnection && FConnection->isConnected() && name == FDatabaseName)
        return *FConnection;
    FConnection.reset();
    FDatabaseName = name;
    TMySqlConnectOptions options = FOptions();
    options.database = name;
    auto connection = std::make_unique<TMySqlConnection>();
    try {
        connection->connect(options);
    } catch (const TMySqlError& E) {
        if (E.code() != kAutoImportUnknownDatabase)
            throw;
        options.database.clear();
        connection->connect(options);
        connection->execute(QStringLiteral("CREATE DATABASE IF NOT EXISTS %1;")
                                .arg(TMySqlConnection::quoteIdentifier(name)));
        connection->setDatabase(name);
    }
    FConnection = std::move(connection);
    EnsureRunTable();
    return *FConnection;
}

void TdmMainDataAutoImport::EnsureRunTable()
{
    try {
        FConnection->query(kAutoImportSelectRuns + QStringLiteral(" LIMIT 0"));
    } catch (const TMySqlError&) {
        // Missing, or not the table the history needs: made anew.
        FConnection->execute(QStringLiteral("DROP TABLE IF EXISTS snapshootdates;"));
        FConnection->execute(kAutoImportCreateRuns);
    }
}

int TdmMainDataAutoImport::AddRun(const QDateTime& ADate, const QString& AConfigName, bool APreview)
{
    TMySqlConnection& local = Open();
    const int ident =
        local.query(QStringLiteral("SELECT COALESCE(MAX(ident), 0) + 1 FROM snapshootdates"))
            ->value(0, 0)
            .toInt();
    TMyQuerySQLMonitorIgnore query(&local);
    query.SetSQL(
        QStringLiteral("INSERT INTO snapshootdates (ident, snapshootdate, previewsnapshoot, "
                       "store_name) VALUES (:ident, :snapshootdate, :previewsnapshoot, "
                       ":store_name)"));
    query.SetParamByName(QStringLiteral("ident"), ident);
    query.SetParamByName(
        QStringLiteral("snapshootdate"), ADate.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    query.SetParamByName(
        QStringLiteral("previewsnapshoot"), APreview ? QStringLiteral("1") : QStringLiteral("0"));
    query.SetParamByName(QStringLiteral("store_name"), AConfigName);
    query.ExecSQL();
    return ident;
}

void TdmMainDataAutoImport::StoreImportLog(int AIdent, const QString& ALog)
{
    TMyQuerySQLMonitorIgnore query(&Open());
    query.SetSQL(
        QStringLiteral("UPDATE snapshootdates SET import_log = :import_log WHERE ident = :ident"));
    query.SetParamByName(QStringLiteral("import_log"), ALog);
    query.SetParamByName(QStringLiteral("ident"), AIdent);
    query.ExecSQL();
}

QList<TAutoImportRun> TdmMainDataAutoImport::Runs()
{
    const auto result = Open().query(kAutoImportSelectRuns);
    QList<TAutoImportRun> runs;
    for (qsizetype row = 0; row < result->rowCount(); ++row) {
        TAutoImportRun run;
        run.Ident = result->value(row, 0).toInt();
        run.SnapshotDate = result->value(row, 1).toDateTime();
        run.Preview = result->text(row, 2) == QStringLiteral("1");
        run.StoreName = result->text(row, 3);
        run.ImportLog = result->text(row, 4);
        runs.append(run);
    }
    return runs;
}

void TdmMainDataAutoImport::DeleteRuns(const QList<int>& AIdents)
{
    TMySqlConnection& local = Open();
    for (const int ident : AIdents) {
        local.execute(QStringLiteral("DELETE FROM snapshootdates WHERE ident = %1;").arg(ident));
        local.execute(
            QStringLiteral("DROP TABLE IF EXISTS %1;")
                .arg(TMySqlConnection::quoteIdentifier(BeforeImportSnapshotTable(ident))));
        local.execute(QStringLiteral("DROP TABLE IF EXISTS %1;")
                          .arg(TMySqlConnection::quoteIdentifier(AfterImportSnapshotTable(ident))));
    }
}

bool TdmMainDataAutoImport::HasTable(const QString& ATable)
{
    TMySqlConnection& local = Open();
    return local
               .query(QStringLiteral("SHOW TABLES LIKE %1")
                          .arg(local.quoteString(
                              QString(ATable).replace(QLatin1Char('_'), QStringLiteral("\\_")))))
               ->rowCount()
        > 0;
}

bool TdmMainDataAutoImport::TakeSnapshot(TMySqlConnection& ATarget, const QString& APrefix,
    int ALanguageId, const QString& ATable, QStringList& ALog)
{
    bool done = false;
    try {
        TMySqlConnection& local = Open();
        const QString table = TMySqlConnection::quoteIdentifier(ATable);
        // A table of this name left by an earlier run is not this run's.
        local.execute(QStringLiteral("DROP TABLE IF EXISTS %1;").arg(table));
        TScopeExit dropUnfinished([&] {
            if (!done)
                local.execute(QStringLiteral("DROP TABLE IF EXISTS %1;").arg(table));
        });

        const auto rows = ATarget.stream(SnapshotProductQuery(APrefix, ALanguageId));
        const TMySqlFields& fields = rows->fields();
        QStringList columns;
        QStringList names;
        QList<bool> binary;
        for (const TMySqlField& field : fields.list()) {
            names << TMySqlConnection::quoteIdentifier(field.name);
            columns << names.last() + QLatin1Char(' ') + autoImportColumnType(field);
            binary << autoImportIsBinaryValue(field);
        }
        if (fields.indexOf(u"product_id") >= 0)
            columns << QStringLiteral("KEY (`product_id`)");
        local.execute(QStringLiteral("CREATE TABLE %1 (%2) DEFAULT CHARSET=utf8mb4;")
                          .arg(table, columns.join(QStringLiteral(", "))));

        const QString head =
            QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table, names.join(u','));
        QString insert;
        while (rows->next()) {
            insert += insert.isEmpty() ? head : QStringLiteral(",");
            insert += QLatin1Char('(');
            for (int i = 0; i < fields.count(); ++i) {
                if (i > 0)
                    insert += QLatin1Char(',');
                if (rows->isNull(i))
                    insert += QStringLiteral("NULL");
                else if (binary[i])
                    insert += QStringLiteral("X'")
                        + QString::fromLatin1(rows->raw(i).toByteArray().toHex())
                        + QLatin1Char('\'');
                else
                    insert += local.quoteString(rows->text(i));
            }
            insert += QLatin1Char(')');
            if (insert.size() >= kAutoImportInsertBytes) {
                local.execute(insert);
                insert.clear();
            }
        }
        if (!insert.isEmpty())
            local.execute(insert);
        done = true;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TdmMainDataAutoImport.TakeSnapshot()"));
        ALog << ExceptionText(E) << cvOperationWasCanceled;
    }
    return done;
}

bool TdmMainDataAutoImport::StartImport(const QString& AConfigName, QString& ALog)
{
    const QDateTime start = QDateTime::currentDateTime();
    FImportLog = QStringList{QStringLiteral("Automated product import results (")
        + QLocale().toString(start, QLocale::ShortFormat) + QStringLiteral("):")};
    bool success = false;
    int ident = -1;
    try {
        ident = AddRun(start, AConfigName, false);
        TTbConnection* target = AutoBackupMainConnection();
        if (!target || !target->Connected())
            throw Exception(QStringLiteral("There is no connection to the store database."));
        // The task program has no shop core: the shop's tables and columns
        // are looked up for this run alone.
        std::unique_ptr<TOCConnectionInfo> runInfo;
        if (!GlobalConnectionInfo()) {
            runInfo = std::make_unique<TOCConnectionInfo>();
            runInfo->Initialize(*target);
            SetGlobalConnectionInfo(runInfo.get());
        }
        const TScopeExit dropRunInfo([&runInfo] {
            if (runInfo)
                SetGlobalConnectionInfo(nullptr);
        });
        TControllerImpExpProductsBase::SetControllerClass();
        bool snapshots = false;
        {
            // The configuration is read over the run's connection, as the
            // import itself.
            TDataOperator::ChangeConnection(target);
            const TScopeExit reset([] { TDataOperator::ResetConnection(); });
            snapshots = TControllerImportExportBase::NeedImportSnapShot(AConfigName);
        }
        const QString prefix = target->Prefix().trimmed();
        const qint64 products =
            target->Connection()
                .query(
                    QStringLiteral("SELECT count(*) FROM %1")
                        .arg(TMySqlConnection::quoteIdentifier(prefix + QStringLiteral("product"))))
                ->value(0, 0)
                .toLongLong();
        if (snapshots && products > kProductLimit) {
            // Nobody may be at the screen (a scheduled run): the notice is
            // part of the log, never a dialog to wait on.
            snapshots = false;
            FImportLog << cvNumberOfProductsExceedsTheLimit;
        }
        const int language = CurrentLanguageOf(target->ConfigItem());
        if (!snapshots
            || TakeSnapshot(target->Connection(), prefix, language,
                BeforeImportSnapshotTable(ident), FImportLog)) {
            QString importLog;
            success =
                TControllerImportExportBase::ExecuteImport(AConfigName, importLog, target, -1);
            if (!importLog.isEmpty())
                FImportLog << importLog;
            if (success && snapshots) {
                success = TakeSnapshot(target->Connection(), prefix, language,
                    AfterImportSnapshotTable(ident), FImportLog);
                if (success)
                    PrepareSnapshotData(ident);
            }
            if (success)
                PubSubEntityChange()->Publish({kEntityChangeProducts, kEntityChangeCategoriesBulk});
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TdmMainDataAutoImport.StartImport"));
        FImportLog << ExceptionText(E);
        success = false;
    }
    ALog = FImportLog.join(QLatin1Char('\n'));
    FImportLog.clear();
    if (ident >= 0) {
        try {
            StoreImportLog(ident, ALog);
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TdmMainDataAutoImport.StartImport"));
        }
    }
    return success;
}

bool TdmMainDataAutoImport::PrepareSnapshotData(int AIdent)
{
    try {
        TMySqlConnection& local = Open();
        const QString before = BeforeImportSnapshotTable(AIdent);
        const QString after = AfterImportSnapshotTable(AIdent);
        const auto columns =
            local.query(QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE "
                                       "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = %1 ORDER BY "
                                       "ORDINAL_POSITION")
                            .arg(local.quoteString(before)));
        QStringList same;
        for (qsizetype row = 0; row < columns->rowCount(); ++row) {
            const QString column = TMySqlConnection::quoteIdentifier(columns->text(row, 0));
            // <=>: NULL on both sides or equal values.
            same << QStringLiteral("(b.%1 <=> a.%1)").arg(column);
        }
        if (same.isEmpty())
            return true;
        const auto equal = local.query(
            QStringLiteral("SELECT b.product_id FROM %1 AS b INNER "
                           "JOIN %2 AS a ON %3")
                .arg(TMySqlConnection::quoteIdentifier(before),
                    TMySqlConnection::quoteIdentifier(after), same.join(QStringLiteral(" AND "))));
        constexpr qsizetype chunk = 5000;
        for (qsizetype first = 0; first < equal->rowCount(); first += chunk) {
            QStringList ids;
            for (qsizetype row = first; row < std::min(equal->rowCount(), first + chunk); ++row)
                ids << QString::number(equal->value(row, 0).toLongLong());
            for (const QString& table : {before, after})
                local.execute(
                    QStringLiteral("DELETE FROM %1 WHERE product_id IN(%2);")
                        .arg(TMySqlConnection::quoteIdentifier(table), ids.join(QLatin1Char(','))));
        }
        return true;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TdmMainDataAutoImport.PrepareSnapshotData"));
        return false;
    }
}

}  // namespace tb
