/*
 * Lists the keyboards the device layer reports, holds at most one of them grabbed as the barcode
 * scanner, and turns its key events into barcodes. A device change refills the list and selects
 * the scanner again from the settings. SelectScanner opens and grabs the device and attaches a
 * reader, whose callbacks lead to HandleKey and, when the input stops, to DeviceEnded.
 * ReleaseScanner undoes this and runs whenever a scanner is dropped or exchanged. One shared
 * instance is made on demand and freed with the application object.
 */
#include "connsetup/HIDdevices.h"

#include "foundation/LogFacade.h"
#include "platform/input/ScanKeyReader.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>
#include <QtCore/QStringList>

#include <cstring>

namespace tb {

namespace {

const QString kHIDdevicesContext = QStringLiteral("THIDdevices");

std::function<void(const QString&)>& DefaultBarcodeNoticeSlot()
{
    static std::function<void(const QString&)> notice;
    return notice;
}

std::unique_ptr<THIDdevices>& HIDdevicesSlot()
{
    static std::unique_ptr<THIDdevices> slot;
    return slot;
}

// Before the application object's end, while the event loop's objects live.
void FreeHIDdevicesAtEnd()
{
    HIDdevicesSlot().reset();
}

QString HIDerrorText(int AError)
{
    return QString::fromLocal8Bit(std::strerror(AError));
}

}  // namespace

// AItem is written on success alone. Two scanners of the same model share both ids, and the first
// one listed is taken.
bool THIDdevicesList::LocateItemByVidPid(int AVendorID, int AProductID, THIDdeviceItem& AItem) const
{
    for (const THIDdeviceItem& item : *this) {
        if (item.VendorID == AVendorID && item.ProductID == AProductID) {
            AItem = item;
            return true;
        }
    }
    return false;
}

void THIDdevicesList::NormalizeDeviceList()
{
    removeIf([](const THIDdeviceItem& AItem) {
        return AItem.hDevice.isEmpty() || AItem.VendorID <= 0 || AItem.ProductID <= 0;
    });
}

// The watch starts before the first listing, so a device arriving in between is still reported. A
// watch that cannot start is logged and the list is filled all the same. No scanner is selected
// here.
THIDdevices::THIDdevices(std::unique_ptr<TInputDeviceLayer> ALayer, QObject* AParent)
    : QObject(AParent), FLayer(std::move(ALayer))
{
    QString error;
    FDeviceWatch = FLayer->watchDevices([this] { DevicesChanged(); }, error);
    if (!FDeviceWatch)
        LogStr(error, kHIDdevicesContext + QStringLiteral(".Create"));
    FillHidDevicesList();
}

THIDdevices::~THIDdevices()
{
    // An exception leaving a destructor would end the program, so it is logged. FLayer still
    // exists here, as members are destroyed after this body.
    try {
        ReleaseScanner();
    } catch (const std::exception& E) {
        LogException(E, kHIDdevicesContext + QStringLiteral(".Destroy"));
    }
}

// Splits at "#", then at "&": the second piece of the header's example starts with
// "VID_05E0&PID_1200", which gives 0x05E0 = 1504 and 0x1200 = 4608. The vendor part has to come
// first.
bool THIDdevices::ParseVidPid(const QString& ADeviceName, int& AVendorID, int& AProductID)
{
    const QStringList parts = ADeviceName.split(u'#');
    if (parts.size() < 2)
        return false;
    const QStringList ids = parts.at(1).split(u'&');
    if (ids.size() < 2)
        return false;
    // "VID_05E0": the number from the fifth character on.
    auto idOf = [](const QString& APart, QLatin1StringView AMarker, int& AId) {
        const QString lower = APart.toLower();
        if (!lower.contains(AMarker))
            return false;
        bool ok = false;
        const int value = APart.mid(4).toInt(&ok, 16);
        AId = ok ? value : 0;
        return true;
    };
    const bool vendor = idOf(ids.at(0), QLatin1StringView("vid_"), AVendorID);
    const bool product = idOf(ids.at(1), QLatin1StringView("pid_"), AProductID);
    return vendor && product;
}

void THIDdevices::FillHidDevicesList()
{
    FDevicesList.clear();
    try {
        QString error;
        const QList<TInputKeyboard> keyboards = FLayer->keyboards(error);
        // A reported error does not stop the refill: the keyboards returned with it are still
        // listed.
        if (!error.isEmpty())
            LogStr(error, kHIDdevicesContext + QStringLiteral(".FillHidDevicesList 2"));
        for (const TInputKeyboard& keyboard : keyboards) {
            THIDdeviceItem item;
            item.hDevice = keyboard.sysPath;
            item.VendorID = keyboard.vendorId;
            item.ProductID = keyboard.productId;
            item.ProductName = keyboard.name;
            item.DevNode = keyboard.devNode;
            item.Accessible = keyboard.accessible;
            FDevicesList << item;
        }
        FDevicesList.NormalizeDeviceList();
    } catch (const std::exception& E) {
        LogException(E, kHIDdevicesContext + QStringLiteral(".FillHidDevicesList 2"));
    }
    // Stands outside the try block, so the observers also run after a failed refill.
    FDevicesListChangeNotification.ExecuteAllEvents(this);
}

void THIDdevices::SelectScanner(bool AEnabled, int AVendorID, int AProductID)
{
    FHIDCaptureInProgress = false;
    THIDdeviceItem item;
    if (!AEnabled || !FDevicesList.LocateItemByVidPid(AVendorID, AProductID, item)) {
        ReleaseScanner();
        return;
    }
    // Already held, so the open reader goes on undisturbed. An empty path cannot match here, since
    // NormalizeDeviceList has dropped such items.
    if (item.hDevice == FCurrentHidDevice)
        return;
    // The old scanner is given back before the new one is tried, so a failure below leaves none
    // selected.
    ReleaseScanner();
    int error = 0;
    const int fd = FLayer->openDevice({item.hDevice, item.DevNode, item.VendorID, item.ProductID,
                                          item.ProductName, item.Accessible},
        error);
    if (fd < 0) {
        LogStr(QStringLiteral("The barcode scanner %1 cannot be opened: %2")
                   .arg(item.DevNode, HIDerrorText(error)),
            kHIDdevicesContext + QStringLiteral(".SelectScanner"));
        return;
    }
    if (!FLayer->grabDevice(fd, true, error)) {
        LogStr(QStringLiteral("The barcode scanner %1 cannot be taken from the desktop: %2")
                   .arg(item.DevNode, HIDerrorText(error)),
            kHIDdevicesContext + QStringLiteral(".SelectScanner"));
        // FCurrentFd is not set yet, so ReleaseScanner would not close this descriptor.
        FLayer->closeDevice(fd);
        return;
    }
    FCurrentFd = fd;
    FCurrentHidDevice = item.hDevice;
    FReader = std::make_unique<TInputEventReader>(
        fd, [this](int ACode, int AValue) { HandleKey(ACode, AValue); },
        [this](int AError) { DeviceEnded(AError); });
    if (QCoreApplication* app = QCoreApplication::instance())
        app->installEventFilter(this);
}

void THIDdevices::RegisterBarScannerFromSettings()
{
    TCustomManagerSettings& settings = ManagerSettings();
    SelectScanner(settings.GetBooleanSettings(QStringLiteral("Use_HID_Device")),
        settings.GetIntegerSettings(QStringLiteral("HID_VendorID")),
        settings.GetIntegerSettings(QStringLiteral("HID_ProductID")));
}

void THIDdevices::DeactivateScanner()
{
    // Calls nest: after two of these it takes two ActivateScanner calls before keys are read
    // again. The device stays grabbed meanwhile.
    ++FSuspendBarScanner;
}

void THIDdevices::ActivateScanner()
{
    if (FSuspendBarScanner > 0)
        --FSuspendBarScanner;
}

bool THIDdevices::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    // The event is looked at and passed on. A half-read barcode is thrown away by HandleKey at the
    // next scanner key, not here.
    if (AEvent->type() == QEvent::KeyPress)
        FHIDCaptureInProgress = false;
    return QObject::eventFilter(AWatched, AEvent);
}

void THIDdevices::DevicesChanged()
{
    try {
        // The refill comes first because SelectScanner looks the ids up in FDevicesList.
        FillHidDevicesList();
        RegisterBarScannerFromSettings();
    } catch (const std::exception& E) {
        LogException(E, kHIDdevicesContext + QStringLiteral(".DevicesChanged"));
    }
}

void THIDdevices::ReleaseScanner()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        app->removeEventFilter(this);
    // The reader works on the descriptor, so it goes before the descriptor is closed.
    FReader.reset();
    if (FCurrentFd >= 0) {
        int error = 0;
        // A device that went is given back by its closing alone.
        FLayer->grabDevice(FCurrentFd, false, error);
        FLayer->closeDevice(FCurrentFd);
    }
    FCurrentFd = -1;
    FCurrentHidDevice.clear();
}

// Collects characters until an end key: "4", "0", end gives the barcode "40". The first key after
// a capture was ended starts with an empty buffer. An end key with nothing collected announces an
// empty barcode.
void THIDdevices::HandleKey(int ACode, int AValue)
{
    // Suspended: read and dropped, and the capture stays as it was.
    if (FSuspendBarScanner > 0)
        return;
    if (!FHIDCaptureInProgress) {
        FHIDBarCodeBuffer.clear();
        FHIDCaptureInProgress = true;
    }
    // In Linux input events 1 is a press, 0 a release and 2 an auto-repeat, so holding a key down
    // adds its character once.
    if (AValue != 1)
        return;
    const TScanKey key = decodeScanKey(ACode);
    switch (key.kind) {
    case TScanKey::TKind::end:
        // The barcode is stored and the buffer emptied before the notice runs, so the notice can
        // read CurrentBarcode and its failure does not touch the next scan.
        FCurrentBarcode = FHIDBarCodeBuffer;
        FHIDBarCodeBuffer.clear();
        if (const auto& notice = FBarcodeNotice ? FBarcodeNotice : DefaultBarcodeNoticeSlot()) {
            try {
                notice(FCurrentBarcode);
            } catch (const std::exception& E) {
                LogException(E, kHIDdevicesContext + QStringLiteral(".HandleApplicationMessage"));
            }
        }
        break;
    case TScanKey::TKind::character:
        FHIDBarCodeBuffer += key.character;
        break;
    case TScanKey::TKind::drop:
        break;
    }
}

void THIDdevices::DeviceEnded(int AError)
{
    LogStr(QStringLiteral("The barcode scanner stopped: %1")
               .arg(AError ? HIDerrorText(AError) : QStringLiteral("end of input")),
        kHIDdevicesContext + QStringLiteral(".DeviceEnded"));
    // Not inside the reader's own call: it goes after that call returns.
    if (FReader)
        FReader.release()->deleteLater();
    ReleaseScanner();
}

THIDdevices& HIDdevices()
{
    std::unique_ptr<THIDdevices>& slot = HIDdevicesSlot();
    if (!slot) {
        slot = std::make_unique<THIDdevices>(std::make_unique<TUdevInputDeviceLayer>());
        // Registered once per process, even when the slot was emptied by ReplaceHIDdevices and a
        // new instance is made.
        static bool postRoutineAdded = false;
        if (!postRoutineAdded) {
            postRoutineAdded = true;
            qAddPostRoutine(FreeHIDdevicesAtEnd);
        }
    }
    return *slot;
}

void SetDefaultBarcodeNotice(std::function<void(const QString&)> ANotice)
{
    // HandleKey looks this up at each completed scan, so it also takes effect for scanners made
    // earlier.
    DefaultBarcodeNoticeSlot() = std::move(ANotice);
}

// The caller owns the returned object, which keeps its scanner grabbed until it is released or
// destroyed. After a null ADevices the next HIDdevices() call makes a new instance over the
// system's devices.
std::unique_ptr<THIDdevices> ReplaceHIDdevices(std::unique_ptr<THIDdevices> ADevices)
{
    std::unique_ptr<THIDdevices> old = std::move(HIDdevicesSlot());
    HIDdevicesSlot() = std::move(ADevices);
    return old;
}

}  // namespace tb
