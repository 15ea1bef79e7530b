#pragma once
// Plain command pictures drawn at run time: a rounded tile in a colour with
// one or two letters on it, in the ribbon's small and large sizes, for
// commands that have no picture of their own. GUI thread.

#include <QtGui/QColor>
#include <QtGui/QIcon>

namespace tb {

// A tile with ALetters (at most two shown) on AColor, at 16 and 32 pixels.
QIcon RibbonGlyph(const QString& ALetters, const QColor& AColor);

}  // namespace tb
