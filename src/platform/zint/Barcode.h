#pragma once
// Barcodes drawn by zint: EAN-13, Code 128 and QR encoded into a vector
// form (bars and texts in module units) that the caller scales onto any
// painter.
// Thread: any thread.

#include "foundation/Exception.h"

#include <QtCore/QList>
#include <QtCore/QPointF>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>

namespace tb {

class EBarcodeError : public Exception {
public:
    using Exception::Exception;
};

enum class TBarcodeKind { Ean13, Code128, QrCode };

struct TBarcodeText {
    QPointF baseline;  // the centre of the text's baseline
    double height = 0;  // the font height
    QString text;
};

struct TBarcodeVector {
    QSizeF size;  // the whole symbol, text included
    QList<QRectF> bars;  // dark areas
    QList<TBarcodeText> texts;  // the human-readable line, when asked for
};

// Throws EBarcodeError with zint's message when the data cannot be encoded
// (an EAN-13 of letters, a check digit that does not match).
TBarcodeVector EncodeBarcode(TBarcodeKind kind, const QString& data, bool showText);

}  // namespace tb
