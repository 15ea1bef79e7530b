#pragma once
// A process mutex with a time-out. Like the system mutex it stands in for,
// the owning thread may take it again (it counts), and only that thread may
// release it. Any thread may use it.

#include "foundation/KqObject.h"

#include <QtCore/QString>

#include <mutex>

namespace tb {

class TMutex : public TKqObject {
public:
    // The name is kept for the callers that give one; the mutex is local to
    // this process (cross-process exclusion is done with lock files).
    explicit TMutex(const QString& AName = {});

    // Waits at most ATimeOut milliseconds; true when the mutex is now owned.
    bool Lock(quint32 ATimeOut);
    // Waits without a time limit; always true.
    bool LockI();
    void UnLock();

    const QString& Name() const { return FName; }

private:
    QString FName;
    std::recursive_timed_mutex FMutex;
};

// Owns a TMutex from construction to the end of the scope.
class TMutexLocker {
public:
    explicit TMutexLocker(TMutex& AMutex) : FMutex(AMutex) { FMutex.LockI(); }
    ~TMutexLocker() { FMutex.UnLock(); }
    TMutexLocker(const TMutexLocker&) = delete;
    TMutexLocker& operator=(const TMutexLocker&) = delete;

private:
    TMutex& FMutex;
};

}  // namespace tb
