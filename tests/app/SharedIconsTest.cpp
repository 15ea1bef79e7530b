// The shared image lists: a picture is loaded once per list and keeps its
// index, unknown names add nothing, each size has its own indexes, the batch
// of additions closes 100 ms after the last one; pictures come from our own
// set and from the installed icon theme.

#include "app/SharedIcons.h"
#include "app/SubCore.h"

#include "../support/WaitUntil.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Pixels that are not fully transparent: something was drawn.
int DrawnPixels(const QImage& AImage)
{
    // A null image has no rows or columns and counts as 0, so a picture that failed to load falls
    // below any threshold the tests set.
    int drawn = 0;
    for (int y = 0; y < AImage.height(); ++y) {
        for (int x = 0; x < AImage.width(); ++x)
            drawn += qAlpha(AImage.pixel(x, y)) > 0 ? 1 : 0;
    }
    return drawn;
}

}  // namespace

TEST(SharedIcons, ANameIsLoadedOnceAndKeepsItsIndexAnUnknownOneAddsNothing)
{
    // The list has no parent and ends with the test, so its indexes start at 0 here whatever other
    // tests loaded.
    TCommonImageList list(16, nullptr);
    const int first = list.GetImageIndex(QStringLiteral("si_product_entity_16_png"));
    ASSERT_EQ(first, 0);
    EXPECT_EQ(list.GetImageIndex(QStringLiteral("si_product_entity_16_png")), first);
    // The same picture under another spelling of its resource name.
    EXPECT_EQ(list.GetImageIndex(QStringLiteral("SI_PRODUCT_ENTITY_16_PNG")), first);
    EXPECT_EQ(list.Count(), 1);

    // Asked twice because a failed name must not be remembered as if it had an index: the second
    // answer has to be -1 as well.
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(list.GetImageIndex(QStringLiteral("si_no_such_picture_16_png")), -1);
    EXPECT_EQ(list.GetImageIndex(QString()), -1);
    EXPECT_EQ(list.Count(), 1);

    // The threshold of 40 out of 256 pixels only tells a drawn picture from an empty one; it does
    // not check what the picture looks like.
    const QPixmap pixmap = list.Pixmap(first);
    EXPECT_EQ(pixmap.size(), QSize(16, 16));
    EXPECT_GT(DrawnPixels(pixmap.toImage()), 40) << "the own SVG picture was not drawn";
    // The list holds one picture, so index 5 is out of range and gives a null pixmap.
    EXPECT_TRUE(list.Pixmap(5).isNull());
}

TEST(SharedIcons, EachSizeHasItsOwnIndexes)
{
    TSharedIcons icons;
    EXPECT_EQ(icons.cil16()->GetImageIndex(QStringLiteral("si_order_entity_16_png")), 0);
    // The customer picture is 1 in the small list and 0 in the 32 pixel one, so an index is only
    // good for the list that gave it.
    EXPECT_EQ(icons.cil16()->GetImageIndex(QStringLiteral("si_customer_entity_16_png")), 1);
    EXPECT_EQ(icons.cil32()->GetImageIndex(QStringLiteral("si_customer_entity_32_png")), 0);
    EXPECT_EQ(icons.cil32()->Pixmap(0).size(), QSize(32, 32));
    EXPECT_EQ(icons.cil64()->Width(), 64);
    // There is no list for a size outside the fixed ones, and the null answer has to be checked by
    // the caller.
    EXPECT_EQ(icons.ListOfSize(20), nullptr);
}

TEST(SharedIcons, TheBatchClosesAHundredMillisecondsAfterTheLastAddition)
{
    TCommonImageList list(24, nullptr);
    // The spy is connected before the first addition, so that no signal can slip by uncounted.
    QSignalSpy changed(&list, &TCommonImageList::Changed);
    const QStringList names = {QStringLiteral("si_order_entity"),
        QStringLiteral("si_customer_entity"), QStringLiteral("si_pos"),
        QStringLiteral("si_cascade"), QStringLiteral("si_tilevert")};
    QElapsedTimer clock;
    clock.start();
    qint64 lastAdded = 0;
    for (const QString& name : names) {
        // Taken before the picture is loaded, so the span measured later is never shorter than the
        // time since the addition and the check for at least 100 ms cannot fail by a late stamp.
        lastAdded = clock.elapsed();
        ASSERT_GE(list.GetImageIndex(name), 0) << name.toStdString();
        EXPECT_TRUE(list.IsLocked());
        // Shorter than the batch's time: the batch stays open.
        test::SpinFor(40);
        // Five waits of 40 ms make 200 ms, so a batch timed from its first addition would close
        // inside this loop; it stays open only because each addition starts the time again. On a
        // busy machine a wait can run past 100 ms, and then the batch may rightly be closed, so
        // the checks are skipped.
        if (clock.elapsed() - lastAdded < 100) {
            EXPECT_TRUE(list.IsLocked());
            EXPECT_EQ(changed.count(), 0);
        }
    }
    ASSERT_TRUE(test::SpinUntil([&] { return !list.IsLocked(); }, 5000));
    EXPECT_GE(clock.elapsed() - lastAdded, 100);
    EXPECT_EQ(changed.count(), 1) << "the users repaint once per batch";
    EXPECT_EQ(list.Count(), names.size());
}

TEST(SharedIcons, PicturesComeFromTheIconThemeWhereItHasAFittingOne)
{
    // The setup script installs the Breeze theme.
    InitIconTheme(false);
    // Stops the test at once if the theme is absent, as the pictures below are expected from it.
    ASSERT_EQ(QIcon::themeName(), QStringLiteral("breeze"));
    struct TCase {
        const char* Name;
        const char* Theme;
    };
    for (const TCase& c :
        {TCase{"si_delete_16_png", "edit-delete"}, TCase{"si_copy_24_png", "edit-copy"},
            TCase{"si_exit", "application-exit"}, TCase{"si_filter_32_png", "view-filter"}}) {
        // value(0) gives an empty string for an empty list, so a name without a theme match fails
        // the comparison instead of reading out of range. The cases cover names with and without a
        // size ending.
        EXPECT_EQ(ThemeIconNames(QString::fromLatin1(c.Name)).value(0), QLatin1String(c.Theme));
        const QIcon icon = SharedIcon(QString::fromLatin1(c.Name));
        ASSERT_FALSE(icon.isNull()) << c.Name;
        EXPECT_GT(DrawnPixels(icon.pixmap(16, 16).toImage()), 10) << c.Name;
    }
    // The base name is in lower case and without the size and "_png" ending; a name that is
    // already bare comes back unchanged.
    EXPECT_EQ(SharedIconBaseName(QStringLiteral("si_Edit_24_png")), QStringLiteral("si_edit"));
    EXPECT_EQ(SharedIconBaseName(QStringLiteral("si_edit")), QStringLiteral("si_edit"));
    EXPECT_TRUE(SharedIcon(QStringLiteral("si_nothing_of_that_name")).isNull());

    QImage image;
    EXPECT_TRUE(LoadPngFromResource(image, QStringLiteral("si_save_16_png"), 16));
    EXPECT_EQ(image.size(), QSize(16, 16));
    EXPECT_FALSE(LoadPngFromResource(image, QStringLiteral("si_nothing_16_png")));

    // Under a dark skin the theme's dark variant draws the same names.
    InitIconTheme(true);
    EXPECT_EQ(QIcon::themeName(), QStringLiteral("breeze-dark"));
    EXPECT_FALSE(SharedIcon(QStringLiteral("si_delete")).isNull());
    // The icon theme applies to the whole application, so the light one is set again for the tests
    // that follow.
    InitIconTheme(false);
}

TEST(SharedIcons, AResourceOfExactlyTheAskedNameWins)
{
    // tests_app carries ":/images/bb_connect_48.png".
    TCommonImageList list(48, nullptr);
    // This name carries its folder and file ending and is found as it stands, without the "si_"
    // form used elsewhere.
    EXPECT_EQ(list.GetImageIndex(QStringLiteral("images/bb_connect_48.png")), 0);
    EXPECT_EQ(list.Pixmap(0).size(), QSize(48, 48));
}

TEST(SharedIcons, TheCategoryTreesFolderPicturesComeFromTheSmallList)
{
    // The lookup is registered before the core is created, so that the core can ask it for its
    // icon indexes.
    RegisterSharedIconLookup();
    TSubCore::CreateSubCore(nullptr);
    // A copy, so the indexes can still be checked after the core is destroyed.
    const TTbIconsIndexes icons = SubCore()->AdditionalUnit()->IconsIndexes();
    TSubCore::DestroySubCore();
    // The lookup is static and outlives the core; clearing it keeps this test's registration from
    // reaching later ones.
    TSubCore::SetIconIndexLookup({});
    // A picture that was not found would show as -1.
    for (const int index :
        {icons.Category, icons.TopCategory, icons.EmptyTopCategory, icons.EmptyCategory})
        EXPECT_GE(index, 0);
    EXPECT_EQ(icons.EmptyTopCategory, icons.EmptyCategory) << "one picture, one index";
    EXPECT_NE(icons.Category, icons.TopCategory);
}

}  // namespace tb
