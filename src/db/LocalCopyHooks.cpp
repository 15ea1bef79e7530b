#include "db/LocalCopyHooks.h"

#include "db/CapturedStatements.h"
#include "db/SettingsBridgeProfiles.h"
#include "db/TbConnection.h"
#include "platform/localserver/LocalServer.h"
#include "settings/ConfigItem.h"

#include "foundation/Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutexLocker>
#include <QtCore/QThread>

namespace tb {

TMySqlConnectOptions TLocalServerHook::LocalServerOptions(const TConfigItem&)
{
    QMutexLocker lock(&FStartLock);
    StartIfNeeded();
    return FServer.connectOptions();
}

TMySqlConnectOptions TLocalServerHook::OwnerSessionOptions()
{
    QMutexLocker lock(&FStartLock);
    StartIfNeeded();
    return FServer.connectOptions();
}

TMySqlConnectOptions TLocalServerHook::RestrictedSessionOptions(
    const QString& AUser, const QString& APassword)
{
    QMutexLocker lock(&FStartLock);
    StartIfNeeded();
    const QString account = AUser + QChar(0) + APassword;
    if (FRestrictedAccount != account) {
        FServer.ensureRestrictedAccount(AUser, APassword);
        FRestrictedAccount = account;
    }
    return FServer.restrictedAccountOptions(AUser, APassword);
}

void TLocalServerHook::StartIfNeeded()
{
    if (FServer.isRunning())
        return;
    // The server ends with the thread that started it (so that it never
    // outlives the program): only the main thread, which lives as long as
    // the program, may start it.
    const QCoreApplication* app = QCoreApplication::instance();
    if (app && QThread::currentThread() != app->thread())
        throw TLocalServerError(QStringLiteral("The local server is not running"));
    try {
        FServer.start();
    } catch (const TLocalServerError&) {
        // A server left by a run that was killed goes down by itself; one
        // taken over in that moment stops under our hands. Then it is
        // started afresh, once.
        if (FServer.isRunning())
            throw;
        FServer.start();
    }
    WriteLog(QStringLiteral("Local server started: ") + FServer.folder(),
        QStringLiteral("TLocalServer.Start"));
}

TMySqlConnectOptions TLocalServerHook::RunningServerOptions(const QString& ADatabase) const
{
    return FServer.connectOptions(ADatabase);
}

namespace {

void InitializeClient(TBridgeController& AController, const TConfigItem& AProfile)
{
    const THTTPClientSettings http = TSettingsBridgeProfiles::ProfileOf(AProfile).HTTPSettings;
    if (AProfile.IsCloud())
        AController.InitializeClient(AProfile.CloudSettings(), http);
    else
        AController.InitializeClient(AProfile.BridgeSettings(), http);
}

}  // namespace

TBridgeSyncController::TBridgeSyncController(
    TTbConnection& AConnection, const TConfigItem& AProfile, TLocalServerHook& AServer)
    : FConnection(AConnection), FServer(AServer), FDatabase(AProfile.Database()),
      FController(std::make_unique<TBridgeController>(static_cast<IBridgeControllerHost&>(*this)))
{
    InitializeClient(*FController, AProfile);
}

// The controller writes what is still queued when it goes.
TBridgeSyncController::~TBridgeSyncController() = default;

void TBridgeSyncController::AddSQL(const QString& ASQL)
{
    FController->AddSQL(ASQL);
}

void TBridgeSyncController::AddStatementSQL(const QString& ASQL, quint64 AStatement)
{
    FController->Store().Capture(CapturedStatementList(ASQL), AStatement);
}

void TBridgeSyncController::StatementDone(
    quint64 AStatement, const TMySqlStatementOutcome& AOutcome)
{
    // A statement that may have run (outcome unknown) is kept: the shop
    // must not miss a change the copy may hold.
    if (AOutcome.failed())
        FController->Store().Withdraw(AStatement, AOutcome.completedStatements);
    else
        FController->Store().Keep(AStatement);
}

void TBridgeSyncController::BatchDataContinue()
{
    FController->BatchDataContinue();
}

void TBridgeSyncController::WriteBatchDataToDB()
{
    FController->WriteBatchDataToDB();
}

void TBridgeSyncController::BatchDataSuspend()
{
    FController->BatchDataSuspend();
}

void TBridgeSyncController::UpdateSettingsFromConfig(const TConfigItem& AProfile)
{
    InitializeClient(*FController, AProfile);
}

TMySqlConnectOptions TBridgeSyncController::LocalCopyOptions()
{
    return FServer.RunningServerOptions(FDatabase);
}

TConfigItem* TBridgeSyncController::Profile()
{
    return FConnection.ConfigItem();
}

void RegisterLocalCopyHooks(TLocalServerHook* AServer)
{
    SetLocalServer(AServer);
    if (!AServer) {
        SetSyncControllerFactory({});
        return;
    }
    SetSyncControllerFactory(
        [AServer](TTbConnection& AConnection,
            const TConfigItem& AProfile) -> std::unique_ptr<ITbSyncController> {
            return std::make_unique<TBridgeSyncController>(AConnection, AProfile, *AServer);
        });
}

TBridgeController* BridgeControllerOf(const TTbConnection& AConnection)
{
    auto* sync = dynamic_cast<TBridgeSyncController*>(AConnection.BridgeController());
    return sync ? &sync->Controller() : nullptr;
}

}  // namespace tb
