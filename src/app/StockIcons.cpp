/*
 * Finds stock icons by number and paints marks over them or over images of a shared list. GetIcon
 * does the lookup, from the program's own shield or the icon theme, and the other functions build
 * on it, except DrawProIcon, which takes a named shared picture. The functions that change a list
 * copy the image, paint on the copy and put it back under the same index. A missing picture leaves
 * the list or button as it was.
 */
#include "app/StockIcons.h"

#include "app/SharedIcons.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"

#include <QtCore/QHash>
#include <QtGui/QPainter>
#include <QtWidgets/QAbstractButton>

namespace tb {

namespace {

// The shell's identifiers run from 0 to 180.
constexpr int kStockIconCount = 181;

// Stock identifiers and the freedesktop names that show them, best first.
const QHash<int, QStringList>& ThemeNames()
{
    // An identifier without an entry yields an empty name list, and so a null icon rather than an
    // error.
    static const QHash<int, QStringList> names = {
        {0, {QStringLiteral("text-x-generic")}},
        {3, {QStringLiteral("folder")}},
        {4, {QStringLiteral("folder-open")}},
        {8, {QStringLiteral("drive-harddisk")}},
        {15, {QStringLiteral("computer")}},
        {16, {QStringLiteral("printer")}},
        {17, {QStringLiteral("network-workgroup")}},
        {22, {QStringLiteral("edit-find")}},
        {23, {QStringLiteral("help-contents")}},
        {31, {QStringLiteral("user-trash")}},
        {47, {QStringLiteral("object-locked"), QStringLiteral("emblem-locked")}},
        {78, {QStringLiteral("dialog-warning")}},
        {79, {QStringLiteral("dialog-information")}},
        {80, {QStringLiteral("dialog-error")}},
        {84, {QStringLiteral("edit-delete")}},
    };
    return names;
}

// Pads the picture with transparent pixels to ASize by ASize. It is drawn from the top left
// without scaling, so anything larger is cut off at the right and bottom.
QPixmap Squared(const QPixmap& ABase, int ASize)
{
    QPixmap square(ASize, ASize);
    square.fill(Qt::transparent);
    QPainter painter(&square);
    painter.drawPixmap(0, 0, ABase);
    return square;
}

}  // namespace

int TStockIcon::PixelSize(TStockIconSize ASize)
{
    switch (ASize) {
    case TStockIconSize::sisSmall:
        return 16;
    case TStockIconSize::sisShellSize:
        return 24;
    case TStockIconSize::sisLarge:
        break;
    }
    return 32;
}

QIcon TStockIcon::GetIcon(int AId, TStockIconSize ASize, bool AOverlay, bool ASelected)
{
    // The valid range is 0 to 180; 181 already throws.
    if (AId < 0 || AId >= kStockIconCount)
        throw Exception(QStringLiteral("The stock icon identifier [%1] is invalid").arg(AId));
    // The shield is a picture of our own set; the others come from the theme.
    QIcon icon = AId == SIID_SHIELD ? SharedIcon(QStringLiteral("si_shield")) : QIcon();
    // The table has no entry for the shield, so this loop leaves that icon alone.
    for (const QString& name : ThemeNames().value(AId)) {
        if (icon.isNull() && QIcon::hasThemeIcon(name)) {
            icon = QIcon::fromTheme(name);
            break;
        }
    }
    // The plain icon goes back with all the sizes it has; only the variants below are flattened to
    // a single pixmap.
    if (icon.isNull() || (!AOverlay && !ASelected))
        return icon;
    // The link overlay and the selected state, drawn as the shell would.
    const int size = PixelSize(ASize);
    QPixmap pixmap = icon.pixmap(size, size, ASelected ? QIcon::Selected : QIcon::Normal);
    if (AOverlay) {
        const QIcon link = QIcon::fromTheme(QStringLiteral("emblem-symbolic-link"));
        QPainter painter(&pixmap);
        // The lower left quarter: at size 32 the rectangle starts at (0, 16) and measures 16 by
        // 16.
        link.paint(&painter, QRect(0, size / 2, size / 2, size / 2));
    }
    return QIcon(pixmap);
}

QPixmap TStockIcon::GetBmp(int AId, TStockIconSize ASize, bool AOverlay, bool ASelected)
{
    const QIcon icon = GetIcon(AId, ASize, AOverlay, ASelected);
    if (icon.isNull())
        return {};
    const int size = PixelSize(ASize);
    // QIcon::pixmap may return a picture smaller than requested, so it is padded to the promised
    // size.
    return Squared(icon.pixmap(size, size), size);
}

void AddShieldToImage(TCommonImageList* AList, int AIndex)
{
    if (!AList || AIndex < 0 || AIndex >= AList->Count())
        return;
    const QIcon shield = TStockIcon::GetIcon(TStockIcon::SIID_SHIELD, TStockIconSize::sisSmall);
    if (shield.isNull())
        return;
    const int size = AList->Width();
    QPixmap image = Squared(AList->Pixmap(AIndex), size);
    {
        // The inner block ends the painter before the image is handed to the list; a pixmap should
        // not be passed on while it is still being painted.
        QPainter painter(&image);
        // For a list 16 pixels wide the shield covers 8 by 8 pixels from (8, 8).
        shield.paint(&painter, QRect(size / 2, size / 2, size / 2, size / 2));
    }
    AList->ReplaceImage(AIndex, image);
}

void SetShieldOnButton(QAbstractButton* AButton)
{
    if (!AButton)
        return;
    const QIcon shield = TStockIcon::GetIcon(TStockIcon::SIID_SHIELD, TStockIconSize::sisSmall);
    if (!shield.isNull())
        AButton->setIcon(shield);
}

void DrawProIcon(TCommonImageList* AList, int AIndex, const QString& AIconResName)
{
    // The mark is mere decoration, so a standard exception ends in the log and does not reach the
    // caller.
    try {
        if (!AList || AIndex < 0 || AIndex >= AList->Count())
            return;
        const QIcon mark = SharedIcon(AIconResName);
        if (mark.isNull())
            return;
        const int size = AList->Width();
        QPixmap image = Squared(AList->Pixmap(AIndex), size);
        {
            QPainter painter(&image);
            mark.paint(&painter, QRect(0, 0, size, size));
        }
        AList->ReplaceImage(AIndex, image);
    } catch (const std::exception& E) {
        LogStr(ExceptionText(E), QStringLiteral("uProUtils.DrawProIcon()"));
    }
}

}  // namespace tb
