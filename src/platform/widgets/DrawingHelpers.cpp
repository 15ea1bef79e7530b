#include "platform/widgets/DrawingHelpers.h"

#include <QtGui/QPainter>

namespace tb {

QColor LightenColor(const QColor& AColor, int AAmount)
{
    if (AAmount <= 0)
        return AColor;
    if (AAmount >= 255)
        return QColor(255, 255, 255, AColor.alpha());
    auto up = [AAmount](int c) { return c + ((255 - c) * AAmount) / 256; };
    return QColor(up(AColor.red()), up(AColor.green()), up(AColor.blue()), AColor.alpha());
}

QColor DarkenColor(const QColor& AColor, int AAmount)
{
    if (AAmount <= 0)
        return AColor;
    if (AAmount >= 255)
        return QColor(0, 0, 0, AColor.alpha());
    auto down = [AAmount](int c) { return c - (c * AAmount) / 256; };
    return QColor(down(AColor.red()), down(AColor.green()), down(AColor.blue()), AColor.alpha());
}

QRect CenterRect(const QRect& ARect, int AWidth, int AHeight)
{
    QRect r = ARect;
    if (AWidth < r.width()) {
        r.setLeft(ARect.left() + (ARect.width() - AWidth) / 2);
        r.setWidth(AWidth);
    }
    if (AHeight < r.height()) {
        r.setTop(ARect.top() + (ARect.height() - AHeight) / 2);
        r.setHeight(AHeight);
    }
    return r;
}

QRect CalcFitRect(const QRect& ASource, const QSize& APictureSize, bool AStretch,
    bool AKeepProportions, bool ACenter)
{
    const int W = ASource.width();
    const int H = ASource.height();
    int w = APictureSize.width();
    int h = APictureSize.height();
    if (AStretch || (AKeepProportions && (w > W || h > H))) {
        if (AKeepProportions && w > 0 && h > 0) {
            const double ratio = double(w) / double(h);
            if (h < w) {
                w = W;
                h = int(W / ratio);
                if (h > H) {
                    h = H;
                    w = int(ratio * H);
                }
            } else {
                h = H;
                w = int(ratio * H);
                if (w > W) {
                    w = W;
                    h = int(W / ratio);
                }
            }
        } else {
            w = W;
            h = H;
        }
    }
    QRect target(ASource.left(), ASource.top(), w, h);
    if (ACenter)
        target.translate((W - w) / 2, (H - h) / 2);
    return target;
}

void FillRectColor(QPainter& APainter, const QRect& ARect, const QColor& AColor)
{
    if (!AColor.isValid())
        return;
    APainter.fillRect(ARect, AColor);
}

QRect DrawTextAligned(QPainter& APainter, const QRect& ARect, const QString& AText, int AFlags)
{
    const int textFlags = AFlags & ~int(Qt::AlignVertical_Mask | Qt::AlignHorizontal_Mask);
    QRect box = APainter.boundingRect(QRect(ARect.topLeft(), QSize(ARect.width(), 100000)),
        textFlags | Qt::AlignLeft | Qt::AlignTop, AText);
    box.moveTopLeft(ARect.topLeft());
    if (AFlags & Qt::AlignVCenter)
        box.moveTop(ARect.top() + (ARect.height() - box.height()) / 2);
    else if (AFlags & Qt::AlignBottom)
        box.moveBottom(ARect.bottom());
    if (AFlags & Qt::AlignHCenter)
        box.moveLeft(ARect.left() + (ARect.width() - box.width()) / 2);
    else if (AFlags & Qt::AlignRight)
        box.moveRight(ARect.right());
    APainter.drawText(box, textFlags | Qt::AlignLeft | Qt::AlignTop, AText);
    return box;
}

}  // namespace tb
