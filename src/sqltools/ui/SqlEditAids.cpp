/*
 * Gives the SQL editors one shared auto-complete popup and one shared search state. Constructing
 * the aids registers them with TTbSqlEdit, and each call then brings its editor as an argument, so
 * only the popup is tied to one editor. Searches and replacements go on to FSearch. Exceptions
 * from opening the popup and from the searches are logged here rather than passed to the editor.
 * The registration keeps one object until the application quits and adds tour steps that drive
 * that same object.
 */
#include "sqltools/ui/SqlEditAids.h"

#include "app/LookAndFeelTour.h"
#include "app/MainWindow.h"
#include "app/ScreenshotTour.h"
#include "foundation/LogFacade.h"
#include "foundation/ServiceInterfaces.h"
#include "model/ShopHelpers.h"
#include "sqltools/ui/TextSearchDialog.h"

#include <QtCore/QCoreApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QComboBox>

namespace tb {

TSqlEditAids::TSqlEditAids(TConnectionSource AConnection, TPrefixSource APrefix)
    : FConnection(std::move(AConnection)), FPrefix(std::move(APrefix))
{
    // Both defaults are looked up at each call, not once here, so the aids can be made before
    // there is a connection and follow a later change of it.
    if (!FConnection)
        FConnection = []() -> TMySqlConnection* {
            const auto data = DataRelatedMethods();
            return data ? data->GetMainDataConnection() : nullptr;
        };
    if (!FPrefix)
        FPrefix = [] { return GetCommonTablePrefix(); };
    TTbSqlEdit::SetEditAids(this);
}

TSqlEditAids::~TSqlEditAids()
{
    // Gives up the registration only if it is still its own. When RegisterSqlEditAids runs again,
    // the new aids register before the old ones are destroyed, and clearing without this test
    // would unregister the new ones.
    if (TTbSqlEdit::EditAids() == this)
        TTbSqlEdit::SetEditAids(nullptr);
    delete FPopup.data();
}

TfmCustomSQLAutoComplete* TSqlEditAids::Popup() const
{
    // A popup that exists but is hidden counts as closed, so the next Ctrl+Space can open a new
    // one. The QPointer turns null by itself when the popup is deleted elsewhere.
    return FPopup && FPopup->isVisible() ? FPopup.data() : nullptr;
}

void TSqlEditAids::OpenAutoComplete(TTbSqlEdit& AEditor)
{
    // One popup at a time: a second Ctrl+Space does nothing.
    if (Popup() || AEditor.isReadOnly() || !AEditor.HasSqlHighlighter())
        return;
    try {
        // Opened from a button, the keys must still reach the editor.
        AEditor.setFocus();
        // The prefix is read anew for each popup, while the connection is handed over as a
        // function for the popup to call.
        FPopup = new TfmCustomSQLAutoComplete(AEditor, FPrefix(), FConnection);
        FPopup->Open();
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TfmCustomSQLAutoComplete.PasteTextWindowCreate()"));
    }
}

bool TSqlEditAids::AutoCompleteOpen(const TTbSqlEdit& AEditor) const
{
    const TfmCustomSQLAutoComplete* popup = Popup();
    return popup && popup->SynMemo() == &AEditor;
}

bool TSqlEditAids::AutoCompleteKey(TTbSqlEdit& AEditor, QKeyEvent& AEvent)
{
    // The order matters: AutoCompleteOpen proves that FPopup is set and belongs to this editor.
    // Keys of other editors give false and stay with them.
    return AutoCompleteOpen(AEditor) && FPopup->PasteTextWindowKeyDown(AEvent);
}

bool TSqlEditAids::ShowSearchReplaceDialog(TTbSqlEdit& AEditor, bool AReplace)
{
    // Closes the popup of whichever editor has it, so that none stays open behind the dialog.
    if (TfmCustomSQLAutoComplete* popup = Popup())
        popup->ClosePopup();
    try {
        return FSearch.ShowSearchReplaceDialog(AReplace, AEditor);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("ShowSearchReplaceDialog()"));
        return false;
    }
}

void TSqlEditAids::SearchReplaceAgain(TTbSqlEdit& AEditor, bool AReplace)
{
    try {
        // The false is the direction: a repeat runs forward, with the options and texts of the
        // shared state.
        FSearch.DoSearchReplaceText(AReplace, false, AEditor);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("DoSearchReplaceText()"));
    }
}

bool TSqlEditAids::HasSearchText() const
{
    return !FSearch.State().SearchText.isEmpty();
}

void RegisterSqlEditAids(TUiServices& AUi)
{
    (void)AUi;
    static std::unique_ptr<TSqlEditAids> aids;
    aids = std::make_unique<TSqlEditAids>();
    // A static would otherwise be destroyed after the application object, too late for the widgets
    // the aids may still own.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { aids.reset(); });
    TSqlEditAids* registered = aids.get();

    // The tour's SQL editor with a word of AText selected (from AFrom, ALength long).
    const auto editorWith = [](TfmMain& AMain, const QString& AText, int AFrom, int ALength) {
        TTbSqlEdit* editor = ShowSqlEditorTourWindow(AMain);
        editor->setText(AText);
        editor->setSelection(0, AFrom, 0, AFrom + ALength);
        // Lets the window lay itself out first, as the dialogs are placed by the pixel position of
        // the selected text.
        QApplication::processEvents();
        return editor;
    };
    const QString query =
        QStringLiteral("SELECT p.product_id, p.model, p.quantity\nFROM `/*PREFIX*/product` p\n"
                       "WHERE p.quantity < 5\nORDER BY p.quantity");
    AddScreenshotStep(
        QStringLiteral("sql-auto-complete"), [registered](TfmMain& AMain) -> QWidget* {
            TTbSqlEdit* editor = ShowSqlEditorTourWindow(AMain);
            editor->setText(
                QStringLiteral("SELECT p.\nFROM `/*PREFIX*/product` p\nWHERE p.status = 1"));
            // Column 9 is just behind "SELECT p.", seven characters and then two, so the popup
            // opens after the alias and its dot.
            editor->setCursorPosition(0, 9);
            QApplication::processEvents();
            registered->OpenAutoComplete(*editor);
            return registered->Popup();
        });
    for (const bool replace : {false, true}) {
        AddScreenshotStep(
            replace ? QStringLiteral("sql-replace-text") : QStringLiteral("sql-search-text"),
            [registered, editorWith, query, replace](TfmMain& AMain) -> QWidget* {
                // Characters 32 to 39 of the first line are the word "quantity" in "p.quantity";
                // as a selection within one line it becomes the proposed search text.
                TTbSqlEdit* editor = editorWith(AMain, query, 32, 8);
                TTextSearchDialog* dialog = registered->Search().CreateDialog(replace, *editor);
                if (auto* replaceDialog = qobject_cast<TTextReplaceDialog*>(dialog))
                    replaceDialog->SetReplaceText(QStringLiteral("minimum"));
                // Shown without blocking, so that the step can return the dialog for its picture
                // instead of waiting for an answer.
                dialog->setWindowModality(Qt::NonModal);
                dialog->show();
                FreeAfterScreenshot(dialog);
                return dialog;
            });
    }
    AddScreenshotStep(
        QStringLiteral("sql-confirm-replace"), [editorWith, query](TfmMain& AMain) -> QWidget* {
            TTbSqlEdit* editor = editorWith(AMain, query, 32, 8);
            auto* dialog = new TConfirmReplaceDialog(editor->window());
            dialog->PrepareShow(editor->selectedText());
            TSqlEditSearch::PlaceConfirmDialog(
                *dialog, *editor, editor->SendScintilla(QsciScintillaBase::SCI_GETSELECTIONSTART));
            dialog->setWindowModality(Qt::NonModal);
            dialog->show();
            FreeAfterScreenshot(dialog);
            return dialog;
        });
}

}  // namespace tb
