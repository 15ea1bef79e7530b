// The tree list offscreen: nodes made level by level as they open, a
// stored parent cycle that must not make the tree endless, state by key
// across a reload, the settings text, and drops that the owner decides on.
#include "platform/dataset/MemDataSet.h"
#include "platform/grid/TbTreeList.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QHeaderView>
#include <QtWidgets/QToolBar>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

using namespace Qt::StringLiterals;

// Makes a definition from just a name and a type; every other setting keeps the default of
// TDataFieldDef. The name is read as Latin-1, so names outside that range would come out wrong.
TDataFieldDef field(const char* name, TFieldType type)
{
    TDataFieldDef d;
    d.name = QString::fromLatin1(name);
    d.dataType = type;
    return d;
}

// id, parent, name: 1 Desktops > 2 PC > 3 Gaming; 4 Laptops; 5 Phones > 6 Android.
std::unique_ptr<TMemDataSet> categories()
{
    auto data = std::make_unique<TMemDataSet>(QList<TDataFieldDef>{
        field("category_id", ftInteger), field("parent_id", ftInteger), field("name", ftString)});
    // Values stand in the order of the definitions above: key, parent, name. No row has key 0, so
    // a parent of 0 marks a top row once 0 is set as the root value.
    const QList<QVariantList> rows{{1, 0, u"Desktops"_s}, {2, 1, u"PC"_s}, {3, 2, u"Gaming"_s},
        {4, 0, u"Laptops"_s}, {5, 0, u"Phones"_s}, {6, 5, u"Android"_s}};
    for (const QVariantList& row : rows)
        data->appendRecord(row);
    return data;
}

// Ties a tree source and a tree list to one data set through the same two key fields. The data set
// is not owned and must outlive this object. The list holds a pointer to the source, so source is
// declared before list: members are destroyed in reverse, and the list goes first.
struct Tree {
    explicit Tree(TDataSet* data)
        : source(data, QStringLiteral("category_id"), QStringLiteral("parent_id")),
          list(nullptr, nullptr, QStringLiteral("category_id"), QStringLiteral("parent_id"))
    {
        // Source and list are both told that parent 0 means the top level, and this happens before
        // SetDataSource joins them.
        source.setRootValue(0);
        list.SetRootValue(0);
        list.CreateColumn(nullptr, QStringLiteral("name"), true, QStringLiteral("Name"));
        list.CreateColumn(nullptr, QStringLiteral("category_id"), true, QStringLiteral("ID"));
        list.SetDataSource(&source);
        list.resize(400, 300);
    }
    // The captions of one level only, in model order. The default parent is the invalid index,
    // which stands for the top level, so names() gives the root nodes.
    QStringList names(const QModelIndex& parent = {}) const
    {
        QStringList result;
        TTbTreeListModel& model = list.TreeModel();
        for (int row = 0; row < model.rowCount(parent); ++row)
            result.append(
                model.value(model.index(row, 0, parent), QStringLiteral("name")).toString());
        return result;
    }
    TDataSetTreeSource source;
    TTbTreeList list;
};

TEST(TreeListTest, NodesAreMadeOnlyWhenTheirParentOpens)
{
    auto data = categories();
    Tree tree(data.get());
    TTbTreeListModel& model = tree.list.TreeModel();
    EXPECT_EQ(tree.names(), (QStringList{u"Desktops"_s, u"Laptops"_s, u"Phones"_s}));
    // Three of the six rows: PC, Gaming and Android have no node yet because their parents are
    // closed.
    EXPECT_EQ(model.nodeCount(), 3);
    const QModelIndex desktops = model.index(0, 0);
    EXPECT_TRUE(model.hasChildren(desktops));
    EXPECT_FALSE(model.hasChildren(model.index(1, 0)));  // Laptops
    // The node knows it has a child, yet the child is still to be made. That difference between
    // hasChildren and the node count is what lets the view draw an expander without loading the
    // level.
    EXPECT_TRUE(model.canFetchMore(desktops));
    tree.list.TreeList()->expand(desktops);
    EXPECT_EQ(tree.names(desktops), QStringList{u"PC"_s});
    // One more than before, for PC. Gaming lies below PC, which is still closed, so it is not
    // counted.
    EXPECT_EQ(model.nodeCount(), 4);

    // Locating a deep key opens its path.
    EXPECT_TRUE(tree.list.LocateByKey(3));
    EXPECT_EQ(tree.list.FocusedKey().toInt(), 3);
    // The path to 3 is 1 > 2 > 3, so PC must have been opened on the way even though the test
    // itself opened only Desktops.
    EXPECT_TRUE(tree.list.TreeList()->isExpanded(model.findLoadedKey(2)));
    // An unknown key leaves the focus.
    EXPECT_FALSE(tree.list.LocateByKey(99));
    EXPECT_EQ(tree.list.FocusedKey().toInt(), 3);

    // Five nodes exist by now, as locating Gaming made it. Opening everything adds Android, and
    // selection then covers all six.
    tree.list.ExpandAndSelectAll();
    EXPECT_EQ(model.nodeCount(), 6);
    EXPECT_EQ(tree.list.SelectedKeys().size(), 6);
}

TEST(TreeListTest, AStoredParentCycleEndsTheBranch)
{
    // 1 > 2 > 3 and 3's row claims 1 as a child again through a second row of key 1.
    TMemDataSet data(
        {field("category_id", ftInteger), field("parent_id", ftInteger), field("name", ftString)});
    data.appendRecord({1, 0, u"Top"_s});
    data.appendRecord({2, 1, u"Child"_s});
    data.appendRecord({3, 2, u"Grandchild"_s});
    // This closes the loop 1 > 2 > 3 > 1. Followed blindly, each pass would make three more nodes
    // and full expansion would not finish.
    data.appendRecord({1, 3, u"Top again"_s});
    // A loop of length one. Its parent is not the root value, so no walk down from 0 would reach
    // it, but it is still expected at the top level.
    data.appendRecord({7, 7, u"Own parent"_s});
    Tree tree(&data);
    tree.list.FullExpand();  // must end
    EXPECT_EQ(tree.names(), (QStringList{u"Top"_s, u"Own parent"_s}));
    TTbTreeListModel& model = tree.list.TreeModel();
    const QModelIndex grandchild = model.findKey(3);
    ASSERT_TRUE(grandchild.isValid());
    // The branch stops at 3: the second row of key 1 is not shown there, because 1 is already an
    // ancestor. It does not turn up among the top names either.
    EXPECT_EQ(model.rowCount(grandchild), 0);
    EXPECT_EQ(model.rowCount(model.findKey(7)), 0);
}

TEST(TreeListTest, ExpandedSelectedAndFocusedNodesSurviveAReloadByKey)
{
    auto data = categories();
    Tree tree(data.get());
    // Locating Android also opens Phones, which is why key 5 is expected to be open after the
    // reload although it is never expanded by name.
    ASSERT_TRUE(tree.list.LocateByKey(6));
    tree.list.MarkFocusedSelected();
    tree.list.TreeList()->expand(tree.list.TreeModel().findKey(1));
    // The state has to be taken before the rows change, while the nodes it describes still exist.
    tree.list.SaveState();
    // Rows come back in another order and with one more.
    data->first();
    // The cursor is on the first row, so this removes Desktops. It is appended again at the end,
    // which puts the child PC ahead of its parent and shifts the row positions; only the keys
    // still match.
    data->deleteRecord();
    data->appendRecord({1, 0, u"Desktops"_s});
    data->appendRecord({8, 5, u"iOS"_s});
    tree.list.TreeModel().reload();
    tree.list.RestoreState();
    // Restoring uses the saved state up, so a second restore would have nothing to work from.
    EXPECT_FALSE(tree.list.HasSavedState());
    EXPECT_EQ(tree.list.FocusedKey().toInt(), 6);
    EXPECT_EQ(tree.list.SelectedKeys(), QList<QVariant>{6});
    TTbTreeListModel& model = tree.list.TreeModel();
    EXPECT_TRUE(tree.list.TreeList()->isExpanded(model.findLoadedKey(1)));
    EXPECT_TRUE(tree.list.TreeList()->isExpanded(model.findLoadedKey(5)));
    // PC is loaded because Desktops is open, but it was closed when the state was saved and has to
    // stay so.
    EXPECT_FALSE(tree.list.TreeList()->isExpanded(model.findLoadedKey(2)));
}

// The settings text is up to three Base64 items parted by commas: the auto width flag, the column
// order by field name, and the widths as name:width pairs. Each case is loaded into a fresh tree,
// then saved and loaded into another to show that the round trip keeps the state.
TEST(TreeListTest, SettingsKeepAutoWidthAndColumnOrder)
{
    auto data = categories();
    Tree tree(data.get());
    QToolBar bar;
    tree.list.AddDefaultBarButtons(&bar, nullptr);
    QStringList names;
    for (QAction* action : bar.actions()) {
        if (!action->isSeparator())
            names.append(action->objectName());
    }
    EXPECT_EQ(names,
        (QStringList{
            u"CollapseTreelistButton"_s, u"ExpandTreelistButton"_s, u"AutoWidthButton"_s}));
    auto b64 = [](const char* text) { return QString::fromLatin1(QByteArray(text).toBase64()); };

    struct Case {
        QString settings;
        bool autoWidth;
        QStringList order;
        // How many best fits loading should cause: one when the text turns auto width off, none
        // when it stays on.
        int bestFits;
        int nameWidth = 0;  // the name column's width, when the case sets one
    };
    // The refused texts matter as a whole: in the last case the first two items are valid, but
    // "wide" is not a number, so even the leading "0" is not applied and auto width stays on.
    const QList<Case> cases{
        // Only the first item: the width choice changes, the order stays.
        {b64("0"), false, {u"name"_s, u"category_id"_s}, 1},
        // A field no longer shown is skipped; the named ones go first.
        {b64("1") + u","_s + b64("gone,category_id"), true, {u"category_id"_s, u"name"_s}, 0},
        {QString(), true, {u"name"_s, u"category_id"_s}, 0},
        // Fixed widths come back, a gone column's width is skipped.
        {b64("0") + u","_s + b64("category_id,name") + u","_s + b64("gone:50,name:240"), false,
            {u"category_id"_s, u"name"_s}, 1, 240},
        // A text that is not what the tree stored leaves it as built.
        {u"%%%,@@"_s, true, {u"name"_s, u"category_id"_s}, 0},
        {b64("0") + u","_s + b64("name") + u","_s + b64("name:wide"), true,
            {u"name"_s, u"category_id"_s}, 0},
    };
    // Looks the column up by field first, because sectionSize wants the model's column index and
    // not the place on screen, which a loaded order can change.
    const auto nameWidth = [](const Tree& ATree) {
        TTbGridColumn* name = nullptr;
        ATree.list.GetColumn(u"name"_s, name);
        return ATree.list.TreeList()->header()->sectionSize(
            ATree.list.TreeModel().columnIndex(name));
    };
    for (const Case& c : cases) {
        Tree fresh(data.get());
        QToolBar freshBar;
        fresh.list.AddDefaultBarButtons(&freshBar, nullptr);
        fresh.list.LoadSettings(c.settings);
        EXPECT_EQ(fresh.list.AutoWidth(), c.autoWidth) << c.settings.toStdString();
        QStringList order;
        fresh.list.GetColumnsOrder(order);
        EXPECT_EQ(order, c.order) << c.settings.toStdString();
        EXPECT_EQ(fresh.list.BestFitCount(), c.bestFits) << c.settings.toStdString();
        if (c.nameWidth > 0) {
            EXPECT_EQ(nameWidth(fresh), c.nameWidth) << c.settings.toStdString();
        }
        // What is saved loads back to the same state.
        Tree again(data.get());
        QToolBar againBar;
        again.list.AddDefaultBarButtons(&againBar, nullptr);
        again.list.LoadSettings(fresh.list.SaveSettings());
        QStringList againOrder;
        again.list.GetColumnsOrder(againOrder);
        EXPECT_EQ(againOrder, c.order);
        EXPECT_EQ(again.list.AutoWidth(), c.autoWidth);
        if (c.nameWidth > 0) {
            EXPECT_EQ(nameWidth(again), c.nameWidth);
        }
    }
}

TEST(TreeListTest, DropsAreHandedToTheOwner)
{
    auto data = categories();
    Tree tree(data.get());
    QList<QVariant> moved;
    QVariant target;
    // The callback gets keys, not model indexes, so the owner can apply the move to its own data.
    tree.list.SetOnNodesMoved([&](const QList<QVariant>& keys, const QVariant& onto) {
        moved = keys;
        target = onto;
    });
    TTbTreeListModel& model = tree.list.TreeModel();
    tree.list.DropNodes({4}, model.findKey(5));
    EXPECT_EQ(moved, QList<QVariant>{4});
    EXPECT_EQ(target.toInt(), 5);
    // The control moved nothing itself.
    EXPECT_EQ(tree.names(), (QStringList{u"Desktops"_s, u"Laptops"_s, u"Phones"_s}));

    // A control that was never registered drops nothing.
    QWidget registered, stranger;
    int drops = 0;
    // The owner's predicate decides which controls may drop. The stranger fails it, so the drop
    // callback is not reached and the count stays 0.
    tree.list.SetCanDropFrom([&](QObject* source) { return source == &registered; });
    tree.list.SetOnExternalDrop([&](QObject*, const QVariant& onto) {
        ++drops;
        target = onto;
    });
    tree.list.DropFrom(&stranger, model.findKey(1));
    EXPECT_EQ(drops, 0);
    tree.list.DropFrom(&registered, model.findKey(1));
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(target.toInt(), 1);
}

TEST(TreeListTest, ACellEditIsWrittenToTheDataSet)
{
    auto data = categories();
    Tree tree(data.get());
    tree.list.SetEditable(true);
    TTbTreeListModel& model = tree.list.TreeModel();
    // Editing needs more than the list's switch: the column's own read only flag is cleared for
    // the name here, and the ID column, which keeps it, refuses a write below.
    model.column(0)->setReadOnly(false);
    const QModelIndex laptops = model.findKey(4);
    ASSERT_TRUE(model.setData(laptops, QStringLiteral("Notebooks")));
    EXPECT_EQ(model.value(laptops, QStringLiteral("name")).toString(), u"Notebooks"_s);
    // A field is read from the current record, so the cursor must be moved to Laptops before the
    // stored name can be checked.
    ASSERT_TRUE(data->locate(QStringLiteral("category_id"), 4));
    EXPECT_EQ(data->fieldByName(u"name").asString(), u"Notebooks"_s);
    // The ID column stays read only.
    EXPECT_FALSE(model.setData(laptops.sibling(laptops.row(), 1), 40));
}

}  // namespace
}  // namespace tb::test
