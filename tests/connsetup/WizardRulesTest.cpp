// The connection wizard's rules without windows: profile names, default
// names, the local database name, folders and the re-test comparisons.
#include "connsetup/WizardRules.h"
#include "connsetup/WizardSettings.h"
#include "connsetup/WizardTexts.h"
#include "settings/ManagerSettings.h"

#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"

#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Fixture for the rules that look at stored profiles. It puts one known profile, "Shop One", into
// a private settings home, so clashes and free names can be foretold. The rules that work on their
// arguments alone use plain TEST further down.
class WizardNameRules : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here leaves SetUp before the profile is added, and gtest then skips the
        // test body, so nothing is written without a private home.
        ASSERT_TRUE(home_.isValid());
        ManagerSettings().AddConfigItem(QStringLiteral("Shop One"));
    }

private:
    // As a member it exists before SetUp runs and goes after TearDown, so it covers the whole
    // test.
    test::PrivateSettingsHome home_;
};

}  // namespace

TEST_F(WizardNameRules, CheckConfigNameGivesTheReasonOrNothing)
{
    // Both expected reasons are built from the same constants the rule uses. This test therefore
    // checks which reason is chosen, while the next one pins the wording. The line break belongs
    // to the reason.
    const QString tooLong = kcvConfigNameTooLong + QLatin1Char('\n');
    const QString forbidden =
        kcvConfigNameForbiddenChars + QLatin1Char('\n') + ConfigNameForbiddenCharsHint();
    // The edited field names the profile being changed, which matters when isNew is false: a
    // profile may keep its own name but not take another's.
    struct Case {
        QString name;
        bool isNew;
        QString edited;
        QString reason;
    };
    // 250 letters is the longest name accepted and 251 the first refused. "SHOP ONE" passes while
    // "Shop One" itself is edited, but "Shop One" is refused while "Another" is edited.
    const Case cases[] = {
        {QString(), true, QString(), kcvSpecifyConfigName},
        {QStringLiteral(" \t "), true, QString(), kcvSpecifyConfigName},
        {QString(250, QLatin1Char('a')), true, QString(), QString()},
        {QString(251, QLatin1Char('a')), true, QString(), tooLong},
        {QStringLiteral("Shop One"), true, QString(), kcvConfigNameExists},
        // The settings file's sections ignore letter case: a second profile
        // differing only in case would overwrite the first one there.
        {QStringLiteral("shop one"), true, QString(), kcvConfigNameExists},
        {QStringLiteral("SHOP ONE"), false, QStringLiteral("Shop One"), QString()},
        {QStringLiteral("Shop One"), false, QStringLiteral("Another"), kcvConfigNameExists},
        {QStringLiteral("My new shop"), true, QString(), QString()},
        {QStringLiteral("My new shop"), false, QStringLiteral("Shop One"), QString()},
    };
    for (const Case& c : cases) {
        // CheckConfigName changes its argument when it trims, so it gets a copy and the table row
        // stays as written.
        QString name = c.name;
        EXPECT_EQ(CheckConfigName(name, c.isNew, c.edited), c.reason)
            << c.name.left(20).toStdString();
    }
    // A pasted name holding any of the ten characters is refused too:
    // profile names become folder names.
    for (QChar bad : kConfigNameForbiddenChars()) {
        // The character stands between two words, so trimming the ends cannot remove it before the
        // check.
        QString name = QStringLiteral("shop") + bad + QStringLiteral("one");
        EXPECT_EQ(CheckConfigName(name, true, QString()), forbidden) << name.toStdString();
        // The test for a single character has to agree with the check of a whole name.
        EXPECT_TRUE(IsConfigNameCharForbidden(bad));
    }
    EXPECT_FALSE(IsConfigNameCharForbidden(QLatin1Char('_')));
    // Pins the size of the set, so the loop above cannot pass by running over a shortened or empty
    // list.
    EXPECT_EQ(kConfigNameForbiddenChars().size(), 10);
}

TEST_F(WizardNameRules, CheckedNamesAreTrimmedInPlaceAndTheTextsAreExact)
{
    QString name = QStringLiteral("  My shop \t");
    // The call has to come before the next check: the empty result means accepted, and the trimmed
    // name comes back through the same argument.
    EXPECT_EQ(CheckConfigName(name, true, QString()), QString());
    EXPECT_EQ(name, QStringLiteral("My shop"));

    // The first letter of the "exists" text is the Cyrillic capital Es.
    EXPECT_EQ(kcvConfigNameExists.at(0).unicode(), 0x0421);
    // Skipping the first letter leaves plain Latin text to compare. A text typed with a Latin C
    // would look the same and still be unequal.
    EXPECT_EQ(kcvConfigNameExists.mid(1), QStringLiteral("onfiguration name exists"));
    EXPECT_EQ(
        ConfigNameForbiddenCharsHint(), QStringLiteral("        \", *, /, :, <, =, >, ?, \\, |"));
}

TEST_F(WizardNameRules, DefaultNamesAndTheirUniqueForm)
{
    struct Case {
        const char* url;
        TDatabaseConnectionType kind;
        QString name;
    };
    const Case cases[] = {
        {"https://www.example.com/shop", TDatabaseConnectionType::dctDirect,
            QStringLiteral("example.com_shop (Direct)")},
        {" http://shop.example.com/ ", TDatabaseConnectionType::dctBridge,
            QStringLiteral("shop.example.com_ (Bridge)")},
        {"HTTP://WWW.Example.com//a\\b?x=1&y=@#%,'", TDatabaseConnectionType::dctDirect,
            QStringLiteral("Example.com_a_b_x=1&y=_ (Direct)")},
        {"", TDatabaseConnectionType::dctBridge, QStringLiteral(" (Bridge)")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultConfigName(QString::fromUtf8(c.url), c.kind), c.name) << c.url;

    const QString base = QStringLiteral("example.com_shop (Direct)");
    // No profile is called base yet, and the result still carries a number: counting starts at _1
    // instead of trying the bare name first.
    EXPECT_EQ(UniqueDefaultConfigName(base), base + QStringLiteral("_1"));
    ManagerSettings().AddConfigItem(base + QStringLiteral("_1"));
    ManagerSettings().AddConfigItem(base + QStringLiteral("_2"));
    // With _1 and _2 taken, the first free number is 3.
    EXPECT_EQ(UniqueDefaultConfigName(base), base + QStringLiteral("_3"));
    // The function passed in replaces the lookup in the settings. It says that no name is taken,
    // so the answer is _1 although a profile of that name was just added.
    EXPECT_EQ(UniqueDefaultConfigName(base, [](const QString&) { return false; }),
        base + QStringLiteral("_1"));
}

TEST(WizardRules, LocalDatabaseNameFromTheStoreAddress)
{
    struct Case {
        const char* url;
        const char* name;
    };
    const Case cases[] = {
        {"http://www.example.com/index.php", "example_com"},
        {"http://www.example.com/", "example_com"},
        {"https://www.example.com/shop", "example_com_shop"},
        {"http://example.com/store/oc/", "example_com_oc"},
        {"http://example.com/store/oc/index.php?route=common/home", "example_com_oc"},
        {"http://127.0.0.1:8080/t1/", "127_0_0_1_t1"},
        {"http://shop.example.com/public_html/", "shop_example_com"},
        {"example.com/shop", "example_com_shop"},
        {"http://example.com/sh%20op'x/", "example_com_sh_op_x"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LocalDatabaseNameFromStoreUrl(QString::fromUtf8(c.url)), QLatin1String(c.name))
            << c.url;

    // The host has 64 characters, 60 letters and ".com". The limit of 52 cuts inside the letters,
    // so no trace of ".com" is left.
    const QString longHost =
        QStringLiteral("http://") + QString(60, QLatin1Char('a')) + QStringLiteral(".com/");
    EXPECT_EQ(LocalDatabaseNameFromStoreUrl(longHost), QString(52, QLatin1Char('a')));

    // Whatever the address holds, the name is a plain identifier.
    const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_]+$"));
    // Only the alphabet and the length are checked for these addresses, not the exact names. The
    // pattern needs at least one character, so an empty name would fail as well.
    for (const char* url : {"http://магазин.рф/каталог/", "http://example.com/ünï/",
             "http://example.com/a`b;c$(d)/", "http://[::1]:81/x/"}) {
        const QString name = LocalDatabaseNameFromStoreUrl(QString::fromUtf8(url));
        EXPECT_TRUE(plain.match(name).hasMatch()) << url << " -> " << name.toStdString();
        EXPECT_LE(name.size(), 52);
    }
}

TEST(WizardRules, BridgeAddressAndFileName)
{
    EXPECT_EQ(BridgeUrlOf(QStringLiteral(" http://example.com/shop "), QStringLiteral("b.php")),
        QStringLiteral("http://example.com/shop/b.php"));
    // Three repairs at once: the missing scheme becomes http, the backslash a slash, and the two
    // closing slashes a single one.
    EXPECT_EQ(BridgeUrlOf(QStringLiteral("example.com\\shop//"), QStringLiteral("b.php")),
        QStringLiteral("http://example.com/shop/b.php"));
    // Without a store address there is no bridge address either, not a scheme followed by the file
    // name.
    EXPECT_EQ(BridgeUrlOf(QString(), QStringLiteral("b.php")), QString());
    EXPECT_EQ(BridgeFileNameOfUrl(QStringLiteral("http://example.com/shop/bridge_Ab3.php ")),
        QStringLiteral("bridge_Ab3.php"));
    EXPECT_EQ(BridgeFileNameOfUrl(QString()), QString());
}

TEST(WizardRules, FolderNormalisation)
{
    struct Case {
        const char* in;
        const char* out;
    };
    // A folder gets exactly one closing slash. "shop" stays relative and "/shop/" absolute, and
    // "/" is not doubled.
    const Case cases[] = {
        {"", ""},
        {"  \t", ""},
        {"shop", "shop/"},
        {" /shop/ ", "/shop/"},
        {"\\www\\shop", "/www/shop/"},
        {"/", "/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TFTPSettingsWiz::NormalizeDirectory(QLatin1String(c.in)), QLatin1String(c.out))
            << c.in;
        TFTPSettingsWiz ftp;
        // The setter has to store the normalised form, so code reading FDirectory directly sees
        // the same value.
        ftp.SetDirectory(QLatin1String(c.in));
        EXPECT_EQ(ftp.FDirectory, QLatin1String(c.out));
    }
}

TEST(WizardRules, RecordComparisonsDecideWhatIsTestedAgain)
{
    // Stands for the settings that passed their test; each row below is compared with it.
    TDirectSettingsWiz tested;
    tested.SetDefaultValue();
    tested.MySQLSettings.Server = QStringLiteral("db.example.com");
    tested.MySQLSettings.Username = QStringLiteral("shop");
    tested.MySQLSettings.Password = QStringLiteral("secret");
    tested.MySQLSettings.Database = QStringLiteral("Shop");
    tested.MySQLSettings.Prefix = QStringLiteral("oc_");

    // True means still equal to what was tested, so that step need not run again.
    struct Case {
        const char* change;
        std::function<void(TDirectSettingsWiz&)> apply;
        bool host, login, database;
    };
    // The steps build on one another: a changed host, port or SSH switch undoes all three, a
    // password the last two, and a database or prefix only the last. The store address undoes
    // none.
    const Case cases[] = {
        {"nothing", [](TDirectSettingsWiz&) {}, true, true, true},
        {"host", [](TDirectSettingsWiz& d) { d.MySQLSettings.Server = QStringLiteral("db2"); },
            false, false, false},
        {"port", [](TDirectSettingsWiz& d) { d.MySQLSettings.Port = 3307; }, false, false, false},
        {"ssh", [](TDirectSettingsWiz& d) { d.MySQLSettings.SSHSettings.Using = true; }, false,
            false, false},
        {"password",
            [](TDirectSettingsWiz& d) { d.MySQLSettings.Password = QStringLiteral("Secret"); },
            true, false, false},
        {"database letter case",
            [](TDirectSettingsWiz& d) { d.MySQLSettings.Database = QStringLiteral("shop"); }, true,
            true, false},
        {"prefix", [](TDirectSettingsWiz& d) { d.MySQLSettings.Prefix.clear(); }, true, true,
            false},
        {"store address", [](TDirectSettingsWiz& d) { d.StoreURL = QStringLiteral("http://x/"); },
            true, true, true},
    };
    for (const Case& c : cases) {
        // Starting from a fresh copy keeps each row to its one change.
        TDirectSettingsWiz now = tested;
        c.apply(now);
        EXPECT_EQ(now.EqualsHostSettings(tested), c.host) << c.change;
        EXPECT_EQ(now.EqualsLoginSettings(tested), c.login) << c.change;
        EXPECT_EQ(now.EqualsDatabaseSettings(tested), c.database) << c.change;
        EXPECT_EQ(now.Equals(tested), c.database) << c.change;
    }

    // A passed host step remembers the record without login and database, so
    // the login and database steps still run.
    TDirectSettingsWiz hostPassed = tested;
    hostPassed.ClearLoginSettings();
    hostPassed.ClearDatabaseSettings();
    EXPECT_TRUE(tested.EqualsHostSettings(hostPassed));
    EXPECT_FALSE(tested.EqualsLoginSettings(hostPassed));
    // Clearing the host step puts the port back to 3306, not to zero.
    hostPassed.ClearHostSettings();
    EXPECT_TRUE(hostPassed.MySQLSettings.Server.isEmpty());
    EXPECT_EQ(hostPassed.MySQLSettings.Port, 3306);

    TFTPSettingsWiz ftp;
    ftp.SetDefaultValue();
    ftp.FTPClientSettings.Server = QStringLiteral("ftp.example.com");
    ftp.FTPClientSettings.Password = QStringLiteral("one");
    ftp.FDirectory = QStringLiteral("shop");
    TFTPSettingsWiz same = ftp;
    // The folder differs only in a leading space and a closing slash, and the permissions below
    // only in padding, so neither counts as a change.
    same.FDirectory = QStringLiteral(" shop/");
    same.FTPClientSettings.FolderPermissions = QStringLiteral(" 775 ");
    EXPECT_TRUE(same.Equals(ftp));
    same.FTPClientSettings.Password = QStringLiteral("two");
    EXPECT_FALSE(same.Equals(ftp));

    TBridgeSettingsWiz bridge;
    bridge.SetDefaultValue();
    bridge.BridgeSettings.BridgeURL = QStringLiteral("http://example.com/bridge_x.php");
    TBridgeSettingsWiz other = bridge;
    // The prefix plays no part in reaching the bridge, so only the full comparison notices it; the
    // proxy below affects the connection too.
    other.BridgeSettings.Prefix = QStringLiteral("oc_");
    EXPECT_TRUE(other.EqualsForConnect(bridge));
    EXPECT_FALSE(other.Equals(bridge));
    other.BridgeSettings.Proxy.Using = true;
    EXPECT_FALSE(other.EqualsForConnect(bridge));

    TSettingsWizState state;
    EXPECT_TRUE(state.IsEmpty());
    // One filled field in one of the parts is enough to make the whole state not empty.
    state.FTP.FDirectory = QStringLiteral("/");
    EXPECT_FALSE(state.IsEmpty());
    EXPECT_TRUE(state.EqualsSettings(state.FTP));
}

TEST(WizardRules, BalloonTitlesLoseTheirAccelerators)
{
    EXPECT_EQ(NotSpecifiedHintTitle(QStringLiteral("Server &address")),
        QStringLiteral("Server address is not specified"));
    // A doubled ampersand stands for a real one and is kept once. Single ones are dropped, even
    // the last, which has no letter after it.
    EXPECT_EQ(CaptionWithoutAccelerators(QStringLiteral("Tom && &Jerry&")),
        QStringLiteral("Tom & Jerry"));
    EXPECT_EQ(
        RequiredFieldHintText(QStringLiteral("&Bridge URL")), QStringLiteral("        Bridge URL"));
}

}  // namespace tb
