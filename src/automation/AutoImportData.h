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

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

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
    // cannot be read is made anew). False when it failed (logged).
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
    // (dropped first when it exists). False when it failed: the failure and
    // "Operation was canceled." are logged to ALog and no part of ATable is
    // left behind.
    bool TakeSnapshot(TMySqlConnection& ATarget, const QString& APrefix, int ALanguageId,
        const QString& ATable, QStringList& ALog);
    // Leaves in the two snapshots of run n only the products that differ in
    // some column (NULL equals NULL): the "before" one then holds the changed
    // and deleted products, the "after" one the changed and new ones. False
    // when it failed (logged).
    bool PrepareSnapshotData(int AIdent);

private:
    TMySqlConnection& Open();
    void EnsureRunTable();

    TOptionsSource FOptions;
    TNameSource FName;
    QString FDatabaseName;
    std::unique_ptr<TMySqlConnection> FConnection;
};

}  // namespace tb
