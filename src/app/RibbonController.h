#pragma once
// The ribbon's favourites: the first tab's "Favorites" group, into which the
// user copies any ribbon button through its right-click menu ("Add to
// Favorites"), or a raw table (a button that opens the table editor). They
// are kept in the setting "SideBarFavorites" as the text of an ini file:
// section "FS" with "MaindxNavBarFavorites.Visible", then one section
// "IL_<position>" per favourite ("ItemName", "ItemTag", "ItemCaption",
// "ItemDescription"; the label holds position 1). Beside them: the links
// group (the store and its administration, with a menu of their own), the
// application button's double click and the quick-access bar's mouse-move
// events. Main thread.

#include "platform/ribbon/Ribbon.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

class QAction;
class QMenu;

namespace tb {

class IUiQuestions;

class TRibbonController : public QObject {
    Q_OBJECT

public:
    static constexpr int TableFavoriteTag = 3;
    static constexpr int AddonFavoriteTag = 4;
    // The items of the links group: the store's link, its administration's.
    static constexpr int LinkStoreTag = 0;
    static constexpr int LinkAdminTag = 1;

    // AQuestions asks whether an item joins or leaves the favourites.
    TRibbonController(TRibbon* ARibbon, IUiQuestions& AQuestions, QObject* AParent = nullptr);
    // Saves the favourites.
    ~TRibbonController() override;

    TRibbon* Ribbon() const { return FRibbon; }
    void InitFavorites(TRibbonGroup* AFavoritesTabGroup, TRibbonGroup* AAddonsTabGroup,
        std::function<void(const QString& ATable)> AOnClick);
    void RestoreFavorites();
    void ShowHideFavoritesControls();
    void SaveFavorites();

    // A table favourite, unless one of that table exists.
    void AddRibbonItemTable(const QString& ATableName);
    // The right-click menu of an item (nothing for the label).
    void ShowPopup(TRibbonItem* AItem, TRibbonGroup* AGroup, const QPoint& AGlobal);
    TRibbonItem* ActiveItem() const { return FActiveItem; }
    void SetActiveItem(TRibbonItem* AItem) { FActiveItem = AItem; }
    bool ItemExistsInFavorites(const TRibbonItem* AItem) const;
    // What the right-click menu last offered.
    QAction* AddFavoriteAction() const { return acAddFavorit; }
    QAction* RemoveFavoriteAction() const { return acRemoveFavorit; }
    bool AddToFavoritesEnabled() const { return FAddToFavoritesEnabled; }

    void acAddFavoritExecute();
    void acRemoveFavoritExecute();
    // The favourites after the label, in their order.
    QList<TRibbonItem*> Favorites() const;
    TRibbonItem* Label() const { return biRibbonFavoritesLabel; }

    // The links group and the menu a right click in it shows.
    void InitLinks(TRibbonGroup* ALinkTabGroup, QMenu* ALinkMenu);
    TRibbonGroup* LinkGroup() const { return fLinkTabGroup; }
    QMenu* LinkMenu() const { return fLinkMenu; }
    // Appends a large button for the action to the links group; its tag is
    // the action's "tbTag" property (0 when unset). Null without a group.
    TRibbonItem* AddItemLink(QAction* ANewItem);
    // The caption of the first item of the links group with the tag 0
    // (store) or 1 (administration); nothing when the group is unset or empty.
    void SetLinkStoreCaption(const QString& AValue);
    void SetLinkAdminCaption(const QString& AValue);

    // Watches the application button: a double click on it is swallowed
    // (its first click opened the menu already) and reported through
    // OnApplicationButtonDoubleClick when set.
    void InitApplicatinButton();
    std::function<void()> OnApplicationButtonDoubleClick;
    // Runs AEvent with the item whenever the mouse moves over ABarButton of
    // the quick-access bar; the hook goes with the controller or the item.
    void AddQuickAccessToolbarMouseMoveEvent(
        TRibbonItem* ABarButton, std::function<void(TRibbonItem* AItem)> AEvent);

    // Item names of stored favourites lose the old prefix "Favorites_Item_".
    static QString NormalizeItemName(const QString& AName);

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    TRibbonItem* AddTableFavorite(const QString& ATableName);
    void SetVisibleFavoritesLabel();
    void SetLinkCaption(int ATag, const QString& AValue);

    TRibbon* FRibbon;
    IUiQuestions& FQuestions;
    TRibbonGroup* fFavoritesTabGroup = nullptr;
    TRibbonGroup* fAddonsTabGroup = nullptr;
    TRibbonGroup* fLinkTabGroup = nullptr;
    QMenu* fLinkMenu = nullptr;
    QPointer<TRibbonItem> biRibbonFavoritesLabel;
    QPointer<TRibbonItem> FActiveItem;
    QAction* acAddFavorit;
    QAction* acRemoveFavorit;
    QMenu* FPopup;
    bool FAddToFavoritesEnabled = false;
    std::function<void(const QString&)> FOnFavoritesItemClick;
};

}  // namespace tb
