#pragma once
// TFrameHtmlEditorBrantle: the description editor of an edit model's HTML
// field (product, category and information-page descriptions, one per
// language tab): the HTML editor frame bound to the field of the model's
// rows, which hold the description's HTML source as typed (the model reads
// and writes the shop's escaped form), so the frame passes it on unchanged
// both ways. The page of the visual editor loads only the editor's own
// files, so a stored description's scripts and links reach nothing.
// Thread: main thread.

#include "ui/SharedEditorBase.h"
#include "ui/html/FrameHtmlEditorSimple.h"
#include "ui/html/TinyMceHtmlEditor.h"  // FrameHtmlEditorSimple.h returns it from a QPointer

#include <functional>

namespace tb {

class TSharedModelEditDataBase;

class TFrameHtmlEditorBrantle : public TFrameHtmlEditorSimple, public IFrameEditor {
    Q_OBJECT

public:
    using TFrameHtmlEditorSimple::TFrameHtmlEditorSimple;

    // The frame in AParent, bound to ADataField of AModel's rows (the model
    // outlives the frame).
    static TFrameHtmlEditorBrantle* CreateFrame(
        QWidget* AParent, const QString& ADataField, TSharedModelEditDataBase& AModel);

    // The model starts editing its ids (unless they are loaded).
    void BeginEdit();
    TFrameHtmlEditorBrantle* GetFrame() { return this; }
    TSharedModelEditDataBase* Model() const { return FModel; }
    // The user changed the text.
    std::function<void(TFrameHtmlEditorBrantle&)> OnUserChange;

    // The text the user typed is in the field before a post: false (with
    // the message kept for SetFocusForFieldWithError) when the visual
    // editor did not hand it over in time.
    bool FieldsAreFilledCorrectly() override;
    void ClearFieldErrorsHighLight() override { FError.clear(); }
    void SetFocusInEditor(bool) override { SetFocusToEditor(); }
    void SetFocusForFieldWithError(QString& AMessage) override;
    void Edit(const QList<int>&) override { BeginEdit(); }
    void SaveControlStates() override { }
    void RestoreControlStates() override { }

private:
    TSharedModelEditDataBase* FModel = nullptr;
    QString FError;
};

}  // namespace tb
