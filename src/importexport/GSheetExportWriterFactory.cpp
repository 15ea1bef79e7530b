/*
 * Keeps one process-wide factory behind a mutex and hands it out as a shared_ptr copy, so a caller
 * that already holds the factory can go on using it after another thread replaces or removes it.
 */
#include "importexport/GSheetExportWriterFactory.h"

#include <QtCore/QMutex>

namespace tb {

namespace {
QMutex& gsheetWriterFactoryLock()
{
    static QMutex lock;
    return lock;
}
std::shared_ptr<IGSheetExportWriterFactory>& gsheetWriterFactorySlot()
{
    static std::shared_ptr<IGSheetExportWriterFactory> factory;
    return factory;
}
}  // namespace

void SetGSheetExportWriterFactory(std::shared_ptr<IGSheetExportWriterFactory> AFactory)
{
    const QMutexLocker locker(&gsheetWriterFactoryLock());
    gsheetWriterFactorySlot() = std::move(AFactory);
}

std::shared_ptr<IGSheetExportWriterFactory> GSheetExportWriterFactory()
{
    const QMutexLocker locker(&gsheetWriterFactoryLock());
    return gsheetWriterFactorySlot();
}

}  // namespace tb
