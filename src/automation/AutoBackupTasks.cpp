#include "automation/AutoBackupTasks.h"

#include "app/DataRelatedMethods.h"
#include "automation/AutoBackupData.h"
#include "automation/CustomBackupRestorer.h"
#include "automation/OCBackupRestorer.h"
#include "db/TbConnection.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>

namespace tb {

namespace {

TBackupRestorerClass& restorerClassSlot()
{
    static TBackupRestorerClass restorerClass;
    return restorerClass;
}

TBackupConfigurationEditor& configurationEditorSlot()
{
    static TBackupConfigurationEditor editor;
    return editor;
}

std::unique_ptr<TCustomBackupRestorer> makeAutoBackupEngine(TTbConnection*& AConnection)
{
    const TBackupRestorerClass restorerClass = BackupRestorerClass();
    if (!restorerClass)
        throw Exception(
            QStringLiteral("Need initialize BackupRestorerClass: TBackupRestorerClass"));
    AConnection = AutoBackupMainConnection();
    if (!AConnection)
        throw Exception(QStringLiteral("No store connection"));
    return restorerClass(*AConnection);
}

}  // namespace

void SetBackupRestorerClass(TBackupRestorerClass AClass)
{
    restorerClassSlot() = std::move(AClass);
}

TBackupRestorerClass BackupRestorerClass()
{
    return restorerClassSlot();
}

void RegisterShopBackupRestorerClass()
{
    SetBackupRestorerClass(
        [](TTbConnection& AConnection) -> std::unique_ptr<TCustomBackupRestorer> {
            return std::make_unique<TOCBackupRestorer>(AConnection);
        });
}

void SetBackupConfigurationEditor(TBackupConfigurationEditor AEditor)
{
    configurationEditorSlot() = std::move(AEditor);
}

TTbConnection* AutoBackupMainConnection()
{
    const auto data = std::dynamic_pointer_cast<TDataRelatedMethodsContainer>(DataRelatedMethods());
    return data ? data->MainConnection() : nullptr;
}

const TConfigItem* AutoBackupRunProfile()
{
    const TTbConnection* main = AutoBackupMainConnection();
    if (main && main->ConfigItem())
        return main->ConfigItem();
    return ManagerSettings().CurrentConfigItem();
}

bool ExecuteAutoBackupTask(TOperationType AOperation, const QString& AConfigName, QString& ALog)
{
    // The host checked the add-on right only; a backup or a script run over
    // the shop needs the user's right to that too.
    if (!AccessGranted(AOperation == otBackup ? kBackupRight : kRestoreRight)) {
        ALog = QStringLiteral("Access denied");
        AutoBackupData().PostOperationData(AConfigName, QString(), false, AOperation, ALog);
        return false;
    }
    TTbConnection* connection = nullptr;
    const std::unique_ptr<TCustomBackupRestorer> engine = makeAutoBackupEngine(connection);
    bool ok = false;
    try {
        ok = StartAutomatedOperation(AConfigName, ALog, AOperation, *engine,
            connection->IsBridgeEnabled() || connection->IsCloudEnabled());
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TBackupRestoreScheduler.ExecuteTask"));
        engine->AddErrorMsg(ExceptionText(E));
        ALog = engine->ErrorList().join(QLatin1Char('\n'));
        ok = false;
    }
    // A failing run is recorded too, with whatever log it produced.
    AutoBackupData().PostOperationData(
        AConfigName, engine->LastOperationFileName(), ok, AOperation, ALog);
    return ok;
}

bool ConfigureAutoBackupTask(TOperationType AOperation, QString& AConfigName)
{
    TTbConnection* connection = nullptr;
    const std::unique_ptr<TCustomBackupRestorer> engine = makeAutoBackupEngine(connection);
    const TBackupConfigurationEditor editor = configurationEditorSlot();
    if (!editor)
        throw Exception(QStringLiteral("The backup wizard is not available here"));
    return editor(AConfigName, *engine, AOperation);
}

QString TMultipleBackupResult::Text() const
{
    const QString separator = QStringLiteral("//") + QString(75, QLatin1Char('-'));
    QStringList lines;
    lines << QStringLiteral("Multiple backup details:") << separator << ResStrList << separator
          << QStringLiteral("- %1 success").arg(CountSuccessBackupDB)
          << QStringLiteral("- %1 failed").arg(CountFailedBackupDB);
    return lines.join(QLatin1Char('\n'));
}

TMultipleBackupResult BackupMultipleStores(
    const QStringList& AProfiles, const QString& AFolder, const QDate& ADay)
{
    TMultipleBackupResult result;
    if (AProfiles.isEmpty()) {
        result.ResStrList << QStringLiteral("Nothing to backup.");
        return result;
    }
    for (const QString& profile : AProfiles) {
        if (!ManagerSettings().ConfigNameExists(profile)) {
            result.ResStrList << QStringLiteral("%1 - error: %2")
                                     .arg(profile, QStringLiteral("the profile does not exist"));
            ++result.CountFailedBackupDB;
            continue;
        }
        // A second run of the day keeps the first one's file.
        QString file = QDir(AFolder).filePath(DefaultBackupFileName(profile, ADay));
        for (int n = 2; QFileInfo::exists(file); ++n) {
            const QFileInfo first(QDir(AFolder).filePath(DefaultBackupFileName(profile, ADay)));
            file = first.dir().filePath(QStringLiteral("%1_%2.%3")
                                            .arg(first.completeBaseName())
                                            .arg(n)
                                            .arg(first.suffix()));
        }
        try {
            TTbConnection connection;
            connection.ReinitFromConfigItem(profile);
            if (connection.DatabaseName().trimmed().isEmpty())
                throw Exception(QStringLiteral("No database is selected"));
            connection.Connect();
            const TBackupRestorerClass restorerClass = BackupRestorerClass();
            if (!restorerClass)
                throw Exception(
                    QStringLiteral("Need initialize BackupRestorerClass: TBackupRestorerClass"));
            const std::unique_ptr<TCustomBackupRestorer> engine = restorerClass(connection);
            const QStringList tables = DatabaseTableNames(*engine);
            engine->BackupSettings().BackupAllTables = false;
            engine->SetBackupTableList(&tables);
            if (engine->CreateBackup(file)) {
                result.ResStrList
                    << QStringLiteral("%1 - successfully stored in \"%2\" ").arg(profile, file);
                result.Files << file;
                ++result.CountSuccessBackupDB;
            } else {
                const QString why = engine->IsErrorLogEmpty()
                    ? QStringLiteral("\"Cannot backup database\"")
                    : engine->ErrorList().join(QLatin1Char(' '));
                result.ResStrList << QStringLiteral("%1 - error: %2").arg(profile, why);
                ++result.CountFailedBackupDB;
            }
        } catch (const std::exception& E) {
            QString why = ExceptionText(E);
            why.replace(QLatin1Char('\r'), QLatin1Char(' '))
                .replace(QLatin1Char('\n'), QLatin1Char(' '));
            result.ResStrList << QStringLiteral("%1 - error: %2").arg(profile, why);
            ++result.CountFailedBackupDB;
        }
    }
    return result;
}

}  // namespace tb
