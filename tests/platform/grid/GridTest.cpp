// The grid stand-in offscreen: lazy loading of a large list, columns and
// their properties, sorting, state by key across a reload, drag reorder,
// and the layout kept in the ini file.
#include "platform/dataset/MemDataSet.h"
#include "platform/grid/TbGrid.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <set>

namespace tb::test {
namespace {

// Rows computed from their number (id = number + 1, name, a sort value),
// counting what the grid asks of it.
class CountingSource : public TGridRowSource {
public:
    // The count is only the starting one; setRows changes it later without telling the grid.
    explicit CountingSource(qsizetype rows) : rows_(rows) { }

    class Rows : public TDataRows {
    public:
        // The block refers to its source and reads the order at the time of each value() call, so
        // the source must outlive the blocks the grid has cached.
        Rows(qsizetype first, qsizetype count, const CountingSource& owner)
            : first_(first), count_(count), owner_(owner)
        {
        }
        qsizetype rowCount() const override { return count_; }
        int columnCount() const override { return 3; }
        QVariant value(qsizetype row, int column) const override
        {
            // An empty order_ means the natural order. After reverse() on 1000 rows, row 0 gives n
            // = 999 and so id 1000.
            const qsizetype n =
                owner_.order_.empty() ? first_ + row : owner_.order_[size_t(first_ + row)];
            switch (column) {
            case 0:
                return qint64(n + 1);
            case 1:
                return QStringLiteral("Row %1").arg(n + 1);
            default:
                // Gives 0, 7, 1, 8, 2 and so on, repeating after 13 rows: unsorted as it comes,
                // and with equal values in longer lists.
                return qint64((n * 7) % 13);
            }
        }
        bool isNull(qsizetype, int) const override { return false; }

    private:
        qsizetype first_, count_;
        const CountingSource& owner_;
    };

    qsizetype gridRowCount() override { return rows_; }
    // Rows came or went at the end (the grid is told by rowCountChanged).
    void setRows(qsizetype rows) { rows_ = rows; }
    TGridRows gridFetch(qsizetype first, qsizetype count) override
    {
        // Noted before the count is cut, one entry for each fetch, so tests can check both how
        // often and where the grid read.
        fetched.push_back(first);
        count = std::min(count, rows_ - first);
        return {{QStringLiteral("id"), QStringLiteral("name"), QStringLiteral("weight")},
            std::make_shared<Rows>(first, count, *this)};
    }
    // The rows come back in reverse order from now on (a re-sort on the server).
    void reverse()
    {
        // The order covers the rows there are at this moment, so a test that changes the count has
        // to do so before reversing.
        order_.clear();
        for (qsizetype i = rows_ - 1; i >= 0; --i)
            order_.push_back(i);
    }

    // First row of each fetch in the order asked; tests clear it to look only at what a later step
    // reads.
    std::vector<qsizetype> fetched;

private:
    qsizetype rows_;
    std::vector<qsizetype> order_;
};

// Gives each test its own directory and ini file, so a layout saved by one test is not picked up
// by another.
struct GridFixture : ::testing::Test {
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without a
        // place for its layout.
        ASSERT_TRUE(iniDir.isValid());
        TTbGridDBTableView::SetLayoutIniFileName(iniDir.filePath(QStringLiteral("settings.ini")));
    }
    // The file name belongs to the class, not to one view, so it would stay set for the tests that
    // follow.
    void TearDown() override { TTbGridDBTableView::SetLayoutIniFileName({}); }

    // Makes a grid of id (read-only), name and weight as columns 0, 1 and 2, not yet shown. The
    // caller keeps the source alive longer than the grid, and calls FinalizeCreation itself where
    // the saved layout matters.
    std::unique_ptr<TTbGrid> makeGrid(
        TGridRowSource* source, const QString& name = QStringLiteral("TestGrid"))
    {
        auto grid = std::make_unique<TTbGrid>(nullptr, nullptr, source, name);
        // Saved state finds its rows again by this field's value, not by their row number.
        grid->GridView()->gridModel().setKeyFieldName(QStringLiteral("id"));
        grid->CreateColumn(nullptr, QStringLiteral("id"), true, QStringLiteral("Id"));
        grid->CreateColumn(nullptr, QStringLiteral("name"), false, QStringLiteral("Name"));
        grid->CreateColumn(nullptr, QStringLiteral("weight"), false, QStringLiteral("Weight"));
        grid->resize(600, 400);
        return grid;
    }

    QTemporaryDir iniDir;
};

TDataFieldDef def(const char* name, TFieldType type)
{
    TDataFieldDef d;
    d.name = QString::fromLatin1(name);
    d.dataType = type;
    return d;
}

// Several passes, because handling one event can post others, such as a layout or a fetch that
// follows a scroll.
void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// The list is far too long to be read whole, so the record of fetches and the size of the cache
// show whether the grid stays lazy.
TEST_F(GridFixture, ALargeListReadsOnlyTheBlocksInView)
{
    CountingSource source(1'000'000);
    auto grid = makeGrid(&source);
    grid->show();
    settle();
    TTbGridModel& model = grid->GridView()->gridModel();
    EXPECT_EQ(model.rowCount(), 1'000'000);
    ASSERT_FALSE(source.fetched.empty());
    EXPECT_EQ(source.fetched.front(), 0);
    // The first show may read the block in view and at most one more.
    EXPECT_LE(source.fetched.size(), 2u);

    grid->GridView()->SetTopRowIndex(500'000);
    settle();
    EXPECT_TRUE(model.isRowLoaded(500'000));
    // The id is the row number plus one, so a block placed at the wrong offset would show here.
    EXPECT_EQ(
        grid->GridView()->gridModel().value(500'000, QStringLiteral("id")).toLongLong(), 500'001);

    grid->GridView()->scrollToBottom();
    settle();
    EXPECT_TRUE(model.isRowLoaded(999'999));
    // Never more than the cache, however far the list is scrolled.
    for (int top = 0; top < 1'000'000; top += 9'973) {
        // The loop makes 101 stops far apart, more than the 60 blocks the cache may hold, so older
        // blocks have to be given up on the way.
        grid->GridView()->SetTopRowIndex(top);
        settle();
    }
    EXPECT_LE(model.cachedRows(), 60 * model.blockSize());
}

// Asking for a cell's data only queues its block, and the queue is worked off later; rows that a
// fast scroll has passed by then are not worth a read.
TEST_F(GridFixture, AsksOfRowsScrolledPastAreDroppedUnread)
{
    CountingSource source(100'000);
    auto grid = makeGrid(&source);
    TTbGridModel& model = grid->GridView()->gridModel();
    // Drops whatever was read while the grid was made, so the counts below belong to the asks of
    // this test alone.
    source.fetched.clear();
    // A fast scroll paints rows of twenty blocks before the event loop runs.
    for (int block = 0; block < 20; ++block)
        model.data(model.index(block * 1000, 1));
    // Works off the queue at once, without waiting for the event loop.
    model.fetchPendingNow();
    EXPECT_EQ(source.fetched.size(), 3u);
    // The last three blocks asked for are read, as the scroll ended there; 20 asks less 3 reads
    // leaves the 17 dropped ones checked next.
    EXPECT_EQ(std::set<qsizetype>(source.fetched.begin(), source.fetched.end()),
        (std::set<qsizetype>{17'000, 18'000, 19'000}));
    EXPECT_EQ(model.droppedAsks(), 17);
    // A reload drops asks made before it.
    model.data(model.index(50'000, 1));
    // Row numbers may mean other records after a reload, so the ask for row 50,000 must not
    // survive it.
    model.reload();
    source.fetched.clear();
    model.fetchPendingNow();
    EXPECT_TRUE(source.fetched.empty());
}

// The row numbers down the side: the grid's header is as wide as the table
// view's own row header would be over the same rows, while rows arrive,
// rows are hidden and the font changes.
TEST_F(GridFixture, RowNumbersTakeTheWidthOfTheTableViewsOwnRowHeader)
{
    CountingSource source(0);
    auto grid = makeGrid(&source);
    TTbGridDBTableView* view = grid->GridView();
    grid->show();
    settle();
    // The table view's own row header, over the same rows with the same font.
    QHeaderView plain(Qt::Vertical, view);
    // QTableView sets these two on its own headers; a bare QHeaderView starts without them, and
    // its size could then differ. The header is declared after the grid, so it is destroyed before
    // the view that is its parent.
    plain.setSectionsClickable(true);
    plain.setHighlightSections(true);
    plain.setModel(&view->gridModel());
    plain.hide();
    // Asks both headers afresh at each call: first the grid's width, then that of the plain header
    // it is measured against.
    const auto widths = [&] {
        return std::make_pair(view->verticalHeader()->sizeHint().width(), plain.sizeHint().width());
    };
    EXPECT_EQ(widths().first, widths().second) << "no rows";
    // The counts stand on both sides of a change in the number of digits, such as 9 and 10 or 99
    // and 100, where the width has to step.
    for (const qsizetype rows :
        {1, 9, 10, 11, 99, 100, 101, 999, 1'000, 12'345, 99'999, 100'000, 1'000'000, 1'000'005}) {
        source.setRows(rows);
        // The source does not announce its new count; without this call the model would keep the
        // old one.
        view->gridModel().rowCountChanged();
        const auto [ours, qts] = widths();
        EXPECT_EQ(ours, qts) << rows << " rows";
        EXPECT_GT(ours, 0) << rows << " rows";
    }
    // Taken at 1,000,005 rows, so it is the width for seven digits.
    const int wide = widths().first;
    // A hidden last row: the widest number shown is the one before it.
    source.setRows(100'000);
    view->gridModel().rowCountChanged();
    // Each header keeps its own hidden rows, so the row is hidden in both. Row 99,999 carries the
    // number 100000, which leaves 99999 as the widest one shown.
    view->setRowHidden(99'999, true);
    plain.setSectionHidden(99'999, true);
    EXPECT_EQ(widths().first, widths().second);
    EXPECT_LT(widths().first, wide);
    view->setRowHidden(99'999, false);
    plain.setSectionHidden(99'999, false);
    EXPECT_EQ(widths().first, widths().second);

    QFont larger = view->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    // The plain header is a child of the view and inherits this font, so both headers change
    // together.
    view->setFont(larger);
    settle();
    EXPECT_EQ(widths().first, widths().second);
    // Six digits at twice the size still take more room than the seven digits measured before.
    EXPECT_GT(widths().first, wide);
    // Fewer rows again (a reload of a shorter list).
    source.setRows(42);
    // No rowCountChanged here: the reload itself has to pick up the smaller count.
    view->gridModel().reload();
    EXPECT_EQ(widths().first, widths().second);
    // The view lays its cells out right of the numbers.
    settle();
    // The viewport starts after the frame and the row header, so its left edge less the frame is
    // the width the header really got.
    EXPECT_EQ(view->viewport()->geometry().left() - view->frameWidth(), widths().second);
}

TEST_F(GridFixture, ColumnsByFieldName)
{
    CountingSource source(10);
    TTbGrid grid(nullptr, nullptr, &source, QStringLiteral("Cols"));
    // A field name of blanks makes no column and raises nothing, so there is no current column
    // afterwards either.
    EXPECT_EQ(
        grid.CreateColumn(nullptr, QStringLiteral("  "), false, QStringLiteral("x")), nullptr);
    EXPECT_EQ(grid.CurrentColumn(), nullptr);

    TTbGridColumn* odd =
        grid.CreateColumn(nullptr, QStringLiteral("a b.c"), false, QStringLiteral("Odd"));
    ASSERT_NE(odd, nullptr);
    // A field name with a blank or a dot leaves the object name empty; a plain one gives the
    // view's name followed by the field, as checked below.
    EXPECT_TRUE(odd->objectName().isEmpty());
    TTbGridColumn* plain =
        grid.CreateColumn(nullptr, QStringLiteral("name"), false, QStringLiteral("Name"));
    EXPECT_EQ(plain->objectName(), QStringLiteral("ColsGridView1name"));
    EXPECT_EQ(grid.CurrentColumn(), plain);
    // The field name identifies the column, so a second column for it is refused even under
    // another caption.
    EXPECT_THROW(grid.CreateColumn(nullptr, QStringLiteral("name"), false, QStringLiteral("Again")),
        TGridError);

    // Properties that bring a button of their own, to see what becomes of it in a read-only and in
    // an editable column.
    struct Buttons : TTbButtonEditProperties {
        Buttons() { buttons().append({QStringLiteral("..."), {}}); }
    };
    TTbGridColumn* locked = grid.CreateColumn(
        EditPropertiesClass<Buttons>(), QStringLiteral("image"), true, QStringLiteral("Image"));
    // A read-only column loses its buttons, while the same class in an editable column keeps its
    // one.
    EXPECT_TRUE(locked->properties()->buttons().isEmpty());
    TTbGridColumn* open = grid.CreateColumn(
        EditPropertiesClass<Buttons>(), QStringLiteral("image2"), false, QStringLiteral("Image"));
    EXPECT_EQ(open->properties()->buttons().size(), 1);

    // This lookup takes the name exactly as written, whereas GetColumnIndexByDbFieldName ignores
    // case and surrounding blanks. The index is 1 because the oddly named column came first.
    EXPECT_EQ(grid.GridView()->GetColIdx(QStringLiteral("name")), 1);
    EXPECT_EQ(grid.GridView()->GetColIdx(QStringLiteral("Name")), -1);
    EXPECT_EQ(grid.GridView()->GetColumnIndexByDbFieldName(QStringLiteral(" NAME ")), 1);
    EXPECT_EQ(grid.Columns().Value(QStringLiteral("name")).Caption, QStringLiteral("Name"));

    // Has to empty both the view's columns and the grid's own list of them, or the two would no
    // longer agree.
    grid.ClearFields();
    EXPECT_EQ(grid.GridView()->ColumnCount(), 0);
    EXPECT_EQ(grid.Columns().Count(), 0);
}

// The columns of a result come in one insertion (the header measures its
// captions once, not once per column), and are the columns one by one
// would have given: names, captions, read-only, the repeated field refused.
TEST_F(GridFixture, ColumnsOfAResultComeInOneInsertion)
{
    CountingSource source(10);
    TTbGrid grid(nullptr, nullptr, &source, QStringLiteral("Cols"));
    grid.CreateColumn(nullptr, QStringLiteral("id"), false, QStringLiteral("Id"));
    TTbGridModel& model = grid.GridView()->gridModel();
    int insertions = 0;
    // Connected after the id column was made, so only the insertion of the batch is counted.
    QObject::connect(&model, &QAbstractItemModel::columnsInserted, [&] { ++insertions; });
    const QList<TTbGridColumn*> added =
        grid.CreateColumns({QStringLiteral("name"), QStringLiteral(" "), QStringLiteral("a b"),
                               QStringLiteral("weight")},
            true);
    EXPECT_EQ(insertions, 1);
    // Four names give three columns, as the blank one is passed over. With the id already there
    // the view has four, and weight ends up at index 3.
    ASSERT_EQ(added.size(), 3);
    EXPECT_EQ(grid.GridView()->ColumnCount(), 4);
    EXPECT_EQ(grid.GridView()->GetColIdx(QStringLiteral("weight")), 3);
    // Columns made from a list of fields have no captions given, so the field name serves as
    // caption.
    EXPECT_EQ(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("weight"));
    EXPECT_EQ(added[0]->objectName(), QStringLiteral("ColsGridView1name"));
    EXPECT_TRUE(added[1]->objectName().isEmpty());
    EXPECT_TRUE(added[2]->readOnly());
    // The last column of the batch becomes the current one, as it would if they were made one by
    // one.
    EXPECT_EQ(grid.CurrentColumn(), added[2]);
    EXPECT_EQ(grid.Columns().Value(QStringLiteral("weight")).Caption, QStringLiteral("weight"));

    // A field already there, or twice in the list: the columns before it come, then the error.
    EXPECT_THROW(grid.CreateColumns({QStringLiteral("x"), QStringLiteral("id")}, true), TGridError);
    // From {x, id} the x is kept and the id refused, which makes 5; the first y of the next list
    // makes 6.
    EXPECT_EQ(grid.GridView()->ColumnCount(), 5);
    EXPECT_THROW(grid.CreateColumns({QStringLiteral("y"), QStringLiteral("y")}, true), TGridError);
    EXPECT_EQ(grid.GridView()->ColumnCount(), 6);
    EXPECT_TRUE(grid.CreateColumns({}, true).isEmpty());
}

TEST_F(GridFixture, HeaderClickGoesToTheOwnerFirst)
{
    CountingSource source(20);
    auto grid = makeGrid(&source);
    TTbGridDBTableView* view = grid->GridView();
    QList<TGridSortOrder> seen;
    bool serverSorts = true;
    // The column already carries its new order when the owner is asked. Returning true means that
    // the owner has sorted, false leaves the sorting to the view.
    view->SetOnHeaderClick([&](TTbGridColumn* column) {
        seen.append(column->sortOrder());
        return serverSorts;
    });
    view->ClickHeader(2);
    view->ClickHeader(2);
    view->ClickHeader(2);
    // The first click sorts ascending, and further clicks on the same column switch back and forth
    // without an unsorted step between.
    EXPECT_EQ(seen,
        (QList<TGridSortOrder>{
            TGridSortOrder::Ascending, TGridSortOrder::Descending, TGridSortOrder::Ascending}));
    // The owner said it sorted, so the model must not sort the rows a second time.
    EXPECT_FALSE(view->gridModel().locallySorted());
    view->ClickHeader(1);
    // Only one column carries a sort order, so a click on another header clears this one's.
    EXPECT_EQ(view->Column(2)->sortOrder(), TGridSortOrder::None);

    serverSorts = false;  // the owner cannot sort by it: the view sorts its rows
    view->ClickHeader(2);
    ASSERT_TRUE(view->gridModel().locallySorted());
    // Below the least weight, which is 0, so the first row passes.
    qint64 previous = -1;
    for (int row = 0; row < 20; ++row) {
        const qint64 w = view->gridModel().value(row, QStringLiteral("weight")).toLongLong();
        // Not strictly greater: the 20 rows have just 13 different weights, so seven of them come
        // twice.
        EXPECT_GE(w, previous);
        previous = w;
    }
}

TEST_F(GridFixture, StateByKeySurvivesAReloadInAnotherOrder)
{
    CountingSource source(1000);
    auto grid = makeGrid(&source);
    grid->show();
    settle();
    TTbGridDBTableView* view = grid->GridView();
    for (int row : {3, 5, 8})
        view->SelectRow(row, true);
    view->SetFocusedRow(5);
    // Rows 3, 5 and 8 carry the ids 4, 6 and 9, one higher than the row numbers.
    EXPECT_EQ(view->GetGridSelectedRecords(QStringLiteral("id")), QStringLiteral("4,6,9"));

    // Must come before the reload, which leaves no selection or focus to save.
    grid->SaveState();
    source.reverse();  // id n now stands at row 1000 - n
    view->gridModel().reload();
    grid->RestoreState();
    // Restoring uses the saved state up, so it cannot be applied a second time.
    EXPECT_FALSE(grid->HasSavedState());
    settle();
    // The restore read the rows around the top; the rest arrive as the list scrolls.
    view->SetTopRowIndex(980);
    settle();
    QList<qint64> ids = view->GetGridSelectedIds(QStringLiteral("id"));
    // Sorted because the reversed rows would give the ids in another order than they were selected
    // in.
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (QList<qint64>{4, 6, 9}));
    // The focus follows id 6 from row 5 to row 994.
    EXPECT_EQ(view->gridModel().value(view->FocusedRow(), QStringLiteral("id")).toLongLong(), 6);
}

TEST_F(GridFixture, ARefreshDeepInALargeListReadsOnlyTheRowsInViewAndRestoresThem)
{
    CountingSource source(1'000'000);
    auto grid = makeGrid(&source);
    grid->show();
    settle();
    TTbGridDBTableView* view = grid->GridView();
    view->SetTopRowIndex(500'010);
    settle();
    for (int row : {500'012, 500'015})
        view->SelectRow(row, true);
    view->SetFocusedRow(500'015);

    grid->SaveState();
    view->gridModel().reload();
    // Cleared after the reload and before the restore, so the list holds just what the restore
    // reads.
    source.fetched.clear();
    grid->RestoreState();
    // The block in view, nothing ahead of it and nothing of the list's start.
    EXPECT_EQ(source.fetched, std::vector<qsizetype>{500'000});
    EXPECT_EQ(view->TopRowIndex(), 500'010);
    EXPECT_EQ(view->GetGridSelectedIds(QStringLiteral("id")), (QList<qint64>{500'013, 500'016}));
    EXPECT_EQ(view->FocusedRow(), 500'015);
}

TEST_F(GridFixture, LoadedRowRangesFollowTheCachedBlocks)
{
    // Not a multiple of the block size, so that the last block is a short one: rows 1,000 to
    // 1,049.
    CountingSource source(1'050);
    auto grid = makeGrid(&source);
    TTbGridModel& model = grid->GridView()->gridModel();
    using Ranges = std::vector<std::pair<qsizetype, qsizetype>>;
    // The grid is never shown in this test, so nothing is read until ensureLoaded asks for it.
    EXPECT_EQ(model.loadedRowRanges(), Ranges{});
    // The blocks are asked for from the end of the list to its start, yet the ranges must come in
    // ascending order.
    model.ensureLoaded(1'040, 1'045);  // the short last block
    model.ensureLoaded(500, 520);
    model.ensureLoaded(0, 150);  // two neighbours make one range
    // Whole blocks of 100 rows are read: 0 to 150 touches the first two, which join into 0 to 199,
    // and 500 to 520 brings 500 to 599.
    EXPECT_EQ(model.loadedRowRanges(), (Ranges{{0, 199}, {500, 599}, {1'000, 1'049}}));
    // Sorted here, every row is loaded.
    ASSERT_TRUE(model.sortLocally(QStringLiteral("weight"), TGridSortOrder::Descending));
    EXPECT_EQ(model.loadedRowRanges(), (Ranges{{0, 1'049}}));
    // The rows loaded for the local sort are given up as well, so no range is left.
    model.reload();
    EXPECT_EQ(model.loadedRowRanges(), Ranges{});
}

TEST(GridStateTest, KeysAndTopRows)
{
    TGridState state;
    state.AddSelected(0, QStringLiteral("7"));  // a text key adds nothing
    state.AddSelected(0, QVariant());
    state.AddSelected(0, 7);
    // The same key as the int before it: keys are compared as numbers whatever integer type they
    // come in, and a repeated one is kept once.
    state.AddSelected(0, qint64(7));
    EXPECT_EQ(state.SelectedRowsOf(0), (QList<qint64>{7}));
    // Nothing was stored under 3, and the start of the list is the answer then.
    EXPECT_EQ(state.GetTopRowIndex(3), 0);
    state.AddTopRowIndex(1, -4);
    // The first value stored holds: -4 counts as the start of the list, and the later 9 does not
    // replace it.
    state.AddTopRowIndex(1, 9);
    EXPECT_EQ(state.GetTopRowIndex(1), 0);
    EXPECT_EQ(StateKeyOf(QStringLiteral(" 12 ")), 12);
    // Text that is no number gives -1, while blanks around a number are ignored.
    EXPECT_EQ(StateKeyOf(QStringLiteral("x")), -1);
    std::unique_ptr<TGridState> none;
    // An empty pointer stands for no saved state, which a caller may pass without asking first.
    RestoreGridState({}, none);  // nothing to do, nothing raised
}

TEST_F(GridFixture, SelectedRecordTextsKeepTheirPlaces)
{
    TMemDataSet data({def("id", ftString)});
    // The empty entry becomes a Null id, so the second record has no text to show.
    for (const char* v : {"5", "", "7"})
        data.appendRecord({v[0] ? QVariant(QString::fromLatin1(v)) : QVariant()});
    TDataSetRowSource source(&data);
    TTbGrid grid(nullptr, nullptr, &source, QStringLiteral("Texts"));
    grid.CreateColumn(nullptr, QStringLiteral("id"), true, QStringLiteral("Id"));
    TTbGridDBTableView* view = grid.GridView();
    for (int row : {0, 1, 2})
        view->SelectRow(row, true);
    // The Null in the middle keeps its place between two commas, so the texts still line up with
    // the rows.
    EXPECT_EQ(view->GetGridSelectedRecords(QStringLiteral("id")), QStringLiteral("5,,7"));
    view->SelectRow(0, false);
    // Rows 1 and 2 are still selected, but an empty text at the start leaves no comma before the
    // 7.
    EXPECT_EQ(view->GetGridSelectedRecords(QStringLiteral("id")), QStringLiteral("7"));
    EXPECT_EQ(view->GetGridSelectedTexts(QStringLiteral("id")), QStringList{QStringLiteral("7")});
}

struct DropCase {
    const char* what;
    // Entry i is the position of id i + 1; a position may occur twice.
    QList<int> positions;  // of ids 1.. in view order
    QList<qint64> dragged;
    // Target and from are indexes into the view order, not ids or positions; from is the focused
    // row, and -1 when there is none.
    int target;
    int from;
    QHash<qint64, int> expected;
};

TEST(SortOrderDropTest, Positions)
{
    // In the first case ids 4 and 5 take positions 0 and 1 and the others move down by two.
    // Dragged downwards, as in the second, the row lands behind its target. In the third the
    // dragged id 4 gets 1 before id 2 and again 3 before id 3, and 3 is what remains.
    const QList<DropCase> cases = {
        {"two rows onto the first", {0, 1, 2, 3, 4}, {4, 5}, 0, 4,
            {{4, 0}, {5, 1}, {1, 2}, {2, 3}, {3, 4}}},
        {"one row down onto the last", {0, 1, 2, 3}, {1}, 3, 0, {{2, 0}, {3, 1}, {4, 2}, {1, 3}}},
        {"a position held twice numbers the dragged at each; the last wins", {0, 1, 1, 2}, {4}, 1,
            3, {{1, 0}, {4, 3}, {2, 2}, {3, 4}}},
        {"no focused row at the start", {0, 1}, {1}, 1, -1, {}},
    };
    for (const DropCase& c : cases) {
        QList<qint64> ids;
        QList<QVariant> positions;
        for (int i = 0; i < c.positions.size(); ++i) {
            ids.append(i + 1);
            positions.append(c.positions.at(i));
        }
        // Without a focused row the result is empty, meaning that no position is to be written.
        EXPECT_EQ(SortOrderDropPositions(ids, positions, c.dragged, c.target, c.from), c.expected)
            << c.what;
    }
}

TEST_F(GridFixture, DraggedRowsTakeTheirNewPositionsAndStaySelected)
{
    TMemDataSet data({def("id", ftInteger), def("pos", ftInteger)});
    // Ids 1 to 6 at positions 0 to 5, so row r holds id r + 1 at the start.
    for (int i = 0; i < 6; ++i)
        data.appendRecord({i + 1, i});
    TDataSetRowSource source(&data);
    TTbGrid grid(nullptr, nullptr, &source, QStringLiteral("Drag"));
    grid.GridView()->gridModel().setKeyFieldName(QStringLiteral("id"));
    grid.CreateColumn(nullptr, QStringLiteral("id"), true, QStringLiteral("Id"));
    grid.CreateColumn(nullptr, QStringLiteral("pos"), false, QStringLiteral("Position"));
    TTbGridDBTableView* view = grid.GridView();
    view->EnableSortOrderDragAndDrop(QStringLiteral("id"), QStringLiteral("pos"));
    view->SetFocusedRow(4);
    view->SelectRow(4, true);
    view->SelectRow(5, true);
    // Takes the ids of the selected rows; from here on the drag goes by id, as row numbers change
    // with the drop.
    view->StartRowDrag();
    EXPECT_EQ(view->DragIdList(), (QList<qint64>{5, 6}));
    ASSERT_TRUE(view->DropRowsAt(0));
    QList<qint64> order;
    // Read through the model without a reload in the test, so the drop itself must have brought
    // the view into the new order.
    for (int row = 0; row < 6; ++row)
        order.append(view->gridModel().value(row, QStringLiteral("id")).toLongLong());
    EXPECT_EQ(order, (QList<qint64>{5, 6, 1, 2, 3, 4}));
    data.first();
    // A hash by id, since only the stored numbers matter here and not the order of the records.
    // They must run from 0 to 5 without a gap.
    QHash<int, int> stored;
    while (!data.eof()) {
        stored.insert(
            data.fieldByName(u"id").value().toInt(), data.fieldByName(u"pos").value().toInt());
        data.next();
    }
    EXPECT_EQ(stored, (QHash<int, int>{{5, 0}, {6, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}}));
    // The selection has to move with the ids, from rows 4 and 5 to rows 0 and 1.
    QList<qint64> selected = view->GetGridSelectedIds(QStringLiteral("id"));
    std::sort(selected.begin(), selected.end());
    EXPECT_EQ(selected, (QList<qint64>{5, 6}));
}

TEST_F(GridFixture, LayoutIsKeptUnderTheViewName)
{
    CountingSource source(10);
    {
        // The grid goes away at the end of this block. Nothing in the test asks for a save, so the
        // layout has to be stored by then.
        auto grid = makeGrid(&source, QStringLiteral("Kept"));
        grid->FinalizeCreation(false);
        TTbGridDBTableView* view = grid->GridView();
        view->SetColumnWidth(view->Column(1), 237);
        // Moves the weight to the front on screen only; Column(0) is still the id and Column(1)
        // the name.
        view->MoveColumn(2, 0);
        view->SetSortOrder(view->Column(1), TGridSortOrder::Descending);
        // Hidden, the id keeps the width it shows with again.
        view->SetColumnWidth(view->Column(0), 61);
        view->SetColumnVisible(view->Column(0), false);
    }
    auto again = makeGrid(&source, QStringLiteral("Kept"));
    again->FinalizeCreation(false);
    TTbGridDBTableView* view = again->GridView();
    EXPECT_EQ(view->Column(1)->width(), 237);
    EXPECT_FALSE(view->Column(0)->visible());
    EXPECT_TRUE(view->isColumnHidden(0));
    view->SetColumnVisible(view->Column(0), true);
    // The width of a hidden column is kept apart from its hidden state, so 61 comes back rather
    // than 0.
    EXPECT_EQ(view->horizontalHeader()->sectionSize(0), 61);
    QStringList order;
    again->GetColumnsOrder(order);
    // The hidden id was the second one on screen and is listed in that place, so the order covers
    // columns out of sight too.
    EXPECT_EQ(order,
        (QStringList{QStringLiteral("weight"), QStringLiteral("id"), QStringLiteral("name")}));
    EXPECT_EQ(view->Column(1)->sortOrder(), TGridSortOrder::Descending);
    // Another view name starts from the designed layout.
    auto other = makeGrid(&source, QStringLiteral("Other"));
    other->FinalizeCreation(false);
    // 100 is the width of a column that has neither a saved nor a set one.
    EXPECT_EQ(other->GridView()->Column(1)->width(), 100);
}

TEST_F(GridFixture, ALeastWidthHoldsOverTheDesignASavedLayoutAndTheUsersResizing)
{
    CountingSource source(10);
    {
        // A layout saved with the name squeezed and the weight widened.
        auto grid = makeGrid(&source, QStringLiteral("Least"));
        grid->FinalizeCreation(false);
        grid->GridView()->SetColumnWidth(grid->GridView()->Column(1), 80);
        grid->GridView()->SetColumnWidth(grid->GridView()->Column(2), 237);
    }
    auto grid = makeGrid(&source, QStringLiteral("Least"));
    TTbGridDBTableView* view = grid->GridView();
    // Otherwise the weight, as the last column, would be stretched to fill the grid, and its saved
    // width could not be checked.
    view->horizontalHeader()->setStretchLastSection(false);
    TTbGridColumn* name = view->Column(1);
    view->SetColumnMinWidth(name, 300);
    // Takes effect at once, raising the width of 100 the column was made with.
    EXPECT_EQ(name->width(), 300);
    grid->FinalizeCreation(false);
    // The saved 80 lies below the least width and must not win, while the 237 saved for the weight
    // is taken as it is.
    EXPECT_EQ(name->width(), 300);
    EXPECT_EQ(view->Column(2)->width(), 237);
    // Dragging its edge: not narrower than the least, wider at will.
    for (const auto& [dragged, kept] : {std::pair{120, 300}, std::pair{350, 350}}) {
        // The header sends the same signal for this call as for a drag with the mouse. The
        // column's own width has to follow the section, also when the header is set back from 120
        // to 300.
        view->horizontalHeader()->resizeSection(1, dragged);
        EXPECT_EQ(view->horizontalHeader()->sectionSize(1), kept) << dragged;
        EXPECT_EQ(name->width(), kept) << dragged;
    }
    // Hidden and shown again, it keeps its width.
    view->SetColumnVisible(name, false);
    view->SetColumnVisible(name, true);
    // It returns at 350, the width last chosen, and not at the least width of 300.
    EXPECT_EQ(view->horizontalHeader()->sectionSize(1), 350);
}

TEST_F(GridFixture, BestFitOnlyWhileAllowed)
{
    TMemDataSet data({def("name", ftString)});
    data.appendRecord({QStringLiteral("A rather long product name that needs room")});
    TDataSetRowSource source(&data);
    TTbGrid grid(nullptr, nullptr, &source, QStringLiteral("Fit"));
    grid.CreateColumn(nullptr, QStringLiteral("name"), false, QStringLiteral("N"));
    // The only column is also the last, and stretching it would hide the width that the best fit
    // gives.
    grid.GridView()->horizontalHeader()->setStretchLastSection(false);
    grid.GridView()->SetCanApplyBestFit(false);
    grid.GridView()->ApplyBestFit();
    // Without permission the call is passed over quietly and the width stays at the initial 100.
    EXPECT_EQ(grid.GridView()->Column(0)->width(), 100);
    grid.GridView()->SetCanApplyBestFit(true);
    grid.GridView()->ApplyBestFit();
    // A bound and not an exact width, as the text's width depends on the font at hand.
    EXPECT_GT(grid.GridView()->Column(0)->width(), 150);
}

TEST_F(GridFixture, CellEditsWriteThroughTheSourceAndReportTheField)
{
    TMemDataSet data(
        {def("id", ftInteger), def("status", ftInteger), def("sort_order", ftInteger)});
    data.appendRecord({1, 0, 3});
    TDataSetRowSource source(&data);
    TTbGrid grid(nullptr, nullptr, &source, QStringLiteral("Edit"));
    QStringList changed;
    grid.SetOnGridChange([&](QObject*, const QString& field) { changed.append(field); });
    // No column is made for the id, so status is column 0 and sort_order column 1 in the model
    // indexes below.
    grid.CreateColumn(EditPropertiesClass<TTbCheckBoxPropertiesNumeric>(), QStringLiteral("status"),
        false, QStringLiteral("Status"));
    grid.CreateColumn(EditPropertiesClass<TTbSpinEditIntegerPositiveOnlyProperties>(),
        QStringLiteral("sort_order"), false, QStringLiteral("Sort"));
    TTbGridModel& model = grid.GridView()->gridModel();
    EXPECT_EQ(model.data(model.index(0, 0), Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
    // The check state is turned into the field's own number: Qt::Checked is 2, but the record must
    // hold 1.
    ASSERT_TRUE(model.setData(model.index(0, 0), int(Qt::Checked), Qt::CheckStateRole));
    ASSERT_TRUE(model.setData(model.index(0, 1), 8, Qt::EditRole));
    // Reported once for each write, by field name and in the order of the edits.
    EXPECT_EQ(changed, (QStringList{QStringLiteral("status"), QStringLiteral("sort_order")}));
    data.first();
    EXPECT_EQ(data.fieldByName(u"status").value().toInt(), 1);
    EXPECT_EQ(data.fieldByName(u"sort_order").value().toInt(), 8);
    grid.GridView()->SetEditable(false);
    // A view that is not editable refuses the write in the model too, not only by keeping its
    // editors closed.
    EXPECT_FALSE(model.setData(model.index(0, 1), 9, Qt::EditRole));
}

TEST_F(GridFixture, FilterRowReportsTheTextsTypedPerField)
{
    CountingSource source(5);
    auto grid = makeGrid(&source);
    grid->SetFilterRowVisible(true);
    int changes = 0;
    QObject::connect(grid->FilterRow(), &TTbGridFilterRow::filterChanged, [&] { ++changes; });
    // The percent sign, underscore and quote must come back as typed; whoever builds a query from
    // the texts has to escape them.
    grid->FilterRow()->SetText(QStringLiteral("name"), QStringLiteral("50%_off'"));
    EXPECT_EQ(changes, 1);
    ASSERT_EQ(grid->FilterRow()->Texts().size(), 1);
    EXPECT_EQ(grid->FilterRow()->Texts().first().first, QStringLiteral("name"));
    EXPECT_EQ(grid->FilterRow()->Texts().first().second, QStringLiteral("50%_off'"));
    grid->SetFilterRowVisible(false);
    // Hiding the row drops its texts, so no filter goes on working out of sight.
    EXPECT_TRUE(grid->FilterRow()->Texts().isEmpty());
}

// Columns that come or go keep every typed text with its own field, shown or
// hidden; a hidden row makes its boxes only when it shows (a window adds its
// columns one by one).
TEST_F(GridFixture, FilterRowTextsStayWithTheirFieldsWhileColumnsComeAndGo)
{
    // Both passes must end with the same texts, although only a visible row has boxes to keep them
    // in.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown" : "hidden");
        CountingSource source(5);
        auto grid = makeGrid(&source);
        grid->show();
        grid->SetFilterRowVisible(shown);
        TTbGridFilterRow* row = grid->FilterRow();
        // Works on a hidden row too, which has to remember the text without a box for it.
        row->SetText(QStringLiteral("name"), QStringLiteral("Row"));
        row->SetText(QStringLiteral("weight"), QStringLiteral("5"));
        TTbGridDBTableView* view = grid->GridView();
        // Removing the first column shifts the others down by one, so texts kept by column index
        // would now belong to the wrong fields.
        view->RemoveColumn(view->Column(0));
        grid->CreateColumn(nullptr, QStringLiteral("note"), false, QStringLiteral("Note"));
        const QList<QPair<QString, QString>> expected = {
            {QStringLiteral("name"), QStringLiteral("Row")},
            {QStringLiteral("weight"), QStringLiteral("5")}};
        // The new note column has no text and is left out, so only the two fields typed into are
        // listed.
        EXPECT_EQ(row->Texts(), expected);
        EXPECT_EQ(row->findChildren<QLineEdit*>().size(), shown ? 3 : 0);

        // In the hidden pass the boxes are made here and must be filled from the remembered texts;
        // in the shown pass the call must change nothing.
        grid->SetFilterRowVisible(true);
        settle();
        const QList<QLineEdit*> boxes = row->findChildren<QLineEdit*>();
        ASSERT_EQ(boxes.size(), 3);
        QStringList texts;
        for (QLineEdit* box : boxes)
            texts.append(box->text());
        // Sorted, since the order of child widgets need not be that of the columns; the empty text
        // belongs to the note.
        std::sort(texts.begin(), texts.end());
        EXPECT_EQ(texts, (QStringList{QString(), QStringLiteral("5"), QStringLiteral("Row")}));
        EXPECT_EQ(row->Texts(), expected);
    }
}

}  // namespace
}  // namespace tb::test
