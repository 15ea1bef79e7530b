#pragma once
// The "Receipt Options" page of the preferences (TFrameReceiptOptions): does
// the point of sale print a receipt, on which of the installed printers, in
// which paper width. It is not bound to the settings object: it loads and
// saves its three global keys ("Print_Receipt", "Receipt_Printer",
// "Receipt_Format") itself, and the dialog saves it on OK. A printer that is
// no longer installed is not chosen. GUI thread.

#include "app/CustomBaseFrame.h"

#include <functional>

class QCheckBox;
class QComboBox;

namespace tb {

class TCustomManagerSettings;

class TFrameReceiptOptions : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameReceiptOptions(QWidget* AParent = nullptr);

    // Made through the frame base in AParent over ASettings (the run's
    // settings when null); null when it could not be made (logged).
    static TFrameReceiptOptions* CreateFrame(
        QWidget* AParent, TCustomManagerSettings* ASettings = nullptr);

    // The installed printers' names; by default the print system's.
    std::function<QStringList()> InstalledPrinters;

    // Fills the printer list, with ARestoreSettings then LoadSettings.
    void RefreshPrinters(bool ARestoreSettings);
    void LoadSettings();
    void SaveSettings();

    QCheckBox* PrintReceiptCB() const { return FPrintReceiptCB; }
    QComboBox* ReceiptPrinterCB() const { return FReceiptPrinterCB; }
    QComboBox* ReceiptFormatCB() const { return FReceiptFormatCB; }

private:
    TCustomManagerSettings& Settings() const;
    void UpdateEnabled();

    TCustomManagerSettings* FSettings = nullptr;
    QCheckBox* FPrintReceiptCB;
    QComboBox* FReceiptPrinterCB;
    QComboBox* FReceiptFormatCB;
};

}  // namespace tb
