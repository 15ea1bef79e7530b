// The options info of a product on an order line, on both shop fixtures:
// the editor each option gets and the captions of its values in the
// default currency, the records of the chosen values with their price
// effect, and the change records that write them as order_option rows and
// take option stock relatively. The check group's mapping between the
// cell value and its check states needs no shop.
#include "shopmodel/ProductOptionsInfo.h"

#include "support/ModelTestSupport.h"
#include "support/OrderSeeds.h"

#include <gtest/gtest.h>

#include <QtCore/QMap>

namespace tb {

namespace {

using namespace Qt::Literals::StringLiterals;
using modeltest::Shop;

// Product 42's options in the fixtures: product_option_id by type.
constexpr int kOptionsInfoCheckbox = 223;  // option 2, values 8 to 11
constexpr int kOptionsInfoSelect = 217;  // option 5, values 1 to 4
constexpr int kOptionsInfoText = 208;  // option 4

class ProductOptionsInfoTest : public ::testing::TestWithParam<test::OpenCart> {
protected:
    void SetUp() override { shop = std::make_unique<Shop>(GetParam()); }

    std::unique_ptr<TOcProductOptionsInfo> Info(int AProductId)
    {
        return std::make_unique<TOcProductOptionsInfo>(&shop->ci, AProductId);
    }
    // The pairs of a change record's list value.
    static QMap<QString, QString> Pairs(const QString& AValue)
    {
        const QStringList list = TObjectInfoOperator::ConvertValueToArray(AValue);
        QMap<QString, QString> result;
        for (qsizetype i = 0; i + 1 < list.size(); i += 2)
            result.insert(list.at(i), list.at(i + 1));
        return result;
    }

    std::unique_ptr<Shop> shop;
};

TEST_P(ProductOptionsInfoTest, EveryOptionGetsTheEditorOfItsTypeWithPricedCaptions)
{
    // "image" has no row in the fixtures: one option of product 42 reads it,
    // one an unknown type text.
    shop->db.exec(u"UPDATE oc_option SET type = 'image' WHERE option_id = 7"_s);
    shop->db.exec(u"UPDATE oc_option SET type = 'colour' WHERE option_id = 9"_s);
    const std::unique_ptr<TOcProductOptionsInfo> info = Info(42);
    const QMap<int, TOptionEditorKind> kinds{{1, TOptionEditorKind::RadioGroup},
        {2, TOptionEditorKind::CheckGroup}, {4, TOptionEditorKind::Text},
        {5, TOptionEditorKind::ImageComboBox}, {6, TOptionEditorKind::Memo},
        {7, TOptionEditorKind::Text}, {8, TOptionEditorKind::Date}, {9, TOptionEditorKind::Text},
        {10, TOptionEditorKind::DateTime}};
    EXPECT_EQ(info->EditPropertiesOptionIds(), kinds.keys());
    for (auto it = kinds.cbegin(); it != kinds.cend(); ++it) {
        SCOPED_TRACE(it.key());
        const TOptionEditProperties* editor = info->GetEditProperties(it.key());
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->Kind, it.value());
        const bool choice = it.key() == 1 || it.key() == 2 || it.key() == 5;
        EXPECT_EQ(editor->Items.isEmpty(), !choice);
    }
    EXPECT_EQ(info->GetEditProperties(11), nullptr);  // an option of another product
    shop->db.exec(u"UPDATE oc_option SET type = 'time' WHERE option_id = 9"_s);
    EXPECT_EQ(Info(42)->GetEditProperties(9)->Kind, TOptionEditorKind::Time);

    // The select's values in their sort order, priced in the default
    // currency (US dollar, value 1, left symbol).
    QStringList expected;
    for (const QStringList& row : shop->db.connection().rows(
             u"SELECT pov.product_option_value_id, ovd.name, pov.price_prefix, pov.price FROM "
             "oc_product_option_value pov JOIN oc_option_value ov ON ov.option_value_id = "
             "pov.option_value_id JOIN oc_option_value_description ovd ON ovd.option_value_id = "
             "pov.option_value_id AND ovd.language_id = 1 WHERE pov.product_option_id = 217 "
             "ORDER BY ov.sort_order, pov.product_option_value_id"_s))
        expected << QStringLiteral("%1=%2 (%3$%4)")
                        .arg(row.at(0), row.at(1), row.at(2),
                            QString::number(row.at(3).toDouble(), 'f', 2));
    QStringList items;
    for (const TOptionEditItem& item : info->GetEditProperties(5)->Items)
        items << item.Value + u'=' + item.Caption;
    EXPECT_EQ(items, expected);
    EXPECT_TRUE(items.contains(u"4=Red (+$4.00)"_s)) << items.join(u';').toStdString();
}

TEST_P(ProductOptionsInfoTest, CaptionsFollowTheCurrencyOfValueOne)
{
    struct Case {
        const char* currencies;  // the UPDATE that makes the case
        QString caption;
    };
    const Case cases[] = {
        {"UPDATE oc_currency SET value = IF(currency_id = 2, 1, 0.5)", u"Red (+$4.00)"_s},
        {"UPDATE oc_currency SET value = IF(currency_id = 3, 1, 0.5)", u"Red (+4.00€)"_s},
        {"UPDATE oc_currency SET value = 0.5", u"Red (+4.00)"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.currencies);
        shop->db.exec(QString::fromUtf8(c.currencies));
        const QList<TOptionEditItem> items = Info(42)->GetEditProperties(5)->Items;
        QStringList captions;
        for (const TOptionEditItem& item : items)
            captions << item.Caption;
        EXPECT_TRUE(captions.contains(c.caption)) << captions.join(u';').toStdString();
    }
    EXPECT_EQ(
        TOcProductOptionsInfo::ValueCaption(u"Red"_s, u"+"_s, 2, {}, u"€"_s), u"Red (+2.00€)"_s);
}

TEST_P(ProductOptionsInfoTest, ChoicesGiveRecordsPriceAndChangeRecordsInOptionOrder)
{
    test::SeedOptionValueColumns(shop->db.connection(), {2, 5, true, 2.5, u"+"_s});
    test::SeedOptionValueColumns(shop->db.connection(), {8, 40, false, 1, u"-"_s});
    test::SeedOptionValueColumns(shop->db.connection(), {10, 7, true, 30, u"+"_s});
    // A name the shop stores escaped, read as typed and written back escaped.
    shop->db.exec(u"UPDATE oc_option_description SET name = 'Tick &amp; pick' WHERE "
                  "option_id = 2"_s);
    const std::unique_ptr<TOcProductOptionsInfo> info = Info(42);
    // Only the fixtures' own texts: the text option holds "test", the
    // date, time and date-time options their dates.
    const QList<TOrderOptionValue> before = info->GetOrderOptionValues();
    ASSERT_FALSE(before.isEmpty());
    for (const TOrderOptionValue& record : before)
        EXPECT_EQ(record.ProductOptionValueId, 0) << record.OptionName.toStdString();
    EXPECT_EQ(info->GetPrice(), 0);

    for (const int option : {209, 218, 219, 220, 221, 222})
        ASSERT_TRUE(info->SetOptionValue(option, {}));  // no choice
    ASSERT_TRUE(info->SetOptionValue(kOptionsInfoSelect, u"2"_s));
    ASSERT_TRUE(info->SetOptionValue(kOptionsInfoCheckbox, u"8"_s));
    EXPECT_DOUBLE_EQ(info->GetPrice(), 1.5);  // +2.50 and -1.00
    ASSERT_TRUE(info->SetOptionValue(kOptionsInfoCheckbox, u"10,x,8"_s));
    ASSERT_TRUE(info->SetOptionValue(kOptionsInfoText, u"<b>Ann's</b>"_s));
    EXPECT_FALSE(info->SetOptionValue(224, u"12"_s));  // an option of product 35

    // And +30 for value 10.
    EXPECT_DOUBLE_EQ(info->GetPrice(), 2.5 - 1 + 30);

    // The records come in the options' order, within an option in the
    // values' order.
    QStringList order;
    for (const TOrderOptionValue& record : info->GetOrderOptionValues())
        order
            << QStringLiteral("%1:%2").arg(record.ProductOptionId).arg(record.ProductOptionValueId);
    QStringList expected;
    for (const QStringList& row : shop->db.connection().rows(
             u"SELECT po.product_option_id, IFNULL(pov.product_option_value_id, 0) FROM "
             "oc_product_option po LEFT JOIN oc_product_option_value pov ON "
             "pov.product_option_id = po.product_option_id AND pov.product_option_value_id IN "
             "(2, 8, 10) LEFT JOIN oc_option_value ov ON ov.option_value_id = "
             "pov.option_value_id JOIN oc_option o ON o.option_id = po.option_id WHERE "
             "po.product_option_id IN (217, 223, 208) ORDER BY o.sort_order, "
             "po.product_option_id, ov.sort_order, pov.product_option_value_id"_s))
        expected << row.at(0) + u':' + row.at(1);
    EXPECT_EQ(order, expected);

    TPostInfo post;
    post.Changes.append({u"total"_s, u"1"_s, u"2"_s, u"order"_s, -1});
    info->AddPostInfo(77, 2, post);
    ASSERT_EQ(post.Changes.first().Table, u"order"_s);  // appended at the end
    QStringList tables;
    for (const TObjectInfo& change : post.Changes.mid(1))
        tables << change.Table + u'/' + change.Name;
    // The text and the values of checkbox and select, in option order; a
    // stock record after each value that subtracts (10 and 2, not 8).
    QStringList expectedTables;
    for (const QString& item : expected) {
        expectedTables << u"order_option/-1"_s;
        const QString value = item.section(u':', 1);
        if (value == u"10"_s || value == u"2"_s)
            expectedTables << u"product_option_value/"_s + value;
    }
    EXPECT_EQ(tables, expectedTables);

    for (const TObjectInfo& change : post.Changes.mid(1)) {
        const QStringList names = TObjectInfoOperator::ConvertValueToArray(change.NewValue);
        if (change.Table == u"order_option"_s) {
            EXPECT_EQ(change.LanguageID, 1);
            QStringList columns;
            for (qsizetype i = 0; i < names.size(); i += 2)
                columns << names.at(i);
            EXPECT_EQ(columns,
                (QStringList{u"order_product_id"_s, u"product_option_id"_s,
                    u"product_option_value_id"_s, u"name"_s, u"value"_s, u"type"_s}));
            EXPECT_EQ(TObjectInfoOperator::ConvertValueToArray(change.OldValue),
                (QStringList{u"order_product_id"_s, {}, u"product_option_id"_s, {},
                    u"product_option_value_id"_s, {}, u"name"_s, {}, u"value"_s, {}, u"type"_s,
                    {}}));
            continue;
        }
        EXPECT_EQ(change.LanguageID, -1);
    }
    const auto optionRow = [&](int AProductOptionId, int AValueId) {
        for (const TObjectInfo& change : post.Changes)
            if (change.Table == u"order_option"_s) {
                const QMap<QString, QString> pairs = Pairs(change.NewValue);
                if (pairs.value(u"product_option_id"_s).toInt() == AProductOptionId
                    && pairs.value(u"product_option_value_id"_s).toInt() == AValueId)
                    return pairs;
            }
        return QMap<QString, QString>();
    };
    EXPECT_EQ(optionRow(kOptionsInfoText, 0),
        (QMap<QString, QString>{{u"order_product_id"_s, u"77"_s},
            {u"product_option_id"_s, u"208"_s}, {u"product_option_value_id"_s, u"0"_s},
            {u"name"_s, u"Text"_s}, {u"value"_s, u"&lt;b&gt;Ann's&lt;/b&gt;"_s},
            {u"type"_s, u"text"_s}}));
    EXPECT_EQ(optionRow(kOptionsInfoCheckbox, 10).value(u"name"_s), u"Tick &amp; pick"_s);
    EXPECT_EQ(optionRow(kOptionsInfoCheckbox, 10).value(u"value"_s), u"Checkbox 3"_s);
    EXPECT_EQ(optionRow(kOptionsInfoCheckbox, 10).value(u"type"_s), u"checkbox"_s);
    EXPECT_EQ(optionRow(kOptionsInfoSelect, 2).value(u"type"_s), u"select"_s);

    // The stock records name the stock read as their old value: the
    // order edit model takes the 2 units off whatever the stock is then.
    for (const TObjectInfo& change : post.Changes)
        if (change.Table == u"product_option_value"_s) {
            const int stock = change.Name == u"2"_s ? 5 : 7;
            EXPECT_EQ(Pairs(change.NewValue),
                (QMap<QString, QString>{{u"quantity"_s, QString::number(stock - 2)}}));
            EXPECT_EQ(Pairs(change.OldValue),
                (QMap<QString, QString>{{u"quantity"_s, QString::number(stock)}}));
        }
}

TEST_P(ProductOptionsInfoTest, AProductWithoutOptionsAndAnUnknownTypeWriteNoOptionRows)
{
    const std::unique_ptr<TOcProductOptionsInfo> none = Info(28);
    EXPECT_EQ(none->Options().RecordCount(), 0);
    EXPECT_TRUE(none->EditPropertiesOptionIds().isEmpty());
    EXPECT_EQ(none->GetEditProperties(2), nullptr);
    EXPECT_EQ(none->GetPrice(), 0);
    TPostInfo post;
    none->AddPostInfo(5, 1, post);
    EXPECT_TRUE(post.Changes.isEmpty());

    // An option of an unknown type reads as a free text: its record has
    // no order_option row, even where a checkbox value before it takes
    // stock.
    shop->db.exec(u"UPDATE oc_option SET type = 'colour' WHERE option_id = 4"_s);
    const std::unique_ptr<TOcProductOptionsInfo> info = Info(42);
    for (const int option : {209, 217, 218, 219, 220, 221, 222})
        ASSERT_TRUE(info->SetOptionValue(option, {}));
    ASSERT_TRUE(info->SetOptionValue(kOptionsInfoCheckbox, u"8"_s));
    ASSERT_TRUE(info->SetOptionValue(kOptionsInfoText, u"engraved"_s));
    const QList<TOrderOptionValue> records = info->GetOrderOptionValues();
    ASSERT_EQ(records.size(), 2);
    EXPECT_EQ(records.at(1).OptionType, otNone);
    EXPECT_EQ(records.at(1).OptionValue, u"engraved"_s);
    info->AddPostInfo(5, 1, post);
    QStringList tables;
    for (const TObjectInfo& change : post.Changes)
        tables << change.Table;
    EXPECT_EQ(tables, (QStringList{u"order_option"_s, u"product_option_value"_s}));
}

INSTANTIATE_TEST_SUITE_P(
    BothFixtures, ProductOptionsInfoTest, modeltest::kBothFixtures, modeltest::FixtureName);

// The check group holds the values of its checked items in item order.
TEST(ProductOptionsCheckGroup, MapsBetweenValueAndCheckStates)
{
    const QStringList values{u"11"_s, u"12"_s, u"13"_s, {}};
    struct Case {
        QVariant value;
        QList<bool> states;
    };
    const Case cases[] = {
        {u"11,13"_s, {true, false, true, false}},
        {u"13,11"_s, {true, false, true, false}},
        {u"11,,x"_s, {true, false, false, false}},
        {u"1"_s, {false, false, false, false}},  // no part matches partly
        {u" 12"_s, {false, false, false, false}},  // parts are compared exactly
        {QVariant(), {false, false, false, false}},
        {u""_s, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString());
        EXPECT_EQ(CheckGroupValueToStates(values, c.value), c.states);
    }
    EXPECT_EQ(CheckGroupStatesToValue(values, {true, false, true, false}), u"11,13"_s);
    EXPECT_EQ(CheckGroupStatesToValue(values, {false, true, false, true}), u"12"_s);
    EXPECT_EQ(CheckGroupStatesToValue(values, {false, false, false, true}), QString());
    EXPECT_EQ(CheckGroupStatesToValue(values, {}), QString());
}

}  // namespace

}  // namespace tb
