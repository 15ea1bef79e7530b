/*
 * Shows the reports of a running file copy in a progress dialog that is made at the first report.
 * The scope member passes each report to Refresh, which updates the dialog, lets pending events
 * run so that a click on Cancel gets through, and returns false once it was cancelled.
 */
#include "automation/ui/StoreFilesProgress.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QProgressDialog>

namespace tb {

TStoreFilesProgressDialog::TStoreFilesProgressDialog(
    QWidget* AParent, TStoreFilesProgressObserver AObserver)
    : FParent(AParent), FObserver(std::move(AObserver)),
      FScope([this](const TStoreFilesProgress& AProgress) { return Refresh(AProgress); })
{
}

TStoreFilesProgressDialog::~TStoreFilesProgressDialog()
{
    // Null when no report came, or when the parent has already deleted the dialog.
    if (FDialog) {
        FDialog->hide();
        FDialog->deleteLater();
    }
}

QProgressDialog* TStoreFilesProgressDialog::Dialog() const
{
    return FDialog.data();
}

bool TStoreFilesProgressDialog::Refresh(const TStoreFilesProgress& AProgress)
{
    if (!FDialog) {
        FDialog = MakeStoreFilesProgressDialog(FParent.data()).release();
        FDialog->setWindowModality(Qt::WindowModal);
        FDialog->show();
    }
    ShowStoreFilesProgress(*FDialog, AProgress);
    QCoreApplication::processEvents();
    if (FObserver)
        FObserver(*FDialog);
    return !FDialog->wasCanceled();
}

std::unique_ptr<QProgressDialog> MakeStoreFilesProgressDialog(QWidget* AParent)
{
    auto dialog = std::make_unique<QProgressDialog>(AParent);
    dialog->setObjectName(QStringLiteral("StoreFilesProgress"));
    dialog->setWindowTitle(QStringLiteral("Working..."));
    dialog->setCancelButtonText(QStringLiteral("Cancel"));
    // Without these two the dialog would reset and hide itself as soon as the value reached the
    // maximum, though more reports may follow.
    dialog->setAutoClose(false);
    dialog->setAutoReset(false);
    dialog->setMinimumDuration(0);
    dialog->setMinimumWidth(460);
    dialog->setRange(0, 0);
    return dialog;
}

void ShowStoreFilesProgress(QProgressDialog& ADialog, const TStoreFilesProgress& AProgress)
{
    if (AProgress.Processed > 0) {
        // The maximum never falls below the entries done: with Count 0 and Processed 5 it becomes
        // 5, where a maximum of 0 would keep the bar in its running state.
        ADialog.setMaximum(std::max(AProgress.Count, AProgress.Processed));
        ADialog.setValue(AProgress.Processed);
    }
    ADialog.setLabelText(AProgress.Text);
}

}  // namespace tb
