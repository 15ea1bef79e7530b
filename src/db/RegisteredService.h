#pragma once
// One service a higher layer registers with the database layer at start
// (a restorer of the backup engine, ...). Any thread.

#include <QtCore/QMutex>

#include <memory>

namespace tb {

template <class T> class TRegisteredService {
public:
    void Set(std::shared_ptr<T> service)
    {
        QMutexLocker lock(&lock_);
        service_ = std::move(service);
    }
    std::shared_ptr<T> Get() const  // may be null
    {
        QMutexLocker lock(&lock_);
        return service_;
    }

private:
    mutable QMutex lock_;
    std::shared_ptr<T> service_;
};

}  // namespace tb
