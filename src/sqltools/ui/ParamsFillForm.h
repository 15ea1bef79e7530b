#pragma once
// The dialog "SQL Query Parameters": one row per parameter of the report's
// queries, its value typed as text or picked on the calendar (a double
// click writes the date as "yyyy-mm-dd"). It edits the table it is given;
// the report saves the values file after OK.
// Thread: main thread.

#include "app/DialogBase.h"

#include <QtCore/QDate>

class QCalendarWidget;
class QTableWidget;

namespace tb {

class TReportParamTable;

class TParamsFillForm : public TfmDialogBase {
    Q_OBJECT

public:
    TParamsFillForm(TReportParamTable& ATable, QWidget* AOwner = nullptr);

    bool Initialize() override;
    bool Finalize() override;

    QTableWidget* Grid() const { return FGrid; }
    QCalendarWidget* Calendar() const { return FCalendar; }
    int SaveRecId() const { return FSaveRecId; }

protected:
    bool CanClose(int AResult) override;

private:
    // The calendar follows the current row: its date, or today.
    void CurrentRowChanged(int ARow);
    // The calendar's date into the current row's value.
    void PutCalendarDate(QDate ADate);
    void PostPendingEdit();

    TReportParamTable& FTable;
    QTableWidget* FGrid = nullptr;
    QCalendarWidget* FCalendar = nullptr;
    int FSaveRecId = -1;
};

// Runs the dialog over ATable; true when the user confirmed.
bool RunParamsFillForm(TReportParamTable& ATable);
// Makes the dialog the report model's way of asking for parameters.
void RegisterReportParamsDialog();

}  // namespace tb
