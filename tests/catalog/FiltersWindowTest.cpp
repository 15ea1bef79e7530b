// The filters window offscreen on both shop schemas, with the real models on
// the test server: groups and values written with their names in every
// store language, links made through the category browse dialog and saved
// alone, removed values that wait for the post, the group delete with all
// that hangs on it, the browse dialog's history, name filter and
// suggestions, and renamed values showing in the product and category
// editors' Filters tabs that are open meanwhile.
#include "CatalogWindowTestSupport.h"
#include "catalog/Categories.h"
#include "catalog/CategoryBrowseDialog.h"
#include "catalog/EditorCategory.h"
#include "catalog/Filters.h"
#include "catalog/FrameEditorCategoryFilter.h"
#include "foundation/UserRights.h"
#include "model/EntityChangeKinds.h"
#include "products/EditorProduct.h"
#include "products/FrameEditorProductFilter.h"
#include "products/Products.h"
#include "settings/ManagerSettings.h"
#include "ui/UiTestSupport.h"

#include "foundation/PubSubEntityChange.h"
#include "foundation/ScopeGuard.h"
#include "platform/grid/GridModel.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "support/WaitUntil.h"

#include <QtGui/QAction>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QTreeWidget>

#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

// The values grid has one name column per store language, and the number at the end of the field
// name is the language id. Language 1 is the one the seeded rows use, and language 2 exists only
// after AddLanguage().
const QString kName1 = QStringLiteral("name__langfield_id_1");
const QString kName2 = QStringLiteral("name__langfield_id_2");

// Fixture for the filters window, run once per shop schema. A test seeds its rows through Shop
// first, then calls Open(), and only then uses Editor(), Frame() or Values(), since these follow
// pointers that Open() waits for. Rows() and Count() look at the tables themselves, so a test can
// tell what was posted from what the editor merely holds.
class FiltersTest : public CatalogWindowTest<TfmFilters> {
protected:
    void TearDown() override
    {
        // The access check is static and outlives the window, so a check set by one test would
        // still restrict the tests that run after it in the same process.
        TSharedEditorBase::SetAccessCheck(nullptr);
        CatalogWindowTest::TearDown();
    }
    TfmFilters* Open()
    {
        // The window counts as open once Filters() is there. The accessors below dereference it
        // without a check of their own.
        return OpenWindow(
            [](TfmFilters& AWindow) { return AWindow.Filters() != nullptr; }, {1200, 700});
    }
    TEditorFilterGroup& Editor() { return *Window->Filters()->EditorFilterGroup(); }
    TFrameEditorFilterGroup& Frame() { return *Editor().Frame(); }
    TTbGridDBTableView& Values() { return *Frame().FiltersGrid()->GridView(); }
    // Each row comes back as a list of strings, so expected numbers are written as texts such as
    // "1".
    QList<QStringList> Rows(const QString& ASql) { return Shop.connection().rows(ASql); }
    // A second store language, and the window's connection made again so that it knows it.
    void AddLanguage()
    {
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_language (language_id, name, code, locale, image, directory, "
            "sort_order, status) VALUES (2, 'Deutsch', 'de-de', 'de', 'de.png', 'german', 2, 1)"));
        // Tests call this before Open(), so that the window is built with both languages and shows
        // two name edits instead of one.
        Core->ReconnectMainConnection({});
    }
    // Group 1 "Colour" with Red (1) and Blue (2); Blue linked to category 20 and product 42.
    void AddColour()
    {
        Shop.exec(QStringLiteral("INSERT INTO oc_filter_group VALUES (1, 1)"));
        Shop.exec(
            QStringLiteral("INSERT INTO oc_filter_group_description VALUES (1, 1, 'Colour')"));
        // The columns are filter id, group id and sort order: (2, 1, 2) is value 2 in group 1 at
        // sort position 2.
        Shop.exec(QStringLiteral("INSERT INTO oc_filter VALUES (1, 1, 1), (2, 1, 2)"));
        // Here the order is filter id, language id, group id, name. The group id is repeated in
        // each name row, which the shop's table asks for and the first test checks.
        Shop.exec(QStringLiteral(
            "INSERT INTO oc_filter_description VALUES (1, 1, 1, 'Red'), (2, 1, 1, 'Blue')"));
        // Only Blue gets links. Tests that need a value without any start from Red, and tests that
        // remove things expect exactly one category link and one product link for filter 2.
        Shop.exec(QStringLiteral("INSERT INTO oc_category_filter VALUES (20, 2)"));
        Shop.exec(QStringLiteral("INSERT INTO oc_product_filter VALUES (42, 2)"));
    }
    // The group in the editor and the value of that name focused.
    void EditGroup(int AGroup, const QString& AValue)
    {
        // A failed ASSERT in this helper leaves only the helper. The calling test records the
        // failure but runs on, without the value focused.
        ASSERT_TRUE(Editor().Edit({AGroup}));
        TTbGridDBTableView& values = Values();
        // At least one row has to arrive, so this helper suits only groups that have values. A
        // group without any is opened with Editor().Edit() directly.
        ASSERT_TRUE(test::SpinUntil([&] { return values.gridModel().rowCount() > 0; }));
        for (int row = 0; row < values.gridModel().rowCount(); ++row) {
            // Values are found by their name in language 1, whichever language a test goes on to
            // edit.
            if (values.gridModel().value(row, kName1).toString() == AValue) {
                // As a click: the row focused and selected alone.
                values.selectionModel()->clearSelection();
                values.SetFocusedRow(row);
                values.SelectRow(row, true);
                // Called directly, so that the link views already hold this value's links on
                // return and the caller can read Shown() at once.
                Frame().ShowLinksOfValue();
                return;
            }
        }
        FAIL() << "no value " << AValue.toStdString();
    }
    // The ids a link view shows.
    static QList<int> Shown(QListWidget* AView)
    {
        QList<int> ids;
        for (int row = 0; row < AView->count(); ++row)
            ids.append(AView->item(row)->data(Qt::UserRole + 1).toInt());
        // Sorted, so that a comparison does not depend on the order in which the view lays out its
        // items.
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    // Selects the list rows of these ids in the browse dialog.
    static void SelectInDialog(TCategoryBrowseDialog& ADialog, const QList<int>& AIds)
    {
        // Rows are matched by id alone, whatever their kind, so the ids passed in should belong to
        // one kind of row in the list shown at that moment. The old selection is dropped first
        // because setSelected() would add to it.
        ADialog.Grid()->clearSelection();
        for (int row = 0; row < ADialog.Grid()->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = ADialog.Grid()->topLevelItem(row);
            if (AIds.contains(item->data(0, Qt::UserRole + 1).toInt()))
                item->setSelected(true);
        }
    }
    // The ids of the rows of one kind, category or product, sorted. Duplicates are kept on
    // purpose: a product listed twice makes the comparison with the expected ids fail.
    static QList<int> Listed(TCategoryBrowseDialog& ADialog, const QString& AKind)
    {
        QList<int> ids;
        for (int row = 0; row < ADialog.Grid()->topLevelItemCount(); ++row) {
            QTreeWidgetItem* item = ADialog.Grid()->topLevelItem(row);
            if (item->data(0, Qt::UserRole + 2).toString() == AKind)
                ids.append(item->data(0, Qt::UserRole + 1).toInt());
        }
        std::sort(ids.begin(), ids.end());
        return ids;
    }
};

// One group and two values in two languages must give one group row with two names, and two value
// rows with four names. The second half edits a single language of the saved group.
TEST_P(FiltersTest, ANewGroupIsWrittenWithItsValuesInEveryLanguage)
{
    AddLanguage();
    Open();
    Window->Filters()->InsertClick();
    ASSERT_TRUE(Editor().Model().IsInserting());
    // One edit per language, English at 0 and German at 1. The calls to at() below rely on this
    // size.
    ASSERT_EQ(Frame().NameEdits().size(), 2);
    QTest::keyClicks(Frame().NameEdits().at(0), QStringLiteral("Colour"));
    QTest::keyClicks(Frame().NameEdits().at(1), QStringLiteral("Farbe"));
    auto& values = *Editor().Model().Filters();
    const QList<std::pair<QString, QString>> names = {
        {QStringLiteral("Red"), QStringLiteral("Rot")},
        {QStringLiteral("Blue"), QStringLiteral("Blau")}};
    for (const auto& [english, german] : names) {
        // AddValue() makes the new row the current record, and the two SetFieldValue() calls write
        // to that record. The order matters: without a new row in front, Blue would overwrite Red.
        Frame().AddValue();
        values.SetFieldValue(kName1, english);
        values.SetFieldValue(kName2, german);
    }
    // The values grid shows the current language's column first.
    ASSERT_NE(Frame().FilterNameActiveLangCol(), nullptr);
    EXPECT_EQ(Values().ColumnsInDisplayOrder().first(), Frame().FilterNameActiveLangCol());
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();

    // The database assigns the group id, so it is looked up by the English name and then used in
    // the expected rows.
    const QString group = Shop.connection()
                              .scalar(QStringLiteral("SELECT filter_group_id FROM "
                                                     "oc_filter_group_description WHERE name = "
                                                     "'Colour' AND language_id = 1"))
                              .toString();
    ASSERT_FALSE(group.isEmpty());
    EXPECT_EQ(Rows(QStringLiteral("SELECT language_id, name FROM oc_filter_group_description "
                                  "WHERE filter_group_id = %1 ORDER BY language_id")
                       .arg(group)),
        (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Colour")},
            {QStringLiteral("2"), QStringLiteral("Farbe")}}));
    // Two languages must not lead to two groups: the names share one row in oc_filter_group.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_filter_group")), 1);
    // Each value in the group, each name row carrying the group as well.
    EXPECT_EQ(Rows(QStringLiteral("SELECT f.filter_group_id, d.filter_group_id, d.language_id, "
                                  "d.name FROM oc_filter f JOIN oc_filter_description d ON "
                                  "d.filter_id = f.filter_id ORDER BY f.filter_id, d.language_id")),
        (QList<QStringList>{{group, group, QStringLiteral("1"), QStringLiteral("Red")},
            {group, group, QStringLiteral("2"), QStringLiteral("Rot")},
            {group, group, QStringLiteral("1"), QStringLiteral("Blue")},
            {group, group, QStringLiteral("2"), QStringLiteral("Blau")}}));
    // The join above gives four rows. Two distinct ids show that the names of both languages hang
    // on the same value instead of each having its own.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT filter_id) FROM oc_filter")), 2);

    // Renaming one language writes that language's row only.
    EditGroup(group.toInt(), QStringLiteral("Red"));
    Frame().NameEdits().at(1)->clear();
    QTest::keyClicks(Frame().NameEdits().at(1), QStringLiteral("Farben"));
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    // There is no WHERE clause, as this is the only group in the table. A rename that added a row
    // instead of changing one would show up as a third row.
    EXPECT_EQ(Rows(QStringLiteral("SELECT language_id, name FROM oc_filter_group_description "
                                  "ORDER BY language_id")),
        (QList<QStringList>{{QStringLiteral("1"), QStringLiteral("Colour")},
            {QStringLiteral("2"), QStringLiteral("Farben")}}));
}

// Two windows are open on the same data. The value is renamed in the filters window, and the test
// then only waits: it neither reloads the product and category editors nor publishes the change
// itself.
TEST_P(FiltersTest, ARenamedValueShowsInTheFiltersTabsOfTheOpenProductAndCategory)
{
    AddColour();
    // The description tabs' source editors: the test starts no browser.
    ManagerSettings().SetBooleanSettings(QStringLiteral("g_s_RAW_HTML_EditMode"), true);
    // Product 42 and category 20 carry Blue; both editors are open meanwhile.
    QPointer<TfmProducts> products = TfmChildBase::Create<TfmProducts>(Ui);
    // Every exit, including the return of a failed ASSERT, destroys the second window. The
    // QPointer turns null if the window is gone already, and deleting null does nothing.
    const TScopeExit close([&] { delete products.data(); });
    products->resize(1400, 900);
    products->show();
    ASSERT_TRUE(test::SpinUntil([&] { return products->Products() != nullptr; }));
    // The cast is needed to reach EditorCategory(), which belongs to the concrete controller. The
    // assertion below stops the test if the window holds another kind.
    auto* categories = dynamic_cast<TControllerCategory*>(products->Categories());
    ASSERT_NE(categories, nullptr);
    TEditorProduct& product = *products->Products()->EditorProduct();
    TEditorCategory& category = *categories->EditorCategory();
    ASSERT_TRUE(product.Edit({42}));
    ASSERT_TRUE(category.Edit({20}));
    // Each editor shows its Filters tab.
    for (TEditorBrantle* editor :
        {static_cast<TEditorBrantle*>(&product), static_cast<TEditorBrantle*>(&category)}) {
        // Both editors give their tab the same object name, so one loop over the common base class
        // serves both.
        auto* tab = editor->findChild<TEditorTabSheet*>(QStringLiteral("tsFilters"));
        ASSERT_NE(tab, nullptr);
        editor->PageControl()->setCurrentWidget(tab);
    }
    // The product's tab is a flat grid with one row per linked value, so its names are read
    // straight from the rows.
    TTbGridModel& productRows = product.FilterFrame()->TbGrid()->GridView()->gridModel();
    const auto productNames = [&] {
        QStringList names;
        for (int row = 0; row < productRows.rowCount(); ++row)
            names << productRows.value(row, QStringLiteral("name")).toString();
        return names;
    };
    // The category's tab is a tree with groups at the top level and their values as children. Only
    // the children are collected, so the group name "Colour" never appears among the names.
    QTreeView& categoryRows = *category.FiltersFrame()->GridFilter();
    const auto categoryNames = [&] {
        QStringList names;
        QAbstractItemModel& model = *categoryRows.model();
        for (int g = 0; g < model.rowCount(); ++g)
            for (int f = 0; f < model.rowCount(model.index(g, 0)); ++f)
                names << model.index(f, 0, model.index(g, 0)).data().toString();
        return names;
    };
    // Both tabs show the one value of that name.
    const auto bothShow = [&](const QString& AName) {
        return test::SpinUntil(
            [&] {
                // The lists must match exactly. Red is linked to neither record, so its presence
                // in either tab would fail this as well as a missing name would.
                return productNames() == QStringList{AName}
                && categoryNames() == QStringList{AName};
            },
            5000);
    };
    // Failure text with the product's names before the slash and the category's after it, for
    // example "Blue/Navy" when only the category has followed.
    const auto shown = [&] {
        return (productNames().join(u',') + u'/' + categoryNames().join(u',')).toStdString();
    };
    ASSERT_TRUE(bothShow(QStringLiteral("Blue"))) << shown();

    Open();
    EditGroup(1, QStringLiteral("Blue"));
    // Typed into the value's name cell.
    TTbGridModel& values = Values().gridModel();
    // EditGroup() left the focus on Blue, so the current index gives its row. The next assertion
    // makes sure of that before the name is overwritten.
    const int row = Values().currentIndex().row();
    ASSERT_EQ(values.value(row, kName1).toString(), QStringLiteral("Blue"));
    // setData() on the name cell sets the new text through the view's model, without opening a
    // cell editor or sending keys.
    ASSERT_TRUE(values.setData(
        values.index(row, Values().GetColumnIndexByDbFieldName(kName1)), QStringLiteral("Navy")));
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    // The table is checked first, so that a tab still showing "Blue" below means the notice failed
    // and not the save.
    ASSERT_EQ(Rows(QStringLiteral("SELECT name FROM oc_filter_description WHERE filter_id = 2")),
        QList<QStringList>{{QStringLiteral("Navy")}});
    EXPECT_TRUE(bothShow(QStringLiteral("Navy"))) << shown();
    // The quick-add list knows the new name too; the editor has nothing to post.
    EXPECT_EQ(product.FilterFrame()->AvailName(2), QStringLiteral("Navy"));
    EXPECT_FALSE(product.Modified());
}

// New values are entered with real clicks and keys: the add button opens the first name cell, and
// Tab leads through the German name to the sort order. Each case leaves the last cell by a
// different key, and both must keep the text just typed.
TEST_P(FiltersTest, ValuesTypedIntoTheirGridCellAfterCellAreAllWritten)
{
    AddLanguage();
    AddColour();
    // The group and its values named in German as well.
    Shop.exec(QStringLiteral("INSERT INTO oc_filter_group_description VALUES (1, 2, 'Farbe')"));
    // The same column order as in AddColour(), now with language id 2: (2, 2, 1, 'Blau') is Blue's
    // German name in group 1.
    Shop.exec(QStringLiteral(
        "INSERT INTO oc_filter_description VALUES (1, 2, 1, 'Rot'), (2, 2, 1, 'Blau')"));
    Open();
    // The group chosen in the list, as a click does.
    SelectIds(*Window->Filters()->DisplayerFilterGroup()->TbGrid()->GridView(),
        QStringLiteral("filter_group_id"), {1}, [&] { return Editor().IdList(); });
    TTbGridDBTableView& view = Values();
    // Both seeded values must have arrived before a row is added, so that the new row joins the
    // fully loaded group.
    ASSERT_TRUE(test::SpinUntil([&] { return view.gridModel().rowCount() == 2; }));
    // FilterAddBtn() is an action, and a mouse click needs the button a tool bar made for it. Tool
    // bars without the action return null and are passed over.
    QToolButton* add = nullptr;
    for (auto* bar : Frame().findChildren<QToolBar*>())
        if (auto* button = qobject_cast<QToolButton*>(bar->widgetForAction(Frame().FilterAddBtn())))
            add = button;
    ASSERT_NE(add, nullptr);
    // The cell that is open for typing (null when none is).
    auto openCell = [&]() -> QWidget* {
        // The cell's editor is a child of the viewport. When the grid itself has the focus no cell
        // counts as open, since the grid is the viewport's parent.
        QWidget* focus = QApplication::focusWidget();
        return focus && view.viewport()->isAncestorOf(focus) ? focus : nullptr;
    };
    const struct {
        const char* keys;
        QStringList typed;  // the names in both languages, the sort order
        Qt::Key last;
    } cases[] = {
        {"Tab, Tab, Enter",
            {QStringLiteral("Black"), QStringLiteral("Schwarz"), QStringLiteral("8")},
            Qt::Key_Return},
        {"Tab, Tab, Tab", {QStringLiteral("White"), QStringLiteral("Weiss"), QStringLiteral("9")},
            Qt::Key_Tab},
    };
    QList<QStringList> expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        QTest::mouseClick(add, Qt::LeftButton);
        // The new value's name cell in the current language is open.
        ASSERT_TRUE(test::SpinUntil([&] { return openCell() != nullptr; }));
        EXPECT_EQ(view.Column(view.currentIndex().column()), Frame().FilterNameActiveLangCol());
        // The row is kept because all three texts belong to it, while the current index moves on
        // with each key.
        const int row = view.currentIndex().row();
        for (qsizetype i = 0; i < c.typed.size(); ++i) {
            SCOPED_TRACE(i);
            // Fetched again for each text, because Tab closes one cell's editor and opens another.
            QWidget* cell = openCell();
            ASSERT_NE(cell, nullptr);
            const int column = view.currentIndex().column();
            QTest::keyClicks(cell, c.typed.at(i));
            // With three texts, positions 0 and 1 are left by Tab and position 2 by the case's own
            // last key.
            const Qt::Key key = i + 1 < c.typed.size() ? Qt::Key_Tab : c.last;
            QTest::keyClick(cell, key);
            ASSERT_TRUE(test::SpinUntil([&] {
                // Tab has finished when another column is current and its cell is open, which also
                // holds for Tab out of the last text. Enter has finished when no cell is being
                // edited.
                return key == Qt::Key_Tab ? view.currentIndex().column() != column && openCell()
                                          : !view.IsEditingCell();
            }));
            // Read at the remembered row and column, since the current index may already point to
            // the next cell.
            EXPECT_EQ(view.gridModel().index(row, column).data().toString(), c.typed.at(i));
        }
        // (Escape there would cancel every change of the editor.)
        expected.append({QStringLiteral("1"), c.typed.at(0), c.typed.at(2)});
        expected.append({QStringLiteral("2"), c.typed.at(1), c.typed.at(2)});
    }
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    // Ids above 2 are the new values: Red and Blue were seeded as 1 and 2.
    EXPECT_EQ(Rows(QStringLiteral("SELECT d.language_id, d.name, f.sort_order FROM oc_filter f "
                                  "JOIN oc_filter_description d ON d.filter_id = f.filter_id "
                                  "WHERE f.filter_id > 2 ORDER BY f.filter_id, d.language_id")),
        expected);
}

// Two separate checks have to stop the post: first a blank group name, then a value without a
// name.
TEST_P(FiltersTest, EmptyNamesAreRefusedBeforeThePost)
{
    AddColour();
    Open();
    EditGroup(1, QStringLiteral("Red"));
    Frame().NameEdits().at(0)->clear();
    // A single space counts as empty, so the check must look at more than the length of the text.
    QTest::keyClicks(Frame().NameEdits().at(0), QStringLiteral(" "));
    EXPECT_FALSE(Editor().ApplyChanges());
    EXPECT_EQ(Rows(QStringLiteral("SELECT name FROM oc_filter_group_description")),
        (QList<QStringList>{{QStringLiteral("Colour")}}));
    // Once the group has a proper name again, the next refusal is due to the nameless value alone.
    QTest::keyClicks(Frame().NameEdits().at(0), QStringLiteral("Colours"));
    Frame().AddValue();  // a value without a name
    EXPECT_FALSE(Editor().ApplyChanges());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_filter")), 2);
}

// Follows a link from the browse dialog through the immediate save to the link views, and then
// deletes the group with values, names and links.
TEST_P(FiltersTest, LinksMadeInTheBrowseDialogAreSavedAndTheGroupDeleteTakesEverything)
{
    AddColour();
    Open();
    EditGroup(1, QStringLiteral("Red"));
    EXPECT_TRUE(Shown(Frame().CategoriesView()).isEmpty());
    ASSERT_TRUE(Frame().FilterLinkBtn()->isEnabled());
    bool ran = false;
    // The handler is registered beforehand and runs when LinkValue() opens the dialog. A failed
    // ASSERT inside leaves only the handler, and the flag shows whether it ran at all.
    Questions().onDialog<TCategoryBrowseDialog>([&](TCategoryBrowseDialog& ADialog) {
        ran = true;
        EXPECT_EQ(ADialog.FilterGroupName(), QStringLiteral("Colour"));
        EXPECT_EQ(ADialog.FilterName(), QStringLiteral("Red"));
        ADialog.Reload();
        // The top level: the store's top categories, no products.
        ASSERT_TRUE(Listed(ADialog, BrowseKindCategory()).contains(20));
        SelectInDialog(ADialog, {20});
        // The category is taken while the dialog stays open, so that it can be kept while the test
        // moves down to pick a product. LinkValue() gets both choices at the end.
        ADialog.AddAndStayButton()->click();
        EXPECT_EQ(ADialog.SelectedCategories(), QList<int>({20}));
        ADialog.OpenCategory(20, true);
        ASSERT_TRUE(Listed(ADialog, BrowseKindProduct()).contains(42));
        SelectInDialog(ADialog, {42});
        ADialog.PickSelected();
        EXPECT_EQ(ADialog.SelectedProducts(), QList<int>({42}));
    });
    Frame().LinkValue();
    ASSERT_TRUE(ran);
    // Saved at once, each link by both its keys.
    EXPECT_EQ(Rows(QStringLiteral("SELECT category_id, filter_id FROM oc_category_filter ORDER BY "
                                  "filter_id")),
        (QList<QStringList>{{QStringLiteral("20"), QStringLiteral("1")},
            {QStringLiteral("20"), QStringLiteral("2")}}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT product_id, filter_id FROM oc_product_filter ORDER BY "
                                  "filter_id")),
        (QList<QStringList>{{QStringLiteral("42"), QStringLiteral("1")},
            {QStringLiteral("42"), QStringLiteral("2")}}));
    EXPECT_EQ(Shown(Frame().CategoriesView()), QList<int>({20}));
    EXPECT_EQ(Shown(Frame().ProductsView()), QList<int>({42}));
    // The links went straight to the tables, so they must not leave the editor marked as changed.
    EXPECT_FALSE(Editor().Modified());
    // Linking again what is linked writes nothing twice; a link row the shop
    // has already is written over, not refused.
    Frame().LinkBrowseItems({20}, {});
    // Still two rows: Blue's seeded link to category 20 and the one just made for Red.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_category_filter")), 2);
    // Added to the model directly, although the table already has product 42 with filter 1. A
    // plain insert would break on the existing key, and the post must neither throw nor leave a
    // third row.
    Editor().Model().Products()->AddLink(42, 1);
    EXPECT_NO_THROW(Editor().Model().PostLinks());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_filter")), 2);

    // Answers the question in place of a message box, which nobody could close in an offscreen
    // run.
    Editor().ConfirmDelete = [](const QString&) { return true; };
    bool executed = false;
    Editor().DeleteEditedRecords(QStringLiteral("Delete?"), executed);
    EXPECT_TRUE(executed);
    // Group 1 was the only group, so every table must be empty. A row left in one of them would be
    // an orphan.
    for (const char* table : {"oc_filter_group", "oc_filter_group_description", "oc_filter",
             "oc_filter_description", "oc_category_filter", "oc_product_filter"})
        EXPECT_EQ(
            Count(QStringLiteral("SELECT COUNT(*) FROM %1").arg(QString::fromLatin1(table))), 0)
            << table;
    // The notice is still queued at this point, so it can be read without a subscriber.
    EXPECT_TRUE(PubSubEntityChange()->PendingChanges().Contains(kEntityChangeFilterGroup));
}

// With no values there are no filter ids to delete by. That empty set must not widen the delete to
// Colour, which keeps its one name, two value names and one category link.
TEST_P(FiltersTest, ADeletedGroupWithoutValuesGoesAndOtherGroupsStay)
{
    AddColour();
    Shop.exec(QStringLiteral("INSERT INTO oc_filter_group VALUES (2, 2)"));
    Shop.exec(QStringLiteral("INSERT INTO oc_filter_group_description VALUES (2, 1, 'Size')"));
    Open();
    ASSERT_TRUE(Editor().Edit({2}));
    Editor().ConfirmDelete = [](const QString&) { return true; };
    bool executed = false;
    Editor().DeleteEditedRecords(QStringLiteral("Delete?"), executed);
    EXPECT_TRUE(executed);
    EXPECT_EQ(Rows(QStringLiteral("SELECT filter_group_id FROM oc_filter_group")),
        (QList<QStringList>{{QStringLiteral("1")}}));
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_filter_group_description")), 1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_filter_description")), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_category_filter")), 1);
}

TEST_P(FiltersTest, OnlyAGroupDeleteTheUserConfirmedIsAnnounced)
{
    AddColour();
    Open();
    // Every window that follows the filter groups refreshes on the notice,
    // so a delete the user declined must send none.
    const struct {
        const char* answer;
        bool yes;
        // The declined case comes first because it leaves group 1 in place, and the confirmed case
        // then deletes that same group.
        int groupsLeft;
    } cases[] = {{"declined", false, 1}, {"confirmed", true, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        ASSERT_TRUE(Editor().Edit({1}));
        int asked = 0;
        Editor().ConfirmDelete = [&](const QString&) {
            ++asked;
            return c.yes;
        };
        // Whatever opening the window announced goes out first.
        PubSubEntityChange()->PublishNow({});
        Window->Filters()->DeleteClick();
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_filter_group")), c.groupsLeft);
        // A declined delete leaves neither kind of change pending, a confirmed one leaves both:
        // the bulk notice and the one for the single group.
        const TEntityChanges sent = PubSubEntityChange()->PendingChanges();
        EXPECT_EQ(sent.Contains(kEntityChangeFilterGroupsBulk), c.yes);
        EXPECT_EQ(sent.Contains(kEntityChangeFilterGroup), c.yes);
        // The editor asks its own question again afterwards.
        EXPECT_EQ(Editor().ConfirmDelete(QStringLiteral("again?")), c.yes);
        EXPECT_EQ(asked, 2);
    }
}

TEST_P(FiltersTest, ARemovedValueGoesWithThePostAndNotBefore)
{
    AddColour();
    Open();
    EditGroup(1, QStringLiteral("Blue"));
    EXPECT_EQ(Shown(Frame().CategoriesView()), QList<int>({20}));
    Frame().RemoveSelectedValues();
    // The row leaves the grid at once. Its records in the database wait for the post.
    EXPECT_EQ(Values().gridModel().rowCount(), 1);
    // A post refused by the page's checks deletes nothing.
    Frame().NameEdits().at(0)->clear();
    EXPECT_FALSE(Editor().ApplyChanges());
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_filter WHERE filter_id = 2")), 1);
    // Nor does a cancelled edit.
    Editor().CancelChanges();
    // Filter 2 has exactly one row in each of these tables: the value, its one name, one category
    // link and one product link.
    for (const char* table :
        {"oc_filter", "oc_filter_description", "oc_category_filter", "oc_product_filter"})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE filter_id = 2")
                            .arg(QString::fromLatin1(table))),
            1)
            << table;

    // The cancel restored the value, so it is opened and removed a second time, now with a post
    // that passes the checks.
    EditGroup(1, QStringLiteral("Blue"));
    Frame().RemoveSelectedValues();
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    for (const char* table :
        {"oc_filter", "oc_filter_description", "oc_category_filter", "oc_product_filter"})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE filter_id = 2")
                            .arg(QString::fromLatin1(table))),
            0)
            << table;
    // Red's name is all that remains, so the delete took the removed value and not the whole
    // group.
    EXPECT_EQ(Rows(QStringLiteral("SELECT filter_id FROM oc_filter_description")),
        (QList<QStringList>{{QStringLiteral("1")}}));
}

TEST_P(FiltersTest, SavingALinkLeavesTheGroupsOtherEditsPendingAndNeedsTheRight)
{
    AddColour();
    Open();
    EditGroup(1, QStringLiteral("Red"));
    // An edit the page's checks would refuse waits for the editor's post.
    Frame().NameEdits().at(0)->clear();
    QTest::keyClicks(Frame().NameEdits().at(0), QStringLiteral(" "));
    // The first list holds category ids and the second product ids. The save must go through
    // although the blank group name is still waiting in the editor.
    Frame().LinkBrowseItems({18}, {});
    EXPECT_EQ(
        Count(QStringLiteral(
            "SELECT COUNT(*) FROM oc_category_filter WHERE category_id = 18 AND filter_id = 1")),
        1);
    EXPECT_EQ(Rows(QStringLiteral("SELECT name FROM oc_filter_group_description")),
        (QList<QStringList>{{QStringLiteral("Colour")}}));
    EXPECT_TRUE(Editor().Modified());
    // Told apart from the links: they are saved, while the blank name still counts as a pending
    // edit.
    EXPECT_TRUE(Editor().Model().HasPendingEditsBesideLinks());
    // Drops the blank name so that the next EditGroup() starts without pending changes. The link
    // to category 18 is already in the table and stays.
    Editor().CancelChanges();

    // Without the right to edit filter groups nothing is linked.
    TSharedEditorBase::SetAccessCheck(
        [](int APermission) { return APermission != kFilterGroupRight; });
    EditGroup(1, QStringLiteral("Red"));
    // The check was changed behind the window's back, so the buttons are brought up to date by
    // hand before they are read.
    Frame().UpdateLinkViews();
    EXPECT_FALSE(Frame().FilterLinkBtn()->isEnabled());
    EXPECT_FALSE(Frame().FilterAddBtn()->isEnabled());
    // Called past the disabled button: the frame has to refuse by itself, leaving no row, no
    // pending change and nothing in the view.
    Frame().LinkBrowseItems({24}, {});
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_category_filter WHERE category_id = 24")), 0);
    EXPECT_FALSE(Editor().Modified());
    EXPECT_FALSE(Shown(Frame().CategoriesView()).contains(24));
}

TEST_P(FiltersTest, RemovedLinksWaitForThePost)
{
    AddColour();
    // With the seeded link this makes four category links: 18, 20 and 24 for Blue and 28 for Red.
    Shop.exec(QStringLiteral("INSERT INTO oc_category_filter VALUES (18, 2), (24, 2), (28, 1)"));
    Open();
    EditGroup(1, QStringLiteral("Blue"));
    EXPECT_EQ(Shown(Frame().CategoriesView()), QList<int>({18, 20, 24}));
    // Cards first; the list form names each category's path as well.
    EXPECT_EQ(Frame().CategoriesView()->viewMode(), QListView::IconMode);
    Frame().CatViewLinesBtn()->trigger();
    EXPECT_EQ(Frame().CategoriesView()->viewMode(), QListView::ListMode);
    EXPECT_FALSE(Frame().CatViewGridBtn()->isChecked());
    // Red's one category, Monitors, lies below Components.
    EditGroup(1, QStringLiteral("Red"));
    ASSERT_EQ(Frame().CategoriesView()->count(), 1);
    // The list form adds the path in brackets after the name, and the card form further down shows
    // the bare name.
    EXPECT_EQ(Frame().CategoriesView()->item(0)->text(),
        QStringLiteral("Monitors   (Components/Monitors)"));
    Frame().CatViewGridBtn()->trigger();
    EXPECT_EQ(Frame().CategoriesView()->item(0)->text(), QStringLiteral("Monitors"));
    EditGroup(1, QStringLiteral("Blue"));
    EXPECT_TRUE(Frame().CatRemoveAllBtn()->isEnabled());
    Frame().CategoriesView()->item(0)->setSelected(true);
    // Which category comes first depends on the view's order, so its id is read here, before the
    // unlinking takes the item away.
    const int first = Frame().CategoriesView()->item(0)->data(Qt::UserRole + 1).toInt();
    Frame().UnlinkSelectedCategories();
    EXPECT_EQ(Shown(Frame().CategoriesView()).size(), 2);
    // All four rows are still in the table, although the view already shows one link fewer.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_category_filter")), 4);
    // A link made meanwhile is saved alone: the removal still waits.
    Frame().LinkBrowseItems({33}, {});
    // Two rows are expected: 33, which was saved at once, and the removed one, whose delete has
    // not been carried out. Had the link's save posted everything, only 33 would be found.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_category_filter WHERE filter_id = 2 "
                                   "AND category_id IN (33, %1)")
                        .arg(first)),
        2);
    EXPECT_TRUE(Editor().Modified());
    Frame().UnlinkAllProducts();
    EXPECT_TRUE(Shown(Frame().ProductsView()).isEmpty());
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    QList<QStringList> left;
    // After the post three of the four ids remain. The loop runs in ascending order to match the
    // ORDER BY.
    for (int id : {18, 20, 24, 33})
        if (id != first)
            left.append({QString::number(id)});
    EXPECT_EQ(Rows(QStringLiteral(
                  "SELECT category_id FROM oc_category_filter WHERE filter_id = 2 ORDER BY 1")),
        left);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_filter")), 0);
}

TEST_P(FiltersTest, TheBrowseHistoryKeepsTheLastTenCategories)
{
    // Renamed before the window opens, so that the last history entry carries an ampersand for the
    // menu check below.
    Shop.exec(QStringLiteral(
        "UPDATE oc_category_description SET name = 'Mac & PC' WHERE category_id = 20"));
    Open();
    TCategoryBrowseDialog dialog(Window);
    QList<int> ids;
    for (const QStringList& row :
        Rows(QStringLiteral("SELECT category_id FROM oc_category WHERE category_id <> 20 ORDER BY "
                            "category_id LIMIT 11")))
        ids.append(row.first().toInt());
    // Eleven other categories and then 20 make twelve visits for a history of ten.
    ids.append(20);
    for (int id : std::as_const(ids))
        dialog.OpenCategory(id, true);
    ASSERT_EQ(dialog.BrowseHistory().size(), TCategoryBrowseDialog::kHistorySize);
    // The two oldest visits, ids 0 and 1, have dropped out, so the history starts at ids.at(2) and
    // ends with 20 at index 9.
    EXPECT_EQ(dialog.BrowseHistory().first().first, ids.at(2));
    EXPECT_EQ(dialog.BrowseHistory().last().first, 20);
    EXPECT_EQ(dialog.HistoryIndex(), 9);
    // The current one again adds nothing; going back adds nothing either.
    dialog.OpenCategory(20, true);
    EXPECT_EQ(dialog.BrowseHistory().size(), 10);
    dialog.Back();
    EXPECT_EQ(dialog.HistoryIndex(), 8);
    // Index 8 of the history is the visit before the last. With two entries dropped, that is
    // position 10 in ids.
    EXPECT_EQ(dialog.CurrentCategory(), ids.at(10));
    EXPECT_EQ(dialog.BrowseHistory().size(), 10);
    EXPECT_TRUE(dialog.NextAction()->isEnabled());
    dialog.Forward();
    EXPECT_EQ(dialog.CurrentCategory(), 20);
    // The ampersand stays an ampersand in the drop-down.
    QAction* last = dialog.HistoryMenu()->actions().last();
    // A single ampersand in a Qt menu text marks a shortcut letter and is not drawn, so it has to
    // be doubled to show as one.
    EXPECT_EQ(last->text(), QStringLiteral("Mac && PC"));
    // The current entry stands out.
    EXPECT_TRUE(last->font().bold());
    EXPECT_FALSE(dialog.HistoryMenu()->actions().first()->font().bold());
    // A double-click on a category row opens it.
    dialog.OpenCategory(0, true);
    ASSERT_TRUE(Listed(dialog, BrowseKindCategory()).contains(20));
    // The signal is emitted directly, so no mouse position is needed. The row count is read again
    // on each pass, because opening the category changes the list.
    for (int row = 0; row < dialog.Grid()->topLevelItemCount(); ++row)
        if (dialog.Grid()->topLevelItem(row)->data(0, Qt::UserRole + 1).toInt() == 20)
            emit dialog.Grid()->itemDoubleClicked(dialog.Grid()->topLevelItem(row), 0);
    EXPECT_EQ(dialog.CurrentCategory(), 20);
}

TEST_P(FiltersTest, TheBrowseListFiltersByNameAndSuggestsByAttribute)
{
    // A group name ending in a backslash and a value with a quote: both are
    // texts, never part of the statement.
    Shop.exec(QStringLiteral(
        "UPDATE oc_attribute_description SET name = 'Colour\\\\' WHERE attribute_id = 1"));
    // Only the two rows inserted next can match, which keeps the expected result independent of
    // the shop's own attributes.
    Shop.exec(QStringLiteral("DELETE FROM oc_product_attribute"));
    // Product 42 carries the value searched for. Product 30 has the same attribute with another
    // text and must not be suggested.
    Shop.exec(QStringLiteral(
        "INSERT INTO oc_product_attribute VALUES (42, 1, 1, 'Red''s'), (30, 1, 1, 'Blue')"));
    Open();
    TCategoryBrowseDialog dialog(Window);
    // One backslash at run time. The four in the UPDATE's source text reach the server as two,
    // which it reads as one, so the stored name matches this one.
    dialog.SetFilterGroupName(QStringLiteral("Colour\\"));
    dialog.SetFilterName(QStringLiteral("Red's"));
    dialog.SuggestedCategoriesButton()->trigger();
    QList<int> expected;
    // The suggested categories are those that hold a product with the matching attribute, here the
    // categories of product 42.
    for (const QStringList& row : Rows(QStringLiteral(
             "SELECT category_id FROM oc_product_to_category WHERE product_id = 42 ORDER BY 1")))
        expected.append(row.first().toInt());
    ASSERT_FALSE(expected.isEmpty());
    EXPECT_EQ(Listed(dialog, BrowseKindCategory()), expected);
    EXPECT_TRUE(Listed(dialog, BrowseKindProduct()).isEmpty());
    // The buttons work as switches: this turns the category suggestions off again before the
    // product suggestions are turned on.
    dialog.SuggestedCategoriesButton()->trigger();
    dialog.SuggestedProductsButton()->trigger();
    EXPECT_TRUE(Listed(dialog, BrowseKindCategory()).isEmpty());
    EXPECT_EQ(Listed(dialog, BrowseKindProduct()), QList<int>({42}));
    // Switched off so that the name filter below works on the ordinary list.
    dialog.SuggestedProductsButton()->trigger();

    // The name filter searches every level, each product once however many
    // categories hold it; its text matches as typed.
    dialog.FilterByNameEdit()->setText(QStringLiteral("Mac"));
    dialog.Reload();
    QList<int> products;
    for (const QStringList& row : Rows(QStringLiteral(
             "SELECT product_id FROM oc_product_description WHERE name LIKE '%Mac%' AND "
             "language_id = 1 ORDER BY 1")))
        products.append(row.first().toInt());
    EXPECT_EQ(Listed(dialog, BrowseKindProduct()), products);
    QList<int> categories;
    for (const QStringList& row : Rows(QStringLiteral("SELECT category_id FROM "
                                                      "oc_category_description WHERE name LIKE "
                                                      "'%Mac%' AND language_id = 1 ORDER BY 1")))
        categories.append(row.first().toInt());
    // Guards against comparing two empty lists, which would pass without showing anything.
    ASSERT_FALSE(categories.isEmpty());
    EXPECT_EQ(Listed(dialog, BrowseKindCategory()), categories);
    // The percent sign and the underscore are wildcards in LIKE, and the backslash and the quote
    // have a meaning in an SQL text. No name in the shop contains any of them, so a row in the
    // list would mean the character was not taken literally.
    for (const QString& text :
        {QStringLiteral("%"), QStringLiteral("_"), QStringLiteral("\\"), QStringLiteral("'")}) {
        dialog.FilterByNameEdit()->setText(text);
        dialog.Reload();
        EXPECT_EQ(dialog.Grid()->topLevelItemCount(), 0) << text.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, FiltersTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // The suffix tells the two runs apart and must be unique and made of letters, digits or
        // underscores. Every schema but V2302 gets the second name, so a third one in the list
        // would need a name of its own here.
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
