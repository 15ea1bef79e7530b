#include "app/WaitForSheduledTaskForm.h"

#include "app/CoreDialogs.h"
#include "app/UiClock.h"
#include "foundation/TextFormat.h"
#include "platform/widgets/GradientPanel.h"

#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

TfmWaitForSheduledTaskForm::TfmWaitForSheduledTaskForm(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Automated Task"))
{
    setObjectName(QStringLiteral("fmWaitForSheduledTaskForm"));
    resize(501, 172);
    SetFormDescription(QStringLiteral(
        "Procedure will start in a few seconds. You can postpone it or start immediately"));
    auto* layout = new QVBoxLayout(ContentPanel());
    FInfoLabel = new QLabel(ContentPanel());
    FInfoLabel->setObjectName(QStringLiteral("InfoLabel"));
    FInfoLabel->setAlignment(Qt::AlignCenter);
    QFont bold = FInfoLabel->font();
    bold.setBold(true);
    FInfoLabel->setFont(bold);
    FInfoLabel->setTextFormat(Qt::PlainText);
    FInfoLabel->setText(QStringLiteral("\"%s\" process will start in %d second(s)."));
    layout->addWidget(FInfoLabel);
    bbOk()->setText(QStringLiteral("&Start Immediately"));
    bbOk()->setFixedWidth(130);
    BitBtn2()->setText(QStringLiteral("&Cancel Scheduled Task"));
    BitBtn2()->setFixedWidth(150);
    FPostpone = new QPushButton(QStringLiteral("&Postpone for 30 min"), pnlDialogBottom());
    FPostpone->setObjectName(QStringLiteral("BitBtn1"));
    FPostpone->setFixedSize(140, 25);
    static_cast<QHBoxLayout*>(pnlDialogBottom()->layout())->insertWidget(2, FPostpone);
    connect(FPostpone, &QPushButton::clicked, this, [this] { SetModalResult(mrRetry); });
    StartTimer.setInterval(1000);
    connect(&StartTimer, &QTimer::timeout, this, &TfmWaitForSheduledTaskForm::StartTimerTimer);
    // FormCreate
    FIsAutomatedChoice = false;
    FTemplateMessage = FInfoLabel->text();
    FTimeToStartProcess = ScheduledTaskWaitMs(30000);
}

void TfmWaitForSheduledTaskForm::SetProcessName(const QString& AName)
{
    FProcessName = AName;
    setWindowTitle(AName);
    UpdateLabel();
}

void TfmWaitForSheduledTaskForm::UpdateLabel()
{
    QString text;
    if (!tb::TryFormatText(
            FTemplateMessage, {FProcessName, qint64(FTimeToStartProcess / 1000)}, text))
        text = FTemplateMessage;
    FInfoLabel->setText(text);
}

void TfmWaitForSheduledTaskForm::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    FCheckTime = tb::UiTickCount();
    StartTimer.start();
    UpdateLabel();
}

void TfmWaitForSheduledTaskForm::StartTimerTimer()
{
    const quint64 now = tb::UiTickCount();
    const quint64 passed = std::min(now - FCheckTime, FTimeToStartProcess);
    FTimeToStartProcess -= passed;
    FCheckTime = now;
    UpdateLabel();
    if (FTimeToStartProcess == 0) {
        StartTimer.stop();
        FIsAutomatedChoice = true;
        SetModalResult(mrOk);
    }
}

}  // namespace tb
