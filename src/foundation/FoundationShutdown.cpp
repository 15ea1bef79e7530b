/*
 * Asks Qt to run the clean-up when the application object goes; the once flag keeps it from being
 * queued once per caller.
 */
#include "foundation/FoundationShutdown.h"

#include "foundation/KqThread.h"
#include "foundation/Log.h"

#include <QtCore/QCoreApplication>

#include <mutex>

namespace tb {

namespace {

void RunFoundationShutdown()
{
    ShutdownThreads();
    EndUnownedLogs();
}

}  // namespace

void EnsureFoundationShutdown()
{
    static std::once_flag once;
    std::call_once(once, [] { qAddPostRoutine(RunFoundationShutdown); });
}

}  // namespace tb
