/*
 * Lets the user pick between two ways of handling a barcode scanner and choose the device, and
 * keeps that choice in step with a device list that can change at runtime. CreateFrame subscribes
 * to the device source and fills the page; each later change rebuilds the rows from there. The
 * current vendor and product ids outlive a rebuild and are used to mark the matching rows active.
 * Saving reads the marked rows, not the ids, and happens only when SaveHIDDeviceSettings is
 * called.
 */
#include "connsetup/ui/FrameHIDDevices.h"

#include "app/KqHintPanel.h"
#include "connsetup/HIDdevices.h"
#include "connsetup/ui/SettingsFrameItems.h"
#include "foundation/LogFacade.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

#include <QtGui/QStandardItemModel>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kUseHidDeviceKey = QStringLiteral("Use_HID_Device");
const QString kHidVendorIdKey = QStringLiteral("HID_VendorID");
const QString kHidProductIdKey = QStringLiteral("HID_ProductID");

// "05E0", as the device's own tools show the ids.
QString hidIdText(int AId)
{
    return QStringLiteral("%1").arg(AId, 4, 16, QLatin1Char('0')).toUpper();
}

}  // namespace

TFrameHIDDevices::TFrameHIDDevices(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameHIDDevices"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);

    FBarcodeScannerInputRG = new QGroupBox(QStringLiteral("Barcode scanner input"), this);
    FBarcodeScannerInputRG->setObjectName(QStringLiteral("BarcodeScannerInputRG"));
    auto* column = new QVBoxLayout(FBarcodeScannerInputRG);
    FScannerItem = new QRadioButton(QStringLiteral("Handle as barcode scanner"), this);
    FScannerItem->setObjectName(QStringLiteral("BarcodeScannerInputRG_0"));
    FKeyboardItem = new QRadioButton(QStringLiteral("Handle as keyboard"), this);
    FKeyboardItem->setObjectName(QStringLiteral("BarcodeScannerInputRG_1"));
    // Adding both radio buttons to this column gives them the group box as common parent, which
    // makes them exclude each other.
    column->addWidget(FScannerItem);

    FDevicesMD = new QStandardItemModel(0, 3, this);
    FDevicesMD->setObjectName(QStringLiteral("DevicesMD"));
    FDevicesMD->setHorizontalHeaderLabels(
        {QStringLiteral("Vendor ID"), QStringLiteral("Product ID"), QStringLiteral("Device")});
    FDeviceExtLCB = new QComboBox(FBarcodeScannerInputRG);
    FDeviceExtLCB->setObjectName(QStringLiteral("DeviceExtLCB"));
    auto* grid = new QTreeView(FDeviceExtLCB);
    grid->setObjectName(QStringLiteral("DeviceExtLCBGrid"));
    grid->setRootIsDecorated(false);
    grid->setAllColumnsShowFocus(true);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    FDeviceExtLCB->setModel(FDevicesMD);
    FDeviceExtLCB->setView(grid);
    // The closed box shows the device name from column 2, while the drop-down grid shows all three
    // columns. The data roles sit on column 0, so lookups go through item(row, 0).
    FDeviceExtLCB->setModelColumn(2);
    FDeviceExtLCB->setMinimumWidth(320);
    grid->header()->setStretchLastSection(true);
    grid->setMinimumWidth(420);
    auto* device = new QWidget(FBarcodeScannerInputRG);
    auto* deviceColumn = new QVBoxLayout(device);
    deviceColumn->setContentsMargins(24, 0, 0, 0);
    AddFrameRow(deviceColumn, QStringLiteral("liActiveDevice"), QStringLiteral("Active device"),
        FDeviceExtLCB, 90);
    FNoAccessHint = new QLabel(device);
    FNoAccessHint->setObjectName(QStringLiteral("lNoAccessHint"));
    FNoAccessHint->setWordWrap(true);
    FNoAccessHint->setText(QStringLiteral(
        "No access: the program may not read this device. Copy the rule "
        "packaging/udev/70-tillbay-barcode-scanner.rules to /etc/udev/rules.d/, put the "
        "scanner's vendor and product ids into it, and plug the scanner in again "
        "(or add your user to the group \"input\")."));
    FNoAccessHint->setVisible(false);
    deviceColumn->addWidget(FNoAccessHint);
    FAutoAddProductCB = new QCheckBox(QStringLiteral("Automatically add product to order"), device);
    FAutoAddProductCB->setObjectName(QStringLiteral("AutoAddProductCB"));
    deviceColumn->addWidget(FAutoAddProductCB);
    column->addWidget(device);
    column->addWidget(FKeyboardItem);
    layout->addWidget(FBarcodeScannerInputRG);

    FHint = new TKqHintPanel(this);
    FHint->setObjectName(QStringLiteral("hpBarcodeScannerInput"));
    FHint->SetLabelText(QStringLiteral(
        "<b>Handle as barcode scanner</b>: the scanner chosen as the active device is read "
        "apart from the keyboard. What it scans never reaches the field that has the focus; "
        "each barcode goes to the active window (the point of sale adds the product to the "
        "order).<br><b>Handle as keyboard</b>: the scanner types its barcodes into the focused "
        "field, as a keyboard does."));
    FHint->setMinimumHeight(96);
    layout->addWidget(FHint);
    layout->addStretch(1);

    // Listening to one button is enough, since switching to the other one toggles this one as
    // well.
    connect(FScannerItem, &QRadioButton::toggled, this, [this] { UpdateEnabled(); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so
    // rebuilding the list does not run DeviceChosen. Exceptions are caught here because they must
    // not pass through Qt's event handling.
    connect(FDeviceExtLCB, &QComboBox::activated, this, [this](int ARow) {
        try {
            DeviceChosen(ARow);
        } catch (const std::exception& E) {
            LogException(
                E, QStringLiteral("TFrameHIDDevices.DeviceExtLCBPropertiesEditValueChanged"));
        }
    });
    FKeyboardItem->setChecked(true);
    // Needed in addition to the line above: the scanner button was never checked, so it sends no
    // toggled signal and the device box would stay enabled.
    UpdateEnabled();
}

// Unsubscribes with the same object and method pair that CreateFrame registered. FDevices is null
// when the frame was built without CreateFrame or the device source is already gone, and then
// there is nothing to remove. An exception leaving a destructor would end the program, hence the
// catch.
TFrameHIDDevices::~TFrameHIDDevices()
{
    try {
        if (FDevices)
            FDevices->DevicesListChangeNotification().RemoveEvent(
                TNotifyEvent(this, &TFrameHIDDevices::DevicesListChanged));
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFrameHIDDevices.Destroy"));
    }
}

TFrameHIDDevices* TFrameHIDDevices::CreateFrame(
    QWidget* AParent, THIDdevices* ADevices, TCustomManagerSettings* ASettings)
{
    TFrameHIDDevices* frame = nullptr;
    try {
        // The frame is assigned before the steps that follow, so an error in one of them is logged
        // and the frame is still returned, filled as far as it got.
        frame = CreateBaseFrame<TFrameHIDDevices>(AParent);
        frame->FSettings = ASettings;
        frame->FDevices = ADevices ? ADevices : &HIDdevices();
        frame->Fcurr_VID = 0;
        frame->Fcurr_PID = 0;
        frame->FDevices->DevicesListChangeNotification().AddEvent(
            TNotifyEvent(frame, &TFrameHIDDevices::DevicesListChanged));
        frame->RefreshDevicesList(true);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFrameHIDDevices.CreateFrame"));
    }
    return frame;
}

// The settings pointer is not owned or tracked, so the object passed to CreateFrame has to outlive
// the frame.
TCustomManagerSettings& TFrameHIDDevices::Settings() const
{
    return FSettings ? *FSettings : ManagerSettings();
}

void TFrameHIDDevices::RestoreHIDDeviceSettings()
{
    TCustomManagerSettings& settings = Settings();
    if (settings.GetBooleanSettings(kUseHidDeviceKey))
        FScannerItem->setChecked(true);
    else
        FKeyboardItem->setChecked(true);
    Fcurr_VID = settings.GetIntegerSettings(kHidVendorIdKey);
    Fcurr_PID = settings.GetIntegerSettings(kHidProductIdKey);
}

// Rebuilds the rows in a fixed order: settings, rows, proposal, shown row, hint. The ids stay
// untouched when the saved device is not plugged in, so its row is marked active again once it
// returns.
void TFrameHIDDevices::RefreshDevicesList(bool ARestoreSettings)
{
    if (ARestoreSettings)
        RestoreHIDDeviceSettings();
    UpdateEnabled();
    // Keeps listeners of the box from seeing the index jump while rows are removed and added.
    const QSignalBlocker block(FDeviceExtLCB);
    FDevicesMD->removeRows(0, FDevicesMD->rowCount());
    if (FDevices) {
        for (const THIDdeviceItem& device : FDevices->DevicesList()) {
            auto* vendor = new QStandardItem(hidIdText(device.VendorID));
            vendor->setData(device.hDevice, kDeviceRole);
            vendor->setData(device.VendorID, kVendorRole);
            vendor->setData(device.ProductID, kProductRole);
            vendor->setData(
                device.VendorID == Fcurr_VID && device.ProductID == Fcurr_PID, kActiveRole);
            vendor->setData(device.Accessible, kAccessRole);
            auto* product = new QStandardItem(hidIdText(device.ProductID));
            // A device that reports no product name is listed under its device node.
            const QString name = device.ProductName.isEmpty() ? device.DevNode : device.ProductName;
            auto* caption =
                new QStandardItem(device.Accessible ? name : name + QStringLiteral(" (no access)"));
            for (QStandardItem* cell : {vendor, product, caption})
                cell->setEditable(false);
            // The model takes ownership of the three items.
            FDevicesMD->appendRow({vendor, product, caption});
        }
    }
    // Proposes a device only if no ids are set at all. Saved ids of an absent scanner are not
    // replaced by whatever happens to be first in the list. The proposal lives in the page until
    // it is saved.
    if (Fcurr_VID == 0 && Fcurr_PID == 0 && FScannerItem->isChecked()
        && FDevicesMD->rowCount() > 0) {
        QStandardItem* first = FDevicesMD->item(0, 0);
        first->setData(true, kActiveRole);
        Fcurr_VID = first->data(kVendorRole).toInt();
        Fcurr_PID = first->data(kProductRole).toInt();
    }
    int shown = -1;
    for (int row = 0; row < FDevicesMD->rowCount(); ++row) {
        if (RowActive(row)) {
            shown = row;
            break;
        }
    }
    // Needed even for -1: a combo box selects its first row by itself when an empty list is
    // filled, which would show a device that is not active.
    FDeviceExtLCB->setCurrentIndex(shown);
    UpdateAccessHint();
}

// Takes the ids from the chosen row and then marks rows by ids rather than by row number. Row -1
// clears the ids and the marks.
void TFrameHIDDevices::DeviceChosen(int ARow)
{
    const QStandardItem* chosen = ARow >= 0 ? FDevicesMD->item(ARow, 0) : nullptr;
    if (!chosen) {
        Fcurr_VID = 0;
        Fcurr_PID = 0;
    } else {
        Fcurr_VID = chosen->data(kVendorRole).toInt();
        Fcurr_PID = chosen->data(kProductRole).toInt();
    }
    // A scanner with several interfaces is listed once per interface: all
    // of them are the chosen one.
    for (int row = 0; row < FDevicesMD->rowCount(); ++row) {
        QStandardItem* item = FDevicesMD->item(row, 0);
        // The test of chosen matters when nothing is chosen: the ids are 0 then, and a device that
        // reports 0 for both would otherwise be marked.
        item->setData(item->data(kVendorRole).toInt() == Fcurr_VID
                && item->data(kProductRole).toInt() == Fcurr_PID && chosen,
            kActiveRole);
    }
    UpdateAccessHint();
}

// Stores the ids of the first active row; rows of one scanner share the same ids, so the first
// will do. With no active row both ids are stored as 0, which a later refresh in scanner mode
// takes as no choice made.
void TFrameHIDDevices::SaveHIDDeviceSettings()
{
    TCustomManagerSettings& settings = Settings();
    settings.SetBooleanSettings(kUseHidDeviceKey, FScannerItem->isChecked());
    int vendor = 0;
    int product = 0;
    for (int row = 0; row < FDevicesMD->rowCount(); ++row) {
        if (RowActive(row)) {
            vendor = FDevicesMD->item(row, 0)->data(kVendorRole).toInt();
            product = FDevicesMD->item(row, 0)->data(kProductRole).toInt();
            break;
        }
    }
    settings.SetIntegerSettings(kHidVendorIdKey, vendor);
    settings.SetIntegerSettings(kHidProductIdKey, product);
}

int TFrameHIDDevices::DeviceRowCount() const
{
    return FDevicesMD->rowCount();
}

bool TFrameHIDDevices::RowActive(int ARow) const
{
    const QStandardItem* item = FDevicesMD->item(ARow, 0);
    return item && item->data(kActiveRole).toBool();
}

// Passes false so that a mode or device chosen on the page but not yet saved is not overwritten by
// the stored settings.
void TFrameHIDDevices::DevicesListChanged(QObject*)
{
    try {
        RefreshDevicesList(false);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TFrameHIDDevices.DevicesListChanged"));
    }
}

void TFrameHIDDevices::UpdateEnabled()
{
    FDeviceExtLCB->setEnabled(FScannerItem->isChecked());
    UpdateAccessHint();
}

// Depends on the mode, the shown row and its access flag, so it has to run after each change of
// one of them. With no row shown the hint stays hidden.
void TFrameHIDDevices::UpdateAccessHint()
{
    const QStandardItem* shown = FDeviceExtLCB->currentIndex() >= 0
        ? FDevicesMD->item(FDeviceExtLCB->currentIndex(), 0)
        : nullptr;
    FNoAccessHint->setVisible(
        FScannerItem->isChecked() && shown && !shown->data(kAccessRole).toBool());
}

}  // namespace tb
