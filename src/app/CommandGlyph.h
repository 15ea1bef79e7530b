#pragma once
// The pictures of the main window's commands: the shared picture of the
// command's image name (app/SharedIcons.h), or, where there is none, a tile
// with the caption's initials, coloured after the image name, so that
// related commands look alike. GUI thread.

#include <QtGui/QIcon>

namespace tb {

// Up to two initials of the caption's words ("Custom &SQL" gives "CS").
QString GlyphLetters(const QString& ACaption);
QIcon CommandGlyph(const QString& ACaption, const QString& AImageName);

}  // namespace tb
