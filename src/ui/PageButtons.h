#pragma once
// The first / previous / next / last page buttons of the paging bars under
// the lists: the desktop theme's arrows, or arrows of our own where the
// theme has none. Main thread.

#include <QtCore/QString>

class QToolButton;
class QWidget;

namespace tb {

// AForward: points right; AToEnd: the arrow with a bar (first / last page).
QToolButton* CreatePageButton(QWidget* AParent, const QString& AName, const QString& AThemeIcon,
    bool AForward, bool AToEnd, const QString& AHint);

}  // namespace tb
