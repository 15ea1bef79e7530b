/*
 * Connects the shared HID device object to the application: its preferences page, the scanner
 * interface, the delivery of scanned codes and a step of the screenshot tour.
 * RegisterBarcodeScanner sets all this up, but the scanner saved in the settings is registered
 * only when the main window reports that it is connected. Scans travel as posted events to the
 * window the user is working in, and are dropped when there is none.
 */
#include "connsetup/ui/BarcodeScannerSetup.h"

#include "app/ComponentUtils.h"
#include "app/MainWindowConnected.h"
#include "app/PreferencesPages.h"
#include "app/ScreenshotTour.h"
#include "connsetup/HIDdevices.h"
#include "connsetup/ui/FrameHIDDevices.h"
#include "foundation/LogFacade.h"
#include "ui/BarcodeScanner.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QRadioButton>

#include <cerrno>

namespace tb {

namespace {

class TBarcodeScannerOfHIDdevices : public IBarcodeScanner {
public:
    void DeactivateScanner() override { HIDdevices().DeactivateScanner(); }
    void ActivateScanner() override { HIDdevices().ActivateScanner(); }
    QString CurrentBarcode() const override { return HIDdevices().CurrentBarcode(); }
};

// The window a scan goes to: the modal one, else the main window's active
// child while the main window is active; never the main window itself.
QWidget* BarcodeNoticeTarget()
{
    // Asked first because a modal dialog blocks input to the windows behind it, so a scan must not
    // reach those.
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    QWidget* active = QApplication::activeWindow();
    QMdiArea* area = MainMdiArea();
    if (!active || !area || active != area->window())
        return nullptr;
    QMdiSubWindow* child = area->activeSubWindow();
    if (!child)
        return nullptr;
    // The page inside the child window gets the event; the frame itself is used only when it holds
    // no widget.
    return child->widget() ? child->widget() : child;
}

void PostBarcodeNotice(const QString& ABarcode)
{
    // The event must come from new: postEvent takes ownership and deletes it after delivery.
    // Delivery happens later in the event loop, so the scan is not yet handled when this returns.
    if (QWidget* target = BarcodeNoticeTarget())
        QCoreApplication::postEvent(target, new TBarcodeScannedEvent(ABarcode));
}

// The tour machine has no scanner: the page lists a till's devices.
class TBarcodeTourDevices : public TInputDeviceLayer {
public:
    QList<TInputKeyboard> keyboards(QString&) override
    {
        return {{QStringLiteral("/sys/devices/tour/input/input3/event3"),
                    QStringLiteral("/dev/input/event3"), 0x05E0, 0x1200,
                    QStringLiteral("Symbol Bar Code Scanner"), true},
            {QStringLiteral("/sys/devices/tour/input/input1/event1"),
                QStringLiteral("/dev/input/event1"), 0x046D, 0xC31C,
                QStringLiteral("Logitech USB Keyboard"), true},
            {QStringLiteral("/sys/devices/tour/input/input5/event5"),
                QStringLiteral("/dev/input/event5"), 0x0C2E, 0x0B61,
                QStringLiteral("Honeywell Scanner"), false}};
    }
    int openDevice(const TInputKeyboard&, int& AError) override
    {
        // The listed devices are invented, so opening fails as if the device were gone and no real
        // input device is touched.
        AError = ENODEV;
        return -1;
    }
    bool grabDevice(int, bool, int& AError) override
    {
        AError = ENODEV;
        return false;
    }
    void closeDevice(int) override { }
    std::unique_ptr<QObject> watchDevices(std::function<void()>, QString&) override
    {
        // An empty object stands for a watch that works but reports nothing; the callback is
        // dropped, so the list stays unchanged for the picture.
        return std::make_unique<QObject>();
    }
};

void RegisterBarcodeScannerTour()
{
    AddScreenshotPageStep(QStringLiteral("settings-page-barcode"),
        QStringLiteral("Barcode Settings"), [](QWidget& APage) {
            // The tour gets a device object of its own, so the shared one behind HIDdevices() is
            // not involved.
            auto* devices = new THIDdevices(std::make_unique<TBarcodeTourDevices>(), &APage);
            auto* page = TFrameHIDDevices::CreateFrame(&APage, devices);
            if (!page)
                return;
            page->ScannerItem()->setChecked(true);
            page->RefreshDevicesList(false);
        });
}

}  // namespace

void RegisterBarcodeScanner()
{
    RegisterPreferencesPageClass(TPrefTabType::pttHidDevices,
        {[](const TPreferencesPageArgs& AArgs) -> QWidget* {
             return TFrameHIDDevices::CreateFrame(AArgs.Parent, nullptr, AArgs.Settings);
         },
            [](QWidget* APage) {
                if (auto* page = qobject_cast<TFrameHIDDevices*>(APage))
                    page->SaveHIDDeviceSettings();
            },
            {}});
    // Static because its address is handed over on the next line and has to stay valid after this
    // function returns.
    static TBarcodeScannerOfHIDdevices scanner;
    SetBarcodeScanner(&scanner);
    SetDefaultBarcodeNotice(&PostBarcodeNotice);
    static int connectedObserver = 0;
    // On a repeated call a non-zero observer number ends the function here, so neither the
    // observer nor the tour step is added twice.
    if (connectedObserver)
        return;
    connectedObserver = AddMainWindowConnectedObserver([] {
        // A failure while registering the scanner is logged and goes no further, so it cannot
        // interrupt the main window's connecting.
        try {
            HIDdevices().RegisterBarScannerFromSettings();
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("THIDdevices.RegisterBarScannerFromSettings"));
        }
    });
    RegisterBarcodeScannerTour();
}

}  // namespace tb
