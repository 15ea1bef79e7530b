#pragma once
// The one lock of the SQL capture: the queue of captured statements and the
// batch table, the last-statement list and the registry of store connections
// are all touched under it, by the main thread and by the worker threads
// whose statements are captured. Recursive, because a statement run while
// it is held passes the monitor again on the same thread.

#include <QtCore/QRecursiveMutex>

namespace tb {

QRecursiveMutex& SqlCaptureLock();

}  // namespace tb
