/*
 * Draws icon tiles at run time: each size is painted separately, so both stay sharp instead of one
 * being scaled.
 */
#include "platform/ribbon/RibbonGlyph.h"

#include <QtGui/QPainter>
#include <QtGui/QPainterPath>
#include <QtGui/QPixmap>

namespace tb {

namespace {

QPixmap Tile(const QString& ALetters, const QColor& AColor, int ASize)
{
    QPixmap pixmap(ASize, ASize);
    // A new pixmap holds undefined pixels, and the corners outside the rounded tile are never
    // painted.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Measures scale with the tile: the inset is 1 pixel at size 16 and 2 at 32.
    const qreal inset = ASize / 16.0;
    path.addRoundedRect(
        QRectF(inset, inset, ASize - 2 * inset, ASize - 2 * inset), ASize / 5.0, ASize / 5.0);
    QLinearGradient gradient(0, 0, 0, ASize);
    gradient.setColorAt(0, AColor.lighter(125));
    gradient.setColorAt(1, AColor.darker(110));
    painter.fillPath(path, gradient);
    QFont font = painter.font();
    const QString letters = ALetters.left(2);
    // Integer division rounds down: at size 16 two letters get 16 * 9 / 20 = 7 pixels and one gets
    // 9; at 32 it is 14 and 19.
    font.setPixelSize(letters.size() > 1 ? ASize * 9 / 20 : ASize * 6 / 10);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, ASize, ASize), Qt::AlignCenter, letters);
    return pixmap;
}

}  // namespace

QIcon RibbonGlyph(const QString& ALetters, const QColor& AColor)
{
    QIcon icon;
    icon.addPixmap(Tile(ALetters, AColor, 16));
    icon.addPixmap(Tile(ALetters, AColor, 32));
    return icon;
}

}  // namespace tb
