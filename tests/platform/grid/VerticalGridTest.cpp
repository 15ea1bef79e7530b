// The vertical grid offscreen: how a row's text is laid out in its height
// (a multi-line row given several lines shows a long text over them from
// its top; a one-line row of the same height keeps one centred line), and
// how wide the value column is in a narrow and in a wide grid.
#include "platform/grid/VerticalGrid.h"
#include "platform/dataset/DataField.h"
#include "platform/dataset/MemDataSet.h"

#include <QtCore/QItemSelectionModel>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeView>
#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace tb::test {
namespace {

class MultiLineText : public TTbEditProperties {
public:
    bool multiLine() const override { return true; }
};

// The first and last pixel rows of the cell that carry text (dark pixels on
// the light ground); -1 for both when none does.
std::pair<int, int> InkRows(const QImage& ACell)
{
    int first = -1;
    int last = -1;
    for (int y = 0; y < ACell.height(); ++y)
        for (int x = 0; x < ACell.width(); ++x)
            if (qGray(ACell.pixel(x, y)) < 110) {
                if (first < 0)
                    first = y;
                last = y;
                break;
            }
    return {first, last};
}

TEST(VerticalGridTest, ARowOfSeveralLinesWrapsLongMultiLineTextFromItsTop)
{
    const QString text = QStringLiteral(
        "Hand thrown stoneware glazed in the studio, fired twice and packed in straw for the "
        "journey, with a care card and the potter's mark on every piece of the set");
    TMemDataSet data({fieldDef(QStringLiteral("memo"), ftWideString),
        fieldDef(QStringLiteral("plain"), ftWideString)});
    data.appendRecord({text, text});
    data.first();

    TTbVerticalGrid grid(nullptr, QStringLiteral("vgTest"));
    grid.resize(700, 400);
    const struct {
        const char* field;
        TEditPropertiesClass properties;
        bool wraps;
    } rows[] = {
        {"memo", EditPropertiesClass<MultiLineText>(), true},
        {"plain", nullptr, false},
    };
    for (const auto& row : rows) {
        ASSERT_TRUE(grid.CreateRow(
            row.properties, QString::fromLatin1(row.field), false, QString::fromLatin1(row.field)));
        grid.SetCurrentRowLines(TTbVerticalGrid::kMemoLines);
    }
    grid.SetDataSet(&data);
    QTreeView& view = *grid.Grid();
    // The painted cells are looked at: no in-place editor opens over them.
    view.setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid.show();
    QApplication::processEvents();
    view.selectionModel()->clearCurrentIndex();
    QApplication::processEvents();

    const int line = grid.fontMetrics().lineSpacing();
    const QImage shot = view.viewport()->grab().toImage();
    for (int i = 0; i < int(std::size(rows)); ++i) {
        SCOPED_TRACE(rows[i].field);
        const QRect cell = view.visualRect(view.model()->index(i, 1)) & shot.rect();
        ASSERT_GE(cell.height(), line * TTbVerticalGrid::kMemoLines);
        const auto [first, last] = InkRows(shot.copy(cell));
        ASSERT_GE(first, 0) << "the cell shows no text";
        if (rows[i].wraps) {
            EXPECT_LT(first, line) << "the text starts below the first line";
            EXPECT_GT(last - first, 2 * line) << "the text does not reach the third line";
        } else {
            EXPECT_LT(last - first, 2 * line) << "a one-line row shows more than one line";
        }
    }
}

TEST(VerticalGridTest, TheValueColumnFillsANarrowGridAndKeepsItsWidthInAWideOne)
{
    TMemDataSet data({fieldDef(QStringLiteral("name"), ftWideString)});
    data.appendRecord({QStringLiteral("Tea Ceremony Set")});
    data.first();
    TTbVerticalGrid grid(nullptr, QStringLiteral("vgWidths"));
    ASSERT_TRUE(grid.CreateRow(nullptr, QStringLiteral("name"), false, QStringLiteral("Name")));
    grid.SetDataSet(&data);
    grid.show();
    QTreeView& view = *grid.Grid();
    const int wide = TTbVerticalGrid::kRowHeaderWidth + TTbVerticalGrid::kValueWidth + 100;
    // Narrower and narrower, then wide, then narrow again: the value column
    // ends at the view's edge while the grid is narrow.
    for (const int width : {420, 300, wide, 360}) {
        SCOPED_TRACE(width);
        grid.resize(width, 200);
        QApplication::processEvents();
        const QRect value = view.visualRect(view.model()->index(0, 1));
        if (width < wide) {
            EXPECT_EQ(value.right(), view.viewport()->width() - 1);
        } else {
            EXPECT_EQ(value.width(), TTbVerticalGrid::kValueWidth);
        }
    }
}

}  // namespace
}  // namespace tb::test
