// A long list's grid whose table view is told only a window of the rows:
// what the shop owner does with the keyboard, the wheel, the scroll bar and
// the mouse lands on the list's rows, across the window's edge, with the row
// numbers, the focus and the selection of those rows; edits, the saved
// state and a growing list keep to them too.
#include "platform/grid/TbGrid.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QWheelEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <functional>
#include <map>

namespace tb::test {
namespace {

// Rows made from their number: id = number + 1, name "Row <id>"; names
// written are kept.
class NumberedRows : public TGridRowSource {
public:
    explicit NumberedRows(qsizetype rows) : rows_(rows) { }

    class Rows : public TDataRows {
    public:
        Rows(qsizetype first, qsizetype count, const NumberedRows& owner)
            : first_(first), count_(count), owner_(owner)
        {
        }
        qsizetype rowCount() const override { return count_; }
        int columnCount() const override { return 2; }
        QVariant value(qsizetype row, int column) const override
        {
            const qsizetype n = first_ + row;
            if (column == 0)
                return qint64(n + 1);
            const auto written = owner_.names_.find(n);
            return written != owner_.names_.end() ? written->second
                                                  : QStringLiteral("Row %1").arg(n + 1);
        }
        bool isNull(qsizetype, int) const override { return false; }

    private:
        qsizetype first_, count_;
        const NumberedRows& owner_;
    };

    qsizetype gridRowCount() override { return rows_; }
    void setRows(qsizetype rows) { rows_ = rows; }
    TGridRows gridFetch(qsizetype first, qsizetype count) override
    {
        count = std::min(count, rows_ - first);
        return {{QStringLiteral("id"), QStringLiteral("name")},
            std::make_shared<Rows>(first, count, *this)};
    }
    bool gridSetValue(qsizetype row, const QString& field, const QVariant& value, QString&) override
    {
        if (field != QLatin1String("name"))
            return false;
        names_[row] = value.toString();
        return true;
    }
    QString written(qsizetype row) const
    {
        const auto it = names_.find(row);
        return it == names_.end() ? QString() : it->second;
    }

private:
    qsizetype rows_;
    std::map<qsizetype, QString> names_;
};

void settleEvents()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

constexpr int kThreshold = 100;
constexpr int kWindowRows = 60;

struct GridRowWindowTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_TRUE(iniDir.isValid());
        TTbGridDBTableView::SetLayoutIniFileName(iniDir.filePath(QStringLiteral("settings.ini")));
    }
    void TearDown() override { TTbGridDBTableView::SetLayoutIniFileName({}); }

    // A grid of ten rows in view over the source, the window switched on.
    std::unique_ptr<TTbGrid> makeGrid(NumberedRows& source)
    {
        auto grid = std::make_unique<TTbGrid>(nullptr, nullptr, &source, QStringLiteral("Win"));
        TTbGridDBTableView* view = grid->GridView();
        view->SetStoreToIni(false);
        view->SetRowWindow(kThreshold, kWindowRows);
        view->gridModel().setKeyFieldName(QStringLiteral("id"));
        grid->CreateColumn(nullptr, QStringLiteral("id"), true, QStringLiteral("Id"));
        grid->CreateColumn(nullptr, QStringLiteral("name"), false, QStringLiteral("Name"));
        grid->resize(400, 300);
        grid->show();
        settleEvents();
        const int rowHeight = view->verticalHeader()->defaultSectionSize();
        grid->resize(400, 300 + 10 * rowHeight - view->viewport()->height());
        settleEvents();
        return grid;
    }

    QTemporaryDir iniDir;
};

void pressKey(TTbGridDBTableView* view, int key, Qt::KeyboardModifiers modifiers = {})
{
    QKeyEvent down(QEvent::KeyPress, key, modifiers);
    QApplication::sendEvent(view, &down);
    QKeyEvent up(QEvent::KeyRelease, key, modifiers);
    QApplication::sendEvent(view, &up);
}

void wheelBy(TTbGridDBTableView* view, int notches)
{
    const QPointF at(view->viewport()->rect().center());
    QWheelEvent event(at, view->viewport()->mapToGlobal(at), {}, QPoint(0, -120 * notches),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view->viewport(), &event);
}

// A click on the list's row, which must be in view.
void clickRow(TTbGridDBTableView* view, qsizetype row, Qt::KeyboardModifiers modifiers = {})
{
    const QModelIndex at = view->ViewIndex(row, 1);
    ASSERT_TRUE(at.isValid()) << "row " << row << " is not in the window";
    const QPointF point(view->visualRect(at).center());
    QMouseEvent down(QEvent::MouseButtonPress, point, view->viewport()->mapToGlobal(point),
        Qt::LeftButton, Qt::LeftButton, modifiers);
    QApplication::sendEvent(view->viewport(), &down);
    QMouseEvent up(QEvent::MouseButtonRelease, point, view->viewport()->mapToGlobal(point),
        Qt::LeftButton, Qt::NoButton, modifiers);
    QApplication::sendEvent(view->viewport(), &up);
}

// What the shop owner sees: the list's rows the table view's selection and
// focus stand for, and the number drawn beside the top row.
struct TSeen {
    int top = -1;
    QString topNumber;
    int focused = -1;
    QList<int> selectedInView;
};

TSeen seenIn(TTbGridDBTableView* view)
{
    TSeen result;
    const int topRow = view->rowAt(0);
    result.top = int(view->LogicalRow(view->model()->index(topRow, 0)));
    result.topNumber = view->model()->headerData(topRow, Qt::Vertical).toString();
    result.focused = int(view->LogicalRow(view->currentIndex()));
    for (const QModelIndex& index : view->selectionModel()->selectedRows())
        result.selectedInView.append(int(view->LogicalRow(index)));
    std::sort(result.selectedInView.begin(), result.selectedInView.end());
    return result;
}

QList<int> rowRange(int first, int last)
{
    QList<int> list;
    for (int row = first; row <= last; ++row)
        list.append(row);
    return list;
}

TEST_F(GridRowWindowTest, KeysWheelScrollBarAndClicksLandOnTheListsRowsAcrossTheWindowsEdge)
{
    constexpr int kRows = 1000;
    NumberedRows source(kRows);
    auto grid = makeGrid(source);
    TTbGridDBTableView* view = grid->GridView();
    ASSERT_TRUE(view->RowWindowed());
    ASSERT_EQ(view->viewport()->height() / view->verticalHeader()->defaultSectionSize(), 10);
    constexpr int page = 10;
    QScrollBar* bar = view->RowScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_FALSE(view->verticalScrollBar()->isVisible());
    EXPECT_EQ(bar->maximum(), kRows - page);
    view->SetFocusedRow(-1);
    ASSERT_EQ(view->FocusedRow(), -1);

    struct TStep {
        const char* what;
        std::function<void()> act;
        int top;  // -1: not checked
        int focused;
        QList<int> selected;
    };
    const auto key = [view](int k, Qt::KeyboardModifiers m = {}) {
        return [=] { pressKey(view, k, m); };
    };
    const std::vector<TStep> steps = {
        {"Down without a focused row focuses the top row", key(Qt::Key_Down), 0, 0, {0}},
        {"Down", key(Qt::Key_Down), 0, 1, {1}},
        {"PgDn moves focus and page", key(Qt::Key_PageDown), 10, 11, {11}},
        {"eight PgDn cross the window's edge",
            [=] {
                for (int i = 0; i < 8; ++i)
                    pressKey(view, Qt::Key_PageDown);
            },
            90, 91, {91}},
        {"Shift+PgDn three times selects from where it started",
            [=] {
                for (int i = 0; i < 3; ++i)
                    pressKey(view, Qt::Key_PageDown, Qt::ShiftModifier);
            },
            120, 121, rowRange(91, 121)},
        {"Ctrl+End focuses the last row and leaves the selection",
            key(Qt::Key_End, Qt::ControlModifier), kRows - page, kRows - 1, rowRange(91, 121)},
        {"Shift+Up selects from the start far outside the window",
            key(Qt::Key_Up, Qt::ShiftModifier), kRows - page, kRows - 2, rowRange(91, kRows - 2)},
        {"Ctrl+Home", key(Qt::Key_Home, Qt::ControlModifier), 0, 0, rowRange(91, kRows - 2)},
        {"Up at the first row stays", key(Qt::Key_Up), 0, 0, {0}},
        {"Ctrl+A selects every row of the list", key(Qt::Key_A, Qt::ControlModifier), 0, 0,
            rowRange(0, kRows - 1)},
        {"the wheel scrolls through the edge, focus and selection stay",
            [=] {
                for (int i = 0; i < 30; ++i)
                    wheelBy(view, 1);
            },
            90, 0, rowRange(0, kRows - 1)},
        {"the scroll bar goes anywhere", [=] { bar->setValue(500); }, 500, 0,
            rowRange(0, kRows - 1)},
        {"a click selects its row alone", [=] { clickRow(view, 502); }, 500, 502, {502}},
        {"Shift+click after a long scroll selects the range",
            [=] {
                bar->setValue(800);
                clickRow(view, 803, Qt::ShiftModifier);
            },
            800, 803, rowRange(502, 803)},
        {"Ctrl+click adds a row", [=] { clickRow(view, 806, Qt::ControlModifier); }, 800, 806,
            rowRange(502, 803) + QList<int>{806}},
        {"a focused row set by code is scrolled to", [=] { view->SetFocusedRow(250); }, 250, 250,
            rowRange(502, 803) + QList<int>{806}},
        {"Down then goes on from there", key(Qt::Key_Down), 250, 251, {251}},
        {"PgUp across the edge",
            [=] {
                for (int i = 0; i < 4; ++i)
                    pressKey(view, Qt::Key_PageUp);
            },
            210, 211, {211}},
        {"another key on a focused row scrolled away brings it back into view",
            [=] {
                bar->setValue(600);
                pressKey(view, Qt::Key_Right);
            },
            211, 211, {211}},
    };
    for (const TStep& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        settleEvents();
        const TSeen now = seenIn(view);
        if (step.top >= 0) {
            EXPECT_EQ(view->TopRowIndex(), step.top);
            EXPECT_EQ(now.top, step.top);
            EXPECT_EQ(bar->value(), step.top);
        }
        EXPECT_EQ(now.topNumber, QString::number(now.top + 1));
        EXPECT_EQ(view->FocusedRow(), step.focused);
        const bool focusInWindow = view->ViewIndex(step.focused, 0).isValid();
        EXPECT_EQ(now.focused, focusInWindow ? step.focused : -1) << "the focus drawn";
        EXPECT_EQ(view->SelectedRows(), step.selected);
        // The rows of the window drawn as selected are those of the list's
        // selection inside the window.
        const qsizetype first = view->RowWindow()->offset();
        QList<int> inside;
        for (const int row : step.selected)
            if (row >= first && row < first + view->model()->rowCount())
                inside.append(row);
        EXPECT_EQ(now.selectedInView, inside);
        EXPECT_EQ(view->model()->rowCount(), kWindowRows) << "the table view is told a window";
    }
}

TEST_F(GridRowWindowTest, AnEditIsWrittenToItsRowAndPostedWhenTheWindowMovesAway)
{
    NumberedRows source(1000);
    auto grid = makeGrid(source);
    TTbGridDBTableView* view = grid->GridView();
    view->RowScrollBar()->setValue(700);
    view->SetFocusedRow(703);
    settleEvents();
    // Typed into and left with Enter.
    view->edit(view->ViewIndex(703, 1));
    auto* editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("typed"));
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(editor, &enter);
    settleEvents();
    EXPECT_EQ(source.written(703), QStringLiteral("typed"));
    EXPECT_EQ(
        view->gridModel().value(703, QStringLiteral("name")).toString(), QStringLiteral("typed"));

    // Typed into, then the wheel moves the window past the row: the text is
    // posted to its row, not lost and not written to another.
    view->edit(view->ViewIndex(705, 1));
    editor = view->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->setText(QStringLiteral("scrolled away"));
    view->RowScrollBar()->setValue(100);
    settleEvents();
    EXPECT_EQ(view->TopRowIndex(), 100);
    EXPECT_EQ(source.written(705), QStringLiteral("scrolled away"));
    for (const qsizetype row : {qsizetype(100 + 5), qsizetype(705 - 60), qsizetype(705 + 60)})
        EXPECT_TRUE(source.written(row).isEmpty()) << row;
    view->RowScrollBar()->setValue(700);
    settleEvents();
    EXPECT_EQ(
        view->model()->data(view->ViewIndex(705, 1)).toString(), QStringLiteral("scrolled away"));
}

TEST_F(GridRowWindowTest, SavedStateRowNumbersAndAGrowingListKeepToTheListsRows)
{
    NumberedRows source(50);
    auto grid = makeGrid(source);
    TTbGridDBTableView* view = grid->GridView();
    // Below the threshold the table view sees every row, as any other grid.
    EXPECT_FALSE(view->RowWindowed());
    EXPECT_EQ(view->model()->rowCount(), 50);
    EXPECT_FALSE(view->RowScrollBar()->isVisible());
    view->SetFocusedRow(-1);
    pressKey(view, Qt::Key_Down);
    pressKey(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(view->FocusedRow(), 49);
    view->SelectRow(10, true);
    view->SelectRow(49, true);
    EXPECT_EQ(view->SelectedRows(), (QList<int>{0, 10, 49}));

    // The rows arrive past the threshold (a streamed result): a window from
    // now on, the focus and selection kept.
    source.setRows(100'005);
    view->gridModel().rowCountChanged();
    settleEvents();
    ASSERT_TRUE(view->RowWindowed());
    EXPECT_EQ(view->model()->rowCount(), kWindowRows);
    EXPECT_TRUE(view->RowScrollBar()->isVisible());
    EXPECT_EQ(view->RowScrollBar()->maximum(), 100'005 - 10);
    EXPECT_EQ(view->FocusedRow(), 49);
    EXPECT_EQ(view->SelectedRows(), (QList<int>{0, 10, 49}));

    // The row numbers take the width of the list's last number wherever the
    // window is, as the table view's own header over every row would.
    QHeaderView plain(Qt::Vertical, view);
    plain.setSectionsClickable(true);
    plain.setHighlightSections(true);
    plain.setModel(&view->gridModel());
    plain.hide();
    EXPECT_EQ(view->verticalHeader()->sizeHint().width(), plain.sizeHint().width());
    view->SetTopRowIndex(99'000);
    settleEvents();
    EXPECT_EQ(view->verticalHeader()->sizeHint().width(), plain.sizeHint().width());
    EXPECT_EQ(view->model()->headerData(view->rowAt(0), Qt::Vertical).toString(),
        QStringLiteral("99001"));

    // Deep in the list: rows selected and focused, top row; a refresh
    // (a reload) and the state comes back to the same rows.
    view->ClearSelection();
    view->SetTopRowIndex(80'000);
    for (const int row : {80'002, 80'004, 90'000})
        view->SelectRow(row, true);
    view->SetFocusedRow(80'004);
    settleEvents();
    grid->SaveState();
    view->gridModel().reload();
    EXPECT_TRUE(view->SelectedRows().isEmpty());
    EXPECT_EQ(view->FocusedRow(), -1);
    grid->RestoreState();
    settleEvents();
    EXPECT_EQ(view->TopRowIndex(), 80'000);
    EXPECT_EQ(view->FocusedRow(), 80'004);
    // The row outside the rows read comes back as its block arrives.
    view->SetTopRowIndex(90'000);
    settleEvents();
    view->gridModel().fetchPendingNow();
    settleEvents();
    EXPECT_EQ(view->SelectedRows(), (QList<int>{80'002, 80'004, 90'000}));
    const TSeen now = seenIn(view);
    EXPECT_EQ(now.selectedInView, (QList<int>{90'000}));

    // Clearing the selection clears the rows outside the window too, also
    // when no row inside the window is selected (as a search's next hit
    // clears the selection before it selects its row).
    view->clearSelection();
    EXPECT_TRUE(view->SelectedRows().isEmpty());
    view->SelectRow(80'002, true);
    view->SetTopRowIndex(50'000);
    settleEvents();
    ASSERT_EQ(view->SelectedRows(), (QList<int>{80'002}));
    view->clearSelection();
    EXPECT_TRUE(view->SelectedRows().isEmpty());
}

}  // namespace
}  // namespace tb::test
