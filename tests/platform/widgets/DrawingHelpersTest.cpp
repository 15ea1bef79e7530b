// The painting helpers checked pixel by pixel on images: checker and
// gradient fills, alpha blending of a real PNG (per-pixel and constant
// alpha, stretched), and pictures loaded from the program's resources.

#include "platform/widgets/DrawingHelpers.h"

#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QPainter>
#include <QtGui/QPixmap>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Each test paints on a small image of known colour, lets the painter go, and then reads single
// pixels back and compares them with values worked out in the test itself. Canvas supplies the
// filled image, Near allows for rounding where colours are mixed, and Swatch loads the one picture
// that the blending and resource tests share. Calls that must be refused are followed by a
// comparison with a fresh canvas, so a partial paint would show as well as a wrong result. The
// magenta background differs from the fill colours, which makes a pixel painted outside its
// rectangle visible.
const QColor kBackground(255, 0, 255);

// The format has no alpha channel, so pixels read back are opaque and can be compared exactly with
// opaque colours.
QImage Canvas(int AWidth, int AHeight, const QColor& AColor = kBackground)
{
    QImage image(AWidth, AHeight, QImage::Format_RGB32);
    image.fill(AColor);
    return image;
}

// Colours compared channel by channel, within ATolerance.
::testing::AssertionResult Near(const QColor& AActual, const QColor& AExpected, int ATolerance)
{
    // Alpha is not compared. The gradient test relies on this, because its start colour has alpha
    // 0 while the pixel read back has 255. A tolerance of 0 demands equal red, green and blue.
    if (qAbs(AActual.red() - AExpected.red()) <= ATolerance
        && qAbs(AActual.green() - AExpected.green()) <= ATolerance
        && qAbs(AActual.blue() - AExpected.blue()) <= ATolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
        << AActual.name().toStdString() << " is not " << AExpected.name().toStdString();
}

// A function that returns a value cannot use ASSERT, so a failed load is recorded and the image is
// still returned. Callers that go on to use its pixels should check the size first.
QImage Swatch()
{
    QImage swatch;
    EXPECT_TRUE(LoadGraphicFromPngResource(swatch, QStringLiteral("swatch_4x2.png")));
    return swatch;
}

}  // namespace

TEST(DrawingHelpers, CheckerCellsFollowThePainterOriginAndKeepTheBrush)
{
    const QColor a(255, 255, 255);
    const QColor b(90, 90, 90);
    for (const int cellSize : {3, 0}) {
        // A cell size of 0 is expected to paint like 1, which also keeps the divisions below from
        // dividing by zero.
        const int cell = qMax(1, cellSize);
        QImage image = Canvas(30, 30);
        // The corner is deliberately not a multiple of 3. Cells counted from the painter's origin
        // make the first column only two pixels wide (x 4 and 5, since 6 starts the next cell),
        // whereas counting from the rectangle would give three.
        const QRect rect(4, 5, 17, 11);
        {
            QPainter p(&image);
            p.setBrush(QColor(1, 2, 3));
            FillRectChecker(p, rect, a, b, cellSize);
            EXPECT_EQ(p.brush().color(), QColor(1, 2, 3)) << "the brush is restored";
        }
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                // With cell 3, pixel (4,5) gives 1 + 1, which is even, so b; pixel (6,5) gives 2 +
                // 1, which is odd, so a.
                const QColor expected = !rect.contains(x, y) ? kBackground
                    : ((x / cell + y / cell) % 2 == 0)       ? b
                                                             : a;
                // ASSERT ends the test at the first wrong pixel instead of reporting up to 900 of
                // them.
                ASSERT_EQ(image.pixelColor(x, y), expected)
                    << "cell " << cellSize << " at " << x << "," << y;
            }
    }
}

TEST(DrawingHelpers, GradientRunsEdgeToEdgeInBothDirections)
{
    const QColor start(0, 200, 20, 0);  // the colours' alpha plays no part
    const QColor end(200, 0, 220);
    for (const int direction : {0, 1}) {
        QImage image = Canvas(120, 120);
        // The odd sizes make the runs 100 and 50 pixels long, both multiples of 5, so the loop
        // below reaches the last column or row exactly.
        const QRect rect(10, 10, 101, 51);
        {
            QPainter p(&image);
            ASSERT_TRUE(GradientFillRect(p, rect, start, end, direction));
        }
        const int steps = direction == 0 ? rect.width() - 1 : rect.height() - 1;
        for (int i = 0; i <= steps; i += 5) {
            // Halfway across, i = 50 of 100 gives red 100, green 100 and blue 120. The integer
            // division drops fractions, hence the tolerance of 2.
            const QColor expected(start.red() + (end.red() - start.red()) * i / steps,
                start.green() + (end.green() - start.green()) * i / steps,
                start.blue() + (end.blue() - start.blue()) * i / steps);
            // Across the run the colour stays the same.
            for (const int across : {0, 7, 50}) {
                const int x = direction == 0 ? rect.left() + i : rect.left() + across;
                const int y =
                    direction == 0 ? rect.top() + qMin(across, rect.height() - 1) : rect.top() + i;
                EXPECT_TRUE(Near(image.pixelColor(x, y), expected, 2))
                    << "direction " << direction << " step " << i << " across " << across;
            }
        }
        EXPECT_TRUE(Near(image.pixelColor(rect.topLeft()), start, 1));
        EXPECT_TRUE(Near(image.pixelColor(rect.bottomRight()), end, 1));
        EXPECT_EQ(image.pixelColor(rect.left() - 1, rect.top()), kBackground);
        EXPECT_EQ(image.pixelColor(rect.right() + 1, rect.bottom() + 1), kBackground);
    }
    QImage untouched = Canvas(8, 8);
    QPainter p(&untouched);
    // Direction 2 is neither of the two known ones, and the next call has a rectangle of zero
    // width; both must return false and paint nothing.
    EXPECT_FALSE(GradientFillRect(p, QRect(0, 0, 8, 8), start, end, 2));
    EXPECT_FALSE(GradientFillRect(p, QRect(0, 0, 0, 8), start, end, 0));
    p.end();
    EXPECT_EQ(untouched, Canvas(8, 8));
}

TEST(DrawingHelpers, AlphaBlendUsesPixelAndConstantAlpha)
{
    const QImage swatch = Swatch();
    ASSERT_EQ(swatch.size(), QSize(4, 2));
    const QColor white(255, 255, 255);
    // Expected results over white. The constant alpha multiplies the pixel's own: for the blue
    // pixel 128 * 128 / 255 is about 64, so red and green fall from 255 to 191. For opaque red at
    // 128 they fall to 127.
    struct Case {
        int alpha;
        QColor red, halfBlue, clear;
    };
    // Red and white are opaque in the picture, the blue pixel half, the last
    // one fully transparent.
    for (const Case& c : {Case{255, QColor(255, 0, 0), QColor(127, 127, 255), white},
             Case{128, QColor(255, 127, 127), QColor(191, 191, 255), white},
             Case{0, white, white, white}}) {
        // The 4x2 target at (1,1) leaves a border one pixel wide on every side, where the corner
        // checks look for spill.
        QImage image = Canvas(6, 4, white);
        {
            QPainter p(&image);
            ASSERT_TRUE(AlphaBlendCanvas(p, QRect(1, 1, 4, 2), swatch, swatch.rect(), c.alpha));
        }
        // Picture pixel (x, y) lands at (x + 1, y + 1), so the half transparent blue at (2, 0) is
        // read at (3, 1).
        EXPECT_TRUE(Near(image.pixelColor(1, 1), c.red, 1)) << c.alpha;
        EXPECT_TRUE(Near(image.pixelColor(3, 1), c.halfBlue, 2)) << c.alpha;
        EXPECT_TRUE(Near(image.pixelColor(4, 1), c.clear, 0)) << c.alpha;
        EXPECT_EQ(image.pixelColor(0, 0), white);
        EXPECT_EQ(image.pixelColor(5, 3), white);
    }

    // A part of the picture stretched to twice its size: whole cells.
    QImage stretched = Canvas(4, 2, white);
    {
        QPainter p(&stretched);
        // Source columns 0 and 1 each become two columns wide. The exact comparison below fails if
        // scaling smooths the edge between red and green.
        ASSERT_TRUE(AlphaBlendCanvas(p, QRect(0, 0, 4, 2), swatch, QRect(0, 0, 2, 1), 255));
    }
    for (int x = 0; x < 4; ++x)
        for (int y = 0; y < 2; ++y)
            EXPECT_EQ(stretched.pixelColor(x, y), x < 2 ? QColor(255, 0, 0) : QColor(0, 255, 0))
                << x << "," << y;

    // A picture without an alpha channel is opaque, whatever its unused byte.
    QImage opaque(2, 2, QImage::Format_RGB32);
    opaque.fill(0x000000ffu);  // blue, the top byte 0
    QImage target = Canvas(2, 2, white);
    {
        QPainter p(&target);
        ASSERT_TRUE(AlphaBlendCanvas(p, target.rect(), opaque, opaque.rect(), 255));
    }
    EXPECT_EQ(target.pixelColor(1, 1), QColor(0, 0, 255));

    QImage refused = Canvas(4, 4, white);
    QPainter p(&refused);
    // The source starts at column 2 and is 4 wide, so it would end at column 6 of a picture only 4
    // wide. The two calls after it pass a null picture and an empty target.
    EXPECT_FALSE(AlphaBlendCanvas(p, QRect(0, 0, 4, 4), swatch, QRect(2, 0, 4, 2), 255))
        << "the source rectangle leaves the picture";
    EXPECT_FALSE(AlphaBlendCanvas(p, QRect(0, 0, 4, 4), QImage(), QRect(0, 0, 1, 1), 255));
    EXPECT_FALSE(AlphaBlendCanvas(p, QRect(0, 0, 0, 4), swatch, swatch.rect(), 255));
    // Painting is ended before the image is compared.
    p.end();
    EXPECT_EQ(refused, Canvas(4, 4, white));
}

TEST(DrawingHelpers, PicturesFromResourcesByKindOfGraphic)
{
    const QImage swatch = Swatch();
    EXPECT_EQ(GetPictureSize(swatch), QSize(4, 2));
    // This value is what the half blue figures in the blending test rest on.
    EXPECT_EQ(swatch.pixelColor(2, 0).alpha(), 128) << "the picture keeps its alpha";

    QPixmap pixmap;
    ASSERT_TRUE(LoadGraphicFromPngResource(pixmap, QStringLiteral("swatch_4x2.png")));
    EXPECT_EQ(GetPictureSize(pixmap), QSize(4, 2));
    EXPECT_EQ(pixmap.toImage().pixelColor(1, 0), QColor(0, 255, 0));

    QIcon icon;
    ASSERT_TRUE(LoadGraphicFromPngResource(icon, QStringLiteral("swatch_4x2.png")));
    EXPECT_EQ(icon.availableSizes(), QList<QSize>{QSize(4, 2)});
    // Asking for the icon's own size avoids scaling, so the corner pixel can be compared exactly.
    EXPECT_EQ(icon.pixmap(QSize(4, 2)).toImage().pixelColor(0, 0), QColor(255, 0, 0));

    // A missing resource, a resource that is no PNG and an empty name leave
    // the graphic as it was.
    for (const QString& name :
        {QStringLiteral("missing.png"), QStringLiteral("not_a_picture.png"), QString()}) {
        QImage kept = Canvas(3, 3);
        EXPECT_FALSE(LoadGraphicFromPngResource(kept, name)) << name.toStdString();
        EXPECT_EQ(kept, Canvas(3, 3));
        // A new pixmap has undefined contents, so only its size can show that it was left alone;
        // the image above is filled and is compared whole.
        QPixmap keptPixmap(5, 5);
        EXPECT_FALSE(LoadGraphicFromPngResource(keptPixmap, name));
        EXPECT_EQ(keptPixmap.size(), QSize(5, 5));
        QIcon keptIcon;
        EXPECT_FALSE(LoadGraphicFromPngResource(keptIcon, name));
        EXPECT_TRUE(keptIcon.isNull());
    }
    EXPECT_EQ(GetPictureSize(QImage()), QSize(0, 0));
    EXPECT_EQ(GetPictureSize(QPixmap()), QSize(0, 0));
}

}  // namespace tb
