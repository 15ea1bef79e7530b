/*
 * Puts a sandbox profile's shop back to its first state after saving what is there.
 * ResetSampleShop works in a fixed order: check the profile, write the database to a script, move
 * the pictures folder aside, then restore. A step that fails ends the run through failed, so
 * nothing later happens, and the returned result still names what was saved up to then.
 * ResetSampleShopForCurrentProfile does the same on a temporary connection.
 */
#include "db/SampleShopReset.h"

#include "db/ConnectionController.h"
#include "db/SampleDatabase.h"
#include "db/TbConnection.h"
#include "foundation/DataFolder.h"
#include "foundation/FileNames.h"
#include "foundation/Log.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>

namespace tb {

namespace {

// Takes the result by value, so a BackupFile or PicturesFolder set by an earlier step reaches the
// caller together with the error; Restored is still false here.
TSampleShopReset failed(TSampleShopReset AResult, const QString& AError)
{
    AResult.Error = AError;
    WriteLog(AError, QStringLiteral("ResetSampleShop"));
    return AResult;
}

// "<name> <date time>", and " (2)", " (3)" ... while that name is taken.
QString freeName(const QString& AFolder, const QString& ABase, const QString& AExtension)
{
    // With "Shop" and ".sql" the first try is "Shop.sql"; if that or "Shop.sql.partial" exists, n
    // = 2 gives "Shop (2).sql", then "Shop (3).sql".
    QString name = ABase + AExtension;
    for (int n = 2; QFileInfo::exists(AFolder + name)
         || QFileInfo::exists(AFolder + name + QStringLiteral(".partial"));
         ++n)
        name = QStringLiteral("%1 (%2)%3").arg(ABase).arg(n).arg(AExtension);
    return AFolder + name;
}

}  // namespace

// The slash at the end is needed: freeName joins folder and name with nothing between them.
QString SampleShopBackupFolder()
{
    return GetUserDataDir(true) + QStringLiteral("Backups/");
}

TSampleShopReset ResetSampleShop(TTbConnection& AConnection)
{
    TSampleShopReset result;
    const TConfigItem* profile = AConnection.ConfigItem();
    if (!profile || !profile->IsSandbox())
        return failed(
            result, QStringLiteral("Only the sample shop can be restored to its first state"));
    const QString folder = SampleShopBackupFolder();
    if (!QDir().mkpath(folder))
        return failed(result, QStringLiteral("The backup folder %1 cannot be made").arg(folder));
    // The script and the pictures folder share this base, so the two can be matched later. The
    // time is written without colons, which Windows does not allow in file names.
    const QString base =
        MakeValidFileName(QStringLiteral("%1 %2").arg(AConnection.ConfigurationItemName(),
            QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HHmmss"))));

    // The database as it is, when there is one; a server that cannot say
    // whether there is one gets nothing restored over it.
    const TTbConnection::TDatabasePresence presence = AConnection.FindDatabase();
    if (presence == TTbConnection::TDatabasePresence::Unknown)
        return failed(result, AConnection.LastConnectionError().trimmed());
    if (presence == TTbConnection::TDatabasePresence::Present) {
        if (!AConnection.CreateDatabaseAndConnect())
            return failed(result, AConnection.LastConnectionError());
        const QString file = freeName(folder, base, QStringLiteral(".sql"));
        const auto restorer = SampleDatabaseRestorer();
        if (!restorer)
            return failed(result,
                QStringLiteral(
                    "The sample database cannot be restored: no restorer is registered"));
        QStringList errors;
        bool kept = false;
        // The ignore count must be balanced. A std::exception from the backup is turned into an
        // error text below, so the decrement is still reached.
        AConnection.IncIgnoreSQLMonitor();
        try {
            kept = restorer->BackupDatabase(AConnection.Connection(), file, errors);
        } catch (const std::exception& e) {
            errors << QString::fromUtf8(e.what());
        }
        AConnection.DecIgnoreSQLMonitor();
        if (!kept)
            return failed(result,
                QStringLiteral("The sample shop was not restored: its backup failed. ")
                    + errors.join(QStringLiteral(" ")));
        result.BackupFile = file;
    }

    // Its pictures, moved aside whole (the restore empties the folder).
    QDir pictures(ProfileImageCacheFolder(AConnection.ConfigurationItemName()));
    // Done only after the database step, so a failed backup leaves the pictures where they are. If
    // the restore fails later, they stay in the target folder and PicturesFolder tells the caller
    // where.
    if (pictures.exists() && !pictures.isEmpty()) {
        const QString target = freeName(folder, base, QStringLiteral(" pictures"));
        if (!QDir().rename(pictures.path(), target))
            return failed(result,
                QStringLiteral("The sample shop was not restored: its pictures cannot be "
                               "moved to %1")
                    .arg(target));
        result.PicturesFolder = target;
    }

    if (AConnection.RestoreSampleShop(true) != TTbConnection::TSampleRestore::Restored) {
        const QString reason = AConnection.LastConnectionError().trimmed();
        return failed(result,
            reason.isEmpty() ? QStringLiteral("The sample database restore failed") : reason);
    }
    result.Restored = true;
    WriteLog(QStringLiteral("The sample shop was restored; the shop as it was is in %1")
                 .arg(result.BackupFile.isEmpty() ? folder : result.BackupFile),
        QStringLiteral("ResetSampleShop"));
    return result;
}

// The connection lives only for this call; the result holds plain values and stays valid after it
// is gone.
TSampleShopReset ResetSampleShopForCurrentProfile()
{
    std::unique_ptr<TTbConnection> connection =
        ConnectionController().CreateStoreDBConnection(ManagerSettings().CurrentConfigName());
    return ResetSampleShop(*connection);
}

}  // namespace tb
