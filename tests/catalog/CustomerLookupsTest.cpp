// The customer-group lookup on both shop schemas: the groups by their name
// in the current language, the shop's default group flagged, and the list
// read again when customer groups are published as changed; one group's
// name as the product list captions the default group's special price.
#include "catalog/CustomerLookups.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelGetDataCustomer.h"
#include "support/ModelTestSupport.h"

#include <gtest/gtest.h>

namespace tb::test {
namespace {

using tb::modeltest::Shop;

class CustomerGroupLookupTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        auto& db = shop->db;
        // A second language whose names must not leak into the current one's list.
        db.exec(QStringLiteral("INSERT INTO oc_language (language_id, name, code, locale, image, "
                               "directory, sort_order, status) VALUES (2, 'Deutsch', 'de-de', "
                               "'de', 'de.png', 'german', 2, 1)"));
        db.exec(QStringLiteral("DELETE FROM oc_customer_group"));
        db.exec(QStringLiteral("DELETE FROM oc_customer_group_description"));
        db.exec(QStringLiteral("INSERT INTO oc_customer_group (customer_group_id, approval, "
                               "sort_order) VALUES (1, 0, 1), (2, 1, 2), (3, 0, 3)"));
        db.exec(QStringLiteral(
            "INSERT INTO oc_customer_group_description (customer_group_id, language_id, name, "
            "description) VALUES (1, 1, 'Retail', ''), (2, 1, 'Gold', ''), "
            "(2, 2, 'Aaa Gold', ''), (3, 2, 'Nur Deutsch', '')"));
        db.exec(QStringLiteral("UPDATE oc_setting SET value = '2' WHERE store_id = 0 AND "
                               "`key` = 'config_customer_group_id'"));
        shop->Reinitialize();
    }

    std::unique_ptr<Shop> shop;
};

TEST_P(CustomerGroupLookupTest, ListsTheGroupsByTheirNameInTheCurrentLanguage)
{
    THelperEditPropCustomerGroup lookup(&shop->ci);
    QStringList items;
    for (const TLookupItem& item : lookup.Items())
        items << item.Key.toString() + u'=' + item.Text;
    // The group without a name in this language comes first, blank.
    EXPECT_EQ(items,
        QStringList({QStringLiteral("3="), QStringLiteral("2=Gold"), QStringLiteral("1=Retail")}));
    EXPECT_EQ(lookup.DisplayText(2), QStringLiteral("Gold"));
    EXPECT_EQ(lookup.DisplayText(9), QString());
}

TEST_P(CustomerGroupLookupTest, FlagsTheShopsDefaultGroup)
{
    TModelGetDataCustomerGroup groups(&shop->ci);
    groups.DataFields().Add(QStringLiteral("customer_group_id"));
    groups.DataFields().Add(QStringLiteral("df_customer_group_is_default"));
    groups.SetOrderByField(QStringLiteral("customer_group_id"));
    groups.RefreshQuery();
    QStringList flags;
    for (groups.First(); !groups.Eof(); groups.Next())
        flags << groups.FieldAsString(QStringLiteral("df_customer_group_is_default"));
    EXPECT_EQ(flags, QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("0")}));
}

TEST_P(CustomerGroupLookupTest, ReadsTheGroupsAgainWhenGroupsArePublished)
{
    THelperEditPropCustomerGroup lookup(&shop->ci);
    ASSERT_EQ(lookup.DisplayText(1), QStringLiteral("Retail"));
    shop->db.exec(QStringLiteral("UPDATE oc_customer_group_description SET name = 'Wholesale' "
                                 "WHERE customer_group_id = 1 AND language_id = 1"));
    // Other kinds leave the list as it was.
    PubSubEntityChange()->PublishNow({kEntityChangeCustomerGroup + 2});
    EXPECT_EQ(lookup.DisplayText(1), QStringLiteral("Retail"));
    PubSubEntityChange()->PublishNow({kEntityChangeCustomerGroups});
    EXPECT_EQ(lookup.DisplayText(1), QStringLiteral("Wholesale"));
}

TEST_P(CustomerGroupLookupTest, ReadsOneGroupsNameInTheCurrentLanguageOnly)
{
    EXPECT_EQ(CustomerGroupName(shop->ci, 2), QStringLiteral("Gold"));
    // Named only in another language, unknown, no group: no name.
    EXPECT_EQ(CustomerGroupName(shop->ci, 3), QString());
    EXPECT_EQ(CustomerGroupName(shop->ci, 9), QString());
    EXPECT_EQ(CustomerGroupName(shop->ci, 0), QString());
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, CustomerGroupLookupTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::test
