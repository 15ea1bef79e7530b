#pragma once
// The product window of the window tests that open it as the owner does:
// a shop (both schemas), the window opened, closed by its own close, its
// lists, and the editor's data frame on product 42 with its tab clicked
// open. (A file that uses it makes the browser's process-wide set-up in a
// static initializer, before the application object, as the others do.)
// Thread: main thread.

#include "catalog/Categories.h"
#include "products/EditorProduct.h"
#include "products/Products.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/UiTestSupport.h"
#include "ui/VerticalGridFrames.h"
#include "ui/html/TbCefApplication.h"

#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/TbTreeList.h"
#include "platform/grid/VerticalGrid.h"
#include "support/ListSelection.h"
#include "support/WaitUntil.h"

#include <QtCore/QPointer>
#include <QtTest/QTest>
#include <QtWidgets/QTabBar>
#include <QtWidgets/QTabWidget>

namespace tb::test {

class ProductWindowShop : public uitest::ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        TTbCefApplication::GlobalCEFApp()->StartMainProcess();
    }
    void TearDown() override
    {
        delete Window.data();
        ShopTest::TearDown();
    }
    void Open()
    {
        Window = TfmChildBase::Create<TfmProducts>(Ui);
        Window->resize(1400, 900);
        Window->show();
        ASSERT_TRUE(test::SpinUntil([&] { return Window->Products() != nullptr; }));
        ASSERT_TRUE(test::SpinUntil([&] {
            return Tree().TreeModel().findKey(20).isValid() && List().gridModel().rowCount() > 0;
        }));
    }
    // Closed as the owner closes it (the window frees itself).
    void Close()
    {
        Window->close();
        ASSERT_TRUE(test::SpinUntil([&] { return Window.isNull(); }));
    }
    TControllerProduct& Products() { return *Window->Products(); }
    TDisplayerCategories& CategoryList()
    {
        return *dynamic_cast<TControllerCategory*>(Window->Categories())->DisplayerCategories();
    }
    TTbTreeList& Tree() { return *CategoryList().TbTreeList(); }
    TTbGridDBTableView& List() { return *Products().GridDisplayer()->TbGrid()->GridView(); }
    // The editor's data frame and its vertical grid, once product 42 is in
    // the editor with the frame's tab open.
    TTbVerticalGrid* DataGrid() { return DataFrame() ? DataFrame()->VerticalGrid() : nullptr; }
    TFrameSharedEditorVerticalGridBrantle* DataFrame()
    {
        test::SelectTreeNodes(Tree(), {20});
        EXPECT_TRUE(test::SpinUntil([&] {
            for (int row = 0; row < List().gridModel().rowCount(); ++row) {
                if (List().gridModel().value(row, QStringLiteral("product_id")).toInt() == 42)
                    return true;
            }
            return false;
        }));
        test::SelectGridRows(List(), QStringLiteral("product_id"), {42});
        TFrameSharedEditorVerticalGridBrantle* frame = nullptr;
        EXPECT_TRUE(test::SpinUntil([&] {
            frame = Window->findChild<TFrameSharedEditorVerticalGridBrantle*>(
                QStringLiteral("DataFrame"));
            return frame != nullptr;
        }));
        if (!frame)
            return nullptr;
        // Its tab, clicked open.
        for (QWidget* up = frame->parentWidget(); up; up = up->parentWidget()) {
            auto* tabs = qobject_cast<QTabWidget*>(up);
            if (!tabs)
                continue;
            for (int i = 0; i < tabs->count(); ++i) {
                if (tabs->widget(i)->isAncestorOf(frame))
                    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier,
                        tabs->tabBar()->tabRect(i).center());
            }
        }
        EXPECT_TRUE(test::SpinUntil([&] { return frame->isVisible(); }));
        return frame;
    }

    QPointer<TfmProducts> Window;
};

}  // namespace tb::test
