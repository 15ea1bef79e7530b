/*
 * Keeps one process-wide scanner pointer, null until one is registered, and registers the scan
 * event's type number with Qt once, on first use.
 */
#include "ui/BarcodeScanner.h"

namespace tb {

namespace {

IBarcodeScanner*& BarcodeScannerSlot()
{
    static IBarcodeScanner* scanner = nullptr;
    return scanner;
}

}  // namespace

IBarcodeScanner* BarcodeScanner()
{
    return BarcodeScannerSlot();
}

void SetBarcodeScanner(IBarcodeScanner* AScanner)
{
    BarcodeScannerSlot() = AScanner;
}

QEvent::Type TBarcodeScannedEvent::EventType()
{
    static const QEvent::Type type = QEvent::Type(QEvent::registerEventType());
    return type;
}

}  // namespace tb
