/*
 * Shows the wait box, the warnings and the Yes/No question for the task manager. BeginWait and
 * EndWait have to be paired, since a depth counter folds nested waits into the outermost one. No
 * timer runs here: the box appears when the waiting caller polls WaitCancelled after the delay, so
 * that caller must keep polling for Cancel to be offered.
 */
#include "transfer/ui/FTPManagerDialogs.h"
#include "transfer/ui/UnfinishedTasksQuestion.h"

#include "app/MessageDialogs.h"
#include "app/MsgDlgBtnEx.h"

#include <QtCore/QDateTime>
#include <QtWidgets/QApplication>
#include <QtWidgets/QProgressDialog>
#include <QtWidgets/QWidget>

namespace tb {

TFTPManagerDialogs::TFTPManagerDialogs(qint64 AShowAfterMs) : showAfterMs_(AShowAfterMs) { }

TFTPManagerDialogs::~TFTPManagerDialogs()
{
    delete box_.data();
}

void TFTPManagerDialogs::BeginWait(const QString& AText, bool ADisableWindows)
{
    // An inner wait just raises the depth: its text and its ADisableWindows are ignored.
    if (depth_++ > 0)
        return;
    cancelled_ = false;
    text_ = AText.isEmpty() ? QStringLiteral("Waiting for the FTP server...") : AText;
    startedMs_ = QDateTime::currentMSecsSinceEpoch();
    disabled_ = ADisableWindows;
    if (ADisableWindows) {
        for (QWidget* window : QApplication::topLevelWidgets()) {
            // A window that is already disabled is not recorded, so EndWait leaves it disabled.
            if (window->isVisible() && window->isEnabled()) {
                window->setEnabled(false);
                disabledWindows_ << window;
            }
        }
    }
}

void TFTPManagerDialogs::ShowBoxIfWaitLasts()
{
    // With 600 ms set, a poll at 599 ms shows nothing and one at 600 ms creates the box.
    if (box_ || QDateTime::currentMSecsSinceEpoch() - startedMs_ < showAfterMs_)
        return;
    box_ = new QProgressDialog(text_, QStringLiteral("Cancel"), 0, 0);
    box_->setWindowTitle(QStringLiteral("Please Wait..."));
    box_->setMinimumDuration(0);
    box_->setWindowModality(Qt::NonModal);
    QObject::connect(box_, &QProgressDialog::canceled, [this] { cancelled_ = true; });
    box_->show();
}

bool TFTPManagerDialogs::WaitCancelled()
{
    if (depth_ <= 0)
        return false;
    ShowBoxIfWaitLasts();
    return cancelled_;
}

void TFTPManagerDialogs::EndWait()
{
    if (depth_ <= 0 || --depth_ > 0)
        return;
    delete box_.data();
    for (const QPointer<QWidget>& window : disabledWindows_) {
        // A window destroyed during the wait has left a null pointer here.
        if (window)
            window->setEnabled(true);
    }
    disabledWindows_.clear();
    cancelled_ = false;
}

void TFTPManagerDialogs::ShowWarning(const QString& AText)
{
    ShowMessageWarning(AText);
}

bool TFTPManagerDialogs::ConfirmWithRemember(int AId, const QString& AText, const QString& ACaption)
{
    return MessageDlgCheckedState(AId, AText, ACaption,
               MsgDlgButton(TMsgDlgBtn::mbYes) | MsgDlgButton(TMsgDlgBtn::mbNo), TMsgDlgBtn::mbYes,
               TMsgDlgType::mtConfirmation)
        == mrYes;
}

void RegisterFTPManagerDialogs()
{
    SetFTPManagerUi(std::make_shared<TFTPManagerDialogs>());
    RegisterUnfinishedTasksQuestion();
}

}  // namespace tb
