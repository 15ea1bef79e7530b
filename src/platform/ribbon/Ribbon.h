#pragma once
// A small ribbon over Qt Widgets: an application button with its menu, a
// quick-access bar, a row of tabs, and under the current tab its groups of
// command items. Items are tool buttons bound to QActions (large: image over
// caption; small: image beside caption, three to a column), drop-downs with
// a menu, galleries of exclusive choices, labels. A right click on an item
// of a group reports the item and its group (itemContextMenu), so that the
// owner can offer its own menu; items on the ignore list report nothing.
// GUI thread.

#include <QtCore/QList>
#include <QtCore/QPointer>
#include <QtWidgets/QFrame>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QWidget>

class QAction;
class QActionEvent;
class QActionGroup;
class QBoxLayout;
class QHBoxLayout;
class QLabel;
class QMenu;
class QStackedWidget;
class QTabBar;

namespace tb {

class TRibbon;
class TRibbonTab;
class TRibbonApplicationMenu;

// The kind of an item of a group.
enum class TRibbonItemKind { LargeButton, SmallButton, DropDown, Gallery, Label };

// One command item of a group.
class TRibbonItem : public QToolButton {
    Q_OBJECT

public:
    TRibbonItem(TRibbonItemKind AKind, QWidget* AParent = nullptr);
    TRibbonItemKind Kind() const { return kind_; }
    // For an item that stands for another one (a favourite): that item.
    TRibbonItem* Source() const { return source_.data(); }
    void SetSource(TRibbonItem* AItem) { source_ = AItem; }
    // The item itself, or the item it stands for.
    const TRibbonItem* Original() const { return source_ ? source_.data() : this; }
    // A number the owner gives the item (favourite kinds and the like).
    int Tag() const { return tag_; }
    void SetTag(int AValue) { tag_ = AValue; }
    QString Description() const { return description_; }
    void SetDescription(const QString& AText) { description_ = AText; }
    // A long caption of a large item on two lines, broken at the blank
    // nearest its middle.
    static QString WrapCaption(const QString& AText);
    void SyncCaption();

protected:
    void actionEvent(QActionEvent* AEvent) override;

private:
    TRibbonItemKind kind_;
    QPointer<TRibbonItem> source_;
    int tag_ = 0;
    QString description_;
};

// A titled group of items on a tab.
class TRibbonGroup : public QFrame {
    Q_OBJECT

public:
    TRibbonGroup(const QString& ACaption, TRibbonTab* ATab);
    QString Caption() const;
    void SetCaption(const QString& AText);
    TRibbonTab* Tab() const { return tab_; }

    TRibbonItem* AddLargeButton(QAction* AAction);
    TRibbonItem* AddSmallButton(QAction* AAction);
    // A button whose click opens AMenu (the action, when given, names it).
    TRibbonItem* AddDropDown(QAction* AAction, QMenu* AMenu, bool ALarge = false);
    // A button with a menu of exclusive choices; AChoices belong to the group.
    TRibbonItem* AddGallery(const QString& ACaption, QActionGroup* AChoices, int AIndex = -1);
    TRibbonItem* AddLabel(const QString& AText);
    // An item for AItem's action that stands for it (Source() = AItem).
    TRibbonItem* AddLinkTo(TRibbonItem* AItem);
    // Items start a new column after this.
    void BeginColumn();
    void RemoveItem(TRibbonItem* AItem);
    QList<TRibbonItem*> Items() const;
    // The item that stands for AItem (or is AItem), null when none.
    TRibbonItem* LinkOf(const TRibbonItem* AItem) const;

private:
    TRibbonItem* Insert(TRibbonItem* AItem, int AIndex = -1);
    void Relayout();

    TRibbonTab* tab_;
    QLabel* caption_;
    QHBoxLayout* columns_;
    QList<TRibbonItem*> items_;
    QList<int> columnBreaks_;
};

// One tab page: its groups from left to right.
class TRibbonTab : public QWidget {
    Q_OBJECT

public:
    TRibbonTab(const QString& ACaption, TRibbon* ARibbon);
    QString Caption() const { return caption_; }
    TRibbon* Ribbon() const { return ribbon_; }
    TRibbonGroup* AddGroup(const QString& ACaption);
    TRibbonGroup* InsertGroup(int AIndex, const QString& ACaption);
    QList<TRibbonGroup*> Groups() const { return groups_; }
    TRibbonGroup* GroupByName(const QString& AName) const;
    // Whether the tab shows in the tab row.
    bool IsTabVisible() const { return tabVisible_; }
    void SetTabVisible(bool AValue);

private:
    friend class TRibbon;
    QString caption_;
    TRibbon* ribbon_;
    QBoxLayout* row_;
    QList<TRibbonGroup*> groups_;
    bool tabVisible_ = true;
};

class TRibbon : public QWidget {
    Q_OBJECT

public:
    explicit TRibbon(QWidget* AParent = nullptr);
    ~TRibbon() override;

    TRibbonTab* AddTab(const QString& AName, const QString& ACaption);
    QList<TRibbonTab*> Tabs() const { return tabs_; }
    TRibbonTab* TabByName(const QString& AName) const;
    TRibbonTab* CurrentTab() const;
    void SetCurrentTab(TRibbonTab* ATab);
    // Whether the groups of the current tab show (the tab row always does).
    bool ShowTabGroups() const { return showGroups_; }
    void SetShowTabGroups(bool AValue);

    // The quick-access bar beside the application button.
    TRibbonItem* AddQuickAccessItem(QAction* AAction, QMenu* AMenu = nullptr);
    QList<TRibbonItem*> QuickAccessItems() const { return quick_; }
    // An empty, hidden container at the end of the quick-access bar, for a
    // control that is made later (its owner fills it and shows it).
    QWidget* AddQuickAccessContainer(const QString& AName);

    TRibbonApplicationMenu* ApplicationMenu() const { return appMenu_; }
    QToolButton* ApplicationButton() const { return appButton_; }
    void SetApplicationButtonVisible(bool AValue);

    // The group item at a point of the screen, null when none.
    TRibbonItem* ItemAt(const QPoint& AGlobal) const;
    void IgnoreContextMenu(QWidget* AItem);
    bool IsContextMenuIgnored(const QWidget* AItem) const;
    // Every item of every group of every tab.
    QList<TRibbonItem*> AllItems() const;
    // The item whose object name is AName (any letter case), null when none.
    TRibbonItem* FindItem(const QString& AName) const;

signals:
    void currentTabChanged(TRibbonTab* ATab);
    void itemContextMenu(TRibbonItem* AItem, TRibbonGroup* AGroup, const QPoint& AGlobal);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    friend class TRibbonGroup;
    friend class TRibbonTab;
    void Watch(TRibbonItem* AItem);
    void SyncTabRow();

    QToolButton* appButton_;
    TRibbonApplicationMenu* appMenu_;
    QHBoxLayout* quickRow_;
    QTabBar* tabBar_;
    QStackedWidget* pages_;
    QList<TRibbonTab*> tabs_;
    QList<TRibbonItem*> quick_;
    QList<QPointer<QWidget>> ignored_;
    bool showGroups_ = true;
};

}  // namespace tb
