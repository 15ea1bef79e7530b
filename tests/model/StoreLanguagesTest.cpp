// The store-language list of a shop: language-bound column names, captions,
// the current language and its fallback when the setting names a language
// the shop no longer has.

#include "ProductTestModel.h"
#include "support/ModelTestSupport.h"

#include "model/OCStoreLanguages.h"

#include <gtest/gtest.h>

namespace tb {

using tb::modeltest::Shop;
using tb::test::OpenCart;

namespace {

// Exercises a shop's store-language list on a test database, from splitting field names to
// choosing the current language. Languages are added and deleted by SQL, and Reinitialize follows
// before the list is asked about them. The current language is kept in the profile under this key,
// not in the language table, so the last test writes the setting, asks the list and, after a
// fallback, reads the setting again.
const QString kCurrentLanguage = QStringLiteral("CurrentLanguage");

void AddGerman(Shop& shop)
{
    // Id 4 leaves a gap after the shop's language 1, so an id cannot pass for a row position or a
    // count.
    shop.db.exec(QStringLiteral(
        "INSERT INTO oc_language (language_id, name, code, locale, image, directory, sort_order, "
        "status) VALUES (4, 'Deutsch', 'de-de', 'de', 'catalog/flags/de.png', 'german', 2, 1)"));
}

}  // namespace

TEST(StoreLanguages, NamesAreSplitAndJoinedByTheLanguageSeparator)
{
    Shop shop(OpenCart::V3038);
    IStoreLanguages& sl = *shop.ci.sl();
    struct Case {
        QString name;
        bool result;
        QString base;
        QVariant language;
    };
    // Success needs a name, one separator and a number. Without a name the call returns false yet
    // still hands out language 2; with "x" for the number it returns false, cuts the name to its
    // base and reports -1; with two separators the name stays whole and the language is null.
    const Case cases[] = {
        {QStringLiteral("name"), false, QStringLiteral("name"), QVariant()},
        {QStringLiteral("name__langfield_id_0"), true, QStringLiteral("name"), 0},
        {QStringLiteral("name__langfield_id_12"), true, QStringLiteral("name"), 12},
        {QStringLiteral("__langfield_id_2"), false, QString(), 2},
        {QStringLiteral("name__langfield_id_x"), false, QStringLiteral("name"), -1},
        {QStringLiteral("a__langfield_id_1__langfield_id_2"), false,
            QStringLiteral("a__langfield_id_1__langfield_id_2"), QVariant()},
    };
    for (const Case& c : cases) {
        QString name = c.name;
        // Neither null nor a number, so the comparison below proves that the call writes the
        // language even when the result is a null one.
        QVariant language = QStringLiteral("untouched");
        EXPECT_EQ(sl.ExtractFieldName(name, language), c.result) << c.name.toStdString();
        EXPECT_EQ(name, c.base);
        EXPECT_EQ(language, c.language);
    }
    EXPECT_EQ(
        sl.CreateFieldName(QStringLiteral("name"), 2), QStringLiteral("name__langfield_id_2"));
    // Without a language the result is empty, not the bare field name.
    EXPECT_EQ(sl.CreateFieldName(QStringLiteral("name"), QVariant()), QString());
}

TEST(StoreLanguages, CaptionsNameTheLanguageOnlyWhenThereAreSeveral)
{
    Shop shop(OpenCart::V3038);
    IStoreLanguages& one = *shop.ci.sl();
    one.First();
    EXPECT_EQ(one.GetLanguagesCount(), 1);
    EXPECT_EQ(one.NormalizeCaption(QStringLiteral("Name")), QStringLiteral("Name"));
    EXPECT_EQ(one.GetLanguageCode(), QStringLiteral("en-gb"));
    EXPECT_EQ(one.GetLanguageImageName(), QStringLiteral("gb"));

    AddGerman(shop);
    shop.Reinitialize();
    auto& sl = dynamic_cast<TOCStoreLanguages&>(*shop.ci.sl());
    EXPECT_EQ(sl.GetLanguagesCount(), 2);
    // Locating an id also moves the list to that row: the caption and image calls below take no id
    // and answer for language 4.
    ASSERT_TRUE(sl.InstantLocateById(4, true));
    EXPECT_EQ(sl.NormalizeCaption(QStringLiteral("Name")), QStringLiteral("Name (Deutsch)"));
    EXPECT_EQ(sl.GetLanguageImageName(), QStringLiteral("de"));  // folders and extension go
    EXPECT_FALSE(sl.InstantLocateById(99, true));
}

TEST(StoreLanguages, CurrentLanguageIsTheSettingAndFallsBackToTheSmallestId)
{
    Shop shop(OpenCart::V3038, QStringLiteral("oc_"), QStringLiteral("Languages shop"));
    AddGerman(shop);
    shop.Reinitialize();
    auto& sl = dynamic_cast<TOCStoreLanguages&>(*shop.ci.sl());

    // The setting unset (-1, a fresh profile) reads as language 1.
    shop.profile->SetIntegerSettings(kCurrentLanguage, -1);
    EXPECT_EQ(sl.GetCurrentLanguage(), QVariant(1));
    shop.profile->SetIntegerSettings(kCurrentLanguage, 4);
    EXPECT_EQ(sl.GetCurrentLanguage(), QVariant(4));
    EXPECT_EQ(sl.EnsureCurrentLanguage(), 4);  // a language the shop has stays

    // Language-bound columns join the current language's row.
    shop.db.exec(QStringLiteral("SET SESSION sql_mode = ''"));
    // The insert names three columns; with the strict mode cleared just before, any other required
    // column takes its implicit default instead of failing the statement. The "DE " put before
    // each name shows which language's row a query has joined.
    shop.db.exec(QStringLiteral("INSERT INTO oc_product_description (product_id, language_id, "
                                "name) SELECT product_id, 4, CONCAT('DE ', name) FROM "
                                "oc_product_description WHERE language_id = 1"));
    tb::modeltest::ProductTestModel model(&shop.ci);
    // A name with a language suffix stays bound to that language, so language 1 remains readable
    // while the plain name follows the current language 4.
    model.DataFields().Add(QStringLiteral("name__langfield_id_1"));
    model.RefreshQueryWithId(28);
    EXPECT_EQ(model.FieldAsString(QStringLiteral("name")), QStringLiteral("DE HTC Touch HD"));
    EXPECT_EQ(model.FieldAsString(QStringLiteral("name__langfield_id_1")),
        QStringLiteral("HTC Touch HD"));

    // The language is deleted: the setting now names none of the shop's.
    shop.db.exec(QStringLiteral("DELETE FROM oc_language WHERE language_id = 1"));
    shop.profile->SetIntegerSettings(kCurrentLanguage, 1);
    shop.Reinitialize();
    // With 1 deleted, 4 is the smallest id left. The fallback is also written to the profile, as
    // the next check shows.
    EXPECT_EQ(sl.EnsureCurrentLanguage(), 4);
    EXPECT_EQ(shop.profile->GetIntegerSettings(kCurrentLanguage), 4);
    // Zero names no language of the shop either, so the fallback is taken again.
    shop.profile->SetIntegerSettings(kCurrentLanguage, 0);
    EXPECT_EQ(sl.EnsureCurrentLanguage(), 4);
}

}  // namespace tb
