#pragma once
// The questions the newer import and export wizards ask the user: Yes/No
// confirmations, the file choosers of the configuration frames and the
// notice with a not-again choice. The program's answers are dialogs; a
// test replaces them with scripted answers that record what was asked
// (SetImportWizardQuestions; an empty member keeps the dialog).
// GUI thread.

#include <QtCore/QString>

#include <functional>

class QWidget;

namespace tb {

struct TImportWizardQuestions {
    // Yes is true.
    std::function<bool(QWidget* AParent, const QString& AText)> Confirm;
    // The chosen file, or empty when cancelled.
    std::function<QString(QWidget* AParent, const QString& AFolder, const QString& AFilter)>
        PickOpenFile;
    std::function<QString(QWidget* AParent, const QString& AFileName, const QString& AFilter)>
        PickSaveFile;
    // The information under the remembered-answer number ADialogId.
    std::function<void(int ADialogId, const QString& ATitle, const QString& AText)> NoticeOnce;
    // A warning with "Try Again" (true) and Cancel.
    std::function<bool(QWidget* AParent, const QString& AText)> TryAgain;
    // A warning with OK.
    std::function<void(const QString& AText)> Attention;
};

void SetImportWizardQuestions(TImportWizardQuestions AQuestions);
bool ImportWizardConfirm(QWidget* AParent, const QString& AText);
QString ImportWizardPickOpenFile(QWidget* AParent, const QString& AFolder, const QString& AFilter);
QString ImportWizardPickSaveFile(
    QWidget* AParent, const QString& AFileName, const QString& AFilter);
void ImportWizardNoticeOnce(int ADialogId, const QString& ATitle, const QString& AText);
bool ImportWizardTryAgain(QWidget* AParent, const QString& AText);
void ImportWizardAttention(const QString& AText);

}  // namespace tb
