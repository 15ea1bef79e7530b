#pragma once
// The named colours the windows of the program are designed in: the
// system colours of the original look (fixed values, so a window looks the
// same on every desktop theme) and the standard named colours. Any thread.

#include <QtCore/QString>
#include <QtGui/QColor>

namespace tb::colors {

inline const QColor clWindow{255, 255, 255};
inline const QColor clWindowText{0, 0, 0};
inline const QColor clGradientInactiveCaption{215, 228, 242};
inline const QColor clInactiveCaption{191, 205, 219};
inline const QColor clGrayText{109, 109, 109};
inline const QColor clBtnFace{240, 240, 240};
inline const QColor clBtnHighlight{255, 255, 255};
inline const QColor clBtnShadow{160, 160, 160};
inline const QColor clHighlight{0, 120, 215};
inline const QColor clHotLight{0, 102, 204};
inline const QColor clInfoBk{255, 255, 225};

// The standard colour whose identifier is "cl" + AName (letter case
// ignored): "Green" gives clGreen; false when there is none.
bool StandardColorByName(const QString& AName, QColor& AColor);

}  // namespace tb::colors
