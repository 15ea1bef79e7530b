// The connection wizard from a first start in a fresh home to a connected
// main window, on each shop fixture: the main window opens the wizard for a
// new profile, the test types the store address, the FTP account and the
// shop's data as a user would, and Finish leaves the window connected to the
// new profile with the shop's products, which the product window then lists.
// A direct profile takes its database from the shop's own configuration; a
// bridge profile uploads its file, tests it and downloads the shop into its
// local copy. Neither leaves a password in the settings, nor the bridge
// password in the shop's access log.

#include "WizardDriving.h"
#include "app/AppTestSupport.h"

#include "app/BalloonHint.h"
#include "app/MainWindow.h"
#include "app/ReconnectHandlers.h"
#include "app/ShopCore.h"
#include "automation/LocalCopyScriptRestorer.h"
#include "automation/SampleDatabaseRestorer.h"
#include "connsetup/WizardRules.h"
#include "connsetup/WizardTexts.h"
#include "connsetup/ui/ConnectionWizard.h"
#include "db/TbConnection.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "model/ConnectionWizardHook.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/mysql/MySqlResult.h"
#include "products/Products.h"
#include "settings/ConfigItem.h"
#include "settings/FileTransferService.h"
#include "settings/ManagerSettings.h"
#include "support/AllowAllUserAccess.h"
#include "support/SecretScan.h"
#include "support/TestServer.h"
#include "support/TestShop.h"
#include "support/WaitUntil.h"
#include "transfer/FTPClient.h"
#include "ui/DisplayerFilter.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/html/TbCefApplication.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDirIterator>
#include <QtCore/QPointer>
#include <QtCore/QRegularExpression>
#include <QtCore/QUrl>
#include <QtTest/QTest>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

using namespace Qt::StringLiterals;
using namespace tb::test;

// The product editor's descriptions run in the embedded browser.
const bool kBrowserAppForEndToEnd = [] {
    // Runs while the globals of this file are initialised, so the application object exists before
    // SetUp() calls StartMainProcess() on it. The constant is there for this side effect; its
    // value is not read.
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

// Creates the shop objects in its constructor, so they exist before the main window receives a
// pointer to the core. The using-declarations let RunFirstStart() call two of the start-up steps
// itself, in the order it needs.
class EndToEndCore : public TOCCore {
public:
    EndToEndCore() { CreateShopObjects(); }
    using TOCCore::PrepareLocalServer;
    using TOCCore::RestoreSampleDataIfNeeded;
};

// The parameter chooses the shop schema to load. The test body hands a script to RunFirstStart(),
// which runs it inside the wizard's own event loop; most helpers below work on Wizard, which is
// set only while that script runs.
class ConnectWizardEndToEndTest : public AppTest, public ::testing::WithParamInterface<OpenCart> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // These registrations are process-wide, not tied to the fixture, so TearDown() has to
        // withdraw each of them. A registration added here needs its counterpart there.
        test::RegisterAllowAllUserAccess();
        RegisterSampleDatabaseRestorer();
        RegisterLocalCopyRestorer();
        RegisterFileTransferService();
        RegisterConnectionWizard();
        TTbCefApplication::GlobalCEFApp()->StartMainProcess();
        // The fixture's tables must be loaded before the UPDATE below can mark a row in them.
        Shop.loadOpenCart(GetParam());
        // A product only this shop has (the sample shop has the same ones).
        Shop.exec(u"UPDATE %1product SET model = '%2' ORDER BY product_id LIMIT 1"_s.arg(
            Prefix, MarkedModel));
    }
    void TearDown() override
    {
        // Hints are closed and the global services withdrawn while the application set up by the
        // base class still stands; the base class comes down last. A service left registered would
        // reach the next test of the same process.
        THintController::Instance().CloseAll();
        SetConnectionWizardRunner({});
        SetFileTransferService(nullptr);
        SetShopFileTransferOps(nullptr);
        SetLocalCopyRestorer(nullptr);
        SetSampleDatabaseRestorer(nullptr);
        SetUserAccessService(nullptr);
        TReconnectHandlers::Clear();
        AppTest::TearDown();
    }

    // Goes into the name of the local copy's database beside the process id, so that the runs for
    // the two schemas do not share one: "23" for V2302, "30" for V3038.
    QString FixtureTag() const { return GetParam() == OpenCart::V2302 ? u"23"_s : u"30"_s; }

    // Starts the program's core and main window on the first run and, once
    // the wizard it opens is up, hands it to AScript (inside the wizard's own
    // loop); returns when the window is connected again after Finish.
    void RunFirstStart(const std::function<void()>& AScript)
    {
        // A home that has been used before would not lead to the wizard for a new profile, so the
        // run stops here instead of waiting for it.
        ASSERT_TRUE(ManagerSettings().IsFirstAppRun());
        // The window keeps a pointer to the core, so the core is declared first and is destroyed
        // after the window.
        EndToEndCore core;
        core.PrepareLocalServer();
        core.RestoreSampleDataIfNeeded(true);
        TfmMain main(Ui, &core);
        main.SetWizardDelays(0, 0);
        core.ReconnectMainConnection({});
        int refreshes = 0;
        QObject::connect(&main, &TfmMain::connectionStatusRefreshed, [&refreshes] { ++refreshes; });
        bool scripted = false;
        bool cancelled = false;
        // Armed before show(), because the wizard runs its own modal loop: a call placed after
        // show() or after the wait would not get its turn while that loop runs. The timer behind
        // WhenWizard() fires inside it.
        WhenWizard([&](TfmConnectionWizard* AWizard) {
            Wizard = AWizard;
            EXPECT_EQ(Page(), u"tsStoreURL"_s) << "a first run opens the wizard for a new profile";
            AScript();
            scripted = true;
            // A failed step: the test ends here.
            if (Wizard && Wizard->isVisible()) {
                // An ASSERT_ that fails in the script leaves the script alone, not this function,
                // so the wizard is still on screen here. Without the cancel its modal loop would
                // go on waiting for a user.
                cancelled = true;
                test::CancelWizard(*Wizard);
            }
            // From here on Page() gives an empty string instead of reaching into a wizard that may
            // be gone.
            Wizard = nullptr;
        });
        main.show();
        // The whole script runs within this wait, uploads and downloads included, hence the
        // generous limit.
        ASSERT_TRUE(SpinUntil([&] { return scripted; }, 120000));
        ASSERT_FALSE(cancelled) << "the wizard did not finish";
        // Drops the refreshes counted so far, those of the start-up included, so that the next
        // wait can end only on one that follows the script.
        refreshes = 0;
        ASSERT_TRUE(SpinUntil([&] { return refreshes > 0; }, 60000)) << "no reconnect";
        IMainConnection* connection = core.GetMainConnection();
        ASSERT_TRUE(connection && connection->Connected());
        const QString current = ManagerSettings().CurrentConfigName();
        EXPECT_TRUE(main.ConnectionPanel()->text().contains(current + u':'))
            << main.ConnectionPanel()->text().toStdString();
        const auto count =
            connection->Query(u"SELECT COUNT(*) FROM /*PREFIX*/product WHERE status = 1"_s);
        ASSERT_TRUE(count && count->rowCount() == 1);
        EXPECT_EQ(count->value(0, 0).toInt(),
            Shop.scalar(u"SELECT COUNT(*) FROM %1product WHERE status = 1"_s.arg(Prefix)).toInt());
        // Two empty shops would also agree, so the count must be above zero as well.
        EXPECT_GT(count->value(0, 0).toInt(), 0);
        ExpectProductWindowListsTheShop();
    }
    // The product window, opened as its command opens it, lists the shop's
    // products through the new connection.
    void ExpectProductWindowListsTheShop()
    {
        const QPointer<TfmProducts> window = ShowProducts(Ui);
        ASSERT_FALSE(window.isNull());
        // Deletes the window on every way out, including a failed ASSERT_. If the window has
        // already gone, the QPointer yields null and the delete does nothing.
        const TScopeExit close([&window] { delete window.data(); });
        // The product list may come up after the window does, so the events are run until it is
        // there.
        ASSERT_TRUE(SpinUntil([&] { return window->Products() != nullptr; }));
        auto* grid = window->Products()->GridDisplayer();
        TTbGridDBTableView& list = *grid->TbGrid()->GridView();
        // "Show all" in the list's filter: every product, whatever the tree chose.
        auto* filter = dynamic_cast<TDisplayerWithSearchFilter*>(grid->Filter());
        ASSERT_NE(filter, nullptr);
        filter->ShowAllRecords();
        // Reads the ids from the grid's model and sorts them, so the order on screen does not
        // matter. Duplicates stay in, so a product listed twice fails the comparison.
        const auto listed = [&list] {
            QList<int> ids;
            for (int row = 0; row < list.gridModel().rowCount(); ++row)
                ids << list.gridModel().value(row, u"product_id"_s).toInt();
            std::sort(ids.begin(), ids.end());
            return ids;
        };
        QList<int> expected;
        // The ids arrive as one text such as "28,29,100" and are turned into numbers before
        // sorting, since as text "100" would come before "28". An empty table gives an empty list,
        // which the ASSERT_ below rejects.
        for (const QString& id :
            Shop.scalar(u"SELECT GROUP_CONCAT(product_id) FROM %1product"_s.arg(Prefix))
                .toString()
                .split(u',', Qt::SkipEmptyParts))
            expected << id.toInt();
        std::sort(expected.begin(), expected.end());
        ASSERT_FALSE(expected.isEmpty());
        // The rows may arrive while events are processed, so the list is read again until it
        // matches. The message gives both sizes, which tells a partly filled list from a wrong
        // one.
        EXPECT_TRUE(SpinUntil([&] { return listed() == expected; }, 30000))
            << listed().size() << " listed of " << expected.size();
        // Equal ids do not tell this shop from the sample shop; the marked model does.
        QStringList models;
        for (int row = 0; row < list.gridModel().rowCount(); ++row)
            models << list.gridModel().value(row, u"model"_s).toString();
        EXPECT_TRUE(models.contains(MarkedModel)) << models.join(u", "_s).toStdString();
    }
    static void WhenWizard(std::function<void(TfmConnectionWizard*)> AAction, int ATries = 3000)
    {
        // Looks every 10 ms and arms itself again with one try less, so 3000 tries give up after
        // about 30 seconds with a failure. A single-shot timer is used because it also fires in
        // the modal loop that the wizard starts.
        QTimer::singleShot(10, [AAction, ATries] {
            auto* wizard = qobject_cast<TfmConnectionWizard*>(QApplication::activeModalWidget());
            if (wizard && wizard->isVisible())
                AAction(wizard);
            else if (ATries > 0)
                WhenWizard(AAction, ATries - 1);
            else
                ADD_FAILURE() << "the first run opened no wizard";
        });
    }

    template <class T = QLineEdit> T* Find(const QString& AName)
    {
        return test::FindInWizard<T>(Wizard, AName);
    }
    void Click(const QString& AName) { test::ClickInWizard(Wizard, AName); }
    void Type(const QString& AName, const QString& AText)
    {
        test::TypeInWizard(Wizard, AName, AText);
    }
    QString Page() const { return Wizard ? Wizard->CurrPage()->objectName() : QString(); }
    // Next, as the user presses it.
    void Next()
    {
        // The click returns after the step has run, with any box it showed already answered.
        // AnswerBox() therefore has to be called before Next() on a step that asks something.
        QTest::mouseClick(Wizard->bbNext(), Qt::LeftButton);
        QApplication::processEvents();
    }
    // The store address, the kind and the FTP account of the test's shop,
    // then Next on the FTP page.
    void FillShopAndFtp(const QString& AKindButton)
    {
        // Clicking the kind button turns the page by itself, so no Next() follows it. The function
        // ends on the FTP page with the account typed and leaves the last Next() to the caller.
        Type(u"edStoreURL"_s, Site.storeUrl());
        Next();
        ASSERT_EQ(Page(), u"tsStoreConnection"_s);
        Click(AKindButton);
        ASSERT_EQ(Page(), u"tsFTPSettings"_s);
        test::TypeShopFtpAccount(Wizard, Site);
    }
    static void AnswerBox(const QString& ACaption, QString* AText = nullptr)
    {
        // Only arms the answer; the box appears later, during the click that follows. The string
        // behind AText is filled at that time and has to live until then.
        test::AnswerWizardBox(ACaption, AText);
    }
    // The summary on the Finish page, then Finish.
    QStringList SummaryThenFinish()
    {
        // Must be called on the page with the profile's name. The text is read between the two
        // clicks because the second one closes the wizard.
        Next();
        EXPECT_EQ(Page(), u"tsFinish"_s);
        const QStringList lines =
            Find<QPlainTextEdit>(u"memoSummary"_s)->toPlainText().split(u'\n');
        Next();
        EXPECT_FALSE(Wizard->isVisible()) << "Finish closes the wizard";
        return lines;
    }
    // The settings a profile of this run must hold, whatever its kind.
    void ExpectProfileKeys(const QString& AName, const QString& AKind)
    {
        EXPECT_EQ(ManagerSettings().CurrentConfigName(), AName);
        TConfigItem* item = ManagerSettings().GetConfigItemByName(AName);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetSettings(u"StoreURL"_s), Site.storeUrl());
        EXPECT_EQ(item->GetSettings(u"FTPStoreDir"_s), Site.ftpStoreDir());
        EXPECT_EQ(item->GetSettings(u"DatabaseConnectionType"_s), AKind);
        EXPECT_EQ(item->GetSettings(u"CommonTablePrefix"_s), Prefix);
        // The HTTPS options as the wizard left them: untouched, so the defaults.
        EXPECT_EQ(item->GetIntegerSettings(u"HTTPSslVersion"_s), 0);
        EXPECT_FALSE(item->GetBooleanSettings(u"HttpServerNameIndication"_s));
        // Written, not merely defaulted on reading.
        ManagerSettings().SaveToRegistry();
        // The contents of all files are joined, so the check does not depend on which file the
        // settings go to. A file that cannot be opened adds nothing, and a key missing for that
        // reason fails below.
        QString stored;
        QDirIterator files(Dir.path(), QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (file.open(QIODevice::ReadOnly))
                stored += QString::fromUtf8(file.readAll());
        }
        for (const char* key : {"HTTPSslVersion", "HttpServerNameIndication", "FTPStoreDir"})
            EXPECT_TRUE(stored.contains(QString::fromLatin1(key))) << key;
    }
    // No file of the private home holds any of ASecrets in any form.
    void ExpectNoSecretsStored(const QStringList& ASecrets)
    {
        // Saves first, so that the scan sees the settings as they end up on disk and not an
        // earlier state.
        ManagerSettings().SaveToRegistry();
        EXPECT_EQ(FilesHoldingSecrets(Dir.path(), ASecrets), QStringList());
    }
    // The summary shows a mask of ten asterisks, so the expected line needs nothing from the
    // account itself.
    static QString FtpPasswordLine() { return u"FTP Password      = **********"_s; }

    // Members are initialised in the order of their declaration, and Site takes both Shop and
    // Prefix, so these two must stay above it.
    const QString Prefix = u"oc_"_s;
    // The process id makes the mark differ between runs, for example "Wizard run 4711", so a value
    // left by another run is not mistaken for it.
    const QString MarkedModel = u"Wizard run %1"_s.arg(QCoreApplication::applicationPid());
    ScratchDatabase Shop{u"e2e"_s};
    TestShop Site{Shop, Prefix};
    TfmConnectionWizard* Wizard = nullptr;
};

TEST_P(ConnectWizardEndToEndTest, ADirectProfileTakesItsDatabaseFromTheShopsConfiguration)
{
    const TFTPClientSettings ftp = TestShop::ftpSettings();
    const ServerAddress server = testServer();
    QString name;
    QStringList summary;
    RunFirstStart([&] {
        FillShopAndFtp(u"btnDirect"_s);
        // A plain-http store: the configuration (with the database
        // password) is fetched only after a yes.
        QString question;
        // Armed before Next(), which shows the question and does not return until it is answered.
        AnswerBox(u"Yes"_s, &question);
        Next();
        ASSERT_EQ(Page(), u"tsDatabaseHost"_s) << question.toStdString();
        EXPECT_TRUE(question.contains(kcvPlainHttpWarning)) << question.toStdString();
        EXPECT_EQ(Find(u"edDbHost"_s)->text(), server.host);
        // The shop's configuration names no port: the default stays until
        // the user types the test server's own.
        EXPECT_EQ(Find(u"edDbPort"_s)->text(), u"3306"_s);
        Type(u"edDbPort"_s, QString::number(server.port));
        Next();
        ASSERT_EQ(Page(), u"tsDatabaseLogin"_s);
        // The test has typed neither the user nor the password: both come from the configuration
        // fetched after the yes, as do the database name and the prefix two pages on.
        EXPECT_EQ(Find(u"edDbUser"_s)->text(), TestShop::dbUser());
        EXPECT_EQ(Find(u"edDbPassword"_s)->text(), TestShop::dbPassword());
        Next();
        ASSERT_EQ(Page(), u"tsDatabaseName"_s);
        EXPECT_EQ(Find<QComboBox>(u"cbDatabase"_s)->currentText(), Shop.name());
        EXPECT_EQ(Find(u"edDbPrefix"_s)->text(), Prefix);
        Next();
        ASSERT_EQ(Page(), u"tsConfigName"_s);
        name = Find(u"edConfigName"_s)->text();
        summary = SummaryThenFinish();
    });
    // The file the configuration request went through stays in the shop.
    const QStringList files = QDir(Site.path()).entryList({u"bridge_*.php"_s}, QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString fileName = files.first();
    // Compared line by line, blank lines and order included. The SSH lines appear with their
    // defaults although no tunnel is used, and the service file must be the one found in the
    // shop's folder.
    const QStringList golden{u"["_s + name + u"]"_s, u"Store URL         = "_s + Site.storeUrl(),
        u"Server Address    = "_s + server.host,
        u"Server Port       = "_s + QString::number(server.port),
        u"Username          = "_s + TestShop::dbUser(), u"Password          = **********"_s,
        u"Database          = "_s + Shop.name(), u"Prefix            = oc_"_s,
        u"Connection Timeout (sec) = 10"_s, QString(), u"Service File      = "_s + fileName,
        QString(), u"Using SSH         = No"_s, u"SSH User          = "_s,
        u"SSH Password      = **********"_s, u"SSH Local Port    = 3307"_s,
        u"SSH Remote Port   = 22"_s, u"SSH Timeout       = 10000"_s, QString(),
        u"FTP Protocol      = FTP"_s, u"FTP Server        = "_s + ftp.Server,
        u"FTP Port          = "_s + QString::number(ftp.Port),
        u"FTP User          = "_s + ftp.Username, FtpPasswordLine(),
        u"FTP Directory     = "_s + Site.ftpStoreDir(), u"Use Passive Mode  = Yes"_s};
    EXPECT_EQ(summary, golden);
    // The summary was compared with the name found on disk, which says nothing about its form. It
    // must be "bridge_", eight letters or digits and ".php", as in bridge_a1B2c3D4.php.
    EXPECT_TRUE(QRegularExpression(u"^bridge_[A-Za-z0-9]{8}\\.php$"_s).match(fileName).hasMatch())
        << fileName.toStdString();
    EXPECT_EQ(name, DefaultConfigName(Site.storeUrl(), TDatabaseConnectionType::dctDirect));
    ExpectProfileKeys(name, u"direct"_s);
    TConfigItem* item = ManagerSettings().GetConfigItemByName(name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->MySQLSettings().Database, Shop.name());
    EXPECT_EQ(item->MySQLSettings().Username, TestShop::dbUser());
    ExpectNoSecretsStored({TestShop::dbPassword(), ftp.Password});
}

TEST_P(ConnectWizardEndToEndTest, ABridgeProfileUploadsItsFileTestsItAndFillsTheLocalCopy)
{
    const TFTPClientSettings ftp = TestShop::ftpSettings();
    // The name joins the process id and the schema's tag, for example tb_e2ecopy_4711_23.
    const QString localCopy =
        u"tb_e2ecopy_%1_%2"_s.arg(QCoreApplication::applicationPid()).arg(FixtureTag());
    // Set up before the first start, so the copy is dropped even when a later ASSERT_ ends the
    // test. By then the core and the window, which are locals of RunFirstStart(), have been
    // destroyed.
    const TScopeExit dropCopy(
        [this, localCopy] { Shop.exec(u"DROP DATABASE IF EXISTS `%1`"_s.arg(localCopy)); });
    QString name, login, password, bridgeUrl, fileText, testText;
    QStringList summary;
    RunFirstStart([&] {
        FillShopAndFtp(u"btnBridge"_s);
        // No answer is armed here: for a bridge the plain-http question comes one page later, when
        // the file is uploaded.
        Next();
        ASSERT_EQ(Page(), u"tsBridgeLogin"_s);
        const QString offered = Find(u"edBridgePassword"_s)->text();
        Click(u"btnGenerate"_s);
        login = Find(u"edBridgeLogin"_s)->text();
        EXPECT_FALSE(login.isEmpty());
        EXPECT_EQ(Find(u"edBridgePassword"_s)->text().size(), 12);
        EXPECT_NE(Find(u"edBridgePassword"_s)->text(), offered) << "a new password";
        // A backslash must reach PHP as itself.
        password = Find(u"edBridgePassword"_s)->text() + u"\\9"_s;
        Type(u"edBridgePassword"_s, password);
        QString question;
        AnswerBox(u"Yes"_s, &question);
        Next();
        ASSERT_EQ(Page(), u"tsBridgeComplete"_s) << question.toStdString();
        EXPECT_TRUE(question.contains(kcvPlainHttpWarning)) << question.toStdString();
        const QStringList files = QDir(Site.path()).entryList({u"bridge_*.php"_s}, QDir::Files);
        ASSERT_EQ(files.size(), 1);
        EXPECT_TRUE(
            QRegularExpression(u"^bridge_[A-Za-z0-9]{8}\\.php$"_s).match(files.first()).hasMatch())
            << files.first().toStdString();
        // Kept for the checks after the run, which compare the uploaded text with the login and
        // password typed here.
        fileText = QString::fromUtf8(Site.stored(files.first()));
        bridgeUrl = Find(u"edBridgeURL"_s)->text();
        EXPECT_EQ(bridgeUrl, Site.storeUrl() + files.first());
        EXPECT_EQ(Find(u"edBridgePrefix"_s)->text(), Prefix) << "read from the shop";
        Type(u"edLocalDatabase"_s, localCopy);
        // The test button reports its result in a box, so the answer is armed before the click and
        // the box's text kept for the version check.
        AnswerBox(u"OK"_s, &testText);
        Click(u"btnTestBridge"_s);
        auto* retrieve = Find<QCheckBox>(u"cbRetrieveData"_s);
        EXPECT_TRUE(retrieve->isChecked()) << "a new bridge profile is downloaded";
        Next();
        ASSERT_EQ(Page(), u"tsConfigName"_s);
        name = Find(u"edConfigName"_s)->text();
        summary = SummaryThenFinish();
    });
    EXPECT_TRUE(fileText.contains(u"$username = '"_s + login + u"';"_s)) << fileText.toStdString();
    // The first 12 characters are the generated password, expected unchanged. The typed tail is
    // one backslash and a 9; in the file the backslash stands doubled, because a single-quoted PHP
    // string reads two as one.
    EXPECT_TRUE(fileText.contains(u"$password = '"_s + password.left(12) + u"\\\\9';"_s))
        << fileText.left(2000).toStdString();
    // The version line of the uploaded file, in double quotes.
    const QRegularExpression revision(u"define\\('TB_BRIDGE_REVISION', '([^']+)'\\)"_s);
    const QRegularExpressionMatch uploaded = revision.match(fileText);
    ASSERT_TRUE(uploaded.hasMatch());
    // The version is taken from the uploaded file itself and must come back in the test's message,
    // which ties the answer to this file without fixing a version number here.
    EXPECT_TRUE(testText.contains(kcvBridgeTestSuccessful + u'"' + uploaded.captured(1) + u'"'))
        << testText.toStdString();

    const QStringList golden{u"["_s + name + u"]"_s, u"Bridge URL        = "_s + bridgeUrl,
        u"Login             = "_s + login, u"Password          = **********"_s,
        u"Block Size        = 512"_s, u"Database          = "_s + localCopy,
        u"Prefix            = oc_"_s, QString(), u"Using Proxy       = No"_s,
        u"Proxy Server      = "_s, u"Proxy Port        = 8080"_s, u"Proxy User        = "_s,
        u"Proxy Password    = **********"_s, QString(), u"FTP Protocol      = FTP"_s,
        u"FTP Server        = "_s + ftp.Server,
        u"FTP Port          = "_s + QString::number(ftp.Port),
        u"FTP User          = "_s + ftp.Username, FtpPasswordLine(),
        u"FTP Directory     = "_s + Site.ftpStoreDir(), u"Use Passive Mode  = Yes"_s};
    EXPECT_EQ(summary, golden);
    EXPECT_EQ(name, DefaultConfigName(Site.storeUrl(), TDatabaseConnectionType::dctBridge));
    ExpectProfileKeys(name, u"bridge"_s);
    TConfigItem* item = ManagerSettings().GetConfigItemByName(name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->BridgeSettings().BridgeURL, bridgeUrl);
    EXPECT_EQ(item->BridgeSettings().Login, login);
    // The password can be read back from the profile with its backslash intact, while the scan
    // below finds it in no file of the home.
    EXPECT_EQ(item->BridgeSettings().Password, password);
    EXPECT_EQ(item->BridgeSettings().Database, localCopy);
    ExpectNoSecretsStored({password, ftp.Password, TestShop::dbPassword()});

    // What the shop's web server wrote down of the requests.
    QFile log(qEnvironmentVariable("TB_TEST_SHOP_ACCESS_LOG"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QByteArray access = log.readAll();
    // Guards the checks that follow: an empty or wrong log would hold no password either and let
    // them pass.
    ASSERT_TRUE(access.contains(QUrl(bridgeUrl).path().toUtf8())) << "the log shows the bridge";
    const QByteArray text = (login + password).toUtf8();
    // The password is sought as typed, percent-encoded (its backslash becomes %5C), and as the
    // hexadecimal MD5 and SHA-256 of login and password joined, for a digest in a request would be
    // logged just as plainly.
    for (const QByteArray& secret : {password.toUtf8(), QUrl::toPercentEncoding(password),
             QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex(),
             QCryptographicHash::hash(text, QCryptographicHash::Sha256).toHex()})
        EXPECT_FALSE(access.contains(secret)) << secret.toStdString();
}

// Both tests run once for each schema. The function gives the runs readable names, which must be
// unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Fixtures, ConnectWizardEndToEndTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return AInfo.param == OpenCart::V2302 ? std::string("OpenCart23")
                                              : std::string("OpenCart30");
    });

}  // namespace

}  // namespace tb
