/*
 * Runs searches and replacements through Scintilla's target range, driven by one state that all
 * calls share. The dialog is filled from that state, and on OK its values are copied back before
 * the search starts, since DoSearchReplaceText reads its texts and options from there. That method
 * walks the scope match by match: a search selects the first match and stops, a replacement asks
 * through AskReplace and goes on. Positions are byte offsets throughout, so a replacement that
 * changes the length must also move the end of the scope.
 */
#include "sqltools/ui/SqlEditSearch.h"

#include "app/MessageDialogs.h"
#include "foundation/LogFacade.h"
#include "foundation/SharedTexts.h"
#include "platform/sqledit/TbSqlEdit.h"
#include "sqltools/ui/TextSearchDialog.h"

#include <QtWidgets/QComboBox>

#include <algorithm>

namespace tb {

namespace {

using TSci = QsciScintillaBase;

// For messages with plain numbers; the two that carry text call SendScintilla directly with a
// pointer.
long SqlSearchSend(TTbSqlEdit& AEditor, unsigned int AMessage, unsigned long AW = 0, long AL = 0)
{
    return AEditor.SendScintilla(AMessage, AW, AL);
}

void SqlSearchSetTarget(TTbSqlEdit& AEditor, long AStart, long AEnd)
{
    SqlSearchSend(AEditor, TSci::SCI_SETTARGETSTART, (unsigned long)AStart);
    SqlSearchSend(AEditor, TSci::SCI_SETTARGETEND, (unsigned long)AEnd);
}

// The selection within one line, else the word at the caret.
QString SqlSearchProposal(TTbSqlEdit& AEditor)
{
    if (AEditor.hasSelectedText()) {
        int fromLine = 0;
        int fromIndex = 0;
        int toLine = 0;
        int toIndex = 0;
        AEditor.getSelection(&fromLine, &fromIndex, &toLine, &toIndex);
        // A selection over several lines is not proposed; the word at the caret is used instead.
        if (fromLine == toLine)
            return AEditor.selectedText();
    }
    const long caret = SqlSearchSend(AEditor, TSci::SCI_GETCURRENTPOS);
    // The 1 restricts both calls to word characters. Between blanks they return the caret itself,
    // so start equals end and the proposal is empty.
    const long start = SqlSearchSend(AEditor, TSci::SCI_WORDSTARTPOSITION, caret, 1);
    const long end = SqlSearchSend(AEditor, TSci::SCI_WORDENDPOSITION, caret, 1);
    return start < end ? AEditor.text(int(start), int(end)) : QString();
}

QStringList SqlSearchHistory(QStringList AHistory)
{
    AHistory.removeAll(QString());
    // Keeps the first of equal entries, which is the newest. Cutting comes last, so that blanks
    // and duplicates don't use up places: 12 entries with 2 duplicates keep all 10 different ones.
    AHistory.removeDuplicates();
    while (AHistory.size() > TSqlEditSearch::kHistoryLength)
        AHistory.removeLast();
    return AHistory;
}

}  // namespace

// Defined here, where TConfirmReplaceDialog is a complete type; the header only declares it, and
// the unique_ptr member has to be able to delete it.
TSqlEditSearch::TSqlEditSearch() = default;
TSqlEditSearch::~TSqlEditSearch() = default;

TTextSearchDialog* TSqlEditSearch::CreateDialog(bool AReplace, TTbSqlEdit& AEditor) const
{
    QWidget* owner = AEditor.window();
    TTextSearchDialog* dialog =
        AReplace ? new TTextReplaceDialog(owner) : new TTextSearchDialog(owner);
    dialog->SetSearchBackwards(FState.Backwards);
    dialog->SetSearchCaseSensitive(FState.CaseSensitive);
    dialog->SetSearchFromCursor(FState.FromCaret);
    dialog->SetSearchInSelectionOnly(FState.SelectionOnly);
    dialog->SetSearchRegularExpression(FState.RegularExpression);
    dialog->SetSearchWholeWords(FState.WholeWords);
    dialog->SetSearchTextHistory(FState.SearchHistory);
    QString text = FState.SearchText;
    if (FState.TextAtCaret) {
        // Blanks at the caret keep the last text rather than proposing none.
        const QString proposal = SqlSearchProposal(AEditor);
        if (!proposal.isEmpty())
            text = proposal;
    }
    dialog->SetSearchText(text);
    if (auto* replace = qobject_cast<TTextReplaceDialog*>(dialog)) {
        replace->SetReplaceTextHistory(FState.ReplaceHistory);
        replace->SetReplaceText(FState.ReplaceText);
    }
    return dialog;
}

bool TSqlEditSearch::ShowSearchReplaceDialog(bool AReplace, TTbSqlEdit& AEditor)
{
    // Owned here although it has a Qt parent, so it goes at the end of this call and not with the
    // editor's window.
    const std::unique_ptr<TTextSearchDialog> dialog(CreateDialog(AReplace, AEditor));
    // A cancelled dialog leaves the whole shared state as it was.
    if (!dialog->ExecuteMod())
        return false;
    FState.Backwards = dialog->SearchBackwards();
    FState.CaseSensitive = dialog->SearchCaseSensitive();
    FState.FromCaret = dialog->SearchFromCursor();
    FState.SelectionOnly = dialog->SearchInSelectionOnly();
    FState.WholeWords = dialog->SearchWholeWords();
    FState.RegularExpression = dialog->SearchRegularExpression();
    FState.SearchText = dialog->SearchText();
    FState.SearchHistory = SqlSearchHistory(dialog->SearchTextHistory());
    if (auto* replace = qobject_cast<TTextReplaceDialog*>(dialog.get())) {
        FState.ReplaceText = replace->ReplaceText();
        FState.ReplaceHistory = SqlSearchHistory(replace->ReplaceTextHistory());
    }
    // The first search obeys the "from caret" option; once it has run, repeats go on from the
    // caret whatever the option says. With an empty search text nothing runs, and the option's
    // value stays.
    FState.ContinueFromCaret = FState.FromCaret;
    if (!FState.SearchText.isEmpty()) {
        DoSearchReplaceText(AReplace, FState.Backwards, AEditor);
        FState.ContinueFromCaret = true;
    }
    return true;
}

int TSqlEditSearch::DoSearchReplaceText(bool AReplace, bool ABackwards, TTbSqlEdit& AEditor)
{
    if (FState.SearchText.isEmpty())
        return 0;
    // In a read-only editor a replacement becomes a plain search, which selects the first match
    // and stops.
    const bool replace = AReplace && !AEditor.isReadOnly();
    int flags = 0;
    if (FState.CaseSensitive)
        flags |= TSci::SCFIND_MATCHCASE;
    if (FState.WholeWords)
        flags |= TSci::SCFIND_WHOLEWORD;
    if (FState.RegularExpression)
        flags |= TSci::SCFIND_REGEXP | TSci::SCFIND_CXX11REGEX;
    SqlSearchSend(AEditor, TSci::SCI_SETSEARCHFLAGS, (unsigned long)flags);
    // The lengths passed on are those of the UTF-8 bytes, not of the characters: "é" counts as 2.
    const QByteArray what = FState.SearchText.toUtf8();
    const QByteArray with = FState.ReplaceText.toUtf8();

    // The scope: the selection, or the whole text; entered at the caret
    // when the search goes on from there.
    const long selStart = SqlSearchSend(AEditor, TSci::SCI_GETSELECTIONSTART);
    const long selEnd = SqlSearchSend(AEditor, TSci::SCI_GETSELECTIONEND);
    long scopeStart = 0;
    long scopeEnd = SqlSearchSend(AEditor, TSci::SCI_GETLENGTH);
    // An empty selection does not limit the search; the whole text is the scope then.
    if (FState.SelectionOnly && selStart < selEnd) {
        scopeStart = selStart;
        scopeEnd = selEnd;
    }
    long at = ABackwards ? scopeEnd : scopeStart;
    // A caret outside the scope is moved to its nearer end: with a scope of 100 to 200, a caret at
    // 250 starts at 200.
    if (FState.ContinueFromCaret)
        at = std::clamp(SqlSearchSend(AEditor, TSci::SCI_GETCURRENTPOS), scopeStart, scopeEnd);

    int found = 0;
    bool replaceAll = false;
    bool undoOpen = false;
    // Equality still runs once more, so that an expression with an empty match, such as "$", is
    // also tried at the very edge of the scope.
    while (ABackwards ? at >= scopeStart : at <= scopeEnd) {
        // A target that runs backwards searches backwards.
        SqlSearchSetTarget(AEditor, at, ABackwards ? scopeStart : scopeEnd);
        if (AEditor.SendScintilla(
                TSci::SCI_SEARCHINTARGET, (unsigned long)what.size(), what.constData())
            < 0)
            break;
        // A successful search has moved the target onto the match, so its bounds are read from
        // there.
        const long start = SqlSearchSend(AEditor, TSci::SCI_GETTARGETSTART);
        const long end = SqlSearchSend(AEditor, TSci::SCI_GETTARGETEND);
        ++found;
        if (!replace) {
            // The second position becomes the caret. Backwards it is the start of the match, so
            // that a further backward search goes on before this match instead of finding it
            // again.
            if (ABackwards)
                SqlSearchSend(AEditor, TSci::SCI_SETSEL, (unsigned long)end, start);
            else
                SqlSearchSend(AEditor, TSci::SCI_SETSEL, (unsigned long)start, end);
            break;
        }
        SqlSearchSend(AEditor, TSci::SCI_SETSEL, (unsigned long)start, end);
        const QString text = AEditor.text(int(start), int(end));
        // Skip is also the answer for text that already equals the replacement, so the walk passes
        // over it.
        TAnswer answer = TAnswer::Skip;
        // The same text in place of itself changes nothing: no question.
        if (text != FState.ReplaceText)
            answer = replaceAll ? TAnswer::Replace : AskReplace(AEditor, start, text);
        if (answer == TAnswer::Cancel)
            break;
        if (answer == TAnswer::ReplaceAll) {
            // This occurrence and the rest: one undo step.
            replaceAll = true;
            // Opened once at most, because later matches no longer ask; it is closed after the
            // loop, however the loop ends.
            undoOpen = true;
            AEditor.beginUndoAction();
        }
        long next = ABackwards ? start : end;
        if (answer != TAnswer::Skip) {
            SqlSearchSetTarget(AEditor, start, end);
            // The regular expression variant fills in groups such as \1. Both return the number of
            // bytes written, which can therefore differ from with.size().
            const long written = AEditor.SendScintilla(
                FState.RegularExpression ? TSci::SCI_REPLACETARGETRE : TSci::SCI_REPLACETARGET,
                (unsigned long)with.size(), with.constData());
            // Example: replacing bytes 10 to 13 by one byte gives a delta of -2, so the search
            // goes on at 11 and the scope ends 2 earlier. Going on behind the new text keeps a
            // replacement that contains the search text from being matched again. Backwards, the
            // remaining scope lies before the match and doesn't shift.
            const long delta = written - (end - start);
            if (!ABackwards) {
                next = start + written;
                scopeEnd += delta;
            }
            // Drops the selection and leaves the caret behind the new text, where a later repeat
            // starts.
            SqlSearchSend(AEditor, TSci::SCI_GOTOPOS, (unsigned long)(start + written));
        }
        // An empty match moves on by one, or the search would stay there.
        if (start == end)
            next += ABackwards ? -1 : 1;
        at = next;
    }
    if (undoOpen)
        AEditor.endUndoAction();
    // Only a run without a single match reports this; a replacement that has passed its last match
    // ends silently.
    if (found == 0) {
        ShowMessageInformation(
            SharedCV(QStringLiteral("CantFindWord"), QStringLiteral("Can't find the word")));
        const long to = ABackwards ? SqlSearchSend(AEditor, TSci::SCI_GETSELECTIONSTART)
                                   : SqlSearchSend(AEditor, TSci::SCI_GETSELECTIONEND);
        SqlSearchSend(AEditor, TSci::SCI_SETEMPTYSELECTION, (unsigned long)to);
    }
    SqlSearchSend(AEditor, TSci::SCI_SCROLLCARET);
    // The next run may come from an editor in another window, and the dialog is a child of the
    // window it was made for.
    FConfirm.reset();
    return found;
}

TSqlEditSearch::TAnswer TSqlEditSearch::AskReplace(
    TTbSqlEdit& AEditor, long AStart, const QString& AFound)
{
    try {
        if (!FConfirm)
            FConfirm = std::make_unique<TConfirmReplaceDialog>(AEditor.window());
        // The text sets the dialog's size and scrolling moves the match on the screen, so both
        // must be done before the dialog is placed.
        FConfirm->PrepareShow(AFound);
        SqlSearchSend(AEditor, TSci::SCI_SCROLLCARET);
        PlaceConfirmDialog(*FConfirm, AEditor, AStart);
        switch (FConfirm->exec()) {
        case TConfirmReplaceDialog::Yes:
            return TAnswer::Replace;
        case TConfirmReplaceDialog::No:
            return TAnswer::Skip;
        case TConfirmReplaceDialog::YesToAll:
            return TAnswer::ReplaceAll;
        // Any other result also stops the run, such as closing the dialog by its title bar; an
        // exception below does the same, so no text is replaced without a yes.
        default:
            return TAnswer::Cancel;
        }
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("SynEditReplaceText()"));
        return TAnswer::Cancel;
    }
}

void TSqlEditSearch::PlaceConfirmDialog(QWidget& ADialog, TTbSqlEdit& AEditor, long AStart)
{
    const int x = int(SqlSearchSend(AEditor, TSci::SCI_POINTXFROMPOSITION, 0, AStart));
    const int y = int(SqlSearchSend(AEditor, TSci::SCI_POINTYFROMPOSITION, 0, AStart));
    const int line = int(SqlSearchSend(AEditor, TSci::SCI_LINEFROMPOSITION, (unsigned long)AStart));
    const int height = int(SqlSearchSend(AEditor, TSci::SCI_TEXTHEIGHT, (unsigned long)line));
    const QPoint top = AEditor.viewport()->mapToGlobal(QPoint(x, y));
    QWidget* owner = AEditor.window();
    const QRect area(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    // Before its first showing the dialog may not have its final size yet, so the size hint is the
    // least that is reckoned with.
    const QSize size = ADialog.frameGeometry().size().expandedTo(ADialog.sizeHint());
    int left = top.x();
    if (size.width() >= area.width())
        left = area.center().x() - size.width() / 2;
    else if (left + size.width() > area.right())
        left = area.right() - size.width();
    const int lineBottom = top.y() + height;
    // Example: in a window 600 high with its top at 100, the limit is 500. A line from 490 to 506
    // puts a dialog 120 high at 366, above it; a line from 300 to 316 puts it at 320, below it.
    const int upper = top.y() - 4 - size.height();
    ADialog.move(left, lineBottom > area.top() + area.height() * 2 / 3 ? upper : lineBottom + 4);
}

}  // namespace tb
