/*
 * Keeps the rows of SELECTs in memory and turns their cells into CSV text. GetData runs a
 * statement, Open puts its rows in place, DataOpened builds the key index and First sets the
 * cursor. A value is then read by finding its record and column, formatting the cell by its type
 * and passing the text through a hook. Joined containers take their key from the main container's
 * current row, so that one is moved first.
 */
#include "importexport/ExportContainers.h"

#include "importexport/RegionalDataConverter.h"

#include "db/TbConnection.h"
#include "foundation/CSVWriter.h"
#include "foundation/LogFacade.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

#include <mysql.h>

namespace tb {

TExportCustomContainer::TExportCustomContainer(
    const TRegionalDataConverter* AConverter, TExportCustomContainer* AMainContainer)
    : FRegionalDataConverter(AConverter), FMainContainer(AMainContainer)
{
}

TExportCustomContainer::~TExportCustomContainer() = default;

void TExportCustomContainer::WriteValue(
    const QString& AFieldName, int ALanguageID, TCSVWriter& AWriter)
{
    AWriter.WriteValue(GetValue(AFieldName, ALanguageID));
}

// --- TExportDataSetContainer -------------------------------------------------

TExportDataSetContainer::TExportDataSetContainer(
    const TRegionalDataConverter* AConverter, TExportCustomContainer* AMainContainer)
    : TExportCustomContainer(AConverter, AMainContainer)
{
}

// Defined here because the header only forward-declares TMySqlResult, which must be complete for
// the unique_ptr members to delete it.
TExportDataSetContainer::~TExportDataSetContainer() = default;

void TExportDataSetContainer::GetData(
    TTbConnection& AConnection, const QString& ASQL, const QString& AIDField)
{
    // The query runs before any member changes, so a statement that throws leaves the current rows
    // and indexes as they were.
    std::unique_ptr<TMySqlResult> data =
        AConnection.Connection().query(AConnection.NormalizeSQLTableNames(ASQL));
    if (FFetchingAhead) {
        FFetched = std::move(data);
        FFetchedIDField = AIDField;
        return;
    }
    Open(std::move(data), AIDField);
}

void TExportDataSetContainer::Open(std::unique_ptr<TMySqlResult> AData, const QString& AIDField)
{
    // The order matters: Clear drops the column indexes of the old rows, ColumnIndex searches the
    // new FData, DataOpened needs FIDField, and First reads FIDColumn for the current id.
    Clear();
    FData = std::move(AData);
    FIDField = AIDField;
    FIDColumn = ColumnIndex(FIDField);
    DataOpened();
    First();
}

void TExportDataSetContainer::SetFetchingAhead(bool AValue)
{
    FFetchingAhead = AValue;
    if (!AValue) {
        FFetched.reset();
    }
}

void TExportDataSetContainer::TakeFetched()
{
    // The move empties FFetched, so a second call without a new GetData leaves rows and cursor
    // alone.
    if (FFetched)
        Open(std::move(FFetched), FFetchedIDField);
}

int TExportDataSetContainer::GetRecordCount() const
{
    return FData == nullptr ? 0 : int(FData->rowCount());
}

int TExportDataSetContainer::GetRecNo() const
{
    return FRow + 1;
}

void TExportDataSetContainer::First()
{
    FRow = 0;
    FIsEnd = GetRecordCount() == 0;
    // -1 stands for no id: there are no rows, or the result has no key column. A NULL key reads as
    // 0.
    FCurrentID = (!FIsEnd && FIDColumn >= 0) ? CellText(FRow, FIDColumn).toLongLong() : -1;
}

void TExportDataSetContainer::Next()
{
    if (FIsEnd)
        return;
    ++FRow;
    FIsEnd = FRow >= GetRecordCount();
    FCurrentID = (!FIsEnd && FIDColumn >= 0) ? CellText(FRow, FIDColumn).toLongLong() : -1;
}

void TExportDataSetContainer::Clear()
{
    FData.reset();
    FColumnIndexes.clear();
    FIDColumn = -1;
    FRow = -1;
    FCurrentID = -1;
    FIsEnd = true;
}

int TExportDataSetContainer::ColumnIndex(const QString& AFieldName) const
{
    if (FData == nullptr || AFieldName.isEmpty())
        return -1;
    // A name that is not in the result is cached too, so a missing column costs one search per
    // result and not one per row.
    auto it = FColumnIndexes.constFind(AFieldName);
    if (it == FColumnIndexes.constEnd())
        it = FColumnIndexes.insert(AFieldName, FData->fieldIndex(AFieldName));
    return it.value();
}

QString TExportDataSetContainer::CellText(int ARow, int AColumn) const
{
    if (FData == nullptr || ARow < 0 || ARow >= FData->rowCount() || AColumn < 0
        || AColumn >= FData->columnCount())
        return {};
    return FData->text(ARow, AColumn);
}

namespace {

// The server's text of an integer column is what the number gives back when
// it is a plain decimal: no sign but a leading "-", no leading zero (zero-
// filled columns), short enough for a 64-bit integer; BIT columns come as bytes.
bool IsPlainIntegerText(const TMySqlField& AField, QByteArrayView AText)
{
    // 18 characters always fit, as the largest 64-bit value has 19 digits.
    if (AField.type == MYSQL_TYPE_BIT || (AField.flags & ZEROFILL_FLAG) != 0 || AText.isEmpty()
        || AText.size() > 18)
        return false;
    qsizetype at = AText.front() == '-' ? 1 : 0;
    // A lone "-", "-0" and "007" fail here; "0" and "-5" go on to the digit check.
    if (at == AText.size() || (AText[at] == '0' && (at > 0 || AText.size() > 1)))
        return false;
    for (; at < AText.size(); ++at)
        if (AText[at] < '0' || AText[at] > '9')
            return false;
    return true;
}

}  // namespace

QString FormatExportCell(const TMySqlResult& AData, qsizetype ARow, int AColumn,
    const TRegionalDataConverter& AConverter)
{
    if (ARow < 0 || ARow >= AData.rowCount() || AColumn < 0 || AColumn >= AData.columnCount()
        || AData.isNull(ARow, AColumn))
        return {};
    const TMySqlField& field = AData.fields().at(AColumn);
    const TFieldType type = field.dataType();
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint: {
        // A plain "1234" goes out as the server sent it, without a QVariant. A zero-filled "0042"
        // leaves the switch and is formatted from its number below.
        const QByteArrayView raw = AData.raw(ARow, AColumn);
        if (IsPlainIntegerText(field, raw))
            return QString::fromLatin1(raw);
        break;
    }
    default:
        break;
    }
    const QVariant value = AData.value(ARow, AColumn);
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return AConverter.IntToStr(value.toLongLong());
    case ftBoolean:
        return value.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
        return AConverter.FloatToStr(value.toDouble());
    case ftDate:
        return AConverter.DateToStr(value.toDateTime());
    case ftTime:
        return AConverter.TimeToStr(value.toDateTime());
    case ftDateTime:
    case ftTimeStamp:
        return AConverter.DateTimeToStr(value.toDateTime());
    default:
        return AData.text(ARow, AColumn);
    }
}

namespace {

// The cell's bytes when they are the UTF-8 of the text FormatExportCell
// gives: NULL, plain integers and texts that decode and encode back to the
// same bytes.
bool RawExportCell(const TMySqlResult& AData, qsizetype ARow, int AColumn, QByteArrayView& ARaw)
{
    if (ARow < 0 || ARow >= AData.rowCount() || AColumn < 0 || AColumn >= AData.columnCount())
        return false;
    ARaw = AData.raw(ARow, AColumn);
    if (ARaw.data() == nullptr)
        return true;
    const TMySqlField& field = AData.fields().at(AColumn);
    switch (field.dataType()) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
        return IsPlainIntegerText(field, ARaw);
    // Numbers and dates depend on the regional settings and booleans are rewritten as 1 or 0, so
    // the server's bytes cannot stand in for these texts.
    case ftBoolean:
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftDate:
    case ftTime:
    case ftDateTime:
    case ftTimeStamp:
        return false;
    default:
        break;
    }
    // A byte-order mark at the start is left to the decoder.
    return AData.codecIsUtf8() && !ARaw.startsWith("\xEF\xBB\xBF") && ARaw.isValidUtf8();
}

}  // namespace

void TExportDataSetContainer::WriteValue(
    const QString& AFieldName, int ALanguageID, TCSVWriter& AWriter)
{
    // The flag is false unless a derived class sets it, so a class with its own GetValue, such as
    // the multi-value container, is written through that.
    if (!FRawTextPasses || !AWriter.TakesUtf8()) {
        AWriter.WriteValue(GetValue(AFieldName, ALanguageID));
        return;
    }
    // GetValue's steps, with the cell's bytes written as they came where
    // formatting would give them back.
    const int column = LocateField(AFieldName, ALanguageID);
    QByteArrayView raw;
    // LocateField may move FRow, so it has to run before this test. A hook that returns false
    // sends the cell down the text path, which formats it anew.
    if (column >= 0 && FData != nullptr && RawExportCell(*FData, FRow, column, raw)
        && AfterGetRawValue(AFieldName, raw)) {
        AWriter.WriteUtf8Value(raw);
        return;
    }
    QString text = column < 0 ? QString() : FormatCell(column);
    // Runs even when no record or column was found, so an override can supply a text for a missing
    // value.
    AfterGetValue(AFieldName, text);
    AWriter.WriteValue(text);
}

QString TExportDataSetContainer::FormatCell(int AColumn) const
{
    if (FData == nullptr)
        return {};
    return FormatExportCell(*FData, FRow, AColumn, *FRegionalDataConverter);
}

int TExportDataSetContainer::LocateField(const QString& AFieldName, int ALanguageID)
{
    (void)ALanguageID;
    if (FIsEnd)
        return -1;
    return ColumnIndex(AFieldName);
}

void TExportDataSetContainer::AfterGetValue(const QString& AFieldName, QString& AText)
{
    (void)AFieldName;
    (void)AText;
}

QString TExportDataSetContainer::GetValue(const QString& AFieldName, int ALanguageID)
{
    const int column = LocateField(AFieldName, ALanguageID);
    QString text = column < 0 ? QString() : FormatCell(column);
    AfterGetValue(AFieldName, text);
    return text;
}

// Without a main container the key is the own current id; with equal id field names it is the main
// row's id, and FIDFieldInMainTable is not looked at. Otherwise it is the text of a main row
// column: "brand_id" here against "product_id" there reads the main row's "brand_id", unless
// FIDFieldInMainTable names another column.
QString TExportDataSetContainer::MainRecordKey() const
{
    if (FMainContainer == nullptr)
        return QString::number(FCurrentID);
    if (FIDField == FMainContainer->IDField())
        return QString::number(FMainContainer->CurrentID());
    // A foreign key column of the main row.
    const QString field = FIDFieldInMainTable.isEmpty() ? FIDField : FIDFieldInMainTable;
    return FMainContainer->GetValue(field, -1);
}

// --- additional containers ---------------------------------------------------

void TExportAdditionalDataSetContainer::CreateInstantLocate(const QString& AField)
{
    // Stored first because DataOpened reads it, now for the rows already open and again whenever
    // new rows are opened.
    FLocateField = AField;
    DataOpened();
}

void TExportAdditionalDataSetContainer::DataOpened()
{
    // Keys are compared as text and the first row of a key wins: keys 5, 7, 5 give 5 -> 0 and 7 ->
    // 1. Without the key column the index stays empty and lookups find nothing.
    FIndex.clear();
    const int column = ColumnIndex(FLocateField.isEmpty() ? FIDField : FLocateField);
    for (int row = 0; column >= 0 && row < GetRecordCount(); ++row) {
        const QString key = CellText(row, column);
        if (!FIndex.contains(key))
            FIndex.insert(key, row);
    }
}

int TExportAdditionalDataSetContainer::LocateField(const QString& AFieldName, int ALanguageID)
{
    (void)ALanguageID;
    auto it = FIndex.constFind(MainRecordKey());
    // On a miss FRow stays where it was, so the caller must go by the -1 and not read a cell.
    if (it == FIndex.constEnd())
        return -1;
    FRow = it.value();
    return ColumnIndex(AFieldName);
}

void TExportMultiLanguageDataSetContainer::CreateInstantLocate()
{
    DataOpened();
}

void TExportMultiLanguageDataSetContainer::DataOpened()
{
    FIndex.clear();
    const int column = ColumnIndex(FIDField);
    const int language = ColumnIndex(QStringLiteral("language_id"));
    for (int row = 0; column >= 0 && language >= 0 && row < GetRecordCount(); ++row) {
        // Id 42 in language 2 becomes "42|2", the form LocateField builds for its lookup; the two
        // must change together.
        const QString key = CellText(row, column) + QLatin1Char('|') + CellText(row, language);
        if (!FIndex.contains(key))
            FIndex.insert(key, row);
    }
}

int TExportMultiLanguageDataSetContainer::LocateField(const QString& AFieldName, int ALanguageID)
{
    auto it = FIndex.constFind(MainRecordKey() + QLatin1Char('|') + QString::number(ALanguageID));
    if (it == FIndex.constEnd())
        return -1;
    FRow = it.value();
    return ColumnIndex(AFieldName);
}

// --- several values ----------------------------------------------------------

void TExportMultiValueDataSetContainer::CreateRecNoAssignment()
{
    DataOpened();
}

void TExportMultiValueDataSetContainer::DataOpened()
{
    // FIsLangRel shapes the keys here and in GetValue, so after changing it on open rows
    // CreateRecNoAssignment has to rebuild the index. Unlike the single-row indexes, duplicates
    // are kept: keys 5, 7, 5 give 5 -> 0, 2.
    FRows.clear();
    const int column = ColumnIndex(FIDField);
    const int language = FIsLangRel ? ColumnIndex(QStringLiteral("language_id")) : -1;
    for (int row = 0; column >= 0 && row < GetRecordCount(); ++row) {
        QString key = CellText(row, column);
        // Without a language_id column the key ends in a bare "|", which no lookup by language
        // number matches.
        if (FIsLangRel)
            key += QLatin1Char('|') + CellText(row, language);
        FRows[key].append(row);
    }
}

// Called for each item before it is joined, so an override that empties a text also affects which
// leading items vanish.
void TExportMultiValueDataSetContainer::AfterGetItemValue(
    const QString& AFieldName, QString& AText, int ALanguageID)
{
    (void)AFieldName;
    (void)AText;
    (void)ALanguageID;
}

QString TExportMultiValueDataSetContainer::GetValue(const QString& AFieldName, int ALanguageID)
{
    QString result;
    try {
        // Only the main row's id serves as key here; MainRecordKey's foreign key columns play no
        // part.
        QString key = QString::number(FMainContainer ? FMainContainer->CurrentID() : FCurrentID);
        if (FIsLangRel)
            key += QLatin1Char('|') + QString::number(ALanguageID);
        auto rows = FRows.constFind(key);
        if (rows == FRows.constEnd())
            return {};
        const int column = ColumnIndex(AFieldName);
        if (column < 0)
            return {};
        bool first = true;
        for (int row : rows.value()) {
            FRow = row;
            QString item = FormatCell(column);
            // Items "", "", "a", "", "b" give "a||b", or "||a||b" with FKeepEmptyItems. The flag
            // first spares a kept list an extra separator at its start.
            AfterGetItemValue(AFieldName, item, ALanguageID);
            // Leading empty items vanish unless kept; later ones keep their
            // separators.
            if (first || (!FKeepEmptyItems && result.isEmpty()))
                result = item;
            else
                result += GetSeparator() + item;
            first = false;
        }
    } catch (const std::exception& e) {
        // The items joined before the failure are still returned.
        LogException(e, QStringLiteral("TExportMultiValueDataSetContainer.GetValue"));
    }
    return result;
}

}  // namespace tb
