#pragma once
// One line of the bulk change dialog: a field, one of its actions and the
// value editors the action asks for (a line edit, a memo, a number or
// integer box, a date box), with a remove button; an expression line adds
// buttons for the expression editor and the HTML editor. The frame
// (SharedMassChangerFrame.h) keeps each field on at most one line. GUI thread.

#include "importexport/SharedMassChangerModel.h"

#include <QtWidgets/QFrame>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QHBoxLayout;
class QPushButton;

namespace tb {

class TWindowDrawLock;

// Opens the HTML editor on a text; true (and the edited text) on OK. The
// program registers its HTML editor at start (the browser-based editor
// lives in a library of its own); without one the button does nothing.
using TMassChangerHtmlEditor = std::function<bool(QString& AText, QWidget* AOwner)>;
void SetMassChangerHtmlEditor(TMassChangerHtmlEditor AEditor);

// A value editor of a line: the widget and its value as the action reads it.
class TMassChangerValueWidget : public IMassChangerValueBox {
public:
    TMassChangerValueWidget(TValueBoxKind AKind, QWidget* AParent);
    TValueBoxKind Kind() const override { return FKind; }
    QVariant EditValue() const override;
    void SetEditValue(const QVariant& AValue) override;
    void PostEditValue() override;
    void SetTextHint(const QString& AText) override;
    QWidget* Widget() const { return FWidget; }

private:
    TValueBoxKind FKind;
    QWidget* FWidget;
};

class TSharedMassChangerLine : public QFrame {
    Q_OBJECT

public:
    TSharedMassChangerLine(
        QWidget* AParent, TWindowDrawLock* AWindowDrawLock, TSharedMassChangerModel* AModel);
    ~TSharedMassChangerLine() override;

    QComboBox* FieldComboBox() const { return FFieldComboBox; }
    QComboBox* ActionComboBox() const { return FActionComboBox; }
    QPushButton* RemoveLineBtn() const { return FRemoveLineBtn; }
    QPushButton* ExpressionEditorBtn() const { return FExpressionEditorBtn; }
    QPushButton* HtmlEditorBtn() const { return FHtmlEditorBtn; }

    TSharedMassChangerField* CurrSelectedField = nullptr;
    QString CurrSelectedFieldTitle;
    TSharedMassChangerFieldActionBase* CurrSelectedAction = nullptr;
    QString CurrSelectedActionTitle;
    int LastSelectedFieldIndex = -1;
    int LastSelectedActionIndex = -1;

    // The editors of the chosen action, in order.
    QList<IMassChangerValueBox*> ValueBoxList() const;
    TMassChangerValueWidget* ValueBox(int AIndex) const;
    TWindowDrawLock* WindowDrawLock() const { return FWindowDrawLock; }

    // A new action box with AField's actions; the old one and its editors go.
    void SelectedFieldChanged(TSharedMassChangerField* AField);
    // The chosen action's editors (the item at the action box's index).
    virtual void OnFieldActionChanged();
    // Called when the line's action changes.
    void SetCallBackOnChange(std::function<void()> AHandler)
    {
        FCallBackChange = std::move(AHandler);
    }
    // Called when the user picks a field (the frame keeps the lists apart).
    void SetOnFieldSelected(std::function<void(TSharedMassChangerLine*)> AHandler)
    {
        FOnFieldSelected = std::move(AHandler);
    }

    // The expression editor on the first editor's text; true on OK.
    bool EditExpression();
    // The HTML editor on the same text; true on OK.
    bool EditHtml();

private:
    void ClearValueBoxes();

    QHBoxLayout* FLayout;
    QComboBox* FFieldComboBox;
    QComboBox* FActionComboBox = nullptr;
    QPushButton* FRemoveLineBtn;
    QPushButton* FExpressionEditorBtn = nullptr;
    QPushButton* FHtmlEditorBtn = nullptr;
    std::vector<std::unique_ptr<TMassChangerValueWidget>> FValueBoxList;
    TWindowDrawLock* FWindowDrawLock;
    TSharedMassChangerModel* FMassChangerModel;
    std::function<void()> FCallBackChange;
    std::function<void(TSharedMassChangerLine*)> FOnFieldSelected;
};

}  // namespace tb
