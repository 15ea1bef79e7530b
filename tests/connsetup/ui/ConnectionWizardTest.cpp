// The connection wizard's form offscreen, driven by keys and clicks, on
// steps that need no server: how it starts in each mode, where Back leads,
// the question when the edit path meets earlier changes, the keys its
// fields refuse, what the FTP page shows per protocol, and the summary and
// the profile that Finish writes.

#include "WizardDriving.h"
#include "app/AppTestSupport.h"

#include "app/BalloonHint.h"
#include "app/BigButtonManager.h"
#include "connsetup/WizardRules.h"
#include "connsetup/WizardTexts.h"
#include "connsetup/ui/ConnectionWizard.h"
#include "foundation/ScopeGuard.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "support/TestServer.h"
#include "support/TestShop.h"
#include "transfer/FTPClient.h"

#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>

namespace tb {

namespace {

using namespace Qt::StringLiterals;

// Opens the wizard over settings that hold one saved profile, works it by object name and reads
// back the page, the fields, the balloons and the summary. Tests jump with SetCurrPage past pages
// whose checks they do not want to run, and call Next only where a page's own check or its
// successor matters. The answer to a message box is armed before the step that raises it. Nothing
// reaches the settings until Next on the last page, so the saving tests read the profile back from
// there. The database, plain-http and bridge tests at the end run against the test server or a
// test shop.
const QString kWizardTestShop = u"Corner Shop"_s;

class ConnectionWizardTest : public AppTest {
protected:
    void SetUp() override
    {
        // The base set-up runs first here and its tear-down last below, so the profile is added
        // and the wizard destroyed while the base fixture is in place.
        AppTest::SetUp();
        TConfigItem* shop = ManagerSettings().AddConfigItem(kWizardTestShop);
        shop->SetSettings(u"StoreURL"_s, u"https://corner.example.com/shop"_s);
        shop->SetSettings(u"FTPStoreDir"_s, u"/public_html/shop/"_s);
        shop->SetSettings(u"DatabaseConnectionType"_s, u"direct"_s);
    }
    void TearDown() override
    {
        // The hint controller is one instance shared by the tests, so a balloon left open would
        // still be counted by OnlyHint in a later test.
        THintController::Instance().CloseAll();
        wizard.reset();
        AppTest::TearDown();
    }

    TfmConnectionWizard& Open(
        bool AOnlyNew = false, bool AQuick = false, const QString& AEdited = kWizardTestShop)
    {
        // The assignment builds the new wizard before it destroys the old one. Loops that open one
        // per row therefore reset the pointer first, so that two are not alive together. A
        // reference returned by Open is valid until the next Open or reset.
        wizard = std::make_unique<TOCConnectionWizard>(nullptr, AOnlyNew);
        // The edited name and the quick mode go in before show(), so that the start page, which
        // tests read right after Open, already reflects them.
        wizard->SetEditedConfigName(AEdited);
        wizard->SetQuickConfigMode(AQuick);
        wizard->show();
        QApplication::processEvents();
        return *wizard;
    }
    // The default type is a line edit; any other widget has to be named, as in Find<QComboBox>.
    // Callers use the result without a null test, so name and type must both match the widget.
    template <class T = QLineEdit> T* Find(const QString& AName)
    {
        return test::FindInWizard<T>(wizard.get(), AName);
    }
    void Click(const QString& AName) { test::ClickInWizard(wizard.get(), AName); }
    // Tests rely on the typed text replacing what the field held: "2121" typed over "21" must read
    // "2121", unless the field refuses some of the keys.
    void Type(const QString& AName, const QString& AText)
    {
        test::TypeInWizard(wizard.get(), AName, AText);
    }
    QString Page() const { return wizard->CurrPage()->objectName(); }
    // The store address, the kind (its button) and the FTP page of the run's shop.
    void FillShopUpToFtp(const test::TestShop& AShop, const QString& AKindButton)
    {
        Type(u"edStoreURL"_s, AShop.storeUrl());
        // The jump skips the check that Next would run on the store address, so only the kind
        // button's own step to the FTP page is exercised.
        wizard->SetCurrPage(wizard->tsStoreConnection());
        Click(AKindButton);
        // ASSERT_EQ returns from the function it stands in, so this helper has to return void. A
        // failure here skips typing the account but does not end the calling test.
        ASSERT_EQ(Page(), u"tsFTPSettings"_s);
        test::TypeShopFtpAccount(wizard.get(), AShop);
    }
    // Gives null for no balloon and also for several, so a non-null result means exactly one is
    // open. Tests close the balloons between steps to keep that count meaningful.
    static TBalloonHint* OnlyHint()
    {
        const auto hints = THintController::Instance().OpenHints();
        return hints.size() == 1 ? hints.first() : nullptr;
    }
    // Call this before the step that opens the box, because the step returns only once the box is
    // answered. The variable behind AText is filled at that moment, so it must still exist then;
    // it receives the box's words for the checks that follow.
    static void AnswerBox(const QString& ACaption, QString* AText = nullptr)
    {
        test::AnswerWizardBox(ACaption, AText);
    }

    std::unique_ptr<TfmConnectionWizard> wizard;
};

TEST_F(ConnectionWizardTest, EachModeStartsOnItsPageWithItsButtons)
{
    struct TCase {
        bool OnlyNew;
        bool Quick;
        QString Edited;
        QString Page;
        bool Edit;
        bool ForcedName;
        bool BackEnabled;
        bool ButtonsShown;
    };
    // Only the plain mode starts on Welcome, where both buttons are hidden. The other modes start
    // on the store address with Back shown but disabled, as no page comes before it. In the last
    // row the sample's name, here in lower case, is enough to force the name page; the test adds
    // no such profile.
    const TCase cases[] = {
        {false, false, kWizardTestShop, u"tsWelcome"_s, false, false, false, false},
        {true, false, kWizardTestShop, u"tsStoreURL"_s, false, false, false, true},
        {false, true, kWizardTestShop, u"tsStoreURL"_s, true, false, false, true},
        {false, true, u"sandbox (sample data)"_s, u"tsStoreURL"_s, true, true, false, true},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(
            each.Page.toStdString() + (each.Quick ? " quick " : " ") + each.Edited.toStdString());
        Open(each.OnlyNew, each.Quick, each.Edited);
        EXPECT_EQ(Page(), each.Page);
        EXPECT_EQ(wizard->ConfigurationState() == TfmConnectionWizard::TConfigurationState::csEdit,
            each.Edit);
        EXPECT_EQ(wizard->ForceShowConfigNameStep(), each.ForcedName);
        EXPECT_EQ(wizard->bbBack()->isEnabled(), each.BackEnabled);
        EXPECT_EQ(wizard->bbNext()->isVisible(), each.ButtonsShown);
        EXPECT_EQ(wizard->bbBack()->isVisible(), each.ButtonsShown);
        wizard.reset();
    }
    // The edit path shows the profile's own address and store folder.
    Open(false, true);
    EXPECT_EQ(Find(u"edStoreURL"_s)->text(), u"https://corner.example.com/shop"_s);
    EXPECT_EQ(Find(u"edFtpDirectory"_s)->text(), u"/public_html/shop/"_s);
    // The button belongs to the Welcome page, which quick mode does not start on, yet its text
    // already carries the edited profile's name.
    EXPECT_EQ(Find<TKqBigButton>(u"btnChangeCurrent"_s)->Description(),
        u"Your current store connection is \"Corner Shop\". Click here if you want to modify it"_s);
}

TEST_F(ConnectionWizardTest, BackLeadsToThePageBeforeOnEachPathAndNowhereFromFinish)
{
    Open();
    Click(u"btnCreateNew"_s);
    EXPECT_EQ(Page(), u"tsStoreURL"_s);
    EXPECT_TRUE(wizard->bbBack()->isEnabled()) << "opened on Welcome: Back returns there";
    wizard->SetCurrPage(wizard->tsStoreConnection());
    // Next is called directly because its button is disabled on this page, so a click could not
    // show that the step itself stays put.
    wizard->Next();
    EXPECT_EQ(Page(), u"tsStoreConnection"_s) << "the kind buttons move on, Next does not";
    EXPECT_FALSE(wizard->bbNext()->isEnabled());

    struct TCase {
        const char* Kind;
        QStringList Path;  // from the page reached last back to Welcome
    };
    const TCase cases[] = {
        {"btnDirect",
            {u"tsConfigName"_s, u"tsDatabaseName"_s, u"tsDatabaseLogin"_s, u"tsDatabaseHost"_s,
                u"tsFTPSettings"_s, u"tsStoreConnection"_s, u"tsStoreURL"_s, u"tsWelcome"_s}},
        {"btnBridge",
            {u"tsConfigName"_s, u"tsBridgeComplete"_s, u"tsBridgeLogin"_s, u"tsFTPSettings"_s,
                u"tsStoreConnection"_s, u"tsStoreURL"_s, u"tsWelcome"_s}},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.Kind);
        Click(u"btnCreateNew"_s);
        wizard->SetCurrPage(wizard->tsStoreConnection());
        Click(QString::fromLatin1(each.Kind));
        EXPECT_EQ(Page(), u"tsFTPSettings"_s);
        // The pages between FTP and the name were never visited. Back must therefore work out the
        // way from the chosen kind and not from a history of pages, which is what the expected
        // paths test.
        wizard->SetCurrPage(wizard->tsConfigName());
        QStringList path{Page()};
        // The path begins with the name page, so the direct kind needs seven Backs for its eight
        // entries and the bridge kind six for its seven. The limit of 12 ends the loop if Back
        // gets stuck on a page, and the comparison below then shows where.
        while (wizard->CurrPage() != wizard->tsWelcome() && path.size() < 12) {
            wizard->Back();
            path << Page();
        }
        EXPECT_EQ(path, each.Path);
        EXPECT_FALSE(wizard->bbBack()->isVisible());
    }
    // After Finish is reached, Back must have no effect at all, unlike on the pages walked above.
    wizard->SetCurrPage(wizard->tsFinish());
    wizard->Back();
    EXPECT_EQ(Page(), u"tsFinish"_s);
}

TEST_F(ConnectionWizardTest, ChangesKeptFromAnEarlierVisitAreOfferedAgainstTheSavedProfile)
{
    Open();
    // A changed FTP account is a change of the profile's records.
    const auto changeAndGoBack = [this] {
        // The account is typed on the FTP page, but the way out is Back from the store address,
        // the page that leads to Welcome. The typed change has to survive that return for the
        // question to be asked on the next visit.
        wizard->SetCurrPage(wizard->tsFTPSettings());
        Type(u"edFtpUser"_s, u"newftp"_s);
        wizard->SetCurrPage(wizard->tsStoreURL());
        wizard->Back();
    };
    Click(u"btnChangeCurrent"_s);
    EXPECT_EQ(Page(), u"tsStoreURL"_s);
    changeAndGoBack();
    ASSERT_EQ(Page(), u"tsWelcome"_s);

    struct TCase {
        QString Answer;
        QString Page;
        QString FtpUser;
    };
    // The order of the rows matters. Cancel stays on Welcome with the change still kept, so the
    // second row is asked again. Loading the saved profile empties the FTP user, as the profile
    // has none, and the change is then made anew so that the third row has something to proceed
    // with.
    const TCase cases[] = {
        {u"Cancel"_s, u"tsWelcome"_s, QString()},
        {kcvLoadSaved, u"tsStoreURL"_s, QString()},
        {kcvProceedWithChanges, u"tsStoreURL"_s, u"newftp"_s},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.Answer.toStdString());
        AnswerBox(each.Answer);
        Click(u"btnChangeCurrent"_s);
        EXPECT_EQ(Page(), each.Page);
        // After Cancel the wizard has not left Welcome, so there are no reloaded fields to compare
        // and the kept change needs no renewal.
        if (Page() != u"tsWelcome"_s) {
            EXPECT_EQ(Find(u"edFtpUser"_s)->text(), each.FtpUser);
            EXPECT_EQ(Find(u"edStoreURL"_s)->text(), u"https://corner.example.com/shop"_s);
            changeAndGoBack();
        }
    }
    // The new path keeps its own snapshot: nothing is asked there.
    Click(u"btnCreateNew"_s);
    EXPECT_EQ(Page(), u"tsStoreURL"_s);
    EXPECT_TRUE(Find(u"edStoreURL"_s)->text().isEmpty());
}

TEST_F(ConnectionWizardTest, AForbiddenNameCharacterIsDroppedWhenTypedAndRefusedWhenPasted)
{
    Open(true);
    wizard->SetCurrPage(wizard->tsConfigName());
    QLineEdit* name = Find(u"edConfigName"_s);
    // (Any later key closes the balloon, so the refused key comes last.)
    Type(u"edConfigName"_s, u"My|"_s);
    EXPECT_EQ(name->text(), u"My"_s);
    TBalloonHint* hint = OnlyHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Header(), kcvConfigNameForbiddenChars);
    EXPECT_EQ(hint->Text(), u"        \", *, /, :, <, =, >, ?, \\, |"_s);
    // The next check counts balloons again, so this one must be gone or OnlyHint would not return
    // the new one alone.
    THintController::Instance().CloseAll();

    // Pasted: no key to drop, so the check refuses it.
    name->clear();
    name->insert(u"My|shop"_s);
    ASSERT_EQ(name->text(), u"My|shop"_s);
    wizard->Next();
    EXPECT_EQ(Page(), u"tsConfigName"_s);
    hint = OnlyHint();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->Header(), kcvIncorrectConfigName);
    THintController::Instance().CloseAll();

    // A name another profile has, in another letter case: refused when new.
    Type(u"edConfigName"_s, u"  corner SHOP "_s);
    wizard->Next();
    EXPECT_EQ(Page(), u"tsConfigName"_s);
    EXPECT_EQ(name->text(), u"corner SHOP"_s) << "trimmed in place";
    THintController::Instance().CloseAll();
    // The button gives the same verdict as Next but stays on the page whatever the result. The
    // balloon from Next was closed just before, so the one read here comes from the button.
    Click(u"btnCheckConfigName"_s);
    ASSERT_NE(OnlyHint(), nullptr);
    EXPECT_EQ(OnlyHint()->Header(), kcvIncorrectConfigName);
    THintController::Instance().CloseAll();
    Type(u"edConfigName"_s, u"Corner Shop 2"_s);
    Click(u"btnCheckConfigName"_s);
    ASSERT_NE(OnlyHint(), nullptr);
    EXPECT_EQ(OnlyHint()->Text(), kcvConfigNameAvailable);
    wizard->Next();
    EXPECT_EQ(Page(), u"tsFinish"_s);
}

TEST_F(ConnectionWizardTest, QuickOnTheSampleShowsTheNamePageWhichRenamesTheProfile)
{
    ManagerSettings().AddConfigItem(u"Sandbox (Sample Data)"_s);
    Open(false, true, u"Sandbox (Sample Data)"_s);
    ASSERT_TRUE(wizard->ForceShowConfigNameStep());
    wizard->SetCurrPage(wizard->tsConfigName());
    // The edited profile's own name in another letter case is no clash.
    Type(u"edConfigName"_s, u"SANDBOX (sample data)"_s);
    // Passing the name page saves nothing yet, which is why the test can go back from Finish and
    // enter a different name before the profile is written.
    wizard->Next();
    EXPECT_EQ(Page(), u"tsFinish"_s);
    wizard->SetCurrPage(wizard->tsConfigName());
    Type(u"edConfigName"_s, u"My Own Shop"_s);
    wizard->Next();
    ASSERT_EQ(Page(), u"tsFinish"_s);
    wizard->Next();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_EQ(wizard->ConfigNameWiz(), u"My Own Shop"_s);
    // The old name must be gone and the new one present: the profile was renamed and not copied.
    EXPECT_EQ(ManagerSettings().GetConfigItemByName(u"Sandbox (Sample Data)"_s), nullptr);
    EXPECT_NE(ManagerSettings().GetConfigItemByName(u"My Own Shop"_s), nullptr);
}

TEST_F(ConnectionWizardTest, ASingleQuoteTypedIntoTheBridgeLoginOrPasswordIsUndone)
{
    Open(true);
    wizard->SetCurrPage(wizard->tsBridgeLogin());
    for (const QString& field : {u"edBridgeLogin"_s, u"edBridgePassword"_s}) {
        SCOPED_TRACE(field.toStdString());
        // The quote is the last key, so "ab" shows that only that key was undone and the two
        // before it were kept.
        Type(field, u"ab'"_s);
        EXPECT_EQ(Find(field)->text(), u"ab"_s);
        TBalloonHint* hint = OnlyHint();
        ASSERT_NE(hint, nullptr);
        EXPECT_EQ(hint->Header(), u"Field cannot contain char (')"_s);
        THintController::Instance().CloseAll();
    }
}

TEST_F(ConnectionWizardTest, TheFtpPageShowsWhatTheProtocolHasAndSwapsOnlyADefaultPort)
{
    Open(true);
    wizard->SetCurrPage(wizard->tsFTPSettings());
    // A widget inside a hidden parent reports isVisible() as false, so the advanced settings are
    // opened before the rows ask what is shown.
    Click(u"btnFtpAdvanced"_s);
    EXPECT_EQ(Find<QPushButton>(u"btnFtpAdvanced"_s)->text(), u"<< Hide Advanced Settings"_s);
    auto* protocol = Find<QComboBox>(u"cbFtpProtocol"_s);
    QLineEdit* port = Find(u"edFtpPort"_s);
    struct TCase {
        int Protocol;
        bool Ssl, Ciphers, Auth, Passive;
        QString Scheme;
    };
    // The first column is the index in the protocol list. Plain FTP comes last so that choosing it
    // is a real change and the port checks after the loop start from it with 21.
    const TCase cases[] = {
        {1, false, true, true, false, u"sftp://"_s},
        {2, true, false, false, true, u"ftps://"_s},
        {3, true, false, false, true, u"ftpes://"_s},
        {0, false, false, false, true, u"ftp://"_s},
    };
    Type(u"edFtpServer"_s, u"files.example.com"_s);
    Type(u"edFtpDirectory"_s, u"/www/shop"_s);
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.Protocol);
        protocol->setCurrentIndex(each.Protocol);
        EXPECT_EQ(Find<QComboBox>(u"cbFtpSslVersion"_s)->isVisible(), each.Ssl);
        EXPECT_EQ(Find<QComboBox>(u"cbFtpCiphers"_s)->isVisible(), each.Ciphers);
        EXPECT_EQ(Find<QComboBox>(u"cbFtpAuth"_s)->isVisible(), each.Auth);
        EXPECT_EQ(Find<QCheckBox>(u"cbFtpPassive"_s)->isVisible(), each.Passive);
        EXPECT_EQ(Find<QLabel>(u"lbFtpFullPath"_s)->text(),
            each.Scheme + u"files.example.com/www/shop/"_s);
    }
    // 21 and 22 follow the protocol; any other port stays.
    EXPECT_EQ(port->text(), u"21"_s);
    protocol->setCurrentIndex(1);
    EXPECT_EQ(port->text(), u"22"_s);
    protocol->setCurrentIndex(3);
    EXPECT_EQ(port->text(), u"21"_s);
    Type(u"edFtpPort"_s, u"2121"_s);
    protocol->setCurrentIndex(1);
    EXPECT_EQ(port->text(), u"2121"_s);

    // A key login hides the password and shows the key.
    Find<QComboBox>(u"cbFtpAuth"_s)->setCurrentIndex(1);
    EXPECT_FALSE(Find(u"edFtpPassword"_s)->isVisible());
    EXPECT_TRUE(Find<QWidget>(u"pnlPrivateKeyFrame"_s)->isVisible());

    // An address with its own scheme keeps it; no address, no line.
    Type(u"edFtpServer"_s, u"ftp://files.example.com"_s);
    EXPECT_EQ(Find<QLabel>(u"lbFtpFullPath"_s)->text(), u"ftp://files.example.com/www/shop/"_s);
    Find(u"edFtpServer"_s)->clear();
    EXPECT_TRUE(Find<QLabel>(u"lbFtpFullPath"_s)->text().isEmpty());

    // The time-out takes digits only: e, E, + and - are refused.
    Type(u"edFtpTimeout"_s, u"1e+E-5"_s);
    // Each key is judged by itself: of the six typed, only 1 and 5 pass, which leaves "15".
    EXPECT_EQ(Find(u"edFtpTimeout"_s)->text(), u"15"_s);
}

TEST_F(ConnectionWizardTest, FinishShowsTheSummaryAndWritesTheNewProfile)
{
    Open(true);
    Type(u"edStoreURL"_s, u"https://www.example.com/shop"_s);
    wizard->SetCurrPage(wizard->tsStoreConnection());
    Click(u"btnDirect"_s);
    Type(u"edFtpServer"_s, u"files.example.com"_s);
    Type(u"edFtpUser"_s, u"shopftp"_s);
    Type(u"edFtpPassword"_s, u"ftp-secret"_s);
    Type(u"edFtpDirectory"_s, u"/www/shop"_s);
    // Only the FTP password's box is ticked. The summary must then show that password in clear
    // while the database password, whose box is left alone, stays starred.
    Click(u"cbFtpShowPassword"_s);
    wizard->SetCurrPage(wizard->tsDatabaseHost());
    Type(u"edDbHost"_s, u"db.example.com"_s);
    Type(u"edDbPort"_s, u"3307"_s);
    wizard->SetCurrPage(wizard->tsDatabaseLogin());
    Type(u"edDbUser"_s, u"shopdb"_s);
    Type(u"edDbPassword"_s, u"db-secret"_s);
    wizard->SetCurrPage(wizard->tsDatabaseName());
    Find<QComboBox>(u"cbDatabase"_s)->setEditText(u"oc_shop"_s);
    Type(u"edDbPrefix"_s, u"oc_"_s);
    wizard->SetCurrPage(wizard->tsConfigName());
    Type(u"edConfigName"_s, u"example.com_shop (Direct)"_s);
    wizard->Next();
    ASSERT_EQ(Page(), u"tsFinish"_s);
    const QStringList lines = Find<QPlainTextEdit>(u"memoSummary"_s)->toPlainText().split(u'\n');
    // Labels are padded to 18 columns so that the equals signs line up. These eight lines are
    // compared in order from the top; the FTP lines further down are only looked up by content.
    const QStringList expected{u"[example.com_shop (Direct)]"_s,
        u"Store URL         = https://www.example.com/shop"_s,
        u"Server Address    = db.example.com"_s, u"Server Port       = 3307"_s,
        u"Username          = shopdb"_s, u"Password          = **********"_s,
        u"Database          = oc_shop"_s, u"Prefix            = oc_"_s};
    EXPECT_EQ(lines.mid(0, expected.size()), expected);
    EXPECT_TRUE(lines.contains(u"FTP Password      = ftp-secret"_s)) << "its box is ticked";
    EXPECT_TRUE(lines.contains(u"FTP Directory     = /www/shop/"_s));
    EXPECT_TRUE(lines.contains(u"Use Passive Mode  = Yes"_s));

    wizard->Next();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_TRUE(wizard->IsDirectConnection());
    EXPECT_EQ(wizard->ConfigNameWiz(), u"example.com_shop (Direct)"_s);
    // Read back from the settings and not from the wizard, to show that Finish really stored the
    // values. The folder typed as "/www/shop" is stored with its closing slash.
    TConfigItem* item = ManagerSettings().GetConfigItemByName(u"example.com_shop (Direct)"_s);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetSettings(u"StoreURL"_s), u"https://www.example.com/shop"_s);
    EXPECT_EQ(item->GetSettings(u"FTPStoreDir"_s), u"/www/shop/"_s);
    EXPECT_EQ(item->GetSettings(u"DatabaseConnectionType"_s), u"direct"_s);
    EXPECT_EQ(item->GetSettings(u"CommonTablePrefix"_s), u"oc_"_s);
    EXPECT_EQ(item->MySQLSettings().Server, u"db.example.com"_s);
    EXPECT_EQ(item->MySQLSettings().Port, 3307);
    EXPECT_EQ(item->FTPClientSettings().Username, u"shopftp"_s);
}

TEST_F(ConnectionWizardTest, FinishOnTheEditPathWritesTheBridgeKindIntoTheEditedProfile)
{
    Open(false, false);
    Click(u"btnChangeCurrent"_s);
    wizard->SetCurrPage(wizard->tsStoreConnection());
    Click(u"btnBridge"_s);
    wizard->SetCurrPage(wizard->tsBridgeLogin());
    Type(u"edBridgeLogin"_s, u"keeper"_s);
    Type(u"edBridgePassword"_s, u"pa55word"_s);
    Click(u"cbBridgeShowPassword"_s);
    wizard->SetCurrPage(wizard->tsBridgeComplete());
    Type(u"edBridgeURL"_s, u"https://corner.example.com/shop/bridge_AbCd1234.php"_s);
    Type(u"edLocalDatabase"_s, u"corner_example_com_shop"_s);
    Type(u"edBridgePrefix"_s, u"oc_"_s);
    wizard->SetCurrPage(wizard->tsConfigName());
    // No name is typed: the edit path already holds the profile's own, and keeping it is no clash
    // with itself.
    wizard->Next();
    ASSERT_EQ(Page(), u"tsFinish"_s);
    const QStringList lines = wizard->SummaryLines();
    // Stops the test before at(0) and at(1) could read past the end of a shorter summary.
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines.at(0), u"[Corner Shop]"_s);
    EXPECT_EQ(
        lines.at(1), u"Bridge URL        = https://corner.example.com/shop/bridge_AbCd1234.php"_s);
    EXPECT_TRUE(lines.contains(u"Password          = pa55word"_s)) << "its box is ticked";
    wizard->Next();
    EXPECT_FALSE(wizard->isVisible());
    EXPECT_FALSE(wizard->IsNewConfiguration());
    EXPECT_TRUE(wizard->IsBridgeConnection());
    EXPECT_EQ(wizard->ConfigNameWiz(), kWizardTestShop);
    TConfigItem* item = ManagerSettings().GetConfigItemByName(kWizardTestShop);
    ASSERT_NE(item, nullptr);
    // SetUp saved this profile as direct, so "bridge" shows that the edit replaced the kind in the
    // same profile.
    EXPECT_EQ(item->GetSettings(u"DatabaseConnectionType"_s), u"bridge"_s);
    EXPECT_EQ(item->GetSettings(u"CommonTablePrefix"_s), u"oc_"_s);
    EXPECT_EQ(item->BridgeSettings().Login, u"keeper"_s);
    EXPECT_EQ(
        item->BridgeSettings().BridgeURL, u"https://corner.example.com/shop/bridge_AbCd1234.php"_s);
}

TEST_F(ConnectionWizardTest, TheDatabaseStepsTestAgainWhatChangedAndNameWhyTheyFail)
{
    const test::ServerAddress server = test::testServer();
    Open(true);
    wizard->SetCurrPage(wizard->tsStoreConnection());
    Click(u"btnDirect"_s);
    wizard->SetCurrPage(wizard->tsDatabaseHost());
    Type(u"edDbHost"_s, server.host);
    Type(u"edDbPort"_s, QString::number(server.port));
    wizard->Next();
    ASSERT_EQ(Page(), u"tsDatabaseLogin"_s);
    Type(u"edDbUser"_s, server.user);
    Type(u"edDbPassword"_s, server.password);
    wizard->Next();
    ASSERT_EQ(Page(), u"tsDatabaseName"_s);
    // The page asks for the server's databases once it is painted.
    auto* database = Find<QComboBox>(u"cbDatabase"_s);
    QApplication::processEvents();
    EXPECT_GT(database->count(), 0);
    EXPECT_FALSE(database->currentText().isEmpty()) << "the first name is taken";
    EXPECT_EQ(database->findText(u"mysql"_s), -1) << "the server's own databases are not offered";
    // The first name may be another test's scratch database, gone by the
    // time the page tests it: the database tested is one of this test's own.
    test::ScratchDatabase own(u"wizsteps"_s);
    // The scratch database object lives to the end of the test, so its database still exists when
    // Next tries the name.
    database->setEditText(own.name());
    wizard->Next();
    EXPECT_EQ(Page(), u"tsConfigName"_s) << "a new profile is named next";

    // A changed port: the host is tested again, and the failure says why.
    wizard->Back();
    wizard->Back();
    wizard->Back();
    ASSERT_EQ(Page(), u"tsDatabaseHost"_s);
    // Only the port changes; host, user and password stay as they had passed. The step may not
    // rely on its earlier success and has to connect again.
    Type(u"edDbPort"_s, QString::number(tb::test::closedLoopbackPort()));
    QString text;
    AnswerBox(u"OK"_s, &text);
    wizard->Next();
    EXPECT_EQ(Page(), u"tsDatabaseHost"_s);
    EXPECT_TRUE(text.contains(kcvCannotConnectHost)) << text.toStdString();
    EXPECT_TRUE(text.contains(kcvCheckHostAndPort)) << text.toStdString();

    // Back on the right port, a wrong password fails the login with the
    // server's words.
    Type(u"edDbPort"_s, QString::number(server.port));
    wizard->Next();
    ASSERT_EQ(Page(), u"tsDatabaseLogin"_s);
    Type(u"edDbPassword"_s, server.password + u"-wrong"_s);
    // Emptied so that the checks below can be met only by the second box and not by words left
    // from the first.
    text.clear();
    AnswerBox(u"OK"_s, &text);
    wizard->Next();
    EXPECT_EQ(Page(), u"tsDatabaseLogin"_s);
    EXPECT_TRUE(text.contains(kcvCannotConnectDatabase)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"Access denied"_s)) << text.toStdString();
    EXPECT_TRUE(text.contains(kcvCheckLoginAndPassword)) << text.toStdString();
}

// The FTP page of a direct profile on a plain-http store: the bridge file
// and the configuration request (whose reply holds the database password)
// wait for the user's yes; with it the database pages are filled in.
TEST_F(ConnectionWizardTest, APlainHttpStoreAsksBeforeItsConfigurationIsFetched)
{
    RegisterFileTransferService();
    // Runs on every way out of the test, including an early return from a failed ASSERT, so that
    // later tests do not find these services still registered.
    const TScopeExit unregister([] {
        SetFileTransferService(nullptr);
        SetShopFileTransferOps(nullptr);
    });
    test::TestShop shop(u"tb_wizard_shop"_s);
    const auto bridgeFiles = [&shop] {
        return QDir(shop.path()).entryList({u"bridge_*.php"_s}, QDir::Files);
    };
    struct TCase {
        QString Answer;
        QString Host;
        bool Autodetect;
        int Uploaded;
    };
    // Both rows share one shop folder, so "No" has to come first: after "Yes" the uploaded file
    // would already be there and the count of 0 could not hold.
    const TCase cases[] = {
        {u"No"_s, QString(), false, 0},
        {u"Yes"_s, test::testServer().host, true, 1},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.Answer.toStdString());
        Open(true);
        FillShopUpToFtp(shop, u"btnDirect"_s);
        QString question;
        AnswerBox(each.Answer, &question);
        wizard->Next();
        // Either answer moves on to the host page. "No" only leaves the host empty, offers no
        // autodetection and uploads nothing, so the user can still fill in the values by hand.
        ASSERT_EQ(Page(), u"tsDatabaseHost"_s) << question.toStdString();
        EXPECT_TRUE(question.contains(kcvPlainHttpWarning)) << question.toStdString();
        EXPECT_EQ(Find(u"edDbHost"_s)->text(), each.Host);
        EXPECT_EQ(Find<QPushButton>(u"btnAutodetectHost"_s)->isVisible(), each.Autodetect);
        EXPECT_EQ(bridgeFiles().size(), each.Uploaded);
        wizard.reset();
    }
    EXPECT_TRUE(QFileInfo(shop.path() + u"/tmp"_s).isDir()) << "the FTP test made the folder";
}

// The bridge kind on the run's shop: the login page generates a login, Next
// uploads the file and reads the table prefix, and the last bridge page
// tests the uploaded file at once; the name page then proposes the name.
TEST_F(ConnectionWizardTest, TheBridgePagesUploadTheFileAndTestItBeforeTheName)
{
    RegisterFileTransferService();
    const TScopeExit unregister([] {
        SetFileTransferService(nullptr);
        SetShopFileTransferOps(nullptr);
    });
    test::TestShop shop(u"tb_wizard_bridge"_s, u"shop_"_s);
    Open(true);
    FillShopUpToFtp(shop, u"btnBridge"_s);
    // On the bridge kind this step asks nothing, unlike the direct kind, where the plain-http
    // question comes here. It comes one page later, with the upload, which is why the answer is
    // armed only after the login page.
    wizard->Next();
    ASSERT_EQ(Page(), u"tsBridgeLogin"_s);
    EXPECT_FALSE(Find(u"edBridgeLogin"_s)->text().isEmpty()) << "generated on entry";
    EXPECT_EQ(Find(u"edBridgePassword"_s)->text().size(), 12);

    AnswerBox(u"Yes"_s);
    wizard->Next();
    ASSERT_EQ(Page(), u"tsBridgeComplete"_s);
    const QStringList files = QDir(shop.path()).entryList({u"bridge_*.php"_s}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    // The file's name is made during the upload, so the expected address is put together from the
    // store address and the one file found in the shop's folder.
    EXPECT_EQ(Find(u"edBridgeURL"_s)->text(), shop.storeUrl() + files.first());
    EXPECT_FALSE(Find(u"edLocalDatabase"_s)->text().isEmpty());
    EXPECT_EQ(Find(u"edBridgePrefix"_s)->text(), u"shop_"_s) << "read from the shop";
    EXPECT_EQ(OnlyHint(), nullptr) << "the uploaded file passed its test";
    EXPECT_TRUE(Find<QCheckBox>(u"cbRetrieveData"_s)->isEnabled());

    wizard->Next();
    ASSERT_EQ(Page(), u"tsConfigName"_s);
    // The shop's address depends on the run, so the expected name comes from the rule function and
    // not from fixed text.
    EXPECT_EQ(Find(u"edConfigName"_s)->text(),
        DefaultConfigName(shop.storeUrl(), TDatabaseConnectionType::dctBridge));
}

}  // namespace

}  // namespace tb
