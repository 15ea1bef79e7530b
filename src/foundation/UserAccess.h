#pragma once
// The user-access service that windows and commands ask whether the signed-in
// user holds a right (numbers 0 to 255 of the rights list). The users and
// rights subsystem registers its manager as the service at start (the shop's
// users, or the built-in administrator of a shop without them). Without any
// service every right is refused, so a forgotten registration never opens a
// command.
//
// Any thread may read or set the service; the services themselves answer on
// the main thread.

#include "foundation/Exception.h"

#include <memory>

namespace tb {

// An operation stopped for want of a right: "Insufficient access rights to
// perform requested operation" (the shared constant cvAccessDeniedStr).
class EUserAccessDenied : public Exception {
public:
    EUserAccessDenied();
};

class IUserAccessService {
public:
    virtual ~IUserAccessService() = default;
    // True for an administrator or when the user holds the right; false for a
    // number outside 0 to 255.
    virtual bool AccessGranted(int ARight) = 0;
    // Whether a user has signed in (the start page opens only then).
    virtual bool LoggedIn() = 0;
};

void SetUserAccessService(std::shared_ptr<IUserAccessService> AService);
std::shared_ptr<IUserAccessService> UserAccessService();
// The service's answer; false while none is registered, and for a failing one.
bool AccessGranted(int ARight);
// Throws EUserAccessDenied when AccessGranted(ARight) is false.
void CheckAccessGranted(int ARight);

}  // namespace tb
