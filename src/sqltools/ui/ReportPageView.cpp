/*
 * Draws one page of a prepared report in a widget sized to the page's millimetres times the zoom.
 * ShowPage stores the page and zoom and sets the size; paintEvent draws with the same scale.
 */
#include "sqltools/ui/ReportPageView.h"

#include <QtGui/QPainter>

namespace tb {

TReportPageView::TReportPageView(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("pvPage"));
    // Qt no longer clears the background, so paintEvent has to fill the whole rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

double TReportPageView::PixelsPerMm() const
{
    // At 96 dpi and zoom 1 this is about 3.78, so a page 210 mm wide becomes 794 pixels.
    return logicalDpiX() / 25.4 * FZoom;
}

void TReportPageView::ShowPage(const TPreparedReport* AReport, int APage, double AZoom)
{
    FReport = AReport;
    FPage = APage;
    FZoom = AZoom;
    if (FReport && FPage >= 0 && FPage < FReport->pageCount()) {
        const QSizeF mm = FReport->pages[FPage].size;
        resize(qRound(mm.width() * PixelsPerMm()), qRound(mm.height() * PixelsPerMm()));
    } else {
        resize(1, 1);
    }
    update();
}

void TReportPageView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!FReport || FPage < 0 || FPage >= FReport->pageCount())
        return;
    const double ppm = PixelsPerMm();
    FReport->paintPage(FPage, painter, ppm);
    if (FHighlight.isEmpty())
        return;
    // Painted over the finished page, hence the translucent colour; the whole item is marked, not
    // just the matching words.
    for (const TPreparedItem& item : FReport->pages[FPage].items)
        if (item.text.contains(FHighlight, Qt::CaseInsensitive))
            painter.fillRect(QRectF(item.rect.x() * ppm, item.rect.y() * ppm,
                                 item.rect.width() * ppm, item.rect.height() * ppm),
                QColor(255, 230, 0, 90));
}

}  // namespace tb
