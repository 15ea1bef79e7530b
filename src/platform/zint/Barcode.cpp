#include "platform/zint/Barcode.h"

#include <zint.h>

#include <algorithm>

#include <memory>

namespace tb {

namespace {

struct TZintSymbolDeleter {
    void operator()(zint_symbol* symbol) const { ZBarcode_Delete(symbol); }
};

int zintSymbology(TBarcodeKind kind)
{
    switch (kind) {
    case TBarcodeKind::Ean13:
        return BARCODE_EANX;
    case TBarcodeKind::Code128:
        return BARCODE_CODE128;
    case TBarcodeKind::QrCode:
        return BARCODE_QRCODE;
    }
    return BARCODE_CODE128;
}

}  // namespace

TBarcodeVector EncodeBarcode(TBarcodeKind kind, const QString& data, bool showText)
{
    if (data.isEmpty())
        throw EBarcodeError(QStringLiteral("No data to encode"));
    // An EAN-13 is 12 or 13 digits; zint would take up to 5 add-on digits
    // after a "+" or fewer digits padded with zeros, which a label must not get.
    if (kind == TBarcodeKind::Ean13
        && (data.size() < 12 || data.size() > 13
            || std::any_of(data.begin(), data.end(), [](QChar c) { return !c.isDigit(); })))
        throw EBarcodeError(QStringLiteral("An EAN-13 code is 12 or 13 digits: \"%1\"").arg(data));
    std::unique_ptr<zint_symbol, TZintSymbolDeleter> symbol(ZBarcode_Create());
    if (!symbol)
        throw EBarcodeError(QStringLiteral("The barcode library is out of memory"));
    symbol->symbology = zintSymbology(kind);
    symbol->input_mode = UNICODE_MODE;
    symbol->show_hrt = showText ? 1 : 0;
    symbol->scale = 0.5f;  // vector units become modules (zint doubles them)
    const QByteArray utf8 = data.toUtf8();
    const int rc = ZBarcode_Encode_and_Buffer_Vector(symbol.get(),
        reinterpret_cast<const unsigned char*>(utf8.constData()), int(utf8.size()), 0);
    if (rc >= ZINT_ERROR || !symbol->vector)
        throw EBarcodeError(QString::fromUtf8(symbol->errtxt));
    TBarcodeVector result;
    const zint_vector& v = *symbol->vector;
    result.size = QSizeF(v.width, v.height);
    for (const zint_vector_rect* r = v.rectangles; r; r = r->next)
        if (r->colour == -1 || r->colour == 7)  // the foreground, or black
            result.bars.append(QRectF(r->x, r->y, r->width, r->height));
    for (const zint_vector_string* s = v.strings; s; s = s->next)
        result.texts.append({QPointF(s->x, s->y), s->fsize,
            QString::fromUtf8(reinterpret_cast<const char*>(s->text), s->length)});
    return result;
}

}  // namespace tb
