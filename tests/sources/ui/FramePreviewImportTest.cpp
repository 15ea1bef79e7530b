// The import preview frame offscreen over in-memory tables: the rows an
// import takes (clicked range, typed range, grid filter), a file whose last
// row has no line end, and a large table read as it is shown.

#include "sources/ui/FramePreviewImport.h"

#include "foundation/CSVParser.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/grid/TbGrid.h"
#include "sources/ui/SourceFramesTestSupport.h"
#include "support/WaitUntil.h"

#include <QtCore/QFile>
#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpinBox>

namespace tb {

namespace {

using sourcestest::SourceFramesWindow;

class FramePreviewImportTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Window.emplace(Ui);
        Frame = TFramePreviewImport::CreateFrame(Window.operator->());
        Window->layout()->addWidget(Frame);
        Window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(Window.operator->()));
    }
    void TearDown() override
    {
        Window.reset();
        AppTest::TearDown();
    }
    // ARecords records "1".."n" in "no", AKind(i) in "kind".
    void Fill(int ARecords, const std::function<QString(int)>& AKind = {})
    {
        Data.addFieldDef(fieldDef(QStringLiteral("no"), ftWideString, 16));
        Data.addFieldDef(fieldDef(QStringLiteral("kind"), ftWideString, 16));
        Data.addFieldDef(fieldDef(QStringLiteral("internal"), ftWideString, 16));
        Data.open();
        for (int i = 1; i <= ARecords; ++i)
            Data.appendRecord({QString::number(i), AKind ? AKind(i) : QStringLiteral("keep"),
                QStringLiteral("x")});
        Frame->SetFieldTag(QStringLiteral("internal"), -2);
        Frame->SetImportMemData(&Data);
        Frame->InitImportGrid();
    }
    TTbGridDBTableView* View() const { return Frame->GridImportPreview()->GridView(); }
    void ClickRow(int ARow, Qt::MouseButton AButton)
    {
        View()->scrollTo(View()->model()->index(ARow, 0));
        QApplication::processEvents();
        const QRect cell = View()->visualRect(View()->model()->index(ARow, 0));
        QTest::mouseClick(View()->viewport(), AButton, {}, cell.center());
    }
    QList<int> ImportedRecords(int ARecords) const
    {
        QList<int> records;
        for (int i = 1; i <= ARecords; ++i)
            if (Frame->IsNeedImportRecord(i))
                records << i;
        return records;
    }

    // Declared before the window: the frame's grid reads it until it goes.
    TMemDataSet Data;
    std::optional<SourceFramesWindow> Window;
    TFramePreviewImport* Frame = nullptr;
};

}  // namespace

TEST_F(FramePreviewImportTest, TheRangeAndTheFilterPickTheRecordsToImport)
{
    Fill(10,
        [](int i) { return i == 3 || i == 5 ? QStringLiteral("drop") : QStringLiteral("keep"); });
    // The internal field is never shown; the others are.
    EXPECT_FALSE(View()->Column(View()->GetColIdx(QStringLiteral("internal")))->visible());
    EXPECT_TRUE(View()->Column(View()->GetColIdx(QStringLiteral("kind")))->visible());

    // Clicks mark rows only while the range is on; a right click above the
    // first mark moves both marks there.
    ClickRow(4, Qt::LeftButton);
    EXPECT_EQ(Frame->seFirstImportLineNumber()->value(), 1);
    QTest::mouseClick(Frame->cbStartImportFromRow(), Qt::LeftButton);
    ASSERT_TRUE(Frame->cbStartImportFromRow()->isChecked());
    EXPECT_TRUE(Frame->HintPanel()->isVisible());
    ClickRow(4, Qt::LeftButton);
    ClickRow(7, Qt::RightButton);
    EXPECT_EQ(Frame->seFirstImportLineNumber()->value(), 5);
    EXPECT_EQ(Frame->seLastImportLineNumber()->value(), 8);
    EXPECT_EQ(Frame->StatusCurrentRow()->text(), QStringLiteral("Current row: 8 of 10"));
    ClickRow(2, Qt::RightButton);
    EXPECT_EQ(Frame->seFirstImportLineNumber()->value(), 3);
    EXPECT_EQ(Frame->seLastImportLineNumber()->value(), 3);

    // Range 2 to 8 with the filter hiding 3 and 5.
    Frame->seFirstImportLineNumber()->setValue(2);
    Frame->seLastImportLineNumber()->setValue(8);
    Frame->bbFilterRow()->trigger();
    Frame->GridImportPreview()->FilterRow()->SetText(
        QStringLiteral("kind"), QStringLiteral("keep"));
    EXPECT_EQ(View()->gridModel().logicalRowCount(), 8);
    Frame->PrepareFilterList();
    EXPECT_EQ(ImportedRecords(10), QList<int>({2, 4, 6, 7, 8}));
    EXPECT_EQ(Frame->GetFilteredRecordCount(), 5);

    // The filter row switched off imports the whole range again.
    Frame->bbFilterRow()->trigger();
    Frame->PrepareFilterList();
    EXPECT_EQ(ImportedRecords(10), QList<int>({2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(Frame->GetFilteredRecordCount(), 7);
}

TEST_F(FramePreviewImportTest, ALastRowWithoutLineEndCanBeMarkedAndCounted)
{
    // 100 rows, the last one without a line end: the count the host gives
    // the frame is the parser's, which counts it.
    const QString file = DataDir() + QStringLiteral("/hundred.csv");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        for (int i = 1; i <= 100; ++i)
            out.write(QByteArray::number(i) + ";keep" + (i < 100 ? "\r\n" : ""));
    }
    Frame->RefreshCSVParser(file, QStringLiteral(";"), fcsUtf8, true, QStringLiteral("\""));
    TCSVParser* parser = Frame->CSVParser();
    ASSERT_NE(parser, nullptr);
    parser->SetParseMode(pmCalculateRows);
    while (!parser->GetEOF())
        parser->ParseFile(0);
    Frame->ShowTotalRowCount(int(parser->RowCount()));
    EXPECT_EQ(
        Frame->StatusTotalRows()->text(), QStringLiteral("Total number of rows in file  : 100"));

    Fill(100);
    EXPECT_EQ(Frame->seLastImportLineNumber()->maximum(), 100);
    QTest::mouseClick(Frame->cbStartImportFromRow(), Qt::LeftButton);
    ClickRow(99, Qt::RightButton);
    EXPECT_EQ(Frame->seLastImportLineNumber()->value(), 100);
    Frame->PrepareFilterList();
    EXPECT_TRUE(Frame->IsNeedImportRecord(100));

    // Range 5 to the end over the 100 records.
    Frame->seFirstImportLineNumber()->setValue(5);
    Frame->seLastImportLineNumber()->setValue(Frame->seLastImportLineNumber()->maximum());
    Frame->PrepareFilterList();
    EXPECT_EQ(Frame->GetFilteredRecordCount(), 96);
    QTest::mouseClick(Frame->cbStartImportFromRow(), Qt::LeftButton);
    Frame->PrepareFilterList();
    EXPECT_EQ(Frame->StartImportFromRecord(), 1);
    EXPECT_EQ(Frame->EndImportOnRecord(), TFramePreviewImport::kWholeFileEnd);
    EXPECT_EQ(Frame->GetFilteredRecordCount(), 100);

    // The settings of the range come back.
    QTest::mouseClick(Frame->cbStartImportFromRow(), Qt::LeftButton);
    Frame->seFirstImportLineNumber()->setValue(7);
    QStringList lines;
    Frame->AddFrameSettingsToStringList(lines);
    Frame->seFirstImportLineNumber()->setValue(1);
    QTest::mouseClick(Frame->cbStartImportFromRow(), Qt::LeftButton);
    Frame->RestoreFrameSettingsFromStringList(lines);
    EXPECT_TRUE(Frame->cbStartImportFromRow()->isChecked());
    EXPECT_EQ(Frame->seFirstImportLineNumber()->value(), 7);
}

TEST_F(FramePreviewImportTest, TwentyThousandRecordsAreReadAsTheyAreShown)
{
    Fill(20000);
    TTbGridModel& model = View()->gridModel();
    EXPECT_EQ(model.logicalRowCount(), 20000);
    View()->scrollToBottom();
    ASSERT_TRUE(test::SpinUntil([&] { return model.isRowLoaded(19999); }));
    EXPECT_EQ(model.value(19999, QStringLiteral("no")).toString(), QStringLiteral("20000"));
    EXPECT_LT(model.cachedRows(), 20000);
    EXPECT_EQ(Frame->StatusCurrentRow()->text(), QStringLiteral("Current row: 1 of 20000"));

    // Errors found while preparing the rows are offered.
    EXPECT_FALSE(Frame->btnShowErrors()->isVisible());
    Frame->SetErrorLines({QStringLiteral("row 17 (line 18): a quote is never closed")});
    EXPECT_TRUE(Frame->btnShowErrors()->isVisible());
}

}  // namespace tb
