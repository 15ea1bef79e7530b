// Stock icons from the icon theme: the shield, an identifier the shell
// rejects, and the shield drawn onto an image of a shared list.

#include "app/StockIcons.h"
#include "app/SharedIcons.h"

#include "foundation/Exception.h"

#include <QtGui/QImage>
#include <QtWidgets/QPushButton>

#include <gtest/gtest.h>

namespace tb {

TEST(StockIcons, TheShieldComesFromTheThemeAndAnInvalidIdentifierIsNamed)
{
    InitIconTheme(false);
    const QPixmap shield = TStockIcon::GetBmp(TStockIcon::SIID_SHIELD, TStockIconSize::sisSmall);
    ASSERT_FALSE(shield.isNull());
    EXPECT_EQ(shield.size(), QSize(16, 16));
    EXPECT_EQ(TStockIcon::GetBmp(TStockIcon::SIID_SHIELD).size(), QSize(32, 32));
    // An identifier the shell knows but the theme has no picture for.
    EXPECT_TRUE(TStockIcon::GetIcon(150).isNull());
    for (const int id : {-1, 181, 999}) {
        try {
            TStockIcon::GetIcon(id);
            ADD_FAILURE() << id;
        } catch (const Exception& E) {
            EXPECT_EQ(QString::fromUtf8(E.what()),
                QStringLiteral("The stock icon identifier [%1] is invalid").arg(id));
        }
    }
    QPushButton button;
    SetShieldOnButton(&button);
    EXPECT_FALSE(button.icon().isNull());
}

TEST(StockIcons, TheShieldMarksTheLowerRightQuarterOfAListImage)
{
    InitIconTheme(false);
    TCommonImageList list(32, nullptr);
    const int index = list.GetImageIndex(QStringLiteral("si_tilehoriz"));
    ASSERT_EQ(index, 0);
    const QImage before = list.Pixmap(index).toImage();
    AddShieldToImage(&list, index);
    AddShieldToImage(&list, 5);  // outside the list: nothing
    EXPECT_EQ(list.Count(), 1);
    const QImage after = list.Pixmap(index).toImage();
    ASSERT_EQ(after.size(), QSize(32, 32));
    int upperLeft = 0;
    int lowerRight = 0;
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            if (before.pixel(x, y) == after.pixel(x, y))
                continue;
            (x >= 16 && y >= 16 ? lowerRight : upperLeft) += 1;
        }
    }
    EXPECT_GT(lowerRight, 20);
    EXPECT_EQ(upperLeft, 0);
}

}  // namespace tb
