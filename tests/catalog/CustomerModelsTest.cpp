// The customer and customer-group edit models on both shop fixtures: a new
// customer with addresses and the default address, the stored password
// against the shop's own login condition, the e-mail rules, edits of
// several customers, child rows with their dates, deletes with every
// dependent row, and customer groups with their descriptions per language.
// Every outcome is read back from the server.
#include "support/ModelTestSupport.h"

#include "db/ConnectionSetup.h"
#include "foundation/LogSecrets.h"
#include "platform/dataset/DataSet.h"
#include "shopmodel/ModelEditDataCustomer.h"
#include "shopmodel/ModelEditDataCustomerGroup.h"

#include <QtCore/QCryptographicHash>
#include <gtest/gtest.h>

#include <memory>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// Each test starts with no customers and no addresses on the schema under test, and with a
// customer model ready to use. Results are read with plain SQL, so a value the model only holds in
// memory does not pass.
class CustomerModelTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        // The rows below name only the columns a test reads.
        Exec("SET SESSION sql_mode = ''");
        // Some tests count rows or join names over the whole table, so the fixture's own customers
        // have to go.
        Exec("DELETE FROM oc_customer");
        Exec("DELETE FROM oc_address");
        // The program's own session settings (not strict).
        FixSQLModeIfNeed(shop->connection, true);
        // The shop's data is read again after the direct changes and before the model is created
        // from it.
        shop->Reinitialize();
        model.reset(TSharedModelEditDataBase::CreateModel<TModelEditDataCustomer>(&shop->ci));
    }
    // The schemas differ in what a login needs: before 3.0 the customer row also has an approved
    // column.
    bool V3() const { return GetParam() == OpenCart::V3038; }

    void Exec(const char* ASQL) { shop->db.exec(QString::fromUtf8(ASQL)); }
    void Exec(const QString& ASQL) { shop->db.exec(ASQL); }
    // A missing row or a NULL reads as 0, so tests that need a real id check that it is greater
    // than 0.
    int Int(const QString& ASQL) { return shop->db.scalar(ASQL).toInt(); }
    QString Text(const QString& ASQL) { return shop->db.scalar(ASQL).toString(); }

    // Two customers, 5 and 6, with an address each (5's is its default).
    void AddTwoCustomers()
    {
        // Ann has a default address and Bob has 0 there although an address of his exists. The
        // fixed ids let the tests name the rows directly.
        Exec("INSERT INTO oc_customer (customer_id, customer_group_id, firstname, lastname, "
             "email, telephone, address_id, status, date_added) VALUES "
             "(5, 1, 'Ann', 'Lee', 'ann@example.com', '111', 50, 1, NOW()), "
             "(6, 1, 'Bob', 'Ray', 'bob@example.com', '222', 0, 1, NOW())");
        Exec("INSERT INTO oc_address (address_id, customer_id, firstname, lastname, address_1, "
             "city, country_id, zone_id) VALUES (50, 5, 'Ann', 'Lee', 'High St 1', 'York', 222, "
             "3563), (60, 6, 'Bob', 'Ray', 'Low St 2', 'Leeds', 222, 3563)");
    }
    // Fills the address record the model stands on. The person's name is left out, because a new
    // address takes it from the customer, and the "&" in the company shows how text is escaped
    // when stored.
    void FillAddress(const QString& AStreet)
    {
        TModelEditDataAddress& address = *model->Address();
        address.SetFieldValue(QStringLiteral("address_1"), AStreet);
        address.SetFieldValue(QStringLiteral("city"), QStringLiteral("York"));
        address.SetFieldValue(QStringLiteral("company"), QStringLiteral("Lee & Sons"));
        address.SetFieldValue(QStringLiteral("country_id"), 222);
        address.SetFieldValue(QStringLiteral("zone_id"), 3563);
    }
    // Moves the address model to the row with this street, so that the next field access or delete
    // applies to it. Returns false when there is no such row.
    bool GoToAddress(const QString& AStreet)
    {
        TDataSet& data = model->Address()->DataSet().Data();
        return data.locate(QStringLiteral("address_1"), AStreet, {});
    }

    // Declared before the model, which is created on this shop's connection information and so
    // must be destroyed first.
    std::unique_ptr<Shop> shop;
    std::unique_ptr<TModelEditDataCustomer> model;
};

// Follows one customer through four posts or edits: created with two addresses, default moved,
// default ticked again, default address deleted.
TEST_P(CustomerModelTest, ANewCustomerWithTwoAddressesAndTheDefaultAddress)
{
    model->Insert(-1);
    // The id is known as soon as the insert starts, before anything is posted, and is used below
    // to find the stored rows.
    const int id = model->Id().toInt();
    // A new customer is in the shop's default group.
    EXPECT_EQ(model->GetFieldValue(QStringLiteral("customer_group_id")).toInt(), 1);
    model->SetFieldValue(QStringLiteral("firstname"), QStringLiteral("Ann"));
    model->SetFieldValue(QStringLiteral("lastname"), QStringLiteral("Lee"));
    model->SetFieldValue(QStringLiteral("email"), QStringLiteral("a.lee@example.com"));
    TModelEditDataAddress& address = *model->Address();
    address.InsertAddress();
    // The address takes the customer's name; the first is the default.
    EXPECT_EQ(address.GetFieldValue(QStringLiteral("firstname")).toString(), QStringLiteral("Ann"));
    // DF_Address is the tick for the default address. It is 1 for the first address and 0 for the
    // next one, so there is one default at a time.
    EXPECT_EQ(address.GetFieldValue(QStringLiteral("DF_Address")).toInt(), 1);
    FillAddress(QStringLiteral("High St 1"));
    // Starts a second record. The first stays pending, and a single Post writes the customer with
    // both.
    address.InsertAddress();
    EXPECT_EQ(address.GetFieldValue(QStringLiteral("DF_Address")).toInt(), 0);
    FillAddress(QStringLiteral("Low St 2"));
    model->Post();

    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_address WHERE customer_id = %1").arg(id)), 2);
    // The addresses get their ids when stored, so they are found by street and customer.
    const int first = Int(QStringLiteral("SELECT address_id FROM oc_address WHERE address_1 = "
                                         "'High St 1' AND customer_id = %1")
                              .arg(id));
    const int second = Int(QStringLiteral("SELECT address_id FROM oc_address WHERE address_1 = "
                                          "'Low St 2' AND customer_id = %1")
                               .arg(id));
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    // The customer row must hold the stored id of the ticked address, which links two rows written
    // by the same Post.
    EXPECT_EQ(
        Int(QStringLiteral("SELECT address_id FROM oc_customer WHERE customer_id = %1").arg(id)),
        first);
    // Text is stored with HTML character references, as the shop itself keeps it.
    EXPECT_EQ(
        Text(QStringLiteral("SELECT company FROM oc_address WHERE address_id = %1").arg(first)),
        QStringLiteral("Lee &amp; Sons"));
    // The second address was never given a name either, so it also took it from the customer.
    EXPECT_EQ(
        Text(QStringLiteral("SELECT firstname FROM oc_address WHERE address_id = %1").arg(second)),
        QStringLiteral("Ann"));
    EXPECT_FALSE(
        Text(QStringLiteral("SELECT date_added FROM oc_customer WHERE customer_id = %1").arg(id))
            .isEmpty());

    // Ticking the second moves the default; the first is unticked.
    model->StartEditing(id, true);
    ASSERT_TRUE(GoToAddress(QStringLiteral("Low St 2")));
    // Works on the current address, which is why the row is located first. The first address is
    // then located to see that its tick is gone.
    address.SetDefaultAddress();
    ASSERT_TRUE(GoToAddress(QStringLiteral("High St 1")));
    EXPECT_EQ(address.GetFieldValue(QStringLiteral("DF_Address")).toInt(), 0);
    model->Post();
    EXPECT_EQ(
        Int(QStringLiteral("SELECT address_id FROM oc_customer WHERE customer_id = %1").arg(id)),
        second);

    // Ticking the default again leaves it the default.
    model->StartEditing(id, true);
    ASSERT_TRUE(GoToAddress(QStringLiteral("Low St 2")));
    address.SetDefaultAddress();
    EXPECT_EQ(address.GetFieldValue(QStringLiteral("DF_Address")).toInt(), 1);
    // Nothing has changed, so the model must not count as modified and there is nothing to write.
    EXPECT_FALSE(model->GetModified());

    // Deleting the default address leaves the customer's column as it was.
    address.DeleteRecord();
    // One address is left, and the customer's address_id still holds the id of the deleted one.
    model->Post();
    EXPECT_EQ(
        Int(QStringLiteral("SELECT COUNT(*) FROM oc_address WHERE customer_id = %1").arg(id)), 1);
    EXPECT_EQ(
        Int(QStringLiteral("SELECT address_id FROM oc_customer WHERE customer_id = %1").arg(id)),
        second);
}

// Without the setting there is no default group to take, so the field starts at 0 and the insert
// still works.
TEST_P(CustomerModelTest, WithoutADefaultGroupSettingANewCustomerIsInGroupZero)
{
    Exec("DELETE FROM oc_setting WHERE `key` = 'config_customer_group_id'");
    shop->Reinitialize();
    // The model from SetUp was created while the setting existed, so a new one is made after the
    // shop has been read again.
    model.reset(TSharedModelEditDataBase::CreateModel<TModelEditDataCustomer>(&shop->ci));
    model->Insert(-1);
    EXPECT_EQ(model->GetFieldValue(QStringLiteral("customer_group_id")).toInt(), 0);
}

// An address update must name the customer as well as the address, so that an address id belonging
// to someone else matches no row.
TEST_P(CustomerModelTest, AnAddressChangeIsWrittenForItsOwnCustomerOnly)
{
    AddTwoCustomers();
    // Address 60 is Bob's: edited as if it were Ann's, it must stay as it is.
    model->StartEditing(5, false);
    ASSERT_TRUE(GoToAddress(QStringLiteral("High St 1")));
    // The angle brackets must be escaped once when stored and turned back when read.
    model->Address()->SetFieldValue(QStringLiteral("city"), QStringLiteral("Hull <North>"));
    // The statement is built from the pending changes before Post, while they are still there to
    // look at.
    const QString sql = model->Applier().GetSQL(model->GetChanges());
    EXPECT_TRUE(sql.contains(QStringLiteral("`customer_id` = '5'"))) << sql.toStdString();
    model->Post();
    // Ann's city is stored escaped, and Bob's address keeps its own.
    EXPECT_EQ(Text(QStringLiteral("SELECT city FROM oc_address WHERE address_id = 50")),
        QStringLiteral("Hull &lt;North&gt;"));
    EXPECT_EQ(Text(QStringLiteral("SELECT city FROM oc_address WHERE address_id = 60")),
        QStringLiteral("Leeds"));
    // Read back as typed, so that the next save does not escape it again.
    model->StartEditing(5, false);
    ASSERT_TRUE(GoToAddress(QStringLiteral("High St 1")));
    EXPECT_EQ(model->Address()->GetFieldValue(QStringLiteral("city")).toString(),
        QStringLiteral("Hull <North>"));
}

// The shop's own login comparison of the version, as its customer library
// asks the database (written out here: the shop's code is PHP).
QString ShopLoginCondition(bool AVersion3, const QString& AEmail, const QString& APassword)
{
    // The password is placed inside a quoted SQL literal. The server removes the backslash again,
    // so it hashes the password as typed.
    const QString password = QString(APassword).replace(u'\'', QStringLiteral("\\'"));
    // The row counts when either form matches: the SHA1 chain with the salt, or a plain MD5 of the
    // password. The result is 1 for a login that works and 0 otherwise, as long as the e-mail is
    // unique.
    QString sql = QStringLiteral(
        "SELECT COUNT(*) FROM oc_customer WHERE LOWER(email) = LOWER('%1') AND (password = "
        "SHA1(CONCAT(salt, SHA1(CONCAT(salt, SHA1('%2'))))) OR password = '%3') AND status = '1'")
                      .arg(AEmail, password,
                          QString::fromLatin1(
                              QCryptographicHash::hash(APassword.toUtf8(), QCryptographicHash::Md5)
                                  .toHex()));
    // The approved column takes part in the login only before 3.0.
    if (!AVersion3)
        sql += QStringLiteral(" AND approved = '1'");
    return sql;
}

// Stores a password through the model and then asks the server the shop's own question, so the
// hash is checked against the SQL that has to accept it.
TEST_P(CustomerModelTest, APasswordSetHereLetsTheCustomerLogInToTheShop)
{
    AddTwoCustomers();
    // Before 3.0 the inserted customer still lacks approval and could not log in with any
    // password. On 3.0 the statement just repeats the status it already has.
    Exec(QStringLiteral("UPDATE oc_customer SET %1")
             .arg(V3() ? QStringLiteral("status = 1") : QStringLiteral("approved = 1")));
    // The umlaut and the quote matter: program and server must hash the same UTF-8 bytes, and the
    // quote must get through the SQL unharmed.
    const QString password = QStringLiteral("S3cret-p\u00e4ss'");
    model->StartEditing(5, false);
    model->SetFieldValue(QStringLiteral("password"), password);
    model->Post();

    const QString stored =
        Text(QStringLiteral("SELECT password FROM oc_customer WHERE customer_id = 5"));
    const QString salt = Text(QStringLiteral("SELECT salt FROM oc_customer WHERE customer_id = 5"));
    // A SHA1 in hexadecimal has 40 characters, and the salt is stored with 9.
    EXPECT_EQ(stored.size(), 40);
    EXPECT_EQ(salt.size(), 9);
    EXPECT_EQ(stored, CustomerPasswordHash(password, salt));
    // The e-mail is given in another case than stored, and the login must still work. A wrong
    // password must not.
    EXPECT_EQ(Int(ShopLoginCondition(V3(), QStringLiteral("ANN@example.com"), password)), 1);
    EXPECT_EQ(
        Int(ShopLoginCondition(V3(), QStringLiteral("ann@example.com"), QStringLiteral("x"))), 0);
    // Neither the hash nor the salt nor the password reaches a log line.
    EXPECT_EQ(
        MaskLogSecrets(
            QStringLiteral("SET password = '%1', salt = '%2' -- %3").arg(stored, salt, password)),
        QStringLiteral("SET password = '*****', salt = '*****' -- *****"));

    // A second customer gets a salt of their own.
    model->StartEditing(6, false);
    // The same password is used on purpose, so only a new salt can make the two customers' rows
    // differ.
    model->SetFieldValue(QStringLiteral("password"), password);
    model->Post();
    EXPECT_NE(Text(QStringLiteral("SELECT salt FROM oc_customer WHERE customer_id = 6")), salt);

    // A post that leaves the password alone writes neither it nor the salt.
    model->StartEditing(5, false);
    model->SetFieldValue(QStringLiteral("telephone"), QStringLiteral("999"));
    // Looks at the pending statement as well as the stored value, because writing the old hash
    // again would leave the row looking the same.
    const QString sql = model->Applier().GetSQL(model->GetChanges());
    EXPECT_FALSE(sql.contains(QStringLiteral("password"))) << sql.toStdString();
    EXPECT_FALSE(sql.contains(QStringLiteral("salt"))) << sql.toStdString();
    model->Post();
    EXPECT_EQ(
        Text(QStringLiteral("SELECT password FROM oc_customer WHERE customer_id = 5")), stored);
}

// Creates a customer under five approval settings and checks by the login condition whether they
// can log in. Before 3.0 the outcome depends on approval, and on 3.0 only on the status.
TEST_P(CustomerModelTest, ANewCustomerLogsInToTheShopAsItsOwnFormWouldHaveMadeThem)
{
    // Before 3.0 a customer also needs to be approved: the group says
    // whether the shop asks for that (1.5.3 on), else the store's setting.
    const struct {
        const char* name;
        // May hold several statements separated by semicolons, so none of them can contain one
        // itself.
        const char* setup;  // run before, or null
        int status;  // what the user chose (-1: nothing)
        // The expected login on the older schema only; the newer one is worked out from the
        // status.
        bool loginBefore3;
    } cases[] = {
        {"the default group", nullptr, -1, true},
        {"disabled by the user", nullptr, 0, false},
        {"a group that asks for approval", "UPDATE oc_customer_group SET approval = 1", -1, false},
        {"groups without approval, the store asks",
            "ALTER TABLE oc_customer_group DROP COLUMN approval; INSERT INTO oc_setting "
            "(store_id, code, `key`, value, serialized) VALUES (0, 'config', "
            "'config_customer_approval', '1', 0)",
            -1, false},
        {"groups without approval, the store does not ask",
            "UPDATE oc_setting SET value = '0' WHERE `key` = 'config_customer_approval'", -1, true},
    };
    const QString password = QStringLiteral("Lamp-light 7");
    int n = 0;
    // The cases share one shop and their setups add up, so their order matters. The last one
    // relies on the case before it, which dropped the approval column and inserted the setting
    // that is now changed to 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setup)
            for (const QString& statement : QString::fromUtf8(c.setup).split(u';'))
                Exec(statement);
        // The settings and the table layout may just have changed, so the shop is read again and a
        // new model is created on it.
        shop->Reinitialize();
        model.reset(TSharedModelEditDataBase::CreateModel<TModelEditDataCustomer>(&shop->ci));
        // Each case has an e-mail of its own, since the login condition finds customers by e-mail
        // and would otherwise count those of earlier cases.
        const QString email = QStringLiteral("new%1@example.com").arg(++n);
        model->Insert(-1);
        const int id = model->Id().toInt();
        model->SetFieldValue(QStringLiteral("firstname"), QStringLiteral("Nia"));
        model->SetFieldValue(QStringLiteral("lastname"), QStringLiteral("Cole"));
        model->SetFieldValue(QStringLiteral("email"), email);
        model->SetFieldValue(QStringLiteral("telephone"), QStringLiteral("555"));
        model->SetFieldValue(QStringLiteral("password"), password);
        // With -1 the status is left as the model set it for a new customer, which is what these
        // cases are about.
        if (c.status >= 0)
            model->SetFieldValue(QStringLiteral("status"), c.status);
        model->Post();
        // The row must exist, so that a count of 0 below means a refused login and not a customer
        // who was never stored.
        ASSERT_EQ(
            Int(QStringLiteral("SELECT COUNT(*) FROM oc_customer WHERE customer_id = %1").arg(id)),
            1);
        // On 3.0 only the second case, with status 0, fails to log in. Before 3.0 the third and
        // fourth fail as well, because approval is asked for.
        const bool login = V3() ? c.status != 0 : c.loginBefore3;
        EXPECT_EQ(Int(ShopLoginCondition(V3(), email, password)), login ? 1 : 0);
    }
}

// Needs no shop, so it runs once and not per schema.
TEST(CustomerEmailTest, WellFormedAddresses)
{
    const struct {
        const char* email;
        bool accepted;
    } cases[] = {
        {"@example.com", false},  // "@" first
        {"ann lee@example.com", false},  // a blank
        {"a@.com", false},  // the first "." is the third character
        {"a@b.com", true},  // the first "." is the fourth character
        {"a.smith@example.com", true},  // a "." before the "@"
        {"ann@localhost", false},  // no "." after the "@"
        {"ann.lee@", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWellFormedEmail(QString::fromLatin1(c.email)), c.accepted) << c.email;
}

// The count depends on who is being edited: that customer is left out, so keeping one's own e-mail
// gives 0.
TEST_P(CustomerModelTest, AnEmailCountsWhenAnotherCustomerHasIt)
{
    AddTwoCustomers();
    model->StartEditing(5, false);
    EXPECT_EQ(model->OtherCustomersWithEmail(QStringLiteral("bob@example.com")), 1);
    // The shop compares e-mails without regard to case.
    EXPECT_EQ(model->OtherCustomersWithEmail(QStringLiteral("BOB@example.com")), 1);
    // The customer's own e-mail is not another's.
    EXPECT_EQ(model->OtherCustomersWithEmail(QStringLiteral("ann@example.com")), 0);
    // An e-mail nobody has gives 0, and so does a text with quotes, which would match every
    // customer if it were read as SQL.
    EXPECT_EQ(model->OtherCustomersWithEmail(QStringLiteral("new@example.com")), 0);
    // Quotes in the text stay text.
    EXPECT_EQ(model->OtherCustomersWithEmail(QStringLiteral("x' OR '1'='1")), 0);
}

TEST_P(CustomerModelTest, EditingTwoCustomersChangesBoth)
{
    AddTwoCustomers();
    // With a list of ids set, StartEditing without an id edits all of them, and a field that is
    // set is written to each.
    model->SetIdList({5, 6});
    model->StartEditing();
    model->SetFieldValue(QStringLiteral("telephone"), QStringLiteral("555"));
    model->Post();
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_customer WHERE telephone = '555'")), 2);
    // A field that was not touched keeps each customer's own value, so the two first names stay
    // different.
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(firstname ORDER BY customer_id) FROM "
                                  "oc_customer")),
        QStringLiteral("Ann,Bob"));
}

// The three kinds of child rows are inserted without a date or a customer id; both must be there
// after the post.
TEST_P(CustomerModelTest, HistoryTransactionsAndRewardsGetTheirDate)
{
    AddTwoCustomers();
    model->StartEditing(5, false);
    // The child models share a base class, so one loop can fill them and a second one check them.
    // Each row names the one field it sets and the table to look in.
    const struct {
        TOCModelEditDataMultiRecordBase* child;
        const char* field;
        QVariant value;
        const char* table;
    } rows[] = {
        {model->History(), "comment", QStringLiteral("Called"), "oc_customer_history"},
        {model->Transaction(), "amount", 12.5, "oc_customer_transaction"},
        {model->Reward(), "points", 40, "oc_customer_reward"},
    };
    for (const auto& r : rows) {
        r.child->InsertRecord();
        r.child->SetFieldValue(QString::fromLatin1(r.field), r.value);
    }
    // Posting the customer also writes the new rows of its child models.
    model->Post();
    for (const auto& r : rows) {
        SCOPED_TRACE(r.table);
        // Each table must have one row for customer 5, dated today by the server's own clock.
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE customer_id = 5 AND "
                                     "DATE(date_added) = CURDATE()")
                          .arg(QString::fromLatin1(r.table))),
            1);
    }
}

// Gives customer 5 a row in every dependent table and deletes that customer. Bob's rows in some of
// them show that the deletes are limited to the chosen id.
TEST_P(CustomerModelTest, DeletingCustomersDeletesEveryRowOfTheirs)
{
    AddTwoCustomers();
    Exec("INSERT INTO oc_customer_activity (customer_id, `key`, data, ip, date_added) VALUES "
         "(5, 'login', '', '1.2.3.4', NOW()), (6, 'login', '', '1.2.3.4', NOW())");
    Exec("INSERT INTO oc_customer_online (ip, customer_id, url, referer, date_added) VALUES "
         "('1.2.3.4', 5, '', '', NOW())");
    Exec("INSERT INTO oc_customer_wishlist (customer_id, product_id, date_added) VALUES "
         "(5, 42, NOW())");
    Exec("INSERT INTO oc_customer_ip (customer_id, ip, date_added) VALUES (5, '1.2.3.4', NOW()), "
         "(6, '5.6.7.8', NOW())");
    Exec("INSERT INTO oc_customer_history (customer_id, comment, date_added) VALUES "
         "(5, 'x', NOW())");
    Exec("INSERT INTO oc_customer_transaction (customer_id, order_id, description, amount, "
         "date_added) VALUES (5, 0, 'x', 1, NOW())");
    Exec("INSERT INTO oc_customer_reward (customer_id, order_id, description, points, "
         "date_added) VALUES (5, 0, 'x', 1, NOW())");
    // Delete works on the ids in this list and needs no editing started first.
    model->SetIdList({5});
    ASSERT_TRUE(model->Delete()) << model->LastError().toStdString();
    // The address comes from AddTwoCustomers and the others from the inserts above, so each of
    // these tables held a row of customer 5 before the delete.
    for (const char* table : {"oc_customer", "oc_address", "oc_customer_activity",
             "oc_customer_online", "oc_customer_wishlist", "oc_customer_ip", "oc_customer_history",
             "oc_customer_transaction", "oc_customer_reward"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE customer_id = 5")
                          .arg(QString::fromLatin1(table))),
            0);
    }
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_customer WHERE customer_id = 6")), 1);
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_address WHERE customer_id = 6")), 1);
    // Counted without a condition: of the two activity rows only Bob's is left.
    EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM oc_customer_activity")), 1);
}

// --- Customer groups -----------------------------------------------------------------------

class CustomerGroupModelTest : public CustomerModelTest {
protected:
    void SetUp() override
    {
        // The base sets up the shop and clears the tables, so it has to run before the second
        // language is added.
        CustomerModelTest::SetUp();
        Exec("INSERT INTO oc_language (language_id, name, code, locale, image, directory, "
             "sort_order, status) VALUES (2, 'Deutsch', 'de-de', 'de', 'de.png', 'german', 2, 1)");
        // The new language must be known before the group model is created, since the tests expect
        // a description model for language 2.
        shop->Reinitialize();
        groups.reset(TSharedModelEditDataBase::CreateModel<TModelEditDataCustomerGroup>(&shop->ci));
    }
    // A member of the derived class, so it is destroyed before the shop in the base.
    std::unique_ptr<TModelEditDataCustomerGroup> groups;
};

// A group keeps its numbers in one table and its name per language in another. One Post has to
// write them all.
TEST_P(CustomerGroupModelTest, ANewGroupGetsADescriptionPerLanguage)
{
    groups->Insert(-1);
    const int id = groups->Id().toInt();
    groups->SetFieldValue(QStringLiteral("approval"), 1);
    groups->SetFieldValue(QStringLiteral("sort_order"), 4);
    // Description models are found by language id. Null would mean that the language has none.
    ASSERT_NE(groups->LanguageModel(1), nullptr);
    ASSERT_NE(groups->LanguageModel(2), nullptr);
    groups->LanguageModel(1)->SetFieldValue(QStringLiteral("name"), QStringLiteral("Wholesale"));
    groups->LanguageModel(2)->SetFieldValue(
        QStringLiteral("name"), QStringLiteral("Gro\u00dfhandel"));
    const QString sql = groups->Applier().GetSQL(groups->GetChanges());
    // Each of the two languages gets one statement that inserts its description or updates the one
    // already there.
    EXPECT_EQ(sql.count(QStringLiteral("ON DUPLICATE KEY UPDATE")), 2) << sql.toStdString();
    groups->Post();
    // Joined in the order of the language ids, so exchanged names would be noticed as well as
    // missing ones.
    EXPECT_EQ(Text(QStringLiteral("SELECT GROUP_CONCAT(name ORDER BY language_id) FROM "
                                  "oc_customer_group_description WHERE customer_group_id = %1")
                       .arg(id)),
        QStringLiteral("Wholesale,Gro\u00dfhandel"));
    EXPECT_EQ(Text(QStringLiteral("SELECT CONCAT(approval, '/', sort_order) FROM "
                                  "oc_customer_group WHERE customer_group_id = %1")
                       .arg(id)),
        QStringLiteral("1/4"));
    // The caption is the name in the current language.
    groups->StartEditing(id, true);
    EXPECT_EQ(groups->GetRecordCaption(), QStringLiteral("Wholesale"));
}

// Deletes group 7 and keeps group 8, both of which have rows in all three tables.
TEST_P(CustomerGroupModelTest, DeletingGroupsDeletesTheirDescriptionsAndCustomFields)
{
    Exec("INSERT INTO oc_customer_group (customer_group_id, approval, sort_order) VALUES "
         "(7, 0, 2), (8, 0, 3)");
    Exec("INSERT INTO oc_customer_group_description (customer_group_id, language_id, name, "
         "description) VALUES (7, 1, 'A', ''), (7, 2, 'A2', ''), (8, 1, 'B', '')");
    // The same custom field belongs to groups 1, 7 and 8, so a delete by field instead of by group
    // would also remove the row of group 8.
    Exec("INSERT INTO oc_custom_field_customer_group (custom_field_id, customer_group_id, "
         "required) VALUES (1, 7, 0), (1, 8, 0), (1, 1, 0)");
    groups->SetIdList({7});
    ASSERT_TRUE(groups->Delete()) << groups->LastError().toStdString();
    for (const char* table :
        {"oc_customer_group", "oc_customer_group_description", "oc_custom_field_customer_group"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(Int(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE customer_group_id = 7")
                          .arg(QString::fromLatin1(table))),
            0);
        // Group 8 must still have a row in each table, which a delete without its condition would
        // not leave.
        EXPECT_GT(Int(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE customer_group_id = 8")
                          .arg(QString::fromLatin1(table))),
            0);
    }
}

// Shared by both suites below, so they always cover the same two schemas.
const auto kBothSchemas = ::testing::Values(OpenCart::V2302, OpenCart::V3038);
std::string SchemaName(const ::testing::TestParamInfo<OpenCart>& AInfo)
{
    return AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038";
}
// GoogleTest instantiates by suite name. The group suite derives from the customer suite but needs
// its own line, and it runs only its own tests, not the inherited fixture's.
INSTANTIATE_TEST_SUITE_P(BothSchemas, CustomerModelTest, kBothSchemas, SchemaName);
INSTANTIATE_TEST_SUITE_P(BothSchemas, CustomerGroupModelTest, kBothSchemas, SchemaName);

}  // namespace
}  // namespace tb
