/*
 * Draws finished report pages with QPainter, renders them to images, and reads their texts back
 * for export and search. Lengths arrive in millimetres and are multiplied by one pixels-per-mm
 * factor on the way to the painter. paintPage() and renderPage() both end in PaintReportPage(),
 * which paints the items in list order, so a later one covers an earlier one. Measuring and
 * painting text share the same font and flag functions, which keeps heights and drawn text in
 * step.
 */
#include "sqltools/PreparedReport.h"

#include "platform/zint/Barcode.h"

#include <QtGui/QFont>
#include <QtGui/QFontMetricsF>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>

#include <algorithm>

namespace tb {

namespace {

// Text is measured on a fine raster so that hinting barely moves the result.
constexpr double kPreparedMeasureDpi = 720;

// A one-pixel image that serves only as a resolution: 720 / 0.0254 rounds to 28346 dots per metre,
// which Qt reads back as 720 dpi. It is built on the first call and shared afterwards.
const QImage& preparedMeasureDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(qRound(kPreparedMeasureDpi / 0.0254));
        image.setDotsPerMeterY(qRound(kPreparedMeasureDpi / 0.0254));
        return image;
    }();
    return device;
}

TBarcodeKind preparedBarcodeKind(TReportBarcodeType type)
{
    switch (type) {
    case TReportBarcodeType::Ean13:
        return TBarcodeKind::Ean13;
    case TReportBarcodeType::QrCode:
        return TBarcodeKind::QrCode;
    case TReportBarcodeType::Code128:
        break;
    }
    return TBarcodeKind::Code128;
}

QRectF preparedDeviceRect(const QRectF& mm, double ppm)
{
    return QRectF(mm.x() * ppm, mm.y() * ppm, mm.width() * ppm, mm.height() * ppm);
}

// Fills before it outlines, so the fill cannot hide the inner half of the frame line. A width of 0
// must skip the pen, because Qt draws a zero-width pen as a one-pixel line.
void paintPreparedFrame(QPainter& p, const TPreparedItem& item, const QRectF& r, double ppm)
{
    if (item.fillColor.isValid())
        p.fillRect(r, item.fillColor);
    if (item.frameWidth > 0) {
        p.setPen(QPen(item.frameColor, item.frameWidth * ppm));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

void paintPreparedText(QPainter& p, const TPreparedItem& item, const QRectF& r, double ppm)
{
    paintPreparedFrame(p, item, r, ppm);
    if (item.text.isEmpty())
        return;
    p.setFont(ReportQFont(item.font, ppm, p.device()));
    p.setPen(item.font.color);
    p.drawText(r, ReportTextFlags(item.hAlign, item.vAlign, item.wordWrap), item.text);
}

void paintPreparedPicture(QPainter& p, const TPreparedItem& item, const QRectF& r, double ppm)
{
    if (!item.picture.isNull()) {
        QRectF target = r;
        // Example: a 400 x 200 picture in a 100 x 100 rectangle becomes 100 x 50 and starts 25
        // below the top.
        if (item.keepAspectRatio) {
            QSizeF size = QSizeF(item.picture.size()).scaled(r.size(), Qt::KeepAspectRatio);
            target = QRectF(
                QPointF(r.center().x() - size.width() / 2, r.center().y() - size.height() / 2),
                size);
        }
        p.drawImage(target, item.picture);
    }
    if (item.frameWidth > 0) {
        p.setPen(QPen(item.frameColor, item.frameWidth * ppm));
        p.setBrush(Qt::NoBrush);
        p.drawRect(r);
    }
}

void paintPreparedBarcode(QPainter& p, const TPreparedItem& item, const QRectF& r, double ppm)
{
    TBarcodeVector code;
    try {
        code =
            EncodeBarcode(preparedBarcodeKind(item.barcodeType), item.text, item.showBarcodeText);
    } catch (const Exception&) {
        // A code that cannot be encoded still shows what it should have held.
        TPreparedItem text = item;
        // The copy gets a frame of at least 0.2 mm, so the fallback has an outline even where the
        // item has none.
        text.frameWidth = std::max(item.frameWidth, 0.2);
        text.hAlign = TReportHAlign::Center;
        text.vAlign = TReportVAlign::Center;
        paintPreparedText(p, text, r, ppm);
        return;
    }
    if (code.size.isEmpty())
        return;
    double sx = r.width() / code.size.width();
    double sy = r.height() / code.size.height();
    QPointF origin = r.topLeft();
    // One scale for both directions keeps the modules square, and the spare space is split evenly.
    // Example: a 20 x 20 code in a 300 x 200 rectangle gives scales 15 and 10; 10 is used, and the
    // code starts 50 from the left.
    if (item.barcodeType == TReportBarcodeType::QrCode) {
        sx = sy = std::min(sx, sy);
        origin += QPointF(
            (r.width() - code.size.width() * sx) / 2, (r.height() - code.size.height() * sy) / 2);
    }
    p.setPen(Qt::NoPen);
    p.setBrush(item.font.color.isValid() ? item.font.color : QColor(Qt::black));
    for (const QRectF& bar : code.bars)
        p.drawRect(QRectF(origin.x() + bar.x() * sx, origin.y() + bar.y() * sy, bar.width() * sx,
            bar.height() * sy));
    for (const TBarcodeText& t : code.texts) {
        QFont font(item.font.family);
        // The text's height in device pixels, whatever the device's resolution.
        font.setPixelSize(std::max(1, qRound(t.height * sy)));
        p.setFont(font);
        p.setPen(item.font.color.isValid() ? item.font.color : QColor(Qt::black));
        // baseline.x() is the middle of the text, so half the measured width is taken off to find
        // where drawing starts.
        const QPointF base(origin.x() + t.baseline.x() * sx, origin.y() + t.baseline.y() * sy);
        const double width = QFontMetricsF(font, p.device()).horizontalAdvance(t.text);
        p.drawText(QPointF(base.x() - width / 2, base.y()), t.text);
    }
}

}  // namespace

// Qt turns points into pixels with the device's logical dpi, so the size is scaled by the wanted
// resolution (pixelsPerMm * 25.4) over that dpi. Example: size 10 at 192 wanted dpi on a 96 dpi
// device becomes 20 points. The floor of 0.1 is there because Qt rejects sizes of zero or less.
QFont ReportQFont(const TReportFont& font, double pixelsPerMm, const QPaintDevice* device)
{
    QFont f(font.family);
    const double dpi = device ? device->logicalDpiY() : 96.0;
    f.setPointSizeF(std::max(0.1, font.size * pixelsPerMm * 25.4 / dpi));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    return f;
}

int ReportTextFlags(TReportHAlign hAlign, TReportVAlign vAlign, bool wordWrap)
{
    int flags = 0;
    switch (hAlign) {
    case TReportHAlign::Left:
        flags |= Qt::AlignLeft;
        break;
    case TReportHAlign::Center:
        flags |= Qt::AlignHCenter;
        break;
    case TReportHAlign::Right:
        flags |= Qt::AlignRight;
        break;
    case TReportHAlign::Justify:
        flags |= Qt::AlignJustify;
        break;
    }
    switch (vAlign) {
    case TReportVAlign::Top:
        flags |= Qt::AlignTop;
        break;
    case TReportVAlign::Center:
        flags |= Qt::AlignVCenter;
        break;
    case TReportVAlign::Bottom:
        flags |= Qt::AlignBottom;
        break;
    }
    if (wordWrap)
        flags |= Qt::TextWordWrap;
    return flags;
}

// Lays the text out at 720 dpi and converts the height back to mm. The box is practically endless
// downwards, so only the width limits the layout. An empty text is measured as one blank, which
// gives the height of a line instead of zero.
double ReportTextHeight(const QString& text, const TReportFont& font, double width, bool wordWrap)
{
    const double ppm = kPreparedMeasureDpi / 25.4;
    const QImage& device = preparedMeasureDevice();
    const QFontMetricsF metrics(ReportQFont(font, ppm, &device), &device);
    const int flags = ReportTextFlags(TReportHAlign::Left, TReportVAlign::Top, wordWrap);
    const QRectF bounds = metrics.boundingRect(
        QRectF(0, 0, width * ppm, 1e9), flags, text.isEmpty() ? QStringLiteral(" ") : text);
    return bounds.height() / ppm;
}

void TPreparedReport::paintPage(int index, QPainter& painter, double pixelsPerMm) const
{
    PaintReportPage(pages.at(index), painter, pixelsPerMm);
}

void PaintReportPage(const TPreparedPage& page, QPainter& painter, double pixelsPerMm)
{
    const double ppm = pixelsPerMm;
    // Each item kind sets the pen and brush it needs, because those of the item before are still
    // in the painter; save() and restore() keep all of it from the caller.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    if (!page.background.isNull())
        painter.drawImage(
            preparedDeviceRect(QRectF(QPointF(0, 0), page.size), ppm), page.background);
    for (const TPreparedItem& item : page.items) {
        const QRectF r = preparedDeviceRect(item.rect, ppm);
        switch (item.kind) {
        case TReportObjectKind::Text:
            paintPreparedText(painter, item, r, ppm);
            break;
        case TReportObjectKind::Picture:
            paintPreparedPicture(painter, item, r, ppm);
            break;
        case TReportObjectKind::Line:
            // Runs from the top left to the bottom right corner, so a rectangle of height 0 gives
            // a horizontal line. A frame width of 0 still draws 0.05 mm.
            painter.setPen(QPen(item.frameColor, std::max(item.frameWidth, 0.05) * ppm));
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        case TReportObjectKind::Rectangle:
            painter.setPen(item.frameWidth > 0 ? QPen(item.frameColor, item.frameWidth * ppm)
                                               : QPen(Qt::NoPen));
            painter.setBrush(
                item.fillColor.isValid() ? QBrush(item.fillColor) : QBrush(Qt::NoBrush));
            painter.drawRect(r);
            break;
        case TReportObjectKind::Gradient: {
            QLinearGradient gradient(r.topLeft(), r.bottomLeft());
            gradient.setColorAt(0, item.gradientStart);
            gradient.setColorAt(1, item.gradientEnd);
            painter.fillRect(r, gradient);
            if (item.frameWidth > 0) {
                painter.setPen(QPen(item.frameColor, item.frameWidth * ppm));
                painter.setBrush(Qt::NoBrush);
                painter.drawRect(r);
            }
            break;
        }
        case TReportObjectKind::Barcode:
            paintPreparedBarcode(painter, item, r, ppm);
            break;
        }
    }
    painter.restore();
}

QImage TPreparedReport::renderPage(int index, double dotsPerInch) const
{
    const TPreparedPage& page = pages.at(index);
    const double ppm = dotsPerInch / 25.4;
    // Example: a 210 x 297 mm page at 96 dpi becomes 794 x 1123 pixels. The minimum of 1 avoids a
    // null image, on which no painter can start.
    QImage image(std::max(1, qRound(page.size.width() * ppm)),
        std::max(1, qRound(page.size.height() * ppm)), QImage::Format_RGB32);
    // ReportQFont() divides by the image's own dpi, so the image must carry the resolution it is
    // drawn at, or the text comes out in the wrong size.
    image.setDotsPerMeterX(qRound(dotsPerInch / 0.0254));
    image.setDotsPerMeterY(qRound(dotsPerInch / 0.0254));
    image.fill(Qt::white);
    QPainter painter(&image);
    paintPage(index, painter, ppm);
    painter.end();
    return image;
}

QStringList TPreparedReport::pageTexts(int index) const
{
    QList<const TPreparedItem*> items;
    for (const TPreparedItem& item : pages.at(index).items)
        if (item.kind == TReportObjectKind::Text && !item.text.isEmpty())
            items.append(&item);
    // By band instance, then left to right; the stable sort leaves items with equal row and x in
    // page order.
    std::stable_sort(
        items.begin(), items.end(), [](const TPreparedItem* a, const TPreparedItem* b) {
            if (a->row != b->row)
                return a->row < b->row;
            return a->rect.x() < b->rect.x();
        });
    QStringList result;
    for (const TPreparedItem* item : items)
        result.append(item->text);
    return result;
}

// Looks at the text of items of every kind, barcodes included, unlike pageTexts(). A negative
// fromPage starts at the first page, and the search does not wrap round to earlier pages.
int TPreparedReport::findText(const QString& text, int fromPage) const
{
    if (text.isEmpty())
        return -1;
    for (int i = std::max(0, fromPage); i < pageCount(); ++i)
        for (const TPreparedItem& item : pages.at(i).items)
            if (item.text.contains(text, Qt::CaseInsensitive))
                return i;
    return -1;
}

}  // namespace tb
