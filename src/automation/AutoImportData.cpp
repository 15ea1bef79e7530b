#include "automation/AutoImportData.h"

#include "automation/AutoBackupData.h"
#include "automation/AutoBackupTasks.h"
#include "automation/CustomBackupRestorer.h"
#include "automation/RestoreScratch.h"
#include "db/ConnectionController.h"
#include "db/DataOperator.h"
#include "db/MyQuery.h"
#include "db/TbConnection.h"
#include "db/TbConnectionHooks.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TextHelpers.h"
#include "importexport/SavedConfigurations.h"
#include "importexport/products/engine/ControllerImpExpProductsBase.h"
#include "model/EntityChangeKinds.h"
#include "model/OCConnectionInfo.h"
#include "model/ShopHelpers.h"
#include "platform/mysql/MySqlError.h"
#include "platform/mysql/MySqlField.h"
#include "platform/mysql/MySqlResult.h"
#include "settings/ConfigItem.h"
#include "settings/ConnectionConversions.h"
#include "settings/ManagerSettings.h"
#include "transfer/FTPTaskManager.h"

#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>

#include <algorithm>
#include <optional>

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

// The comment of a snapshot column that holds a text the shop keeps escaped
// (decided when the snapshot is taken, with the shop's schema at hand).
const QString kAutoImportShopTextComment = QStringLiteral("shop text");

// The shop's tables and columns for the length of a run: the program's own
// when it has a shop core, else looked up over AShop for this run alone (the
// task program has no shop core).
class TAutoImportRunShop {
public:
    explicit TAutoImportRunShop(TTbConnection& AShop)
    {
        if (GlobalConnectionInfo())
            return;
        own_ = std::make_unique<TOCConnectionInfo>();
        own_->Initialize(AShop);
        SetGlobalConnectionInfo(own_.get());
    }
    ~TAutoImportRunShop()
    {
        if (own_)
            SetGlobalConnectionInfo(nullptr);
    }
    TAutoImportRunShop(const TAutoImportRunShop&) = delete;
    TAutoImportRunShop& operator=(const TAutoImportRunShop&) = delete;

private:
    std::unique_ptr<TOCConnectionInfo> own_;
};

TdmMainDataAutoImport*& autoImportModuleSlot()
{
    static TdmMainDataAutoImport* module = nullptr;
    return module;
}

std::function<void()>& autoImportOpenerSlot()
{
    static std::function<void()> opener;
    return opener;
}

TAutoImportConfigurationEditor& autoImportEditorSlot()
{
    static TAutoImportConfigurationEditor editor;
    return editor;
}

}  // namespace

// The settings that hold the main connection's profile (a preview's hidden
// profile goes beside it), else the program's.
TCustomManagerSettings& autoImportSettings()
{
    const TTbConnection* main = AutoBackupMainConnection();
    if (main && main->ConfigItem() && main->ConfigItem()->ManagerSettings())
        return *main->ConfigItem()->ManagerSettings();
    return ManagerSettings();
}

TdmMainDataAutoImport* AutoImportDataModule()
{
    return autoImportModuleSlot();
}

void SetAutoImportConfigurationEditor(TAutoImportConfigurationEditor AEditor)
{
    autoImportEditorSlot() = std::move(AEditor);
}

void SetAutoImportWindowOpener(std::function<void()> AOpener)
{
    autoImportOpenerSlot() = std::move(AOpener);
}

void OpenAutoImportWindow()
{
    if (const std::function<void()> opener = autoImportOpenerSlot())
        opener();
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
    return module->StartImport(AConfigName, false, ALog);
}

QString AutoImportDatabaseName(const QString& AStoreDatabase)
{
    return LocalHistoryDatabaseName(QStringLiteral("autoimport_db_"), AStoreDatabase);
}

QString CurrentAutoImportDatabaseName()
{
    return AutoImportDatabaseName(HistoryProfileDatabase());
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
        RemovePreviewLeftovers();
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
    bool made = false;
    FConnection = ConnectHistoryDatabase(FOptions(), name, made);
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
        // The columns the shop keeps escaped, as its schema names them; the
        // comparison shows their texts as typed.
        const TConnectionInfoBase* shop = GlobalConnectionInfo();
        QStringList columns;
        QStringList names;
        QList<bool> binary;
        for (const TMySqlField& field : fields.list()) {
            names << TMySqlConnection::quoteIdentifier(field.name);
            columns << names.last() + QLatin1Char(' ') + autoImportColumnType(field);
            binary << autoImportIsBinaryValue(field);
            if (shop && !binary.last() && field.orgTable.startsWith(APrefix)
                && shop->StoresTextEscaped(field.orgTable.mid(APrefix.size()), field.orgName))
                columns.last() +=
                    QStringLiteral(" COMMENT ") + local.quoteString(kAutoImportShopTextComment);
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

QString AutoImportPreviewName(const QDateTime& AStart)
{
    return kAutoImportPreviewPrefix + AStart.toString(QStringLiteral("_dd_MM_yyyy__hh_mm_ss"));
}

TAutoImportPreviewClaim::TAutoImportPreviewClaim(
    const TMySqlConnectOptions& ALocal, const QDateTime& AStart)
{
    TMySqlConnectOptions options = ALocal;
    options.database.clear();
    session_.connect(options);
    const QString start = AutoImportPreviewName(AStart) + QLatin1Char('_');
    // Eight random hex digits make a second run of the same second unlikely
    // to draw the same name; the lock makes sure, and the look-up keeps clear
    // of a leftover nobody cleaned yet.
    for (int attempt = 0; attempt < 16; ++attempt) {
        const QString name = start
            + QStringLiteral("%1").arg(
                quint64(QRandomGenerator::system()->generate()), 8, 16, QLatin1Char('0'));
        // The copy's restore works in scratch databases beside it, whose
        // names are held as well: the cleaning of another process passes
        // over them while this run lasts.
        const QStringList names{name,
            TRestoreScratch::besideName(name, QStringLiteral("__tb_restore")),
            TRestoreScratch::besideName(name, QStringLiteral("__tb_replaced"))};
        QStringList taken;
        for (const QString& each : names) {
            if (!TryTakeName(session_, each))
                break;
            taken << each;
        }
        if (taken.size() == names.size()) {
            QStringList quoted;
            for (const QString& each : names)
                quoted << session_.quoteString(each);
            const auto existing = session_.query(QStringLiteral(
                "SELECT 1 FROM information_schema.SCHEMATA WHERE SCHEMA_NAME IN (%1)")
                                                     .arg(quoted.join(QStringLiteral(", "))));
            if (existing->rowCount() == 0) {
                name_ = name;
                held_ = names;
                return;
            }
        }
        for (const QString& each : std::as_const(taken))
            ReleaseName(session_, each);
    }
    throw Exception(QStringLiteral("No free name for the preview's copy on the local server"));
}

TAutoImportPreviewClaim::~TAutoImportPreviewClaim()
{
    try {
        if (session_.isConnected())
            for (const QString& each : std::as_const(held_))
                ReleaseName(session_, each);
    } catch (const std::exception& E) {
        // Closing the session below lets the lock go all the same.
        LogException(E, QStringLiteral("TAutoImportPreviewClaim.Release()"));
    }
}

bool TAutoImportPreviewClaim::TryTakeName(TMySqlConnection& ASession, const QString& AName)
{
    // A lock held by another session is refused at once (timeout 0).
    const auto taken =
        ASession.query(QStringLiteral("SELECT GET_LOCK(%1, 0)").arg(ASession.quoteString(AName)));
    return taken->text(0, 0) == QStringLiteral("1");
}

void TAutoImportPreviewClaim::ReleaseName(TMySqlConnection& ASession, const QString& AName)
{
    ASession.query(QStringLiteral("SELECT RELEASE_LOCK(%1)").arg(ASession.quoteString(AName)));
}

void TdmMainDataAutoImport::DropPreviewDatabase(const QString& ADatabase)
{
    // Only a copy of our own making is ever dropped.
    if (!ADatabase.startsWith(kAutoImportPreviewPrefix))
        throw EInvalidArgument(QStringLiteral("Not a preview database: ") + ADatabase);
    Open().execute(QStringLiteral("DROP DATABASE IF EXISTS %1;")
                       .arg(TMySqlConnection::quoteIdentifier(ADatabase)));
}

void TdmMainDataAutoImport::RemovePreviewLeftovers()
{
    try {
        TMySqlConnection& local = Open();
        const auto databases = local.query(
            QStringLiteral("SHOW DATABASES LIKE %1")
                .arg(local.quoteString(
                    QString(kAutoImportPreviewPrefix).replace(u'_', QStringLiteral("\\_"))
                    + QLatin1Char('%'))));
        TCustomManagerSettings& settings = autoImportSettings();
        QStringList profiles;
        settings.GetConfigNames(profiles, true);
        QStringList names;
        for (qsizetype row = 0; row < databases->rowCount(); ++row)
            names << databases->text(row, 0);
        for (const QString& profile : std::as_const(profiles))
            if (profile.startsWith(kAutoImportPreviewPrefix) && !names.contains(profile))
                names << profile;
        for (const QString& name : std::as_const(names)) {
            // The copy of a run still going (of another process on this
            // server) is held by its lock: it stays.
            if (!TAutoImportPreviewClaim::TryTakeName(local, name))
                continue;
            const TScopeExit release([&] { TAutoImportPreviewClaim::ReleaseName(local, name); });
            DropPreviewDatabase(name);
            if (profiles.contains(name))
                settings.DeleteConfigItem(name);
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TdmMainDataAutoImport.RemovePreviewLeftovers()"));
    }
}

QStringList PreviewCopyTables(TTbConnection& AShop)
{
    const TBackupRestorerClass engineClass = BackupRestorerClass();
    if (!engineClass)
        throw Exception(
            QStringLiteral("Need initialize BackupRestorerClass: TBackupRestorerClass"));
    const std::unique_ptr<TCustomBackupRestorer> engine = engineClass(AShop);
    std::optional<QStringList> tables = engine->GetRelatedTablesList(rttProduct);
    if (!tables)
        throw Exception(QStringLiteral("Not found table list for current RelatedTableType"));
    // The product tables and the shop's settings, which the import reads
    // (its languages and defaults).
    tables->append(AShop.NormalizeSQLTableNames(QStringLiteral("/*PREFIX*/setting")));
    return *tables;
}

bool CopyPreviewTables(TTbConnection& AShop, TTbConnection& ACopy, QStringList& ALog)
{
    const QStringList tables = PreviewCopyTables(AShop);
    const TBackupRestorerClass engineClass = BackupRestorerClass();
    QString script;
    {
        const std::unique_ptr<TCustomBackupRestorer> writer = engineClass(AShop);
        script = writer->GetDatabaseScriptToFile(&tables);
        if (script.isEmpty())
            ALog << writer->ErrorList();
    }
    if (script.isEmpty())
        return false;
    const TScopeExit removeScript([&script] { QFile::remove(script); });
    const std::unique_ptr<TCustomBackupRestorer> reader = engineClass(ACopy);
    // The copy's database is new and empty; the restore still goes through
    // a scratch database beside it (a name of the preview's form too, so a
    // preview that died leaves nothing the next start misses): only that
    // road restores the script's tables on several connections at once,
    // where in place they would go one statement after another.
    reader->RestoreSettings().ClearDatabase = true;
    if (reader->RestoreScript(script))
        return true;
    ALog << reader->ErrorList();
    return false;
}

std::unique_ptr<TTbConnection> TdmMainDataAutoImport::OpenPreviewCopy(
    TTbConnection& AMain, TCustomManagerSettings& ASettings, const QString& AName)
{
    // The hidden profile: the shop's, but on the local server and never a
    // bridge or cloud one, so that nothing of the copy is posted anywhere.
    TConfigItem* profile = ASettings.AddConfigItem(AName);
    profile->Assign(AMain.ConfigItem());
    profile->SetSettings(QStringLiteral("DatabaseConnectionType"),
        DatabaseConnectionTypeToStr(TDatabaseConnectionType::dctDirect));
    profile->SetDatabaseConnectionType(TDatabaseConnectionType::dctDirect);
    profile->SetSettings(QStringLiteral("UseEmbeddedServer"), QStringLiteral("True"));
    profile->SetSettings(QStringLiteral("DatabaseName"), AName);
    std::unique_ptr<TTbConnection> copy =
        ConnectionController().CreateStoreDBConnection(AName, &ASettings);
    if (!copy->CreateDatabaseAndConnect())
        throw Exception(copy->LastConnectionError());

    if (!CopyPreviewTables(AMain, *copy, FImportLog)) {
        FImportLog << cvOperationWasCanceled;
        return nullptr;
    }
    copy->RefreshDatabaseInfo(false);
    return copy;
}

bool TdmMainDataAutoImport::StartImport(const QString& AConfigName, bool APreview, QString& ALog)
{
    const QDateTime start = QDateTime::currentDateTime();
    FImportLog = QStringList{QStringLiteral("Automated product import results (")
        + QLocale().toString(start, QLocale::ShortFormat) + QStringLiteral("):")};
    bool success = false;
    int ident = -1;
    TCustomManagerSettings& settings = autoImportSettings();
    // Held until the copy and its profile are gone again.
    std::unique_ptr<TAutoImportPreviewClaim> claim;
    QString previewName;
    std::unique_ptr<TTbConnection> preview;
    try {
        // Whatever happens below, the copy and its profile go again.
        const TScopeExit removePreview([&] {
            if (previewName.isEmpty())
                return;
            preview.reset();
            try {
                DropPreviewDatabase(previewName);
            } catch (const std::exception& E) {
                LogException(E, QStringLiteral("TdmMainDataAutoImport.StartImport"));
            }
            settings.DeleteConfigItem(previewName);
        });
        ident = AddRun(start, AConfigName, APreview);
        TTbConnection* main = AutoBackupMainConnection();
        if (!main || !main->Connected() || !main->ConfigItem())
            throw Exception(QStringLiteral("There is no connection to the store database."));
        TTbConnection* target = main;
        if (APreview) {
            claim = std::make_unique<TAutoImportPreviewClaim>(FOptions(), start);
            previewName = claim->Name();
            preview = OpenPreviewCopy(*main, settings, previewName);
            target = preview.get();
        }
        if (target)
            success = ImportInto(*target, AConfigName, APreview, ident);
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

bool TdmMainDataAutoImport::ImportInto(
    TTbConnection& ATarget, const QString& AConfigName, bool APreview, int AIdent)
{
    const TAutoImportRunShop shop(ATarget);
    TControllerImpExpProductsBase::SetControllerClass();
    bool snapshots = APreview;
    if (!APreview) {
        // The configuration is read over the run's connection, as the import
        // itself.
        TDataOperator::ChangeConnection(&ATarget);
        const TScopeExit reset([] { TDataOperator::ResetConnection(); });
        snapshots = TControllerImportExportBase::NeedImportSnapShot(AConfigName);
    }
    const QString prefix = ATarget.Prefix().trimmed();
    const qint64 products =
        ATarget.Connection()
            .query(QStringLiteral("SELECT count(*) FROM %1")
                       .arg(TMySqlConnection::quoteIdentifier(prefix + QStringLiteral("product"))))
            ->value(0, 0)
            .toLongLong();
    if (snapshots && products > kProductLimit) {
        // Nobody may be at the screen (a scheduled run): the notice is part
        // of the log, never a dialog to wait on.
        snapshots = false;
        FImportLog << cvNumberOfProductsExceedsTheLimit;
    }
    const int language = CurrentLanguageOf(ATarget.ConfigItem());
    if (snapshots
        && !TakeSnapshot(
            ATarget.Connection(), prefix, language, BeforeImportSnapshotTable(AIdent), FImportLog))
        return false;

    // A preview computes the names of the images it would upload, and
    // uploads nothing.
    auto* transfers =
        dynamic_cast<TFTPTaskManager*>(TCustomFTPTaskManager::CurrentFTPTaskManager());
    const bool imitating = transfers && transfers->UploadImitation();
    if (transfers && APreview)
        transfers->SetUploadImitation(true);
    const TScopeExit restoreUploads([&] {
        if (transfers && APreview)
            transfers->SetUploadImitation(imitating);
    });
    QString importLog;
    bool success = TControllerImportExportBase::ExecuteImport(AConfigName, importLog, &ATarget, -1);
    if (!importLog.isEmpty())
        FImportLog << importLog;
    if (success && snapshots) {
        success = TakeSnapshot(
            ATarget.Connection(), prefix, language, AfterImportSnapshotTable(AIdent), FImportLog);
        if (success)
            PrepareSnapshotData(AIdent);
    }
    if (success && !APreview)
        PubSubEntityChange()->Publish({kEntityChangeProducts, kEntityChangeCategoriesBulk});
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

TdmMainDataAutoImport::TComparison TdmMainDataAutoImport::Comparison(int AIdent)
{
    TComparison comparison;
    const QString before = BeforeImportSnapshotTable(AIdent);
    const QString after = AfterImportSnapshotTable(AIdent);
    TMySqlConnection& local = Open();
    // The columns of both snapshots in one look-up; a table without any is
    // missing.
    const auto described = local.query(
        QStringLiteral("SELECT TABLE_NAME, COLUMN_NAME, COLUMN_COMMENT FROM "
                       "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME "
                       "IN (%1, %2) ORDER BY ORDINAL_POSITION")
            .arg(local.quoteString(before), local.quoteString(after)));
    QStringList beforeColumns;
    QStringList afterColumns;
    QSet<QString> shopTexts;
    for (qsizetype row = 0; row < described->rowCount(); ++row) {
        const QString column = described->text(row, 1);
        (described->text(row, 0) == after ? afterColumns : beforeColumns) << column;
        if (described->text(row, 2) == kAutoImportShopTextComment)
            shopTexts.insert(column);
    }
    if (beforeColumns.isEmpty() || afterColumns.isEmpty())
        return comparison;
    const QString a = TMySqlConnection::quoteIdentifier(after);
    const QString b = TMySqlConnection::quoteIdentifier(before);
    // Both snapshots come from one query, yet a shop changed between two
    // runs' versions may not: the after side's columns lead, a column only
    // one side has is NULL on the other.
    QStringList columns = afterColumns;
    for (const QString& column : beforeColumns)
        if (!columns.contains(column))
            columns << column;
    // The sort column, then each side's columns.
    comparison.ShopText << false;
    for (int side = 0; side < 2; ++side)
        for (const QString& column : columns)
            comparison.ShopText << shopTexts.contains(column);
    QStringList select;
    for (const QString& column : columns)
        select << (afterColumns.contains(column)
                          ? QStringLiteral("a.") + TMySqlConnection::quoteIdentifier(column)
                          : QStringLiteral("NULL"))
                + QStringLiteral(" AS ") + TMySqlConnection::quoteIdentifier(column);
    for (const QString& column : columns)
        select << (beforeColumns.contains(column)
                          ? QStringLiteral("b.") + TMySqlConnection::quoteIdentifier(column)
                          : QStringLiteral("NULL"))
                + QStringLiteral(" AS ")
                + TMySqlConnection::quoteIdentifier(column + QStringLiteral("_1"));
    const QString list = select.join(QStringLiteral(", "));
    // Nothing is read when "after" holds the limit or more; only a
    // comparison without rows has to ask which of the two it is.
    const QString shown =
        QStringLiteral("(SELECT COUNT(*) FROM %1) < %2").arg(a).arg(kDisplayLimit);
    comparison.Rows = local.query(
        QStringLiteral("SELECT a.product_id AS tb_order_by, %1 FROM %2 AS a LEFT JOIN %3 AS b ON "
                       "b.product_id = a.product_id WHERE %4 UNION SELECT b.product_id AS "
                       "tb_order_by, %1 FROM %3 AS b LEFT JOIN %2 AS a ON a.product_id = "
                       "b.product_id WHERE a.product_id IS NULL AND %4 ORDER BY tb_order_by")
            .arg(list, a, b, shown));
    if (comparison.Rows->rowCount() == 0
        && local.query(QStringLiteral("SELECT COUNT(*) FROM %1").arg(a))->value(0, 0).toLongLong()
            >= kDisplayLimit) {
        TComparison overLimit;
        overLimit.State = TComparison::csOverLimit;
        return overLimit;
    }
    for (const QString& name : comparison.Rows->fields().names()) {
        QString label = name;
        if (label.endsWith(QStringLiteral("_1")))
            label.chop(2);
        comparison.Labels << HumanizeIdentifier(label);
    }
    comparison.State = TComparison::csOpen;
    return comparison;
}

int TdmMainDataAutoImport::AddExamplePreviewRun(TTbConnection& AShop, const QString& AConfigName)
{
    const TAutoImportRunShop shop(AShop);
    const int ident = AddRun(QDateTime::currentDateTime(), AConfigName, true);
    const QString prefix = AShop.Prefix().trimmed();
    const int language = CurrentLanguageOf(AShop.ConfigItem());
    const QString before = BeforeImportSnapshotTable(ident);
    const QString after = AfterImportSnapshotTable(ident);
    QStringList log;
    if (!TakeSnapshot(AShop.Connection(), prefix, language, before, log)
        || !TakeSnapshot(AShop.Connection(), prefix, language, after, log))
        throw Exception(log.join(QLatin1Char('\n')));
    TMySqlConnection& local = Open();
    const QString a = TMySqlConnection::quoteIdentifier(after);
    const auto ids =
        local.query(QStringLiteral("SELECT product_id FROM %1 ORDER BY product_id LIMIT 3").arg(a));
    if (ids->rowCount() == 3) {
        const QString first = QString::number(ids->value(0, 0).toLongLong());
        const QString second = QString::number(ids->value(1, 0).toLongLong());
        local.execute(QStringLiteral("UPDATE %1 SET price = ROUND(price * 0.9 + 1, 2), quantity = "
                                     "quantity + 25 WHERE product_id IN (%2, %3)")
                          .arg(a, first, second));
        local.execute(QStringLiteral("DELETE FROM %1 WHERE product_id = %2")
                          .arg(a, QString::number(ids->value(2, 0).toLongLong())));
        local.execute(QStringLiteral("DROP TEMPORARY TABLE IF EXISTS tb_example_new"));
        local.execute(
            QStringLiteral("CREATE TEMPORARY TABLE tb_example_new AS SELECT * FROM %1 WHERE "
                           "product_id = %2")
                .arg(a, first));
        local.execute(QStringLiteral("UPDATE tb_example_new SET product_id = (SELECT "
                                     "MAX(product_id) + 1 FROM %1), model = 'NEW-SUPPLIER-1', "
                                     "name = 'Supplier novelty', price = 99.99")
                          .arg(TMySqlConnection::quoteIdentifier(before)));
        local.execute(QStringLiteral("INSERT INTO %1 SELECT * FROM tb_example_new").arg(a));
        local.execute(QStringLiteral("DROP TEMPORARY TABLE tb_example_new"));
    }
    PrepareSnapshotData(ident);
    return ident;
}

}  // namespace tb
