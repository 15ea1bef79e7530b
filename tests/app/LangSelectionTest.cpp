// The store-language choice on a real shop: the languages with the current
// one marked, and the dialog handing back the row the user took.

#include "AppTestSupport.h"

#include "ShopProfile.h"
#include "app/LangSelection.h"
#include "db/ConnectionSetup.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"

#include <QtWidgets/QTreeWidget>

namespace tb {

TEST_F(AppTest, TheStoreLanguagesComeWithTheCurrentOneMarkedAndTheTakenRowIsHandedBack)
{
    test::ScratchDatabase shop(QStringLiteral("langsel"));
    shop.loadOpenCart(test::OpenCart::V3038);
    shop.exec(QStringLiteral("INSERT INTO oc_language (language_id, name, code, locale, image, "
                             "directory, sort_order, status) VALUES (7, 'Deutsch', 'de-de', "
                             "'de_DE.UTF-8', 'de.png', '', 2, 1)"));
    TMySqlConnection connection;
    test::ConnectToTestDatabase(connection, shop.name());
    const auto query = [&connection](const QString& ASql) {
        return connection.query(ExpandPrefixMacro(ASql, QStringLiteral("oc_")));
    };

    const QList<TStoreLanguage> languages = LoadStoreLanguages(query, 7);
    ASSERT_EQ(languages.size(), 2);
    for (const TStoreLanguage& language : languages)
        EXPECT_EQ(language.IsCurrent, language.LanguageId == 7) << language.Name.toStdString();

    TfmLangSelection dialog(nullptr, languages);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Store Language"));
    EXPECT_EQ(dialog.fLangID, -1);
    // The current language is the focused row.
    ASSERT_NE(dialog.LangList()->currentItem(), nullptr);
    EXPECT_EQ(dialog.LangList()->currentItem()->text(0), QStringLiteral("Deutsch"));
    EXPECT_FALSE(dialog.LangList()->currentItem()->icon(0).isNull());
    dialog.LangList()->setCurrentItem(dialog.LangList()->topLevelItem(0));
    dialog.done(QDialog::Rejected);
    // Whatever the result, the focused row is handed back.
    EXPECT_EQ(dialog.fLangID, 1);
    EXPECT_EQ(dialog.fLangName, QStringLiteral("English"));
}

}  // namespace tb
