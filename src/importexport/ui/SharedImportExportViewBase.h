#pragma once
// TSharedImportExportViewBase: the skeleton of the newer engine's wizards.
// It turns a parent widget (a dialog's content panel) into a wizard: a
// stack of pages without tabs, a column of tiles on the left that shows the
// pages and jumps to one, and Back and Next in the bottom right corner. The
// subclass builds the pages (CreatePages), decides where Back and Next lead
// and copies its controls into its job (PostSettings, twice a second).
// Page Up and Page Down press Back and Next from every control of the view
// while it exists (Page Up only while Back is enabled). The last page
// disables the tiles. GUI thread.

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolButton>

#include <functional>

class QTimer;
class QVBoxLayout;

namespace tb {

// One page of a wizard: its caption is the tile's text.
class TTbTabSheetBase : public QWidget {
    Q_OBJECT

public:
    explicit TTbTabSheetBase(QWidget* AParent = nullptr);
    const QString& Caption() const { return FCaption; }
    void SetCaption(const QString& ACaption) { FCaption = ACaption; }
    bool TabVisible() const { return FTabVisible; }
    void SetTabVisible(bool AValue) { FTabVisible = AValue; }
    // A vertical layout for the page's frames, made on first use.
    QVBoxLayout* LayoutControl();

private:
    QString FCaption;
    bool FTabVisible = true;
    QVBoxLayout* FLayout = nullptr;
};

// The stack of pages (the wizard's, and nested page sets inside a page).
class TTbPageControlBase : public QStackedWidget {
    Q_OBJECT

public:
    explicit TTbPageControlBase(QWidget* AParent);
    // A new sheet at the end; the first one becomes the active page.
    TTbTabSheetBase* AddTab(bool ATabVisible, const QString& AName = {});
    TTbTabSheetBase* CurrTabSheet() const { return FCurrTabSheet; }
    TTbTabSheetBase* Page(int AIndex) const;
    TTbTabSheetBase* ActivePage() const;
    int ActivePageIndex() const { return currentIndex(); }
    void SetActivePage(TTbTabSheetBase* ASheet) { setCurrentWidget(ASheet); }

private:
    TTbTabSheetBase* FCurrTabSheet = nullptr;
};

// Back or Next: the caption ends with the key that presses it in brackets.
class TNavigButton : public QPushButton {
    Q_OBJECT

public:
    TNavigButton(const QString& AShortCutString, QWidget* AParent);
    void SetCaption(const QString& ACaption);
    const QString& ShortCutString() const { return FShortCutString; }

private:
    QString FShortCutString;
};

// A tile of the left column: the page's caption and its running number.
class TWizardTile : public QToolButton {
    Q_OBJECT

public:
    TWizardTile(const QString& ACaption, QWidget* AParent);
    const QString& Caption() const { return FCaption; }
    QString Number() const { return FNumber; }
    void SetNumber(const QString& ANumber);
    bool IsFocusedTile() const { return FFocused; }
    void SetFocusedTile(bool AValue);

private:
    void UpdateText();

    QString FCaption;
    QString FNumber;
    bool FFocused = false;
};

class TSharedImportExportViewBase : public QObject {
    Q_OBJECT

public:
    using TOnExit = std::function<void(TSharedImportExportViewBase* ASender)>;

    // Builds nothing: the subclass's constructor calls Initialize once its
    // own members are ready (the pages are virtual).
    TSharedImportExportViewBase(QObject* AOwner, TOnExit AOnExit, QWidget* AParent);
    ~TSharedImportExportViewBase() override;

    TTbPageControlBase* PageControl() const { return FTbPageControl; }
    TNavigButton* ButtonPrev() const { return FButtonPrev; }
    TNavigButton* ButtonNext() const { return FButtonNext; }
    QWidget* TileMenu() const { return FTileMenu; }
    // The tiles in their column order.
    const QList<TWizardTile*>& Tiles() const { return FTiles; }
    TWizardTile* TileOf(TTbTabSheetBase* ASheet) const;
    QTimer* PostTimer() const { return FPostTimer; }

    // The actions of the buttons and keys.
    void NextClick();
    void PrevClick();
    void DoTileClick(TWizardTile* ATile);
    // PostSettings, an error logged and swallowed.
    void OnPostTimer();

protected:
    // The construction steps after the members: the pages, the
    // navigation, the post timer and the keys.
    void Initialize();
    TTbTabSheetBase* AddPage(const QString& ACaption, const QString& AImageName, bool AWithTile);
    TWizardTile* AddTile(TTbTabSheetBase* ASheet, const QString& AImageName);

    virtual void UpdateNavigation();
    virtual void CreatePages() = 0;
    virtual void PostSettings() = 0;
    virtual void GoNextPage();
    virtual void GoPreviousPage() { }
    virtual void GoToPage(TTbTabSheetBase* ASheet);

    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

    QPointer<QWidget> FParent;
    TOnExit FOnExit;
    TTbPageControlBase* FTbPageControl = nullptr;
    QWidget* FTileMenu = nullptr;
    QVBoxLayout* FTileLayout = nullptr;
    QHash<TWizardTile*, TTbTabSheetBase*> FTabToSheet;
    QList<TWizardTile*> FTiles;
    TNavigButton* FButtonPrev = nullptr;
    TNavigButton* FButtonNext = nullptr;
    QTimer* FPostTimer = nullptr;
};

}  // namespace tb
