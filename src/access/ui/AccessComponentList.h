#pragma once
// The registry of the actions and controls that follow a right: windows
// register them with a right number, and every change of the signed-in
// user's rights gives each one its own state back (allowed) or takes it
// away (denied):
//  - a component that locks itself (IUserAccessComponent): locked or given
//    back the state it had at registration;
//  - an action: disabled, and kept disabled whatever its window sets
//    meanwhile; allowed again it gets exactly the state its window set last;
//  - a toolbar, a button or any other control: disabled, or its enabled
//    state of the registration back;
//  - a list or tree view: no editing and no dragging, or its edit triggers
//    and drag settings of the registration back;
//  - a window (a child window, a dialog, any top-level widget): closed.
// Unregistering a window's components restores each one; a component that
// is destroyed simply leaves the registry.
// GUI thread.

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

// Whether the signed-in user holds a right (the administrator holds all).
using TRightGranted = std::function<bool(int ARight)>;

class TAccessComponentList : public QObject {
    Q_OBJECT

public:
    // AGranted answers for the current user; while it is empty nothing is
    // applied at registration (no user known yet).
    explicit TAccessComponentList(QObject* AParent = nullptr);
    ~TAccessComponentList() override;

    // Records AComponent's state under ARight and, when a current user is
    // known, applies that user's rights to it at once. A component of a kind
    // the registry cannot handle is kept but never touched (logged).
    void AddComponent(int ARight, QObject* AComponent);
    // Removes, the latest first, every item whose component is AOwner or
    // lies inside it, restoring each component's registered state.
    void RemoveComponentsForOwner(QObject* AOwner);
    // Applies the rights AGranted answers to every item in order and keeps
    // AGranted for later registrations.
    void SetComponentPermissions(const TRightGranted& AGranted);

    int Count() const;
    bool Contains(const QObject* AComponent) const;

    class TItem;

private:
    void ComponentDestroyed(QObject* AComponent);

    std::vector<std::unique_ptr<TItem>> FList;
    TRightGranted FGranted;
};

}  // namespace tb
