#pragma once
// The "Advanced" settings page (TFrameAdvancedSettings): the store address
// (or the database host in its place), tips and tricks, the decimal places
// shown for prices and amounts, and minimising to the tray. The preferences
// dialog creates it and binds it to the settings object right away
// (AddControlsToConfigList); the dialog's sweeps fill and read it. GUI
// thread.

#include "app/CustomBaseFrame.h"

class QCheckBox;
class QComboBox;
class QSpinBox;

namespace tb {

class TCustomManagerSettings;
class TdxLayoutItem;

class TFrameAdvancedSettings : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameAdvancedSettings(QWidget* AParent = nullptr);

    // Made through the frame base in AParent; null when it could not be
    // made (logged).
    static TFrameAdvancedSettings* CreateFrame(QWidget* AParent);
    // Binds the five controls, in the order the sweeps visit them. Throws
    // the control list's error when one of the keys is bound already.
    void AddControlsToConfigList(TCustomManagerSettings& AManagerSettings);

    QCheckBox* cbStoreUrlSameAsDatabaseUrl() const { return FcbStoreUrlSameAsDatabaseUrl; }
    QComboBox* cbStoreUrl() const { return FcbStoreUrl; }
    QCheckBox* cbShowTipsAndTricks() const { return FcbShowTipsAndTricks; }
    QSpinBox* seDecimalPlaces() const { return FseDecimalPlaces; }
    QCheckBox* cbMinimizeToTray() const { return FcbMinimizeToTray; }
    // The store address with its caption: usable only while the address is
    // not the database host's.
    TdxLayoutItem* liStoreUrl() const { return FliStoreUrl; }

private:
    void StoreUrlSameAsDatabaseUrlChanged();

    QCheckBox* FcbStoreUrlSameAsDatabaseUrl;
    QComboBox* FcbStoreUrl;
    TdxLayoutItem* FliStoreUrl;
    QCheckBox* FcbShowTipsAndTricks;
    QSpinBox* FseDecimalPlaces;
    QCheckBox* FcbMinimizeToTray;
};

}  // namespace tb
