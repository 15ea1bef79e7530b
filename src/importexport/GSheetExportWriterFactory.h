#pragma once
// The export's way to an online spreadsheet: a factory that makes a row
// writer from the target's stored settings text (the sheet, and whether its
// data are cleared first). The online-sheets library registers it at
// start; while none is registered an export to a sheet fails with a
// message saying so and touches no file.
// Thread: register in the main thread at start; writers belong to the job's thread.

#include <QtCore/QString>

#include <memory>

namespace tb {

class IExportWriter;

class IGSheetExportWriterFactory {
public:
    virtual ~IGSheetExportWriterFactory() = default;
    // The writer into the sheet the settings name; null with the reason in AError.
    virtual std::unique_ptr<IExportWriter> CreateSheetWriter(
        const QString& ASettings, QString& AError) = 0;
};

// A later registration replaces the earlier one; null removes it.
void SetGSheetExportWriterFactory(std::shared_ptr<IGSheetExportWriterFactory> AFactory);
// Null when none is registered.
std::shared_ptr<IGSheetExportWriterFactory> GSheetExportWriterFactory();

}  // namespace tb
