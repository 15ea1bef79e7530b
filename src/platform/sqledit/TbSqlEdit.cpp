/*
 * Extends a QScintilla editor for MySQL text with palette colours, bracket marking, "#" comment
 * toggling, completion, search, formatting and help. Keys come first to event(), which claims F1
 * and the popup's keys ahead of window shortcuts, then to keyPressEvent(), which runs the editor's
 * own commands and leaves the rest to the popup or QsciScintilla. Search and the popup are
 * delegated to one ISqlEditAids object and help to one hook, both shared by all editors of the
 * process. The positions exchanged through SendScintilla are byte offsets into UTF-8 text, not
 * character counts.
 */
#include "platform/sqledit/TbSqlEdit.h"

#include <QtCore/QRegularExpression>

#include <Qsci/qscilexersql.h>

#include <QtGui/QContextMenuEvent>
#include <QtGui/QFontDatabase>
#include <QtGui/QKeyEvent>
#include <QtWidgets/QMenu>

#include <algorithm>

namespace tb {

namespace {

// Marks the lists opened by OpenAutoComplete(), so that the handler in the constructor can ignore
// any other user list.
constexpr int kCompletionListId = 1;

bool IsBracket(int AChar)
{
    switch (AChar) {
    case '(':
    case ')':
    case '{':
    case '}':
    case '[':
    case ']':
    case '<':
    case '>':
        return true;
    default:
        return false;
    }
}

bool IsArrow(int AKey)
{
    return AKey == Qt::Key_Left || AKey == Qt::Key_Right || AKey == Qt::Key_Up
        || AKey == Qt::Key_Down;
}

// A modifier pressed alone also arrives as a key press. keyPressEvent() uses this test so that
// pressing Shift or Alt again before the next arrow does not end column selection.
bool IsModifierKey(int AKey)
{
    return AKey == Qt::Key_Shift || AKey == Qt::Key_Control || AKey == Qt::Key_Alt
        || AKey == Qt::Key_Meta || AKey == Qt::Key_AltGr;
}

// A line's text without its line break.
QString LineText(const QsciScintilla& AEditor, int ALine)
{
    QString text = AEditor.text(ALine);
    // A loop, because a line may end in two characters: "ab\r\n" loses both.
    while (text.endsWith(u'\n') || text.endsWith(u'\r'))
        text.chop(1);
    return text;
}

}  // namespace

TTbSqlEdit::TTbSqlEdit(QWidget* AParent) : QsciScintilla(AParent)
{
    setUtf8(true);
    const QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    setFont(font);
    setMarginsFont(font);
    // Our own bracket marking: QScintilla's would also mark brackets in strings.
    setBraceMatching(QsciScintilla::NoBraceMatch);
    setCaretLineVisible(true);
    setTabWidth(4);
    setIndentationsUseTabs(false);
    setAutoIndent(true);
    SendScintilla(SCI_SETSCROLLWIDTH, 8192UL);
    // Both settings are needed: the first allows several selections, the second makes typing go to
    // each of them and not just the main one.
    SendScintilla(SCI_SETMULTIPLESELECTION, 1UL);
    SendScintilla(SCI_SETADDITIONALSELECTIONTYPING, 1UL);
    // Comes after setFont(), as the lexer takes its font from font(). It also applies the
    // palette's colours for the first time.
    SetSqlHighlighter(true);
    SetShowLineNumbers(true);
    SetBracketColors(QColor(), QColor(0xd7, 0xe4, 0xf2));
    // Both signals are needed: a caret move looks for a new pair, and a selection change removes
    // or restores the marking, as nothing is marked while text is selected.
    connect(this, &QsciScintilla::cursorPositionChanged, this, &TTbSqlEdit::MarkBraces);
    connect(this, &QsciScintilla::selectionChanged, this, &TTbSqlEdit::MarkBraces);
    connect(this, &QsciScintilla::userListActivated, this, [this](int AId, const QString& AText) {
        if (AId != kCompletionListId)
            return;
        // The word is looked up again when an entry is chosen, and the text from its start to the
        // caret is replaced. With "sel" typed at offset 0 and the caret at 3, choosing SELECT
        // replaces bytes 0 to 3. With no word before the caret, start equals caret and the entry
        // is simply inserted.
        int start = 0;
        WordBeforeCaret(&start);
        const int caret = int(SendScintilla(SCI_GETCURRENTPOS));
        SendScintilla(SCI_SETSEL, (unsigned long)start, (long)caret);
        replaceSelectedText(CompletionInsertText ? CompletionInsertText(AText) : AText);
    });
}

TTbSqlEdit::~TTbSqlEdit() = default;

void TTbSqlEdit::SetSqlHighlighter(bool AOn)
{
    if (AOn == HasSqlHighlighter())
        return;
    if (AOn) {
        FSqlLexer = new QsciLexerSQL(this);
        // MySQL: "#" starts a comment, back-quoted names are identifiers.
        FSqlLexer->setHashComments(true);
        FSqlLexer->setBackslashEscapes(true);
        FSqlLexer->setDefaultFont(font());
        FSqlLexer->setFont(font());
        setLexer(FSqlLexer);
    } else {
        // The editor lets go of the lexer before it is deleted. The pointer is then cleared
        // because ApplyColours() and IsBracketAt() test it to tell plain text from SQL.
        setLexer(nullptr);
        delete FSqlLexer;
        FSqlLexer = nullptr;
    }
    ApplyColours();
}

void TTbSqlEdit::ApplyColours()
{
    const QPalette p = palette();
    const QColor base = p.color(QPalette::Base);
    const QColor text = p.color(QPalette::Text);
    const bool dark = base.lightness() < 128;
    if (FSqlLexer) {
        FSqlLexer->setDefaultPaper(base);
        FSqlLexer->setDefaultColor(text);
        // Style -1 sets all styles at once, so it has to come before the table below, which
        // colours single styles.
        FSqlLexer->setPaper(base, -1);
        FSqlLexer->setColor(text, -1);
        struct TStyleColour {
            int Style;
            QColor Light, Dark;
        };
        const QColor comment = dark ? QColor(0x8a, 0x9a, 0xa8) : QColor(0x6a, 0x8a, 0x9a);
        for (const TStyleColour& c : {
                 TStyleColour{
                     QsciLexerSQL::Keyword, QColor(0x00, 0x00, 0xc0), QColor(0x7a, 0xb4, 0xff)},
                 TStyleColour{QsciLexerSQL::SingleQuotedString, QColor(0x1f, 0x6f, 0x9f),
                     QColor(0xe6, 0xb6, 0x73)},
                 TStyleColour{QsciLexerSQL::DoubleQuotedString, QColor(0x1f, 0x6f, 0x9f),
                     QColor(0xe6, 0xb6, 0x73)},
                 TStyleColour{
                     QsciLexerSQL::Number, QColor(0x00, 0x00, 0x80), QColor(0xd1, 0x9a, 0x66)},
                 TStyleColour{QsciLexerSQL::QuotedIdentifier, QColor(0x2f, 0x7f, 0x2f),
                     QColor(0x98, 0xc3, 0x79)},
                 TStyleColour{QsciLexerSQL::Comment, comment, comment},
                 TStyleColour{QsciLexerSQL::CommentLine, comment, comment},
                 TStyleColour{QsciLexerSQL::CommentLineHash, comment, comment},
                 TStyleColour{QsciLexerSQL::CommentDoc, comment, comment},
             })
            FSqlLexer->setColor(dark ? c.Dark : c.Light, c.Style);
    } else {
        setPaper(base);
        setColor(text);
    }
    setMarginsBackgroundColor(p.color(QPalette::Window));
    setMarginsForegroundColor(p.color(QPalette::PlaceholderText));
    setCaretForegroundColor(text);
    setCaretLineBackgroundColor(dark ? base.lighter(135) : QColor(0xff, 0xff, 0xe1));
    setSelectionBackgroundColor(p.color(QPalette::Highlight));
    setSelectionForegroundColor(p.color(QPalette::HighlightedText));
}

void TTbSqlEdit::changeEvent(QEvent* AEvent)
{
    QsciScintilla::changeEvent(AEvent);
    // Covers a switch between light and dark themes while the editor is open; the colours are
    // computed from the palette and do not follow it by themselves.
    if (AEvent->type() == QEvent::PaletteChange)
        ApplyColours();
}

void TTbSqlEdit::SetShowLineNumbers(bool AOn)
{
    setMarginType(0, QsciScintilla::NumberMargin);
    // The width is measured from the sample text, here five digits; an empty string gives width 0
    // and so hides the margin.
    setMarginWidth(0, AOn ? QStringLiteral("00000") : QString());
    setMarginLineNumbers(0, AOn);
}

void TTbSqlEdit::SetBracketColors(const QColor& AForeground, const QColor& ABackground)
{
    // A colour not given keeps the text's own.
    if (AForeground.isValid())
        setMatchedBraceForegroundColor(AForeground);
    if (ABackground.isValid())
        setMatchedBraceBackgroundColor(ABackground);
}

// Only a "#" in column 0 counts as a comment mark here, so an indented "# x" gets a second one in
// front. All edits of one call form a single undo step.
void TTbSqlEdit::ToggleComment()
{
    if (isReadOnly() || !HasSqlHighlighter() || lines() < 1)
        return;
    beginUndoAction();
    if (!hasSelectedText()) {
        int line = 0;
        int column = 0;
        getCursorPosition(&line, &column);
        if (LineText(*this, line).startsWith(u'#')) {
            setSelection(line, 0, line, 1);
            removeSelectedText();
        } else {
            insertAt(QStringLiteral("#"), line, 0);
        }
        // The caret moves down a line, so repeated calls work through the text line by line; on
        // the last line it stays there.
        setCursorPosition(std::min(line + 1, lines() - 1), column);
    } else {
        int fromLine = 0;
        int fromIndex = 0;
        int toLine = 0;
        int toIndex = 0;
        getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
        // A selection that ends at the start of a line leaves that line out.
        if (toIndex == 0 && toLine > fromLine)
            --toLine;
        // Marks are removed only if every line has one; otherwise each line gets one, commented or
        // not. The lines "#a" and "b" become "##a" and "#b", and the next call gives back "#a" and
        // "b", so comments that were there before survive the round trip.
        bool allCommented = true;
        for (int line = fromLine; line <= toLine; ++line)
            allCommented = allCommented && LineText(*this, line).startsWith(u'#');
        for (int line = fromLine; line <= toLine; ++line) {
            if (allCommented) {
                setSelection(line, 0, line, 1);
                removeSelectedText();
            } else {
                insertAt(QStringLiteral("#"), line, 0);
            }
        }
        setSelection(fromLine, 0, toLine, int(LineText(*this, toLine).toUtf8().size()));
    }
    endUndoAction();
}

void TTbSqlEdit::ReplaceAllText(const QString& AText)
{
    beginUndoAction();
    // Replaces through the target range and not with setText(), which would clear the undo
    // history; this way the user can undo the whole replacement.
    SendScintilla(SCI_SETTARGETRANGE, 0UL, SendScintilla(SCI_GETLENGTH));
    // Kept in a variable so that the bytes live through the call below, which takes a bare pointer
    // and a length in bytes.
    const QByteArray utf8 = AText.toUtf8();
    SendScintilla(SCI_REPLACETARGET, (unsigned long)utf8.size(), utf8.constData());
    SendScintilla(SCI_GOTOPOS, 0UL);
    endUndoAction();
}

namespace {

// A function-local static is built on first use, so a hook may be set even while other static
// objects are still being initialised.
TTbSqlEdit::TSqlHelpHook& SqlEditHelpHook()
{
    static TTbSqlEdit::TSqlHelpHook hook;
    return hook;
}

}  // namespace

void TTbSqlEdit::SetSqlHelpHook(TSqlHelpHook AHook)
{
    SqlEditHelpHook() = std::move(AHook);
}

bool TTbSqlEdit::HasSqlHelpHook()
{
    return bool(SqlEditHelpHook());
}

QString TTbSqlEdit::HelpKeyword() const
{
    if (hasSelectedText()) {
        const QString selected = selectedText();
        // Only the first line of a selection counts: "ORDER BY" followed by a line break and "id"
        // gives "ORDER BY". A selection that starts with a line break gives an empty keyword.
        return selected.section(QRegularExpression(QStringLiteral("[\\r\\n]")), 0, 0).trimmed();
    }
    auto* self = const_cast<TTbSqlEdit*>(this);
    const int caret = int(self->SendScintilla(SCI_GETCURRENTPOS));
    // Takes the whole word around the caret, on both sides, unlike WordBeforeCaret(). With the
    // caret between two non-word characters start equals end and the keyword is empty.
    const int start = int(self->SendScintilla(SCI_WORDSTARTPOSITION, (unsigned long)caret, 1L));
    const int end = int(self->SendScintilla(SCI_WORDENDPOSITION, (unsigned long)caret, 1L));
    if (start >= end)
        return {};
    return self->text(start, end);
}

void TTbSqlEdit::ShowSqlHelp()
{
    // A copy: the help may set another hook while it runs.
    const TSqlHelpHook hook = SqlEditHelpHook();
    if (hook)
        hook(*this, HelpKeyword());
}

QString TTbSqlEdit::WordBeforeCaret(int* AStart) const
{
    auto* self = const_cast<TTbSqlEdit*>(this);
    const int caret = int(self->SendScintilla(SCI_GETCURRENTPOS));
    const int start = int(self->SendScintilla(SCI_WORDSTARTPOSITION, (unsigned long)caret, 1L));
    // Filled in before the early return, because the completion handler needs the position even
    // when there is no word.
    if (AStart)
        *AStart = start;
    if (start >= caret)
        return {};
    return self->text(start, caret);
}

namespace {

ISqlEditAids*& SqlEditAids()
{
    static ISqlEditAids* aids = nullptr;
    return aids;
}

}  // namespace

void TTbSqlEdit::SetEditAids(ISqlEditAids* AAids)
{
    // Only the pointer is stored, without ownership: the object must stay alive until another one
    // or null is set. Null switches off searching and the popup in all editors.
    SqlEditAids() = AAids;
}

ISqlEditAids* TTbSqlEdit::EditAids()
{
    return SqlEditAids();
}

void TTbSqlEdit::OpenAutoComplete()
{
    if (isReadOnly())
        return;
    // An editor with its own CompletionSource uses the simple list below; the shared popup serves
    // the others, and only while they show SQL.
    if (!CompletionSource) {
        if (ISqlEditAids* aids = EditAids(); aids && HasSqlHighlighter())
            aids->OpenAutoComplete(*this);
        return;
    }
    const QString word = WordBeforeCaret(nullptr);
    FCandidates.clear();
    const QStringList names = CompletionSource();
    for (const QString& name : names) {
        // An empty word is a prefix of every name, so without one the full list is offered.
        if (name.startsWith(word, Qt::CaseInsensitive))
            FCandidates.append(name);
    }
    std::sort(FCandidates.begin(), FCandidates.end(),
        [](const QString& A, const QString& B) { return A.compare(B, Qt::CaseInsensitive) < 0; });
    // Removes exact repeats only: "id" and "ID" sort next to each other, yet both stay in the
    // list.
    FCandidates.removeDuplicates();
    if (!FCandidates.isEmpty())
        showUserList(kCompletionListId, FCandidates);
}

bool TTbSqlEdit::IsBracketAt(int APosition) const
{
    auto* self = const_cast<TTbSqlEdit*>(this);
    // MarkBraces() also asks about the position before the caret, which is -1 at the start of the
    // text, and about the caret itself, which equals the length at the end.
    if (APosition < 0 || APosition >= self->SendScintilla(SCI_GETLENGTH))
        return false;
    if (!IsBracket(int(self->SendScintilla(SCI_GETCHARAT, (unsigned long)APosition))))
        return false;
    if (!FSqlLexer)
        return true;
    // A bracket inside a string, a quoted name or a comment is text.
    self->SendScintilla(SCI_COLOURISE, 0UL, -1L);
    return self->SendScintilla(SCI_GETSTYLEAT, (unsigned long)APosition) == QsciLexerSQL::Operator;
}

void TTbSqlEdit::MarkBraces()
{
    FMatched = {-1, -1};
    if (!hasSelectedText()) {
        const int caret = int(SendScintilla(SCI_GETCURRENTPOS));
        int at = -1;
        // The bracket after the caret wins over the one before it. In "(a)" with the caret at the
        // end, offset 3 is out of range, offset 2 holds ")", its match is 0, and FMatched becomes
        // {0, 2}.
        if (IsBracketAt(caret))
            at = caret;
        else if (IsBracketAt(caret - 1))
            at = caret - 1;
        if (at >= 0) {
            const int match = int(SendScintilla(SCI_BRACEMATCH, (unsigned long)at, 0L));
            if (match >= 0)
                FMatched = {std::min(at, match), std::max(at, match)};
        }
    }
    // Sent in every case: with -1 for both positions it clears the marking left from the previous
    // caret position.
    SendScintilla(SCI_BRACEHIGHLIGHT, (unsigned long)FMatched.first, (long)FMatched.second);
}

void TTbSqlEdit::SetColumnSelection(bool AOn)
{
    // keyPressEvent() calls this with false on nearly every key, so an unchanged state must not
    // send the signal.
    if (FColumnSelection == AOn)
        return;
    FColumnSelection = AOn;
    if (!AOn && SendScintilla(SCI_SELECTIONISRECTANGLE))
        SendScintilla(SCI_SETSELECTIONMODE, (unsigned long)SC_SEL_STREAM);
    Q_EMIT ColumnSelectionChanged(AOn);
}

void TTbSqlEdit::FindText(bool AReplace)
{
    ISqlEditAids* aids = EditAids();
    if (!aids || (AReplace && isReadOnly()))
        return;
    // FRepeatReplace decides what F3 repeats. It changes only when the dialog call returns true;
    // otherwise the earlier choice stays.
    if (aids->ShowSearchReplaceDialog(*this, AReplace))
        FRepeatReplace = AReplace;
}

void TTbSqlEdit::FindNext()
{
    ISqlEditAids* aids = EditAids();
    if (!aids)
        return;
    if (!aids->HasSearchText()) {
        FindText(false);
        return;
    }
    // After a replace, F3 in an editor that has become read-only only searches.
    aids->SearchReplaceAgain(*this, FRepeatReplace && !isReadOnly());
}

bool TTbSqlEdit::event(QEvent* AEvent)
{
    // Qt sends ShortcutOverride before it looks for a matching shortcut. Accepting it makes the
    // key arrive as an ordinary key press, so the work itself is done in keyPressEvent().
    if (AEvent->type() == QEvent::ShortcutOverride) {
        auto* key = static_cast<QKeyEvent*>(AEvent);
        // The keypad flag is ignored, so that Enter on the number pad counts as a plain key too.
        const bool plain = (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
        // F1 is the help of the keyword here, before any window's own F1.
        bool ours = plain && key->key() == Qt::Key_F1 && SqlHelpEnabled();
        // The open popup's keys, before the window's Enter or arrows.
        if (const ISqlEditAids* aids = EditAids(); aids && aids->AutoCompleteOpen(*this)) {
            switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
            case Qt::Key_Home:
                ours = ours || plain;
                break;
            default:
                break;
            }
        }
        if (ours) {
            AEvent->accept();
            return true;
        }
    }
    return QsciScintilla::event(AEvent);
}

void TTbSqlEdit::keyPressEvent(QKeyEvent* AEvent)
{
    const int key = AEvent->key();
    const Qt::KeyboardModifiers mods =
        AEvent->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
    const bool ctrl = mods == Qt::ControlModifier;
    if (mods == (Qt::ShiftModifier | Qt::AltModifier) && IsArrow(key)) {
        SetColumnSelection(true);
        QsciScintilla::keyPressEvent(AEvent);
        return;
    }
    // Any other key ends column selection before it is handled. Delete and Backspace are left out
    // so that they can act on the selected block.
    if (!IsModifierKey(key) && key != Qt::Key_Delete && key != Qt::Key_Backspace)
        SetColumnSelection(false);
    if (ctrl && key == Qt::Key_Space) {
        OpenAutoComplete();
        return;
    }
    if (ctrl && key == Qt::Key_F) {
        FindText(false);
        return;
    }
    if (ctrl && (key == Qt::Key_H || key == Qt::Key_R)) {
        // The key is used up even in a read-only editor, so it does not reach QScintilla with
        // another meaning. The formatter key below is treated the same way.
        if (!isReadOnly())
            FindText(true);
        return;
    }
    if (mods == Qt::NoModifier && key == Qt::Key_F3) {
        FindNext();
        return;
    }
    if (mods == (Qt::ShiftModifier | Qt::ControlModifier) && key == Qt::Key_F) {
        if (OnFormatSQL && !isReadOnly())
            OnFormatSQL(this);
        return;
    }
    if (mods == Qt::NoModifier && key == Qt::Key_F1 && SqlHelpEnabled()) {
        ShowSqlHelp();
        return;
    }
    // Ctrl+/ (on some layouts "/" needs Shift).
    if ((AEvent->modifiers() & Qt::ControlModifier) && key == Qt::Key_Slash) {
        ToggleComment();
        return;
    }
    // Every other key goes to the open popup first.
    if (ISqlEditAids* aids = EditAids();
        aids && aids->AutoCompleteOpen(*this) && aids->AutoCompleteKey(*this, *AEvent))
        return;
    // Reached when no popup is open or when AutoCompleteKey() returned false for the key.
    QsciScintilla::keyPressEvent(AEvent);
}

// The enabled and checked states are taken once, while the menu is built, so it has to be built
// anew each time it is shown. The actions are connected with the editor as receiver, so they stop
// working when it is destroyed, whoever owns the menu.
QMenu* TTbSqlEdit::CreateContextMenu(QWidget* AParent)
{
    auto* menu = new QMenu(AParent);
    menu->setObjectName(QStringLiteral("SynEditPopUpMenu"));
    const bool writable = !isReadOnly();
    const bool selection = hasSelectedText();
    const bool sql = HasSqlHighlighter();
    auto item = [&](const char* AName, const QString& ACaption, const char* AIcon, bool AEnabled,
                    std::function<void()> AAction) {
        QAction* action = menu->addAction(QIcon::fromTheme(QString::fromLatin1(AIcon)), ACaption);
        action->setObjectName(QString::fromLatin1(AName));
        action->setEnabled(AEnabled);
        connect(action, &QAction::triggered, this, std::move(AAction));
        return action;
    };
    item("SynUndoItem", tr("Undo"), "edit-undo", isUndoAvailable(), [this] { undo(); });
    item("SynRedoItem", tr("Redo"), "edit-redo", isRedoAvailable(), [this] { redo(); });
    menu->addSeparator();
    item("SynCutItem", tr("Cut"), "edit-cut", selection && writable, [this] { cut(); });
    item("SynCopyItem", tr("Copy"), "edit-copy", selection, [this] { copy(); });
    item("SynPasteItem", tr("Paste"), "edit-paste", writable && SendScintilla(SCI_CANPASTE) != 0,
        [this] { paste(); });
    menu->addSeparator();
    item("SynDeleteItem", tr("Delete"), "edit-delete", selection && writable,
        [this] { removeSelectedText(); });
    menu->addSeparator();
    item("SynFindItem", tr("Find"), "edit-find", true, [this] { FindText(false); });
    item("SynFindReplaceItem", tr("Find && Replace"), "edit-find-replace", writable,
        [this] { FindText(true); });
    item("SynFindNextItem", tr("Find Next"), "go-down-search", true, [this] { FindNext(); });
    menu->addSeparator();
    item("SynSelectAllItem", tr("Select All "), "edit-select-all", true, [this] { selectAll(); });
    menu->addSeparator();
    // The text after the tab is only displayed as a key hint; no shortcut is registered, and the
    // key itself is handled in keyPressEvent().
    QAction* toggle = item("ToggleCommentsItem", tr("Toggle comment") + QStringLiteral("\tCtrl+/"),
        "edit-comment", writable, [this] { ToggleComment(); });
    QAction* complete = item("OpenAutoCompleteWindowItem",
        tr("Open Auto Complete Window") + QStringLiteral("\tCtrl+Space"), "code-context", writable,
        [this] { OpenAutoComplete(); });
    QAction* format = item("FormatSQLItem", tr("Format SQL") + QStringLiteral("\tShift+Ctrl+F"),
        "format-justify-left", writable && OnFormatSQL != nullptr, [this] {
            // Tested again, as OnFormatSQL may have been cleared since the menu was built.
            if (OnFormatSQL)
                OnFormatSQL(this);
        });
    for (QAction* action : {toggle, complete, format})
        action->setVisible(sql);
    QAction* n6 = menu->addSeparator();
    n6->setObjectName(QStringLiteral("N6"));
    n6->setVisible(sql);
    auto check = [&](const char* AName, const QString& ACaption, bool AChecked,
                     std::function<void(bool)> AAction) {
        QAction* action = menu->addAction(ACaption);
        action->setObjectName(QString::fromLatin1(AName));
        action->setCheckable(true);
        // Set before the connection is made, so that showing the present state does not run the
        // action.
        action->setChecked(AChecked);
        connect(action, &QAction::toggled, this, std::move(AAction));
    };
    check("WordWrapItem", tr("Word Wrap"), wrapMode() != QsciScintilla::WrapNone, [this](bool A) {
        setWrapMode(A ? QsciScintilla::WrapWord : QsciScintilla::WrapNone);
        Q_EMIT WordWrapChanged(A);
    });
    check("SpecialCharsItem", tr("Special Chars"),
        whitespaceVisibility() != QsciScintilla::WsInvisible, [this](bool A) {
            setWhitespaceVisibility(A ? QsciScintilla::WsVisible : QsciScintilla::WsInvisible);
            setEolVisibility(A);
            Q_EMIT SpecialCharsChanged(A);
        });
    check("VerticalBlockItem", tr("Vertical Block"), FColumnSelection, [this](bool A) {
        // Scintilla's mode is switched here because SetColumnSelection(true) only records the
        // state and sends the signal.
        SendScintilla(SCI_SETSELECTIONMODE, (unsigned long)(A ? SC_SEL_RECTANGLE : SC_SEL_STREAM));
        SetColumnSelection(A);
    });
    return menu;
}

void TTbSqlEdit::contextMenuEvent(QContextMenuEvent* AEvent)
{
    QMenu* menu = CreateContextMenu(this);
    // popup() returns at once, so the menu cannot be deleted here; this attribute frees it when it
    // closes, or menus would pile up as children of the editor.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(AEvent->globalPos());
}

}  // namespace tb
