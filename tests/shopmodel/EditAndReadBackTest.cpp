// The shop's entities edited without a display, as an import, a timer or an
// add-on does: through the edit models the editors post, each post followed
// by the notice the editor publishes and the reload the editor does, and
// read back through the read models the lists show. Both shop fixtures;
// the program runs with a QCoreApplication and no windows.
#include "model/EntityChangeKinds.h"
#include "support/ModelTestSupport.h"

#include "db/ConnectionSetup.h"
#include "foundation/PubSubEntityChange.h"
#include "platform/dataset/DataSet.h"
#include "shopmodel/ModelEditDataCategory.h"
#include "shopmodel/ModelEditDataCustomer.h"
#include "shopmodel/ModelEditDataProduct.h"
#include "shopmodel/ModelGetDataCategory.h"
#include "shopmodel/ModelGetDataCustomer.h"
#include "shopmodel/ModelGetDataProduct.h"
#include "shopmodel/ShopModel.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDate>
#include <gtest/gtest.h>

#include <memory>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

class HeadlessEditTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        // Nothing here may need a widget application.
        ASSERT_STREQ(QCoreApplication::instance()->metaObject()->className(), "QCoreApplication");
        // Also the shop's SQL utilities, which rebuild the category paths.
        RegisterShopModel();
        shop = std::make_unique<Shop>(GetParam());
        // The program's own session settings (not strict).
        FixSQLModeIfNeed(shop->connection, true);
        shop->Reinitialize();
    }

    int Int(const QString& ASQL) { return shop->db.scalar(ASQL).toInt(); }
    QString Text(const QString& ASQL) { return shop->db.scalar(ASQL).toString(); }

    // What an editor does on "Save": the post, the change notice it
    // publishes, and the records read again so that editing goes on.
    static void PostAsTheEditorDoes(TSharedModelEditDataBase& AModel, const TEntityChanges& ANotice)
    {
        AModel.Post();
        if (!ANotice.IsEmpty())
            PubSubEntityChange()->PublishNow(ANotice);
        if (!AModel.IdList().isEmpty())
            AModel.StartEditing();
    }

    // A read model over the fields, limited to the ids when any are given.
    template <class M>
    std::unique_ptr<M> ReadModel(std::initializer_list<const char*> AFields, QList<int> AIds = {})
    {
        auto model = std::make_unique<M>(&shop->ci);
        for (const char* field : AFields)
            model->DataFields().Add(QString::fromUtf8(field));
        for (int id : AIds)
            model->FilterByIds().IdList().Add(id);
        model->RefreshQuery();
        return model;
    }
    template <class M> static QList<int> Ids(M& AModel, const char* AIdField)
    {
        QList<int> ids;
        for (AModel.First(); !AModel.Eof(); AModel.Next())
            ids.append(AModel.FieldAsIntDef(QString::fromUtf8(AIdField), -1));
        return ids;
    }

    std::unique_ptr<Shop> shop;
};

TEST_P(HeadlessEditTest, AProductsNamePriceOptionSpecialAndCategory)
{
    // A product without options or specials, so that what the list shows
    // is what was posted; a category it is not in, an option with values.
    const int product = Int(QStringLiteral(
        "SELECT MIN(product_id) FROM oc_product WHERE product_id NOT IN (SELECT product_id FROM "
        "oc_product_special) AND product_id NOT IN (SELECT product_id FROM oc_product_option)"));
    ASSERT_GT(product, 0);
    const int category =
        Int(QStringLiteral("SELECT MIN(category_id) FROM oc_category WHERE category_id NOT IN "
                           "(SELECT category_id FROM oc_product_to_category WHERE product_id = %1)")
                .arg(product));
    const int option = 5;
    const int value =
        Int(QStringLiteral("SELECT MIN(option_value_id) FROM oc_option_value WHERE option_id = 5"));
    ASSERT_GT(category, 0);
    ASSERT_GT(value, 0);

    std::unique_ptr<TModelEditDataProduct> edit(
        TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(&shop->ci));
    edit->StartEditing(product, false);
    TModelEditDataProductLang* lang = nullptr;
    ASSERT_TRUE(edit->GetLanguageModel(1, lang));
    // Typed as the user types it; the shop stores it escaped.
    const QString name = QStringLiteral("Desk Lamp & \"Shade\" <b>");
    lang->SetFieldValue(QStringLiteral("name"), name);
    edit->SetFieldValue(QStringLiteral("price"), 19.5);
    edit->Options()->InsertRecord();
    edit->Options()->SetFieldValue(QStringLiteral("option_id"), option);
    edit->Values()->InsertRecord();
    edit->Values()->SetFieldValue(QStringLiteral("option_value_id"), value);
    edit->Values()->SetFieldValue(QStringLiteral("quantity"), 4);
    edit->Special()->InsertRecord();
    edit->Special()->SetFieldValue(QStringLiteral("customer_group_id"), 1);
    edit->Special()->SetFieldValue(QStringLiteral("price"), 7.25);
    edit->Special()->SetFieldValue(QStringLiteral("date_start"), QDate::currentDate().addDays(-1));
    edit->Special()->SetFieldValue(QStringLiteral("date_end"), QDate::currentDate().addDays(1));
    ASSERT_TRUE(edit->Category()->GoToId(category));
    edit->Category()->SetFieldValue(QStringLiteral("DF_assigned"), 1);
    PostAsTheEditorDoes(*edit, {});

    // The product list, as its window reads it.
    auto list = ReadModel<TModelGetDataProduct>(
        {"product_id", "name", "price", "df_special_price", "have_specials"}, {product});
    ASSERT_TRUE(list->InstantLocateById(product, true));
    EXPECT_EQ(list->FieldAsString(QStringLiteral("name")), name);
    EXPECT_DOUBLE_EQ(list->FieldAsFloatDef(QStringLiteral("price"), -1), 19.5);
    EXPECT_DOUBLE_EQ(list->FieldAsFloatDef(QStringLiteral("df_special_price"), -1), 7.25);
    EXPECT_EQ(list->FieldAsIntDef(QStringLiteral("have_specials"), -1), 1);
    // The list filtered by the category holds the product.
    auto inCategory = ReadModel<TModelGetDataProduct>({"product_id"});
    inCategory->SetCategoryFilter({category}, true);
    inCategory->RefreshQuery();
    EXPECT_TRUE(Ids(*inCategory, "product_id").contains(product));

    // The editor, reloaded after its post, shows the option with its value.
    ASSERT_TRUE(edit->Options()->DataSet().Data().locate(QStringLiteral("option_id"), option));
    EXPECT_TRUE(edit->Values()->DataSet().Data().locate(QStringLiteral("option_value_id"), value));
    EXPECT_EQ(edit->Values()->GetFieldValue(QStringLiteral("quantity")).toInt(), 4);
    EXPECT_FALSE(edit->GetModified());
}

TEST_P(HeadlessEditTest, BatchModeWritesTheStoreAndLayoutItIsGivenWhateverTheShopHeld)
{
    // Batch mode reads no store or layout row of an existing product: what
    // it is given is written over what the shop holds, or removes it.
    shop->db.exec(QStringLiteral("DELETE FROM oc_product_to_layout WHERE product_id IN (28, 29)"));
    shop->db.exec(
        QStringLiteral("INSERT INTO oc_product_to_layout (product_id, store_id, layout_id) VALUES "
                       "(28, 0, 2)"));
    shop->db.exec(QStringLiteral("DELETE FROM oc_product_to_store WHERE product_id = 30"));
    struct TCase {
        int product;
        QVariant layout;  // of the default store; null: not set
        QVariant assigned;  // to the default store; null: not set
    };
    const TCase cases[] = {
        {28, 0, {}},  // its layout taken away
        {29, 3, {}},  // a layout where it had none
        {30, {}, 1},  // back in the default store
        {31, {}, 0},  // out of it
        {28, {}, 1},  // in it already: stays
    };
    std::unique_ptr<TModelEditDataProduct> edit(
        TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(&shop->ci));
    edit->SetIsIdle(true);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.product);
        edit->StartEditing(c.product, true);
        if (!c.layout.isNull()) {
            ASSERT_TRUE(edit->Layout()->GoToId(0));
            edit->Layout()->SetFieldValue(edit->Layout()->LayoutField(), c.layout);
        }
        if (!c.assigned.isNull()) {
            ASSERT_TRUE(edit->Stores()->GoToId(0));
            edit->Stores()->SetFieldValue(QStringLiteral("DF_assigned"), c.assigned);
        }
        edit->Post();
    }
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(product_id, ':', layout_id ORDER BY "
                                  "product_id) FROM oc_product_to_layout WHERE store_id = 0 AND "
                                  "product_id IN (28, 29)")),
        QStringLiteral("29:3"));
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(product_id ORDER BY product_id) FROM "
                                  "oc_product_to_store WHERE store_id = 0 AND product_id IN (28, "
                                  "29, 30, 31)")),
        QStringLiteral("28,29,30"));
}

TEST_P(HeadlessEditTest, ACategoryRenamedAndMovedUnderAnotherParent)
{
    // "test 1" sits under Components/Monitors; it moves under Desktops.
    const int category = 35;
    const int parent = 20;
    ASSERT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(path_id ORDER BY level) FROM "
                                  "oc_category_path WHERE category_id = 35")),
        QStringLiteral("25,28,35"));
    std::unique_ptr<TModelEditDataCategory> edit(
        TSharedModelEditDataBase::CreateModel<TModelEditDataCategory>(&shop->ci));
    edit->StartEditing(category, false);
    ASSERT_NE(edit->Lang(1), nullptr);
    edit->Lang(1)->SetFieldValue(QStringLiteral("name"), QStringLiteral("Test Drives"));
    edit->SetFieldValue(QStringLiteral("parent_id"), parent);
    PostAsTheEditorDoes(*edit, {kEntityChangeCategory});

    auto list = ReadModel<TModelGetDataCategory>({"category_id", "parent_id", "name"});
    ASSERT_TRUE(list->InstantLocateById(category, true));
    EXPECT_EQ(list->FieldAsIntDef(QStringLiteral("parent_id"), -1), parent);
    EXPECT_EQ(list->GetCategoryPath(category), QStringLiteral("Desktops/Test Drives"));
    QList<int> children;
    ASSERT_TRUE(list->GetChildCategories(parent, &children, false));
    EXPECT_TRUE(children.contains(category));
    // The shop's storefront finds the category by the paths the notice rebuilt.
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(path_id ORDER BY level) FROM "
                                  "oc_category_path WHERE category_id = 35")),
        QStringLiteral("20,35"));
    EXPECT_EQ(edit->ToRebuildIdList().Count(), 0);
}

TEST_P(HeadlessEditTest, ACustomerAddedThenEdited)
{
    std::unique_ptr<TModelEditDataCustomer> edit(
        TSharedModelEditDataBase::CreateModel<TModelEditDataCustomer>(&shop->ci));
    edit->Insert(-1);
    const int id = edit->Id().toInt();
    edit->SetFieldValue(QStringLiteral("firstname"), QStringLiteral("Nia"));
    edit->SetFieldValue(QStringLiteral("lastname"), QStringLiteral("Cole"));
    edit->SetFieldValue(QStringLiteral("email"), QStringLiteral("nia@example.com"));
    edit->SetFieldValue(QStringLiteral("telephone"), QStringLiteral("555"));
    PostAsTheEditorDoes(*edit, {kEntityChangeCustomer});

    // The list filtered by the customer's group, as the customer window
    // shows the group selected beside it.
    auto list = ReadModel<TModelGetDataCustomer>({"customer_id", "DF_Customer", "telephone"});
    list->FilterByExternalIds().IdList().Add(1);
    list->RefreshQuery();
    ASSERT_TRUE(list->InstantLocateById(id, true));
    EXPECT_EQ(list->FieldAsString(QStringLiteral("DF_Customer")),
        QStringLiteral("Nia Cole (nia@example.com)"));

    edit->StartEditing(id, false);
    edit->SetFieldValue(QStringLiteral("lastname"), QStringLiteral("Cole-Hart"));
    edit->SetFieldValue(QStringLiteral("email"), QStringLiteral("nia.hart@example.com"));
    PostAsTheEditorDoes(*edit, {kEntityChangeCustomer});
    list->RefreshQuery();
    ASSERT_TRUE(list->InstantLocateById(id, true));
    EXPECT_EQ(list->FieldAsString(QStringLiteral("DF_Customer")),
        QStringLiteral("Nia Cole-Hart (nia.hart@example.com)"));
    EXPECT_EQ(list->FieldAsString(QStringLiteral("telephone")), QStringLiteral("555"));
}

INSTANTIATE_TEST_SUITE_P(
    BothFixtures, HeadlessEditTest, modeltest::kBothFixtures, modeltest::FixtureName);

}  // namespace

}  // namespace tb
