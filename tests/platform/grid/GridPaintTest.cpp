// The grid's own painting of plain text cells and of the grid lines gives
// the pixels the style's item painting and the table view's stroked grid
// give, in every state a list shows its cells in.
#include "platform/grid/EditProperties.h"
#include "platform/grid/GridView.h"

#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <functional>

namespace tb::test {
namespace {

// Texts the grid draws from their glyphs (Latin, Cyrillic, Greek, kerned
// pairs, one to be elided) and texts it must lay out: right-to-left
// scripts, combining marks, emoji, a glyph the font lacks, a tab, letters
// the font joins, two scripts in one text, a trailing blank.
const QStringList& SampleTexts()
{
    static const QStringList texts = {
        QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"),
        QStringLiteral("\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1"),
        QStringLiteral("AVA Ta To WAVE Yo"),
        QStringLiteral("\u0645\u0631\u062d\u0628\u0627 \u0628\u0627\u0644\u0639\u0627\u0644\u0645"),
        QStringLiteral("\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"),
        QStringLiteral("Cafe\u0301 noir"),
        QStringLiteral("Smile \U0001F600 now"),
        QStringLiteral("Box \uE000 \u6f22\u5b57"),
        QStringLiteral("tab\there"),
        QStringLiteral("office affluent flow"),
        QStringLiteral("Latin \u0438 \u043a\u0438\u0440\u0438\u043b\u043b\u0438\u0446\u0430"),
        QStringLiteral("trailing blank "),
        QStringLiteral("A text long enough to be elided in this column for sure"),
        QStringLiteral("\u0414\u043b\u0438\u043d\u043d\u044b\u0439 \u0442\u0435\u043a\u0441\u0442 "
                       "\u0434\u043b\u044f \u044d\u0442\u043e\u0439 "
                       "\u043a\u043e\u043b\u043e\u043d\u043a\u0438"),
        QStringLiteral("Bj\u00f6rk ist jung, VAT"),
        QStringLiteral("x"),
    };
    return texts;
}

// Rows of every kind of cell text: numbers, accented words, Nulls, an
// empty text, texts too long for their column, two lines, a check box
// value, and the samples above.
class TextsSource : public TGridRowSource {
public:
    // A block keeps just its first row and its length and computes each value on demand, so it
    // holds no pointer back to the source.
    class Rows : public TDataRows {
    public:
        Rows(qsizetype first, qsizetype count) : first_(first), count_(count) { }
        qsizetype rowCount() const override { return count_; }
        int columnCount() const override { return 7; }
        QVariant value(qsizetype row, int column) const override
        {
            const qsizetype n = first_ + row;
            // The cases repeat with different periods, so neighbouring rows mix them. Row n = 6
            // has the name "Row 7", the price 1.0000, a Null note, an empty description, the flag
            // 0 and the emoji sample.
            switch (column) {
            case 0:
                return qint64(n + 1);
            case 1:
                return n % 4 == 0 ? QStringLiteral("Tävling på Ærø, WAVE To")
                                  : QStringLiteral("Row %1").arg(n + 1);
            case 2:
                // The price is handed over as text with four decimals, so n = 0 gives "0.1429".
                return QString::number(double(n + 1) / 7, 'f', 4);
            case 3:
                return n % 3 == 0 ? QVariant() : QVariant(QStringLiteral("a note"));
            case 4:
                return n % 5 == 1 ? QString()
                    : n % 5 == 2  ? QStringLiteral("two\nlines")
                                  : QStringLiteral("A description far too long for the width "
                                                    "of its column, cut off with an ellipsis");
            case 5:
                return qint64(n % 2);
            default:
                return SampleTexts()[n % SampleTexts().size()];
            }
        }
        bool isNull(qsizetype row, int column) const override
        {
            // Answered from value() so that the two cannot disagree: the note of n = 0, 3, 6 is an
            // invalid QVariant and counts as Null here.
            return value(row, column).isNull();
        }

    private:
        qsizetype first_, count_;
    };

    qsizetype gridRowCount() override { return 1000; }
    TGridRows gridFetch(qsizetype first, qsizetype count) override
    {
        // Cuts the last block to the rows there are: 100 rows asked from 990 give 10.
        count = std::min(count, gridRowCount() - first);
        // The names stand in the column order of value() and match the fields the columns are made
        // for.
        return {{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("price"),
                    QStringLiteral("note"), QStringLiteral("description"), QStringLiteral("flag"),
                    QStringLiteral("sample")},
            std::make_shared<Rows>(first, count)};
    }
};

struct PaintCase {
    const char* name;
    // Runs once the columns have their widths but before the host is shown, so a case may override
    // a width.
    std::function<void(QWidget& host, TTbGridDBTableView& view)> setUp;
};

// The view's pixels once painted the grid's way and once by the style and
// the table view's own grid pen.
struct Paintings {
    QImage own;
    QImage style;
};

// One view is painted twice rather than two views once, so scroll position, selection and column
// layout are the same in both images and a differing pixel can come only from the way of painting.
Paintings PaintBothWays(const PaintCase& ACase)
{
    // Declared before the host: locals are destroyed in reverse order, so the view goes first and
    // never outlives the source it points to.
    TextsSource source;
    QWidget host;
    host.resize(1000, 420);
    auto* view = new TTbGridDBTableView(&host);
    view->SetStoreToIni(false);
    view->resize(host.size());
    view->setDataSource(&source);
    view->gridModel().setKeyFieldName(QStringLiteral("id"));
    for (const char* field : {"id", "name", "price", "note", "description", "flag", "sample"})
        view->AddColumn(QString::fromLatin1(field))->setCaption(QString::fromLatin1(field));
    view->Column(0)->setProperties(std::make_unique<TTbIdEditProperties>());
    view->Column(2)->setProperties(std::make_unique<TTbPriceEditProperties>());
    view->Column(5)->setProperties(std::make_unique<TTbCheckBoxPropertiesNumeric>());
    // Returning false leaves the cell's own text alone; Null notes become a grey "<Null>", which
    // both ways of painting have to show alike.
    view->gridModel().setOnMarkerText(
        [](const QVariant& AValue, QString& AText) {
            if (!AValue.isNull())
                return false;
            AText = QStringLiteral("<Null>");
            return true;
        },
        QColor(128, 128, 128));
    // The key is n + 1, so keys 2, 6 and 10 are bold. Their names are of the plain "Row 2" kind,
    // as the accented name falls on keys 1, 5 and 9.
    view->gridModel().setOnCellStyle(
        [](const QVariant& AKey, const TTbGridColumn& AColumn, TGridCellStyle& AStyle) {
            AStyle.Bold = AKey.toLongLong() % 4 == 2 && AColumn.fieldName() == u"name";
        });
    view->SetColumnWidth(view->Column(1), 150);
    view->SetColumnWidth(view->Column(4), 180);
    view->SetColumnWidth(view->Column(6), 140);
    ACase.setUp(host, *view);
    host.show();
    // Reads the whole list up front, so the rows in view have their values in both images, also in
    // the case that scrolls to row 500.
    view->gridModel().ensureLoaded(0, 999);
    // Lets the pending show, layout and scroll events finish before the first image is taken.
    for (int i = 0; i < 3; ++i)
        QApplication::processEvents();

    auto* delegate = dynamic_cast<TTbGridDelegate*>(view->itemDelegate());
    EXPECT_NE(delegate, nullptr);
    Paintings paintings;
    // This image has to come first, as the two calls below change how the view paints from then
    // on.
    paintings.own = view->viewport()->grab().toImage();
    delegate->SetStylePaintsAll(true);
    view->setGridStyle(Qt::SolidLine);
    paintings.style = view->viewport()->grab().toImage();
    return paintings;
}

// The first pixel that differs, for the failure message.
QString FirstDifference(const QImage& A, const QImage& B)
{
    // The loops run over A's size, so B must have the same size before its pixels are read.
    if (A.size() != B.size())
        return QStringLiteral("sizes differ");
    // Goes from the top row down and from left to right; the pixels are reported as eight hex
    // digits of ARGB, an opaque mid grey as ff808080.
    for (int y = 0; y < A.height(); ++y)
        for (int x = 0; x < A.width(); ++x)
            if (A.pixel(x, y) != B.pixel(x, y))
                return QStringLiteral("(%1, %2): %3 instead of %4")
                    .arg(x)
                    .arg(y)
                    .arg(A.pixel(x, y), 8, 16)
                    .arg(B.pixel(x, y), 8, 16);
    return {};
}

TEST(GridPaintTest, CellsAndGridLinesPaintAsTheStyleAndTheTableViewPaintThem)
{
    const PaintCase cases[] = {
        {"the first rows", [](QWidget&, TTbGridDBTableView&) {}},
        {"scrolled, a column moved and one hidden",
            [](QWidget&, TTbGridDBTableView& AView) {
                // Moving a column changes its place on screen, not its index, so Column(2) is
                // still the price after the move.
                AView.SetTopRowIndex(500);
                AView.horizontalScrollBar()->setValue(1);
                AView.MoveColumn(0, 3);
                AView.SetColumnVisible(AView.Column(2), false);
            }},
        {"rows selected and a current row",
            [](QWidget&, TTbGridDBTableView& AView) {
                AView.SetFocusedRow(2);
                AView.SelectRow(2, true);
                AView.SelectRow(5, true);
            }},
        {"a narrow column and right-to-left",
            [](QWidget& AHost, TTbGridDBTableView& AView) {
                AView.SetColumnWidth(AView.Column(2), 30);
                // Set on the host, since child widgets inherit the layout direction.
                AHost.setLayoutDirection(Qt::RightToLeft);
            }},
        {"under the skins' style sheet",
            [](QWidget& AHost, TTbGridDBTableView& AView) {
                // The rule matches nothing in the grid, but a style sheet on a parent makes Qt
                // paint its children through the style sheet style, which the grid's own painting
                // must still equal.
                AHost.setStyleSheet(
                    QStringLiteral("QStatusBar { border-top: 1px solid #808080; }"));
                AView.SelectRow(1, true);
            }},
        {"a style sheet rule for the items",
            [](QWidget& AHost, TTbGridDBTableView&) {
                // Here the rule does match the cells, so their text colour comes from the style
                // sheet and not from the palette.
                AHost.setStyleSheet(QStringLiteral("QTableView::item { color: #a00000; }"));
            }},
    };
    for (const PaintCase& paintCase : cases) {
        SCOPED_TRACE(paintCase.name);
        // A new host and view for each case, so a style sheet or a selection does not leak into
        // the next one.
        const Paintings paintings = PaintBothWays(paintCase);
        // Two null images have the same size and no pixels, so they would pass the comparison
        // below as equal.
        ASSERT_FALSE(paintings.own.isNull());
        EXPECT_EQ(FirstDifference(paintings.own, paintings.style).toStdString(), "");
    }
}

}  // namespace
}  // namespace tb::test
