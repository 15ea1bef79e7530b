// The band layout over named data sets: master and detail rows, groups,
// pages and their numbers, rolls, the expressions and their sandbox.
#include "sqltools/ReportEngine.h"
#include "ReportTestSupport.h"
#include "support/QStringPrinter.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <gtest/gtest.h>

namespace tb {
namespace {

using test::ReportBand;
using test::ReportTable;
using test::ReportText;

// Every text of the report, pages joined, in reading order.
QStringList engineTexts(const TPreparedReport& report)
{
    // Keeps the order of the items on each page, so the expected lists in the tests also check the
    // order in which the bands were printed.
    QStringList all;
    for (int i = 0; i < report.pageCount(); ++i)
        all += report.pageTexts(i);
    return all;
}

// Sets just the name and the bands. Paper size and margins keep their defaults, which the page
// break test counts on.
TReportPage enginePage(QList<TReportBand> bands)
{
    TReportPage page;
    page.name = QStringLiteral("Page1");
    page.bands = std::move(bands);
    return page;
}

// Two orders, three lines of which one belongs to an order not in the list.
struct TEngineOrders {
    // order_id is an integer here and a text in the lines below, so master and detail are matched
    // across types: 7 has to find "7".
    std::unique_ptr<TMemDataSet> orders =
        ReportTable({fieldDef(QStringLiteral("order_id"), ftInteger),
                        fieldDef(QStringLiteral("customer"), ftString, 32)},
            {{7, QStringLiteral("Ann")}, {9, QStringLiteral("Bob")}});
    // The lines don't stand in the order of the orders: the one for 9 comes first, and the two for
    // 7 are apart. A detail band therefore has to pick its rows by the link and can't just read
    // on.
    std::unique_ptr<TMemDataSet> lines =
        ReportTable({fieldDef(QStringLiteral("order_id"), ftString, 8),
                        fieldDef(QStringLiteral("name"), ftString, 32),
                        fieldDef(QStringLiteral("total"), ftString, 16)},
            {{QStringLiteral("9"), QStringLiteral("Kettle"), QStringLiteral("30.5")},
                {QStringLiteral("7"), QStringLiteral("Lamp"), QStringLiteral("12")},
                {QStringLiteral("8"), QStringLiteral("Stranger"), QStringLiteral("99")},
                {QStringLiteral("7"), QStringLiteral("Bulb"), QStringLiteral("3.25")}});

    // The engine gets bare pointers to the data sets, so this object has to live as long as the
    // engine prepares reports.
    void addTo(TReportEngine& engine)
    {
        engine.addDataSource({QStringLiteral("default_DS"), orders.get(), {}, {}, {}});
        // The link names the master source and then the field on either side. Both are called
        // order_id here.
        engine.addDataSource({QStringLiteral("order_product_DS"), lines.get(),
            QStringLiteral("default_DS"), QStringLiteral("order_id"), QStringLiteral("order_id")});
    }
};

TEST(ReportEngine, DetailRowsFollowTheirMasterRowOnly)
{
    // Declared before the engine, so the data sets are destroyed after it.
    TEngineOrders data;
    TReportEngine engine;
    data.addTo(engine);
    TReportTemplate t;
    t.pages = {enginePage({
        ReportBand(TReportBandKind::ReportTitle, QStringLiteral("Title"), 8,
            {ReportText(QStringLiteral("First"),
                QStringLiteral("Orders from [default_DS.\"customer\"]"), QRectF(0, 0, 100, 6))}),
        ReportBand(TReportBandKind::MasterData, QStringLiteral("Order"), 6,
            {ReportText(QStringLiteral("Id"), QStringLiteral("Order [default_DS.\"order_id\"]"),
                QRectF(0, 0, 50, 6))},
            QStringLiteral("default_DS")),
        ReportBand(TReportBandKind::DetailData, QStringLiteral("Line"), 6,
            {ReportText(QStringLiteral("Name"),
                 QStringLiteral("[Line]. [order_product_DS.\"name\"]"), QRectF(0, 0, 50, 6)),
                ReportText(QStringLiteral("Sum"),
                    QStringLiteral("[SUM(order_product_DS.\"total\")]"), QRectF(60, 0, 30, 6))},
            QStringLiteral("order_product_DS")),
        ReportBand(TReportBandKind::ReportSummary, QStringLiteral("End"), 6,
            {ReportText(QStringLiteral("Count"),
                QStringLiteral("[COUNT(default_DS.\"order_id\")] orders"), QRectF(0, 0, 50, 6))}),
    })};
    engine.setTemplate(t);
    int opened = 0;
    // Counts the calls, as the hook must run once for each prepare and not once for each page or
    // band.
    engine.setBeginDocument([&] { ++opened; });
    const TPreparedReport report = engine.prepare();
    EXPECT_EQ(opened, 1);
    // The title comes before any master row and shows the first one, Ann. [Line] starts again at 1
    // under each order. SUM covers the lines of the current order and is complete from the first
    // of them: 12 + 3.25 = 15.25 stands on both, and 30.5 under order 9. The line of order 8 has
    // no master row and is neither printed nor added.
    EXPECT_EQ(engineTexts(report),
        QStringList({QStringLiteral("Orders from Ann"), QStringLiteral("Order 7"),
            QStringLiteral("1. Lamp"), QStringLiteral("15.25"), QStringLiteral("2. Bulb"),
            QStringLiteral("15.25"), QStringLiteral("Order 9"), QStringLiteral("1. Kettle"),
            QStringLiteral("30.5"), QStringLiteral("2 orders")}));
    // The data sets' cursors are left where they were.
    EXPECT_EQ(data.orders->recNo(), 1);
    // Each generation runs the hook again.
    engine.prepare();
    EXPECT_EQ(opened, 2);
}

TEST(ReportEngine, GroupsOpenAndCloseOnTheirConditionsValue)
{
    // The rows of one city stand together, so each city makes one run: two rows for Oslo, then one
    // for Rome.
    auto rows = ReportTable({fieldDef(QStringLiteral("city"), ftString, 16),
                                fieldDef(QStringLiteral("name"), ftString, 16),
                                fieldDef(QStringLiteral("sum"), ftFloat)},
        {{QStringLiteral("Oslo"), QStringLiteral("A"), 1.0},
            {QStringLiteral("Oslo"), QStringLiteral("B"), 2.0},
            {QStringLiteral("Rome"), QStringLiteral("C"), 4.0}});
    TReportEngine engine;
    engine.addDataSource({QStringLiteral("q_DS"), rows.get(), {}, {}, {}});
    // The angle brackets stand outside the square ones here, so they are plain text and are
    // printed: <Oslo>.
    TReportBand group = ReportBand(TReportBandKind::GroupHeader, QStringLiteral("G"), 6,
        {ReportText(
            QStringLiteral("GH"), QStringLiteral("<[q_DS.\"city\"]>"), QRectF(0, 0, 50, 6))});
    // The condition is an expression by itself and takes no square brackets, unlike a field inside
    // a text.
    group.condition = QStringLiteral("q_DS.\"city\"");
    TReportTemplate t;
    // There is one group header but two group footers. The first footer closes the group; the
    // second finds no header to belong to and prints once, after the last row.
    t.pages = {enginePage({group,
        ReportBand(TReportBandKind::MasterData, QStringLiteral("M"), 6,
            {ReportText(
                QStringLiteral("N"), QStringLiteral("[q_DS.\"name\"]"), QRectF(0, 0, 50, 6))},
            QStringLiteral("q_DS")),
        ReportBand(TReportBandKind::GroupFooter, QStringLiteral("GF"), 6,
            {ReportText(
                QStringLiteral("F"), QStringLiteral("end [q_DS.\"city\"]"), QRectF(0, 0, 50, 6))}),
        ReportBand(TReportBandKind::GroupFooter, QStringLiteral("MF"), 6,
            {ReportText(QStringLiteral("T"), QStringLiteral("total [SUM(q_DS.\"sum\")]"),
                QRectF(0, 0, 50, 6))})})};
    engine.setTemplate(t);
    // By the time Oslo's footer prints, the change to Rome has been noticed, yet the footer must
    // still show Oslo. The last line sums all the rows, 1 + 2 + 4 = 7, and not just those of the
    // last city.
    EXPECT_EQ(engineTexts(engine.prepare()),
        QStringList({QStringLiteral("<Oslo>"), QStringLiteral("A"), QStringLiteral("B"),
            QStringLiteral("end Oslo"), QStringLiteral("<Rome>"), QStringLiteral("C"),
            QStringLiteral("end Rome"), QStringLiteral("total 7")}));
}

TEST(ReportEngine, PagesBreakAboveTheFooterAndCountThemselves)
{
    QList<QVariantList> values;
    // 60 rows make three pages: 26 on the first, 25 on the second and the last 9 on the third.
    for (int i = 1; i <= 60; ++i)
        values.append(QVariantList{i});
    auto rows = ReportTable({fieldDef(QStringLiteral("n"), ftInteger)}, values);
    TReportEngine engine;
    engine.addDataSource({QStringLiteral("q_DS"), rows.get(), {}, {}, {}});
    TReportBand header = ReportBand(TReportBandKind::PageHeader, QStringLiteral("H"), 10,
        {ReportText(QStringLiteral("HT"), QStringLiteral("Header"), QRectF(0, 0, 50, 6))});
    // Leaves the first page without a header, which gives it room for one row more than the
    // others.
    header.printOnFirstPage = false;
    TReportTemplate t;
    // A4 with 10 mm margins: 277 mm, less 10 mm of footer, holds 26 rows of
    // 10 mm on the first page and 25 below the header on the next ones.
    t.pages = {enginePage({header,
        ReportBand(TReportBandKind::MasterData, QStringLiteral("M"), 10,
            {ReportText(
                QStringLiteral("N"), QStringLiteral("row [q_DS.\"n\"]"), QRectF(0, 0, 50, 6))},
            QStringLiteral("q_DS")),
        ReportBand(TReportBandKind::PageFooter, QStringLiteral("F"), 10,
            {ReportText(QStringLiteral("P"), QStringLiteral("Page [Page#] of [TotalPages#]"),
                QRectF(0, 0, 50, 6))})})};
    engine.setTemplate(t);
    const TPreparedReport report = engine.prepare();
    // The texts below are read by page number, so a wrong count has to end the test here.
    ASSERT_EQ(report.pageCount(), 3);
    const QStringList first = report.pageTexts(0);
    EXPECT_EQ(first.first(), QStringLiteral("row 1"));
    // The footer is the last item of a page, so the last row is the one before it.
    EXPECT_EQ(first.at(first.size() - 2), QStringLiteral("row 26"));
    // The first page already shows the total of 3, a number that isn't known until all the pages
    // are laid out.
    EXPECT_EQ(first.last(), QStringLiteral("Page 1 of 3"));
    const QStringList second = report.pageTexts(1);
    // The header is back on the second page, and the rows go on below it with 27: none is lost or
    // repeated at the break.
    EXPECT_EQ(second.first(), QStringLiteral("Header"));
    EXPECT_EQ(second.at(1), QStringLiteral("row 27"));
    EXPECT_EQ(report.pageTexts(2).last(), QStringLiteral("Page 3 of 3"));
    // No item may reach into the bottom margin, 287 mm down the page. The 0.001 allows for
    // rounding when many heights are added up.
    for (const auto& page : report.pages)
        for (const auto& item : page.items)
            EXPECT_LE(item.rect.bottom(), 297 - 10 + 0.001) << item.text.toStdString();
    // The footer sits at the bottom margin.
    EXPECT_DOUBLE_EQ(report.pages[0].items.last().rect.top(), 297 - 10 - 10);
}

TEST(ReportEngine, RollPageIsAsLongAsItsContent)
{
    TEngineOrders data;
    TReportEngine engine;
    data.addTo(engine);
    // The master band has no objects, but its own height of 8 still counts for each order. The
    // footer is empty as well and takes its 6.
    TReportPage page = enginePage({ReportBand(TReportBandKind::MasterData, QStringLiteral("M"), 8,
                                       {}, QStringLiteral("default_DS")),
        ReportBand(TReportBandKind::DetailData, QStringLiteral("D"), 5,
            {ReportText(QStringLiteral("N"), QStringLiteral("[order_product_DS.\"name\"]"),
                QRectF(0, 0, 40, 5))},
            QStringLiteral("order_product_DS")),
        ReportBand(TReportBandKind::PageFooter, QStringLiteral("F"), 6, {})});
    // A paper height of 0 asks for a roll, a single page that grows with its content.
    page.paperSize = QSizeF(58, 0);
    // The order is left, top, right, bottom, so 3 is above the content and 4 below it.
    page.margins = QMarginsF(2, 3, 2, 4);
    TReportTemplate t;
    t.pages = {page};
    engine.setTemplate(t);
    const TPreparedReport report = engine.prepare();
    ASSERT_EQ(report.pageCount(), 1);
    // 3 + two orders of 8 + three lines of 5 + the footer's 6 + 4.
    EXPECT_DOUBLE_EQ(report.pages[0].size.height(), 3 + 16 + 15 + 6 + 4);
    EXPECT_DOUBLE_EQ(report.pages[0].size.width(), 58);
    // Object positions count from the left margin: x = 0 in the band lands at 2 on the paper.
    EXPECT_EQ(report.pages[0].items.first().rect.x(), 2);
}

TEST(ReportEngine, StretchingTextMakesItsBandTaller)
{
    // 200 words make 1000 characters, far more than one line of 60 mm, while the second row fits
    // on one. That allows comparing a stretched and an unstretched row of the same band.
    auto rows = ReportTable({fieldDef(QStringLiteral("t"), ftString, 2000)},
        {{QStringLiteral("word ").repeated(200)}, {QStringLiteral("short")}});
    TReportEngine engine;
    engine.addDataSource({QStringLiteral("q_DS"), rows.get(), {}, {}, {}});
    TReportObject text =
        ReportText(QStringLiteral("T"), QStringLiteral("[q_DS.\"t\"]"), QRectF(0, 0, 60, 5));
    // The rectangle's height of 5 becomes the least height, and the text may grow beyond it.
    text.stretch = true;
    TReportTemplate t;
    t.pages = {enginePage({ReportBand(
        TReportBandKind::MasterData, QStringLiteral("M"), 5, {text}, QStringLiteral("q_DS"))})};
    engine.setTemplate(t);
    const TPreparedReport report = engine.prepare();
    const auto& items = report.pages[0].items;
    ASSERT_EQ(items.size(), 2);
    // The exact height depends on the font, so the test asks only for much more than the 5 of the
    // template.
    EXPECT_GT(items[0].rect.height(), 30);
    // The second row starts where the stretched text ends, so the band itself grew and the rows
    // don't overlap.
    EXPECT_DOUBLE_EQ(items[1].rect.top(), items[0].rect.bottom());
    // The growth belongs to one row: the next one is back at the height of the template.
    EXPECT_DOUBLE_EQ(items[1].rect.height(), 5);
}

TEST(ReportEngine, ExpressionsFunctionsAndFormats)
{
    // price and stamp are texts, as a query may deliver them, so calculation and the number and
    // date formats have to read the value out of the text. The field empty holds NULL.
    auto rows = ReportTable(
        {fieldDef(QStringLiteral("price"), ftString, 16),
            fieldDef(QStringLiteral("qty"), ftInteger),
            fieldDef(QStringLiteral("note"), ftString, 64),
            fieldDef(QStringLiteral("empty"), ftString, 8), fieldDef(QStringLiteral("day"), ftDate),
            fieldDef(QStringLiteral("stamp"), ftString, 20)},
        {{QStringLiteral("1234.5"), 3, QStringLiteral("two\r\nlines &amp; &#65;"), QVariant(),
            QDate(2026, 3, 4), QStringLiteral("2026-03-04 10:05:00")}});
    struct TCase {
        QString text;
        TReportDisplayFormat format;
        QString shown;
    };
    // The expected texts use the default locale, so the separators and the currency layout match
    // whatever the machine is set to.
    const QLocale locale;
    // A doubled [[ prints one bracket and starts no expression, and NULL prints as nothing.
    // DeleteEnter turns the line break into one space and leaves the entities, while
    // ReplaceHTMLCodes does the opposite: &#65; becomes A. In a format the number is the count of
    // decimals, and false leaves out the group separators. A number format on a text that is no
    // number shows the text unchanged. The typeof case checks that require, Qt, XMLHttpRequest and
    // print are not there for an expression.
    const QList<TCase> cases{
        {QStringLiteral("[q_DS.\"qty\"] x [<q_DS.\"price\">]"), {}, QStringLiteral("3 x 1234.5")},
        {QStringLiteral("[q_DS.\"qty\" * q_DS.\"price\"]"), {}, QStringLiteral("3703.5")},
        {QStringLiteral("[[not an expression] [q_DS.\"empty\"]|"), {},
            QStringLiteral("[not an expression] |")},
        {QStringLiteral("[DeleteEnter(q_DS.\"note\")]"), {},
            QStringLiteral("two lines &amp; &#65;")},
        {QStringLiteral("[ReplaceHTMLCodes(q_DS.\"note\")]"), {},
            QStringLiteral("two\r\nlines & A")},
        {QStringLiteral("[FormatCurrency(q_DS.\"price\", \"kr\")]"), {},
            locale.toCurrencyString(1234.5, QStringLiteral("kr"), 2)},
        {QStringLiteral("[q_DS.\"price\"]"), {TReportFormatKind::Number, 1, false, {}},
            QStringLiteral("1234") + locale.decimalPoint() + QStringLiteral("5")},
        {QStringLiteral("[q_DS.\"price\"]"), {TReportFormatKind::Number, 2, true, {}},
            locale.toString(1234.5, 'f', 2)},
        {QStringLiteral("[q_DS.\"price\"]"),
            {TReportFormatKind::Currency, 2, true, QStringLiteral("$")},
            locale.toCurrencyString(1234.5, QStringLiteral("$"), 2)},
        {QStringLiteral("[q_DS.\"day\"]"),
            {TReportFormatKind::Date, 2, true, QStringLiteral("dd.MM.yyyy")},
            QStringLiteral("04.03.2026")},
        {QStringLiteral("[q_DS.\"stamp\"]"),
            {TReportFormatKind::DateTime, 2, true, QStringLiteral("dd.MM.yyyy HH:mm")},
            QStringLiteral("04.03.2026 10:05")},
        {QStringLiteral("[q_DS.\"note\"]"), {TReportFormatKind::Number, 2, true, {}},
            QStringLiteral("two\r\nlines &amp; &#65;")},
        {QStringLiteral("[typeof require] [typeof Qt] [typeof XMLHttpRequest] [typeof print]"), {},
            QStringLiteral("undefined undefined undefined undefined")},
        {QStringLiteral("[Page]/[TotalPages] [Line]"), {}, QStringLiteral("1/1 1")},
    };
    TReportEngine engine;
    engine.addDataSource({QStringLiteral("q_DS"), rows.get(), {}, {}, {}});
    QList<TReportObject> objects;
    // Each case becomes one text, 6 mm below the one before, so the items come out in the order of
    // the cases. The 14 texts need 84 mm and fit into the band's 100.
    for (qsizetype i = 0; i < cases.size(); ++i) {
        TReportObject o = ReportText(
            QStringLiteral("T%1").arg(i), cases[i].text, QRectF(0, double(i) * 6, 150, 6));
        o.displayFormat = cases[i].format;
        objects.append(o);
    }
    TReportTemplate t;
    t.pages = {enginePage({ReportBand(
        TReportBandKind::MasterData, QStringLiteral("M"), 100, objects, QStringLiteral("q_DS"))})};
    engine.setTemplate(t);
    const TPreparedReport report = engine.prepare();
    // One data row gives one item for each case. The loop below pairs them by index, so a missing
    // item would shift all that follow.
    ASSERT_EQ(report.pages[0].items.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i)
        EXPECT_EQ(report.pages[0].items[i].text, cases[i].shown) << cases[i].text.toStdString();
}

// A broken expression must stop the generation with an EReportError, and its message has to help
// find the spot in the template.
TEST(ReportEngine, FailuresNameTheObjectAndTheCause)
{
    auto rows = ReportTable({fieldDef(QStringLiteral("a"), ftString, 8)}, {{QStringLiteral("x")}});
    struct TCase {
        QString text;
        QString says;
    };
    // Four kinds of failure: an unknown data set, an unknown field, an expression that can't be
    // parsed, and a name that fails when it is evaluated. For the third, the test expects the
    // object's name and not the wording of the syntax error.
    const QList<TCase> cases{
        {QStringLiteral("[nothing_DS.\"a\"]"), QStringLiteral("no data set nothing_DS")},
        {QStringLiteral("[q_DS.\"missing\"]"), QStringLiteral("no field \"missing\"")},
        {QStringLiteral("[1 +* 2]"), QStringLiteral("The report object Broken")},
        {QStringLiteral("[undefinedName + 1]"), QStringLiteral("undefinedName")},
    };
    // A new engine for each case, so that nothing is carried over from a failed generation.
    for (const auto& c : cases) {
        TReportEngine engine;
        engine.addDataSource({QStringLiteral("q_DS"), rows.get(), {}, {}, {}});
        TReportTemplate t;
        t.pages = {enginePage({ReportBand(TReportBandKind::MasterData, QStringLiteral("M"), 6,
            {ReportText(QStringLiteral("Broken"), c.text, QRectF(0, 0, 50, 6))},
            QStringLiteral("q_DS"))})};
        engine.setTemplate(t);
        try {
            engine.prepare();
            // Reached only if prepare returns, which means the broken expression was accepted.
            ADD_FAILURE() << "generated: " << c.text.toStdString();
        } catch (const EReportError& e) {
            EXPECT_TRUE(e.message().contains(c.says))
                << c.text.toStdString() << ": " << e.message().toStdString();
            // Checked for all the cases: whatever the cause, the message names the object that
            // holds the expression.
            EXPECT_TRUE(e.message().contains(QStringLiteral("Broken")))
                << e.message().toStdString();
        }
    }
    // What the begin-document hook throws ends the generation with it.
    TReportEngine engine;
    // No template is set here. The hook stands for a query that fails when the data is opened, and
    // the error is meant to leave prepare.
    engine.setBeginDocument(
        [] { throw EReportError(QStringLiteral("SQL \"default\" caused error")); });
    EXPECT_THROW(engine.prepare(), EReportError);
}

TEST(ReportEngine, ClosedDataSetPrintsNoRows)
{
    // Has a field but is never opened, as when a query of the report was not run.
    TMemDataSet closed;
    closed.addFieldDef(fieldDef(QStringLiteral("a"), ftString, 8));
    TReportEngine engine;
    engine.addDataSource({QStringLiteral("q_DS"), &closed, {}, {}, {}});
    TReportTemplate t;
    t.pages = {enginePage({ReportBand(TReportBandKind::ReportTitle, QStringLiteral("T"), 6,
                               {ReportText(QStringLiteral("X"),
                                   QStringLiteral("title [q_DS.\"a\"]"), QRectF(0, 0, 50, 6))}),
        ReportBand(TReportBandKind::MasterData, QStringLiteral("M"), 6,
            {ReportText(QStringLiteral("R"), QStringLiteral("row"), QRectF(0, 0, 50, 6))},
            QStringLiteral("q_DS"))})};
    engine.setTemplate(t);
    // The title is printed with nothing in place of the field, and the master band leaves out even
    // its constant text "row". A closed data set counts as empty and is no error.
    EXPECT_EQ(engineTexts(engine.prepare()), QStringList({QStringLiteral("title ")}));
}

TEST(ReportEngine, FileExistsAnswersOnlyInsideTheReportAndImageFolders)
{
    QTemporaryDir root;
    // Two levels below the root, so that ../../secret.txt from here really leads to the file made
    // below. The answer false then comes from the folder check and not from a file that isn't
    // there.
    const QString reportDir = root.filePath(QStringLiteral("reports/Invoice"));
    const QString imageDir = root.filePath(QStringLiteral("image"));
    QDir().mkpath(reportDir);
    QDir().mkpath(imageDir + QStringLiteral("/catalog"));
    // ASSERT_TRUE returns from the function it stands in, here the lambda, which has to return
    // void for that. A failure is recorded, but the test itself goes on.
    const auto touch = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    };
    touch(reportDir + QStringLiteral("/logo.png"));
    touch(imageDir + QStringLiteral("/catalog/a.jpg"));
    touch(root.filePath(QStringLiteral("secret.txt")));
    // The link lies inside the report folder and its target outside, so the path alone would look
    // allowed.
    ASSERT_TRUE(QFile::link(
        root.filePath(QStringLiteral("secret.txt")), reportDir + QStringLiteral("/link.txt")));
    const TReportSandbox sandbox{reportDir, imageDir};
    struct TCase {
        QString path;
        bool exists;
    };
    // A relative path is looked for in both folders: logo.png is found in the report's and
    // catalog/a.jpg in the image folder. An absolute path counts as well if it lies inside one of
    // them. For link.txt the target decides, so it is refused. An empty path is false, though it
    // could be taken for the folder itself.
    const QList<TCase> cases{
        {QStringLiteral("logo.png"), true},
        {reportDir + QStringLiteral("/logo.png"), true},
        {QStringLiteral("catalog/a.jpg"), true},
        {QStringLiteral("missing.png"), false},
        {QStringLiteral("../../secret.txt"), false},
        {root.filePath(QStringLiteral("secret.txt")), false},
        {QStringLiteral("link.txt"), false},
        {QStringLiteral("/etc/passwd"), false},
        {QStringLiteral(""), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ReportFileExists(sandbox, c.path), c.exists) << c.path.toStdString();
    // The same answers reach a template.
    TReportEngine engine;
    // The engine needs the folders before prepare, since FileExists in an expression is answered
    // against them.
    engine.setSandbox(sandbox);
    TReportTemplate t;
    t.pages = {enginePage({ReportBand(TReportBandKind::ReportTitle, QStringLiteral("T"), 6,
        {ReportText(QStringLiteral("X"),
            QStringLiteral("[FileExists(\"logo.png\")] [FileExists(\"/etc/passwd\")]"),
            QRectF(0, 0, 50, 6))})})};
    engine.setTemplate(t);
    // A boolean result prints as the word true or false.
    EXPECT_EQ(engineTexts(engine.prepare()), QStringList({QStringLiteral("true false")}));
}

TEST(ReportEngine, PicturesComeFromTheTemplateTheFoldersOrAField)
{
    QTemporaryDir root;
    const QString reportDir = root.filePath(QStringLiteral("Invoice"));
    const QString imageDir = root.filePath(QStringLiteral("image"));
    QDir().mkpath(reportDir);
    QDir().mkpath(imageDir + QStringLiteral("/catalog"));
    // Every source gets a plain colour of its own, so one pixel is enough to tell which picture
    // arrived. PNG keeps the colour exactly, which allows comparing for equality.
    auto picture = [](QColor color) {
        QImage image(8, 4, QImage::Format_RGB32);
        image.fill(color);
        return image;
    };
    ASSERT_TRUE(picture(Qt::red).save(reportDir + QStringLiteral("/logo.png")));
    ASSERT_TRUE(picture(Qt::green).save(imageDir + QStringLiteral("/catalog/p.png")));
    // Blue is the colour that must not appear: the file exists and can be read, but it lies
    // outside both folders.
    ASSERT_TRUE(picture(Qt::blue).save(root.filePath(QStringLiteral("outside.png"))));
    QByteArray blue;
    {
        // The inner block closes the buffer before its bytes go into a row. Despite the name blue,
        // they hold a yellow picture.
        QBuffer buffer(&blue);
        buffer.open(QIODevice::WriteOnly);
        picture(Qt::yellow).save(&buffer, "PNG");
    }
    // The second row has the cases without a picture: a path that leads out of the image folder,
    // and a NULL blob.
    auto rows = ReportTable(
        {fieldDef(QStringLiteral("image"), ftString, 64), fieldDef(QStringLiteral("blob"), ftBlob)},
        {{QStringLiteral("catalog/p.png"), blue}, {QStringLiteral("../outside.png"), QVariant()}});
    struct TCase {
        QString file;  // or a field
        QString field;
        // One colour for each of the two rows.
        QList<QColor> shown;  // per row; invalid: no picture
    };
    // A fixed file shows the same picture on both rows. A field is read anew for each row, and it
    // may hold a path, as in image, or the picture's own bytes, as in blob.
    const QList<TCase> cases{
        {QStringLiteral("logo.png"), {}, {Qt::red, Qt::red}},
        {QStringLiteral("../outside.png"), {}, {QColor(), QColor()}},
        {{}, QStringLiteral("image"), {Qt::green, QColor()}},
        {{}, QStringLiteral("blob"), {Qt::yellow, QColor()}},
    };
    QList<TReportObject> objects;
    for (qsizetype i = 0; i < cases.size(); ++i) {
        TReportObject o;
        o.kind = TReportObjectKind::Picture;
        o.name = QStringLiteral("Picture%1").arg(i);
        o.rect = QRectF(double(i) * 20, 0, 20, 10);
        o.fileName = cases[i].file;
        // A case has either a file or a field. Data set and field are set together and stay empty
        // for a fixed file.
        if (!cases[i].field.isEmpty()) {
            o.dataSet = QStringLiteral("q_DS");
            o.dataField = cases[i].field;
        }
        objects.append(o);
    }
    TReportEngine engine;
    engine.setSandbox({reportDir, imageDir});
    engine.addDataSource({QStringLiteral("q_DS"), rows.get(), {}, {}, {}});
    TReportTemplate t;
    t.pages = {enginePage({ReportBand(
        TReportBandKind::MasterData, QStringLiteral("M"), 10, objects, QStringLiteral("q_DS"))})};
    engine.setTemplate(t);
    const TPreparedReport report = engine.prepare();
    const auto& items = report.pages[0].items;
    // Four objects on two rows make eight items. An object whose picture is refused or NULL still
    // gives an item, with an empty image, which keeps the index below right.
    ASSERT_EQ(items.size(), cases.size() * 2);
    for (qsizetype row = 0; row < 2; ++row)
        for (qsizetype i = 0; i < cases.size(); ++i) {
            // The items run row by row: the second row's third object is item 1 * 4 + 2 = 6.
            const QImage& image = items[row * cases.size() + i].picture;
            const QColor expected = cases[i].shown[row];
            // An invalid colour stands for no picture, so the image has to be null and not merely
            // blank.
            if (!expected.isValid())
                EXPECT_TRUE(image.isNull()) << "case " << i << " row " << row;
            else
                EXPECT_EQ(image.isNull() ? QColor() : image.pixelColor(0, 0), expected)
                    << "case " << i << " row " << row;
        }
}

TEST(ReportEngine, ReportObjectsOwnFunctionHandlerAnswersTheCalls)
{
    TReportEngine engine;
    QStringList calls;
    // The listed names become functions for the template, and calls to them go to this handler.
    // DeleteEnter is also one of the default functions, and here the handler answers in its place.
    engine.setUserFunctions({QStringLiteral("DeleteEnter"), QStringLiteral("Shout")},
        [&](const QString& name, const QVariantList& args) -> QVariant {
            // Notes name and number of arguments. The name arrives in capitals, whatever its
            // spelling in the list or the template, so the handler compares with SHOUT.
            calls.append(name + u':' + QString::number(args.size()));
            return name == u"SHOUT" ? QVariant(args.value(0).toString().toUpper())
                                    : QVariant(QString());
        });
    TReportTemplate t;
    t.pages = {enginePage({ReportBand(TReportBandKind::ReportTitle, QStringLiteral("T"), 6,
        {ReportText(QStringLiteral("X"), QStringLiteral("[Shout(\"hi\", 2)][DeleteEnter()]"),
            QRectF(0, 0, 50, 6))})})};
    engine.setTemplate(t);
    // Shout gives HI and DeleteEnter an empty text, and the two stand side by side in one item.
    EXPECT_EQ(engineTexts(engine.prepare()), QStringList({QStringLiteral("HI")}));
    // The exact list also shows that each call was made once, from left to right, and that a call
    // without arguments still reaches the handler.
    EXPECT_EQ(calls, QStringList({QStringLiteral("SHOUT:2"), QStringLiteral("DELETEENTER:0")}));
    // The defaults with no arguments answer an empty text.
    EXPECT_EQ(DefaultReportFunction({}, QStringLiteral("DELETEENTER"), {}), QVariant(QString()));
    // A name the defaults don't know gives an empty text as well, even with an argument, and no
    // error.
    EXPECT_EQ(DefaultReportFunction({}, QStringLiteral("OTHER"), {QStringLiteral("a")}),
        QVariant(QString()));
}

}  // namespace
}  // namespace tb
