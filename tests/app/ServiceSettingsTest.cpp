// The outside services' hosts, keys and statistics id are settings: an
// installation's own value, saved to and read back from the settings file,
// is what the constants hand out; without one (or with a blank one) the
// shipped value is.
#include "AppTestSupport.h"

#include "app/AppSettings.h"
#include "app/Constants.h"

namespace tb {

namespace {

class ServiceSettingsTest : public AppTest {
protected:
    void TearDown() override
    {
        AppTest::TearDown();
        SetManagerSettingsClass({});
    }
};

struct TServiceValue {
    const QString* key;
    QString (*get)(const TConstants&);
    const char* own;
};

const TServiceValue kValues[] = {
    {&ServiceKeys::BetaEasyApiKey, [](const TConstants& c) { return c.GetBetaEasyApiKey(); },
        "0123456789abcdef0123456789abcdef"},
    {&ServiceKeys::CrowdinProjectApiKey,
        [](const TConstants& c) { return c.GetCrowdinProjectApiKey(); },
        "fedcba9876543210fedcba9876543210"},
    {&ServiceKeys::CrowdinProjectName,
        [](const TConstants& c) { return c.GetCrowdinProjectName(); }, "shop-translations"},
    {&ServiceKeys::GoogleAnalyticsTrackID,
        [](const TConstants& c) { return c.GetGoogleAnalyticsTrackID(); }, "UA-12345-6"},
    {&ServiceKeys::ManagerSiteHost, [](const TConstants& c) { return c.GetBaseManagerSiteUrl(); },
        "site.shop.example"},
    {&ServiceKeys::ServiceHost, [](const TConstants& c) { return c.GetServiceHost(); },
        "service.shop.example"},
    {&ServiceKeys::CompanyUrl, [](const TConstants& c) { return c.GetCompanyURL(); },
        "https://company.shop.example"},
};

}  // namespace

TEST_F(ServiceSettingsTest, AnInstallationsOwnValuesReplaceTheShippedOnes)
{
    const TConstants constants;
    QStringList shipped;
    for (const TServiceValue& v : kValues) {
        shipped << v.get(constants);  // no settings object yet: the shipped value
        EXPECT_FALSE(shipped.last().isEmpty()) << v.key->toStdString();
    }

    RegisterAppManagerSettings();
    for (const TServiceValue& v : kValues)
        EXPECT_EQ(ManagerSettings().GetSettings(*v.key), v.get(constants)) << v.key->toStdString();
    for (const TServiceValue& v : kValues)
        ManagerSettings().SetSettings(*v.key, QString::fromLatin1(v.own));
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    Settings.emplace();

    // Read back from the settings file by a fresh settings object, as the
    // next start of the program makes it.
    ManagerSettings();
    for (const TServiceValue& v : kValues)
        EXPECT_EQ(v.get(constants), QString::fromLatin1(v.own)) << v.key->toStdString();
    EXPECT_TRUE(constants.GetCheckForUpdate().startsWith(
        QStringLiteral("https://service.shop.example/tillbay/action_processor.php?")));
    EXPECT_TRUE(constants.GetUrlContactUs().startsWith(
        QStringLiteral("https://site.shop.example/redirect/main_redirector.php?")));

    // A value blanked out falls back to the shipped one.
    int i = 0;
    for (const TServiceValue& v : kValues)
        ManagerSettings().SetSettings(*v.key, QStringLiteral("  "));
    for (const TServiceValue& v : kValues)
        EXPECT_EQ(v.get(constants), shipped.at(i++)) << v.key->toStdString();
}

}  // namespace tb
