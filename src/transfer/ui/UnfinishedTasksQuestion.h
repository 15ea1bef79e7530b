#pragma once
// The start-up question about the FTP tasks the last run left unfinished:
// "Start", "Ignore until Next Session" (pressed by itself when the time is
// up; Escape answers the same) and "Clean Queue", over the main window. The
// registration also adds the start-up step that offers the tasks once the
// main window exists; a scheduled-task run asks nothing and keeps them for
// the next session. GUI thread.

#include "transfer/UnfinishedFTPTasks.h"

#include <functional>

class QWidget;

namespace tb {

class TKqMessageDialog;

class TUnfinishedTasksQuestion : public IUnfinishedTasksQuestion {
public:
    // ATimeoutMs: how long the box waits before it answers "Ignore until
    // Next Session"; an unattended run waits at most its close time.
    explicit TUnfinishedTasksQuestion(int ATimeoutMs = UnfinishedTasksQuestionTimeoutMs);
    TUnfinishedTasksAnswer AskUnfinishedTasks(int ACount) override;

    // Called with the box once it shows (the tests and the screenshot tour
    // look at it there).
    std::function<void(TKqMessageDialog&)> OnShown;

private:
    int timeoutMs_;
};

// Registers the question with the task manager and the start-up step that
// offers the unfinished tasks.
void RegisterUnfinishedTasksQuestion();
// The start-up step itself: the process's manager offers its unfinished
// tasks (AAutomatedTask: without a question, kept for the next session).
void OfferUnfinishedFTPTasks(bool AAutomatedTask);

}  // namespace tb
