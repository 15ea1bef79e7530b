#pragma once
// The "Notifications" page of the preferences (TFrameNotifications): whether
// the program looks for new orders, and how often. The shop's dialog does
// not show it; its keys are bound all the same where a dialog does. GUI
// thread.

#include "app/CustomBaseFrame.h"

class QCheckBox;
class QSpinBox;

namespace tb {

class TCustomManagerSettings;

class TFrameNotifications : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameNotifications(QWidget* AParent = nullptr);

    // Made through the frame base in AParent; null when it could not be
    // made (logged).
    static TFrameNotifications* CreateFrame(QWidget* AParent);
    // Binds both controls. Throws the control list's error for a key bound
    // already.
    void AddControlsToConfigList(TCustomManagerSettings& AManagerSettings);

    QCheckBox* cbOrdersNotify() const { return FcbOrdersNotify; }
    QSpinBox* seOrdersNotifyInterval() const { return FseOrdersNotifyInterval; }

private:
    QCheckBox* FcbOrdersNotify;
    QSpinBox* FseOrdersNotifyInterval;
};

}  // namespace tb
