#pragma once
// What the file-transfer task manager shows the user: a small wait box with
// a Cancel button while a foreground caller waits for a task (shown only
// when the wait lasts; the other windows are disabled meanwhile), warnings,
// and the Yes/No question with "Don't ask me again". Main thread.

#include "transfer/FTPTaskManager.h"

#include <QtCore/QPointer>

#include <memory>

class QProgressDialog;

namespace tb {

class TFTPManagerDialogs : public IFTPManagerUi {
public:
    // A wait shorter than AShowAfterMs shows no box.
    explicit TFTPManagerDialogs(qint64 AShowAfterMs = 600);
    ~TFTPManagerDialogs() override;

    void BeginWait(const QString& AText, bool ADisableWindows) override;
    bool WaitCancelled() override;
    void EndWait() override;
    void ShowWarning(const QString& AText) override;
    bool ConfirmWithRemember(int AId, const QString& AText, const QString& ACaption) override;
    void SetShowAfterMs(qint64 AValue) { showAfterMs_ = AValue; }

private:
    void ShowBoxIfWaitLasts();

    qint64 showAfterMs_;
    int depth_ = 0;
    bool cancelled_ = false;
    bool disabled_ = false;
    QString text_;
    qint64 startedMs_ = 0;
    QPointer<QProgressDialog> box_;
    QList<QPointer<QWidget>> disabledWindows_;
};

// Registers the dialogs with the task manager (the start-up question about
// unfinished tasks too, UnfinishedTasksQuestion.h).
void RegisterFTPManagerDialogs();

}  // namespace tb
