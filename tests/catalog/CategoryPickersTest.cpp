// The category read model, the category popup and assignment frame, and the
// stock status, manufacturer, tax class and option lookups, offscreen on
// the test server with both shop schemas.
#include "catalog/CatalogLookups.h"
#include "catalog/FrameCategoryAssignment.h"
#include "catalog/HelperEditPropCategory.h"
#include "foundation/IdList.h"
#include "foundation/PubSubEntityChange.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/ModelGetDataCategory.h"
#include "support/ModelTestSupport.h"
#include "support/TestServer.h"
#include "ui/PopupEdit.h"
#include "ui/SharedDisplayerBaseTreeList.h"

#include <QtWidgets/QApplication>
#include <QtWidgets/QTreeView>
#include <QtWidgets/QVBoxLayout>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

using tb::modeltest::Shop;

// A window that hands out the test shop's connection information.
class ShopWindow : public QWidget, public ICiGetter {
public:
    // The window keeps a reference to the shop, so the shop has to outlive it.
    explicit ShopWindow(Shop& shop) : shop_(shop)
    {
        // The popup test adds its edit through layout(), which would be null without this.
        setLayout(new QVBoxLayout);
        resize(500, 400);
    }
    // The pointer leads into the shop's own member, so models and helpers built on this window are
    // usable only while the shop lives.
    TConnectionInfoBase* ConnectionInfo() const override { return &shop_.ci; }
    Shop& shop_;
};

// Each test runs once per schema version, with a Shop and a window of its own. Expected values
// come from plain SQL on the same connection, so the models are compared with the tables and not
// with themselves.
class CategoryPickersTest : public ::testing::TestWithParam<OpenCart> {
protected:
    void SetUp() override
    {
        shop = std::make_unique<Shop>(GetParam());
        window = std::make_unique<ShopWindow>(*shop);
    }
    // The window, with any widgets still parented to it, goes while the shop it refers to is still
    // there.
    void TearDown() override { window.reset(); }

    // Reads the first column of each row as a number. No rows give an empty list, and callers that
    // want a single id add value(0), which turns that into 0.
    QList<int> ints(const QString& sql)
    {
        QList<int> result;
        for (const QStringList& row : shop->db.connection().rows(sql))
            result.append(row.at(0).toInt());
        return result;
    }
    // Builds a model with the columns the walks need: the id, the link to the parent and the name
    // for the text path. It is read once here, so a test that changes the tables afterwards has to
    // ask for a new model.
    std::unique_ptr<TModelGetDataCategory> categories()
    {
        auto model = std::make_unique<TModelGetDataCategory>(window.get());
        model->DataFields().Add(QStringLiteral("category_id"));
        model->DataFields().Add(QStringLiteral("parent_id"));
        model->DataFields().Add(QStringLiteral("name"));
        model->RefreshQuery();
        return model;
    }

    // Declared before the window, so that it is also destroyed after it.
    std::unique_ptr<Shop> shop;
    std::unique_ptr<ShopWindow> window;
};

// Checks the ancestor walk for every category against oc_category_path, where the shop stores one
// row per step with level 0 at the top. The child walk and the shop URL are then checked on one
// category of the third level.
TEST_P(CategoryPickersTest, PathsMatchTheStoredCategoryPaths)
{
    auto model = categories();
    const QList<int> all = ints(QStringLiteral("SELECT category_id FROM oc_category"));
    ASSERT_FALSE(all.isEmpty());
    // One record per category: a join that repeated a category, for instance per language, would
    // show up here.
    EXPECT_EQ(model->RecordCount(), all.size());
    int thirdLevel = 0;
    for (const int id : all) {
        const QList<int> stored = ints(QStringLiteral(
            "SELECT path_id FROM oc_category_path WHERE category_id = %1 ORDER BY level")
                                           .arg(id));
        // With false the walk lists the top category first and the category itself last, the same
        // order as ORDER BY level.
        QList<int> path;
        model->GetCategoryPathId(id, path, false);
        EXPECT_EQ(path, stored) << id;
        // With true the same ids come deepest first, so turning the list round must give the
        // stored order again.
        QList<int> reversed;
        model->GetCategoryPathId(id, reversed, true);
        std::reverse(reversed.begin(), reversed.end());
        EXPECT_EQ(reversed, stored) << id;
        // The expected text path is put together from the names in language 1, one query per step.
        QStringList names;
        for (const int step : stored)
            names.append(shop->db
                             .scalar(QStringLiteral("SELECT name FROM oc_category_description "
                                                    "WHERE category_id = %1 AND language_id = 1")
                                         .arg(step))
                             .toString());
        // The model reads the shop's HTML character references as characters.
        EXPECT_EQ(model->GetCategoryPath(id),
            names.join(QLatin1Char('/')).replace(QStringLiteral("&amp;"), QStringLiteral("&")))
            << id;
        // Three stored steps are levels 0, 1 and 2. The last such category found is kept for the
        // checks after the loop.
        if (stored.size() == 3)
            thirdLevel = id;
    }
    ASSERT_NE(thirdLevel, 0) << "the fixture has a category two levels down";

    // Its shop page names the path top first.
    ASSERT_TRUE(model->InstantLocateById(thirdLevel, true));
    // The ids go into the address joined by underscores: for a path of 1, 2 and 3 it ends in
    // path=1_2_3. The model must stand on the category first, since GetCategoryViewURL takes no
    // id.
    QList<int> path;
    model->GetCategoryPathId(thirdLevel, path, false);
    EXPECT_TRUE(model->GetCategoryViewURL().endsWith(
        QStringLiteral("/index.php?route=product/category&path=%1_%2_%3")
            .arg(path[0])
            .arg(path[1])
            .arg(path[2])));

    // Every descendant of the top one, breadth first.
    QList<int> children;
    // The last argument asks for all levels. Breadth first means that the child at path[1] is
    // listed before the grandchild, which the index comparison below checks.
    EXPECT_TRUE(model->GetChildCategories(path[0], &children, true));
    EXPECT_TRUE(children.contains(path[1]));
    EXPECT_TRUE(children.contains(thirdLevel));
    EXPECT_LT(children.indexOf(path[1]), children.indexOf(thirdLevel));
    // Without the recursive flag only direct children are listed, so the grandchild must be
    // missing.
    QList<int> direct;
    model->GetChildCategories(path[0], &direct, false);
    EXPECT_FALSE(direct.contains(thirdLevel));
    // A category without children gives false. The list still holds the ids of the earlier call,
    // so finding it empty shows that the method clears it.
    EXPECT_FALSE(model->GetChildCategories(thirdLevel, &children, true));
    EXPECT_TRUE(children.isEmpty());
    // The list may be null when a caller only wants to know whether there are children.
    EXPECT_FALSE(model->GetChildCategories(thirdLevel, nullptr, true));
}

// Parent links that form a ring must not keep either walk running: each one stops at an id it has
// already met and reports it through CycleSeen.
TEST_P(CategoryPickersTest, AParentCycleInTheStoredDataEndsTheWalks)
{
    // Top > child > grandchild, and the top made a child of the grandchild.
    const QList<int> path = [&] {
        // The path is taken while the data is still sound, with a model that lives only inside
        // this lambda.
        auto model = categories();
        for (const int id : ints(QStringLiteral("SELECT category_id FROM oc_category"))) {
            QList<int> p;
            model->GetCategoryPathId(id, p, false);
            // Three ids are the shortest path with a child between the top and the grandchild. If
            // no category has one, the empty list fails the size check below.
            if (p.size() == 3)
                return p;
        }
        return QList<int>{};
    }();
    ASSERT_EQ(path.size(), 3);
    // Closes the ring: the parents now lead from path[2] to path[1] to path[0] and back to
    // path[2].
    shop->db.exec(QStringLiteral("UPDATE oc_category SET parent_id = %1 WHERE category_id = %2")
                      .arg(path[2])
                      .arg(path[0]));
    // A new model is needed, because the rows of an earlier one would still show the top category
    // with its old parent.
    auto model = categories();
    QList<int> walked;
    model->GetCategoryPathId(path[2], walked, false);
    EXPECT_TRUE(model->CycleSeen());
    // The walk takes path[2], path[1] and path[0]. The next parent would be path[2] again, so it
    // ends with three ids.
    EXPECT_EQ(walked.size(), 3);
    QList<int> children;
    model->GetChildCategories(path[0], &children, true);
    EXPECT_TRUE(model->CycleSeen());
    // Going down from path[0] reaches path[1] and path[2], whose child is the starting category.
    // That one is not listed as its own descendant, and path[2] is listed once.
    EXPECT_EQ(children.count(path[0]), 0);
    EXPECT_EQ(children.count(path[2]), 1);
}

// Checks two computed fields, each in a model of its own because asking for the product count also
// changes which rows are read.
TEST_P(CategoryPickersTest, CountsAndChildFlags)
{
    TModelGetDataCategory model(window.get());
    model.DataFields().Add(QStringLiteral("category_id"));
    model.DataFields().Add(QStringLiteral("df_has_child"));
    model.RefreshQuery();
    // The child flag covers products as well as subcategories, so only a category with neither is
    // expected to have 0.
    const QList<int> withNothing = ints(QStringLiteral(
        "SELECT c.category_id FROM oc_category c WHERE NOT EXISTS (SELECT 1 FROM oc_category k "
        "WHERE k.parent_id = c.category_id) AND NOT EXISTS (SELECT 1 FROM oc_product_to_category p "
        "WHERE p.category_id = c.category_id)"));
    ASSERT_FALSE(withNothing.isEmpty());
    for (model.First(); !model.Eof(); model.Next()) {
        const int id = model.GetId().toInt();
        // The default of -1 matches neither expected value, so a missing or unreadable flag fails
        // the test too.
        EXPECT_EQ(model.FieldAsIntDef(QStringLiteral("df_has_child"), -1),
            withNothing.contains(id) ? 0 : 1)
            << id;
    }
    // With the product count among its fields the model returns only categories that hold a
    // product. The number of records is therefore compared with the distinct categories in
    // oc_product_to_category, not with all categories.
    TModelGetDataCategory counts(window.get());
    counts.DataFields().Add(QStringLiteral("category_id"));
    counts.DataFields().Add(QStringLiteral("df_products_count"));
    counts.RefreshQuery();
    EXPECT_EQ(counts.RecordCount(),
        shop->db
            .scalar(
                QStringLiteral("SELECT COUNT(DISTINCT category_id) FROM oc_product_to_category"))
            .toInt());
}

// A category must not become its own parent or the child of one of its descendants. The test opens
// the popup for such a category and tries an allowed value, a refused one and the "None" row.
TEST_P(CategoryPickersTest, TheParentPopupRefusesTheCategoryAndItsDescendants)
{
    auto model = categories();
    // Picks a top category that has something two levels below it, so that the refused set covers
    // more than direct children. No match gives 0, which the assertion catches.
    const int top =
        ints(QStringLiteral(
                 "SELECT p.path_id FROM oc_category_path p WHERE p.level = 0 AND p.category_id IN "
                 "(SELECT category_id FROM oc_category_path WHERE level = 2) LIMIT 1"))
            .value(0);
    ASSERT_GT(top, 0);
    QList<int> descendants;
    model->GetChildCategories(top, &descendants, true);
    // Another top-level category. Its parent is 0, so it cannot be below the edited one and is a
    // parent that may be chosen.
    const int other = ints(
        QStringLiteral(
            "SELECT category_id FROM oc_category WHERE parent_id = 0 AND category_id <> %1 LIMIT 1")
            .arg(top))
                          .value(0);

    THelperEditPropCategory helper(window.get());
    TTbPopupEditProperties properties;
    helper.SetProperties(&properties);
    // The helper is given the address of this list, which therefore stays in scope for the whole
    // test.
    const QList<int> edited{top};
    helper.SetIdsSelected(&edited);
    auto* edit = new TTbPopupEdit(window.get(), &properties);
    window->layout()->addWidget(edit);
    window->show();
    // The name must be shown for a value set from code, before the popup has been opened.
    edit->SetEditValue(other);
    EXPECT_EQ(edit->TextToDisplay(),
        shop->db
            .scalar(QStringLiteral("SELECT name FROM oc_category_description WHERE category_id = "
                                   "%1 AND language_id = 1")
                        .arg(other))
            .toString());

    edit->DropDown();
    ASSERT_TRUE(edit->PopupVisible());
    // The popup opens on the row of the current value.
    EXPECT_EQ(helper.TbTreeList()->FocusedKey().toInt(), other);
    // The edited category itself is refused together with everything below it.
    QSet<int> refused{top};
    for (const int id : descendants)
        refused.insert(id);
    EXPECT_EQ(helper.IdsUnacceptable(), refused);
    TTbTreeListModel& tree = helper.TbTreeList()->TreeModel();
    // Refused rows stay in the tree, but without any item flags they are neither enabled nor
    // selectable.
    for (const int id : refused)
        EXPECT_EQ(tree.flags(tree.findKey(id)), Qt::NoItemFlags) << id;
    // Key 0 is the row for having no parent, and it stays available.
    EXPECT_NE(tree.flags(tree.findKey(0)), Qt::NoItemFlags);
    // A refused category, focused anyway, is not taken.
    ASSERT_TRUE(helper.TbTreeList()->LocateByKey(descendants.last()));
    // Closing takes over the focused row. Here that row is refused, so the value from before the
    // popup opened must remain.
    edit->ClosePopup();
    EXPECT_EQ(edit->EditValue().toInt(), other);
    // "None" is offered and taken.
    edit->DropDown();
    ASSERT_TRUE(helper.TbTreeList()->LocateByKey(0));
    edit->ClosePopup();
    // The same steps with key 0 do change the value, which shows that closing the popup really
    // takes a row.
    EXPECT_EQ(edit->EditValue().toInt(), 0);
    EXPECT_EQ(edit->TextToDisplay(), QStringLiteral("None"));

    // Screenshot of the open popup.
    edit->SetEditValue(other);
    edit->DropDown();
    helper.TbTreeList()->FullExpand();
    edit->PopupWindow()->resize(360, 420);
    // Lets the resize and the expanded rows be laid out before the picture is taken.
    QApplication::processEvents();
    // The version is part of the name, so the run on the second schema does not overwrite the
    // first picture.
    const QString file = testOutputDir() + QStringLiteral("/category-popup-")
        + (GetParam() == OpenCart::V2302 ? QStringLiteral("2302") : QStringLiteral("3038"))
        + QStringLiteral(".png");
    EXPECT_TRUE(edit->PopupWindow()->grab().save(file)) << file.toStdString();
    edit->ClosePopup();
    // The window is the edit's parent and lives longer than this function, while the properties
    // and the helper are locals. Deleting the edit here keeps it from outliving them.
    delete edit;
}

// Runs the frame in both modes. With several categories it reports the marked rows, and with a
// single one it reports the focused row, in each case as confirmed.
TEST_P(CategoryPickersTest, TheAssignmentFrameReportsTheChosenCategories)
{
    auto model = categories();
    const QList<int> ids =
        ints(QStringLiteral("SELECT category_id FROM oc_category ORDER BY category_id LIMIT 2"));
    ASSERT_EQ(ids.size(), 2);
    // Declared before the frames, so it is destroyed after them.
    QWidget panel;
    panel.setLayout(new QVBoxLayout);
    std::unique_ptr<TFrameCategoryAssignment> multi(
        TFrameCategoryAssignment::CreateNotPopUp(&shop->ci, &panel, nullptr, catfMulti));
    // A list holding only -1 stands for nothing marked; the list is not empty.
    EXPECT_EQ(multi->CurrentCategories(), QList<int>{-1});
    multi->SetCurrentCategoriesAsCommaString(QStringLiteral("%1,x,%2").arg(ids[0]).arg(ids[1]));
    // The rows' order; the entry that is no number marks nothing.
    QList<int> chosen = multi->CurrentCategories();
    std::sort(chosen.begin(), chosen.end());
    EXPECT_EQ(chosen, ids);
    QStringList names = multi->ResultText().split(QStringLiteral("; "));
    names.sort();
    // The result text has only the category's own name, so the last part of the path is expected:
    // "A/B/C" gives "C".
    QStringList expected{model->GetCategoryPath(ids[0]).section(QLatin1Char('/'), -1),
        model->GetCategoryPath(ids[1]).section(QLatin1Char('/'), -1)};
    expected.sort();
    EXPECT_EQ(names, expected);
    EXPECT_EQ(multi->GetCategoryNameByID(QString::number(ids[0])),
        model->GetCategoryPath(ids[0]).section(QLatin1Char('/'), -1));
    // Both categories were marked, so reversing unmarks them. The new marks count as the frame's
    // answer once they are confirmed.
    multi->SelectAll(-1);  // reverse
    multi->btnConfirmClick();
    EXPECT_FALSE(multi->CurrentCategories().contains(ids[0]));
    multi->ResetToDataInfo();
    // The argument 0 clears every mark, which brings back the -1 of an untouched frame.
    multi->SelectAll(0);
    multi->btnConfirmClick();
    EXPECT_EQ(multi->CurrentCategories(), QList<int>{-1});
    // Check marks never reach the database.
    EXPECT_EQ(shop->db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_category")).toInt(),
        model->RecordCount());

    std::unique_ptr<TFrameCategoryAssignment> single(
        TFrameCategoryAssignment::CreateNotPopUp(&shop->ci, &panel, nullptr, caftSingle));
    EXPECT_FALSE(single->Action(QStringLiteral("SelectAll"))->isVisible());
    // In this mode -1 is the key of a real row, the one for no parent. Choosing it is reported as
    // category 0, the parent id of a top-level category.
    ASSERT_TRUE(single->TreeList()->LocateByKey(-1));
    single->btnConfirmClick();
    EXPECT_EQ(single->CurrentCategories(), QList<int>{0});
    EXPECT_EQ(single->ResultText(), QStringLiteral("None (make parent)"));
}

// Compares each lookup's texts, in order, with a query on its table. A published change must then
// make the option lookup read again and leave the others alone.
TEST_P(CategoryPickersTest, LookupsListTheShopsRowsInTheCurrentLanguage)
{
    // A second language with its own stock status names: each status once.
    shop->db.exec(
        QStringLiteral("INSERT INTO oc_stock_status (stock_status_id, language_id, name) "
                       "SELECT stock_status_id, 2, CONCAT('Zweite ', name) FROM oc_stock_status "
                       "WHERE language_id = 1"));
    // Items() is asked on each call, so the same lambda shows the list before and after a
    // published change.
    auto texts = [](TSharedManagerHelperEditPropLookupComboBase& provider) {
        QStringList result;
        for (const TLookupItem& item : provider.Items())
            result.append(item.Text);
        return result;
    };
    auto column = [&](const QString& sql) {
        QStringList result;
        // The shop's HTML character references read as characters.
        for (const QStringList& row : shop->db.connection().rows(sql))
            result.append(QString(row.at(0)).replace(QStringLiteral("&amp;"), QStringLiteral("&")));
        return result;
    };
    THelperEditPropStockStatus stock(window.get());
    // Each status now has two names. A lookup that ignored the language would list every status
    // twice.
    EXPECT_EQ(texts(stock),
        column(QStringLiteral(
            "SELECT name FROM oc_stock_status WHERE language_id = 1 ORDER BY name")));
    THelperEditPropTaxClass tax(window.get());
    EXPECT_EQ(texts(tax), column(QStringLiteral("SELECT title FROM oc_tax_class ORDER BY title")));
    THelperEditPropManufacturer manufacturers(window.get());
    EXPECT_EQ(texts(manufacturers),
        column(QStringLiteral("SELECT name FROM oc_manufacturer ORDER BY name")));
    // Two empty lists would also compare equal, so one known name is looked for.
    EXPECT_TRUE(texts(manufacturers).contains(QStringLiteral("Apple")));
    THelperEditPropOption options(window.get());
    const QString optionNames = QStringLiteral(
        "SELECT name FROM oc_option_description WHERE language_id = 1 ORDER BY name");
    EXPECT_EQ(texts(options), column(optionNames));
    const QVariant appleId = shop->db.scalar(
        QStringLiteral("SELECT manufacturer_id FROM oc_manufacturer WHERE name = 'Apple'"));
    EXPECT_EQ(manufacturers.DisplayText(appleId), QStringLiteral("Apple"));
    // No value gives an empty text.
    EXPECT_EQ(manufacturers.DisplayText(QVariant()), QString());

    // An option posted elsewhere (107) shows up; the other lookups stay as read.
    shop->db.exec(QStringLiteral(
        "INSERT INTO oc_option (option_id, type, sort_order) VALUES (900, 'select', 1)"));
    shop->db.exec(QStringLiteral("INSERT INTO oc_option_description (option_id, language_id, name) "
                                 "VALUES (900, 1, 'Aardvark')"));
    // This tax class would sort near the top of its list, but no change of that kind is published,
    // so the lookup must not show it.
    shop->db.exec(QStringLiteral(
        "INSERT INTO oc_tax_class (tax_class_id, title, description, date_added, date_modified) "
        "VALUES (900, 'Aaa tax', '', NOW(), NOW())"));
    // The counters are taken after the lists were read, so any increase comes from the publishing
    // below.
    const int stockReads = stock.Refreshes();
    const int taxReads = tax.Refreshes();
    // The lookup is checked straight afterwards, without running the event loop, so the message
    // has to be delivered within this call.
    PubSubEntityChange()->PublishNow({kEntityChangeOption});
    EXPECT_TRUE(texts(options).contains(QStringLiteral("Aardvark")));
    // The whole list is compared again with a new query, which also checks that the added option
    // stands in its sorted place.
    EXPECT_EQ(texts(options), column(optionNames));
    EXPECT_EQ(stock.Refreshes(), stockReads);
    EXPECT_EQ(tax.Refreshes(), taxReads);
    EXPECT_FALSE(texts(tax).contains(QStringLiteral("Aaa tax")));
}

// GoogleTest instantiates every test of the suite, including those defined further down, so the
// tree displayer test also runs on both schemas.
INSTANTIATE_TEST_SUITE_P(BothSchemas, CategoryPickersTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& info) {
        // The name becomes part of the test's name, where only letters, digits and underscores are
        // allowed.
        return info.param == OpenCart::V2302 ? std::string("OpenCart2302")
                                             : std::string("OpenCart3038");
    });

}  // namespace
}  // namespace tb::test

namespace tb::test {
namespace {

// A small displayer that arranges categories as a tree: rows hang below the row named by
// parent_id, and those whose parent is 0 are at the top.
class CategoryTreeTestDisplayer : public TOCDisplayerBaseTreeList<TModelGetDataCategory> {
public:
    using TOCDisplayerBaseTreeList::TOCDisplayerBaseTreeList;
    QString ClassName() const override { return QStringLiteral("TCategoryTreeTestDisplayer"); }
    QString ParentFieldName() const override { return QStringLiteral("parent_id"); }
    QVariant RootValue() const override { return 0; }

protected:
    // The base class sets up its columns first, then the two read-only ones are added. The test
    // reads the name column back by its field name.
    void InitializeColumns() override
    {
        TOCDisplayerBaseTreeList::InitializeColumns();
        AddColumn(QStringLiteral("name"), nullptr, QStringLiteral("Name"), cfReadOnly | cfVisible);
        AddColumn(
            QStringLiteral("category_id"), nullptr, QStringLiteral("ID"), cfReadOnly | cfVisible);
    }
};

// Checks that focus and expanded nodes outlive a refresh, and that the drop handler decides
// whether one follows.
TEST_P(CategoryPickersTest, TheTreeDisplayerKeepsItsNodesAcrossARefresh)
{
    window->show();
    std::unique_ptr<CategoryTreeTestDisplayer> displayer(MakeDisplayer<CategoryTreeTestDisplayer>(
        window.get(), window.get(), QStringLiteral("CategoryTree")));
    displayer->RefreshData();
    TTbTreeList& tree = *displayer->TbTreeList();
    // A category on the third level lies under two parents, so locating it needs the tree to be
    // opened down to it.
    const int deep =
        ints(QStringLiteral("SELECT category_id FROM oc_category_path WHERE level = 2 LIMIT 1"))
            .value(0);
    ASSERT_GT(deep, 0);
    EXPECT_TRUE(displayer->LocateRecordById(deep));
    EXPECT_EQ(tree.SelectedKeys(), QList<QVariant>{deep});
    // A null id and an unknown id both give false, and the focus stays on the row found before.
    EXPECT_FALSE(displayer->LocateRecordById(QVariant()));
    EXPECT_FALSE(displayer->LocateRecordById(99999));
    EXPECT_EQ(tree.FocusedKey().toInt(), deep);

    // A category renamed elsewhere: the refresh shows it and keeps the open path.
    shop->db.exec(
        QStringLiteral("UPDATE oc_category_description SET name = 'Renamed' WHERE category_id = %1")
            .arg(deep));
    displayer->RefreshData();
    EXPECT_EQ(tree.FocusedKey().toInt(), deep);
    // Looked up after the refresh, because an index taken earlier need not survive a reload of the
    // model.
    const QModelIndex node = tree.TreeModel().findLoadedKey(deep);
    ASSERT_TRUE(node.isValid());
    EXPECT_EQ(
        tree.TreeModel().value(node, QStringLiteral("name")).toString(), QStringLiteral("Renamed"));
    EXPECT_TRUE(tree.TreeList()->isExpanded(node.parent()));

    // Nodes dropped on a node go to the handler; refreshed only when it asks.
    int calls = 0;
    bool ask = false;
    // The handler gets the dropped ids, the target's id and a flag by reference, through which it
    // asks for a refresh.
    displayer->SetOnTreeListDragDroped([&](TIdList& ids, int parent, bool& refresh) {
        ++calls;
        EXPECT_EQ(ids.ToString(), QString::number(deep));
        EXPECT_GT(parent, 0);
        refresh = ask;
    });
    const int target =
        ints(QStringLiteral("SELECT category_id FROM oc_category WHERE parent_id = 0 LIMIT 1"))
            .value(0);
    // The drop without a refresh comes first: once a refresh is pending, this check could no
    // longer tell the two cases apart.
    displayer->NodesDropped({deep}, target);
    EXPECT_FALSE(displayer->IsDelayedRefreshPending());
    ask = true;
    displayer->NodesDropped({deep}, target);
    EXPECT_TRUE(displayer->IsDelayedRefreshPending());
    EXPECT_EQ(calls, 2);

    // Ctrl+A must select every record, including rows under collapsed parents, so the selection is
    // compared with the model's record count.
    displayer->OnKeyDown(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(tree.SelectedKeys().size(), displayer->ModelGetData().RecordCount());
}

}  // namespace
}  // namespace tb::test
