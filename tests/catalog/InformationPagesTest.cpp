// The information pages window offscreen on both shop schemas: a new page
// written with a description row per store language and the default store,
// the tabs of each schema, and the HTML editor made once, when its tab first
// shows.
#include "catalog/InformationPages.h"
#include "CatalogWindowTestSupport.h"
#include "settings/ManagerSettings.h"
#include "ui/EditorGridFrames.h"
#include "ui/UiTestSupport.h"
#include "ui/html/FrameHtmlEditorSimple.h"
#include "ui/html/TinyMceHtmlEditor.h"

#include "platform/grid/GridView.h"
#include "platform/sqledit/TbHtmlEdit.h"
#include "support/MemoRowTyping.h"
#include "support/ShopLanguages.h"
#include "support/ShopPhp.h"
#include "support/WaitUntil.h"

#include <QtCore/QSet>
#include <QtWidgets/QApplication>
#include <QtWidgets/QTabWidget>
#include <gtest/gtest.h>

namespace tb::uitest {
namespace {

using namespace Qt::StringLiterals;

// Runs the information pages window against a test shop and checks the outcome with SQL on the
// shop's own tables, so a test does not rest on what the window says about itself. A test first
// prepares the shop's data, then calls Open, and only then uses Editor and Model, which reach
// through the open window. From there it either starts a new page or selects the first one in the
// list, changes fields, and lets ApplyChanges post them. The tab and HTML editor tests read the
// window's widgets instead.
class InformationPagesTest : public CatalogWindowTest<TfmCMS> {
protected:
    // The setting is in place before a test body runs, thus before a language tab makes its HTML
    // editor. The typed-texts test relies on this when it reads the source through SynEditor().
    void SetUp() override
    {
        CatalogWindowTest::SetUp();
        // The description's source editor: the tests start no browser.
        ManagerSettings().SetBooleanSettings(QStringLiteral("g_s_RAW_HTML_EditMode"), true);
    }
    // The condition handed to OpenWindow is that Informations() is set, because the helpers below
    // dereference that pointer unchecked.
    TfmCMS* Open()
    {
        return OpenWindow([](TfmCMS& AWindow) { return AWindow.Informations() != nullptr; });
    }
    // Valid only after Open(): neither Window nor Informations() is checked here.
    TEditorCMS& Editor() { return *Window->Informations()->EditorCMS(); }
    TModelEditDataCMS& Model() { return Editor().Model(); }
    // The language goes into the shop before the reconnect. The tests call this ahead of Open(),
    // so that the window starts with both languages.
    void AddSecondLanguage()
    {
        test::AddShopLanguage(Shop, 2, QStringLiteral("de-de"), QStringLiteral("Deutsch"));
        ReconnectTo(Shop);
    }
    // Joins the columns of each row with a slash, so (1, Returns 1) becomes "1/Returns 1". Being a
    // set, the result ignores the order of the rows, and the queries need no ORDER BY; equal rows
    // fall together into one entry.
    QSet<QString> Rows(const QString& ASql)
    {
        QSet<QString> rows;
        for (const QStringList& row : Shop.connection().rows(ASql))
            rows.insert(row.join(QLatin1Char('/')));
        return rows;
    }
    // Selects the list's first page, as a click does, and waits for the editor.
    int SelectFirstPage()
    {
        TTbGridDBTableView& view = *Window->Informations()->DisplayerCMS()->TbGrid()->GridView();
        // The result 0 stands for "no page": either the list stayed empty or the editor never took
        // the page over. Callers assert an id above 0.
        if (!test::SpinUntil([&] { return view.gridModel().rowCount() > 0; }))
            return 0;
        view.SetFocusedRow(0);
        view.SelectRow(0, true);
        // The id is read from the row itself, so the helper does not depend on how the list is
        // sorted.
        const int id = view.gridModel().value(0, QStringLiteral("information_id")).toInt();
        // The editor follows the selection with a delay. Its list must hold exactly this one id
        // before a test may edit, or the change could go to no page at all.
        return test::SpinUntil([&] { return Editor().IdList() == QList<int>{id}; }, 5000) ? id : 0;
    }
    // Gathers the pages of every tab widget under the editor, nested ones included, into one flat
    // list. It uses object names, which do not change with the captions.
    QStringList TabNames()
    {
        QStringList names;
        for (QTabWidget* tabs : Editor().findChildren<QTabWidget*>())
            for (int i = 0; i < tabs->count(); ++i)
                names << tabs->widget(i)->objectName();
        return names;
    }
};

TEST_P(InformationPagesTest, InsertingAPageWritesADescriptionPerLanguageAndTheDefaultStore)
{
    // Must precede Open(), as the loop below needs a model for language 2.
    AddSecondLanguage();
    Open();
    Editor().Insert();
    for (const int language : {1, 2}) {
        // Lang() is asked by language id, counted from 1, and not by position; the assertion
        // guards the dereferences that follow.
        TModelEditDataCMSLang* lang = Model().Lang(language);
        ASSERT_NE(lang, nullptr) << language;
        lang->StartEditing(false);
        lang->SetFieldValue(QStringLiteral("title"), QStringLiteral("Returns %1").arg(language));
        lang->SetFieldValue(QStringLiteral("description"), QStringLiteral("<p>Back</p>"));
        // Only set where the schema's model has the field, so that one loop serves both shops.
        if (lang->HasField(QStringLiteral("meta_title")))
            lang->SetFieldValue(QStringLiteral("meta_title"), QStringLiteral("Returns"));
    }
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    // The new id is not known beforehand, so the page is found by the title given to language 1.
    // An empty result means that no description was written.
    const QString id = Scalar(QStringLiteral(
        "SELECT information_id FROM oc_information_description WHERE title = 'Returns 1'"));
    ASSERT_FALSE(id.isEmpty());
    // The description was set with plain angle brackets and is expected back with entities: the
    // escaping happens on the way to the table. One row per language must exist, each with its own
    // title.
    EXPECT_EQ(Rows(QStringLiteral("SELECT language_id, title, description FROM "
                                  "oc_information_description WHERE information_id = %1")
                       .arg(id)),
        (QSet<QString>{
            u"1/Returns 1/&lt;p&gt;Back&lt;/p&gt;"_s, u"2/Returns 2/&lt;p&gt;Back&lt;/p&gt;"_s}));
    // The test chose no store, so the row for store 0 has to come from the insert itself.
    EXPECT_EQ(Rows(QStringLiteral("SELECT store_id FROM oc_information_to_store WHERE "
                                  "information_id = %1")
                       .arg(id)),
        (QSet<QString>{u"0"_s}));
    // None of these three fields was set above: a new page starts with bottom 0, status 1 and
    // sort_order 0.
    EXPECT_EQ(Rows(QStringLiteral("SELECT bottom, status, sort_order FROM oc_information WHERE "
                                  "information_id = %1")
                       .arg(id)),
        (QSet<QString>{u"0/1/0"_s}));
}

TEST_P(InformationPagesTest, TheListShowsTheFixturePagesAndEditingATitlePostsIt)
{
    Open();
    TTbGridDBTableView& view = *Window->Informations()->DisplayerCMS()->TbGrid()->GridView();
    // The list may still be filling when the window is open, so the count is compared only once
    // rows are there.
    ASSERT_TRUE(test::SpinUntil([&] { return view.gridModel().rowCount() > 0; }));
    EXPECT_EQ(view.gridModel().rowCount(),
        Shop.connection().scalar(QStringLiteral("SELECT COUNT(*) FROM oc_information")).toInt());
    const int id = SelectFirstPage();
    ASSERT_GT(id, 0);
    TFrameSharedEditorVerticalGridBrantle* frame = Editor().LanguageFrame(1);
    ASSERT_NE(frame, nullptr);
    TVGRow* title = frame->GetRowByFieldName(QStringLiteral("title"));
    ASSERT_NE(title, nullptr);
    // The value goes in through the grid row and not through the model, so the test covers the way
    // from the row to the posted field.
    ASSERT_TRUE(frame->VerticalGrid()->SetValue(*title, QStringLiteral("About Us & More")));
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    // The shop keeps titles HTML-escaped.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT title FROM oc_information_description WHERE "
                                    "information_id = %1 AND language_id = 1")
                         .arg(id)),
        QStringLiteral("About Us &amp; More"));
}

TEST_P(InformationPagesTest, TheEditorShowsStoredTextsAsTypedAndSavesThemInTheShopsForm)
{
    AddSecondLanguage();
    // Title and description alternate, language after language. Entry (language - 1) * 2 is a
    // title and the next one its description: language 2 has its title at 2 and its description at
    // 3.
    const QStringList typed{u"Delivery & Returns \"Fast\" <24h> it's"_s,
        u"<p>Warm &amp; <b>dry</b>, cable &lt;USB-C&gt; it's</p>"_s,
        u"Lieferung & R\u00fcckgabe \"Schnell\""_s, u"<p>Trocken &amp; <i>warm</i></p>"_s};
    // Same order as the typed texts. This list both fills the tables and serves as the expected
    // value after the save.
    const QStringList stored = test::ShopPostedForm(typed);
    // Doubles single quotes for use inside an SQL literal: "it's" becomes "it''s", where a lone
    // quote would end the literal early. The text is taken by value, so the stored list stays
    // unchanged.
    const auto literal = [](QString AText) {
        return AText.replace(QLatin1Char('\''), QStringLiteral("''"));
    };
    // No page id in the condition: every page gets these texts, so it does not matter which one
    // the list shows first. Both texts are filled in by one arg() call, which does not search the
    // first text for markers when it inserts the second.
    for (const int language : {1, 2})
        Shop.exec(QStringLiteral("UPDATE oc_information_description SET title = '%1', "
                                 "description = '%2' WHERE language_id = %3")
                      .arg(literal(stored.at((language - 1) * 2)),
                          literal(stored.at((language - 1) * 2 + 1)))
                      .arg(language));
    Open();
    const int id = SelectFirstPage();
    ASSERT_GT(id, 0);
    for (const int language : {1, 2}) {
        SCOPED_TRACE(language);
        TFrameSharedEditorVerticalGridBrantle* frame = Editor().LanguageFrame(language);
        ASSERT_NE(frame, nullptr);
        TVGRow* title = frame->GetRowByFieldName(QStringLiteral("title"));
        ASSERT_NE(title, nullptr);
        EXPECT_EQ(frame->VerticalGrid()->Value(*title).toString(), typed.at((language - 1) * 2));
    }
    // The description's HTML source, as typed.
    QWidget* tab = Editor().LanguageTab(1);
    ASSERT_NE(tab, nullptr);
    // The language's page sits in just one of the tab widgets; indexOf() gives -1 for the others.
    // Making it current is what causes its HTML editor to be made.
    for (QTabWidget* tabs : Editor().findChildren<QTabWidget*>())
        if (const int index = tabs->indexOf(tab); index >= 0)
            tabs->setCurrentIndex(index);
    TLazyHtmlFrames& frames = *Editor().LangHtmlFrames();
    ASSERT_TRUE(test::SpinUntil([&] { return frames.FrameOf(tab) != nullptr; }));
    TFrameHtmlEditorSimple* html = frames.FrameOf(tab);
    ASSERT_NE(html->SynEditor(), nullptr);
    // The frame can exist before its text has arrived, so the text is awaited separately.
    ASSERT_TRUE(test::SpinUntil([&] { return !html->SynEditor()->text().isEmpty(); }));
    EXPECT_EQ(html->SynEditor()->text(), typed.at(1));
    // The schema is part of the name, so the two runs do not overwrite each other's picture.
    const QString file = test::testOutputDir() + QStringLiteral("/information-page-typed-texts-")
        + (V3() ? QStringLiteral("3038") : QStringLiteral("2302")) + QStringLiteral(".png");
    EXPECT_TRUE(Window->grab().save(file)) << file.toStdString();
    // Loading and showing the texts converts them from the stored form; that alone must not count
    // as an edit.
    EXPECT_FALSE(Editor().Modified());

    // A title typed in the second language is stored escaped once; the
    // texts not edited keep their stored form.
    const QString title = u"Versand & <R\u00fcckgabe> \"Express\""_s;
    TFrameSharedEditorVerticalGridBrantle* second = Editor().LanguageFrame(2);
    // A fatal failure inside a helper ends only the helper, so the macro is needed to end the test
    // too.
    ASSERT_NO_FATAL_FAILURE(TypeInto(second, QStringLiteral("title"), title));
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    const QString rows = QStringLiteral("SELECT title, description FROM oc_information_description "
                                        "WHERE information_id = %1 AND language_id = %2");
    // The title must be escaped exactly once; escaping it again would turn "&amp;" into
    // "&amp;amp;". The description at index 3 was loaded but not edited, and has to be unchanged.
    EXPECT_EQ(Shop.connection().rows(rows.arg(id).arg(2)),
        QList<QStringList>({{test::ShopPostedForm({title}).at(0), stored.at(3)}}));
    // Language 1 was shown, even in the HTML editor, but not edited: both of its texts stay as
    // they were.
    EXPECT_EQ(Shop.connection().rows(rows.arg(id).arg(1)),
        QList<QStringList>({{stored.at(0), stored.at(1)}}));
}

TEST_P(InformationPagesTest, TheMetaDescriptionIsTypedAsTextOfSeveralLines)
{
    Open();
    const int id = SelectFirstPage();
    ASSERT_GT(id, 0);
    TFrameSharedEditorVerticalGridBrantle* frame = Editor().LanguageFrame(1);
    ASSERT_NE(frame, nullptr);
    // The line breaks are the point here. They must reach the table as they are, and the text
    // holds no character that HTML escaping would change.
    const QString text = QStringLiteral("How we ship.\nWhat a parcel costs.\nWhen it comes.");
    ASSERT_NO_FATAL_FAILURE(test::TypeLinesIntoMemoRow(*frame->VerticalGrid(),
        frame->GetRowByFieldName(QStringLiteral("meta_description")), text));
    ASSERT_TRUE(Editor().ApplyChanges()) << Editor().LastPostError().toStdString();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT meta_description FROM oc_information_description "
                                    "WHERE information_id = %1 AND language_id = 1")
                         .arg(id)),
        text);
}

TEST_P(InformationPagesTest, TheTabsFollowTheSchema)
{
    Open();
    const QStringList tabs = TabNames();
    EXPECT_TRUE(tabs.contains(QStringLiteral("tsGeneral")));
    EXPECT_TRUE(tabs.contains(QStringLiteral("tsContent")));
    EXPECT_TRUE(tabs.contains(QStringLiteral("tsDesign")));
    EXPECT_TRUE(tabs.contains(QStringLiteral("tsStores")));
    // Comparing the two flags checks both directions: the tab must be there from 3.0 on and must
    // be absent before.
    EXPECT_EQ(tabs.contains(QStringLiteral("tsSEO")), V3());
    // Before 3.0 the keyword is a row of the Content tab.
    EXPECT_EQ(
        Editor().ContentFrame()->GetRowByFieldName(QStringLiteral("keyword")) != nullptr, !V3());
}

TEST_P(InformationPagesTest, TheHtmlEditorIsMadeOnceWhenItsTabFirstShows)
{
    Open();
    TLazyHtmlFrames* frames = Editor().LangHtmlFrames();
    ASSERT_NE(frames, nullptr);
    QWidget* tab = Editor().LanguageTab(1);
    ASSERT_NE(tab, nullptr);
    // Nothing is made while no page is being edited (the tabs are hidden).
    EXPECT_TRUE(frames->IsPending(tab));
    SelectFirstPage();
    // Brings the language's page to the front in whichever tab widget holds it, which is the first
    // showing that the editor waits for.
    for (QTabWidget* tabs : Editor().findChildren<QTabWidget*>()) {
        const int index = tabs->indexOf(tab);
        if (index >= 0)
            tabs->setCurrentIndex(index);
    }
    ASSERT_TRUE(test::SpinUntil([&] { return frames->FrameOf(tab) != nullptr; }));
    EXPECT_FALSE(frames->IsPending(tab));
    // The pointer is kept for comparison. Hiding and showing the tab again and handling the events
    // gives a second editor every chance to be made, and the same pointer shows that none was.
    auto* made = frames->FrameOf(tab);
    tab->hide();
    tab->show();
    QApplication::processEvents();
    EXPECT_EQ(frames->FrameOf(tab), made);
}

// Runs each TEST_P above once per schema.
INSTANTIATE_TEST_SUITE_P(BothSchemas, InformationPagesTest,
    ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const ::testing::TestParamInfo<OpenCart>& AInfo) {
        // GoogleTest allows only letters, digits and underscores in these names, so the version is
        // written without dots.
        return std::string(AInfo.param == OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace
}  // namespace tb::uitest
