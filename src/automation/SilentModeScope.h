#pragma once
// The application's silent mode on for the life of the object (when the
// program registered its common methods). Main thread.

#include "foundation/ServiceInterfaces.h"

#include <memory>

namespace tb {

class TSilentModeScope {
public:
    TSilentModeScope() : FUtils(CommonUtilsMethods())
    {
        if (FUtils)
            FUtils->EnableSilentMode();
    }
    ~TSilentModeScope()
    {
        if (FUtils)
            FUtils->DisableSilentMode();
    }
    TSilentModeScope(const TSilentModeScope&) = delete;
    TSilentModeScope& operator=(const TSilentModeScope&) = delete;

private:
    std::shared_ptr<ICommonUtilsMethodsContainer> FUtils;
};

}  // namespace tb
