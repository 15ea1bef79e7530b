/*
 * Reports how a quick import ended, either in a modal dialog with the log or in a short desktop
 * alert. ShowResults is the way in: it asks NeedShow whether an answer is remembered under the
 * dialog's id, and only without one builds the dialog, fills it through SetResults and runs it.
 * When the dialog is accepted, the check box frame turns its tick into a remembered or forgotten
 * answer, which decides the path of the next call.
 */
#include "products/QuickImportResults.h"

#include "app/MessageDialogs.h"
#include "app/StringConstants.h"
#include "foundation/OwnedObject.h"
#include "platform/widgets/GradientPanel.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTextEdit>
#include <QtWidgets/QVBoxLayout>

namespace tb {

// --- TFrameDontAskAgain ---------------------------------------------------------------------

TFrameDontAskAgain::TFrameDontAskAgain(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameDontAskAgain"));
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    FDontAsk = new QCheckBox(this);
    FDontAsk->setObjectName(QStringLiteral("cbDontAsk"));
    layout->addWidget(FDontAsk);
    // The stretch takes the spare width, so the check box stays at the left edge.
    layout->addStretch();
}

TFrameDontAskAgain* TFrameDontAskAgain::CreateFrame(
    QWidget* AOwner, int AID, const QString& ADialogName, const QString& ACheckBoxText)
{
    auto* frame = CreateBaseFrame<TFrameDontAskAgain>(AOwner);
    // A text of blanks only, such as "  ", also gets the default; any other text is shown
    // untrimmed.
    frame->FDontAsk->setText(ACheckBoxText.trimmed().isEmpty()
            ? GetStringConstant(QStringLiteral("cvDoNotShowThisWindow"),
                QStringLiteral("Do not show this info next time."))
            : ACheckBoxText);
    // The constructor takes only the parent, so a frame made without CreateFrame keeps id 0 and an
    // empty name, and SaveState would file its answer under those.
    frame->FID = AID;
    frame->FDialogName = ADialogName;
    return frame;
}

bool TFrameDontAskAgain::NeedShow(int AID)
{
    return RememberedAnswer(AID) == kNoRememberedAnswer;
}

void TFrameDontAskAgain::SaveState(int AResult)
{
    // An unticked box is not neutral: it deletes an answer remembered earlier under this id.
    if (FDontAsk->isChecked())
        RememberAnswer(FID, AResult, FDialogName);
    else
        ForgetAnswer(FID);
}

// --- TfmQuickImportResults ------------------------------------------------------------------

TfmQuickImportResults::TfmQuickImportResults(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Import"))
{
    setObjectName(QStringLiteral("fmQuickImportResults"));
    setWindowTitle(QStringLiteral("Import"));
    // One text serves twice: as the dialog's description and as the name under which the
    // remembered answer is filed.
    const QString name = GetStringConstant(
        QStringLiteral("cvQuickImportResults"), QStringLiteral("Quick Import Results"));
    SetFormDescription(name);
    resize(560, 420);
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(8, 8, 8, 0);
    FLog = new QTextEdit(ContentPanel());
    FLog->setObjectName(QStringLiteral("reLog"));
    FLog->setReadOnly(true);
    FLog->setAcceptRichText(false);
    FLog->setToolTip(QStringLiteral("Import results"));
    FLog->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    layout->addWidget(FLog, 1);
    FSaveStatus = new QWidget(ContentPanel());
    FSaveStatus->setObjectName(QStringLiteral("pnlSaveStatus"));
    auto* status = new QVBoxLayout(FSaveStatus);
    status->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FSaveStatus);
    FFrameDontAsk = TFrameDontAskAgain::CreateFrame(FSaveStatus, kQuickImportResultsDialogId, name);
    status->addWidget(FFrameDontAsk);
    // The results only inform: OK closes, there is nothing to cancel.
    BitBtn2()->hide();
}

void TfmQuickImportResults::SetResults(const QString& ALog, bool ASuccess)
{
    const QString outcome = ASuccess ? QStringLiteral("  -- Import was executed successfully --")
                                     : QStringLiteral("  -- Import was not executed ! --");
    // Plain text keeps any markup in the log literal. The call replaces what was shown before: an
    // empty line, the outcome, another empty line, then the log.
    FLog->setPlainText(QLatin1Char('\n') + outcome + QStringLiteral("\n\n") + ALog);
}

void TfmQuickImportResults::ShowResults(const QString& ALog, bool ASuccess, QWidget* AOwner)
{
    // The alert carries the outcome only; ALog is dropped on this path.
    if (!TFrameDontAskAgain::NeedShow(kQuickImportResultsDialogId)) {
        if (ASuccess)
            ShowDesktopAlertInformation(GetStringConstant(QStringLiteral("cvImportSuccess"),
                QStringLiteral("Import was executed successfully")));
        else
            ShowDesktopAlertError(GetStringConstant(
                QStringLiteral("cvImportNotSuccess"), QStringLiteral("Import was not executed")));
        return;
    }
    const TOwnedObject<TfmQuickImportResults> dialog(new TfmQuickImportResults(AOwner));
    dialog->SetResults(ALog, ASuccess);
    // When ExecuteMod returns false the tick is ignored and the remembered state stays as it was.
    if (dialog->ExecuteMod())
        dialog->FFrameDontAsk->SaveState(dialog->ModalResult());
}

}  // namespace tb
