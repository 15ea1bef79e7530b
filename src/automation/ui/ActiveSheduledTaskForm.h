#pragma once
// "Active Scheduled Tasks": the queue of the scheduled-task processor, one row
// per waiting command line, with "&Delete Task" for the selected rows. It
// follows the processor's queue while open. Main thread.

#include "app/ChildBase.h"

class QAction;
class QTableWidget;

namespace tb {

class TActiveSheduledTaskForm : public TfmChildBase {
    Q_OBJECT

public:
    // Throws EUserAccessDenied without the scheduled tasks' right.
    explicit TActiveSheduledTaskForm(QWidget* AOwner = nullptr);

    QTableWidget* Grid() const { return FGrid; }
    QAction* DeleteSelectedTaskAC() const { return FDeleteSelectedTaskAC; }
    // Reads the queue again.
    void RefreshFormData() override;
    void DeleteSelectedTasks();

private:
    void UpdateActions();

    QTableWidget* FGrid;
    QAction* FDeleteSelectedTaskAC;
};

TActiveSheduledTaskForm* ShowActiveSheduledTasks(TUiServices& AUi);

}  // namespace tb
