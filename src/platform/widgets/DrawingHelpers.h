#pragma once
// Colour arithmetic, rectangle layout and painting helpers for custom-drawn
// controls. Colours are QColor (system colours are already resolved);
// rectangles follow the exclusive right and bottom edges of QRect's
// x()+width(). GUI thread for the painting helpers, any thread otherwise.

#include <QtCore/QRect>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtGui/QColor>

class QPainter;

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

}  // namespace tb
