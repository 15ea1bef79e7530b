// The grid export and the standard grid items: the CSV of a grid is
// compared byte for byte with a golden file; the XLSX is read back as a zip
// of well-formed XML parts; an export of 100k rows reads every block once
// and keeps the grid's cache bounded; the items are placed and named as the
// program's toolbars expect, and their view options are kept in
// "settings.ini" as "1" and "0".
#include "ui/GridExport.h"
#include "platform/grid/TbGrid.h"
#include "settings/IniFile.h"
#include "ui/BarItems.h"
#include "ui/TbIniSettings.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QXmlStreamReader>
#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>
#include <zlib.h>

#include <map>

namespace tb::test {
namespace {

// Rows given as values, or computed from their number when there are many.
class TableSource : public TGridRowSource {
public:
    using TRow = QList<QVariant>;
    // Leaves computed_ at 0, which is what makes value() and gridRowCount() use the stored rows.
    TableSource(QStringList fields, QList<TRow> rows)
        : fields_(std::move(fields)), rows_(std::move(rows))
    {
    }
    // n computed rows: id, "Product n", n * 1.25.
    explicit TableSource(qsizetype n)
        : fields_({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("price")}),
          computed_(n)
    {
    }

    // One fetched block. It refers back to the source instead of copying values, so the source
    // must outlive the grid that may cache the block; the tests declare the source before the grid
    // for this reason.
    class Rows : public TDataRows {
    public:
        Rows(const TableSource& owner, qsizetype first, qsizetype count)
            : owner_(owner), first_(first), count_(count)
        {
        }
        qsizetype rowCount() const override { return count_; }
        int columnCount() const override { return static_cast<int>(owner_.fields_.size()); }
        QVariant value(qsizetype row, int column) const override
        {
            // Row numbers arrive relative to the block: row 5 of a block starting at 200 is source
            // row 205, whose computed id is 206.
            const qsizetype n = first_ + row;
            if (owner_.computed_ == 0)
                return owner_.rows_.at(n).at(column);
            switch (column) {
            case 0:
                return qint64(n + 1);
            case 1:
                return QStringLiteral("Product %1").arg(n + 1);
            default:
                // Multiples of 1.25 in this range are exact in a double, so the expected texts do
                // not depend on rounding; row 100000 gives exactly 125000.
                return double(n + 1) * 1.25;
            }
        }
        bool isNull(qsizetype row, int column) const override
        {
            return value(row, column).isNull();
        }

    private:
        const TableSource& owner_;
        qsizetype first_, count_;
    };

    // A computed count other than zero takes precedence over the stored rows.
    qsizetype gridRowCount() override { return computed_ ? computed_ : rows_.size(); }
    TGridRows gridFetch(qsizetype first, qsizetype count) override
    {
        // Counted per call and not per row, so a test can tell whether a block was read twice.
        ++fetches;
        // Clips the last block: of 5000 rows, a request for 100 from 4950 yields 50. Without it
        // the block would claim rows past the end, and at() would be called out of range on stored
        // ones. The start must not lie beyond the row count, or the result turns negative.
        count = std::min(count, gridRowCount() - first);
        return {fields_, std::make_shared<Rows>(*this, first, count)};
    }
    int fetches = 0;

private:
    QStringList fields_;
    QList<TRow> rows_;
    qsizetype computed_ = 0;
};

// The entries of a zip file, inflated.
std::map<QString, QByteArray> readZip(const QByteArray& zip)
{
    // Zip numbers are little-endian: bytes 34 12 give 0x1234. The uchar casts keep bytes above
    // 0x7F from being sign-extended into the upper bits.
    const auto u16 = [&](qsizetype at) {
        return quint16(uchar(zip[at]) | uchar(zip[at + 1]) << 8);
    };
    const auto u32 = [&](qsizetype at) { return quint32(u16(at)) | quint32(u16(at + 2)) << 16; };
    std::map<QString, QByteArray> entries;
    // Looks for the end-of-central-directory record from the back, since it sits at the end of the
    // archive and the same bytes could occur in packed data. Data without one gives an empty map,
    // on which the caller's check for required parts fails.
    const qsizetype end = zip.lastIndexOf(QByteArray("PK\x05\x06", 4));
    if (end < 0)
        return entries;
    // Offset 16 of that record holds the start of the central directory, and offset 10 the number
    // of entries.
    qsizetype at = u32(end + 16);
    for (int i = 0; i < u16(end + 10); ++i) {
        // Stops at the first record without the central header signature and keeps the entries
        // read so far.
        if (u32(at) != 0x02014b50)
            break;
        const int method = u16(at + 10);
        // Sizes come from the central directory because a local header may hold zeros when they
        // are written after the data.
        const quint32 packed = u32(at + 20);
        const quint32 size = u32(at + 24);
        const int nameLength = u16(at + 28);
        // A central header is 46 fixed bytes followed by name, extra field and comment, each of
        // its own length.
        const qsizetype next = at + 46 + nameLength + u16(at + 30) + u16(at + 32);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        const qsizetype local = u32(at + 42);
        // The local header has 30 fixed bytes and its own name and extra lengths, which can differ
        // from the central ones. For "[Content_Types].xml", 19 characters and no extra field, the
        // data starts 49 bytes after the header.
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        QByteArray bytes = zip.mid(data, packed);
        // Method 8 is deflate. Bytes of another method are kept as they are, which is right for
        // stored entries.
        if (method == 8) {
            QByteArray out(static_cast<qsizetype>(size), '\0');
            z_stream z{};
            // Negative window bits select raw deflate; zip entries carry no zlib header, and with
            // the default setting inflate would reject them.
            inflateInit2(&z, -MAX_WBITS);
            z.next_in = reinterpret_cast<Bytef*>(bytes.data());
            z.avail_in = static_cast<uInt>(bytes.size());
            z.next_out = reinterpret_cast<Bytef*>(out.data());
            z.avail_out = static_cast<uInt>(out.size());
            // The output buffer has the full unpacked size, so one call with Z_FINISH can reach
            // the end of the stream. Another status gives an empty part, which then fails as XML.
            const int status = inflate(&z, Z_FINISH);
            inflateEnd(&z);
            bytes = status == Z_STREAM_END ? out : QByteArray();
        }
        entries[name] = bytes;
        at = next;
    }
    return entries;
}

// A missing file and an empty one both give an empty array; callers that must tell them apart have
// to check separately.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

struct ExportFixture : ::testing::Test {
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test works in a
        // directory that was not created.
        ASSERT_TRUE(dir.isValid());
        TTbGridDBTableView::SetLayoutIniFileName({});
        // The settings object is shared by the whole process. Pointing it into the new directory
        // keeps view options saved by one test out of the next.
        TTbIniSettings::GetIniSettings().SetIniFileName(
            dir.filePath(QStringLiteral("settings.ini")));
    }

    // The caller owns the grid even when a parent is given, so the grid has to be destroyed before
    // that parent, which would otherwise delete it as well.
    std::unique_ptr<TTbGrid> productGrid(TGridRowSource* source, QWidget* parent = nullptr)
    {
        auto grid =
            std::make_unique<TTbGrid>(nullptr, parent, source, QStringLiteral("ExportGrid"));
        grid->GridView()->gridModel().setKeyFieldName(QStringLiteral("id"));
        grid->CreateColumn(nullptr, QStringLiteral("id"), true, QStringLiteral("ID"));
        grid->CreateColumn(nullptr, QStringLiteral("name"), false, QStringLiteral("Name"));
        // The price properties format the value with two decimals, so 1.5 is exported as 1.50.
        grid->CreateColumn(EditPropertiesClass<TTbPriceEditProperties>(), QStringLiteral("price"),
            false, QStringLiteral("Price"));
        return grid;
    }

    QTemporaryDir dir;
};

// Each row after the first brings a difficulty: quotes, then characters beyond ASCII with two
// nulls, then a line break with a comma. The golden CSV and the counts of 5 rows and 12 cells
// below depend on this table and have to change with it.
TableSource goldenRows()
{
    return TableSource({QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("price"),
                           QStringLiteral("status"), QStringLiteral("sku")},
        {{1, QStringLiteral("Plain"), 1.5, 1, QStringLiteral("s1")},
            {2, QStringLiteral("Say \"hi\""), 10, 0, QStringLiteral("s2")},
            {3, QStringLiteral("Grüß\"e"), QVariant(), QVariant(), QStringLiteral("s3")},
            {4, QStringLiteral("Line1\nLine2, and comma"), 2.25, 1, QStringLiteral("s4")}});
}

TEST_F(ExportFixture, TheCsvOfAGridIsTheGoldenFile)
{
    TableSource source = goldenRows();
    auto grid = productGrid(&source);
    grid->CreateColumn(EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(),
        QStringLiteral("status"), false, QStringLiteral("Status"));
    // A hidden column is not exported.
    TTbGridColumn* hidden =
        grid->CreateColumn(nullptr, QStringLiteral("sku"), true, QStringLiteral("SKU"));
    ASSERT_NE(hidden, nullptr);
    // Hidden after being created, so the column exists in the grid and is left out for its
    // visibility alone.
    grid->GridView()->SetColumnVisible(hidden, false);
    // No extension here; the exporter adds the one of the format, as the read of the .csv below
    // shows.
    const QString target = dir.filePath(QStringLiteral("products"));
    ExportGridView(*grid->GridView(), target, TGridExportFormat::Csv);
    const QByteArray golden = readFile(
        qEnvironmentVariable("TB_SOURCE_DIR") + QStringLiteral("/tests/ui/golden/grid-export.csv"));
    // Stops when the golden file cannot be read, for instance because TB_SOURCE_DIR is not set,
    // instead of reporting a misleading difference.
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(readFile(target + QStringLiteral(".csv")), golden);
}

TEST_F(ExportFixture, AFailedExportLeavesTheEarlierFile)
{
    const QString target = dir.filePath(QStringLiteral("kept.csv"));
    {
        QFile file(target);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("earlier");
    }
    // Large enough for progress to be reported before the end: the first report of 2000 rows or
    // more makes the callback return false, which surfaces as the exception.
    TableSource source(5000);
    auto grid = productGrid(&source);
    // The progress stops the export half way.
    EXPECT_THROW(ExportGridView(*grid->GridView(), target, TGridExportFormat::Csv,
                     [](qsizetype done, qsizetype) { return done < 2000; }),
        EGridExportError);
    EXPECT_EQ(readFile(target), QByteArray("earlier"));
    // SetUp names settings.ini in this same directory, so a count of 1 also relies on nothing
    // having written settings by now.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 1) << "no part file is left behind";
}

TEST_F(ExportFixture, TheXlsxIsAWorkbookOfWellFormedParts)
{
    TableSource source = goldenRows();
    auto grid = productGrid(&source);
    const QString target = dir.filePath(QStringLiteral("products.xlsx"));
    ExportGridView(*grid->GridView(), target, TGridExportFormat::Xlsx);
    const std::map<QString, QByteArray> parts = readZip(readFile(target));
    // Asserted and not just expected, because at() below throws when the sheet is missing.
    for (const char* name : {"[Content_Types].xml", "xl/workbook.xml", "xl/worksheets/sheet1.xml"})
        ASSERT_EQ(parts.count(QString::fromLatin1(name)), 1u) << name;
    // The .rels parts are XML too, although their extension does not say so.
    for (const auto& [name, bytes] : parts) {
        if (!name.endsWith(QStringLiteral(".xml")) && !name.endsWith(QStringLiteral(".rels")))
            continue;
        QXmlStreamReader xml(bytes);
        // An error ends this loop as well as the end of the document does, so hasError() has to be
        // asked afterwards.
        while (!xml.atEnd())
            xml.readNext();
        EXPECT_FALSE(xml.hasError())
            << name.toStdString() << ": " << xml.errorString().toStdString();
    }
    // The sheet: a caption row and four rows; texts inline, numbers as numbers.
    QXmlStreamReader sheet(parts.at(QStringLiteral("xl/worksheets/sheet1.xml")));
    int rows = 0;
    QStringList texts;
    QStringList numbers;
    // The type of the latest cell, kept until its value comes. A cell without a "t" attribute is
    // numeric, so values of typed cells stay out of the numbers.
    QString cellType;
    while (!sheet.atEnd()) {
        sheet.readNext();
        if (!sheet.isStartElement())
            continue;
        if (sheet.name() == QStringLiteral("row"))
            ++rows;
        else if (sheet.name() == QStringLiteral("c"))
            cellType = sheet.attributes().value(QStringLiteral("t")).toString();
        else if (sheet.name() == QStringLiteral("t"))
            texts.append(sheet.readElementText());
        else if (sheet.name() == QStringLiteral("v") && cellType.isEmpty())
            numbers.append(sheet.readElementText());
    }
    EXPECT_EQ(rows, 5);
    EXPECT_TRUE(texts.contains(QStringLiteral("Say \"hi\"")))
        << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(texts.contains(QStringLiteral("Price")));
    EXPECT_TRUE(numbers.contains(QStringLiteral("4"))) << "the ids are numbers";
}

TEST_F(ExportFixture, HtmlXmlAndTextHoldEveryRowEscaped)
{
    TableSource source = goldenRows();
    auto grid = productGrid(&source);
    const QString base = dir.filePath(QStringLiteral("products"));
    ExportGridView(*grid->GridView(), base, TGridExportFormat::Html);
    ExportGridView(*grid->GridView(), base, TGridExportFormat::Xml);
    ExportGridView(*grid->GridView(), base, TGridExportFormat::Text);
    const QString html = QString::fromUtf8(readFile(base + QStringLiteral(".html")));
    EXPECT_TRUE(html.contains(QStringLiteral("<td>Say &quot;hi&quot;</td>")));
    // One caption row and four data rows; the line break inside the last name must not start
    // another row.
    EXPECT_EQ(html.count(QStringLiteral("<tr>")), 5);
    QXmlStreamReader xml(readFile(base + QStringLiteral(".xml")));
    QStringList cells;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QStringLiteral("cell"))
            cells.append(xml.readElementText());
    }
    EXPECT_FALSE(xml.hasError());
    // Four rows of three columns. The captions are not cells, and the null price still has one.
    EXPECT_EQ(cells.size(), 12);
    EXPECT_TRUE(cells.contains(QStringLiteral("Line1\nLine2, and comma")));
    const QByteArray text = readFile(base + QStringLiteral(".txt"));
    // Plain text puts no quotes around values, unlike the CSV.
    EXPECT_TRUE(text.contains("\"ID\"") == false);
    EXPECT_TRUE(text.contains("ID\tName\tPrice\r\n1\tPlain\t1.50\r\n"));
}

TEST_F(ExportFixture, AnExportOf100kRowsReadsEachBlockOnceWithinTheCache)
{
    TableSource source(100000);
    auto grid = productGrid(&source);
    TTbGridModel& model = grid->GridView()->gridModel();
    // The bound the cache has to keep: 60 blocks, far fewer rows than the export reads.
    const qsizetype capacity = 60 * qsizetype(model.blockSize());
    qsizetype mostCached = 0;
    const auto watch = [&](qsizetype, qsizetype) {
        // Sampled at each progress report, so a cache that grew during the export and shrank
        // before its end is still noticed.
        mostCached = std::max(mostCached, model.cachedRows());
        return true;
    };
    // Building the grid may have fetched rows already, so the export is measured as a difference.
    const int before = source.fetches;
    ExportGridView(
        *grid->GridView(), dir.filePath(QStringLiteral("big.csv")), TGridExportFormat::Csv, watch);
    // The division is exact for a block size that divides 100000: blocks of 100 would give 1000
    // fetches. For other sizes the expectation would have to be rounded up to count the last
    // partial block.
    EXPECT_EQ(source.fetches - before, 100000 / model.blockSize());
    EXPECT_LE(mostCached, capacity);
    ExportGridView(*grid->GridView(), dir.filePath(QStringLiteral("big.xlsx")),
        TGridExportFormat::Xlsx, watch);
    // The peak is not reset between the exports, so it covers both.
    EXPECT_LE(mostCached, capacity);
    EXPECT_LE(model.cachedRows(), capacity);
    const QByteArray csv = readFile(dir.filePath(QStringLiteral("big.csv")));
    // The last row has index 99999, hence id 100000 and price 100000 * 1.25. Finding it at the
    // very end shows that the export ran to completion in row order.
    EXPECT_TRUE(csv.endsWith("\"100000\",\"Product 100000\",\"125000.00\"\r\n"));
}

struct CsvCase {
    const char* name;
    TDelimeterSetting setting;
    TFileCharset charset;
    QByteArray bytes;
};

TEST(CSVWriterTest, DelimitersQuotesAndByteOrderMarks)
{
    QTemporaryDir dir;
    // Every case writes the text a"b, an empty value and a row end. With quoting, the inner quote
    // is doubled and the empty value becomes two quotes; without it, both go out as they are. The
    // UTF-16 bytes contain zeros, so their length is given: 2 for the byte-order mark plus 6
    // characters of 2 bytes make 14.
    const CsvCase cases[] = {
        {"UTF-8 with quotes", {QStringLiteral(","), QStringLiteral("\""), true}, fcsUtf8,
            QByteArray("\xEF\xBB\xBF\"a\"\"b\",\"\"\r\n")},
        {"ANSI has no byte-order mark", {QStringLiteral(","), QStringLiteral("\""), true}, fcsAnsi,
            QByteArray("\"a\"\"b\",\"\"\r\n")},
        {"tab written as \\t, no quoting", {QStringLiteral("\\t"), QString(), false}, fcsAnsi,
            QByteArray("a\"b\t\r\n")},
        {"an empty delimiter gives ;", {QString(), QString(), false}, fcsAnsi,
            QByteArray("a\"b;\r\n")},
        {"UTF-16LE", {QStringLiteral(";"), QString(), false}, fcsUnicode,
            QByteArray("\xFF\xFE"
                       "a\0\"\0b\0;\0\r\0\n\0",
                14)},
    };
    for (const CsvCase& c : cases) {
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        {
            // The inner block destroys the writer before its file is compared.
            TCSVWriter writer(path, c.setting, c.charset);
            writer.WriteValue(QStringLiteral("a\"b"));
            writer.WriteValue(QString());
            writer.NewRow();
            writer.Commit();
        }
        EXPECT_EQ(readFile(path), c.bytes) << c.name;
    }
    // U+263A is 0x263A, in groups of six bits 9, 35 and 40, which Base64 writes as Jjo. The first
    // hyphen after it ends the encoded run and the second belongs to the text.
    EXPECT_EQ(TCSVWriter::Encode(QStringLiteral("Hi Mom -\u263A-!"), fcsUtf7),
        QByteArray("Hi Mom -+Jjo--!"));
    // A plus sign starts an encoded run in UTF-7, so a literal one is written as +-.
    EXPECT_EQ(TCSVWriter::Encode(QStringLiteral("1+1"), fcsUtf7), QByteArray("1+-1"));
}

// Values given as UTF-8 bytes are written as their texts are.
TEST(CSVWriterTest, Utf8ValuesGiveTheBytesOfTheirTexts)
{
    QTemporaryDir dir;
    // Chosen for where bytes and characters differ: an inner quote, an empty value, letters of two
    // and four bytes with a delimiter among them, and a quote alone.
    const QString values[] = {QStringLiteral("a\"b"), QString(),
        QStringLiteral("Qu\u00e9bec \"\"x\" \U0001F600;"), QStringLiteral("\"")};
    // The last delimiter takes two bytes in UTF-8 and is still accepted for byte values; a quote
    // of that kind is not, as the final check shows.
    const TDelimeterSetting settings[] = {{QStringLiteral(","), QStringLiteral("\""), true},
        {QStringLiteral(";"), QStringLiteral("'"), true}, {QStringLiteral("\t"), QString(), false},
        {QStringLiteral("\u00a7"), QString(), false}};
    for (const TDelimeterSetting& setting : settings) {
        const auto written = [&](bool AUtf8) {
            const QString path = dir.filePath(QStringLiteral("utf8.csv"));
            TCSVWriter writer(path, setting, fcsUtf8);
            EXPECT_TRUE(writer.TakesUtf8());
            // Two rows, so that the state between values is also compared after a row end.
            for (int row = 0; row < 2; ++row) {
                for (const QString& value : values)
                    if (AUtf8)
                        writer.WriteUtf8Value(value.toUtf8());
                    else
                        writer.WriteValue(value);
                writer.NewRow();
            }
            writer.Commit();
            // Read while the writer still exists, so Commit() itself must have put the finished
            // file in place, not the destructor.
            return readFile(path);
        };
        EXPECT_EQ(written(true), written(false)) << setting.Delimiter.toStdString();
    }
    // Other charsets, and a quote that UTF-8 writes in more than one byte,
    // take texts only.
    EXPECT_FALSE(TCSVWriter(dir.filePath(QStringLiteral("a.csv")),
        {QStringLiteral(","), QStringLiteral("\""), true}, fcsUnicode)
                     .TakesUtf8());
    EXPECT_FALSE(TCSVWriter(dir.filePath(QStringLiteral("b.csv")),
        {QStringLiteral(","), QStringLiteral("\u00bb"), true}, fcsUtf8)
                     .TakesUtf8());
}

TEST_F(ExportFixture, BarItemsArePlacedAndNamedOnTheBar)
{
    TableSource source = goldenRows();
    QMainWindow form;
    form.setWindowTitle(QStringLiteral("Products 2024"));
    auto* bar = new QToolBar(&form);
    bar->setObjectName(QStringLiteral("Toolbar_1"));
    form.addToolBar(bar);
    for (const char* name : {"a", "b", "c"})
        bar->addAction(QString::fromLatin1(name))->setObjectName(QString::fromLatin1(name));
    auto* central = new QWidget(&form);
    form.setCentralWidget(central);
    auto grid = productGrid(&source, central);
    // The 2 is the position on the bar: the new items follow "a" and "b" and push "c" back, while
    // the auto-width button goes to the end.
    TBarItems* items = CreateGridBarItems(bar, grid.get(), 2, true, nullptr, 0);
    QStringList names;
    for (QAction* action : bar->actions()) {
        // Separators are skipped, so the test does not fix where they stand.
        if (!action->isSeparator())
            names.append(action->objectName());
    }
    EXPECT_EQ(names,
        QStringList(
            {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("Toolbar_1BarButtonBestFit"),
                QStringLiteral("Toolbar_1BarButtonFilterRaw"),
                QStringLiteral("Toolbar_1BarButtonGroupBox"),
                QStringLiteral("Toolbar_1BarSubMenuForDefaultExports"), QStringLiteral("c"),
                QStringLiteral("Toolbar_1BarButtonAutoWidth")}));
    ASSERT_NE(items->ExportMenu(), nullptr);
    QStringList exports;
    for (QAction* action : items->ExportMenu()->actions())
        exports.append(action->text());
    QStringList expected = {QStringLiteral("Export to .html file"),
        QStringLiteral("Export to .xml file"), QStringLiteral("Export to .txt file"),
        QStringLiteral("Export to .csv file")};
    // The .xls entry depends on what XlsExportAvailable() reports on this machine; when present,
    // it stands before .xlsx.
    if (XlsExportAvailable())
        expected.append(QStringLiteral("Export to .xls file"));
    expected.append(QStringLiteral("Export to .xlsx file"));
    EXPECT_EQ(exports, expected);
    // The default name comes from the form's caption, the extension forced on.
    EXPECT_EQ(items->DefaultExportName(), QStringLiteral("Products_2024"));
    QString asked;
    // Takes the place of the file dialog, which would block the test. It records the proposed name
    // and answers with one that has no extension, to show that .csv is added to the answer too.
    items->SetAskFileName([&](const QString&, const QString& name) {
        asked = name;
        return dir.filePath(QStringLiteral("chosen"));
    });
    items->ExportButton(biCsvExport)->trigger();
    EXPECT_EQ(asked, QStringLiteral("Products_2024.csv"));
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("chosen.csv"))));
}

TEST_F(ExportFixture, AChosenSetLeavesTheOtherItemsOut)
{
    TableSource source = goldenRows();
    QToolBar bar;
    auto grid = productGrid(&source);
    // The group box and the CSV export are missing from this set; asking for their buttons gives
    // null instead of a button, so callers have to check.
    TBarItems items(grid.get(), &bar,
        BarItems({biBestFit, biAutoWidth, biFilterRow, biHTMLExport, biXMLExport, biTextExport,
            biXLSExport, biXLSXExport}),
        -1, nullptr, false);
    EXPECT_EQ(items.GroupBoxButton(), nullptr);
    EXPECT_EQ(items.ExportButton(biCsvExport), nullptr);
    EXPECT_NE(items.ExportButton(biXLSXExport), nullptr);
    EXPECT_NE(items.FilterRowButton(), nullptr);
}

TEST_F(ExportFixture, ViewOptionsAreKeptAsOneAndZeroUnderTheViewName)
{
    TableSource source = goldenRows();
    QToolBar bar;
    auto grid = productGrid(&source);
    // The object name forms the start of the stored keys, so it is set before the bar items look
    // up their options.
    grid->GridView()->setObjectName(QStringLiteral("tvProducts"));
    {
        TBarItems items(grid.get(), &bar, 0, -1, nullptr, false);
        // The settings file is new for this test, so nothing is stored and the filter row starts
        // off.
        EXPECT_FALSE(items.FilterRowButton()->isChecked());
        items.FilterRowButton()->trigger();
        items.AutoWidthButton()->trigger();
        EXPECT_FALSE(grid->FilterRow()->isHidden());
        items.SaveViewOptions();
    }
    TTbIniFile ini(dir.filePath(QStringLiteral("settings.ini")));
    EXPECT_EQ(ini.ReadString(QStringLiteral("CustomTillbaySettings"),
                  QStringLiteral("tvProductsTBarItemsFilterRowVisible"), {}),
        QStringLiteral("1"));
    EXPECT_EQ(ini.ReadString(QStringLiteral("CustomTillbaySettings"),
                  QStringLiteral("tvProductsTBarItemsColumnAutoWidth"), {}),
        QStringLiteral("1"));
    // The group box was never touched, yet its key is there: options that are off are written as
    // well.
    EXPECT_EQ(ini.ReadString(QStringLiteral("CustomTillbaySettings"),
                  QStringLiteral("tvProductsTBarItemsGroupByBox"), {}),
        QStringLiteral("0"));
    // A second grid of that view name starts with the options shown.
    auto again = productGrid(&source);
    again->GridView()->setObjectName(QStringLiteral("tvProducts"));
    // The stored options are applied while the items are being constructed; nothing is triggered
    // on this second grid.
    TBarItems items(again.get(), &bar, 0, -1, nullptr, false);
    EXPECT_TRUE(items.FilterRowButton()->isChecked());
    EXPECT_TRUE(items.AutoWidthButton()->isChecked());
    EXPECT_FALSE(items.GroupBoxButton()->isChecked());
}

TEST(TbIniSettingsTest, MissingFileGivesDefaultsAndTheFirstWriteMakesIt)
{
    QTemporaryDir dir;
    TTbIniSettings ini(dir.filePath(QStringLiteral("settings.ini")));
    {
        // Reads and writes take place inside a scope. This one ends before the file is checked,
        // and a second scope then reads the values back.
        const TTbIniSettingsScope scope(ini);
        EXPECT_TRUE(ini.GetBoolean(QStringLiteral("x"), true));
        EXPECT_EQ(ini.GetInteger(QStringLiteral("w"), 7), 7);
        EXPECT_EQ(ini.GetString(QStringLiteral("s"), QStringLiteral("d")), QStringLiteral("d"));
        // Reading defaults must not create the file; the check has to come before the first write
        // below.
        EXPECT_FALSE(QFile::exists(ini.IniFileName()));
        ini.SetBoolean(QStringLiteral("x"), true);
        ini.SetString(QStringLiteral("s"), QStringLiteral("a, b"));
    }
    const TTbIniSettingsScope scope(ini);
    EXPECT_TRUE(ini.GetBoolean(QStringLiteral("x"), false));
    // A boolean is stored as 1 or 0, so it can be read as an integer too.
    EXPECT_EQ(ini.GetInteger(QStringLiteral("x"), 0), 1);
    EXPECT_EQ(ini.GetString(QStringLiteral("s"), {}), QStringLiteral("a, b"));
    // Fixes the layout on disk: the section name, CRLF line ends, the keys in the order written,
    // and a text with a comma left unquoted.
    EXPECT_TRUE(
        readFile(ini.IniFileName()).contains("[CustomTillbaySettings]\r\nx=1\r\ns=a, b\r\n"));
}

}  // namespace
}  // namespace tb::test
