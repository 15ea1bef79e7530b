#pragma once
// The user-access service that windows and commands ask whether the signed-in
// user holds a right (numbers 0 to 255 of the rights list). The users and
// rights subsystem registers the real service at start; until it does, the
// program registers one that allows everything. Without any service every
// right is refused, so a forgotten registration never opens a command.
//
// Any thread may read or set the service; the services themselves answer on
// the main thread.

#include "foundation/Exception.h"

#include <memory>

namespace tb {

// Raised where an operation needs a right the signed-in user lacks
// (CheckAccessGranted, a post, a window refused); callers let it end the
// operation. Its message: "Insufficient access rights to perform requested
// operation" and a line break.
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
// Registers the service that grants every right, unless one is registered.
void RegisterAllowAllUserAccess();

}  // namespace tb
