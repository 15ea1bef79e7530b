/*
 * Enables or disables user interface objects according to the signed-in user's rights. An item
 * classifies its component once, when it is made, and records the component's current state;
 * SetPermissions then asks the granting function and goes to Restore or Deny, which both switch on
 * that recorded kind. The list owns its items but not the components, which it follows through
 * QPointer and the destroyed signal. The last granting function is kept, so a component registered
 * later is treated like the ones already there.
 */
#include "access/ui/AccessComponentList.h"

#include "app/UserAccessComponent.h"
#include "foundation/KqObject.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/TbTreeList.h"
#include "platform/grid/VerticalGrid.h"

#include <QtCore/QPointer>
#include <QtGui/QAction>
#include <QtGui/QActionGroup>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QDialog>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QWidget>

namespace tb {

namespace {

// Chosen once in the TItem constructor. The static_casts in Restore and Deny rely on it, so a new
// kind needs a case in both switches.
enum class TAccessKind { Unsupported, Lockable, Action, Form, Views, Control };

// The settings of one view as found at registration. The view is held weakly because it can be
// freed while the control around it still lives.
struct TViewState {
    QPointer<QAbstractItemView> view;
    QAbstractItemView::EditTriggers editTriggers;
    bool dragEnabled = false;
    QAbstractItemView::DragDropMode dragDropMode = QAbstractItemView::NoDragDrop;
    bool acceptDrops = false;
};

// The item views a list, tree or grid control edits through.
QList<QAbstractItemView*> AccessComponentViews(QObject* AComponent)
{
    if (auto* view = qobject_cast<QAbstractItemView*>(AComponent))
        return {view};
    if (auto* grid = qobject_cast<TTbGrid*>(AComponent)) {
        QList<QAbstractItemView*> views;
        for (TTbGridDBTableView* gridView : grid->Views())
            views << gridView;
        // With no table views listed, the grid's own view is taken instead, so the grid is still
        // handled as views and not disabled as a whole.
        if (views.isEmpty() && grid->GridView())
            views << grid->GridView();
        return views;
    }
    if (auto* tree = qobject_cast<TTbTreeList*>(AComponent))
        return tree->TreeList() ? QList<QAbstractItemView*>{tree->TreeList()}
                                : QList<QAbstractItemView*>{};
    if (auto* vertical = qobject_cast<TTbVerticalGrid*>(AComponent))
        return vertical->Grid() ? QList<QAbstractItemView*>{vertical->Grid()}
                                : QList<QAbstractItemView*>{};
    // An empty list means "not edited through views"; the TItem constructor then goes on to test
    // for a toolbar or a plain widget.
    return {};
}

bool IsAccessForm(QWidget* AWidget)
{
    // A dialog counts as a form even when it is embedded in another widget and so is no top-level
    // window.
    if (AWidget->isWindow() || qobject_cast<QDialog*>(AWidget))
        return true;
    // A child window of the main window's MDI area.
    return qobject_cast<QMdiSubWindow*>(AWidget->parentWidget()) != nullptr;
}

}  // namespace

class TAccessComponentList::TItem {
public:
    // The order of the tests matters. A component that locks itself comes first, whatever else it
    // is. Views come before the general widget test because an item view is a widget too: as a
    // plain control it would be disabled outright, and the user could no longer scroll or select
    // in it.
    TItem(int ARight, QObject* AComponent) : FRight(ARight), FComponent(AComponent)
    {
        if ((FLockable = dynamic_cast<IUserAccessComponent*>(AComponent))) {
            FKind = TAccessKind::Lockable;
            FOriginalEnabled = FLockable->GetUserAccessEnabled();
        } else if (auto* action = qobject_cast<QAction*>(AComponent)) {
            FKind = TAccessKind::Action;
            FOriginalEnabled = action->isEnabled();
            if (!action->actionGroup()) {
                // A disabled group of its own holds a denied action off
                // while it keeps what its window sets, and gives that back.
                FDeniedGroup = std::make_unique<QActionGroup>(nullptr);
                // The group serves just to disable. The default policy is exclusive, which would
                // interfere with the checking of a checkable action.
                FDeniedGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::None);
                FDeniedGroup->setEnabled(false);
            } else {
                // An action of a group of its window: what the window sets
                // is watched instead (a change it makes while denied is
                // taken away at once).
                FActionWatch = QObject::connect(
                    action, &QAction::enabledChanged, action, [this, action](bool AEnabled) {
                        // The signal comes from SetActionEnabled itself, so it is not the window's
                        // wish and must not be recorded as one.
                        if (FSetting)
                            return;
                        // Recorded before the denial is enforced. If the window enables a denied
                        // action, this becomes true, the action is disabled again, and a later
                        // Restore enables it.
                        FOriginalEnabled = AEnabled;
                        if (AEnabled && FDenied)
                            SetActionEnabled(action, false);
                    });
            }
        } else if (QList<QAbstractItemView*> views = AccessComponentViews(AComponent);
                   !views.isEmpty()) {
            FKind = TAccessKind::Views;
            for (QAbstractItemView* view : views)
                FViews.push_back({view, view->editTriggers(), view->dragEnabled(),
                    view->dragDropMode(), view->acceptDrops()});
        } else if (auto* toolbar = qobject_cast<QToolBar*>(AComponent)) {
            FKind = TAccessKind::Control;
            FOriginalEnabled = toolbar->isEnabled();
        } else if (auto* widget = qobject_cast<QWidget*>(AComponent)) {
            FKind = IsAccessForm(widget) ? TAccessKind::Form : TAccessKind::Control;
            FOriginalEnabled = widget->isEnabled();
        } else {
            // The kind stays Unsupported, for which Restore and Deny do nothing.
            WriteLog(QStringLiteral("Class %1 not supported").arg(MetaClassName(AComponent)),
                QStringLiteral("TAccessComponentListItem.Create()"));
        }
    }

    ~TItem()
    {
        // The connection's context object is the action, not this item, so it would outlive the
        // item and call into freed memory.
        if (FActionWatch)
            QObject::disconnect(FActionWatch);
        if (FDeniedGroup) {
            // The action is taken out only of the group this item gave it; a group set by its
            // window is left alone.
            if (auto* action = qobject_cast<QAction*>(FComponent.data());
                action && action->actionGroup() == FDeniedGroup.get())
                action->setActionGroup(nullptr);
        }
    }

    QObject* Component() const { return FComponent.data(); }

    void SetPermissions(const TRightGranted& AGranted)
    {
        if (!FComponent)
            return;
        try {
            // Right 0 opens a component whatever right it was registered under, so it is asked
            // first. An empty function grants nothing and therefore denies.
            const bool allowed = AGranted && (AGranted(0) || AGranted(FRight));
            if (allowed)
                Restore();
            else
                Deny();
        } catch (const std::exception& E) {
            // Caught per item, so one failing component does not keep the rights from the items
            // after it.
            LogException(E, QStringLiteral("TAccessComponentListItem.SetPermissions()"));
        }
    }

    // The state of the registration (an action: what its window set last).
    void Restore()
    {
        // Cleared first, so that the watch lets the window's own changes through from now on.
        FDenied = false;
        QObject* component = FComponent.data();
        if (!component)
            return;
        switch (FKind) {
        case TAccessKind::Lockable:
            FLockable->SetUserAccessEnabled(FOriginalEnabled);
            break;
        case TAccessKind::Action: {
            auto* action = static_cast<QAction*>(component);
            if (FDeniedGroup) {
                // The order is essential. Enabling the group makes Qt apply the action's own
                // explicit setting again; only then may the action leave. Taken out of a disabled
                // group, it would stay disabled. The group is then disabled again, ready for the
                // next denial.
                if (action->actionGroup() == FDeniedGroup.get()) {
                    // The window's own last setting comes back.
                    FDeniedGroup->setEnabled(true);
                    action->setActionGroup(nullptr);
                    FDeniedGroup->setEnabled(false);
                }
            } else {
                SetActionEnabled(action, FOriginalEnabled);
            }
            break;
        }
        case TAccessKind::Views:
            for (const TViewState& state : FViews) {
                if (!state.view)
                    continue;
                state.view->setEditTriggers(state.editTriggers);
                // The mode goes before the two flags because setDragDropMode sets both of them
                // itself; in the other order the recorded values would be overwritten.
                state.view->setDragDropMode(state.dragDropMode);
                state.view->setDragEnabled(state.dragEnabled);
                state.view->setAcceptDrops(state.acceptDrops);
            }
            break;
        case TAccessKind::Control:
            static_cast<QWidget*>(component)->setEnabled(FOriginalEnabled);
            break;
        // A closed window is not opened again when the right comes back.
        case TAccessKind::Form:
        case TAccessKind::Unsupported:
            break;
        }
    }

private:
    void Deny()
    {
        // Set before the action is touched, so the watch already takes back whatever the window
        // enables.
        FDenied = true;
        QObject* component = FComponent.data();
        switch (FKind) {
        case TAccessKind::Lockable:
            FLockable->SetUserAccessEnabled(false);
            break;
        case TAccessKind::Action: {
            auto* action = static_cast<QAction*>(component);
            if (FDeniedGroup) {
                // An action still in the group from an earlier denial needs nothing more.
                if (!action->actionGroup())
                    action->setActionGroup(FDeniedGroup.get());
            } else {
                SetActionEnabled(action, false);
            }
            break;
        }
        case TAccessKind::Views:
            for (const TViewState& state : FViews) {
                if (!state.view)
                    continue;
                state.view->setEditTriggers(QAbstractItemView::NoEditTriggers);
                state.view->setDragEnabled(false);
                // This also turns off accepting drops, which is why acceptDrops is recorded
                // although it is not set here by name.
                state.view->setDragDropMode(QAbstractItemView::NoDragDrop);
            }
            break;
        case TAccessKind::Control:
            static_cast<QWidget*>(component)->setEnabled(false);
            break;
        case TAccessKind::Form: {
            auto* widget = static_cast<QWidget*>(component);
            // An MDI child is closed through its frame. The close may make this item leave the
            // list, so no member is read after it.
            if (auto* sub = qobject_cast<QMdiSubWindow*>(widget->parentWidget()))
                sub->close();
            else
                widget->close();
            break;
        }
        case TAccessKind::Unsupported:
            break;
        }
    }

    void SetActionEnabled(QAction* AAction, bool AEnabled)
    {
        // enabledChanged is sent from within setEnabled, so the flag has to span the call; the
        // scope guard clears it even if a slot throws.
        FSetting = true;
        const TScopeExit done([this] { FSetting = false; });
        AAction->setEnabled(AEnabled);
    }

    int FRight;
    QPointer<QObject> FComponent;
    TAccessKind FKind = TAccessKind::Unsupported;
    // The same object as FComponent seen through its interface, not owned; it may be used only
    // while FComponent is not null.
    IUserAccessComponent* FLockable = nullptr;
    // For an action in a group of its window this follows the window's latest setting; otherwise
    // it stays as registered.
    bool FOriginalEnabled = true;
    std::vector<TViewState> FViews;
    // Made only for an action that had no group at registration. When it is null, an action is
    // handled through FActionWatch.
    std::unique_ptr<QActionGroup> FDeniedGroup;
    QMetaObject::Connection FActionWatch;
    bool FDenied = false;
    bool FSetting = false;
};

TAccessComponentList::TAccessComponentList(QObject* AParent) : QObject(AParent) { }

TAccessComponentList::~TAccessComponentList()
{
    // Freeing the registry gives every component still there its own state.
    RemoveComponentsForOwner(nullptr);
}

void TAccessComponentList::AddComponent(int ARight, QObject* AComponent)
{
    if (!AComponent)
        return;
    try {
        // A component may be registered under several rights. The unique connection keeps it at
        // one call, which removes all its items.
        connect(AComponent, &QObject::destroyed, this, &TAccessComponentList::ComponentDestroyed,
            Qt::UniqueConnection);
        FList.push_back(std::make_unique<TItem>(ARight, AComponent));
        if (FGranted)
            FList.back()->SetPermissions(FGranted);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TAccessComponentList.AddComponent()"));
    }
}

void TAccessComponentList::RemoveComponentsForOwner(QObject* AOwner)
{
    try {
        // Going backwards matters for a control registered twice. If the first item recorded
        // "enabled" and denied it, the second recorded "disabled"; undoing the second and then the
        // first ends at "enabled".
        for (auto index = FList.size(); index-- > 0;) {
            // Restoring can run foreign code that shortens the list, so the index is checked
            // again.
            if (index >= FList.size())
                continue;
            QObject* component = FList[index]->Component();
            bool owned = AOwner == nullptr;
            // Climbs the parent chain, so a button deep inside a window belongs to that window. A
            // null owner matches every item.
            for (QObject* at = component; at && !owned; at = at->parent())
                owned = at == AOwner;
            if (!owned)
                continue;
            // Taken off the list before Restore, so code that Restore triggers sees a consistent
            // list without this item.
            std::unique_ptr<TItem> item = std::move(FList[index]);
            FList.erase(FList.begin() + qsizetype(index));
            if (component) {
                // Still registered under another right: stays watched.
                if (!Contains(component))
                    disconnect(component, &QObject::destroyed, this,
                        &TAccessComponentList::ComponentDestroyed);
                item->Restore();
            }
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TAccessComponentList.RemoveComponentsForOwner()"));
    }
}

void TAccessComponentList::SetComponentPermissions(const TRightGranted& AGranted)
{
    // Kept before it is applied, so a component registered during the loop already gets the new
    // rights.
    FGranted = AGranted;
    try {
        // An item may close a window, whose components then leave the list.
        for (std::size_t index = 0; index < FList.size(); ++index)
            FList[index]->SetPermissions(AGranted);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TAccessComponentList.SetComponentPermissions()"));
    }
}

int TAccessComponentList::Count() const
{
    return int(FList.size());
}

bool TAccessComponentList::Contains(const QObject* AComponent) const
{
    for (const auto& item : FList) {
        if (item->Component() == AComponent)
            return true;
    }
    return false;
}

void TAccessComponentList::ComponentDestroyed(QObject* AComponent)
{
    // Its items go without restoring anything: the component is gone.
    for (auto index = FList.size(); index-- > 0;) {
        // QPointers are cleared before destroyed is sent, so the item of the dying component is
        // normally found by its null pointer.
        if (index < FList.size()
            && (FList[index]->Component() == AComponent || FList[index]->Component() == nullptr))
            FList.erase(FList.begin() + qsizetype(index));
    }
}

}  // namespace tb
