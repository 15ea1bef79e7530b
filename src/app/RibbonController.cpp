/*
 * Fills the ribbon's favourites group from a stored ini text and writes it back when the
 * controller is destroyed. InitFavorites() has to come first, since it supplies the groups, the
 * label and the click callback the rest relies on; RestoreFavorites() follows. A right click
 * stores its item as the active one, and the add and remove handlers act on that item after a
 * question to the user. Links to existing buttons and the table buttons made here share one group
 * and are told apart by their tag.
 */
#include "app/RibbonController.h"

#include "app/CommandGlyph.h"
#include "app/UiServices.h"
#include "foundation/LogFacade.h"
#include "platform/ribbon/Ribbon.h"
#include "settings/IniFile.h"
#include "settings/ManagerSettings.h"

#include <QtGui/QAction>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QMenu>

namespace tb {

namespace {

const QString kSideBarFavorites = QStringLiteral("SideBarFavorites");

bool IsButtonLike(const TRibbonItem* AItem)
{
    return AItem->Kind() == TRibbonItemKind::LargeButton
        || AItem->Kind() == TRibbonItemKind::SmallButton
        || AItem->Kind() == TRibbonItemKind::DropDown;
}

// One quick-access item's mouse-move hook.
class TControlEvent : public QObject {
public:
    TControlEvent(
        TRibbonItem* ABarButton, std::function<void(TRibbonItem*)> AEvent, QObject* AParent)
        : QObject(AParent), FBarButton(ABarButton), FEvent(std::move(AEvent))
    {
        // Moves without a pressed button reach the item only while tracked.
        ABarButton->setMouseTracking(true);
        ABarButton->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        // FBarButton turns null when the item is destroyed, so a late event no longer matches it.
        if (AEvent->type() == QEvent::MouseMove && AWatched == FBarButton && FEvent) {
            // Qt does not support exceptions that leave an event handler, so a failing callback
            // ends in the log.
            try {
                FEvent(FBarButton);
            } catch (const std::exception& E) {
                LogException(E, QStringLiteral("TControlEvent.ControlWndProc()"));
            }
        }
        // The event is passed on, so the item still handles its own mouse moves.
        return false;
    }

private:
    QPointer<TRibbonItem> FBarButton;
    std::function<void(TRibbonItem*)> FEvent;
};

}  // namespace

// The two actions belong to the controller, the menu to the ribbon. The ribbon is kept as a plain
// pointer and must outlive the controller, whose destructor still reads it.
TRibbonController::TRibbonController(TRibbon* ARibbon, IUiQuestions& AQuestions, QObject* AParent)
    : QObject(AParent), FRibbon(ARibbon), FQuestions(AQuestions)
{
    acAddFavorit = new QAction(QStringLiteral("Add to Favorites"), this);
    acAddFavorit->setObjectName(QStringLiteral("acAddFavorit"));
    acRemoveFavorit = new QAction(QStringLiteral("Remove from Favorites"), this);
    acRemoveFavorit->setObjectName(QStringLiteral("acRemoveFavorit"));
    connect(acAddFavorit, &QAction::triggered, this, &TRibbonController::acAddFavoritExecute);
    connect(acRemoveFavorit, &QAction::triggered, this, &TRibbonController::acRemoveFavoritExecute);
    FPopup = new QMenu(ARibbon);
    FPopup->setObjectName(QStringLiteral("pmFavorites"));
    FPopup->addAction(acAddFavorit);
    FPopup->addAction(acRemoveFavorit);
    connect(ARibbon, &TRibbon::itemContextMenu, this, &TRibbonController::ShowPopup);
}

TRibbonController::~TRibbonController()
{
    // Writes whatever the group holds now over the stored setting, so RestoreFavorites() has to
    // have run before the controller goes, or the user's stored list is replaced.
    SaveFavorites();
}

void TRibbonController::InitFavorites(TRibbonGroup* AFavoritesTabGroup,
    TRibbonGroup* AAddonsTabGroup, std::function<void(const QString& ATable)> AOnClick)
{
    fFavoritesTabGroup = AFavoritesTabGroup;
    fAddonsTabGroup = AAddonsTabGroup;
    FOnFavoritesItemClick = std::move(AOnClick);
    // The group's first item is taken as the label, so the label must already be in place when
    // this is called.
    if (!AFavoritesTabGroup->Items().isEmpty())
        biRibbonFavoritesLabel = AFavoritesTabGroup->Items().first();
}

QString TRibbonController::NormalizeItemName(const QString& AName)
{
    const QString name = AName.trimmed();
    const QString prefix = QStringLiteral("Favorites_Item_");
    // "Favorites_Item_btnStock" becomes "btnStock"; a name without the prefix is just trimmed. The
    // comparison is case-sensitive.
    return name.startsWith(prefix) ? name.mid(prefix.size()) : name;
}

QList<TRibbonItem*> TRibbonController::Favorites() const
{
    QList<TRibbonItem*> result;
    if (!fFavoritesTabGroup)
        return result;
    for (TRibbonItem* item : fFavoritesTabGroup->Items()) {
        if (item != biRibbonFavoritesLabel)
            result << item;
    }
    return result;
}

// Rebuilds the favourites in their stored order. It uses the favourites group without a check, so
// InitFavorites() must have been called.
void TRibbonController::RestoreFavorites()
{
    try {
        TTbIniFile ini;
        ini.SetText(ManagerSettings().GetSettings(kSideBarFavorites));
        const QStringList sections = ini.ReadSections();
        // SaveFavorites() writes section "FS" even for an empty list, so a single section means
        // there are no favourites.
        if (sections.size() <= 1) {
            SetVisibleFavoritesLabel();
            return;
        }
        // The bound works because "FS" stands in for the label's position. Three favourites give
        // "FS", "IL_2", "IL_3" and "IL_4": four sections, and the loop ends at 4. "IL_1" does not
        // exist, reads as empty defaults and adds nothing.
        for (int i = 1; i <= sections.size(); ++i) {
            const QString section = QStringLiteral("IL_%1").arg(i);
            const QString name =
                NormalizeItemName(ini.ReadString(section, QStringLiteral("ItemName"), {}));
            bool ok = false;
            int tag =
                ini.ReadString(section, QStringLiteral("ItemTag"), QStringLiteral("0")).toInt(&ok);
            if (!ok)
                tag = 0;
            const QString caption = ini.ReadString(section, QStringLiteral("ItemCaption"), {});
            const QString description =
                ini.ReadString(section, QStringLiteral("ItemDescription"), {});
            // The tag decides how a favourite is found again: a table by its caption, other
            // buttons by their object name, and a nameless add-on button by its description.
            if (tag == TableFavoriteTag) {
                if (!caption.isEmpty())
                    AddTableFavorite(caption);
            } else if (!name.isEmpty()) {
                // A button that a later version renamed is skipped.
                TRibbonItem* item = FRibbon->FindItem(name);
                if (item && item != biRibbonFavoritesLabel && !ItemExistsInFavorites(item))
                    fFavoritesTabGroup->AddLinkTo(item);
            } else if (tag == AddonFavoriteTag && !description.isEmpty() && fAddonsTabGroup) {
                for (TRibbonItem* item : fAddonsTabGroup->Items()) {
                    if (item->Description() == description)
                        fFavoritesTabGroup->AddLinkTo(item);
                }
            }
        }
        SetVisibleFavoritesLabel();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmMain.RestoreFavorites()"));
    }
}

void TRibbonController::SaveFavorites()
{
    // Without a group nothing is written, which leaves the stored favourites as they were.
    if (!fFavoritesTabGroup)
        return;
    try {
        TTbIniFile ini;
        ini.WriteString(QStringLiteral("FS"), QStringLiteral("MaindxNavBarFavorites.Visible"),
            FRibbon->TabByName(QStringLiteral("tabFavorites"))
                    && FRibbon->TabByName(QStringLiteral("tabFavorites"))->IsTabVisible()
                ? QStringLiteral("-1")
                : QStringLiteral("0"));
        const QList<TRibbonItem*> items = fFavoritesTabGroup->Items();
        for (int i = 0; i < items.size(); ++i) {
            TRibbonItem* item = items[i];
            if (item == biRibbonFavoritesLabel)
                continue;
            // The label counts as a position: with it at i = 0 the first favourite is written as
            // "IL_2", which is where RestoreFavorites() looks for it.
            const QString section = QStringLiteral("IL_%1").arg(i + 1);
            const bool table = item->Tag() == TableFavoriteTag;
            // The name of the linked button is stored, not that of the link, because
            // RestoreFavorites() searches the ribbon for the button itself. A table favourite has
            // no such button and gets an empty name.
            const TRibbonItem* original = item->Original();
            ini.WriteString(
                section, QStringLiteral("ItemName"), table ? QString() : original->objectName());
            ini.WriteString(section, QStringLiteral("ItemTag"), QString::number(item->Tag()));
            ini.WriteString(section, QStringLiteral("ItemCaption"), item->text());
            ini.WriteString(section, QStringLiteral("ItemDescription"), item->Description());
        }
        ManagerSettings().SetSettings(
            kSideBarFavorites, ini.GetStrings().join(QStringLiteral("\r\n")));
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TRibbonController.SaveFavorites()"));
    }
}

void TRibbonController::ShowHideFavoritesControls()
{
    TCustomManagerSettings& settings = ManagerSettings();
    // A setting that was never stored counts as "show".
    const bool show = !settings.ValuePresent(QStringLiteral("ShowFavorites"))
        || settings.GetBooleanSettings(QStringLiteral("ShowFavorites"));
    if (TRibbonTab* tab = FRibbon->TabByName(QStringLiteral("tabFavorites")))
        tab->SetTabVisible(show);
    SetVisibleFavoritesLabel();
}

void TRibbonController::SetVisibleFavoritesLabel()
{
    // A count of 1 means that just the label is left.
    if (biRibbonFavoritesLabel)
        biRibbonFavoritesLabel->setVisible(fFavoritesTabGroup->Items().size() == 1);
}

bool TRibbonController::ItemExistsInFavorites(const TRibbonItem* AItem) const
{
    // Compares by the original button, so a link and the button it points to give the same answer.
    return fFavoritesTabGroup && fFavoritesTabGroup->LinkOf(AItem->Original()) != nullptr;
}

// Makes the button without looking for duplicates or updating the label; callers do both where
// needed. The table name is copied into the click handler.
TRibbonItem* TRibbonController::AddTableFavorite(const QString& ATableName)
{
    auto* action = new QAction(ATableName, this);
    action->setIcon(CommandGlyph(QStringLiteral("T"), QStringLiteral("raw_table")));
    TRibbonItem* item = fFavoritesTabGroup->AddLargeButton(action);
    item->SetTag(TableFavoriteTag);
    connect(action, &QAction::triggered, this, [this, ATableName] {
        try {
            if (FOnFavoritesItemClick)
                FOnFavoritesItemClick(ATableName);
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TfmMain.OnFavoritesItemClick()"));
        }
    });
    // The action is a child of the controller and would otherwise stay until the controller's end,
    // long after its button was removed.
    connect(item, &QObject::destroyed, action, &QObject::deleteLater);
    return item;
}

void TRibbonController::AddRibbonItemTable(const QString& ATableName)
{
    try {
        if (!fFavoritesTabGroup || ATableName.isEmpty())
            return;
        for (TRibbonItem* item : fFavoritesTabGroup->Items()) {
            // The button's text serves as the table's identity, so names that differ in case count
            // as two tables.
            if (item->Tag() == TableFavoriteTag && item->text() == ATableName)
                return;
        }
        AddTableFavorite(ATableName);
        SetVisibleFavoritesLabel();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmMain.AddTableToFavorites()"));
    }
}

void TRibbonController::ShowPopup(TRibbonItem* AItem, TRibbonGroup* AGroup, const QPoint& AGlobal)
{
    if (!AItem || AItem == biRibbonFavoritesLabel || AItem->Kind() == TRibbonItemKind::Label)
        return;
    // The actions run later, when the user picks an entry, and read the item from here. A right
    // click on the label returns above and leaves the earlier item in place.
    FActiveItem = AItem;
    const bool inFavorites = AGroup == fFavoritesTabGroup;
    acAddFavorit->setVisible(!inFavorites);
    acRemoveFavorit->setVisible(inFavorites);
    // Kept in a field as well, so that the links group's own menu can apply the same answer
    // through AddToFavoritesEnabled().
    FAddToFavoritesEnabled = !inFavorites && IsButtonLike(AItem) && !ItemExistsInFavorites(AItem);
    acAddFavorit->setEnabled(FAddToFavoritesEnabled);
    // The links group offers its own menu (whose "Add to Favorites" follows
    // the same rule).
    if (AGroup && AGroup == fLinkTabGroup && fLinkMenu)
        fLinkMenu->popup(AGlobal);
    else
        FPopup->popup(AGlobal);
}

void TRibbonController::InitLinks(TRibbonGroup* ALinkTabGroup, QMenu* ALinkMenu)
{
    fLinkTabGroup = ALinkTabGroup;
    fLinkMenu = ALinkMenu;
}

TRibbonItem* TRibbonController::AddItemLink(QAction* ANewItem)
{
    if (!fLinkTabGroup || !ANewItem)
        return nullptr;
    TRibbonItem* item = fLinkTabGroup->AddLargeButton(ANewItem);
    // With this name the button can be found from its action's name, as the screenshot tour does
    // through FindItem().
    item->setObjectName(QStringLiteral("BarButton_") + ANewItem->objectName());
    item->SetTag(ANewItem->property("tbTag").toInt());
    return item;
}

// Changes the first item with the tag and stops. An action without "tbTag" gets tag 0, the same as
// the store's link, so the store's item must be added before any such item.
void TRibbonController::SetLinkCaption(int ATag, const QString& AValue)
{
    if (!fLinkTabGroup)
        return;
    for (TRibbonItem* item : fLinkTabGroup->Items()) {
        if (item->Tag() != ATag)
            continue;
        // The caption goes through the action where there is one, so other widgets showing that
        // action change with it.
        if (QAction* action = item->defaultAction())
            action->setText(AValue);
        else
            item->setText(AValue);
        return;
    }
}

void TRibbonController::SetLinkStoreCaption(const QString& AValue)
{
    SetLinkCaption(LinkStoreTag, AValue);
}

void TRibbonController::SetLinkAdminCaption(const QString& AValue)
{
    SetLinkCaption(LinkAdminTag, AValue);
}

void TRibbonController::InitApplicatinButton()
{
    if (QToolButton* button = FRibbon->ApplicationButton())
        button->installEventFilter(this);
}

bool TRibbonController::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AEvent->type() == QEvent::MouseButtonDblClick && AWatched == FRibbon->ApplicationButton()) {
        try {
            if (OnApplicationButtonDoubleClick)
                OnApplicationButtonDoubleClick();
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TRibbonController.RibbonWndProc()"));
        }
        // Swallowed even when no callback is set or the callback failed.
        return true;
    }
    return QObject::eventFilter(AWatched, AEvent);
}

void TRibbonController::AddQuickAccessToolbarMouseMoveEvent(
    TRibbonItem* ABarButton, std::function<void(TRibbonItem* AItem)> AEvent)
{
    if (!ABarButton)
        return;
    auto* hook = new TControlEvent(ABarButton, std::move(AEvent), this);
    connect(ABarButton, &QObject::destroyed, hook, &QObject::deleteLater);
}

void TRibbonController::acAddFavoritExecute()
{
    try {
        // The conditions are tested again because the item may have been destroyed since the menu
        // opened, and because this method can be called without the menu.
        if (!FActiveItem || ItemExistsInFavorites(FActiveItem)
            || FActiveItem == biRibbonFavoritesLabel)
            return;
        if (!FQuestions.ConfirmFavorites(true))
            return;
        // Must precede ShowHideFavoritesControls(), which reads this setting: a tab hidden until
        // now appears with its new favourite.
        ManagerSettings().SetBooleanSettings(QStringLiteral("ShowFavorites"), true);
        // Linking the original keeps a link from pointing to another link.
        fFavoritesTabGroup->AddLinkTo(const_cast<TRibbonItem*>(FActiveItem->Original()));
        ShowHideFavoritesControls();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TRibbonController.acAddFavoritExecute()"));
    }
}

void TRibbonController::acRemoveFavoritExecute()
{
    try {
        if (!FActiveItem)
            return;
        if (!FQuestions.ConfirmFavorites(false))
            return;
        TRibbonItem* item = FActiveItem;
        // Cleared before the removal, so ActiveItem() no longer hands out an item that is on its
        // way out.
        FActiveItem = nullptr;
        // A table favourite goes entirely; any other loses only its link.
        fFavoritesTabGroup->RemoveItem(item);
        SetVisibleFavoritesLabel();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmMain.acRemoveFavoritItemFromFavoritesExecute()"));
    }
}

}  // namespace tb
