#pragma once
// A generated report: its pages with every object placed, its expressions
// evaluated, ready to draw (screen, printer, PDF, page images) or to export
// as text (HTML, CSV, spreadsheet, plain text, ODT). Lengths are mm.
// Thread: any thread; the drawing needs a QGuiApplication.

#include "sqltools/ReportTemplate.h"

#include <QtCore/QList>
#include <QtCore/QRectF>
#include <QtCore/QSizeF>
#include <QtCore/QString>

class QFont;
class QPaintDevice;
class QPainter;

namespace tb {

// One placed object: its kind and look from the template, its text (or
// barcode code, or picture) already evaluated.
struct TPreparedItem {
    TReportObjectKind kind = TReportObjectKind::Text;
    QString name;  // the template object's
    QRectF rect;  // mm on the page, margins included
    QString text;
    TReportFont font;
    TReportHAlign hAlign = TReportHAlign::Left;
    TReportVAlign vAlign = TReportVAlign::Top;
    bool wordWrap = true;
    QImage picture;
    bool keepAspectRatio = true;
    double frameWidth = 0;
    QColor frameColor;
    QColor fillColor;
    QColor gradientStart;
    QColor gradientEnd;
    TReportBarcodeType barcodeType = TReportBarcodeType::Code128;
    bool showBarcodeText = true;
    // The band instance the item was printed in, counted over the whole
    // report: the text exports make one row of each.
    int row = 0;
};

struct TPreparedPage {
    QSizeF size;  // mm, as printed (orientation applied)
    QImage background;
    QList<TPreparedItem> items;
};

class TPreparedReport {
public:
    QList<TPreparedPage> pages;

    int pageCount() const { return static_cast<int>(pages.size()); }
    // Draws one page from the painter's origin at that many device pixels
    // per millimetre (fonts follow the device's resolution). Barcodes that
    // cannot be encoded are drawn as their text in a frame.
    void paintPage(int index, QPainter& painter, double pixelsPerMm) const;
    // The page as an image at that resolution, on white.
    QImage renderPage(int index, double dotsPerInch) const;
    // Every text of the report, page by page, in reading order (for find).
    QStringList pageTexts(int index) const;
    // The first page at or after fromPage holding the text (case ignored); -1 when none.
    int findText(const QString& text, int fromPage = 0) const;
};

// Draws one page as TPreparedReport::paintPage does.
void PaintReportPage(const TPreparedPage& page, QPainter& painter, double pixelsPerMm);
// The font of a report object for a device with that many pixels per mm.
QFont ReportQFont(const TReportFont& font, double pixelsPerMm, const QPaintDevice* device);
// The QPainter text flags of an object's alignment.
int ReportTextFlags(TReportHAlign hAlign, TReportVAlign vAlign, bool wordWrap);
// The height (mm) the text needs in that font at that width (mm).
double ReportTextHeight(const QString& text, const TReportFont& font, double width, bool wordWrap);

}  // namespace tb
