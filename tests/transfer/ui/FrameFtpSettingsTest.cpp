// The FTP page of the preferences offscreen, made through the page registry
// and bound to the real settings store in a private home, driven by keys and
// clicks: the address and port rules, the rows of each protocol, the
// connection test against the run's vsftpd on a test shop's folder (passed,
// wrong root, wrong password), the page becoming untested on any edit, and
// the root folder picked in the remote browser.

#include "transfer/ui/FrameFtpSettingsBase.h"

#include "app/BalloonHint.h"
#include "app/PreferencesPages.h"
#include "connsetup/ui/ConnSetupFrameTestSupport.h"
#include "connsetup/ui/FrameSSHPrivateKey.h"
#include "foundation/ScopeGuard.h"
#include "transfer/FTPTaskManager.h"
#include "transfer/ui/FTPBrowserForm.h"

#include "support/TestShop.h"
#include "support/WaitUntil.h"
#include "ui/ModalAnswers.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

namespace tb::connsetuptest {

namespace {

using namespace Qt::StringLiterals;

// The dialog's side: the profile with the pages' values copied into it.
class TFtpPagePreferences : public IPreferences {
public:
    // Keeps a bare pointer: the profile belongs to the caller and has to outlive this object.
    explicit TFtpPagePreferences(TConfigItem* AProfile) : profile_(AProfile) { }
    TConfigItem* GetSelectedConfigItem() override
    {
        // Copies what the controls hold at this moment into the profile first, so a caller gets
        // values typed but not yet saved.
        ManagerSettings().FillItemFromControls(profile_);
        return profile_;
    }
    // Reports that no prefix was found and leaves the string it was given untouched.
    bool DetectStorePrefix(QString&) override { return false; }

private:
    TConfigItem* profile_;
};

// Each test calls MakePage, works the controls by keys, clicks or setters, and reads the result
// back from the page. Test Connection goes through PressTest when a message box is expected; a
// test that expects only a balloon hint clicks the button itself.
class FrameFtpSettings : public ConnSetupFrameTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, because Profile is read on the next line and its pointer is
        // kept.
        ConnSetupFrameTest::SetUp();
        Prefs = std::make_unique<TFtpPagePreferences>(Profile);
        RegisterFtpSettingsPage();
        // The hint controller is one instance for the whole process, so a balloon left by an
        // earlier test would be counted in this one.
        THintController::Instance().CloseAll();
    }
    void TearDown() override
    {
        THintController::Instance().CloseAll();
        ConnSetupFrameTest::TearDown();
    }

    // The page as the dialog makes it, filled from the profile.
    TFrameFtpSettingsBase* MakePage(const TFTPClientSettings* AServer = nullptr)
    {
        // A given server has to be in the profile before the controls are filled further down;
        // with null the profile stays as the test prepared it.
        if (AServer)
            Profile->SetFTPClientSettings(*AServer);
        const TPreferencesPageClass* pageClass = PreferencesPageClass(TPrefTabType::pttFtp);
        if (!pageClass) {
            ADD_FAILURE() << "the FTP page is not registered";
            // Callers check for null with an ASSERT, since a fatal assertion cannot be used in a
            // function that returns a value.
            return nullptr;
        }
        TPreferencesPageArgs args;
        args.Parent = Panel();
        args.Preferences = Prefs.get();
        args.Settings = &ManagerSettings();
        // The cast gives null if the registry made a page of some other class.
        auto* page = qobject_cast<TFrameFtpSettings*>(pageClass->Create(args));
        EXPECT_NE(page, nullptr);
        // Comes after Create, because there are no controls to fill before the page exists.
        ManagerSettings().FillControlsFromSettings(u"Shop"_s);
        // Needed for the checks that follow: a widget reports isVisible() only when its parents
        // are shown too, and focus needs a shown window.
        Show();
        return page;
    }
    // Replaces the text by real key events on the inner line edit, so the box goes through what a
    // user's typing sets off. An empty AText sends no keys after Delete and leaves the box empty.
    static void Retype(QComboBox* ABox, const QString& AText)
    {
        ABox->setFocus();
        ABox->lineEdit()->selectAll();
        QTest::keyClick(ABox->lineEdit(), Qt::Key_Delete);
        QTest::keyClicks(ABox->lineEdit(), AText);
    }
    // Presses Test Connection; the texts of the box it ends with.
    static QString PressTest(TFrameFtpSettingsBase& APage)
    {
        // Has to exist before the click, as the box is modal and may open while the click is still
        // being handled.
        uitest::ScopedModalAnswers answers({u"OK"_s});
        QTest::mouseClick(APage.bTestConnection(), Qt::LeftButton);
        // The result may arrive after the click has returned. If no box appears in time, the check
        // fails and an empty text is returned.
        EXPECT_TRUE(test::WaitUntil([&] { return !answers.Texts.isEmpty(); }));
        // Line breaks and runs of spaces become single spaces, so the expected texts can be
        // written on one line.
        return answers.Texts.join(u'|').simplified();
    }

    // The page receives only the raw pointer through its arguments, so the object lives in the
    // fixture and not in MakePage.
    std::unique_ptr<TFtpPagePreferences> Prefs;
};

TEST_F(FrameFtpSettings, TestConnectionCleansTheAddressAndAsksForTheMissingFields)
{
    struct TCase {
        const char* typed;
        const char* cleaned;
    };
    // The scheme goes whatever its case, and a doubled one goes entirely, while the host keeps its
    // capitals. Just one slash is taken from the end: "ftp.example.com//" becomes
    // "ftp.example.com/".
    const TCase cases[] = {
        {"http://host/", "host"},
        {"HTTPS://Shop.Example/", "Shop.Example"},
        {"http://https://files.example/", "files.example"},
        {"ftp.example.com//", "ftp.example.com/"},
        {"ftp.example.com", "ftp.example.com"},
    };
    TFrameFtpSettingsBase* page = MakePage();
    ASSERT_NE(page, nullptr);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.typed);
        // Without this the hint of the previous round could still be open, and the count of one
        // below would not speak for this click.
        THintController::Instance().CloseAll();
        Retype(page->cbFTPAddress(), QLatin1String(c.typed));
        // No user name: nothing is sent, the user is asked for it.
        QTest::mouseClick(page->bTestConnection(), Qt::LeftButton);
        // The address is cleaned even though the test stops at the empty user name.
        EXPECT_EQ(page->cbFTPAddress()->currentText(), QLatin1String(c.cleaned));
        EXPECT_EQ(page->window()->focusWidget(), page->cbFTPUserName());
        const QList<TBalloonHint*> hints = THintController::Instance().OpenHints();
        ASSERT_EQ(hints.size(), 1);
        EXPECT_EQ(hints.first()->Text(), u"Please enter required value"_s);
        EXPECT_FALSE(page->FTPConnectionTested());
    }
    // The address is still the one from the last case. With no root folder the path is the scheme,
    // the host and a slash; with "/public_html" a closing slash is added.
    EXPECT_EQ(page->lStoreRootDirPath()->text(), u"ftp://ftp.example.com/"_s);
    page->beStoreRootDir()->setText(u"/public_html"_s);
    EXPECT_EQ(page->lStoreRootDirPath()->text(), u"ftp://ftp.example.com/public_html/"_s);
}

TEST_F(FrameFtpSettings, ProtocolChoiceMovesTheUsualPortAndShowsItsRows)
{
    struct TCase {
        const char* port;
        QList<TFileProtocol> clicks;
        const char* after;
    };
    using P = TFileProtocol;
    // Only a usual port or an empty box follows the protocol: 21 turns into 22 for SFTP and back
    // into 21 for FTP, and 22 turns into 21 for FTPES. A port such as 2121 is taken as the user's
    // own and survives every switch.
    const TCase cases[] = {
        {"21", {P::fpSFTP}, "22"},
        {"21", {P::fpSFTP, P::fpFTP}, "21"},
        {"2121", {P::fpSFTP}, "2121"},
        {"2121", {P::fpSFTP, P::fpFTPS}, "2121"},
        {"22", {P::fpFTPES}, "21"},
        {"", {P::fpSFTP}, "22"},
    };
    TFrameFtpSettingsBase* page = MakePage();
    ASSERT_NE(page, nullptr);
    const QHash<P, QRadioButton*> buttons = {{P::fpFTP, page->rbFTP()}, {P::fpSFTP, page->rbSFTP()},
        {P::fpFTPS, page->rbFTPS()}, {P::fpFTPES, page->rbFTPES()}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.port);
        // Every case starts from FTP. The click comes before the port is typed, since it may
        // itself move the port the previous case left: 22 after SFTP would become 21.
        QTest::mouseClick(page->rbFTP(), Qt::LeftButton);
        Retype(page->cbFTPPort(), QLatin1String(c.port));
        for (P protocol : c.clicks)
            QTest::mouseClick(buttons.value(protocol), Qt::LeftButton);
        EXPECT_EQ(page->cbFTPPort()->currentText(), QLatin1String(c.after));
        // The clicks are made in order, so the last one decides the protocol.
        EXPECT_EQ(page->Protocol(), c.clicks.last());
    }

    // The flags after byKey are the expected visibility of each row for that protocol and sign-in
    // choice.
    struct TRows {
        P protocol;
        bool byKey;
        bool passive, ssl, password, auth, key, ciphers;
    };
    // The sign-in choice counts for SFTP only, where it swaps the password row for the key row.
    // The FTPES case has the key chosen and still expects the password row and no key row.
    const TRows rows[] = {
        {P::fpFTP, false, true, false, true, false, false, false},
        {P::fpFTPS, false, true, true, true, false, false, false},
        {P::fpFTPES, true, true, true, true, false, false, false},
        {P::fpSFTP, false, false, false, true, true, false, true},
        {P::fpSFTP, true, false, false, false, true, true, true},
    };
    for (const TRows& r : rows) {
        SCOPED_TRACE(FileProtocolToStr(r.protocol).toStdString() + (r.byKey ? " by key" : ""));
        QTest::mouseClick(buttons.value(r.protocol), Qt::LeftButton);
        (r.byKey ? page->rbAuthPrivateKey() : page->rbAuthPassword())->setChecked(true);
        EXPECT_EQ(page->liPassiveMode()->isVisible(), r.passive);
        EXPECT_EQ(page->liSSLVersion()->isVisible(), r.ssl);
        EXPECT_EQ(page->liPassword()->isVisible(), r.password);
        EXPECT_EQ(page->liAuthType()->isVisible(), r.auth);
        EXPECT_EQ(page->liPrivateKey()->isVisible(), r.key);
        EXPECT_EQ(page->liSftpCiphers()->isVisible(), r.ciphers);
    }
    // Emptying the image cache is there whatever the protocol.
    EXPECT_TRUE(page->bClearImagesCache()->isEnabled());
}

TEST_F(FrameFtpSettings, TestConnectionOnTheShopsServerChecksTheRootFolder)
{
    const test::TestShop shop(u"tb_unused"_s);
    struct TCase {
        const char* what;
        QString root;
        bool rightPassword;
        bool tested;
        QString box;  // the start of the box's text
        QString folderAfter;
    };
    // A folder that passes is rewritten with a leading slash: the bare tag becomes "/" plus the
    // tag, with no slash added at the end. A folder that fails stays as it was typed, so the user
    // can correct it.
    const TCase cases[] = {
        {"the shop's folder", shop.ftpStoreDir(), true, true, u"FTP was connected successfully!"_s,
            u"/"_s + shop.tag() + u'/'},
        {"the shop's folder below the login folder", shop.tag(), true, true,
            u"FTP was connected successfully!"_s, u"/"_s + shop.tag()},
        {"a folder that is not the shop's", shop.ftpNotRootDir(), true, false,
            u"FTP connection is not accessible. Error checking directory: Directory \""_s
                + shop.ftpNotRootDir() + u"\" is not root directory of your store"_s,
            shop.ftpNotRootDir()},
        {"a folder that does not exist", u"/no-such-folder-here"_s, true, false,
            u"FTP connection is not accessible. Invalid store root directory specified. Please "
            "specify another one"_s,
            u"/no-such-folder-here"_s},
        {"a wrong password", shop.ftpStoreDir(), false, false,
            u"FTP connection is not accessible. "_s, shop.ftpStoreDir()},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Each round makes another page on the same settings store, so the controls registered by
        // the previous page are dropped first.
        ManagerSettings().ControlsMapFree();
        // A fresh copy each round, so the wrong password of one case cannot reach another.
        TFTPClientSettings server = test::TestShop::ftpSettings();
        if (!c.rightPassword)
            server.Password = u"not-the-password"_s;
        TFrameFtpSettingsBase* page = MakePage(&server);
        ASSERT_NE(page, nullptr);
        page->beStoreRootDir()->setFocus();
        // The box holds the profile's folder after filling; it is emptied so that the keys give
        // exactly the root of this case.
        page->beStoreRootDir()->clear();
        QTest::keyClicks(page->beStoreRootDir(), c.root);
        const QString box = PressTest(*page);
        // Only the start is compared, because the server's own wording may follow it.
        EXPECT_TRUE(box.startsWith(c.box)) << box.toStdString();
        EXPECT_EQ(page->FTPConnectionTested(), c.tested);
        EXPECT_EQ(page->beStoreRootDir()->text(), c.folderAfter);
        if (!c.rightPassword) {
            // The server's own words follow.
            EXPECT_TRUE(page->FTPConnectionError().contains(u"530"_s)
                || page->FTPConnectionError().contains(u"Login incorrect"_s, Qt::CaseInsensitive))
                << page->FTPConnectionError().toStdString();
            // The box text was already simplified by PressTest, so the stored error gets the same
            // treatment before the two are compared.
            EXPECT_TRUE(box.endsWith(page->FTPConnectionError().simplified()));
            EXPECT_FALSE(Logged().contains(server.Password)) << "no password in a log";
        }
    }
}

// The task manager's wait hooks, recorded: a test that ran as one of its
// tasks waited through them.
class FtpPageRecordingWaits : public IFTPManagerUi {
public:
    // Counts the waits started. It tells a test that ran through the manager from one that
    // connected by itself, which the message box alone would not show.
    int begun = 0;
    void BeginWait(const QString&, bool) override { ++begun; }
    // Never cancelled, so each wait lasts until the task has ended.
    bool WaitCancelled() override { return false; }
    void EndWait() override { }
    void ShowWarning(const QString&) override { }
    bool ConfirmWithRemember(int, const QString&, const QString&) override { return false; }
};

TEST_F(FrameFtpSettings, TestConnectionRunsAsATaskOfTheRunningManager)
{
    const test::TestShop shop(u"tb_unused"_s);
    const TFTPClientSettings server = test::TestShop::ftpSettings();
    TFrameFtpSettingsBase* page = MakePage(&server);
    ASSERT_NE(page, nullptr);
    auto waits = std::make_shared<FtpPageRecordingWaits>();
    SetFTPManagerUi(waits);
    // Also runs when an assertion leaves the test early. It is declared before the manager and so
    // runs after the manager's destructor, which still finds the hooks registered.
    const TScopeExit unregister([] { SetFTPManagerUi(nullptr); });
    // No call hands the manager to the page: that it exists is enough for Test Connection to run
    // as one of its tasks.
    TFTPTaskManager manager;
    const struct {
        QString root;
        bool tested;
    } cases[] = {{shop.ftpStoreDir(), true}, {shop.ftpNotRootDir(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root.toStdString());
        page->beStoreRootDir()->setText(c.root);
        const QString box = PressTest(*page);
        EXPECT_EQ(page->FTPConnectionTested(), c.tested) << box.toStdString();
    }
    // One wait for each case, the failed one included.
    EXPECT_EQ(waits->begun, 2);
    // Neither the passed nor the failed test leaves a task behind in the queue.
    EXPECT_EQ(manager.WaitingItemsCount(false), 0);
}

TEST_F(FrameFtpSettings, AnyEditAfterAPassedTestMakesThePageUntested)
{
    const test::TestShop shop(u"tb_unused"_s);
    const TFTPClientSettings server = test::TestShop::ftpSettings();
    TFrameFtpSettingsBase* page = MakePage(&server);
    ASSERT_NE(page, nullptr);
    page->beStoreRootDir()->setText(shop.ftpStoreDir());
    struct TEdit {
        const char* what;
        std::function<void()> edit;
    };
    // Each entry makes one small change, most of them by a single key or click; the private key is
    // set through its frame's own method. The entries do not build on each other, as the loop
    // refills the page before each.
    const TEdit edits[] = {
        {"address", [&] { QTest::keyClick(page->cbFTPAddress()->lineEdit(), Qt::Key_Space); }},
        {"port", [&] { QTest::keyClick(page->cbFTPPort()->lineEdit(), Qt::Key_0); }},
        {"user", [&] { QTest::keyClick(page->cbFTPUserName()->lineEdit(), Qt::Key_X); }},
        {"password", [&] { QTest::keyClick(page->beFTPPassword(), Qt::Key_X); }},
        {"passive mode", [&] { ClickBox(page->cbUsePassiveMode()); }},
        {"root folder", [&] { QTest::keyClick(page->beStoreRootDir(), Qt::Key_Backspace); }},
        {"protocol", [&] { QTest::mouseClick(page->rbFTPES(), Qt::LeftButton); }},
        {"private key",
            [&] { page->FrameSSHPrivateKey()->SetPrivateKey(u"key\r\n#KEYNAME:id_rsa"_s); }},
    };
    for (const TEdit& e : edits) {
        SCOPED_TRACE(e.what);
        // Back to the shop's values, tested.
        ManagerSettings().FillControlsFromSettings(u"Shop"_s);
        // Refilling replaces the root folder, so it is set again. This has to come before the test
        // is pressed, since changing the folder is itself an edit that makes the page untested.
        page->beStoreRootDir()->setText(shop.ftpStoreDir());
        // Fatal on purpose: if the test had not passed, the page would be untested anyway and the
        // check after the edit would prove nothing.
        ASSERT_EQ(PressTest(*page), u"FTP was connected successfully!"_s);
        ASSERT_TRUE(page->FTPConnectionTested());
        e.edit();
        EXPECT_FALSE(page->FTPConnectionTested());
    }
}

TEST_F(FrameFtpSettings, BrowseButtonPutsTheFolderPickedInTheBrowserIntoTheRootBox)
{
    const test::TestShop shop(u"tb_unused"_s);
    const TFTPClientSettings server = test::TestShop::ftpSettings();
    TFrameFtpSettingsBase* page = MakePage(&server);
    ASSERT_NE(page, nullptr);
    bool driven = false;
    QString treeTop;
    // The click on the browse button does not return while the modal browser is open, so the
    // browser is worked from a timer that fires inside its event loop.
    QTimer driver;
    driver.setInterval(10);
    QObject::connect(&driver, &QTimer::timeout, [&] {
        auto* browser = qobject_cast<TFTPFileBrowserForm*>(QApplication::activeModalWidget());
        // Ticks before the browser is visible are skipped, and so are those after it has been
        // driven once.
        if (driven || !browser || !browser->isVisible())
            return;
        // Set before any key is sent, so a tick that arrives while the keys are handled or the
        // dialog closes does not start a second run.
        driven = true;
        QTreeWidget* tree = browser->FTPTreeView();
        // Walks down from the current item until the shop's folder is reached. The limit of 300
        // ends the walk when the folder is not there and the current item no longer moves.
        for (int i = 0;
             i < 300 && tree->currentItem() && tree->currentItem()->text(0) != shop.tag(); ++i)
            QTest::keyClick(tree, Qt::Key_Down);
        // A button is clicked in either case, so a missing folder shows up in the check of the
        // root box instead of leaving the test waiting in the dialog.
        if (tree->currentItem() && tree->currentItem()->text(0) == shop.tag())
            QTest::mouseClick(browser->bbOk(), Qt::LeftButton);
        else
            browser->BitBtn2()->click();
    });
    driver.start();
    QTest::mouseClick(page->bBrowseStoreRootDir(), Qt::LeftButton);
    // Tells a browser that never opened from one in which the folder was not found.
    EXPECT_TRUE(driven);
    // The picked folder arrives as the bare tag, without a leading slash.
    EXPECT_EQ(page->beStoreRootDir()->text(), shop.tag());
    // And that folder passes the test.
    EXPECT_EQ(PressTest(*page), u"FTP was connected successfully!"_s);
}

TEST_F(FrameFtpSettings, RegisteredPageBindsTheProfilesKeys)
{
    TFTPClientSettings stored;
    stored.FileProtocol = TFileProtocol::fpSFTP;
    stored.Server = u"files.shop.example"_s;
    stored.Port = 2222;
    stored.Username = u"deploy"_s;
    // The outer spaces are part of the password and have to survive both filling and saving,
    // unlike those around the root folder and the user name, which are trimmed.
    stored.Password = u" pass word "_s;
    stored.AuthType = TAuthType::atByKeyFile;
    stored.PrivateKey = u"key text\r\n#KEYNAME:id_ed25519"_s;
    stored.FSftpCiphers = TSftpCiphers::scAES256_ctr;
    stored.FSslVersion = TSSLVersion::TLSv1_2;
    stored.PassiveMode = false;
    Profile->SetSettings(u"FTPStoreDir"_s, u" /public_html/ "_s);
    Profile->SetIntegerSettings(u"MaxFTPThreads"_s, 3);
    // One address per line; the two lines become the two entries counted below. The stored server
    // is already among them and adds no third.
    ManagerSettings().SetSettings(u"FTPAddressList"_s, u"old.example\r\nfiles.shop.example"_s);
    TFrameFtpSettingsBase* page = MakePage(&stored);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->rbSFTP()->isChecked());
    EXPECT_EQ(page->cbFTPPort()->currentText(), u"2222"_s) << "filling is no click";
    EXPECT_EQ(page->beFTPPassword()->text(), u" pass word "_s);
    EXPECT_EQ(page->beFTPPassword()->echoMode(), QLineEdit::Password);
    EXPECT_TRUE(page->rbAuthPrivateKey()->isChecked());
    EXPECT_EQ(page->cbSftpCiphers()->currentText(), u"AES256_ctr"_s);
    EXPECT_EQ(page->cbSSLVersion()->currentText(), u"TLS 1.2"_s);
    EXPECT_FALSE(page->cbUsePassiveMode()->isChecked());
    EXPECT_EQ(page->beStoreRootDir()->text(), u"/public_html/"_s);
    EXPECT_EQ(page->seMaxFTPThread()->value(), 3);
    EXPECT_EQ(page->cbFTPAddress()->count(), 2);
    EXPECT_EQ(page->GetIntegerItems(u"FTPPort"_s), 2222);

    // Leaving SFTP keeps port 2222, as it is not a usual port; the saved value is checked below.
    QTest::mouseClick(page->rbFTPS(), Qt::LeftButton);
    // Index 3 is the entry saved as TLSv1, as the check after the restart shows.
    page->cbSSLVersion()->setCurrentIndex(3);
    Retype(page->cbFTPUserName(), u" shopowner "_s);
    ManagerSettings().FillSettingsFromControls(u"Shop"_s);
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    // The settings are written out first and then started anew, so the values checked below come
    // from storage and not from memory.
    Home.restartSettings();
    // Looked up again by name, because Profile points to the item from before the restart.
    TConfigItem* shop = ManagerSettings().FindConfigItemByName(u"Shop"_s);
    ASSERT_NE(shop, nullptr);
    const TFTPClientSettings saved = shop->FTPClientSettings();
    EXPECT_EQ(saved.FileProtocol, TFileProtocol::fpFTPS);
    EXPECT_EQ(saved.Port, 2222);
    EXPECT_EQ(saved.Username, u"shopowner"_s);
    EXPECT_EQ(saved.Password, u" pass word "_s);
    EXPECT_EQ(saved.FSslVersion, TSSLVersion::TLSv1);
    // The key is kept although FTPS does not use it, so going back to SFTP does not lose it.
    EXPECT_EQ(saved.PrivateKey, stored.PrivateKey);
    EXPECT_EQ(shop->GetSettings(u"FTPStoreDir"_s), u"/public_html/"_s);

    // An unknown name is refused with one text on reading and another on writing. The last check
    // uses a name that exists but holds text, and the integer setter refuses it as well.
    EXPECT_EQ(ThrownText([&] { page->GetItems(u"FTPNothing"_s); }), u"not found item FTPNothing"_s);
    EXPECT_EQ(ThrownText([&] { page->SetItems(u"FTPNothing"_s, {}); }),
        u"not supported item FTPNothing"_s);
    EXPECT_EQ(ThrownText([&] { page->SetIntegerItems(u"FTPAddress"_s, 1); }),
        u"not supported item FTPAddress"_s);
}

}  // namespace

}  // namespace tb::connsetuptest
