// F1 in an SQL editor, offscreen, with the help database on a real private
// local server: the index of the topics that begin with the keyword, the
// whole contents for a word no topic begins with, one window for the run,
// the online search and the topic's link opening the browser, the page keys,
// and a database dropped between runs built again by the next run's F1.

#include "sqltools/ui/MySqlHelp.h"

#include "db/LocalCopyHooks.h"
#include "db/TbConnectionHooks.h"
#include "platform/localserver/LocalServer.h"
#include "platform/sqledit/TbSqlEdit.h"

#include "support/QStringPrinter.h"

#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QListWidget>
#include <QtWidgets/QPlainTextEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTabWidget>
#include <QtWidgets/QTreeWidget>
#include <gtest/gtest.h>

#include <functional>

namespace tb {

namespace {

// The addresses the program asked the desktop to open.
class TOpenedUrls : public QObject {
    Q_OBJECT

public:
    QList<QUrl> Urls;

public Q_SLOTS:
    void open(const QUrl& AUrl) { Urls.append(AUrl); }
};

// What the window showed while it was open.
struct THelpSeen {
    TfmMySQLHelp* window = nullptr;
    int page = -1;
    QStringList visibleIndex;
    int hiddenIndex = 0;
    QStringList tree;  // every item, depth first
    QString description;
};

void CollectTreeNames(QTreeWidgetItem* AItem, QStringList& ANames)
{
    ANames << AItem->text(0);
    for (int i = 0; i < AItem->childCount(); ++i)
        CollectTreeNames(AItem->child(i), ANames);
}

class MySqlHelpTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(base_.isValid());
        TLocalServerOptions options;
        options.baseFolder = base_.path();
        server_ = std::make_unique<TLocalServer>(options);
        hook_ = std::make_unique<TLocalServerHook>(*server_);
        SetLocalServer(hook_.get());
        editor_.resize(400, 200);
    }
    void TearDown() override
    {
        service_.reset();
        SetLocalServer(nullptr);
        hook_.reset();
        server_.reset();
    }

    void ownerExec(const QString& ASql)
    {
        TMySqlConnection c;
        c.connect(server_->connectOptions());
        c.execute(ASql);
    }
    QStringList ownerColumn(const QString& ASql)
    {
        TMySqlConnection c;
        c.connect(server_->connectOptions());
        const auto r = c.query(ASql);
        QStringList out;
        for (qsizetype i = 0; i < r->rowCount(); ++i)
            out << r->text(i, 0);
        return out;
    }

    // F1 in the editor; AInside runs while the help is open, then the help
    // is closed with "Close".
    THelpSeen pressF1(const std::function<void(TfmMySQLHelp&)>& AInside = {})
    {
        THelpSeen seen;
        bool closed = false;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* help = qobject_cast<TfmMySQLHelp*>(QApplication::activeModalWidget());
            if (!help || closed)
                return;
            closed = true;
            seen.window = help;
            seen.page = help->pcTopic()->currentIndex();
            for (int i = 0; i < help->gridKeyword()->count(); ++i) {
                if (help->gridKeyword()->isRowHidden(i))
                    ++seen.hiddenIndex;
                else
                    seen.visibleIndex << help->gridKeyword()->item(i)->text();
            }
            for (int i = 0; i < help->tlTopic()->topLevelItemCount(); ++i)
                CollectTreeNames(help->tlTopic()->topLevelItem(i), seen.tree);
            seen.description = help->editDescription()->toPlainText();
            if (AInside)
                AInside(*help);
            help->BitBtn2()->click();
        });
        poll.start();
        QTest::keyClick(&editor_, Qt::Key_F1);
        EXPECT_TRUE(closed) << "the help did not open";
        return seen;
    }

    void setCaret(const QString& AText, int APosition)
    {
        editor_.setText(AText);
        editor_.SendScintilla(QsciScintilla::SCI_GOTOPOS, (unsigned long)APosition);
    }

    QTemporaryDir base_;
    std::unique_ptr<TLocalServer> server_;
    std::unique_ptr<TLocalServerHook> hook_;
    TTbSqlEdit editor_;
    std::unique_ptr<TMySqlHelpService> service_;
};

TEST_F(MySqlHelpTest, F1ListsTheTopicsThatBeginWithTheKeyword)
{
    service_ = std::make_unique<TMySqlHelpService>();

    setCaret(QStringLiteral("SELECT * FROM t"), 3);
    const THelpSeen select = pressF1();
    ASSERT_NE(select.window, nullptr);
    EXPECT_TRUE(select.window->BuiltDatabase());
    EXPECT_EQ(select.window->windowTitle(), QStringLiteral(" Integrated SQL Help"));
    EXPECT_EQ(select.page, 1);  // "I&ndex"
    EXPECT_EQ(select.window->pcTopic()->tabText(1), QStringLiteral("I&ndex"));
    QStringList expected = ownerColumn(QStringLiteral(
        "SELECT t.name FROM mysqlhelp.mysql_help_topic t JOIN mysqlhelp.mysql_help_category c"
        " USING (help_category_id) WHERE t.name LIKE 'SELECT%'"
        " AND c.name NOT IN ('Geographic', 'GeometryCollection properties')"));
    QStringList shown = select.visibleIndex;
    expected.sort();
    shown.sort();
    EXPECT_EQ(shown, expected);
    EXPECT_TRUE(shown.contains(QStringLiteral("SELECT")));
    // "SELECT INTO" stands right below the root.
    EXPECT_TRUE(shown.contains(QStringLiteral("SELECT INTO")));
    EXPECT_FALSE(select.description.isEmpty());
    // The whole contents is there, without the second root and its child.
    EXPECT_TRUE(select.tree.contains(QStringLiteral("Data Manipulation")));
    EXPECT_TRUE(select.tree.contains(QStringLiteral("SELECT")));
    EXPECT_FALSE(select.tree.contains(QStringLiteral("Contents")));
    EXPECT_FALSE(select.tree.contains(QStringLiteral("Geographic")));
    EXPECT_FALSE(select.tree.contains(QStringLiteral("GeometryCollection properties")));
    // Closing cleared the keyword.
    EXPECT_EQ(select.window->editKeyword()->text(), QString());

    // The first line of a selection, trimmed; names stored escaped are
    // found by their plain spelling.
    setCaret(QStringLiteral("  concat_ws  \nSELECT 1"), 0);
    editor_.setSelection(0, 0, 1, 3);
    const THelpSeen concat = pressF1();
    EXPECT_EQ(concat.window, select.window);
    EXPECT_EQ(concat.page, 1);
    EXPECT_EQ(concat.visibleIndex, QStringList{QStringLiteral("CONCAT_WS")});

    // No topic begins with the word: the contents, the index unfiltered; the
    // same window, the database not built again.
    ownerExec(QStringLiteral("INSERT INTO mysqlhelp.mysql_help_keyword VALUES (99999, 'KEPT')"));
    setCaret(QStringLiteral("SELECT xyzzy FROM t"), 9);
    const THelpSeen none = pressF1();
    EXPECT_EQ(none.window, select.window);
    EXPECT_EQ(none.page, 0);  // "&Contents"
    EXPECT_EQ(none.hiddenIndex, 0);
    EXPECT_EQ(none.visibleIndex.size(), select.visibleIndex.size() + select.hiddenIndex);
    EXPECT_EQ(ownerColumn(QStringLiteral(
                  "SELECT name FROM mysqlhelp.mysql_help_keyword WHERE help_keyword_id = 99999")),
        QStringList{QStringLiteral("KEPT")});
}

TEST_F(MySqlHelpTest, SearchOnlineTheLinkAndThePageKeys)
{
    TOpenedUrls opened;
    QDesktopServices::setUrlHandler(QStringLiteral("https"), &opened, "open");
    service_ = std::make_unique<TMySqlHelpService>();

    setCaret(QStringLiteral("SELECT 1"), 0);
    QString link;
    pressF1([&link](TfmMySQLHelp& AHelp) {
        QTabWidget* pages = AHelp.pcTopic();
        EXPECT_EQ(pages->currentIndex(), 1);
        AHelp.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&AHelp));
        QTest::keyClick(&AHelp, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(pages->currentIndex(), 0);
        QTest::keyClick(&AHelp, Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(pages->currentIndex(), 1);
        QTest::keyClick(&AHelp, Qt::Key_PageUp, Qt::ControlModifier);
        EXPECT_EQ(pages->currentIndex(), 0);
        QTest::keyClick(&AHelp, Qt::Key_PageDown, Qt::ControlModifier);
        EXPECT_EQ(pages->currentIndex(), 1);

        // The topic's link.
        link = AHelp.lbURL()->text();
        QTest::mouseClick(AHelp.lbURL(), Qt::LeftButton);

        // The search terms keep their reserved characters.
        AHelp.editKeyword()->setText(QStringLiteral("a&b  c"));
        auto* button = AHelp.findChild<QPushButton*>(QStringLiteral("btnSearchOnline"));
        ASSERT_NE(button, nullptr);
        EXPECT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        AHelp.editKeyword()->setText(QStringLiteral("   "));
        EXPECT_FALSE(button->isEnabled());
        EXPECT_FALSE(AHelp.acSearchOnline()->isEnabled());
    });
    QDesktopServices::unsetUrlHandler(QStringLiteral("https"));
    ASSERT_EQ(opened.Urls.size(), 2);
    EXPECT_TRUE(link.startsWith(QStringLiteral("https://"))) << link.toStdString();
    EXPECT_EQ(opened.Urls[0], QUrl(link));
    EXPECT_EQ(opened.Urls[1].path(), QStringLiteral("/search/search"));
    EXPECT_EQ(opened.Urls[1].query(QUrl::FullyEncoded), QStringLiteral("q=a%26b+c&group=MySQL"));
}

TEST_F(MySqlHelpTest, ADroppedDatabaseIsBuiltAgainByTheNextRun)
{
    service_ = std::make_unique<TMySqlHelpService>();
    setCaret(QStringLiteral("UPDATE t"), 1);
    EXPECT_TRUE(pressF1().window->BuiltDatabase());
    service_.reset();

    // The next run, on the same data folder.
    hook_.reset();
    server_->stop();
    server_.reset();
    TLocalServerOptions options;
    options.baseFolder = base_.path();
    server_ = std::make_unique<TLocalServer>(options);
    hook_ = std::make_unique<TLocalServerHook>(*server_);
    SetLocalServer(hook_.get());
    service_ = std::make_unique<TMySqlHelpService>();
    const THelpSeen kept = pressF1();
    ASSERT_NE(kept.window, nullptr);
    EXPECT_FALSE(kept.window->BuiltDatabase());
    EXPECT_EQ(kept.page, 1);
    service_.reset();

    ownerExec(QStringLiteral("DROP DATABASE mysqlhelp"));
    service_ = std::make_unique<TMySqlHelpService>();
    const THelpSeen built = pressF1();
    ASSERT_NE(built.window, nullptr);
    EXPECT_TRUE(built.window->BuiltDatabase());
    EXPECT_EQ(built.page, 1);
    EXPECT_TRUE(built.visibleIndex.contains(QStringLiteral("UPDATE")));
}

}  // namespace

}  // namespace tb

#include "MySqlHelpTest.moc"
