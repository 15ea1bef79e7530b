#pragma once
// A user-access service that grants every right, for tests of windows and
// commands that are not about rights (header only). The program itself has
// no such service: its rights come from the shop's users.

#include "foundation/UserAccess.h"

#include <memory>

namespace tb::test {

class AllowAllUserAccess final : public IUserAccessService {
public:
    bool AccessGranted(int ARight) override { return ARight >= 0 && ARight <= 255; }
    bool LoggedIn() override { return false; }
};

// Grants every right but the one a test takes away (Denied), for tests of
// what a window does without one right.
class DenyOneUserAccess final : public IUserAccessService {
public:
    bool AccessGranted(int ARight) override { return ARight != Denied; }
    bool LoggedIn() override { return true; }
    int Denied = -1;
};

// Registers it unless a service is registered.
inline void RegisterAllowAllUserAccess()
{
    if (!UserAccessService())
        SetUserAccessService(std::make_shared<AllowAllUserAccess>());
}

}  // namespace tb::test
