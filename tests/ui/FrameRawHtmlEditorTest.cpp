// The raw HTML frame: its text comes back as it was set (quotes, entities,
// characters beyond ASCII), only the user's edits count as changes, the
// file and clipboard commands and the macros of its popup menu work on the
// text, and the SQL editor's own keys do not leak into HTML.
#include "ui/FrameRawHtmlEditor.h"
#include "platform/sqledit/TbHtmlEdit.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtGui/QAction>
#include <QtGui/QKeyEvent>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMenu>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

// Types AText as keys do (characters beyond ASCII too, which QTest's
// key clicks cannot name).
void TypeText(QWidget* ATarget, const QString& AText)
{
    for (const QChar c : AText) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(ATarget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(ATarget, &release);
    }
}

const QString kHtml = QStringLiteral(
    "<p class=\"intro\">Grüße &amp; \"quotes\" — 'single' &lt;tag&gt; ✓</p>\r\n<!-- note -->");

struct RawFrame {
    QWidget Parent;
    TFrameRawHtmlEditor* Frame;
    RawFrame() : Frame(TFrameRawHtmlEditor::CreateFrame(&Parent))
    {
        Parent.resize(500, 300);
        Parent.show();
    }
};

TEST(FrameRawHtmlEditorTest, TextRoundTripsAndOnlyUserEditsAreChanges)
{
    RawFrame w;
    int changes = 0;
    w.Frame->OnHtmlChange = [&] { ++changes; };
    EXPECT_TRUE(w.Frame->acWordWrap()->isChecked());
    EXPECT_TRUE(w.Frame->smHtmlEdit()->WordWrap());

    w.Frame->SetHtmlString(kHtml);
    EXPECT_EQ(w.Frame->HtmlString(), kHtml);
    EXPECT_FALSE(w.Frame->IsHtmlChanged());
    EXPECT_EQ(changes, 0);
    // A text that was set is no step to undo back from.
    EXPECT_FALSE(w.Frame->acUndo()->isEnabled());

    w.Frame->smHtmlEdit()->setFocus();
    w.Frame->smHtmlEdit()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    TypeText(w.Frame->smHtmlEdit(), QStringLiteral("ü<b>"));
    EXPECT_TRUE(w.Frame->IsHtmlChanged());
    EXPECT_GT(changes, 0);
    EXPECT_EQ(w.Frame->HtmlString(), kHtml + QStringLiteral("ü<b>"));
    EXPECT_TRUE(w.Frame->acUndo()->isEnabled());

    w.Frame->SetHtmlString(QString());
    EXPECT_FALSE(w.Frame->IsHtmlChanged());
    EXPECT_TRUE(w.Frame->HtmlString().isEmpty());
}

TEST(FrameRawHtmlEditorTest, FileAndClipboardCommandsWorkOnTheText)
{
    RawFrame w;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("page.html"));
    w.Frame->SetHtmlString(kHtml);
    ASSERT_TRUE(w.Frame->SaveToFile(file));
    {
        QFile read(file);
        ASSERT_TRUE(read.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(read.readAll()), kHtml);
    }

    w.Frame->NewDocument();
    EXPECT_TRUE(w.Frame->HtmlString().isEmpty());
    EXPECT_TRUE(w.Frame->IsHtmlChanged());
    w.Frame->acUndo()->trigger();
    EXPECT_EQ(w.Frame->HtmlString(), kHtml);

    w.Frame->SetHtmlString(QStringLiteral("old"));
    ASSERT_TRUE(w.Frame->LoadFromFile(file));
    EXPECT_EQ(w.Frame->HtmlString(), kHtml);
    EXPECT_TRUE(w.Frame->IsHtmlChanged());
    EXPECT_FALSE(w.Frame->LoadFromFile(dir.filePath(QStringLiteral("missing.html"))));
    EXPECT_EQ(w.Frame->HtmlString(), kHtml);

    w.Frame->smHtmlEdit()->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, 0UL);
    EXPECT_FALSE(w.Frame->acCopy()->isEnabled());
    EXPECT_FALSE(w.Frame->acCut()->isEnabled());
    w.Frame->smHtmlEdit()->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, 3L);
    EXPECT_TRUE(w.Frame->acCopy()->isEnabled());
    w.Frame->acCut()->trigger();
    EXPECT_EQ(w.Frame->HtmlString(), kHtml.mid(3));
    EXPECT_TRUE(w.Frame->acPaste()->isEnabled());
    w.Frame->smHtmlEdit()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    w.Frame->acPaste()->trigger();
    EXPECT_EQ(w.Frame->HtmlString(), kHtml.mid(3) + QStringLiteral("<p "));
}

TEST(FrameRawHtmlEditorTest, MacrosReplaceTheSelectionAndHeadingsAreDisabled)
{
    RawFrame w;
    const int before = int(w.Frame->pmHtmlEdit()->actions().size());
    w.Frame->AddMacrosesToContextMenu(
        {QStringLiteral("<Product>"), QStringLiteral("{name}"), QStringLiteral("{price}")});
    const QList<QAction*> items = w.Frame->pmHtmlEdit()->actions().mid(before + 1);
    ASSERT_EQ(items.size(), 3);
    EXPECT_FALSE(items.at(0)->isEnabled());
    EXPECT_EQ(items.at(1)->text(), QStringLiteral("{name}"));

    w.Frame->SetHtmlString(QStringLiteral("<b>XX</b>"));
    w.Frame->smHtmlEdit()->SendScintilla(QsciScintillaBase::SCI_SETSEL, 3UL, 5L);
    items.at(1)->trigger();
    EXPECT_EQ(w.Frame->HtmlString(), QStringLiteral("<b>{name}</b>"));
    // Without a selection the name goes in at the caret, which moves past it.
    w.Frame->smHtmlEdit()->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, 3UL);
    items.at(2)->trigger();
    items.at(2)->trigger();
    EXPECT_EQ(w.Frame->HtmlString(), QStringLiteral("<b>{price}{price}{name}</b>"));
    EXPECT_TRUE(w.Frame->IsHtmlChanged());
}

TEST(FrameRawHtmlEditorTest, SqlEditorCommandsLeaveHtmlAlone)
{
    RawFrame w;
    w.Frame->SetHtmlString(QStringLiteral("<p>a</p>"));
    w.Frame->smHtmlEdit()->setFocus();
    w.Frame->smHtmlEdit()->SendScintilla(QsciScintillaBase::SCI_DOCUMENTEND);
    // Ctrl+/ toggles "#" comments in SQL; HTML has none.
    QTest::keyClick(w.Frame->smHtmlEdit(), Qt::Key_Slash, Qt::ControlModifier);
    EXPECT_EQ(w.Frame->HtmlString(), QStringLiteral("<p>a</p>"));

    w.Frame->acShowSpecialChars()->setChecked(true);
    EXPECT_TRUE(w.Frame->smHtmlEdit()->ShowSpecialChars());
    w.Frame->acWordWrap()->setChecked(false);
    EXPECT_FALSE(w.Frame->smHtmlEdit()->WordWrap());
}

}  // namespace
}  // namespace tb::test
