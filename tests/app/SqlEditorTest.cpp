// The SQL editor with the controls data module's services: the "#" comment
// toggle, matched brackets, column selection, the menu of a read-only
// editor, and the formatter replacing the text in one undo step only when
// it worked.

#include "AppTestSupport.h"

#include "app/ControlsData.h"
#include "platform/sqledit/TbSqlEdit.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QMenu>

#include <memory>

namespace tb {

namespace {

// Puts one SQL editor into a window, lets the controls data module set it up, and then drives it
// with key presses, menu requests and direct calls. Each test fills the editor through SetText,
// acts, and compares the text, the selection mode or the state of the menu items. The editor has
// to be in the window before SetupSynEdits is called, because the module is handed only the
// window. The window and its editor go before the module whose services they use.
class SqlEditorTest : public AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        Controls = std::make_unique<TdmControlsData>();
        Window = std::make_unique<QWidget>();
        Window->setObjectName(QStringLiteral("fmSqlProbe"));
        Editor = new TTbSqlEdit(Window.get());
        Editor->resize(500, 300);
        Window->resize(500, 300);
        Window->show();
        Controls->SetupSynEdits(Window.get());
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // Destroying the window deletes the editor too, as its Qt child. This comes first so that
        // the editor never outlives the module.
        Window.reset();
        Controls.reset();
        AppTest::TearDown();
    }
    void SetText(const QString& AText)
    {
        Editor->setText(AText);
        Editor->setFocus();
    }
    std::unique_ptr<TdmControlsData> Controls;
    std::unique_ptr<QWidget> Window;
    // Owned by Window; the pointer must not be used once Window is reset.
    TTbSqlEdit* Editor = nullptr;
};

}  // namespace

TEST_F(SqlEditorTest, CtrlSlashTogglesTheNumberSignOnTheCaretLineOrTheSelectedLines)
{
    struct TCase {
        const char* Name;
        const char* Text;
        int FromLine, FromIndex, ToLine, ToIndex;  // ToLine -1: no selection, caret at From
        const char* Toggled;
    };
    const TCase cases[] = {
        {"a plain line gets a sign", "SELECT 1\nFROM t", 0, 3, -1, 0, "#SELECT 1\nFROM t"},
        {"a commented line loses it", "#SELECT 1\nFROM t", 0, 0, -1, 0, "SELECT 1\nFROM t"},
        {"one plain line of three comments all three", "#a\nb\n#c", 0, 0, 2, 2, "##a\n#b\n##c"},
        {"three commented lines lose one sign each", "#a\n##b\n#c", 0, 1, 2, 1, "a\n#b\nc"},
        {"a selection ending at a line's start leaves that line out", "a\nb\nc", 0, 0, 2, 0,
            "#a\n#b\nc"},
    };
    for (const TCase& c : cases) {
        SetText(QString::fromUtf8(c.Text));
        if (c.ToLine < 0)
            Editor->setCursorPosition(c.FromLine, c.FromIndex);
        else
            Editor->setSelection(c.FromLine, c.FromIndex, c.ToLine, c.ToIndex);
        QTest::keyClick(Editor, Qt::Key_Slash, Qt::ControlModifier);
        EXPECT_EQ(Editor->text(), QString::fromUtf8(c.Toggled)) << c.Name;
        // One undo step gives the text back.
        Editor->undo();
        EXPECT_EQ(Editor->text(), QString::fromUtf8(c.Text)) << c.Name;
    }
    // The caret goes one line down, so that repeated presses walk the lines.
    SetText(QStringLiteral("a\nb\nc"));
    // The first press marks "a" and moves the caret to "b", which the second press marks. Had the
    // caret stayed, the second press would have taken the first sign off again.
    Editor->setCursorPosition(0, 0);
    QTest::keyClick(Editor, Qt::Key_Slash, Qt::ControlModifier);
    QTest::keyClick(Editor, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(Editor->text(), QStringLiteral("#a\n#b\nc"));

    Editor->SetSqlHighlighter(false);
    SetText(QStringLiteral("plain"));
    QTest::keyClick(Editor, Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(Editor->text(), QStringLiteral("plain")) << "only SQL editors toggle comments";
}

TEST_F(SqlEditorTest, MatchedBracketsAreMarkedButNotInsideStrings)
{
    // The outer brackets are at positions 7 and 15, the inner ones at 12 and 14, and the one
    // inside the string at 35.
    const QString text = QStringLiteral("SELECT (a + (b)) FROM t WHERE c = '(x'");
    struct TCase {
        int Caret;
        int From, To;
    };
    // A bracket counts when it is right after the caret (7) or right before it (8, 13 and 16).
    // Caret 3 touches no bracket, and caret 36 follows the one in the string, so both give -1, -1
    // for no pair.
    for (const TCase& c : {TCase{7, 7, 15}, TCase{8, 7, 15}, TCase{13, 12, 14}, TCase{16, 7, 15},
             TCase{3, -1, -1}, TCase{36, -1, -1}}) {
        SetText(text);
        // Scintilla counts positions in bytes; the text is plain ASCII, so they equal the
        // character indexes.
        Editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, (unsigned long)c.Caret);
        // Scintilla reports a moved caret with an update notification around painting, so pending
        // events run before the marked pair is read.
        QApplication::processEvents();
        EXPECT_EQ(Editor->MatchedBraces(), qMakePair(c.From, c.To)) << "caret " << c.Caret;
    }
}

TEST_F(SqlEditorTest, ShiftAltArrowsSwitchToColumnSelectionAndALetterSwitchesBack)
{
    SetText(QStringLiteral("abc\ndef\nghi"));
    Editor->setCursorPosition(0, 1);
    // The signal stands for a change of mode, not for a key press: two arrow presses give one
    // signal with true, Delete gives none, and the letter gives the second, with false.
    QSignalSpy told(Editor, &TTbSqlEdit::ColumnSelectionChanged);
    QTest::keyClick(Editor, Qt::Key_Down, Qt::ShiftModifier | Qt::AltModifier);
    QTest::keyClick(Editor, Qt::Key_Right, Qt::ShiftModifier | Qt::AltModifier);
    EXPECT_TRUE(Editor->ColumnSelection());
    // Asks Scintilla itself as well, so that the editor's own flag cannot drift away from the real
    // selection.
    EXPECT_TRUE(Editor->SendScintilla(QsciScintillaBase::SCI_SELECTIONISRECTANGLE));
    ASSERT_EQ(told.count(), 1);
    EXPECT_TRUE(told.at(0).at(0).toBool());
    QTest::keyClick(Editor, Qt::Key_Delete);
    EXPECT_TRUE(Editor->ColumnSelection()) << "Delete keeps the mode";
    QTest::keyClick(Editor, Qt::Key_X);
    EXPECT_FALSE(Editor->ColumnSelection());
    ASSERT_EQ(told.count(), 2);
    EXPECT_FALSE(told.at(1).at(0).toBool());
}

TEST_F(SqlEditorTest, AReadOnlyEditorsMenuOffersNothingThatWouldChangeTheText)
{
    SetText(QStringLiteral("SELECT 1"));
    // With everything selected, cut and delete have something to work on, so it is the read-only
    // state that disables them while copy stays enabled.
    Editor->selectAll();
    Editor->setReadOnly(true);
    // The caller owns the menu. The lambda below holds the pointer by reference and so searches
    // the new menu after the reset further down.
    std::unique_ptr<QMenu> menu(Editor->CreateContextMenu(nullptr));
    auto item = [&](const char* AName) {
        QAction* action = menu->findChild<QAction*>(QString::fromLatin1(AName));
        EXPECT_NE(action, nullptr) << AName;
        return action;
    };
    for (const char* name : {"SynCutItem", "SynDeleteItem", "SynFindReplaceItem", "FormatSQLItem",
             "ToggleCommentsItem", "SynPasteItem"})
        EXPECT_FALSE(item(name)->isEnabled()) << name;
    EXPECT_TRUE(item("SynCopyItem")->isEnabled());
    EXPECT_TRUE(item("SynFindItem")->isEnabled());
    EXPECT_TRUE(item("FormatSQLItem")->text().endsWith(QStringLiteral("\tShift+Ctrl+F")));

    Editor->setReadOnly(false);
    Editor->SetSqlHighlighter(false);
    // The items take their state when the menu is built, so a changed editor needs a new menu.
    menu.reset(Editor->CreateContextMenu(nullptr));
    EXPECT_FALSE(item("FormatSQLItem")->isVisible()) << "plain text has no SQL items";
    EXPECT_FALSE(item("N6")->isVisible());
    EXPECT_TRUE(item("SynCutItem")->isEnabled());
}

TEST_F(SqlEditorTest, TheFormatterReplacesTheTextInOneUndoStepOnlyWhenItWorked)
{
    const QString sql = QStringLiteral("select a, b from t where x='1' and y=2");
    SetText(sql);
    // Goes through the shortcut, which shows that the key reaches the formatter; the later calls
    // use FormatSQL directly for its return value.
    QTest::keyClick(Editor, Qt::Key_F, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Editor->text(),
        QStringLiteral("select a,\n       b\nfrom t\nwhere x = '1'\n      and y = 2"));
    Editor->undo();
    EXPECT_EQ(Editor->text(), sql);

    // A text the formatter refuses stays exactly as the user wrote it.
    const QString odd = QStringLiteral("select '$$$TEXT_MARKER$$$3^$', b from t");
    SetText(odd);
    // The formatter throws on text that already holds its marker. FormatSQL turns that into false
    // and leaves a line under its own name, which is looked up below.
    EXPECT_FALSE(TdmControlsData::FormatSQL(Editor));
    EXPECT_EQ(Editor->text(), odd);
    EXPECT_FALSE(Services->LinesOf(QStringLiteral("TdmControlsData.FormatSQL()")).isEmpty());

    SetText(sql);
    // The same statement was formatted above, so only the read-only state can be the reason for
    // false here.
    Editor->setReadOnly(true);
    EXPECT_FALSE(TdmControlsData::FormatSQL(Editor));
    EXPECT_EQ(Editor->text(), sql);
}

}  // namespace tb
