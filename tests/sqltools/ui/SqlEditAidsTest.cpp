// The SQL editor's Ctrl+Space popup and its search and replace dialogs,
// offscreen, on an OpenCart shop of the test server: the fields of an
// aliased table, tables without the prefix pasted with the macro, the keys
// of the open popup, the words that are no table running no DESCRIBE; the
// word at the caret proposed, F3 to the end of the text, the replacement
// questions with "Yes to &all" as one undo step, and the history of ten.

#include "sqltools/ui/SqlEditAids.h"

#include "app/AppTestSupport.h"
#include "app/FormPlacement.h"
#include "app/ShopProfile.h"
#include "platform/mysql/MySqlMonitor.h"
#include "sqltools/ui/TextSearchDialog.h"
#include "support/QStringPrinter.h"

#include <QtCore/QSettings>
#include <QtCore/QTimer>
#include <QtGui/QAction>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QRadioButton>
#include <QtWidgets/QVBoxLayout>

#include <deque>
#include <functional>

namespace tb {

namespace {

// Answers the modal windows as they come, one handler each in turn; what
// came and was not expected is refused and counted.
class TSqlEditModalAnswers {
public:
    // Each handler answers one modal window, in the order the windows open. Polling from a timer
    // is needed because a modal dialog blocks the caller in its own event loop: a test's key click
    // returns only after the dialog is gone, so the answer must come from inside that loop.
    explicit TSqlEditModalAnswers(std::deque<std::function<void(QWidget*)>> AHandlers = {})
        : FHandlers(std::move(AHandlers))
    {
        FTimer.setInterval(10);
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            QWidget* modal = QApplication::activeModalWidget();
            // Between two dialogs there may be no modal window, or one that is not shown yet. Such
            // a tick uses up no handler, so the next handler still meets a window that is on
            // screen.
            if (!modal || !modal->isVisible())
                return;
            // With no handler left the window is counted and rejected, since otherwise its event
            // loop would go on and the test would hang. A default-built object therefore serves to
            // check that no window comes at all.
            if (FHandlers.empty()) {
                ++Unexpected;
                if (auto* dialog = qobject_cast<QDialog*>(modal))
                    dialog->reject();
                return;
            }
            // The handler leaves the queue before it runs, so Done() already counts it while it
            // works and it cannot be started a second time if it lets events run.
            const auto handler = std::move(FHandlers.front());
            FHandlers.pop_front();
            handler(modal);
        });
        FTimer.start();
    }
    // True once the last handler has been started. It does not say that the handler succeeded: an
    // ASSERT inside one leaves just that handler and reports its failure through GoogleTest.
    bool Done() const { return FHandlers.empty(); }
    int Unexpected = 0;

private:
    std::deque<std::function<void(QWidget*)>> FHandlers;
    // Declared after the queue and so destroyed before it, which ends the ticks while the handlers
    // still exist. The connected lambda holds this, so the object has to stay where it was built.
    QTimer FTimer;
};

// The texts of a message box's labels.
QString SqlEditLabelTexts(QWidget* AModal)
{
    // The search is recursive, so labels in nested layouts and containers count too. The texts are
    // joined by line breaks and callers look for a part of them, which keeps the order of the
    // labels out of the check.
    QStringList texts;
    for (QLabel* label : AModal->findChildren<QLabel*>())
        texts << label->text();
    return texts.join(u'\n');
}

// A search or replace dialog filled and confirmed.
std::function<void(QWidget*)> SqlEditSearchFor(const QString& AText,
    std::function<void(TTextSearchDialog&)> AAlso = {}, const QString& AReplacement = {})
{
    // Everything is captured by value because the handler runs later, from the timer, when the
    // arguments of this call may be gone.
    return [=](QWidget* AModal) {
        // A window of another type fails here and stays open. The next tick then gives it to the
        // following handler, or rejects it when none is left, so the test still comes to an end.
        auto* dialog = qobject_cast<TTextSearchDialog*>(AModal);
        ASSERT_NE(dialog, nullptr) << AModal->metaObject()->className();
        dialog->cbSearchText()->setEditText(AText);
        // The replace dialog passes the cast to the search dialog above as well, so one helper
        // fills both. In a plain search dialog this cast gives null and AReplacement is ignored.
        if (auto* replace = qobject_cast<TTextReplaceDialog*>(dialog))
            replace->cbReplaceText()->setEditText(AReplacement);
        if (AAlso)
            AAlso(*dialog);
        dialog->bbOk()->click();
    };
}

// Answers one replacement question by clicking the button with the given object name. AMessage is
// written when the window comes, so the string it points to must outlive the modal run.
std::function<void(QWidget*)> SqlEditAnswer(const char* AButton, QString* AMessage = nullptr)
{
    return [=](QWidget* AModal) {
        auto* dialog = qobject_cast<TConfirmReplaceDialog*>(AModal);
        ASSERT_NE(dialog, nullptr) << AModal->metaObject()->className();
        // Title and text are joined by a bar so that one comparison covers both, as in: Confirm
        // replace|Replace this occurrence of "x"?
        if (AMessage)
            *AMessage = dialog->windowTitle() + u'|' + dialog->Message();
        dialog->findChild<QPushButton*>(QString::fromLatin1(AButton))->click();
    };
}

// Each test gets its own scratch shop of the schema named by the parameter, a connection to it,
// and one editor in a shown window. The SQL that runs on that connection is recorded, so a test
// can check what the popup asked the server as well as what it lists.
class SqlEditAidsTest : public AppTest, public ::testing::WithParamInterface<test::OpenCart> {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Shop.loadOpenCart(GetParam());
        test::ConnectToTestDatabase(Connection, Shop.name());
        Aids = std::make_unique<TSqlEditAids>(
            [this] { return &Connection; }, [] { return QStringLiteral("oc_"); });
        Window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(Window.get());
        // The window owns the editor as its parent, so this plain pointer is valid until TearDown
        // resets the window.
        Editor = new TTbSqlEdit(Window.get());
        layout->addWidget(Editor);
        Window->resize(700, 400);
        Window->show();
        // A widget gets the keyboard focus only in an active window, and the tests depend on
        // setFocus taking effect.
        Window->activateWindow();
        // Set last, so the statements that load the shop and open the connection are not recorded.
        // The address comparison keeps out statements of other connections, such as the one the
        // scratch database uses for itself.
        setMySqlMonitorHook([this](const TMySqlStatement& AStatement) {
            if (&AStatement.connection() == &Connection)
                Statements << AStatement.sql();
        });
    }
    void TearDown() override
    {
        // The hook holds this and writes into Statements, so it is removed before anything of the
        // fixture goes away.
        setMySqlMonitorHook({});
        Window.reset();
        Aids.reset();
        AppTest::TearDown();
    }
    // The text with "|" at the caret.
    void SetText(const char* AMarked)
    {
        // AMarked needs a bar; the first one marks the caret and is removed. "SELECT p.| FROM"
        // gives caret 9, directly behind the dot.
        QString text = QString::fromUtf8(AMarked);
        const qsizetype caret = text.indexOf(u'|');
        text.remove(caret, 1);
        Editor->setText(text);
        Editor->setFocus();
        // Scintilla counts positions in UTF-8 bytes while the QString index counts UTF-16 units,
        // so the text before the caret is converted and measured. Behind a single "é" the index is
        // 1 but the position is 2.
        Editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
            (unsigned long)QStringView(text).left(caret).toUtf8().size());
    }
    // Returns null when the key opens nothing, which the tests use for editors that must refuse
    // the popup. If a popup is already open the same one comes back.
    TfmCustomSQLAutoComplete* OpenPopup()
    {
        QTest::keyClick(Editor, Qt::Key_Space, Qt::ControlModifier);
        return Aids->Popup();
    }
    // Keys typed into the editor, and the popup's list following them.
    void Type(const QString& AKeys)
    {
        // The events still queued after the keys are run here, so the list is read in its updated
        // state.
        QTest::keyClicks(Editor, AKeys);
        QApplication::processEvents();
    }
    // Gives one part of each visible row, in the order of the list. With no popup open the result
    // is empty too, so a test that cares about the difference checks Popup() itself.
    QStringList Shown(const std::function<QString(const TCompletionRow&)>& APart) const
    {
        QStringList names;
        if (TfmCustomSQLAutoComplete* popup = Aids->Popup())
            for (const TCompletionRow& row : popup->VisibleRows())
                names << APart(row);
        return names;
    }
    QStringList ShownNames() const
    {
        return Shown([](const TCompletionRow& ARow) { return ARow.Name; });
    }
    QStringList ShownTypes() const
    {
        return Shown([](const TCompletionRow& ARow) { return ARow.Type; });
    }
    // The expected fields come from information_schema and not from DESCRIBE, so the check does
    // not rest on the statement under test and adds nothing to Describes(). The names are lower
    // case and sorted, which is why callers sort the popup's names first.
    QStringList ProductColumns()
    {
        QStringList columns;
        const auto result = Connection.query(QStringLiteral(
            "SELECT LOWER(column_name) FROM information_schema.columns WHERE table_schema = "
            "DATABASE() AND table_name = 'oc_product' ORDER BY 1"));
        for (qsizetype i = 0; i < result->rowCount(); ++i)
            columns << result->text(i, 0);
        return columns;
    }
    QStringList Describes() const { return Statements.filter(QStringLiteral("DESCRIBE")); }

    // Members are destroyed in reverse order: the aids go before the connection their callback
    // points to, and the connection before the shop database it is open on.
    test::ScratchDatabase Shop{QStringLiteral("aids")};
    TMySqlConnection Connection;
    std::unique_ptr<TSqlEditAids> Aids;
    std::unique_ptr<QWidget> Window;
    TTbSqlEdit* Editor = nullptr;
    QStringList Statements;
};

}  // namespace

TEST_P(SqlEditAidsTest, AfterAnAliasTheFieldsOfItsTableAreListedAndNarrowedByTyping)
{
    // The alias stands before the caret and its table after it, so the popup has to read the whole
    // statement to know that p is the product table.
    SetText("SELECT p.| FROM `/*PREFIX*/product` p");
    TfmCustomSQLAutoComplete* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(Statements.filter(QStringLiteral("SHOW TABLES")).size(), 1);
    // DESCRIBE gets the real name: the macro has been replaced by the prefix. Comparing the whole
    // list also shows that no other table was described.
    EXPECT_EQ(Describes(), QStringList{QStringLiteral("DESCRIBE `oc_product`")});
    QStringList names = ShownNames();
    names.sort(Qt::CaseInsensitive);
    EXPECT_EQ(names, ProductColumns());
    for (const QString& type : ShownTypes())
        EXPECT_TRUE(type.startsWith(QStringLiteral("Field: "))) << type.toStdString();
    EXPECT_TRUE(ShownTypes().contains(QStringLiteral("Field: int(11)")));

    Type(QStringLiteral("pr"));
    const QStringList narrowed = ShownNames();
    ASSERT_FALSE(narrowed.isEmpty());
    for (const QString& name : narrowed)
        EXPECT_TRUE(name.startsWith(QStringLiteral("pr"))) << name.toStdString();
    EXPECT_TRUE(narrowed.contains(QStringLiteral("price")));
    // Backspace widens the list again; the popup stays.
    QTest::keyClick(Editor, Qt::Key_Backspace);
    QTest::keyClick(Editor, Qt::Key_Backspace);
    QApplication::processEvents();
    EXPECT_EQ(ShownNames().size(), ProductColumns().size());

    // Down moves in the list, not in the text; Enter pastes the field quoted.
    Type(QStringLiteral("pr"));
    // The unchanged text on the next line proves that the popup took the key. The selection moves
    // from the first row to the second.
    QTest::keyClick(Editor, Qt::Key_Down);
    EXPECT_EQ(Editor->text(), QStringLiteral("SELECT p.pr FROM `/*PREFIX*/product` p"));
    // Index 1 is the row that Down has reached. The same letters were typed when narrowed was
    // read, so both lists hold the same rows.
    const QString chosen = narrowed.value(1);
    QSignalSpy completed(Editor, &TTbSqlEdit::AutoCompleted);
    QTest::keyClick(Editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(
        Editor->text(), QStringLiteral("SELECT p.`%1` FROM `/*PREFIX*/product` p").arg(chosen));
    EXPECT_EQ(Aids->Popup(), nullptr);
    ASSERT_EQ(completed.count(), 1);
    // The signal carries just the pasted name with its backticks, neither the alias nor the dot.
    // The paste has also replaced the typed "pr", since the text reads p.`name` and not
    // p.pr`name`.
    EXPECT_EQ(completed.at(0).at(0).toString(), u'`' + chosen + u'`');
    // One undo takes the paste back.
    Editor->undo();
    EXPECT_EQ(Editor->text(), QStringLiteral("SELECT p.pr FROM `/*PREFIX*/product` p"));
}

TEST_P(SqlEditAidsTest, TablesAreListedWithoutThePrefixAndPastedBehindTheMacro)
{
    // The word left of the caret filters the list at the moment it opens, before another key is
    // typed.
    SetText("SELECT * FROM prod|");
    ASSERT_NE(OpenPopup(), nullptr);
    const QStringList names = ShownNames();
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names)
        EXPECT_TRUE(name.startsWith(QStringLiteral("prod"), Qt::CaseInsensitive))
            << name.toStdString();
    for (const char* table : {"product", "product_description", "product_to_category"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(table))) << table;
    // The row is copied because the popup closes on Enter. Its name is without a prefix, while its
    // description shows the name with the macro that will be pasted.
    const TCompletionRow first = Aids->Popup()->VisibleRows().value(0);
    EXPECT_EQ(first.Type, QStringLiteral("Table"));
    EXPECT_EQ(first.Description, QStringLiteral("/*PREFIX*/product"));
    QTest::keyClick(Editor, Qt::Key_Return);
    EXPECT_EQ(Editor->text(), QStringLiteral("SELECT * FROM `/*PREFIX*/product`"));

    // The tables are read again at every opening; the "." after a table
    // pastes it and lists its fields, then the editor types the ".".
    SetText("SELECT * FROM prod|");
    ASSERT_NE(OpenPopup(), nullptr);
    // The count runs from the start of the test: one read for the first opening and one for this
    // one.
    EXPECT_EQ(Statements.filter(QStringLiteral("SHOW TABLES")).size(), 2);
    Type(QStringLiteral("."));
    EXPECT_EQ(Editor->text(), QStringLiteral("SELECT * FROM `/*PREFIX*/product`."));
    ASSERT_NE(Aids->Popup(), nullptr);
    QStringList fields = ShownNames();
    fields.sort(Qt::CaseInsensitive);
    EXPECT_EQ(fields, ProductColumns());

    // Without "Use quote " the name goes in as it is, and the choice is kept.
    Aids->Popup()->UseQuoteAction()->trigger();
    // "mod" leaves model as the first row, so Enter pastes it without moving the selection. The
    // dot typed before stays in front of it.
    Type(QStringLiteral("mod"));
    QTest::keyClick(Editor, Qt::Key_Return);
    EXPECT_EQ(Editor->text(), QStringLiteral("SELECT * FROM `/*PREFIX*/product`.model"));
    // Another text and another popup: the choice made in the last one must show both in the value
    // and in the tick of the menu action.
    SetText("SELECT | FROM oc_product");
    ASSERT_NE(OpenPopup(), nullptr);
    EXPECT_FALSE(Aids->Popup()->UseQuote());
    EXPECT_FALSE(Aids->Popup()->UseQuoteAction()->isChecked());
}

TEST_P(SqlEditAidsTest, TheStatementAroundTheCaretAddsFieldsAndOtherWordsDescribeNothing)
{
    // After SET the full list also holds the fields of the updated table.
    SetText("UPDATE `/*PREFIX*/product` SET |");
    ASSERT_NE(OpenPopup(), nullptr);
    const QStringList types = ShownTypes();
    EXPECT_TRUE(types.contains(QStringLiteral("Function")));
    EXPECT_TRUE(types.contains(QStringLiteral("SQL")));
    EXPECT_TRUE(types.contains(QStringLiteral("Table")));
    // The number of field rows equals the number of columns of oc_product, so the table list
    // beside them brought in no fields of other tables.
    EXPECT_EQ(types.filter(QStringLiteral("Field: ")).size(), ProductColumns().size());
    QTest::keyClick(Editor, Qt::Key_Escape);
    EXPECT_EQ(Aids->Popup(), nullptr);

    // Words that are no table of the shop give the full list and run no
    // DESCRIBE, whatever they hold.
    Statements.clear();
    // Four ways to miss a table: an alias the statement does not declare, a quoted name in which a
    // doubled backtick stands for one backtick, an unknown table with a second statement behind
    // it, and a name that merely begins like oc_product.
    for (const char* text :
        {"SELECT zz.| FROM `/*PREFIX*/product` p", "UPDATE `product``; DROP TABLE x; --` SET |",
            "SELECT | FROM nosuch; DROP TABLE x", "INSERT INTO `oc_product``x` |"}) {
        SetText(text);
        ASSERT_NE(OpenPopup(), nullptr) << text;
        EXPECT_TRUE(ShownTypes().filter(QStringLiteral("Field")).isEmpty()) << text;
        EXPECT_TRUE(ShownTypes().contains(QStringLiteral("Table"))) << text;
        // Closed before the next round, since Ctrl+Space on an open popup would keep that popup
        // along with its rows for the previous text.
        Aids->Popup()->ClosePopup();
    }
    EXPECT_TRUE(Describes().isEmpty()) << Describes().join(u'\n').toStdString();
    // One table read for each of the four texts, counted from the clear above the loop. The names
    // are checked against that list, so nothing has to be described to find out that they are
    // unknown.
    EXPECT_EQ(Statements.filter(QStringLiteral("SHOW TABLES")).size(), 4);
}

TEST_P(SqlEditAidsTest, ThePopupClosesWithoutPastingAndOpensOnlyInWritableSqlEditors)
{
    // The spy stands before the first popup, so the count of zero further down covers both the
    // Escape and the mouse click.
    QSignalSpy completed(Editor, &TTbSqlEdit::AutoCompleted);
    SetText("SELECT |");
    TfmCustomSQLAutoComplete* popup = OpenPopup();
    ASSERT_NE(popup, nullptr);
    // A second Ctrl+Space keeps the one popup.
    EXPECT_EQ(OpenPopup(), popup);
    // Up and Home stay in the list; Escape closes without pasting.
    QTest::keyClick(Editor, Qt::Key_Home);
    QTest::keyClick(Editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_EQ(Aids->Popup(), nullptr);
    EXPECT_EQ(Editor->text(), QStringLiteral("SELECT "));

    // A click elsewhere closes it too.
    ASSERT_NE(OpenPopup(), nullptr);
    QTest::mouseClick(Editor->viewport(), Qt::LeftButton, {}, QPoint(5, 5));
    QApplication::processEvents();
    EXPECT_EQ(Aids->Popup(), nullptr);
    EXPECT_EQ(completed.count(), 0);

    Editor->setReadOnly(true);
    EXPECT_EQ(OpenPopup(), nullptr);
    Editor->setReadOnly(false);
    Editor->SetSqlHighlighter(false);
    EXPECT_EQ(OpenPopup(), nullptr);
    // Two popups were opened, so two reads. Neither the second Ctrl+Space on the open popup nor
    // the refused openings in the read-only and the plain editor read the tables.
    EXPECT_TRUE(Statements.filter(QStringLiteral("SHOW TABLES")).size() == 2);
}

TEST_P(SqlEditAidsTest, SearchProposesTheWordAtTheCaretAndF3GoesOnToTheEnd)
{
    Editor->setText(QStringLiteral("SELECT name FROM x\nWHERE x.name = 'x'"));
    Editor->setFocus();
    // A selection over two lines proposes the word at the caret (its end).
    Editor->setSelection(0, 2, 1, 8);
    QString proposed;
    {
        TSqlEditModalAnswers answers({[&](QWidget* AModal) {
            auto* dialog = qobject_cast<TTextSearchDialog*>(AModal);
            ASSERT_NE(dialog, nullptr);
            EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Search Text"));
            proposed = dialog->SearchText();
            dialog->reject();
        }});
        // The call returns after the handler has closed the dialog, so Done() and the proposed
        // text can be checked directly behind it.
        QTest::keyClick(Editor, Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(answers.Done());
    }
    EXPECT_EQ(proposed, QStringLiteral("name"));
    // A selection within one line is proposed as it is.
    Editor->setSelection(0, 1, 0, 4);
    EXPECT_EQ(Aids->Search().CreateDialog(false, *Editor)->SearchText(), QStringLiteral("ELE"));

    // From the start, then F3 forwards to the last one and beyond it.
    Editor->setCursorPosition(1, 3);
    QString message;
    {
        // The second handler waits for the message that ends the search. It must stay unused
        // through the first three hits, which the check for an empty message confirms before the
        // last F3.
        TSqlEditModalAnswers answers(
            {SqlEditSearchFor(QStringLiteral("x"),
                 [](TTextSearchDialog& ADialog) { ADialog.SetSearchWholeWords(true); }),
                [&](QWidget* AModal) {
                    message = SqlEditLabelTexts(AModal);
                    static_cast<QDialog*>(AModal)->reject();
                }});
        QTest::keyClick(Editor, Qt::Key_F, Qt::ControlModifier);
        EXPECT_EQ(Editor->selectedText(), QStringLiteral("x"));
        int line = 0;
        int index = 0;
        Editor->getCursorPosition(&line, &index);
        EXPECT_EQ(std::pair(line, index), std::pair(0, 18)) << "the first one, not the caret's";
        QTest::keyClick(Editor, Qt::Key_F3);
        Editor->getCursorPosition(&line, &index);
        EXPECT_EQ(std::pair(line, index), std::pair(1, 7));
        QTest::keyClick(Editor, Qt::Key_F3);
        Editor->getCursorPosition(&line, &index);
        EXPECT_EQ(std::pair(line, index), std::pair(1, 17));
        EXPECT_TRUE(message.isEmpty());
        QTest::keyClick(Editor, Qt::Key_F3);
        EXPECT_TRUE(answers.Done());
    }
    EXPECT_TRUE(message.contains(QStringLiteral("Can't find the word"))) << message.toStdString();
    // A failed search leaves no selection, so the last hit does not look like a new one.
    EXPECT_FALSE(Editor->hasSelectedText());

    // Backwards from the caret finds the one before it; F3 still goes forwards.
    Editor->setCursorPosition(1, 13);
    {
        // From column 13 backwards the nearest "name" is the one at 8 to 12 in the same line.
        TSqlEditModalAnswers answers(
            {SqlEditSearchFor(QStringLiteral("name"), [](TTextSearchDialog& ADialog) {
                ADialog.SetSearchBackwards(true);
                ADialog.SetSearchFromCursor(true);
            })});
        QTest::keyClick(Editor, Qt::Key_F, Qt::ControlModifier);
        EXPECT_TRUE(answers.Done());
    }
    int line = 0;
    int index = 0;
    int toLine = 0;
    int toIndex = 0;
    Editor->getSelection(&line, &index, &toLine, &toIndex);
    EXPECT_EQ(std::tuple(line, index, toIndex), std::tuple(1, 8, 12));
    // The caret goes to the very start, where a backward search could find nothing. The hit at 7
    // to 11 therefore shows that F3 went forwards.
    Editor->setCursorPosition(0, 0);
    QTest::keyClick(Editor, Qt::Key_F3);
    Editor->getSelection(&line, &index, &toLine, &toIndex);
    EXPECT_EQ(std::tuple(line, index, toIndex), std::tuple(0, 7, 11));

    // The dialog keeps its position under its own name.
    const QSettings ini(TFormPlacement::DefaultIniFile(), QSettings::IniFormat);
    EXPECT_TRUE(ini.contains(QStringLiteral("TextSearchDialog/Left")));
}

TEST_P(SqlEditAidsTest, YesToAllReplacesTheRemainingOccurrencesInOneUndoStep)
{
    const QString text = QStringLiteral("x1 x2 x3 x4 x5");
    Editor->setText(text);
    Editor->setFocus();
    QString question;
    {
        // The queue follows the run: the dialog, then x1 replaced, x2 skipped, and at x3 the
        // answer that covers x3, x4 and x5. Any further question would be counted as unexpected.
        TSqlEditModalAnswers answers(
            {SqlEditSearchFor(QStringLiteral("x"), {}, QStringLiteral("y")),
                SqlEditAnswer("btnReplace", &question), SqlEditAnswer("btnSkip"),
                SqlEditAnswer("btnReplaceAll")});
        QTest::keyClick(Editor, Qt::Key_H, Qt::ControlModifier);
        EXPECT_TRUE(answers.Done());
        EXPECT_EQ(answers.Unexpected, 0);
    }
    EXPECT_EQ(question, QStringLiteral("Confirm replace|Replace this occurrence of \"x\"?"));
    EXPECT_EQ(Editor->text(), QStringLiteral("y1 x2 y3 y4 y5"));
    EXPECT_EQ(Aids->Search().ConfirmDialog(), nullptr) << "the run's question goes with it";
    // The first undo takes back x3 to x5 together, the second the single replacement of x1. The
    // skipped x2 made no undo step.
    Editor->undo();
    EXPECT_EQ(Editor->text(), QStringLiteral("y1 x2 x3 x4 x5")) << "the rest was one step";
    Editor->undo();
    EXPECT_EQ(Editor->text(), text);

    // Cancel ends the run; F3 asks again from the caret.
    Editor->setCursorPosition(0, 0);
    {
        // F3 repeats the replacement with the texts of the last dialog and does not show it again,
        // so the first window is already the question for x1. Cancel at x2 keeps what was replaced
        // before.
        TSqlEditModalAnswers answers({SqlEditAnswer("btnReplace"), SqlEditAnswer("btnCancel")});
        QTest::keyClick(Editor, Qt::Key_F3);
        EXPECT_TRUE(answers.Done());
    }
    EXPECT_EQ(Editor->text(), QStringLiteral("y1 x2 x3 x4 x5"));

    // A replacement equal to what was found asks nothing and changes nothing.
    Aids->Search().State().ReplaceText = QStringLiteral("x");
    {
        // Built without handlers, so every window that came up would be counted.
        TSqlEditModalAnswers answers;
        Editor->setCursorPosition(0, 0);
        // The result counts the occurrences met, not the changes: x2 to x5 make four, though the
        // text stays the same.
        EXPECT_EQ(Aids->Search().DoSearchReplaceText(true, false, *Editor), 4);
        EXPECT_EQ(answers.Unexpected, 0);
    }
    EXPECT_EQ(Editor->text(), QStringLiteral("y1 x2 x3 x4 x5"));

    // A regular expression with its groups, backwards.
    {
        // The groups swap letter and digit, so y1 becomes 1y and x2 becomes 2x. The search runs
        // backwards, and one "Yes to &all" at the first question covers the five matches.
        TSqlEditModalAnswers answers({SqlEditSearchFor(
                                          QStringLiteral("([xy])([0-9])"),
                                          [](TTextSearchDialog& ADialog) {
                                              ADialog.SetSearchRegularExpression(true);
                                              ADialog.SetSearchBackwards(true);
                                          },
                                          QStringLiteral("\\2\\1")),
            SqlEditAnswer("btnReplaceAll")});
        QTest::keyClick(Editor, Qt::Key_R, Qt::ControlModifier);
        EXPECT_TRUE(answers.Done());
    }
    EXPECT_EQ(Editor->text(), QStringLiteral("1y 2x 3x 4x 5x"));

    // Within the selection only, its end following the longer replacements.
    Editor->setText(QStringLiteral("x a x b x c x"));
    // The selection is "a x b x c", with x at 4 and 8. Each replacement adds two characters, so
    // its end moves from 11 to 15. The x at 0 and the last one lie outside and must stay.
    Editor->setSelection(0, 2, 0, 11);
    {
        TSqlEditModalAnswers answers(
            {SqlEditSearchFor(
                 QStringLiteral("x"),
                 [](TTextSearchDialog& ADialog) { ADialog.SetSearchInSelectionOnly(true); },
                 QStringLiteral("yyy")),
                SqlEditAnswer("btnReplaceAll")});
        QTest::keyClick(Editor, Qt::Key_H, Qt::ControlModifier);
        EXPECT_TRUE(answers.Done());
    }
    EXPECT_EQ(Editor->text(), QStringLiteral("x a yyy b yyy c x"));
    // A read-only editor offers no replacement.
    Editor->setReadOnly(true);
    {
        // No handler is queued, so a dialog opened by the key would be rejected and counted.
        TSqlEditModalAnswers answers;
        QTest::keyClick(Editor, Qt::Key_H, Qt::ControlModifier);
        EXPECT_EQ(answers.Unexpected, 0);
    }
}

TEST_P(SqlEditAidsTest, TheHistoryKeepsTheTenNewestTextsNewestFirst)
{
    Editor->setText(QStringLiteral("t1 t2 t3 t4 t5 t6 t7 t8 t9 t10 t11"));
    Editor->setFocus();
    for (int i = 1; i <= 11; ++i) {
        // A fresh object for each round, because every call opens one dialog. All eleven texts
        // occur in the editor, so no message about a missing word needs an answer.
        TSqlEditModalAnswers answers({SqlEditSearchFor(QStringLiteral("t%1").arg(i))});
        EXPECT_TRUE(Aids->ShowSearchReplaceDialog(*Editor, false));
    }
    QStringList expected;
    // Eleven texts were searched and ten are kept: t11 is first, t2 last, and t1 has dropped out.
    for (int i = 11; i >= 2; --i)
        expected << QStringLiteral("t%1").arg(i);
    EXPECT_EQ(Aids->Search().State().SearchHistory, expected);
    // A text used again moves to the top.
    {
        TSqlEditModalAnswers answers({SqlEditSearchFor(QStringLiteral("t5"))});
        EXPECT_TRUE(Aids->ShowSearchReplaceDialog(*Editor, false));
    }
    EXPECT_EQ(Aids->Search().State().SearchHistory.mid(0, 3),
        (QStringList{QStringLiteral("t5"), QStringLiteral("t11"), QStringLiteral("t10")}));
    // Still ten: t5 was moved and not added a second time, so no other text was pushed out.
    EXPECT_EQ(Aids->Search().State().SearchHistory.size(), 10);
}

// Every test runs once on each of the two schemas. The last argument gives the runs readable
// names, for which GoogleTest allows only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(BothShops, SqlEditAidsTest,
    ::testing::Values(test::OpenCart::V2302, test::OpenCart::V3038),
    [](const ::testing::TestParamInfo<test::OpenCart>& AInfo) {
        return std::string(AInfo.param == test::OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038");
    });

}  // namespace tb
