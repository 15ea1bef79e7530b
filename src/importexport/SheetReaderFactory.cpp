#include "importexport/SheetReaderFactory.h"

#include <QtCore/QMutex>

namespace tb {

namespace {
QMutex& factoryLock()
{
    static QMutex lock;
    return lock;
}
std::shared_ptr<ISheetReaderFactory>& factorySlot()
{
    static std::shared_ptr<ISheetReaderFactory> factory;
    return factory;
}
}  // namespace

void SetSheetReaderFactory(std::shared_ptr<ISheetReaderFactory> AFactory)
{
    const QMutexLocker locker(&factoryLock());
    factorySlot() = std::move(AFactory);
}

std::shared_ptr<ISheetReaderFactory> SheetReaderFactory()
{
    const QMutexLocker locker(&factoryLock());
    return factorySlot();
}

}  // namespace tb
