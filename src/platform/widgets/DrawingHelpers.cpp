/*
 * Computes colours and rectangles and paints through a QPainter handed in by the caller. The
 * colour and rectangle functions return new values and touch no shared state, so their results can
 * go straight into the painting functions. A picture is typically measured with GetPictureSize,
 * placed with CalcFitRect and then drawn. The PNG loaders share one reader that fills an image,
 * which the overloads convert to the kind of graphic asked for. Functions that return bool refuse
 * unusable input before they paint or assign.
 */
#include "platform/widgets/DrawingHelpers.h"

#include <QtCore/QFile>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QLinearGradient>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

namespace tb {

// Moves each channel towards 255 by AAmount/256 of the distance left, rounding down, and keeps
// alpha. Channel 100 with amount 128 becomes 100 + 155 * 128 / 256 = 177.
QColor LightenColor(const QColor& AColor, int AAmount)
{
    if (AAmount <= 0)
        return AColor;
    // The divisor is 256, so the formula at 255 would take a channel of 0 only to 254; full white
    // needs its own case.
    if (AAmount >= 255)
        return QColor(255, 255, 255, AColor.alpha());
    auto up = [AAmount](int c) { return c + ((255 - c) * AAmount) / 256; };
    return QColor(up(AColor.red()), up(AColor.green()), up(AColor.blue()), AColor.alpha());
}

// The counterpart of LightenColor: each channel loses AAmount/256 of itself. Channel 200 with
// amount 64 becomes 200 - 50 = 150.
QColor DarkenColor(const QColor& AColor, int AAmount)
{
    if (AAmount <= 0)
        return AColor;
    // By the formula, a channel of 255 would stop at 1 instead of reaching black.
    if (AAmount >= 255)
        return QColor(0, 0, 0, AColor.alpha());
    auto down = [AAmount](int c) { return c - (c * AAmount) / 256; };
    return QColor(down(AColor.red()), down(AColor.green()), down(AColor.blue()), AColor.alpha());
}

// Treats the two axes separately and only shrinks: an axis where the wanted size is not smaller
// keeps its edges. Left 10, width 100 and AWidth 40 give left 10 + 30 = 40 and width 40.
QRect CenterRect(const QRect& ARect, int AWidth, int AHeight)
{
    QRect r = ARect;
    if (AWidth < r.width()) {
        // setLeft keeps the right edge and so changes the width; setWidth has to come after it.
        r.setLeft(ARect.left() + (ARect.width() - AWidth) / 2);
        r.setWidth(AWidth);
    }
    if (AHeight < r.height()) {
        r.setTop(ARect.top() + (ARect.height() - AHeight) / 2);
        r.setHeight(AHeight);
    }
    return r;
}

// Picks the size first and the position last. A 400 x 200 picture in a 100 x 100 area with
// proportions kept has ratio 2, becomes 100 x 50 and, centred, sits 25 below the top.
QRect CalcFitRect(const QRect& ASource, const QSize& APictureSize, bool AStretch,
    bool AKeepProportions, bool ACenter)
{
    const int W = ASource.width();
    const int H = ASource.height();
    int w = APictureSize.width();
    int h = APictureSize.height();
    // Keeping proportions alone only shrinks a picture that is too large; enlarging needs
    // AStretch. With neither flag, the picture keeps its size even if it sticks out of ASource.
    if (AStretch || (AKeepProportions && (w > W || h > H))) {
        if (AKeepProportions && w > 0 && h > 0) {
            const double ratio = double(w) / double(h);
            if (h < w) {
                w = W;
                h = int(W / ratio);
                // The longer side of the picture need not be the one that limits it: 400 x 200 in
                // 200 x 50 first gives 200 x 100, which is too high, and then 100 x 50.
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

// Measures the text from the top left and then moves the box itself, so wrapped text of several
// lines is aligned as one block. Text higher than ARect and centred starts above it: 50 in a
// height of 20 gives an offset of -15.
QRect DrawTextAligned(QPainter& APainter, const QRect& ARect, const QString& AText, int AFlags)
{
    const int textFlags = AFlags & ~int(Qt::AlignVertical_Mask | Qt::AlignHorizontal_Mask);
    // The large height keeps ARect's height from limiting the measurement; only its width matters
    // for wrapping.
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

void FillRectChecker(QPainter& APainter, const QRect& ARect, const QColor& AColorA,
    const QColor& AColorB, int ACellSize)
{
    if (ARect.isEmpty())
        return;
    const int cell = qMax(1, ACellSize);
    QImage tile(2 * cell, 2 * cell, QImage::Format_ARGB32_Premultiplied);
    tile.fill(AColorA);
    {
        // The inner block ends this painter before the tile is used as a brush.
        QPainter p(&tile);
        p.fillRect(QRect(0, 0, cell, cell), AColorB);
        p.fillRect(QRect(cell, cell, cell, cell), AColorB);
    }
    // A texture brush repeats from the brush origin, which stays the
    // painter's (0, 0): neighbouring fills line up like one pattern.
    const QBrush saved = APainter.brush();
    APainter.fillRect(ARect, QBrush(tile));
    APainter.setBrush(saved);
}

bool GradientFillRect(QPainter& APainter, const QRect& ARect, const QColor& AStartColor,
    const QColor& AEndColor, int ADirection)
{
    if (ARect.isEmpty() || (ADirection != 0 && ADirection != 1))
        return false;
    // The pixel centres of the first and last column (or row) take the two
    // colours exactly.
    const QPointF from = QPointF(ARect.left(), ARect.top()) + QPointF(0.5, 0.5);
    const QPointF to = ADirection == 0 ? QPointF(ARect.left() + ARect.width() - 0.5, from.y())
                                       : QPointF(from.x(), ARect.top() + ARect.height() - 0.5);
    QLinearGradient gradient(from, to);
    QColor start = AStartColor;
    QColor end = AEndColor;
    // Alpha is forced on copies, so translucent input colours still cover what lies below.
    start.setAlpha(255);
    end.setAlpha(255);
    gradient.setColorAt(0, start);
    gradient.setColorAt(1, end);
    gradient.setSpread(QGradient::PadSpread);
    APainter.fillRect(ARect, gradient);
    return true;
}

bool AlphaBlendCanvas(QPainter& ATarget, const QRect& ATargetRect, const QImage& ASource,
    const QRect& ASourceRect, int AAlpha)
{
    if (ASource.isNull() || ATargetRect.isEmpty() || ASourceRect.isEmpty()
        || !ASource.rect().contains(ASourceRect))
        return false;
    ATarget.save();
    // Opacity multiplies the source's own alpha. Values outside 0..255 are clamped, so 300 acts as
    // 255; the restore below brings back the caller's opacity and render hint.
    ATarget.setOpacity(qBound(0, AAlpha, 255) / 255.0);
    // A stretch takes the nearest source pixel, as a blit does: no new
    // colours appear at the edges of a cell.
    ATarget.setRenderHint(QPainter::SmoothPixmapTransform, false);
    ATarget.drawImage(ATargetRect, ASource, ASourceRect);
    ATarget.restore();
    return true;
}

namespace {

// Decodes into a local image and assigns it last, so AImage keeps its old picture on each failure
// path. The overloads below rely on this.
bool LoadPngResource(QImage& AImage, const QString& AResourceName)
{
    // Pictures built into the program live under ":/rcdata/", where the
    // rest of its built-in data is.
    QFile file(QStringLiteral(":/rcdata/") + AResourceName);
    if (AResourceName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return false;
    QImage image;
    if (!image.loadFromData(file.readAll(), "PNG"))
        return false;
    AImage = std::move(image);
    return true;
}

}  // namespace

bool LoadGraphicFromPngResource(QImage& AGraphic, const QString& AResourceName)
{
    return LoadPngResource(AGraphic, AResourceName);
}

bool LoadGraphicFromPngResource(QPixmap& AGraphic, const QString& AResourceName)
{
    QImage image;
    if (!LoadPngResource(image, AResourceName))
        return false;
    AGraphic = QPixmap::fromImage(std::move(image));
    return true;
}

bool LoadGraphicFromPngResource(QIcon& AGraphic, const QString& AResourceName)
{
    QImage image;
    if (!LoadPngResource(image, AResourceName))
        return false;
    // A new icon replaces AGraphic, so pixmaps it held before do not remain beside the loaded one.
    QIcon icon;
    icon.addPixmap(QPixmap::fromImage(std::move(image)));
    AGraphic = icon;
    return true;
}

// The 0 x 0 of a null picture makes CalcFitRect skip its proportional branch, which would
// otherwise divide by the height.
QSize GetPictureSize(const QImage& APicture)
{
    return APicture.isNull() ? QSize(0, 0) : APicture.size();
}

QSize GetPictureSize(const QPixmap& APicture)
{
    return APicture.isNull() ? QSize(0, 0) : APicture.size();
}

}  // namespace tb
