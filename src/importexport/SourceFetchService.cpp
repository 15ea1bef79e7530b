/*
 * Holds the registered fetch service in one mutex-guarded slot and forwards fetch requests to it.
 */
#include "importexport/SourceFetchService.h"

#include <QtCore/QMutex>

namespace tb {

namespace {

QMutex& sourceFetchLock()
{
    static QMutex lock;
    return lock;
}

std::shared_ptr<ISourceFetchService>& sourceFetchSlot()
{
    static std::shared_ptr<ISourceFetchService> service;
    return service;
}

}  // namespace

void SetSourceFetchService(std::shared_ptr<ISourceFetchService> AService)
{
    const QMutexLocker locker(&sourceFetchLock());
    sourceFetchSlot() = std::move(AService);
}

// The pointer shares no ownership: it is sure to hold only until the registration is replaced or
// removed.
ISourceFetchService* SourceFetchService()
{
    const QMutexLocker locker(&sourceFetchLock());
    return sourceFetchSlot().get();
}

TSourceFetchResult FetchStoredSource(const TSourceFetchRequest& ARequest)
{
    // This copy keeps the service alive during the fetch, which runs after the lock is released,
    // so a registration need not wait.
    std::shared_ptr<ISourceFetchService> service;
    {
        const QMutexLocker locker(&sourceFetchLock());
        service = sourceFetchSlot();
    }
    if (!service)
        throw ESourceFetchUnavailable(QStringLiteral("No import source service is registered"));
    return service->FetchSource(ARequest);
}

}  // namespace tb
