/*
 * Keeps one process-wide factory in a mutex-guarded slot; the getter returns a shared copy made
 * under the lock, so a factory replaced meanwhile lives on until its last holder lets go.
 */
#include "importexport/SheetReaderFactory.h"

#include <QtCore/QMutex>

namespace tb {

namespace {
QMutex& sheetReaderFactoryLock()
{
    static QMutex lock;
    return lock;
}
std::shared_ptr<ISheetReaderFactory>& sheetReaderFactorySlot()
{
    static std::shared_ptr<ISheetReaderFactory> factory;
    return factory;
}
}  // namespace

void SetSheetReaderFactory(std::shared_ptr<ISheetReaderFactory> AFactory)
{
    const QMutexLocker locker(&sheetReaderFactoryLock());
    sheetReaderFactorySlot() = std::move(AFactory);
}

std::shared_ptr<ISheetReaderFactory> SheetReaderFactory()
{
    const QMutexLocker locker(&sheetReaderFactoryLock());
    return sheetReaderFactorySlot();
}

}  // namespace tb
