#pragma once
// A Google sheet as the rows of an import (IReader) and of a preview
// (TDataProvider), over a spreadsheet client with the sheet active. Each
// portion starts after the last row the one before it read; the first row
// is taken as column names, and skipped, in the first portion only; a
// portion ends with the rows it loaded. A read the service refused ends
// the import (ESheetsError). One thread at a time.

#include "importexport/DataProvider.h"
#include "importexport/ImportReader.h"

#include <QtCore/QHash>
#include <QtCore/QStringList>

#include <memory>

namespace tb {

class TGSpreadSheetsReader;
class TOAuth2;

class TDataProviderGSheets : public TDataProvider {
public:
    // Rows of a preview portion.
    static constexpr int kPreviewRows = 25;

    ~TDataProviderGSheets() override;

    TGSpreadSheetsReader* Reader() const { return FReader; }
    void SetReader(TGSpreadSheetsReader* AValue) { FReader = AValue; }
    // The account's sign-in, kept for the owner (the provider reads through
    // the client's own).
    const std::shared_ptr<TOAuth2>& OAuth2() const { return FOAuth2; }
    void SetOAuth2(std::shared_ptr<TOAuth2> AValue) { FOAuth2 = std::move(AValue); }
    bool ActivateSheet(const QString& ASheetTitle);

    qint64 GetSize() const override;
    qint64 GetPosition() const override;
    QStringList GetRows(int ARow) const override;
    int GetColumnCount() const override;
    int GetRowCount() const override;
    QString GetValue(int ACol, int ARow) const override;
    bool GetCanProcess() const override { return FReader != nullptr; }
    bool GetEOF() const override;

protected:
    void DoInitialize() override;
    void DoFinalize() override { }
    // Loads the next rows in place of the loaded ones (a preview's first
    // rows stay when they are there). Throws ESheetsError.
    void DoReadData(bool AForPreview) override;
    // Loads ACount rows after the position in place of the loaded ones.
    void readRows(int ACount);

    TGSpreadSheetsReader* FReader = nullptr;
    std::shared_ptr<TOAuth2> FOAuth2;
};

class TGSheetImportReader : public TDataProviderGSheets, public IReader {
public:
    // AOwned: a client the reader keeps (may be null when set by SetReader).
    explicit TGSheetImportReader(std::unique_ptr<TGSpreadSheetsReader> AOwned = {});
    ~TGSheetImportReader() override;

    bool FieldNamesInFirstRow = false;
    bool IsFillEmptyColumnNames = true;

    // Computes the extent and loads the first portion, whose first row
    // gives the column names.
    void Initialize() override;
    void Finalize() override;
    void PreparePortion(bool AIsPreview) override;
    qint64 SourceRowNumber() const override;
    bool HasCurrentRow() const override;
    bool Eof() const override;
    bool GoNext() override;
    bool HasField(const QString& AName) const override { return FNameToIndex.contains(AName); }
    using TDataProviderGSheets::GetValue;
    QString GetValue(const QString& AName) const override;
    // The data rows, a names row not counted.
    qint64 GetRecordCount() override
    {
        return std::max<qint64>(0, GetSize() - (FieldNamesInFirstRow ? 1 : 0));
    }
    int GetPortionSize() const override { return FPortionSize; }
    void SetPortionSize(int AValue) override { FPortionSize = AValue > 0 ? AValue : 500; }
    bool SourceIsValid() const override { return GetCanProcess(); }
    qint64 GetFileSizeKB() const override { return -1; }
    qint64 GetParsedSizeKB() const override { return -1; }

    QStringList ColumnNames() const { return FColumnNames; }

private:
    // The rows of the portion that are records (a header row not counted).
    int recordLimit() const;

    std::unique_ptr<TGSpreadSheetsReader> owned_;
    int FCurrentRecordIndex = -1;
    int FPortionSize = 500;
    bool FIsPreview = false;
    bool firstPortionLoaded_ = false;  // by Initialize, not yet handed out
    int portionFirstRow_ = 0;  // the sheet row of the portion's row 0
    QHash<QString, int> FNameToIndex;
    QStringList FColumnNames;
};

}  // namespace tb
