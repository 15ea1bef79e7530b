#include "transfer/ui/UnfinishedTasksQuestion.h"

#include "app/ComponentUtils.h"
#include "app/CoreDialogs.h"
#include "app/CoreStartup.h"
#include "app/MainWindow.h"
#include "app/MessageDialogEx.h"
#include "app/MsgDlgBtnEx.h"
#include "app/ScreenshotTour.h"
#include "transfer/FTPTaskList.h"
#include "transfer/FTPTaskManager.h"

#include "foundation/Log.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QPushButton>

namespace tb {

namespace {

// Answers without asking: the tasks wait for the next session.
class TUnfinishedTasksUnattended : public IUnfinishedTasksQuestion {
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

// The tour's picture: one upload stored as if the last run left it, the
// question asked about it and answered "Ignore until Next Session"; the
// stored task goes again afterwards.
QWidget* ShowUnfinishedTasksForTour(TfmMain& AMain)
{
    TFTPTaskManager* manager = GetFTPTaskManager();
    TFTPTaskList* list = manager ? manager->FtpTaskList() : nullptr;
    if (!list)
        return nullptr;
    QString host = manager->GetCurrentHostName().trimmed();
    if (host.isEmpty())
        host = QStringLiteral("ftp.example.com");
    TCustomFTPTaskItem item;
    item.fItemID = manager->AllocateTaskID(-1);
    item.fTaskType = TTaskType::ttUpLoad;
    item.fPriority = TTaskPriority::ttpLower;
    item.fSource = QStringLiteral("/home/owner/Pictures/new-arrival.jpg");
    item.fTarget = QStringLiteral("/image/catalog/new-arrival.jpg");
    list->InsertNewTask(host, item);
    const qint32 keptBefore = manager->TaskIDNotDel();
    QPixmap picture;
    // Asked the way a start asks, through the registered question.
    auto question = std::make_shared<TUnfinishedTasksQuestion>();
    TUnfinishedTasksAnswer answer = TUnfinishedTasksAnswer::None;
    question->OnShown = [&](TKqMessageDialog& ABox) {
        picture = ABox.grab();
        if (QPushButton* ignore = ABox.Button(TMsgDlgBtn::mbNo)) {
            ignore->click();
            answer = TUnfinishedTasksAnswer::IgnoreUntilNextSession;
        }
    };
    SetUnfinishedTasksQuestion(question);
    OfferUnfinishedFTPTasks(false);
    SetUnfinishedTasksQuestion(std::make_shared<TUnfinishedTasksQuestion>());
    // The answer's consequence: the stored task waits for the next session.
    manager = GetFTPTaskManager();
    const bool kept = manager && answer == TUnfinishedTasksAnswer::IgnoreUntilNextSession
        && manager->TaskIDNotDel() >= item.fItemID;
    WriteLog(kept ? QStringLiteral("Unfinished tasks question answered \"Ignore until Next "
                                   "Session\": the stored task waits")
                  : QStringLiteral("Unfinished tasks question not answered as expected"),
        QStringLiteral("TScreenshotTour"));
    const qint32 id = item.fItemID;
    UndoAfterScreenshot([id, keptBefore] {
        if (TFTPTaskManager* current = GetFTPTaskManager()) {
            current->SetTaskIDNotDel(keptBefore);
            if (TFTPTaskList* stored = current->FtpTaskList()) {
                stored->DeleteTask(id);
                stored->FlushUpdate();
            }
        }
    });
    if (picture.isNull())
        return nullptr;
    auto* shown = new QLabel;
    shown->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    shown->setPixmap(picture);
    const QSize size = picture.size() / picture.devicePixelRatio();
    shown->resize(size);
    // Where the box stands over the main window.
    const QWidget& main = AMain;
    shown->move(
        main.mapToGlobal(main.rect().center()) - QPoint(size.width() / 2, size.height() / 2));
    shown->show();
    FreeAfterScreenshot(shown);
    return shown;
}

}  // namespace

TUnfinishedTasksQuestion::TUnfinishedTasksQuestion(int ATimeoutMs) : timeoutMs_(ATimeoutMs) { }

TUnfinishedTasksAnswer TUnfinishedTasksQuestion::AskUnfinishedTasks(int ACount)
{
    int timeoutMs = timeoutMs_;
    if (const int closeMs = UnattendedCloseMs(); closeMs > 0)
        timeoutMs = qMin(timeoutMs, qMax(closeMs / 4, 1));
    // Whole seconds count down on the button; shorter times just press it.
    const bool countdown = timeoutMs >= 1000 && timeoutMs % 1000 == 0;
    QString text = UnfinishedTasksQuestionText(ACount);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    auto made = CreateMessageDialogEx(text, TMsgDlgType::mtConfirmation,
        {TMsgDlgBtnEx(TMsgDlgBtn::mbYes, QStringLiteral("Start")),
            TMsgDlgBtnEx(TMsgDlgBtn::mbNo, QStringLiteral("Ignore until Next Session"),
                countdown ? timeoutMs / 1000 : 0),
            TMsgDlgBtnEx(TMsgDlgBtn::mbCancel, QStringLiteral("Clean Queue"))},
        TMsgDlgBtn::mbYes);
    // The main window may go while the box is open, and the box with it.
    QPointer<TKqMessageDialog> box = made.release();
    // Over the main window (a box that was active just before may be on its
    // way out, and would take this one along).
    QWidget* owner = MainMdiArea() ? MainMdiArea()->window() : QApplication::activeWindow();
    box->setParent(owner, box->windowFlags());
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
        TKqMessageDialog* shown = box.data();
        QTimer::singleShot(0, shown, [this, shown] { OnShown(*shown); });
    }
    const int result = box->exec();
    delete box.data();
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
        TUnfinishedTasksUnattended unattended;
        manager->LoadTasksFromIniFile(&unattended);
        return;
    }
    manager->LoadTasksFromIniFile();
}

void RegisterUnfinishedTasksQuestion()
{
    SetUnfinishedTasksQuestion(std::make_shared<TUnfinishedTasksQuestion>());
    AddMainWindowStartupStep(QStringLiteral("UnfinishedFTPTasks"), &OfferUnfinishedFTPTasks);
    AddScreenshotStep(QStringLiteral("unfinished-tasks-question"), &ShowUnfinishedTasksForTour);
}

}  // namespace tb
