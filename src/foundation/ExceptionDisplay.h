#pragma once
// Showing an exception to the user. Foundation code has no windows: the
// application installs the hook that shows the message; without one the
// message goes to the error output. Call from the main thread.

#include <exception>
#include <functional>

namespace tb {

using TExceptionDisplayHook = std::function<void(const std::exception&)>;

void SetExceptionDisplayHook(TExceptionDisplayHook hook);
void ShowExceptionMessage(const std::exception& e);

}  // namespace tb
