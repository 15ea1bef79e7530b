// The read models of the product's child tables on both fixtures: each
// filters by its external id and reads its key columns; the store and
// attribute models add the names the Part's callers show.
#include "support/ModelTestSupport.h"

#include "db/ConnectionSetup.h"
#include "shopmodel/ModelGetDataProductChildren.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// Runs each test once per shop fixture, building a fresh shop every time. The models read through
// shop->ci, while the expected values come from plain SQL on shop->db, so a model's answer is
// compared with a count or text it had no part in. The first test walks a table of models filtered
// by external id; the second adds a language to the shop and then checks the names the store and
// attribute models return.
class ProductChildReadModelTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        // Needs the connection the shop has just opened, so it can't come before the line above.
        FixSQLModeIfNeed(shop->connection, true);
    }
    int Int(const QString& ASQL) { return shop->db.scalar(ASQL).toInt(); }

    std::unique_ptr<Shop> shop;
};

TEST_P(ProductChildReadModelTest, EachModelReadsTheRowsOfItsExternalIds)
{
    struct Case {
        const char* name;
        // A factory, because the cases build different classes; each result converts to a pointer
        // to the common base, and the loop uses only that.
        std::function<std::unique_ptr<TModelGetDataProductChildBase>(QObject*)> make;
        QVariant externalId;
        const char* countSql;
        const char* keyField;  // a column the model adds itself
    };
    // Five cases filter by product 42. The last two go by the other side of their link table: rows
    // naming 42 as related, and rows of store 0.
    const Case cases[] = {
        {"images", [](QObject* o) { return std::make_unique<TModelGetDataProductImage>(o); }, 42,
            "SELECT COUNT(*) FROM oc_product_image WHERE product_id = 42", "product_id"},
        {"specials", [](QObject* o) { return std::make_unique<TModelGetDataProductToSpecial>(o); },
            42, "SELECT COUNT(*) FROM oc_product_special WHERE product_id = 42", "product_id"},
        {"discounts",
            [](QObject* o) { return std::make_unique<TModelGetDataProductToDiscount>(o); }, 42,
            "SELECT COUNT(*) FROM oc_product_discount WHERE product_id = 42", "product_id"},
        {"rewards", [](QObject* o) { return std::make_unique<TModelGetDataProductReward>(o); }, 42,
            "SELECT COUNT(*) FROM oc_product_reward WHERE product_id = 42", "product_id"},
        {"attributes",
            [](QObject* o) { return std::make_unique<TModelGetdataProductAttributes>(o); }, 42,
            "SELECT COUNT(*) FROM oc_product_attribute WHERE product_id = 42", "attribute_id"},
        {"related (by related_id)",
            [](QObject* o) { return std::make_unique<TModelGetDataProductRelated>(o); }, 42,
            "SELECT COUNT(*) FROM oc_product_related WHERE related_id = 42", "related_id"},
        {"stores (by store_id)",
            [](QObject* o) { return std::make_unique<TModelGetDataProductToStore>(o); }, 0,
            "SELECT COUNT(*) FROM oc_product_to_store WHERE store_id = 0", "store_id"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto model = c.make(&shop->ci);
        // For the stores case the id is 0, which has to work as a real store id and not as "no
        // filter".
        model->RefreshQueryWithExternalId(c.externalId);
        EXPECT_EQ(model->RecordCount(), Int(QString::fromUtf8(c.countSql)));
        EXPECT_TRUE(model->IsFieldExist(QString::fromUtf8(c.keyField)));
    }
}

TEST_P(ProductChildReadModelTest, TheDefaultStoreAndAttributeNamesReadAsTheirNames)
{
    TModelGetDataProductToStore stores(&shop->ci);
    // The field is asked for as "name" but read back below as "store_name".
    stores.DataFields().Add(QStringLiteral("name"));
    // This filter takes the product's id, unlike the external id in the test above, which for this
    // model is the store.
    stores.FilterByIds().IdList().Add(42);
    stores.RefreshQuery();
    ASSERT_EQ(stores.RecordCount(), 1);
    EXPECT_EQ(stores.FieldAsString(QStringLiteral("store_name")), QStringLiteral("Default"));

    shop->db.exec(QStringLiteral(
        "INSERT INTO oc_language (language_id, name, code, locale, image, directory, "
        "sort_order, status) VALUES (4, 'Deutsch', 'de-de', 'de', 'de.png', 'german', 2, 1)"));
    shop->db.exec(QStringLiteral("INSERT INTO oc_attribute_description "
                                 "(attribute_id, language_id, name) SELECT attribute_id, 4, "
                                 "CONCAT('de-', name) FROM oc_attribute_description "
                                 "WHERE language_id = 1"));
    // Comes after language 4 is in the tables and before the attribute model is built, as that
    // model is asked for a field of language 4.
    shop->Reinitialize();
    TModelGetdataProductAttributes attributes(&shop->ci);
    // The suffix picks the language; plain "name" gives the text of language 1. With the copies
    // made above, a name "X" must read "de-X" here.
    attributes.DataFields().Add(QStringLiteral("name__langfield_id_4"));
    attributes.DataFields().Add(QStringLiteral("name"));
    attributes.DataFields().Add(QStringLiteral("text"));
    attributes.RefreshQueryWithExternalId(42);
    ASSERT_GT(attributes.RecordCount(), 0);
    const QString name = attributes.FieldAsString(QStringLiteral("name"));
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(attributes.FieldAsString(QStringLiteral("name__langfield_id_4")),
        QStringLiteral("de-") + name);
    // Id() of the current row serves as the attribute id, so the query finds the same row's text
    // in language 1.
    EXPECT_EQ(attributes.FieldAsString(QStringLiteral("text")),
        shop->db
            .scalar(QStringLiteral("SELECT text FROM oc_product_attribute WHERE product_id = "
                                   "42 AND attribute_id = %1 AND language_id = 1")
                        .arg(attributes.Id().toInt()))
            .toString());
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, ProductChildReadModelTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // Every value other than V2302 gets the second name, so a third fixture would need a
        // branch of its own: gtest wants the names unique.
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace

}  // namespace tb
