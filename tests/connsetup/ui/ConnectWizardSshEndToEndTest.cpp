// The connection wizard through an SSH tunnel, as a new user meets it: the
// first start in a fresh home opens it for a new profile, the user types the
// store address, the FTP account and a database that the SSH server sees as
// "localhost", and Finish leads to a main window connected to that profile
// on each shop schema. Then the FTP and database pages' failures, each with
// the page it stays on: a host that refuses, a host that never answers (the
// step ends at the time-out while the main thread goes on), a database that
// is not there, a wrong SSH password and an SSH host key that changed.

#include "WizardDriving.h"
#include "app/AppTestSupport.h"

#include "app/BalloonHint.h"
#include "app/MainWindow.h"
#include "app/ShopCore.h"
#include "connsetup/WizardRules.h"
#include "connsetup/WizardTexts.h"
#include "connsetup/ui/ConnectionWizard.h"
#include "connsetup/ui/SSHSettingsFrame.h"
#include "db/TbConnection.h"
#include "foundation/DataFolder.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "model/ConnectionWizardHook.h"
#include "platform/mysql/MySqlResult.h"
#include "platform/ssh/SshSession.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "support/AllowAllUserAccess.h"
#include "support/SecretScan.h"
#include "support/SshTestSupport.h"
#include "support/TestServer.h"
#include "support/TestShop.h"
#include "support/WaitUntil.h"
#include "transfer/FTPClient.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtNetwork/QTcpServer>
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

// The shop objects are made in the constructor, so the core is complete before the main window
// gets its address.
class SshWizardTestCore : public TOCCore {
public:
    SshWizardTestCore() { CreateShopObjects(); }
};

// Drives one wizard window as a user does: types into its fields, clicks
// its buttons and answers the boxes its steps show.
class SshWizardDriver {
public:
    // Keeps a reference and owns nothing: it can be copied and returned by value, but must not be
    // used after its wizard is destroyed.
    explicit SshWizardDriver(TfmConnectionWizard& AWizard) : W(AWizard) { }

    template <class T = QLineEdit> T* Find(const QString& AName)
    {
        T* widget = W.findChild<T*>(AName);
        // A function that returns a value cannot use ASSERT_, so a missing widget is reported here
        // and null is returned. Click() and TypeInto() then stop at their own null check.
        EXPECT_NE(widget, nullptr) << AName.toStdString();
        return widget;
    }
    void Click(QAbstractButton* AButton)
    {
        ASSERT_NE(AButton, nullptr);
        // Returns when the step behind the button has finished, with its message box closed. The
        // answer to such a box has to be armed beforehand, and the time around the call is the
        // time the step took.
        QTest::mouseClick(AButton, Qt::LeftButton);
        QApplication::processEvents();
    }
    void Click(const QString& AName) { Click(Find<QAbstractButton>(AName)); }
    void Next() { Click(W.bbNext()); }
    // Replaces the field's content through key events, so the wizard reacts as it does to a user.
    // Selecting and deleting first removes a default such as a port; an empty AText just clears
    // the field.
    static void TypeInto(QLineEdit* AEdit, const QString& AText)
    {
        ASSERT_NE(AEdit, nullptr);
        AEdit->setFocus();
        AEdit->selectAll();
        QTest::keyClick(AEdit, Qt::Key_Delete);
        QTest::keyClicks(AEdit, AText);
    }
    void Type(const QString& AName, const QString& AText) { TypeInto(Find(AName), AText); }
    // A check box ticked or cleared with the space bar.
    static void SetBox(QCheckBox* ABox, bool AChecked)
    {
        ASSERT_NE(ABox, nullptr);
        // The space bar toggles, so it is pressed only when the state differs. The check
        // afterwards catches a box that did not take the key, for example a disabled one.
        if (ABox->isChecked() != AChecked)
            QTest::keyClick(ABox, Qt::Key_Space);
        ASSERT_EQ(ABox->isChecked(), AChecked);
    }
    QString Page() const { return W.CurrPage()->objectName(); }

    // The store address, the direct kind and the FTP page of the shop; the
    // configuration request over plain http is declined, so the database
    // pages start empty.
    void FillUpToDatabaseHost(const test::TestShop& AShop)
    {
        // Uses ASSERT_ inside, which ends this function but not its caller. A caller that must
        // close the wizard after a failure has to look at Page() itself.
        Type(u"edStoreURL"_s, AShop.storeUrl());
        Next();
        ASSERT_EQ(Page(), u"tsStoreConnection"_s);
        Click(u"btnDirect"_s);
        ASSERT_EQ(Page(), u"tsFTPSettings"_s);
        FillFtp(test::TestShop::ftpSettings(), AShop.ftpStoreDir());
        // The question appears while Next() is running, so its answer is armed first.
        AnswerNextBox(u"No"_s);
        Next();
        ASSERT_EQ(Page(), u"tsDatabaseHost"_s);
    }
    void FillFtp(const TFTPClientSettings& AFtp, const QString& ADirectory)
    {
        Type(u"edFtpServer"_s, AFtp.Server);
        Type(u"edFtpUser"_s, AFtp.Username);
        Type(u"edFtpPassword"_s, AFtp.Password);
        Type(u"edFtpDirectory"_s, ADirectory);
        // The port sits in the advanced part of the page, and keys typed into a hidden field would
        // not arrive. The button is clicked only while the field is hidden, so a part already open
        // is left as it is.
        if (!Find<QWidget>(u"edFtpPort"_s)->isVisible())
            Click(u"btnFtpAdvanced"_s);
        Type(u"edFtpPort"_s, QString::number(AFtp.Port));
    }
    // The database as the SSH server sees it, reached through the tunnel of
    // that server's account with APassword.
    void FillDatabaseHostThroughSsh(const test::SshServer& AServer, const QString& APassword)
    {
        // The name is resolved at the far end of the tunnel: "localhost" is the SSH server's own
        // machine, and the port is that of the test database there.
        Type(u"edDbHost"_s, u"localhost"_s);
        Type(u"edDbPort"_s, QString::number(test::testServer().port));
        auto* ssh = W.findChild<TSSHSettingsFrame*>();
        ASSERT_NE(ssh, nullptr);
        // The SSH fields may be folded away; they must be visible before they can take keys and
        // clicks.
        if (!ssh->isVisible())
            Click(u"btnDbHostAdvanced"_s);
        ASSERT_TRUE(ssh->isVisible());
        SetBox(ssh->UseSSHcb(), true);
        // The SSH server is reached under its own address, not under the database host's
        // "localhost", so the two must be told apart before the host is typed.
        SetBox(ssh->HostSameAsDBHostcb(), false);
        TypeInto(ssh->SSHHostCB()->lineEdit(), AServer.host);
        TypeInto(ssh->SSHUserNameCB()->lineEdit(), AServer.user);
        TypeInto(ssh->SSHPasswordEdt(), APassword);
        // This field takes the port of the SSH server itself, shown as "SSH Remote Port" in the
        // summary. The database's port went into edDbPort above.
        TypeInto(ssh->RemoteTunnelPortEdt(), QString::number(AServer.port));
    }
    void FillDatabaseLogin()
    {
        Type(u"edDbUser"_s, test::TestShop::dbUser());
        Type(u"edDbPassword"_s, test::TestShop::dbPassword());
    }
    void TypeDatabase(const QString& AName, const QString& APrefix)
    {
        auto* database = Find<QComboBox>(u"cbDatabase"_s);
        ASSERT_NE(database, nullptr);
        // Typed into the combo box's edit line instead of being chosen, so a database missing from
        // the list can be entered too.
        TypeInto(database->lineEdit(), AName);
        Type(u"edDbPrefix"_s, APrefix);
    }

    // Answers the next message box (a modal window other than the wizard)
    // by the caption of one of its buttons; ATexts (when given) gets its texts.
    static void AnswerNextBox(const QString& ACaption, QString* ATexts = nullptr, int ATries = 6000)
    {
        // Looks every 10 ms and arms itself again, about 60 seconds with 6000 tries. The timer
        // also fires in the box's own modal loop, which is why it can answer while the click that
        // opened the box has not yet returned.
        QTimer::singleShot(10, [ACaption, ATexts, ATries] {
            QWidget* box = QApplication::activeModalWidget();
            // The wizard may itself be the modal window; it is passed over, and the wait goes on
            // until something else lies on top.
            if (!box || qobject_cast<TfmConnectionWizard*>(box)) {
                if (ATries > 0)
                    AnswerNextBox(ACaption, ATexts, ATries - 1);
                else
                    ADD_FAILURE() << "no box to answer " << ACaption.toStdString();
                return;
            }
            QString texts;
            for (QLabel* label : box->findChildren<QLabel*>())
                texts += label->text() + u'\n';
            // Adds to the string instead of replacing it, so one string can gather the texts of
            // several boxes. It must live until the box has been answered.
            if (ATexts)
                *ATexts += texts;
            for (QAbstractButton* button : box->findChildren<QAbstractButton*>()) {
                // The ampersand that marks a shortcut is removed first, so "&Yes" matches "Yes".
                if (button->text().remove(u'&') == ACaption) {
                    button->click();
                    return;
                }
            }
            ADD_FAILURE() << "no button " << ACaption.toStdString() << " in "
                          << texts.toStdString();
            // A box without the expected button is closed all the same, for otherwise its modal
            // loop would hold up the test.
            box->close();
        });
    }

    TfmConnectionWizard& W;
};

// Runs ADrive on the connection wizard once it is the modal window.
void WhenSshWizardOpens(std::function<void(TfmConnectionWizard&)> ADrive, int ATries = 3000)
{
    // Tries every 10 ms, about 30 seconds in all, and runs ADrive inside the timer's call, thus
    // within the wizard's modal loop. What ADrive captures by reference must live until then.
    QTimer::singleShot(10, [ADrive, ATries] {
        if (auto* wizard = qobject_cast<TfmConnectionWizard*>(QApplication::activeModalWidget())) {
            ADrive(*wizard);
            return;
        }
        if (ATries > 0)
            WhenSshWizardOpens(ADrive, ATries - 1);
        else
            ADD_FAILURE() << "the connection wizard did not open";
    });
}

// Registers the services the wizard's steps use, but not the wizard's runner: the failure test
// opens its wizards directly, and the first-start test registers the runner itself.
class ConnectWizardSshTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        test::RegisterAllowAllUserAccess();
        RegisterFileTransferService();
    }
    void TearDown() override
    {
        THintController::Instance().CloseAll();
        // The wizard goes while the services are still registered and the application still
        // stands; only then are the global hooks cleared.
        wizard.reset();
        SetConnectionWizardRunner({});
        SetFileTransferService(nullptr);
        SetShopFileTransferOps(nullptr);
        SetUserAccessService(nullptr);
        AppTest::TearDown();
    }
    SshWizardDriver OpenForNewProfile()
    {
        wizard = std::make_unique<TOCConnectionWizard>(nullptr, true);
        // Shown with show(), which returns at once, so the test can drive the wizard from outside
        // instead of from a timer.
        wizard->show();
        QApplication::processEvents();
        return SshWizardDriver(*wizard);
    }
    // The wizard on the quick path for the profile AName.
    SshWizardDriver OpenForProfile(const QString& AName)
    {
        wizard = std::make_unique<TOCConnectionWizard>(nullptr, false);
        // The profile and the mode are set before show(), so the first page already appears for
        // this profile.
        wizard->SetEditedConfigName(AName);
        wizard->SetQuickConfigMode(true);
        wizard->show();
        QApplication::processEvents();
        return SshWizardDriver(*wizard);
    }

    // Owns the wizard that the drivers merely refer to, so resetting it makes a driver returned
    // earlier unusable.
    std::unique_ptr<TfmConnectionWizard> wizard;
};

// A class of its own for the parameter, so that only the first-start test is repeated for each
// schema and the failure cases run once.
class ConnectWizardSshEndToEndTest : public ConnectWizardSshTest,
                                     public ::testing::WithParamInterface<test::OpenCart> { };

TEST_P(ConnectWizardSshEndToEndTest, TheFirstRunEndsConnectedThroughTheTunnelToTheNewProfile)
{
    test::ScratchDatabase database(u"sshwiz"_s);
    database.loadOpenCart(GetParam());
    const int products = database.connection().scalar(u"SELECT COUNT(*) FROM oc_product"_s).toInt();
    ASSERT_GT(products, 0);
    test::TestShop shop(database);
    const test::SshServer server = test::sshServer();
    // The window opens the wizard through this hook, so it is registered before the window is
    // shown.
    RegisterConnectionWizard();
    ASSERT_TRUE(ManagerSettings().IsFirstAppRun());
    ASSERT_EQ(ManagerSettings().ConfigListCount(), 1) << "the sample profile alone";

    SshWizardTestCore core;
    TfmMain main(Ui, &core);
    main.SetWizardDelays(0, 0);
    QString name;
    QStringList summary;
    bool driven = false;
    WhenSshWizardOpens([&](TfmConnectionWizard& AWizard) {
        // Reports the end on each way out of the script, the early cancels included; otherwise the
        // wait below would run to its limit after a failed step.
        const TScopeExit done([&driven] { driven = true; });
        SshWizardDriver w(AWizard);
        EXPECT_EQ(w.Page(), u"tsStoreURL"_s) << "only-new mode";
        w.FillUpToDatabaseHost(shop);
        // A failed check in the helper has ended the helper only. The page is therefore checked
        // again, and the wizard cancelled so that its modal loop can end; the same pattern follows
        // after the later steps.
        if (w.Page() != u"tsDatabaseHost"_s)
            return test::CancelWizard(AWizard);
        w.FillDatabaseHostThroughSsh(server, server.password);
        w.Next();
        if (w.Page() != u"tsDatabaseLogin"_s) {
            ADD_FAILURE() << "the host through the tunnel: " << w.Page().toStdString();
            return test::CancelWizard(AWizard);
        }
        w.FillDatabaseLogin();
        w.Next();
        if (w.Page() != u"tsDatabaseName"_s) {
            ADD_FAILURE() << "the login through the tunnel: " << w.Page().toStdString();
            return test::CancelWizard(AWizard);
        }
        auto* list = w.Find<QComboBox>(u"cbDatabase"_s);
        // The list was read with the login just given, so finding the scratch database in it shows
        // that queries pass through the tunnel, not just the connection.
        EXPECT_NE(list->findText(database.name()), -1) << "listed through the tunnel";
        w.TypeDatabase(database.name(), u"oc_"_s);
        w.Next();
        if (w.Page() != u"tsConfigName"_s) {
            ADD_FAILURE() << "the database through the tunnel: " << w.Page().toStdString();
            return test::CancelWizard(AWizard);
        }
        name = w.Find(u"edConfigName"_s)->text();
        EXPECT_EQ(name, DefaultConfigName(shop.storeUrl(), TDatabaseConnectionType::dctDirect));
        w.Next();
        if (w.Page() != u"tsFinish"_s)
            return test::CancelWizard(AWizard);
        // Read before the last click, which finishes the wizard.
        summary = AWizard.SummaryLines();
        w.Next();
    });
    main.show();
    // Both conditions are needed: the script reports its end while still inside the wizard's loop,
    // and the window has to come out of the wizard before the profile is examined.
    ASSERT_TRUE(test::SpinUntil([&] { return driven && !main.ConnectionWizardRunning(); }, 120000));
    // The name is read on a late page, so a run cancelled before it stops here.
    ASSERT_FALSE(name.isEmpty());
    // The 18 lines for the store, the database and the tunnel; the lines after them are not
    // compared. The service file is empty because the configuration request was declined, and the
    // server stays "localhost" although the SSH host is elsewhere.
    const QStringList golden{u"["_s + name + u"]"_s, u"Store URL         = "_s + shop.storeUrl(),
        u"Server Address    = localhost"_s,
        u"Server Port       = "_s + QString::number(test::testServer().port),
        u"Username          = "_s + test::TestShop::dbUser(), u"Password          = **********"_s,
        u"Database          = "_s + database.name(), u"Prefix            = oc_"_s,
        u"Connection Timeout (sec) = 10"_s, QString(), u"Service File      = "_s, QString(),
        u"Using SSH         = Yes"_s, u"SSH User          = "_s + server.user,
        u"SSH Password      = **********"_s, u"SSH Local Port    = 3307"_s,
        u"SSH Remote Port   = "_s + QString::number(server.port), u"SSH Timeout       = 10000"_s};
    EXPECT_EQ(summary.mid(0, golden.size()), golden) << summary.join(u'\n').toStdString();
    EXPECT_FALSE(summary.join(u'\n').contains(server.password));

    // The profile keeps the tunnel; the main connection goes through it.
    TConfigItem* item = ManagerSettings().GetConfigItemByName(name);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(ManagerSettings().CurrentConfigName(), name);
    EXPECT_EQ(item->GetSettings(u"DatabaseConnectionType"_s), u"direct"_s);
    EXPECT_EQ(item->GetSettings(u"CommonTablePrefix"_s), u"oc_"_s);
    EXPECT_EQ(item->GetSettings(u"StoreURL"_s), shop.storeUrl());
    EXPECT_EQ(item->GetSettings(u"FTPStoreDir"_s), shop.ftpStoreDir());
    // The profile keeps the host as typed, with the SSH host in its own field; writing the SSH
    // host here would change what the far end connects to.
    EXPECT_EQ(item->MySQLSettings().Server, u"localhost"_s);
    EXPECT_TRUE(item->MySQLSettings().SSHSettings.Using);
    EXPECT_EQ(item->MySQLSettings().SSHSettings.Host, server.host);
    EXPECT_EQ(item->MySQLSettings().SSHSettings.Username, server.user);

    IMainConnection* connection = nullptr;
    // The connection is fetched anew on each try, since it may not exist yet. The panel must name
    // the new profile too, so a connection to another profile does not end the wait.
    ASSERT_TRUE(test::SpinUntil(
        [&] {
            connection = core.GetMainConnection();
            return connection && connection->Connected()
                && main.ConnectionPanel()->text().contains(name + u':');
        },
        30000))
        << main.ConnectionPanel()->text().toStdString();
    // Shared by both statements, so the program's connection and the direct one build the list
    // alike. The ORDER BY makes the two texts comparable without splitting them.
    const QString ids = u"GROUP_CONCAT(product_id ORDER BY product_id) FROM "_s;
    const auto seen = connection->Query(u"SELECT COUNT(*), "_s + ids + u"/*PREFIX*/product"_s);
    ASSERT_TRUE(seen && seen->rowCount() == 1);
    EXPECT_EQ(seen->value(0, 0).toInt(), products);
    EXPECT_EQ(seen->value(0, 1).toString(),
        database.connection().scalar(u"SELECT "_s + ids + u"oc_product"_s).toString());

    // The passwords went to the secret store, not into a file of the home.
    ASSERT_TRUE(ManagerSettings().SaveToRegistry());
    EXPECT_EQ(test::FilesHoldingSecrets(Dir.path(),
                  {server.password, test::TestShop::dbPassword(),
                      test::TestShop::ftpSettings().Password}),
        QStringList());
}

// Each failing step says why in words and the wizard stays on its page.
TEST_F(ConnectWizardSshTest, AFailingFtpOrDatabaseStepNamesItsCauseAndStaysOnItsPage)
{
    const test::SshServer ssh = test::sshServer();
    const test::ServerAddress server = test::testServer();
    test::TestShop shop(u"tb_wizard_faults"_s);
    QTcpServer closed;
    // Listening without a port lets the system choose a free one. Once the server is closed nobody
    // listens there, so a connection to it is refused at once.
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 closedPort = closed.serverPort();
    closed.close();
    // Takes connections (the kernel does) and never says a word.
    QTcpServer silent;
    // Lives to the end of the test, since both cases with a silent host need its port.
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    silent.pauseAccepting();

    // Jumps straight to the choice of the kind, so the case does not depend on the store address;
    // the click on the kind then leads to the FTP page.
    const auto toFtpPage = [](SshWizardDriver& w) {
        w.W.SetCurrPage(w.W.tsStoreConnection());
        w.Click(u"btnDirect"_s);
        ASSERT_EQ(w.Page(), u"tsFTPSettings"_s);
    };
    // The direct kind is still chosen by a click, and only then is the FTP step skipped by setting
    // the page.
    const auto toDatabaseHost = [](SshWizardDriver& w) {
        w.W.SetCurrPage(w.W.tsStoreConnection());
        w.Click(u"btnDirect"_s);
        w.W.SetCurrPage(w.W.tsDatabaseHost());
    };
    const QString knownHosts = TSshSession::knownHostsFile(GetUserDataDir(false));
    // Prepare goes as far as the page under test but does not press the Next that must fail; the
    // loop does, with its clock and its answer in place. Later is a pointer because its list is
    // filled by Prepare, after the table has been built.
    struct TCase {
        const char* Name;
        std::function<void(SshWizardDriver&)> Prepare;  // the page and the fault
        QString Page;
        QStringList Texts;
        int TimeOutMs = 0;  // a step that waits for its time-out
        const QStringList* Later = nullptr;  // texts known once prepared
        QString Profile = {};  // changes this profile; empty: a new one
    };
    // Copies of the working account with just the port changed, so the failure can come from
    // nothing else.
    TFTPClientSettings refusing = test::TestShop::ftpSettings();
    refusing.Port = closedPort;
    TFTPClientSettings quiet = test::TestShop::ftpSettings();
    quiet.Port = silent.serverPort();
    QStringList fingerprints;  // stored, offered
    // A profile whose database connection waits 5 seconds for an answer.
    const QString patient = u"Patient Shop"_s;
    {
        // The settings are changed in a local copy and written back. Five seconds replace the
        // default of 10, which shortens the case and gives the figure its message must name.
        TConfigItem* item = ManagerSettings().AddConfigItem(patient);
        TMySQLSettings mysql = item->MySQLSettings();
        mysql.ConnectionTimeout = 5;
        item->SetMySQLSettings(mysql);
        item->SetSettings(u"DatabaseConnectionType"_s, u"direct"_s);
    }
    const TCase cases[] = {
        {"FTP host refusing",
            [&](SshWizardDriver& w) {
                toFtpPage(w);
                w.FillFtp(refusing, shop.ftpStoreDir());
            },
            u"tsFTPSettings"_s, {kcvCannotConnectFTP, u"Connection refused"_s}},
        {"FTP host silent",
            [&](SshWizardDriver& w) {
                toFtpPage(w);
                w.FillFtp(quiet, shop.ftpStoreDir());
                // (The client waits at least 5 seconds.)
                w.Type(u"edFtpTimeout"_s, u"5"_s);
            },
            u"tsFTPSettings"_s, {kcvCannotConnectFTP, u"did not answer within 5 seconds"_s}, 5000},
        {"unknown database",
            [&](SshWizardDriver& w) {
                // Host and login must succeed here, so that the name of the database is the only
                // thing wrong when the loop presses Next.
                toDatabaseHost(w);
                w.Type(u"edDbHost"_s, server.host);
                w.Type(u"edDbPort"_s, QString::number(server.port));
                w.Next();
                ASSERT_EQ(w.Page(), u"tsDatabaseLogin"_s);
                w.Type(u"edDbUser"_s, server.user);
                w.Type(u"edDbPassword"_s, server.password);
                w.Next();
                ASSERT_EQ(w.Page(), u"tsDatabaseName"_s);
                w.TypeDatabase(u"tb_no_such_shop"_s, u"oc_"_s);
            },
            u"tsDatabaseName"_s,
            {kcvCannotConnectDatabase, u"Unknown database 'tb_no_such_shop'"_s,
                kcvCheckDatabaseName}},
        {"database host silent",
            [&](SshWizardDriver& w) {
                toDatabaseHost(w);
                // Any server that takes the connection passes the host test ...
                w.Type(u"edDbHost"_s, u"127.0.0.1"_s);
                w.Type(u"edDbPort"_s, QString::number(silent.serverPort()));
                w.Next();
                ASSERT_EQ(w.Page(), u"tsDatabaseLogin"_s);
                // ... and the login waits for a greeting that never comes.
                w.FillDatabaseLogin();
            },
            u"tsDatabaseLogin"_s,
            {kcvCannotConnectDatabase, u"did not answer within 5 seconds"_s,
                kcvCheckLoginAndPassword},
            5000, nullptr, patient},
        {"SSH password wrong",
            [&](SshWizardDriver& w) {
                toDatabaseHost(w);
                w.FillDatabaseHostThroughSsh(ssh, ssh.password + u"-wrong"_s);
            },
            u"tsDatabaseHost"_s,
            {kcvCannotConnectHost, u"the user name or password is wrong"_s, kcvCheckHostAndPort}},
        {"SSH host key changed",
            [&](SshWizardDriver& w) {
                // This case leaves the foreign key in the known-hosts file, so a case added after
                // it that uses SSH would meet that key as well.
                toDatabaseHost(w);
                w.FillDatabaseHostThroughSsh(ssh, ssh.password);
                // The first contact stores the server's key ...
                w.Next();
                ASSERT_EQ(w.Page(), u"tsDatabaseLogin"_s);
                w.Click(w.W.bbBack());
                QFile file(knownHosts);
                ASSERT_TRUE(file.open(QIODevice::ReadOnly));
                const QByteArray forged = test::withForeignHostKey(file.readAll());
                file.close();
                // ... which then changes; a new wait time makes Next test
                // the host again.
                ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                file.write(forged);
                file.close();
                // An entry reads host, key type, key, so the third field, value(2), is the stored
                // key. Stored and offered fingerprints must both appear in the message, and the
                // check below makes sure that they differ.
                fingerprints = {test::sshFingerprintOfBase64(
                                    forged.simplified().split(' ').value(2), SSH_KEYTYPE_ED25519),
                    test::sshFingerprintOfBase64(test::sshServerHostKey(), SSH_KEYTYPE_ED25519)};
                ASSERT_NE(fingerprints.first(), fingerprints.last());
                auto* frame = w.W.findChild<TSSHSettingsFrame*>();
                SshWizardDriver::TypeInto(frame->SSHTimeoutEdt(), u"9000"_s);
            },
            u"tsDatabaseHost"_s, {kcvCannotConnectHost, ssh.host}, 0, &fingerprints},
    };
    for (const TCase& each : cases) {
        SCOPED_TRACE(each.Name);
        SshWizardDriver w =
            each.Profile.isEmpty() ? OpenForNewProfile() : OpenForProfile(each.Profile);
        each.Prepare(w);
        // A failed ASSERT_ in Prepare leaves just that function, so it is asked for here. Going on
        // would press Next on a page that was not prepared.
        if (::testing::Test::HasFatalFailure())
            return;
        // The main thread goes on while the step waits.
        int ticks = 0;
        // Counts how often the event loop gets its turn: a step that blocked the main thread would
        // leave the count near zero.
        QTimer ticker;
        ticker.setInterval(50);
        QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
        ticker.start();
        QString texts;
        // Armed before the clock starts and before Next(), which returns only after the box has
        // been answered.
        SshWizardDriver::AnswerNextBox(u"OK"_s, &texts);
        QElapsedTimer clock;
        clock.start();
        w.Next();
        const qint64 took = clock.elapsed();
        EXPECT_EQ(w.Page(), each.Page);
        EXPECT_FALSE(texts.isEmpty()) << "a box says why";
        for (const QString& part : each.Texts + (each.Later ? *each.Later : QStringList()))
            EXPECT_TRUE(texts.contains(part))
                << part.toStdString() << " in " << texts.toStdString();
        EXPECT_FALSE(texts.contains(ssh.password + u"-wrong"_s));
        if (each.TimeOutMs > 0) {
            // For 5000 ms the step must take at least 4900, as timers may be slightly early, and
            // less than 10000. About 100 ticks are due in that time; half of them, 5000 / 50 / 2 =
            // 50, are enough on a busy machine.
            EXPECT_GE(took, each.TimeOutMs - 100) << "ended by its time-out";
            EXPECT_LT(took, each.TimeOutMs + 5000);
            EXPECT_GE(ticks, int(each.TimeOutMs / 50 / 2)) << "the main thread kept running";
        }
        THintController::Instance().CloseAll();
        // The next case starts with a wizard of its own, so nothing typed in this one carries
        // over; profiles and files in the home do stay.
        wizard.reset();
    }
}

// Runs the first start on both schemas under the names OC2302 and OC3038; test names may hold no
// spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(BothSchemas, ConnectWizardSshEndToEndTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038),
    [](const ::testing::TestParamInfo<test::OpenCart>& AInfo) {
        return AInfo.param == test::OpenCart::V2302 ? std::string("OC2302") : std::string("OC3038");
    });

}  // namespace

}  // namespace tb
