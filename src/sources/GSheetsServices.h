#pragma once
// The engines' way to Google sheets: the import's sheet-reader factory and
// the export's sheet-writer factory over the stored source settings text
// (TFileSourceGSheetsSettings) and the account list. Registered at start
// by RegisterSourcesCore; main thread. The readers and writers they make
// belong to the job's thread.

#include <QtCore/QDate>

#include <functional>
#include <memory>

namespace tb {

class ISheetReaderFactory;
class IGSheetExportWriterFactory;

// AToday gives the date of the "[DATE]" macro (empty: the current date).
std::shared_ptr<IGSheetExportWriterFactory> MakeGSheetExportWriterFactory(
    std::function<QDate()> AToday = {});
std::shared_ptr<ISheetReaderFactory> MakeGSheetReaderFactory();

void RegisterGSheetsServices();

}  // namespace tb
