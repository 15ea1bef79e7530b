// The preview window offscreen: pages at 100 %, navigation by keys and
// buttons, find, export through the file chooser, and the close handler.
#include "sqltools/ui/ReportPreview.h"
#include "app/AppTestSupport.h"
#include "sqltools/ReportEngine.h"
#include "sqltools/ReportTestSupport.h"
#include "sqltools/ui/ReportPageView.h"

#include <QtCore/QFile>
#include <QtTest/QTest>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <gtest/gtest.h>

namespace tb {
namespace {

// Builds a small price list in memory, opens it in the preview window and drives that window as a
// user would, by key clicks, edits and triggered actions. ThreePages prepares the report for both
// tests, and ShowReportPreview takes the prepared result with the window title and a default file
// name. The first test follows the current page and the page width after each step. The second
// lets Questions() answer the file choosers from a prepared list, then reads back both the
// questions asked and the files written.
class ReportPreviewTest : public AppTest {
protected:
    // An invoice-like report of three pages: a logo line, a barcode, rows.
    TPreparedReport ThreePages()
    {
        // Eighty rows in a band 8 high fill the three pages both tests count on. Fewer rows or a
        // lower band would change the page count and the page that "Product 75" falls on.
        QList<QVariantList> values;
        for (int i = 1; i <= 80; ++i)
            values.append(QVariantList{i, QStringLiteral("Product %1").arg(i), i * 1.5});
        Table = test::ReportTable({fieldDef(QStringLiteral("n"), ftInteger),
                                      fieldDef(QStringLiteral("name"), ftString, 64),
                                      fieldDef(QStringLiteral("price"), ftFloat)},
            values);
        TReportEngine engine;
        // The name rows_DS ties three places together: this data source, the bracketed fields in
        // the texts and the last argument of the master band. Rename it in all of them or the rows
        // no longer print.
        engine.addDataSource({QStringLiteral("rows_DS"), Table.get(), {}, {}, {}});
        TReportObject title = test::ReportText(
            QStringLiteral("Title"), QStringLiteral("Price list"), QRectF(0, 0, 120, 10));
        title.font.size = 18;
        title.font.bold = true;
        TReportObject code;
        code.kind = TReportObjectKind::Barcode;
        code.name = QStringLiteral("Code");
        code.rect = QRectF(140, 0, 45, 18);
        // Twelve digits only; the thirteenth of an EAN-13 code is a check digit. Here 4+0+3+1+3+9
        // = 20 and three times 0+6+8+3+3+3 is 69, together 89, so the check digit is 1.
        code.text = QStringLiteral("400638133393");
        code.barcodeType = TReportBarcodeType::Ean13;
        TReportObject line;
        line.kind = TReportObjectKind::Line;
        line.name = QStringLiteral("Rule");
        line.rect = QRectF(0, 20, 190, 0);
        line.frameWidth = 0.3;
        TReportObject price = test::ReportText(
            QStringLiteral("Price"), QStringLiteral("[rows_DS.\"price\"]"), QRectF(150, 0, 40, 6));
        price.hAlign = TReportHAlign::Right;
        price.displayFormat = {TReportFormatKind::Currency, 2, true, QStringLiteral("$")};
        TReportPage page;
        // The title band's height of 24 has to cover the barcode, which is 18 high, and the rule
        // at 20. The footer's [TotalPages] is known only when all rows are laid out, and the
        // export test reads it back as "Page 3 of 3".
        page.bands = {test::ReportBand(TReportBandKind::ReportTitle, QStringLiteral("T"), 24,
                          {title, code, line}),
            test::ReportBand(TReportBandKind::MasterData, QStringLiteral("M"), 8,
                {test::ReportText(QStringLiteral("Name"), QStringLiteral("[rows_DS.\"name\"]"),
                     QRectF(0, 0, 120, 6)),
                    price},
                QStringLiteral("rows_DS")),
            test::ReportBand(TReportBandKind::PageFooter, QStringLiteral("F"), 8,
                {test::ReportText(QStringLiteral("P"),
                    QStringLiteral("Page [Page] of [TotalPages]"), QRectF(0, 0, 190, 6))})};
        TReportTemplate t;
        t.pages = {page};
        engine.setTemplate(t);
        return engine.prepare();
    }

    // Owns the rows, because the engine is given only the bare pointer. It lives in the fixture so
    // that the rows outlast ThreePages and the engine local to it; a second call replaces them.
    std::unique_ptr<TMemDataSet> Table;
};

TEST_F(ReportPreviewTest, ShowsPagesAtFullSizeAndMovesBetweenThem)
{
    bool closed = false;
    TfmReportPreview* preview = ShowReportPreview(
        Ui, ThreePages(), QStringLiteral("Report - \"Price list\""), QStringLiteral("Price list"));
    preview->SetOnClosed([&] { closed = true; });
    preview->resize(900, 700);
    QApplication::setActiveWindow(preview);
    QApplication::processEvents();
    EXPECT_EQ(preview->windowTitle(), QStringLiteral("Report - \"Price list\""));
    ASSERT_EQ(preview->PageCount(), 3);
    EXPECT_EQ(preview->CurrentPage(), 0);
    // 100 %: the page as large as the paper on the screen.
    const double ppm = preview->logicalDpiX() / 25.4;
    // Paper width in mm times pixels per mm: at 96 dpi, 210 * 96 / 25.4 = 793.7, so 794 pixels.
    EXPECT_EQ(preview->PageView()->width(), qRound(210 * ppm));
    EXPECT_FALSE(preview->acPrior()->isEnabled());
    SaveScreenshot(preview, QStringLiteral("report-preview"));

    QTest::keyClick(preview->PageView(), Qt::Key_PageDown);
    EXPECT_EQ(preview->CurrentPage(), 1);
    preview->acLast()->trigger();
    EXPECT_EQ(preview->CurrentPage(), 2);
    // The edit counts pages from 1 while CurrentPage counts from 0: index 2 shows as 3, and
    // setting 2 below leads to index 1.
    EXPECT_EQ(preview->PageEdit()->value(), 3);
    EXPECT_FALSE(preview->acNext()->isEnabled());
    // Setting the value is enough to move; no Enter is needed.
    preview->PageEdit()->setValue(2);
    EXPECT_EQ(preview->CurrentPage(), 1);
    preview->acFirst()->trigger();
    EXPECT_EQ(preview->CurrentPage(), 0);

    // Zoom in and back to 100 %.
    QTest::keyClick(preview->PageView(), Qt::Key_Plus, Qt::ControlModifier);
    EXPECT_GT(preview->PageView()->width(), qRound(210 * ppm));
    preview->acZoom100()->trigger();
    EXPECT_EQ(preview->PageView()->width(), qRound(210 * ppm));

    // Find: typed and Enter goes to the page that holds it; wraps around.
    QTest::keyClicks(preview->FindEdit(), QStringLiteral("product 75"));
    QTest::keyClick(preview->FindEdit(), Qt::Key_Return);
    // The lower-case search text finds "Product 75", so case is ignored. Row 75 of 80 stands on
    // the last page.
    EXPECT_EQ(preview->CurrentPage(), 2);
    // The title band prints on the first page, so from the last page this match is reached only by
    // wrapping around.
    EXPECT_TRUE(preview->FindNext(QStringLiteral("Price list")));
    EXPECT_EQ(preview->CurrentPage(), 0);
    EXPECT_FALSE(preview->FindNext(QStringLiteral("nowhere")));
    // A search without a match leaves the current page where it was.
    EXPECT_EQ(preview->CurrentPage(), 0);

    preview->close();
    // Checked with no event processing in between, so the handler has to run within close()
    // itself.
    EXPECT_TRUE(closed);
}

TEST_F(ReportPreviewTest, SaveAndExportWriteTheChosenFile)
{
    TfmReportPreview* preview = ShowReportPreview(Ui, ThreePages(),
        QStringLiteral("Report - \"Price list\""), QStringLiteral("Price list (December 20 2026)"));
    const QString pdf = Dir.filePath(QStringLiteral("saved"));
    const QString csv = Dir.filePath(QStringLiteral("rows.csv"));
    // Answers are used up in order: the first for Ctrl+S, the second for the first export, and the
    // empty one stands for a cancelled chooser.
    Questions().saveFiles = {pdf, csv, QString()};
    // Qt delivers shortcuts only within the active window, so Ctrl+S below depends on this.
    QApplication::setActiveWindow(preview);
    QApplication::processEvents();
    QTest::keyClick(preview, Qt::Key_S, Qt::ControlModifier);
    preview->acExport()->trigger();
    preview->acExport()->trigger();  // cancelled: nothing written
    // Guards the indexes used below; each of the three commands has to have asked for a file.
    ASSERT_GE(Questions().asked().size(), 3);
    const auto& first = Questions().asked()[0];
    EXPECT_EQ(first.question, QStringLiteral("PickSaveFile"));
    // The suggested name is the default file name given to ShowReportPreview with ".pdf" added.
    EXPECT_EQ(first.arguments.value(1), QStringLiteral("Price list (December 20 2026).pdf"));
    EXPECT_EQ(first.arguments.value(2), QStringLiteral("PDF file (*.pdf)"));
    EXPECT_TRUE(
        Questions().asked()[1].arguments.value(2).contains(QStringLiteral("CSV file (*.csv)")));

    // Save without a suffix writes a PDF.
    const QStringList pages = test::PdfPages(pdf + QStringLiteral(".pdf"));
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Price list")));
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Page 3 of 3")));
    // Print asks with the print dialog; cancelled, nothing is printed.
    preview->acPrint()->trigger();
    EXPECT_EQ(Questions().asked().last().question, QStringLiteral("RunDialog"));
    EXPECT_EQ(Questions().asked().last().arguments, QStringList({QStringLiteral("QPrintDialog")}));
    QFile rows(csv);
    ASSERT_TRUE(rows.open(QIODevice::ReadOnly));
    // The last of the 80 rows, so the export covers the whole report and not just the page on
    // view.
    EXPECT_TRUE(rows.readAll().contains("\"Product 80\""));
    preview->close();
}

}  // namespace
}  // namespace tb
