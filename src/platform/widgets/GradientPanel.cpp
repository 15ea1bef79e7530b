/*
 * Paints a panel with a solid or gradient background, bevels, a border and a one-line caption.
 * TJDPanelBackGround holds the gradient settings and reports a change through OnChange, which the
 * panel connects to its own repaint. Painting goes from back to front: PaintBackground chooses
 * between a plain fill and DrawGradient, PaintFrames draws the edges and shrinks the rectangle,
 * and the caption is centred in what is left.
 */
#include "platform/widgets/GradientPanel.h"

#include "platform/widgets/SystemColors.h"

#include <QtGui/QPainter>

#include <algorithm>

namespace tb {

// Both colours start equal, so IsUsed is false and the panel shows its plain colour until one of
// them changes.
TJDPanelBackGround::TJDPanelBackGround()
    : FBeginColor(tb::colors::clGrayText), FEndColor(tb::colors::clGrayText)
{
}

// The callback is optional, so the settings can also be used without a panel.
void TJDPanelBackGround::Changed()
{
    if (OnChange)
        OnChange();
}

void TJDPanelBackGround::SetBeginColor(const QColor& AValue)
{
    if (AValue == FBeginColor)
        return;
    FBeginColor = AValue;
    Changed();
}

void TJDPanelBackGround::SetEndColor(const QColor& AValue)
{
    if (AValue == FEndColor)
        return;
    FEndColor = AValue;
    Changed();
}

void TJDPanelBackGround::SetFillStyle(TJDSideBarFillStyle AValue)
{
    if (AValue == FFillStyle)
        return;
    FFillStyle = AValue;
    Changed();
}

// Zero and negative steps are ignored and the old one stays, because DrawGradient paints no bands
// without a positive step.
void TJDPanelBackGround::SetStep(int AValue)
{
    if (AValue == FStep || AValue <= 0)
        return;
    FStep = AValue;
    Changed();
}

void TJDPanelBackGround::SetMirrored(bool AValue)
{
    if (AValue == FMirrored)
        return;
    FMirrored = AValue;
    Changed();
}

void TJDPanelBackGround::SetForceFill(bool AValue)
{
    if (AValue == FForceFill)
        return;
    FForceFill = AValue;
    Changed();
}

// The two solid parts together stay within 100 percent, and the one set earlier has priority: with
// an end part of 30, asking for 80 here gives 70. To raise one further, lower the other first.
void TJDPanelBackGround::SetBeginColorSolidPart(int AValue)
{
    if (AValue == FBeginColorSolidPart)
        return;
    FBeginColorSolidPart = std::min(std::clamp(AValue, 0, 100), 100 - FEndColorSolidPart);
    Changed();
}

void TJDPanelBackGround::SetEndColorSolidPart(int AValue)
{
    if (AValue == FEndColorSolidPart)
        return;
    FEndColorSolidPart = std::min(std::clamp(AValue, 0, 100), 100 - FBeginColorSolidPart);
    Changed();
}

// Two equal colours count as no gradient, whatever the fill style.
bool TJDPanelBackGround::IsUsed() const
{
    return FFillStyle != TJDSideBarFillStyle::bfsNone && FBeginColor != FEndColor;
}

// Paints the solid parts at both ends and then bands of AStep pixels between them. For a width of
// 100, step 10 and a start part of 20, 80 pixels remain: 8 bands, each an eighth of the colour
// difference further on. The first band has AStart itself, and the last stops short of AEnd.
void DrawGradient(QPainter& APainter, const QColor& AStart, const QColor& AEnd, QRect ARect,
    bool AVertical, int AStep, int AStartSolidPercent, int AEndSolidPercent)
{
    // Edges as begin (inclusive) and end (exclusive) along the direction.
    int begin = AVertical ? ARect.top() : ARect.left();
    int end = AVertical ? ARect.top() + ARect.height() : ARect.left() + ARect.width();
    auto fill = [&](int from, int to, const QColor& color) {
        if (to <= from)
            return;
        QRect band = AVertical ? QRect(ARect.left(), from, ARect.width(), to - from)
                               : QRect(from, ARect.top(), to - from, ARect.height());
        APainter.fillRect(band, color);
    };
    if (AStartSolidPercent > 0 || AEndSolidPercent > 0) {
        const int extent = end - begin;
        const int startBand = int(qint64(AStartSolidPercent) * extent / 100);
        const int endBand = int(qint64(AEndSolidPercent) * extent / 100);
        if (startBand > 0) {
            fill(begin, begin + startBand, AStart);
            begin += startBand;
        }
        if (endBand > 0) {
            fill(end - endBand, end, AEnd);
            end -= endBand;
        }
        // Solid parts that use up the whole extent leave nothing to blend.
        if (end <= begin)
            return;
    }
    const int remaining = end - begin;
    // A step of zero would keep the band loop below from ever ending.
    if (remaining <= 0 || AStep <= 0)
        return;
    const double f = double(AStep) / double(remaining);
    const double dr = (AEnd.red() - AStart.red()) * f;
    const double dg = (AEnd.green() - AStart.green()) * f;
    const double db = (AEnd.blue() - AStart.blue()) * f;
    double r = AStart.red(), g = AStart.green(), b = AStart.blue();
    // The sign of delta tells from which side the limit is approached; the clamp keeps rounding
    // from carrying a channel past its end value.
    auto advance = [](double& c, double delta, int limit) {
        c += delta;
        if (delta > 0)
            c = std::min(c, double(limit));
        else
            c = std::max(c, double(limit));
    };
    for (int pos = begin; pos < end; pos += AStep) {
        // The last band is cut at the end when the extent is not a multiple of the step.
        fill(pos, std::min(pos + AStep, end), QColor(int(r), int(g), int(b)));
        advance(r, dr, AEnd.red());
        advance(g, dg, AEnd.green());
        advance(b, db, AEnd.blue());
    }
}

TJDGradientPanel::TJDGradientPanel(QWidget* AParent)
    : QWidget(AParent), FColor(tb::colors::clBtnFace)
{
    FBkGround.OnChange = [this] { update(); };
    // Qt then does not erase the widget before painting, so paintEvent has to start with a fill of
    // the whole client area.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TJDGradientPanel::SetColor(const QColor& AColor)
{
    FColor = AColor;
    update();
}

void TJDGradientPanel::SetCaption(const QString& ACaption)
{
    FCaption = ACaption;
    update();
}

void TJDGradientPanel::SetAlignment(Qt::Alignment AAlignment)
{
    FAlignment = AAlignment;
    update();
}

void TJDGradientPanel::SetBevelOuter(TBevelCut AValue)
{
    FBevelOuter = AValue;
    update();
}

void TJDGradientPanel::SetBevelInner(TBevelCut AValue)
{
    FBevelInner = AValue;
    update();
}

// At least 1, so a bevel is hidden by choosing bvNone, not by its width.
void TJDGradientPanel::SetBevelWidth(int AValue)
{
    FBevelWidth = std::max(1, AValue);
    update();
}

void TJDGradientPanel::SetBorderWidth(int AValue)
{
    FBorderWidth = std::max(0, AValue);
    update();
}

// Goes from the simplest case to the hardest: panel colour, one gradient colour, a single run, a
// mirrored run. With ForceFill and equal colours, the begin colour is used instead of FColor.
void TJDGradientPanel::PaintBackground(QPainter& APainter, const QRect& AClient)
{
    const TJDPanelBackGround& bk = FBkGround;
    if (!bk.IsUsed() && !bk.ForceFill()) {
        APainter.fillRect(AClient, FColor);
        return;
    }
    // A solid part of 100 percent leaves no room for the other colour, so one fill is enough.
    if (bk.BeginColor() == bk.EndColor() || bk.BeginColorSolidPart() == 100
        || bk.EndColorSolidPart() == 100) {
        const bool begin = bk.BeginColor() == bk.EndColor() || bk.BeginColorSolidPart() == 100;
        APainter.fillRect(AClient, begin ? bk.BeginColor() : bk.EndColor());
        return;
    }
    // bfsHorz means horizontal bands, so the colour changes from top to bottom; other styles that
    // get here run from left to right.
    const bool vertical = bk.FillStyle() == TJDSideBarFillStyle::bfsHorz;
    const int step = bk.Step();
    const int bp = bk.BeginColorSolidPart();
    const int ep = bk.EndColorSolidPart();
    if (!bk.Mirrored()) {
        DrawGradient(APainter, bk.BeginColor(), bk.EndColor(), AClient, vertical, step, bp, ep);
        return;
    }
    // Mirrored: to the middle and back; the halves overlap by about two
    // pixels so that no seam shows.
    const int bottom = AClient.top() + AClient.height();
    const int right = AClient.left() + AClient.width();
    if (vertical) {
        // For a height of 100, h is 50: the first half covers rows 0 to 50, the second 49 to 99,
        // and rows 49 and 50 are painted twice.
        const int h = AClient.height() / 2;
        if (h > 0)
            DrawGradient(APainter, bk.BeginColor(), bk.EndColor(),
                QRect(AClient.left(), AClient.top(), AClient.width(), h + 1), true, step, bp, ep);
        // The second half runs backwards, so the solid percentages are swapped along with the
        // colours. The end colour thus lies in the middle and the begin colour at both outer
        // edges.
        if (bottom - h > 0)
            DrawGradient(APainter, bk.EndColor(), bk.BeginColor(),
                QRect(AClient.left(), bottom - h - 1, AClient.width(), h + 1), true, step, ep, bp);
    } else {
        // These halves count from x 0, so AClient must start there, as the rect() passed by
        // paintEvent does.
        const int w = right / 2;
        DrawGradient(APainter, bk.BeginColor(), bk.EndColor(),
            QRect(0, AClient.top(), w + 1, AClient.height()), false, step, bp, ep);
        DrawGradient(APainter, bk.EndColor(), bk.BeginColor(),
            QRect(right - w - 1, AClient.top(), w + 1, AClient.height()), false, step, ep, bp);
    }
}

// Draws the outer bevel, the border and the inner bevel from outside to inside. Each takes its
// thickness off ARect, so on return it holds the area left for the caption.
void TJDGradientPanel::PaintFrames(QPainter& APainter, QRect& ARect)
{
    auto bevel = [&](TBevelCut cut) {
        if (cut == TBevelCut::bvNone)
            return;
        QColor topLeft = tb::colors::clBtnHighlight;
        QColor bottomRight = tb::colors::clBtnShadow;
        // A lowered bevel is a raised one with light and shadow exchanged.
        if (cut == TBevelCut::bvLowered)
            std::swap(topLeft, bottomRight);
        // One ring per turn; the size test stops a wide bevel on a tiny panel. Bottom and right
        // are painted last and so own the corners they share with the left and top lines.
        for (int i = 0; i < FBevelWidth && ARect.width() > 1 && ARect.height() > 1; ++i) {
            APainter.fillRect(QRect(ARect.left(), ARect.top(), ARect.width(), 1), topLeft);
            APainter.fillRect(QRect(ARect.left(), ARect.top(), 1, ARect.height()), topLeft);
            APainter.fillRect(QRect(ARect.left(), ARect.bottom(), ARect.width(), 1), bottomRight);
            APainter.fillRect(QRect(ARect.right(), ARect.top(), 1, ARect.height()), bottomRight);
            ARect.adjust(1, 1, -1, -1);
        }
    };
    bevel(FBevelOuter);
    if (FBorderWidth > 0) {
        QRect inner = ARect.adjusted(FBorderWidth, FBorderWidth, -FBorderWidth, -FBorderWidth);
        QRegion ring = QRegion(ARect).subtracted(QRegion(inner));
        APainter.save();
        // The clip confines the fill to the ring, so the gradient inside the border stays visible.
        APainter.setClipRegion(ring);
        APainter.fillRect(ARect, FColor);
        APainter.restore();
        ARect = inner;
    }
    bevel(FBevelInner);
}

void TJDGradientPanel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QRect client = rect();
    PaintBackground(painter, client);
    PaintFrames(painter, client);
    if (FCaption.isEmpty())
        return;
    painter.setFont(font());
    const int textHeight = painter.fontMetrics().height();
    QRect textRect = client;
    // Centres one line: top 0, bottom 99 and a text height of 16 give (0 + 99 + 1 - 16) / 2 = 42.
    // setTop keeps the bottom edge, so the height is set afterwards.
    textRect.setTop((client.top() + client.bottom() + 1 - textHeight) / 2);
    textRect.setHeight(textHeight);
    Qt::Alignment h = FAlignment & Qt::AlignHorizontal_Mask;
    // Only the horizontal part of FAlignment is used; if it is missing, the caption is centred.
    if (!h)
        h = Qt::AlignHCenter;
    painter.drawText(textRect, int(h | Qt::AlignVCenter | Qt::TextExpandTabs), FCaption);
}

}  // namespace tb
