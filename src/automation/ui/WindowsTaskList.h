#pragma once
// "Scheduled task list": the program's scheduled tasks with their last and
// next runs (disabled ones struck out), the selected task's details below,
// and the actions Refresh, Add Task, Run, Run Task Immediately, Properties,
// Delete, Enable and Disable (toolbar and popup menu). It works on a
// TWindowsTaskDataModule; "Run Task Immediately" runs the task's switches,
// read again from its task file, through the immediate runner (the
// scheduled-task processor where the program registers one; otherwise the
// task program, whose output is shown). The window says when the user's
// timers stop at log-out (lingering off). GUI thread.

#include "app/ChildBase.h"
#include "automation/WindowsTaskDataModule.h"

#include <QtCore/QAbstractTableModel>

#include <functional>
#include <memory>

class QAction;
class QLabel;
class QTableView;
class QTextBrowser;
class QToolBar;

namespace tb {

// The list's rows: "№", "TaskIndex", "Name", "Enabled", "LastRunTime",
// "NextRunTime", "Comment".
class TWindowsTaskListModel : public QAbstractTableModel {
    Q_OBJECT

public:
    explicit TWindowsTaskListModel(TWindowsTaskDataModule& AModule, QObject* AParent = nullptr);
    void Reload();
    int rowCount(const QModelIndex& AParent = {}) const override;
    int columnCount(const QModelIndex& AParent = {}) const override;
    QVariant data(const QModelIndex& AIndex, int ARole = Qt::DisplayRole) const override;
    QVariant headerData(int ASection, Qt::Orientation AOrientation, int ARole) const override;

    enum TColumn {
        colRecId,
        colTaskIndex,
        colName,
        colEnabled,
        colLastRun,
        colNextRun,
        colComment
    };

private:
    TWindowsTaskDataModule& module_;
};

// "Last run: <time>", or "Last run: Never" for an invalid time.
QString TaskTimeText(const QString& ALabel, const QDateTime& ATime);

// Runs a task's switches at once and shows its log; ATaskName for the
// caption.
using TImmediateTaskRunner =
    std::function<void(const TTaskCommandLine& ALine, const QString& ATaskName, QWidget* AParent)>;
// The runner of "Run Task Immediately" (the scheduled-task processor).
void SetImmediateTaskRunner(TImmediateTaskRunner ARunner);

class TfmWindowsTaskList : public TfmChildBase {
    Q_OBJECT

public:
    // AModule: the tasks to show (owned); without one the settings choose
    // the back end.
    explicit TfmWindowsTaskList(
        QWidget* AOwner = nullptr, std::unique_ptr<TWindowsTaskDataModule> AModule = {});
    ~TfmWindowsTaskList() override;

    TWindowsTaskDataModule& Module() { return *FModule; }
    TWindowsTaskListModel& ListModel() { return *FListModel; }
    QTableView* Grid() const { return FGrid; }
    QTextBrowser* DetailsBrowser() const { return FDetails; }
    QLabel* LingeringHint() const { return FLinger; }
    QAction* Action(const QString& AName) const;
    const QStringList& SelectedTasks() const { return FSelectedTasksList; }

    void RefreshList();
    void AddTask();
    void RunCurrent();
    void RunCurrentImmediately();
    void EditCurrent();
    void DeleteSelected();
    void EnableSelected(bool AEnable);

    void RefreshFormData() override { RefreshList(); }

protected:
    void showEvent(QShowEvent* AEvent) override;

private:
    QAction* MakeAction(const QString& AName, const QString& ACaption, const QString& AHint,
        const std::function<void()>& ARun);
    void SelectionChanged();
    void UpdateActions();
    QString CurrentName() const;
    // Runs AAction on every selected task; one message for all failures.
    void ForSelected(const QString& AActionName,
        const std::function<bool(const QString& AName, QString& AError)>& AAction);

    std::unique_ptr<TWindowsTaskDataModule> FModule;
    TWindowsTaskListModel* FListModel = nullptr;
    QToolBar* FBar = nullptr;
    QTableView* FGrid = nullptr;
    QTextBrowser* FDetails = nullptr;
    QLabel* FLinger = nullptr;
    QStringList FSelectedTasksList;
    QHash<QString, QAction*> FActions;
};

TfmWindowsTaskList* ShowWindowsTaskList(TUiServices& AUi);

}  // namespace tb
