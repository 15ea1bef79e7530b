/*
 * Checks a shop's connection in four steps and shows each outcome as a tree row with details and a
 * suggestion. Execute tries the silent test on the caller's record first and opens the dialog when
 * that test fails or is skipped. Start then runs internet, host, port and database in this order;
 * each step collects detail lines, which FinishRow writes into its row. The steps share FHost,
 * FPort and FTunnelUsed, so a port changed on the way is the one the database step opens. The
 * record is borrowed through FTestInfo and must be set before Start. The registrations at the end
 * hook up the dialog and its screenshot.
 */
#include "connsetup/ui/CheckConnectForm.h"

#include "app/MainWindow.h"
#include "app/MessageDialogs.h"
#include "app/ScreenshotTour.h"
#include "app/UserActionLog.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "model/ConnectionWizardHook.h"
#include "platform/widgets/GradientPanel.h"
#include "settings/ConfigItem.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QDateTime>
#include <QtNetwork/QTcpServer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <exception>

namespace tb {

namespace {

// The values index FRows and FPreviews, so they must keep the order in which BuildControls adds
// the rows.
enum TCheckConnectRow { kCheckRowInternet, kCheckRowHost, kCheckRowPort, kCheckRowDatabase };
// Same order as the header labels set in BuildControls.
enum TCheckConnectColumn { kCheckColumnStep, kCheckColumnStatus, kCheckColumnSuggestions };

// Upper limit of passes over the whole host list in StepInternet: with three hosts that all stay
// silent, twelve probes are made before the step fails.
constexpr int kCheckConnectRounds = 4;

QString CheckConnectSuccessStatus()
{
    return QStringLiteral("Success");
}

QString CheckConnectFailedStatus()
{
    return QStringLiteral("Failed");
}

// Fills the suggestion column of a passed step, replacing the action text that stood there during
// the check.
QString cvCheckConnectNone()
{
    return QStringLiteral("None.");
}

QString cvCheckConnectInternetSuggestion()
{
    return QStringLiteral("1. Make sure that your computer is connected to the Internet.\n"
                          "2. Make sure that your network is configured properly.\n"
                          "3. Make sure that no firewall or antivirus software blocks Tillbay.");
}

QString cvCheckConnectHostSuggestion()
{
    return QStringLiteral(
        "1. Make sure that the MySQL host is valid; usually it is the host name of your store.\n"
        "2. Your hosting provider must allow direct connections to MySQL.\n"
        "3. Try the IP address of the host in place of its domain name.");
}

QString cvCheckConnectPortSuggestion()
{
    return QStringLiteral(
        "1. Make sure that the MySQL port is correct; 3306 is the default.\n"
        "2. Make sure that no firewall blocks this port.\n"
        "3. Add the current IP address of your computer to the allowed access hosts\n"
        "    in your hosting control panel (https://ifconfig.me shows your current IP address).");
}

QString cvCheckConnectDatabaseSuggestion()
{
    return QStringLiteral(
        "1. Make sure that the user name and password are valid.\n"
        "2. The user needs full rights on the database.\n"
        "3. Make sure that the database name is the one in your store's configuration file.");
}

}  // namespace

TfmCheckConnect::TfmCheckConnect(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Check Connection"))
{
    // A failure while building is logged and goes no further, so the caller still gets a dialog,
    // with the controls made up to that point.
    try {
        BuildControls();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCheckConnect.FormCreate"));
    }
}

TfmCheckConnect::~TfmCheckConnect() = default;

void TfmCheckConnect::BuildControls()
{
    setObjectName(QStringLiteral("fmCheckConnect"));
    setWindowTitle(QStringLiteral("Check Connection"));
    SetFormDescription(QStringLiteral("Check database connection"));
    HelpStringName = QStringLiteral("config_db");
    resize(880, 480);
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(12, 8, 12, 8);
    FTree = new QTreeWidget(ContentPanel());
    FTree->setObjectName(QStringLiteral("tlSteps"));
    FTree->setColumnCount(3);
    FTree->setHeaderLabels(
        {QStringLiteral("Step"), QStringLiteral("Status"), QStringLiteral("Suggestions")});
    FTree->setRootIsDecorated(false);
    FTree->setWordWrap(true);
    FTree->setSelectionMode(QAbstractItemView::NoSelection);
    FTree->setFocusPolicy(Qt::NoFocus);
    FTree->header()->setStretchLastSection(true);
    FTree->setColumnWidth(kCheckColumnStep, 130);
    FTree->setColumnWidth(kCheckColumnStatus, 90);
    // Each step gets a top-level row and one child that holds its detail text and shows when the
    // row is expanded. Both lists grow in the same pass, so one index addresses a row and its
    // details.
    for (const QString& step : {QStringLiteral("Internet"), QStringLiteral("Database host"),
             QStringLiteral("Database port"), QStringLiteral("Database")}) {
        auto* row = new QTreeWidgetItem(FTree, {step});
        auto* preview = new QTreeWidgetItem(row);
        // Must come after the child is attached to a row of the tree: the span is kept by the
        // view, not by the item.
        preview->setFirstColumnSpanned(true);
        preview->setToolTip(0, QStringLiteral("Preview"));
        FRows << row;
        FPreviews << preview;
    }
    layout->addWidget(FTree, 1);

    auto* buttons = new QHBoxLayout;
    FStartButton = new QPushButton(QStringLiteral("&Start"), ContentPanel());
    FStartButton->setObjectName(QStringLiteral("btnStart"));
    FDetailsButton = new QPushButton(QStringLiteral("Show &Details"), ContentPanel());
    FDetailsButton->setObjectName(QStringLiteral("btnDetails"));
    FHelpButton = new QPushButton(QStringLiteral("&Help"), ContentPanel());
    FHelpButton->setObjectName(QStringLiteral("btnHelp"));
    buttons->addWidget(FStartButton);
    buttons->addWidget(FDetailsButton);
    buttons->addStretch();
    buttons->addWidget(FHelpButton);
    layout->addLayout(buttons);

    // Start, Close and Help are the answers; there is nothing to confirm.
    bbOk()->hide();
    // The base dialog's second button serves as Close; Start disables it through this pointer
    // while the steps run.
    FCloseButton = BitBtn2();
    FCloseButton->setText(QStringLiteral("&Close"));

    connect(FStartButton, &QPushButton::clicked, this, [this] { Start(); });
    connect(FDetailsButton, &QPushButton::clicked, this, [this] { ToggleDetails(); });
    connect(FHelpButton, &QPushButton::clicked, this, [this] { ShowHelp(); });
}

// Flips one flag and applies it to all rows, so they end up alike even if one was expanded or
// collapsed on its own before.
void TfmCheckConnect::ToggleDetails()
{
    try {
        FDetailsShown = !FDetailsShown;
        for (QTreeWidgetItem* row : std::as_const(FRows))
            row->setExpanded(FDetailsShown);
        FDetailsButton->setText(
            FDetailsShown ? QStringLiteral("Hide &Details") : QStringLiteral("Show &Details"));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCheckConnect.btnDetailsClick"));
    }
}

void TfmCheckConnect::ShowHelp()
{
    try {
        OpenHelpTopic(QStringLiteral("config_db"));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TfmCheckConnect.btnHelpClick"));
    }
}

// Refuses every result while a run is on: the steps use this dialog's members and the borrowed
// record until Start returns, so the dialog must outlive them.
bool TfmCheckConnect::CanClose(int AResult)
{
    // A step's worker is still being waited for.
    return !FRunning && TfmDialogBase::CanClose(AResult);
}

// value() yields a null pointer for an index outside the list, so an unknown row gives an empty
// text where operator[] would be out of range. The two getters below work the same way.
QString TfmCheckConnect::RowStatus(int ARow) const
{
    return FRows.value(ARow) ? FRows[ARow]->text(kCheckColumnStatus) : QString();
}

QString TfmCheckConnect::RowSuggestion(int ARow) const
{
    return FRows.value(ARow) ? FRows[ARow]->text(kCheckColumnSuggestions) : QString();
}

QString TfmCheckConnect::RowDetails(int ARow) const
{
    return FPreviews.value(ARow) ? FPreviews[ARow]->text(0) : QString();
}

// Brings the rows back to their look before a run. The text colour is reset explicitly because
// FinishRow leaves it green or red.
void TfmCheckConnect::ClearRows()
{
    for (int row = 0; row < FRows.size(); ++row) {
        FRows[row]->setText(kCheckColumnStatus, {});
        FRows[row]->setIcon(kCheckColumnStatus, {});
        FRows[row]->setText(kCheckColumnSuggestions, {});
        FRows[row]->setForeground(kCheckColumnStatus, palette().windowText());
        FPreviews[row]->setText(0, {});
    }
}

// Until FinishRow replaces it, the suggestion column carries the action in progress. ARow must be
// one of the row constants, as the index is not checked.
void TfmCheckConnect::SetRowRunning(int ARow, const QString& AAction)
{
    FRows[ARow]->setText(kCheckColumnStatus, QStringLiteral("Checking"));
    FRows[ARow]->setForeground(kCheckColumnStatus, palette().windowText());
    FRows[ARow]->setText(kCheckColumnSuggestions, AAction);
}

// Puts the local time before the text, with the hour unpadded, as in 9:07:03. AText may itself
// hold a line break: the failed steps append the error text that way, so one entry can take
// several lines.
void TfmCheckConnect::AddDetail(QStringList& ADetails, const QString& AText) const
{
    ADetails << QDateTime::currentDateTime().toString(QStringLiteral("d MMM yyyy, H:mm:ss"))
            + QStringLiteral(" - \t") + AText;
}

// Gives a row its final look. A passed step gets the fixed text and no tool tip whatever
// ASuggestion holds, so callers hand over the failure text without looking at the result first.
void TfmCheckConnect::FinishRow(
    int ARow, bool APassed, const QStringList& ADetails, const QString& ASuggestion)
{
    QTreeWidgetItem* row = FRows[ARow];
    row->setText(
        kCheckColumnStatus, APassed ? CheckConnectSuccessStatus() : CheckConnectFailedStatus());
    row->setForeground(kCheckColumnStatus, APassed ? QColor(Qt::darkGreen) : QColor(Qt::red));
    row->setIcon(kCheckColumnStatus,
        style()->standardIcon(
            APassed ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxCritical));
    row->setText(kCheckColumnSuggestions, APassed ? cvCheckConnectNone() : ASuggestion);
    // A long suggestion may not fit its cell.
    row->setToolTip(kCheckColumnSuggestions, APassed ? QString() : ASuggestion);
    FPreviews[ARow]->setText(0, ADetails.join(QLatin1Char('\n')));
}

// Passes as soon as one round has at least one host that answers. A round is finished even after a
// success, so the details show the state of each host in it.
bool TfmCheckConnect::StepInternet(QStringList& ADetails)
{
    AddDetail(ADetails, QStringLiteral("Checking Internet connection..."));
    QList<TCheckConnectHost> hosts;
    const QString first = FTestInfo->InternetHost_1.trimmed();
    // The record's own host goes first, on port 80; when it is blank, the list holds just the
    // program's hosts.
    if (!first.isEmpty())
        hosts << TCheckConnectHost{first, 80};
    hosts << CheckConnectInternetHosts();
    for (int round = 0; round < kCheckConnectRounds; ++round) {
        bool passed = false;
        for (const TCheckConnectHost& host : std::as_const(hosts)) {
            // Port 80 is left out of the name: a host "a" reads "a" on port 80 and "a:443" on port
            // 443.
            const QString name =
                host.Port == 80 ? host.Host : QStringLiteral("%1:%2").arg(host.Host).arg(host.Port);
            FRows[kCheckRowInternet]->setText(
                kCheckColumnSuggestions, QStringLiteral("Connecting to %1...").arg(name));
            AddDetail(ADetails, QStringLiteral("Connecting to %1...").arg(name));
            if (CheckConnectTcpProbe(host.Host, host.Port)) {
                AddDetail(ADetails, QStringLiteral("Connect to %1 - OK.").arg(name));
                passed = true;
            } else {
                AddDetail(ADetails, QStringLiteral("Connect to %1 - FAILED.").arg(name));
            }
        }
        // Judged after the whole round; a round without an answer leads to the next one until the
        // limit is reached.
        if (passed)
            return true;
    }
    return false;
}

// Knocks on HostProbePort and not on the database port, so that a silent machine can be told from
// a closed MySQL port. A failure here does not end the run: Start goes on to the port step.
bool TfmCheckConnect::StepHost(QStringList& ADetails)
{
    SetRowRunning(kCheckRowHost, QStringLiteral("Checking host %1...").arg(FHost));
    AddDetail(ADetails, QStringLiteral("Connecting to host %1...").arg(FHost));
    if (CheckConnectTcpProbe(FHost, HostProbePort)) {
        AddDetail(ADetails, QStringLiteral("Connecting to host %1 - OK.").arg(FHost));
        return true;
    }
    AddDetail(ADetails,
        QStringLiteral("Connecting to host %1 - FAILED.").arg(FHost) + QLatin1Char('\n')
            + CheckConnectLastError());
    return false;
}

bool TfmCheckConnect::StepPort(QStringList& ADetails)
{
    // Through the tunnel the port under test is its local end.
    const QString probeHost = FTunnelUsed ? QStringLiteral("127.0.0.1") : FHost;
    SetRowRunning(kCheckRowPort, QStringLiteral("Checking %1:%2...").arg(FHost).arg(FPort));
    // Takes the port as an argument because it may run twice. It connects to probeHost but names
    // FHost in the details, so through a tunnel the text shows the shop's host with the tunnel's
    // local port.
    auto probe = [&](int APort) {
        AddDetail(ADetails, QStringLiteral("Connecting to host %1:%2...").arg(FHost).arg(APort));
        if (CheckConnectPortProbe(probeHost, APort)) {
            AddDetail(
                ADetails, QStringLiteral("Connecting to host %1:%2 - OK.").arg(FHost).arg(APort));
            return true;
        }
        AddDetail(ADetails,
            QStringLiteral("Connecting to host %1:%2 - FAILED.").arg(FHost).arg(APort)
                + QLatin1Char('\n') + CheckConnectLastError());
        return false;
    };
    // Holds the result for the configured port alone. With 3307 closed and 3306 open, the second
    // probe moves FPort to 3306 for the database step, yet false is returned: the row stays
    // failed, since the profile's port is not the one that works.
    const bool passed = probe(FPort);
    // The usual port may be the one that works: the database step then
    // uses it. Not through a tunnel, whose local end is the only way in.
    if (!passed && FPort != MySQLDefaultPort && !FTunnelUsed && probe(MySQLDefaultPort))
        FPort = MySQLDefaultPort;
    return passed;
}

// Opens the database on FPort instead of the record's port, because a tunnel or the fallback in
// StepPort may have changed it. The record's port itself is left as it was.
bool TfmCheckConnect::StepDatabase(QStringList& ADetails)
{
    const QString database = FTestInfo->dbname.trimmed();
    SetRowRunning(kCheckRowDatabase,
        QStringLiteral("Checking %1 on %2:%3...").arg(database, FHost).arg(FPort));
    AddDetail(ADetails,
        QStringLiteral("Opening database %1 on %2:%3...").arg(database, FHost).arg(FPort));
    if (CheckConnectDatabase(*FTestInfo, FPort, false, true)) {
        AddDetail(ADetails,
            QStringLiteral("Opening database %1 on %2:%3 - OK.").arg(database, FHost).arg(FPort));
        return true;
    }
    AddDetail(ADetails,
        QStringLiteral("Opening database %1 on %2:%3 - FAILED.").arg(database, FHost).arg(FPort)
            + QLatin1Char('\n') + CheckConnectLastError());
    return false;
}

// Does nothing without a record or while a run is already on; the second case matters because the
// dialog keeps handling events during a step.
void TfmCheckConnect::Start()
{
    if (!FTestInfo || FRunning)
        return;
    // The four step flags start out true, so StepsPassed alone would report success for a dialog
    // in which nothing was run. Execute therefore asks for this flag too.
    FStartRan = true;
    FRunning = true;
    FStartButton->setEnabled(false);
    FCloseButton->setEnabled(false);
    // Runs on each way out, including the early return after a failed tunnel, so the buttons come
    // back and the dialog can be closed again.
    TScopeExit enableAgain([this] {
        FRunning = false;
        FStartButton->setEnabled(true);
        FCloseButton->setEnabled(true);
    });
    // Reset before the first step, so that steps not reached because of an exception or a failed
    // tunnel count as failed.
    FInetChk = FHostChk = FPortChk = FBaseChk = false;
    try {
        ClearRows();
        FRows[kCheckRowInternet]->setText(kCheckColumnStatus, QStringLiteral("Checking"));
        const bool embedded = FTestInfo->IsEmbeddedConnection();
        FHost = embedded ? QString() : FTestInfo->host.trimmed();
        FPort = FTestInfo->port;
        FTunnelUsed = false;

        QStringList details;
        // The result does not stop the run: the shop's server may be reachable without the
        // internet hosts, for example inside a local network.
        FInetChk = StepInternet(details);
        FinishRow(kCheckRowInternet, FInetChk, details, cvCheckConnectInternetSuggestion());

        // Declared outside the branches because the database step below still needs the tunnel. It
        // is destroyed at the end of the try block, after the session that runs through it has
        // been disconnected.
        std::unique_ptr<TCheckConnectTunnel> tunnel;
        if (embedded) {
            // The local server has neither host nor port to knock on.
            for (int row : {kCheckRowHost, kCheckRowPort}) {
                details.clear();
                AddDetail(
                    details, QStringLiteral("The local server is reached through its socket."));
                FinishRow(row, true, details, {});
            }
            // Without this a local server could not pass StepsPassed, as the host and port steps
            // are not run for it.
            FHostChk = FPortChk = true;
        } else {
            details.clear();
            FHostChk = StepHost(details);
            FinishRow(kCheckRowHost, FHostChk, details, cvCheckConnectHostSuggestion());

            details.clear();
            if (FTestInfo->UseSSH()) {
                try {
                    tunnel = std::make_unique<TCheckConnectTunnel>(*FTestInfo);
                    // From here on the port under test is the tunnel's local end; FTunnelUsed
                    // makes StepPort probe loopback and keeps it from trying the default port.
                    FPort = tunnel->LocalPort();
                    FTunnelUsed = true;
                } catch (const std::exception& e) {
                    // Without the tunnel neither the port nor the database
                    // can be reached.
                    SetCheckConnectLastError(ExceptionText(e));
                    AddDetail(details, ExceptionText(e));
                    // Both remaining rows are closed with the same detail, so none is left without
                    // a result. FPortChk and FBaseChk are still false from the reset at the start.
                    FinishRow(kCheckRowPort, false, details, cvCheckConnectPortSuggestion());
                    FinishRow(
                        kCheckRowDatabase, false, details, cvCheckConnectDatabaseSuggestion());
                    return;
                }
            }
            FPortChk = StepPort(details);
            FinishRow(kCheckRowPort, FPortChk, details, cvCheckConnectPortSuggestion());
        }
        details.clear();
        FBaseChk = StepDatabase(details);
        FinishRow(kCheckRowDatabase, FBaseChk, details, cvCheckConnectDatabaseSuggestion());
        // The session belongs to the record. A caller that set KeepConnection goes on using it;
        // otherwise it ends here, before the tunnel does.
        if (!FTestInfo->KeepConnection)
            FTestInfo->DisconnectConnection();
    } catch (const std::exception& e) {
        SetCheckConnectLastError(ExceptionText(e));
        LogException(e, QStringLiteral("TfmCheckConnect.btnStartClick"));
    }
}

// Without ForceShow the silent test decides first: a pass returns true, and with Silent set a
// failure returns false without a dialog. In the other cases the dialog opens and its own run
// decides.
bool TfmCheckConnect::Execute(TTestInfo& ATestInfo)
{
    FTestInfo = &ATestInfo;
    // The record is the caller's and may be gone after the return, so the pointer must not stay
    // behind.
    TScopeExit forget([this] { FTestInfo = nullptr; });
    bool automatic = false;
    try {
        if (!ATestInfo.ForceShow) {
            // With a store test of the caller's, the built-in test is cut down to the login, and
            // OnStoreTest judges the store on the session that is left open.
            if (OnStoreTest && ATestInfo.indexTest == TTestPerform::tpDefault) {
                // The caller's store test needs the session the connect opened.
                const bool keep = ATestInfo.KeepConnection;
                ATestInfo.KeepConnection = true;
                ATestInfo.indexTest = TTestPerform::tpLogin;
                // Puts the caller's values back even if the test or OnStoreTest throws.
                TScopeExit restore([&] {
                    ATestInfo.KeepConnection = keep;
                    ATestInfo.indexTest = TTestPerform::tpDefault;
                });
                automatic = ExecuteCheckConnectTestSilent(ATestInfo);
                // OnStoreTest receives the result as true and may turn it to false; it is skipped
                // when the login failed or left no session.
                if (automatic && ATestInfo.Connection)
                    OnStoreTest(*ATestInfo.Connection, automatic);
                // Asks the saved value, because the record's own field is still forced to true at
                // this point.
                if (!keep)
                    ATestInfo.DisconnectConnection();
            } else {
                automatic = ExecuteCheckConnectTestSilent(ATestInfo);
            }
            if (ATestInfo.Silent)
                return automatic;
            if (automatic) {
                ShowMessageInformation(QStringLiteral("Successfully connected to database"));
                return true;
            }
        }
        // Blocks until the user closes the dialog. How it was closed does not matter; the run made
        // inside it does.
        ExecuteMod();
    } catch (const std::exception& e) {
        SetCheckConnectLastError(ExceptionText(e));
        LogException(e, QStringLiteral("TfmCheckConnect.ExecuteTest"));
        return false;
    }
    // The automatic test failed (or did not run): only a full run in the
    // dialog that passed every step counts as success.
    return FStartRan && StepsPassed();
}

bool TfmCheckConnect::ExecuteTest(TTestInfo& ATestInfo, QWidget* AOwner)
{
    // The purely silent case needs no dialog object at all. A dialog made here has no OnStoreTest,
    // so the record's own test applies.
    if (ATestInfo.Silent && !ATestInfo.ForceShow)
        return ExecuteCheckConnectTestSilent(ATestInfo);
    TfmCheckConnect dialog(AOwner);
    return dialog.Execute(ATestInfo);
}

void RegisterConnectionChecker()
{
    SetConnectionCheckerRunner([](const QString& AConfigName) {
        try {
            const TConfigItem* item = ManagerSettings().GetConfigItemByName(AConfigName);
            if (!item) {
                LogStr(QStringLiteral("No connection profile \"%1\" to check").arg(AConfigName),
                    QStringLiteral("TfmCheckConnect.ExecuteTest"));
                return false;
            }
            // A local record is enough: ExecuteTest returns after the dialog is closed and keeps
            // no pointer to it.
            TTestInfo info = TestInfoFromConfigItem(*item);
            // Asked for from a failed connection: the user runs the steps.
            info.ForceShow = true;
            return TfmCheckConnect::ExecuteTest(info, QApplication::activeWindow());
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TfmCheckConnect.ExecuteTest"));
            return false;
        }
    });
}

namespace {

// A port on loopback that nobody listens on (the kernel gave it out a moment ago).
int CheckConnectTourClosedPort()
{
    // listen without a port lets the system pick a free one. The number is read before the
    // destructor closes the server, so a connection to it is refused afterwards unless another
    // program takes the port. Port 1 is the fallback when listening fails.
    QTcpServer server;
    if (!server.listen(QHostAddress::LocalHost))
        return 1;
    return server.serverPort();
}

// The checker after a run that failed at the database port: a shop whose
// host answers but whose database port is closed. TILLBAY_SCREENSHOT_DATABASE
// ("host:port" of a server that takes connections) stands for the internet
// and the shop's host; without it the run meets loopback and the program's
// own internet hosts.
QWidget* ShowCheckConnectTourRun(TfmMain& AMain)
{
    const QString reachable = qEnvironmentVariable("TILLBAY_SCREENSHOT_DATABASE");
    // Splits at the last colon: "db:3307" gives host "db" and port 3307. Without a colon, or with
    // nothing before it, the loopback values apply.
    const qsizetype colon = reachable.lastIndexOf(QLatin1Char(':'));
    TTestInfo info;
    info.host = colon > 0 ? reachable.left(colon) : QStringLiteral("127.0.0.1");
    info.port = CheckConnectTourClosedPort();
    info.version = QStringLiteral("direct");
    info.dbuser = QStringLiteral("shop_db");
    info.dbname = QStringLiteral("shop_live");
    info.ConnTimeOut = 5000;
    auto* dialog = new TfmCheckConnect(&AMain);
    dialog->HostProbePort = colon > 0 ? reachable.mid(colon + 1).toInt() : 80;
    FreeAfterScreenshot(dialog);
    dialog->show();
    const QString hostsKey = QStringLiteral("CheckConnectInternetHosts");
    const QString hosts = ManagerSettings().ValuePresent(hostsKey)
        ? ManagerSettings().GetSettings(hostsKey)
        : QString();
    if (colon > 0)
        ManagerSettings().SetSettings(hostsKey, reachable);
    {
        // The user's own internet hosts come back however the run ends.
        const TScopeExit restore([&] {
            if (colon > 0)
                ManagerSettings().SetSettings(hostsKey, hosts);
        });
        // The record is a local variable while the dialog lives on for the picture, so the pointer
        // is taken back right after the run. A later click on Start then returns at once.
        dialog->SetTestInfo(&info);
        dialog->Start();
        dialog->SetTestInfo(nullptr);
    }
    // Clicks the real button, so the rows expand and its caption changes as they do for a user.
    if (auto* details = dialog->findChild<QPushButton*>(QStringLiteral("btnDetails")))
        details->click();
    return dialog;
}

}  // namespace

void RegisterConnectionCheckerTour()
{
    AddScreenshotStep(QStringLiteral("connection-checker-failed"), ShowCheckConnectTourRun);
}

}  // namespace tb
