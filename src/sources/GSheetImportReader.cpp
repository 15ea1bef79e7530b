/*
 * Feeds the rows of an active Google sheet to an import or a preview, one loaded portion at a
 * time. Initialize reads the first portion early, because the column names come from its first
 * row, and the first PreparePortion hands out those rows without reading again. Later calls
 * replace the loaded rows with the next ones, so row indexes restart at 0 while portionFirstRow_
 * keeps the link to sheet rows. After PreparePortion the cursor already stands on the first
 * record: check HasCurrentRow, read values, then call GoNext.
 */
#include "sources/GSheetImportReader.h"

#include "sources/cloud/GSpreadSheets.h"

namespace tb {

namespace {
// Blanks and control characters at both ends go.
QString gsheetTrimName(const QString& AText)
{
    qsizetype start = 0;
    qsizetype end = AText.size();
    while (start < end && AText.at(start).unicode() <= 0x20)
        ++start;
    // The loops remove characters up to 0x20, control characters included; the final trimmed()
    // also takes Unicode spaces such as the no-break space.
    while (end > start && AText.at(end - 1).unicode() <= 0x20)
        --end;
    return AText.mid(start, end - start).trimmed();
}
}  // namespace

TDataProviderGSheets::~TDataProviderGSheets() = default;

bool TDataProviderGSheets::ActivateSheet(const QString& ASheetTitle)
{
    return FReader != nullptr && FReader->ActivateSheet(ASheetTitle);
}

void TDataProviderGSheets::DoInitialize()
{
    if (FReader == nullptr)
        return;
    FReader->SetPosition(0);
    FReader->ClearData();
    FReader->CalcDataRange();
}

void TDataProviderGSheets::readRows(int ACount)
{
    // The old rows go before the request, so after a failed read they are not available either.
    FReader->ClearData();
    if (!FReader->ReadSheetValues(ACount))
        throw ESheetsError(QStringLiteral("Cannot read the sheet: %1").arg(FReader->LastError()));
}

void TDataProviderGSheets::DoReadData(bool AForPreview)
{
    if (FReader == nullptr)
        return;
    if (AForPreview && FReader->GetIsStartRangeValues())
        return;
    if (AForPreview)
        FReader->SetPosition(0);
    readRows(AForPreview ? kPreviewRows : 0);
}

qint64 TDataProviderGSheets::GetSize() const
{
    const TSheets* sheet = FReader ? FReader->ActiveSheet() : nullptr;
    return sheet ? sheet->GetDataRowCount() : 0;
}

qint64 TDataProviderGSheets::GetPosition() const
{
    return FReader ? FReader->GetPosition() : 0;
}

QStringList TDataProviderGSheets::GetRows(int ARow) const
{
    QStringList row;
    if (const TSheets* sheet = FReader ? FReader->ActiveSheet() : nullptr)
        sheet->GetRowValues(ARow, row);
    return row;
}

int TDataProviderGSheets::GetColumnCount() const
{
    const TSheets* sheet = FReader ? FReader->ActiveSheet() : nullptr;
    // The loaded grid may be wider than the computed data range; taking the larger keeps its extra
    // columns reachable.
    return sheet ? std::max(sheet->GetDataColumnCount(), sheet->Values().FGridValues.ColCount())
                 : 0;
}

int TDataProviderGSheets::GetRowCount() const
{
    const TSheets* sheet = FReader ? FReader->ActiveSheet() : nullptr;
    // Counts the rows loaded now, whereas GetSize gives the data rows of the sheet.
    return sheet ? sheet->Values().FGridValues.RowCount() : 0;
}

QString TDataProviderGSheets::GetValue(int ACol, int ARow) const
{
    const TSheets* sheet = FReader ? FReader->ActiveSheet() : nullptr;
    return sheet ? sheet->Values().FGridValues.GetValue(ACol, ARow) : QString();
}

bool TDataProviderGSheets::GetEOF() const
{
    return FReader == nullptr || FReader->GetEndOfSheet();
}

TGSheetImportReader::TGSheetImportReader(std::unique_ptr<TGSpreadSheetsReader> AOwned)
    : owned_(std::move(AOwned))
{
    // FReader is the pointer the base class works through, and owned_ only keeps the client alive.
    // A client given later by SetReader is not owned and must outlive its use here.
    FReader = owned_.get();
}

TGSheetImportReader::~TGSheetImportReader() = default;

void TGSheetImportReader::Initialize()
{
    FNameToIndex.clear();
    FColumnNames.clear();
    FCurrentRecordIndex = -1;
    firstPortionLoaded_ = false;
    if (FReader == nullptr || FReader->ActiveSheet() == nullptr)
        throw ESheetsError(QStringLiteral("No sheet is open to read"));
    TDataProvider::Initialize();
    readRows(FPortionSize);
    firstPortionLoaded_ = true;
    portionFirstRow_ = 1;
    const int columns = GetColumnCount();
    for (int c = 0; c < columns; ++c) {
        const QString text = gsheetTrimName(TDataProviderGSheets::GetValue(c, 0));
        // Generated names count from 1, so an empty title in the third column (c = 2) becomes
        // "Column_3". With IsFillEmptyColumnNames off, the empty name is kept.
        const QString name = !FieldNamesInFirstRow || (IsFillEmptyColumnNames && text.isEmpty())
            ? QStringLiteral("Column_%1").arg(c + 1)
            : text;
        FColumnNames.append(name);
        // For a repeated title the hash keeps the last column, while FColumnNames lists both.
        FNameToIndex.insert(name, c);
    }
}

void TGSheetImportReader::Finalize()
{
    TDataProvider::Finalize();
}

void TGSheetImportReader::PreparePortion(bool AIsPreview)
{
    FIsPreview = AIsPreview;
    if (FReader == nullptr)
        return;
    if (firstPortionLoaded_) {
        // Rows 1 .. portion size, read by Initialize; the names row is skipped.
        firstPortionLoaded_ = false;
        portionFirstRow_ = 1;
        // Record index 0 holds the names row when there is one, so the data begins at index 1.
        FCurrentRecordIndex = FieldNamesInFirstRow ? 1 : 0;
        return;
    }
    // Must be taken before readRows moves the position: after 500 rows read, the next portion
    // starts at sheet row 501.
    portionFirstRow_ = FReader->GetPosition() + 1;
    readRows(AIsPreview ? kPreviewRows : FPortionSize);
    FCurrentRecordIndex = 0;
}

int TGSheetImportReader::recordLimit() const
{
    int limit = GetRowCount();
    // The first portion may hold more rows than a preview shows. With a names row the limit is 26,
    // so indexes 1 to 25 give 25 records; without one, indexes 0 to 24 do.
    if (FIsPreview)
        limit = std::min(limit, kPreviewRows + (portionFirstRow_ == 1 && FieldNamesInFirstRow));
    return limit;
}

qint64 TGSheetImportReader::SourceRowNumber() const
{
    return FCurrentRecordIndex < 0 ? -1 : portionFirstRow_ + FCurrentRecordIndex;
}

bool TGSheetImportReader::HasCurrentRow() const
{
    return FCurrentRecordIndex >= 0 && FCurrentRecordIndex < recordLimit();
}

bool TGSheetImportReader::Eof() const
{
    // This tells whether another portion can follow, not whether the loaded rows are used up; a
    // preview consists of one portion.
    return FIsPreview || GetEOF();
}

bool TGSheetImportReader::GoNext()
{
    ++FCurrentRecordIndex;
    return HasCurrentRow();
}

QString TGSheetImportReader::GetValue(const QString& AName) const
{
    const auto it = FNameToIndex.constFind(AName);
    // An unknown name and a cursor outside the records both give an empty text; HasField tells an
    // unknown name apart.
    if (it == FNameToIndex.constEnd() || !HasCurrentRow())
        return {};
    return TDataProviderGSheets::GetValue(it.value(), FCurrentRecordIndex);
}

}  // namespace tb
