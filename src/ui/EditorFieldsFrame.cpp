#include "ui/EditorFieldsFrame.h"

#include "foundation/ScopeGuard.h"
#include "model/ModelInterfaces.h"

#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLineEdit>

namespace tb {

TEditorFieldsFrame::TEditorFieldsFrame(IModel& AModel, QWidget* AParent)
    : QWidget(AParent), FModel(AModel), FLayout(new QFormLayout(this))
{
}

QLineEdit* TEditorFieldsFrame::AddField(
    const QString& AFieldName, const QString& ACaption, bool ARequired)
{
    auto* edit = new QLineEdit(this);
    edit->setObjectName(QStringLiteral("ed") + AFieldName);
    FLayout->addRow(ACaption, edit);
    FFields.append({AFieldName, ACaption, ARequired, edit, false, {}});
    connect(edit, &QLineEdit::textEdited, this, [this, AFieldName](const QString& AText) {
        if (!FLoading)
            FModel.SetFieldValue(AFieldName, AText);
    });
    return edit;
}

QLineEdit* TEditorFieldsFrame::Field(const QString& AFieldName) const
{
    for (const TField& field : FFields)
        if (field.Name == AFieldName)
            return field.Edit;
    return nullptr;
}

void TEditorFieldsFrame::SetFieldCheck(
    const QString& AFieldName, std::function<bool(const QString&)> ACheck)
{
    for (TField& field : FFields)
        if (field.Name == AFieldName)
            field.Check = std::move(ACheck);
}

bool TEditorFieldsFrame::IsHighlighted(const QString& AFieldName) const
{
    for (const TField& field : FFields)
        if (field.Name == AFieldName)
            return field.Wrong;
    return false;
}

void TEditorFieldsFrame::Highlight(TField& AField, bool AWrong)
{
    AField.Wrong = AWrong;
    AField.Edit->setStyleSheet(
        AWrong ? QStringLiteral("QLineEdit { border: 1px solid red; }") : QString());
}

bool TEditorFieldsFrame::FieldsAreFilledCorrectly()
{
    bool result = true;
    for (TField& field : FFields) {
        // The model holds what the user typed, also on a tab not loaded since.
        const QString value = FModel.GetFieldValue(field.Name).toString();
        const bool wrong =
            (field.Required && value.trimmed().isEmpty()) || (field.Check && !field.Check(value));
        Highlight(field, wrong);
        result = result && !wrong;
    }
    return result;
}

void TEditorFieldsFrame::ClearFieldErrorsHighLight()
{
    for (TField& field : FFields)
        Highlight(field, false);
}

void TEditorFieldsFrame::SetFocusInEditor(bool)
{
    for (const TField& field : FFields) {
        if (field.Edit->isEnabled() && !field.Edit->isReadOnly()) {
            field.Edit->setFocus();
            return;
        }
    }
}

void TEditorFieldsFrame::SetFocusForFieldWithError(QString& AMessage)
{
    for (const TField& field : FFields) {
        if (field.Wrong) {
            field.Edit->setFocus();
            AMessage =
                field.Check && !FModel.GetFieldValue(field.Name).toString().trimmed().isEmpty()
                ? QStringLiteral("\"%1\" is not valid.").arg(field.Caption)
                : QStringLiteral("\"%1\" must not be empty.").arg(field.Caption);
            return;
        }
    }
}

void TEditorFieldsFrame::Edit(const QList<int>&)
{
    FLoading = true;
    const TScopeExit done([this] { FLoading = false; });
    for (const TField& field : FFields)
        field.Edit->setText(FModel.GetFieldValue(field.Name).toString());
}

void TEditorFieldsFrame::SaveControlStates()
{
    FFocusedField.clear();
    for (const TField& field : FFields)
        if (field.Edit->hasFocus())
            FFocusedField = field.Name;
}

void TEditorFieldsFrame::RestoreControlStates()
{
    if (QLineEdit* edit = Field(FFocusedField))
        edit->setFocus();
}

}  // namespace tb
