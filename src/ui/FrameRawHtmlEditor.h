#pragma once
// The raw HTML frame: HTML as source text in a highlighted editor, with a
// tool bar (new document, load from and save to a file, undo and redo,
// search, clipboard, special characters and word wrap), the same commands
// in the editor's popup menu, and macros (names a shop text may contain,
// such as "{product_name}") that the popup menu inserts at the caret.
// The HTML editor dialog shows it in its source mode; an entity editor can
// put it on a tab on its own to edit a description field:
//
//     auto* frame = TFrameRawHtmlEditor::CreateFrame(tabPanel);
//     frame->SetHtmlString(model->Description());
//     frame->OnHtmlChange = [=] { model->SetDescription(frame->HtmlString()); };
//
// GUI thread.

#include "app/CustomBaseFrame.h"

#include <QtCore/QStringList>

#include <functional>

class QAction;
class QMenu;
class QToolBar;

namespace tb {

class TTbHtmlEdit;

class TFrameRawHtmlEditor : public TCustomBaseFrame {
    Q_OBJECT

public:
    explicit TFrameRawHtmlEditor(QWidget* AParent = nullptr);
    // The frame in AParent (filling it), word wrap on, not modified.
    static TFrameRawHtmlEditor* CreateFrame(QWidget* AParent);

    QString HtmlString() const;
    // Shows AValue as the unchanged text (no undo back to the old one).
    void SetHtmlString(const QString& AValue);
    // The user changed the text since it was last set.
    bool IsHtmlChanged() const;
    // Appends one popup-menu item per name; a name written "<...>" is a
    // heading (disabled). Choosing a name puts it in place of the selection.
    void AddMacrosesToContextMenu(const QStringList& AMacroList);
    QStringList Macros() const { return FMacros; }

    // File commands without their dialogs. False (text unchanged) when the
    // file cannot be read or written.
    bool LoadFromFile(const QString& AFileName);
    bool SaveToFile(const QString& AFileName) const;
    // New Document: after the confirmation, an empty text (undoable).
    void NewDocument();

    // Each change the user makes to the text (not SetHtmlString).
    std::function<void()> OnHtmlChange;

    TTbHtmlEdit* smHtmlEdit() const { return FEdit; }
    QMenu* pmHtmlEdit() const { return FPopup; }
    QToolBar* ToolBar() const { return FToolBar; }
    QAction* acNewDocument() const { return FNew; }
    QAction* acLoadFromFile() const { return FLoad; }
    QAction* acSaveToFile() const { return FSave; }
    QAction* acUndo() const { return FUndo; }
    QAction* acRedo() const { return FRedo; }
    QAction* acSearch() const { return FSearch; }
    QAction* acCopy() const { return FCopy; }
    QAction* acCut() const { return FCut; }
    QAction* acPaste() const { return FPaste; }
    QAction* acShowSpecialChars() const { return FSpecialChars; }
    QAction* acWordWrap() const { return FWordWrap; }

    bool AutoSizeParentHeight() override { return false; }
    bool AutoSizeParentWidth() override { return false; }

    // The filter of the open and save dialogs.
    static QString FileFilter();

private:
    void UpdateActions();
    void InsertMacro(const QString& AName);

    TTbHtmlEdit* FEdit;
    QToolBar* FToolBar;
    QMenu* FPopup;
    QAction* FNew;
    QAction* FLoad;
    QAction* FSave;
    QAction* FUndo;
    QAction* FRedo;
    QAction* FSearch;
    QAction* FCopy;
    QAction* FCut;
    QAction* FPaste;
    QAction* FSpecialChars;
    QAction* FWordWrap;
    QStringList FMacros;
    int FSettingText = 0;
};

}  // namespace tb
