// The manufacturer models on both shop schemas: the list's keyword column
// comes from url_alias before 3.0 and from seo_url (the active store's row
// in the current language) from 3.0 on.
#include "shopmodel/ModelGetDataManufacturer.h"
#include "support/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace tb::test {
namespace {

using tb::modeltest::Shop;

// Reads manufacturers through the list model alone, without a window. SetUp replaces the shop's
// manufacturers and their keywords with a small known set in the tables of the schema under test.
// Each test then creates a model on the shop's ci, sets the order or the search, and only after
// that runs RefreshQuery and reads the records.
class ManufacturerListTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        auto& db = shop->db;
        // Emptied first, so that ids 1 to 3 are free and the tests can expect exact rows.
        db.exec(QStringLiteral("DELETE FROM oc_manufacturer"));
        // The sort_order values run against the names: Bolt 1, Acme 2, Crane 3. An order by name
        // thus cannot be mistaken for one by sort_order.
        db.exec(QStringLiteral("INSERT INTO oc_manufacturer (manufacturer_id, name, image, "
                               "sort_order) VALUES (1, 'Acme', 'catalog/acme.png', 2), "
                               "(2, 'Bolt', '', 1), (3, 'Crane', '', 3)"));
        if (GetParam() == OpenCart::V3038) {
            // Bolt also gets a keyword in store 1, which must neither replace the one of store 0
            // nor list Bolt twice.
            db.exec(QStringLiteral("DELETE FROM oc_seo_url"));
            // Crane's only keyword is another language's: the list shows none.
            db.exec(QStringLiteral(
                "INSERT INTO oc_seo_url (store_id, language_id, query, keyword) VALUES "
                "(0, 1, 'manufacturer_id=1', 'acme'), (0, 1, 'manufacturer_id=2', 'bolt'), "
                "(1, 1, 'manufacturer_id=2', 'bolt-second-store'), "
                "(0, 2, 'manufacturer_id=3', 'crane-de')"));
        } else {
            db.exec(QStringLiteral("DELETE FROM oc_url_alias"));
            // No manufacturer has id 12. A loose match on "manufacturer_id=1" would catch this row
            // as well.
            db.exec(QStringLiteral("INSERT INTO oc_url_alias (query, keyword) VALUES "
                                   "('manufacturer_id=1', 'acme'), ('manufacturer_id=2', 'bolt'), "
                                   "('manufacturer_id=12', 'not-crane')"));
        }
    }

    // Made anew for each test and kept until its end, because the models work on a pointer into
    // it.
    std::unique_ptr<Shop> shop;
};

TEST_P(ManufacturerListTest, RowsCarryTheirKeywordAndLogo)
{
    TModelGetDataManufacturer model(&shop->ci);
    model.SetOrderByField(QStringLiteral("name"));
    model.RefreshQuery();
    QStringList rows;
    for (model.First(); !model.Eof(); model.Next())
        rows << QStringLiteral("%1|%2|%3|%4")
                    .arg(model.FieldAsString(QStringLiteral("name")),
                        model.FieldAsString(QStringLiteral("keyword")),
                        model.FieldAsString(QStringLiteral("DF_ThumbImagePreview")),
                        model.FieldAsString(QStringLiteral("sort_order")));
    // Empty parts are empty fields: Bolt has no logo, and Crane has neither keyword nor logo but
    // still appears in the list.
    EXPECT_EQ(rows,
        QStringList({QStringLiteral("Acme|acme|catalog/acme.png|2"), QStringLiteral("Bolt|bolt||1"),
            QStringLiteral("Crane|||3")}));
}

TEST_P(ManufacturerListTest, TheSearchFindsAManufacturerByItsKeyword)
{
    TModelGetDataManufacturer model(&shop->ci);
    // "bol" occurs in Bolt's name and in its keyword; a hit in both fields must still give one
    // record.
    model.FilterBySearch().SetSearchText(QStringLiteral("bol"));
    model.FilterBySearch().SetSearchFields({QStringLiteral("name"), QStringLiteral("keyword")});
    model.RefreshQuery();
    ASSERT_EQ(model.RecordCount(), 1);
    model.First();
    EXPECT_EQ(model.FieldAsString(QStringLiteral("name")), QStringLiteral("Bolt"));
}

// Both tests run once per schema; the branch in SetUp follows the same parameter.
INSTANTIATE_TEST_SUITE_P(BothSchemas, ManufacturerListTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::test
