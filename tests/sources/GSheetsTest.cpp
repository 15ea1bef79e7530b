// The Sheets client, the export's sheet writer and the import's sheet
// reader against the run's Google stand-in, and the A1 notation and the
// stored settings text without it.

#include "sources/GSheetsTestSupport.h"

#include "importexport/GSheetExportWriterFactory.h"
#include "importexport/SharedExportTypes.h"
#include "importexport/SheetReaderFactory.h"
#include "sources/GSheetImportReader.h"
#include "sources/GSheetsServices.h"
#include "sources/WriterToGSheets.h"
#include "sources/cloud/A1Notation.h"
#include "sources/cloud/GSpreadSheets.h"
#include "support/QStringPrinter.h"

#include <gtest/gtest.h>

namespace tb {

using namespace tb::gsheetstest;
using namespace Qt::StringLiterals;

namespace {

// ACount rows of two cells: "r<n>" and n.
QList<QStringList> GSheetsRows(int ACount, int AFrom = 1)
{
    QList<QStringList> rows;
    // The numbers run on from AFrom: two rows from 251 are r251 and r252, which lets a test append
    // to 250 rows and compare with one run of 252.
    for (int n = AFrom; n < AFrom + ACount; ++n)
        rows.append({u"r"_s + QString::number(n), QString::number(n)});
    return rows;
}

// Writes the rows through the export writer as the export engine does; the
// pauses between attempts are recorded, not waited.
struct TGSheetsWriteRun {
    // The pauses the client asked for, in milliseconds. They add up over several Write() calls on
    // the same run.
    QList<int> pauses;
    // Text of the last exception. A later successful Write() does not clear it.
    QString error;

    // Returns true when every step up to Finalize(true) passed. On an exception it keeps the text,
    // closes the writer with Finalize(false) and returns false.
    bool Write(TWriterToGSheets& AWriter, const QList<QStringList>& ARows)
    {
        // Set before Initialize() so that the client has the test's pauses from its first request.
        // The hooks keep a pointer to this run, so it must be alive while the writer works.
        AWriter.Configure = [this](TGSpreadSheetsWriter& AClient) {
            AClient.FirstPauseMs = 250;
            AClient.Pause = [this](int AMs) { pauses.append(AMs); };
        };
        // Finalize(true) belongs inside the try as well: rows still waiting for a full batch have
        // yet to be sent, and that request can fail like the others.
        try {
            AWriter.Initialize();
            for (const QStringList& row : ARows) {
                for (const QString& cell : row)
                    AWriter.WriteValue(cell);
                AWriter.NewRow();
            }
            AWriter.Finalize(true);
            return true;
        } catch (const std::exception& e) {
            error = ExceptionText(e);
            AWriter.Finalize(false);
            return false;
        }
    }
};

// The rows of each logged append.
QList<int> GSheetsAppendSizes(const QString& ABook)
{
    QList<int> sizes;
    // The log holds each request body as text, so it is parsed again to count its "values". An
    // append without that array would count as 0.
    for (const QJsonObject& entry : TGSheetsFixture::SheetsRequests(ABook))
        if (TGSheetsFixture::RangeOf(entry).endsWith(u" append"_s))
            sizes.append(int(QJsonDocument::fromJson(entry.value("body"_L1).toString().toUtf8())
                                 .object()
                                 .value("values"_L1)
                                 .toArray()
                                 .size()));
    return sizes;
}

// Every record an import reader gives, portion by portion, as the import
// engine reads them: "value|value".
QStringList GSheetsReadAll(IReader& AReader, const QStringList& AColumns, bool APreview = false)
{
    QStringList records;
    AReader.Initialize();
    // The limit keeps a reader that does not reach its end from hanging the test. The largest
    // sheet here needs three portions.
    for (int portion = 0; portion < 100; ++portion) {
        AReader.PreparePortion(APreview);
        // Asked before the rows are walked, but acted on after them: the last portion can report
        // the end and still hold rows, and leaving at once would lose them.
        const bool eof = AReader.Eof();
        for (bool has = AReader.HasCurrentRow(); has; has = AReader.GoNext()) {
            QStringList values;
            for (const QString& column : AColumns)
                values.append(AReader.GetValue(column));
            records.append(values.join(u'|'));
        }
        if (eof)
            break;
    }
    AReader.Finalize();
    return records;
}

}  // namespace

// Covers the pure text functions for sheet ranges: quoting titles, building and parsing ranges,
// and converting column letters.
TEST(GSheetsA1, TitlesAreQuotedAndRangesBuiltAndParsed)
{
    // Each of the reserved characters quotes the title, as it stands.
    for (const QChar c : u"\\/*:?<>|\"#',%@ "_s) {
        const QString title = u"a"_s + c + u"b"_s;
        // The title goes between the quotes unchanged; an apostrophe inside is not doubled, so a'b
        // becomes 'a'b'.
        EXPECT_EQ(QuoteSheetTitle(title), u"'"_s + title + u"'"_s) << QString(c).toStdString();
    }
    EXPECT_EQ(QuoteSheetTitle(u"Sheet1"_s), u"Sheet1"_s);
    EXPECT_EQ(QuoteSheetTitle(u"Prices_2024-05"_s), u"Prices_2024-05"_s);
    // A title of blanks alone is returned without quotes, although a blank inside a title calls
    // for them.
    EXPECT_EQ(QuoteSheetTitle(u"  "_s), u"  "_s);

    EXPECT_EQ(RangeToA1(u"Sheet1"_s, u"A"_s, 1), u"Sheet1!A1"_s);
    EXPECT_EQ(RangeToA1(TRangeRec{u"My data"_s, u"A"_s, 1, u"D"_s, 20}), u"'My data'!A1:D20"_s);
    // Without columns the range covers whole rows. RangeToRowsA1() gives that form even when
    // columns are set, and with rows 0 to 0 just the title is left.
    EXPECT_EQ(RangeToA1(TRangeRec{u"Sheet1"_s, {}, 1, {}, 1000}), u"Sheet1!1:1000"_s);
    EXPECT_EQ(
        RangeToRowsA1(TRangeRec{u"Sheet1"_s, u"A"_s, 501, u"Z"_s, 1001}), u"Sheet1!501:1001"_s);
    EXPECT_EQ(RangeToRowsA1(TRangeRec{u"Sheet1"_s, {}, 0, {}, 0}), u"Sheet1"_s);

    // The parsed title keeps its quotes, so it is not the same string as the plain title.
    const TRangeRec parsed = ParseA1Range(u"'My data'!B7:AB20"_s);
    EXPECT_EQ(parsed.FSheetTitle, u"'My data'"_s);
    EXPECT_EQ(parsed.FStartCol, u"B"_s);
    EXPECT_EQ(parsed.FStartRow, 7);
    EXPECT_EQ(parsed.FEndCol, u"AB"_s);
    EXPECT_EQ(parsed.FEndRow, 20);
    // A title holding "!" inside its quotes stays whole.
    EXPECT_EQ(ParseA1Range(u"'Hi! there'!A1"_s).FSheetTitle, u"'Hi! there'"_s);
    // A single cell has no end: the end column stays empty and the end row 0.
    const TRangeRec single = ParseA1Range(u"Sheet1!A1"_s);
    EXPECT_EQ(single.FStartRow, 1);
    EXPECT_TRUE(single.FEndCol.isEmpty());
    EXPECT_EQ(single.FEndRow, 0);

    // Indexes start at 0 and the letters count in base 26 without a zero: AA is 1 * 26 + 1 - 1 =
    // 26, ZZ is 26 * 26 + 26 - 1 = 701. Empty letters give -1.
    const struct {
        const char16_t* letters;
        int index;
    } columns[] = {{u"A", 0}, {u"Z", 25}, {u"AA", 26}, {u"AB", 27}, {u"ab", 27}, {u"", -1},
        {u"ZZ", 701}, {u"AAA", 702}};
    for (const auto& c : columns) {
        // The way back is checked for capitals only, since "ab" is accepted but index 27 gives
        // "AB".
        EXPECT_EQ(ColumnLettersToIndex(QString::fromUtf16(c.letters)), c.index);
        if (c.index >= 0 && QString::fromUtf16(c.letters).isUpper())
            EXPECT_EQ(ColumnIndexToLetters(c.index), QString::fromUtf16(c.letters));
    }
}

// Compares the settings text with a fixed form as well as with itself after loading, because texts
// stored earlier have to stay readable.
TEST(GSheetsSettings, TheTextRoundTripsAndEqualsTheStoredForm)
{
    TFileSourceGSheetsSettings settings;
    // The account comes first: setting a different one clears the file, the active sheet and the
    // sheet list, as the end of this test shows.
    settings.SetServiceName(u"Shop"_s);
    settings.FFileID = u"id-1"_s;
    settings.FFileName = u"Prices"_s;
    settings.FSheetAction = esaInsert;
    settings.FSheets = QStringList{u"Sheet1"_s, u"My data"_s};
    settings.FActiveSheet = u"My data"_s;
    settings.SetInsertSheetTitle(u"Export [DATE]"_s);
    const QString text = settings.SaveSettings();
    // The sheet list is Base64 inside the outer Base64. Its titles are separated by line breaks,
    // which would otherwise end the "Sheets=" line after the first title.
    EXPECT_EQ(Base64ToUnicode(text),
        u"ServiceName=Shop\r\nFileID=id-1\r\nFileName=Prices\r\nSheetLocation=2\r\nSheets="_s
            + UnicodeToBase64(u"Sheet1\r\nMy data"_s)
            + u"\r\nActiveSheet=My data\r\nNewSheetTitle=Export [DATE]"_s);
    // The stored form of those settings (Base64 of UTF-16LE), byte for byte.
    EXPECT_EQ(text,
        u"UwBlAHIAdgBpAGMAZQBOAGEAbQBlAD0AUwBoAG8AcAANAAoARgBpAGwAZQBJAEQAPQBpAGQALQAxAA0ACgBGAGkA"
        u"bABlAE4AYQBtAGUAPQBQAHIAaQBjAGUAcwANAAoAUwBoAGUAZQB0AEwAbwBjAGEAdABpAG8AbgA9ADIADQAKAFMA"
        u"aABlAGUAdABzAD0AVQB3AEIAbwBBAEcAVQBBAFoAUQBCADAAQQBEAEUAQQBEAFEAQQBLAEEARQAwAEEAZQBRAEEA"
        u"ZwBBAEcAUQBBAFkAUQBCADAAQQBHAEUAQQANAAoAQQBjAHQAaQB2AGUAUwBoAGUAZQB0AD0ATQB5ACAAZABhAHQA"
        u"YQANAAoATgBlAHcAUwBoAGUAZQB0AFQAaQB0AGwAZQA9AEUAeABwAG8AcgB0ACAAWwBEAEEAVABFAF0A"_s);

    TFileSourceGSheetsSettings loaded;
    loaded.LoadSettings(text);
    EXPECT_EQ(loaded.SaveSettings(), text);
    EXPECT_EQ(loaded.OutSheetTitle(), u"Export [DATE]"_s);
    // The title is stored with its macro and expanded on use, here with a fixed day so that the
    // result does not change.
    EXPECT_EQ(ExpandSheetMacros(loaded.OutSheetTitle(), QDate(2024, 5, 1)), u"Export 2024-05-01"_s);

    // An action out of range leaves the one there; a new active sheet joins the list.
    TFileSourceGSheetsSettings other;
    // A value other than the one in the text is set first, so that keeping it can be told from
    // reading it.
    other.FSheetAction = esaAppend;
    other.LoadSettings(UnicodeToBase64(u"SheetLocation=5\r\nActiveSheet=Gone"_s));
    EXPECT_EQ(other.FSheetAction, esaAppend);
    EXPECT_EQ(other.FSheets, QStringList{u"Gone"_s});
    // Another account forgets the spreadsheet, the sheet and the list.
    loaded.SetServiceName(u"Other"_s);
    EXPECT_TRUE(loaded.FFileID.isEmpty());
    EXPECT_TRUE(loaded.FActiveSheet.isEmpty());
    EXPECT_TRUE(loaded.FSheets.isEmpty());
    // Three characters are no complete Base64 text; the error is thrown to the caller and not
    // swallowed.
    EXPECT_THROW(other.LoadSettings(u"abc"_s), EBase64Error);
}

// Follows one client through opening, choosing and adding sheets, and compares its own request
// count with the log of the service.
TEST(GSheetsClient, OpensOnceActivatesAndAddsSheets)
{
    TGSheetsFixture f;
    const QString book = f.NewBook({{u"Sheet1"_s, {}}, {u"O'Brien & Sons #1"_s, {}}});
    TGSpreadSheetsReader client;
    EXPECT_FALSE(client.OpenFile(book));  // no account yet
    client.SetOAuth2(f.oauth);
    ASSERT_TRUE(client.OpenFile(book)) << client.LastError().toStdString();
    EXPECT_EQ(client.GetFileName(), u"Prices"_s);
    EXPECT_EQ(client.SheetTitles(), (QStringList{u"Sheet1"_s, u"O'Brien & Sons #1"_s}));
    // Opening the same spreadsheet again must be answered from what is already loaded, so neither
    // this count nor the log of the service may grow.
    const int sent = client.RequestCount();
    EXPECT_TRUE(client.OpenFile(book));
    EXPECT_EQ(client.RequestCount(), sent);
    EXPECT_EQ(TGSheetsFixture::SheetsRequests(book).size(), 1);
    // The request names the fields it wants, and the list must arrive percent-encoded: %2C for the
    // commas, %28 and %29 for the brackets.
    EXPECT_EQ(TGSheetsFixture::SheetsRequests(book)
                  .first()
                  .value("target"_L1)
                  .toString()
                  .contains(u"fields=spreadsheetId%2CspreadsheetUrl%2Cproperties%28title%29"_s),
        true);

    EXPECT_FALSE(client.ActivateSheet(u" "_s));
    // Titles are matched with their case, so "sheet1" does not find "Sheet1".
    EXPECT_FALSE(client.ActivateSheet(u"sheet1"_s));
    ASSERT_TRUE(client.ActivateSheet(u"O'Brien & Sons #1"_s));
    EXPECT_EQ(client.GetViewEditUrl(),
        u"https://editor.example.test/spreadsheets/d/%1/edit#gid=%2"_s.arg(book).arg(
            client.ActiveSheet()->GetSheetID()));
    // The title's "&", "#" and blank reach the service inside the one range.
    ASSERT_TRUE(client.CalcDataRange());
    // CalcDataRange() sends an append at A1 to learn how far the data reaches, which is why a
    // client that reads shows an append in the log.
    EXPECT_EQ(TGSheetsFixture::RangesOf(book).last(), u"'O'Brien & Sons #1'!A1 append"_s);

    // A new sheet becomes the active one at once. A title already in use is refused, so the count
    // ends at 2 + 1 = 3.
    ASSERT_TRUE(client.AppendNewSheet(u"Export 2024-05-01"_s));
    EXPECT_EQ(client.ActiveSheet()->GetTitle(), u"Export 2024-05-01"_s);
    EXPECT_FALSE(client.AppendNewSheet(u"Sheet1"_s));
    EXPECT_TRUE(client.LastError().contains(u"already exists"_s));
    EXPECT_EQ(client.GetSheetsCount(), 3);
}

// Three exports go into one spreadsheet: one replaces, one appends, and one shows how single cells
// are interpreted. They share the log, so later checks count over the whole history.
TEST(GSheetsWriter, BatchesOf101ReplaceAppendAndKeepTextsAsTyped)
{
    TGSheetsFixture f;
    const QString title = u"Price's list"_s;
    // Sheet1 holds three old rows in a grid of 1000, which is where the cleared range 1:1000 comes
    // from. The apostrophe in the second title tests the quoting on a real request.
    const QString book = f.NewBook({{u"Sheet1"_s, GSheetsRows(3, 900), 1000}, {title, {}}});

    // Replace: the old rows go before the first append; 250 rows in 101, 101 and 48.
    TWriterToGSheets replace(f.oauth, book, u"Sheet1"_s, true);
    TGSheetsWriteRun run;
    ASSERT_TRUE(run.Write(replace, GSheetsRows(250))) << run.error.toStdString();
    EXPECT_EQ(replace.CountRows(), 250);
    QStringList ranges = TGSheetsFixture::RangesOf(book);
    ASSERT_FALSE(ranges.isEmpty());
    EXPECT_EQ(ranges.first(), u"Sheet1!1:1000 clear"_s);
    EXPECT_EQ(GSheetsAppendSizes(book), (QList<int>{101, 101, 48}));
    EXPECT_EQ(TGSheetsFixture::PeerTexts(book, u"Sheet1"_s), GSheetsRows(250));

    // Append: no clear, the rows follow the ones there.
    TWriterToGSheets append(f.oauth, book, u"Sheet1"_s, false);
    ASSERT_TRUE(run.Write(append, GSheetsRows(2, 251)));
    // Still 1, the clear of the first export: appending must not add another.
    EXPECT_EQ(TGSheetsFixture::RangesOf(book).count(u"Sheet1!1:1000 clear"_s), 1);
    EXPECT_EQ(TGSheetsFixture::PeerTexts(book, u"Sheet1"_s), GSheetsRows(252));

    // Outside texts stay texts; numbers and dates parse; the cell limit holds.
    const QString longest(TGSpreadSheetsWriter::kMaxCellLength - 1, u'x');
    // The first text of the last row is one character over the limit: longest has kMaxCellLength -
    // 1, so "y" still fits and "z" is cut. The second stays as it is. A lone "-" is text, while
    // "-5" is a number.
    const QList<QStringList> cells{{u"=HYPERLINK(\"x\")"_s, u"-5"_s, u"2024-05-01"_s},
        {u"+1 555 0100"_s, u"@admin"_s, u"'quoted"_s}, {longest + u"yz"_s, longest, u"-"_s}};
    TWriterToGSheets typed(f.oauth, book, title, false);
    ASSERT_TRUE(run.Write(typed, cells)) << run.error.toStdString();
    EXPECT_EQ(TGSheetsFixture::RangesOf(book).last(), u"'Price's list'!A1 append"_s);
    const QJsonArray rows = TGSheetsFixture::PeerRows(book, title);
    ASSERT_EQ(rows.size(), 3);
    // Shows a cell as "type:value". The value is cut to 20 characters, which keeps the huge cells
    // out of failure messages; those are compared in full below.
    const auto cell = [&rows](int ARow, int ACol) {
        const QJsonObject c = rows.at(ARow).toArray().at(ACol).toObject();
        return c.value("t"_L1).toString() + u':' + c.value("v"_L1).toString().left(20);
    };
    EXPECT_EQ(cell(0, 0), u"text:=HYPERLINK(\"x\")"_s);
    EXPECT_EQ(cell(0, 1), u"number:-5"_s);
    EXPECT_EQ(cell(0, 2), u"date:2024-05-01"_s);
    EXPECT_EQ(cell(1, 0), u"text:+1 555 0100"_s);
    EXPECT_EQ(cell(1, 1), u"text:@admin"_s);
    EXPECT_EQ(cell(1, 2), u"text:'quoted"_s);
    EXPECT_EQ(cell(2, 2), u"text:-"_s);
    EXPECT_EQ(rows.at(2).toArray().at(0).toObject().value("v"_L1).toString(), longest + u"y"_s);
    EXPECT_EQ(rows.at(2).toArray().at(1).toObject().value("v"_L1).toString(), longest);
    // The run object served all three exports, so this says that none of them had to repeat a
    // request.
    EXPECT_TRUE(run.pauses.isEmpty());
}

// Scripts one refusal for each case and checks what was tried again, what the error says and which
// rows ended up in the sheet.
TEST(GSheetsWriter, RefusedRequestsEndTheExportAndLoseNoRow)
{
    TGSheetsFixture f;
    const struct {
        const char* name;
        const char* op;
        // Counts requests of this operation from 1. With batches of 101, a refusal of append 2
        // comes when 101 rows are already in the sheet.
        int nth;
        int status;
        // Whether the refusal lasts. If not, the repeated request passes and all 250 rows arrive.
        bool always;
        bool clear;
        bool ok;
        // The expected pauses start at the 250 ms set by the run and double: 250, 500, 1000, and
        // then the export gives up. An empty list means that the request was not repeated.
        QList<int> pauses;
        int rowsInSheet;  // of the 250 written; -1: the old rows stay
        // A part of the expected error; an empty string means that there must be none.
        const char* message;
    } cases[] = {
        {"a 500 once is tried again", "append", 2, 500, false, false, true, {250}, 250, ""},
        {"a 429 is tried again after a pause", "append", 1, 429, false, false, true, {250}, 250,
            ""},
        {"a lasting 500 ends the run", "append", 2, 500, true, false, false, {250, 500, 1000}, 101,
            "after 101 rows were written: HTTP 500: Scripted 500 for append."},
        {"a 400 is not tried again", "append", 1, 400, false, false, false, {}, 0,
            "after 0 rows were written: HTTP 400"},
        {"a failed clear writes nothing", "clear", 1, 500, false, true, false, {}, -1,
            "Cannot clear the sheet \"Sheet1\": HTTP 500"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh spreadsheet for each case keeps the scripts and logs apart. Old rows are put in
        // where the case clears, so it can be seen that they survive a failed clear.
        const QString book =
            f.NewBook({{u"Sheet1"_s, c.clear ? GSheetsRows(2, 900) : QList<QStringList>{}}});
        TGSheetsFixture::ScriptSheets(book, QString::fromLatin1(c.op), c.nth, c.status, c.always);
        TWriterToGSheets writer(f.oauth, book, u"Sheet1"_s, c.clear);
        TGSheetsWriteRun run;
        EXPECT_EQ(run.Write(writer, GSheetsRows(250)), c.ok);
        EXPECT_EQ(run.pauses, c.pauses);
        if (*c.message)
            EXPECT_TRUE(run.error.contains(QString::fromLatin1(c.message)))
                << run.error.toStdString();
        else
            EXPECT_TRUE(run.error.isEmpty()) << run.error.toStdString();
        // After a repeated append the rows must match exactly, which would also reveal a batch
        // written twice.
        EXPECT_EQ(TGSheetsFixture::PeerTexts(book, u"Sheet1"_s),
            c.rowsInSheet < 0 ? GSheetsRows(2, 900) : GSheetsRows(c.rowsInSheet));
        if (c.clear)
            EXPECT_TRUE(GSheetsAppendSizes(book).isEmpty());
    }

    const QString book = f.NewBook({{u"Sheet1"_s, {}}});
    // Asks for replacing on a sheet that does not exist: the export ends with a message naming it,
    // and no row is sent to another sheet.
    TWriterToGSheets missing(f.oauth, book, u"Prices 2024"_s, true);
    TGSheetsWriteRun run;
    EXPECT_FALSE(run.Write(missing, GSheetsRows(1)));
    EXPECT_EQ(run.error, u"The spreadsheet has no sheet \"Prices 2024\""_s);
    EXPECT_TRUE(GSheetsAppendSizes(book).isEmpty());
}

// The factory turns a stored settings text into a writer. When it cannot, it returns null and puts
// the reason into the error argument.
TEST(GSheetsWriter, TheFactoryInsertsTheDatedSheetAndNamesWhatIsMissing)
{
    TGSheetsFixture f;
    const QString book = f.NewBook({{u"Sheet1"_s, GSheetsRows(1, 7)}});
    // The current day is passed in as a function, so [DATE] gives 2024-05-01 whenever the test
    // runs.
    const auto factory = MakeGSheetExportWriterFactory([] { return QDate(2024, 5, 1); });
    QString error;
    std::unique_ptr<IExportWriter> writer = factory->CreateSheetWriter(
        f.SettingsText(book, u"Sheet1"_s, esaInsert, u"Export [DATE]"_s), error);
    ASSERT_NE(writer, nullptr) << error.toStdString();
    writer->Initialize();
    writer->WriteValue(u"SKU"_s);
    writer->NewRow();
    writer->Finalize(true);
    EXPECT_EQ(
        TGSheetsFixture::PeerTexts(book, u"Export 2024-05-01"_s), QList<QStringList>{{u"SKU"_s}});
    // Inserting makes a new sheet, so the rows of the sheet named in the settings must be
    // untouched.
    EXPECT_EQ(TGSheetsFixture::PeerTexts(book, u"Sheet1"_s), GSheetsRows(1, 7));

    EXPECT_EQ(factory->CreateSheetWriter(u"abc"_s, error), nullptr);
    EXPECT_TRUE(error.startsWith(u"The sheet settings cannot be read"_s)) << error.toStdString();
    // These settings are complete and readable; the account name is the one thing wrong, so the
    // message has to be about that.
    TFileSourceGSheetsSettings unknown;
    unknown.SetServiceName(u"Nobody"_s);
    unknown.FFileID = book;
    unknown.FActiveSheet = u"Sheet1"_s;
    EXPECT_EQ(factory->CreateSheetWriter(unknown.SaveSettings(), error), nullptr);
    EXPECT_EQ(error, u"The Google account \"Nobody\" is not known"_s);
}

// Reads 1200 rows over several portions, with and without names in the first row, and compares all
// records, so a row lost or repeated where two portions meet would show.
TEST(GSheetsReader, EveryRowOnceInOrderWithAndWithoutNames)
{
    TGSheetsFixture f;
    // The second name is empty on purpose: such a column gets a name from its position, Column_2,
    // as all columns do when the sheet has no names.
    QList<QStringList> rows{{u"SKU"_s, u""_s, u"Price"_s}};
    for (int n = 1; n < 1200; ++n)
        rows.append({u"sku-"_s + QString::number(n), u"x"_s, QString::number(n)});
    const auto factory = MakeGSheetReaderFactory();
    for (const bool names : {true, false}) {
        SCOPED_TRACE(names ? "names in the first row" : "no names");
        const QString book = f.NewBook({{u"Sheet1"_s, rows}});
        QString error;
        std::unique_ptr<IReader> reader =
            factory->CreateSheetReader(f.SettingsText(book, u"Sheet1"_s), names, error);
        ASSERT_NE(reader, nullptr) << error.toStdString();
        const QStringList columns = names
            ? QStringList{u"SKU"_s, u"Column_2"_s, u"Price"_s}
            : QStringList{u"Column_1"_s, u"Column_2"_s, u"Column_3"_s};
        const QStringList records = GSheetsReadAll(*reader, columns);
        for (const QString& column : columns)
            EXPECT_TRUE(reader->HasField(column)) << column.toStdString();
        EXPECT_FALSE(reader->HasField(u"Column_4"_s));
        QStringList expected;
        // With names the first row is no record, which leaves 1199 of the 1200 rows.
        for (qsizetype i = names ? 1 : 0; i < rows.size(); ++i)
            expected.append(rows[i].join(u'|'));
        EXPECT_EQ(records.size(), expected.size());
        EXPECT_EQ(records, expected);
        EXPECT_EQ(reader->GetRecordCount(), names ? 1199 : 1200);
        // One append finds the extent, then rows are read 500 at a time. The third request stops
        // at row 1200, where the data ends, and not at 1500.
        EXPECT_EQ(TGSheetsFixture::RangesOf(book),
            (QStringList{u"Sheet1!A1 append"_s, u"Sheet1!1:500 get"_s, u"Sheet1!501:1000 get"_s,
                u"Sheet1!1001:1200 get"_s}));
    }
}

// Covers the short read for a preview, sheets too empty to show an extent, a sheet that is missing
// and a read the service refuses.
TEST(GSheetsReader, PreviewAndSheetsWithoutATable)
{
    TGSheetsFixture f;
    // The last two sheets get a grid of 60 rows, which gives their reads a known end although the
    // extent of their data is not found.
    const QString book = f.NewBook(
        {{u"Sheet1"_s, GSheetsRows(100)}, {u"Only A1"_s, {{u"x"_s}}, 60}, {u"Empty"_s, {}, 60}});
    const auto factory = MakeGSheetReaderFactory();
    QString error;
    std::unique_ptr<IReader> preview =
        factory->CreateSheetReader(f.SettingsText(book, u"Sheet1"_s), false, error);
    ASSERT_NE(preview, nullptr) << error.toStdString();
    const QStringList previewed = GSheetsReadAll(*preview, {u"Column_1"_s}, true);
    // The sheet has 100 rows, so the reader itself has to stop at the preview limit; the last
    // record, r25, shows that it took the rows from the top.
    EXPECT_EQ(previewed.size(), TDataProviderGSheets::kPreviewRows);
    EXPECT_EQ(previewed.last(), u"r25"_s);
    EXPECT_TRUE(preview->Eof());

    // Only A1 filled: the extent stays unknown and the grid is read to its end.
    std::unique_ptr<IReader> single =
        factory->CreateSheetReader(f.SettingsText(book, u"Only A1"_s), false, error);
    ASSERT_NE(single, nullptr);
    EXPECT_EQ(GSheetsReadAll(*single, {u"Column_1"_s}), QStringList{u"x"_s});
    // The count stays 0 although one record was read: it follows the extent, and that is unknown
    // here.
    EXPECT_EQ(single->GetRecordCount(), 0);
    std::unique_ptr<IReader> empty =
        factory->CreateSheetReader(f.SettingsText(book, u"Empty"_s), true, error);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(GSheetsReadAll(*empty, {u"Column_1"_s}).isEmpty());
    // Names were asked for, but there was no first row to take them from, so no column exists, not
    // even a numbered one.
    EXPECT_FALSE(empty->HasField(u"Column_1"_s));
    // mid(2) skips the two requests of the preview. Each of the other sheets costs one append for
    // the extent and one read of its whole grid.
    EXPECT_EQ(TGSheetsFixture::RangesOf(book).mid(2),
        (QStringList{u"'Only A1'!A1 append"_s, u"'Only A1'!1:60 get"_s, u"Empty!A1 append"_s,
            u"Empty!1:60 get"_s}));

    EXPECT_EQ(factory->CreateSheetReader(f.SettingsText(book, u"Gone"_s), true, error), nullptr);
    EXPECT_EQ(error, u"The spreadsheet has no sheet \"Gone\""_s);
    // A refused read ends the import with the service's message.
    std::unique_ptr<IReader> refused =
        factory->CreateSheetReader(f.SettingsText(book, u"Sheet1"_s), false, error);
    ASSERT_NE(refused, nullptr);
    // Scripted after the reader is made, so that creating it succeeds and the refusal meets the
    // first read, which Initialize() sends.
    TGSheetsFixture::ScriptSheets(book, u"get"_s, 1, 500);
    try {
        refused->Initialize();
        // Reached only if nothing was thrown. An exception of another type is not caught here and
        // fails the test as well.
        ADD_FAILURE() << "the refused read passed";
    } catch (const ESheetsError& e) {
        EXPECT_TRUE(ExceptionText(e).contains(u"HTTP 500"_s)) << e.what();
    }
}

}  // namespace tb
