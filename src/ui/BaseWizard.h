#pragma once
// The base of every wizard (store connection, backup and restore, import
// and export, point of sale): a modal window of pages without visible tabs
// between a "Welcome" and a "Finish" page, a header with the page's title,
// detail and icon and a row of step points, and Back, Next/Finish, Cancel
// and Help. Subclasses add their pages, enable or disable them, jump to a
// page of their choice, and do their work when a page changes or when the
// wizard finishes. GUI thread.

#include "app/DialogBase.h"

#include <QtCore/QMap>
#include <QtWidgets/QDialog>

#include <functional>

class QAction;
class QLabel;
class QPushButton;
class QTabWidget;

namespace tb {

class TKqWizardHeader;

class TfmBaseWizard : public QDialog, public ITbBaseForm {
    Q_OBJECT

public:
    explicit TfmBaseWizard(QWidget* AOwner = nullptr);
    ~TfmBaseWizard() override;

    // Creates the wizard of class T with the application window as owner,
    // runs it and frees it; true when it finished.
    template <class T, class... Args> static bool Execute(Args&&... AArgs)
    {
        std::unique_ptr<T> wizard(new T(std::forward<Args>(AArgs)...));
        wizard->AfterConstruction();
        const bool result = wizard->ExecuteMod();
        wizard->BeforeDestruction();
        return result;
    }

    // Initialize, the modal run (success only when closed with OK), Finalize;
    // any exception gives false.
    virtual bool ExecuteMod();
    // A page between the last added page and Finish.
    QWidget* AddPage(
        const QString& AName, const QString& ACaption, const QString& AHelpKeyword = {});
    void SetPageEnabled(QWidget* APage, bool AEnabled);
    bool IsPageEnabled(QWidget* APage) const;
    void IteratePages(const std::function<void(QWidget*)>& AProc, bool AOnlyEnabled) const;
    int PageCount() const;
    QWidget* Page(int AIndex) const;
    int PageIndex(QWidget* APage) const;

    // The buttons' actions.
    void Next();
    void Back();
    void Cancel();
    void Help();
    // Enabled states and captions of the buttons, as they are now.
    void UpdateActions();

    void ShowProgress(int APosition, int AMaxCount);
    void HideProgress();
    // The step-point pictures on the header, step number to picture.
    const QMap<int, QLabel*>& ProgressPoints() const { return FProgressPointImageMap; }
    bool IsActivePoint(int AKey) const;

    bool AllowNext = true;
    bool AllowBack = true;
    bool AllowCancel = true;
    int NextPageIndex = -1;
    int PrevPageindex = -1;
    QString HelpStringName;
    QString CancelMessageConfirmation;
    std::function<void()> OnHelpRequest;
    // After every change of the active page.
    std::function<void(QWidget* ANewPage)> OnPageChanged;

    QWidget* CurrPage() const;
    void SetCurrPage(QWidget* APage);
    QWidget* NextPage() const { return Page(NextPageIndex); }
    void SetNextPage(QWidget* APage) { NextPageIndex = APage ? PageIndex(APage) : -1; }
    QWidget* PrevPage() const { return Page(PrevPageindex); }
    void SetPrevPage(QWidget* APage) { PrevPageindex = APage ? PageIndex(APage) : -1; }
    bool LeftImageVisible() const;
    void SetLeftImageVisible(bool AValue);
    bool WizardSuccessfullyCreated() const { return FWizardSuccessfullyCreated; }
    QString HelpTopic() const;

    QWidget* tsWelcome() const { return FWelcome; }
    QWidget* tsFinish() const { return FFinish; }
    QTabWidget* pcWizardMain() const { return FPages; }
    TKqWizardHeader* WizardHeader() const { return FHeader; }
    QPushButton* bbNext() const { return FNext; }
    QPushButton* bbBack() const { return FBack; }
    QPushButton* bbCancel() const { return FCancel; }
    QPushButton* bbHelp() const { return FHelp; }

    void done(int AResult) override;
    void reject() override;

protected:
    virtual QString StartingText();
    virtual void DefaultNextPage();
    virtual void DefaultPrevPage();
    virtual void RefreshProgress(int AIndex, int APages);
    virtual bool Initialize();
    virtual bool Finalize() { return true; }
    virtual void AfterConstruction() { }
    virtual void BeforeDestruction() { }
    // The Yes/No close question; true closes.
    virtual bool ConfirmClose(const QString& AText);
    // Step points for APage (the active page when null).
    void RefreshProgressFor(QWidget* APage = nullptr);

    void showEvent(QShowEvent* AEvent) override;
    void resizeEvent(QResizeEvent* AEvent) override;

private:
    void PageChanging(QWidget* ANewPage);
    QWidget* MakeBasePage(const QString& AName, const QString& ACaption);
    bool CanClose(int AResult);
    void LayoutButtons();

    QWidget* FLeftImage;
    QTabWidget* FPages;
    QWidget* FWelcome;
    QWidget* FFinish;
    TKqWizardHeader* FHeader;
    QWidget* FBottom;
    QPushButton* FHelp;
    QPushButton* FCancel;
    QPushButton* FNext;
    QPushButton* FBack;
    QPixmap FImageAll;
    QPixmap FImageActive;
    QMap<int, QLabel*> FProgressPointImageMap;
    int FActivePointKey = -1;
    bool FWizardSuccessfullyCreated = false;
    bool FRestoredGridState = false;
    bool FClosingWithOk = false;
};

}  // namespace tb
