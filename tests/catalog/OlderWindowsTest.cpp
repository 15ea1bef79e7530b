// The older options, customers and manufacturers windows offscreen on both
// shop schemas, with their real models on the test server: the customer
// filters, a customer delete through every table the shop has, passwords
// in the shop's salted form, the manufacturer delete that frees its
// products and removes its keyword, the option delete that names the
// products using the options, and a new option saved with its defaults.
#include "catalog/ModelEditDataCustomer.h"
#include "catalog/OldCustomers.h"
#include "catalog/OldEntityPanel.h"
#include "catalog/OldManufacturers.h"
#include "catalog/OldOptions.h"
#include "ui/UiTestSupport.h"

#include "platform/grid/GridView.h"
#include "support/WaitUntil.h"
#include "ui/EditorFieldsFrame.h"
#include "ui/FramePostChanges.h"
#include "ui/ModalAnswers.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

using namespace Qt::Literals::StringLiterals;

class OlderWindowsTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        // The rows below name only the columns a test reads.
        Shop.exec(QStringLiteral("SET SESSION sql_mode = ''"));
    }
    void TearDown() override
    {
        delete Window.data();
        ShopTest::TearDown();
    }
    bool V3() const { return GetParam() == OpenCart::V3038; }
    template <class W> W* Open(const std::function<bool(W*)>& AReady)
    {
        W* window = TfmChildBase::Create<W>();
        Window = window;
        window->resize(1200, 800);
        window->show();
        EXPECT_TRUE(test::SpinUntil([&] { return AReady(window); }));
        return window;
    }
    static QList<qint64> Ids(TControllerBaseEntityOld& AController, const QString& AField)
    {
        return AController.Info().GridView->GetGridViewDataRecords(AField);
    }
    // Focuses and selects the row of the id; the model follows.
    static void Focus(TControllerBaseEntityOld& AController, const QString& AField, int AId)
    {
        TTbGridDBTableView* view = AController.Info().GridView;
        const int row = static_cast<int>(view->GetGridViewDataRecords(AField).indexOf(AId));
        ASSERT_GE(row, 0) << AId;
        view->SetFocusedRow(row);
        view->clearSelection();
        view->SelectFocusedRow();
        ASSERT_TRUE(
            test::SpinUntil([&] { return AController.ControllerModel()->CurrentID() == AId; }));
        QTest::qWait(20);  // the model's after-record-changed handling
    }
    static void Type(QLineEdit* AEdit, const QString& AText)
    {
        ASSERT_NE(AEdit, nullptr);
        AEdit->setFocus();
        AEdit->selectAll();
        QTest::keyClick(AEdit, Qt::Key_Delete);
        QTest::keyClicks(AEdit, AText);
    }
    int Count(const QString& ASql) { return Shop.scalar(ASql).toInt(); }
    QString Text(const QString& ASql) { return Shop.scalar(ASql).toString(); }
    QString AliasTable() const { return V3() ? u"oc_seo_url"_s : u"oc_url_alias"_s; }

    void SeedCustomers()
    {
        Shop.exec(QStringLiteral("DELETE FROM oc_customer"));
        Shop.exec(QStringLiteral("DELETE FROM oc_customer_group"));
        Shop.exec(QStringLiteral("DELETE FROM oc_customer_group_description"));
        Shop.exec(QStringLiteral("INSERT INTO oc_customer_group (customer_group_id, approval, "
                                 "sort_order) VALUES (1, 0, 1), (2, 0, 2)"));
        Shop.exec(QStringLiteral("INSERT INTO oc_customer_group_description (customer_group_id, "
                                 "language_id, name, description) VALUES (1, 1, 'Default', ''), "
                                 "(2, 1, 'Wholesale', '')"));
        Shop.exec(QStringLiteral("UPDATE oc_setting SET value = '1' WHERE store_id = 0 AND "
                                 "`key` = 'config_customer_group_id'"));
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_customer (customer_id, customer_group_id, firstname, lastname, email, "
            "telephone, password, salt, status, date_added) VALUES "
            "(5, 1, 'Ann', 'Lee', 'ann@example.com', '111', SHA1('a'), 'saltsalt1', 1, NOW()), "
            "(6, 2, 'Bob', 'Ray', 'bob@example.com', '222', SHA1('b'), 'saltsalt2', 1, NOW()), "
            "(7, 0, 'Cy', 'No', 'cy@example.com', '333', SHA1('c'), 'saltsalt3', 1, NOW()), "
            "(8, -1, 'Di', 'Neg', 'di@example.com', '444', SHA1('d'), 'saltsalt4', 1, NOW())"));
    }
    TfmCustomers* OpenCustomers()
    {
        return Open<TfmCustomers>([](TfmCustomers* w) {
            return w->Customers() && w->CustomerGroups()
                && !w->Customers()->ControllerModel()->IsEmpty();
        });
    }

    QPointer<QWidget> Window;
};

TEST_P(OlderWindowsTest, TheCustomerFiltersListAllTheSelectedGroupsOrNoGroup)
{
    SeedCustomers();
    TfmCustomers* w = OpenCustomers();
    TControllerCustomerEntity& customers = *w->Customers();
    TControllerCustomerGroupEntity& groups = *w->CustomerGroups();
    const auto sorted = [](QList<qint64> AIds) {
        std::sort(AIds.begin(), AIds.end());
        return AIds;
    };
    const struct {
        int filter;
        QList<int> groups;  // selected in the group list (filter 1)
        QList<qint64> ids;
    } cases[] = {
        {0, {}, {5, 6, 7, 8}}, {2, {}, {7, 8}},  // customer_group_id below 1
        {1, {2}, {6}}, {1, {1, 2}, {5, 6}}, {1, {}, {}},  // no group selected: nothing
    };
    for (const auto& c : cases) {
        TTbGridDBTableView* view = groups.Info().GridView;
        view->clearSelection();
        for (int group : c.groups)
            view->SelectRow(
                static_cast<int>(Ids(groups, u"customer_group_id"_s).indexOf(group)), true);
        customers.SetFilter(c.filter, true);
        customers.Refresh(true);
        EXPECT_EQ(sorted(Ids(customers, u"customer_id"_s)), c.ids)
            << "filter " << c.filter << ", groups " << c.groups.size();
    }
    // Another index changes nothing.
    customers.SetFilter(7, true);
    EXPECT_EQ(customers.Model().FilterMode(), 1);

    // Moving to another group lists its customers by itself.
    Focus(groups, u"customer_group_id"_s, 2);
    EXPECT_TRUE(
        test::SpinUntil([&] { return Ids(customers, u"customer_id"_s) == QList<qint64>{6}; }));
    Focus(groups, u"customer_group_id"_s, 1);
    EXPECT_TRUE(
        test::SpinUntil([&] { return Ids(customers, u"customer_id"_s) == QList<qint64>{5}; }));

    // The order editor's picker finds any customer: the whole list shows.
    customers.SetFilter(0, true);
    EXPECT_TRUE(customers.Locate(8));
    EXPECT_FALSE(customers.PaginationEnabled());
    EXPECT_EQ(customers.Model().CurrentID(), 8);
    EXPECT_EQ(customers.GetSelectedIDList(), QList<int>{8});
    EXPECT_FALSE(customers.Locate(99));
}

TEST_P(OlderWindowsTest, ACustomerDeleteRemovesItsRowsInEveryTableTheShopHas)
{
    SeedCustomers();
    QStringList tables = {u"address"_s, u"customer_ip"_s, u"customer_reward"_s,
        u"customer_transaction"_s, u"customer_online"_s, u"customer_history"_s,
        u"customer_activity"_s, u"customer_wishlist"_s};
    if (V3())
        tables << u"customer_approval"_s;
    for (const QString& table : tables)
        for (int id : {5, 6})
            Shop.exec(table == u"customer_online"_s  // keyed by the ip
                    ? QStringLiteral("INSERT INTO oc_%1 (customer_id, ip) VALUES (%2, '10.0.0.%2')")
                          .arg(table)
                          .arg(id)
                    : QStringLiteral("INSERT INTO oc_%1 (customer_id) VALUES (%2)")
                          .arg(table)
                          .arg(id));
    // Neither shop has these: the delete goes on without them.
    for (const char* absent :
        {"oc_customer_field", "oc_customer_ban_ip", "oc_customer_ip_blacklist"})
        ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                       "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = '%1'")
                            .arg(QString::fromLatin1(absent))),
            0);

    TfmCustomers* w = OpenCustomers();
    TControllerCustomerEntity& customers = *w->Customers();
    customers.SetFilter(0, true);
    Focus(customers, u"customer_id"_s, 5);
    QStringList texts;
    AnswerModals({u"Yes"_s}, &texts);
    customers.Delete();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().contains(u"delete selected customer"_s))
        << texts.first().toStdString();
    EXPECT_TRUE(customers.ModelEdit()->Errors().isEmpty())
        << customers.ModelEdit()->Errors().join(u'\n').toStdString();
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM oc_customer WHERE customer_id = 5"_s), 0);
    for (const QString& table : tables) {
        EXPECT_EQ(
            Count(QStringLiteral("SELECT COUNT(*) FROM oc_%1 WHERE customer_id = 5").arg(table)), 0)
            << table.toStdString();
        EXPECT_EQ(
            Count(QStringLiteral("SELECT COUNT(*) FROM oc_%1 WHERE customer_id = 6").arg(table)), 1)
            << table.toStdString();
    }
    EXPECT_FALSE(Ids(customers, u"customer_id"_s).contains(5));
}

TEST_P(OlderWindowsTest, PasswordsAreStoredSaltedAndNeverShown)
{
    SeedCustomers();
    TfmCustomers* w = OpenCustomers();
    TControllerCustomerEntity& customers = *w->Customers();
    customers.SetFilter(0, true);
    Focus(customers, u"customer_id"_s, 5);
    TEditorFieldsFrame& general = *customers.Frame()->General;
    QLineEdit* password = general.Field(u"password"_s);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(password->text().isEmpty());  // the stored hash is never loaded
    const QString stored = Text(u"SELECT password FROM oc_customer WHERE customer_id = 5"_s);

    // Another change keeps the stored password.
    Type(general.Field(u"lastname"_s), u"Lee-Smith"_s);
    ASSERT_TRUE(customers.ApplyChanges());
    EXPECT_EQ(Text(u"SELECT lastname FROM oc_customer WHERE customer_id = 5"_s), u"Lee-Smith"_s);
    EXPECT_EQ(Text(u"SELECT password FROM oc_customer WHERE customer_id = 5"_s), stored);

    // A typed one is written salted, with a salt of its own.
    Type(password, u"n3w 'secret"_s);
    ASSERT_TRUE(customers.ApplyChanges());
    const QString salt = Text(u"SELECT salt FROM oc_customer WHERE customer_id = 5"_s);
    EXPECT_EQ(salt.size(), 9);
    EXPECT_NE(salt, u"saltsalt1"_s);
    EXPECT_EQ(Text(u"SELECT password FROM oc_customer WHERE customer_id = 5"_s),
        CustomerPasswordHash(u"n3w 'secret"_s, salt));
    EXPECT_TRUE(general.Field(u"password"_s)->text().isEmpty());
}

TEST_P(OlderWindowsTest, ACustomerWithAnInvalidRowOrAnotherOnesEmailIsNotSaved)
{
    SeedCustomers();
    TfmCustomers* w = OpenCustomers();
    TControllerCustomerEntity& customers = *w->Customers();
    customers.SetFilter(0, true);
    const struct {
        QString field;
        QString value;
        bool saved;
    } cases[] = {
        {u"telephone"_s, u"1"_s, false},
        {u"telephone"_s, u"12"_s, true},
        {u"email"_s, u"no-at-sign"_s, false},
        {u"email"_s, u"bob@example.com"_s, false},  // customer 6 has it
        {u"email"_s, u"ann2@example.com"_s, true},
    };
    for (const auto& c : cases) {
        Focus(customers, u"customer_id"_s, 5);
        Type(customers.Frame()->General->Field(c.field), c.value);
        customers.Frame()->PostBar()->bbPost()->click();
        const QString stored =
            Text(QStringLiteral("SELECT %1 FROM oc_customer WHERE customer_id = 5").arg(c.field));
        EXPECT_EQ(stored == c.value, c.saved)
            << c.field.toStdString() << " " << c.value.toStdString();
        customers.Frame()->PostBar()->bbCancel()->click();
    }
}

TEST_P(OlderWindowsTest, AManufacturerDeleteFreesItsProductsAndRemovesItsKeyword)
{
    Shop.exec(u"DELETE FROM oc_manufacturer"_s);
    Shop.exec(u"DELETE FROM oc_manufacturer_to_store"_s);
    Shop.exec(u"INSERT INTO oc_manufacturer (manufacturer_id, name, image, sort_order) VALUES "
              "(1, 'Acme', '', 0), (2, 'Bolt', '', 0)"_s);
    Shop.exec(
        u"INSERT INTO oc_manufacturer_to_store (manufacturer_id, store_id) VALUES (1, 0), (2, 0)"_s);
    Shop.exec(u"INSERT INTO oc_product (product_id, manufacturer_id) VALUES (9001, 1), (9002, 1), "
              "(9003, 2)"_s);
    Shop.exec(
        QStringLiteral("DELETE FROM %1 WHERE query LIKE 'manufacturer_id=%%'").arg(AliasTable()));
    for (int id : {1, 2})
        Shop.exec(V3() ? QStringLiteral("INSERT INTO oc_seo_url (store_id, language_id, query, "
                                        "keyword) VALUES (0, 1, 'manufacturer_id=%1', 'maker-%1')")
                             .arg(id)
                       : QStringLiteral("INSERT INTO oc_url_alias (query, keyword) VALUES "
                                        "('manufacturer_id=%1', 'maker-%1')")
                             .arg(id));
    TfmManufacturersOld* w = Open<TfmManufacturersOld>([](TfmManufacturersOld* m) {
        return m->Controller() && !m->Controller()->ControllerModel()->IsEmpty();
    });
    TControllerManufacturerEntity& c = *w->Controller();
    Focus(c, u"manufacturer_id"_s, 1);
    EXPECT_EQ(c.Frame()->Seo->Field(u"keyword"_s)->text(), u"maker-1"_s);
    AnswerModals({u"Yes"_s}, nullptr);
    c.Delete();
    EXPECT_EQ(Count(u"SELECT COUNT(*) FROM oc_manufacturer WHERE manufacturer_id = 1"_s), 0);
    EXPECT_EQ(
        Count(u"SELECT COUNT(*) FROM oc_manufacturer_to_store WHERE manufacturer_id = 1"_s), 0);
    EXPECT_EQ(
        Text(u"SELECT GROUP_CONCAT(manufacturer_id ORDER BY product_id) FROM oc_product WHERE "
             "product_id > 9000"_s),
        u"0,0,2"_s);
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(keyword) FROM %1 WHERE query LIKE "
                                  "'manufacturer_id=%%'")
                       .arg(AliasTable())),
        u"maker-2"_s);
    EXPECT_EQ(Ids(c, u"manufacturer_id"_s), QList<qint64>({2}));
}

TEST_P(OlderWindowsTest, AnOptionDeleteAsksWithTheProductsThatUseIt)
{
    Shop.exec(u"DELETE FROM oc_option"_s);
    Shop.exec(u"DELETE FROM oc_option_description"_s);
    Shop.exec(u"DELETE FROM oc_option_value"_s);
    Shop.exec(u"DELETE FROM oc_option_value_description"_s);
    Shop.exec(u"DELETE FROM oc_product_option"_s);
    Shop.exec(u"DELETE FROM oc_product_option_value"_s);
    Shop.exec(u"INSERT INTO oc_option (option_id, type, sort_order) VALUES (1, 'select', 1), "
              "(2, 'text', 2)"_s);
    Shop.exec(u"INSERT INTO oc_option_description (option_id, language_id, name) VALUES "
              "(1, 1, 'Size'), (2, 1, 'Engraving')"_s);
    Shop.exec(u"INSERT INTO oc_option_value (option_value_id, option_id, image, sort_order) VALUES "
              "(11, 1, '', 1), (12, 1, '', 2)"_s);
    Shop.exec(u"INSERT INTO oc_option_value_description (option_value_id, language_id, option_id, "
              "name) VALUES (11, 1, 1, 'Small'), (12, 1, 1, 'Large')"_s);
    Shop.exec(u"INSERT INTO oc_product_option (product_option_id, product_id, option_id) VALUES "
              "(101, 40, 1), (102, 41, 1), (103, 42, 1), (104, 42, 1)"_s);
    Shop.exec(u"INSERT INTO oc_product_option_value (product_option_value_id, product_option_id, "
              "product_id, option_id, option_value_id) VALUES (201, 101, 40, 1, 11)"_s);
    TfmOptions* w = Open<TfmOptions>([](TfmOptions* o) {
        return o->Options() && o->Values() && !o->Options()->ControllerModel()->IsEmpty();
    });
    TControllerOptionEntity& options = *w->Options();
    Focus(options, u"option_id"_s, 1);
    // The values follow the option.
    ASSERT_TRUE(test::SpinUntil([&] {
        QList<qint64> ids = Ids(*w->Values(), u"option_value_id"_s);
        std::sort(ids.begin(), ids.end());
        return ids == QList<qint64>({11, 12});
    }));
    const struct {
        QList<int> ids;
        QString question;
    } questions[] = {
        {{1},
            u"Attention!\nSelected option is assigned to 3  product(s).\nAre you sure you want "
            "to delete it? "_s},
        {{1, 2},
            u"Attention!\nSelected 2 options are assigned to 3  product(s).\nAre you sure "
            "you want to delete them? "_s},
        {{2}, u"Are you sure you want to delete selected option ?"_s},
    };
    for (const auto& q : questions)
        EXPECT_EQ(options.DeleteQuestion(q.ids), q.question);

    QStringList texts;
    AnswerModals({u"Yes"_s}, &texts);
    options.Delete();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts.first().contains(u"3  product(s)"_s)) << texts.first().toStdString();
    for (const char* table : {"oc_option", "oc_option_description", "oc_option_value",
             "oc_option_value_description", "oc_product_option", "oc_product_option_value"})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE option_id = 1")
                            .arg(QString::fromLatin1(table))),
            0)
            << table;
    EXPECT_EQ(Ids(options, u"option_id"_s), QList<qint64>({2}));
}

TEST_P(OlderWindowsTest, ANewOptionAndValueAreSavedWithTheirDefaults)
{
    Shop.exec(u"DELETE FROM oc_option"_s);
    Shop.exec(u"DELETE FROM oc_option_description"_s);
    Shop.exec(u"DELETE FROM oc_option_value"_s);
    Shop.exec(u"DELETE FROM oc_option_value_description"_s);
    Shop.exec(u"INSERT INTO oc_option (option_id, type, sort_order) VALUES (3, 'select', 1)"_s);
    Shop.exec(
        u"INSERT INTO oc_option_description (option_id, language_id, name) VALUES (3, 1, 'Colour')"_s);
    TfmOptions* w = Open<TfmOptions>([](TfmOptions* o) {
        return o->Options() && o->Values() && !o->Options()->ControllerModel()->IsEmpty();
    });
    TControllerOptionEntity& options = *w->Options();
    Focus(options, u"option_id"_s, 3);
    // A value of the selected option, named by the user.
    w->Values()->AddNew(u"New Value"_s);
    Type(static_cast<TFrameOptionEdit*>(w->Values()->Editor())->Name->Field(u"name"_s), u"Red"_s);
    ASSERT_TRUE(w->Values()->ApplyChanges());
    EXPECT_EQ(
        Text(
            u"SELECT CONCAT(v.option_id, ':', d.name, ':', d.option_id) FROM oc_option_value v "
            "JOIN oc_option_value_description d USING (option_value_id) WHERE d.language_id = 1"_s),
        u"3:Red:3"_s);
    // An option the user leaves as it comes.
    options.AddNew(u"New Option"_s);
    ASSERT_TRUE(options.ApplyChanges());
    EXPECT_EQ(
        Text(u"SELECT CONCAT(o.type, ':', d.name) FROM oc_option o JOIN oc_option_description d "
             "USING (option_id) WHERE o.option_id <> 3 AND d.language_id = 1"_s),
        u"text:New Option"_s);
}

INSTANTIATE_TEST_SUITE_P(BothShops, OlderWindowsTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
