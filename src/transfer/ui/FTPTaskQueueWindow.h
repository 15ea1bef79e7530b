#pragma once
// "FTP/HTTP Tasks Queue": the window in which the shop owner watches every
// transfer queue (the FTP queues and the bridge queue). On the left the
// configurations that hold tasks with their settings, on the right the tasks
// of the focused one under the filters, the row limit ("View Count") and
// the grid's own filter row, with Delete, Delete All and Restart. The list
// follows the queues on a timer while "Auto Refresh" is on; otherwise it
// changes only on Refresh, a filter change, activation, or once after
// another configuration is focused. The rows come from
// TTransferQueueViewModel over the registered queue sources.
// One window at a time: ShowFTPTaskQueue. Main thread.

#include "app/ChildBase.h"
#include "transfer/TransferQueueViewModel.h"
#include "ui/FormStorage.h"

#include <QtCore/QSet>
#include <QtCore/QTimer>

#include <memory>
#include <optional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QSpinBox;
class QSplitter;
class QToolBar;
class QTreeWidget;

namespace tb {

class TTbGrid;
class TTbGridDBTableView;
class TFTPTaskQueueRows;

class TfmFTPTaskQueue : public TfmChildBase {
    Q_OBJECT

public:
    // Throws EUserAccessDenied without the right to view the queue.
    explicit TfmFTPTaskQueue(QWidget* AOwner = nullptr);
    ~TfmFTPTaskQueue() override;

    bool KeepDataOnActivate() override { return false; }
    // The activation's refill: forced, the timer stopped meanwhile.
    void RefreshFormData() override;

    // Reads the queues again into both lists, keeping the focused
    // configuration, the focused task (else its row) and the selected tasks.
    // Nothing happens while a deletion runs, nor, unless AForce, while
    // "Auto Refresh" is off and no one-time refresh is pending.
    void RefillDataSet(bool AForce, bool AShowSplash);
    // The timer's step: an unforced refill while the window is the active
    // child and no cell is being edited.
    void RefreshTimerTimer();

    // After the question; each does nothing while a deletion runs.
    void DeleteSelectedTasks();
    void DeleteAllTasks();
    void RestartSelectedTasks();
    bool DeletionRunning() const { return FExecuteDeleteTasks; }
    bool OneTimeRefreshPending() const { return FOneTimeForseRefresh; }

    TTransferQueueViewModel& Model() { return FModel; }
    TTbGridDBTableView* ConfigView() const;
    TTbGridDBTableView* TaskView() const;
    TTbGrid* TaskGrid() const { return FTaskGrid; }
    QTreeWidget* ConfigInfo() const { return FConfigInfo; }
    QCheckBox* AutoRefresh() const { return FAutoRefresh; }
    QSpinBox* RefreshInterval() const { return FRefreshInterval; }
    QComboBox* ViewCount() const { return FViewCount; }
    QComboBox* TypeFilter() const { return FTypeFilter; }
    QComboBox* PriorityFilter() const { return FPriorityFilter; }
    QComboBox* StateFilter() const { return FStateFilter; }
    QLabel* CountTasks() const { return FCountTasks; }
    QLabel* ConfigFooter() const { return FConfigFooter; }
    QLabel* TaskFooter() const { return FTaskFooter; }
    QLabel* NotPersistentNotice() const { return FNotPersistent; }
    QTimer& RefreshTimer() { return FTimer; }
    // The window's action of that object name (null when none).
    QAction* Action(const QString& AName) const;
    // The task numbers listed, in list order.
    QList<qint32> ListedTaskIDs() const;
    // The task numbers of the selected rows.
    QList<qint32> SelectedTaskIDs() const;
    void SelectTasks(const QList<qint32>& ATaskIDs);
    TFormStorage& FormStorage() { return FStorage; }

protected:
    void showEvent(QShowEvent* AEvent) override;
    void hideEvent(QHideEvent* AEvent) override;

private:
    void BuildConfigPane(QWidget* APane);
    void BuildTaskPane(QWidget* APane);
    void ApplyInterval();
    void ApplyToggles();
    void UpdateActions();
    void ShowConfigInfo();
    void FocusedConfigChanged();
    void FillConfigRows();
    void FillTaskRows();
    void FilterChanged();
    void SaveOptions();
    void RestoreOptions();
    std::optional<TQueueConfigKey> FocusedConfigKey() const;
    // Runs the deletion of AWork after AQuestion was answered Yes: the other
    // windows disabled and the splash shown meanwhile, the lists read again
    // afterwards.
    void RunDeletion(const QString& AQuestion, const QString& AContext,
        const std::function<void(const TQueueConfigKey&)>& AWork);

    TTransferQueueViewModel FModel;
    TFormStorage FStorage;
    std::unique_ptr<TFTPTaskQueueRows> FConfigRows;
    std::unique_ptr<TFTPTaskQueueRows> FTaskRows;
    TTbGrid* FConfigGrid = nullptr;
    TTbGrid* FTaskGrid = nullptr;
    QTreeWidget* FConfigInfo = nullptr;
    QSplitter* FSplitter = nullptr;
    QToolBar* FConfigBar = nullptr;
    QToolBar* FTaskBar = nullptr;
    QCheckBox* FAutoRefresh = nullptr;
    QSpinBox* FRefreshInterval = nullptr;
    QComboBox* FViewCount = nullptr;
    QComboBox* FTypeFilter = nullptr;
    QComboBox* FPriorityFilter = nullptr;
    QComboBox* FStateFilter = nullptr;
    QLabel* FCountTasks = nullptr;
    QLabel* FConfigFooter = nullptr;
    QLabel* FTaskFooter = nullptr;
    QLabel* FNotPersistent = nullptr;
    QAction* FConfigAutoWidth = nullptr;
    QAction* FTaskAutoWidth = nullptr;
    QAction* FGroupBox = nullptr;
    QAction* FFilterRow = nullptr;
    QAction* FDeleteItem = nullptr;
    QAction* FClearAll = nullptr;
    QAction* FRestart = nullptr;
    QTimer FTimer;
    bool FOneTimeForseRefresh = false;
    bool FExecuteDeleteTasks = false;
    bool FFilling = false;
    bool FShown = false;
};

// The open window brought forward, or a new one maximised in the main
// window. Throws EUserAccessDenied without the right to view the queue.
TfmFTPTaskQueue* ShowFTPTaskQueue(TUiServices& AUi);

// The FTP manager's queues as a source of the window, Tools > "FTP Tasks
// Queue" (also the status bar's upload button) and the window's picture in
// the screenshot tour.
void RegisterFTPTaskQueueWindow(TUiServices& AUi);

}  // namespace tb
