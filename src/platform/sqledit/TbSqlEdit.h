#pragma once
// The program's SQL editor over QScintilla: MySQL highlighting with "#"
// comments, matched brackets marked (not inside strings or comments),
// column selection with Shift+Alt+arrows, completion from a list of names,
// the "#" comment toggle (Ctrl+/) in one undo step, the shared context menu,
// and Shift+Ctrl+F handed to the formatter the owner sets. The services that
// hang on it (completion names, formatter) come from the controls data
// module (app/ControlsData.h, SetupSynEdits). GUI thread.

#include <Qsci/qscilexersql.h>
#include <Qsci/qsciscintilla.h>

#include <QtCore/QPair>
#include <QtCore/QStringList>

#include <functional>

class QMenu;

namespace tb {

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

    // Completion: the names offered, those that begin with the word at the
    // caret (letter case ignored), in a list at the caret.
    void SetCompletionNames(const QStringList& ANames) { FCompletionNames = ANames; }
    // When set, asked for the names each time completion opens.
    std::function<QStringList()> CompletionSource;
    // When set, the text a chosen entry puts in place of the word (an entry
    // may show more than it inserts, a name with its description).
    std::function<QString(const QString&)> CompletionInsertText;
    void OpenAutoComplete();
    QStringList CompletionCandidates() const { return FCandidates; }

    // The marked bracket pair (positions), or (-1, -1).
    QPair<int, int> MatchedBraces() const { return FMatched; }
    void SetBracketColors(const QColor& AForeground, const QColor& ABackground);

    bool ColumnSelection() const { return FColumnSelection; }

    // The shared context menu, enabled and shown as the editor allows.
    QMenu* CreateContextMenu(QWidget* AParent);

    // Asks for a text (and with AReplace its replacement) and finds it
    // (or replaces it everywhere); FindNext repeats the last one forwards.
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
    QStringList FCompletionNames;
    QStringList FCandidates;
    QPair<int, int> FMatched{-1, -1};
    bool FColumnSelection = false;
    QString FLastFind;
    QString FLastReplace;
    bool FLastWasReplace = false;
    bool FSqlHelpEnabled = true;
};

}  // namespace tb
