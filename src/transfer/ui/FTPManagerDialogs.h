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
    TFTPManagerDialogs();
    ~TFTPManagerDialogs() override;

    void BeginWait(const QString& AText, bool ADisableWindows) override;
    bool WaitCancelled() override;
    void EndWait() override;
    void ShowWarning(const QString& AText) override;
    bool ConfirmWithRemember(int AId, const QString& AText, const QString& ACaption) override;

private:
    void ShowBoxIfWaitLasts();

    int depth_ = 0;
    bool cancelled_ = false;
    bool disabled_ = false;
    QString text_;
    qint64 startedMs_ = 0;
    QPointer<QProgressDialog> box_;
    QList<QPointer<QWidget>> disabledWindows_;
};

// Registers the dialogs with the task manager.
void RegisterFTPManagerDialogs();

}  // namespace tb
