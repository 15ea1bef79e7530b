// The main window and the first web view in it: the editor's page appears
// inside the window that is already on the screen, which keeps its native
// window (re-creating it blanks the whole window for seconds), because the
// window was made with the surface web views draw into.
#include "app/MainWindow.h"
#include "ui/html/HtmlEditorWindows.h"
#include "ui/html/HtmlTestSupport.h"

#include <QtGui/QWindow>
#include <QtQuickWidgets/QQuickWidget>
#include <QtWidgets/QMdiArea>
#include <QtWidgets/QMdiSubWindow>
#include <gtest/gtest.h>

namespace tb::htmltest {
namespace {

const bool kBrowserAppForMainWindow = [] {
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

class MainWindowWebViewTest : public HtmlTest {
protected:
    void TearDown() override
    {
        TfmMain::SetWindowPreparer({});
        HtmlTest::TearDown();
    }
};

}  // namespace

// Qt re-creates a shown window whose first Qt Quick child (a web view)
// appears, where the platform draws such children with OpenGL (not the
// offscreen platform of the tests, which draws everything in software):
// the surface is there before the first show.
TEST_F(MainWindowWebViewTest, TheMainWindowKeepsItsNativeWindowWhenTheFirstEditorAppears)
{
    RegisterHtmlEditorWindows();
    TfmMain main(Ui);
    const QQuickWidget* surface = main.findChild<QQuickWidget*>(QStringLiteral("WebViewSurface"));
    ASSERT_NE(surface, nullptr) << "the main window is made without the web views' surface";
    EXPECT_FALSE(main.windowHandle()) << "prepared before its native window exists";
    main.show();
    EXPECT_FALSE(surface->isVisible());
    ASSERT_TRUE(test::SpinUntil([&] { return main.windowHandle() && main.isVisible(); }));
    const WId before = main.winId();
    QPointer<QWindow> handle = main.windowHandle();

    auto* page = new QWidget;
    page->setWindowTitle(QStringLiteral("Description"));
    auto* layout = new QVBoxLayout(page);
    auto* editor = new TTinyMceHtmlEditor(page, DataDir());
    layout->addWidget(editor);
    ASSERT_TRUE(editor->CreateBrowser());
    editor->LoadEditor();
    QMdiSubWindow* child = main.MdiArea()->addSubWindow(page);
    child->resize(640, 420);
    child->show();
    ASSERT_TRUE(WaitReady(*editor));

    EXPECT_FALSE(handle.isNull()) << "the main window's native window was destroyed";
    EXPECT_EQ(main.windowHandle(), handle.data());
    EXPECT_EQ(main.winId(), before);
    EXPECT_TRUE(main.isVisible());
}

}  // namespace tb::htmltest
