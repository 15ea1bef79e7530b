// The barcode scanner end to end on a virtual keyboard that python3-evdev
// makes through /dev/uinput, with the ids of a scanner: listed by udev,
// proposed on the page, grabbed on save (a second grab is refused with
// EBUSY) and its scan delivered to the active window as one barcode, given
// back by "Handle as keyboard" and by a profile without the scanner, and
// dropped and taken again as it is unplugged and plugged in. Where
// /dev/uinput cannot be written (a kernel without uinput, a container) the
// test says so and is skipped.
#include "ConnSetupFrameTestSupport.h"

#include "app/MainWindowConnected.h"
#include "app/PreferencesPages.h"
#include "connsetup/HIDdevices.h"
#include "connsetup/ui/BarcodeScannerSetup.h"
#include "connsetup/ui/FrameHIDDevices.h"
#include "ui/BarcodeScanner.h"

#include "support/WaitUntil.h"

#include <QtCore/QProcess>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QRadioButton>

#include <linux/input.h>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace tb::connsetuptest {

namespace {

using namespace Qt::StringLiterals;

constexpr int kUinputVendor = 0x05E0;
constexpr int kUinputProduct = 0x1200;

// One virtual scanner; commands on stdin, "done" after each.
const char* const kUinputScannerScript = R"(
import sys
from evdev import UInput, ecodes as e
def make():
    return UInput(name='Test Bar Code Scanner', vendor=0x05e0, product=0x1200, version=1,
                  bustype=e.BUS_USB)
keys = {str(d): getattr(e, 'KEY_%d' % d) for d in range(10)}
device = make()
print('ready', flush=True)
for line in sys.stdin:
    command, _, text = line.rstrip('\n').partition(' ')
    if command == 'type':
        for c in text + '\n':
            code = e.KEY_ENTER if c == '\n' else keys[c]
            device.write(e.EV_KEY, code, 1)
            device.syn()
            device.write(e.EV_KEY, code, 0)
            device.syn()
    elif command == 'remove':
        device.close()
    elif command == 'create':
        device = make()
    print('done', flush=True)
)";

class TUinputScanner {
public:
    bool Start()
    {
        process_.setProgram(u"/usr/bin/python3"_s);
        process_.setArguments({u"-c"_s, QString::fromLatin1(kUinputScannerScript)});
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start();
        return WaitFor("ready");
    }
    bool Command(const QString& ALine)
    {
        process_.write((ALine + u'\n').toUtf8());
        return WaitFor("done");
    }
    ~TUinputScanner()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000))
            process_.kill();
    }

private:
    bool WaitFor(const QByteArray& AWord)
    {
        bool ended = false;
        const bool seen = test::SpinUntil([this, AWord, &ended] {
            while (process_.canReadLine()) {
                if (process_.readLine().trimmed() == AWord)
                    return true;
            }
            ended = process_.state() == QProcess::NotRunning;
            return ended;
        });
        EXPECT_FALSE(ended) << "the virtual scanner ended";
        return seen && !ended;
    }

    QProcess process_;
};

class THIDUinputWindow : public QDialog {
public:
    QStringList Barcodes;

protected:
    bool event(QEvent* AEvent) override
    {
        if (AEvent->type() == TBarcodeScannedEvent::EventType()) {
            Barcodes << static_cast<TBarcodeScannedEvent*>(AEvent)->Barcode();
            return true;
        }
        return QDialog::event(AEvent);
    }
};

// The row of the virtual scanner; -1 when it is not listed.
int UinputScannerRow(const THIDdevices& ADevices)
{
    for (qsizetype i = 0; i < ADevices.DevicesList().size(); ++i) {
        const THIDdeviceItem& item = ADevices.DevicesList().at(i);
        if (item.VendorID == kUinputVendor && item.ProductID == kUinputProduct)
            return int(i);
    }
    return -1;
}

// Whether another program could take the device now.
int UinputSecondGrab(const QString& ANode)
{
    const int fd = ::open(ANode.toLocal8Bit().constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return errno;
    int result = 0;
    if (::ioctl(fd, EVIOCGRAB, 1) < 0)
        result = errno;
    else
        ::ioctl(fd, EVIOCGRAB, 0);
    ::close(fd);
    return result;
}

class BarcodeScannerUinputTest : public ConnSetupFrameTest {
protected:
    void SetUp() override
    {
        if (::access("/dev/uinput", W_OK) != 0)
            GTEST_SKIP() << "/dev/uinput cannot be written here (" << std::strerror(errno)
                         << "): no virtual keyboard can be made";
        ConnSetupFrameTest::SetUp();
        RegisterBarcodeScanner();
        Old = ReplaceHIDdevices(
            std::make_unique<THIDdevices>(std::make_unique<TUdevInputDeviceLayer>()));
    }
    void TearDown() override
    {
        if (::access("/dev/uinput", W_OK) != 0)
            return;
        ConnSetupFrameTest::TearDown();
        ReplaceHIDdevices(std::move(Old));
        RegisterPreferencesPageClass(TPrefTabType::pttHidDevices, {});
        SetBarcodeScanner(nullptr);
        SetDefaultBarcodeNotice({});
    }

    std::unique_ptr<THIDdevices> Old;
};

}  // namespace

TEST_F(BarcodeScannerUinputTest, AVirtualScannerIsListedGrabbedReadAndFollowedAcrossReplugs)
{
    ManagerSettings().SetBooleanSettings(u"Use_HID_Device"_s, true);
    TUinputScanner virtualScanner;
    ASSERT_TRUE(virtualScanner.Start());
    THIDdevices& devices = HIDdevices();
    // udev's notice of the new device refills the list.
    ASSERT_TRUE(test::SpinUntil([&devices] { return UinputScannerRow(devices) >= 0; }));
    const THIDdeviceItem item = devices.DevicesList().at(UinputScannerRow(devices));
    EXPECT_EQ(item.ProductName, u"Test Bar Code Scanner"_s);
    EXPECT_TRUE(item.Accessible);

    // Listed on the page; with no ids saved the first device is proposed.
    TFrameHIDDevices* page = TFrameHIDDevices::CreateFrame(Panel());
    ASSERT_NE(page, nullptr);
    Show();
    EXPECT_TRUE(page->RowActive(0));
    if (devices.DevicesList().size() == 1) {
        EXPECT_EQ(page->CurrVID(), kUinputVendor);
    }
    emit page->DeviceExtLCB()->activated(UinputScannerRow(devices));
    page->SaveHIDDeviceSettings();
    devices.RegisterBarScannerFromSettings();
    ASSERT_EQ(devices.CurrentHidDevice(), item.hDevice);
    EXPECT_EQ(UinputSecondGrab(item.DevNode), EBUSY);

    // A scan reaches the active window as one barcode.
    THIDUinputWindow window;
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    ASSERT_TRUE(virtualScanner.Command(u"type 4006381333931"_s));
    ASSERT_TRUE(test::SpinUntil([&window] { return !window.Barcodes.isEmpty(); }));
    QApplication::processEvents();
    EXPECT_EQ(window.Barcodes, QStringList{u"4006381333931"_s});
    window.close();

    // "Handle as keyboard" gives it back.
    ClickBox(page->KeyboardItem());
    page->SaveHIDDeviceSettings();
    devices.RegisterBarScannerFromSettings();
    EXPECT_TRUE(devices.CurrentHidDevice().isEmpty());
    EXPECT_EQ(UinputSecondGrab(item.DevNode), 0);

    // Unplugged: dropped from the list and the selection; plugged in
    // again: taken without the preferences.
    ClickBox(page->ScannerItem());
    page->SaveHIDDeviceSettings();
    devices.RegisterBarScannerFromSettings();
    ASSERT_FALSE(devices.CurrentHidDevice().isEmpty());
    ASSERT_TRUE(virtualScanner.Command(u"remove"_s));
    ASSERT_TRUE(test::SpinUntil([&devices] {
        return UinputScannerRow(devices) < 0 && devices.CurrentHidDevice().isEmpty();
    }));
    ASSERT_TRUE(virtualScanner.Command(u"create"_s));
    ASSERT_TRUE(test::SpinUntil([&devices] { return !devices.CurrentHidDevice().isEmpty(); }));
    const THIDdeviceItem again = devices.DevicesList().at(UinputScannerRow(devices));
    EXPECT_EQ(devices.CurrentHidDevice(), again.hDevice);
    EXPECT_EQ(UinputSecondGrab(again.DevNode), EBUSY);

    // A profile without the scanner, after its connection: given back.
    TConfigItem* office = ManagerSettings().AddConfigItem(u"Office"_s);
    office->SetBooleanSettings(u"Use_HID_Device"_s, false);
    ManagerSettings().SetCurrentConfigName(u"Office"_s);
    RunMainWindowConnectedObservers();
    EXPECT_TRUE(devices.CurrentHidDevice().isEmpty());
    EXPECT_EQ(UinputSecondGrab(again.DevNode), 0);
}

}  // namespace tb::connsetuptest
