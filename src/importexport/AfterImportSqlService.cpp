#include "importexport/AfterImportSqlService.h"

#include <QtCore/QMutex>

namespace tb {

namespace {
QMutex& serviceMutex()
{
    static QMutex mutex;
    return mutex;
}
std::shared_ptr<IAfterImportSqlService>& serviceSlot()
{
    static std::shared_ptr<IAfterImportSqlService> service;
    return service;
}
}  // namespace

void SetAfterImportSqlService(std::shared_ptr<IAfterImportSqlService> AService)
{
    QMutexLocker lock(&serviceMutex());
    serviceSlot() = std::move(AService);
}

IAfterImportSqlService* AfterImportSqlService()
{
    QMutexLocker lock(&serviceMutex());
    return serviceSlot().get();
}

}  // namespace tb
