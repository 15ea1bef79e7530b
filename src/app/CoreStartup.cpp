#include "app/CoreStartup.h"

#include "app/AppSettings.h"
#include "app/Constants.h"
#include "db/ConnectionController.h"
#include "db/LocalCopyHooks.h"
#include "db/SettingsBridgeProfiles.h"
#include "foundation/DataFolder.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "platform/localserver/LocalServer.h"
#include "settings/ManagerSettings.h"

namespace tb {

TProcessServices::TProcessServices()
{
    RegisterAppManagerSettings();
    TConstantsBase::Register([] { return std::make_unique<TConstants>(); });
    RegisterSettingsBridgeProfiles();
}

TProcessServices::~TProcessServices()
{
    FreeNow();
}

void TProcessServices::FreeNow()
{
    // Each one may still use those after it.
    FreeConnectionController();
    FreeLogs();
    ClearServiceGlobals();
    FreeManagerSettings();
    FreeConstants();
}

TLocalServerSlot::TLocalServerSlot() = default;

TLocalServerSlot::~TLocalServerSlot()
{
    Release();
}

void TLocalServerSlot::Prepare(const QString& AMethod)
{
    if (FServer)
        return;
    TLocalServerOptions options;
    options.baseFolder = GetUserDataDir(true);
    FServer = std::make_unique<TLocalServer>(options);
    FHook = std::make_unique<TLocalServerHook>(*FServer);
    RegisterLocalCopyHooks(FHook.get());
    QString state = QStringLiteral("ready");
    try {
        switch (FServer->checkDataFolder()) {
        case TLocalServer::TDataState::Missing:
            state = QStringLiteral("not made yet");
            break;
        case TLocalServer::TDataState::OtherVersion:
            state = QStringLiteral("made by another server version");
            break;
        case TLocalServer::TDataState::Ready:
            break;
        }
    } catch (const TLocalServerError& E) {
        // Profiles on other servers still work; the local ones say why not
        // when they connect.
        state = E.message();
    }
    WriteLog(QStringLiteral("Local server folder %1: %2").arg(FServer->folder(), state), AMethod);
}

void TLocalServerSlot::Release(const QString& AMethod)
{
    if (!FServer)
        return;
    RegisterLocalCopyHooks(nullptr);
    FHook.reset();
    try {
        FServer->stop();
    } catch (const std::exception& E) {
        LogException(E, AMethod);
    }
    FServer.reset();
}

}  // namespace tb
