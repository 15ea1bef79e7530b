#pragma once
// The two tasks of the automated backup and script execution add-on,
// without the add-on contract (the add-on host wraps them, plugins/
// AutoBackupAddon.h): "auto_backup" and "auto_script_execution" run a saved
// configuration of the backup wizard over the main store connection and
// record the run in the operation log. Main thread.

#include "automation/BackupConfigurations.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

class TCustomBackupRestorer;
class TConfigItem;
class TTbConnection;

inline const QString kAutoBackupTaskId = QStringLiteral("auto_backup");
inline const QString kAutoScriptTaskId = QStringLiteral("auto_script_execution");

// The shop's engine class: makes an engine over a store connection. The
// program registers the shop engine at start.
using TBackupRestorerClass =
    std::function<std::unique_ptr<TCustomBackupRestorer>(TTbConnection& AConnection)>;
void SetBackupRestorerClass(TBackupRestorerClass AClass);
TBackupRestorerClass BackupRestorerClass();
// Registers the shop engine (TOCBackupRestorer) as the engine class.
void RegisterShopBackupRestorerClass();

// The wizard's editor of a configuration (its window library registers it):
// true when the user saved, with the saved name in AConfigName.
using TBackupConfigurationEditor = std::function<bool(
    QString& AConfigName, TCustomBackupRestorer& AEngine, TOperationType AOperation)>;
void SetBackupConfigurationEditor(TBackupConfigurationEditor AEditor);

// The main store connection (null while the program has none).
TTbConnection* AutoBackupMainConnection();
// The profile whose shop a backup of the main connection saves: the
// connection's, else the current one (null when there is none).
const TConfigItem* AutoBackupRunProfile();

// Runs a task: needs right 22 (backup) or 23 (script execution) of the
// signed-in user, else the log is "Access denied". Every run, refused or
// not, writes one record to the operation log. Throws "Need initialize
// BackupRestorerClass: TBackupRestorerClass" without an engine class.
bool ExecuteAutoBackupTask(TOperationType AOperation, const QString& AConfigName, QString& ALog);
// Edits (or makes) a configuration with the wizard; throws as above, and
// when no editor is registered (no windows).
bool ConfigureAutoBackupTask(TOperationType AOperation, QString& AConfigName);

// The multiple-store backup: each profile's database into "<folder>/
// <profile>_<yyyy-mm-dd>.sql" over a connection of its own (never the main
// one) and an engine of the engine class; one failing profile does not stop
// the others. Nothing of the settings is written.
struct TMultipleBackupResult {
    int CountSuccessBackupDB = 0;
    int CountFailedBackupDB = 0;
    QStringList ResStrList;  // one line per profile
    QStringList Files;  // written
    // "Multiple backup details:", the lines and the counts, as the finish page shows it.
    QString Text() const;
};
TMultipleBackupResult BackupMultipleStores(
    const QStringList& AProfiles, const QString& AFolder, const QDate& ADay);

}  // namespace tb
