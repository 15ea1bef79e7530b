// The customer's name, e-mail, telephone and fax, the product's codes and
// location, and the SEO keywords of products, categories, manufacturers and
// information pages, on both fixtures: each written through its edit model
// with a text holding & < > " and ' is stored as the shop's own PHP stores
// it, reads back as typed in a fresh editor model and in the list's read
// model, and the list's filter row and search find it by the typed text.
// Values written raw by earlier versions read as they stand and are found
// as typed; the e-mail and keyword checks compare the stored forms.
#include "support/ModelTestSupport.h"
#include "support/ShopPhp.h"

#include "db/ConnectionSetup.h"
#include "model/FilterByTextOnField.h"
#include "model/ShopText.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/DataSet.h"
#include "shopmodel/ModelEditDataCategory.h"
#include "shopmodel/ModelEditDataCustomer.h"
#include "shopmodel/ModelEditDataManufacturer.h"
#include "shopmodel/ModelEditDataProduct.h"
#include "shopmodel/ModelGetDataCategory.h"
#include "shopmodel/ModelGetDataCustomer.h"
#include "shopmodel/ModelGetDataManufacturer.h"
#include "shopmodel/ModelGetDataProduct.h"
#include "shopmodel/ModelInformation.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// The longest of these texts whose stored form fits a column of AWidth
// characters: every one holds the characters the shop's escaping changes.
QString CodeTyped(int AWidth, const QString& ATag)
{
    // The order matters: the first text that fits is returned, so they must run from longest to
    // shortest. What is measured is the escaped length with the tag. With a one-letter tag the
    // four come to 31, 18, 14 and 12 characters, so a column of 17 takes the third text and one of
    // 13 the last.
    for (const QString& text : {QStringLiteral("a'b&\"c\"<d>"), QStringLiteral("1&2<3>'"),
             QStringLiteral("1&2<3'"), QStringLiteral("1&2<")})
        if (EscapeShopText(text + ATag).size() <= AWidth)
            return text + ATag;
    // Nothing fits, which with a one-letter tag means a column under 12 characters. Callers have
    // to check for the empty text, or they would compare empty values and prove nothing about
    // escaping.
    return {};
}

class ShopCodesAndKeywordsTest : public ::testing::TestWithParam<OpenCart> {
protected:
    // The steps are in order: the rows go in with strict mode off, and only then are the
    // connection's SQL mode adjusted and the shop reinitialized, so the models of a test start
    // with customers 905 and 906 in place.
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        // Outside strict mode MySQL fills columns an INSERT leaves out with implicit defaults. The
        // insert below names only some of the customer columns and could otherwise be refused.
        Exec(QStringLiteral("SET SESSION sql_mode = ''"));
        Exec(QStringLiteral(
            "INSERT INTO oc_customer (customer_id, customer_group_id, firstname, lastname, email, "
            "telephone, fax, status, date_added) VALUES (905, 1, 'Ann', 'Lee', "
            "'ann@example.com', '111', '', 1, NOW()), (906, 1, 'Bob', 'Ray', "
            "'bob@example.com', '222', '', 1, NOW())"));
        FixSQLModeIfNeed(shop->connection, true);
        shop->Reinitialize();
    }
    // Decides where keywords live: in a field of the edit model and oc_url_alias when false, in
    // rows of the SEO model and oc_seo_url when true.
    bool V3() const { return GetParam() == OpenCart::V3038; }
    void Exec(const QString& ASQL) { shop->db.exec(ASQL); }
    QString Text(const QString& ASQL) { return shop->db.scalar(ASQL).toString(); }

    // What the list's read model shows for the row AId of column AField, and
    // the ids its filter row (the typed text) and its search find.
    struct TListed {
        QString shown;
        QList<int> filtered;
        QList<int> searched;
    };
    // Runs the same model twice, once with only the filter row and once with only the search, so
    // that neither can hide a failure of the other. The model is left with the search set and two
    // fields added, so pass a new one on each call.
    TListed List(
        TSharedModelGetDataBase& AModel, const QString& AField, int AId, const QString& AFind)
    {
        TListed listed;
        const QString id = AModel.IdFieldName();
        AModel.DataFields().Add(id);
        AModel.DataFields().Add(AField);
        // Walks the whole result of the latest query and keeps the ids in row order, duplicates
        // included. As a side effect it fills in the shown text when it meets AId, so that text
        // comes from the last pass that found the row and stays empty if neither did.
        const auto ids = [&] {
            QList<int> result;
            for (AModel.First(); !AModel.Eof(); AModel.Next()) {
                result.append(AModel.FieldAsString(id).toInt());
                if (result.last() == AId)
                    listed.shown = AModel.FieldAsString(AField);
            }
            return result;
        };
        // Field and text are set before the filter is moved into the model's list, because the
        // local pointer is null afterwards.
        auto filter = std::make_unique<TFilterByTextOnField>();
        filter->SetFieldName(AField);
        filter->SetText(AFind);
        AModel.Filters().push_back(std::move(filter));
        AModel.RefreshQuery();
        listed.filtered = ids();
        // Without this the search below would run on top of the filter row, and its ids would no
        // longer show what the search finds alone.
        AModel.Filters().clear();
        AModel.FilterBySearch().SetSearchText(AFind);
        AModel.FilterBySearch().SetSearchFields({AField});
        AModel.RefreshQuery();
        listed.searched = ids();
        return listed;
    }

    std::unique_ptr<Shop> shop;
};

TEST_P(ShopCodesAndKeywordsTest, CustomerAndProductColumnsAreStoredInTheShopsFormAndShownAsTyped)
{
    struct TColumn {
        QString table;
        QString column;
        int width;
        QString typed;
    };
    // The typed text is left empty here and filled in by the loop below, once the width of each
    // column is known.
    QList<TColumn> columns;
    for (const auto& [column, width] : {std::pair{"firstname", 32}, std::pair{"lastname", 32},
             std::pair{"email", 96}, std::pair{"telephone", 32}, std::pair{"fax", 32}})
        columns.append({QStringLiteral("customer"), QString::fromLatin1(column), width, {}});
    for (const auto& [column, width] : {std::pair{"model", 64}, std::pair{"sku", 64},
             std::pair{"upc", 12}, std::pair{"ean", 14}, std::pair{"jan", 13},
             std::pair{"isbn", 17}, std::pair{"mpn", 64}, std::pair{"location", 128}})
        columns.append({QStringLiteral("product"), QString::fromLatin1(column), width, {}});
    for (TColumn& c : columns) {
        // The first letter of the column is the tag. It keeps upc and jan apart, which both get
        // the shortest text: upc becomes 1&2<u, stored as 1&amp;2&lt;u, exactly its 12 characters.
        c.typed = CodeTyped(c.width, c.column.left(1));
        ASSERT_FALSE(c.typed.isEmpty()) << c.column.toStdString();
    }

    std::unique_ptr<TModelEditDataCustomer> customer(
        TSharedModelEditDataBase::CreateModel<TModelEditDataCustomer>(&shop->ci));
    customer->StartEditing(905, true);
    std::unique_ptr<TModelEditDataProduct> product(
        TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(&shop->ci));
    product->StartEditing(42, true);
    for (const TColumn& c : columns) {
        // The two branches have different types, so one is cast to the common base and the other
        // converts to it. The result refers to the model itself, not to a copy.
        TSharedModelEditDataBase& model =
            c.table == u"customer" ? static_cast<TSharedModelEditDataBase&>(*customer) : *product;
        ASSERT_NE(model.GetField(c.column), nullptr) << c.column.toStdString();
        model.SetFieldValue(c.column, c.typed);
    }
    customer->Post();
    product->Post();

    QStringList typed;
    for (const TColumn& c : columns)
        typed.append(c.typed);
    // All texts go through the shop's PHP in one call. The answers are matched by position, so
    // this list must keep the order of the columns.
    const QStringList expected = test::ShopPostedForm(typed);
    // New models are loaded so that the values compared below come from the saved rows and not
    // from what the posting models still hold in memory.
    customer.reset(TSharedModelEditDataBase::CreateModel<TModelEditDataCustomer>(&shop->ci));
    customer->StartEditing(905, true);
    product.reset(TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(&shop->ci));
    product->StartEditing(42, true);
    for (qsizetype i = 0; i < columns.size(); ++i) {
        const TColumn& c = columns.at(i);
        SCOPED_TRACE((c.table + u'.' + c.column).toStdString());
        const bool isCustomer = c.table == u"customer";
        const int id = isCustomer ? 905 : 42;
        // The two-text arg fills both uses of the table name and leaves the last place for the id,
        // giving for example SELECT sku FROM oc_product WHERE product_id = 42.
        EXPECT_EQ(Text(QStringLiteral("SELECT %1 FROM oc_%2 WHERE %2_id = %3")
                           .arg(c.column, c.table)
                           .arg(id)),
            expected.at(i));
        EXPECT_EQ((isCustomer ? static_cast<TSharedModelEditDataBase&>(*customer) : *product)
                      .GetFieldValue(c.column)
                      .toString(),
            c.typed);
        std::unique_ptr<TSharedModelGetDataBase> list;
        if (isCustomer)
            list = std::make_unique<TModelGetDataCustomer>(&shop->ci);
        else
            list = std::make_unique<TModelGetDataProduct>(&shop->ci);
        const TListed listed = List(*list, c.column, id, c.typed);
        EXPECT_EQ(listed.shown, c.typed);
        // Comparing with a list of one id also proves that no other row matches and that the row
        // is not listed twice.
        EXPECT_EQ(listed.filtered, QList<int>{id});
        EXPECT_EQ(listed.searched, QList<int>{id});
    }
}

// Values earlier versions wrote as typed: one that cannot be the shop's form
// reads as it stands, one with a bare "&" too; both are found as typed, and
// a fresh write of them stores the shop's form.
TEST_P(ShopCodesAndKeywordsTest, ValuesWrittenRawBeforeReadAsTheyStandAndAreFoundAsTyped)
{
    // The find texts are parts of the stored ones, chosen to cross a character that escaping would
    // change: l> is in the raw <Model> but would be l&gt; in the escaped form. That model value
    // also holds a proper &amp;, which must stay undecoded because the bare < and > show the value
    // is raw.
    const struct {
        const char* table;
        const char* column;
        int id;
        const char* stored;
        const char* find;
    } cases[] = {
        {"customer", "lastname", 905, "Lee \"Jr\" & Sons", "\"Jr\""},
        {"customer", "email", 906, "bob&ray@example.com", "bob&ray"},
        {"product", "sku", 42, "SKU&42", "U&4"},
        {"product", "model", 42, "<Model> &amp; 42", "l>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.table) + '.' + c.column);
        const QString table = QString::fromLatin1(c.table);
        const QString column = QString::fromLatin1(c.column);
        const QString stored = QString::fromUtf8(c.stored);
        const QString where = QStringLiteral(" WHERE %1_id = %2").arg(table).arg(c.id);
        // Written by SQL and not through a model, since a model's post would escape the value and
        // there would be no raw one to read.
        shop->db.exec(QStringLiteral("UPDATE oc_%1 SET %2 = %3")
                          .arg(table, column, shop->connection.quoteString(stored))
            + where);
        std::unique_ptr<TSharedModelEditDataBase> model;
        if (table == u"customer")
            model.reset(TSharedModelEditDataBase::CreateModel<TModelEditDataCustomer>(&shop->ci));
        else
            model.reset(TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(&shop->ci));
        model->StartEditing(c.id, true);
        EXPECT_EQ(model->GetFieldValue(column).toString(), stored);
        std::unique_ptr<TSharedModelGetDataBase> list;
        if (table == u"customer")
            list = std::make_unique<TModelGetDataCustomer>(&shop->ci);
        else
            list = std::make_unique<TModelGetDataProduct>(&shop->ci);
        const TListed listed = List(*list, column, c.id, QString::fromUtf8(c.find));
        EXPECT_EQ(listed.shown, stored);
        EXPECT_EQ(listed.filtered, QList<int>{c.id});
        EXPECT_EQ(listed.searched, QList<int>{c.id});
        // Saved again as it reads, it is stored in the shop's form.
        model->SetFieldValue(column, stored + QStringLiteral("!"));
        // Comes after the listing, which needs the raw value still in the row. The added
        // exclamation mark gives the post a changed value to write; <Model> &amp; 42! has to end
        // up as &lt;Model&gt; &amp;amp; 42!.
        model->Post();
        EXPECT_EQ(Text(QStringLiteral("SELECT %1 FROM oc_%2").arg(column, table) + where),
            test::ShopPostedForm({stored + QStringLiteral("!")}).at(0));
    }
}

TEST_P(ShopCodesAndKeywordsTest, TheEmailCheckComparesTheStoredForms)
{
    std::unique_ptr<TModelEditDataCustomer> ann(
        TSharedModelEditDataBase::CreateModel<TModelEditDataCustomer>(&shop->ci));
    ann->StartEditing(905, true);
    ann->SetFieldValue(QStringLiteral("email"), QStringLiteral("ann&co@example.com"));
    ann->Post();
    // Bob's, written raw by an earlier version.
    Exec(QStringLiteral(
        "UPDATE oc_customer SET email = 'bob&co@example.com' WHERE customer_id = 906"));
    std::unique_ptr<TModelEditDataCustomer> other(
        TSharedModelEditDataBase::CreateModel<TModelEditDataCustomer>(&shop->ci));
    // A new customer has no saved address of its own, so matches with Ann and Bob both count.
    other->Insert(-1);
    const struct {
        const char* typed;
        int others;
    } cases[] = {
        {"ann&co@example.com", 1},
        {"ANN&CO@example.com", 1},
        {"ann&amp;co@example.com", 0},  // typed so, it is stored as ann&amp;amp;co
        {"bob&co@example.com", 1},
        {"ann@example.com", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(other->OtherCustomersWithEmail(QString::fromUtf8(c.typed)), c.others) << c.typed;
    // Ann's own address is no clash for Ann.
    EXPECT_EQ(ann->OtherCustomersWithEmail(QStringLiteral("ann&co@example.com")), 0);
}

TEST_P(ShopCodesAndKeywordsTest, KeywordsAreStoredInTheShopsFormShownAsTypedAndCheckedStored)
{
    // Lets one loop run over four kinds of entity. The edit function returns a bare pointer that
    // the caller must take over, as the unique_ptr at each call does; the list function hands over
    // ownership by itself.
    struct TEntity {
        const char* name;
        const char* idField;
        int id;
        std::function<TModelEditDataWithUrlAlias*()> edit;
        std::function<std::unique_ptr<TSharedModelGetDataBase>()> list;
    };
    const TEntity entities[] = {
        {"product", "product_id", 42,
            [this] {
                return TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(&shop->ci);
            },
            [this] { return std::make_unique<TModelGetDataProduct>(&shop->ci); }},
        {"category", "category_id", 20,
            [this] {
                return TSharedModelEditDataBase::CreateModel<TModelEditDataCategory>(&shop->ci);
            },
            [this] { return std::make_unique<TModelGetDataCategory>(&shop->ci); }},
        {"manufacturer", "manufacturer_id", 5,
            [this] {
                return TSharedModelEditDataBase::CreateModel<TModelEditDataManufacturer>(&shop->ci);
            },
            [this] { return std::make_unique<TModelGetDataManufacturer>(&shop->ci); }},
        {"information", "information_id", 4,
            [this] { return TSharedModelEditDataBase::CreateModel<TModelEditDataCMS>(&shop->ci); },
            [this] { return std::make_unique<TModelGetDataCMS>(&shop->ci); }},
    };
    // Sets the keyword in the model only; the caller still has to post the model. A failed ASSERT
    // leaves just this lambda, not the test, and it compiles here only because the lambda returns
    // nothing.
    const auto setKeyword = [this](TModelEditDataWithUrlAlias& AModel, const QString& AKeyword) {
        if (!V3()) {
            AModel.SetFieldValue(QStringLiteral("keyword"), AKeyword);
            return;
        }
        TModelEditDataEntitySEO* seo = AModel.ModelSEO();
        ASSERT_NE(seo, nullptr);
        TDataSet& rows = seo->DataSet().Data();
        ASSERT_TRUE(rows.locate(QStringLiteral("store_id"), 0, {}));
        rows.edit();
        rows.fieldByName(QStringLiteral("keyword")).setValue(AKeyword);
        rows.post();
    };
    // Returns text, so it cannot use ASSERT. A missing row for store 0 gives an empty keyword
    // instead, which then fails the comparison with the typed one.
    const auto keywordOf = [this](TModelEditDataWithUrlAlias& AModel) -> QString {
        if (!V3())
            return AModel.GetFieldValue(QStringLiteral("keyword")).toString();
        TDataSet& rows = AModel.ModelSEO()->DataSet().Data();
        return rows.locate(QStringLiteral("store_id"), 0, {})
            ? rows.fieldByName(QStringLiteral("keyword")).asString()
            : QString();
    };
    const QString table = V3() ? QStringLiteral("oc_seo_url") : QStringLiteral("oc_url_alias");
    // Begins with AND, so it can only follow a WHERE that is already there. The store and language
    // conditions apply to oc_seo_url alone.
    const QString where =
        V3() ? QStringLiteral(" AND store_id = 0 AND language_id = 1") : QString();
    for (const TEntity& e : entities) {
        SCOPED_TRACE(e.name);
        // The entity's name at the end keeps the four keywords different, so no post clashes with
        // an earlier one. They stay in the table, and the checks after the loop rely on those of
        // the product and the category.
        const QString typed = QStringLiteral("a'b&\"c\"<d>-") + QString::fromLatin1(e.name);
        const QString query = QStringLiteral("%1=%2").arg(QString::fromLatin1(e.idField)).arg(e.id);
        {
            // The writing model is gone at the end of this block, before the fresh one is opened.
            std::unique_ptr<TModelEditDataWithUrlAlias> model(e.edit());
            model->StartEditing(e.id, true);
            setKeyword(*model, typed);
            model->Post();
        }
        EXPECT_EQ(Text(QStringLiteral("SELECT keyword FROM %1 WHERE query = '%2'").arg(table, query)
                      + where),
            test::ShopPostedForm({typed}).at(0));
        std::unique_ptr<TModelEditDataWithUrlAlias> fresh(e.edit());
        fresh->StartEditing(e.id, true);
        EXPECT_EQ(keywordOf(*fresh), typed);
        std::unique_ptr<TSharedModelGetDataBase> list = e.list();
        const TListed listed = List(*list, QStringLiteral("keyword"), e.id, typed);
        EXPECT_EQ(listed.shown, typed);
        EXPECT_EQ(listed.filtered, QList<int>{e.id});
        EXPECT_EQ(listed.searched, QList<int>{e.id});
    }

    // Another entity may not take a keyword whose stored form is taken, and
    // may take one that only reads alike.
    Exec(QStringLiteral("UPDATE %1 SET keyword = 'raw&old' WHERE query = 'manufacturer_id=5'")
             .arg(table)
        + where);
    // Category 28, not the category 20 edited above, so the keywords written in the loop all
    // belong to other entities.
    std::unique_ptr<TModelEditDataWithUrlAlias> category(entities[1].edit());
    category->StartEditing(28, true);
    category->UrlAliasManager().RefreshUrlAlias();
    // Letter case makes no difference, and a longer keyword that merely begins with a taken one is
    // free. Unlike the e-mail check, a raw stored value is no clash here: raw&old would be saved
    // as raw&amp;old, which is a different keyword in the table.
    const struct {
        const char* typed;
        bool free;
    } checks[] = {
        {"a'b&\"c\"<d>-product", false},
        {"A'B&\"C\"<D>-PRODUCT", false},
        {"a'b&amp;\"c\"<d>-product", true},
        {"raw&old", true},  // stored as raw&amp;old
        {"a'b&\"c\"<d>-category-2", true},
    };
    for (const auto& c : checks) {
        QString message;
        EXPECT_EQ(category->CheckUrlAlias(QString::fromUtf8(c.typed), message, {}), c.free)
            << c.typed << ": " << message.toStdString();
    }
    // A keyword taken meanwhile by another window is refused by the post's
    // guard, which compares the stored form too.
    Exec(QStringLiteral("UPDATE %1 SET keyword = 'free&amp;now' WHERE query = 'product_id=42'")
             .arg(table)
        + where);
    // Typed with a bare &, it would be stored as free&amp;now, the very text just given to product
    // 42. The product's keyword changed after this model's aliases were refreshed.
    setKeyword(*category, QStringLiteral("free&now"));
    EXPECT_ANY_THROW(category->Post());
    // An exception alone would not show that nothing was saved, so the table is asked whether
    // category 28 got the refused keyword.
    EXPECT_EQ(
        Text(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE query = 'category_id=28'").arg(table)
            + where + QStringLiteral(" AND keyword = 'free&amp;now'")),
        QStringLiteral("0"));
}

// Every test above runs once for each shop version. The function below names the runs, and those
// names must be unique and hold only letters, digits and underscores. It knows two versions, so a
// third value needs its own name there.
INSTANTIATE_TEST_SUITE_P(BothFixtures, ShopCodesAndKeywordsTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace

}  // namespace tb
