#include "db/TbConnectionHooks.h"

namespace tb {

namespace {

ITbLocalServer* localServer = nullptr;

TSyncControllerFactory& factory()
{
    static TSyncControllerFactory f;
    return f;
}

}  // namespace

void SetLocalServer(ITbLocalServer* AServer)
{
    localServer = AServer;
}

ITbLocalServer* LocalServer()
{
    return localServer;
}

void SetSyncControllerFactory(TSyncControllerFactory AFactory)
{
    factory() = std::move(AFactory);
}

const TSyncControllerFactory& SyncControllerFactory()
{
    return factory();
}

}  // namespace tb
