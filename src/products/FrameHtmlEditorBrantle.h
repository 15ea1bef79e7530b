#pragma once
// TFrameHtmlEditorBrantle: the description editor of an edit model's HTML
// field (product, category and information-page descriptions, one per
// language tab). Until the visual HTML editor exists it is the raw HTML
// editor: the HTML as text, written to the model as it is typed. The text is
// never rendered here, so scripts in a stored description never run.
// Thread: main thread.

#include "ui/SharedEditorBase.h"

#include <functional>

class QPlainTextEdit;

namespace tb {

class TSharedModelEditDataBase;

class TFrameHtmlEditorBrantle : public TConnectionInfoFrame, public IFrameEditor {
    Q_OBJECT

public:
    TFrameHtmlEditorBrantle(
        QWidget* AParent, const QString& ADataField, TSharedModelEditDataBase& AModel);

    // The model starts editing its ids (unless they are loaded) and the
    // editor shows the field.
    void BeginEdit();
    TFrameHtmlEditorBrantle* GetFrame() { return this; }
    QPlainTextEdit* Editor() const { return FEditor; }
    const QString& DataField() const { return FDataField; }
    // The user changed the text.
    std::function<void(TFrameHtmlEditorBrantle&)> OnDataChangedByUser;

    bool AutoSizeParentWidth() override { return false; }
    bool AutoSizeParentHeight() override { return false; }
    bool FieldsAreFilledCorrectly() override { return true; }
    void ClearFieldErrorsHighLight() override { }
    void SetFocusInEditor(bool AGotoStart) override;
    void SetFocusForFieldWithError(QString& AMessage) override { AMessage.clear(); }
    void Edit(const QList<int>&) override { BeginEdit(); }
    void SaveControlStates() override { }
    void RestoreControlStates() override { }

private:
    void TextChanged();

    TSharedModelEditDataBase* FModel;
    QString FDataField;
    QPlainTextEdit* FEditor;
    int FLoading = 0;
};

}  // namespace tb
