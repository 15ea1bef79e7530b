#include "app/ShopCore.h"

#include "app/CartSettingsThread.h"
#include "app/StringConstants.h"
#include "app/SubCore.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "platform/mysql/MySqlResult.h"
#include "settings/ManagerSettings.h"

TOCCore::TOCCore() = default;

TOCCore::~TOCCore() = default;

bool TOCCore::Initialize()
{
    // These exist before the single-instance check, as the lookups may be
    // needed by anything that follows.
    FStringConstants = std::make_unique<TdmStringConstants>();
    TSubCore::CreateSubCore(this);
    return TTbCore::Initialize();
}

void TOCCore::BeforeReconnect()
{
    FCartVersionFromFiles.clear();
    TTbCore::BeforeReconnect();
}

void TOCCore::AfterReconnect()
{
    IMainConnection* connection = GetMainConnection();
    SubCore()->ExecuteOnReconnectActions(
        [this, connection](const QString& ASql) {
            std::unique_ptr<tb::TMySqlResult> result;
            RunRead([&] { result = connection->Query(ASql); });
            return result;
        },
        connection->StoreVersion());
    TTbCore::AfterReconnect();
    StartCartSettingsWorker();
}

void TOCCore::StartCartSettingsWorker()
{
    // The sample shop has no files to read.
    if (ManagerSettings().IsSandbox())
        return;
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
    if (AConnectionGeneration != ConnectionGeneration())
        return;  // read for a connection that is gone
    FCartVersionFromFiles = AVersion;
}

void TOCCore::Finallize()
{
    try {
        TSubCore::DestroySubCore();
        FStringConstants.reset();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TOCCore.Finallize()"));
    }
    TTbCore::Finallize();
}
