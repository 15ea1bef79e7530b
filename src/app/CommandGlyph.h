#pragma once
// The pictures of the main window's commands: a tile with the caption's
// initials, coloured after the command's image name, so that related
// commands look alike. GUI thread.

#include <QtGui/QIcon>

namespace tb {

// Up to two initials of the caption's words ("Custom &SQL" gives "CS").
QString GlyphLetters(const QString& ACaption);
QIcon CommandGlyph(const QString& ACaption, const QString& AImageName);

}  // namespace tb
