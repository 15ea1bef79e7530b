#pragma once
// Counts down 30 seconds before a scheduled task starts; the user may start
// it at once (OK), cancel it (Cancel) or postpone it by 30 minutes (Retry).
// Left alone it ends with OK by itself (IsAutomatedChoice). GUI thread.

#include "app/DialogBase.h"

class QLabel;
class QPushButton;

namespace tb {

class TfmWaitForSheduledTaskForm : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmWaitForSheduledTaskForm(QWidget* AOwner = nullptr);

    void SetProcessName(const QString& AName);
    bool IsAutomatedChoice() const { return FIsAutomatedChoice; }
    quint64 TimeToStartProcess() const { return FTimeToStartProcess; }
    QLabel* InfoLabel() const { return FInfoLabel; }
    QPushButton* BitBtn1() const { return FPostpone; }
    QTimer StartTimer;
    // One tick of the countdown (the timer's handler).
    void StartTimerTimer();

protected:
    bool SkipUsageStatistics() override { return true; }
    void showEvent(QShowEvent* AEvent) override;

private:
    void UpdateLabel();
    QLabel* FInfoLabel;
    QPushButton* FPostpone;
    QString FProcessName;
    QString FTemplateMessage;
    quint64 FCheckTime = 0;
    quint64 FTimeToStartProcess = 30000;
    bool FIsAutomatedChoice = false;
};

}  // namespace tb
