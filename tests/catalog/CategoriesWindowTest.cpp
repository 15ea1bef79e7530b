// The category tree window offscreen on both shop schemas, with the real
// models and SQL utilities on the test server: the product counts beside
// the names, moving categories by dropping nodes (their paths rebuilt, no
// move under a category's own subtree), the three ways of deleting, hidden
// orphans, the editor loading at once, the editor's new-category defaults
// and Make Root, the Filters tab, and the tree's thumbnails.
#include "CatalogWindowTestSupport.h"
#include "app/SharedIcons.h"
#include "catalog/Categories.h"
#include "catalog/FrameEditorCategoryFilter.h"
#include "foundation/UserRights.h"
#include "model/EntityChangeKinds.h"
#include "shopmodel/DBUtils.h"
#include "ui/ColumnList.h"
#include "ui/EditorBinder.h"
#include "ui/EditorGridFrames.h"
#include "ui/FakeControllerServices.h"
#include "ui/TbBarManager.h"
#include "ui/TreeThumbPreview.h"
#include "ui/UiTestSupport.h"

#include "foundation/IdList.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TextUtils.h"
#include "model/ModelInterfaces.h"
#include "platform/dataset/DataSet.h"
#include "platform/grid/TbTreeList.h"
#include "platform/sqledit/TbHtmlEdit.h"
#include "settings/ManagerSettings.h"
#include "support/ListSelection.h"
#include "support/MemoRowTyping.h"
#include "support/WaitUntil.h"
#include "ui/html/FrameHtmlEditorSimple.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include <QtCore/QDir>
#include <QtCore/QItemSelectionModel>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtGui/QIcon>
#include <QtGui/QImage>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

using namespace Qt::StringLiterals;

// The image cache of the thumbnails: a folder of the test, always connected.
class FolderTransfer : public IThumbnailTransfer {
public:
    explicit FolderTransfer(QString AFolder) : folder_(std::move(AFolder)) { }
    QString ImageCacheFolder() override { return folder_; }
    bool FtpConnectionValid() override { return true; }
    // Like the two loads below, it reports failure and fetches nothing, so a picture can come only
    // from a file that already lies in the folder. CommonLoadPicture also calls neither of its
    // callbacks.
    bool LoadUpToDateThumbnailImage(const QString&, QByteArray&) override { return false; }
    bool CommonLoadPicture(const QString&, std::function<void(const QString&, const QByteArray&)>,
        std::function<void(const QString&)>) override
    {
        return false;
    }
    bool SaveStreamToCachedImage(const QString&, const QByteArray&, QByteArray&) override
    {
        return false;
    }

private:
    QString folder_;
};

// Each TEST_P of this fixture runs once per schema listed at the end of the file. The accessors
// below go from the window to its controller and on to the displayer, tree, editor and model. They
// dereference without a check, so a test calls Open() before it uses them, and seeds whatever rows
// the window should load at the start before that.
class CategoriesTest : public CatalogWindowTest<TfmCategories> {
protected:
    void SetUp() override
    {
        // The SQL utilities are registered before the base fixture sets up, and TearDown removes
        // them after the base has torn down, so they cover the whole life of the base fixture.
        RegisterDBUtils();
        CatalogWindowTest::SetUp();
        // The description tab's source editor: the tests start no browser.
        ManagerSettings().SetBooleanSettings(QStringLiteral("g_s_RAW_HTML_EditMode"), true);
    }
    void TearDown() override
    {
        // The window goes first, while the base fixture and the SQL utilities it works with are
        // still in place. Deleting a null pointer does nothing, so a test that opened no window
        // ends cleanly too.
        delete Window.data();
        // The registration outlives a single test, so it is cleared here and the next test starts
        // without a thumbnail folder.
        SetThumbnailTransfer(nullptr);
        CatalogWindowTest::TearDown();
        SetDBUtilsClass({});
    }
    TfmCategories* Open()
    {
        // The predicate names the state a test may rely on: the controller exists, which
        // Controller() and the accessors built on it dereference.
        return OpenWindow(
            [](TfmCategories& AWindow) { return AWindow.Categories() != nullptr; }, {1200, 800});
    }
    TControllerCategory& Controller() { return *Window->Categories(); }
    TDisplayerCategories& Displayer() { return *Controller().DisplayerCategories(); }
    TTbTreeList& Tree() { return *Displayer().TbTreeList(); }
    TEditorCategory& Editor() { return *Controller().EditorCategory(); }
    TModelEditDataCategory& Model() { return Editor().Model(); }
    // Names are kept per language, so the field is "name", the separator and a language id. The 1
    // matches the language_id = 1 used by the SQL checks in the tests.
    int NameColumn()
    {
        return Tree().TreeModel().columnOfField(
            QStringLiteral("name") + LanguageFieldSeparator() + QStringLiteral("1"));
    }
    // An id that is not in the tree gives an invalid index, whose sibling is invalid too, so the
    // result is an empty string and not a crash.
    QString NodeText(int AId)
    {
        const QModelIndex node = Tree().TreeModel().findKey(AId);
        return node.sibling(node.row(), NameColumn()).data().toString();
    }
    // Selects the nodes, as clicks with Ctrl do; the first one gets the focus.
    void Select(const QList<int>& AIds) { test::SelectTreeNodes(Tree(), AIds); }
    // Reloads the tree and then runs the waiting events, so that work queued by the reload is done
    // before a test looks at the view.
    void Refresh()
    {
        Displayer().RefreshData();
        QApplication::processEvents();
    }
    // Answers the delete dialog by pressing one of its buttons.
    void Answer(QAction* (TfmCategoryDeleteDialog::*AAction)() const, bool AProducts = false)
    {
        // Takes the place of the modal dialog until another function is assigned. The products box
        // is set before the click, so an action that changes the box itself has the last word.
        // Returning true reports the dialog as accepted. The function sits on the controller, so
        // Answer() has to follow Open().
        Controller().RunDeleteDialog = [AAction, AProducts](TfmCategoryDeleteDialog& ADialog) {
            ADialog.cbDeleteProducts()->setChecked(AProducts);
            ADialog.ButtonOf((ADialog.*AAction)())->click();
            return true;
        };
    }
    QSet<QString> Rows(const QString& ASql)
    {
        // A row becomes one string with slashes between its columns: category 27, path 18, level 0
        // reads "27/18/0". As a set the result does not depend on the order of the rows, and equal
        // rows count once.
        QSet<QString> rows;
        for (const QStringList& row : Shop.connection().rows(ASql))
            rows.insert(row.join(QLatin1Char('/')));
        return rows;
    }
    // AIds goes into the IN list as it stands, so it is one id or several separated by commas. The
    // table holds one row for each ancestor of a category and one for the category itself, with
    // level 0 at the top.
    QSet<QString> Paths(const QString& AIds)
    {
        return Rows(QStringLiteral("SELECT category_id, path_id, level FROM oc_category_path "
                                   "WHERE category_id IN (%1)")
                        .arg(AIds));
    }
    // A result of 0 means a top-level category.
    int Parent(int AId)
    {
        return Count(
            QStringLiteral("SELECT parent_id FROM oc_category WHERE category_id = %1").arg(AId));
    }
};

TEST_P(CategoriesTest, EveryNameShowsTheProductCountOfItsCategory)
{
    Open();
    const QSet<QString> counts = Rows(QStringLiteral(
        "SELECT category_id, COUNT(*) FROM oc_product_to_category GROUP BY category_id"));
    // Without this check an empty table would let the loop below pass without comparing anything.
    ASSERT_FALSE(counts.isEmpty());
    for (const QString& row : counts) {
        const int id = row.section(QLatin1Char('/'), 0, 0).toInt();
        const int count = row.section(QLatin1Char('/'), 1, 1).toInt();
        // The counts come straight from the table, so an id there may have no node in the tree;
        // such a row has nothing to compare.
        if (!Tree().TreeModel().findKey(id).isValid())
            continue;
        EXPECT_EQ(Displayer().ProductCount(id), count) << id;
        EXPECT_TRUE(NodeText(id).endsWith(QStringLiteral(" (%1)").arg(count)))
            << id << " " << NodeText(id).toStdString();
    }
    // A category without products shows its bare name.
    ASSERT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_category "
                                   "WHERE category_id = 58")),
        0);
    // The plain name is kept for the last check as well, where the same name is expected with "
    // (2)" after it.
    const QString name = Scalar(QStringLiteral(
        "SELECT name FROM oc_category_description WHERE category_id = 58 AND language_id = 1"));
    EXPECT_EQ(NodeText(58), name);

    // Products put into a category: the count follows the product side's notice.
    Shop.exec(QStringLiteral("INSERT INTO oc_product_to_category VALUES (28, 58), (29, 58)"));
    // The rows just inserted are product and category, so products 28 and 29 went into category
    // 58. The insert bypassed the window, which learns of it only from this notice. The text may
    // change after the call returns, hence the wait.
    PubSubEntityChange()->PublishNow({kEntityChangeProductCategories});
    EXPECT_TRUE(test::SpinUntil([&] { return NodeText(58) == name + QStringLiteral(" (2)"); }));
}

TEST_P(CategoriesTest, ChoosingANodeLoadsTheEditorAtOnce)
{
    Open();
    Select({28});
    EXPECT_EQ(Editor().IdList(), QList<int>{28});
    // The ids alone could also be right with a load still waiting; an idle edit timer shows that
    // none is.
    EXPECT_FALSE(Controller().Binder()->IsEditTimerActive());
    Select({26, 27});
    EXPECT_EQ(Editor().IdList(), (QList<int>{26, 27}));
}

TEST_P(CategoriesTest, ExportHandsTheExportDialogTheSelectedCategories)
{
    // Registered before the window opens, because the toolbar is checked for the buttons of just
    // those services that are registered by then. Calls records each request as a line of text.
    test::FakeControllerServices services;
    // The export dialog alone: no other button of the tree comes with it.
    services.Register({false, true, false, false, false, false, false});
    Open();
    QAction* exportData = Displayer().BarManager()->FindItem(QStringLiteral("ExportData"));
    ASSERT_NE(exportData, nullptr);
    for (const char* name : {"ImportData", "MassChanger", "CopyData", "Reports", "CustomSql"})
        EXPECT_EQ(Displayer().BarManager()->FindItem(QString::fromLatin1(name)), nullptr) << name;
    Select({27, 26});
    // Drops whatever opening and selecting recorded, so the comparison below sees the export
    // alone.
    services.Calls.clear();
    exportData->trigger();
    // 27 was selected before 26, yet the ids arrive as 26,27: the order of the clicks does not
    // reach the export.
    EXPECT_EQ(services.Calls,
        QStringList{QStringLiteral(
            "export TSharedExporterBase TModelExportDataCategory TExportView 26,27")});
}

TEST_P(CategoriesTest, ANameNotPostedOutlastsANoticeOfCategoriesChangedElsewhere)
{
    Open();
    Select({28});
    ASSERT_EQ(Editor().IdList(), QList<int>{28});
    TFrameSharedEditorVerticalGridBrantle* main = Editor().MainFrame(1);
    TVGRow* name = main->GetRowByFieldName(QStringLiteral("name"));
    ASSERT_NE(name, nullptr);
    // The value now sits in the editor without being posted, which is the state a refresh from
    // outside must not wipe out.
    ASSERT_TRUE(main->VerticalGrid()->SetValue(*name, QStringLiteral("Screens")));
    // Another window renames a category in bulk and announces it.
    Shop.exec(QStringLiteral("UPDATE oc_category_description SET name = 'Elsewhere' WHERE "
                             "category_id = 58 AND language_id = 1"));
    PubSubEntityChange()->Publish({kEntityChangeCategoriesBulk});
    // Waits for either outcome. The expected one is a refresh held back with no delayed one still
    // pending; the other is the foreign name already in the tree. Accepting both lets the wrong
    // outcome end the wait early and fail at the checks below, with the values at hand.
    ASSERT_TRUE(test::SpinUntil([&] {
        return (Controller().Binder()->IsRefreshHeldBack()
                   && !Displayer().IsDelayedRefreshPending())
            || NodeText(58) == QStringLiteral("Elsewhere");
    }));
    EXPECT_EQ(main->VerticalGrid()->Value(*name).toString(), QStringLiteral("Screens"));
    EXPECT_TRUE(Editor().Modified());
    EXPECT_NE(NodeText(58), QStringLiteral("Elsewhere"));
    // Posting ends the reason for holding the refresh back, so the tree may now be read again.
    ASSERT_TRUE(Editor().ApplyChanges());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT name FROM oc_category_description WHERE "
                                    "category_id = 28 AND language_id = 1")),
        QStringLiteral("Screens"));
    // The whole tree is read again: the other window's name shows too.
    EXPECT_TRUE(test::SpinUntil([&] {
        return NodeText(58) == QStringLiteral("Elsewhere")
            && NodeText(28).startsWith(QStringLiteral("Screens ("));  // its product count
    })) << NodeText(58).toStdString()
        << " / " << NodeText(28).toStdString();
    // The hold has to be released as well, or later notices would go on being kept from the tree.
    EXPECT_FALSE(Controller().Binder()->IsRefreshHeldBack());
}

TEST_P(CategoriesTest, AtFirstTheTreeShowsTheNamesAndTheEditorItsLanguageTabs)
{
    Open();
    TTbTreeListModel& model = Tree().TreeModel();
    QStringList shown;
    for (TTbGridColumn* column : Tree().ColumnsInDisplayOrder())
        if (Tree().ColumnIsVisible(column))
            shown << column->fieldName();
    // The name column is the only visible one, and the next check makes it the column that carries
    // the tree's indentation and expand marks.
    EXPECT_EQ(shown, QStringList{model.column(NameColumn())->fieldName()});
    EXPECT_EQ(model.treeColumn(), NameColumn());
    Select({28});
    Editor().ShowEditor({});
    QApplication::processEvents();
    // The language's Main tab fills the editor: its name row can be typed into.
    TFrameSharedEditorVerticalGridBrantle* main = Editor().MainFrame(1);
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->isVisible());
    // Visible alone would also be true of a frame squeezed into a corner, so its width is measured
    // against the editor's. The events run above give the layout its chance to settle first.
    EXPECT_GT(main->width(), Editor().width() / 2);
}

TEST_P(CategoriesTest, TheDescriptionTypedIntoItsHtmlEditorIsPostedWithTheCategory)
{
    // The text is escaped as a whole, so its ampersand is escaped twice: "&amp;amp;" in the table
    // becomes "&amp;" in the HTML source. Undoing one level gives "<p>Screens &amp; more</p>", as
    // expected further down.
    Shop.exec(QStringLiteral("UPDATE oc_category_description SET description = "
                             "'&lt;p&gt;Screens &amp;amp; more&lt;/p&gt;' WHERE category_id = 28"));
    Open();
    Select({28});
    Editor().ShowEditor({});
    TEditorTabSheet* tab = Editor().DescriptionTab(1);
    ASSERT_NE(tab, nullptr);
    TLazyHtmlFrames& frames = *Editor().LangHtmlFrames();
    // The HTML frame is made only when its tab is first shown, so there must be none yet.
    EXPECT_EQ(frames.FrameOf(tab), nullptr);
    // Climbs from the description tab to the window and brings each enclosing page to the front.
    // QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
    // grandparent. indexOf confirms that the widget really is one of its pages.
    for (QWidget* page = tab; page && page->parentWidget(); page = page->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget()))
            if (tabs->indexOf(page) >= 0)
                tabs->setCurrentWidget(page);
    ASSERT_TRUE(test::SpinUntil([&] { return frames.FrameOf(tab) != nullptr; }));
    TFrameHtmlEditorSimple* frame = frames.FrameOf(tab);
    // The source editor exists because SetUp switched the raw HTML mode on.
    ASSERT_NE(frame->SynEditor(), nullptr);
    // The shop's character references are shown as the text they stand for.
    EXPECT_EQ(frame->SynEditor()->text(), QStringLiteral("<p>Screens &amp; more</p>"));
    EXPECT_FALSE(Editor().Modified());
    // The caret goes to the end first, so the typed paragraph is appended to the text and does not
    // land in front of it.
    frame->SynEditor()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    frame->SynEditor()->setFocus();
    // Each character is sent as a key press and release carrying its text. The key code can stay
    // 0, since the editor takes the character from the event's text.
    for (const QChar c : QStringLiteral("<p>Neu</p>")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(frame->SynEditor(), &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(frame->SynEditor(), &release);
    }
    // Typing is a change of the category like one in its grids: Save writes it.
    ASSERT_TRUE(test::SpinUntil([&] { return Editor().Modified(); }));
    ASSERT_TRUE(Editor().ApplyChanges());
    // In the shop's escaped form, as its own admin stores a description.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT description FROM oc_category_description "
                                    "WHERE category_id = 28 AND language_id = 1")),
        QStringLiteral("&lt;p&gt;Screens &amp;amp; more&lt;/p&gt;&lt;p&gt;Neu&lt;/p&gt;"));
    EXPECT_FALSE(Editor().Modified());
    // Another category: its own text, and no second editor on the tab.
    Select({58});
    // The description of category 58 is empty, so an empty editor shows that the text of 28 has
    // been replaced.
    ASSERT_TRUE(test::SpinUntil([&] { return frame->SynEditor()->text().isEmpty(); }));
    // The same pointer as before: the frame is kept and refilled when the category changes.
    EXPECT_EQ(frames.FrameOf(tab), frame);
}

TEST_P(CategoriesTest, TheMetaDescriptionIsTypedAsTextOfSeveralLines)
{
    Open();
    Select({28});
    Editor().ShowEditor({});
    QApplication::processEvents();
    TFrameSharedEditorVerticalGridBrantle* main = Editor().MainFrame(1);
    ASSERT_NE(main, nullptr);
    const QString text = QStringLiteral("Screens of every size.\nWall mounts and cables too.");
    // A fatal assertion inside the helper leaves only the helper. The wrapper makes it end this
    // test too, before anything half typed is posted.
    ASSERT_NO_FATAL_FAILURE(test::TypeLinesIntoMemoRow(
        *main->VerticalGrid(), main->GetRowByFieldName(QStringLiteral("meta_description")), text));
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    // The comparison includes the line break, so a post that joined the two lines or turned the
    // break into something else would fail.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT meta_description FROM oc_category_description "
                                    "WHERE category_id = 28 AND language_id = 1")),
        text);
}

TEST_P(CategoriesTest, DroppingMacOnLaptopsMovesItAndRewritesItsPaths)
{
    Open();
    // Calls the drop handler directly with the dragged ids and the target id, so no mouse has to
    // be simulated.
    Displayer().NodesDropped({27}, 18);
    EXPECT_EQ(Parent(27), 18);
    // Category 27 used to lie under 20. Its new path is 18 at level 0 and itself at level 1; a row
    // left over from the old parent would make the sets differ.
    EXPECT_EQ(Paths(QStringLiteral("27")), (QSet<QString>{u"27/18/0"_s, u"27/27/1"_s}));
    // A category with children: its descendants' paths follow.
    Displayer().NodesDropped({28, 26}, 18);
    EXPECT_EQ(Parent(28), 18);
    EXPECT_EQ(Parent(26), 18);
    // 35 was not dropped itself, but its parent 28 was. Its path now runs 18, 28, 35 at levels 0,
    // 1 and 2, so the rebuild has to reach the descendants of the moved nodes.
    EXPECT_EQ(
        Paths(QStringLiteral("35")), (QSet<QString>{u"35/18/0"_s, u"35/28/1"_s, u"35/35/2"_s}));
    EXPECT_EQ(Paths(QStringLiteral("26")), (QSet<QString>{u"26/18/0"_s, u"26/26/1"_s}));
    // The tree shows the new parent after its delayed refresh.
    EXPECT_TRUE(test::SpinUntil([&] {
        // The node is looked up again on every pass, because the refresh may rebuild the model and
        // an index kept from before would no longer hold.
        const QModelIndex node = Tree().TreeModel().findKey(27);
        return node.isValid() && Tree().TreeModel().keyOf(node.parent()).toInt() == 18;
    }));
}

TEST_P(CategoriesTest, ACategoryNeverMovesUnderItselfOrItsSubtree)
{
    Open();
    const QSet<QString> before = Paths(QStringLiteral("25, 28, 35"));
    // 35 lies under 28 and 28 under 25, so this drop would close a loop and cut the branch off
    // from the top level.
    Displayer().NodesDropped({25}, 35);
    Displayer().NodesDropped({28}, 28);
    // The target -1 stands for no category. It is not taken as the top level either: 28 must stay
    // under 25.
    Displayer().NodesDropped({28}, -1);
    EXPECT_EQ(Parent(25), 0);
    EXPECT_EQ(Parent(28), 25);
    EXPECT_EQ(Paths(QStringLiteral("25, 28, 35")), before);
}

TEST_P(CategoriesTest, WithoutTheCategoriesRightADropMovesNothing)
{
    Open();
    const QSet<QString> before = Paths(QStringLiteral("27"));
    // Refuses the one right the drop needs and grants the others, so nothing else can be the cause
    // when the move does not happen.
    TSharedEditorBase::SetAccessCheck(
        [](int APermission) { return APermission != kCategoryRight; });
    // The check is static and would carry over into later tests. The guard takes it off however
    // this test ends.
    const TScopeExit restore([] { TSharedEditorBase::SetAccessCheck(nullptr); });
    Displayer().NodesDropped({27}, 18);
    EXPECT_EQ(Parent(27), 20);
    EXPECT_EQ(Paths(QStringLiteral("27")), before);
    // With the right, the same drop moves it.
    TSharedEditorBase::SetAccessCheck(nullptr);
    // The same drop is repeated with the right restored, which shows that the missing right
    // stopped the first one, not the nodes or the target.
    Displayer().NodesDropped({27}, 18);
    EXPECT_EQ(Parent(27), 18);
}

TEST_P(CategoriesTest, WithSubcategoriesDeletesTheWholeSubtreeAndItsRows)
{
    // Gives two categories of the subtree filter rows, and a keyword on the newer schema, so that
    // the checks for no rows left have something to find if the delete misses a table.
    Shop.exec(QStringLiteral("INSERT INTO oc_category_filter VALUES (28, 1), (35, 2)"));
    if (V3())
        Shop.exec(QStringLiteral("INSERT INTO oc_seo_url (store_id, language_id, query, keyword) "
                                 "VALUES (0, 1, 'category_id=35', 'mice-35')"));
    Open();
    Select({28});
    Answer(&TfmCategoryDeleteDialog::acDelWithSub);
    Controller().DeleteClick();
    // 28 is the selected category; 35 and 36 are its children and must go with it.
    const QString subtree = QStringLiteral("28, 35, 36");
    for (const QString& table : {QStringLiteral("oc_category"),
             QStringLiteral("oc_category_description"), QStringLiteral("oc_category_to_store"),
             QStringLiteral("oc_category_to_layout"), QStringLiteral("oc_product_to_category"),
             QStringLiteral("oc_category_filter"), QStringLiteral("oc_category_path")})
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE category_id IN (%2)")
                            .arg(table, subtree)),
            0)
            << table.toStdString();
    // The two schemas keep the keywords in different tables, but both name the category in the
    // query column as "category_id=28".
    const QString keywords = V3() ? QStringLiteral("oc_seo_url") : QStringLiteral("oc_url_alias");
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE query IN ('category_id=28', "
                                   "'category_id=35', 'category_id=36')")
                        .arg(keywords)),
        0);
    // The siblings and the parent stay.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_category WHERE category_id IN "
                                   "(25, 29, 30)")),
        3);
}

TEST_P(CategoriesTest, SelectedOnlyMakesTheChildrenTopLevelCategories)
{
    Open();
    Select({28});
    Answer(&TfmCategoryDeleteDialog::acDelWithoutSub);
    Controller().DeleteClick();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_category WHERE category_id = 28")), 0);
    // 28 itself lay under 25, yet its children do not move up to 25; they land at the top level.
    // The path of 35 shrinks to itself at level 0 accordingly.
    EXPECT_EQ(Parent(35), 0);
    EXPECT_EQ(Parent(36), 0);
    EXPECT_EQ(Paths(QStringLiteral("35")), (QSet<QString>{u"35/35/0"_s}));
}

TEST_P(CategoriesTest, DeleteAssignedProductsKeepsTheCategories)
{
    // Read before the delete, since the links are gone afterwards. The size of this set is the
    // number of products expected to disappear.
    const QSet<QString> products = Rows(
        QStringLiteral("SELECT product_id FROM oc_product_to_category WHERE category_id = 28"));
    ASSERT_FALSE(products.isEmpty());
    const int all = Count(QStringLiteral("SELECT COUNT(*) FROM oc_product"));
    Open();
    Select({28});
    // Written out here and not done with Answer(), because the box has to be read after the action
    // ran and while the dialog still exists.
    Controller().RunDeleteDialog = [](TfmCategoryDeleteDialog& ADialog) {
        ADialog.acDoNotDelete()->trigger();
        // The action ticks the products box itself.
        EXPECT_TRUE(ADialog.cbDeleteProducts()->isChecked());
        return true;
    };
    Controller().DeleteClick();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_category WHERE category_id = 28")), 1);
    // The products leave the shop altogether and are not just unlinked from the category, so the
    // total falls by the number that was assigned.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product")), all - products.size());
    EXPECT_EQ(
        Count(QStringLiteral("SELECT COUNT(*) FROM oc_product_to_category WHERE category_id = 28")),
        0);
}

TEST_P(CategoriesTest, TheRealDialogAnswersAndACancelDeletesNothing)
{
    Open();
    Select({36});
    // The dialog runs modally; a click on its button answers it.
    QTimer::singleShot(200, [] {
        // RunDeleteDialog is left as it is in this test, so DeleteClick() blocks in the modal
        // dialog. The timer therefore has to be started first and fires inside the dialog's event
        // loop, where the active modal widget is the dialog to answer.
        auto* dialog = qobject_cast<TfmCategoryDeleteDialog*>(QApplication::activeModalWidget());
        if (dialog)
            dialog->ButtonOf(dialog->acDelWithSub())->click();
    });
    Controller().DeleteClick();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_category WHERE category_id = 36")), 0);

    Select({35});
    // The second round rejects the dialog; category 35 must then still be there.
    QTimer::singleShot(200, [] {
        if (auto* dialog =
                qobject_cast<TfmCategoryDeleteDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    Controller().DeleteClick();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_category WHERE category_id = 35")), 1);
}

TEST_P(CategoriesTest, AfterADeleteTheFocusMovesToTheNodeAboveTheDeletedOnes)
{
    Open();
    // Under PC Components (25), by name: Mice and Trackballs (29), Monitors (28), Printers (30).
    Select({28});
    // The neighbour above 28 is its sibling 29, which stays.
    EXPECT_EQ(Controller().NextCategoryAfterDelete(), 29);
    Select({29});
    // 29 is the first child, so the node above it is the parent 25.
    EXPECT_EQ(Controller().NextCategoryAfterDelete(), 25);
    Select({28, 29});
    // The node above 28 is 29, but that one is being deleted too, so the search goes on up to 25.
    EXPECT_EQ(Controller().NextCategoryAfterDelete(), 25);
    Select({28});
    Answer(&TfmCategoryDeleteDialog::acDelWithSub);
    Controller().DeleteClick();
    EXPECT_EQ(Tree().FocusedKey().toInt(), 29);
}

TEST_P(CategoriesTest, ADeleteThatChangedNothingLeavesTheFocusAndTellsNoWindow)
{
    Open();
    // The notices go out at once: heard before the delete returns, if sent.
    struct Listener : QObject {
        // Counts the notices of both subscribed kinds together. It is set back to zero before each
        // case.
        int heard = 0;
        void On(TEntityChanges&) { ++heard; }
    } listener;
    PubSubEntityChange()->Subscribe(TEntityChangeEvent(&listener, &Listener::On),
        {kEntityChangeCategoriesBulk, kEntityChangeProducts});
    const int products = Count(QStringLiteral("SELECT COUNT(*) FROM oc_product"));
    // Three ways to delete nothing: the dialog is cancelled, it is accepted with no method chosen,
    // or it is accepted with both categories and products kept.
    const struct {
        const char* answer;
        std::function<bool(TfmCategoryDeleteDialog&)> run;
    } cases[] = {
        {"cancelled", [](TfmCategoryDeleteDialog&) { return false; }},
        {"no method chosen", [](TfmCategoryDeleteDialog&) { return true; }},
        {"keep the categories and their products",
            [](TfmCategoryDeleteDialog& ADialog) {
                // Triggering this action ticks the products box, so the box has to be cleared
                // after it and not before; otherwise the products would be deleted.
                ADialog.acDoNotDelete()->trigger();
                ADialog.cbDeleteProducts()->setChecked(false);
                return true;
            }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        Select({28});
        ASSERT_EQ(Tree().FocusedKey().toInt(), 28);
        // Comes before the counter is zeroed, so whatever this call sends out is not counted
        // against the delete that follows.
        PubSubEntityChange()->PublishNow({});
        listener.heard = 0;
        Controller().RunDeleteDialog = c.run;
        Controller().DeleteClick();
        // Read straight after DeleteClick() without waiting, which works because the notices
        // arrive before it returns.
        EXPECT_EQ(listener.heard, 0);
        EXPECT_EQ(Tree().FocusedKey().toInt(), 28);
        EXPECT_EQ(
            Count(QStringLiteral("SELECT COUNT(*) FROM oc_category WHERE category_id = 28")), 1);
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM oc_product")), products);
    }
    // A delete that ran tells both kinds and moves on.
    Answer(&TfmCategoryDeleteDialog::acDelWithSub);
    Controller().DeleteClick();
    EXPECT_GT(listener.heard, 0);
    EXPECT_EQ(Tree().FocusedKey().toInt(), 29);
}

TEST_P(CategoriesTest, ACategoryWhoseParentIsMissingIsNotShownAtTheTop)
{
    // No category 9999 exists, so 58 is an orphan.
    Shop.exec(QStringLiteral("UPDATE oc_category SET parent_id = 9999 WHERE category_id = 58"));
    Open();
    const QModelIndex node = Tree().TreeModel().findKey(58);
    ASSERT_TRUE(node.isValid());
    // The orphan is in the model at root level, and the view hides its row. It can still be found
    // by its key, which is why the test asks the view and not the model.
    EXPECT_FALSE(node.parent().isValid());
    EXPECT_TRUE(Tree().TreeList()->isRowHidden(node.row(), QModelIndex()));
    const QModelIndex top = Tree().TreeModel().findKey(25);
    EXPECT_FALSE(Tree().TreeList()->isRowHidden(top.row(), QModelIndex()));
    // Hiding belongs to the rows of the view, so it has to be applied again after a reload. The
    // row is looked up anew because it may have moved.
    Refresh();
    EXPECT_TRUE(
        Tree().TreeList()->isRowHidden(Tree().TreeModel().findKey(58).row(), QModelIndex()));
}

TEST_P(CategoriesTest, TheNodeImagesSayEmptyAndDisabled)
{
    Shop.exec(QStringLiteral("UPDATE oc_category SET status = 0 WHERE category_id = 28"));
    Open();
    // QIcon has no comparison, so the icon is drawn at 16 pixels and compared as an image with the
    // shared icons drawn the same way.
    auto imageOf = [&](int AId) {
        const QModelIndex node = Tree().TreeModel().findKey(AId);
        return node.sibling(node.row(), Tree().TreeModel().treeColumn())
            .data(Qt::DecorationRole)
            .value<QIcon>()
            .pixmap(16)
            .toImage();
    };
    const QImage empty =
        SharedIcon(QStringLiteral("si_folderopened_yellow_empty_16_png")).pixmap(16).toImage();
    const QImage disabled =
        SharedIcon(QStringLiteral("si_folderopened_yellow_disabled_16_png")).pixmap(16).toImage();
    const QImage full =
        SharedIcon(QStringLiteral("si_folderopened_yellow_16_png")).pixmap(16).toImage();
    EXPECT_EQ(imageOf(58), empty);
    // 28 does have products, so the disabled state takes precedence over the full folder.
    EXPECT_EQ(imageOf(28), disabled);
    // Makes sure that 20 has products; without them the full folder would be the wrong
    // expectation.
    ASSERT_GT(Displayer().ProductCount(20), 0);
    EXPECT_EQ(imageOf(20), full);
}

TEST_P(CategoriesTest, ANewCategoryGetsItsDefaultsDescriptionStoreAndPath)
{
    Open();
    // Starts a new category in the editor; the shop gets its row with ApplyChanges() below.
    Editor().Insert();
    TModelEditDataCategoryLang* lang = Model().Lang(1);
    ASSERT_NE(lang, nullptr);
    lang->StartEditing(false);
    lang->SetFieldValue(QStringLiteral("name"), QStringLiteral("Gadgets"));
    lang->SetFieldValue(QStringLiteral("meta_title"), QStringLiteral("Gadgets"));
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    // The database assigns the id, so the new category is found by its name.
    const QString id = Scalar(
        QStringLiteral("SELECT category_id FROM oc_category_description WHERE name = 'Gadgets'"));
    ASSERT_FALSE(id.isEmpty());
    // Read in the order of the columns: no parent, top 0, column 1, sort order 0, status 1. The
    // name column is quoted because it is a reserved word in MySQL.
    EXPECT_EQ(Rows(QStringLiteral("SELECT parent_id, top, `column`, sort_order, status FROM "
                                  "oc_category WHERE category_id = %1")
                       .arg(id)),
        (QSet<QString>{u"0/0/1/0/1"_s}));
    EXPECT_EQ(Rows(QStringLiteral("SELECT store_id FROM oc_category_to_store WHERE category_id = "
                                  "%1")
                       .arg(id)),
        (QSet<QString>{u"0"_s}));
    // A top-level category has a single path row, itself at level 0. It may be written after the
    // post has returned, hence the wait.
    EXPECT_TRUE(test::SpinUntil(
        [&] { return Paths(id) == QSet<QString>{id + QStringLiteral("/") + id + u"/0"_s}; }));
}

TEST_P(CategoriesTest, MakeRootDetachesTheCategoryAndRebuildsItsPaths)
{
    Open();
    Select({28});
    Editor().MakeRoot();
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    EXPECT_EQ(Parent(28), 0);
    // The paths follow the category notice the post publishes.
    EXPECT_TRUE(test::SpinUntil([&] {
        // The path of 35 was 25, 28, 35 and must lose its first step, so 28 moves to level 0 and
        // 35 to level 1. Comparing whole sets also catches an old row for 25 that was left behind.
        return Paths(QStringLiteral("35")) == QSet<QString>{u"35/28/0"_s, u"35/35/1"_s};
    }));
    // The list of categories whose paths are to be rebuilt must be empty once the work is done, or
    // the next post would carry them along.
    EXPECT_EQ(Model().ToRebuildIdList().Count(), 0);
}

TEST_P(CategoriesTest, TheFiltersTabAddsAGroupAndRemovesAFilter)
{
    // The seed is a group Colour with the filters Red (1) and Blue (2) and a group Size with Large
    // (3). Only Large is linked to category 28.
    Shop.exec(QStringLiteral("INSERT INTO oc_filter_group VALUES (1, 1), (2, 2)"));
    Shop.exec(QStringLiteral(
        "INSERT INTO oc_filter_group_description VALUES (1, 1, 'Colour'), (2, 1, 'Size')"));
    Shop.exec(QStringLiteral("INSERT INTO oc_filter VALUES (1, 1, 1), (2, 1, 2), (3, 2, 1)"));
    Shop.exec(QStringLiteral("INSERT INTO oc_filter_description VALUES (1, 1, 1, 'Red'), "
                             "(2, 1, 1, 'Blue'), (3, 1, 2, 'Large')"));
    Shop.exec(QStringLiteral("INSERT INTO oc_category_filter VALUES (28, 3)"));
    Open();
    Select({28});
    TFrameEditorCategoryFilter& tab = *Editor().FiltersFrame();
    Editor().ShowEditor({});
    tab.ShowQuickAdd(true);
    EXPECT_TRUE(tab.QuickAddVisible());
    // A linked filter is not offered.
    tab.FilterEdit()->setText(QString());
    tab.ApplySearch();
    QTreeView* avail = tab.GridAvailFilter();
    QStringList offered;
    // The list has two levels, groups and the filters beneath them, so the names are gathered from
    // the children of each group.
    for (int g = 0; g < avail->model()->rowCount(); ++g) {
        const QModelIndex group = avail->model()->index(g, 0);
        for (int f = 0; f < avail->model()->rowCount(group); ++f)
            offered << avail->model()->index(f, 0, group).data().toString();
    }
    EXPECT_FALSE(offered.contains(QStringLiteral("Large")));
    EXPECT_TRUE(offered.contains(QStringLiteral("Red")));
    // The Colour group row stands for both its filters.
    const QModelIndex colour = avail->model()->index(0, 0);
    avail->selectionModel()->select(colour, QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(tab.SelectedFilterIds(avail).size(), 2);
    // The caption goes by the selected rows, not by the filters they stand for: one group row
    // keeps the plain "Add" although it yields two ids.
    EXPECT_EQ(tab.AddButton()->text(), QStringLiteral("Add"));
    // Two filter rows selected: the caption counts them.
    avail->selectionModel()->select(
        QItemSelection(avail->model()->index(0, 0, colour), avail->model()->index(1, 0, colour)),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(tab.AddButton()->text(), QStringLiteral("Add (2)"));
    // Red and Blue join the list in the editor; the post below writes them beside Large, which
    // must survive.
    tab.AddSelected();
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT filter_id FROM oc_category_filter WHERE category_id = 28")),
        (QSet<QString>{u"1"_s, u"2"_s, u"3"_s}));
    // Removing the linked Large filter.
    QTreeView* linked = tab.GridFilter();
    // The linked filters are grouped as well, so Large is searched by its text, and the outer loop
    // ends once it is found.
    QModelIndex large;
    for (int g = 0; g < linked->model()->rowCount() && !large.isValid(); ++g) {
        const QModelIndex group = linked->model()->index(g, 0);
        for (int f = 0; f < linked->model()->rowCount(group); ++f)
            if (linked->model()->index(f, 0, group).data().toString() == QStringLiteral("Large"))
                large = linked->model()->index(f, 0, group);
    }
    ASSERT_TRUE(large.isValid());
    linked->selectionModel()->select(large, QItemSelectionModel::ClearAndSelect);
    tab.DeleteSelected();
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    EXPECT_EQ(
        Rows(QStringLiteral("SELECT filter_id FROM oc_category_filter WHERE category_id = 28")),
        (QSet<QString>{u"1"_s, u"2"_s}));
    // Escape closes the quick-add panel.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to the search field, so the key has to be caught there and still close the panel around
    // it.
    QApplication::sendEvent(tab.FilterEdit(), &escape);
    EXPECT_FALSE(tab.QuickAddVisible());
}

TEST_P(CategoriesTest, ThumbnailsShowNoImageAndTheLargerPictureBesideTheCell)
{
    QTemporaryDir cache;
    ASSERT_TRUE(cache.isValid());
    // The cache mirrors the image paths of the shop, so "catalog/big.png" needs a catalog folder
    // below the root.
    ASSERT_TRUE(QDir(cache.path()).mkpath(QStringLiteral("catalog")));
    QImage big(400, 200, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    ASSERT_TRUE(big.save(cache.filePath(QStringLiteral("catalog/big.png"))));
    FolderTransfer transfer(cache.path());
    // Set before the window opens, so the thumbnails find the cache from the start.
    SetThumbnailTransfer(&transfer);
    Shop.exec(QStringLiteral("UPDATE oc_category SET image = 'catalog/big.png' WHERE category_id "
                             "= 25"));
    Open();
    TSharedHelperTreeThumbPreview* thumbs = Displayer().ThumbPreview();
    ASSERT_NE(thumbs, nullptr);
    TTbGridColumn* column = thumbs->PreviewColumn();
    EXPECT_TRUE(column->objectName().endsWith(QStringLiteral("_ForThumbPreview")));
    // The column is hidden at first: the user chooses it.
    EXPECT_FALSE(Tree().ColumnIsVisible(column));
    // A field on the skipped list gets no visible column. Taking "image" off the list does for the
    // test what the user's choice would do, and the refresh brings the column up.
    Displayer().ColumnList()->SkippedColumns().removeAll(QStringLiteral("image"));
    Refresh();
    EXPECT_TRUE(Tree().ColumnIsVisible(column));
    const int index = Tree().TreeModel().columnIndex(column);
    QImage none;
    ASSERT_TRUE(TThumbPreviewsManager::Instance().ResImagesGet(
        QStringLiteral("thumb_preview_no_image_png"), none));
    // An empty path gives the placeholder picture, compared here with the one from the resources.
    EXPECT_EQ(thumbs->CellImage(QString()), none);
    // Category 17 has no picture, so its hint is a text. For 25 the text must be empty, since the
    // larger picture appears in its place.
    const QModelIndex empty = Tree().TreeModel().findKey(17);
    EXPECT_EQ(thumbs->CellHintText(empty.sibling(empty.row(), index)),
        QStringLiteral("No image available"));
    const QModelIndex node = Tree().TreeModel().findKey(25);
    const QModelIndex cell = node.sibling(node.row(), index);
    EXPECT_FALSE(thumbs->CellImage(QStringLiteral("catalog/big.png")).isNull());
    EXPECT_TRUE(thumbs->CellHintText(cell).isEmpty());
    // The larger picture is shown beside the cell, so the cell is scrolled into view first.
    Tree().TreeList()->scrollTo(cell);
    thumbs->ShowHintImage(cell);
    ASSERT_NE(thumbs->HintImageControl(), nullptr);
    EXPECT_TRUE(thumbs->HintImageControl()->isVisible());
    // The source is 400 by 200. Halved to 200 by 100 it keeps its shape, and 4 more pixels in each
    // direction give 204 by 104.
    EXPECT_EQ(thumbs->HintImageControl()->size(), QSize(204, 104));
    // A picture outside the cache is never read.
    EXPECT_EQ(thumbs->CellImage(QStringLiteral("../outside.png")),
        thumbs->CellImage(QStringLiteral("/etc/passwd")));
}

// Runs the whole fixture on both schemas. The suffix names the schema in the test's name;
// GoogleTest accepts just letters, digits and underscores there, so the version is written without
// dots.
INSTANTIATE_TEST_SUITE_P(BothSchemas, CategoriesTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
