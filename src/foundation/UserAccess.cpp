/*
 * Keeps one process-wide service behind a mutex and turns its answer into a plain yes or no, or
 * into an exception. The throwing check goes through the Boolean one, so both refuse in the same
 * cases.
 */
#include "foundation/UserAccess.h"

#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/SharedTexts.h"

#include <mutex>

namespace tb {

namespace {

std::mutex gLock;
std::shared_ptr<IUserAccessService> gService;

}  // namespace

EUserAccessDenied::EUserAccessDenied()
    : Exception(SharedCV(QStringLiteral("cvAccessDeniedStr"),
        QStringLiteral("Insufficient access rights to perform requested operation\n")))
{
}

void SetUserAccessService(std::shared_ptr<IUserAccessService> AService)
{
    std::lock_guard lock(gLock);
    gService = std::move(AService);
}

std::shared_ptr<IUserAccessService> UserAccessService()
{
    std::lock_guard lock(gLock);
    return gService;
}

bool AccessGranted(int ARight)
{
    // Taking a shared copy first keeps the service alive if another thread replaces it during the
    // call. The lock is already released by then, so a service that calls back into these
    // functions does not deadlock.
    const std::shared_ptr<IUserAccessService> service = UserAccessService();
    if (!service || ARight < 0 || ARight > 255)
        return false;
    try {
        return service->AccessGranted(ARight);
    } catch (const std::exception& E) {
        WriteLog(ExceptionText(E), QStringLiteral("uUserAccess.AccessGranted()"));
        return false;
    }
}

void CheckAccessGranted(int ARight)
{
    if (!AccessGranted(ARight))
        throw EUserAccessDenied();
}

}  // namespace tb
