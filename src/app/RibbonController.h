#pragma once
// The ribbon's favourites: the first tab's "Favorites" group, into which the
// user copies any ribbon button through its right-click menu ("Add to
// Favorites"), or a raw table (a button that opens the table editor). They
// are kept in the setting "SideBarFavorites" as the text of an ini file:
// section "FS" with "MaindxNavBarFavorites.Visible", then one section
// "IL_<position>" per favourite ("ItemName", "ItemTag", "ItemCaption",
// "ItemDescription"; the label holds position 1). Main thread.

#include "platform/ribbon/Ribbon.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <functional>

class QAction;
class QMenu;

namespace tb {

class TRibbonController : public QObject {
    Q_OBJECT

public:
    static constexpr int TableFavoriteTag = 3;
    static constexpr int AddonFavoriteTag = 4;

    explicit TRibbonController(TRibbon* ARibbon, QObject* AParent = nullptr);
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

    // Item names of stored favourites lose the old prefix "Favorites_Item_".
    static QString NormalizeItemName(const QString& AName);

private:
    TRibbonItem* AddTableFavorite(const QString& ATableName);
    void SetVisibleFavoritesLabel();

    TRibbon* FRibbon;
    TRibbonGroup* fFavoritesTabGroup = nullptr;
    TRibbonGroup* fAddonsTabGroup = nullptr;
    QPointer<TRibbonItem> biRibbonFavoritesLabel;
    QPointer<TRibbonItem> FActiveItem;
    QAction* acAddFavorit;
    QAction* acRemoveFavorit;
    QMenu* FPopup;
    bool FAddToFavoritesEnabled = false;
    std::function<void(const QString&)> FOnFavoritesItemClick;
};

}  // namespace tb
