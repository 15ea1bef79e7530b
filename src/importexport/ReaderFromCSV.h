#pragma once
// TReaderFromCSV: the import reader over a CSV file, through the streaming
// parser: the header row (or "Column_%d" names) as the column map, then
// portions of PortionSize rows. Only one portion is held in memory; the
// record count and, without a header row, the column count each take a
// separate streaming pass.
// Thread: one thread at a time.

#include "importexport/ImportReader.h"

#include "foundation/CSVParser.h"
#include "foundation/CSVWriter.h"
#include "foundation/FileCharset.h"

#include <QtCore/QHash>
#include <QtCore/QMultiHash>

#include <memory>

namespace tb {

class TReaderFromCSV : public IReader {
public:
    // The dialect defaults to the user's list separator, the double quote and quoting on.
    TReaderFromCSV();
    ~TReaderFromCSV() override;

    QString FileName;
    TFileCharset FileCharset = fcsUtf8;
    TDelimeterSetting DelimeterSetting;
    bool FieldNamesInFirstRow = true;
    // Empty header cells are named "Column_%d" (the import job sets it).
    bool IsFillEmptyColumnNames = false;

    // Throws ETextFileError when the file cannot be opened.
    void Initialize() override;
    void Finalize() override;
    // Throws ECSVParserError for a file the parser cannot read on in.
    void PreparePortion(bool AIsPreview) override;
    bool Eof() const override;
    bool GoNext() override;
    bool HasCurrentRow() const override;
    qint64 SourceRowNumber() const override;
    bool HasField(const QString& AName) const override;
    QString GetValue(const QString& AName) const override;
    qint64 GetRecordCount() override;
    int GetPortionSize() const override { return portionSize_; }
    void SetPortionSize(int AValue) override { portionSize_ = AValue; }
    bool SourceIsValid() const override;
    qint64 GetFileSizeKB() const override;
    qint64 GetParsedSizeKB() const override;
    QStringList GetRowProblems() const override;
    QStringList GetPortionProblems() const override;

    // The column names in column order (Initialize).
    const QStringList& ColumnNames() const { return columnNames_; }

private:
    std::unique_ptr<TCSVParser> makeParser() const;
    void takeIssues();

    int portionSize_ = 100;
    std::unique_ptr<TCSVParser> parser_;
    int FCurrentRecordIndex = -1;
    QHash<QString, int> FNameToIndex;
    QStringList columnNames_;
    QMultiHash<int, QString> rowProblems_;
    QStringList portionProblems_;
};

}  // namespace tb
