/*
 * Shows the state of a running transfer and collects the user's wish to cancel it. The transfer
 * code calls Show with a full state and asks CancelRequested between its steps; both run the event
 * loop briefly, which lets the window repaint and the button react while that code holds the GUI
 * thread. Other handlers can therefore run inside these calls.
 */
#include "sources/ui/SourceProgressWindow.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QProgressBar>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>
#include <limits>

namespace tb {

TSourceProgressWindow::TSourceProgressWindow(QWidget* AParent) : QDialog(AParent)
{
    setObjectName(QStringLiteral("SourceProgressWindow"));
    setWindowTitle(QStringLiteral("Downloading file. Please wait..."));
    setMinimumWidth(420);
    auto* root = new QVBoxLayout(this);
    FText = new QLabel(this);
    FText->setObjectName(QStringLiteral("lbProgressText"));
    FBar = new QProgressBar(this);
    FBar->setTextVisible(false);
    FError = new QLabel(this);
    FError->setObjectName(QStringLiteral("lbError"));
    FError->setWordWrap(true);
    FError->setStyleSheet(QStringLiteral("color: #b00000;"));
    FAttempt = new QLabel(this);
    FAttempt->setObjectName(QStringLiteral("lbAttempt"));
    FCountdown = new QLabel(this);
    FCountdown->setObjectName(QStringLiteral("lbCountdown"));
    FCancel = new QPushButton(QStringLiteral("Cancel"), this);
    FCancel->setObjectName(QStringLiteral("btnCancel"));
    root->addWidget(FText);
    root->addWidget(FBar);
    root->addWidget(FError);
    root->addWidget(FAttempt);
    root->addWidget(FCountdown);
    root->addWidget(FCancel, 0, Qt::AlignRight);
    // The click only sets a flag, which stays set for the window's life, even after Close and
    // another Show.
    connect(FCancel, &QPushButton::clicked, this, [this] { FCancelled = true; });
}

void TSourceProgressWindow::Show(const TFileSourceProgressState& AState)
{
    if (!AState.Title.isEmpty())
        setWindowTitle(AState.Title);
    FText->setText(AState.Text.isEmpty() ? AState.Title : AState.Text);
    const int limit = std::numeric_limits<int>::max();
    if (AState.MaxKB > 0) {
        // The bar counts in int, so a larger size in kilobytes is cut to 2147483647 instead of
        // wrapping to a negative number.
        FBar->setRange(0, int(std::min<qint64>(AState.MaxKB, limit)));
        FBar->setValue(int(std::clamp<qint64>(AState.PositionKB, 0, limit)));
    } else {
        // A range of 0 to 0 makes QProgressBar show its busy animation.
        FBar->setRange(0, 0);
    }
    FError->setText(AState.Error);
    FError->setVisible(!AState.Error.isEmpty());
    FAttempt->setText(AState.Attempt);
    FAttempt->setVisible(!AState.Attempt.isEmpty());
    FCountdown->setText(AState.Countdown);
    FCountdown->setVisible(!AState.Countdown.isEmpty());
    if (!isVisible())
        show();
    QCoreApplication::processEvents();
}

bool TSourceProgressWindow::CancelRequested()
{
    // Events run first, so a click still waiting in the queue is counted in this answer.
    QCoreApplication::processEvents();
    return FCancelled;
}

void TSourceProgressWindow::Close()
{
    hide();
}

}  // namespace tb
