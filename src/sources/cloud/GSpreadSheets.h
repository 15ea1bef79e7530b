#pragma once
// The Sheets service (version 4) for imports and exports: an opened
// spreadsheet with an active sheet (TGSpreadSheets), a reader that loads a
// sheet in row ranges, each starting after the last row read
// (TGSpreadSheetsReader), and a writer that buffers cells and appends them
// in batches, retrying an answer of 429 or 5xx a few times with a growing
// pause (TGSpreadSheetsWriter). The range of a request travels as one
// encoded path segment, so a sheet title holding "#", "&", "'" or a blank
// reaches the service as typed.
//
// Requests report failure through their results (LastError() says why);
// the writer throws ESheetsError, since an export that lost rows must not
// end as a success. One thread at a time per object.

#include "foundation/Exception.h"
#include "sources/cloud/A1Notation.h"
#include "sources/cloud/ServiceClient.h"

#include <QtCore/QJsonArray>
#include <QtCore/QJsonObject>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace tb {

class TOAuth2;

class ESheetsError : public Exception {
public:
    using Exception::Exception;
};

enum class TValueInputOption { INPUT_VALUE_OPTION_UNSPECIFIED, RAW, USER_ENTERED };

// Scheme and host of the Sheets API and of the spreadsheet editor, from the
// deployment values.
QString GoogleSheetsApiUrl();
QString GoogleSheetsEditorUrl();

// A request of the Sheets API: "/v4/spreadsheets/<id>[/values/<range>]"
// then ":<method>" when one is given.
class TSheetsRequest : public TAPIsRequest {
public:
    TSheetsRequest(const QString& ASpreadsheetId, const QString& ARange, const QString& AMethod,
        TRequestMethod AVerb);
    QString GetBaseUrl() const override;
    QStringList GetPath() const override;
    QString GetPathSuffix() const override;
    TRedirectQuery GetQuery() const override { return query_; }
    // A selector already present is not added again.
    TSheetsRequest& SetFieldsToSelect(const QString& AFields);
    TSheetsRequest& SetValueInputOption(TValueInputOption AOption);

private:
    QString id_;
    QString range_;
    QString method_;
    QStringList fields_;
    TRedirectQuery query_;
};

// Cell texts by row and column, both counted from 0.
class TGridValues {
public:
    // Every element that is an array becomes the next row.
    void AppendValues(const QJsonArray& AValues);
    void SetValue(int ACol, int ARow, const QString& AText);
    QString GetValue(int ACol, int ARow) const;
    void Clear();
    int ColCount() const { return FColCount; }
    int RowCount() const { return FRowCount; }
    // The rows in ascending order, each with exactly ColCount() texts.
    QJsonArray ToJson() const;

private:
    int FColCount = 0;
    int FRowCount = 0;
    std::map<int, QMap<int, QString>> FData;
};

struct TSheetProperties {
    int FIndex = 0;
    int FSheetId = 0;
    QString FSheetType;
    QString FTitle;
    int FColumnCount = 0;  // of the grid
    int FRowCount = 0;
    static TSheetProperties FromJson(const QJsonObject& AObject);
};

// What a sheet holds of its values: the rows loaded, the range last read
// and the data extent the service reported.
struct TValueRange {
    QString FMajorDimension = QStringLiteral("ROWS");
    TGridValues FGridValues;
    TRangeRec FValuesRange;
    int FDataColumnCount = 0;
    int FDataRowCount = 0;
    // {"range", "majorDimension", "values"}; without rows "values" holds
    // one empty array.
    QByteArray ToJson() const;
};

class TSheets {
public:
    explicit TSheets(TSheetProperties AProperties) : FProperties(std::move(AProperties)) { }

    QString GetTitle() const { return FProperties.FTitle; }
    int GetSheetID() const { return FProperties.FSheetId; }
    const TSheetProperties& Properties() const { return FProperties; }
    // The cells 0 .. data column count - 1 of a loaded row (counted from 0
    // among the loaded rows); nothing beyond the loaded rows.
    void GetRowValues(int ARow, QStringList& AList) const;
    int GetDataColumnCount() const { return FDataValues.FDataColumnCount; }
    int GetDataRowCount() const { return FDataValues.FDataRowCount; }
    // The last sheet row read (0: none yet).
    int GetPosition() const { return FDataValues.FValuesRange.FEndRow; }
    void SetPosition(int AValue) { FDataValues.FValuesRange.FEndRow = AValue; }
    bool GetIsEmpty() const { return FDataValues.FGridValues.RowCount() == 0; }
    bool GetIsAllDataLoaded() const;
    // The next ACount rows after the position, as Title!501:1000, never past
    // the data extent (or the grid when the extent is unknown).
    QString GetNextRange(int ACount) const;
    // Title!A1.
    QString GetStartRange() const;
    TValueRange& Values() { return FDataValues; }
    const TValueRange& Values() const { return FDataValues; }

private:
    TSheetProperties FProperties;
    TValueRange FDataValues;
};

class TGSpreadSheets {
public:
    TGSpreadSheets();
    virtual ~TGSpreadSheets();
    TGSpreadSheets(const TGSpreadSheets&) = delete;
    TGSpreadSheets& operator=(const TGSpreadSheets&) = delete;

    void SetOAuth2(std::shared_ptr<TOAuth2> AValue);
    std::shared_ptr<TOAuth2> GetOAuth2() const { return oauth_; }
    // Loads the spreadsheet; the id already loaded sends nothing. False
    // without an account or when the service refused.
    bool OpenFile(const QString& AId);
    bool CloseFile();
    // False for a blank title, no spreadsheet or a title no sheet has.
    bool ActivateSheet(const QString& ATitle) { return DoActivateSheet(ATitle); }
    // Adds a sheet of that title and activates it.
    bool AppendNewSheet(const QString& ATitle);
    bool GetActive() const { return loaded_; }
    QString GetFileName() const { return title_; }
    QString GetFileID() const { return loaded_ ? id_ : QString(); }
    int GetSheetsCount() const { return loaded_ ? int(sheets_.size()) : 0; }
    TSheets* GetSheets(int APosition) const;
    TSheets* ActiveSheet() const { return active_; }
    QStringList SheetTitles() const;
    // The editor's address of the active sheet, else the loaded address.
    QString GetViewEditUrl() const;
    // The service's message of the last failed request (empty after success).
    QString LastError() const { return lastError_; }
    // The requests sent so far (tests and the benchmark count them).
    int RequestCount() const { return requests_; }

protected:
    virtual bool DoActivateSheet(const QString& ATitle);
    // Sends the request and notes a failure's message.
    bool Exec(TSheetsRequest& ARequest);
    QString FSpreadSheetsID() const { return id_; }

    TSheets* active_ = nullptr;

private:
    std::shared_ptr<TOAuth2> oauth_;
    QString id_;
    bool loaded_ = false;
    QString title_;
    QString url_;
    std::vector<std::unique_ptr<TSheets>> sheets_;
    QString lastError_;
    int requests_ = 0;
};

class TGSpreadSheetsReader : public TGSpreadSheets {
public:
    // Asks the service for the data extent of the active sheet (once);
    // false when it refused (the extent then stays empty).
    bool CalcDataRange();
    // The next rows (500 for a maximum below 1) after the ones loaded.
    bool ReadSheetValues(int AMaximum = 0);
    virtual bool ReadNextRows(int ACount);
    // The active sheet's loaded values, the extent and 25 rows read first
    // when nothing is known yet; null without an active sheet.
    TValueRange* GetSheetValues();
    bool GetEndOfSheet() const;
    bool GetIsStartRangeValues() const;
    bool GetIsValuesExist() const;
    void ClearData();
    int GetPosition() const;
    void SetPosition(int AValue);
    // The rows the last read brought.
    int LastReadRows() const { return lastReadRows_; }

private:
    int lastReadRows_ = 0;
};

// Buffers the cells of up to a batch of rows and appends them in one
// request. Cells are sent so that a formula-looking text stays text.
class TGSpreadSheetsWriter : public TGSpreadSheets {
public:
    // The most characters a cell of the service holds.
    static constexpr int kMaxCellLength = 50000;

    // Clears the active sheet's rows 1 .. grid row count. Throws ESheetsError.
    void ClearData();
    void WriteValue(int ACol, int ARow, const QString& AText);
    // Appends the buffer; it is emptied either way. An answer of 429 or 5xx
    // is tried again up to Attempts times in all, the pause doubling from
    // FirstPauseMs. Throws ESheetsError when the rows did not go out.
    void Post();
    // Rows the appends have delivered so far.
    qint64 RowsSent() const { return rowsSent_; }

    int Attempts = 4;
    int FirstPauseMs = 1000;
    // Waits between attempts (tests record the pauses instead).
    std::function<void(int AMs)> Pause;

protected:
    bool DoActivateSheet(const QString& ATitle) override;

private:
    TValueRange* buffer_ = nullptr;
    qint64 rowsSent_ = 0;
};

// The text of a cell as it must be typed into the sheet so that the sheet
// keeps it as that text: one that the service would take for a formula
// ("=", "+", "-", "@" and not a number) or whose leading apostrophe it
// would drop gets an apostrophe in front. Cut to kMaxCellLength characters.
QString SheetCellText(const QString& AText);

}  // namespace tb
