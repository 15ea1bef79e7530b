// A reconnect while the product and category windows hold edits not posted
// yet, offscreen on both shop schemas with the real models on the test
// server: the question names the editors that hold them; Cancel keeps the
// connection and the edits, Discard drops them and reconnects, Post writes
// them first (a description typed a moment before too) and reconnects; a
// run with nobody to ask drops them without a question. Outcomes are read
// back from the server.
#include "catalog/CatalogEditorParts.h"
#include "catalog/Categories.h"
#include "catalog/EditorCategory.h"
#include "products/EditorProduct.h"
#include "products/Products.h"
#include "ui/SharedDisplayerBaseGrid.h"
#include "ui/SharedDisplayerBaseTreeList.h"
#include "ui/UiTestSupport.h"
#include "ui/VerticalGridFrames.h"
#include "ui/html/FrameHtmlEditorSimple.h"
#include "ui/html/TbCefApplication.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include "app/CoreDialogs.h"
#include "foundation/ScopeGuard.h"
#include "platform/grid/GridView.h"
#include "platform/grid/TbGrid.h"
#include "platform/grid/TbTreeList.h"
#include "platform/grid/VerticalGrid.h"
#include "support/ListSelection.h"
#include "support/TinyMceTyping.h"
#include "support/WaitUntil.h"

#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

// Types edits into the product and category editors, reconnects with a scripted answer, and judges
// the outcome by the editors the question named, by the connection generation and by names read
// from the server. OpenProducts has to come first, because TypeNames needs record 28 and record 42
// in their editors, and it is called again after a reconnect before the editors are used.
// ReconnectAnswering then runs the reconnect and leaves the questions of that one call in Asked.
// Each test runs once per shop schema.
const bool kBrowserAppForReconnect = [] {
    // Runs during static initialisation, before any SetUp, because SetUp calls StartMainProcess on
    // the application object created here.
    TTbCefApplication::CreateGlobalCEFApp();
    return true;
}();

class ReconnectWithEditsTest : public ShopTest {
protected:
    void SetUp() override
    {
        ShopTest::SetUp();
        TTbCefApplication::GlobalCEFApp()->StartMainProcess();
    }
    void TearDown() override
    {
        // Both windows go before the base class tears down. A test opens only one of them, and
        // deleting the null pointer of the other does nothing; QPointer also turns null by itself
        // if the window was destroyed earlier.
        delete Products.data();
        delete Categories.data();
        ShopTest::TearDown();
    }
    // The product window on category 28 with product 42 in its editor.
    void OpenProducts()
    {
        // A second call, after a reconnect, finds the window still there and only selects the
        // records again; it is created anew only when the QPointer is null.
        if (!Products) {
            Products = TfmChildBase::Create<TfmProducts>(Ui);
            Products->resize(1400, 900);
            Products->show();
        }
        // Both controllers may appear some time after show(); everything below dereferences them.
        ASSERT_TRUE(test::SpinUntil([&] { return Products->Products() && TreeOfProducts(); }));
        TTbTreeList& tree = *TreeOfProducts()->DisplayerCategories()->TbTreeList();
        ASSERT_TRUE(test::SpinUntil([&] { return tree.TreeModel().findKey(28).isValid(); }));
        test::SelectTreeNodes(tree, {28});
        ASSERT_TRUE(test::WaitForIds(
            [&] { return TreeOfProducts()->Editor()->IdList().Ids(); }, QList<int>{28}));
        TTbGridDBTableView& list = *Products->Products()->GridDisplayer()->TbGrid()->GridView();
        // The list fills some time after the category is selected, so the rows are scanned again
        // on each spin until product 42 is among them.
        ASSERT_TRUE(test::SpinUntil([&] {
            for (int row = 0; row < list.gridModel().rowCount(); ++row)
                if (list.gridModel().value(row, QStringLiteral("product_id")).toInt() == 42)
                    return true;
            return false;
        }));
        test::SelectGridRows(list, QStringLiteral("product_id"), {42});
        // Selecting a row is not yet loading it: typing may start only once the editor itself
        // reports product 42.
        ASSERT_TRUE(test::WaitForIds(
            [&] { return Products->Products()->Editor()->IdList().Ids(); }, QList<int>{42}));
    }
    TControllerCategory* TreeOfProducts()
    {
        // Gives null while the window has no category controller yet, which is what the wait in
        // OpenProducts tests for.
        return dynamic_cast<TControllerCategory*>(Products->Categories());
    }
    TEditorProduct& ProductEditor() { return *Products->Products()->EditorProduct(); }
    TEditorCategory& CategoryEditorOfProducts() { return *TreeOfProducts()->EditorCategory(); }
    // Types into a row of a vertical grid frame, as the user does.
    static void Type(
        TFrameSharedEditorVerticalGridBrantle* AFrame, const QString& AField, const QString& AText)
    {
        // ASSERT macros need a void function, and a failure leaves only this helper, not the test
        // that called it.
        ASSERT_NE(AFrame, nullptr);
        TVGRow* row = AFrame->GetRowByFieldName(AField);
        ASSERT_NE(row, nullptr) << AField.toStdString();
        ASSERT_TRUE(AFrame->VerticalGrid()->SetValue(*row, AText)) << AField.toStdString();
    }
    // The product's and the category's names as the editors type them.
    void TypeNames(const QString& AProduct, const QString& ACategory)
    {
        // Frame 1 belongs to the language that ProductName and CategoryName read back with
        // language_id = 1.
        Type(ProductEditor().LanguageFrame(1), QStringLiteral("name"), AProduct);
        Type(CategoryEditorOfProducts().MainFrame(1), QStringLiteral("name"), ACategory);
        // Without this check a value that never reached the editors would look like "nothing to
        // ask about", which is just what the unattended test expects to see.
        ASSERT_TRUE(ProductEditor().Modified());
        ASSERT_TRUE(CategoryEditorOfProducts().Modified());
    }
    QString ProductName()
    {
        return Scalar(QStringLiteral("SELECT name FROM oc_product_description WHERE product_id = "
                                     "42 AND language_id = 1"));
    }
    QString CategoryName()
    {
        return Scalar(QStringLiteral("SELECT name FROM oc_category_description WHERE "
                                     "category_id = 28 AND language_id = 1"));
    }
    QString Scalar(const QString& ASql) { return Shop.connection().scalar(ASql).toString(); }
    // Reconnects with the question answered so; the editors each question
    // named land in Asked (nothing when none came).
    bool ReconnectAnswering(TUnpostedChoice AAnswer)
    {
        const QString question = QStringLiteral("AskUnpostedBeforeReconnect");
        // The log of questions grows over the whole test, so the count taken here lets mid(before)
        // below keep only those of this call.
        const qsizetype before = Questions().count(question);
        Questions().unposted = {AAnswer};
        const bool reconnected = Core->ReconnectMainConnection({});
        // An answer nobody asked for would otherwise stay queued, as when the last reconnect of
        // the first test raises no question.
        Questions().unposted.clear();
        Asked.clear();
        for (const auto& asked : Questions().asked(question).mid(before))
            Asked.append(asked.arguments);
        return reconnected;
    }
    QPointer<TfmProducts> Products;
    QPointer<TfmCategories> Categories;
    QList<QStringList> Asked;
};

TEST_P(ReconnectWithEditsTest, TheProductWindowAsksAndEachAnswerDoesWhatItSays)
{
    OpenProducts();
    TypeNames(QStringLiteral("Cinema Kept"), QStringLiteral("Screens Kept"));
    // Goes up by one with each reconnect that takes place, so it tells a kept connection from a
    // new one.
    const int generation = Core->ConnectionGeneration();

    // Cancel: the connection stays, and so do the edits, unposted.
    EXPECT_FALSE(ReconnectAnswering(TUnpostedChoice::Cancel));
    // Fatal, because first() on the next line must not be called on an empty list.
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked.first(), (QStringList{QStringLiteral("category"), QStringLiteral("product")}));
    EXPECT_EQ(Core->ConnectionGeneration(), generation);
    EXPECT_FALSE(Products->IsLoading());
    EXPECT_TRUE(ProductEditor().Modified());
    EXPECT_TRUE(CategoryEditorOfProducts().Modified());
    EXPECT_EQ(ProductEditor().IdList(), QList<int>{42});
    // The shop stores the inch sign as an HTML entity, so the raw column text is compared.
    EXPECT_EQ(ProductName(), QStringLiteral("Apple Cinema 30&quot;"));
    EXPECT_EQ(CategoryName(), QStringLiteral("Monitors"));

    // Discard: dropped, then the reconnect rebuilds the window.
    EXPECT_TRUE(ReconnectAnswering(TUnpostedChoice::Discard));
    // One, not two: Asked is refilled on every call and leaves out the question answered with
    // Cancel.
    EXPECT_EQ(Asked.size(), 1);
    EXPECT_EQ(Core->ConnectionGeneration(), generation + 1);
    EXPECT_EQ(ProductName(), QStringLiteral("Apple Cinema 30&quot;"));
    EXPECT_EQ(CategoryName(), QStringLiteral("Monitors"));

    // Post: written first, then the reconnect; the rebuilt editors hold nothing.
    OpenProducts();
    // Names other than the "Kept" ones, so that a discarded edit coming back could not pass for a
    // posted one.
    TypeNames(QStringLiteral("Cinema Posted"), QStringLiteral("Screens Posted"));
    EXPECT_TRUE(ReconnectAnswering(TUnpostedChoice::Post));
    EXPECT_EQ(Asked.size(), 1);
    // Two reconnects so far, Discard and Post; the cancelled one did not count.
    EXPECT_EQ(Core->ConnectionGeneration(), generation + 2);
    EXPECT_EQ(ProductName(), QStringLiteral("Cinema Posted"));
    EXPECT_EQ(CategoryName(), QStringLiteral("Screens Posted"));
    OpenProducts();
    EXPECT_FALSE(ProductEditor().Modified());

    // Nothing unposted: no question.
    EXPECT_TRUE(ReconnectAnswering(TUnpostedChoice::Cancel));
    // The streamed message is evaluated only when the expectation fails, so first() is not called
    // on the empty list.
    EXPECT_TRUE(Asked.isEmpty()) << Asked.first().join(u'|').toStdString();
    EXPECT_EQ(Core->ConnectionGeneration(), generation + 3);
}

TEST_P(ReconnectWithEditsTest, TheCategoryWindowPostsTheDescriptionTypedAMomentBefore)
{
    Categories = TfmChildBase::Create<TfmCategories>(Ui);
    Categories->resize(1200, 800);
    Categories->show();
    ASSERT_TRUE(test::SpinUntil([&] { return Categories->Categories() != nullptr; }));
    TControllerCategory& controller = *Categories->Categories();
    TTbTreeList& tree = *controller.DisplayerCategories()->TbTreeList();
    ASSERT_TRUE(test::SpinUntil([&] { return tree.TreeModel().findKey(28).isValid(); }));
    test::SelectTreeNodes(tree, {28});
    TEditorCategory& editor = *controller.EditorCategory();
    ASSERT_TRUE(test::WaitForIds([&] { return editor.IdList(); }, QList<int>{28}));
    Type(editor.MainFrame(1), QStringLiteral("name"), QStringLiteral("Screens"));

    // The description tab's visual editor, made when the tab first shows.
    editor.ShowEditor({});
    TEditorTabSheet* tab = editor.DescriptionTab(1);
    ASSERT_NE(tab, nullptr);
    // Climbs from the tab to the top and brings each enclosing page to the front, since a page
    // inside a hidden page would not show. QTabWidget keeps its pages in an inner stacked widget,
    // hence the grandparent; indexOf leaves out widgets that are not pages of it.
    for (QWidget* page = tab; page && page->parentWidget(); page = page->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget()))
            if (tabs->indexOf(page) >= 0)
                tabs->setCurrentWidget(page);
    TLazyHtmlFrames& frames = *editor.LangHtmlFrames();
    ASSERT_TRUE(test::SpinUntil(
        [&] {
            // Each stage may still be missing: the frame, then its editor, then the loaded TinyMCE
            // page. The long limit leaves time for the browser to start.
            TFrameHtmlEditorSimple* frame = frames.FrameOf(tab);
            return frame && frame->TinyMceHtmlEditor()
                && frame->TinyMceHtmlEditor()->IsTinyMceLoaded();
        },
        60000));
    TFrameHtmlEditorSimple& frame = *frames.FrameOf(tab);
    test::TypeAtEndOfTinyMce(*frame.TinyMceHtmlEditor(), QStringLiteral("Typed last"));
    // The point of the test: the frame does not know of the typed text yet, so Post has to fetch
    // it from the browser before writing.
    ASSERT_FALSE(frame.IsUserChangedData());

    EXPECT_TRUE(ReconnectAnswering(TUnpostedChoice::Post));
    ASSERT_EQ(Asked.size(), 1);
    EXPECT_EQ(Asked.first(), QStringList{QStringLiteral("category")});
    EXPECT_EQ(CategoryName(), QStringLiteral("Screens"));
    const QString description = Scalar(
        QStringLiteral("SELECT description FROM oc_category_description WHERE category_id = 28 AND "
                       "language_id = 1"));
    // Only contained, because the text was added to the end of whatever the editor held, and that
    // is HTML.
    EXPECT_TRUE(description.contains(QStringLiteral("Typed last"))) << description.toStdString();
}

TEST_P(ReconnectWithEditsTest, ARunWithNobodyToAskDropsTheEditsWithoutAQuestion)
{
    OpenProducts();
    TypeNames(QStringLiteral("Cinema Unattended"), QStringLiteral("Screens Unattended"));
    const int generation = Core->ConnectionGeneration();
    SetCanAskUser(false);
    // Restores the global switch even if the test leaves early; otherwise later tests would run
    // without questions.
    const TScopeExit askAgain([] { SetCanAskUser(true); });
    // Post is the scripted answer on purpose: if it were used after all, the typed names would
    // reach the server and the last two checks would fail.
    EXPECT_TRUE(ReconnectAnswering(TUnpostedChoice::Post));
    EXPECT_TRUE(Asked.isEmpty()) << Asked.first().join(u'|').toStdString();
    EXPECT_EQ(Core->ConnectionGeneration(), generation + 1);
    EXPECT_EQ(ProductName(), QStringLiteral("Apple Cinema 30&quot;"));
    EXPECT_EQ(CategoryName(), QStringLiteral("Monitors"));
}

INSTANTIATE_TEST_SUITE_P(BothSchemas, ReconnectWithEditsTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // GoogleTest accepts only letters, digits and underscores in a parameter's name, so the
        // version is written without dots.
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
