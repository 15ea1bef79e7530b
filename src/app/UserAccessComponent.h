#pragma once
// A component that locks and unlocks itself as a whole when the signed-in
// user changes (the main window: menus, ribbon tabs, child windows). The
// rights registry hands such a component only these two calls.
// GUI thread.

namespace tb {

class IUserAccessComponent {
public:
    virtual ~IUserAccessComponent() = default;
    // False locks the component; true gives it back. A repeated value does nothing.
    virtual void SetUserAccessEnabled(bool AValue) = 0;
    virtual bool GetUserAccessEnabled() const = 0;
};

}  // namespace tb
