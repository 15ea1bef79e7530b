// The template file: what is written is read back the same, a hand-written
// file takes the documented defaults, and a broken file says where.
#include "sqltools/ReportTemplate.h"
#include "ReportTestSupport.h"
#include "foundation/FileNames.h"
#include "support/QStringPrinter.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace tb {
namespace {

// One object of every kind with properties away from their defaults.
TReportTemplate fullTemplate()
{
    // Objects, bands and pages are values copied into the lists that hold them, so each has to be
    // complete before it is handed on; a later change to the local variable would not reach the
    // template.
    TReportTemplate t;
    t.reportName = QStringLiteral("Invoice");
    // Angle brackets and the ampersand are markup in XML, and a double quote ends an attribute, so
    // this comes back unchanged only if the writer escapes them.
    t.description = QStringLiteral("Invoice <of> \"an\" order & more");
    t.author = QStringLiteral("Shop");
    // Four different numbers, so that two version parts exchanged on the way would show up as a
    // difference.
    t.versionMajor = 2;
    t.versionMinor = 3;
    t.versionRelease = 4;
    t.versionBuild = 5;
    QImage picture(4, 3, QImage::Format_ARGB32);
    picture.fill(QColor(10, 20, 30));
    t.picture = picture;

    TReportPage page;
    page.name = QStringLiteral("Page1");
    // The height of 0 has to come back as 0 and not be taken for a missing value, which reads as
    // the default 210 x 297.
    page.paperSize = QSizeF(80, 0);
    page.orientation = TReportOrientation::Landscape;
    page.margins = QMarginsF(1.5, 2, 3, 4.25);
    page.background = picture;

    // The line break matters as much as the quotes: an XML reader turns a raw line break inside an
    // attribute into a space, so the text must be stored in a way that keeps it.
    TReportObject text = test::ReportText(QStringLiteral("Memo1"),
        QStringLiteral(
            "Total: [FormatCurrency(default_DS.\"total\", \"$\")]\nline <two> & \"three\""),
        QRectF(1, 2, 30.5, 6));
    text.description = QStringLiteral("The total");
    text.font = {QStringLiteral("DejaVu Sans"), 8.5, true, true, true, QColor(200, 0, 0)};
    text.hAlign = TReportHAlign::Right;
    text.vAlign = TReportVAlign::Bottom;
    text.wordWrap = false;
    text.stretch = true;
    text.displayFormat = {TReportFormatKind::Currency, 3, false, QStringLiteral("EUR")};
    text.highlightCondition = QStringLiteral("default_DS.\"total\" > 100");
    text.highlightColor = QColor(0, 128, 0);
    text.frameWidth = 0.3;
    text.frameColor = QColor(1, 2, 3);
    text.fillColor = QColor(250, 250, 200);
    TReportObject bound = test::ReportText(QStringLiteral("Memo2"), {}, QRectF(0, 0, 10, 5));
    bound.dataSet = QStringLiteral("order_product_DS");
    bound.dataField = QStringLiteral("name");
    TReportObject pictureObject;
    pictureObject.kind = TReportObjectKind::Picture;
    pictureObject.name = QStringLiteral("Picture1");
    pictureObject.rect = QRectF(5, 5, 20, 20);
    pictureObject.picture = picture;
    pictureObject.fileName = QStringLiteral("logo.png");
    pictureObject.keepAspectRatio = false;
    TReportObject line;
    line.kind = TReportObjectKind::Line;
    line.name = QStringLiteral("Line1");
    // A rectangle without height counts as empty for QRectF, yet it is a valid horizontal line and
    // has to keep its position and its width of 100.
    line.rect = QRectF(0, 10, 100, 0);
    line.frameWidth = 0.5;
    TReportObject rectangle;
    rectangle.kind = TReportObjectKind::Rectangle;
    rectangle.name = QStringLiteral("Shape1");
    rectangle.rect = QRectF(0, 0, 50, 20);
    rectangle.frameWidth = 0.2;
    rectangle.fillColor = QColor(9, 9, 9);
    TReportObject gradient;
    gradient.kind = TReportObjectKind::Gradient;
    gradient.name = QStringLiteral("Gradient1");
    gradient.rect = QRectF(0, 0, 50, 20);
    // Start and end differ, so exchanging the two colours cannot go unnoticed.
    gradient.gradientStart = QColor(255, 0, 0);
    gradient.gradientEnd = QColor(0, 0, 255);
    TReportObject barcode;
    barcode.kind = TReportObjectKind::Barcode;
    barcode.name = QStringLiteral("Barcode1");
    barcode.rect = QRectF(0, 0, 40, 15);
    barcode.text = QStringLiteral("[products_DS.\"ean\"]");
    barcode.barcodeType = TReportBarcodeType::Ean13;
    barcode.showBarcodeText = false;

    TReportBand title = test::ReportBand(
        TReportBandKind::ReportTitle, QStringLiteral("Title"), 20, {text, pictureObject});
    TReportBand header =
        test::ReportBand(TReportBandKind::PageHeader, QStringLiteral("Header"), 10, {line});
    // The ReportBand helper sets only kind, name, height, objects and data set; other properties
    // are assigned afterwards, but before the band is copied into the page.
    header.printOnFirstPage = false;
    TReportBand group =
        test::ReportBand(TReportBandKind::GroupHeader, QStringLiteral("Group"), 8, {rectangle});
    group.condition = QStringLiteral("default_DS.\"customer_id\"");
    TReportBand master = test::ReportBand(TReportBandKind::MasterData, QStringLiteral("Master"), 6,
        {bound}, QStringLiteral("default_DS"));
    master.startNewPage = true;
    page.bands = {title, header, group, master,
        test::ReportBand(TReportBandKind::DetailData, QStringLiteral("Detail"), 5, {barcode},
            QStringLiteral("order_product_DS")),
        test::ReportBand(
            TReportBandKind::GroupFooter, QStringLiteral("GroupFooter"), 5, {gradient}),
        test::ReportBand(TReportBandKind::ReportSummary, QStringLiteral("Summary"), 5, {}),
        test::ReportBand(TReportBandKind::PageFooter, QStringLiteral("Footer"), 5, {})};
    // The second page keeps its defaults, which checks that several pages are read in order and
    // that a page without settings of its own survives too.
    t.pages = {page, TReportPage()};
    return t;
}

TEST(ReportTemplate, WhatIsWrittenIsReadBackTheSame)
{
    const TReportTemplate original = fullTemplate();
    const TReportTemplate read = TReportTemplate::fromXml(original.toXml());
    // Both XML texts are printed on failure. If they look alike, the difference lies in something
    // the comparison sees but the XML does not carry.
    EXPECT_TRUE(read == original) << original.toXml().constData() << "\n---\n"
                                  << read.toXml().constData();
    // Compares the text of Memo1 directly, so a damaged line break or quote is shown as two
    // strings and does not depend on the template's own comparison.
    EXPECT_EQ(read.pages[0].bands[0].objects[0].text, original.pages[0].bands[0].objects[0].text);

    // And through a file, replacing what was there.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("report.fr3"));
    // A default template is saved first so that the second save meets an existing file; adding to
    // it or leaving it alone would fail the comparison.
    TReportTemplate().saveToFile(file);
    original.saveToFile(file);
    EXPECT_TRUE(TReportTemplate::loadFromFile(file) == original);
}

TEST(ReportTemplate, HandWrittenFileTakesTheDefaults)
{
    // The XML declaration must be the very first thing in the document, so the raw string starts
    // right after its parenthesis, without a line break.
    const QByteArray xml = R"(<?xml version="1.0" encoding="UTF-8"?>
<report name="Small">
  <page name="P">
    <band kind="MasterData" name="M" dataSet="q_DS">
      <text name="T" x="1" y="2" width="3" height="4"><content>[q_DS."a"]</content></text>
      <line name="L" x="0" y="0" width="10" height="0"/>
      <unknownObject name="U"/>
    </band>
  </page>
  <futureElement/>
</report>)";
    const TReportTemplate t = TReportTemplate::fromXml(xml);
    // Stops the test here if the page is missing, since the next line indexes the list.
    ASSERT_EQ(t.pages.size(), 1);
    const TReportPage& page = t.pages[0];
    EXPECT_EQ(page.paperSize, QSizeF(210, 297));
    EXPECT_EQ(page.orientation, TReportOrientation::Portrait);
    EXPECT_EQ(page.margins, QMarginsF(10, 10, 10, 10));
    ASSERT_EQ(page.bands.size(), 1);
    // The band gives no height, so 5 is the default and not a value from the file.
    EXPECT_EQ(page.bands[0].height, 5);
    // The band has three child elements but two objects: an element of unknown kind is skipped
    // without an error, as is the unknown element after the page.
    ASSERT_EQ(page.bands[0].objects.size(), 2);
    const TReportObject& text = page.bands[0].objects[0];
    // The third and fourth numbers are width and height, not a second corner: the text spans from
    // (1, 2) to (4, 6).
    EXPECT_EQ(text.rect, QRectF(1, 2, 3, 4));
    EXPECT_EQ(text.font.family, QStringLiteral("Arial"));
    EXPECT_EQ(text.font.size, 10);
    EXPECT_TRUE(text.wordWrap);
    EXPECT_EQ(text.displayFormat.kind, TReportFormatKind::None);
    EXPECT_EQ(page.bands[0].objects[1].frameWidth, 0.2);  // a line is drawn by default
}

TEST(ReportTemplate, BrokenFilesSayWhatIsWrong)
{
    struct TCase {
        const char* xml;
        const char* says;
    };
    // Each expected text is only a fragment of the message. Where the file holds a bad value or
    // attribute, the fragment names it, so the message has to repeat "Sideways" or "width" for the
    // user to find the spot.
    const TCase cases[] = {
        {"<report><page>", "line"},
        {"<notAReport/>", "not a report template"},
        {R"(<report format="2"/>)", "newer"},
        {R"(<report><page width="abc"/></report>)", "\"width\" is not a number"},
        {R"(<report><page><band name="B"/></page></report>)", "no kind"},
        {R"(<report><page><band kind="Sideways"/></page></report>)", "Sideways"},
        {R"(<report><page><band kind="MasterData"><text fill="nocolour"/></band></page></report>)",
            "\"fill\" is not a colour"},
    };
    for (const auto& c : cases) {
        try {
            TReportTemplate::fromXml(QByteArray(c.xml));
            // Reached only when the read returns normally. The failure does not end the test, so
            // the remaining cases still run.
            ADD_FAILURE() << "read without an error: " << c.xml;
        } catch (const EReportTemplateError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.says)))
                << c.xml << ": " << e.message().toStdString();
        }
    }
    // A file that cannot be opened is reported as EInOutError, apart from the EReportTemplateError
    // used above for bad content.
    EXPECT_THROW(
        TReportTemplate::loadFromFile(QStringLiteral("/nonexistent/report.fr3")), EInOutError);
}

}  // namespace
}  // namespace tb
