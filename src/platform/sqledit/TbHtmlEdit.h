#pragma once
// The program's HTML source editor: the SQL editor's search keys (Ctrl+F,
// Ctrl+H or Ctrl+R, F3), caret line and bracket marking, with an HTML
// highlighter (character entities green, comments blue italic) in place of
// the SQL one, and without the SQL commands (comment toggle, completion,
// formatter). The owner gives the context menu. GUI thread.

#include "platform/sqledit/TbSqlEdit.h"

#include <Qsci/qscilexerhtml.h>

#include <QtCore/QPointer>
#include <QtWidgets/QMenu>

namespace tb {

class TTbHtmlEdit : public TTbSqlEdit {
    Q_OBJECT

public:
    explicit TTbHtmlEdit(QWidget* AParent = nullptr);

    // The menu shown on a right click (none: no menu). Not owned.
    void SetPopupMenu(QMenu* AMenu);
    QMenu* PopupMenu() const;

    bool WordWrap() const { return wrapMode() != QsciScintilla::WrapNone; }
    void SetWordWrap(bool AOn);
    bool ShowSpecialChars() const { return whitespaceVisibility() != QsciScintilla::WsInvisible; }
    void SetShowSpecialChars(bool AOn);

    QsciLexerHTML* HtmlLexer() const { return FLexer; }

protected:
    void keyPressEvent(QKeyEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    void contextMenuEvent(QContextMenuEvent* AEvent) override;

private:
    void ApplyHtmlColours();

    QsciLexerHTML* FLexer;
    QPointer<QMenu> FPopupMenu;
};

}  // namespace tb
