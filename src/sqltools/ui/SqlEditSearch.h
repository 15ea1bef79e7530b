#pragma once
// Searching and replacing in the SQL and text editors: the search state
// that every editor shares for the program run (options, texts and their
// histories of ten), the search and replace dialogs preset from it and
// copied back on OK, and the search itself, which selects the occurrence
// found, or asks "Confirm replace" for each occurrence of a replacement
// ("Yes to &all" replaces the rest as one undo step). Nothing found says
// "Can't find the word" and leaves no selection. GUI thread.

#include <QtCore/QStringList>

#include <memory>

class QWidget;

namespace tb {

class TConfirmReplaceDialog;
class TTbSqlEdit;
class TTextSearchDialog;

// What every editor searches with (not stored between runs).
struct TSqlEditSearchState {
    bool Backwards = false;
    bool CaseSensitive = false;
    bool FromCaret = false;
    bool SelectionOnly = false;
    bool WholeWords = false;
    bool RegularExpression = false;
    QString SearchText;
    QStringList SearchHistory;  // newest first
    QString ReplaceText;
    QStringList ReplaceHistory;
    // The dialog proposes the selection of one line, else the word at the caret.
    bool TextAtCaret = true;
    // Set after the first search: the next one goes on from the caret.
    bool ContinueFromCaret = false;
};

class TSqlEditSearch {
public:
    static constexpr int kHistoryLength = 10;

    TSqlEditSearch();
    ~TSqlEditSearch();
    TSqlEditSearch(const TSqlEditSearch&) = delete;
    TSqlEditSearch& operator=(const TSqlEditSearch&) = delete;

    TSqlEditSearchState& State() { return FState; }
    const TSqlEditSearchState& State() const { return FState; }

    // The search dialog (AReplace: the replace dialog) for AEditor, and on
    // OK its search; false when the user cancelled.
    bool ShowSearchReplaceDialog(bool AReplace, TTbSqlEdit& AEditor);
    // Searches (AReplace: replaces) once more with the shared state; the
    // number of occurrences found.
    int DoSearchReplaceText(bool AReplace, bool ABackwards, TTbSqlEdit& AEditor);

    // A new dialog preset from the state for AEditor (the tour's pictures too).
    TTextSearchDialog* CreateDialog(bool AReplace, TTbSqlEdit& AEditor) const;
    // The confirmation of the replacement running now, else null.
    TConfirmReplaceDialog* ConfirmDialog() const { return FConfirm.get(); }
    // Places ADialog beside the occurrence that begins at AStart (a byte
    // position): under its line, or over it in the lower third of the window.
    static void PlaceConfirmDialog(QWidget& ADialog, TTbSqlEdit& AEditor, long AStart);

private:
    enum class TAnswer { Replace, Skip, ReplaceAll, Cancel };
    TAnswer AskReplace(TTbSqlEdit& AEditor, long AStart, const QString& AFound);

    TSqlEditSearchState FState;
    std::unique_ptr<TConfirmReplaceDialog> FConfirm;
};

}  // namespace tb
