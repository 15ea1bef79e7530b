/*
 * Creates the shared recursive mutex on the first call, thread-safely.
 */
#include "db/SqlCaptureLock.h"

namespace tb {

QRecursiveMutex& SqlCaptureLock()
{
    static QRecursiveMutex lock;
    return lock;
}

}  // namespace tb
