/*
 * Connects callers to a connection wizard and a connection checker that are registered at run time
 * as runners, and carries a wizard's result into the settings. The quick path builds a request
 * from the current profile, runs the wizard and applies the result, which may fetch the store's
 * bridge data before the profile becomes the current one.
 */
#include "model/ConnectionWizardHook.h"

#include "db/BridgeController.h"
#include "db/ConnectionController.h"
#include "db/LocalCopyHooks.h"
#include "db/TbConnection.h"
#include "foundation/Log.h"
#include "settings/FileTransferService.h"
#include "settings/ManagerSettings.h"

namespace tb {

namespace {

TConnectionWizardRunner& WizardRunner()
{
    // A local static is constructed at the first call, so a runner can be registered during static
    // initialization, whatever the order of the source files.
    static TConnectionWizardRunner runner;
    return runner;
}

TConnectionCheckerRunner& CheckerRunner()
{
    static TConnectionCheckerRunner runner;
    return runner;
}

}  // namespace

void SetConnectionWizardRunner(TConnectionWizardRunner ARunner)
{
    WizardRunner() = std::move(ARunner);
}

bool ConnectionWizardAvailable()
{
    return bool(WizardRunner());
}

TConnectionWizardResult RunConnectionWizardHook(const TConnectionWizardRequest& ARequest)
{
    // A copy: the wizard may register another runner while it runs.
    const TConnectionWizardRunner runner = WizardRunner();
    if (!runner) {
        WriteLog(QStringLiteral("No connection wizard is available"),
            QStringLiteral("RunConnectionWizardHook"));
        return {};
    }
    return runner(ARequest);
}

void SetConnectionCheckerRunner(TConnectionCheckerRunner ARunner)
{
    CheckerRunner() = std::move(ARunner);
}

bool ConnectionCheckerAvailable()
{
    return bool(CheckerRunner());
}

bool RunConnectionCheckerHook(const QString& AConfigName)
{
    // Copied for the same reason as the wizard's runner: replacing it during the call must not
    // destroy the function being run.
    const TConnectionCheckerRunner runner = CheckerRunner();
    if (!runner) {
        WriteLog(QStringLiteral("No connection checker is available"),
            QStringLiteral("RunConnectionCheckerHook"));
        // The same answer as a check that returned false; ConnectionCheckerAvailable tells the two
        // apart.
        return false;
    }
    return runner(AConfigName);
}

bool ApplyConnectionWizardResult(const TConnectionWizardResult& AResult, QString& AError)
{
    AError.clear();
    // False with an empty AError: nothing was applied and the settings stay as they were.
    if (!AResult.Finished)
        return false;
    TCustomManagerSettings& settings = ManagerSettings();
    const TConfigItem* profile = settings.GetConfigItemByName(AResult.ConfigName);
    // Stays true when there is nothing to fetch, as for a profile that is neither bridge nor
    // cloud, or when RetrieveData is off.
    bool done = true;
    if (profile && (profile->IsBridge() || profile->IsCloud()) && AResult.RetrieveData) {
        // A connection of its own: the main one still runs on the old profile.
        std::unique_ptr<TTbConnection> connection =
            ConnectionController().CreateStoreDBConnection(AResult.ConfigName);
        if (TBridgeController* bridge = BridgeControllerOf(*connection)) {
            done = bridge->GetBridgeData(true, true);
            if (!done)
                AError = bridge->LastResultStr();
        }
    }
    // Reached after a failed retrieval too: the profile still becomes current and is saved, so a
    // false result then speaks of the data, not of the settings. A name without a profile leaves
    // the current one in place.
    if (profile)
        settings.SetCurrentConfigName(AResult.ConfigName);
    settings.SaveToRegistry();
    return done;
}

namespace {

// The folder the shop's file transfers check to know a shop's root.
QStringList FTPDirectoriesForTest()
{
    QStringList folders;
    // Without registered file-transfer operations, or with an empty folder name, the list stays
    // empty.
    if (IShopFileTransferOps* ops = ShopFileTransferOps()) {
        const QString folder = ops->GetFTPDirectoryForTest();
        if (!folder.isEmpty())
            folders << folder;
    }
    return folders;
}

}  // namespace

TConnectionWizardRequest ConnectionWizardRequestOf(TConnectionWizardMode AMode)
{
    TConnectionWizardRequest request;
    request.Mode = AMode;
    request.EditedConfigName = ManagerSettings().CurrentConfigName();
    request.ForceRetrieveBridgeData = true;
    request.FTPDirectoriesForTest = FTPDirectoriesForTest();
    return request;
}

bool RunQuickConnectionWizard()
{
    const TConnectionWizardResult result =
        RunConnectionWizardHook(ConnectionWizardRequestOf(TConnectionWizardMode::Quick));
    // An unfinished wizard ends here without a log line; only a failed retrieval is logged below.
    if (!result.Finished)
        return false;
    QString error;
    const bool done = ApplyConnectionWizardResult(result, error);
    if (!done)
        WriteLog(QStringLiteral("Retrieving the store data failed: ") + error,
            QStringLiteral("RunQuickConnectionWizard"));
    return done;
}

}  // namespace tb
