#pragma once
// The base of every modal dialog: a header band (icon, description, online
// help), a footer band (hint line, OK and Cancel) and the content panel
// between them, where subclasses put their controls. It runs the dialog
// (ExecuteMod with the hooks Initialize, Finalize and AfterCloseDialog, or
// ExecuteModWithoutClose / CloseMod to keep it on screen while the caller
// works), logs what the user opens and closes, and keeps the placement.
// Modal results are the mr* values of MsgDlgBtnEx.h. GUI thread.

#include "app/MsgDlgBtnEx.h"
#include "foundation/OwnedObject.h"

#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtWidgets/QDialog>

#include <memory>

class QAction;
class QEventLoop;
class QLabel;
class QPushButton;
class QToolButton;
namespace tb {

class TFormPlacement;
class TJDGradientPanel;

// Marks the program's own forms.
class ITbBaseForm {
public:
    virtual ~ITbBaseForm() = default;
};

class TfmDialogBase : public QDialog, public ITbBaseForm {
    Q_OBJECT

public:
    // ACaption is the designed caption; a non-blank AConnectionSplashCaption
    // shows the connecting splash until the dialog appears.
    explicit TfmDialogBase(QWidget* AOwner = nullptr,
        const QString& ACaption = QStringLiteral("Dialog Base"),
        const QString& AConnectionSplashCaption = {});
    ~TfmDialogBase() override;

    // Creates a dialog of class T, runs ExecuteMod and frees it.
    template <class T, class... Args> static bool Execute(Args&&... AArgs)
    {
        const TOwnedObject<T> dialog(new T(std::forward<Args>(AArgs)...));
        return dialog->ExecuteMod();
    }

    virtual bool Initialize() { return true; }
    virtual bool Finalize() { return true; }
    virtual void AfterCloseDialog() { }
    // Initialize, the modal run, Finalize after OK, AfterCloseDialog always.
    // A dialog already on screen is not run again: false, no Finalize.
    virtual bool ExecuteMod();
    // Shows the dialog modally; true for OK.
    bool ShowModalOK();
    // A modal run that leaves the dialog on screen after OK; CloseMod ends it.
    bool ExecuteModWithoutClose();
    void CloseMod();
    bool IsModalWithoutClose() const { return FAlreadyModal; }

    int ModalResult() const { return FModalResult; }
    void SetModalResult(int AResult);

    bool ShowBottomHint = true;
    QString HelpStringName;
    int MinTrackSizeX = -1;
    int MinTrackSizeY = -1;

    void SetFormCaption(const QString& ASubject);
    void SetFormDescription(const QString& ADescription);
    QString OrigFormCaption() const { return FOrigFormCaption; }
    // The footer shows a plain application hint on one line; formatted
    // hints ("<b>", "</a>") and empty ones hide it.
    void ApplyApplicationHint(const QString& AHint);
    // The help button's topic, URL-encoded on opening.
    QString HelpTopic() const;
    TFormPlacement* FormStorage();

    TJDGradientPanel* pnlDialogTop() const { return FTop; }
    TJDGradientPanel* pnlDialogBottom() const { return FBottom; }
    TJDGradientPanel* ContentPanel() const { return FContent; }
    QLabel* Image1() const { return FImage; }
    QLabel* Label2() const { return FDescription; }
    QToolButton* HelpDefBtn() const { return FHelpButton; }
    QLabel* imgHint() const { return FHintImage; }
    QLabel* lbHint() const { return FHintLabel; }
    QPushButton* bbOk() const { return FOk; }
    QPushButton* BitBtn2() const { return FCancel; }
    QAction* acCancel() const { return FActionCancel; }
    QAction* acBaseOk() const { return FActionOk; }
    QTimer tmrRedrawHelper;

    void done(int AResult) override;
    void reject() override;

protected:
    virtual bool SkipUsageStatistics() { return false; }
    // A close with AResult may go on; the base removes the control
    // highlights when the result is not OK.
    virtual bool CanClose(int AResult);
    void showEvent(QShowEvent* AEvent) override;
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void FormShow();
    // Takes the class name for the usage statistics and sends the open event
    // (once, unless SkipUsageStatistics).
    void NoteStatisticsName();
    void FitToDesktop();
    void DisableOtherWindows();
    void EnableOtherWindows();

    TJDGradientPanel* FTop;
    TJDGradientPanel* FBottom;
    TJDGradientPanel* FContent;
    QLabel* FImage;
    QLabel* FDescription;
    QToolButton* FHelpButton;
    QLabel* FHintImage;
    QLabel* FHintLabel;
    QPushButton* FOk;
    QPushButton* FCancel;
    QAction* FActionCancel;
    QAction* FActionOk;

    QString FOrigFormCaption;
    QString FStatisticsName;  // empty: no usage statistics for this dialog
    bool FStatisticsNoted = false;
    bool FRestoredGridState = false;
    bool FShownOnce = false;
    bool FOwnsConnectionSplash = false;
    int FModalResult = mrNone;
    std::unique_ptr<TFormPlacement> FFormStorage;

    // The run of ExecuteModWithoutClose.
    bool FAlreadyModal = false;
    QEventLoop* FModalLoop = nullptr;
    QList<QPointer<QWidget>> FWindowList;
    QPointer<QWidget> FLastActiveWindow;
    QPointer<QWidget> FSavedFocus;
};

}  // namespace tb
