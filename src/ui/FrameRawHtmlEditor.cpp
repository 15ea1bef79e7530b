/*
 * Wraps a source editor with one set of actions that the tool bar and the popup menu share, so
 * enabling or checking an action changes both places. Edits reach the owner through the editor's
 * textChanged signal: its handler refreshes the actions and calls OnHtmlChange, unless
 * FSettingText says that SetHtmlString is replacing the text. Loading a file, clearing the
 * document and inserting a macro go through editing commands instead, so they count as user
 * changes. File errors are logged and come back as false; the action handlers turn that into a
 * message.
 */
#include "ui/FrameRawHtmlEditor.h"

#include "app/MessageDialogs.h"
#include "app/UiServices.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/TextFileEncoding.h"
#include "platform/sqledit/TbHtmlEdit.h"

#include <QtGui/QIcon>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QMenu>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

QAction* NewAction(QObject* AOwner, const char* AName, const QString& ACaption, const char* AIcon)
{
    auto* action = new QAction(QIcon::fromTheme(QString::fromLatin1(AIcon)), ACaption, AOwner);
    action->setObjectName(QString::fromLatin1(AName));
    return action;
}

// Both brackets are needed: "<Product>" is a heading, while "<Product" is an ordinary macro that
// can be chosen.
bool IsMacroHeading(const QString& AName)
{
    return AName.startsWith(u'<') && AName.endsWith(u'>');
}

}  // namespace

QString TFrameRawHtmlEditor::FileFilter()
{
    return tr("HTML or text files (*.html *.txt);;All Files (*)");
}

TFrameRawHtmlEditor::TFrameRawHtmlEditor(QWidget* AParent)
    : TCustomBaseFrame(AParent), FEdit(new TTbHtmlEdit(this)), FToolBar(new QToolBar(this)),
      FPopup(new QMenu(this))
{
    setObjectName(QStringLiteral("FrameRawHtmlEditor"));
    FEdit->setObjectName(QStringLiteral("smHtmlEdit"));
    FEdit->setFrameShape(QFrame::NoFrame);
    FEdit->SetShowLineNumbers(false);
    FEdit->SetPopupMenu(FPopup);
    FPopup->setObjectName(QStringLiteral("pmHtmlEdit"));
    FToolBar->setObjectName(QStringLiteral("tbRawHtml"));
    FToolBar->setMovable(false);
    FToolBar->setIconSize(QSize(16, 16));
    FToolBar->setToolButtonStyle(Qt::ToolButtonIconOnly);

    FNew = NewAction(this, "acNewDocument", tr("New Document"), "document-new");
    FLoad = NewAction(this, "acLoadFromFile", tr("Load HTML From File"), "document-open");
    FSave = NewAction(this, "acSaveToFile", tr("Save HTML To File"), "document-save");
    FUndo = NewAction(this, "acUndo", tr("Undo"), "edit-undo");
    FRedo = NewAction(this, "acRedo", tr("Redo"), "edit-redo");
    FSearch = NewAction(this, "acSearch", tr("Search"), "edit-find");
    FCopy = NewAction(this, "acCopy", tr("Copy"), "edit-copy");
    FCut = NewAction(this, "acCut", tr("Cut"), "edit-cut");
    FPaste = NewAction(this, "acPaste", tr("Paste"), "edit-paste");
    FSpecialChars = NewAction(this, "acShowSpecialChars", tr("Show Special Chars"), "show-special");
    FWordWrap = NewAction(this, "acWordWrap", tr("Word Wrap"), "text-wrap");
    // An icon theme may lack the first name, so a second one is tried before the button is left
    // without a picture.
    if (FSpecialChars->icon().isNull())
        FSpecialChars->setIcon(QIcon::fromTheme(QStringLiteral("format-text-symbol")));
    FSpecialChars->setCheckable(true);
    FWordWrap->setCheckable(true);

    FToolBar->addActions({FNew, FLoad, FSave});
    FToolBar->addSeparator();
    FToolBar->addActions({FUndo, FRedo});
    FToolBar->addSeparator();
    FToolBar->addAction(FSearch);
    FToolBar->addSeparator();
    FToolBar->addActions({FCopy, FCut, FPaste});
    FToolBar->addSeparator();
    FToolBar->addActions({FSpecialChars, FWordWrap});

    FPopup->addActions({FUndo, FRedo});
    FPopup->addSeparator();
    FPopup->addActions({FCopy, FCut, FPaste});
    FPopup->addSeparator();
    FPopup->addActions({FSpecialChars, FWordWrap});

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FToolBar);
    layout->addWidget(FEdit, 1);

    // The question is asked here and not in NewDocument, so code that calls NewDocument directly
    // clears the text without asking.
    connect(FNew, &QAction::triggered, this, [this] {
        if (ShowConfirmation())
            NewDocument();
    });
    connect(FLoad, &QAction::triggered, this, [this] {
        const QString name =
            UiServicesOf(this).Questions().PickOpenFile(this, FLoad->text(), {}, FileFilter());
        // An empty name means that the dialog was cancelled, which is not an error.
        if (!name.isEmpty() && !LoadFromFile(name))
            ShowMessageError(tr("The file %1 cannot be read.").arg(name));
    });
    connect(FSave, &QAction::triggered, this, [this] {
        QFileDialog dialog(this, FSave->text(), {}, FileFilter());
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        // Added by the dialog when the user types a name without a suffix, so "page" is saved as
        // "page.html".
        dialog.setDefaultSuffix(QStringLiteral("html"));
        if (UiServicesOf(this).Questions().RunDialog(dialog) != QDialog::Accepted
            || dialog.selectedFiles().isEmpty())
            return;
        const QString name = dialog.selectedFiles().constFirst();
        if (!SaveToFile(name))
            ShowMessageError(tr("The file %1 cannot be written.").arg(name));
    });
    connect(FUndo, &QAction::triggered, FEdit, &QsciScintilla::undo);
    connect(FRedo, &QAction::triggered, FEdit, &QsciScintilla::redo);
    connect(FSearch, &QAction::triggered, FEdit, [this] { FEdit->FindText(false); });
    connect(FCopy, &QAction::triggered, FEdit, &QsciScintilla::copy);
    connect(FCut, &QAction::triggered, FEdit, &QsciScintilla::cut);
    connect(FPaste, &QAction::triggered, FEdit, &QsciScintilla::paste);
    connect(FSpecialChars, &QAction::toggled, FEdit, &TTbHtmlEdit::SetShowSpecialChars);
    connect(FWordWrap, &QAction::toggled, FEdit, &TTbHtmlEdit::SetWordWrap);
    // The state travels both ways, so a change made in the editor itself also checks the action.
    // This does not loop, because QAction emits toggled only when its checked state really
    // changes.
    connect(FEdit, &TTbSqlEdit::SpecialCharsChanged, FSpecialChars, &QAction::setChecked);
    connect(FEdit, &TTbSqlEdit::WordWrapChanged, FWordWrap, &QAction::setChecked);

    connect(FEdit, &QsciScintilla::textChanged, this, [this] {
        UpdateActions();
        // Undo, redo, typing, loading and macros arrive here with a count of zero and are
        // reported; the text set by SetHtmlString is not.
        if (FSettingText == 0 && OnHtmlChange)
            OnHtmlChange();
    });
    connect(FEdit, &QsciScintilla::selectionChanged, this, &TFrameRawHtmlEditor::UpdateActions);
    // The clipboard and the read-only state can change without a text or selection signal, so the
    // actions are checked again just before the menu opens.
    connect(FPopup, &QMenu::aboutToShow, this, &TFrameRawHtmlEditor::UpdateActions);
    UpdateActions();
}

TFrameRawHtmlEditor* TFrameRawHtmlEditor::CreateFrame(QWidget* AParent)
{
    auto* frame = CreateBaseFrame<TFrameRawHtmlEditor>(AParent);
    // Goes through the action, so that its toggled signal wraps the editor and the button shows as
    // pressed.
    frame->FWordWrap->setChecked(true);
    frame->FEdit->setModified(false);
    return frame;
}

// Commands that change the text need a writable editor. Copy needs only a selection, and Save and
// Search are left alone because they work on a read-only text as well.
void TFrameRawHtmlEditor::UpdateActions()
{
    const bool writable = !FEdit->isReadOnly();
    const bool selection = FEdit->hasSelectedText();
    FUndo->setEnabled(writable && FEdit->isUndoAvailable());
    FRedo->setEnabled(writable && FEdit->isRedoAvailable());
    FCopy->setEnabled(selection);
    FCut->setEnabled(writable && selection);
    FPaste->setEnabled(writable && FEdit->SendScintilla(QsciScintillaBase::SCI_CANPASTE) != 0);
    FNew->setEnabled(writable);
    FLoad->setEnabled(writable);
}

QString TFrameRawHtmlEditor::HtmlString() const
{
    return FEdit->text();
}

void TFrameRawHtmlEditor::SetHtmlString(const QString& AValue)
{
    // setText emits textChanged before it returns, so the count must be raised around it. Being a
    // count and not a flag, it stays above zero until the outermost of nested calls is done.
    ++FSettingText;
    FEdit->setText(AValue);
    --FSettingText;
    FEdit->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    FEdit->setModified(false);
    // The refresh made during setText ran before the undo history was emptied here, so Undo and
    // Redo are worked out again.
    UpdateActions();
}

bool TFrameRawHtmlEditor::IsHtmlChanged() const
{
    return FEdit->isModified();
}

void TFrameRawHtmlEditor::NewDocument()
{
    // Through the editor's own command, so that Undo brings the text back.
    FEdit->selectAll();
    FEdit->removeSelectedText();
}

bool TFrameRawHtmlEditor::LoadFromFile(const QString& AFileName)
{
    try {
        int encoding = 0;
        std::unique_ptr<QFile> file = OpenTextFileStream(AFileName, encoding);
        // The whole file is read before the editor is touched, so a failure up to this point
        // leaves the old text in place.
        const QString text = ReadStreamText(*file, encoding);
        // One undo step, and a user change like typing.
        FEdit->ReplaceAllText(text);
        return true;
    } catch (const std::exception& E) {
        LogStr(ExceptionText(E), QStringLiteral("TFrameRawHtmlEditor.LoadFromFile"));
        return false;
    }
}

bool TFrameRawHtmlEditor::SaveToFile(const QString& AFileName) const
{
    try {
        WriteTextFile(AFileName, HtmlString());
        return true;
    } catch (const std::exception& E) {
        LogStr(ExceptionText(E), QStringLiteral("TFrameRawHtmlEditor.SaveToFile"));
        return false;
    }
}

void TFrameRawHtmlEditor::AddMacrosesToContextMenu(const QStringList& AMacroList)
{
    if (AMacroList.isEmpty())
        return;
    // Only the first macros get a separator; later calls add to the same group. The empty list is
    // turned away above, so the menu never ends in a separator with nothing below it.
    if (FMacros.isEmpty())
        FPopup->addSeparator();
    for (const QString& name : AMacroList) {
        FMacros.append(name);
        QAction* item = FPopup->addAction(name);
        // The number is taken after the append, so it starts at 1, counts headings and runs on
        // across calls. "<Product>" and "{product_name}" become Macro1 and Macro2, and the next
        // call starts with Macro3.
        item->setObjectName(QStringLiteral("Macro%1").arg(FMacros.size()));
        if (IsMacroHeading(name)) {
            item->setEnabled(false);
            continue;
        }
        connect(item, &QAction::triggered, this, [this, name] { InsertMacro(name); });
    }
}

void TFrameRawHtmlEditor::InsertMacro(const QString& AName)
{
    // UpdateActions does not disable the macro items, so a read-only editor is guarded here.
    if (FEdit->isReadOnly())
        return;
    if (FEdit->hasSelectedText()) {
        FEdit->replaceSelectedText(AName);
        return;
    }
    // insert() leaves the caret before the text: put it after.
    const long position = long(FEdit->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    FEdit->insert(AName);
    // Scintilla positions count bytes and not characters, hence the UTF-8 length. "{größe}" has 7
    // characters but 9 bytes, so from position 10 the caret goes to 19.
    FEdit->SendScintilla(QsciScintillaBase::SCI_GOTOPOS,
        static_cast<unsigned long>(position + AName.toUtf8().size()));
}

}  // namespace tb
