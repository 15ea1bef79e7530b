/*
 * Turns the saved name=value lines of a backup or restore configuration into settings and runs
 * them unattended on a backup engine. StartAutomatedOperation reads the lines, has them parsed
 * into the matching struct and passes that to RunAutomatedBackup or RunAutomatedRestore. These set
 * the engine's options before they start it, let the shop's files follow only a database step that
 * succeeded, and reduce the outcome to a bool and a log text. The copier of the shop's files and
 * the progress handler are held in two process-wide slots without a lock, so register and use them
 * on one thread.
 */
#include "automation/BackupConfigurations.h"

#include "automation/CustomBackupRestorer.h"
#include "foundation/Exception.h"
#include "foundation/StringListCollection.h"
#include "importexport/SavedConfigurations.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QRegularExpression>

#include <mutex>
#include <utility>

namespace tb {

namespace {

const QString kBackupConfigEditFileName = QStringLiteral("editFileName");

// Readers and writers both build the key here, which keeps them in step: "FrameSelectBackupFile"
// gives "FrameSelectBackupFile.editFileName". GetOperationFileName relies on the last part of it.
QString configKeyOfFile(const QString& AFrame)
{
    return AFrame + QLatin1Char('.') + kBackupConfigEditFileName;
}

QString valueOf(const QStringList& ALines, const QString& AName)
{
    const TStringList list(ALines);
    return list.Values(AName);
}

// A number counts as true unless it is zero, so "-1" and "1" are true and "0" is false. Text that
// is no number is true only when it reads "true" in any case; "yes" and an empty text are false.
bool booleanOfConfig(const QString& AText)
{
    const QString text = AText.trimmed();
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    if (ok)
        return number != 0;
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// "-1" is read back as true by booleanOfConfig, being a number other than zero.
QString configBooleanText(bool AValue)
{
    return AValue ? QStringLiteral("-1") : QStringLiteral("0");
}

// The static inside the function is made at the first call, so the slot is usable whenever it is
// asked for. The reference lets SetBackupStoreFiles assign into it.
std::shared_ptr<IBackupStoreFiles>& storeFilesSlot()
{
    static std::shared_ptr<IBackupStoreFiles> files;
    return files;
}

TStoreFilesProgressHandler& storeFilesProgressSlot()
{
    static TStoreFilesProgressHandler handler;
    return handler;
}

}  // namespace

QString BackupConfigListName(TOperationType AOperation)
{
    return AOperation == otBackup ? QStringLiteral("Predefined_Backup_List")
                                  : QStringLiteral("Predefined_Restore_List");
}

// Only the file name is trimmed here; the table text stays as saved because CheckedTablesOf trims
// each name itself.
TBackupConfiguration BackupConfigurationOf(const QStringList& ALines)
{
    TBackupConfiguration config;
    config.FileName = valueOf(ALines, configKeyOfFile(kBackupFileFrameName)).trimmed();
    config.BackupTables = valueOf(ALines, kBackupTablesProperty);
    config.CreateOnlyDDL = booleanOfConfig(valueOf(ALines, QStringLiteral("CreateOnlyDDLcb")));
    config.BackupFiles = booleanOfConfig(valueOf(ALines, QStringLiteral("BackupFTPDataCB")));
    return config;
}

// The charset stays text, so that it can be written back unchanged; RunAutomatedRestore turns it
// into a value with CharsetOfText.
TRestoreConfiguration RestoreConfigurationOf(const QStringList& ALines)
{
    TRestoreConfiguration config;
    config.FileName = valueOf(ALines, configKeyOfFile(kRestoreFileFrameName)).trimmed();
    config.Charset = valueOf(ALines, kCharsetFrameName + QStringLiteral("_CharsetAsString"));
    config.ClearDatabase =
        booleanOfConfig(valueOf(ALines, QStringLiteral("ForcibleClearDatabaseCB")));
    config.RestoreFiles =
        booleanOfConfig(valueOf(ALines, QStringLiteral("RestoreFTPStoreFilesCB")));
    return config;
}

// The keys must match those BackupConfigurationOf looks up, or a saved value is lost on reading.
// CreateOnlyDDL set to true becomes "CreateOnlyDDLcb=-1".
QStringList BackupConfigurationLines(const TBackupConfiguration& AConfig)
{
    return {configKeyOfFile(kBackupFileFrameName) + QLatin1Char('=') + AConfig.FileName,
        QStringLiteral("CreateOnlyDDLcb=") + configBooleanText(AConfig.CreateOnlyDDL),
        QStringLiteral("BackupFTPDataCB=") + configBooleanText(AConfig.BackupFiles),
        kBackupTablesProperty + QLatin1Char('=') + AConfig.BackupTables};
}

QStringList RestoreConfigurationLines(const TRestoreConfiguration& AConfig)
{
    return {configKeyOfFile(kRestoreFileFrameName) + QLatin1Char('=') + AConfig.FileName,
        QStringLiteral("ForcibleClearDatabaseCB=") + configBooleanText(AConfig.ClearDatabase),
        QStringLiteral("RestoreFTPStoreFilesCB=") + configBooleanText(AConfig.RestoreFiles),
        kCharsetFrameName + QStringLiteral("_CharsetAsString=") + AConfig.Charset};
}

QString GetConfigList(TOperationType AOperation)
{
    return GetConfigNames(BackupConfigListName(AOperation));
}

// The collection is loaded anew at each call, so a configuration saved meanwhile is seen. ALines
// keeps its old content when the name is not found and is replaced, not extended, when it is.
bool ReadBackupConfiguration(
    TOperationType AOperation, const QString& AConfigName, QStringList& ALines)
{
    TStringListCollection collection;
    LoadConfigurationFromRegistry(collection, BackupConfigListName(AOperation));
    TStringList* list = nullptr;
    if (!collection.TryGetListByName(AConfigName, list) || !list)
        return false;
    ALines.clear();
    for (int i = 0; i < list->Count(); ++i)
        ALines.append(list->Strings(i));
    return true;
}

// Searching for a part of the name finds the entry of either frame, so the operation matters only
// for choosing the list. An unknown configuration and one without such an entry both give an empty
// text, and the value is not trimmed.
QString GetOperationFileName(const QString& AConfigName, TOperationType AOperation)
{
    QStringList lines;
    if (!ReadBackupConfiguration(AOperation, AConfigName, lines))
        return {};
    const TStringList list(lines);
    for (int i = 0; i < list.Count(); ++i)
        if (list.Names(i).contains(kBackupConfigEditFileName))
            return list.ValueFromIndex(i);
    return {};
}

const QStringList& CharsetTexts()
{
    static const QStringList texts = {QStringLiteral("Auto detect"), QStringLiteral("ANSI"),
        QStringLiteral("UTF-7"), QStringLiteral("UTF-8"), QStringLiteral("UTF-16")};
    return texts;
}

// The values stand in the order of CharsetTexts and are picked by index: "UTF-16" is entry 4 and
// gives fcsUnicode. An entry added to one list needs its partner at the same place in the other,
// or the index runs past the array.
TFileCharset CharsetOfText(const QString& AText)
{
    static const TFileCharset values[] = {fcsUtf8, fcsAnsi, fcsUtf7, fcsUtf8, fcsUnicode};
    const QStringList& texts = CharsetTexts();
    for (qsizetype i = 0; i < texts.size(); ++i)
        if (texts[i].compare(AText.trimmed(), Qt::CaseInsensitive) == 0)
            return values[i];
    return fcsUtf8;
}

QString DefaultBackupFileName(const QString& AName, const QDate& ADay)
{
    return QStringLiteral("%1_%2.sql").arg(AName, ADay.toString(QStringLiteral("yyyy-MM-dd")));
}

QString AutomatedBackupFileName(const QString& AConfigured, const QDateTime& AAt)
{
    const QString stamp =
        QStringLiteral("_automated_backup_") + AAt.toString(QStringLiteral("yyyy_MM_dd_HH_mm_ss"));
    // Only the file's own name counts: a dot in a folder name is no extension.
    const qsizetype slash = std::max(
        AConfigured.lastIndexOf(QLatin1Char('/')), AConfigured.lastIndexOf(QLatin1Char('\\')));
    // With "D:/v1.2/shop" the last dot is at 5 and the last slash at 7, so the stamp goes to the
    // end. With "D:/shop.sql" the dot is behind the slash and the stamp goes before ".sql". A name
    // with neither gives -1 for both and also gets the stamp at its end.
    const qsizetype dot = AConfigured.lastIndexOf(QLatin1Char('.'));
    if (dot <= slash)
        return AConfigured + stamp;
    return AConfigured.left(dot) + stamp + AConfigured.mid(dot);
}

// Names are compared without regard to case, and the result has the spelling of ATables: " Orders
// ,gone" against orders and users gives just orders. Names that match nothing are dropped
// silently; RunAutomatedBackup reports them.
QStringList CheckedTablesOf(const QString& ABackupTables, const QStringList& ATables)
{
    // "all_tables" has its special meaning only as the sole item; beside other names it is looked
    // up like a table. A text of commas alone is not empty but has no items, so it checks no
    // table.
    const QStringList items = ABackupTables.split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (ABackupTables.trimmed().isEmpty()
        || (items.size() == 1 && items[0].trimmed().toLower() == kAllTablesValue))
        return ATables;
    QStringList wanted;
    for (const QString& item : items)
        wanted.append(item.trimmed());
    QStringList checked;
    for (const QString& table : ATables)
        if (wanted.contains(table, Qt::CaseInsensitive))
            checked.append(table);
    return checked;
}

// Only the sizes are compared, so AChecked must be a part of ATables without duplicates.
QString BackupTablesText(const QStringList& AChecked, const QStringList& ATables)
{
    if (!ATables.isEmpty() && AChecked.size() == ATables.size())
        return kAllTablesValue;
    return AChecked.join(QLatin1Char(','));
}

// The order matters because RunAutomatedRestore executes the scripts in it. Names sort as text, so
// "part10.sql" comes before "part2.sql". Wildcards in the folder part are not expanded, and a
// plain name that does not exist gives an empty list.
QStringList MatchingScripts(const QString& AConfigured)
{
    const QFileInfo info(AConfigured);
    const QString mask = info.fileName();
    if (!mask.contains(QLatin1Char('*')) && !mask.contains(QLatin1Char('?')))
        return QFileInfo::exists(AConfigured) ? QStringList{AConfigured} : QStringList{};
    const QDir folder = info.dir();
    QStringList found;
    for (const QString& name :
        folder.entryList({mask}, QDir::Files | QDir::Readable, QDir::Name | QDir::IgnoreCase))
        found.append(folder.filePath(name));
    return found;
}

// Only the last extension is cut: "shop.old.sql" goes with the folder "shop.old", and "shop" with
// "shop_files".
QString StoreFilesFolderOf(const QString& AScriptFileName)
{
    const QFileInfo info(AScriptFileName);
    // A script named without extension cannot share its name with the folder.
    if (info.suffix().isEmpty())
        return info.dir().filePath(info.fileName() + QStringLiteral("_files"));
    return info.dir().filePath(info.completeBaseName());
}

QStringList DatabaseTableNames(TCustomBackupRestorer& AEngine)
{
    TBackupConnection* connection = AEngine.Connection();
    // A missing connection is a mistake of the caller and gets its own exception type, apart from
    // a failed query below.
    if (!connection)
        throw EProgrammingError(QStringLiteral("The backup engine has no connection"));
    TSqlRows rows;
    const TSqlError error = connection->select(QStringLiteral("SHOW TABLES"), &rows);
    if (!error.ok())
        throw Exception(error.message);
    QStringList tables;
    for (const QList<QByteArray>& row : rows)
        if (!row.isEmpty())
            tables.append(QString::fromUtf8(row[0]));
    TCustomBackupRestorer::ExcludeServiceTables(tables);
    return tables;
}

// The engine's own errors take precedence. Without them a non-empty execution log still counts as
// a failure and is shown, and only when both are clear are the success line and the store's
// information given.
QString RestoreResultText(TCustomBackupRestorer& AEngine)
{
    QStringList text;
    if (AEngine.IsWasError()) {
        text << QStringLiteral("There were some errors during script execution") << QString();
        text << AEngine.ErrorList();
    } else if (AEngine.IsExecuteLogEmpty()) {
        text << QStringLiteral("No errors occurred during script execution") << QString();
        AEngine.AddStoreInfo(text);
    } else {
        text << QStringLiteral("There were some errors during script execution") << QString();
        text << AEngine.ExecuteLog();
    }
    return text.join(QLatin1Char('\n'));
}

bool CheckStoreFilesFolder(const QString& AFolder, const TConfirmClearFolder& AConfirmClear,
    bool& AHoldsFiles, QString& AError)
{
    QDir().mkpath(AFolder);
    AHoldsFiles = !QDir(AFolder).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    // AHoldsFiles is already set here, so the caller learns it after a refusal too. An empty
    // AConfirmClear counts as a no.
    if (!AHoldsFiles || (AConfirmClear && AConfirmClear(AFolder)))
        return true;
    AError = QStringLiteral("The folder \"%1\" is not empty: the store files were not copied")
                 .arg(AFolder);
    return false;
}

// It stops at the first entry that cannot be removed; what was deleted before that stays deleted.
// For a folder that was empty the loop has nothing to do.
bool PrepareStoreFilesFolder(
    const QString& AFolder, const TConfirmClearFolder& AConfirmClear, QString& AError)
{
    bool holdsFiles = false;
    if (!CheckStoreFilesFolder(AFolder, AConfirmClear, holdsFiles, AError))
        return false;
    const QFileInfoList entries = QDir(AFolder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // A link to a folder also reports isDir, so without the isSymLink test removeRecursively
        // would delete the content of the link's target.
        const bool removed = entry.isDir() && !entry.isSymLink()
            ? QDir(entry.absoluteFilePath()).removeRecursively()
            : QFile::remove(entry.absoluteFilePath());
        if (!removed) {
            AError = QStringLiteral("Cannot remove \"%1\"").arg(entry.absoluteFilePath());
            return false;
        }
    }
    return true;
}

TStoreFilesProgress StoreFilesProgressOf(int AProcessed, int ACount, const QString& AFileName)
{
    TStoreFilesProgress progress;
    progress.Processed = AProcessed;
    progress.Count = ACount;
    progress.FileName = AFileName;
    // Zero processed entries mean that the listing is still going on, and ACount is then the
    // number found so far. The file name is filled in last, so a "%1" inside it is not taken for a
    // placeholder.
    progress.Text = AProcessed == 0
        ? QStringLiteral("Retrieving file list from FTP... %1 item(s) retrieved").arg(ACount)
        : QStringLiteral("%1 out of %2 FTP files are processed. Current file \"%3\"")
              .arg(AProcessed)
              .arg(ACount)
              .arg(AFileName);
    return progress;
}

// The exchange installs the new handler and keeps the outer one for the destructor. Nested scopes
// must therefore end in reverse order, or an outdated handler is put back.
TStoreFilesProgressScope::TStoreFilesProgressScope(TStoreFilesProgressHandler AHandler)
    : FPrevious(std::exchange(storeFilesProgressSlot(), std::move(AHandler)))
{
}

TStoreFilesProgressScope::~TStoreFilesProgressScope()
{
    storeFilesProgressSlot() = std::move(FPrevious);
}

TStoreFilesProgressHandler StoreFilesProgressHandler()
{
    return storeFilesProgressSlot();
}

void SetBackupStoreFiles(std::shared_ptr<IBackupStoreFiles> AFiles)
{
    storeFilesSlot() = std::move(AFiles);
}

// The caller gets its own share of the object, which keeps it alive through a running copy even if
// another one is registered meanwhile.
std::shared_ptr<IBackupStoreFiles> BackupStoreFiles()
{
    return storeFilesSlot();
}

bool RunAutomatedBackup(TCustomBackupRestorer& AEngine, const TBackupConfiguration& AConfig,
    const QDateTime& ANow, QString& AResultLog)
{
    const QStringList tables = DatabaseTableNames(AEngine);
    const QStringList checked = CheckedTablesOf(AConfig.BackupTables, tables);
    // A configured table the database no longer has (renamed, another
    // prefix) is named in the log; with none left nothing is written.
    QStringList missing;
    // Under "all_tables" both sizes are equal, which keeps that word itself from being reported as
    // a missing table.
    if (checked.size() != tables.size())
        for (const QString& item : AConfig.BackupTables.split(QLatin1Char(','), Qt::SkipEmptyParts))
            if (!tables.contains(item.trimmed(), Qt::CaseInsensitive))
                missing.append(
                    QStringLiteral("Table \"%1\" of the configuration is not in the database")
                        .arg(item.trimmed()));
    // This returns before the engine is touched, so the reason is only in AResultLog and not in
    // the engine's error log.
    if (checked.isEmpty()) {
        missing.append(QStringLiteral("Please select tables to perform the backup"));
        AResultLog = missing.join(QLatin1Char('\n'));
        return false;
    }
    AEngine.BackupSettings().CreateOnlyDDL = AConfig.CreateOnlyDDL;
    AEngine.BackupSettings().BackupAllTables = false;
    // The list is passed by pointer; checked has to stay in scope until CreateBackup has returned.
    AEngine.SetBackupTableList(&checked);
    const QString target = AutomatedBackupFileName(AConfig.FileName, ANow);
    AEngine.CreateBackup(target);
    // These messages fill the error log, so a run with a missing table returns false although the
    // other tables may have been written.
    for (const QString& text : missing)
        AEngine.AddErrorMsg(text);
    // Since target carries the time stamp, the shop's files get a folder of their own for each
    // run. Without a registered copier this step is skipped and no error is noted.
    if (AConfig.BackupFiles && AEngine.IsSuccessful()) {
        QString error;
        const std::shared_ptr<IBackupStoreFiles> files = BackupStoreFiles();
        // An unattended run never empties a folder that holds files.
        if (files
            && !files->FetchStoreFiles(
                AEngine, StoreFilesFolderOf(target), [](const QString&) { return false; }, error))
            AEngine.AddErrorMsg(error);
    }
    // The order of the tests decides the text: full success, then cancellation, then a failure
    // without any message, which leaves the log empty, and last the collected errors.
    if (AEngine.IsSuccessful() && AEngine.IsErrorLogEmpty())
        AResultLog = QStringLiteral("Backup was successfully created");
    else if (AEngine.IsCancelled())
        AResultLog = QStringLiteral("Backup procedure is aborted");
    else if (AEngine.IsErrorLogEmpty())
        AResultLog.clear();
    else
        AResultLog = AEngine.ErrorList().join(QLatin1Char('\n'));
    return AEngine.IsSuccessful() && AEngine.IsErrorLogEmpty();
}

bool RunAutomatedRestore(TCustomBackupRestorer& AEngine, const TRestoreConfiguration& AConfig,
    bool ABridgeOrCloud, QString& AResultLog)
{
    // A bridge or cloud profile never has its database cleared, whatever the configuration says.
    // The end marker check below reads this combined value, so it is off for such profiles as
    // well.
    AEngine.RestoreSettings().ClearDatabase = AConfig.ClearDatabase && !ABridgeOrCloud;
    AEngine.RestoreSettings().FileCharset = CharsetOfText(AConfig.Charset);
    AEngine.RestoreSettings().ForceChangeEngineToMyIsam = ABridgeOrCloud;
    // A complete restore expects a finished dump (a cut-off one keeps the
    // database as it was); scripts of the owner's own over the shop carry no
    // end marker.
    AEngine.RestoreSettings().CheckEndMarker = AEngine.RestoreSettings().ClearDatabase;
    const QStringList scripts = MatchingScripts(AConfig.FileName);
    bool ok = true;
    // Finding no script is a failure, and RestoreBegin and RestoreEnd are then not called. The
    // message names only the file part, such as "*.sql".
    if (scripts.isEmpty()) {
        AEngine.SetLastOperationFileName(AConfig.FileName);
        AEngine.AddErrorMsg(QStringLiteral("Not found files for mask \"%1\"")
                                .arg(QFileInfo(AConfig.FileName).fileName()));
        ok = false;
    } else {
        AEngine.RestoreBegin();
        // RestoreScript stands before the "&& ok", so the remaining scripts still run after one
        // has failed; swapped round, the first failure would skip them all.
        for (const QString& script : scripts)
            ok = AEngine.RestoreScript(script) && ok;
        AEngine.RestoreEnd();
    }
    // ok is still true only when at least one script was found, so the first name exists. With a
    // mask the folder of the first script alone is uploaded, and a folder that does not exist is
    // passed over without an error.
    if (ok && AConfig.RestoreFiles) {
        const QString folder = StoreFilesFolderOf(scripts.value(0));
        QString error;
        const std::shared_ptr<IBackupStoreFiles> files = BackupStoreFiles();
        if (files && QFileInfo(folder).isDir() && !files->UploadStoreFiles(folder, error)) {
            AEngine.AddErrorMsg(error);
            ok = false;
        }
    }
    // The text is built after the upload so that an upload error appears in it.
    AResultLog = RestoreResultText(AEngine);
    return ok && AEngine.IsErrorLogEmpty();
}

bool StartAutomatedOperation(const QString& AConfigName, QString& AResultLog,
    TOperationType AOperation, TCustomBackupRestorer& AEngine, bool ABridgeOrCloud)
{
    QStringList lines;
    // The message goes both to the caller's log and into the engine's error log, so either place
    // shows why nothing ran.
    if (!ReadBackupConfiguration(AOperation, AConfigName, lines)) {
        AResultLog = QStringLiteral("Configuration \"%1\" not found").arg(AConfigName);
        AEngine.AddErrorMsg(AResultLog);
        return false;
    }
    // The time is taken once here and passed on, so the script and its folder of shop files carry
    // the same stamp.
    if (AOperation == otBackup)
        return RunAutomatedBackup(
            AEngine, BackupConfigurationOf(lines), QDateTime::currentDateTime(), AResultLog);
    return RunAutomatedRestore(AEngine, RestoreConfigurationOf(lines), ABridgeOrCloud, AResultLog);
}

}  // namespace tb
