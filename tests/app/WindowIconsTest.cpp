// The program's own icon on the main window, its child windows and its
// dialogs (never Qt's default one), and the core's information box (the
// second start's "already running") with the information icon.
#include "AppTestSupport.h"

#include "app/CoreDialogs.h"
#include "app/DialogBase.h"
#include "app/MainWindow.h"
#include "app/SharedIcons.h"

#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QStyle>

namespace tb {

namespace {

// Installing the program's icon changes the whole application, so each test here has to give that
// state back when it ends.
class WindowIconsTest : public AppTest {
protected:
    void TearDown() override
    {
        // An empty icon is set before the base teardown, or a later test in the same process would
        // start with the program's icon in place.
        QApplication::setWindowIcon(QIcon());
        AppTest::TearDown();
    }
};

// QIcon has no comparison of its own, so icons are compared as 16 by 16 pixel images in one common
// format.
QImage Picture(const QIcon& AIcon)
{
    return AIcon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace

TEST_F(WindowIconsTest, EveryWindowCarriesTheProgramsIcon)
{
    ASSERT_FALSE(ProgramIcon().isNull());
    InstallProgramIcon();
    const QImage program = Picture(ProgramIcon());
    TfmMain main(Ui);
    main.show();
    QMdiSubWindow* child = main.MdiArea()->addSubWindow(new QWidget);
    child->setWindowTitle(QStringLiteral("Products"));
    child->show();
    TfmDialogBase dialog(&main, QStringLiteral("A dialog"));
    for (const QWidget* window : {static_cast<QWidget*>(&main), static_cast<QWidget*>(child),
             static_cast<QWidget*>(&dialog)}) {
        EXPECT_EQ(Picture(window->windowIcon()), program) << window->metaObject()->className();
        // Being equal to the program's picture proves little if that picture were Qt's own, so the
        // style's title bar menu picture is ruled out too.
        EXPECT_NE(Picture(window->windowIcon()),
            Picture(window->style()->standardIcon(QStyle::SP_TitleBarMenuButton)))
            << window->metaObject()->className();
    }
}

TEST_F(WindowIconsTest, TheCoresInformationBoxShowsTheInformationIcon)
{
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QString text;
    // The handler is set before the call because the results are read right after it returns. A
    // failed assertion leaves only the lambda; the icon then stays NoIcon and the check below
    // fails as well.
    WhenModal([&](QWidget* AModal) {
        auto* box = qobject_cast<QMessageBox*>(AModal);
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        text = box->text();
        box->buttons().first()->click();
    });
    CoreInformation(QStringLiteral("Vantrope Tillbay for OpenCart"),
        QStringLiteral("An instance of Vantrope Tillbay for OpenCart already running"));
    EXPECT_EQ(icon, QMessageBox::Information);
    EXPECT_EQ(text, QStringLiteral("An instance of Vantrope Tillbay for OpenCart already running"));
}

}  // namespace tb
