/*
 * Holds the start and end sequence shared by the program's runs. TProcessServices keeps the
 * process-wide services in one owned struct whose member order fixes how they are built and torn
 * down, and a global pointer lets EndNow() reach the live instance. Two registries collect work
 * for later: plain start-up steps, and named steps for when the main window exists.
 * TLocalServerSlot makes the local server, plugs its hook into the store connection and undoes
 * both in the opposite order.
 */
#include "app/CoreStartup.h"

#include "app/AppSettings.h"
#include "app/Constants.h"
#include "db/ConnectionController.h"
#include "db/LocalCopyHooks.h"
#include "db/SettingsBridgeProfiles.h"
#include "foundation/DataFolder.h"
#include "foundation/KqAssert.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "platform/localserver/LocalServer.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QList>

namespace tb {

// Declared in the order they are made: each one may still use those before
// it while it ends.
struct TProcessServices::TOwned {
    // Members are built in declaration order, so AMakeContainers runs when the constants and
    // settings slots exist but before the logs and the connection controller. The containers are
    // registered in the body, once all members are there.
    explicit TOwned(const std::function<TServiceContainers()>& AMakeContainers)
        : containers(AMakeContainers ? AMakeContainers() : TServiceContainers{})
    {
        SetServiceContainers(containers);
    }

    TConstantsSlot constants{std::make_unique<TConstants>()};
    TManagerSettingsSlot settings{AppManagerSettingsFactory()};
    TServiceContainers containers;
    TProcessLogs logs;
    TConnectionController connectionController;
};

namespace {

// The one alive now, for EndNow(); main thread.
TProcessServices* gProcessServices = nullptr;

QList<std::function<void()>>& StartupSteps()
{
    static QList<std::function<void()>> steps;
    return steps;
}

QList<std::pair<QString, TMainWindowStartupStep>>& MainWindowStartupSteps()
{
    static QList<std::pair<QString, TMainWindowStartupStep>> steps;
    return steps;
}

}  // namespace

void AddStartupStep(std::function<void()> AStep)
{
    if (AStep)
        StartupSteps().append(std::move(AStep));
}

void RunStartupSteps()
{
    // The list itself is walked, not a copy, so a step must not call AddStartupStep. The steps
    // stay registered, and a second call would run them again.
    for (const auto& step : StartupSteps()) {
        try {
            step();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("RunStartupSteps"));
        }
    }
}

void AddMainWindowStartupStep(const QString& AName, TMainWindowStartupStep AStep)
{
    auto& steps = MainWindowStartupSteps();
    // Removing first also moves a step registered again to the end: A, B, then A again runs as B,
    // A.
    steps.removeIf([&](const auto& AEntry) { return AEntry.first == AName; });
    if (AStep)
        steps.append({AName, std::move(AStep)});
}

void RunMainWindowStartupSteps(bool AAutomatedTask)
{
    // A step may register others: the list is copied first.
    const auto steps = MainWindowStartupSteps();
    for (const auto& [name, step] : steps) {
        try {
            step(AAutomatedTask);
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("RunMainWindowStartupSteps(") + name + u')');
        }
    }
}

TProcessServices::TProcessServices(const std::function<TServiceContainers()>& AMakeContainers)
{
    KqAssert(!gProcessServices, QStringLiteral("The process services are made already"));
    // Has to precede TOwned, whose settings slot makes the settings object that uses these
    // profiles.
    RegisterSettingsBridgeProfiles();
    FOwned = std::make_unique<TOwned>(AMakeContainers);
    gProcessServices = this;
}

TProcessServices::~TProcessServices()
{
    End();
}

void TProcessServices::End()
{
    // The global pointer is cleared after the services have ended. A second call, such as the
    // destructor's after EndNow(), finds nothing left to end.
    FOwned.reset();
    if (gProcessServices == this)
        gProcessServices = nullptr;
}

void TProcessServices::EndNow()
{
    if (gProcessServices)
        gProcessServices->End();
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
    // The registration takes a raw pointer while this slot keeps ownership, so Release() must
    // withdraw it before FHook goes.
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
    // The order matters: unplug first so that the store connection no longer reaches the hook,
    // then drop the hook, which was made on the server, and then the server.
    RegisterLocalCopyHooks(nullptr);
    FHook.reset();
    // Release() also runs from the destructor, so a failed stop is logged instead of thrown, and
    // the server object is still freed.
    try {
        FServer->stop();
    } catch (const std::exception& E) {
        LogException(E, AMethod);
    }
    FServer.reset();
}

}  // namespace tb
