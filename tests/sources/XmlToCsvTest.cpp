// The XML-to-CSV conversion without its window: feeds of the shops'
// products in the four layouts, the layout cases one by one, feeds that
// must be refused, a cancelled conversion and the stored configuration.

#include "SourcesTestSupport.h"
#include "XmlFeedsTestSupport.h"
#include "foundation/LegacyText.h"
#include "sources/XMLtoCSVModel.h"
#include "support/QStringPrinter.h"
#include "support/TestServer.h"

#include <QtCore/QDir>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {
namespace {

using xmlfeedtest::ExpectedCsv;
using xmlfeedtest::FeedXml;
using xmlfeedtest::ReadFile;
using xmlfeedtest::WriteFile;

// The UTF-8 byte order mark. The expected texts below begin with it, so an output without the
// mark, or with the mark twice, does not compare equal.
const QByteArray kXmlToCsvBom("\xEF\xBB\xBF");

// The entry reached from the base node by captions ("Param.Price>v"),
// each step quoted as a stored path quotes it.
int XmlToCsvEntry(const TXMLtoCSVModel& AModel, const QString& ASteps)
{
    // The steps are split at '>', so a caption that holds that character cannot be given to this
    // helper. Quotes inside a caption are doubled: Param.Pr"ice>v becomes "Param.Pr""ice","v". The
    // loop variable is a copy because replace() changes the string in place.
    QStringList quoted;
    for (QString step : ASteps.split(u'>'))
        quoted.append(u'"' + step.replace(u'"', QStringLiteral("\"\"")) + u'"');
    // A negative result means that the path leads to no node; LayoutsAndValues checks for it
    // before linking.
    return AModel.Structure()->GetNodeIndexFromPath(quoted.join(u','), true);
}

// Holds no state of its own. The parameter, read with GetParam(), selects the shop that a test
// loads.
class XmlToCsvShopFeeds : public ::testing::TestWithParam<test::OpenCart> { };

// Writes the same products in four layouts, converts each feed and compares the result with a CSV
// built straight from the database rows. The expected text does not depend on the mode, so the
// four outputs for one shop must be the same byte for byte. A golden file then guards against a
// change that shifts the output and the expected text together.
TEST_P(XmlToCsvShopFeeds, FourLayoutsGiveTheDatabaseValues)
{
    test::ScratchDatabase db(QStringLiteral("xmlfeed"));
    db.loadOpenCart(GetParam());
    const auto products = xmlfeedtest::ShopProducts(db);
    // With an empty shop the expected CSV would be the header line alone and the comparison would
    // prove next to nothing.
    ASSERT_GE(products.size(), 10u);
    // Part of the golden file's name, which keeps the two shops apart: mode 2 of the first shop is
    // compared with xml-feed-mode2-2302.csv.
    const QString version =
        GetParam() == test::OpenCart::V2302 ? QStringLiteral("2302") : QStringLiteral("3038");
    QTemporaryDir dir;
    // Declared outside the loop so that it is still in place for the model of each mode.
    test::PrivateSettingsHome home;
    for (int mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        const QString feed = dir.filePath(QStringLiteral("feed%1.xml").arg(mode));
        WriteFile(feed, FeedXml(products, mode));
        // A new model for each mode, so that fields and links made for one layout cannot help the
        // next one to pass.
        TXMLtoCSVModel model(dir.filePath(QStringLiteral("Relevant.ini")));
        // A fatal assertion inside this helper ends the helper, not the test. After such a failure
        // the checks below still run and may report follow-up failures; the first message is the
        // one to read.
        xmlfeedtest::OpenAndLinkFeed(model, feed, mode);
        EXPECT_EQ(model.BaseNodeName(), QStringLiteral("product"));
        const QString csv = dir.filePath(QStringLiteral("out%1.csv").arg(mode));
        ASSERT_TRUE(model.SaveFile(csv)) << model.LastError().toStdString();
        const QByteArray written = ReadFile(csv);
        // Compared as bytes: the mark, the quoting, the semicolons and the CRLF line ends all
        // count.
        EXPECT_EQ(written, ExpectedCsv(products));
        const QString goldenName = QStringLiteral("xml-feed-mode%1-%2.csv").arg(mode).arg(version);
        // TB_SOURCE_DIR must name the root of the source tree; if it is unset the path starts at
        // /tests and no golden file is found there.
        const QString golden = qEnvironmentVariable("TB_SOURCE_DIR")
            + QStringLiteral("/tests/sources/golden/") + goldenName;
        // With no golden file yet, the output is put into the test output directory, from where it
        // can be looked over and copied. The test still fails in that run, because ReadFile gives
        // an empty array for a missing file.
        if (!QFile::exists(golden))
            WriteFile(test::testOutputDir() + u'/' + goldenName, written);
        // Compares inside EXPECT_TRUE so that a failure prints the file name and not two whole CSV
        // texts.
        EXPECT_TRUE(written == ReadFile(golden)) << goldenName.toStdString();
        EXPECT_EQ(model.FileCharset(), fcsUtf8);
    }
}

// Makes two instances of the test, one for each shop, so a failure in one shop does not hide the
// result of the other.
INSTANTIATE_TEST_SUITE_P(
    BothShops, XmlToCsvShopFeeds, ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038));

// One row of the table below: a feed, the mode the model must detect in it, the links to make and
// the text that must come out.
struct TXmlToCsvCase {
    const char* name;
    QByteArray xml;
    int mode;  // detected
    // An empty text leaves both attribute settings as the model found them. It must not be null,
    // since the loop reads its first character.
    const char* attributeWithValue;  // chosen by the user (mode 2)
    // The outer order is the order of the CSV columns. The inner order is the order in which the
    // values of one column are joined.
    std::vector<std::pair<const char*, std::vector<const char*>>> links;  // column, entries
    // Begins with the header line, then has a line per product, and the last line ends with CRLF
    // too.
    const char* rows;  // the CSV after the BOM
};

// Runs each feed through the whole path of open, detect, link and save. The detected base node and
// mode are checked before any setting is made, so they show what OpenFile found by itself.
TEST(XmlToCsvCases, LayoutsAndValues)
{
    // Puts three equal products under one root. This makes product the repeated element, which the
    // model is expected to propose as the base node, and it is why the expected rows of these
    // cases appear three times.
    auto three = [](const char* product) {
        QByteArray xml("<?xml version=\"1.0\"?>\n<products>");
        for (int i = 0; i < 3; ++i)
            xml += product;
        return xml + "</products>";
    };
    // How the less obvious expectations come about: image[2] is the second image of a product, so
    // the product with c.jpg alone gives an empty cell, while plain image takes the first one. Two
    // entries in one column are joined with "|", giving A|B. A link to dims, which has no text of
    // its own, collects its leaf children from the last to the first with ";", so 1, 2, 3 become
    // 3;2;1.
    const std::vector<TXmlToCsvCase> cases{
        {"three products, the product is the base", three("<product><name>A</name></product>"), 0,
            "", {{"name", {"name"}}}, "\"name\"\r\n\"A\"\r\n\"A\"\r\n\"A\"\r\n"},
        {"two images and one",
            "<products><product><id>1</id><image>a.jpg</image><image>b.jpg</image></product>"
            "<product><id>2</id><image>c.jpg</image></product>"
            "<product><id>3</id><image>d.jpg</image><image>e.jpg</image></product></products>",
            0, "", {{"first", {"image[1]"}}, {"second", {"image[2]"}}, {"single", {"image"}}},
            "\"first\";\"second\";\"single\"\r\n\"a.jpg\";\"b.jpg\";\"a.jpg\"\r\n"
            "\"c.jpg\";\"\";\"c.jpg\"\r\n\"d.jpg\";\"e.jpg\";\"d.jpg\"\r\n"},
        {"two entries in one column", three("<product><a>A</a><b>B</b></product>"), 0, "",
            {{"ab", {"a", "b"}}}, "\"ab\"\r\n\"A|B\"\r\n\"A|B\"\r\n\"A|B\"\r\n"},
        {"leaf children from the last",
            three("<product><dims><w>1</w><h>2</h><d>3</d></dims></product>"), 0, "",
            {{"dims", {"dims"}}}, "\"dims\"\r\n\"3;2;1\"\r\n\"3;2;1\"\r\n\"3;2;1\"\r\n"},
        {"mode 2 Param,Price",
            three("<product><Param Name=\"Price\" Value=\"149.99\"/><Param Name=\"Title\" "
                  "Value=\"X\"/></product>"),
            2, "Value", {{"price", {"Param.Price"}}},
            "\"price\"\r\n\"149.99\"\r\n\"149.99\"\r\n\"149.99\"\r\n"},
        {"mode 1 from the text",
            three("<product><Param Name=\"Price\">149.99</Param><Param "
                  "Name=\"Title\">X</Param></product>"),
            1, "", {{"price", {"Param.Price"}}},
            "\"price\"\r\n\"149.99\"\r\n\"149.99\"\r\n\"149.99\"\r\n"},
        {"quotes doubled, blanks trimmed", three("<product><name>  Say \"hi\"\n </name></product>"),
            0, "", {{" name ", {"name"}}},
            "\"name\"\r\n\"Say \"\"hi\"\"\"\r\n\"Say \"\"hi\"\"\"\r\n\"Say \"\"hi\"\"\"\r\n"},
        // A Name value holding a double quote finds its own node, not another.
        {"a quote in the Name attribute",
            three("<product><Param Name='Pr\"ice'><v>1</v></Param><Param "
                  "Name=\"Price\"><v>2</v></Param>"
                  "<Param Name='x\"]|//*[\"'><v>3</v></Param></product>"),
            1, "",
            {{"quoted", {"Param.Pr\"ice>v"}}, {"plain", {"Param.Price>v"}},
                {"tricky", {"Param.x\"]|//*[\">v"}}},
            "\"quoted\";\"plain\";\"tricky\"\r\n\"1\";\"2\";\"3\"\r\n\"1\";\"2\";\"3\"\r\n"
            "\"1\";\"2\";\"3\"\r\n"},
    };
    QTemporaryDir dir;
    for (const TXmlToCsvCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The feed and the CSV keep the same names through all cases. The output must therefore
        // replace the earlier file completely; a rest of a longer earlier CSV would fail the
        // comparison.
        const QString feed = dir.filePath(QStringLiteral("case.xml"));
        WriteFile(feed, c.xml);
        TXMLtoCSVModel model(dir.filePath(QStringLiteral("Relevant.ini")));
        // The names are trimmed here and again when linking, so the column " name " reaches the
        // model as "name" in both places and the link finds its field.
        QStringList fields;
        for (const auto& [column, entries] : c.links)
            fields.append(QString::fromUtf8(column).trimmed());
        model.AddFields(fields);
        ASSERT_TRUE(model.OpenFile(feed)) << model.LastError().toStdString();
        EXPECT_EQ(model.BaseNodeName(), QStringLiteral("product"));
        EXPECT_EQ(model.TransformMode(), c.mode);
        // In mode 1 the model has to find the Name attribute without help; in mode 2 the test sets
        // it, as a user would.
        if (c.mode == 1) {
            EXPECT_EQ(model.AttributeWithName(), QStringLiteral("Name"));
        }
        // Tests the first character, so it is true for a text that is not empty. The settings come
        // before the lookup below because a caption such as Param.Price is made from the value of
        // the Name attribute.
        if (*c.attributeWithValue != 0) {
            model.SetAttributeWithName(QStringLiteral("Name"));
            model.SetAttributeWithValue(QString::fromUtf8(c.attributeWithValue));
        }
        // Linking a second entry to a column adds to the first instead of replacing it: a and then
        // b gives "A|B".
        for (const auto& [column, entries] : c.links)
            for (const char* steps : entries) {
                const int entry = XmlToCsvEntry(model, QString::fromUtf8(steps));
                // Ends the whole test, not just this case, and prints the steps that led nowhere.
                ASSERT_GE(entry, 0) << steps;
                // No delimiter is given here, so a column with several entries is joined with the
                // default "|".
                model.AssignNodeToColumn(
                    entry, QString::fromUtf8(column).trimmed(), {}, false, 100);
            }
        const QString csv = dir.filePath(QStringLiteral("case.csv"));
        ASSERT_TRUE(model.SaveFile(csv)) << model.LastError().toStdString();
        EXPECT_EQ(ReadFile(csv), kXmlToCsvBom + QByteArray(c.rows));
    }
}

// Fields are set and the feed opens, but no node is linked. SaveFile must refuse this itself, with
// its message and without creating the file, even if the caller did not ask CanTransform first.
TEST(XmlToCsvCases, EmptyMappingCannotTransform)
{
    QTemporaryDir dir;
    const QString feed = dir.filePath(QStringLiteral("feed.xml"));
    WriteFile(feed,
        "<products><product><name>A</name></product><product><name>B</name></product></products>");
    TXMLtoCSVModel model(dir.filePath(QStringLiteral("Relevant.ini")));
    // Here the fields are given as one text separated by commas; the test above passes a list.
    model.AddFields(QStringLiteral("name,price"));
    ASSERT_TRUE(model.OpenFile(feed));
    // Asked after a successful OpenFile, so the answer is due to the missing links and not to a
    // missing feed.
    EXPECT_FALSE(model.CanTransform());
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    EXPECT_FALSE(model.SaveFile(csv));
    EXPECT_EQ(model.LastError(), QStringLiteral("Please assign at least one node"));
    EXPECT_FALSE(QFile::exists(csv));
}

// Each feed must fail in OpenFile, leave a fitting message and make a later SaveFile fail without
// a file. Two further checks show that external entities were not followed: the text of a local
// file must not turn up in the message, and the test's web server must have seen no request.
TEST(XmlToCsvBadInput, RefusedWithAMessageAndNothingWritten)
{
    QTemporaryDir dir;
    const QString secret = dir.filePath(QStringLiteral("secret.txt"));
    WriteFile(secret, "TOP-SECRET-CONTENT");
    // The tag gives the address a query of its own, so the count at the end covers requests made
    // for this run alone.
    const QString tag = sourcestest::UniqueTag();
    const QString target = QStringLiteral("/feed-entity?t=") + tag;
    // The leading slash of the target is dropped, so the base address in the environment variable
    // has to end with one.
    const QString url = sourcestest::Env("TB_TEST_SOURCES_HTTP_URL") + target.mid(1);
    // A nested entity expansion: a stands for ten characters, and each further entity for ten
    // times the one before. The single &j; in the product name would grow to 10 to the power of 10
    // characters, from a document of a few hundred bytes.
    QByteArray bomb("<?xml version=\"1.0\"?>\n<!DOCTYPE p [\n<!ENTITY a \"aaaaaaaaaa\">\n");
    for (int i = 1; i <= 9; ++i) {
        // Pass i = 1 declares b as ten times &a;, and pass i = 9 declares j as ten times &i;.
        bomb += "<!ENTITY " + QByteArray(1, char('a' + i)) + " \"";
        for (int k = 0; k < 10; ++k)
            bomb += "&" + QByteArray(1, char('a' + i - 1)) + ";";
        bomb += "\">\n";
    }
    bomb += "]>\n<products><product><name>&j;</name></product></products>";
    // An empty messageStart, used for the missing file, means that LastError must stay empty.
    struct TBad {
        const char* name;
        QByteArray xml;  // empty: no file
        QString messageStart;
    };
    // The feed that is not well-formed has to stay first: the check of the line number after the
    // loop takes it as cases[0].
    const std::vector<TBad> cases{
        {"not well-formed", "<products>\n<product>\n<name>A</nam>\n</product></products>",
            QStringLiteral("XML Load error:\r\n")},
        {"external entity of a local file",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE products [<!ENTITY s SYSTEM \"file://"
                + secret.toUtf8()
                + "\">]>\n<products><product><name>&s;</name></product>"
                  "<product><name>&s;</name></product></products>",
            QStringLiteral("XML Load error:\r\nExternal entities are not allowed")},
        {"external entity and DTD of a loopback address",
            "<?xml version=\"1.0\"?>\n<!DOCTYPE products SYSTEM \"" + url.toUtf8()
                + "\" [<!ENTITY s SYSTEM \"" + url.toUtf8()
                + "\">]>\n<products><product><name>&s;</name></product>"
                  "<product><name>&s;</name></product></products>",
            QStringLiteral("XML Load error:\r\nExternal entities are not allowed")},
        {"entity bomb", bomb, QStringLiteral("XML Load error:\r\n")},
        {"missing file", {}, {}},
    };
    for (const TBad& c : cases) {
        SCOPED_TRACE(c.name);
        const QString feed = dir.filePath(QStringLiteral("bad.xml"));
        // Without this the case of the missing file would find the feed that the case before it
        // wrote under the same name.
        QFile::remove(feed);
        if (!c.xml.isEmpty())
            WriteFile(feed, c.xml);
        TXMLtoCSVModel model(dir.filePath(QStringLiteral("Relevant.ini")));
        model.AddFields(QStringLiteral("name"));
        EXPECT_FALSE(model.OpenFile(feed));
        if (c.messageStart.isEmpty()) {
            EXPECT_TRUE(model.LastError().isEmpty()) << model.LastError().toStdString();
        } else {
            // Compares the start only, since the rest of the message comes from the parser.
            EXPECT_TRUE(model.LastError().startsWith(c.messageStart))
                << model.LastError().toStdString();
            // The heading alone is not enough: a reason must follow it. Trimming removes the line
            // break after the heading, so a bare heading would be equal and fail.
            EXPECT_NE(model.LastError().trimmed(), QStringLiteral("XML Load error:"));
        }
        EXPECT_FALSE(model.LastError().contains(QStringLiteral("TOP-SECRET")));
        const QString csv = dir.filePath(QStringLiteral("bad.csv"));
        // After a failed OpenFile there is nothing to convert, and the attempt must not leave an
        // empty CSV behind.
        EXPECT_FALSE(model.SaveFile(csv));
        EXPECT_FALSE(QFile::exists(csv));
    }
    // Counted once after all cases. The address was offered both as the DTD and as an entity, and
    // neither may have been fetched.
    EXPECT_EQ(sourcestest::PeerCount(target), 0);
    TXMLtoCSVModel model(dir.filePath(QStringLiteral("Relevant.ini")));
    WriteFile(dir.filePath(QStringLiteral("bad.xml")), cases[0].xml);
    ASSERT_FALSE(model.OpenFile(dir.filePath(QStringLiteral("bad.xml"))));
    EXPECT_TRUE(model.LastError().contains(QStringLiteral("line 3")))
        << model.LastError().toStdString();
}

// Cancels through the progress callback and checks that neither the CSV nor a partial file
// remains.
TEST(XmlToCsvCancel, AfterTenOfFiftyRowsLeavesNoFile)
{
    QTemporaryDir dir;
    std::vector<xmlfeedtest::TFeedProduct> products;
    // Made in code, so no database is needed; product 7 is "7", "Name 7", "M7", "7.00".
    for (int i = 1; i <= 50; ++i)
        products.push_back({QString::number(i), QStringLiteral("Name %1").arg(i),
            QStringLiteral("M%1").arg(i), QStringLiteral("%1.00").arg(i)});
    const QString feed = dir.filePath(QStringLiteral("feed.xml"));
    WriteFile(feed, FeedXml(products, 0));
    TXMLtoCSVModel model(dir.filePath(QStringLiteral("Relevant.ini")));
    xmlfeedtest::OpenAndLinkFeed(model, feed, 0);
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    int lastMaximum = 0;
    // Returning false asks the conversion to stop, which happens here from position 10 on. The
    // maximum is kept to show that the callback was called and was told of all 50 rows; without a
    // call it would still be 0.
    EXPECT_FALSE(model.SaveFile(csv, [&](int APosition, int AMaximum) {
        lastMaximum = AMaximum;
        return APosition < 10;
    }));
    EXPECT_EQ(lastMaximum, 50);
    EXPECT_EQ(model.LastError(), QStringLiteral("Cancelled by user"));
    EXPECT_FALSE(QFile::exists(csv));
    // The pattern also catches a partial file that has a further ending after the name, which the
    // check of out.csv alone would miss.
    EXPECT_TRUE(QDir(dir.path()).entryList({QStringLiteral("out*")}, QDir::Files).isEmpty());
}

// --- the configuration text ---

const QByteArray kXmlToCsvModeTwoFeed = "<?xml version=\"1.0\"?>\n<shop><products>"
                                        "<product><Param Name=\"Price\" Value=\"1.50\"/><Param "
                                        "Name=\"Title\" Value=\"Tea\"/><img>t.jpg</img></product>"
                                        "<product><Param Name=\"Price\" Value=\"2.50\"/><Param "
                                        "Name=\"Title\" Value=\"Cup\"/><img>c.jpg</img></product>"
                                        "<product><Param Name=\"Price\" Value=\"3.50\"/><Param "
                                        "Name=\"Title\" Value=\"Pot\"/><img>p.jpg</img></product>"
                                        "</products></shop>";

// What GetConfig gives for that feed linked as below, decoded.
const char* const kXmlToCsvGoldenConfig =
    "<?xml version=\"1.0\" "
    "encoding=\"UTF-8\"?><XML_to_CVS><BaseProductNode>products,product</BaseProductNode>"
    "<AttributeWithName>Name</AttributeWithName><AttributeWithValue>Value</AttributeWithValue>"
    "<IdentifyByNodeValue></IdentifyByNodeValue><TransformMode>2</TransformMode>"
    "<FullXMLMode>false</FullXMLMode><ReadEntireXml>false</ReadEntireXml><Mapping>"
    "<Item><CSVField>price</CSVField><XMLNode>Param.Price</XMLNode><Delimiter>|</Delimiter></Item>"
    "<Item><CSVField>title</CSVField><XMLNode>Param.Title,img</XMLNode><Delimiter>/</Delimiter></"
    "Item>"
    "</Mapping></XML_to_CVS>\n";

// Expects a model that has the fields price and title and has opened the mode 2 feed. The
// attribute settings come first, because the captions Param.Price and Param.Title are built from
// the Name attribute.
void XmlToCsvLinkModeTwo(TXMLtoCSVModel& AModel)
{
    AModel.SetAttributeWithName(QStringLiteral("Name"));
    AModel.SetAttributeWithValue(QStringLiteral("Value"));
    AModel.AssignNodeToColumn(XmlToCsvEntry(AModel, QStringLiteral("Param.Price")),
        QStringLiteral("price"), {}, false, 100);
    // The delimiter is given with the first entry of the column. The second link passes none and
    // must leave "/" in force, so the first product gives Tea/t.jpg.
    AModel.AssignNodeToColumn(XmlToCsvEntry(AModel, QStringLiteral("Param.Title")),
        QStringLiteral("title"), QStringLiteral("/"), false, 100);
    AModel.AssignNodeToColumn(
        XmlToCsvEntry(AModel, QStringLiteral("img")), QStringLiteral("title"), {}, false, 100);
}

// Stores the configuration of one model, loads it into a second one and compares settings, links,
// stored text and finally the converted output.
TEST(XmlToCsvConfig, RoundTripRestoresTheMapping)
{
    QTemporaryDir dir;
    const QString feed = dir.filePath(QStringLiteral("feed.xml"));
    WriteFile(feed, kXmlToCsvModeTwoFeed);
    const QString relevant = dir.filePath(QStringLiteral("Relevant.ini"));
    TXMLtoCSVModel first(relevant);
    // The field sku is not linked, and the golden text shows that an unlinked field gets no Item
    // in the mapping.
    first.AddFields(QStringLiteral("price,title,sku"));
    ASSERT_TRUE(first.OpenFile(feed));
    ASSERT_EQ(first.TransformMode(), 2);
    XmlToCsvLinkModeTwo(first);
    const QString config = first.GetConfig();
    // The stored form is Base64 of the XML in UTF-8. Decoding it first makes a difference readable
    // in the failure message.
    EXPECT_EQ(QString::fromUtf8(QByteArray::fromBase64(config.toLatin1())),
        QString::fromUtf8(kXmlToCsvGoldenConfig));
    // The Base64 text must be one unbroken line.
    EXPECT_FALSE(config.contains(u'\n'));

    TXMLtoCSVModel second(relevant);
    second.AddFields(QStringLiteral("price,title,sku"));
    // Set before OpenFile: the stored paths can be resolved only against the nodes of an opened
    // feed, so opening is what brings the links back.
    second.SetConfig(config);
    ASSERT_TRUE(second.OpenFile(feed));
    EXPECT_EQ(second.BaseNodeIdx(), first.BaseNodeIdx());
    EXPECT_EQ(second.TransformMode(), 2);
    EXPECT_EQ(second.AttributeWithName(), QStringLiteral("Name"));
    EXPECT_EQ(second.AttributeWithValue(), QStringLiteral("Value"));
    ASSERT_EQ(second.MapRows().size(), first.MapRows().size());
    for (size_t i = 0; i < first.MapRows().size(); ++i) {
        const TXmlMapRow& a = first.MapRows()[i];
        // Rows are matched by field name, so the second model may hold them in another order.
        const TXmlMapRow* b = &second.MapRows()[size_t(second.MapRowOf(a.FieldName))];
        EXPECT_EQ(b->NodesList, a.NodesList) << a.FieldName.toStdString();
        EXPECT_EQ(b->NodeName, a.NodeName);
        EXPECT_EQ(b->Delimiter, a.Delimiter);
    }
    // Saving the restored state again must give the same text, otherwise each load and save would
    // alter the stored configuration.
    EXPECT_EQ(second.GetConfig(), config);
    // Restoring a configuration must not count as a change made by the user.
    EXPECT_FALSE(second.IsSetingsWasChanged());
    const QString csv = dir.filePath(QStringLiteral("out.csv"));
    ASSERT_TRUE(second.SaveFile(csv));
    EXPECT_EQ(ReadFile(csv),
        kXmlToCsvBom
            + "\"price\";\"title\"\r\n\"1.50\";\"Tea/t.jpg\"\r\n\"2.50\";\"Cup/c.jpg\"\r\n"
              "\"3.50\";\"Pot/p.jpg\"\r\n");
}

// Three configurations that are harder to restore: one with Cyrillic names, one in another
// encoding and form, and one whose paths no longer fit the feed.
TEST(XmlToCsvConfig, NonLatinStaleAndEarlierForms)
{
    QTemporaryDir dir;
    const QString relevant = dir.filePath(QStringLiteral("Relevant.ini"));
    // A Cyrillic node name comes back as itself, not as "?".
    const QString cyrillic = dir.filePath(
        QStringLiteral("товары feed #1.xml"));  // a blank, a "#" and Cyrillic in the path
    // The feed has no XML declaration, so it is read as UTF-8, the default of the XML standard.
    WriteFile(cyrillic,
        QStringLiteral(
            "<товары><товар><цена>1</цена></товар><товар><цена>2</цена></товар></товары>")
            .toUtf8());
    TXMLtoCSVModel first(relevant);
    first.AddFields(QStringLiteral("price"));
    ASSERT_TRUE(first.OpenFile(cyrillic));
    first.AssignNodeToColumn(
        XmlToCsvEntry(first, QStringLiteral("цена")), QStringLiteral("price"), {}, false, 100);
    const QString config = first.GetConfig();
    // Decodes the stored text as UTF-8; a name that had passed through a narrower encoding would
    // no longer match.
    EXPECT_TRUE(QString::fromUtf8(QByteArray::fromBase64(config.toLatin1()))
                    .contains(QStringLiteral("<XMLNode>цена<")));
    TXMLtoCSVModel second(relevant);
    second.AddFields(QStringLiteral("price"));
    second.SetConfig(config);
    ASSERT_TRUE(second.OpenFile(cyrillic));
    EXPECT_EQ(second.MapRows().front().NodeName, QStringLiteral("цена"));

    // The earlier program wrote its configuration in Windows-1252.
    const QString german = dir.filePath(QStringLiteral("de.xml"));
    // The feed is in UTF-8 while the configuration below is in Windows-1252, so the names agree
    // only if the configuration is decoded by its own declaration.
    WriteFile(german,
        QStringLiteral("<Artikelliste><Artikel><Größe>XL</Größe></Artikel>"
                       "<Artikel><Größe>M</Größe></Artikel></Artikelliste>")
            .toUtf8());
    // F6 and DF are ö and ß in Windows-1252. The literal is split before the "e" because a hex
    // escape takes in every hex digit that follows, and "e" is one. The XML_to_CVS element sits
    // inside an Envelope here, while GetConfig writes it as the root.
    const QByteArray earlier =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?><Envelope><XML_to_CVS>"
        "<BaseProductNode>Artikel</BaseProductNode><AttributeWithName></AttributeWithName>"
        "<AttributeWithValue></AttributeWithValue><IdentifyByNodeValue></IdentifyByNodeValue>"
        "<TransformMode>0</TransformMode><FullXMLMode>false</FullXMLMode>"
        "<ReadEntireXml>false</ReadEntireXml><Mapping><Item><CSVField>Gr\xF6\xDF"
        "e</CSVField>"
        "<XMLNode>Gr\xF6\xDF"
        "e</XMLNode><Delimiter>|</Delimiter></Item></Mapping>"
        "</XML_to_CVS></Envelope>";
    TXMLtoCSVModel old(relevant);
    // AddFields is not called on this model, so its one row must come from the configuration,
    // which is why it is marked as a custom field.
    old.SetConfig(QString::fromLatin1(earlier.toBase64()));
    ASSERT_TRUE(old.OpenFile(german));
    ASSERT_EQ(old.MapRows().size(), 1u);
    EXPECT_EQ(old.MapRows().front().FieldName, QStringLiteral("Größe"));
    EXPECT_EQ(old.MapRows().front().NodeName, QStringLiteral("Größe"));
    EXPECT_TRUE(old.MapRows().front().isCustomField);

    // A stale base node path: the proposed base stays, links that no
    // longer resolve are dropped.
    QByteArray stale = QByteArray::fromBase64(config.toLatin1());
    // Both replacements work on the exact text that GetConfig writes. If that form changes,
    // replace() finds nothing and the configuration is no longer stale, so adapt these literals
    // with it.
    stale.replace(
        "<BaseProductNode>товар</BaseProductNode>", "<BaseProductNode>нет</BaseProductNode>");
    stale.replace("</Mapping>",
        "<Item><CSVField>gone</CSVField><XMLNode>нет</XMLNode><Delimiter>|</Delimiter></Item></"
        "Mapping>");
    TXMLtoCSVModel third(relevant);
    third.AddFields(QStringLiteral("price"));
    third.SetConfig(QString::fromLatin1(stale.toBase64()));
    ASSERT_TRUE(third.OpenFile(cyrillic));
    EXPECT_EQ(third.BaseNodeName(), QStringLiteral("товар"));
    // The good link survives beside the stale one, because it resolves below the proposed base
    // node.
    EXPECT_EQ(third.MapRows().front().NodeName, QStringLiteral("цена"));
    EXPECT_EQ(third.MapRowOf(QStringLiteral("gone")), -1);
}

}  // namespace
}  // namespace tb
