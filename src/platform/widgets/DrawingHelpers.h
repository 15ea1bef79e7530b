#pragma once
// Colour arithmetic, rectangle layout and painting helpers for custom-drawn
// controls. Colours are QColor (system colours are already resolved);
// rectangles follow the exclusive right and bottom edges of QRect's
// x()+width(). GUI thread for the painting helpers, any thread otherwise.

#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QColor>

class QIcon;
class QImage;
class QPainter;
class QPixmap;

namespace tb {

QColor LightenColor(const QColor& AColor, int AAmount);
QColor DarkenColor(const QColor& AColor, int AAmount);

// A copy of ARect narrowed (and centred) to AWidth / AHeight where those are
// smaller than the rectangle.
QRect CenterRect(const QRect& ARect, int AWidth, int AHeight);

// Where a picture of APictureSize goes in ASource.
QRect CalcFitRect(const QRect& ASource, const QSize& APictureSize, bool AStretch,
    bool AKeepProportions, bool ACenter);

// An invalid colour stands for "none": nothing is painted.
void FillRectColor(QPainter& APainter, const QRect& ARect, const QColor& AColor);

// Measures AText with AFlags (Qt::AlignmentFlag / Qt::TextFlag), places the
// measured box in ARect by the vertical and horizontal alignment flags and
// draws it there; returns the box.
QRect DrawTextAligned(QPainter& APainter, const QRect& ARect, const QString& AText, int AFlags);

// Fills ARect with a checker pattern of ACellSize squares (at least 1),
// aligned to the painter's origin: a tile of 2 x 2 cells whose top-left and
// bottom-right cells are AColorB, the other two AColorA. The painter's brush
// is left as it was.
void FillRectChecker(QPainter& APainter, const QRect& ARect, const QColor& AColorA,
    const QColor& AColorB, int ACellSize);

// A two-colour linear fill of ARect, opaque: ADirection 0 runs from the left
// edge (AStartColor) to the right edge (AEndColor), 1 from top to bottom.
// False (nothing painted) for another direction or an empty rectangle.
bool GradientFillRect(QPainter& APainter, const QRect& ARect, const QColor& AStartColor,
    const QColor& AEndColor, int ADirection);

// Blends ASourceRect of ASource onto ATargetRect (stretched as needed) with
// the constant AAlpha (0..255), and the source's own per-pixel alpha when its
// format has an alpha channel (a format without one counts as opaque, so a
// 32-bit picture with an unused alpha byte is not made invisible). False,
// with nothing painted, for a null source, an empty rectangle or a source
// rectangle that is not inside the source.
bool AlphaBlendCanvas(QPainter& ATarget, const QRect& ATargetRect, const QImage& ASource,
    const QRect& ASourceRect, int AAlpha);

// Pictures built into the program (resource ":/rcdata/" + AResourceName),
// by the kind of graphic asked for: the picture itself, a pixmap, or an icon
// of the picture's size. False, with AGraphic unchanged, when there is no
// such resource or it is not a readable PNG.
bool LoadGraphicFromPngResource(QImage& AGraphic, const QString& AResourceName);
bool LoadGraphicFromPngResource(QPixmap& AGraphic, const QString& AResourceName);
bool LoadGraphicFromPngResource(QIcon& AGraphic, const QString& AResourceName);

// Width and height of a picture (0 x 0 for a null one).
QSize GetPictureSize(const QImage& APicture);
QSize GetPictureSize(const QPixmap& APicture);

}  // namespace tb
