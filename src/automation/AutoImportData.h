#pragma once
// The history of the automated product imports and their product snapshots:
// one database per store database on the program's local server,
// "autoimport_db_<name>", with the run table `snapshootdates` and, per run
// n, the tables before_import_snapshot_<n> and after_import_snapshot_<n>.
// A snapshot reads the store's products (with their texts in one language)
// over the store connection and writes the rows straight into the local
// database: nothing is created in the store database, so a bridge or cloud
// profile's local copy never captures a statement of a snapshot.
// Main thread.

#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

class TCustomManagerSettings;
class TTbConnection;

// "autoimport_db_" and the store database name with every character outside
// [A-Za-z0-9_] made "_" (so "-" too), the whole cut to 64.
QString AutoImportDatabaseName(const QString& AStoreDatabase);
// The history database of the current profile: its "BridgeDatabaseName" for
// a bridge profile (whose "DatabaseName" is not the shop's), else its
// "DatabaseName".
QString CurrentAutoImportDatabaseName();

// before_import_snapshot_<n> and after_import_snapshot_<n>.
QString BeforeImportSnapshotTable(int AIdent);
QString AfterImportSnapshotTable(int AIdent);

// The store's products with their name, meta description and meta keywords
// in the language ALanguageId; APrefix is the shop's table prefix.
QString SnapshotProductQuery(const QString& APrefix, int ALanguageId);

struct TAutoImportRun {
    int Ident = -1;
    QDateTime SnapshotDate;
    bool Preview = false;
    QString StoreName;  // the import configuration's name
    QString ImportLog;
};

class TdmMainDataAutoImport {
public:
    // A session on the local server (no database set); the history
    // database's name.
    using TOptionsSource = std::function<TMySqlConnectOptions()>;
    using TNameSource = std::function<QString()>;
    // Empty sources: the program's local server and the current profile.
    explicit TdmMainDataAutoImport(TOptionsSource AOptions = {}, TNameSource AName = {});
    ~TdmMainDataAutoImport();
    TdmMainDataAutoImport(const TdmMainDataAutoImport&) = delete;
    TdmMainDataAutoImport& operator=(const TdmMainDataAutoImport&) = delete;

    static inline const QString cvPreparingSnapshotData =
        QStringLiteral("Preparing snapshot data...");
    static inline const QString cvOperationWasCanceled = QStringLiteral("Operation was canceled.");
    static inline const QString cvNumberOfProductsExceedsTheLimit =
        QStringLiteral("Number of products exceeds the limit.\nSnapshot will not be displayed.");

    // The history database now open (empty before the first open).
    QString DatabaseName() const { return FDatabaseName; }
    // Closes and opens the history of the current store database, making the
    // database and the run table when they are missing (a run table that
    // cannot be read is made anew) and removing what a preview that died
    // left. False when it failed (logged).
    bool ReinitDataModule();
    // The session on the history database (opened when needed). Throws.
    TMySqlConnection& Local();

    // Adds a run record (the largest ident plus 1) and gives its ident.
    // Throws.
    int AddRun(const QDateTime& ADate, const QString& AConfigName, bool APreview);
    // Stores the run's log in its `import_log`. Throws.
    void StoreImportLog(int AIdent, const QString& ALog);
    // Every run in ident order. Throws.
    QList<TAutoImportRun> Runs();
    // Deletes the run records with their two snapshot tables. Throws.
    void DeleteRuns(const QList<int>& AIdents);
    // True when the history database holds the table.
    bool HasTable(const QString& ATable);

    // The products of the store behind ATarget into the local table ATable
    // (dropped first when it exists); the columns the shop keeps escaped are
    // marked as such when the program knows the shop's schema
    // (GlobalConnectionInfo). False when it failed: the failure and
    // "Operation was canceled." are logged to ALog and no part of ATable is
    // left behind.
    bool TakeSnapshot(TMySqlConnection& ATarget, const QString& APrefix, int ALanguageId,
        const QString& ATable, QStringList& ALog);
    // One import of the saved product import AConfigName: a run record, the
    // snapshots before and after when wanted and the target holds at most
    // kProductLimit products (otherwise the limit's notice goes into the
    // log), the import itself, the reduction of the snapshots and the log
    // stored with the record, also when the run fails. A real import works
    // on the main connection and takes snapshots when the configuration
    // asks for them; a preview works on a copy of the shop's product tables
    // on the local server (a hidden profile of its own, removed afterwards
    // with its database), always with snapshots, and uploads no image.
    // ALog: the run's log. True when the import succeeded.
    bool StartImport(const QString& AConfigName, bool APreview, QString& ALog);
    static constexpr qint64 kProductLimit = 10000;

    // Leaves in the two snapshots of run n only the products that differ in
    // some column (NULL equals NULL): the "before" one then holds the changed
    // and deleted products, the "after" one the changed and new ones. False
    // when it failed (logged).
    bool PrepareSnapshotData(int AIdent);

    // The comparison of run n's snapshots for display, one row per product
    // in either, ordered by its id: the sort column "tb_order_by", the
    // columns of the "after" snapshot, then those of the "before" one named
    // with "_1" ("product_id_1"); a column missing on one side is NULL.
    // Labels: each column's caption (its name without "_1", "_" made blanks,
    // the first letter upper-cased). State: csNone when the run has no pair
    // of snapshots, csOverLimit when "after" holds kDisplayLimit rows or
    // more (nothing is read). ShopText: for each column of Rows, whether it
    // holds a text the shop keeps escaped (names, meta texts, the product's
    // codes...), to be shown as typed (DecodeShopText); known for snapshots
    // taken with the shop's schema at hand, as a run takes them. Throws.
    struct TComparison {
        enum TState { csNone, csOverLimit, csOpen };
        TState State = csNone;
        std::shared_ptr<TMySqlResult> Rows;
        QStringList Labels;
        QList<bool> ShopText;
    };
    TComparison Comparison(int AIdent);
    static constexpr qint64 kDisplayLimit = 10000;

    // A preview run of the shop behind AShop as an owner would see it after
    // a supplier's price list: the first two products repriced and
    // restocked, the third deleted and one new, in snapshots taken from the shop and reduced. The
    // shop is only read. For the pictures of the window. Throws.
    int AddExamplePreviewRun(TTbConnection& AShop, const QString& AConfigName);

    // Removes what a preview that died left behind: hidden profiles and local
    // databases of the preview's name that no live run holds (a preview of
    // another process stays). Failures are logged.
    void RemovePreviewLeftovers();

private:
    TMySqlConnection& Open();
    // Drops the preview database ADatabase on the local server (a name of the
    // preview's form only).
    void DropPreviewDatabase(const QString& ADatabase);
    // The hidden profile AName over the local server with a copy of the
    // shop's product tables, connected; null (the reason in the log) when
    // the copy could not be made. Throws.
    std::unique_ptr<TTbConnection> OpenPreviewCopy(
        TTbConnection& AMain, TCustomManagerSettings& ASettings, const QString& AName);
    // The run's work on its target. Throws.
    bool ImportInto(TTbConnection& ATarget, const QString& AConfigName, bool APreview, int AIdent);
    void EnsureRunTable();

    QStringList FImportLog;
    TOptionsSource FOptions;
    TNameSource FName;
    QString FDatabaseName;
    std::unique_ptr<TMySqlConnection> FConnection;
};

// The tables a preview copies from the shop behind AShop: the product tables
// and the shop's settings. Throws when no engine class is registered.
QStringList PreviewCopyTables(TTbConnection& AShop);
// The preview's copy: PreviewCopyTables(AShop) written by the backup engine
// as a script and restored into ACopy's database (new and empty). False
// when either failed, the engine's errors added to ALog. Throws as above.
bool CopyPreviewTables(TTbConnection& AShop, TTbConnection& ACopy, QStringList& ALog);

// The start of the names of a preview started at AStart:
// "tb_invisible_autoimport_preview_" and the time as
// "_dd_mm_yyyy__hh_mm_ss". Its hidden profile and its database on the local
// server are named so, followed by the tag of TAutoImportPreviewClaim.
inline const QString kAutoImportPreviewPrefix = QStringLiteral("tb_invisible_autoimport_preview_");
QString AutoImportPreviewName(const QDateTime& AStart);

// The name of one running preview's hidden profile and database,
// AutoImportPreviewName(AStart) + "_" + eight hex digits, held for as long as
// this lives: as a lock of that name on the local server, in a session of its
// own, so that two runs (of two processes on one server, started in the same
// second) never share a copy, and the cleaning of leftovers never takes the
// copy of a run that is still going. A run that dies loses its session and so
// its lock: what it left is cleaned at the next start. The names of the
// scratch databases its restore makes beside the copy (TRestoreScratch) are
// held too. Main thread.
class TAutoImportPreviewClaim {
public:
    // A name no live run holds and no database has. Throws.
    TAutoImportPreviewClaim(const TMySqlConnectOptions& ALocal, const QDateTime& AStart);
    ~TAutoImportPreviewClaim();
    TAutoImportPreviewClaim(const TAutoImportPreviewClaim&) = delete;
    TAutoImportPreviewClaim& operator=(const TAutoImportPreviewClaim&) = delete;

    const QString& Name() const { return name_; }

    // Takes the lock of AName on ASession when no live run holds it. True
    // when taken (then released with ReleaseName). Throws.
    static bool TryTakeName(TMySqlConnection& ASession, const QString& AName);
    static void ReleaseName(TMySqlConnection& ASession, const QString& AName);

private:
    TMySqlConnection session_;
    QString name_;
    QStringList held_;  // the name and those of its restore's scratch databases
};

// The one module of the process while it exists (made by a window or by a
// scheduled run), else null.
TdmMainDataAutoImport* AutoImportDataModule();

// Opens the automated import window; registered by the windowed program
// (the add-on's command does nothing without it).
void SetAutoImportWindowOpener(std::function<void()> AOpener);
void OpenAutoImportWindow();

// The product import's configuration wizard in its automated-import mode
// over AConfigName (empty: a new one); AConfigName becomes the name saved
// there. Registered by the windowed program; the task program has none.
using TAutoImportConfigurationEditor = std::function<bool(QString& AConfigName)>;
void SetAutoImportConfigurationEditor(TAutoImportConfigurationEditor AEditor);
// The task's configuration list (names of the saved product imports, one a
// line) and its two calls as the add-on host makes them. Both throw on
// failure; the editor throws when no wizard is registered.
QString AutoImportConfigList();
bool ConfigureAutoImportTask(QString& AConfigName);
// A real import of the configuration through the process's module (one is
// made for the run when none exists). ALog: the run's log.
bool ExecuteAutoImportTask(const QString& AConfigName, QString& ALog);

}  // namespace tb
