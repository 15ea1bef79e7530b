// The start-up question about unfinished FTP tasks offscreen: its text and
// buttons, each button's answer, the answer it gives by itself when the
// (shortened) time is up, and a scheduled-task run that asks nothing.

#include "transfer/ui/UnfinishedTasksQuestion.h"

#include "app/MessageDialogEx.h"
#include "transfer/FTPTaskList.h"
#include "transfer/FTPTaskManager.h"

#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"

#include <QtCore/QElapsedTimer>
#include <QtTest/QTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

#include <algorithm>

namespace tb::transferuitest {

namespace {

using namespace Qt::StringLiterals;

struct TUnfinishedTasksBox {
    QString text;
    QStringList captions;  // left to right
    bool visible = false;
};

TUnfinishedTasksBox UnfinishedTasksBoxOf(TKqMessageDialog& ABox)
{
    TUnfinishedTasksBox shown;
    shown.visible = ABox.isVisible();
    shown.text = ABox.Message() ? ABox.Message()->text() : QString();
    QList<QPushButton*> buttons;
    for (const TMsgDlgBtn kind : {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel})
        if (QPushButton* button = ABox.Button(kind))
            buttons << button;
    std::sort(buttons.begin(), buttons.end(),
        [](QPushButton* A, QPushButton* B) { return A->x() < B->x(); });
    for (QPushButton* button : buttons)
        shown.captions << button->text();
    return shown;
}

}  // namespace

// Each button gives its answer; the text shows its line break, the three
// buttons stand in order, and the middle one counts the 30 seconds down.
TEST(UnfinishedTasksQuestion, TheBoxAsksWithThreeButtonsAndEachGivesItsAnswer)
{
    const struct {
        TMsgDlgBtn pressed;
        TUnfinishedTasksAnswer answer;
    } cases[] = {
        {TMsgDlgBtn::mbYes, TUnfinishedTasksAnswer::Start},
        {TMsgDlgBtn::mbNo, TUnfinishedTasksAnswer::IgnoreUntilNextSession},
        {TMsgDlgBtn::mbCancel, TUnfinishedTasksAnswer::CleanQueue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.pressed));
        TUnfinishedTasksQuestion question;
        TUnfinishedTasksBox shown;
        question.OnShown = [&](TKqMessageDialog& ABox) {
            shown = UnfinishedTasksBoxOf(ABox);
            QTest::mouseClick(ABox.Button(c.pressed), Qt::LeftButton);
        };
        EXPECT_EQ(question.AskUnfinishedTasks(4), c.answer);
        EXPECT_TRUE(shown.visible);
        EXPECT_EQ(shown.text,
            u"You have 4 not finished tasks in FTP Tasks Queue.\nWhat would you like to do?"_s);
        ASSERT_EQ(shown.captions.size(), 3);
        EXPECT_EQ(shown.captions[0], u"Start"_s);
        EXPECT_EQ(shown.captions[1], u"Ignore until Next Session (30)"_s);
        EXPECT_EQ(shown.captions[2], u"Clean Queue"_s);
    }
}

// Nobody answers: after the (shortened) time the box answers "Ignore until
// Next Session" by itself; Escape answers the same.
TEST(UnfinishedTasksQuestion, NoAnswerInTimeIsIgnoreUntilNextSession)
{
    TUnfinishedTasksQuestion timed(200);
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(timed.AskUnfinishedTasks(2), TUnfinishedTasksAnswer::IgnoreUntilNextSession);
    EXPECT_GE(took.elapsed(), 150);

    TUnfinishedTasksQuestion escaped(3600 * 1000);
    escaped.OnShown = [](TKqMessageDialog& ABox) { QTest::keyClick(&ABox, Qt::Key_Escape); };
    EXPECT_EQ(escaped.AskUnfinishedTasks(2), TUnfinishedTasksAnswer::IgnoreUntilNextSession);
}

// The start-up step of a scheduled-task run shows nothing and keeps the
// stored tasks for the next session (new ids above them).
TEST(UnfinishedTasksQuestion, AScheduledRunAsksNothingAndKeepsTheTasks)
{
    test::PrivateSettingsHome home;
    TFTPTaskManager manager;
    auto list = std::make_unique<TMemoryFTPTaskList>();
    TCustomFTPTaskItem item;
    item.fItemID = 40;
    item.fTaskType = TTaskType::ttUpLoad;
    item.fSource = u"/tmp/a.jpg"_s;
    item.fTarget = u"/image/a.jpg"_s;
    list->InsertNewTask(u"ftp.example.com"_s, item);
    manager.SetFtpTaskList(std::move(list));
    int shown = 0;
    auto question = std::make_shared<TUnfinishedTasksQuestion>(3600 * 1000);
    question->OnShown = [&shown](TKqMessageDialog& ABox) {
        ++shown;
        ABox.done(mrCancel);
    };
    SetUnfinishedTasksQuestion(question);

    OfferUnfinishedFTPTasks(true);
    EXPECT_EQ(shown, 0);
    EXPECT_EQ(manager.TaskIDNotDel(), 40);
    EXPECT_EQ(manager.FtpTaskList()->GetNotFinishedTasksCount(), 1);
    EXPECT_EQ(manager.AllocateTaskID(-1), 41);
    SetUnfinishedTasksQuestion(nullptr);
}

}  // namespace tb::transferuitest
