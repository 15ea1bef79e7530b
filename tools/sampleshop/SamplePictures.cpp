// The sample shop's pictures: flat drawings of each kind of ware in its
// glaze colour, small PNG files (a few kilobytes) so that the program carries
// them and shows thumbnails with no network.
#include "SampleShop.h"

#include <QtCore/QBuffer>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPainterPath>

namespace tb::sampleshop {

namespace {

// Draws one picture in memory and returns it as PNG bytes. DrawPicture() picks the size and
// background by shape: a swatch is a small pool of colour and a logo is drawn on white, while
// wares get a wall and a table before drawWare() paints them. Most wares are outlines that lathe()
// mirrors about the centre line and body() shades. The coordinates in the drawing code are fixed
// for a 160 pixel square with its centre at x 80, so this size cannot change alone.
constexpr int kPictureSize = 160;

// Takes the colour as 0xRRGGBB: 0xf4efe6 becomes 244, 239, 230. Higher bits are ignored.
QColor rgb(quint32 c)
{
    return QColor(int((c >> 16) & 0xff), int((c >> 8) & 0xff), int(c & 0xff));
}

// A body from its outline's right half (x from the centre line, y down).
QPainterPath lathe(const QList<QPointF>& half)
{
    // Runs down the right side and back up the left. The half {30, 46}, {30, 130}, {26, 132}
    // starts at (50, 46), crosses to (110, 46), goes down to (106, 132), over to (54, 132) and up
    // again. The list must not be empty.
    QPainterPath path;
    path.moveTo(kPictureSize / 2.0 - half.first().x(), half.first().y());
    for (const QPointF& p : half)
        path.lineTo(kPictureSize / 2.0 + p.x(), p.y());
    for (qsizetype i = half.size() - 1; i >= 0; --i)
        path.lineTo(kPictureSize / 2.0 - half.at(i).x(), half.at(i).y());
    path.closeSubpath();
    return path;
}

// Shades from light on the left to dark on the right across the path's own width. The pen and
// brush stay set on the painter, and callers use that: a rim drawn next sets only its brush and
// keeps this outline.
void body(QPainter& p, const QPainterPath& path, const QColor& glaze)
{
    QLinearGradient shade(path.boundingRect().topLeft(), path.boundingRect().topRight());
    shade.setColorAt(0, glaze.lighter(125));
    shade.setColorAt(0.45, glaze);
    shade.setColorAt(1, glaze.darker(140));
    p.setPen(QPen(glaze.darker(170), 2));
    p.setBrush(shade);
    p.drawPath(path);
}

void drawWare(QPainter& p, const TPicture& pic)
{
    const QColor glaze = rgb(pic.colour);
    // An accent of 0 means none given and falls back to a pale cream, so pure black cannot be
    // asked for.
    const QColor accent = rgb(pic.accent ? pic.accent : 0xf4efe6);
    // Gives 0, 3, 6 or 9 pixels, so variants 0 and 4 look alike. Shapes that do not use it, such
    // as the cup and the plate, are the same in every variant.
    const double v = (pic.variant % 4) * 3.0;  // proportions differ a little
    p.setBrush(QColor(0, 0, 0, 28));
    p.setPen(Qt::NoPen);
    p.drawEllipse(QRectF(28, 128, 104, 14));
    switch (pic.shape) {
    case TShape::Mug:
    case TShape::Cup: {
        const bool cup = pic.shape == TShape::Cup;
        const double w = cup ? 24 : 30 + v / 2, top = cup ? 80 : 46 - v;
        if (cup) {
            p.setBrush(accent.darker(110));
            p.setPen(QPen(accent.darker(160), 2));
            p.drawEllipse(QRectF(30, 122, 100, 16));
        }
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(glaze.darker(150), cup ? 7 : 10));
        // Qt counts arc angles in sixteenths of a degree, anticlockwise from three o'clock.
        // Starting at -90 and sweeping 180 gives the right half of the ellipse.
        p.drawArc(QRectF(80 + w - 10, top + 14, cup ? 26 : 34, cup ? 26 : 40), -90 * 16, 180 * 16);
        body(p, lathe({{w, top}, {w, 130}, {w - 4, 132}}), glaze);
        p.setBrush(glaze.darker(180));
        p.drawEllipse(QRectF(80 - w, top - 5, 2 * w, 10));
        break;
    }
    case TShape::TeaBowl:
    case TShape::Bowl: {
        const bool tea = pic.shape == TShape::TeaBowl;
        // A higher variant makes the bowl narrower and lower: variant 3 has a half width of 49 and
        // its rim at 87.
        const double w = tea ? 36 : 58 - v, top = tea ? 70 : 78 + v;
        body(p, lathe({{w, top}, {w - 6, top + 30}, {w - 22, 128}, {w - 30, 132}}), glaze);
        p.setBrush(glaze.darker(160));
        p.drawEllipse(QRectF(80 - w, top - 8, 2 * w, 16));
        break;
    }
    case TShape::Plate:
        p.setPen(QPen(glaze.darker(170), 2));
        p.setBrush(glaze);
        p.drawEllipse(QRectF(16, 52, 128, 80));
        p.setBrush(glaze.lighter(112));
        p.drawEllipse(QRectF(40, 68, 80, 48));
        p.setPen(QPen(accent.darker(130), 3));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(18, 54, 124, 76));
        break;
    case TShape::BudVase:
    case TShape::TallVase: {
        const bool tall = pic.shape == TShape::TallVase;
        const double top = tall ? 12 : 48, belly = tall ? 34 + v : 28 + v;
        // The choices are written as 12.0 and 8.0 because an int picked at run time may not be
        // narrowed to a double inside braces.
        body(p,
            lathe({{12, top}, {8, top + 14}, {tall ? 12.0 : 8.0, top + 30},
                {belly, tall ? 92.0 : 102.0}, {belly - 6, 124}, {belly - 14, 132}}),
            glaze);
        p.setBrush(glaze.darker(180));
        p.drawEllipse(QRectF(68, top - 4, 24, 8));
        break;
    }
    case TShape::Planter:
    case TShape::HangingPlanter: {
        const bool hanging = pic.shape == TShape::HangingPlanter;
        const double top = hanging ? 62 : 66;
        if (hanging) {
            p.setPen(QPen(QColor(0x9b, 0x7b, 0x4f), 2));
            // The cords end at x 34, 80 and 126, the rim's two ends and its middle, as the rim's
            // half width is 46.
            p.drawLine(QPointF(80, 6), QPointF(34, top));
            p.drawLine(QPointF(80, 6), QPointF(126, top));
            p.drawLine(QPointF(80, 6), QPointF(80, top));
        }
        p.setPen(QPen(QColor(0x3c, 0x6b, 0x2e), 3));
        p.setBrush(QColor(0x6a, 0xa0, 0x4a));
        // The leaves come before the pot, so it covers the tips of the second and fourth, which
        // reach 6 pixels below the rim.
        for (int leaf = 0; leaf < 5; ++leaf)
            p.drawEllipse(QRectF(48 + leaf * 13, top - 34 + (leaf % 2) * 10, 16, 30));
        body(p,
            lathe({{46, top}, {40, hanging ? 110.0 : 124.0},
                {hanging ? 20.0 : 36.0, hanging ? 118.0 : 126.0}}),
            glaze);
        if (!hanging) {
            p.setBrush(glaze.darker(130));
            p.drawRoundedRect(QRectF(36, 124, 88, 8), 3, 3);
        }
        break;
    }
    case TShape::Jug: {
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(glaze.darker(150), 9));
        p.drawArc(QRectF(98, 44, 30, 56), -80 * 16, 170 * 16);
        QPainterPath jug = lathe({{26, 30}, {22, 50}, {36 + v / 2, 96}, {30, 128}, {26, 132}});
        QPainterPath spout;
        spout.moveTo(54, 30);
        spout.lineTo(40, 22);
        spout.lineTo(60, 44);
        // Uniting the spout with the body gives one outline and one run of shading, with no line
        // where they meet.
        body(p, jug.united(spout), glaze);
        break;
    }
    case TShape::Jar:
        body(p, lathe({{34, 44}, {38, 60}, {38, 124}, {34, 132}}), glaze);
        p.setBrush(accent.darker(115));
        p.setPen(QPen(accent.darker(170), 2));
        p.drawRoundedRect(QRectF(42, 32, 76, 14), 5, 5);
        p.drawEllipse(QRectF(72, 22, 16, 12));
        break;
    case TShape::BakingDish:
        p.setBrush(glaze.darker(130));
        p.setPen(QPen(glaze.darker(170), 2));
        p.drawRoundedRect(QRectF(8, 84, 144, 14), 6, 6);
        body(p, lathe({{60, 86}, {56, 124}, {50, 130}}), glaze);
        p.setBrush(QColor(0xe9, 0xc0, 0x6a));
        p.drawEllipse(QRectF(26, 78, 108, 16));
        break;
    case TShape::ClayBlock:
        p.setPen(QPen(glaze.darker(160), 2));
        p.setBrush(glaze);
        p.drawRoundedRect(QRectF(30, 58, 100, 74), 10, 10);
        p.setBrush(glaze.lighter(115));
        p.drawRoundedRect(QRectF(30, 46, 100, 24), 10, 10);
        p.setBrush(accent);
        p.drawRect(QRectF(62, 76, 36, 28));
        break;
    case TShape::GlazeTub:
        // The tub itself is always off-white; the glaze colour shows only on its label and lid.
        body(p, lathe({{34, 50}, {34, 132}}), QColor(0xf2, 0xf0, 0xea));
        p.setBrush(glaze);
        p.setPen(QPen(glaze.darker(160), 2));
        p.drawRect(QRectF(46, 76, 68, 36));
        p.setBrush(glaze.darker(120));
        p.drawRoundedRect(QRectF(42, 40, 76, 14), 4, 4);
        break;
    case TShape::Tool: {
        p.setPen(QPen(glaze.darker(140), 2));
        p.setBrush(QColor(0xc8, 0x9f, 0x6b));
        QPainterPath rib;
        rib.moveTo(30, 120);
        rib.quadTo(40, 40 + v, 120, 36);
        rib.quadTo(80, 90, 30, 120);
        p.drawPath(rib);
        p.setPen(QPen(QColor(0x70, 0x70, 0x70), 3));
        p.drawLine(QPointF(40, 134), QPointF(128, 62 - v));
        p.setBrush(glaze);
        p.setPen(QPen(glaze.darker(160), 2));
        // Drawn over the end of the metal rod and moved by the same v, so the two stay joined.
        p.drawRoundedRect(QRectF(116, 54 - v, 20, 12), 4, 4);
        break;
    }
    case TShape::GiftBox:
        p.setPen(QPen(QColor(0x8a, 0x6a, 0x3a), 2));
        p.setBrush(QColor(0xd9, 0xb9, 0x80));
        p.drawRect(QRectF(28, 62, 104, 70));
        p.drawRect(QRectF(22, 48, 116, 18));
        p.setBrush(glaze);
        p.setPen(Qt::NoPen);
        p.drawRect(QRectF(72, 48, 16, 84));
        p.drawEllipse(QRectF(54, 30, 26, 20));
        p.drawEllipse(QRectF(80, 30, 26, 20));
        break;
    // DrawPicture() handles these two itself and does not pass them on to here.
    case TShape::Swatch:
    case TShape::Logo:
        break;
    }
}

}  // namespace

QByteArray DrawPicture(const TPicture& pic)
{
    const bool small = pic.shape == TShape::Swatch;
    // A new QImage holds undefined pixels, so each branch below has to fill the whole area before
    // it draws anything else.
    QImage image(small ? 48 : kPictureSize, small ? 48 : kPictureSize, QImage::Format_RGB32);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (pic.shape == TShape::Swatch) {
        const QColor glaze = rgb(pic.colour);
        QRadialGradient pool(QPointF(18, 16), 40);
        pool.setColorAt(0, glaze.lighter(130));
        pool.setColorAt(1, glaze.darker(130));
        p.fillRect(image.rect(), pool);
    } else if (pic.shape == TShape::Logo) {
        // A maker's mark: a stamped circle with a kiln arch inside.
        image.fill(Qt::white);
        const QColor ink = rgb(pic.colour);
        p.setPen(QPen(ink, 8));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(QRectF(24, 24, 112, 112));
        QPainterPath arch;
        arch.moveTo(52, 112);
        arch.lineTo(52, 78);
        // The box grows equally up and down, so its centre stays at y 78 and the arc meets both
        // uprights whatever the variant. Variant 3 gives a top of 44 and a height of 68. The
        // negative sweep runs clockwise over the top.
        arch.arcTo(QRectF(52, 50 - pic.variant * 2, 56, 56 + pic.variant * 4), 180, -180);
        arch.lineTo(108, 112);
        p.setBrush(ink.lighter(150));
        p.setPen(QPen(ink, 5));
        p.drawPath(arch);
    } else {
        QLinearGradient wall(0, 0, 0, kPictureSize);
        const QColor back = rgb(pic.accent ? pic.accent : 0xf4efe6);
        wall.setColorAt(0, back.lighter(104));
        wall.setColorAt(0.78, back);
        // Two stops almost on top of each other make a sharp edge at about y 125, where the wall
        // ends and the table begins; the ware's shadow falls just below it.
        wall.setColorAt(0.781, back.darker(108));
        wall.setColorAt(1, back.darker(112));
        p.fillRect(image.rect(), wall);
        drawWare(p, pic);
    }
    p.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The format has to be named because a buffer has no file suffix to tell it from. PNG is
    // lossless, so the low quality number means stronger compression, not a worse picture.
    image.save(&buffer, "PNG", 9);
    return png;
}

}  // namespace tb::sampleshop
