// The "Barcode Settings" page offscreen over an input-device layer of pipes
// (no virtual keyboard can be made where these run): the listed devices and
// the proposal of the first one, choosing a scanner with several interfaces
// by keys, "no access" with its hint, the list following the devices, and,
// through the Preferences dialog, OK taking the chosen scanner from the
// desktop and giving it back, a scan reaching the active window as one
// barcode event, and the main window's connected notice taking the profile's
// scanner.
#include "ConnSetupFrameTestSupport.h"
#include "PreferencesTestSupport.h"

#include "app/MainWindowConnected.h"
#include "app/PreferencesPages.h"
#include "connsetup/HIDdevices.h"
#include "connsetup/ui/BarcodeScannerSetup.h"
#include "connsetup/ui/FrameHIDDevices.h"
#include "ui/BarcodeScanner.h"

#include "support/PipeInputDevices.h"
#include "support/WaitUntil.h"

#include <QtGui/QStandardItemModel>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>

namespace tb::connsetuptest {

namespace {

using namespace Qt::StringLiterals;
using test::TPipeInputDevices;

// The usual till: a keyboard, a scanner with two interfaces, a scanner the
// program may not read.
QList<TInputKeyboard> HIDPageDevices()
{
    return {TPipeInputDevices::Keyboard(1, 0x046D, 0xC31C, u"USB Keyboard"_s),
        TPipeInputDevices::Keyboard(5, 0x05E0, 0x1200, u"Bar Code Scanner"_s),
        TPipeInputDevices::Keyboard(6, 0x05E0, 0x1200, u"Bar Code Scanner"_s),
        TPipeInputDevices::Keyboard(8, 0x0C2E, 0x0B61, u"Honeywell Scanner"_s, false)};
}

QString HIDPageCell(TFrameHIDDevices* APage, int ARow, int AColumn)
{
    auto* model = qobject_cast<QStandardItemModel*>(APage->DeviceExtLCB()->model());
    return model ? model->item(ARow, AColumn)->text() : QString();
}

QList<bool> HIDPageActiveRows(TFrameHIDDevices* APage)
{
    QList<bool> rows;
    for (int row = 0; row < APage->DeviceRowCount(); ++row)
        rows << APage->RowActive(row);
    return rows;
}

class FrameHIDDevicesTest : public ConnSetupFrameTest {
protected:
    void SetUp() override
    {
        ConnSetupFrameTest::SetUp();
        auto layer = std::make_unique<TPipeInputDevices>();
        Layer = layer.get();
        Layer->listed = HIDPageDevices();
        Devices = std::make_unique<THIDdevices>(std::move(layer));
    }
    void TearDown() override
    {
        ConnSetupFrameTest::TearDown();
        Devices.reset();
    }
    TFrameHIDDevices* MakePage()
    {
        auto* page = TFrameHIDDevices::CreateFrame(Panel(), Devices.get());
        EXPECT_NE(page, nullptr);
        Show();
        return page;
    }
    static void SetScannerSettings(bool AUse, int AVendor, int AProduct)
    {
        ManagerSettings().SetBooleanSettings(u"Use_HID_Device"_s, AUse);
        ManagerSettings().SetIntegerSettings(u"HID_VendorID"_s, AVendor);
        ManagerSettings().SetIntegerSettings(u"HID_ProductID"_s, AProduct);
    }

    TPipeInputDevices* Layer = nullptr;
    std::unique_ptr<THIDdevices> Devices;
};

}  // namespace

TEST_F(FrameHIDDevicesTest, ThePageShowsTheSavedChoiceOrProposesTheFirstDevice)
{
    struct Case {
        const char* Name;
        bool Use;
        int Vendor;
        int Product;
        QList<bool> Active;
        int Shown;
        int ShownVendor;
    };
    const QList<Case> cases = {
        {"scanner mode, nothing chosen yet", true, 0, 0, {true, false, false, false}, 0, 0x046D},
        {"scanner mode, the scanner saved", true, 0x05E0, 0x1200, {false, true, true, false}, 1,
            0x05E0},
        {"keyboard mode, nothing chosen", false, 0, 0, {false, false, false, false}, -1, 0},
        {"saved ids of a scanner that is not plugged in", true, 0x1111, 0x2222,
            {false, false, false, false}, -1, 0x1111},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        SetScannerSettings(c.Use, c.Vendor, c.Product);
        TFrameHIDDevices* page = MakePage();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ScannerItem()->isChecked(), c.Use);
        EXPECT_EQ(page->KeyboardItem()->isChecked(), !c.Use);
        EXPECT_EQ(page->DeviceExtLCB()->isEnabled(), c.Use);
        EXPECT_EQ(HIDPageActiveRows(page), c.Active);
        EXPECT_EQ(page->DeviceExtLCB()->currentIndex(), c.Shown);
        EXPECT_EQ(page->CurrVID(), c.ShownVendor);
        delete page;
    }
    // The columns of the drop-down grid.
    TFrameHIDDevices* page = MakePage();
    auto* model = page->DeviceExtLCB()->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), u"Vendor ID"_s);
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), u"Product ID"_s);
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), u"Device"_s);
    EXPECT_EQ(HIDPageCell(page, 1, 0), u"05E0"_s);
    EXPECT_EQ(HIDPageCell(page, 1, 1), u"1200"_s);
    EXPECT_EQ(HIDPageCell(page, 1, 2), u"Bar Code Scanner"_s);
    EXPECT_EQ(HIDPageCell(page, 3, 2), u"Honeywell Scanner (no access)"_s);
    EXPECT_EQ(page->AutoAddProductCB()->text(), u"Automatically add product to order"_s);
}

TEST_F(FrameHIDDevicesTest, ChoosingByKeysMarksEveryInterfaceAndSaveStoresTheChoice)
{
    SetScannerSettings(false, 0, 0);
    TFrameHIDDevices* page = MakePage();
    ASSERT_NE(page, nullptr);
    ClickBox(page->ScannerItem());
    ASSERT_TRUE(page->DeviceExtLCB()->isEnabled());
    EXPECT_EQ(page->DeviceExtLCB()->currentIndex(), -1);
    // The keyboard, then the scanner's first interface.
    page->DeviceExtLCB()->setFocus();
    QTest::keyClick(page->DeviceExtLCB(), Qt::Key_Down);
    QTest::keyClick(page->DeviceExtLCB(), Qt::Key_Down);
    EXPECT_EQ(page->DeviceExtLCB()->currentIndex(), 1);
    EXPECT_EQ(HIDPageActiveRows(page), QList<bool>({false, true, true, false}));
    EXPECT_FALSE(page->NoAccessHint()->isVisible());
    page->SaveHIDDeviceSettings();
    EXPECT_TRUE(ManagerSettings().GetBooleanSettings(u"Use_HID_Device"_s));
    EXPECT_EQ(ManagerSettings().GetIntegerSettings(u"HID_VendorID"_s), 0x05E0);
    EXPECT_EQ(ManagerSettings().GetIntegerSettings(u"HID_ProductID"_s), 0x1200);

    // A device the program may not read says so, with the rule to install.
    QTest::keyClick(page->DeviceExtLCB(), Qt::Key_Down);
    QTest::keyClick(page->DeviceExtLCB(), Qt::Key_Down);
    EXPECT_EQ(page->DeviceExtLCB()->currentIndex(), 3);
    EXPECT_TRUE(page->NoAccessHint()->isVisible());
    EXPECT_TRUE(page->NoAccessHint()->text().contains(u"70-tillbay-barcode-scanner.rules"_s));

    // "Handle as keyboard" keeps the ids and stores the mode.
    ClickBox(page->KeyboardItem());
    EXPECT_FALSE(page->DeviceExtLCB()->isEnabled());
    EXPECT_FALSE(page->NoAccessHint()->isVisible());
    page->SaveHIDDeviceSettings();
    EXPECT_FALSE(ManagerSettings().GetBooleanSettings(u"Use_HID_Device"_s));
    EXPECT_EQ(ManagerSettings().GetIntegerSettings(u"HID_VendorID"_s), 0x0C2E);

    // The list follows the devices; the choice stays.
    Layer->listed.removeAt(0);
    Layer->changed();
    EXPECT_EQ(page->DeviceRowCount(), 3);
    EXPECT_EQ(HIDPageActiveRows(page), QList<bool>({false, false, true}));
}

namespace {

// A window that handles the scanner's event, as the point of sale will.
class THIDTestWindow : public QDialog {
public:
    QStringList Barcodes;
    QStringList Read;

protected:
    bool event(QEvent* AEvent) override
    {
        if (AEvent->type() == TBarcodeScannedEvent::EventType()) {
            Barcodes << static_cast<TBarcodeScannedEvent*>(AEvent)->Barcode();
            if (IBarcodeScanner* scanner = BarcodeScanner())
                Read << scanner->CurrentBarcode();
            return true;
        }
        return QDialog::event(AEvent);
    }
};

class HIDPreferencesTest : public preferencestest::PreferencesTest {
protected:
    void SetUp() override
    {
        PreferencesTest::SetUp();
        RegisterBarcodeScanner();
        Profile = test::AddDirectShopProfile(u"Till"_s, u"tb_no_such_shop"_s);
        ManagerSettings().SetCurrentConfigName(u"Till"_s);
        ManagerSettings().SaveToRegistry();
        auto layer = std::make_unique<TPipeInputDevices>();
        Layer = layer.get();
        Layer->listed = HIDPageDevices();
        Old = ReplaceHIDdevices(std::make_unique<THIDdevices>(std::move(layer)));
    }
    void TearDown() override
    {
        ReplaceHIDdevices(std::move(Old));
        RegisterPreferencesPageClass(TPrefTabType::pttHidDevices, {});
        SetBarcodeScanner(nullptr);
        SetDefaultBarcodeNotice({});
        PreferencesTest::TearDown();
    }
    // The scanner page alone, changed by AEdit, closed with OK.
    void RunScannerPage(std::function<void(TFrameHIDDevices*)> AEdit)
    {
        preferencestest::WhenModalIs(
            preferencestest::IsPreferencesDialog, [AEdit](QWidget* AModal) {
                TfmPreferencesBase* dialog = preferencestest::AsPreferences(AModal);
                if (!dialog)
                    return;
                dialog->SelectTab(TPrefTabType::pttHidDevices);
                auto* page = dialog->findChild<TFrameHIDDevices*>();
                if (!page) {
                    ADD_FAILURE() << "no scanner page";
                    dialog->reject();
                    return;
                }
                AEdit(page);
                QTest::mouseClick(dialog->bbOk(), Qt::LeftButton);
            });
        EXPECT_EQ(ShowPreferences({TPrefTabType::pttHidDevices}), 1);
    }

    TConfigItem* Profile = nullptr;
    TPipeInputDevices* Layer = nullptr;
    std::unique_ptr<THIDdevices> Old;
};

}  // namespace

TEST_F(HIDPreferencesTest, OkTakesTheScannerAndItsScansGoToTheActiveWindow)
{
    // The keyboard mode saved: the scanner chosen by keys.
    RunScannerPage([](TFrameHIDDevices* APage) {
        ClickBox(APage->ScannerItem());
        APage->DeviceExtLCB()->setFocus();
        QTest::keyClick(APage->DeviceExtLCB(), Qt::Key_Down);
        QTest::keyClick(APage->DeviceExtLCB(), Qt::Key_Down);
    });
    EXPECT_EQ(
        Layer->calls, QStringList({u"open /dev/input/event5"_s, u"grab /dev/input/event5"_s}));
    EXPECT_EQ(HIDdevices().CurrentHidDevice(), Layer->listed.at(1).sysPath);
    EXPECT_EQ(ManagerSettings().CurrentConfigItem()->GetIntegerSettings(u"HID_VendorID"_s), 0x05E0);

    // A scan reaches the active (modal) window as one barcode; the window
    // reads the same barcode from the scanner.
    THIDTestWindow window;
    window.setWindowModality(Qt::ApplicationModal);
    window.show();
    ASSERT_TRUE(
        test::SpinUntil([&window] { return QApplication::activeModalWidget() == &window; }));
    ASSERT_TRUE(
        Layer->Send(u"/dev/input/event5"_s, TPipeInputDevices::Typed(u"4006381333931\n"_s)));
    ASSERT_TRUE(test::SpinUntil([&window] { return !window.Barcodes.isEmpty(); }));
    // Posted at once: a second notice would be delivered by now.
    QApplication::processEvents();
    EXPECT_EQ(window.Barcodes, QStringList{u"4006381333931"_s});
    EXPECT_EQ(window.Read, QStringList{u"4006381333931"_s});
    // While the window suspends the scanner, a scan gives nothing.
    BarcodeScanner()->DeactivateScanner();
    ASSERT_TRUE(Layer->Send(u"/dev/input/event5"_s, TPipeInputDevices::Typed(u"111\n"_s)));
    ASSERT_TRUE(test::SpinUntil([this] { return Layer->Unread(u"/dev/input/event5"_s) == 0; }));
    QApplication::processEvents();
    BarcodeScanner()->ActivateScanner();
    EXPECT_EQ(window.Barcodes.size(), 1);
    window.close();

    // "Handle as keyboard" gives it back.
    Layer->calls.clear();
    RunScannerPage([](TFrameHIDDevices* APage) { ClickBox(APage->KeyboardItem()); });
    EXPECT_EQ(
        Layer->calls, QStringList({u"release /dev/input/event5"_s, u"close /dev/input/event5"_s}));
    EXPECT_TRUE(HIDdevices().CurrentHidDevice().isEmpty());
}

TEST_F(HIDPreferencesTest, EachConnectionTakesTheScannerOfTheCurrentProfile)
{
    Profile->SetBooleanSettings(u"Use_HID_Device"_s, true);
    Profile->SetIntegerSettings(u"HID_VendorID"_s, 0x05E0);
    Profile->SetIntegerSettings(u"HID_ProductID"_s, 0x1200);
    TConfigItem* office = ManagerSettings().AddConfigItem(u"Office"_s);
    office->SetBooleanSettings(u"Use_HID_Device"_s, false);
    RunMainWindowConnectedObservers();
    EXPECT_EQ(
        Layer->calls, QStringList({u"open /dev/input/event5"_s, u"grab /dev/input/event5"_s}));
    Layer->calls.clear();
    ManagerSettings().SetCurrentConfigName(u"Office"_s);
    RunMainWindowConnectedObservers();
    EXPECT_EQ(
        Layer->calls, QStringList({u"release /dev/input/event5"_s, u"close /dev/input/event5"_s}));
}

}  // namespace tb::connsetuptest
