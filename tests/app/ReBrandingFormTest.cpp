// The program's default logo: the holder keeps both sizes from the pictures
// built into the program, lives once for the run without being shown, and
// the service container hands out the large one as a PNG; a missing
// resource leaves a picture as it was and says which one it was.
#include "app/ReBrandingForm.h"
#include "app/ServiceContainers.h"
#include "foundation/Exception.h"

#include <QtGui/QImage>
#include <QtGui/QPixmap>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>

#include <gtest/gtest.h>

namespace tb::test {
namespace {

TEST(ReBrandingFormTest, TheLogoHolderKeepsBothSizesAndTheServiceHandsOutTheLargeOne)
{
    TReBrandingForm* form = ReBrandingForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(ReBrandingForm(), form) << "one holder for the whole run";
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), QStringLiteral("ReBrandingForm"));
    QApplication::processEvents();
    EXPECT_FALSE(form->isVisible());

    const QImage large = form->GetDefaultImage()->pixmap().toImage();
    const QImage small = form->DefaultImage32()->pixmap().toImage();
    EXPECT_EQ(large.size(), QSize(128, 128));
    EXPECT_EQ(small.size(), QSize(32, 32));
    // Drawn pictures, transparent round the rounded tile.
    EXPECT_EQ(large.pixelColor(0, 0).alpha(), 0);
    EXPECT_EQ(large.pixelColor(64, 20).alpha(), 255);
    EXPECT_EQ(small.pixelColor(16, 5).alpha(), 255);

    TCommonUtilsMethodsContainer common;
    QImage handedOut;
    ASSERT_TRUE(handedOut.loadFromData(common.GetManagerLogo128x128(), "PNG"));
    EXPECT_EQ(handedOut.convertToFormat(QImage::Format_ARGB32),
        large.convertToFormat(QImage::Format_ARGB32));
}

TEST(ReBrandingFormTest, AMissingPictureLeavesTheImageAndNamesTheResource)
{
    QLabel image;
    LoadImageFromResource(&image, QStringLiteral("manager_logo_png_32"));
    ASSERT_EQ(image.pixmap().size(), QSize(32, 32));
    const QImage before = image.pixmap().toImage();
    for (const QString& name : {QStringLiteral("manager_logo_missing"), QString()}) {
        try {
            LoadImageFromResource(&image, name);
            ADD_FAILURE() << "no error for " << name.toStdString();
        } catch (const Exception& e) {
            EXPECT_TRUE(ExceptionText(e).contains(u'"' + name + u'"'))
                << ExceptionText(e).toStdString();
        }
        EXPECT_EQ(image.pixmap().toImage(), before);
    }
    QPixmap kept(5, 5);
    EXPECT_THROW(LoadImageFromResource(kept, QStringLiteral("nothing_png")), Exception);
    EXPECT_EQ(kept.size(), QSize(5, 5));
}

}  // namespace
}  // namespace tb::test
