// The screenshot tour: the real program on its sample shop, in a fresh home,
// pictures its main window, every ribbon tab and the application menu into
// screenshots/ of the test build folder, then closes by itself.
#include "ProgramHome.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace tb {

TEST(ScreenshotTour, TheProgramPicturesItsMainWindowTabsAndApplicationMenu)
{
    const QString folder = QStringLiteral(TB_SCREENSHOT_DIR);
    QDir(folder).removeRecursively();
    ProgramHome home;
    home.setVariable(QStringLiteral("TILLBAY_SCREENSHOT_TOUR"), folder);
    auto program = home.start();
    EXPECT_EQ(finish(*program, 180000), 0) << home.log().toStdString();
    EXPECT_TRUE(home.log().contains(QStringLiteral("Screenshot tour finished")))
        << home.log().toStdString();

    for (const char* name :
        {"main-window", "tab-favorites", "tab-store", "tab-reports", "tab-tools", "tab-addons",
            "tab-settings", "application-menu", "manufacturers", "manufacturer-editor"}) {
        const QString file =
            QDir(folder).filePath(QString::fromLatin1(name) + QStringLiteral(".png"));
        QImage image(file);
        ASSERT_FALSE(image.isNull()) << file.toStdString();
        // A window, not an empty grab: wide enough and of more than one colour.
        EXPECT_GE(image.width(), 800) << name;
        EXPECT_NE(image.pixel(10, 10), image.pixel(image.width() / 2, image.height() - 10)) << name;
    }
}

}  // namespace tb
