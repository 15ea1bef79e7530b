/*
 * Routes each wizard question to a replaceable handler, or to a real dialog when that handler is
 * empty. The handlers sit in one process-wide set that the setter overwrites and the asking
 * functions read on each call. A replacement therefore takes effect from the next question on.
 */
#include "importexport/ui/ImportWizardQuestions.h"

#include "app/MessageDialogs.h"
#include "app/MsgDlgBtnEx.h"
#include "foundation/SharedTexts.h"

#include <QtWidgets/QFileDialog>

namespace tb {

namespace {

// The set is built on first use with its members empty, so the dialogs answer until handlers are
// installed.
TImportWizardQuestions& importWizardQuestionsSlot()
{
    static TImportWizardQuestions questions;
    return questions;
}

}  // namespace

// Replaces the whole set, not single members: passing a default-constructed value brings all the
// dialogs back.
void SetImportWizardQuestions(TImportWizardQuestions AQuestions)
{
    importWizardQuestionsSlot() = std::move(AQuestions);
}

bool ImportWizardConfirm(QWidget* AParent, const QString& AText)
{
    const TImportWizardQuestions& q = importWizardQuestionsSlot();
    if (q.Confirm)
        return q.Confirm(AParent, AText);
    Q_UNUSED(AParent);
    return ShowConfirmation(AText);
}

// The folder is where the chooser starts; cancelling yields an empty string.
QString ImportWizardPickOpenFile(QWidget* AParent, const QString& AFolder, const QString& AFilter)
{
    const TImportWizardQuestions& q = importWizardQuestionsSlot();
    if (q.PickOpenFile)
        return q.PickOpenFile(AParent, AFolder, AFilter);
    return QFileDialog::getOpenFileName(AParent, QString(), AFolder, AFilter);
}

QString ImportWizardPickSaveFile(QWidget* AParent, const QString& AFileName, const QString& AFilter)
{
    const TImportWizardQuestions& q = importWizardQuestionsSlot();
    if (q.PickSaveFile)
        return q.PickSaveFile(AParent, AFileName, AFilter);
    return QFileDialog::getSaveFileName(AParent, QString(), AFileName, AFilter);
}

void ImportWizardNoticeOnce(int ADialogId, const QString& ATitle, const QString& AText)
{
    const TImportWizardQuestions& q = importWizardQuestionsSlot();
    if (q.NoticeOnce) {
        q.NoticeOnce(ADialogId, ATitle, AText);
        // Without this return the dialog would open as well, after the handler had already
        // answered.
        return;
    }
    MessageDlgCheckedState(ADialogId, AText, ATitle, MsgDlgButton(TMsgDlgBtn::mbOK),
        TMsgDlgBtn::mbOK, TMsgDlgType::mtInformation);
}

bool ImportWizardTryAgain(QWidget* AParent, const QString& AText)
{
    const TImportWizardQuestions& q = importWizardQuestionsSlot();
    if (q.TryAgain)
        return q.TryAgain(AParent, AText);
    Q_UNUSED(AParent);
    // The Yes button carries the "Try Again" caption, so a retry comes back as mrYes; any other
    // result counts as false.
    return MessageDlgExButtons(AText, TMsgDlgType::mtWarning,
               (1u << unsigned(TMsgDlgBtn::mbYes)) | (1u << unsigned(TMsgDlgBtn::mbCancel)),
               {SharedCV(QStringLiteral("cvTryAgain"), QStringLiteral("Try Again"))})
        == mrYes;
}

void ImportWizardAttention(const QString& AText)
{
    const TImportWizardQuestions& q = importWizardQuestionsSlot();
    if (q.Attention) {
        q.Attention(AText);
        return;
    }
    ShowMessageAttention(AText);
}

}  // namespace tb
