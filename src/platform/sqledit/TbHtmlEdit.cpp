/*
 * Turns the SQL editor into an HTML source editor by swapping its lexer and cutting off the
 * SQL-only keys. The constructor removes the base class's SQL lexer and installs FLexer; its
 * colours come from the palette and are worked out again when the palette changes. Keys that are
 * not SQL commands still go through TTbSqlEdit, so searching works as it does there. A right click
 * shows the menu the owner set, in place of the base class's own.
 */
#include "platform/sqledit/TbHtmlEdit.h"

#include <Qsci/qscilexerhtml.h>

#include <QtGui/QContextMenuEvent>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QMenu>

namespace tb {

TTbHtmlEdit::TTbHtmlEdit(QWidget* AParent) : TTbSqlEdit(AParent), FLexer(new QsciLexerHTML(this))
{
    // Must come before setLexer(), since switching the SQL highlighter off also sets the editor's
    // lexer to null.
    SetSqlHighlighter(false);
    SetSqlHelpEnabled(false);
    FLexer->setDefaultFont(font());
    FLexer->setFont(font());
    setLexer(FLexer);
    // No symbol margin: HTML has no breakpoints or bookmarks to show.
    setMarginWidth(1, 0);
    ApplyHtmlColours();
}

void TTbHtmlEdit::SetPopupMenu(QMenu* AMenu)
{
    FPopupMenu = AMenu;
}

QMenu* TTbHtmlEdit::PopupMenu() const
{
    return FPopupMenu;
}

void TTbHtmlEdit::SetWordWrap(bool AOn)
{
    // The state is read back from the editor. No signal goes out when nothing changes, and a slot
    // that calls this again with the same value ends here.
    if (AOn == WordWrap())
        return;
    setWrapMode(AOn ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
    Q_EMIT WordWrapChanged(AOn);
}

void TTbHtmlEdit::SetShowSpecialChars(bool AOn)
{
    if (AOn == ShowSpecialChars())
        return;
    setWhitespaceVisibility(AOn ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
    setEolVisibility(AOn);
    Q_EMIT SpecialCharsChanged(AOn);
}

void TTbHtmlEdit::ApplyHtmlColours()
{
    const QPalette p = palette();
    const QColor base = p.color(QPalette::Base);
    const QColor text = p.color(QPalette::Text);
    const bool dark = base.lightness() < 128;
    FLexer->setDefaultPaper(base);
    FLexer->setDefaultColor(text);
    // Style -1 means every style, so these two lines have to run before the single styles below
    // get their colours.
    FLexer->setPaper(base, -1);
    FLexer->setColor(text, -1);
    const QColor tag = dark ? QColor(0x7a, 0xb4, 0xff) : QColor(0x00, 0x00, 0x80);
    const QColor attribute = dark ? QColor(0xe0, 0x8c, 0xd8) : QColor(0x80, 0x00, 0x80);
    const QColor value = dark ? QColor(0xe6, 0xb6, 0x73) : QColor(0x1f, 0x6f, 0x9f);
    for (int style : {QsciLexerHTML::Tag, QsciLexerHTML::UnknownTag})
        FLexer->setColor(tag, style);
    for (int style : {QsciLexerHTML::Attribute, QsciLexerHTML::UnknownAttribute})
        FLexer->setColor(attribute, style);
    for (int style : {QsciLexerHTML::HTMLDoubleQuotedString, QsciLexerHTML::HTMLSingleQuotedString,
             QsciLexerHTML::HTMLNumber, QsciLexerHTML::HTMLValue})
        FLexer->setColor(value, style);
    // Entities green, comments blue italic: what the shop owner looks for
    // in a description's source.
    FLexer->setColor(
        dark ? QColor(0x98, 0xc3, 0x79) : QColor(0x00, 0x80, 0x00), QsciLexerHTML::Entity);
    FLexer->setColor(
        dark ? QColor(0x7a, 0xa6, 0xda) : QColor(0x00, 0x00, 0xff), QsciLexerHTML::HTMLComment);
    QFont italic = font();
    italic.setItalic(true);
    FLexer->setFont(italic, QsciLexerHTML::HTMLComment);
}

void TTbHtmlEdit::changeEvent(QEvent* AEvent)
{
    TTbSqlEdit::changeEvent(AEvent);
    if (AEvent->type() == QEvent::PaletteChange)
        ApplyHtmlColours();
}

void TTbHtmlEdit::keyPressEvent(QKeyEvent* AEvent)
{
    const int key = AEvent->key();
    const Qt::KeyboardModifiers mods =
        AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    // The SQL editor's own commands mean nothing in HTML ("#" comments,
    // table-name completion, the SQL formatter): the keys do what they do
    // in any text.
    const bool sqlCommand = ((AEvent->modifiers() & Qt::ControlModifier) && key == Qt::Key_Slash)
        || (mods == Qt::ControlModifier && key == Qt::Key_Space)
        || (mods == (Qt::ShiftModifier | Qt::ControlModifier) && key == Qt::Key_F);
    if (sqlCommand) {
        // Goes past TTbSqlEdit straight to QScintilla, as the base class would run or swallow
        // these keys.
        QsciScintilla::keyPressEvent(AEvent);
        return;
    }
    TTbSqlEdit::keyPressEvent(AEvent);
}

void TTbHtmlEdit::contextMenuEvent(QContextMenuEvent* AEvent)
{
    if (FPopupMenu)
        FPopupMenu->exec(AEvent->globalPos());
    // Accepted even with no menu set, so that the click is not passed on to the parent widget.
    AEvent->accept();
}

}  // namespace tb
