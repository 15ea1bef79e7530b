/*
 * Turns a CSV file into dataset records one portion at a time, for an owner that sets the options
 * and advances PortionNumber. SetSourceFile() names the file, GetFileInfo() checks it and counts
 * its rows, InitImportProcess() puts reading back to the start, and FillImportDataSet() parses the
 * next portion and converts its rows. The parser reads on from where it stopped, so PortionNumber
 * must stay in step with the portions parsed: the row range arithmetic relies on it. Problems with
 * single rows are collected as text instead of being thrown.
 */
#include "importexport/PreImportModel.h"

#include <QtCore/QFile>

#include "importexport/ExpressionEvaluator.h"
#include "importexport/ModelBaseImport.h"
#include "importexport/RegionalDataConverter.h"

#include "db/DataOperator.h"
#include "db/SqlUtils.h"
#include "db/TbConnection.h"
#include "foundation/CSVParser.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

#include <QtCore/QFileInfo>

namespace tb {

namespace {

constexpr int kPreImportMaxErrors = 100;

// FillField() asks the three type tests in turn; a type that none of them names keeps the cell's
// text as it was read.
bool PreImportIsIntegerType(TFieldType AType)
{
    return AType == ftSmallint || AType == ftInteger || AType == ftWord || AType == ftLargeint;
}

bool PreImportIsFloatType(TFieldType AType)
{
    return AType == ftFloat || AType == ftCurrency;
}

bool PreImportIsDateType(TFieldType AType)
{
    return AType == ftDate || AType == ftDateTime;
}

// The parser's reason without its own "row 17 (line 18): " prefix.
QString PreImportIssueReason(const TCSVRowIssue& AIssue)
{
    // The first match ends the prefix, so a reason that holds the same three characters further on
    // keeps them.
    const qsizetype at = AIssue.message.indexOf(QStringLiteral("): "));
    return at < 0 ? AIssue.message : AIssue.message.mid(at + 3);
}

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares the parser,
// evaluator and regional converter, and unique_ptr needs their full types to delete them.
TPreImportModel::TPreImportModel() = default;

TPreImportModel::~TPreImportModel() = default;

// Throws when neither a connection was set nor a current one exists, so callers can use the
// reference without a check.
TTbConnection& TPreImportModel::Connection() const
{
    TTbConnection* connection = FConnection ? FConnection : TDataOperator::GetConnection();
    if (connection == nullptr)
        throw EProgrammingError(QStringLiteral("The import has no store connection."));
    return *connection;
}

// Records the request and reads nothing; the next GetFileInfo() sees the difference from FFileInfo
// and scans then.
void TPreImportModel::SetSourceFile(
    const QString& ASource, const QString& AFileName, TFileCharset ACharset)
{
    FSetFile.Source = ASource;
    FSetFile.FileName = AFileName;
    FSetFile.Charset = ACharset;
}

// FFileInfo doubles as the cache: while source, name and charset equal the set ones, the last
// result is returned, including a RowCount of -1 from a cancelled or failed scan.
const TImportFileInfo& TPreImportModel::GetFileInfo()
{
    if (FSetFile.FileName == FFileInfo.FileName && FSetFile.Charset == FFileInfo.Charset
        && FSetFile.Source == FFileInfo.Source)
        return FFileInfo;
    FFileInfo.Source = FSetFile.Source;
    FFileInfo.FileName = FSetFile.FileName;
    FFileInfo.Charset = FSetFile.Charset;
    // Reset ahead of the early returns, so that an empty file name or a failed scan cannot leave
    // the previous file's figures behind.
    FFileInfo.RowCount = -1;
    FFileInfo.NotText = false;
    if (FFileInfo.FileName.isEmpty())
        return FFileInfo;
    // UTF-16 stores an ASCII letter with a zero byte ("A" is 41 00), so the NUL test would refuse
    // every such file. A file that does not open passes here and is left to the parser.
    if (FFileInfo.Charset != fcsUnicode && FFileInfo.Charset != fcsUnicodeSwapped) {
        QFile file(FFileInfo.FileName);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray head = file.read(64 * 1024);
            // A UTF-16 file that the charset detection reads shows its mark.
            const bool utf16 = FFileInfo.Charset == fcsAuto
                && (head.startsWith("\xFF\xFE") || head.startsWith("\xFE\xFF"));
            if (!utf16 && head.contains('\0')) {
                FFileInfo.NotText = true;
                FFileInfo.RowCount = 0;
                return FFileInfo;
            }
        }
    }
    FOptions.ScanningCSV = true;
    bool cancel = false;
    try {
        TCSVParser counter(FFileInfo.FileName, FOptions.DelimeterSetting, FFileInfo.Charset);
        counter.SetParseMode(pmCalculateRows);
        counter.ParseFile(0);
        // Integer division plus one: a file of two and a half chunks is announced as 2 + 1 = 3
        // parts.
        const int parts = int(counter.FileSize() / TCSVParser::kChunkSize) + 1;
        if (FOptions.OnProgressStart)
            cancel = FOptions.OnProgressStart(parts);
        int part = 1;
        while (!counter.GetEOF() && !cancel) {
            if (FOptions.OnProgressInProc)
                cancel = FOptions.OnProgressInProc(part);
            counter.ParseFile(0);
            ++part;
        }
        FFileInfo.RowCount = counter.RowCount();
        if (FOptions.OnProgressInProc) {
            FOptions.OnProgressInProc(part);
            // The hook stands first in the expression so that the closing -1 is sent even after a
            // cancel; the other way round, || would skip the call.
            cancel = FOptions.OnProgressInProc(-1) || cancel;
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TPreImportModel.GetFileInfo"));
        cancel = true;
    }
    FOptions.ScanningCSV = false;
    // A scan that was cut short has counted part of the rows at best, so its figure is dropped.
    if (cancel)
        FFileInfo.RowCount = -1;
    return FFileInfo;
}

QList<QPair<QString, bool>> TPreImportModel::GetFieldListForRelationsFrame() const
{
    QList<QPair<QString, bool>> result;
    for (const QString& line : FOptions.FieldsList.split(QLatin1Char('\n'))) {
        // Trimming also takes off a carriage return, so a list with Windows line ends still
        // matches the labels in IDFields.
        const QString label = line.trimmed();
        if (!label.isEmpty())
            result.append({label, FOptions.IDFields.contains(label)});
    }
    return result;
}

QString TPreImportModel::GetListOfAssignedFields() const
{
    return QStringList(FOptions.FieldsRelations.keys()).join(QLatin1Char('\n'));
}

// The converter is made once and then kept until DestroyConverter(); later changes of the frame or
// of FieldsList do not reach an existing one through this method.
bool TPreImportModel::PrepareConverting()
{
    if (FConverter == nullptr && FConverterFileFrame != nullptr)
        FConverter = CreateConverterToCSV(TConverterToCSVInfo{FConverterFileFrame,
            FOptions.XMLFrameParent, FOptions.ExcelFrameParent,
            FOptions.FieldsList.split(QLatin1Char('\n')).join(QLatin1Char(','))});
    // Without a converter only CSV files are read, which need no preparation.
    return FConverter == nullptr || FConverter->PrepeareConverting();
}

// Without a converter the caller gets the options' own delimiter settings and success. With one,
// AInfo is filled even when the conversion fails, so the caller can read the reason from it.
bool TPreImportModel::ConvertFileIfNeeded(TConvertionInfo& AInfo)
{
    if (FConverter == nullptr) {
        AInfo = TConvertionInfo{FOptions.DelimeterSetting, stCSV, QString(), QString()};
        return true;
    }
    // Changed converter settings make the wizard's links stale; a stored
    // configuration's links are kept.
    if (FOptions.IsWizardMode && FOptions.ForPreviewMode && FConverter->SettingsWasChanged())
        FOptions.FieldsRelations.clear();
    const bool ok = FConverter->Convert();
    AInfo = FConverter->LastConvertInfo();
    return ok;
}

QString TPreImportModel::GetPreparationErrors() const
{
    return FConverter == nullptr ? QString() : FConverter->LastConvertInfo().LastError;
}

QString TPreImportModel::GetConverterSettings()
{
    return FConverter == nullptr ? QString() : FConverter->GetSettings();
}

// Settings are dropped when there is no converter yet, so PrepareConverting() has to come first
// for them to take effect.
void TPreImportModel::SetConverterSettings(const QString& AValue)
{
    if (FConverter != nullptr)
        FConverter->SetSettings(AValue);
}

void TPreImportModel::OnBackToConverter()
{
    if (FConverter != nullptr)
        FConverter->OnGoBackToConverterFrameActions();
}

void TPreImportModel::DestroyConverter()
{
    if (FConverter != nullptr && FOptions.IsWizardMode)
        FConverter->ClearFramesParents();
    FConverter.reset();
}

// Dropping the parser makes GetCSVParser() build a new one that starts at the top of the file.
// Clearing FEof matters as much: ParseNextPortion() returns at once while it is set.
void TPreImportModel::InitImportProcess()
{
    FCSVParser.reset();
    FEof = false;
    FOptions.ForPreviewMode = false;
    FOptions.PortionNumber = 0;
    FHeader.clear();
}

// Goes through GetFileInfo(), so a changed file is scanned here first. A parser for another name
// or charset is replaced, which starts reading from the beginning.
TCSVParser& TPreImportModel::GetCSVParser()
{
    const TImportFileInfo& info = GetFileInfo();
    if (FCSVParser != nullptr
        && (FCSVParser->FileName() != info.FileName || FCSVParser->FileCharset() != info.Charset))
        FCSVParser.reset();
    if (FCSVParser == nullptr) {
        FCSVParser =
            std::make_unique<TCSVParser>(info.FileName, FOptions.DelimeterSetting, info.Charset);
        FEof = FCSVParser->GetEOF();
    }
    return *FCSVParser;
}

void TPreImportModel::ParseNextPortion()
{
    if (FEof)
        return;
    TCSVParser& parser = GetCSVParser();
    // A preview keeps the rows it has parsed, so filling again after a change of relations shows
    // the same rows instead of moving on in the file.
    if (FOptions.ForPreviewMode && parser.RowCount() > 0)
        return;
    parser.SetParseMode(pmNormal);
    // The header row is read on top of the portion size, so that portion 0 still holds PortionSize
    // data rows: with a size of 5000 it asks for 5001.
    const bool withHeader = FOptions.PortionNumber == 0 && FOptions.FirstRowIsNames;
    parser.ParseFile(FOptions.PortionSize + (withHeader ? 1 : 0));
    // Kept apart because row 0 of the later portions is data, while ColumnName() needs the header
    // for messages in all of them.
    if (withHeader && parser.Rows(0) != nullptr)
        FHeader = parser.Rows(0)->Cells();
    TakeParserIssues();
    FEof = parser.GetEOF();
}

// Sorts the parser's issues by whether the row is still in the portion: FillRow() refuses those
// that are, and the others become finished messages here. Both lists are rebuilt, since row
// indexes hold for one portion only.
void TPreImportModel::TakeParserIssues()
{
    FRowIssues.clear();
    FPortionIssues.clear();
    for (const TCSVRowIssue& issue : FCSVParser->Issues()) {
        // With a header, parser row 17 is data row 16, which the message below names as row 17.
        // The header itself gives -1 and is passed over.
        const qint64 dataRow = issue.row - (FOptions.FirstRowIsNames ? 1 : 0);  // from 0
        if (dataRow < 0)
            continue;
        if (issue.portionRow >= 0) {
            FRowIssues[issue.portionRow].append(PreImportIssueReason(issue));
            continue;
        }
        // Left out by the parser itself: named when it lies in the range.
        const bool inRange = (FOptions.StartRow < 0 || dataRow >= FOptions.StartRow)
            && (FOptions.EndRow < 0 || dataRow <= FOptions.EndRow);
        if (inRange)
            FPortionIssues.append(QStringLiteral("Row %1 (line %2): %3; the row is left out.")
                                      .arg(dataRow + 1)
                                      .arg(issue.line)
                                      .arg(PreImportIssueReason(issue)));
    }
}

// Index within the parsed portion, where portion 0 may begin with the header. PortionStart() and
// StartRow both count data rows without it.
int TPreImportModel::GetFirstRowIndex() const
{
    const int h = (FOptions.PortionNumber == 0 && FOptions.FirstRowIsNames) ? 1 : 0;
    if (FOptions.ForPreviewMode)
        return h;
    // With a portion size of 5000 and a header, StartRow 5 gives 1 + 5 - 0 = 6 in portion 0, and
    // StartRow 5003 gives 0 + 5003 - 5000 = 3 in portion 1.
    if (FOptions.PortionStart() < FOptions.StartRow && FOptions.StartRow < FOptions.PortionEnd())
        return h + FOptions.StartRow - FOptions.PortionStart();
    return h;
}

// The index is inclusive; with nothing parsed it is -1, below any first index, so the fill loop
// does not run.
int TPreImportModel::GetLastRowIndex() const
{
    const int parsed = FCSVParser == nullptr ? 0 : int(FCSVParser->RowCount());
    int last = parsed - 1;
    const int names = FOptions.FirstRowIsNames ? 1 : 0;
    // With names, EndRow 4999 and a size of 5000, portion 1 still enters here (5000 <= 5000) and
    // gets 0 + 4999 - 5000 = -1, hence no rows. This matches GetNeedExecuteCurrentBlock(), which
    // lets the same portion through.
    if (!FOptions.ForPreviewMode && FOptions.EndRow >= 0
        && FOptions.PortionStart() <= FOptions.EndRow + names
        && FOptions.EndRow < FOptions.PortionEnd()) {
        const int h = (FOptions.FirstRowIsNames && FOptions.PortionNumber == 0) ? 1 : 0;
        last = std::min(last, h + FOptions.EndRow - FOptions.PortionStart());
    }
    return last;
}

bool TPreImportModel::GetNeedExecuteCurrentBlock() const
{
    if (FOptions.StartRow == -1 && FOptions.EndRow == -1)
        return true;
    // EndRow is inclusive but PortionEnd() is one past the last row, so a StartRow equal to
    // PortionEnd() belongs to the next portion.
    if (FOptions.StartRow >= FOptions.PortionEnd())
        return false;
    // A range open at its end runs to the end of the file.
    if (FOptions.EndRow < 0)
        return true;
    return FOptions.PortionStart() <= FOptions.EndRow + (FOptions.FirstRowIsNames ? 1 : 0);
}

// Calls are counted apart from the list's size: the 101st call adds the closing line and later
// ones add nothing. FillImportDataSet() resets the count for each portion.
void TPreImportModel::AddPreImportError(const QString& AText)
{
    ++FPreImportErrorCalls;
    if (FPreImportErrorCalls <= kPreImportMaxErrors)
        FPreImportErrors.append(AText);
    else if (FPreImportErrorCalls == kPreImportMaxErrors + 1)
        FPreImportErrors.append(QStringLiteral("Too many errors ... "));
}

// Language 2 of table "t" gives "t|2". Zero and negative ids give the bare name, which
// SplitTableKey() reads back as -1.
QString TPreImportModel::MakeTableKey(const QString& ATable, int ALangId)
{
    return ALangId > 0 ? ATable + QLatin1Char('|') + QString::number(ALangId) : ATable;
}

void TPreImportModel::SplitTableKey(const QString& AKey, QString& ATable, int& ALangId)
{
    const qsizetype bar = AKey.indexOf(QLatin1Char('|'));
    if (bar < 0) {
        ATable = AKey;
        ALangId = -1;
        return;
    }
    ATable = AKey.left(bar);
    bool ok = false;
    ALangId = AKey.mid(bar + 1).toInt(&ok);
    if (!ok)
        ALangId = -1;
}

// Reads the current values that expressions refer to, with one query for each pair of table and
// language instead of one for each row. Without the SQL hook or the field list no lookup exists,
// and the expressions run without a current value.
void TPreImportModel::BuildFieldValueLookups()
{
    FFieldValues.clear();
    if (!FOptions.OnGetFieldValuesSQL || FOptions.FieldsForImport == nullptr)
        return;
    QMap<QString, QStringList> groups;
    for (auto it = FOptions.FieldsRelations.cbegin(); it != FOptions.FieldsRelations.cend(); ++it) {
        if (!it.value().HasFieldValueMacro)
            continue;
        const TImportFieldInfo* info = FOptions.FieldsForImport->Find(it.key());
        if (info == nullptr)
            continue;
        QStringList& fields = groups[MakeTableKey(info->Table, info->LanguageID)];
        // The id column leads every field list because the result rows are stored under it; the
        // check below keeps it from being asked for twice.
        if (fields.isEmpty())
            fields.append(FOptions.EntityIDField);
        if (!fields.contains(info->FieldName))
            fields.append(info->FieldName);
    }
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        QString table;
        int langId = -1;
        SplitTableKey(it.key(), table, langId);
        const QString sql =
            FOptions.OnGetFieldValuesSQL(table, it.value().join(QLatin1Char(',')), langId);
        std::unique_ptr<TMySqlResult> result = Connection().Connection().query(sql);
        TFieldValueLookup lookup;
        const int idColumn = result->fieldIndex(FOptions.EntityIDField);
        // A result without the id column leaves an empty lookup. When an id occurs in several
        // rows, the later row's texts replace the earlier ones.
        for (qsizetype row = 0; idColumn >= 0 && row < result->rowCount(); ++row) {
            QHash<QString, QString>& values =
                lookup.values[result->text(row, idColumn).toLongLong()];
            for (int c = 0; c < result->columnCount(); ++c)
                values.insert(result->fields().at(c).name, result->text(row, c));
        }
        FFieldValues.insert(it.key(), std::move(lookup));
    }
}

// RowNumber() counts from 0 with the header included. The header's place makes up for the missing
// one: row 17 is "Row 17" with a header and "Row 18" without.
QString TPreImportModel::RowName(int ARow) const
{
    const TParsedRow* row = FCSVParser == nullptr ? nullptr : FCSVParser->Rows(ARow);
    if (row == nullptr)
        return QStringLiteral("Row ?");
    const qint64 dataRow = row->RowNumber() + (FOptions.FirstRowIsNames ? 0 : 1);
    return QStringLiteral("Row %1 (line %2)").arg(dataRow).arg(row->Line());
}

// Falls back to the position counted from 1 when the header has no usable name: index 2 becomes
// "column 3".
QString TPreImportModel::ColumnName(const TImportRelation& ARelation) const
{
    const int index = ARelation.CSVColumnIndex;
    if (index >= 0 && index < FHeader.size() && !FHeader.at(index).trimmed().isEmpty())
        return QStringLiteral("column \"%1\"").arg(FHeader.at(index));
    return QStringLiteral("column %1").arg(index + 1);
}

// Gives the raw cell when there is no expression, else the expression's result. A failed
// expression adds an error and returns no text; it does not by itself refuse the row.
QString TPreImportModel::GetFieldText(const QString& ALabel, const TImportRelation& ARelation,
    int ARow, TImportDataSet& ADataSet, QHash<int, qint64>& AIDMap, qint64 AEntityID)
{
    if (ARelation.Expression.trimmed().isEmpty()) {
        if (ARelation.CSVColumnIndex < 0)
            return {};
        return FCSVParser->Cells(ARow, ARelation.CSVColumnIndex);
    }
    // The evaluator is made at the first expression, so files without any need none. A failure is
    // remembered for the rest of the fill: later rows report the stored reason without trying
    // again.
    if (FEvaluator == nullptr && !FEvaluatorFailed) {
        try {
            FEvaluator = CreateExpressionEvaluator();
            FEvaluator->SetMacroIndexCountIfNumeric(FCSVParser->ColumnCount());
        } catch (const std::exception& e) {
            FEvaluatorFailed = true;
            FEvaluatorError = ExceptionText(e);
        }
    }
    if (FEvaluator == nullptr) {
        AddPreImportError(QStringLiteral("%1: %2").arg(RowName(ARow), FEvaluatorError));
        return {};
    }
    const TParsedRow* row = FCSVParser->Rows(ARow);
    FEvaluator->SetMacroValuesList(row == nullptr ? QStringList() : row->Cells());
    // Reset for every expression, because the evaluator is shared and would otherwise still hold
    // the value of an earlier field or row.
    FEvaluator->SetFieldValue(QStringLiteral(""));
    if (ARelation.HasFieldValueMacro && FOptions.FieldsForImport != nullptr) {
        if (const TImportFieldInfo* info = FOptions.FieldsForImport->Find(ALabel)) {
            auto lookup = FFieldValues.constFind(MakeTableKey(info->Table, info->LanguageID));
            if (lookup != FFieldValues.constEnd()) {
                // AEntityID is -1 until FillRow() has read the entity's id field, so
                // identification fields that come before it find no values here.
                auto values = lookup->values.constFind(AEntityID);
                if (values != lookup->values.constEnd()) {
                    FEvaluator->SetFieldValue(values->value(info->FieldName));
                    const int recNo = ADataSet.RecordCount() + 1;
                    if (!AIDMap.contains(recNo))
                        AIDMap.insert(recNo, AEntityID);
                }
            }
        }
    }
    const TFieldType type = FOptions.OnGetFieldType ? FOptions.OnGetFieldType(ALabel) : ftString;
    if (FEvaluator->Execute(ARelation.Expression, type) != eerExecuted) {
        AddPreImportError(QStringLiteral("%1: the expression of \"%2\" failed: %3")
                              .arg(RowName(ARow), ALabel, FEvaluator->LastErrorMessage()));
        return {};
    }
    return FEvaluator->ResultAsString();
}

bool TPreImportModel::FillField(const QString& ALabel, const TImportRelation& ARelation, int ARow,
    TImportDataSet& ADataSet, QHash<int, qint64>& AIDMap, qint64 AEntityID, QString& AError)
{
    const QString text = GetFieldText(ALabel, ARelation, ARow, ADataSet, AIDMap, AEntityID);
    // Expression results are stored without conversion, as the evaluator was already given the
    // field's type. Blank text is not a conversion error either; FillRow() decides whether a blank
    // is allowed.
    if (text.trimmed().isEmpty() || !ARelation.Expression.trimmed().isEmpty()) {
        ADataSet.SetFieldText(ALabel, text.trimmed().isEmpty() ? QStringLiteral("") : text);
        return true;
    }
    const TFieldType type = FOptions.OnGetFieldType ? FOptions.OnGetFieldType(ALabel) : ftString;
    QString value = text;
    bool ok = true;
    QString kind;
    if (PreImportIsIntegerType(type)) {
        qint64 number = 0;
        ok = FRegional->TryStrToInt64(text.trimmed(), number);
        value = QString::number(number);
        kind = QStringLiteral("an integer");
    } else if (PreImportIsFloatType(type)) {
        double number = 0;
        // The converter reads no thousands separators: "1.234,5" is 1234.5.
        QString digits = text.trimmed();
        const QChar thousands = FOptions.FormatSettings.ThousandSeparator;
        // If both separators were the same character, removing it would also take out the decimal
        // mark and turn "12,5" into 125.
        if (!thousands.isNull() && thousands != FOptions.FormatSettings.DecimalSeparator)
            digits.remove(thousands);
        ok = FRegional->TryStrToFloat(digits, number);
        value = FloatToSQLText(number);
        kind = QStringLiteral("a number");
    } else if (PreImportIsDateType(type)) {
        QDateTime moment;
        ok = FRegional->TryStrToDateTime(text.trimmed(), moment);
        // The SQL form is independent of the source's date format; "hh" without an AM/PM mark is
        // the 24-hour clock, and a moment at midnight ends in 00:00:00.
        value = moment.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
        kind = QStringLiteral("a date");
    }
    if (!ok) {
        // The shop would store the column's default in its place (a price of
        // 0): the row is not imported at all.
        AError = QStringLiteral("%1: \"%2\" in %3 is not %4 for \"%5\"; the row is left out.")
                     .arg(RowName(ARow), text, ColumnName(ARelation), kind, ALabel);
        return false;
    }
    ADataSet.SetFieldText(ALabel, value);
    return true;
}

// False means that the record under construction must be cancelled; the reason has been added to
// the errors by then. It stops at the first value that fails, so a row gives one such message.
bool TPreImportModel::FillRow(int ARow, TImportDataSet& ADataSet, QHash<int, qint64>& AIDMap)
{
    if (FRowIssues.contains(ARow)) {
        AddPreImportError(
            QStringLiteral("%1: %2; the row is left out.")
                .arg(RowName(ARow), FRowIssues.value(ARow).join(QStringLiteral(", "))));
        return false;
    }
    const TParsedRow* row = FCSVParser->Rows(ARow);
    ADataSet.SetSourceRow(
        row == nullptr ? 0 : row->RowNumber() + (FOptions.FirstRowIsNames ? 0 : 1),
        row == nullptr ? 0 : row->Line());
    // Identification fields go first because the lookups for the other fields need the entity id.
    // An id that is no number stays -1, which is not an error here.
    qint64 entityID = -1;
    QString error;
    for (const QString& label : FOptions.IDFields) {
        auto relation = FOptions.FieldsRelations.constFind(label);
        if (relation == FOptions.FieldsRelations.constEnd() || !ADataSet.HasField(label))
            continue;
        if (!FillField(label, relation.value(), ARow, ADataSet, AIDMap, entityID, error)) {
            AddPreImportError(error);
            return false;
        }
        const QString text = ADataSet.FieldText(label);
        if (text.trimmed().isEmpty()) {
            AddPreImportError(
                QStringLiteral("%1: the identification field \"%2\" is empty; the row is left out.")
                    .arg(RowName(ARow), label));
            return false;
        }
        if (label == FOptions.EntityIDField) {
            bool ok = false;
            entityID = text.toLongLong(&ok);
            if (!ok)
                entityID = -1;
        }
    }
    for (auto it = FOptions.FieldsRelations.cbegin(); it != FOptions.FieldsRelations.cend(); ++it) {
        // A relation whose label the dataset lacks is skipped, so relations kept for other fields
        // do no harm.
        if (FOptions.IDFields.contains(it.key()) || !ADataSet.HasField(it.key()))
            continue;
        if (!FillField(it.key(), it.value(), ARow, ADataSet, AIDMap, entityID, error)) {
            AddPreImportError(error);
            return false;
        }
    }
    return true;
}

// Compares the file fields instead of calling GetFileInfo(), which could start a scan and call the
// progress hooks from here.
bool TPreImportModel::CanFillAside() const
{
    // The file as last read (a changed one is scanned by the owner first).
    if (FSetFile.FileName != FFileInfo.FileName || FSetFile.Charset != FFileInfo.Charset
        || FSetFile.Source != FFileInfo.Source || FFileInfo.NotText)
        return false;
    for (const TImportRelation& relation : FOptions.FieldsRelations)
        if (relation.HasFieldValueMacro || !relation.Expression.trimmed().isEmpty())
            return false;
    return true;
}

// An exception is logged and added to the errors but does not count as a cancel: the result keeps
// its value and the records posted before it stay.
bool TPreImportModel::FillImportDataSet(
    TImportDataSet& ADataSet, QHash<int, qint64>& AIDMap, bool AReportProgress)
{
    // The conditional yields a copy of the hook, which the reference keeps alive to the end of the
    // method. The scan in GetFileInfo() uses the options' hooks directly, whatever AReportProgress
    // says.
    const auto& onStart = AReportProgress ? FOptions.OnProgressStart : std::function<bool(int)>();
    const auto& onProgress =
        AReportProgress ? FOptions.OnProgressInProc : std::function<bool(int)>();
    bool result = true;
    FPreImportErrors.clear();
    FPreImportErrorCalls = 0;
    if (GetFileInfo().NotText) {
        ADataSet.Close();
        ADataSet.Open();
        // Marks the file as finished, so that an owner looping on EofFile() stops.
        FEof = true;
        AddPreImportError(
            QStringLiteral("The file \"%1\" holds binary data, not text: nothing was imported.")
                .arg(GetFileInfo().Source));
        return false;
    }
    try {
        ADataSet.Close();
        ADataSet.Open();
        // Has to precede the index methods below, which use the parsed row count, and the loop
        // over FPortionIssues, which it fills.
        ParseNextPortion();
        for (const QString& text : FPortionIssues)
            AddPreImportError(text);
        FEvaluator.reset();
        FEvaluatorFailed = false;
        // FillField() uses the converter without a null check, so it must exist before the first
        // row; it is released again after the loop.
        FRegional = std::make_unique<TRegionalDataConverter>(FOptions.FormatSettings);
        AIDMap.clear();
        // Later portions reuse the values read for portion 0, so the queries run once for an
        // import.
        if (FOptions.ForPreviewMode || FOptions.PortionNumber == 0)
            BuildFieldValueLookups();
        const int first = GetFirstRowIndex();
        const int last = GetLastRowIndex();
        // The hook returns true to cancel, hence the negation; a cancel here keeps the loop from
        // starting.
        if (onStart)
            result = !onStart(last - first + 1);
        for (int row = first; row <= last && result; ++row) {
            ADataSet.Append();
            // Posting waits until the whole row is filled, so a field that fails late takes the
            // row's earlier values with it.
            if (FillRow(row, ADataSet, AIDMap))
                ADataSet.Post();
            else
                ADataSet.Cancel();
            if (onProgress)
                result = !onProgress(row - first + 1);
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TPreImportModel.FillImportDataSet"));
        AddPreImportError(ExceptionText(e));
    }
    if (onProgress)
        result = !onProgress(-1) && result;
    FEof = FCSVParser == nullptr || FCSVParser->GetEOF();
    FEvaluator.reset();
    FRegional.reset();
    return result;
}

}  // namespace tb
