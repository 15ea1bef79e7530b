#pragma once
// The connection checker's dialog "Check Connection": four rows (internet,
// database host, database port, database) with their status, the
// suggestion of a failed step and the details of each; "Start" runs the
// steps off the main thread while the dialog keeps painting. ExecuteTest is
// the checker's entry for the preferences, the troubleshooter and the
// wizard. GUI thread.

#include "app/DialogBase.h"
#include "connsetup/ConnectionChecker.h"

#include <QtCore/QStringList>

#include <functional>

class QLabel;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

// The store test a caller runs in place of the store test SQL: the open
// session, and the result to set (in: true).
using TStoreTestEvent = std::function<void(TMySqlConnection& AConnection, bool& AResult)>;

class TfmCheckConnect : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmCheckConnect(QWidget* AOwner = nullptr);
    ~TfmCheckConnect() override;

    // Runs the record's test (silently unless Silent is off or ForceShow);
    // when it fails or ForceShow is set, the dialog opens. True only when
    // the test passed, or "Start" ran in the dialog and every step passed.
    static bool ExecuteTest(TTestInfo& ATestInfo, QWidget* AOwner = nullptr);

    // The same on this dialog (OnStoreTest and HostProbePort as set).
    bool Execute(TTestInfo& ATestInfo);

    TStoreTestEvent OnStoreTest;
    // The port the host step knocks on: a shop's host answers on the web
    // port. Tests point it at a port that is open on loopback.
    int HostProbePort = 80;

    // The dialog's run (what "&Start" does); the test record must be set.
    void Start();
    void SetTestInfo(TTestInfo* AInfo) { FTestInfo = AInfo; }
    bool StepsPassed() const { return FInetChk && FHostChk && FPortChk && FBaseChk; }
    bool StartRan() const { return FStartRan; }
    bool Running() const { return FRunning; }
    // The row's status, suggestion and details (0 internet .. 3 database).
    QString RowStatus(int ARow) const;
    QString RowSuggestion(int ARow) const;
    QString RowDetails(int ARow) const;
    bool DetailsShown() const { return FDetailsShown; }

protected:
    bool CanClose(int AResult) override;

private:
    void BuildControls();
    void ToggleDetails();
    void ShowHelp();
    void ClearRows();
    void SetRowRunning(int ARow, const QString& AAction);
    void AddDetail(QStringList& ADetails, const QString& AText) const;
    void FinishRow(int ARow, bool APassed, const QStringList& ADetails, const QString& ASuggestion);
    bool StepInternet(QStringList& ADetails);
    bool StepHost(QStringList& ADetails);
    bool StepPort(QStringList& ADetails);
    bool StepDatabase(QStringList& ADetails);

    TTestInfo* FTestInfo = nullptr;
    QString FHost;  // the host under test
    int FPort = 0;  // the port under test
    bool FTunnelUsed = false;  // the port under test is a tunnel's local end
    bool FInetChk = true;
    bool FHostChk = true;
    bool FPortChk = true;
    bool FBaseChk = true;
    bool FStartRan = false;
    bool FRunning = false;
    bool FDetailsShown = false;
    QTreeWidget* FTree = nullptr;
    QList<QTreeWidgetItem*> FRows;
    QList<QTreeWidgetItem*> FPreviews;
    QPushButton* FStartButton = nullptr;
    QPushButton* FCloseButton = nullptr;
    QPushButton* FDetailsButton = nullptr;
    QPushButton* FHelpButton = nullptr;
};

// Registers the dialog as the checker the troubleshooter's "Run Advanced
// Diagnostics" opens on a profile.
void RegisterConnectionChecker();
// The screenshot tour's picture of the dialog after a run that failed.
void RegisterConnectionCheckerTour();

}  // namespace tb
