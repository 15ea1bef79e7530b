// The texts the edit models write, against what the shop's own PHP stores
// for the same typed text, on both fixtures with one, two and three store
// languages (each added as the shop's admin adds one): a category, an
// information page and a product (names, meta texts, tags, descriptions,
// the value of a text option, an attribute text), each column escaped
// exactly once whatever the number of languages, and read back as typed.
#include "support/ModelTestSupport.h"
#include "support/ShopLanguages.h"
#include "support/ShopPhp.h"

#include "catalog/InformationPages.h"
#include "db/ConnectionSetup.h"
#include "model/ShopText.h"
#include "platform/dataset/DataSet.h"
#include "shopmodel/ModelEditDataCategory.h"
#include "shopmodel/ModelEditDataProduct.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// Every character the shop's escaping touches, a single quote it leaves,
// character references typed as text, and the language and round, so that
// each written value is told apart.
QString ShopTextTyped(const QString& AColumn, int ALanguage, int ARound)
{
    const QString tail = QStringLiteral(" %1/%2").arg(ALanguage).arg(ARound);
    if (AColumn == u"description")
        return QStringLiteral("<p>Warm light &amp; <strong>dimmable</strong>, cable &lt;USB-C&gt; "
                              "included. \"Quoted\" it's &#169;")
            + tail + QStringLiteral("</p>");
    if (AColumn == u"value")
        return QStringLiteral("Your name & date \"x\" <y> it's &#169;") + tail;
    if (AColumn.startsWith(u"text"))
        return QStringLiteral("4 cores & \"turbo\" <b> it's &amp;") + tail;
    // Short enough for the narrowest column (a title of 64 characters) once escaped.
    return QStringLiteral("A & \"B\" <i> it's &amp; &#169;") + tail;
}

class ShopTextFormTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        FixSQLModeIfNeed(shop->connection, true);
        shop->Reinitialize();
    }

    QString Stored(const QString& ASql) { return shop->db.scalar(ASql).toString(); }

    // One column written: what the row holds, what was typed, and what a
    // fresh model reads back.
    struct TWritten {
        QString what;
        QString stored;
        QString typed;
        QString readBack;
    };

    // Writes the description columns of every language of entity AId through
    // a model of class TModel (ALang gives its model of a language), then
    // reads the rows back and what a fresh model shows.
    template <class TModel>
    void WriteDescriptions(int ALanguages, int AId, const QString& ATable, const QString& AKey,
        const QStringList& AColumns,
        const std::function<TSharedModelEditDataBase*(TModel&, int)>& ALang,
        QList<TWritten>& AWritten)
    {
        std::unique_ptr<TModel> model(TSharedModelEditDataBase::CreateModel<TModel>(&shop->ci));
        model->StartEditing(AId, true);
        for (int language = 1; language <= ALanguages; ++language) {
            TSharedModelEditDataBase* lang = ALang(*model, language);
            ASSERT_NE(lang, nullptr) << ATable.toStdString() << language;
            for (const QString& column : AColumns) {
                ASSERT_NE(lang->GetField(column), nullptr) << column.toStdString();
                lang->SetFieldValue(column, ShopTextTyped(column, language, ALanguages));
            }
        }
        model->Post();
        std::unique_ptr<TModel> fresh(TSharedModelEditDataBase::CreateModel<TModel>(&shop->ci));
        fresh->StartEditing(AId, true);
        for (int language = 1; language <= ALanguages; ++language)
            for (const QString& column : AColumns)
                AWritten.append(
                    {QStringLiteral("%1.%2 of language %3").arg(ATable, column).arg(language),
                        Stored(QStringLiteral(
                            "SELECT %1 FROM oc_%2 WHERE %3 = %4 AND language_id = %5")
                                   .arg(column, ATable, AKey)
                                   .arg(AId)
                                   .arg(language)),
                        ShopTextTyped(column, language, ALanguages),
                        ALang(*fresh, language)->GetFieldValue(column).toString()});
    }

    std::unique_ptr<Shop> shop;
};

TEST_P(ShopTextFormTest, EachTextIsStoredAsTheShopStoresItOnceForOneTwoAndThreeLanguages)
{
    const QStringList meta{QStringLiteral("meta_title"), QStringLiteral("meta_description"),
        QStringLiteral("meta_keyword")};
    const auto productLang = [](TModelEditDataProduct& AModel,
                                 int ALanguage) -> TSharedModelEditDataBase* {
        TModelEditDataProductLang* lang = nullptr;
        AModel.GetLanguageModel(ALanguage, lang);
        return lang;
    };
    for (int languages = 1; languages <= 3; ++languages) {
        SCOPED_TRACE(QStringLiteral("%1 languages").arg(languages).toStdString());
        if (languages > 1) {
            test::AddShopLanguage(shop->db, languages, QStringLiteral("l%1").arg(languages),
                QStringLiteral("Language %1").arg(languages));
            shop->Reinitialize();
        }
        QList<TWritten> written;
        WriteDescriptions<TModelEditDataCategory>(
            languages, 20, QStringLiteral("category_description"), QStringLiteral("category_id"),
            QStringList{QStringLiteral("name"), QStringLiteral("description")} + meta,
            [](TModelEditDataCategory& AModel, int ALanguage) -> TSharedModelEditDataBase* {
                return AModel.Lang(ALanguage);
            },
            written);
        WriteDescriptions<TModelEditDataCMS>(
            languages, 4, QStringLiteral("information_description"),
            QStringLiteral("information_id"),
            QStringList{QStringLiteral("title"), QStringLiteral("description")} + meta,
            [](TModelEditDataCMS& AModel, int ALanguage) -> TSharedModelEditDataBase* {
                return AModel.Lang(ALanguage);
            },
            written);
        WriteDescriptions<TModelEditDataProduct>(languages, 42,
            QStringLiteral("product_description"), QStringLiteral("product_id"),
            QStringList{
                QStringLiteral("name"), QStringLiteral("description"), QStringLiteral("tag")}
                + meta,
            productLang, written);

        // The text option's value (product option 208) and the attribute
        // text of every language, posted together.
        std::unique_ptr<TModelEditDataProduct> product(
            TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(&shop->ci));
        product->StartEditing(42, true);
        TModelEditDataProductOption& options = *product->Options();
        ASSERT_TRUE(options.DataSet().Data().locate(QStringLiteral("product_option_id"), 208, {}));
        options.SetFieldValue(
            QStringLiteral("value"), ShopTextTyped(QStringLiteral("value"), 0, languages));
        TModelEditDataProductAttribute& attributes = *product->Attribute();
        ASSERT_TRUE(attributes.DataSet().Data().locate(QStringLiteral("attribute_id"), 3, {}));
        for (int language = 1; language <= languages; ++language) {
            const QString field = QStringLiteral("text__langfield_id_%1").arg(language);
            attributes.SetFieldValue(field, ShopTextTyped(field, language, languages));
        }
        product->Post();
        product.reset(TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(&shop->ci));
        product->StartEditing(42, true);
        ASSERT_TRUE(product->Options()->DataSet().Data().locate(
            QStringLiteral("product_option_id"), 208, {}));
        written.append({QStringLiteral("product_option.value"),
            Stored(QStringLiteral(
                "SELECT value FROM oc_product_option WHERE product_option_id = 208")),
            ShopTextTyped(QStringLiteral("value"), 0, languages),
            product->Options()->GetFieldValue(QStringLiteral("value")).toString()});
        ASSERT_TRUE(
            product->Attribute()->DataSet().Data().locate(QStringLiteral("attribute_id"), 3, {}));
        for (int language = 1; language <= languages; ++language) {
            const QString field = QStringLiteral("text__langfield_id_%1").arg(language);
            written.append({QStringLiteral("product_attribute.text of language %1").arg(language),
                Stored(QStringLiteral("SELECT text FROM oc_product_attribute WHERE product_id = 42 "
                                      "AND attribute_id = 3 AND language_id = %1")
                           .arg(language)),
                ShopTextTyped(field, language, languages),
                product->Attribute()->GetFieldValue(field).toString()});
        }

        QStringList typed;
        for (const TWritten& w : written)
            typed << w.typed;
        const QStringList expected = test::ShopPostedForm(typed);
        for (qsizetype i = 0; i < written.size(); ++i) {
            SCOPED_TRACE(written.at(i).what.toStdString());
            EXPECT_EQ(written.at(i).stored, expected.at(i));
            EXPECT_EQ(written.at(i).readBack, written.at(i).typed);
        }
    }
}

// A description as earlier versions stored it (raw HTML) reads as it stands
// and is stored in the shop's form when it is next saved; one in the shop's
// form reads decoded. The same for a category and a product description.
TEST_P(ShopTextFormTest, ARawDescriptionReadsAsItStandsAndIsSavedInTheShopsForm)
{
    const struct {
        const char* stored;
        const char* read;
    } cases[] = {
        {"<p>Warm &amp; <b>raw</b></p>", "<p>Warm &amp; <b>raw</b></p>"},
        {"cable \"USB-C\" &amp; more", "cable \"USB-C\" &amp; more"},
        {"&lt;p&gt;Warm &amp;amp; cosy&lt;/p&gt;", "<p>Warm &amp; cosy</p>"},
    };
    const struct {
        const char* table;
        const char* key;
        int id;
        std::function<TSharedModelEditDataBase*()> open;
    } entities[] = {
        {"product_description", "product_id", 42,
            [this]() -> TSharedModelEditDataBase* {
                auto* model =
                    TSharedModelEditDataBase::CreateModel<TModelEditDataProduct>(&shop->ci);
                model->StartEditing(42, true);
                return model;
            }},
        {"category_description", "category_id", 20,
            [this]() -> TSharedModelEditDataBase* {
                auto* model =
                    TSharedModelEditDataBase::CreateModel<TModelEditDataCategory>(&shop->ci);
                model->StartEditing(20, true);
                return model;
            }},
    };
    const auto lang = [](TSharedModelEditDataBase& AModel) -> TSharedModelEditDataBase* {
        if (auto* product = dynamic_cast<TModelEditDataProduct*>(&AModel)) {
            TModelEditDataProductLang* l = nullptr;
            product->GetLanguageModel(1, l);
            return l;
        }
        return static_cast<TModelEditDataCategory&>(AModel).Lang(1);
    };
    for (const auto& e : entities) {
        const QString table = QStringLiteral("oc_") + QString::fromUtf8(e.table);
        const QString where = QStringLiteral(" WHERE %1 = %2 AND language_id = 1")
                                  .arg(QString::fromUtf8(e.key))
                                  .arg(e.id);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(e.table) + ": " + c.stored);
            shop->db.exec(QStringLiteral("UPDATE %1 SET description = '%2'")
                              .arg(table, QString::fromUtf8(c.stored))
                + where);
            std::unique_ptr<TSharedModelEditDataBase> model(e.open());
            TSharedModelEditDataBase* description = lang(*model);
            ASSERT_NE(description, nullptr);
            const QString read =
                description->GetFieldValue(QStringLiteral("description")).toString();
            EXPECT_EQ(read, QString::fromUtf8(c.read));
            const QString typed = read + QStringLiteral("<p>& more</p>");
            description->SetFieldValue(QStringLiteral("description"), typed);
            model->Post();
            EXPECT_EQ(Stored(QStringLiteral("SELECT description FROM ") + table + where),
                test::ShopPostedForm({typed}).at(0));
        }
    }
}

// The form of a stored value tells how it reads: the shop's escaped form
// once decoded (also references the shop's own sample texts use), a value
// written raw by earlier versions as it stands.
TEST(ShopTextForm, AStoredValueReadsAsTypedAndARawOneAsItStands)
{
    const struct {
        const char* stored;
        const char* typed;
    } cases[] = {
        {"Lights &amp;amp; Lamps", "Lights &amp; Lamps"},
        {"&lt;p&gt;cable &amp;lt;USB-C&amp;gt; &quot;x&quot; it's&lt;/p&gt;",
            "<p>cable &lt;USB-C&gt; \"x\" it's</p>"},
        {"there&acute;s Qu&eacute;bec &#169; &#xA9; &apos;",
            "there\u00b4s Qu\u00e9bec \u00a9 \u00a9 '"},
        {"no ref: &amp &foo; &#; &#xZZ; & done", "no ref: &amp &foo; &#; &#xZZ; & done"},
        {"<p>Warm &amp; <b>raw</b></p>", "<p>Warm &amp; <b>raw</b></p>"},
        {"4 cores & \"turbo\" &amp;", "4 cores & \"turbo\" &amp;"},
        {"Gr\u00fc&szlig;e &#x1F600; &euro;&#8364;&copy",
            "Gr\u00fc\u00dfe \U0001F600 \u20ac\u20ac&copy"},
        {"&#xD800; &#0; &#1114112; &#123456789;", "&#xD800; &#0; &#1114112; &#123456789;"},
        {"", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(DecodeShopText(QString::fromUtf8(c.stored)), QString::fromUtf8(c.typed));
        // The same on the UTF-8 bytes, appended after what AOut holds.
        QByteArray bytes = "x";
        AppendDecodedShopTextUtf8(c.stored, bytes);
        EXPECT_EQ(bytes, QByteArray("x") + c.typed);
    }
    // Any typed text comes back from its stored form unchanged.
    const QStringList typed{QStringLiteral("a & b < c > d \" e ' f"),
        QStringLiteral("&amp; &lt; &#169; &nbsp;"), QStringLiteral("<p>&amp;lt;</p>")};
    const QStringList stored = test::ShopPostedForm(typed);
    for (qsizetype i = 0; i < typed.size(); ++i) {
        EXPECT_EQ(EscapeShopText(typed.at(i)), stored.at(i));
        EXPECT_EQ(DecodeShopText(stored.at(i)), typed.at(i));
    }
}

INSTANTIATE_TEST_SUITE_P(BothFixtures, ShopTextFormTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                              : std::string("OpenCart3038");
    });

}  // namespace

}  // namespace tb
