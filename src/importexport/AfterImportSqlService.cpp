/*
 * Holds the registered after-import SQL service in one slot, guarded by a mutex for setting and
 * reading. The lock does not cover calls on the service; a caller's shared pointer keeps it alive
 * through a replacement.
 */
#include "importexport/AfterImportSqlService.h"

#include <QtCore/QMutex>

namespace tb {

namespace {
QMutex& afterImportSqlMutex()
{
    static QMutex mutex;
    return mutex;
}
std::shared_ptr<IAfterImportSqlService>& afterImportSqlSlot()
{
    static std::shared_ptr<IAfterImportSqlService> service;
    return service;
}
}  // namespace

void SetAfterImportSqlService(std::shared_ptr<IAfterImportSqlService> AService)
{
    QMutexLocker lock(&afterImportSqlMutex());
    afterImportSqlSlot() = std::move(AService);
}

std::shared_ptr<IAfterImportSqlService> AfterImportSqlService()
{
    QMutexLocker lock(&afterImportSqlMutex());
    return afterImportSqlSlot();
}

}  // namespace tb
