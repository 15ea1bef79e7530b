// The database picker and the connection troubleshooter on the test server:
// the picker offers the server's databases less those the program never
// offers; the diagnostics name a wrong host, a closed port and a wrong
// password with the words of whoever refused, and the troubleshooter's
// buttons run them, or the registered wizard and checker.

#include "UiTestSupport.h"

#include "app/MainWindow.h"
#include "db/ConnectionDiagnostics.h"
#include "db/TbConnection.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "model/ConnectionWizardHook.h"
#include "support/AllowAllUserAccess.h"
#include "ui/ConnectionTroubleshooter.h"
#include "ui/SelectDatabase.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>

namespace tb {

using namespace tb::uitest;

namespace {

// Gives a new set of working options on each call, so a test may spoil its copy. No database is
// set; a test that needs one adds it.
TMySqlConnectOptions ServerOptions()
{
    const test::ServerAddress server = test::testServer();
    TMySqlConnectOptions options;
    options.host = server.host;
    options.port = unsigned(server.port);
    options.user = server.user;
    options.password = server.password;
    options.connectTimeout = 5;
    return options;
}

// Adds nothing to ShopTest; a suite name of its own lets these tests be run on their own choice of
// shops.
class DatabasePickerTest : public ShopTest { };

// Checks the list as it comes from the server first, then the picker fed with that list, both
// confirmed and cancelled.
TEST_P(DatabasePickerTest, ThePickerListsTheServersDatabasesWithoutTheSkippedOnes)
{
    test::RawConnection root;
    // The process id keeps test runs on the same server apart: process 4711 would use
    // autoimport_db_picker4711.
    const QString skipped = QStringLiteral("autoimport_db_picker%1").arg(getpid());
    // IF NOT EXISTS lets the test pass over a database of that name left behind by an interrupted
    // run.
    root.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS `%1`").arg(skipped));
    QStringList list;
    try {
        static_cast<TTbMainConnection*>(Core->GetMainConnection())
            ->Connection()
            .RetrieveDatabaseList(list);
    } catch (...) {
        // The temporary database is dropped on failure too, and the exception is passed on so that
        // the test still fails.
        root.exec(QStringLiteral("DROP DATABASE `%1`").arg(skipped));
        throw;
    }
    root.exec(QStringLiteral("DROP DATABASE `%1`").arg(skipped));
    EXPECT_TRUE(list.contains(Shop.name()));
    for (const char* never : {"mysql", "information_schema"})
        EXPECT_FALSE(list.contains(QString::fromLatin1(never))) << never;
    // The database existed while the list was read and was dropped only afterwards, so its absence
    // is not due to the drop.
    EXPECT_FALSE(list.contains(skipped));

    TfmSelectDatabase picker;
    picker.SetDatabases(list);
    EXPECT_EQ(picker.Databases(), list);
    EXPECT_EQ(picker.gtvDatabaseList()->headerItem()->text(0), QStringLiteral("Database Name"));

    // Confirmed on the shop's row (found by typing its first letters).
    WhenModal([this](QWidget* AModal) {
        // Runs while ShowDatabaseList below is waiting in its dialog, which is why it is set up
        // before that call.
        auto* dialog = qobject_cast<TfmSelectDatabase*>(AModal);
        ASSERT_NE(dialog, nullptr);
        dialog->gtvDatabaseList()->setFocus();
        dialog->gtvDatabaseList()->keyboardSearch(Shop.name());
        // Return confirms the row found by the search, and its database name becomes the result of
        // ShowDatabaseList.
        QTest::keyClick(dialog->gtvDatabaseList(), Qt::Key_Return);
    });
    EXPECT_EQ(TfmSelectDatabase::ShowDatabaseList(list), Shop.name());

    // Cancelled, and an empty list (nothing shown): nothing chosen.
    WhenModal([](QWidget* AModal) { qobject_cast<TfmDialogBase*>(AModal)->reject(); });
    EXPECT_EQ(TfmSelectDatabase::ShowDatabaseList(list), QString());
    // No handler is waiting this time. An empty list has to return at once; a dialog would stay
    // open with nobody to close it.
    EXPECT_EQ(TfmSelectDatabase::ShowDatabaseList({}), QString());
}

// Each case spoils one of the working options and expects the run to end at the check which that
// option belongs to. A run with good options then has to pass all the checks.
TEST_P(DatabasePickerTest, TheDiagnosticsNameWhatRefusedTheConnectionInItsOwnWords)
{
    struct Case {
        const char* name;
        std::function<void(TMySqlConnectOptions&)> change;
        TDiagnosticStep::TKind failedAt;
        // May be empty where the wording is not fixed, as for the unknown host. Any text contains
        // the empty one, so there only the check for a non-empty text counts.
        QString text;  // what the refusal says
    };
    const test::ServerAddress server = test::testServer();
    const Case cases[] = {
        {"a wrong password", [](TMySqlConnectOptions& A) { A.password += QStringLiteral("x"); },
            TDiagnosticStep::TKind::Login,
            QStringLiteral("Access denied for user '%1'@").arg(server.user)},
        {"a closed port", [](TMySqlConnectOptions& A) { A.port = tb::test::closedLoopbackPort(); },
            TDiagnosticStep::TKind::Connect, QStringLiteral("Connection refused")},
        {"an unknown host",
            [](TMySqlConnectOptions& A) { A.host = QStringLiteral("no-such-host.invalid"); },
            TDiagnosticStep::TKind::Resolve, QString()},
        {"a missing database",
            [](TMySqlConnectOptions& A) { A.database = QStringLiteral("no_such_shop"); },
            TDiagnosticStep::TKind::Databases,
            QStringLiteral("The server has no database \"no_such_shop\"")},
    };
    for (const Case& c : cases) {
        // Starts again from working options, so the change of one case does not reach the next.
        TMySqlConnectOptions options = ServerOptions();
        c.change(options);
        TConnectionDiagnostics diagnostics;
        EXPECT_FALSE(diagnostics.Run(options)) << c.name;
        const TDiagnosticStep* failed = diagnostics.Failure();
        ASSERT_NE(failed, nullptr) << c.name;
        // Compares addresses, not contents: Failure points at the last entry of Steps itself,
        // which shows that the run stops at the first check that fails. The pointer is good only
        // as long as the diagnostics object.
        EXPECT_EQ(failed, &diagnostics.Steps().last()) << c.name;
        EXPECT_EQ(int(failed->Kind), int(c.failedAt)) << c.name;
        EXPECT_FALSE(failed->Text.isEmpty()) << c.name;
        EXPECT_TRUE(failed->Text.contains(c.text)) << c.name << ": " << failed->Text.toStdString();
    }

    TMySqlConnectOptions good = ServerOptions();
    // Names a database that exists, so the last check has something to find.
    good.database = Shop.name();
    TConnectionDiagnostics diagnostics;
    EXPECT_TRUE(diagnostics.Run(good)) << diagnostics.Report().toStdString();
    // A full run has four steps. The wrong password in the next test stops at the third, the
    // login.
    EXPECT_EQ(diagnostics.Steps().size(), 4);
    EXPECT_TRUE(diagnostics.Databases().contains(Shop.name()));
    // The second step, made before the login, already has something to say about the server.
    EXPECT_TRUE(diagnostics.Steps().at(1).Text.startsWith(QStringLiteral("Server ")));
}

TEST_P(DatabasePickerTest, TheTroubleshootersDiagnosticsButtonShowsEachCheck)
{
    TMySqlConnectOptions options = ServerOptions();
    // Only the password is wrong, so the earlier checks pass and the login is the one that fails.
    options.password += QStringLiteral("wrong");
    TfmConnectionTroubleshooter troubleshooter;
    // With both handlers empty, and no checker registered by this test, the button runs the
    // built-in checks on these options.
    troubleshooter.Prepare(false, {}, {}, options);
    // Prepare alone does not show the window. IsVisible is static and is asked without an object,
    // so other code can find out whether a troubleshooter is open.
    EXPECT_FALSE(TfmConnectionTroubleshooter::IsVisible());
    troubleshooter.show();
    EXPECT_TRUE(TfmConnectionTroubleshooter::IsVisible());
    SaveScreenshot(&troubleshooter, QStringLiteral("connection-troubleshooter"));
    auto* button = troubleshooter.findChild<QAbstractButton*>(QStringLiteral("bbTestConnection"));
    ASSERT_NE(button, nullptr);

    // The diagnostics open above the troubleshooter, one row per check.
    QStringList rows;
    // The diagnostics window opens inside click and holds it up until closed, so the handler is
    // set before the click. It writes into rows, which are complete once click returns.
    WhenModal([&rows](QWidget* ADiagnostics) {
        auto* steps = ADiagnostics->findChild<QTreeWidget*>(QStringLiteral("tvSteps"));
        ASSERT_NE(steps, nullptr);
        for (int i = 0; i < steps->topLevelItemCount(); ++i)
            rows << steps->topLevelItem(i)->text(0) + QStringLiteral(": ")
                    + steps->topLevelItem(i)->text(1);
        SaveScreenshot(ADiagnostics, QStringLiteral("connection-diagnostics"));
        // Closes the diagnostics window; until that happens the click below does not return.
        qobject_cast<TfmDialogBase*>(ADiagnostics)->SetModalResult(mrOk);
    });
    button->click();
    // Three rows, because the failed login is the last check made. The count is asserted since the
    // next line reads the third row.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(rows.at(2).startsWith(
        QStringLiteral("Log in as %1: Access denied for user").arg(options.user)))
        << rows.at(2).toStdString();
    // The troubleshooter closes once its action is done.
    EXPECT_FALSE(troubleshooter.isVisible());
}

// Gives the troubleshooter both handlers and counts their runs, so that handlers passed in the
// wrong order would show.
TEST_P(DatabasePickerTest, ACallersHandlerTakesThePlaceOfTheBuiltInChecks)
{
    int wizardRuns = 0;
    int diagnosticsRuns = 0;
    TfmConnectionTroubleshooter troubleshooter;
    // The first handler belongs to the test button and the second to the wizard button; the
    // options are the last argument.
    troubleshooter.Prepare(
        true, [&diagnosticsRuns](QObject*) { ++diagnosticsRuns; },
        [&wizardRuns](QObject*) { ++wizardRuns; }, ServerOptions());
    troubleshooter.show();
    troubleshooter.findChild<QAbstractButton*>(QStringLiteral("bbConnectionWizard"))->click();
    EXPECT_EQ(wizardRuns, 1);
    // Shown again for the second button, as the window closes once an action is done.
    troubleshooter.show();
    troubleshooter.findChild<QAbstractButton*>(QStringLiteral("bbTestConnection"))->click();
    EXPECT_EQ(diagnosticsRuns, 1);
    troubleshooter.close();
}

// Covers the two ways without handlers: with no main window the buttons call the registered
// runners directly, and with one the wizard button goes through the main window's command.
TEST_P(DatabasePickerTest, WithoutHandlersTheButtonsRunTheRegisteredWizardAndChecker)
{
    QList<TConnectionWizardRequest> wizardRuns;
    QStringList checked;
    SetConnectionWizardRunner([&wizardRuns](const TConnectionWizardRequest& ARequest) {
        wizardRuns << ARequest;
        return TConnectionWizardResult{};
    });
    SetConnectionCheckerRunner([&checked](const QString& AConfigName) {
        checked << AConfigName;
        return true;
    });
    // The runners are kept outside this test and refer to its local lists. Declared after the
    // lists, this guard runs before they are destroyed, also when an ASSERT leaves the test early.
    const TScopeExit unregister([] {
        SetConnectionWizardRunner({});
        SetConnectionCheckerRunner({});
    });
    // The built-in checks would show their own window: none may come.
    bool builtIn = false;
    WhenModal(
        [&builtIn](QWidget* AWindow) {
            // Noted and closed, not just noted: an open window would hold up the click, while this
            // way the test goes on to its last check and fails there.
            builtIn = true;
            AWindow->close();
        },
        50);

    {
        // Lives in a block of its own, so this troubleshooter is gone before the main window is
        // made.
        TfmConnectionTroubleshooter troubleshooter;
        troubleshooter.Prepare(false, {}, {}, ServerOptions());
        troubleshooter.show();
        troubleshooter.findChild<QAbstractButton*>(QStringLiteral("bbConnectionWizard"))->click();
        // Asserted because the next lines read the first entry.
        ASSERT_EQ(wizardRuns.size(), 1);
        EXPECT_EQ(wizardRuns.first().Mode, TConnectionWizardMode::Normal);
        EXPECT_EQ(wizardRuns.first().EditedConfigName, QStringLiteral("shop"));
        troubleshooter.show();
        troubleshooter.findChild<QAbstractButton*>(QStringLiteral("bbTestConnection"))->click();
        EXPECT_EQ(checked, QStringList{QStringLiteral("shop")});
    }
    // With a main window, its command runs the wizard (and what follows it),
    // under the user's right to change the preferences.
    test::RegisterAllowAllUserAccess();
    // Declared before the main window, so the window is destroyed first and the access service is
    // removed after it.
    const TScopeExit noAccess([] { SetUserAccessService(nullptr); });
    TfmMain main(Ui, Core.get());
    int commands = 0;
    // Counts how often the command itself is triggered, which the wizard runner alone could not
    // show.
    QObject::connect(main.Action(QStringLiteral("acShowConnectionWizard")), &QAction::triggered,
        [&commands] { ++commands; });
    main.RefreshConnectionStatus();
    TfmConnectionTroubleshooter troubleshooter;
    troubleshooter.Prepare(true, {}, {}, ServerOptions());
    troubleshooter.show();
    troubleshooter.findChild<QAbstractButton*>(QStringLiteral("bbConnectionWizard"))->click();
    EXPECT_EQ(commands, 1);
    // One run from the first part and one through the command. Had the troubleshooter also called
    // the runner itself, there would be three.
    EXPECT_EQ(wizardRuns.size(), 2);
    EXPECT_FALSE(builtIn);
}

// One schema is enough for these tests; the function supplies the readable ending of the test
// names.
INSTANTIATE_TEST_SUITE_P(Shops, DatabasePickerTest, ::testing::Values(OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>&) { return "OpenCart3038"; });

}  // namespace

}  // namespace tb
