/*
 * Holds the program-wide local server pointer and the sync-controller factory that the store
 * connection asks for, and makes the optional sessions of ITbLocalServer throw unless a server
 * overrides them.
 */
#include "db/TbConnectionHooks.h"

#include "foundation/Exception.h"

namespace tb {

namespace {

ITbLocalServer* localServer = nullptr;

TSyncControllerFactory& factory()
{
    // Built on the first call, so a registration made during another file's static initialisation
    // still finds a constructed object.
    static TSyncControllerFactory f;
    return f;
}

}  // namespace

TMySqlConnectOptions ITbLocalServer::RestrictedSessionOptions(const QString&, const QString&)
{
    throw EProgrammingError(QStringLiteral("This local server has no restricted accounts"));
}

TMySqlConnectOptions ITbLocalServer::OwnerSessionOptions()
{
    throw EProgrammingError(QStringLiteral("This local server serves profiles only"));
}

void SetLocalServer(ITbLocalServer* AServer)
{
    localServer = AServer;
}

ITbLocalServer* LocalServer()
{
    return localServer;
}

TMySqlConnectOptions LocalServerOwnerOptions()
{
    // The default of OwnerSessionOptions throws as well, so a caller gets EProgrammingError both
    // without a server and with one that serves profiles only.
    if (!localServer)
        throw EProgrammingError(QStringLiteral("The local server is not available"));
    return localServer->OwnerSessionOptions();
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
