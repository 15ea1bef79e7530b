/*
 * Streams a CSV source to the import as portions of rows whose cells are looked up by column name.
 * Initialize must come first: it creates the parser and fills the name map. PreparePortion then
 * loads rows and makes the first one current, so GoNext is needed from the second row on.
 * FCurrentRecordIndex counts within the portion and serves values, row numbers and row problems
 * alike. After Finalize the reader reports Eof and gives empty values, while the column map stays.
 */
#include "importexport/ReaderFromCSV.h"

#include "foundation/FormatSettings.h"

#include <QtCore/QFileInfo>

namespace tb {

namespace {

QString readerColumnName(int column)
{
    return QStringLiteral("Column_%1").arg(column + 1);
}

qint64 readerKilobytes(qint64 bytes)
{
    // Rounds to the nearest kilobyte: 511 bytes give 0, 512 give 1 and 1536 give 2.
    return (bytes + 512) / 1024;
}

}  // namespace

TReaderFromCSV::TReaderFromCSV()
    : DelimeterSetting(TDelimeterSetting::Create(
        QString(GetUserFormatSettings().ListSeparator), QStringLiteral("\"")))
{
}

TReaderFromCSV::~TReaderFromCSV() = default;

std::unique_ptr<TCSVParser> TReaderFromCSV::makeParser() const
{
    return std::make_unique<TCSVParser>(FileName, DelimeterSetting, FileCharset);
}

void TReaderFromCSV::Initialize()
{
    parser_ = makeParser();
    FNameToIndex.clear();
    columnNames_.clear();
    rowProblems_.clear();
    portionProblems_.clear();
    FCurrentRecordIndex = -1;
    if (FieldNamesInFirstRow) {
        // Taking just the header leaves the parser at the first data row, where PreparePortion
        // goes on.
        parser_->ParseFile(1);
        takeIssues();
        for (int c = 0; c < parser_->ColumnCount(); ++c) {
            QString name = parser_->Cells(0, c).trimmed();
            if (IsFillEmptyColumnNames && name.isEmpty())
                name = readerColumnName(c);
            columnNames_.append(name);
            FNameToIndex.insert(name, c);  // a name met again maps to its later column
        }
        return;
    }
    // A second parser does the counting, so parser_ still stands at the start of the file for the
    // first portion.
    TCSVParser counter(FileName, DelimeterSetting, FileCharset);
    counter.SetParseMode(pmCalculateRowsAndColumns);
    while (!counter.GetEOF())
        counter.ParseFile(0);
    for (int c = 0; c < counter.ColumnCount(); ++c) {
        columnNames_.append(readerColumnName(c));
        FNameToIndex.insert(columnNames_.last(), c);
    }
}

void TReaderFromCSV::Finalize()
{
    parser_.reset();
}

void TReaderFromCSV::PreparePortion(bool /*AIsPreview*/)
{
    if (!parser_)
        return;
    parser_->ParseFile(portionSize_);
    FCurrentRecordIndex = 0;
    takeIssues();
}

void TReaderFromCSV::takeIssues()
{
    rowProblems_.clear();
    portionProblems_.clear();
    // A negative portionRow ties the problem to no row, so it is reported for the portion as a
    // whole.
    for (const TCSVRowIssue& issue : parser_->Issues()) {
        if (issue.portionRow >= 0)
            rowProblems_.insert(issue.portionRow, issue.message);
        else
            portionProblems_.append(issue.message);
    }
    if (parser_->DroppedIssueCount() > 0)
        portionProblems_.append(
            QStringLiteral("%1 more rows with problems").arg(parser_->DroppedIssueCount()));
}

bool TReaderFromCSV::Eof() const
{
    return !parser_ || parser_->GetEOF();
}

bool TReaderFromCSV::GoNext()
{
    if (!parser_)
        return false;
    ++FCurrentRecordIndex;
    return FCurrentRecordIndex < parser_->RowCount();
}

bool TReaderFromCSV::HasCurrentRow() const
{
    return parser_ && FCurrentRecordIndex < parser_->RowCount();
}

// Numbers data rows from 1 in both modes: under a header the first data row is already the
// parser's row 1, and without one its row 0 is raised by one. Gives -1 when the parser has no such
// row.
qint64 TReaderFromCSV::SourceRowNumber() const
{
    const TParsedRow* row = parser_ ? parser_->Rows(FCurrentRecordIndex) : nullptr;
    if (row == nullptr)
        return -1;
    // The header row is the parser's row 0.
    return FieldNamesInFirstRow ? row->RowNumber() : row->RowNumber() + 1;
}

bool TReaderFromCSV::HasField(const QString& AName) const
{
    return FNameToIndex.contains(AName);
}

QString TReaderFromCSV::GetValue(const QString& AName) const
{
    const int column = FNameToIndex.value(AName, -1);
    if (column < 0 || !parser_)
        return {};
    return parser_->Cells(FCurrentRecordIndex, column);
}

qint64 TReaderFromCSV::GetRecordCount()
{
    // Counts with a parser of its own, which leaves the reading position of parser_ and the
    // current portion untouched.
    const std::unique_ptr<TCSVParser> counter = makeParser();
    counter->SetParseMode(pmCalculateRows);
    while (!counter->GetEOF())
        counter->ParseFile(0);
    return counter->RowCount();
}

bool TReaderFromCSV::SourceIsValid() const
{
    return QFileInfo::exists(FileName);
}

qint64 TReaderFromCSV::GetFileSizeKB() const
{
    return readerKilobytes(parser_ ? parser_->FileSize() : QFileInfo(FileName).size());
}

qint64 TReaderFromCSV::GetParsedSizeKB() const
{
    return parser_ ? readerKilobytes(parser_->Position()) : 0;
}

QStringList TReaderFromCSV::GetRowProblems() const
{
    QStringList problems = rowProblems_.values(FCurrentRecordIndex);
    std::reverse(problems.begin(), problems.end());  // QMultiHash gives the latest first
    return problems;
}

QStringList TReaderFromCSV::GetPortionProblems() const
{
    return portionProblems_;
}

}  // namespace tb
