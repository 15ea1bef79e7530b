#pragma once
// The Preferences dialog: a tree of settings pages on the left, the page of
// the focused node on the right. It decides which pages exist and are shown
// (a filter of page kinds; empty shows all), builds them (the database page,
// the Advanced, Localization and Feedback pages, and whatever page classes
// the libraries registered in app/PreferencesPages.h), guards OK with the
// database page's test, and on close either saves every setting or reloads
// them all as stored, so that a cancelled dialog leaves no trace.
// ShowPreferences runs it and says whether the database settings changed,
// so that the caller reconnects. GUI thread.

#include "app/DialogBase.h"
#include "app/PreferencesPages.h"

#include <QtCore/QHash>
#include <QtCore/QPointer>

#include <functional>
#include <memory>

class QPushButton;
class QStackedLayout;
class QTreeWidget;
class QTreeWidgetItem;

namespace tb {

class IPreferencesDatabasePage;
class ISettingControlList;
class TConstantStorage;
class TfmPreferencesBase;

// The panel that holds one page; only the focused node's panel is shown.
class TPrefTab : public QWidget {
    Q_OBJECT

public:
    TPrefTab(QWidget* AParent, TPrefTabType ATab);
    TPrefTabType PrefTabType() const { return FPrefTabType; }
    // The page made inside the panel; null until it is made.
    QWidget* Page() const { return FPage; }
    void SetPage(QWidget* APage) { FPage = APage; }

private:
    TPrefTabType FPrefTabType;
    QWidget* FPage = nullptr;
};

class TfmPreferencesBase : public TfmDialogBase, public IPreferences {
    Q_OBJECT

public:
    // Makes the dialog of class T (constructed from the owner, the filter and
    // AArgs) with its pages. Throws what building a page throws (the dialog
    // is freed then).
    template <class T, class... Args>
    static T* Create(QWidget* AOwner, TPrefTabTypes AVisibleTabs, Args&&... AArgs)
    {
        std::unique_ptr<T> dialog(new T(AOwner, AVisibleTabs, std::forward<Args>(AArgs)...));
        static_cast<TfmPreferencesBase*>(dialog.get())->Build();
        return dialog.release();
    }
    // Use Create: the pages are added by Build, after construction, so that
    // a subclass's choices apply.
    TfmPreferencesBase(QWidget* AOwner, TPrefTabTypes AVisibleTabs);
    ~TfmPreferencesBase() override;

    virtual bool IsTabVisible(TPrefTabType ATab) const;
    // Makes the page of ATab inside APanel and binds it to the settings.
    // Throws tb::Exception "Unknown TPrefTabType <caption>" for a kind that
    // has no page at all.
    virtual void CreatePreferencesTab(TPrefTabType ATab, TPrefTab* APanel);
    // Makes the database page inside AParent.
    virtual IPreferencesDatabasePage* FrameDatabaseConnectionClass(QWidget* AParent);
    // Whether a page of that kind can be made now: the built-in pages always,
    // the others once a library registered their class.
    virtual bool PageClassAvailable(TPrefTabType ATab) const;

    // IPreferences
    TConfigItem* GetSelectedConfigItem() override;
    bool DetectStorePrefix(QString& AStorePrefix) override;

    // False (and nothing added) when the kind is neither forced nor visible,
    // or has no page class yet.
    bool AddPreferencesTab(TPrefTabType ATab, bool AForce, QTreeWidgetItem* AParentNode);
    QString GetTabCaption(TPrefTabType ATab) const;
    // Focuses the first node whose page has that kind.
    void SelectTab(TPrefTabType ATab);
    void bConnectionWizardClick();
    // Sets every node's caption again (after a change of language).
    void RetranslateCaptions();

    TPrefTabTypes VisibleTabs() const { return FVisibleTabs; }
    QTreeWidget* tlMenu() const { return FtlMenu; }
    QPushButton* bConnectionWizard() const { return FbConnectionWizard; }
    TConstantStorage* csPreferences() const { return FcsPreferences; }
    IPreferencesDatabasePage* FrameDatabaseConnection() const { return FFrameDatabaseConnection; }
    // The panel of the first node of that kind; null when none was added.
    TPrefTab* PrefTab(TPrefTabType ATab) const;
    // The focused node's panel.
    TPrefTab* CurrentPrefTab() const;
    // Whether the tree (with the wizard button under it) is shown.
    bool MenuVisible() const { return FMenuVisible; }
    bool WizardButtonVisible() const { return FWizardVisible; }

    bool Finalize() override;
    void AfterCloseDialog() override;

protected:
    // Adds the pages in their order and nesting and loads the profiles.
    void Build();
    bool CanClose(int AResult) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void FormShow();
    void FocusedNodeChanged(QTreeWidgetItem* ANode);
    TPrefTab* TabOfNode(QTreeWidgetItem* ANode) const;

    TPrefTabTypes FVisibleTabs;
    IPreferencesDatabasePage* FFrameDatabaseConnection = nullptr;
    TConstantStorage* FcsPreferences;
    QTreeWidget* FtlMenu;
    QWidget* FliMenu;
    QWidget* FpTabs;
    QStackedLayout* FTabsLayout;
    QPushButton* FbConnectionWizard;
    QHash<QTreeWidgetItem*, TPrefTab*> FNodeTabs;
    // The settings' binding list this dialog started (freed with it).
    ISettingControlList* FControlsMap = nullptr;
    // The pages that save themselves on OK, with their save.
    QList<QPair<QPointer<QWidget>, std::function<void(QWidget*)>>> FSelfSaving;
    bool FMenuVisible = true;
    bool FWizardVisible = true;
    bool FSaved = false;
    bool FShownOnce = false;
};

// The shop build: no e-mail, image, notification or cloud-storage pages,
// and the shop's Advanced page.
class TfmPreferencesOpenCart : public TfmPreferencesBase {
    Q_OBJECT

public:
    bool IsTabVisible(TPrefTabType ATab) const override;
    void CreatePreferencesTab(TPrefTabType ATab, TPrefTab* APanel) override;
    bool PageClassAvailable(TPrefTabType ATab) const override;
    // The pages the shop build offers (what add-ons are told), as far as
    // their classes are there.
    static bool IsPreferencesTabExist(TPrefTabType ATab);
    using TfmPreferencesBase::TfmPreferencesBase;
};

// The class ShowPreferences instantiates, and its answer to whether a page
// kind exists; set at start (RegisterPreferencesDialog sets the shop's).
struct TPreferencesDialogClass {
    std::function<TfmPreferencesBase*(QWidget* AOwner, TPrefTabTypes AVisibleTabs)> Create;
    std::function<bool(TPrefTabType ATab)> IsPreferencesTabExist;
};
void SetPreferencesDialogClass(TPreferencesDialogClass AClass);
const TPreferencesDialogClass& PreferencesDialogClass();

// Runs the dialog modally: 0 cancelled (or a dialog is open already), 1
// saved with no database value of the current profile changed, 2 saved with
// one changed. Throws EUserAccessDenied without the right to modify the
// preferences (nothing is shown then), and what building the dialog throws.
int ShowPreferences(TPrefTabTypes AVisibleTabs);
// Whether a dialog is on screen.
bool PreferencesDialogOpen();
// The result of the last ShowPreferences that ran to its end.
int LastPreferencesResult();

// Sets the shop's dialog class and the core's hooks (the "&Preferences"
// command, the reconnect loop, "Open Preferences", the services' page
// calls), and the dialog's screenshot-tour steps.
void RegisterPreferencesDialog();

}  // namespace tb
