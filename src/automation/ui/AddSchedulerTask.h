#pragma once
// "Add Task to Scheduler": the task name, the add-on task and its
// configuration, the bridge options, the schedule (daily, weekly, monthly
// on dates or on "the second Tuesday", once) with its repetition. OK checks
// the input (a hint at the control that is wrong) and builds the task
// (SchedulerTask()); the choices are kept in the form storage, the name and
// e-mail histories (at most 30 each) as Base64 of their lines. The task list
// and the automated import and backup windows open it through AddNewTask.
// GUI thread.

#include "app/DialogBase.h"
#include "automation/ScheduledTaskFile.h"
#include "ui/FormStorage.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QStackedWidget;
class QTimeEdit;
class QWidget;

namespace tb {

class TWindowsTaskDataModule;

class TfmAddSchedulerTask : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmAddSchedulerTask(QWidget* AOwner = nullptr);
    ~TfmAddSchedulerTask() override;

    // Selects the task by its identifier and disables the type box.
    void SetTaskExecuteMethod(const QString& ATaskId);
    // Selects the configuration, hides "Create or Modify Configuration" and
    // names the task "<type> (<configuration>)".
    void SetTaskMethodSettings(const QString& AConfig);
    // The bridge options are shown (and checked) for bridge and cloud
    // profiles only.
    void SetBridgeOptionsVisible(bool AVisible);

    // Shows a task of the list ("&Properties").
    void LoadTask(const rTask& ATask);
    // The checks of OK; true when the task was built into SchedulerTask().
    bool ConfirmInput();
    const rTask& SchedulerTask() const { return FSchedulerTask; }
    // The switches of the run: "/auto_task=\"...\" /config=\"...\" /connect=\"...\"".
    QString BuildTaskCommandLine() const;

    void SaveFormStorage();
    void RestoreFormStorage();

    QComboBox* teTaskName = nullptr;
    QComboBox* cbTaskExecuteMethod = nullptr;
    QComboBox* cbTaskMethodSettings = nullptr;
    QPushButton* bCreateOrModifyConfig = nullptr;
    QCheckBox* cbGetBridge = nullptr;
    QCheckBox* cbPostBridge = nullptr;
    QWidget* gbSendEmail = nullptr;
    QCheckBox* cbSendEmail = nullptr;
    QComboBox* teSendEmailTo = nullptr;
    QComboBox* SheduleTaskCB = nullptr;
    QStackedWidget* SetShedulerPC = nullptr;
    QTimeEdit* DailyStartTimeEdt = nullptr;
    QSpinBox* DailyDaysEdt = nullptr;
    QTimeEdit* WeeklyStartTimeEdt = nullptr;
    QSpinBox* WeeksIntervalEdt = nullptr;
    QCheckBox* WeekDayBoxes[7] = {};  // MonCB ... SanCB
    QTimeEdit* MonthlyStartTimeEdt = nullptr;
    QRadioButton* rbDay = nullptr;
    QSpinBox* MonthDayEdt = nullptr;
    QRadioButton* rbDay1 = nullptr;
    QComboBox* NWeekCB = nullptr;
    QComboBox* WeekDayCB = nullptr;
    QCheckBox* MonthBoxes[12] = {};  // JanuaryCB ... DecemberCB
    QTimeEdit* OnceStartTimeEdt = nullptr;
    QDateEdit* RunOnOnceEdt = nullptr;
    QCheckBox* cbRepeatTask = nullptr;
    QSpinBox* seRepeatInterval = nullptr;
    QComboBox* cbRepeatIntervalMeasure = nullptr;
    QSpinBox* seRepeatDurHours = nullptr;
    QSpinBox* seRepeatDurMinutes = nullptr;

protected:
    bool CanClose(int AResult) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void BuildControls();
    void TaskTypeChanged();
    void CreateOrModifyConfig();
    void ApplyRepetitionSwitch();
    QString ActiveConnectionName() const;
    TTaskCommandLine CommandLine() const;
    // A hint at AControl and false.
    bool Refuse(QWidget* AControl, const QString& AHeader, const QString& AText);

    rTask FSchedulerTask;
    TFormStorage FStorage;
    QStringList FNameHistory;
    QStringList FEmailHistory;
};

// Shows the dialog until a task is created (true) or the dialog is
// cancelled (false); a failure is shown and the dialog comes back.
// ATaskMethod and ATaskMethodSettings, both non-blank, preset the task.
bool AddNewTask(TWindowsTaskDataModule& AModule, QWidget* AParent, const QString& ATaskMethod = {},
    const QString& ATaskMethodSettings = {});

}  // namespace tb
