#include "transfer/ui/UnfinishedTasksQuestion.h"

#include "app/CoreDialogs.h"
#include "app/CoreStartup.h"
#include "app/MessageDialogEx.h"
#include "app/MsgDlgBtnEx.h"
#include "transfer/FTPTaskManager.h"

#include "foundation/Log.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QPushButton>

namespace tb {

namespace {

// Answers without asking: the tasks wait for the next session.
class TUnattendedAnswer : public IUnfinishedTasksQuestion {
public:
    TUnfinishedTasksAnswer AskUnfinishedTasks(int ACount) override
    {
        WriteLog(QStringLiteral("Scheduled task: %1 unfinished FTP tasks, answered \"Ignore until "
                                "Next Session\"")
                     .arg(ACount),
            QStringLiteral("TCustomFTPTaskManager.LoadTasksFromIniFile"));
        return TUnfinishedTasksAnswer::IgnoreUntilNextSession;
    }
};

}  // namespace

TUnfinishedTasksQuestion::TUnfinishedTasksQuestion(int ATimeoutMs) : timeoutMs_(ATimeoutMs) { }

TUnfinishedTasksAnswer TUnfinishedTasksQuestion::AskUnfinishedTasks(int ACount)
{
    int timeoutMs = timeoutMs_;
    if (const int closeMs = UnattendedCloseMs(); closeMs > 0)
        timeoutMs = qMin(timeoutMs, qMax(closeMs / 2, 1));
    // Whole seconds count down on the button; shorter times just press it.
    const bool countdown = timeoutMs >= 1000 && timeoutMs % 1000 == 0;
    QString text = UnfinishedTasksQuestionText(ACount);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto box = CreateMessageDialogEx(text, TMsgDlgType::mtConfirmation,
        {TMsgDlgBtnEx(TMsgDlgBtn::mbYes, QStringLiteral("Start")),
            TMsgDlgBtnEx(TMsgDlgBtn::mbNo, QStringLiteral("Ignore until Next Session"),
                countdown ? timeoutMs / 1000 : 0),
            TMsgDlgBtnEx(TMsgDlgBtn::mbCancel, QStringLiteral("Clean Queue"))},
        TMsgDlgBtn::mbYes);
    box->setParent(QApplication::activeWindow(), box->windowFlags());
    // No close button of its own; Escape is the answer the box gives by itself.
    box->setWindowFlag(Qt::WindowCloseButtonHint, false);
    box->EscapeResult = mrNo;
    QPointer<QPushButton> ignore = box->Button(TMsgDlgBtn::mbNo);
    if (!countdown && ignore)
        QTimer::singleShot(qMax(timeoutMs, 0), ignore, [ignore] {
            if (ignore)
                ignore->click();
        });
    if (OnShown) {
        TKqMessageDialog* shown = box.get();
        QTimer::singleShot(0, shown, [this, shown] { OnShown(*shown); });
    }
    const int result = box->exec();
    switch (result) {
    case mrYes:
        return TUnfinishedTasksAnswer::Start;
    case mrNo:
        return TUnfinishedTasksAnswer::IgnoreUntilNextSession;
    case mrCancel:
        return TUnfinishedTasksAnswer::CleanQueue;
    default:
        return TUnfinishedTasksAnswer::None;
    }
}

void OfferUnfinishedFTPTasks(bool AAutomatedTask)
{
    TFTPTaskManager* manager = GetFTPTaskManager();
    if (!manager)
        return;
    if (AAutomatedTask || !CanAskUser()) {
        TUnattendedAnswer unattended;
        manager->LoadTasksFromIniFile(&unattended);
        return;
    }
    manager->LoadTasksFromIniFile();
}

void RegisterUnfinishedTasksQuestion()
{
    SetUnfinishedTasksQuestion(std::make_shared<TUnfinishedTasksQuestion>());
    AddMainWindowStartupStep(QStringLiteral("UnfinishedFTPTasks"), &OfferUnfinishedFTPTasks);
}

}  // namespace tb
