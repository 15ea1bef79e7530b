#pragma once
// The connection troubleshooter: a column of big buttons that leads a user
// whose connection fails to the connection wizard, to the advanced
// diagnostics, to the online documentation or to live support. Without a
// handler of the caller, "Run Connection Wizard" runs the main window's
// connection wizard command, and "Run Advanced Diagnostics" the registered
// connection checker on the current profile or, while none is registered,
// the checks of the connection itself (resolve, connect, log in, list the
// databases), showing each step with the server's own answer. GUI thread.

#include "app/DialogBase.h"
#include "db/ConnectionDiagnostics.h"

#include <functional>
#include <optional>

class QAction;
class QTreeWidget;

namespace tb {

class TfmConnectionTroubleshooter : public TfmDialogBase {
    Q_OBJECT

public:
    using TNotifyHandler = std::function<void(QObject* ASender)>;

    explicit TfmConnectionTroubleshooter(QWidget* AOwner = nullptr);
    ~TfmConnectionTroubleshooter() override;

    // AConnection: the settings the built-in diagnostics check when no
    // diagnostics handler is given.
    static void ShowTroubleShooter(QWidget* AOwner, bool IsBridge,
        TNotifyHandler AAdvancedConnectionDiagnosticsEvent,
        TNotifyHandler ARunConnectionWizardEvent,
        std::optional<TMySqlConnectOptions> AConnection = std::nullopt);
    static bool IsVisible();

    // Builds the buttons (the troubleshooter before it is shown).
    void Prepare(bool IsBridge, TNotifyHandler AAdvancedConnectionDiagnosticsEvent,
        TNotifyHandler ARunConnectionWizardEvent, std::optional<TMySqlConnectOptions> AConnection);
    QString DocumentationUrl() const { return FDocumentationUrl; }

    QAction* acConnectionWizard() const { return FActions.at(0); }
    QAction* acTestConnection() const { return FActions.at(1); }
    QAction* acShowDocumentation() const { return FActions.at(2); }
    QAction* acContactWithSupport() const { return FActions.at(3); }

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    QString FDocumentationUrl;
    QList<QAction*> FActions;
    std::optional<TMySqlConnectOptions> FConnection;
    bool FHasDiagnosticsHandler = false;
};

// The steps of a diagnostics run, one row each: the check, its outcome and
// the text of whoever answered.
class TfmConnectionDiagnostics : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmConnectionDiagnostics(QWidget* AOwner = nullptr);
    // Runs the checks for AOptions and shows their steps.
    void RunChecks(const TMySqlConnectOptions& AOptions);
    const TConnectionDiagnostics& Diagnostics() const { return FDiagnostics; }
    QTreeWidget* tvSteps() const { return FSteps; }

private:
    TConnectionDiagnostics FDiagnostics;
    QTreeWidget* FSteps;
};

}  // namespace tb
