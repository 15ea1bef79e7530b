/*
 * Lets the user fill in the report's query parameters in a grid of names and values, beside a
 * calendar that shows and sets the current row's date. Initialize copies the table into the grid
 * and Finalize copies the value texts back by row number, so grid row and table row must keep
 * matching. Until Finalize runs, edits live in the grid alone. Text in an open cell editor isn't
 * in the grid yet, so whatever writes or reads the values commits it through PostPendingEdit
 * first.
 */
#include "sqltools/ui/ParamsFillForm.h"

#include "db/DataSetDefaults.h"
#include "foundation/LogFacade.h"
#include "platform/widgets/GradientPanel.h"
#include "sqltools/ReportParamTable.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QCalendarWidget>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QTableWidget>

#include <exception>

namespace tb {

namespace {

enum { kNameColumnOfParamsForm = 0, kValueColumnOfParamsForm = 1 };

}  // namespace

// ATable is kept by reference and must outlive the form. The grid has no rows until Initialize.
TParamsFillForm::TParamsFillForm(TReportParamTable& ATable, QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("SQL Query Parameters")), FTable(ATable)
{
    // The placement is kept under "ParamsFillForm\".
    setObjectName(QStringLiteral("ParamsFillForm"));
    setWindowTitle(QStringLiteral("SQL Query Parameters"));
    SetFormDescription(QStringLiteral("Specify query parameters"));
    resize(600, 340);
    auto* layout = new QHBoxLayout(ContentPanel());
    layout->setContentsMargins(8, 8, 8, 8);
    FGrid = new QTableWidget(0, 2, ContentPanel());
    FGrid->setObjectName(QStringLiteral("cxGrid1"));
    FGrid->setHorizontalHeaderLabels(
        {QStringLiteral("Parameter Name"), QStringLiteral("Parameter Value")});
    FGrid->verticalHeader()->hide();
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    FGrid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
        | QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    FCalendar = new QCalendarWidget(ContentPanel());
    FCalendar->setObjectName(QStringLiteral("MonthCalendar1"));
    FCalendar->setGridVisible(true);
    // The calendar keeps its own size; the grid takes the rest.
    FCalendar->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    layout->addWidget(FGrid, 1);
    layout->addWidget(FCalendar, 0, Qt::AlignTop);
    // Connected before Initialize fills the grid, so that choosing the first cell there also sets
    // the calendar.
    connect(FGrid, &QTableWidget::currentCellChanged, this,
        [this](int ARow, int, int, int) { CurrentRowChanged(ARow); });
    // A double click (or Enter) on a day picks it.
    connect(FCalendar, &QCalendarWidget::activated, this,
        [this](QDate ADate) { PutCalendarDate(ADate); });
}

bool TParamsFillForm::Initialize()
{
    FGrid->setRowCount(FTable.Count());
    for (int row = 0; row < FTable.Count(); ++row) {
        auto* name = new QTableWidgetItem(FTable.Row(row).ParamName);
        // Names are fixed; only the value column takes edits.
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        FGrid->setItem(row, kNameColumnOfParamsForm, name);
        FGrid->setItem(row, kValueColumnOfParamsForm, new QTableWidgetItem(FTable.Row(row).Value));
    }
    FGrid->resizeColumnToContents(kNameColumnOfParamsForm);
    // Must follow the filling of the rows: it fires CurrentRowChanged(0), which reads the value
    // item of that row.
    if (FTable.Count() > 0)
        FGrid->setCurrentCell(0, kValueColumnOfParamsForm);
    return true;
}

void TParamsFillForm::CurrentRowChanged(int ARow)
{
    // A negative row comes when the current cell is cleared. The check on RecId ignores moves
    // within a row and the away-and-back move of PostPendingEdit, so neither resets the day chosen
    // on the calendar.
    if (ARow < 0 || ARow >= FTable.Count() || FTable.Row(ARow).RecId == FSaveRecId)
        return;
    FSaveRecId = FTable.Row(ARow).RecId;
    const QTableWidgetItem* value = FGrid->item(ARow, kValueColumnOfParamsForm);
    const QString text = value ? value->text().trimmed() : QString();
    const QDateTime date = text.isEmpty() ? QDateTime() : ParseSQLDateTime(text);
    // A value that is no date shows today; it is still bound as typed.
    FCalendar->setSelectedDate(date.isValid() ? date.date() : QDate::currentDate());
}

void TParamsFillForm::PutCalendarDate(QDate ADate)
{
    const int row = FGrid->currentRow();
    if (row < 0 || row >= FGrid->rowCount())
        return;
    // An editor still open on this cell could otherwise write its older text over the date when it
    // closes.
    PostPendingEdit();
    FGrid->item(row, kValueColumnOfParamsForm)
        ->setText(ADate.toString(QStringLiteral("yyyy-MM-dd")));
}

void TParamsFillForm::PostPendingEdit()
{
    // Moving the current cell away and back commits an open editor.
    const QModelIndex current = FGrid->currentIndex();
    if (!current.isValid())
        return;
    FGrid->setCurrentIndex(QModelIndex());
    FGrid->setCurrentIndex(current);
}

bool TParamsFillForm::CanClose(int AResult)
{
    // With a result other than mrOk the open editor's text is left uncommitted.
    if (AResult == mrOk)
        PostPendingEdit();
    return TfmDialogBase::CanClose(AResult);
}

bool TParamsFillForm::Finalize()
{
    PostPendingEdit();
    // Bounded by both counts, so a grid that was never filled writes nothing. The texts go back as
    // typed, without trimming or a date check.
    for (int row = 0; row < FTable.Count() && row < FGrid->rowCount(); ++row) {
        const QTableWidgetItem* value = FGrid->item(row, kValueColumnOfParamsForm);
        FTable.SetValue(row, value ? value->text() : QString());
    }
    return true;
}

bool RunParamsFillForm(TReportParamTable& ATable)
{
    // activeWindow() is null when no window of the program has the focus; the form then has no
    // owner.
    return TfmDialogBase::Execute<TParamsFillForm>(ATable, QApplication::activeWindow());
}

void RegisterReportParamsDialog()
{
    // The callback captures nothing, so it stays valid after this function returns.
    SetReportParamsAsk([](TReportParamTable& ATable) { return RunParamsFillForm(ATable); });
}

}  // namespace tb
