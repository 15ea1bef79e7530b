// The barcode scanner without windows, over an input-device layer of pipes:
// recorded key events of a scanner become barcodes and notices, the
// suspension counter and another keyboard's keystrokes do what the point of
// sale relies on, the chosen device is taken from the desktop and given back
// as the settings and the devices change, and device names of the Windows
// form give their ids.
#include "connsetup/HIDdevices.h"
#include "settings/ManagerSettings.h"

#include "support/PipeInputDevices.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "support/WaitUntil.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QEvent>

#include <gtest/gtest.h>

namespace tb {

namespace {

using namespace Qt::StringLiterals;
using test::TPipeInputDevices;

const QString kScannerNode = u"/dev/input/event5"_s;

// Public: the cases of a table drive it.
class HIDdevicesTest : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        ManagerSettings().AddConfigItem(u"Till"_s);
        ManagerSettings().SetCurrentConfigName(u"Till"_s);
        MakeScanner();
    }
    // A scanner object over the usual two keyboards, the scanner chosen.
    void MakeScanner(bool ASelect = true)
    {
        Scanner.reset();
        auto layer = std::make_unique<TPipeInputDevices>();
        Layer = layer.get();
        Layer->listed = {TPipeInputDevices::Keyboard(1, 0x046D, 0xC31C, u"USB Keyboard"_s),
            TPipeInputDevices::Keyboard(5, 0x05E0, 0x1200, u"Bar Code Scanner"_s)};
        Scanner = std::make_unique<THIDdevices>(std::move(layer));
        Scanner->SetBarcodeNotice([this](const QString& ABarcode) { Notices << ABarcode; });
        Notices.clear();
        if (ASelect)
            Scanner->SelectScanner(true, 0x05E0, 0x1200);
    }
    // Writes the events into the scanner's pipe and waits until they are read.
    void Scan(const QList<input_event>& AEvents)
    {
        ASSERT_TRUE(Layer->Send(kScannerNode, AEvents));
        ASSERT_TRUE(test::SpinUntil([this] { return Layer->Unread(kScannerNode) == 0; }));
    }
    void Scan(const QString& AText) { Scan(TPipeInputDevices::Typed(AText)); }
    static void SetScannerSettings(bool AUse, int AVendor, int AProduct)
    {
        ManagerSettings().SetBooleanSettings(u"Use_HID_Device"_s, AUse);
        ManagerSettings().SetIntegerSettings(u"HID_VendorID"_s, AVendor);
        ManagerSettings().SetIntegerSettings(u"HID_ProductID"_s, AProduct);
    }

    test::PrivateSettingsHome home_;
    TPipeInputDevices* Layer = nullptr;
    std::unique_ptr<THIDdevices> Scanner;
    QStringList Notices;
};

QList<input_event> HIDStrokes(std::initializer_list<int> ACodes)
{
    QList<input_event> events;
    for (int code : ACodes)
        events << TPipeInputDevices::Stroke(code);
    return events;
}

}  // namespace

TEST_F(HIDdevicesTest, RecordedScansGiveTheirBarcodesAndOneNoticeEach)
{
    struct Case {
        const char* Name;
        std::function<void(HIDdevicesTest&)> Run;
        QStringList Barcodes;
    };
    const QList<Case> cases = {
        {"thirteen digits and Enter", [](HIDdevicesTest& T) { T.Scan(u"4006381333931\n"_s); },
            {u"4006381333931"_s}},
        {"keypad digits and keypad Enter",
            [](HIDdevicesTest& T) {
                T.Scan(HIDStrokes({KEY_KP1, KEY_KP2, KEY_KP3, KEY_KP4, KEY_KP5, KEY_KP6, KEY_KP7,
                    KEY_KP8, KEY_KP9, KEY_KP0, KEY_KPENTER}));
            },
            {u"1234567890"_s}},
        {"punctuation and function keys dropped",
            [](HIDdevicesTest& T) {
                T.Scan(u"12"_s);
                T.Scan(HIDStrokes({KEY_MINUS, KEY_DOT, KEY_SLASH, KEY_SPACE, KEY_F1, KEY_F12,
                    KEY_TAB, KEY_KPMINUS}));
                T.Scan(u"34\n"_s);
            },
            {u"1234"_s}},
        {"letters as capitals, shifted or not", [](HIDdevicesTest& T) { T.Scan(u"abcXYZ9\n"_s); },
            {u"ABCXYZ9"_s}},
        {"two scans in one read", [](HIDdevicesTest& T) { T.Scan(u"111\n222\n"_s); },
            {u"111"_s, u"222"_s}},
        {"a scan while suspended is dropped, the next one read",
            [](HIDdevicesTest& T) {
                T.Scanner->DeactivateScanner();
                T.Scan(u"5000\n"_s);
                EXPECT_EQ(T.Scanner->SuspendCount(), 1);
                T.Scanner->ActivateScanner();
                T.Scanner->ActivateScanner();
                EXPECT_EQ(T.Scanner->SuspendCount(), 0);
                T.Scan(u"6000\n"_s);
            },
            {u"6000"_s}},
        {"a capture goes on over a pause",
            [](HIDdevicesTest& T) {
                T.Scan(u"123"_s);
                T.Scan(u"456\n"_s);
            },
            {u"123456"_s}},
        {"another keyboard's keystroke ends the capture",
            [](HIDdevicesTest& T) {
                T.Scan(u"123"_s);
                EXPECT_TRUE(T.Scanner->CaptureInProgress());
                // What reaches a window comes from another keyboard.
                QObject focused;
                QEvent press(QEvent::KeyPress);
                QCoreApplication::sendEvent(&focused, &press);
                EXPECT_FALSE(T.Scanner->CaptureInProgress());
                T.Scan(u"456\n"_s);
            },
            {u"456"_s}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        MakeScanner();
        ASSERT_EQ(Scanner->CurrentHidDevice(), Layer->listed.at(1).sysPath);
        c.Run(*this);
        EXPECT_EQ(Notices, c.Barcodes);
        EXPECT_EQ(Scanner->CurrentBarcode(), c.Barcodes.value(c.Barcodes.size() - 1));
    }
}

TEST_F(HIDdevicesTest, ParseVidPidReadsBothIdsOfAWindowsDeviceName)
{
    struct Case {
        QString Name;
        bool Found;
        int Vendor;
        int Product;
    };
    const QList<Case> cases = {
        {uR"(\\?\HID#VID_05E0&PID_1200&MI_00#7&2a4b5c6d&0&0000#{884b96c3-56ef-11d1-bc8c-00a0c91405dd})"_s,
            true, 0x05E0, 0x1200},
        {uR"(\\?\hid#vid_046d&pid_c31c#6&1b2c3d4e&0&0000#{884b96c3})"_s, true, 0x046D, 0xC31C},
        // The markers found, the ids no numbers: both found, the vendor 0.
        {uR"(\\?\HID#VID_XYZ&PID_0001#1)"_s, true, 0, 0x0001},
        {uR"(\\?\HID#PID_1200&VID_05E0#1)"_s, false, 0, 0},
        {uR"(\\?\ACPI#PNP0303#4&1d2e3f&0)"_s, false, 0, 0},
        {uR"(\\?\Root#RDP_KBD#0000)"_s, false, 0, 0},
        {u"VID_05E0&PID_1200"_s, false, 0, 0},
        {QString(), false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name.toStdString());
        int vendor = 0;
        int product = 0;
        EXPECT_EQ(THIDdevices::ParseVidPid(c.Name, vendor, product), c.Found);
        if (c.Found) {
            EXPECT_EQ(vendor, c.Vendor);
            EXPECT_EQ(product, c.Product);
        }
    }
}

TEST_F(HIDdevicesTest, TheChosenDeviceIsGrabbedOnceAndGivenBack)
{
    MakeScanner(false);
    const QString scanner = Layer->listed.at(1).sysPath;
    Scanner->SelectScanner(true, 0x05E0, 0x1200);
    EXPECT_EQ(
        Layer->calls, QStringList({u"open /dev/input/event5"_s, u"grab /dev/input/event5"_s}));
    EXPECT_EQ(Scanner->CurrentHidDevice(), scanner);
    // The same device again: nothing happens.
    Scanner->SelectScanner(true, 0x05E0, 0x1200);
    EXPECT_EQ(Layer->calls.size(), 2);
    // Another device: the first one is given back before it is taken.
    Layer->calls.clear();
    Scanner->SelectScanner(true, 0x046D, 0xC31C);
    EXPECT_EQ(Layer->calls,
        QStringList({u"release /dev/input/event5"_s, u"close /dev/input/event5"_s,
            u"open /dev/input/event1"_s, u"grab /dev/input/event1"_s}));
    // Ids that are not listed, and the keyboard mode, give it back.
    for (const auto& [use, vendor, product] :
        QList<std::tuple<bool, int, int>>{{true, 0x1234, 0x5678}, {false, 0x05E0, 0x1200}}) {
        Scanner->SelectScanner(true, 0x046D, 0xC31C);
        Layer->calls.clear();
        SetScannerSettings(use, vendor, product);
        Scanner->RegisterBarScannerFromSettings();
        EXPECT_EQ(Layer->calls,
            QStringList({u"release /dev/input/event1"_s, u"close /dev/input/event1"_s}));
        EXPECT_TRUE(Scanner->CurrentHidDevice().isEmpty());
    }
    // Not readable, or held by another program: logged, not selected, nothing left open.
    Layer->listed[1].accessible = false;
    Scanner->FillHidDevicesList();
    Layer->calls.clear();
    Scanner->SelectScanner(true, 0x05E0, 0x1200);
    EXPECT_EQ(Layer->calls, QStringList({u"open /dev/input/event5"_s}));
    EXPECT_TRUE(Scanner->CurrentHidDevice().isEmpty());
    Layer->listed[1].accessible = true;
    Layer->busy << kScannerNode;
    Scanner->FillHidDevicesList();
    Layer->calls.clear();
    Scanner->SelectScanner(true, 0x05E0, 0x1200);
    EXPECT_EQ(Layer->calls,
        QStringList({u"open /dev/input/event5"_s, u"grab /dev/input/event5"_s,
            u"close /dev/input/event5"_s}));
    EXPECT_TRUE(Scanner->CurrentHidDevice().isEmpty());
    // The program's end gives the scanner back.
    Layer->busy.clear();
    Scanner->SelectScanner(true, 0x05E0, 0x1200);
    QStringList last;
    Layer->onCall = [&last](const QString& ACall) { last << ACall; };
    Scanner.reset();
    EXPECT_EQ(last, QStringList({u"release /dev/input/event5"_s, u"close /dev/input/event5"_s}));
}

TEST_F(HIDdevicesTest, UnpluggingDropsTheScannerAndPluggingItInTakesItAgain)
{
    SetScannerSettings(true, 0x05E0, 0x1200);
    MakeScanner(false);
    int refills = 0;
    QObject watcher;
    Scanner->DevicesListChangeNotification().AddEvent(
        TNotifyEvent::FromFunction(&watcher, [&refills](QObject*) { ++refills; }));
    Scanner->RegisterBarScannerFromSettings();
    ASSERT_EQ(Scanner->CurrentHidDevice(), Layer->listed.at(1).sysPath);
    Scan(u"12"_s);

    // Unplugged: the device's reads end, then udev's notice comes.
    ::close(Layer->writeEnds.take(kScannerNode));
    ASSERT_TRUE(test::SpinUntil([this] { return Scanner->CurrentHidDevice().isEmpty(); }));
    EXPECT_FALSE(Layer->IsOpen(kScannerNode));
    Layer->listed.removeAt(1);
    Layer->changed();
    EXPECT_EQ(refills, 1);
    ASSERT_EQ(Scanner->DevicesList().size(), 1);
    EXPECT_TRUE(Scanner->CurrentHidDevice().isEmpty());

    // Plugged in again under another node, with a device without ids that
    // is not listed: taken again without the preferences.
    Layer->listed << TPipeInputDevices::Keyboard(9, 0, 0, u"Virtual keyboard"_s)
                  << TPipeInputDevices::Keyboard(7, 0x05E0, 0x1200, u"Bar Code Scanner"_s);
    Layer->calls.clear();
    Layer->changed();
    EXPECT_EQ(refills, 2);
    ASSERT_EQ(Scanner->DevicesList().size(), 2);
    EXPECT_EQ(Scanner->DevicesList().at(1).DevNode, u"/dev/input/event7"_s);
    EXPECT_EQ(
        Layer->calls, QStringList({u"open /dev/input/event7"_s, u"grab /dev/input/event7"_s}));
    ASSERT_TRUE(Layer->Send(u"/dev/input/event7"_s, TPipeInputDevices::Typed(u"777\n"_s)));
    ASSERT_TRUE(test::SpinUntil([this] { return !Notices.isEmpty(); }));
    // The scan cut off by the unplugging is not part of the next one.
    EXPECT_EQ(Notices, QStringList{u"777"_s});
}

}  // namespace tb
