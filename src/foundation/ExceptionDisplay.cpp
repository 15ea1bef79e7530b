/*
 * Holds the hook in a function-local static, built on first use, so it can be set at any point of
 * start-up; setting an empty one brings back the qCritical output.
 */
#include "foundation/ExceptionDisplay.h"

#include "foundation/Exception.h"

#include <QtCore/QDebug>

namespace tb {

namespace {
TExceptionDisplayHook& hook()
{
    static TExceptionDisplayHook instance;
    return instance;
}
}  // namespace

void SetExceptionDisplayHook(TExceptionDisplayHook h)
{
    hook() = std::move(h);
}

void ShowExceptionMessage(const std::exception& e)
{
    if (hook()) {
        hook()(e);
        return;
    }
    qCritical().noquote() << ExceptionText(e);
}

}  // namespace tb
