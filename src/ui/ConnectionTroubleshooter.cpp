/*
 * Shows a modal dialog of big buttons, each standing for an action, and a second dialog that lists
 * the steps of a connection check. ShowTroubleShooter creates the first dialog, lets Prepare wire
 * the handlers and build the buttons, and then runs it modally. The constructor fills the action
 * list, which Prepare reads both by position and in a loop. For each action, the handler that does
 * the work is connected before the one that closes the dialog, and Qt calls them in that order. A
 * flag shared by the whole program tells whether the troubleshooter is up.
 */
#include "ui/ConnectionTroubleshooter.h"

#include "app/BigButtonManager.h"
#include "app/Constants.h"
#include "app/MainWindow.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "model/ConnectionWizardHook.h"
#include "platform/curl/InternetUtils.h"
#include "platform/widgets/GradientPanel.h"
#include "settings/ManagerSettings.h"

#include <QtGui/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace tb {

namespace {

// Set by showEvent and cleared by the destructor, not by hiding, so it stays true until the dialog
// object is gone.
bool GTroubleshooterVisible = false;

// The wizard as the main window's command runs it (the new profile made
// current and the reconnect after it); without a main window, the wizard and
// what follows Finish alone.
void RunDefaultConnectionWizard()
{
    // The first main window that offers the command ends the search, so the wizard is started
    // once.
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<TfmMain*>(window)) {
            if (QAction* wizard = main->Action(QStringLiteral("acShowConnectionWizard"))) {
                wizard->trigger();
                return;
            }
        }
    }
    const QString context = QStringLiteral("TfmConnectionTroubleshooter.acConnectionWizard");
    // This runs inside a signal handler, and Qt does not support exceptions that pass through its
    // event loop, so a failure ends in the log.
    try {
        const TConnectionWizardResult result =
            RunConnectionWizardHook(ConnectionWizardRequestOf(TConnectionWizardMode::Normal));
        QString error;
        // The result is applied only when the wizard was finished; a cancelled wizard leaves
        // everything as it was and logs nothing.
        if (result.Finished && !ApplyConnectionWizardResult(result, error))
            WriteLog(QStringLiteral("Retrieving the store data failed: ") + error, context);
    } catch (const std::exception& E) {
        LogException(E, context);
    }
}

struct TActionText {
    const char* Name;
    const char* Caption;
    const char* Hint;
};

// The order matters: the accessors read positions 0 to 3 of the list built from this table, and
// the buttons appear in the same order. Each name starts with a two-letter prefix that Prepare
// cuts off when it names the button.
const TActionText kActions[] = {
    {"acConnectionWizard", "Run Connection Wizard",
        "Connection Wizard outlines the step-by-step procedures for setting your "
        "store "
        "connections. Filling out all the necessary windows you can set the "
        "connections on your "
        "own. You can add new configurations or edit the existing ones. "},
    {"acTestConnection", "Run Advanced Diagnostics",
        "Advanced Diagnostics gives access to the more detailed issue reports "
        "concerning store "
        "database, server or any other part of the store throughout installation "
        "process."},
    {"acShowDocumentation", "View Online Documentation",
        "Access the documentation section to get your questions answered."},
    {"acContactWithSupport", "Live Support",
        "Contact our Support Center or get high level support via online chat."},
};

constexpr int kButtonHeight = 74;
constexpr int kGap = 5;

}  // namespace

TfmConnectionTroubleshooter::TfmConnectionTroubleshooter(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Connection Troubleshooter"))
{
    setObjectName(QStringLiteral("fmConnectionTroubleshooter"));
    for (const TActionText& text : kActions) {
        auto* action = new QAction(QString::fromLatin1(text.Caption), this);
        action->setObjectName(QString::fromLatin1(text.Name));
        action->setToolTip(QString::fromLatin1(text.Hint));
        FActions << action;
    }
}

TfmConnectionTroubleshooter::~TfmConnectionTroubleshooter()
{
    GTroubleshooterVisible = false;
}

bool TfmConnectionTroubleshooter::IsVisible()
{
    return GTroubleshooterVisible;
}

void TfmConnectionTroubleshooter::showEvent(QShowEvent* AEvent)
{
    GTroubleshooterVisible = true;
    TfmDialogBase::showEvent(AEvent);
}

// Meant to be called once per dialog, before it is shown, because each call connects the actions
// again and adds another set of buttons.
void TfmConnectionTroubleshooter::Prepare(bool IsBridge,
    TNotifyHandler AAdvancedConnectionDiagnosticsEvent, TNotifyHandler ARunConnectionWizardEvent,
    std::optional<TMySqlConnectOptions> AConnection)
{
    ShowBottomHint = false;
    bbOk()->hide();
    BitBtn2()->setToolTip(QString());
    pnlDialogTop()->hide();
    resize(500, height());
    FConnection = std::move(AConnection);
    // A failure here costs only the documentation address; the rest of the dialog is still built.
    try {
        FDocumentationUrl = Constants().GetUrlFormDoc(
            IsBridge ? QStringLiteral("fmBridgeConnection") : QStringLiteral("DirectConnection"));
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TfmConnectionTroubleshooter.Prepare"));
    }
    // The lambda holds its own copy of the handler, since the parameter is gone by the time the
    // button is clicked.
    if (ARunConnectionWizardEvent)
        connect(acConnectionWizard(), &QAction::triggered, this,
            [this, ARunConnectionWizardEvent] { ARunConnectionWizardEvent(this); });
    else
        connect(
            acConnectionWizard(), &QAction::triggered, this, [] { RunDefaultConnectionWizard(); });
    FHasDiagnosticsHandler =
        bool(AAdvancedConnectionDiagnosticsEvent) || ConnectionCheckerAvailable();
    // The caller's handler comes first, then the registered checker, then the built-in checks if
    // connection settings were passed. With none of these the action has no work of its own, and
    // its button just closes the dialog.
    if (AAdvancedConnectionDiagnosticsEvent) {
        connect(acTestConnection(), &QAction::triggered, this,
            [this, AAdvancedConnectionDiagnosticsEvent] {
                AAdvancedConnectionDiagnosticsEvent(this);
            });
    } else if (ConnectionCheckerAvailable()) {
        // The checker of the connection setup, on the profile in use.
        connect(acTestConnection(), &QAction::triggered, this, [] {
            try {
                RunConnectionCheckerHook(ManagerSettings().CurrentConfigName());
            } catch (const std::exception& E) {
                LogException(E, QStringLiteral("TfmConnectionTroubleshooter.acTestConnection"));
            }
        });
    } else if (FConnection) {
        connect(acTestConnection(), &QAction::triggered, this, [this] {
            // The checks finish before the dialog is executed, so it opens with its rows filled.
            // FConnection holds a value here because this handler is connected only in that case.
            TfmConnectionDiagnostics diagnostics(parentWidget());
            diagnostics.RunChecks(*FConnection);
            diagnostics.ExecuteMod();
        });
    }
    connect(
        acShowDocumentation(), &QAction::triggered, this, [this] { OpenURL(FDocumentationUrl); });
    connect(acContactWithSupport(), &QAction::triggered, this, [] {
        try {
            OpenURL(Constants().GetUrlContactSupport());
        } catch (...) {
            LogException(std::current_exception(),
                QStringLiteral("TfmConnectionTroubleshooter.acContactWithSupport"));
        }
    });

    QWidget* middle = ContentPanel();
    auto* layout = new QVBoxLayout(middle);
    layout->setContentsMargins(kGap, kGap, kGap, kGap);
    layout->setSpacing(kGap);
    for (QAction* action : std::as_const(FActions)) {
        // An action for which no button is made also gets no closing handler.
        TcxBigButton* button = TcxBigButton::CreateBigButton(middle, action);
        if (!button)
            continue;
        // Replaces the two-letter prefix, so acTestConnection gives bbTestConnection.
        button->setObjectName(QStringLiteral("bb") + action->objectName().mid(2));
        button->setFixedHeight(kButtonHeight);
        // The button triggers its action; connected after the action's own
        // handler, this closes the troubleshooter with OK once that handler
        // (which may open the wizard above it) returns.
        connect(action, &QAction::triggered, this, [this] { SetModalResult(mrOk); });
        layout->addWidget(button);
    }
    layout->addStretch();
    const int buttons = int(FActions.size());
    // For four actions this is 5 + 4 * 79 - 5 + 8 = 324 pixels plus the height of the bottom
    // panel. The count is that of the actions, so an action without a button still takes up its
    // share.
    resize(500,
        kGap + buttons * (kButtonHeight + kGap) + pnlDialogBottom()->sizeHint().height() - kGap
            + 8);
}

void TfmConnectionTroubleshooter::ShowTroubleShooter(QWidget* AOwner, bool IsBridge,
    TNotifyHandler AAdvancedConnectionDiagnosticsEvent, TNotifyHandler ARunConnectionWizardEvent,
    std::optional<TMySqlConnectOptions> AConnection)
{
    // The dialog is destroyed when this function returns, which also clears the flag behind
    // IsVisible.
    const std::unique_ptr<TfmConnectionTroubleshooter> dialog(
        new TfmConnectionTroubleshooter(AOwner));
    dialog->Prepare(IsBridge, std::move(AAdvancedConnectionDiagnosticsEvent),
        std::move(ARunConnectionWizardEvent), std::move(AConnection));
    dialog->ShowModalOK();
}

// --- TfmConnectionDiagnostics
// -----------------------------------------------------------

TfmConnectionDiagnostics::TfmConnectionDiagnostics(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Advanced Diagnostics"))
{
    setObjectName(QStringLiteral("fmConnectionDiagnostics"));
    ShowBottomHint = false;
    BitBtn2()->hide();
    auto* layout = new QVBoxLayout(ContentPanel());
    FSteps = new QTreeWidget(ContentPanel());
    FSteps->setObjectName(QStringLiteral("tvSteps"));
    FSteps->setHeaderLabels({QStringLiteral("Check"), QStringLiteral("Result")});
    FSteps->setRootIsDecorated(false);
    FSteps->setWordWrap(true);
    FSteps->header()->setStretchLastSection(true);
    layout->addWidget(FSteps);
    resize(620, 320);
}

void TfmConnectionDiagnostics::RunChecks(const TMySqlConnectOptions& AOptions)
{
    FSteps->clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Run does all the checks before it returns, so the rows appear together and the wait cursor
    // covers the whole time.
    FDiagnostics.Run(AOptions);
    QApplication::restoreOverrideCursor();
    for (const TDiagnosticStep& step : FDiagnostics.Steps()) {
        auto* item = new QTreeWidgetItem(FSteps, {step.Name, step.Text});
        item->setIcon(0,
            style()->standardIcon(
                step.Passed ? QStyle::SP_DialogApplyButton : QStyle::SP_MessageBoxCritical));
        // The text is repeated as a tool tip, so that a long answer can be read in a narrow
        // column.
        item->setToolTip(1, step.Text);
    }
    FSteps->resizeColumnToContents(0);
    // A null Failure is taken as success; otherwise the failed step's own text becomes the
    // description.
    if (const TDiagnosticStep* failed = FDiagnostics.Failure())
        SetFormDescription(failed->Text);
    else
        SetFormDescription(QStringLiteral("The connection works."));
}

}  // namespace tb
