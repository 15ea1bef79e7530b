/*
 * Shows the processor's waiting tasks in a two-column grid and passes the selected ones back for
 * deletion. The processor's ActiveTasksChanged signal leads to RefreshFormData, which rebuilds all
 * rows; the form keeps no copy of the queue besides the grid items. Each row carries its RecId as
 * item data, and that number, not the row position, names the task to DeleteTasks. Without a
 * processor the grid stays empty and deleting does nothing.
 */
#include "automation/ui/ActiveSheduledTaskForm.h"

#include "automation/ui/ScheduledTaskProcessor.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "ui/SharedChild.h"

#include <QtGui/QAction>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolBar>

#include <set>

namespace tb {

// The right is checked before any control is made, so a refused user gets the exception and no
// half-built window. The action has to exist before the grid's selection signal is connected,
// since UpdateActions uses both.
TActiveSheduledTaskForm::TActiveSheduledTaskForm(QWidget* AOwner)
    : TfmChildBase(AOwner, QStringLiteral("Active Scheduled Tasks"))
{
    if (!AccessGranted(kTaskSchedulerRight))
        throw EUserAccessDenied();
    setObjectName(QStringLiteral("ActiveSheduledTaskForm"));
    lbCaption()->setText(QStringLiteral("Active Scheduled Tasks"));
    auto* bar = addToolBar(QStringLiteral("Active tasks"));
    bar->setObjectName(QStringLiteral("bmActiveTasksBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    FDeleteSelectedTaskAC = bar->addAction(QStringLiteral("&Delete Task"));
    FDeleteSelectedTaskAC->setObjectName(QStringLiteral("DeleteSelectedTaskAC"));
    FDeleteSelectedTaskAC->setToolTip(QStringLiteral("Delete selected task(s)"));
    FDeleteSelectedTaskAC->setStatusTip(QStringLiteral("Delete selected task(s)"));
    connect(FDeleteSelectedTaskAC, &QAction::triggered, this,
        &TActiveSheduledTaskForm::DeleteSelectedTasks);

    FGrid = new QTableWidget(0, 2, this);
    FGrid->setObjectName(QStringLiteral("cxGrid1DBTableView1"));
    FGrid->setHorizontalHeaderLabels({QStringLiteral("RecId"), QStringLiteral("Task Parameters")});
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setWordWrap(false);
    setCentralWidget(FGrid);
    connect(
        FGrid, &QTableWidget::itemSelectionChanged, this, &TActiveSheduledTaskForm::UpdateActions);
    // The connection is made once, here. It ends by itself when the form is destroyed.
    if (TScheduledTaskProcessor* processor = TScheduledTaskProcessor::Instance())
        connect(processor, &TScheduledTaskProcessor::ActiveTasksChanged, this,
            &TActiveSheduledTaskForm::RefreshFormData);
    RefreshFormData();
}

// Rebuilding the rows drops the selection, so the closing UpdateActions call brings the delete
// action in line even when no selection signal was sent, as on the first fill of an empty grid.
void TActiveSheduledTaskForm::RefreshFormData()
{
    FGrid->setRowCount(0);
    if (TScheduledTaskProcessor* processor = TScheduledTaskProcessor::Instance()) {
        for (const TScheduledTaskProcessor::TActiveTask& task : processor->ActiveTasks()) {
            const int row = FGrid->rowCount();
            FGrid->insertRow(row);
            auto* id = new QTableWidgetItem(QString::number(task.RecId));
            // The number is kept beside its text so that DeleteSelectedTasks need not parse the
            // cell.
            id->setData(Qt::UserRole, task.RecId);
            FGrid->setItem(row, 0, id);
            // The whole line, however long.
            auto* params = new QTableWidgetItem(task.TaskParams);
            params->setToolTip(task.TaskParams);
            FGrid->setItem(row, 1, params);
        }
    }
    FGrid->resizeColumnToContents(0);
    UpdateActions();
}

void TActiveSheduledTaskForm::UpdateActions()
{
    FDeleteSelectedTaskAC->setEnabled(!FGrid->selectionModel()->selectedRows().isEmpty());
}

void TActiveSheduledTaskForm::DeleteSelectedTasks()
{
    TScheduledTaskProcessor* processor = TScheduledTaskProcessor::Instance();
    if (!processor)
        return;
    // The ids are collected before the processor is called: a refresh during the call would
    // replace the rows and leave the indexes pointing at other tasks.
    QList<int> ids;
    for (const QModelIndex& index : FGrid->selectionModel()->selectedRows())
        ids << FGrid->item(index.row(), 0)->data(Qt::UserRole).toInt();
    processor->DeleteTasks(ids);
}

TActiveSheduledTaskForm* ShowActiveSheduledTasks(TUiServices& AUi)
{
    return ShowEntityWindowOf<TActiveSheduledTaskForm>(AUi);
}

}  // namespace tb
