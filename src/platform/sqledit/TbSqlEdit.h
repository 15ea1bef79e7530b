#pragma once
// The program's SQL editor over QScintilla: MySQL highlighting with "#"
// comments, matched brackets marked (not inside strings or comments),
// column selection with Shift+Alt+arrows, the "#" comment toggle (Ctrl+/)
// in one undo step, the shared context menu, and Shift+Ctrl+F handed to the
// formatter the owner sets. Ctrl+Space, Ctrl+F, Ctrl+H (Ctrl+R) and F3 go to
// the editing aids the SQL tools register for every editor (the
// auto-complete popup, the search and replace dialogs); an owner may offer
// its own list of names instead of the popup. The formatter comes from the
// controls data module (app/ControlsData.h, SetupSynEdits). GUI thread.

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QtCore/QPair>
#include <QtCore/QStringList>

#include <functional>

class QKeyEvent;
class QMenu;

namespace tb {

class TTbSqlEdit;

// The auto-complete popup and the search and replace dialogs of every SQL
// editor of the process, registered at start by the library that shows them.
class ISqlEditAids {
public:
    virtual ~ISqlEditAids() = default;
    // Opens the popup for AEditor (not read-only, SQL highlighted) unless one is open.
    virtual void OpenAutoComplete(TTbSqlEdit& AEditor) = 0;
    virtual bool AutoCompleteOpen(const TTbSqlEdit& AEditor) const = 0;
    // A key pressed in AEditor while its popup is open; true: the editor
    // leaves it alone.
    virtual bool AutoCompleteKey(TTbSqlEdit& AEditor, QKeyEvent& AEvent) = 0;
    // The search (AReplace: the replace) dialog, and its search when
    // confirmed; false when the user cancelled.
    virtual bool ShowSearchReplaceDialog(TTbSqlEdit& AEditor, bool AReplace) = 0;
    // The last search (AReplace: replacement) once more, forwards.
    virtual void SearchReplaceAgain(TTbSqlEdit& AEditor, bool AReplace) = 0;
    // Whether a search text was given yet (F3 otherwise opens the dialog).
    virtual bool HasSearchText() const = 0;
};

class TTbSqlEdit : public QsciScintilla {
    Q_OBJECT

public:
    explicit TTbSqlEdit(QWidget* AParent = nullptr);
    ~TTbSqlEdit() override;

    // MySQL highlighting on (the default) or plain text.
    void SetSqlHighlighter(bool AOn);
    bool HasSqlHighlighter() const { return FSqlLexer != nullptr; }
    void SetShowLineNumbers(bool AOn);

    // Comments the caret line or the selected lines with "#", or uncomments
    // them when every one begins with "#". One undo step.
    void ToggleComment();

    // Replaces the whole text in one undo step (undo gives the old text back).
    void ReplaceAllText(const QString& AText);

    // The owner's own completion, in place of the popup: when set, asked
    // for the names each time completion opens; those that begin with the
    // word at the caret (letter case ignored) are listed at the caret.
    std::function<QStringList()> CompletionSource;
    // When set, the text a chosen entry puts in place of the word (an entry
    // may show more than it inserts, a name with its description).
    std::function<QString(const QString&)> CompletionInsertText;
    // Ctrl+Space: the owner's names, else the auto-complete popup (for an
    // SQL editor); nothing in a read-only editor.
    void OpenAutoComplete();
    QStringList CompletionCandidates() const { return FCandidates; }

    // The editing aids of every editor; null removes them. Not owned.
    static void SetEditAids(ISqlEditAids* AAids);
    static ISqlEditAids* EditAids();
    // Called by the popup once it closed after pasting.
    void NotifyAutoCompleted(const QString& AText) { Q_EMIT AutoCompleted(AText); }

    // The marked bracket pair (positions), or (-1, -1).
    QPair<int, int> MatchedBraces() const { return FMatched; }
    void SetBracketColors(const QColor& AForeground, const QColor& ABackground);

    bool ColumnSelection() const { return FColumnSelection; }

    // The shared context menu, enabled and shown as the editor allows.
    QMenu* CreateContextMenu(QWidget* AParent);

    // The search dialog (AReplace: the replace dialog, not in a read-only
    // editor); once confirmed, FindNext (F3) repeats that search or
    // replacement forwards (with no search yet, it opens the search dialog).
    void FindText(bool AReplace);
    void FindNext();

    // Run by Shift+Ctrl+F and "Format SQL"; none: nothing happens.
    std::function<void(TTbSqlEdit*)> OnFormatSQL;

    // F1: the SQL help for a keyword, one for every editor of the process,
    // set at start by the library that shows it; none: F1 does nothing.
    using TSqlHelpHook = std::function<void(TTbSqlEdit& AEditor, const QString& AKeyword)>;
    static void SetSqlHelpHook(TSqlHelpHook AHook);
    static bool HasSqlHelpHook();
    // The keyword F1 asks about: the first line of the selection, trimmed,
    // or the word at the caret when nothing is selected.
    QString HelpKeyword() const;
    // What F1 does (also the "SQL Help" buttons).
    void ShowSqlHelp();
    // On for SQL; an editor of another language turns F1 off, so that the
    // window's own F1 applies.
    void SetSqlHelpEnabled(bool AOn) { FSqlHelpEnabled = AOn; }
    bool SqlHelpEnabled() const { return FSqlHelpEnabled && HasSqlHelpHook(); }

Q_SIGNALS:
    // The three check items of the menu and the column selection mode,
    // for the owning window to remember the choice.
    void WordWrapChanged(bool AOn);
    void SpecialCharsChanged(bool AOn);
    void ColumnSelectionChanged(bool AOn);
    // The auto-complete popup closed after pasting AText.
    void AutoCompleted(const QString& AText);

protected:
    bool event(QEvent* AEvent) override;
    void keyPressEvent(QKeyEvent* AEvent) override;
    void changeEvent(QEvent* AEvent) override;
    void contextMenuEvent(QContextMenuEvent* AEvent) override;

private:
    void MarkBraces();
    // Colours of the text, margins and highlighting from the palette, light or dark.
    void ApplyColours();
    bool IsBracketAt(int APosition) const;
    void SetColumnSelection(bool AOn);
    QString WordBeforeCaret(int* AStart) const;

    QsciLexerSQL* FSqlLexer = nullptr;
    QStringList FCandidates;
    QPair<int, int> FMatched{-1, -1};
    bool FColumnSelection = false;
    bool FRepeatReplace = false;  // F3 repeats the replacement, not the search
    bool FSqlHelpEnabled = true;
};

}  // namespace tb
