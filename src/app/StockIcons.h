#pragma once
// Stock icons: the desktop's standard pictures by the shell's stock-icon
// identifiers (77 is the shield that marks a command needing elevated
// rights), taken from the icon theme; the shield mark on buttons and on
// images of the shared lists; a mark drawn over a list image ("SOON"
// on commands that are not available yet). GUI thread.

#include <QtGui/QIcon>
#include <QtGui/QPixmap>

class QAbstractButton;

namespace tb {

class TCommonImageList;

enum class TStockIconSize { sisLarge, sisSmall, sisShellSize };

class TStockIcon {
public:
    static constexpr int SIID_SHIELD = 77;

    // The stock icon, or a null icon when the theme has none for it. Throws
    // Exception "The stock icon identifier [<id>] is invalid" for an
    // identifier outside the shell's range.
    static QIcon GetIcon(int AId, TStockIconSize ASize = TStockIconSize::sisLarge,
        bool AOverlay = false, bool ASelected = false);
    // The same as a picture of the size's pixels (32, 16 or 24); null when none.
    static QPixmap GetBmp(int AId, TStockIconSize ASize = TStockIconSize::sisLarge,
        bool AOverlay = false, bool ASelected = false);
    static int PixelSize(TStockIconSize ASize);
};

// The shield over the lower right quarter of the list's image; nothing for
// an index outside the list.
void AddShieldToImage(TCommonImageList* AList, int AIndex);
// The shield as the button's icon.
void SetShieldOnButton(QAbstractButton* AButton);
// The named picture drawn over the whole image; errors are logged.
void DrawProIcon(TCommonImageList* AList, int AIndex, const QString& AIconResName);

}  // namespace tb
