#pragma once
// "User Access Console": the shop's access log (who logged in, who was
// refused, who logged out, what changed in the users and roles, what was
// denied) in the order the events happened, with "Refresh", "Clear Log"
// (after a question; only while events are shown) and "Auto&size Columns".
// A log table it cannot read is named in the window, never touched.
// One window at a time: ShowUserAccessConsole. Right 33 (administrators).
// GUI thread.

#include "access/UserAccessLog.h"
#include "app/ChildBase.h"

#include <vector>

class QAction;
class QLabel;
class QTableWidget;
class QToolBar;

namespace tb {

class TUiServices;

class TfmUserAccessConsole : public TfmChildBase {
    Q_OBJECT

public:
    explicit TfmUserAccessConsole(QWidget* AOwner = nullptr);

    // Reads the log again under the splash "Retrieve log items...".
    void Refresh();
    // Deletes the events after the question.
    void ClearLog();
    void ApplyBestFit();

    QTableWidget* ErrorLogGrid() const { return FGrid; }
    QLabel* lbLogError() const { return FError; }
    QAction* RefreshAC() const { return FRefresh; }
    QAction* ClearLogAC() const { return FClear; }
    QAction* ApplyBestFitAC() const { return FBestFit; }
    const std::vector<TAccessLogRow>& Rows() const { return FRows; }

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    QToolBar* FBar;
    QAction* FRefresh;
    QAction* FClear;
    QAction* FBestFit;
    QLabel* FError;
    QTableWidget* FGrid;
    std::vector<TAccessLogRow> FRows;
    bool FShownOnce = false;
};

// The open console brought forward, else a new one. Throws
// EUserAccessDenied without right 33.
TfmUserAccessConsole* ShowUserAccessConsole(TUiServices& AUi);

}  // namespace tb
