// The outputs of a prepared report: the PDF as poppler reads it, the text
// exports, the page images, barcodes, and printing by a name that is not
// installed.
#include "sqltools/ReportExport.h"
#include "ReportTestSupport.h"
#include "foundation/FileNames.h"
#include "platform/libzip/ZipArchive.h"
#include "platform/zint/Barcode.h"
#include "sqltools/ReportEngine.h"
#include "support/QStringPrinter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <gtest/gtest.h>

namespace tb {
namespace {

using test::ReportBand;
using test::ReportTable;
using test::ReportText;

// Numbered rows under a page header, 26 to a page.
TPreparedReport exportRows(int rows, const QString& extra = {})
{
    QList<QVariantList> values;
    for (int i = 1; i <= rows; ++i)
        values.append(QVariantList{i, QStringLiteral("Item %1%2").arg(i).arg(extra)});
    // The table is static so that it outlives this call, and the next call replaces it. The engine
    // is given only its raw address, so the rows must exist until prepare() has returned.
    static std::unique_ptr<TMemDataSet> table;
    table = ReportTable(
        {fieldDef(QStringLiteral("n"), ftInteger), fieldDef(QStringLiteral("name"), ftString, 64)},
        values);
    TReportEngine engine;
    engine.addDataSource({QStringLiteral("q_DS"), table.get(), {}, {}, {}});
    TReportPage page;
    // The header takes 8 mm and a row 10 mm. With 10 mm margins, A4 leaves 277 mm of height: 8 +
    // 26 * 10 = 268 fits, and a 27th row would need 278. The page counts below rest on these
    // heights, so changing one moves the page breaks.
    page.bands = {
        ReportBand(TReportBandKind::PageHeader, QStringLiteral("H"), 8,
            {ReportText(QStringLiteral("HN"), QStringLiteral("No"), QRectF(0, 0, 20, 6)),
                ReportText(QStringLiteral("HT"), QStringLiteral("Name"), QRectF(30, 0, 80, 6))}),
        ReportBand(TReportBandKind::MasterData, QStringLiteral("M"), 10,
            {ReportText(QStringLiteral("N"), QStringLiteral("[q_DS.\"n\"]"), QRectF(0, 0, 20, 6)),
                ReportText(
                    QStringLiteral("T"), QStringLiteral("[q_DS.\"name\"]"), QRectF(30, 0, 80, 6))},
            QStringLiteral("q_DS"))};
    TReportTemplate t;
    t.pages = {page};
    engine.setTemplate(t);
    return engine.prepare();
}

// Sixty rows fall on three pages as 1 to 26, 27 to 52 and 53 to 60. The text checks look at the
// rows on either side of the first break and at the very last one. The same test then goes on to
// paper sizes that are not plain A4.
TEST(ReportExport, PdfHoldsEveryPageTextAndPaperSize)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("rows.pdf"));
    const TPreparedReport report = exportRows(60);
    ASSERT_EQ(report.pageCount(), 3);
    ExportReportPdf(report, file, QStringLiteral("Rows"));
    const QStringList pages = test::PdfPages(file);
    // This stops the test on a wrong count, because the lines below index the list up to 2 without
    // a further check.
    ASSERT_EQ(pages.size(), 3);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("Item 26"))) << pages[0].toStdString();
    EXPECT_FALSE(pages[0].contains(QStringLiteral("Item 27"))) << pages[0].toStdString();
    EXPECT_TRUE(pages[2].contains(QStringLiteral("Item 60"))) << pages[2].toStdString();
    // The rows themselves only say "Item", so "Name" on the second page can come only from the
    // header band being repeated there.
    EXPECT_TRUE(pages[1].contains(QStringLiteral("Name")));
    // Sizes are compared in millimetres. A PDF measures in points of about 0.35 mm, so the
    // tolerance of 0.5 absorbs rounding to a whole point.
    for (const QSizeF& size : test::PdfPageSizes(file)) {
        EXPECT_NEAR(size.width(), 210, 0.5);
        EXPECT_NEAR(size.height(), 297, 0.5);
    }

    // A roll keeps its width and grows to its content.
    TReportPage roll;
    // The height of 0 leaves the length of the paper open, to be worked out from the bands and the
    // margins.
    roll.paperSize = QSizeF(58, 0);
    roll.margins = QMarginsF(2, 2, 2, 2);
    roll.bands = {ReportBand(TReportBandKind::ReportTitle, QStringLiteral("T"), 30,
        {ReportText(QStringLiteral("X"), QStringLiteral("Receipt"), QRectF(0, 0, 50, 6))})};
    TReportEngine engine;
    TReportTemplate t;
    t.pages = {roll};
    engine.setTemplate(t);
    const QString rollFile = dir.filePath(QStringLiteral("roll.pdf"));
    ExportReportPdf(engine.prepare(), rollFile);
    const QList<QSizeF> sizes = test::PdfPageSizes(rollFile);
    ASSERT_EQ(sizes.size(), 1);
    EXPECT_NEAR(sizes[0].width(), 58, 0.5);
    // The 30 mm title band plus 2 mm of margin above and below make 34 mm.
    EXPECT_NEAR(sizes[0].height(), 34, 0.5);

    // Landscape turns the paper.
    TReportPage landscape;
    // The size is given upright, 148 by 210, and the orientation alone swaps the sides. A page
    // without bands still has to come out as one sheet.
    landscape.paperSize = QSizeF(148, 210);
    landscape.orientation = TReportOrientation::Landscape;
    t.pages = {landscape};
    engine.setTemplate(t);
    const QString landscapeFile = dir.filePath(QStringLiteral("landscape.pdf"));
    // This overload takes the engine instead of a prepared report, so the turned paper is checked
    // on the streaming path as well.
    ExportReportPdf(engine, landscapeFile);
    const QList<QSizeF> turned = test::PdfPageSizes(landscapeFile);
    ASSERT_EQ(turned.size(), 1);
    EXPECT_NEAR(turned[0].width(), 210, 0.5);
    EXPECT_NEAR(turned[0].height(), 148, 0.5);
}

// Exports one report both ways, straight from the engine and through prepare(), and compares the
// text page by page. It then lets the streamed export fail halfway over a file that already
// exists.
TEST(ReportExport, StreamedPdfMatchesThePreparedOneAndFailsWhole)
{
    QList<QVariantList> values;
    // With a 10 mm footer a page again holds 26 rows, so 40 rows give pages of 26 and 14. Row 35,
    // the only "bad" one, therefore lies on the second page, and a failure there comes after the
    // first page is done.
    for (int i = 1; i <= 40; ++i)
        values.append(QVariantList{i, i == 35 ? QStringLiteral("bad") : QStringLiteral("ok")});
    // Declared before the engine, which keeps only its address, so that it is destroyed after it.
    auto table = ReportTable(
        {fieldDef(QStringLiteral("n"), ftInteger), fieldDef(QStringLiteral("state"), ftString, 8)},
        values);
    TReportEngine engine;
    engine.addDataSource({QStringLiteral("q_DS"), table.get(), {}, {}, {}});
    TReportPage page;
    page.bands = {ReportBand(TReportBandKind::MasterData, QStringLiteral("M"), 10,
                      {ReportText(QStringLiteral("N"), QStringLiteral("row [q_DS.\"n\"]"),
                          QRectF(0, 0, 50, 6))},
                      QStringLiteral("q_DS")),
        ReportBand(TReportBandKind::PageFooter, QStringLiteral("F"), 10,
            {ReportText(QStringLiteral("P"), QStringLiteral("[Page] / [TotalPages]"),
                QRectF(0, 0, 50, 6))})};
    TReportTemplate t;
    t.pages = {page};
    engine.setTemplate(t);
    QTemporaryDir dir;
    const QString streamed = dir.filePath(QStringLiteral("streamed.pdf"));
    const QString prepared = dir.filePath(QStringLiteral("prepared.pdf"));
    // The streamed export returns the number of pages it wrote.
    EXPECT_EQ(ExportReportPdf(engine, streamed), 2);
    ExportReportPdf(engine.prepare(), prepared);
    EXPECT_EQ(test::PdfPages(streamed), test::PdfPages(prepared));
    // The total reaches the pages of the one streamed pass (pdftotext drops narrow blanks).
    EXPECT_TRUE(test::PdfPages(streamed).value(1).remove(u' ').contains(QStringLiteral("2/2")));

    // A row on the second page fails: the earlier file stays as it was.
    page.bands[0].objects.append(ReportText(QStringLiteral("Check"),
        QStringLiteral("[q_DS.\"state\" == \"bad\" ? undefinedFunction() : \"\"]"),
        QRectF(60, 0, 50, 6)));
    // The template holds a copy of the page, so the added object counts only once the page is
    // assigned again and the template is handed to the engine anew.
    t.pages = {page};
    engine.setTemplate(t);
    EXPECT_THROW(ExportReportPdf(engine, streamed), EReportError);
    // prepared.pdf was not written to since the first comparison, so it still serves as the
    // reference for what streamed.pdf must hold after the failure.
    EXPECT_EQ(test::PdfPages(streamed), test::PdfPages(prepared));
    // The two files are streamed.pdf and prepared.pdf. A temporary file left beside them would
    // make it three.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 2);  // no part file left behind
}

TEST(ReportExport, TextExportsKeepRowsAndCells)
{
    QTemporaryDir dir;
    // The added text carries the characters that the formats must treat specially: the semicolon
    // that separates CSV cells, the quote that encloses them, and the angle brackets of HTML and
    // XML.
    const TPreparedReport report = exportRows(3, QStringLiteral("; \"q\" <b>"));
    auto read = [&](const QString& name) {
        QFile f(dir.filePath(name));
        // EXPECT and not ASSERT, because a fatal assertion returns without a value and would not
        // compile in a lambda that returns a string.
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name.toStdString();
        return QString::fromUtf8(f.readAll());
    };
    ExportReport(report, TReportExportKind::Csv, dir.filePath(QStringLiteral("r.csv")));
    // The byte order mark goes first, or it would stick to the first cell. Skipping empty parts
    // drops the one after the closing line break.
    const QStringList csv = read(QStringLiteral("r.csv"))
                                .remove(QChar(0xfeff))
                                .split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    ASSERT_EQ(csv.size(), 4);
    EXPECT_EQ(csv[0], QStringLiteral("\"No\";\"Name\""));
    // Index 0 is the header line, so index 2 is the second row. A quote inside a cell is doubled,
    // and the semicolon stays within the enclosing quotes.
    EXPECT_EQ(csv[2], QStringLiteral("\"2\";\"Item 2; \"\"q\"\" <b>\""));

    ExportReport(report, TReportExportKind::Text, dir.filePath(QStringLiteral("r.txt")));
    const QStringList text = read(QStringLiteral("r.txt")).split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(text.size(), 4);
    // On a grid of 2 mm, the margin included: the number at 10 mm, the name at 40 mm.
    EXPECT_EQ(text[1],
        QString(5, u' ') + QStringLiteral("1") + QString(14, u' ')
            + QStringLiteral("Item 1; \"q\" <b>"));

    ExportReport(report, TReportExportKind::Html, dir.filePath(QStringLiteral("r.html")),
        QStringLiteral("A & B"));
    const QString html = read(QStringLiteral("r.html"));
    EXPECT_TRUE(html.contains(QStringLiteral("<title>A &amp; B</title>")));
    EXPECT_TRUE(html.contains(QStringLiteral(">Item 3; &quot;q&quot; &lt;b&gt;</div>")));

    // The office formats: the texts in the archive's content, numbers as numbers.
    ExportReport(report, TReportExportKind::Xlsx, dir.filePath(QStringLiteral("r.xlsx")));
    ExportReport(report, TReportExportKind::Odt, dir.filePath(QStringLiteral("r.odt")));
    auto entry = [&](const QString& name, const QString& part) {
        QFile f(dir.filePath(name));
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return QString::fromUtf8(ZipEntry(f.readAll(), part));
    };
    const QString sheet =
        entry(QStringLiteral("r.xlsx"), QStringLiteral("xl/worksheets/sheet1.xml"));
    // In XML text a quote may stand as it is or as an entity, so both forms pass. The opening
    // angle bracket must be escaped either way.
    EXPECT_TRUE(sheet.contains(QStringLiteral("Item 3; &quot;q&quot; &lt;b&gt;"))
        || sheet.contains(QStringLiteral("Item 3; \"q\" &lt;b&gt;")))
        << sheet.toStdString();
    EXPECT_TRUE(sheet.contains(QStringLiteral("<v>3</v>"))) << sheet.toStdString();
    const QString odt = entry(QStringLiteral("r.odt"), QStringLiteral("content.xml"));
    EXPECT_TRUE(odt.contains(QStringLiteral("Item 3; &quot;q&quot; &lt;b&gt;"))
        || odt.contains(QStringLiteral("Item 3; \"q\" &lt;b&gt;")))
        << odt.toStdString();
}

TEST(ReportExport, PageImagesOneFilePerPage)
{
    QTemporaryDir dir;
    const TPreparedReport report = exportRows(30);
    ASSERT_EQ(report.pageCount(), 2);
    for (const char* suffix : {"png", "jpg", "bmp", "tif"}) {
        const QString file = dir.filePath(QStringLiteral("page.%1").arg(QLatin1String(suffix)));
        ExportReport(report, ReportExportKindOf(file), file);
        // The first page keeps the name asked for, and the second gets its number before the
        // suffix: page.png, then page.2.png.
        const QString secondFile =
            dir.filePath(QStringLiteral("page.2.%1").arg(QLatin1String(suffix)));
        ASSERT_TRUE(QFile::exists(secondFile)) << suffix;
        if (qstrcmp(suffix, "tif") == 0) {
            // Qt reads TIFF only with a plugin: the header, the size and the
            // pixel data are checked by hand.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray tiff = f.readAll();
            // The length is passed because the literal holds a zero byte, at which a plain C
            // string would end after three characters.
            ASSERT_TRUE(tiff.startsWith(QByteArray("II*\0", 4)));
            const int width = qRound(210 * 150 / 25.4), height = qRound(297 * 150 / 25.4);
            // The pixels are stored uncompressed at three bytes each: 1240 * 1754 * 3 = 6524880
            // bytes, after 180 bytes that come before them.
            EXPECT_EQ(tiff.size(), 8 + 150 + 22 + width * height * 3);
            // The search starts behind those 180 bytes, since zeros among them would pass for a
            // black pixel.
            EXPECT_TRUE(tiff.mid(8 + 150 + 22).contains(QByteArray(3, '\0'))) << "no black pixel";
            continue;
        }
        const QImage first(file);
        const QImage second(secondFile);
        ASSERT_FALSE(first.isNull()) << suffix;
        ASSERT_FALSE(second.isNull()) << suffix;
        // A4 at 150 dpi, with dark text on it.
        EXPECT_EQ(first.width(), qRound(210 * 150 / 25.4));
        bool dark = false;
        // Looking at each second pixel in both directions is enough to find text, and both loops
        // end at the first hit. The threshold of 100 allows for smoothed edges and JPEG losses,
        // where pure black may be missing.
        for (int y = 0; y < first.height() && !dark; y += 2)
            for (int x = 0; x < first.width() && !dark; x += 2)
                dark = qGray(first.pixel(x, y)) < 100;
        EXPECT_TRUE(dark) << suffix;
    }
}

TEST(ReportExport, BarcodesEncodeOrSayWhy)
{
    // Twelve digits go in and the thirteenth is computed: the digits weighted 1 and 3 in turn add
    // up to 20 + 3 * 23 = 89, and 1 more reaches the next multiple of ten.
    const TBarcodeVector ean =
        EncodeBarcode(TBarcodeKind::Ean13, QStringLiteral("400638133393"), true);
    EXPECT_GT(ean.bars.size(), 20);
    ASSERT_FALSE(ean.texts.isEmpty());
    // The readable digits may come in several pieces, so they are joined before the comparison.
    QString shown;
    for (const auto& t : ean.texts)
        shown += t.text;
    EXPECT_TRUE(shown.contains(QStringLiteral("4006381333931")))
        << shown.toStdString();  // the check digit added
    const TBarcodeVector qr =
        EncodeBarcode(TBarcodeKind::QrCode, QStringLiteral("https://shop.example/p?id=5"), false);
    EXPECT_DOUBLE_EQ(qr.size.width(), qr.size.height());
    EXPECT_TRUE(qr.texts.isEmpty());
    EXPECT_GT(
        EncodeBarcode(TBarcodeKind::Code128, QStringLiteral("SKU-1234"), false).bars.size(), 10);
    // In turn: a wrong check digit (2 where 1 is due), too few digits, a letter among the digits,
    // and no text at all.
    for (const QString& bad : {QStringLiteral("4006381333932"), QStringLiteral("12345"),
             QStringLiteral("40063813339x"), QString()})
        EXPECT_THROW(EncodeBarcode(TBarcodeKind::Ean13, bad, true), EBarcodeError)
            << bad.toStdString();

    // Drawn on a page: bars where the code is, its text in a frame when it cannot be encoded.
    TPreparedReport report;
    TPreparedPage page;
    page.size = QSizeF(60, 30);
    TPreparedItem good;
    good.kind = TReportObjectKind::Barcode;
    good.rect = QRectF(0, 0, 60, 15);
    good.text = QStringLiteral("400638133393");
    good.barcodeType = TReportBarcodeType::Ean13;
    // A copy of the good item that differs only in its place and its text, so the two halves of
    // the page can be compared directly.
    TPreparedItem broken = good;
    broken.rect = QRectF(0, 15, 60, 15);
    broken.text = QStringLiteral("no digits");
    page.items = {good, broken};
    report.pages = {page};
    const QImage image = report.renderPage(0, 300);
    int darkTop = 0, darkBottom = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 100)
                ++(y < image.height() / 2 ? darkTop : darkBottom);
    // Only the upper half counts here, so a twentieth of the whole image means that more than a
    // tenth of that half is dark. A frame with text alone should not reach that.
    EXPECT_GT(darkTop, image.width() * image.height() / 20);
    EXPECT_GT(darkBottom, 0);
    // The lower half must show something, but less than the bars, which tells the framed text from
    // a drawn code.
    EXPECT_LT(darkBottom, darkTop);
}

TEST(ReportExport, UnknownPrinterPrintsNothingAndSaysSo)
{
    const TPreparedReport report = exportRows(1);
    try {
        PrintReport(report, QStringLiteral("No Such Printer 63"));
        // FAIL() ends the test by returning, not by throwing, so the handler below does not catch
        // it. An exception of another type would also fail the test.
        FAIL() << "printed";
    } catch (const EReportError& e) {
        EXPECT_EQ(
            e.message(), QStringLiteral("The printer \"No Such Printer 63\" is not installed"));
    }
}

}  // namespace
}  // namespace tb
