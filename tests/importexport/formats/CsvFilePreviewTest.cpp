// The CSV preview frame over real files: the two captions of every column
// with and without a header row (an empty header cell named by its number),
// the 50 rows it reads at most, the cells copied, and the clicks that ask
// its host to link a column.

#include "FormatsTestSupport.h"
#include "importexport/ui/FrameCsvFilePreview.h"
#include "importexport/ui/ImportExportPopUps.h"
#include "support/QStringPrinter.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableWidget>

#include <gtest/gtest.h>

namespace tb {

using namespace Qt::StringLiterals;

namespace {

// The fixture gives each test a temporary directory, a shown window and a preview frame created in
// that window. fill() runs the whole path: it writes the bytes to disk and has the frame load them
// with a semicolon delimiter and double quotes, so the tests check captions, counts and cells as
// read from a real file. One frame serves several fills within a test, so a fill must replace what
// the one before it showed.
class CsvFilePreview : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here ends SetUp and the test body is not run, so no test uses a null
        // frame.
        ASSERT_TRUE(dir.isValid());
        window = std::make_unique<test::FormatsTestWindow>();
        frame = TFrameCsvFilePreview::CreateFrame(window.get());
        window->resize(800, 500);
        window->show();
    }
    // The same file name is used each time, and Truncate keeps the tail of a longer earlier
    // content out. The local QFile closes on return, so the bytes are on disk before the frame
    // opens the path.
    QString write(const QByteArray& AContent)
    {
        const QString path = dir.filePath(u"preview.csv"_s);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(AContent);
        return path;
    }
    void fill(const QByteArray& AContent, bool AHeader)
    {
        frame->FillPreviewData(
            write(AContent), fcsUtf8, AHeader, TDelimeterSetting::Create(u";"_s, u"\""_s));
    }

    // Declared first and so destroyed last: the directory is removed only after the window is
    // gone.
    QTemporaryDir dir;
    std::unique_ptr<test::FormatsTestWindow> window;
    TFrameCsvFilePreview* frame = nullptr;
};

TEST_F(CsvFilePreview, ColumnsAreNamedByTheHeaderOrByTheirNumber)
{
    // real is the caption used for lookups, display the one shown in the grid header; rows counts
    // data rows without the header row.
    struct TCase {
        const char* name;
        QByteArray file;
        bool header;
        bool fillEmpty;
        QStringList real;
        QStringList display;
        int rows;
    };
    // "sku ; name" shows that blanks around a header cell are trimmed. A named cell gets its
    // 1-based number in brackets for display. An unnamed one becomes Column_2 and "Column 2" when
    // filling is on, but stays empty with the display caption " [2]" when it is off.
    const TCase cases[] = {
        {"header row", "sku ; name\r\nA-1;Chair\r\nA-2;Table\r\n", true, false,
            {u"sku"_s, u"name"_s}, {u"sku [1]"_s, u"name [2]"_s}, 2},
        {"no header row", "A-1;Chair\r\nA-2;Table\r\n", false, false,
            {u"Column_1"_s, u"Column_2"_s}, {u"Column 1"_s, u"Column 2"_s}, 2},
        {"empty header cell, filled", "sku;;price\r\nA-1;Chair;9\r\n", true, true,
            {u"sku"_s, u"Column_2"_s, u"price"_s}, {u"sku [1]"_s, u"Column 2"_s, u"price [3]"_s},
            1},
        {"empty header cell, as it is", "sku;;price\r\nA-1;Chair;9\r\n", true, false,
            {u"sku"_s, QString(), u"price"_s}, {u"sku [1]"_s, u" [2]"_s, u"price [3]"_s}, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set before the fill, as the captions are built from the file while this option is in
        // force.
        frame->SetIsFillEmptyColumnNames(c.fillEmpty);
        fill(c.file, c.header);
        EXPECT_EQ(frame->ColumnRealCaptions(), c.real);
        EXPECT_EQ(frame->ColumnDisplayCaptions(), c.display);
        EXPECT_EQ(frame->gCsvPreview()->horizontalHeaderItem(0)->text(), c.display.first());
        EXPECT_EQ(frame->RowCount(), c.rows);
    }
    // Lookups ignore case; the cells are the file's, row by row.
    fill("sku;name\r\nA-1;Chair\r\nA-2;\"Table, oak\"\r\n", true);
    // The result is a 0-based index, although the number in the display caption starts at 1.
    EXPECT_EQ(frame->ColumnOfRealCaption(u"NAME"_s), 1);
    EXPECT_EQ(frame->ColumnOfDisplayCaption(u"SKU [1]"_s), 0);
    // Records count from 0 after the header, so record 1 is the second data line; its quotes are
    // removed and the comma stays in the cell.
    EXPECT_EQ(frame->GetRecordValues(1), QStringList({u"A-2"_s, u"Table, oak"_s}));
    EXPECT_EQ(frame->GetColumnValues(0), QStringList({u"A-1"_s, u"A-2"_s}));
    // With two records, index 2 is the first one past the end; it gives an empty list, as does a
    // negative column.
    EXPECT_TRUE(frame->GetRecordValues(2).isEmpty());
    EXPECT_TRUE(frame->GetColumnValues(-1).isEmpty());

    // A missing file: an empty preview.
    frame->FillPreviewData(
        dir.filePath(u"gone.csv"_s), fcsUtf8, true, TDelimeterSetting::Create(u";"_s, u"\""_s));
    // The frame still held two columns from the last fill, so zero shows that a failed load clears
    // them.
    EXPECT_EQ(frame->ColumnCount(), 0);
    EXPECT_TRUE(frame->ColumnRealCaptions().isEmpty());
}

TEST_F(CsvFilePreview, AtMostFiftyRowsAreRead)
{
    // One "n" line and 80 numbers make 81 lines, well over the limit.
    QByteArray many = "n\r\n";
    for (int i = 1; i <= 80; ++i)
        many += QByteArray::number(i) + "\r\n";
    fill(many, true);
    EXPECT_EQ(frame->RowCount(), 49) << "50 rows, the first the header";
    // The header uses up one of the 50 rows, leaving the numbers 1 to 49; the last record, index
    // 48, is therefore "49".
    EXPECT_EQ(frame->GetRecordValues(48), QStringList({u"49"_s}));
    fill(many, false);
    // Without a header the "n" line is a data row too, so the 50 rows are "n" and 1 to 49.
    EXPECT_EQ(frame->RowCount(), 50);
}

TEST_F(CsvFilePreview, ACellDoubleClickAndAHeaderClickAskToLinkTheirColumn)
{
    fill("sku;name;price\r\nA-1;Chair;9\r\n", true);
    QList<int> asked;
    frame->SetOnNeedAssignColumn([&](int AColumn) { asked << AColumn; });
    // Column 2 alone counts as linked, which decides the style each cell gets below.
    frame->SetOnIsColumnAssigned([](int AColumn) { return AColumn == 2; });
    frame->SetColumnStyles({Qt::black, true, QColor(160, 160, 160), false, QColor(), true});
    QTableWidget* grid = frame->gCsvPreview();
    // The signals are emitted directly, without mouse events. The first carries row and column,
    // and the host must be asked for column 1, not row 0.
    emit grid->cellDoubleClicked(0, 1);
    emit grid->horizontalHeader()->sectionClicked(2);
    EXPECT_EQ(asked, QList<int>({1, 2}));
    // The linked column is drawn bold and black, the others grey.
    EXPECT_TRUE(grid->item(0, 2)->font().bold());
    EXPECT_EQ(grid->item(0, 0)->foreground().color(), QColor(160, 160, 160));
    // -1 stands for no selected column, both when set and when read back.
    frame->SelectColumn(-1);
    EXPECT_EQ(frame->SelectedColumn(), -1);
}

// The options summary's drop-down of the links: a field without a column
// shows an empty cell, and a long list is cut to 360 pixels.
TEST(ImportExportPopUps, AnUnlinkedColumnIsEmptyAndTheListIsAtMost360High)
{
    test::FormatsTestWindow window;
    window.resize(600, 400);
    window.show();
    TfmImportExportPopUps* popUps = TfmImportExportPopUps::CreatePopUpForm(&window);
    // The third value is the column index: 2 is shown as "2", while -1 marks a field without a
    // column.
    std::vector<TImpExpFieldListRow> rows = {
        {u"Name"_s, u"name"_s, 2, QString()}, {u"Price"_s, u"price"_s, -1, u"[price]*2"_s}};
    popUps->SetImportRelationRows(rows);
    QTableWidget* grid = popUps->Grid(wpImportRelations);
    EXPECT_EQ(grid->item(0, 2)->text(), u"2"_s);
    EXPECT_EQ(grid->item(1, 2)->text(), QString());
    EXPECT_EQ(grid->item(1, 3)->text(), u"[price]*2"_s);
    // The two rows grow to 102, enough to need more than 360 pixels.
    for (int i = 0; i < 100; ++i)
        rows.push_back({u"Field %1"_s.arg(i), u"f%1"_s.arg(i), i, QString()});
    popUps->SetImportRelationRows(rows);
    popUps->DropDown(wpImportRelations, &window);
    EXPECT_EQ(popUps->Panel(wpImportRelations)->height(), 360);
    EXPECT_GE(popUps->Panel(wpImportRelations)->width(), window.width());
}

}  // namespace

}  // namespace tb
