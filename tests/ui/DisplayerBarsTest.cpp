// The page bar and the filter bar of a list without a list behind them: page
// arithmetic, the page box as typed, and the stored texts, which must be the
// exact Base64 forms (the filters' own text is Base64 inside Base64, so line
// breaks in captions and options survive).
#include "ui/DisplayerFilter.h"
#include "ui/DisplayerPagination.h"

#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSpinBox>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

// Takes bytes, so that the tests can spell out the stored text exactly, with its "\r\n" line ends.
QString barsBase64(const QByteArray& bytes)
{
    return QString::fromLatin1(bytes.toBase64());
}

// Sends the key presses straight to the widget, without a window or focus, and ends with Return,
// which makes a spin box take over the typed text. Character codes serve as key codes, which holds
// for digits: "4" is 0x34, the same as Qt::Key_4.
void typeInto(QWidget& widget, const QString& keys)
{
    for (const QChar c : keys) {
        QKeyEvent press(QEvent::KeyPress, c.unicode(), Qt::NoModifier, QString(c));
        QApplication::sendEvent(&widget, &press);
    }
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(&widget, &enter);
}

TEST(DisplayerPaginationTest, PagesOfAThousandAndOneRows)
{
    QToolBar bar;
    // The null pointers stand where a list would be; the page bar has to work with the tool bar
    // alone.
    TDisplayerPagination pages(nullptr, &bar, nullptr);
    int changes = 0;
    pages.SetOnChange([&](QObject*) { ++changes; });
    // No setting: all rows; the page controls hide, the total stays.
    EXPECT_EQ(pages.RowsPerPage(), 0);
    // Zero rows per page means no paging, so there is one page even without rows.
    EXPECT_EQ(pages.PageCount(), 1);
    EXPECT_EQ(pages.TotalText(), QStringLiteral("Total 0 records are found"));

    pages.SetRowsPerPage(50);
    pages.SetTotalRowCount(1001);
    // 1001 rows at 50 a page fill 20 pages and leave one row, which needs page 21.
    EXPECT_EQ(pages.PageCount(), 21);
    EXPECT_EQ(pages.PagesText(), QStringLiteral("of 21 pages"));
    auto* last = bar.findChild<QToolButton*>(QStringLiteral("si_pagination_goto_last_page_16_png"));
    auto* next = bar.findChild<QToolButton*>(QStringLiteral("si_pagination_goto_next_page_16_png"));
    ASSERT_TRUE(last && next);
    EXPECT_FALSE(last->icon().isNull()) << "the page buttons have icons";
    last->click();
    EXPECT_EQ(pages.CurrentPage(), 21);
    next->click();
    EXPECT_EQ(pages.CurrentPage(), 21) << "next on the last page does nothing";

    auto* box = bar.findChild<QSpinBox*>(QStringLiteral("PageNumber"));
    ASSERT_NE(box, nullptr);
    // Goes back to page 1, so that reaching 21 below is the work of the typed number.
    pages.SetCurrentPage(1);
    // With the old number selected the typed digits replace it instead of being added to it.
    box->findChild<QLineEdit*>()->selectAll();
    typeInto(*box, QStringLiteral("40"));
    // 40 lies beyond the last page and becomes 21; likewise the 0 typed next becomes 1.
    EXPECT_EQ(pages.CurrentPage(), 21);
    box->findChild<QLineEdit*>()->selectAll();
    typeInto(*box, QStringLiteral("0"));
    EXPECT_EQ(pages.CurrentPage(), 1);

    // 0 rows at 20 a page: 0 pages, nothing to press.
    pages.SetRowsPerPage(20);
    pages.SetTotalRowCount(0);
    // With paging on, no rows give no pages, unlike the single page shown when all rows are
    // listed.
    EXPECT_EQ(pages.PageCount(), 0);
    EXPECT_EQ(pages.PagesText(), QStringLiteral("of 0 pages"));
    EXPECT_FALSE(last->isEnabled());
    EXPECT_FALSE(box->isEnabled());
    EXPECT_GT(changes, 0);
}

TEST(DisplayerPaginationTest, UnlistedPageSizesJoinTheChoiceInOrder)
{
    QToolBar bar;
    TDisplayerPagination pages(nullptr, &bar, nullptr);
    auto* view = bar.findChild<QComboBox*>();
    ASSERT_NE(view, nullptr);
    // Reads the box anew on each call, so it shows the choice as it is at that moment.
    const auto items = [&] {
        QStringList texts;
        for (int i = 0; i < view->count(); ++i)
            texts.append(view->itemText(i));
        return texts.join(QLatin1Char(' '));
    };
    pages.SetRowsPerPage(200);
    pages.SetRowsPerPage(1000);
    pages.SetRowsPerPage(50);
    // The sizes are ordered as numbers: 1000 comes after 300, where an order by text would put it
    // before 20. 50 appears once although it was set as well, and ALL stays at the end.
    EXPECT_EQ(items(), QStringLiteral("20 50 100 200 300 1000 ALL"));
}

TEST(DisplayerPaginationTest, TheStoredTextIsBase64OfTheLine)
{
    QToolBar bar;
    TDisplayerPagination pages(nullptr, &bar, nullptr);
    pages.SetRowsPerPage(50);
    // The line end is part of the encoded text, also after the only line.
    EXPECT_EQ(pages.SaveSettingsToString(), barsBase64("RowsPerPage=50\r\n"));
    TDisplayerPagination loaded(nullptr, &bar, nullptr);
    loaded.LoadSettingsFromString(barsBase64("RowsPerPage=300\r\n"));
    EXPECT_EQ(loaded.RowsPerPage(), 300);
    // The bar holds 300 at this point, so the 0 below comes from the unreadable number and is not
    // merely the starting value.
    loaded.LoadSettingsFromString(barsBase64("RowsPerPage=many\r\n"));
    EXPECT_EQ(loaded.RowsPerPage(), 0) << "a page size that is no number shows all rows";
}

TEST(DisplayerFilterTest, SavedFiltersSurviveLineBreaksAndTheTextIsExact)
{
    QToolBar bar;
    TDisplayerWithSearchFilter filters(nullptr, &bar, nullptr);
    // Caption and options contain the same "\r\n" that separates the stored lines, which would
    // break the text if they were stored as they are.
    const TFilter mine{ftBySearch, QStringLiteral("F1"), QStringLiteral("Two\r\nlines"),
        QStringLiteral("Text=a\r\nFields=name")};
    filters.AddNewFilter(mine);
    // The filter's own text is name, caption and options in this order; its kind is not written.
    const QByteArray inner = QByteArray("F1|*CUSTOMFILTERFIELDSEPARATOR*|Two\r\nlines")
        + "|*CUSTOMFILTERFIELDSEPARATOR*|Text=a\r\nFields=name";
    // Base64 has no line breaks, so the encoded filters fit on one line. The second line names the
    // current filter, F1, because adding a filter also selects it.
    const QByteArray lines = "TDisplayerWithSearchFilterCustomFilters=" + inner.toBase64()
        + "\r\nTDisplayerWithSearchFilterFilterName=F1\r\n";
    EXPECT_EQ(filters.SaveSettingsToString(), barsBase64(lines));

    QToolBar other;
    TDisplayerWithSearchFilter loaded(nullptr, &other, nullptr);
    loaded.LoadSettingsFromString(filters.SaveSettingsToString());
    // The filter just loaded and the predefined one, which is there without being stored.
    ASSERT_EQ(loaded.Filters().size(), 2);
    EXPECT_EQ(loaded.GetCurrentFilter().FilterCaption, QStringLiteral("Two\r\nlines"));
    EXPECT_EQ(loaded.GetCurrentFilter().FilterOptions, QStringLiteral("Text=a\r\nFields=name"));
}

TEST(DisplayerFilterTest, BrokenPiecesAreSkippedAndUnknownNamesSelectTheFirst)
{
    const QByteArray sep = "|*CUSTOMFILTERFIELDSEPARATOR*|";
    // Three filters, of which only B has the expected three parts. A has two and C has four, and
    // both are dropped without harm to B.
    const QByteArray joined = "A" + sep + "Two" + "|*CUSTOMFILTERSEPARATOR*|" + "B" + sep + "Bee"
        + sep + "opts" + "|*CUSTOMFILTERSEPARATOR*|" + "C" + sep + "x" + sep + "y" + sep + "z";
    // Names a filter that is not among those loaded, so the selection has to fall back.
    const QByteArray lines = "TDisplayerWithSearchFilterCustomFilters=" + joined.toBase64()
        + "\r\nTDisplayerWithSearchFilterFilterName=Gone\r\n";
    QToolBar bar;
    TDisplayerWithSearchFilter filters(nullptr, &bar, nullptr);
    filters.LoadSettingsFromString(barsBase64(lines));
    // The predefined filter and B.
    ASSERT_EQ(filters.Filters().size(), 2);
    EXPECT_EQ(filters.Filters().at(1).FilterName, QStringLiteral("B"));
    EXPECT_EQ(filters.GetCurrentFilter().FilterName, QStringLiteral("All"));
    // The predefined filter is not deleted.
    filters.DeleteCurrentFilter();
    EXPECT_EQ(filters.Filters().size(), 2);
}

TEST(DisplayerFilterTest, AddOrUpdateMovesAReplacedFilterToTheEnd)
{
    QToolBar bar;
    TDisplayerWithSearchFilter filters(nullptr, &bar, nullptr);
    filters.AddNewFilter({ftBySearch, QStringLiteral("A"), QStringLiteral("a"), {}});
    filters.AddNewFilter({ftBySearch, QStringLiteral("B"), QStringLiteral("b"), {}});
    // The name A is already taken, so the old A goes and the new one is added at the end: All, A,
    // B becomes All, B, A, still three.
    filters.AddOrUpdateFilter(
        {ftBySearch, QStringLiteral("A"), QStringLiteral("a2"), QStringLiteral("o")});
    ASSERT_EQ(filters.Filters().size(), 3);
    EXPECT_EQ(filters.Filters().at(2).FilterName, QStringLiteral("A"));
    EXPECT_EQ(filters.Filters().at(2).FilterCaption, QStringLiteral("a2"));
    // The argument is compared with the captions, not with the names: "b" is the caption of filter
    // B and is found, while "B" is only a name and is not.
    EXPECT_TRUE(filters.CheckIfFilterNameExist(QStringLiteral("b")));
    EXPECT_FALSE(filters.CheckIfFilterNameExist(QStringLiteral("B")));
}

}  // namespace
}  // namespace tb::test
