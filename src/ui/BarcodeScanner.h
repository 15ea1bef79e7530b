#pragma once
// The barcode scanner as the windows see it: the event a window receives
// when a scan is complete (posted to the active window unless that is the
// main window; a window that does not handle it ignores the scan), and the
// scanner's interface, which the connection-setup library registers at
// start. A window that handles the event reads the barcode from the scanner
// (or from the event) and may suspend the scanner while it works on it.
// Registrations are not owned; registering null goes back to none.
// Main thread.

#include <QtCore/QEvent>
#include <QtCore/QString>

namespace tb {

class IBarcodeScanner {
public:
    virtual ~IBarcodeScanner() = default;
    // A counter: while above 0 scans are read and dropped. Activate never
    // takes it below 0.
    virtual void DeactivateScanner() = 0;
    virtual void ActivateScanner() = 0;
    // The last completed scan.
    virtual QString CurrentBarcode() const = 0;
};

IBarcodeScanner* BarcodeScanner();
void SetBarcodeScanner(IBarcodeScanner* AScanner);

class TBarcodeScannedEvent : public QEvent {
public:
    explicit TBarcodeScannedEvent(QString ABarcode)
        : QEvent(EventType()), FBarcode(std::move(ABarcode))
    {
    }
    // Registered with Qt on first use.
    static QEvent::Type EventType();
    const QString& Barcode() const { return FBarcode; }

private:
    QString FBarcode;
};

}  // namespace tb
