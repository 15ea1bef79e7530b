// The import wizard's sheet page on the run's Google stand-in, offscreen:
// the sheets of the spreadsheet listed and the chosen one previewed (never
// more than a preview's rows), the names row switched in the preview and
// in the reader the job runs, the stored settings in both forms, and a
// restored title the spreadsheet no longer has.

#include "sources/ui/FrameGSheetsOptions.h"

#include "importexport/SheetReaderFactory.h"
#include "importexport/ui/FrameCsvFilePreview.h"
#include "settings/IniFile.h"
#include "sources/FileSourceGSheetsSettings.h"
#include "sources/GSheetImportReader.h"
#include "sources/GSheetsServices.h"
#include "sources/GSheetsTestSupport.h"
#include "sources/cloud/GSpreadSheets.h"
#include "sources/ui/FrameSettingsForms.h"
#include "sources/ui/SourceFramesTestSupport.h"

#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QTableWidget>

namespace tb {

namespace {

using gsheetstest::TGSheetsAccount;
using gsheetstest::TPeerSheet;
using sourcestest::SourceFramesWindow;

// A sheet of ARows data rows under the header SKU, (nothing), Price.
TPeerSheet gsheetsOptionsSheet(const QString& ATitle, int ARows)
{
    // The second header cell is a null string, so that column has no name of its own; the names
    // test relies on this to see the reader fall back to Column_2.
    TPeerSheet sheet{ATitle, {{u"SKU"_qs, QString(), u"Price"_qs}}};
    for (int i = 1; i <= ARows; ++i)
        sheet.rows.append({ATitle + u'-' + QString::number(i), u"x"_qs, QString::number(i)});
    return sheet;
}

// Gives an empty string where the grid holds no item, so a missing cell shows up as a failed
// comparison and not as a null dereference.
QString gsheetsOptionsCell(const QTableWidget* AGrid, int ARow, int ACol)
{
    const QTableWidgetItem* item = AGrid->item(ARow, ACol);
    return item ? item->text() : QString();
}

// Fixture that owns what the frames only point to. Reader() keeps each reader in Readers and hands
// out a raw pointer, Make() builds a frame in the window and counts its change calls in Changes,
// and TearDown() takes the window down before the readers and the account.
class FrameGSheetsOptionsTest : public AppTest {
protected:
    // The settings class is chosen in the constructor because googletest runs that before SetUp(),
    // so it is in place when AppTest::SetUp() starts.
    FrameGSheetsOptionsTest() { SetManagerSettingsClass(AppManagerSettingsFactory()); }
    void SetUp() override
    {
        AppTest::SetUp();
        Account.emplace();
        Window.emplace(Ui);
        Window->show();
        // A fatal failure in SetUp() makes googletest skip the test body, so no test works on a
        // window that never came up.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.operator->()));
    }
    void TearDown() override
    {
        // The order matters: the frames laid out in the window still point to readers, so the
        // window goes first, then the readers, then the account they were made from.
        Window.reset();
        Readers.clear();
        Account.reset();
        AppTest::TearDown();
    }
    TFrameGSheetsOptions* Make()
    {
        TFrameGSheetsOptions* frame = TFrameGSheetsOptions::CreateFrame(Window.operator->());
        Window->layout()->addWidget(frame);
        frame->show();
        // The callback captures the fixture, so Changes adds up over all the frames of a test; a
        // loop that builds several must reset it or expect zero throughout.
        frame->SetOnChange([this] { ++Changes; });
        return frame;
    }
    // The job's reader as the registered factory makes it, on that sheet.
    TGSheetImportReader* Reader(const QString& ABook, const QString& ASheet, bool ANames = true)
    {
        QString error;
        std::unique_ptr<IReader> made = MakeGSheetReaderFactory()->CreateSheetReader(
            Account->SettingsText(ABook, ASheet), ANames, error);
        EXPECT_NE(made, nullptr) << error.toStdString();
        // A null or differently typed reader gives a null pointer here. In that case it is not
        // stored, made destroys it on return, and the caller's ASSERT_NE or the frame gets null.
        auto* reader = dynamic_cast<TGSheetImportReader*>(made.get());
        if (reader != nullptr)
            Readers.push_back(std::move(made));
        return reader;
    }

    std::optional<TGSheetsAccount> Account;
    std::optional<SourceFramesWindow> Window;
    std::vector<std::unique_ptr<IReader>> Readers;  // outlive the frames
    int Changes = 0;
};

}  // namespace

TEST_F(FrameGSheetsOptionsTest, ListsTheSheetsAndPreviewsAtMostAPreviewOfRows)
{
    // The preview reads at most 25 sheet rows, header included, so shown is min(rows + 1, 25),
    // less one when the header gives the names. With 40 data rows that is 25 - 1 = 24 with names
    // and 25 without; 24 data rows fill the limit exactly.
    const struct {
        int rows;  // data rows under the header
        bool names;
        int shown;  // grid rows
    } cases[] = {
        {3, true, 3},
        {3, false, 4},
        {24, true, 24},
        {40, true, 24},
        {40, false, 25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, names " << c.names);
        // Each case gets a book of its own, so the ranges recorded for it below hold no requests
        // of an earlier case.
        const QString book = Account->NewBook(
            {gsheetsOptionsSheet(u"Stock"_qs, 2), gsheetsOptionsSheet(u"Prices"_qs, c.rows)});
        TGSheetImportReader* reader = Reader(book, u"Prices"_qs, c.names);
        ASSERT_NE(reader, nullptr);
        TFrameGSheetsOptions* frame = Make();
        // The names flag is set before the reader arrives, so the first preview is already built
        // with it and one read is enough.
        frame->SetFirstRowIsColumnNames(c.names);
        frame->SetSheetReader(reader);

        EXPECT_EQ(FrameComboItems(frame->cbGSheets()), (QStringList{u"Stock"_qs, u"Prices"_qs}));
        EXPECT_EQ(frame->SheetTitle(), u"Prices"_qs);
        const QTableWidget* grid = frame->PreviewGrid()->gCsvPreview();
        EXPECT_EQ(grid->rowCount(), c.shown);
        EXPECT_EQ(grid->columnCount(), 3);
        EXPECT_EQ(gsheetsOptionsCell(grid, 0, 0), c.names ? u"Prices-1"_qs : u"SKU"_qs);
        // One read of the preview's rows; the rest of the sheet is left alone.
        const QStringList ranges = TGSheetsAccount::RangesOf(book);
        // The two filters keep the value reads of the Prices sheet only. For 3 data rows the
        // single entry is "Prices!1:4 get", for 40 it is "Prices!1:25 get".
        EXPECT_EQ(ranges.filter(u" get"_qs).filter(u"Prices!"_qs),
            QStringList{u"Prices!1:%1 get"_qs.arg(std::min(c.rows + 1, 25))})
            << ranges.join(u',').toStdString();
        // Setting the flag and the reader from code must not count as a change; only a later
        // choice in the controls does.
        EXPECT_EQ(Changes, 0);

        // Another sheet: the reader reads it, the preview shows it, the job hears of it.
        frame->cbGSheets()->setCurrentIndex(0);
        // Changing the index from code goes the same way as a pick by the user, so exactly one
        // change is reported.
        EXPECT_EQ(Changes, 1);
        EXPECT_EQ(reader->Reader()->ActiveSheet()->GetTitle(), u"Stock"_qs);
        EXPECT_EQ(grid->rowCount(), 2 + (c.names ? 0 : 1));
        // Without a names row the header takes grid row 0 and the first data row moves down to row
        // 1.
        EXPECT_EQ(gsheetsOptionsCell(grid, c.names ? 0 : 1, 0), u"Stock-1"_qs);
        TFileSourceGSheetsSettings chosen;
        // The text passed in still names Prices. The frame must replace the active sheet alone and
        // carry over the file, the account and the sheet list.
        chosen.LoadSettings(
            frame->SheetSettingsWithChoice(Account->SettingsText(book, u"Prices"_qs)));
        EXPECT_EQ(chosen.FActiveSheet, u"Stock"_qs);
        EXPECT_EQ(chosen.FFileID, book);
        EXPECT_EQ(chosen.ServiceName(), Account->account);
        EXPECT_EQ(chosen.FSheets, (QStringList{u"Stock"_qs, u"Prices"_qs}));
        // The counter is cleared and the frame deleted so that the next case starts from zero; the
        // reader stays in Readers until TearDown().
        Changes = 0;
        delete frame;
    }
}

TEST_F(FrameGSheetsOptionsTest, TheCheckBoxSwitchesTheNamesRowInThePreviewAndTheReader)
{
    // With 30 data rows the sheet is longer than the preview, so the switch shows as 25 grid rows
    // against 24.
    const QString book = Account->NewBook({gsheetsOptionsSheet(u"Sheet1"_qs, 30)});
    TGSheetImportReader* reader = Reader(book, u"Sheet1"_qs, true);
    ASSERT_NE(reader, nullptr);
    TFrameGSheetsOptions* frame = Make();
    EXPECT_TRUE(frame->cbFirstRowIsColumnNames()->isChecked());
    EXPECT_EQ(frame->cbFirstRowIsColumnNames()->text(),
        u"First row contains field names but not values"_qs);
    EXPECT_EQ(frame->gbPreview()->title(), u"Preview Sheet Data"_qs);
    frame->SetSheetReader(reader);
    const QTableWidget* grid = frame->PreviewGrid()->gCsvPreview();

    // The box starts checked, so the first step has to uncheck it: setChecked() with the value it
    // already has emits no toggle, and no change would be counted.
    const struct {
        bool names;
        int rows;
        const char* first;  // the first grid row's first cell
        QStringList columns;  // the reader's column names
        QStringList record;  // its first record
    } steps[] = {
        {false, 25, "SKU", {u"Column_1"_qs, u"Column_2"_qs, u"Column_3"_qs},
            {u"SKU"_qs, QString(), u"Price"_qs}},
        {true, 24, "Sheet1-1", {u"SKU"_qs, u"Column_2"_qs, u"Price"_qs},
            {u"Sheet1-1"_qs, u"x"_qs, u"1"_qs}},
    };
    int changes = 0;
    for (const auto& s : steps) {
        SCOPED_TRACE(s.names);
        frame->cbFirstRowIsColumnNames()->setChecked(s.names);
        EXPECT_EQ(Changes, ++changes);
        EXPECT_EQ(frame->FirstRowIsColumnNames(), s.names);
        EXPECT_EQ(grid->rowCount(), s.rows);
        EXPECT_EQ(gsheetsOptionsCell(grid, 0, 0), QString::fromLatin1(s.first));
        // The columns a link takes: the sheet's names, or generated ones.
        EXPECT_EQ(frame->PreviewGrid()->ColumnRealCaptions(), s.columns);
        // The frame writes the flag straight into the reader it was given, which is how the choice
        // gets from the preview to the import.
        EXPECT_EQ(reader->FieldNamesInFirstRow, s.names);
        // The import then reads the sheet as the preview showed it.
        reader->Initialize();
        EXPECT_EQ(reader->ColumnNames(), s.columns);
        reader->PreparePortion(false);
        QStringList record;
        for (const QString& column : s.columns)
            record << reader->GetValue(column);
        EXPECT_EQ(record, s.record);
        // The same reader is initialized again in the next step with the other flag, so this pass
        // is closed first.
        reader->Finalize();
    }
}

TEST_F(FrameGSheetsOptionsTest, RestoringATitleTheSpreadsheetLacksAddsAndSelectsIt)
{
    const QString book = Account->NewBook(
        {gsheetsOptionsSheet(u"Sheet1"_qs, 2), gsheetsOptionsSheet(u"Prices"_qs, 2)});
    // In the list form "0" unchecks the box and "-1" checks it. A value that is no Boolean, or
    // none at all, leaves the box as it was, checked. An unknown title is appended as a third
    // item, while an empty one adds nothing and leaves Sheet1 selected.
    const struct {
        const char* name;
        bool ini;
        const char* names;  // the stored value; null: none stored
        const char* title;
        bool checked;
        QStringList items;
        const char* selected;
    } cases[] = {
        {"list, missing title", false, "0", "Gone", false, {u"Sheet1"_qs, u"Prices"_qs, u"Gone"_qs},
            "Gone"},
        {"list, known title", false, "-1", "Prices", true, {u"Sheet1"_qs, u"Prices"_qs}, "Prices"},
        {"list, no Boolean", false, "maybe", "Prices", true, {u"Sheet1"_qs, u"Prices"_qs},
            "Prices"},
        {"list, nothing stored", false, nullptr, "Prices", true, {u"Sheet1"_qs, u"Prices"_qs},
            "Prices"},
        {"ini, missing title", true, "0", "Gone", false, {u"Sheet1"_qs, u"Prices"_qs, u"Gone"_qs},
            "Gone"},
        {"ini, empty title", true, "0", "", false, {u"Sheet1"_qs, u"Prices"_qs}, "Sheet1"},
        {"ini, nothing stored", true, nullptr, "Prices", true, {u"Sheet1"_qs, u"Prices"_qs},
            "Prices"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TGSheetImportReader* reader = Reader(book, u"Sheet1"_qs);
        ASSERT_NE(reader, nullptr);
        TFrameGSheetsOptions* frame = Make();
        frame->SetSheetReader(reader);
        // The frame's object name is both the ini section and the start of each key, so the stored
        // lines have to be built from it.
        const QString prefix = frame->objectName();
        const QString title = QString::fromLatin1(c.title);
        if (c.ini) {
            TTbIniFile ini;
            if (c.names != nullptr)
                ini.WriteString(prefix, prefix + u"_FirstRowIsColumnNames"_qs,
                    QString::fromLatin1(c.names) == u"0"_qs ? u"0"_qs : u"1"_qs);
            ini.WriteString(prefix, prefix + u"_GSheets_Text"_qs, title);
            frame->RestoreFrameSettingsFromStringList(&ini);
        } else {
            // The title comes before the names flag here, the reverse of the order in which the
            // frame writes them, so restoring must not depend on the order of lines.
            QStringList lines{prefix + u"_GSheets_Text="_qs + title};
            if (c.names != nullptr)
                lines << prefix + u"_FirstRowIsColumnNames="_qs + QString::fromLatin1(c.names);
            frame->RestoreFrameSettingsFromStringList(lines);
        }
        EXPECT_EQ(frame->FirstRowIsColumnNames(), c.checked);
        EXPECT_EQ(FrameComboItems(frame->cbGSheets()), c.items);
        EXPECT_EQ(frame->SheetTitle(), QString::fromLatin1(c.selected));
        // Restoring is no change of the user's: the reader and the job are left alone.
        EXPECT_EQ(Changes, 0);
        EXPECT_EQ(reader->Reader()->ActiveSheet()->GetTitle(), u"Sheet1"_qs);
        // A refresh keeps a title the spreadsheet has, else takes its first sheet.
        frame->RefreshView();
        // Two items mean that no title was added, so the selection stays. With "Gone" there are
        // three, and the refresh falls back to Sheet1.
        EXPECT_EQ(frame->SheetTitle(),
            c.items.size() == 2 ? QString::fromLatin1(c.selected) : u"Sheet1"_qs);
        delete frame;
    }
}

TEST_F(FrameGSheetsOptionsTest, TheSettingsRoundTripInBothForms)
{
    // The second title has blanks, a # and quotes, characters that a key=value line or a quoted
    // sheet range could garble.
    const QString book = Account->NewBook(
        {gsheetsOptionsSheet(u"Sheet1"_qs, 2), gsheetsOptionsSheet(u"My #1 'list'"_qs, 2)});
    for (const bool names : {true, false}) {
        SCOPED_TRACE(names);
        TFrameGSheetsOptions* source = Make();
        source->SetSheetReader(Reader(book, u"My #1 'list'"_qs));
        source->cbFirstRowIsColumnNames()->setChecked(names);
        const QString name = source->objectName();

        // A line already in the list must survive, since the frame adds its settings to a list
        // that others share.
        QStringList lines{u"Other=1"_qs};
        source->AddFrameSettingsToStringList(lines);
        EXPECT_EQ(lines,
            (QStringList{u"Other=1"_qs,
                name + u"_FirstRowIsColumnNames="_qs + (names ? u"-1"_qs : u"0"_qs),
                name + u"_GSheets_Text=My #1 'list'"_qs}));
        TTbIniFile ini;
        source->AddFrameSettingsToStringList(&ini);
        // A null ini file has to be accepted without effect; the values checked next are those of
        // the call before.
        source->AddFrameSettingsToStringList(static_cast<TTbIniFile*>(nullptr));
        EXPECT_EQ(ini.ReadSectionValues(name),
            (QStringList{name + u"_FirstRowIsColumnNames="_qs + (names ? u"1"_qs : u"0"_qs),
                name + u"_GSheets_Text=My #1 'list'"_qs}));

        for (const bool fromIni : {false, true}) {
            SCOPED_TRACE(fromIni);
            TFrameGSheetsOptions* target = Make();
            // The keys carry the source's object name, so the target takes the same name in order
            // to find them.
            target->setObjectName(name);
            target->SetSheetReader(Reader(book, u"Sheet1"_qs));
            // The target starts with the opposite flag, so the check below passes only if
            // restoring really sets it.
            target->SetFirstRowIsColumnNames(!names);
            if (fromIni)
                target->RestoreFrameSettingsFromStringList(&ini);
            else
                target->RestoreFrameSettingsFromStringList(lines);
            EXPECT_EQ(target->FirstRowIsColumnNames(), names);
            EXPECT_EQ(target->SheetTitle(), u"My #1 'list'"_qs);
            // The title is one the spreadsheet has, so it is selected and not added a second time.
            EXPECT_EQ(target->cbGSheets()->count(), 2);
            delete target;
        }
        delete source;
    }
}

}  // namespace tb
