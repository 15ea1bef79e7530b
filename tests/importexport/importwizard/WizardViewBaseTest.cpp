// The wizard view base with small subclasses (offscreen, no shop): a view
// of one page ends at once, pages without tiles are reached only by Next,
// a click on the active page's tile changes nothing, a missing tile
// picture leaves no glyph, and a failing post is logged and swallowed.

#include "importexport/ui/SharedImportExportViewBase.h"

#include "foundation/Exception.h"

#include <QtWidgets/QApplication>

#include <gtest/gtest.h>

namespace tb {

namespace {

class TTestWizardView : public TSharedImportExportViewBase {
public:
    TTestWizardView(QWidget* AParent, int APages, QList<bool> ATiles, int* AExits)
        : TSharedImportExportViewBase(
            AParent, [AExits](TSharedImportExportViewBase*) { ++*AExits; }, AParent),
          FPages(APages), FTiles(std::move(ATiles))
    {
        Initialize();
    }
    int Posts = 0;
    bool FailPost = false;
    void GoNext() { GoNextPage(); }

protected:
    void CreatePages() override
    {
        for (int i = 0; i < FPages; ++i)
            AddPage(QStringLiteral("Page %1").arg(i), QStringLiteral("si_no_such_picture_32_png"),
                FTiles.value(i, true));
    }
    void PostSettings() override
    {
        ++Posts;
        if (FailPost)
            throw Exception(QStringLiteral("post failed"));
    }
    void GoNextPage() override
    {
        const int index = FTbPageControl->ActivePageIndex();
        if (index + 1 < FTbPageControl->count())
            FTbPageControl->setCurrentIndex(index + 1);
        else
            TSharedImportExportViewBase::GoNextPage();
    }
    void GoPreviousPage() override
    {
        FTbPageControl->setCurrentIndex(std::max(0, FTbPageControl->ActivePageIndex() - 1));
    }

private:
    int FPages;
    QList<bool> FTiles;
};

TEST(WizardViewBase, OnePageEndsAtOnceAndTilesFollowThePages)
{
    {
        QWidget host;
        int exits = 0;
        TTestWizardView view(&host, 1, {true}, &exits);
        EXPECT_FALSE(view.ButtonPrev()->isEnabled());
        EXPECT_FALSE(view.TileMenu()->isEnabled());
        view.NextClick();
        EXPECT_EQ(exits, 1);
        EXPECT_EQ(view.Posts, 1);
    }
    QWidget host;
    int exits = 0;
    // The second page has no tile: the tiles count 1 and 2 for pages 0 and 2.
    TTestWizardView view(&host, 4, {true, false, true, true}, &exits);
    ASSERT_EQ(view.Tiles().size(), 3);
    EXPECT_EQ(view.Tiles().at(1)->Number(), QStringLiteral("2"));
    EXPECT_TRUE(view.Tiles().at(0)->icon().isNull());
    EXPECT_EQ(view.ButtonNext()->text(), QStringLiteral("Next [Page Down]"));
    EXPECT_EQ(view.ButtonPrev()->text(), QStringLiteral("Back [Page Up]"));
    EXPECT_TRUE(view.Tiles().at(0)->IsFocusedTile());
    // The active page's tile: nothing moves, the focus stays on it.
    view.DoTileClick(view.Tiles().at(0));
    EXPECT_EQ(view.PageControl()->ActivePageIndex(), 0);
    EXPECT_TRUE(view.Tiles().at(0)->IsFocusedTile());
    view.NextClick();
    EXPECT_EQ(view.PageControl()->ActivePageIndex(), 1);
    EXPECT_TRUE(view.ButtonPrev()->isEnabled());
    for (TWizardTile* tile : view.Tiles())
        EXPECT_FALSE(tile->IsFocusedTile());
    view.DoTileClick(view.Tiles().at(1));
    EXPECT_EQ(view.PageControl()->ActivePageIndex(), 2);
    EXPECT_TRUE(view.Tiles().at(1)->IsFocusedTile());
    view.NextClick();
    // The last page: no Back, no tiles; Next ends.
    EXPECT_EQ(view.PageControl()->ActivePageIndex(), 3);
    EXPECT_FALSE(view.ButtonPrev()->isEnabled());
    EXPECT_FALSE(view.TileMenu()->isEnabled());
    EXPECT_EQ(exits, 0);
    view.NextClick();
    EXPECT_EQ(exits, 1);
}

TEST(WizardViewBase, AFailingPostIsSwallowedAndNextGoesOn)
{
    QWidget host;
    int exits = 0;
    TTestWizardView view(&host, 2, {}, &exits);
    view.FailPost = true;
    EXPECT_NO_THROW(view.OnPostTimer());
    view.NextClick();
    EXPECT_EQ(view.PageControl()->ActivePageIndex(), 1);
}

}  // namespace

}  // namespace tb
