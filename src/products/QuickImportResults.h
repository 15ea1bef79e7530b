#pragma once
// What a quick import (a saved import configuration run from the product
// window's Export/Import drop-down) reports: a dialog with its outcome and
// operation log, which the user may stop showing ("Do not show this info
// next time."); once it is stopped, a 5-second desktop alert tells the
// outcome instead. TFrameDontAskAgain is that check box: the answer it
// keeps lands in "DialogCheckedState" under the dialog's id, as the
// message boxes with a "Don't ask me again" keep theirs.
// Thread: main thread.

#include "app/CustomBaseFrame.h"
#include "app/DialogBase.h"

class QCheckBox;
class QTextEdit;

namespace tb {

class TFrameDontAskAgain : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameDontAskAgain(QWidget* AParent = nullptr);

    // A frame in AOwner for the dialog AID named ADialogName (the name the
    // preferences list it by); the check box says ACheckBoxText, or "Do not
    // show this info next time." when that is blank.
    static TFrameDontAskAgain* CreateFrame(
        QWidget* AOwner, int AID, const QString& ADialogName, const QString& ACheckBoxText = {});
    // False when an answer is remembered for AID (a value that is not a
    // number counts as none).
    static bool NeedShow(int AID);
    // Remembers AResult for the dialog when the box is ticked, else forgets
    // what was remembered for it.
    void SaveState(int AResult);

    QCheckBox* cbDontAsk() const { return FDontAsk; }
    int ID() const { return FID; }
    const QString& DialogName() const { return FDialogName; }

private:
    QCheckBox* FDontAsk;
    int FID = 0;
    QString FDialogName;
};

// The ids of the dialogs that offer to stop asking or showing.
inline constexpr int kQuickImportConfirmDialogId = 2;
inline constexpr int kQuickImportResultsDialogId = 3;

class TfmQuickImportResults : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmQuickImportResults(QWidget* AOwner = nullptr);

    // The outcome and the log: in this dialog (modal) unless the user
    // stopped it showing, else in a desktop alert. AOwner owns the dialog.
    static void ShowResults(const QString& ALog, bool ASuccess, QWidget* AOwner = nullptr);
    // The header line of the outcome, then the log.
    void SetResults(const QString& ALog, bool ASuccess);

    QTextEdit* reLog() const { return FLog; }
    QWidget* pnlSaveStatus() const { return FSaveStatus; }
    TFrameDontAskAgain* FrameDontAsk() const { return FFrameDontAsk; }

private:
    QTextEdit* FLog;
    QWidget* FSaveStatus;
    TFrameDontAskAgain* FFrameDontAsk;
};

}  // namespace tb
