// Product copy and paste on both shop fixtures: the document of a copy
// against a golden file, pastes that make new products with all their rows
// and the categories chosen in the tree, and documents that try to set
// keys, unknown columns or local pictures.
#include "support/ModelTestSupport.h"

#include "db/ConnectionSetup.h"
#include "importexport/products/ProductCopyPaste.h"
#include "support/ShopLanguages.h"
#include "support/ShopPhp.h"

#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// An element tree, one element a line, indented by depth.
void Tree(const TXmlNode& ANode, int ADepth, QStringList& ALines)
{
    // Two spaces per level, and " = " only where there is text: a model element at depth 3 gives
    // six spaces, then "model = Product 15". An element with empty text shows as its bare name.
    ALines << QString(ADepth * 2, QLatin1Char(' ')) + ANode.Name()
            + (ANode.Text().isEmpty() ? QString() : QStringLiteral(" = ") + ANode.Text());
    // Children follow in document order, so two documents with the same elements in another order
    // give different lists.
    for (const TXmlNode& child : ANode.Children())
        Tree(child, ADepth + 1, ALines);
}

// A document that does not parse gives an empty list, not an error. Callers must check for that
// before comparing, or two unreadable documents would count as equal.
QStringList Tree(const QByteArray& ADocument)
{
    QStringList lines;
    const std::optional<TXmlNode> root = TXmlNode::Parse(ADocument);
    if (root)
        Tree(*root, 0, lines);
    return lines;
}

// Runs each test against a shop of the OpenCart version given as the parameter. The tests compare
// database rows before and after a paste, mostly through Facts and Categories.
class ProductCopyPasteTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        // Must come first: Exec, Text and MaxId all go through shop.
        shop = std::make_unique<Shop>(GetParam());
        // Rows of the tables the fixtures leave empty, so that each travels.
        Exec("INSERT INTO oc_download (download_id, filename, mask, date_added) "
             "VALUES (7, 'manual.pdf.x', 'manual.pdf', NOW())");
        Exec("INSERT INTO oc_product_to_download (product_id, download_id) VALUES (42, 7)");
        Exec(
            "INSERT INTO oc_product_to_layout (product_id, store_id, layout_id) VALUES (42, 0, 2)");
        // IGNORE lets the insert pass if a pair is already there. The copy of 30 is expected to
        // stay related to 42 itself, not to the copy of 42 made by the same paste, because Facts
        // compares the related ids unchanged.
        Exec("INSERT IGNORE INTO oc_product_related (product_id, related_id) VALUES (42, 40), (30, "
             "42)");
        // Gives 30 a special price with both dates set, so that the date columns are compared with
        // real values.
        Exec("INSERT INTO oc_product_special (product_id, customer_group_id, priority, price, "
             "date_start, date_end) VALUES (30, 1, 2, 77.5, '2024-05-01', '2024-06-01')");
        FixSQLModeIfNeed(shop->connection, true);
        shop->Reinitialize();
    }

    void Exec(const char* ASQL) { shop->db.exec(QString::fromUtf8(ASQL)); }
    // First value of the result as text. GROUP_CONCAT over no rows is NULL, which the tests expect
    // to read as an empty string.
    QString Text(const QString& ASQL) { return shop->db.scalar(ASQL).toString(); }
    // Taken before a paste to predict the new ids: the tests count on new products following the
    // highest id without a gap. Taken again afterwards, it shows whether products were added.
    int MaxId() { return Text(QStringLiteral("SELECT MAX(product_id) FROM oc_product")).toInt(); }

    // What a product is made of, one line per table, without its own ids.
    QStringList Facts(int AProduct)
    {
        // Row ids such as product_option_id are left out because a copy must have its own, and
        // each list is sorted so that insertion order does not matter. CONCAT_WS skips NULL, so
        // the image is spelled out as 'NULL' to keep its place between the bars. Option values are
        // joined to their option by product as well: a pasted value still pointing at the source's
        // option row finds no partner and drops out, which makes the facts differ.
        const char* queries[] = {
            "SELECT CONCAT_WS('|', model, sku, quantity, stock_status_id, IFNULL(image, 'NULL'), "
            "manufacturer_id, price, tax_class_id, weight, status, sort_order) FROM oc_product "
            "WHERE product_id = %1",
            "SELECT GROUP_CONCAT(CONCAT_WS('|', language_id, name, meta_title, tag) ORDER BY "
            "language_id) FROM oc_product_description WHERE product_id = %1",
            "SELECT GROUP_CONCAT(CONCAT_WS('|', option_id, value, required) ORDER BY option_id) "
            "FROM oc_product_option WHERE product_id = %1",
            "SELECT GROUP_CONCAT(CONCAT_WS('|', v.option_id, v.option_value_id, v.quantity, "
            "v.price, v.price_prefix, v.weight) ORDER BY v.option_id, v.option_value_id) FROM "
            "oc_product_option_value v JOIN oc_product_option o ON o.product_option_id = "
            "v.product_option_id AND o.product_id = v.product_id AND o.option_id = v.option_id "
            "WHERE v.product_id = %1",
            "SELECT GROUP_CONCAT(CONCAT_WS('|', image, sort_order) ORDER BY sort_order, image) "
            "FROM oc_product_image WHERE product_id = %1",
            "SELECT GROUP_CONCAT(CONCAT_WS('|', attribute_id, language_id, text) ORDER BY "
            "attribute_id, language_id) FROM oc_product_attribute WHERE product_id = %1",
            "SELECT GROUP_CONCAT(CONCAT_WS('|', customer_group_id, priority, price, date_start, "
            "date_end) ORDER BY price) FROM oc_product_special WHERE product_id = %1",
            "SELECT GROUP_CONCAT(CONCAT_WS('|', customer_group_id, quantity, priority, price) "
            "ORDER BY quantity) FROM oc_product_discount WHERE product_id = %1",
            "SELECT GROUP_CONCAT(CONCAT_WS('|', customer_group_id, points) ORDER BY "
            "customer_group_id) FROM oc_product_reward WHERE product_id = %1 AND points > 0",
            "SELECT GROUP_CONCAT(store_id ORDER BY store_id) FROM oc_product_to_store WHERE "
            "product_id = %1",
            "SELECT GROUP_CONCAT(related_id ORDER BY related_id) FROM oc_product_related WHERE "
            "product_id = %1",
            "SELECT GROUP_CONCAT(download_id ORDER BY download_id) FROM oc_product_to_download "
            "WHERE product_id = %1",
            "SELECT GROUP_CONCAT(CONCAT(store_id, '|', layout_id) ORDER BY store_id) FROM "
            "oc_product_to_layout WHERE product_id = %1 AND layout_id > 0",
        };
        // One entry per query, in the order above. Tests address entries by position (2 is the
        // options, 4 the images), so a query inserted earlier shifts those numbers.
        QStringList facts;
        for (const char* query : queries)
            facts << Text(QString::fromUtf8(query).arg(AProduct));
        return facts;
    }
    // Kept apart from Facts because a paste may add categories, so source and copy can rightly
    // differ here. The ids come in numeric order, for example "20,28".
    QString Categories(int AProduct)
    {
        return Text(QStringLiteral("SELECT GROUP_CONCAT(category_id ORDER BY category_id) FROM "
                                   "oc_product_to_category WHERE product_id = %1")
                        .arg(AProduct));
    }

    // The copy and paste models are given the address of shop->ci, so the shop has to outlive
    // them. Models local to a test body are gone before the fixture is destroyed.
    std::unique_ptr<Shop> shop;
};

TEST_P(ProductCopyPasteTest, ACopyOfTwoProductsMatchesTheGoldenDocument)
{
    TModelCopyDataProduct copy(&shop->ci);
    // The ids are given as 42, 30, but the document is in the read model's order, with 30 first.
    const QByteArray document = copy.CopyToDocument({42, 30});
    EXPECT_TRUE(document.startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const QStringList tree = Tree(document);
    // An empty tree means the document did not parse; the loop below would then pass without
    // checking a line.
    ASSERT_FALSE(tree.isEmpty()) << document.toStdString();
    for (const QString& line : tree) {
        // Compared as a prefix after trimming the indent, so the names are caught with a value
        // behind them or with a language suffix such as meta_keyword__langfield_id_1.
        for (const char* absent : {"meta_keyword", "date_added", "date_modified", "viewed"})
            EXPECT_FALSE(line.trimmed().startsWith(QString::fromUtf8(absent)))
                << line.toStdString();
    }
    // Both schemas give the same document.
    const QString golden = QStringLiteral(TB_GOLDEN_DIR "/products-42-30.xml");
    QFile file(golden);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << golden.toStdString();
    // Both documents go through Tree, so the comparison covers names, texts and nesting and
    // nothing else.
    const QStringList expected = Tree(file.readAll());
    // On a difference the raw document is written beside the golden file, to be compared with it
    // or to replace it after an intended change. If it cannot be written, the comparison below
    // still fails the test.
    if (tree != expected) {
        QFile actual(golden + QStringLiteral(".actual"));
        if (actual.open(QIODevice::WriteOnly))
            actual.write(document);
    }
    // Joined into one string because googletest prints a line diff for unequal multi-line strings.
    EXPECT_EQ(
        tree.join(QLatin1Char('\n')).toStdString(), expected.join(QLatin1Char('\n')).toStdString());
}

TEST_P(ProductCopyPasteTest, PastingMakesNewProductsWithTheirRowsAndTheTreesCategories)
{
    // Read before anything is pasted, so the copies are measured against the untouched sources.
    const QStringList source42 = Facts(42);
    const QStringList source30 = Facts(30);
    // Without options and images in the source, the later comparison would match empty with empty
    // and prove nothing about these tables.
    ASSERT_FALSE(source42.at(2).isEmpty());  // options
    ASSERT_FALSE(source42.at(4).isEmpty());  // images
    TModelCopyDataProduct copy(&shop->ci);
    copy.CopyEntitiesToClipBoard({42, 30});

    const int before = MaxId();
    TModelPasteDataProduct paste(&shop->ci);
    ASSERT_TRUE(paste.IsCanPaste());
    // These categories are added to the ones named in the document; they do not replace them.
    paste.SetLinkedIdList({17, 24});
    paste.PasteEntitiesFromClipBoard();
    EXPECT_TRUE(paste.Refusals().isEmpty())
        << paste.Refusals().join(QLatin1Char('\n')).toStdString();
    // The read model's order: 30 first.
    ASSERT_EQ(paste.PastedIds(), TIntList({before + 1, before + 2}));
    // If the highest id was 100, then 101 is the copy of 30 and 102 the copy of 42.
    const struct {
        int source;
        int pasted;
    } pairs[] = {{30, before + 1}, {42, before + 2}};
    for (const auto& p : pairs) {
        SCOPED_TRACE(p.source);
        EXPECT_EQ(Facts(p.pasted), p.source == 42 ? source42 : source30);
        // The description keeps the shop's stored form.
        const QString description =
            QStringLiteral("SELECT description FROM oc_product_description WHERE product_id = %1");
        EXPECT_EQ(Text(description.arg(p.pasted)), Text(description.arg(p.source)));
        // Expected are the source's own categories plus 17 and 24, each once even if the source
        // already has one of them. A product in 20 and 28 gives "17,20,24,28".
        QStringList categories = Categories(p.source).split(QLatin1Char(','));
        categories << QStringLiteral("17") << QStringLiteral("24");
        categories.removeDuplicates();
        // Sorted as numbers to match the query's order; as text, "100" would come before "17".
        std::sort(categories.begin(), categories.end(),
            [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
        EXPECT_EQ(Categories(p.pasted), categories.join(QLatin1Char(',')));
    }
    // A second paste makes two more.
    paste.PasteEntitiesFromClipBoard();
    // The same paste object reads the unchanged clipboard again. The new products are before + 3
    // and before + 4, the latter being 42 again.
    EXPECT_EQ(MaxId(), before + 4);
    EXPECT_EQ(Facts(before + 4), source42);
}

TEST_P(ProductCopyPasteTest, WithoutTheImageTableThePastedProductHasNoMainImage)
{
    TModelCopyDataProduct copy(&shop->ci);
    // The list is changed in place and has to be changed before the document is made. Leaving out
    // this table also takes the main image out of the product's own columns, hence the search for
    // the tag in the whole document.
    copy.AdditionalData().removeAll(QStringLiteral("product_image"));
    const QByteArray document = copy.CopyToDocument({42});
    EXPECT_FALSE(document.contains("<image>")) << document.toStdString();
    TModelPasteDataProduct paste(&shop->ci);
    paste.PasteDocument(document);
    ASSERT_EQ(paste.PastedIds().size(), 1);
    const int id = paste.PastedIds().at(0);
    // IFNULL lets NULL and an empty string both count as no image.
    EXPECT_EQ(Text(QStringLiteral("SELECT IFNULL(image, '') FROM oc_product WHERE product_id = %1")
                       .arg(id)),
        QString());
    EXPECT_EQ(
        Text(QStringLiteral("SELECT COUNT(*) FROM oc_product_image WHERE product_id = %1").arg(id)),
        QStringLiteral("0"));
    // Shows that the rest of the product is still pasted.
    EXPECT_EQ(Text(QStringLiteral("SELECT model FROM oc_product WHERE product_id = %1").arg(id)),
        Text(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 42")));
}

TEST_P(ProductCopyPasteTest, KeysUnknownColumnsAndLocalPicturesAreRefused)
{
    QTemporaryDir dir;
    const QString local = dir.filePath(QStringLiteral("secret.png"));
    {
        // The inner block closes the file before the paste. The picture really exists on disk, so
        // what gets it refused is its place outside the shop's image folder, not its absence.
        QFile file(local);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1a\n");
    }
    // One product mixing valid values with ones that must not get in: foreign keys and row ids, an
    // unknown column, pictures outside the image folder, and a language, category and store the
    // shop does not have. The model holds a quote and an SQL statement that must be stored as
    // plain text. The path is escaped because it is placed inside XML.
    const QString document = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><data><PRODUCT><Id42><product>"
        "<product_id>42</product_id><model>Evil '); DROP TABLE oc_product; --</model>"
        "<secret_column>1</secret_column><image>%1</image>"
        "<name__langfield_id_1>Pasted &quot;x&quot;</name__langfield_id_1>"
        "<name__langfield_id_77>No such language</name__langfield_id_77></product>"
        "<product_image><Id1><image>../../etc/passwd.png</image><sort_order>1</sort_order>"
        "</Id1><Id2><image>catalog/demo/ok.jpg</image><sort_order>2</sort_order></Id2>"
        "</product_image>"
        "<product_discount><Id3><product_id>30</product_id><product_discount_id>1"
        "</product_discount_id><customer_group_id>1</customer_group_id><quantity>5"
        "</quantity><price>9.5</price></Id3></product_discount>"
        "<product_to_category><category_id>20</category_id><category_id>99999</category_id>"
        "<product_id>30</product_id></product_to_category>"
        "<product_to_layout><Id42><store_id>99</store_id><layout_id>1</layout_id></Id42>"
        "</product_to_layout>"
        "</Id42></PRODUCT></data>")
                                 .arg(local.toHtmlEscaped());
    // Counted beforehand, to show that one product is added and that product 30, named inside the
    // document, gains no discount.
    const QString products = Text(QStringLiteral("SELECT COUNT(*) FROM oc_product"));
    const QString discounts30 =
        Text(QStringLiteral("SELECT COUNT(*) FROM oc_product_discount WHERE product_id = 30"));
    TModelPasteDataProduct paste(&shop->ci);
    paste.PasteDocument(document.toUtf8());
    ASSERT_EQ(paste.PastedIds().size(), 1);
    const int id = paste.PastedIds().at(0);
    // The whole list is compared, in document order. Language 77, category 99999 and store 99 are
    // absent from it: they are dropped without a message, so the queries below look for their rows
    // instead.
    EXPECT_EQ(paste.Refusals(),
        QStringList({
            QStringLiteral("Column \"product_id\" of \"product\" was not pasted: it is a key "
                           "column."),
            QStringLiteral("Column \"secret_column\" of \"product\" was not pasted: the shop's "
                           "table has no such column."),
            QStringLiteral("Column \"image\" of \"product\" was not pasted: \"%1\" is no picture "
                           "of the shop's image folder.")
                .arg(local),
            QStringLiteral("Column \"image\" of \"product_image\" was not pasted: "
                           "\"../../etc/passwd.png\" is no picture of the shop's image folder."),
            QStringLiteral("Column \"product_id\" of \"product_discount\" was not pasted: it is "
                           "a key column."),
            QStringLiteral("Column \"product_discount_id\" of \"product_discount\" was not "
                           "pasted: it is a key column."),
            QStringLiteral("Column \"product_id\" of \"product_to_category\" was not pasted: it "
                           "is no link column."),
        }));
    // One more product than before also shows that the statement inside the model did not run.
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM oc_product")),
        QString::number(products.toInt() + 1));
    // The bar at the end stands for the empty image. Without IFNULL, CONCAT_WS would skip the NULL
    // and the bar with it.
    EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT_WS('|', model, IFNULL(image, '')) FROM "
                                  "oc_product WHERE product_id = %1")
                       .arg(id)),
        QStringLiteral("Evil '); DROP TABLE oc_product; --|"));
    // The name in the shop's escaped form.
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(CONCAT(language_id, name)) FROM "
                                  "oc_product_description WHERE product_id = %1")
                       .arg(id)),
        QStringLiteral("1Pasted &quot;x&quot;"));
    // The refused picture leaves no row at all, not one with an empty path.
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(image) FROM oc_product_image WHERE "
                                  "product_id = %1")
                       .arg(id)),
        QStringLiteral("catalog/demo/ok.jpg"));
    // The row hangs on the new product although the document named 30. The price 9.5 reads back
    // with the column's four decimals.
    EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT_WS('|', customer_group_id, quantity, price) "
                                  "FROM oc_product_discount WHERE product_id = %1")
                       .arg(id)),
        QStringLiteral("1|5|9.5000"));
    EXPECT_EQ(
        Text(QStringLiteral("SELECT COUNT(*) FROM oc_product_discount WHERE product_id = 30")),
        discounts30);
    EXPECT_EQ(Categories(id), QStringLiteral("20"));
    EXPECT_EQ(Text(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_layout WHERE product_id = "
                                  "%1 AND layout_id > 0")
                       .arg(id)),
        QStringLiteral("0"));
}

TEST_P(ProductCopyPasteTest, ThePastedRowsKeepTheStoredFormOfEveryText)
{
    test::AddShopLanguage(shop->db, 2, QStringLiteral("de-de"), QStringLiteral("Deutsch"));
    shop->Reinitialize();
    // What the shop's admin stores for these texts, in both languages.
    const QStringList stored = test::ShopPostedForm({
        QStringLiteral("Lights & Lamps \"Deluxe\" <i>it's</i> &#169;"),
        QStringLiteral("<p>Warm light &amp; <strong>dimmable</strong>, cable &lt;USB-C&gt; "
                       "included.</p>"),
        QStringLiteral("tag & <t>, \"u\""),
        QStringLiteral("Lampen & Leuchten \"Luxus\""),
        QStringLiteral("<p>Warm &amp; <b>dimmbar</b>, it's</p>"),
        QStringLiteral("Etikett & <e>"),
        QStringLiteral("Your name & date \"x\" it's"),
        QStringLiteral("4 cores & \"turbo\" <b>"),
        QStringLiteral("4 Kerne & \"Turbo\""),
    });
    // Picks a stored text by its position and doubles its single quotes for use inside an SQL
    // literal. It works on a copy, as the originals are compared later.
    const auto literal = [&](int AIndex) {
        return QString(stored.at(AIndex)).replace(QLatin1Char('\''), QStringLiteral("''"));
    };
    for (const int language : {1, 2}) {
        // The texts come in threes (name, description, tag) for each language: language 1 starts
        // at 0, language 2 at 3.
        const int at = (language - 1) * 3;
        shop->db.exec(
            QStringLiteral("UPDATE oc_product_description SET name = '%1', description "
                           "= '%2', tag = '%3' WHERE product_id = 42 AND language_id = %4")
                .arg(literal(at), literal(at + 1), literal(at + 2))
                .arg(language));
        // The attribute texts follow at 7 for language 1 and 8 for language 2.
        shop->db.exec(QStringLiteral("UPDATE oc_product_attribute SET text = '%1' WHERE product_id "
                                     "= 42 AND attribute_id = 3 AND language_id = %2")
                          .arg(literal(6 + language))
                          .arg(language));
    }
    // Position 6 is the one text without a second language, since an option value has no language
    // column. The queries below see it only as long as row 208 belongs to product 42.
    shop->db.exec(
        QStringLiteral("UPDATE oc_product_option SET value = '%1' WHERE product_option_id = 208")
            .arg(literal(6)));

    TModelCopyDataProduct copy(&shop->ci);
    TModelPasteDataProduct paste(&shop->ci);
    // Goes straight from document to paste, without the clipboard.
    paste.PasteDocument(copy.CopyToDocument({42}));
    ASSERT_EQ(paste.PastedIds().size(), 1);
    const int id = paste.PastedIds().at(0);
    const char* queries[] = {
        "SELECT language_id, name, description, tag, meta_title FROM oc_product_description "
        "WHERE product_id = %1 ORDER BY language_id",
        "SELECT option_id, value FROM oc_product_option WHERE product_id = %1 ORDER BY option_id",
        "SELECT attribute_id, language_id, text FROM oc_product_attribute WHERE product_id = %1 "
        "ORDER BY attribute_id, language_id",
    };
    for (const char* query : queries) {
        SCOPED_TRACE(query);
        const QList<QStringList> source =
            shop->db.connection().rows(QString::fromUtf8(query).arg(42));
        // Two empty results would be equal, so the source must have rows.
        ASSERT_FALSE(source.isEmpty());
        EXPECT_EQ(shop->db.connection().rows(QString::fromUtf8(query).arg(id)), source);
    }
    // Checks one text against the expected stored form itself, not just against the source row.
    EXPECT_EQ(Text(QStringLiteral("SELECT description FROM oc_product_description WHERE "
                                  "product_id = %1 AND language_id = 1")
                       .arg(id)),
        stored.at(1));
}

TEST_P(ProductCopyPasteTest, ADocumentWithoutProductsPastesNothing)
{
    const int before = MaxId();
    TModelPasteDataProduct paste(&shop->ci);
    // Well-formed, but with another entity in place of PRODUCT: nothing is pasted and no product
    // row appears.
    paste.PasteDocument("<?xml version=\"1.0\"?><data><MANUFACTURER/></data>");
    EXPECT_TRUE(paste.PastedIds().isEmpty());
    EXPECT_EQ(MaxId(), before);
}

// Runs each test once per shop version. The function supplies the name suffix, which googletest
// limits to letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothFixtures, ProductCopyPasteTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // Any value other than V2302 gets the second name. A third version needs its own branch,
        // as googletest rejects duplicate names.
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace
}  // namespace tb
