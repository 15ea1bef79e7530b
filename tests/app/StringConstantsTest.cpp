// The string-constants module: the field captions by the naming rule and
// its exceptions, lookups with defaults, a change of language, and the
// models' captions it answers while it lives.
#include "app/StringConstants.h"
#include "shopmodel/ModelCaptions.h"

#include <gtest/gtest.h>

namespace tb {

// Creates the string-constants module and reads captions from it, both directly and through the
// free lookup functions. Those functions find the module through a global pointer that is set
// while it lives, and hand back the caller's default when there is no module or no such text. The
// later tests therefore keep the module in an inner block and ask before, during and after it.
TEST(StringConstants, FieldCaptionsFollowTheRuleAndItsExceptions)
{
    TdmStringConstants module;
    const TConstantStorage* fields = module.csFieldsCaptions();
    // This is the exact number of captions, so adding or removing one means changing it here too.
    EXPECT_EQ(fields->ConstantList().size(), 816);
    struct Case {
        const char* key;
        const char* caption;
    };
    // customer_id keeps both words as "Customer ID", tax_class_id drops its last word, and
    // seo_url_id is cut down to "ID". "firstname" is split in two although the key has no
    // underscore there.
    for (const Case& c : {Case{"cv|address|customer_id", "Customer ID"},
             Case{"cv|order|payment_firstname", "Payment First Name"},
             Case{"cv|customer|email", "E-mail"}, Case{"cv|product|tax_class_id", "Tax Class"},
             Case{"cv|category|column", "Columns"}, Case{"cv|seo_url|seo_url_id", "ID"},
             Case{"cvImages", "Images"}, Case{"DF_Address", "Is Default"}}) {
        EXPECT_EQ(fields->CV(QString::fromLatin1(c.key)), QString::fromLatin1(c.caption)) << c.key;
    }
}

TEST(StringConstants, LookupsFallBackToTheDefaultAndFollowTheLanguage)
{
    EXPECT_EQ(GetOptionTypeCaption(QStringLiteral("datetime"), QStringLiteral("d")),
        QStringLiteral("d"));  // no module yet
    {
        TdmStringConstants module;
        // The constructor alone makes the module available to the lookup functions; there is no
        // separate call to register it.
        EXPECT_EQ(dmStringConstants(), &module);
        EXPECT_EQ(
            GetOptionTypeCaption(QStringLiteral("datetime")), QStringLiteral("Date and Time"));
        // A living module that has no caption for the key still leaves the answer to the default.
        EXPECT_EQ(GetOptionTypeCaption(QStringLiteral("color"), QStringLiteral("Colour")),
            QStringLiteral("Colour"));
        EXPECT_EQ(GetDynamicCaption(QStringLiteral("cvDelProdActionText")).split(u'\n').size(), 4);
        EXPECT_EQ(GetPluginsConstant(QStringLiteral("cvOrderAdded")),
            QStringLiteral("Order was created: ID %d"));

        TTranslationSections sections;
        // Translations are addressed by section name and number, not by key; 10 is the entry that
        // "datetime" leads to.
        sections[module.csOptionType()->SectionName()].insert(10, QStringLiteral("Datum und Zeit"));
        module.ApplyTranslation(sections);
        EXPECT_EQ(
            GetOptionTypeCaption(QStringLiteral("datetime")), QStringLiteral("Datum und Zeit"));
        // Applying an empty set brings the built-in text back, so a translation does not linger
        // when the next one lacks that entry.
        module.ApplyTranslation({});
        EXPECT_EQ(
            GetOptionTypeCaption(QStringLiteral("datetime")), QStringLiteral("Date and Time"));
    }
    EXPECT_EQ(dmStringConstants(), nullptr);
}

TEST(StringConstants, AnswersTheModelsCaptionsWhileItLives)
{
    const QString name = QStringLiteral("cvNewModel");
    const QString builtIn = QStringLiteral("built-in");
    const QString addonName = QStringLiteral("cvOrderAdded");
    EXPECT_EQ(ModelCaption(name, builtIn), builtIn);
    EXPECT_EQ(AddonText(addonName, builtIn), builtIn);
    {
        TdmStringConstants module;
        EXPECT_EQ(ModelCaption(name, builtIn), QStringLiteral("New Model"));
        EXPECT_EQ(ModelCaption(QStringLiteral("cvNoSuchText"), builtIn), builtIn);
        // The add-on texts come from the module's add-on store.
        EXPECT_EQ(AddonText(addonName, builtIn), QStringLiteral("Order was created: ID %d"));
        // The two stores are separate: a name known as a model caption is not found among the
        // add-on texts.
        EXPECT_EQ(AddonText(name, builtIn), builtIn);
    }
    // With the module gone, both lookups have to return to the built-in text and must not reach
    // into the destroyed object.
    EXPECT_EQ(ModelCaption(name, builtIn), builtIn);
    EXPECT_EQ(AddonText(addonName, builtIn), builtIn);
}

}  // namespace tb
