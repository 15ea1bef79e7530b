#pragma once
// The progress window of a download or an upload of the import sources:
// one bar in kilobytes (a marquee without a length), the error of a failed
// attempt, "Attempt %d of %d" and the countdown to the next one, and
// Cancel. The source logic sends it the whole state on each change. GUI
// thread.

#include "sources/FileSourceLogic.h"

#include <QtWidgets/QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

namespace tb {

class TSourceProgressWindow : public QDialog, public IFileSourceProgress {
    Q_OBJECT

public:
    explicit TSourceProgressWindow(QWidget* AParent = nullptr);

    void Show(const TFileSourceProgressState& AState) override;
    bool CancelRequested() override;
    void Close() override;

    QLabel* TextLabel() const { return FText; }
    QLabel* ErrorLabel() const { return FError; }
    QLabel* AttemptLabel() const { return FAttempt; }
    QLabel* CountdownLabel() const { return FCountdown; }
    QPushButton* CancelButton() const { return FCancel; }

private:
    QLabel* FText;
    QProgressBar* FBar;
    QLabel* FError;
    QLabel* FAttempt;
    QLabel* FCountdown;
    QPushButton* FCancel;
    bool FCancelled = false;
};

}  // namespace tb
