/*
 * Talks to the Sheets v4 service: it opens a spreadsheet, loads rows of one active sheet into
 * memory and appends buffered rows. Each call builds a TSheetsRequest and sends it through
 * TGSpreadSheets::Exec, which counts it and keeps the error text, then reads the JSON answer. A
 * spreadsheet has to be open before a sheet can be activated, and a sheet active before rows are
 * read or written. Reader and writer both work on the TValueRange inside the active sheet: the
 * reader takes its FValuesRange.FEndRow as the read position, the writer uses its grid as the
 * outgoing batch.
 */
#include "sources/cloud/GSpreadSheets.h"

#include "app/AppSettings.h"
#include "foundation/LogFacade.h"

#include <QtCore/QJsonDocument>
#include <QtCore/QLocale>
#include <QtCore/QThread>

namespace tb {

namespace {

const QString kSheetsPath = QStringLiteral("v4/spreadsheets");

// Post asks this before another attempt. A status of 0 (no HTTP answer) and a 4xx other than 429
// are final at once.
bool sheetsRetryable(int ACode)
{
    return ACode == 429 || (ACode >= 500 && ACode <= 599);
}

// The service's message of an error answer with its status.
QString sheetsErrorMessage(const TAPIsResponse& AResponse)
{
    const QString message = GoogleErrorMessage(AResponse);
    // Status 0 means there was no HTTP answer, so the text carries no "HTTP 0" prefix.
    if (AResponse.FCode == 0)
        return message.isEmpty() ? QStringLiteral("No answer from the Sheets service") : message;
    // The message goes in last, so a "%1" inside it is not taken for a placeholder.
    return QStringLiteral("HTTP %1: %2").arg(AResponse.FCode).arg(message);
}

// A body that is no JSON object gives an empty object; the callers then read empty texts, zeros
// and empty arrays instead of failing.
QJsonObject sheetsAnswer(const TAPIsResponse& AResponse)
{
    return QJsonDocument::fromJson(AResponse.FResponseStr.toUtf8()).object();
}

}  // namespace

QString GoogleSheetsApiUrl()
{
    return ServiceSetting(ServiceKeys::GoogleSheetsUrl);
}

QString GoogleSheetsEditorUrl()
{
    return ServiceSetting(ServiceKeys::GoogleSheetsEditorUrl);
}

// --- requests

TSheetsRequest::TSheetsRequest(const QString& ASpreadsheetId, const QString& ARange,
    const QString& AMethod, TRequestMethod AVerb)
    : id_(ASpreadsheetId), range_(ARange), method_(AMethod)
{
    FRequestMethod = AVerb;
}

QString TSheetsRequest::GetBaseUrl() const
{
    QString base = GoogleSheetsApiUrl();
    // Trailing slashes are cut so that a configured base ending in "/" or "//" still joins with
    // exactly one.
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    // An unset base stays empty instead of turning into the bare path "/v4/spreadsheets".
    return base.isEmpty() ? base : base + QLatin1Char('/') + kSheetsPath;
}

QStringList TSheetsRequest::GetPath() const
{
    // Id and range are separate segments, so a "/" in a sheet title is not confused with a path
    // separator here. Without a range the request addresses the spreadsheet itself, as OpenFile
    // and AppendNewSheet need.
    QStringList path{id_};
    if (!range_.isEmpty())
        path << QStringLiteral("values") << range_;
    return path;
}

QString TSheetsRequest::GetPathSuffix() const
{
    return method_.isEmpty() ? QString() : QLatin1Char(':') + method_;
}

TSheetsRequest& TSheetsRequest::SetFieldsToSelect(const QString& AFields)
{
    // The whole selector text is compared: "a,b" followed by "a" keeps both.
    if (!fields_.contains(AFields)) {
        fields_.append(AFields);
        // The query holds a single "fields" entry, rebuilt from the full list: after "a" and then
        // "b" it is fields=a,b.
        query_.removeIf([](const auto& AItem) { return AItem.first == QLatin1String("fields"); });
        query_.append({QStringLiteral("fields"), fields_.join(QLatin1Char(','))});
    }
    return *this;
}

TSheetsRequest& TSheetsRequest::SetValueInputOption(TValueInputOption AOption)
{
    // Indexed by the enum's value, so the order here must follow TValueInputOption.
    static const char* const names[] = {"INPUT_VALUE_OPTION_UNSPECIFIED", "RAW", "USER_ENTERED"};
    // The former entry is dropped first, so the last call wins and the parameter is never sent
    // twice.
    query_.removeIf(
        [](const auto& AItem) { return AItem.first == QLatin1String("valueInputOption"); });
    query_.append({QStringLiteral("valueInputOption"), QLatin1String(names[int(AOption)])});
    return *this;
}

// --- values

void TGridValues::AppendValues(const QJsonArray& AValues)
{
    for (const QJsonValue& row : AValues) {
        // A skipped element takes no row number; the next array follows the previous one without a
        // gap.
        if (!row.isArray())
            continue;
        const QJsonArray cells = row.toArray();
        // The count before the increment is the new row's number. An empty array still makes a
        // row, so RowCount() includes blank rows in the middle of an answer.
        QMap<int, QString>& target = FData[FRowCount++];
        for (int c = 0; c < cells.size(); ++c) {
            const QJsonValue cell = cells.at(c);
            // QJsonDocument writes only arrays and objects, so a cell that is no string is wrapped
            // in an array and the brackets are cut off again: 12.5 becomes "[12.5]", then "12.5";
            // true becomes "true".
            target.insert(c,
                cell.isString() ? cell.toString()
                                : QString::fromUtf8(QJsonDocument(QJsonArray{cell})
                                                        .toJson(QJsonDocument::Compact)
                                                        .mid(1)
                                                        .chopped(1)));
        }
        FColCount = std::max(FColCount, int(cells.size()));
    }
}

void TGridValues::SetValue(int ACol, int ARow, const QString& AText)
{
    // The look-up has to come before FData[ARow] below, which creates the row; after it the row
    // would always be found and FRowCount would never grow.
    if (FData.find(ARow) == FData.end())
        FRowCount = std::max(FRowCount, ARow + 1);
    FData[ARow].insert(ACol, AText);
    FColCount = std::max(FColCount, ACol + 1);
}

QString TGridValues::GetValue(int ACol, int ARow) const
{
    // A look-up with find creates no row. A missing row and a missing column both read as an empty
    // text.
    const auto row = FData.find(ARow);
    return row == FData.end() ? QString() : row->second.value(ACol);
}

// The counts are reset with the cells because AppendValues numbers its next row from FRowCount.
void TGridValues::Clear()
{
    FData.clear();
    FColCount = 0;
    FRowCount = 0;
}

QJsonArray TGridValues::ToJson() const
{
    QJsonArray rows;
    for (const auto& [number, cells] : FData) {
        QJsonArray row;
        // Each row is padded to the widest one, so columns stay aligned: with FColCount 4, cells 0
        // and 2 set to "a" and "c" give ["a","","c",""].
        for (int c = 0; c < FColCount; ++c)
            row.append(cells.value(c));
        rows.append(row);
    }
    return rows;
}

// A key the answer lacks leaves 0 or an empty text, so a sheet without gridProperties counts as
// having no rows and no columns.
TSheetProperties TSheetProperties::FromJson(const QJsonObject& AObject)
{
    TSheetProperties p;
    p.FIndex = AObject.value(QLatin1String("index")).toInt();
    p.FSheetId = AObject.value(QLatin1String("sheetId")).toInt();
    p.FSheetType = AObject.value(QLatin1String("sheetType")).toString();
    p.FTitle = AObject.value(QLatin1String("title")).toString();
    const QJsonObject grid = AObject.value(QLatin1String("gridProperties")).toObject();
    p.FColumnCount = grid.value(QLatin1String("columnCount")).toInt();
    p.FRowCount = grid.value(QLatin1String("rowCount")).toInt();
    return p;
}

QByteArray TValueRange::ToJson() const
{
    QJsonArray values = FGridValues.ToJson();
    // CalcDataRange depends on this form: its probe has no rows and still needs a row to append.
    if (values.isEmpty())
        values.append(QJsonArray());
    return QJsonDocument(QJsonObject{{QStringLiteral("range"), RangeToA1(FValuesRange)},
                             {QStringLiteral("majorDimension"), FMajorDimension},
                             {QStringLiteral("values"), values}})
        .toJson(QJsonDocument::Compact);
}

// --- sheets

void TSheets::GetRowValues(int ARow, QStringList& AList) const
{
    // Cleared before the range check, so a caller never keeps the cells of a previous row.
    AList.clear();
    const TGridValues& grid = FDataValues.FGridValues;
    if (ARow < 0 || ARow >= grid.RowCount())
        return;
    // The width is the larger of the reported extent and the widest loaded row, so that short rows
    // are filled up: with an extent of 6 and rows of 4 cells the list has 6 texts, the last two
    // empty.
    const int columns = std::max(GetDataColumnCount(), grid.ColCount());
    for (int c = 0; c < columns; ++c)
        AList.append(grid.GetValue(c, ARow));
}

bool TSheets::GetIsAllDataLoaded() const
{
    // A known extent ends the reading before the grid does: with 120 data rows in a grid of 1000,
    // position 120 is the end. While the extent is 0 only the grid's row count decides.
    if (GetDataRowCount() > 0 && GetPosition() >= GetDataRowCount())
        return true;
    return GetPosition() >= FProperties.FRowCount;
}

QString TSheets::GetNextRange(int ACount) const
{
    TRangeRec range = FDataValues.FValuesRange;
    range.FSheetTitle = GetTitle();
    // The range last read may name columns; they are dropped because whole rows are asked for.
    range.FStartCol.clear();
    range.FEndCol.clear();
    if (ACount > 0) {
        const int last = std::max(0, GetPosition());
        // With position 1000, a count of 500 and an extent of 1200 the rows are 1001 to 1200. At
        // position 1200 the start is already 1201, and the max() keeps the end from falling before
        // it.
        const int limit = GetDataRowCount() > 0 ? GetDataRowCount() : FProperties.FRowCount;
        range.FStartRow = last + 1;
        range.FEndRow = last + ACount;
        if (limit > 0 && range.FEndRow > limit)
            range.FEndRow = std::max(limit, range.FStartRow);
    }
    return RangeToRowsA1(range);
}

QString TSheets::GetStartRange() const
{
    return RangeToA1(GetTitle(), QStringLiteral("A"), 1);
}

// --- spreadsheet

TGSpreadSheets::TGSpreadSheets() = default;
TGSpreadSheets::~TGSpreadSheets() = default;

void TGSpreadSheets::SetOAuth2(std::shared_ptr<TOAuth2> AValue)
{
    oauth_ = std::move(AValue);
}

bool TGSpreadSheets::Exec(TSheetsRequest& ARequest)
{
    // Counted before sending, so failed requests and each retry of Post are included.
    ++requests_;
    TServiceClient service(oauth_);
    if (service.ExecRequest(ARequest)) {
        lastError_.clear();
        return true;
    }
    // Kept until the next successful request; the writer copies it into its exceptions.
    lastError_ = sheetsErrorMessage(ARequest.FResponse);
    return false;
}

bool TGSpreadSheets::OpenFile(const QString& AId)
{
    if (!oauth_) {
        lastError_ = QStringLiteral("No Google account is chosen");
        return false;
    }
    // The id alone is not enough: it stays set after CloseFile and after a failed load, and only
    // loaded_ tells that the sheets belong to it.
    if (AId == id_ && loaded_)
        return true;
    // The old spreadsheet is dropped before the request, so after a refusal nothing is open,
    // rather than the former file under the new id.
    CloseFile();
    id_ = AId;
    TSheetsRequest request(AId, {}, {}, TRequestMethod::rmGet);
    // Only titles and sheet properties are requested; cell values come later through the reader.
    request.SetFieldsToSelect(
        QStringLiteral("spreadsheetId,spreadsheetUrl,properties(title),sheets(properties)"));
    if (!Exec(request))
        return false;
    const QJsonObject answer = sheetsAnswer(request.FResponse);
    title_ = answer.value(QLatin1String("properties"))
                 .toObject()
                 .value(QLatin1String("title"))
                 .toString();
    url_ = answer.value(QLatin1String("spreadsheetUrl")).toString();
    for (const QJsonValue& sheet : answer.value(QLatin1String("sheets")).toArray())
        sheets_.push_back(std::make_unique<TSheets>(TSheetProperties::FromJson(
            sheet.toObject().value(QLatin1String("properties")).toObject())));
    loaded_ = true;
    return true;
}

bool TGSpreadSheets::CloseFile()
{
    // active_ points to an object owned by sheets_, so it is reset before the sheets are
    // destroyed.
    active_ = nullptr;
    sheets_.clear();
    loaded_ = false;
    title_.clear();
    url_.clear();
    return true;
}

TSheets* TGSpreadSheets::GetSheets(int APosition) const
{
    return APosition >= 0 && APosition < int(sheets_.size()) ? sheets_[APosition].get() : nullptr;
}

QStringList TGSpreadSheets::SheetTitles() const
{
    QStringList titles;
    for (const auto& sheet : sheets_)
        titles.append(sheet->GetTitle());
    return titles;
}

bool TGSpreadSheets::DoActivateSheet(const QString& ATitle)
{
    // A blank title leaves the active sheet as it was, whereas a title that is not found below
    // leaves none active. The comparison is exact, including case and blanks.
    if (ATitle.trimmed().isEmpty() || !loaded_)
        return false;
    active_ = nullptr;
    for (const auto& sheet : sheets_)
        if (sheet->GetTitle() == ATitle) {
            active_ = sheet.get();
            break;
        }
    return active_ != nullptr;
}

bool TGSpreadSheets::AppendNewSheet(const QString& ATitle)
{
    if (!loaded_)
        return false;
    TSheetsRequest request(id_, {}, QStringLiteral("batchUpdate"), TRequestMethod::rmPost);
    const QJsonObject add{{QStringLiteral("addSheet"),
        QJsonObject{
            {QStringLiteral("properties"), QJsonObject{{QStringLiteral("title"), ATitle}}}}}};
    request.SetBody(QString::fromUtf8(QJsonDocument(
        QJsonObject{{QStringLiteral("requests"),
            QJsonArray{add}}}).toJson(QJsonDocument::Compact)));
    if (!Exec(request))
        return false;
    // Stays false when the answer holds no "addSheet" reply, even though the request itself
    // succeeded.
    bool activated = false;
    for (const QJsonValue& reply :
        sheetsAnswer(request.FResponse).value(QLatin1String("replies")).toArray()) {
        const QJsonObject added = reply.toObject().value(QLatin1String("addSheet")).toObject();
        if (added.isEmpty())
            continue;
        // Built from the reply because the service assigns the sheet id. The vector holds
        // pointers, so existing TSheets objects stay in place when it grows.
        sheets_.push_back(std::make_unique<TSheets>(
            TSheetProperties::FromJson(added.value(QLatin1String("properties")).toObject())));
        // Goes through the virtual DoActivateSheet, which lets the writer move its buffer to the
        // new sheet.
        activated = ActivateSheet(sheets_.back()->GetTitle());
    }
    return activated;
}

QString TGSpreadSheets::GetViewEditUrl() const
{
    if (!loaded_)
        return {};
    // Without an active sheet the address reported on opening is used; otherwise the sheet id goes
    // in as gid, so the editor opens on that sheet.
    if (active_ == nullptr)
        return url_;
    return GoogleSheetsEditorUrl()
        + QStringLiteral("/spreadsheets/d/%1/edit#gid=%2").arg(id_).arg(active_->GetSheetID());
}

// --- reader

bool TGSpreadSheetsReader::CalcDataRange()
{
    if (active_ == nullptr)
        return false;
    TValueRange& values = active_->Values();
    // One non-zero count marks the extent as known. A table reported with neither columns nor rows
    // leaves both at 0, and the next call asks again.
    if (values.FDataColumnCount > 0 || values.FDataRowCount > 0)
        return true;
    // An append of one empty row writes nothing; its answer tells the table.
    TValueRange probe;
    probe.FValuesRange = ParseA1Range(active_->GetStartRange());
    probe.FValuesRange.FSheetTitle = active_->GetTitle();
    TSheetsRequest request(FSpreadSheetsID(), active_->GetStartRange(), QStringLiteral("append"),
        TRequestMethod::rmPost);
    request.SetValueInputOption(TValueInputOption::USER_ENTERED);
    request.SetBody(QString::fromUtf8(probe.ToJson()));
    if (!Exec(request))
        return false;
    const TRangeRec table =
        ParseA1Range(sheetsAnswer(request.FResponse).value(QLatin1String("tableRange")).toString());
    // The column index counts from 0, hence the + 1: a table ending at F120 gives index 5, so 6
    // columns, and 120 rows.
    values.FDataColumnCount = table.FEndCol.isEmpty() ? 0 : ColumnLettersToIndex(table.FEndCol) + 1;
    values.FDataRowCount = table.FEndRow;
    return true;
}

bool TGSpreadSheetsReader::ReadSheetValues(int AMaximum)
{
    return ReadNextRows(AMaximum < 1 ? 500 : AMaximum);
}

bool TGSpreadSheetsReader::ReadNextRows(int ACount)
{
    // Reset first, so that a failed read reports 0 rows rather than the number of the read before.
    lastReadRows_ = 0;
    if (active_ == nullptr)
        return false;
    const QString range = active_->GetNextRange(ACount);
    TSheetsRequest request(FSpreadSheetsID(), range, {}, TRequestMethod::rmGet);
    if (!Exec(request))
        return false;
    const QJsonObject answer = sheetsAnswer(request.FResponse);
    TValueRange& values = active_->Values();
    if (answer.contains(QLatin1String("majorDimension")))
        values.FMajorDimension = answer.value(QLatin1String("majorDimension")).toString();
    // Taken from the range as GetNextRange clipped it, not from ACount. If rows 501:1000 were
    // asked for and the answer names 501:800, the position still becomes 1000.
    const int requestedEnd = ParseA1Range(range).FEndRow;
    TRangeRec read = answer.contains(QLatin1String("range"))
        ? ParseA1Range(answer.value(QLatin1String("range")).toString())
        : ParseA1Range(range);
    // The position never goes back, and never stops short of the rows asked
    // for: the next read starts after them.
    read.FEndRow = std::max({read.FEndRow, requestedEnd, active_->GetPosition()});
    // Storing the range is what moves the position, since GetPosition reads its FEndRow.
    values.FValuesRange = read;
    // The growth of the grid is counted, not the range: the service leaves out trailing empty
    // rows, so the position may advance by 500 while LastReadRows() is 37.
    const int before = values.FGridValues.RowCount();
    values.FGridValues.AppendValues(answer.value(QLatin1String("values")).toArray());
    lastReadRows_ = values.FGridValues.RowCount() - before;
    return true;
}

TValueRange* TGSpreadSheetsReader::GetSheetValues()
{
    if (active_ == nullptr)
        return nullptr;
    if (active_->GetDataRowCount() == 0 && active_->GetIsEmpty()) {
        // The extent comes first so that the 25 rows can be clipped to it. A refusal is not fatal
        // here: GetNextRange then falls back to the grid's row count.
        CalcDataRange();
        ReadNextRows(25);
    }
    return &active_->Values();
}

bool TGSpreadSheetsReader::GetEndOfSheet() const
{
    // No active sheet counts as the end, so a loop that reads until the end stops.
    return active_ == nullptr || active_->GetIsAllDataLoaded();
}

// FValuesRange describes the last read only, so this holds while that read began at the first row.
bool TGSpreadSheetsReader::GetIsStartRangeValues() const
{
    return active_ != nullptr && !active_->GetIsEmpty()
        && active_->Values().FValuesRange.FStartRow <= 1;
}

bool TGSpreadSheetsReader::GetIsValuesExist() const
{
    // 500 is also the default batch of ReadSheetValues, so one default read from the top still
    // satisfies this.
    return active_ != nullptr && !active_->GetIsEmpty() && active_->GetPosition() <= 500;
}

void TGSpreadSheetsReader::ClearData()
{
    // Only the cells go; position and extent stay. A caller can therefore empty the grid between
    // reads and continue with the following rows.
    if (active_ != nullptr)
        active_->Values().FGridValues.Clear();
}

int TGSpreadSheetsReader::GetPosition() const
{
    return active_ == nullptr ? 0 : active_->GetPosition();
}

void TGSpreadSheetsReader::SetPosition(int AValue)
{
    // Loaded rows are kept. After a value of 0 the next read starts at row 1 and appends those
    // rows below the ones already in the grid.
    if (active_ != nullptr)
        active_->SetPosition(AValue);
}

// --- writer

QString SheetCellText(const QString& AText)
{
    QString text = AText;
    // "-5" parses as a number and goes out unchanged; "-5 apples" and "=1+1" do not and get the
    // apostrophe. The C locale keeps the decision independent of the user's settings. An empty
    // text matches none of the characters.
    const QChar first = text.isEmpty() ? QChar() : text.at(0);
    if (first == u'\''
        || ((first == u'=' || first == u'+' || first == u'-' || first == u'@') && [&text] {
               bool number = false;
               QLocale::c().toDouble(text, &number);
               return !number;
           }()))
        text.prepend(QLatin1Char('\''));
    // Measured after the apostrophe is added, since that counts too: a formula text of exactly
    // 50000 characters loses its last one.
    if (text.size() > TGSpreadSheetsWriter::kMaxCellLength) {
        qsizetype cut = TGSpreadSheetsWriter::kMaxCellLength;
        // Half a character pair would be no text at all.
        if (text.at(cut - 1).isHighSurrogate())
            --cut;
        text.truncate(cut);
    }
    return text;
}

bool TGSpreadSheetsWriter::DoActivateSheet(const QString& ATitle)
{
    // Reset before the attempt, so that after a failed activation WriteValue and Post throw
    // instead of filling the previous sheet.
    buffer_ = nullptr;
    if (!TGSpreadSheets::DoActivateSheet(ATitle))
        return false;
    buffer_ = &active_->Values();
    // ToJson writes this range into the body, so it is set to the same start cell, A1, that Post
    // addresses through GetStartRange.
    buffer_->FValuesRange = TRangeRec();
    buffer_->FValuesRange.FSheetTitle = active_->GetTitle();
    buffer_->FValuesRange.FStartCol = QStringLiteral("A");
    buffer_->FValuesRange.FStartRow = 1;
    return true;
}

void TGSpreadSheetsWriter::ClearData()
{
    if (active_ == nullptr)
        throw ESheetsError(QStringLiteral("No sheet is open to clear"));
    TRangeRec rows;
    rows.FSheetTitle = active_->GetTitle();
    rows.FStartRow = 1;
    // At least row 1, so that a sheet reported with 0 rows does not give an end before the start.
    rows.FEndRow = std::max(1, active_->Properties().FRowCount);
    TSheetsRequest request(
        FSpreadSheetsID(), RangeToRowsA1(rows), QStringLiteral("clear"), TRequestMethod::rmPost);
    request.SetBody(QStringLiteral("{}"));
    if (!Exec(request))
        throw ESheetsError(QStringLiteral("Cannot clear the sheet \"%1\": %2")
                               .arg(active_->GetTitle(), LastError()));
}

void TGSpreadSheetsWriter::WriteValue(int ACol, int ARow, const QString& AText)
{
    if (buffer_ == nullptr)
        throw ESheetsError(QStringLiteral("No sheet is open to write"));
    // ARow counts within the current batch: Post empties the buffer, and the batch after it begins
    // at row 0 again.
    buffer_->FGridValues.SetValue(ACol, ARow, SheetCellText(AText));
}

void TGSpreadSheetsWriter::Post()
{
    if (buffer_ == nullptr)
        throw ESheetsError(QStringLiteral("No sheet is open to write"));
    // Row count and body are taken before the buffer is emptied below; every attempt sends this
    // same body.
    const int rows = buffer_->FGridValues.RowCount();
    const QString body = QString::fromUtf8(buffer_->ToJson());
    // The next batch starts with an empty buffer whatever happens here.
    buffer_->FGridValues.Clear();
    int pause = FirstPauseMs;
    for (int attempt = 1;; ++attempt) {
        TSheetsRequest request(FSpreadSheetsID(), active_->GetStartRange(),
            QStringLiteral("append"), TRequestMethod::rmPost);
        request.SetValueInputOption(TValueInputOption::USER_ENTERED);
        request.SetBody(body);
        if (Exec(request)) {
            // Raised only after a success, so the exception's row count covers the earlier batches
            // and not the refused one.
            rowsSent_ += rows;
            return;
        }
        // With the defaults of 4 attempts and 1000 ms the waits are 1000, 2000 and 4000 ms; the
        // fourth failure throws.
        if (!sheetsRetryable(request.FResponse.FCode) || attempt >= Attempts)
            throw ESheetsError(
                QStringLiteral("The sheet \"%1\" refused rows after %2 rows were written: %3")
                    .arg(active_->GetTitle())
                    .arg(rowsSent_)
                    .arg(LastError()));
        LogStr(QStringLiteral("Append to \"%1\" answered %2; trying again in %3 ms")
                   .arg(active_->GetTitle())
                   .arg(request.FResponse.FCode)
                   .arg(pause),
            QStringLiteral("TGSpreadSheetsWriter.Post"));
        if (Pause)
            Pause(pause);
        else
            QThread::msleep(ulong(pause));
        pause *= 2;
    }
}

}  // namespace tb
