#include "foundation/Mutex.h"

#include <chrono>

namespace tb {

TMutex::TMutex(const QString& AName) : FName(AName) { }

bool TMutex::Lock(quint32 ATimeOut)
{
    return FMutex.try_lock_for(std::chrono::milliseconds(ATimeOut));
}

bool TMutex::LockI()
{
    FMutex.lock();
    return true;
}

void TMutex::UnLock()
{
    FMutex.unlock();
}

}  // namespace tb
