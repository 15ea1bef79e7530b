#pragma once
// The import's way to rows of an online spreadsheet: a factory that makes a
// row reader from the source's stored settings text. The online-sheets
// library registers it at start; while none is registered no import offers
// that source, and a stored configuration that names it fails with a
// message saying so.
// Thread: register in the main thread at start; readers belong to the job's thread.

#include <QtCore/QString>

#include <memory>

namespace tb {

class IReader;

class ISheetReaderFactory {
public:
    virtual ~ISheetReaderFactory() = default;
    // The reader over the sheet the settings name, its first row read as
    // column names when ANamesInFirstRow; null with the reason in AError.
    virtual std::unique_ptr<IReader> CreateSheetReader(
        const QString& ASettings, bool ANamesInFirstRow, QString& AError) = 0;
};

// A later registration replaces the earlier one; null removes it.
void SetSheetReaderFactory(std::shared_ptr<ISheetReaderFactory> AFactory);
// Null when none is registered.
std::shared_ptr<ISheetReaderFactory> SheetReaderFactory();

}  // namespace tb
