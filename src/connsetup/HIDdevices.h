#pragma once
// The barcode scanner: the keyboards the system lists, and one chosen
// scanner whose keystrokes are taken from the desktop (its event device is
// grabbed, so they reach no window) and collected into barcodes. A completed
// scan is kept as the current barcode and announced through the notice the
// window library sets (a custom event posted to the active window). The
// point of sale suspends the reading while it handles a scan. The list is
// refilled whenever an input device comes or goes, and the scanner chosen in
// the current profile ("Use_HID_Device", "HID_VendorID", "HID_ProductID") is
// taken again. Main thread: the device and the watch are read on socket
// notifiers of the event loop.

#include "foundation/Observable.h"
#include "platform/input/InputDevices.h"

#include <QtCore/QList>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

class TInputEventReader;

struct THIDdeviceItem {
    QString hDevice;  // the event device's udev path; empty for none
    int VendorID = 0;
    int ProductID = 0;
    QString ProductName;
    QString DevNode;  // /dev/input/eventN
    bool Accessible = false;  // the program may open it
};

class THIDdevicesList : public QList<THIDdeviceItem> {
public:
    // The first item with both ids.
    bool LocateItemByVidPid(int AVendorID, int AProductID, THIDdeviceItem& AItem) const;
    // Drops the items without a device path or with an id of 0 or less.
    void NormalizeDeviceList();
};

class THIDdevices : public QObject {
    Q_OBJECT

public:
    // Lists the keyboards and starts watching for devices that come or go.
    explicit THIDdevices(std::unique_ptr<TInputDeviceLayer> ALayer, QObject* AParent = nullptr);
    // Gives the scanner back to the desktop.
    ~THIDdevices() override;

    // The ids in a device name of the form "\\?\HID#VID_05E0&PID_1200&MI_00#...";
    // false unless both markers are there (an id that is no number is 0).
    static bool ParseVidPid(const QString& ADeviceName, int& AVendorID, int& AProductID);

    // Lists the keyboards again (items without ids dropped) and runs the
    // list-change observers. A failure is logged and leaves the list empty.
    void FillHidDevicesList();
    // Takes the first listed device with those ids as the scanner when
    // AEnabled, else (or when none is listed) gives the selected one back.
    // A device that cannot be opened or grabbed is logged and not selected.
    void SelectScanner(bool AEnabled, int AVendorID, int AProductID);
    // SelectScanner with the current profile's settings.
    void RegisterBarScannerFromSettings();
    // The suspension counter: while above 0 the scanner's keystrokes are read
    // and dropped. Activate never takes it below 0.
    void DeactivateScanner();
    void ActivateScanner();
    int SuspendCount() const { return FSuspendBarScanner; }

    // The last completed scan.
    QString CurrentBarcode() const { return FCurrentBarcode; }
    // The selected scanner's device path; empty when none is selected.
    QString CurrentHidDevice() const { return FCurrentHidDevice; }
    bool CaptureInProgress() const { return FHIDCaptureInProgress; }
    const THIDdevicesList& DevicesList() const { return FDevicesList; }
    // Run with this object after every refill of the list.
    TObservable& DevicesListChangeNotification() { return FDevicesListChangeNotification; }
    // Called with the barcode once per completed scan, after CurrentBarcode
    // is set; while none is set, the one SetDefaultBarcodeNotice gave.
    void SetBarcodeNotice(std::function<void(const QString& ABarcode)> ANotice)
    {
        FBarcodeNotice = std::move(ANotice);
    }

protected:
    // A keystroke that reaches a window comes from another keyboard (the
    // scanner's are grabbed): it ends the capture.
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override;

private:
    void DevicesChanged();
    void ReleaseScanner();
    void HandleKey(int ACode, int AValue);
    void DeviceEnded(int AError);

    std::unique_ptr<TInputDeviceLayer> FLayer;
    std::unique_ptr<QObject> FDeviceWatch;
    bool FHIDCaptureInProgress = false;
    QString FHIDBarCodeBuffer;
    THIDdevicesList FDevicesList;
    int FSuspendBarScanner = 0;
    QString FCurrentHidDevice;
    int FCurrentFd = -1;
    std::unique_ptr<TInputEventReader> FReader;
    QString FCurrentBarcode;
    TObservable FDevicesListChangeNotification;
    std::function<void(const QString&)> FBarcodeNotice;
};

// The process-wide scanner, made on first use over the system's devices and
// freed when the application object goes.
THIDdevices& HIDdevices();
// The notice of the scanners that have none of their own; the window
// library sets it at start (it posts the barcode event to the active window).
void SetDefaultBarcodeNotice(std::function<void(const QString& ABarcode)> ANotice);
// Puts another one in its place (tests: one over pipes); returns the old one.
std::unique_ptr<THIDdevices> ReplaceHIDdevices(std::unique_ptr<THIDdevices> ADevices);

}  // namespace tb
