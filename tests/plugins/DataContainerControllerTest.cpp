// The data-container controller on both shop fixtures, driven in-process as
// an add-on drives it: gets of products (IDs, SKU, name and attributes),
// categories, store settings and languages, refused sets, the error of one
// sequence not reaching the next, a root held over a new get, and the XML
// route giving the same answers.

#include "shopmodel/OrderShopTest.h"

#include "addondata/DataContainerEntities.h"
#include "addondata/DataContainerProduct.h"
#include "addondata/ResultSetDataContainer.h"
#include "plugins/OCDataContainerController.h"
#include "plugins/OCDataContainerGet.h"
#include "support/DataContainerFormatsEnvironment.h"

#include "foundation/Log.h"

#include <gtest/gtest.h>

#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace tb {
namespace {

// Fixture that owns one controller per test, built on the shop's ci_ after the shop rows have been
// set. A test drives it in sequences: InitializeGet, one or more GetData calls, then FinalizeGet,
// or the same three steps for a set. Expected texts and counts that belong to the shop are read
// from its tables, so the same assertions hold on both fixtures.
class DataContainerControllerTest : public OrderShopTest {
protected:
    // The shop comes first, since the statements and the controller both work on it. The rows are
    // changed before the controller exists, so it cannot have read the earlier ones.
    void SetUp() override
    {
        SetUpShop(QStringLiteral("dccontroller"), test::SqlSession::NonStrict);
        // Product 28 with a SKU and one attribute; product 30 with two (and
        // a row of another language), and product 43's own rows are not
        // asked for.
        Exec(QStringLiteral("UPDATE oc_product SET sku = 'HTC-1' WHERE product_id = 28"));
        // Clearing both products' rows first makes the later attribute counts exact: 1 for product
        // 28 and 2 for product 30.
        Exec(QStringLiteral("DELETE FROM oc_product_attribute WHERE product_id IN (28, 30)"));
        // The text is stored with &amp; and expected back as a plain &, which covers the
        // unescaping. The language 2 row reuses attribute 4 of product 30, so a read that ignored
        // the language could replace 8gb or add a third attribute.
        Exec(QStringLiteral("INSERT INTO oc_product_attribute (product_id, attribute_id, "
                            "language_id, text) VALUES (28, 3, 1, '100mhz'), (30, 2, 1, 'Four "
                            "&amp; more'), (30, 4, 1, '8gb'), (30, 4, 2, 'of another language')"));
        controller_ = std::make_unique<TOCDataContainerController>(ci_.get());
    }
    // The controller holds the raw pointer from ci_.get(), so it is destroyed before the shop is
    // taken down.
    void TearDown() override
    {
        controller_.reset();
        TearDownShop();
    }
    // Attribute values are looked up by the attribute's name in the product element, not by its
    // ID. The name is therefore read from the shop, in language 1, to serve as the key.
    QString AttributeName(int AId)
    {
        return Text(QStringLiteral("SELECT name FROM oc_attribute_description WHERE "
                                   "attribute_id = %1 AND language_id = 1")
                        .arg(AId));
    }
    // Builds a fresh request on every call, so sequences share no request state. The x in the
    // filter is deliberate: InitializeGet is expected to skip it and return 28 and 30, while the
    // same kind of entry passed to GetData fails the whole fill.
    static TRequestDataContainerProducts ProductRequest()
    {
        TRequestDataContainerProducts request;
        request.SetProductFilterType(TProductFilterType::pftIds);
        request.SetFilterCondition(QStringLiteral("28,x,30"));
        // Only the requested fields are expected in the elements, so a test that reads another
        // product field has to add it here.
        request.AddProductFields(
            {TRequestProdData::rpdSKU, TRequestProdData::rpdName, TRequestProdData::rpdAttributes});
        return request;
    }

    std::unique_ptr<TOCDataContainerController> controller_;
};

TEST_P(DataContainerControllerTest, ProductsByIdsWithSkuNameAndAttributes)
{
    TOCDataContainerController& c = *controller_;
    const QStringList ids = c.InitializeGet(ProductRequest());
    EXPECT_EQ(ids, QStringList({QStringLiteral("28"), QStringLiteral("30")}));
    // A product that is gone is still an element, without SKU or name.
    const std::shared_ptr<TDataContainerRoot> root =
        c.GetData(ids + QStringList{QStringLiteral("99999")});
    // These are fatal assertions because the element reads below would otherwise go through a null
    // root or past its end.
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(root->Count(), 3);
    TDataContainerProduct* p28 = root->GetElementIdxAsProduct(0);
    TDataContainerProduct* p30 = root->GetElementIdxAsProduct(1);
    TDataContainerProduct* gone = root->GetElementIdxAsProduct(2);
    EXPECT_EQ(p28->ID(), 28);
    EXPECT_EQ(p28->SKU(), QStringLiteral("HTC-1"));
    EXPECT_EQ(p28->ProductLangData()->GetLanguageContainer(QStringLiteral("1"))->Name(),
        Text(QStringLiteral("SELECT name FROM oc_product_description WHERE product_id = 28 AND "
                            "language_id = 1")));
    EXPECT_EQ(p28->ProductAttributes()->Count(), 1);
    EXPECT_EQ(
        p28->ProductAttributes()->GetValueAsString(AttributeName(3)), QStringLiteral("100mhz"));
    EXPECT_EQ(p30->ID(), 30);
    // Product 30 exists with an empty SKU. QString comparison treats null and empty as equal, so
    // this does not tell an empty value from a missing one; the ValueExists checks on the missing
    // product do that.
    EXPECT_EQ(p30->SKU(), QString());
    EXPECT_EQ(p30->ProductAttributes()->Count(), 2);
    EXPECT_EQ(p30->ProductAttributes()->GetValueAsString(AttributeName(2)),
        QStringLiteral("Four & more"));  // as typed
    EXPECT_EQ(p30->ProductAttributes()->GetValueAsString(AttributeName(4)), QStringLiteral("8gb"));
    EXPECT_EQ(gone->ID(), 99999);
    EXPECT_FALSE(gone->ValueExists(QStringLiteral("rd_prod_sku")));
    EXPECT_FALSE(gone->ValueExists(QStringLiteral("nn_lang_data")));
    EXPECT_TRUE(c.FinalizeGet());
    // FinalizeGet ends the sequence and drops its identifier list, so nothing carries over into
    // the next get.
    EXPECT_TRUE(c.IdList().isEmpty());

    // A list too long for the statements reads the tables whole and keeps
    // the rows asked for.
    QStringList many{QStringLiteral("30"), QStringLiteral("28")};
    // The loop stops at kIdFilterLimit + 1 entries, the smallest list over the limit. The fillers
    // start at 100000, and 30 stands before 28 so that the order of the answer is checked too.
    for (int id = 100000; many.size() <= TOCDataContainerGetProducts::kIdFilterLimit; ++id)
        many.append(QString::number(id));
    c.InitializeGet(ProductRequest());
    const std::shared_ptr<TDataContainerRoot> longList = c.GetData(many);
    ASSERT_NE(longList, nullptr);
    ASSERT_EQ(longList->Count(), many.size());
    EXPECT_EQ(longList->GetElementIdxAsProduct(0)->ProductAttributes()->Count(), 2);
    EXPECT_EQ(longList->GetElementIdxAsProduct(1)->SKU(), QStringLiteral("HTC-1"));
    // Index 2 is the first filler, 100000. It still gets an element, but no attributes container,
    // even though the whole table was read.
    EXPECT_FALSE(
        longList->GetElementIdxAsProduct(2)->ValueExists(QStringLiteral("rd_prod_attributes")));
    EXPECT_TRUE(c.FinalizeGet());

    // An identifier that is no number fails the fill.
    c.InitializeGet(ProductRequest());
    EXPECT_EQ(c.GetData({QStringLiteral("28"), QStringLiteral("x")}), nullptr);
}

TEST_P(DataContainerControllerTest, CategoriesSettingsAndLanguages)
{
    TOCDataContainerController& c = *controller_;
    // Every category, whatever the identifiers.
    const QStringList ids = c.InitializeGet(TRequestDataContainerCategories());
    EXPECT_EQ(ids.size(), Int(QStringLiteral("SELECT COUNT(*) FROM oc_category")));
    // Only the first identifier is passed, yet the root must hold as many elements as the full
    // list.
    std::shared_ptr<TDataContainerRoot> categories = c.GetData({ids.first()});
    ASSERT_NE(categories, nullptr);
    ASSERT_EQ(categories->Count(), ids.size());
    TDataContainerCategory* first = categories->GetElementIdxAsCategory(0);
    EXPECT_EQ(QString::number(first->ID()), ids.first());
    TCategoryLangData* texts = first->LangData()->GetLanguageContainer(QStringLiteral("1"));
    ASSERT_NE(texts, nullptr);
    EXPECT_FALSE(texts->Name().isEmpty());
    EXPECT_TRUE(texts->URL().contains(QStringLiteral("route=product/category&path=")));
    // Categories with and without products, each with its count.
    int withProducts = 0;
    for (int i = 0; i < categories->Count(); ++i) {
        TDataContainerCategory* category = categories->GetElementIdxAsCategory(i);
        EXPECT_EQ(category->ProductsCount(),
            Int(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_category WHERE category_id = %1")
                    .arg(category->ID())));
        withProducts += category->ProductsCount() > 0 ? 1 : 0;
    }
    // Both bounds are needed to make the loop meaningful: at least one category must have products
    // and at least one must have none, so that zero and non-zero counts are both compared.
    EXPECT_GT(withProducts, 0);
    EXPECT_LT(withProducts, categories->Count());
    EXPECT_TRUE(c.FinalizeGet());

    TRequestDataContainerBase settings;
    settings.SetDataType(TDCEntityDataType::edtStoreSettings);
    // Only the phone is asked for, so the element must hold exactly one value; any other setting
    // in it would make the count fail.
    settings.AddCustomField(QStringLiteral("rd_store_phone"));
    EXPECT_TRUE(c.InitializeGet(settings).isEmpty());
    // Settings have no identifiers: the list is empty, and an empty GetData still yields one
    // element. Languages differ, as an empty list there gives an empty root.
    std::shared_ptr<TDataContainerRoot> store = c.GetData({});
    ASSERT_NE(store, nullptr);
    ASSERT_EQ(store->Count(), 1);
    TDataContainerStoreSettings* element = store->GetElementIdxAsStoreSettings(0);
    ASSERT_EQ(element->Count(), 1);
    EXPECT_EQ(element->Phone(),
        Text(QStringLiteral("SELECT value FROM oc_setting WHERE store_id "
                            "= 0 AND `key` = 'config_telephone'")));
    EXPECT_TRUE(c.FinalizeGet());

    TRequestDataContainerBase languages;
    languages.SetDataType(TDCEntityDataType::edtLanguages);
    EXPECT_EQ(c.InitializeGet(languages), QStringList{QStringLiteral("1")});
    EXPECT_EQ(c.GetData({})->Count(), 0);
    const std::shared_ptr<TDataContainerRoot> english = c.GetData({QStringLiteral("1")});
    ASSERT_EQ(english->Count(), 1);
    EXPECT_EQ(english->GetElementIdxAsLanguage(0)->Name(), QStringLiteral("English"));
    // Being served and being reported as supported are separate: languages were just answered
    // above, yet this returns false for them.
    EXPECT_FALSE(c.IsGetDataSupported(TDCEntityDataType::edtLanguages));
    EXPECT_TRUE(c.IsGetDataSupported(TDCEntityDataType::edtCategories));

    // A kind the controller does not serve: no list, no root, the kind
    // logged.
    const QString log = GetMainLog()->LogFileName();
    // The log's size is taken before the call and reading starts from there, so entries written
    // earlier cannot satisfy the checks.
    const qint64 logStart = QFileInfo(log).size();
    TRequestDataContainerBase currencies;
    currencies.SetDataType(TDCEntityDataType::edtCurrencies);
    EXPECT_TRUE(c.InitializeGet(currencies).isEmpty());
    QFile logFile(log);
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    logFile.seek(logStart);
    const QString logged = QString::fromUtf8(logFile.readAll());
    EXPECT_TRUE(logged.contains(QStringLiteral("TOCDataContainerController.InitializeGet()")));
    EXPECT_TRUE(logged.contains(QStringLiteral("Data type is not supported: 4")))
        << logged.toStdString();
    // The unsupported kind leaves GetData without a root, but the sequence can still be closed and
    // FinalizeGet returns true.
    EXPECT_EQ(c.GetData({QStringLiteral("1")}), nullptr);
    EXPECT_TRUE(c.FinalizeGet());
}

TEST_P(DataContainerControllerTest, RefusedSetStaysWithItsSequenceAndHeldRootsStayAlive)
{
    TOCDataContainerController& c = *controller_;
    c.InitializeSet();
    TDataContainerRoot products(TDCEntityDataType::edtProducts);
    products.AddElementAsProduct()->SetID(28);
    TResultSetDataContainer* results = c.SetData(products);
    // A refused set still returns a result object, only an empty one. The refusal shows in
    // LastError and in the false from FinalizeSet, so a caller must look there and not for a null.
    ASSERT_NE(results, nullptr);
    EXPECT_EQ(results->Count(), 0);
    EXPECT_EQ(c.LastError(), QStringLiteral("Set Products is not supported by Tillbay"));
    EXPECT_FALSE(c.FinalizeSet());
    // The next get is a sequence of its own.
    c.InitializeGet(ProductRequest());
    // InitializeGet clears the error left by the refused set; without that, a caller would take
    // the old message for a failure of this get.
    EXPECT_TRUE(c.LastError().isEmpty());
    const std::shared_ptr<TDataContainerRoot> held = c.GetData({QStringLiteral("28")});
    ASSERT_NE(held, nullptr);
    TDataContainerProduct* product = held->GetElementIdxAsProduct(0);
    ASSERT_NE(product, nullptr);
    // A second GetData of the same get leaves the first root, and the
    // elements its caller reads, as they were.
    const std::shared_ptr<TDataContainerRoot> second =
        c.GetData({QStringLiteral("30"), QStringLiteral("28")});
    ASSERT_NE(second, nullptr);
    // Each GetData builds a root of its own. Refilling the first one would change its count from 1
    // to 2 and put product 30 where the raw pointer product expects 28.
    EXPECT_NE(second, held);
    EXPECT_EQ(held->Count(), 1);
    EXPECT_EQ(product->ID(), 28);
    EXPECT_EQ(product->SKU(), QStringLiteral("HTC-1"));
    ASSERT_EQ(second->Count(), 2);
    EXPECT_EQ(second->GetElementIdxAsProduct(0)->ID(), 30);
    EXPECT_TRUE(c.FinalizeGet());

    // A new get does not free the root its caller still holds.
    c.InitializeGet(TRequestDataContainerCategories());
    // The returned root is dropped on purpose; the call only makes the controller replace its own
    // current root while held is still in use.
    c.GetData({});
    EXPECT_EQ(held->GetElementIdxAsProduct(0)->SKU(), QStringLiteral("HTC-1"));
    EXPECT_TRUE(c.FinalizeGet());

    // Amazon orders are taken and not processed.
    c.InitializeSet();
    TDataContainerRoot amazon(TDCEntityDataType::edtAmazonOrders);
    amazon.AddElementAsAmazonOrder();
    // The result is as empty as for the refused products, but FinalizeSet returns true here, so an
    // empty result alone does not mean refusal.
    EXPECT_EQ(c.SetData(amazon)->Count(), 0);
    EXPECT_TRUE(c.FinalizeSet());
}

TEST_P(DataContainerControllerTest, XmlRouteGivesTheSameAnswers)
{
    TOCDataContainerController& c = *controller_;
    const QStringList ids = c.InitializeGet(ProductRequest());
    // The direct answer is serialized and its sequence closed before the XML one begins, so the
    // two runs are independent and can be compared byte for byte.
    const QByteArray direct = c.GetData(ids)->SaveToStr();
    EXPECT_TRUE(c.FinalizeGet());

    const QByteArray idsXml = c.InitializeGetXml(ProductRequest().SaveToStr());
    EXPECT_EQ(TControllerDataContainerBase::IdListFromXml(idsXml), ids);
    // The identifier XML from InitializeGetXml is handed on unchanged, as GetDataXml takes the
    // same format.
    const QByteArray rootXml = c.GetDataXml(idsXml);
    EXPECT_EQ(rootXml, direct);
    const std::unique_ptr<TDataContainerRoot> root = TDataContainerRoot::FromXml(rootXml);
    EXPECT_EQ(root->DataType(), TDCEntityDataType::edtProducts);
    EXPECT_EQ(root->GetElementIdxAsProduct(0)->SKU(), QStringLiteral("HTC-1"));
    EXPECT_TRUE(c.FinalizeGet());

    c.InitializeSet();
    TDataContainerRoot categories(TDCEntityDataType::edtCategories);
    categories.AddElementAsCategory()->SetID(1);
    categories.AddElementAsCategory()->SetID(2);
    const QByteArray resultXml = c.SetDataXml(categories.SaveToStr());
    // An empty result set is still a document, so the expected bytes come from serializing a
    // default-constructed one and not from an empty string.
    EXPECT_EQ(resultXml, TResultSetDataContainer().SaveToStr());  // no result
    EXPECT_EQ(c.LastError(), QStringLiteral("Set Categories is not supported by Tillbay"));
    EXPECT_FALSE(c.FinalizeSet());
}

// Two fixtures combined with one session mode run each of the four tests twice, eight cases in
// all. SetUp names NonStrict itself, so adding a mode here would also need a change there.
INSTANTIATE_TEST_SUITE_P(BothFixtures, DataContainerControllerTest,
    ::testing::Combine(::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038),
        ::testing::Values(test::SqlSession::NonStrict)),
    test::OrderTestParamName);

}  // namespace
}  // namespace tb
