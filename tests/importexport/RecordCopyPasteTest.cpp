// The copy and paste engine over the manufacturer models of both shop
// fixtures: the document a copy writes, pastes that make new records, and
// the guard against documents that reach for columns they may not set.
#include "support/ModelTestSupport.h"

#include "catalog/Manufacturers.h"
#include "importexport/ClipboardAccess.h"
#include "importexport/ModelCopyPaste.h"
#include "shopmodel/ModelGetDataManufacturer.h"

#include <gtest/gtest.h>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// Copy and paste both return this one description, so they agree on the clipboard format. The
// first string comes back as the element under data and the third as the element around each
// record's fields.
TSharedCopyPasteInfo ManufacturerInfo()
{
    return {QStringLiteral("MANUFACTURER"), QStringLiteral("application/x-test-manufacturers"),
        QStringLiteral("manufacturer"), {}};
}

class TCopyManufacturers : public TSharedModelCopyDataBase {
public:
    using TSharedModelCopyDataBase::TSharedModelCopyDataBase;
    TSharedCopyPasteInfo CopyPasteInfo() const override { return ManufacturerInfo(); }

protected:
    std::unique_ptr<TSharedModelGetDataBase> CreateModelGetData() override
    {
        return std::make_unique<TModelGetDataManufacturer>(this);
    }
    // Only name and sort_order are added after the base call, so image never reaches the document.
    // That is why the pasted copy of record 7 has a NULL image although the original has
    // catalog/a.png.
    void PrepareCopyModel(const TIntList& AIdList) override
    {
        FModelGetData->DataFields().clear();
        TSharedModelCopyDataBase::PrepareCopyModel(AIdList);
        FModelGetData->DataFields().Add(QStringLiteral("name"));
        FModelGetData->DataFields().Add(QStringLiteral("sort_order"));
    }
};

class TPasteManufacturers : public TSharedModelPasteDataBase {
public:
    using TSharedModelPasteDataBase::TSharedModelPasteDataBase;
    TSharedCopyPasteInfo GetCopyPasteInfo() const override { return ManufacturerInfo(); }

protected:
    std::unique_ptr<TSharedModelEditDataBase> CreateModelEditData() override
    {
        return std::unique_ptr<TSharedModelEditDataBase>(
            TSharedModelEditDataBase::CreateModel<TModelEditDataManufacturer>(this));
    }
};

// An element tree as one line: name(text)[children].
QString Tree(const TXmlNode& ANode)
{
    // Text goes in parentheses and children, built recursively, in brackets with a space between
    // them: manufacturer[name(Bolt) sort_order(1)]. An element with neither prints as its bare
    // name, so an empty document reads data.
    QString s = ANode.Name();
    if (!ANode.Text().isEmpty())
        s += QLatin1Char('(') + ANode.Text() + QLatin1Char(')');
    if (!ANode.Children().empty()) {
        QStringList children;
        for (const TXmlNode& child : ANode.Children())
            children << Tree(child);
        s += QLatin1Char('[') + children.join(QLatin1Char(' ')) + QLatin1Char(']');
    }
    return s;
}

class RecordCopyPasteTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        // With the fixture's own makers gone, the three rows below are the whole table and the
        // tests can spell out its content. Two names hold HTML entities, and the empty images are
        // distinct from NULL.
        shop->db.exec(QStringLiteral("DELETE FROM oc_manufacturer"));
        shop->db.exec(QStringLiteral("INSERT INTO oc_manufacturer (manufacturer_id, name, image, "
                                     "sort_order) VALUES (7, 'Acme &amp; Sons', 'catalog/a.png', "
                                     "2), (8, 'Bolt', '', 1), (9, 'Crane &lt;Ltd&gt;', '', 3)"));
    }
    // The clipboard service outlives the fixture object, so it is reset for the next test.
    // ClipboardAccess() stays usable after a reset: the test that pastes twice sets data right
    // after one.
    void TearDown() override { SetClipboardAccess(nullptr); }

    // One string for the matching rows in id order, such as Bolt|1|;Crane &lt;Ltd&gt;|3|. IFNULL
    // is needed because CONCAT with a NULL argument gives NULL and GROUP_CONCAT would then
    // silently drop the row.
    QString Rows(const QString& AWhere = QStringLiteral("1"))
    {
        return shop->db
            .scalar(QStringLiteral(
                "SELECT GROUP_CONCAT(CONCAT(name, '|', sort_order, '|', IFNULL(image, 'NULL')) "
                "ORDER BY manufacturer_id SEPARATOR ';') FROM oc_manufacturer "
                "WHERE %1")
                        .arg(AWhere))
            .toString();
    }
    // Taken before a paste, this separates old rows from new ones: what the paste creates has a
    // higher id. An empty table gives NULL, which reads as 0.
    int MaxId()
    {
        return shop->db.scalar(QStringLiteral("SELECT MAX(manufacturer_id) FROM oc_manufacturer"))
            .toInt();
    }
    // A paste of that document, the refusals it reported.
    QStringList Paste(const QByteArray& ADocument)
    {
        // A new engine for each document keeps the ids and refusals of earlier pastes out of the
        // result. If PasteDocument throws, pasted keeps its previous value.
        TPasteManufacturers paste(&shop->ci);
        paste.PasteDocument(ADocument);
        pasted = paste.PastedIds();
        return paste.Refusals();
    }

    std::unique_ptr<Shop> shop;
    TIntList pasted;
};

TEST_P(RecordCopyPasteTest, ACopyWritesOneElementPerRecordWithItsFieldsButNotItsId)
{
    TCopyManufacturers copy(&shop->ci);
    // The ids are passed as 9, 7 on purpose: the expected tree has 7 first, so the order of the
    // request does not decide the order in the document.
    const QByteArray document = copy.CopyToDocument({9, 7});
    EXPECT_TRUE(document.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"))
        << document.toStdString();
    // Parsing removes the document's own XML escaping. The &amp; that remains in the expected tree
    // is therefore the text as it stands in the table.
    const std::optional<TXmlNode> root = TXmlNode::Parse(document);
    ASSERT_TRUE(root);
    // The read model's order (by id), the texts in the form the shop stores them.
    EXPECT_EQ(Tree(*root),
        QStringLiteral("data[MANUFACTURER[Id7[manufacturer[name(Acme &amp; Sons) sort_order(2)]] "
                       "Id9[manufacturer[name(Crane &lt;Ltd&gt;) sort_order(3)]]]]"));
    // Nothing to copy: not even the main node.
    EXPECT_EQ(Tree(*TXmlNode::Parse(copy.CopyToDocument({}))), QStringLiteral("data"));
}

TEST_P(RecordCopyPasteTest, PastingTwiceMakesTwoNewCopiesOfEveryRecord)
{
    TCopyManufacturers copy(&shop->ci);
    copy.CopyEntitiesToClipBoard({7, 9});
    TPasteManufacturers paste(&shop->ci);
    ASSERT_TRUE(paste.IsCanPaste());
    const int before = MaxId();
    // The same engine pastes the same clipboard content twice. PastedIds() adds up over both
    // calls, so two records give four ids, before + 1 to before + 4, and the second paste does not
    // overwrite the first.
    paste.PasteEntitiesFromClipBoard();
    paste.PasteEntitiesFromClipBoard();
    EXPECT_EQ(paste.PastedIds(), TIntList({before + 1, before + 2, before + 3, before + 4}));
    EXPECT_EQ(Rows(QStringLiteral("manufacturer_id > %1").arg(before)),
        QStringLiteral("Acme &amp; Sons|2|NULL;Crane &lt;Ltd&gt;|3|NULL;Acme &amp; "
                       "Sons|2|NULL;Crane &lt;Ltd&gt;|3|NULL"));
    EXPECT_TRUE(paste.Refusals().isEmpty())
        << paste.Refusals().join(QLatin1Char('\n')).toStdString();
    // Another entity's paste does not see this format.
    SetClipboardAccess(nullptr);
    ClipboardAccess().SetData(QStringLiteral("text/plain"), "x");
    EXPECT_FALSE(paste.IsCanPaste());
}

TEST_P(RecordCopyPasteTest, ColumnsOutsideTheTableOrKeysAreRefusedAndValuesStayLiterals)
{
    // The value holds a quote, a closing bracket, a second statement, an SQL comment and a final
    // backslash. It has to come back from the name column character for character, with sort_order
    // still 4.
    const QString hostile = QStringLiteral("x', sort_order = 99) ; DROP TABLE oc_product; -- \\");
    // A refused column does not stop its record: the other fields are still stored. Two password
    // elements in one record give a single refusal, so the messages are per column and not per
    // element.
    const struct {
        const char* fields;
        QString stored;  // name|sort_order|image of the new record (a new one has no image)
        QStringList refused;
    } cases[] = {
        {"<name>%1</name><sort_order>4</sort_order>", hostile + QStringLiteral("|4|NULL"), {}},
        {"<manufacturer_id>7</manufacturer_id><name>Key</name>", QStringLiteral("Key|0|NULL"),
            {QStringLiteral("Column \"manufacturer_id\" of \"manufacturer\" was not pasted: it is "
                            "a key column.")}},
        {"<name>Unknown</name><password>x</password><password>y</password>",
            QStringLiteral("Unknown|0|NULL"),
            {QStringLiteral("Column \"password\" of \"manufacturer\" was not pasted: the shop's "
                            "table has no such column.")}},
        // Blank elements leave the new record's defaults.
        {"<name>Blank</name><sort_order>   </sort_order><image/>", QStringLiteral("Blank|0|NULL"),
            {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        // The escaping keeps the document well formed if the value ever contains markup
        // characters; the present one has none and passes through unchanged.
        const QString fields =
            QString::fromUtf8(c.fields).replace(QStringLiteral("%1"), hostile.toHtmlEscaped());
        const QByteArray document =
            QStringLiteral("<?xml version=\"1.0\"?><data><MANUFACTURER><Id1><manufacturer>%1"
                           "</manufacturer></Id1></MANUFACTURER></data>")
                .arg(fields)
                .toUtf8();
        // Read again in each round because every case adds a row; the new record must get exactly
        // the next id.
        const int before = MaxId();
        EXPECT_EQ(Paste(document), c.refused);
        ASSERT_EQ(pasted, TIntList({before + 1}));
        EXPECT_EQ(Rows(QStringLiteral("manufacturer_id = %1").arg(before + 1)), c.stored);
    }
    // Ids below 10 are the rows from SetUp. Record 7 must still be Acme, which shows that the
    // manufacturer_id element did not turn the paste into an update of that record.
    EXPECT_EQ(Rows(QStringLiteral("manufacturer_id < 10")),
        QStringLiteral("Acme &amp; Sons|2|catalog/a.png;Bolt|1|;Crane &lt;Ltd&gt;|3|"));
    EXPECT_EQ(shop->db.scalar(QStringLiteral("SELECT COUNT(*) > 0 FROM oc_product")).toInt(), 1);
}

TEST_P(RecordCopyPasteTest, DocumentsWithoutRecordsPasteNothingAndBrokenOnesThrow)
{
    const int before = MaxId();
    // Well-formed documents with nothing for this entity: no content, another entity's element,
    // and the right element under a root that is not data. They yield neither ids nor refusals,
    // and no exception.
    const char* empty[] = {"<?xml version=\"1.0\"?><data/>",
        "<?xml version=\"1.0\"?><data><PRODUCT><Id1><product><name>x</name></product></Id1>"
        "</PRODUCT></data>",
        "<?xml version=\"1.0\"?><other><MANUFACTURER><Id1/></MANUFACTURER></other>"};
    for (const char* document : empty) {
        SCOPED_TRACE(document);
        EXPECT_TRUE(Paste(document).isEmpty());
        EXPECT_TRUE(pasted.isEmpty());
    }
    // An empty document counts as broken, unlike the empty data element above, because it has no
    // root to parse.
    for (const char* broken : {"", "<data><MANUFACTURER>", "not xml"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(Paste(broken), TXmlError);
    }
    // Checked once for both loops: neither the ignored documents nor the broken ones may have left
    // a row behind.
    EXPECT_EQ(MaxId(), before);
}

TEST_P(RecordCopyPasteTest, AFalseProgressAnswerStopsAfterTheRecordJustPosted)
{
    TCopyManufacturers copy(&shop->ci);
    const QByteArray document = copy.CopyToDocument({7, 8, 9});
    TPasteManufacturers paste(&shop->ci);
    int max = 0;
    QList<int> positions;
    paste.SetOnProgressStart([&](int AMax) { max = AMax; });
    // The callback gets the 1-based position after a record is posted. Position 1 returns true and
    // the paste goes on; position 2 returns false, so Acme and Bolt are stored and Crane is not.
    paste.SetOnProgress([&](int APosition) {
        positions << APosition;
        return APosition < 2;
    });
    const int before = MaxId();
    paste.PasteDocument(document);
    EXPECT_EQ(max, 3);
    EXPECT_EQ(positions, QList<int>({1, 2}));
    EXPECT_EQ(Rows(QStringLiteral("manufacturer_id > %1").arg(before)),
        QStringLiteral("Acme &amp; Sons|2|NULL;Bolt|1|NULL"));
}

// Every test runs once per shop fixture. GoogleTest allows no dots in these name suffixes, so the
// versions are written as plain digits.
INSTANTIATE_TEST_SUITE_P(BothFixtures, RecordCopyPasteTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace
}  // namespace tb
