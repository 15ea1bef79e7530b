#pragma once
// The saved backup and restore configurations of the backup wizard, read
// without a window: their names, their values, and the unattended run of
// one (the automated backup and script execution). The wizard saves them
// through the saved-configuration frames under "Predefined_Backup_List" and
// "Predefined_Restore_List"; the keys below are the names its controls are
// stored under. Main thread (the engine's).

#include "automation/BackupTypes.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

class TCustomBackupRestorer;

enum TOperationType { otBackup = 0, otRestore = 1 };

// "Predefined_Backup_List" or "Predefined_Restore_List".
QString BackupConfigListName(TOperationType AOperation);

// Where the wizard's controls keep their values in a configuration.
inline const QString kBackupFileFrameName = QStringLiteral("FrameSelectBackupFile");
inline const QString kRestoreFileFrameName = QStringLiteral("FrameSelectRestoreFile");
inline const QString kCharsetFrameName = QStringLiteral("FrameFileCharset");
inline const QString kBackupTablesProperty = QStringLiteral("BackupTables");
inline const QString kAllTablesValue = QStringLiteral("all_tables");

// What a saved backup configuration holds.
struct TBackupConfiguration {
    QString FileName;
    QString BackupTables;  // "all_tables", empty, or the comma text of the names
    bool CreateOnlyDDL = false;
    bool BackupFiles = false;
};

// What a saved restore configuration holds.
struct TRestoreConfiguration {
    QString FileName;  // its file part may be a mask
    QString Charset;  // the charset entry's text ("Auto detect", "UTF-8", ...)
    bool ClearDatabase = false;
    bool RestoreFiles = false;
};

TBackupConfiguration BackupConfigurationOf(const QStringList& ALines);
TRestoreConfiguration RestoreConfigurationOf(const QStringList& ALines);
QStringList BackupConfigurationLines(const TBackupConfiguration& AConfig);
QStringList RestoreConfigurationLines(const TRestoreConfiguration& AConfig);

// The sorted names of the operation's configurations, read fresh, joined by CR LF.
QString GetConfigList(TOperationType AOperation);
// The configuration's lines; false when there is none of that name.
bool ReadBackupConfiguration(
    TOperationType AOperation, const QString& AConfigName, QStringList& ALines);
// The value of the configuration's first entry whose name holds
// "editFileName"; empty when there is none.
QString GetOperationFileName(const QString& AConfigName, TOperationType AOperation);

// The charset of a charset entry's text; "Auto detect", an unknown text and
// an empty one give fcsUtf8 (a byte-order mark still decides when reading).
TFileCharset CharsetOfText(const QString& AText);
// The entries of the charset chooser, in order.
const QStringList& CharsetTexts();

// "%s_%s.sql": the name and the day "yyyy-mm-dd".
QString DefaultBackupFileName(const QString& AName, const QDate& ADay);
// The file of an automated backup: "_automated_backup_" and the time
// "yyyy_mm_dd_hh_nn_ss" before the last "." of the file's name, or at its
// end when the name has none (so that no run overwrites the one before).
QString AutomatedBackupFileName(const QString& AConfigured, const QDateTime& AAt);
// The tables a "BackupTables" value checks among ATables (in their order):
// all of them for an empty value or "all_tables".
QStringList CheckedTablesOf(const QString& ABackupTables, const QStringList& ATables);
// "all_tables" when every table is checked, else the comma text of the checked ones.
QString BackupTablesText(const QStringList& AChecked, const QStringList& ATables);
// The scripts a configured name stands for: its file part a mask in its
// folder, the matches in name order; the name itself when it is no mask.
QStringList MatchingScripts(const QString& AConfigured);
// The folder a backup's shop files go to: the script's name without its
// extension, next to it.
QString StoreFilesFolderOf(const QString& AScriptFileName);

// The tables of the engine's database, without the engine's service tables.
// Throws tb::Exception when they cannot be listed.
QStringList DatabaseTableNames(TCustomBackupRestorer& AEngine);

// The result text of a restore as the finish page shows it.
QString RestoreResultText(TCustomBackupRestorer& AEngine);

// Whether a folder that holds files may be emptied for the shop's files.
using TConfirmClearFolder = std::function<bool(const QString& AFolder)>;

// Makes the folder for the shop's files when missing. A folder that holds
// files must be emptied: false with the reason when AConfirmClear says no.
// AHoldsFiles: whether it held files.
bool CheckStoreFilesFolder(const QString& AFolder, const TConfirmClearFolder& AConfirmClear,
    bool& AHoldsFiles, QString& AError);
// As CheckStoreFilesFolder, and empties the folder after the yes (links in
// it are removed, never followed).
bool PrepareStoreFilesFolder(
    const QString& AFolder, const TConfirmClearFolder& AConfirmClear, QString& AError);

// How far a copy of the shop's files is.
struct TStoreFilesProgress {
    int Processed = 0;  // entries handled
    int Count = 0;  // entries listed so far
    QString FileName;  // the entry handled last
    // "Retrieving file list from FTP... %d item(s) retrieved" before the
    // first entry, then "%d out of %d FTP files are processed. Current file "%s"".
    QString Text;
};
// The report of a copy with its text.
TStoreFilesProgress StoreFilesProgressOf(int AProcessed, int ACount, const QString& AFileName);
// Told the progress of a copy (at most every kStoreFilesProgressRefreshMs);
// false cancels it.
using TStoreFilesProgressHandler = std::function<bool(const TStoreFilesProgress&)>;
inline constexpr qint64 kStoreFilesProgressRefreshMs = 200;

// While one lives, the copies of the shop's files report to its handler (a
// window's progress dialog); without one (the task program) they report to
// nobody. Main thread.
class TStoreFilesProgressScope {
public:
    explicit TStoreFilesProgressScope(TStoreFilesProgressHandler AHandler);
    ~TStoreFilesProgressScope();
    TStoreFilesProgressScope(const TStoreFilesProgressScope&) = delete;
    TStoreFilesProgressScope& operator=(const TStoreFilesProgressScope&) = delete;

private:
    TStoreFilesProgressHandler FPrevious;
};
// The handler of the innermost scope alive; empty without one.
TStoreFilesProgressHandler StoreFilesProgressHandler();

// What happens to the shop's own files around a backup or restore. Without
// a registered one no files are copied.
class IBackupStoreFiles {
public:
    virtual ~IBackupStoreFiles() = default;
    // Fetches the shop's files into AFolder (made when missing; a folder
    // with files is emptied only when AConfirmClear says yes); false with
    // the reason in AError.
    virtual bool FetchStoreFiles(TCustomBackupRestorer& AEngine, const QString& AFolder,
        const TConfirmClearFolder& AConfirmClear, QString& AError) = 0;
    // Uploads AFolder's content into the shop's root; false with the reason.
    virtual bool UploadStoreFiles(const QString& AFolder, QString& AError) = 0;
};
void SetBackupStoreFiles(std::shared_ptr<IBackupStoreFiles> AFiles);
std::shared_ptr<IBackupStoreFiles> BackupStoreFiles();
// The shop's files of the backed-up profile (the main connection's):
// through the bridge's store archive for a bridge or cloud profile that is
// the current one, else (and for a bridge that has none) over FTP from and
// to the profile's "FTPStoreDir" with the profile's FTP settings.
void RegisterBackupStoreFiles();

// The unattended runs of a configuration. ANow: the run's time.
// ABridgeOrCloud: the engine's profile is a bridge or cloud one.
bool RunAutomatedBackup(TCustomBackupRestorer& AEngine, const TBackupConfiguration& AConfig,
    const QDateTime& ANow, QString& AResultLog);
bool RunAutomatedRestore(TCustomBackupRestorer& AEngine, const TRestoreConfiguration& AConfig,
    bool ABridgeOrCloud, QString& AResultLog);
// Reads the named configuration and runs it; an unknown name fails with
// the engine's error "Configuration "%s" not found".
bool StartAutomatedOperation(const QString& AConfigName, QString& AResultLog,
    TOperationType AOperation, TCustomBackupRestorer& AEngine, bool ABridgeOrCloud);

}  // namespace tb
