/*
 * Writes export rows into a Google sheet through a buffered writer. Initialize must come first: it
 * opens the spreadsheet and finds or creates the sheet. Values then fill the current buffer row,
 * NewRow closes it, and a full buffer is posted. Finalize posts the rest if the run is kept and
 * drops the writer.
 */
#include "sources/WriterToGSheets.h"

#include "sources/cloud/GSpreadSheets.h"

namespace tb {

TWriterToGSheets::TWriterToGSheets(std::shared_ptr<TOAuth2> AOAuth2, QString ASheetID,
    QString ASheetTitle, bool AClearData, bool ACreateSheet)
    : FOAuth2(std::move(AOAuth2)), FSheetID(std::move(ASheetID)),
      FSheetTitle(std::move(ASheetTitle)), FClearData(AClearData), FCreateSheet(ACreateSheet)
{
}

TWriterToGSheets::~TWriterToGSheets() = default;

void TWriterToGSheets::Initialize()
{
    FCountRows = 0;
    FCurrRow = 0;
    FCurrCol = 0;
    FWriter = std::make_unique<TGSpreadSheetsWriter>();
    if (Configure)
        Configure(*FWriter);
    FWriter->SetOAuth2(FOAuth2);
    if (!FWriter->OpenFile(FSheetID))
        throw ESheetsError(
            QStringLiteral("Cannot open the spreadsheet: %1").arg(FWriter->LastError()));
    if (!FWriter->ActivateSheet(FSheetTitle)) {
        if (!FCreateSheet || FSheetTitle.trimmed().isEmpty())
            throw ESheetsError(
                QStringLiteral("The spreadsheet has no sheet \"%1\"").arg(FSheetTitle));
        if (!FWriter->AppendNewSheet(FSheetTitle))
            throw ESheetsError(QStringLiteral("Cannot create the sheet \"%1\": %2")
                                   .arg(FSheetTitle, FWriter->LastError()));
    }
    if (FClearData)
        FWriter->ClearData();
}

void TWriterToGSheets::Finalize(bool AKeep)
{
    // A failed or cancelled run sends nothing more.
    if (AKeep && FWriter && (FCurrRow > 0 || FCurrCol > 0))
        post();
    FWriter.reset();
}

void TWriterToGSheets::NewRow()
{
    ++FCountRows;
    // Buffer rows count from 0, so at FCurrRow 100 the 101st row has just ended and the batch goes
    // out.
    if (FCurrRow + 1 >= kBatchRows) {
        post();
    } else {
        ++FCurrRow;
        FCurrCol = 0;
    }
}

void TWriterToGSheets::WriteValue(const QString& AValue)
{
    if (!FWriter)
        throw ESheetsError(QStringLiteral("The sheet writer is not initialised"));
    FWriter->WriteValue(FCurrCol, FCurrRow, AValue);
    ++FCurrCol;
}

void TWriterToGSheets::post()
{
    // The position is reset before the send: if Post throws, Finalize finds both counters at zero
    // and does not post again.
    FCurrRow = 0;
    FCurrCol = 0;
    FWriter->Post();
}

}  // namespace tb
