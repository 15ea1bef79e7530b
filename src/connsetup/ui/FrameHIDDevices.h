#pragma once
// The "Barcode Settings" page of the preferences (TFrameHIDDevices): whether
// the chosen barcode scanner is read apart from the keyboard ("Handle as
// barcode scanner") or types like one ("Handle as keyboard"), and which of
// the listed keyboards is the scanner. It loads and saves the profile's
// three keys itself ("Use_HID_Device", "HID_VendorID", "HID_ProductID"); the
// dialog saves it on OK. The list follows the devices as they come and go.
// A listed device the program may not read says "no access", and the page
// names the rule that gives it. GUI thread.

#include "app/CustomBaseFrame.h"

#include <QtCore/QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class QStandardItemModel;

namespace tb {

class TCustomManagerSettings;
class THIDdevices;
class TKqHintPanel;

class TFrameHIDDevices : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameHIDDevices(QWidget* AParent = nullptr);
    ~TFrameHIDDevices() override;

    // Made through the frame base in AParent over ADevices (the process-wide
    // scanner when null) and ASettings (the run's when null), filled from
    // the settings; null when it could not be made (logged).
    static TFrameHIDDevices* CreateFrame(QWidget* AParent, THIDdevices* ADevices = nullptr,
        TCustomManagerSettings* ASettings = nullptr);

    // The mode and the chosen ids from the settings.
    void RestoreHIDDeviceSettings();
    // Fills the device list again (the settings first when asked); with no
    // ids chosen in the scanner mode the first device is proposed.
    void RefreshDevicesList(bool ARestoreSettings);
    void SaveHIDDeviceSettings();

    QGroupBox* BarcodeScannerInputRG() const { return FBarcodeScannerInputRG; }
    QRadioButton* ScannerItem() const { return FScannerItem; }
    QRadioButton* KeyboardItem() const { return FKeyboardItem; }
    QComboBox* DeviceExtLCB() const { return FDeviceExtLCB; }
    QCheckBox* AutoAddProductCB() const { return FAutoAddProductCB; }
    // Shown while the chosen device cannot be read.
    QLabel* NoAccessHint() const { return FNoAccessHint; }
    int CurrVID() const { return Fcurr_VID; }
    int CurrPID() const { return Fcurr_PID; }
    // The rows of the device list: hDevice, VendorID, ProductID, ProductName,
    // Active.
    int DeviceRowCount() const;
    bool RowActive(int ARow) const;

    // The device list's data roles (on the first column).
    static constexpr int kDeviceRole = Qt::UserRole + 1;
    static constexpr int kVendorRole = Qt::UserRole + 2;
    static constexpr int kProductRole = Qt::UserRole + 3;
    static constexpr int kActiveRole = Qt::UserRole + 4;
    static constexpr int kAccessRole = Qt::UserRole + 5;

private:
    TCustomManagerSettings& Settings() const;
    void DevicesListChanged(QObject* ASender);
    void DeviceChosen(int ARow);
    void UpdateEnabled();
    void UpdateAccessHint();

    QPointer<THIDdevices> FDevices;
    TCustomManagerSettings* FSettings = nullptr;
    QGroupBox* FBarcodeScannerInputRG;
    QRadioButton* FScannerItem;
    QRadioButton* FKeyboardItem;
    QComboBox* FDeviceExtLCB;
    QStandardItemModel* FDevicesMD;
    QCheckBox* FAutoAddProductCB;
    QLabel* FNoAccessHint;
    TKqHintPanel* FHint;
    int Fcurr_VID = 0;
    int Fcurr_PID = 0;
};

}  // namespace tb
