/*
 * Loads three receipt settings into a check box and two combo boxes, and writes them back when
 * told to. The printer list starts empty: RefreshPrinters has to fill it before LoadSettings can
 * select the stored printer in it. Settings() picks the settings object anew on each load and
 * save. The check box also governs whether the printer list can be used, through UpdateEnabled.
 */
#include "connsetup/ui/FrameReceiptOptions.h"

#include "connsetup/ui/SettingsFrameItems.h"
#include "foundation/ServiceInterfaces.h"
#include "settings/CustomManagerSettings.h"
#include "settings/ManagerSettings.h"

#include <QtPrintSupport/QPrinterInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGroupBox>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

const QString kPrintReceiptKey = QStringLiteral("Print_Receipt");
const QString kReceiptPrinterKey = QStringLiteral("Receipt_Printer");
const QString kReceiptFormatKey = QStringLiteral("Receipt_Format");

}  // namespace

TFrameReceiptOptions::TFrameReceiptOptions(QWidget* AParent) : TCustomBaseFrame(AParent)
{
    setObjectName(QStringLiteral("FrameReceiptOptions"));
    // Only RefreshPrinters calls this, so a replacement set after construction takes effect at the
    // next refresh.
    InstalledPrinters = [] { return QPrinterInfo::availablePrinterNames(); };
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    auto* group = new QGroupBox(QStringLiteral("Receipt Options"), this);
    group->setObjectName(QStringLiteral("lcgReceiptOptions"));
    auto* column = new QVBoxLayout(group);
    FPrintReceiptCB = new QCheckBox(QStringLiteral("Print receipt"), group);
    FPrintReceiptCB->setObjectName(QStringLiteral("PrintReceiptCB"));
    column->addWidget(FPrintReceiptCB);
    FReceiptPrinterCB = new QComboBox(group);
    FReceiptPrinterCB->setObjectName(QStringLiteral("ReceiptPrinterCB"));
    AddFrameRow(column, QStringLiteral("liReceiptPrinter"), QStringLiteral("Receipt printer"),
        FReceiptPrinterCB, 110);
    FReceiptFormatCB = new QComboBox(group);
    FReceiptFormatCB->setObjectName(QStringLiteral("ReceiptFormatCB"));
    // The settings keep the index and not the text: 0 is 58 mm and 1 is 80 mm. Reordering the
    // entries would change the meaning of values already stored.
    FReceiptFormatCB->addItems({QStringLiteral("58 mm"), QStringLiteral("80 mm")});
    FReceiptFormatCB->setCurrentIndex(0);
    FReceiptFormatCB->setMaximumWidth(120);
    AddFrameRow(column, QStringLiteral("liReceiptFormat"), QStringLiteral("Receipt format"),
        FReceiptFormatCB, 110);
    layout->addWidget(group);
    layout->addStretch(1);
    connect(FPrintReceiptCB, &QCheckBox::toggled, this, [this] { UpdateEnabled(); });
    UpdateEnabled();
}

TFrameReceiptOptions* TFrameReceiptOptions::CreateFrame(
    QWidget* AParent, TCustomManagerSettings* ASettings)
{
    TFrameReceiptOptions* frame = nullptr;
    try {
        frame = CreateBaseFrame<TFrameReceiptOptions>(AParent);
        // The pointer is set after the constructor has run, so the constructor itself must not
        // read settings.
        frame->FSettings = ASettings;
    } catch (const std::exception& E) {
        if (const auto services = CommonUtilsMethods())
            services->ExceptionLog(E, QStringLiteral("TFrameReceiptOptions.CreateFrame"));
    }
    return frame;
}

TCustomManagerSettings& TFrameReceiptOptions::Settings() const
{
    return FSettings ? *FSettings : ManagerSettings();
}

void TFrameReceiptOptions::RefreshPrinters(bool ARestoreSettings)
{
    {
        // Listeners of the combo box hear nothing while the list is emptied and rebuilt.
        const QSignalBlocker block(FReceiptPrinterCB);
        FReceiptPrinterCB->clear();
        if (InstalledPrinters)
            FReceiptPrinterCB->addItems(InstalledPrinters());
        // QComboBox makes the first entry current when an empty list is filled. Without this
        // reset, a printer nobody chose would look selected and be saved.
        FReceiptPrinterCB->setCurrentIndex(-1);
    }
    if (ARestoreSettings)
        LoadSettings();
    UpdateEnabled();
}

void TFrameReceiptOptions::LoadSettings()
{
    TCustomManagerSettings& settings = Settings();
    FPrintReceiptCB->setChecked(settings.GetBooleanSettings(kPrintReceiptKey));
    // An absent key or an index outside the list, such as 2, leaves the present format selected.
    if (settings.ValuePresent(kReceiptFormatKey)) {
        const int format = settings.GetIntegerSettings(kReceiptFormatKey);
        if (format >= 0 && format < FReceiptFormatCB->count())
            FReceiptFormatCB->setCurrentIndex(format);
    }
    const QString printer = settings.GetSettings(kReceiptPrinterKey);
    if (!printer.trimmed().isEmpty()) {
        // Print queues are named without regard to letter case.
        const int index = FReceiptPrinterCB->findText(printer, Qt::MatchFixedString);
        if (index >= 0)
            FReceiptPrinterCB->setCurrentIndex(index);
    }
    // setChecked emits toggled only when the state changes, so the printer list is brought in line
    // explicitly.
    UpdateEnabled();
}

void TFrameReceiptOptions::SaveSettings()
{
    TCustomManagerSettings& settings = Settings();
    settings.SetBooleanSettings(kPrintReceiptKey, FPrintReceiptCB->isChecked());
    // With no printer selected the text is empty, which LoadSettings reads back as no choice.
    settings.SetSettings(kReceiptPrinterKey, FReceiptPrinterCB->currentText());
    settings.SetIntegerSettings(kReceiptFormatKey, FReceiptFormatCB->currentIndex());
}

void TFrameReceiptOptions::UpdateEnabled()
{
    FReceiptPrinterCB->setEnabled(FPrintReceiptCB->isChecked());
}

}  // namespace tb
