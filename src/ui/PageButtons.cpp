/*
 * Builds a flat tool button for a paging bar, with the desktop theme's icon or a drawn arrow as
 * the fallback. The drawn arrow is made on each call, even when the theme has the icon, because it
 * is passed as an argument.
 */
#include "ui/PageButtons.h"

#include <QtGui/QIcon>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>
#include <QtWidgets/QToolButton>

namespace tb {

namespace {

// The page arrows of our own, for a desktop theme without the icons.
QIcon DrawnPageIcon(bool AForward, bool AToEnd)
{
    QIcon icon;
    for (const int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0x3a, 0x6e, 0xa5));
        const qreal s = size;
        // The fractions scale the shape to both sizes. For a forward end arrow at 16 pixels the
        // triangle runs from 3.52 to 10.88 and the bar from 11.2 to 13.44.
        const qreal left = AToEnd ? s * 0.22 : s * 0.3;
        const qreal right = AToEnd ? s * 0.68 : s * 0.72;
        QPolygonF arrow;
        if (AForward)
            arrow << QPointF(left, s * 0.2) << QPointF(right, s * 0.5) << QPointF(left, s * 0.8);
        else
            arrow << QPointF(right, s * 0.2) << QPointF(left, s * 0.5) << QPointF(right, s * 0.8);
        painter.drawPolygon(arrow);
        if (AToEnd) {
            const qreal x = AForward ? s * 0.7 : s * 0.12;
            painter.drawRect(QRectF(x, s * 0.2, s * 0.14, s * 0.6));
        }
        // Painting must end before the pixmap is copied into the icon.
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace

QToolButton* CreatePageButton(QWidget* AParent, const QString& AName, const QString& AThemeIcon,
    bool AForward, bool AToEnd, const QString& AHint)
{
    auto* button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setIcon(QIcon::fromTheme(AThemeIcon, DrawnPageIcon(AForward, AToEnd)));
    button->setIconSize(QSize(16, 16));
    button->setToolTip(AHint);
    button->setAutoRaise(true);
    return button;
}

}  // namespace tb
