/*
 * Extends the base core's life cycle with the shop's objects: each override does its own step and
 * calls the base version before or after it. The objects are made before the base start-up and
 * filled again after each reconnect. A worker then reads the shop's version from its files, and
 * the result comes back with the number of the connection it was read for.
 */
#include "app/ShopCore.h"

#include "app/CartSettingsThread.h"
#include "app/StringConstants.h"
#include "app/SubCore.h"
#include "app/TbMainConnection.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "model/OCConnectionInfo.h"
#include "platform/mysql/MySqlResult.h"
#include "settings/ManagerSettings.h"

namespace tb {

TOCCore::TOCCore() = default;

TOCCore::~TOCCore()
{
    // The shop objects read through the main connection: they go first.
    TSubCore::DestroySubCore();
    FConnectionInfo.reset();
}

void TOCCore::CreateShopObjects()
{
    // Each object is made only if missing, because this runs at start-up and again after every
    // reconnect. The string constants come first, since the connection information takes its
    // captions from them.
    if (!FStringConstants)
        FStringConstants = std::make_unique<TdmStringConstants>();
    if (!FConnectionInfo) {
        FConnectionInfo = std::make_unique<tb::TOCConnectionInfo>();
        FConnectionInfo->SetFieldCaptions(FStringConstants->csFieldsCaptions());
        tb::SetGlobalConnectionInfo(FConnectionInfo.get());
    }
    if (!SubCore())
        TSubCore::CreateSubCore(this);
}

bool TOCCore::Initialize()
{
    // These exist before the single-instance check, as the lookups may be
    // needed by anything that follows.
    CreateShopObjects();
    return TTbCore::Initialize();
}

std::unique_ptr<IMainConnection> TOCCore::CreateMainConnection()
{
    return std::make_unique<TTbMainConnection>();
}

void TOCCore::BeforeReconnect()
{
    // Cleared before the base step, so the version of the previous shop is not shown for the next
    // one.
    FCartVersionFromFiles.clear();
    if (FConnectionInfo)
        FConnectionInfo->SetCartVersionFromXml(QString());
    TTbCore::BeforeReconnect();
}

void TOCCore::AfterReconnect()
{
    IMainConnection* connection = GetMainConnection();
    CreateShopObjects();
    // Must precede the sub-core's actions, which are given the store version held by this object.
    FConnectionInfo->Initialize(connection->StoreConnection());
    SubCore()->ExecuteOnReconnectActions(
        [this, connection](const QString& ASql) {
            std::unique_ptr<tb::TMySqlResult> result;
            // The query runs inside RunRead, which covers a lost connection, and leaves its result
            // in the captured pointer.
            RunRead([&] { result = connection->Query(ASql); });
            return result;
        },
        FConnectionInfo->StoreVersion());
    TTbCore::AfterReconnect();
    StartCartSettingsWorker();
}

void TOCCore::StartCartSettingsWorker()
{
    // The sample shop has no files to read.
    if (ManagerSettings().IsSandbox())
        return;
    // Without a downloader the version stays empty; this is logged and is not an error.
    if (!FCartFileDownloader) {
        WriteLog(
            QStringLiteral("The shop's version file is not read: no file transfer in this build"),
            QStringLiteral("TCartSettingsThread.Execute()"));
        return;
    }
    StartCartSettingsThread(ManagerSettings().GetSettings(QStringLiteral("FTPStoreDir")),
        ConnectionGeneration(), FCartFileDownloader, this,
        [this](int AGeneration, const QString& AVersion) {
            DeliverCartVersion(AGeneration, AVersion);
        });
}

void TOCCore::DeliverCartVersion(int AConnectionGeneration, const QString& AVersion)
{
    // A result for generation 3 that arrives when the current one is 4 is dropped.
    if (AConnectionGeneration != ConnectionGeneration())
        return;  // read for a connection that is gone
    FCartVersionFromFiles = AVersion;
    if (FConnectionInfo)
        FConnectionInfo->SetCartVersionFromXml(AVersion);
}

void TOCCore::Finallize()
{
    // A failure in the shop's clean-up is logged, so that the base clean-up below still runs.
    try {
        TSubCore::DestroySubCore();
        FConnectionInfo.reset();
        FStringConstants.reset();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TOCCore.Finallize()"));
    }
    TTbCore::Finallize();
}

}  // namespace tb
