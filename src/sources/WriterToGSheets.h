#pragma once
// The export's writer into a sheet of a Google spreadsheet (IExportWriter):
// rows are buffered and appended 101 at a time. The sheet must exist unless
// the writer is told to create it; a sheet cleared first is cleared before
// any row goes out. Every failure ends the export (ESheetsError) with the
// service's message and the number of rows already written. The export's
// thread.

#include "importexport/SharedExportTypes.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

class TOAuth2;
class TGSpreadSheetsWriter;

class TWriterToGSheets : public IExportWriter {
public:
    // The rows of one append: buffer rows 0 to 100.
    static constexpr int kBatchRows = 101;

    TWriterToGSheets(std::shared_ptr<TOAuth2> AOAuth2, QString ASheetID, QString ASheetTitle,
        bool AClearData, bool ACreateSheet = false);
    ~TWriterToGSheets() override;

    void Initialize() override;
    void Finalize(bool AKeep) override;
    void NewRow() override;
    void WriteValue(const QString& AValue) override;
    int CountRows() const override { return FCountRows; }

    // Set before Initialize: the retry policy of the appends (tests).
    std::function<void(TGSpreadSheetsWriter&)> Configure;

private:
    void post();

    int FCurrRow = 0;
    int FCurrCol = 0;
    int FCountRows = 0;
    std::unique_ptr<TGSpreadSheetsWriter> FWriter;
    std::shared_ptr<TOAuth2> FOAuth2;
    QString FSheetID;
    QString FSheetTitle;
    bool FClearData = false;
    bool FCreateSheet = false;
};

}  // namespace tb
