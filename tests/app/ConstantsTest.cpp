// Product constants: redirector links, the required-column lists per store
// version, and the co-branding file read from a real folder.
#include "app/Constants.h"
#include "app/Cobranding.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

namespace {

// The column lists come as one text with CRLF between names. Splitting it makes contains() compare
// whole names, so "ean" is found only as an entry of its own and not as part of a longer column
// name.
QStringList lines(const QString& AText)
{
    return AText.split(QStringLiteral("\r\n"));
}

}  // namespace

// The host depends on the action: contact, add-on and help links go through the site's redirector,
// while the update check goes to the service host. Whole links are compared, so the order of the
// query parameters counts too.
TEST(Constants, RedirectorLinksUseTheSiteOrTheServiceByAction)
{
    const TConstants c;
    EXPECT_EQ(c.GetInternalProjectName(), QStringLiteral("Vantrope Tillbay for OpenCart"));
    EXPECT_EQ(c.GetRegistrySettingsListKey(),
        QStringLiteral("\\Software\\Vantrope Tillbay for OpenCart\\SettingsList"));
    EXPECT_EQ(c.GetUrlContactUs(),
        QStringLiteral("https://www.vantrope.com/redirect/"
                       "main_redirector.php?product_code=opencart_tillbay"
                       "&action=get_contact_us"));
    // The version stays a literal %s in the result, so this is a pattern that still has to be
    // filled in before use.
    EXPECT_EQ(c.GetCheckForUpdate(),
        QStringLiteral("https://service.vantrope.com/tillbay/action_processor.php?product_code="
                       "opencart_tillbay&action=check_new_version&version=%s"));
    // For an add-on page the add-on's own code takes the product_code place and the program's code
    // moves to parent_product_code.
    EXPECT_EQ(c.GetUrlAddonPage(QStringLiteral("addon_x")),
        QStringLiteral("https://www.vantrope.com/redirect/main_redirector.php?product_code=addon_x"
                       "&action=get_addon_page&parent_product_code=opencart_tillbay"));
    EXPECT_EQ(c.GetVedUdoDocumentationURL(),
        QStringLiteral("https://www.vantrope.com/redirect/main_redirector.php?product_code="
                       "opencart_tillbay&action=get_help_tag&tag=fmProducts"));
}

TEST(Constants, RequiredColumnsFollowTheStoreVersion)
{
    // Each flag says whether the column must be present at that version; false means it must be
    // absent, not that it is ignored.
    struct Case {
        int version;
        bool approved, salt, safe, ean;
    };
    // Neighbouring rows pin down where a column comes or goes: ean arrives between 15300 and
    // 15400, salt between 15400 and 15500, safe between 15500 and 20110, and approved is gone by
    // 30000.
    for (const Case& c : {Case{15300, true, false, false, false},
             Case{15400, true, false, false, true}, Case{15500, true, true, false, true},
             Case{20110, true, true, true, true}, Case{30000, false, true, true, true}}) {
        SCOPED_TRACE(c.version);
        const QStringList customers =
            lines(TConstants::GetEtalonCustomersTableFieldsList(c.version));
        EXPECT_EQ(customers.contains(QStringLiteral("approved")), c.approved);
        EXPECT_EQ(customers.contains(QStringLiteral("salt")), c.salt);
        EXPECT_EQ(customers.contains(QStringLiteral("safe")), c.safe);
        // Unlike the other three flags, ean belongs to the products list, which changes at
        // versions of its own.
        EXPECT_EQ(lines(TConstants::GetEtalonProductsTableFieldsList(c.version))
                      .contains(QStringLiteral("ean")),
            c.ean);
    }
    // The whole list is compared here, so at 15200 these two names must be the only ones and must
    // come in this order.
    EXPECT_EQ(lines(TConstants::GetEtalonCustomerGroupTableFieldsList(15200)),
        (QStringList{QStringLiteral("customer_group_id"), QStringLiteral("name")}));
    const QStringList orders = lines(TConstants::GetEtalonOrdersTableFieldsList(15300));
    EXPECT_TRUE(orders.contains(QStringLiteral("payment_tax_id")));
    EXPECT_FALSE(lines(TConstants::GetEtalonOrdersTableFieldsList(20000))
                     .contains(QStringLiteral("payment_tax_id")));
}

namespace {

// Writes the text as Cobranding.xml and reads it back through the class. Opening for writing
// truncates the file, so each call replaces what the previous one left in the same folder.
TCobranding readCobranding(const QTemporaryDir& dir, const QByteArray& xml)
{
    QFile file(dir.path() + QStringLiteral("/Cobranding.xml"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(xml);
    // Closing flushes the text to disk; the constructor below opens the file by itself and would
    // otherwise possibly see it empty.
    file.close();
    return TCobranding(dir.path() + u'/');
}

}  // namespace

TEST(Cobranding, ReadsTheFileAndKeepsDefaultsWhereItSaysNothing)
{
    QTemporaryDir dir;
    // This has to come before the first readCobranding call, while the folder still holds no file:
    // no file means not enabled.
    EXPECT_FALSE(TCobranding(dir.path() + u'/').Enabled());

    // An empty file is enough, as LogoExists() is expected to be true for a logo of zero bytes.
    QFile logo(dir.path() + QStringLiteral("/logo.png"));
    ASSERT_TRUE(logo.open(QIODevice::WriteOnly));
    logo.close();
    const TCobranding full = readCobranding(dir,
        "<cobranding><company_name>Acme</company_name><company_url>acme.example</company_url>"
        "<company_logo><file_name>logo.png</file_name><position_x>0</position_x>"
        "<position_y>0</position_y><size_width>0</size_width></company_logo>"
        "<disable_banner>True</disable_banner><hide_manager_url>maybe</hide_manager_url>"
        "<unknown>x</unknown></cobranding>");
    EXPECT_TRUE(full.Enabled());
    EXPECT_EQ(full.CompanyNamePrefix(), QStringLiteral("Acme & "));
    EXPECT_EQ(full.CompanyUrl(), QStringLiteral("http://acme.example"));
    EXPECT_TRUE(full.LogoExists());
    EXPECT_EQ(full.LogoWidth(), 0);
    // The XML gives a width of 0 but no height. The written 0 is kept and the absent value stays
    // at -1, so a caller can tell "zero" from "not given".
    EXPECT_EQ(full.LogoHeight(), -1);
    EXPECT_TRUE(full.DisableBanner());
    // "maybe" is no boolean and leaves the setting off, while "True" with a capital letter
    // switched the banner setting on.
    EXPECT_FALSE(full.HideManagerSiteUrlOnSplash());

    // The root's name is compared exactly: nothing is read, the file still counts.
    const TCobranding wrongRoot =
        readCobranding(dir, "<CoBranding><company_name>Acme</company_name></CoBranding>");
    EXPECT_TRUE(wrongRoot.Enabled());
    EXPECT_TRUE(wrongRoot.CompanyName().isEmpty());

    // A name of blanks only counts as no name; otherwise the prefix would be blanks followed by "
    // & ".
    const TCobranding blanks =
        readCobranding(dir, "<cobranding><company_name>   </company_name></cobranding>");
    EXPECT_TRUE(blanks.CompanyNamePrefix().isEmpty());

    // The oops element is not closed, so parsing fails after the name was already read. The name
    // is kept although the result is not enabled, so a filled CompanyName() alone does not mean
    // the file was accepted.
    const TCobranding broken =
        readCobranding(dir, "<cobranding><company_name>Acme</company_name><oops></cobranding>");
    EXPECT_FALSE(broken.Enabled());
    EXPECT_EQ(broken.CompanyName(), QStringLiteral("Acme"));
}

}  // namespace tb
