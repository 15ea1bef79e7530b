/*
 * Each field ties one line edit or drop-down to a column of the edit model, and FFields keeps them
 * in the order they were added. Edit copies the model's values into the controls, and the user's
 * changes go straight back to the model through the signal handlers. The error check reads the
 * model, not the controls, and leaves its verdict in each field's Wrong flag. The focus and
 * message step relies on that flag, so FieldsAreFilledCorrectly has to run before
 * SetFocusForFieldWithError.
 */
#include "ui/EditorFieldsFrame.h"

#include "foundation/ScopeGuard.h"
#include "model/ModelInterfaces.h"

#include <QtWidgets/QComboBox>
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
    TField field;
    field.Name = AFieldName;
    field.Caption = ACaption;
    field.Required = ARequired;
    field.Edit = edit;
    FFields.append(field);
    // textEdited fires only for typing, not for setText, so loading a record does not write back
    // to the model; FLoading guards the same rule a second time.
    connect(edit, &QLineEdit::textEdited, this, [this, AFieldName](const QString& AText) {
        if (!FLoading)
            FModel.SetFieldValue(AFieldName, AText);
    });
    return edit;
}

QWidget* TEditorFieldsFrame::TField::Widget() const
{
    // A field has either Edit or Combo set, depending on which Add method made it.
    return Edit ? static_cast<QWidget*>(Edit) : static_cast<QWidget*>(Combo);
}

TEditorFieldsFrame::TChoices TEditorFieldsFrame::YesNo()
{
    return [] { return QList<TChoice>{{1, QStringLiteral("Yes")}, {0, QStringLiteral("No")}}; };
}

TEditorFieldsFrame::TChoices TEditorFieldsFrame::EnabledDisabled()
{
    return [] {
        return QList<TChoice>{{1, QStringLiteral("Enabled")}, {0, QStringLiteral("Disabled")}};
    };
}

QComboBox* TEditorFieldsFrame::AddChoiceField(
    const QString& AFieldName, const QString& ACaption, TChoices AChoices, bool ARequired)
{
    auto* combo = new QComboBox(this);
    combo->setObjectName(QStringLiteral("cb") + AFieldName);
    FLayout->addRow(ACaption, combo);
    TField field;
    field.Name = AFieldName;
    field.Caption = ACaption;
    field.Required = ARequired;
    field.Combo = combo;
    field.Choices = std::move(AChoices);
    FFields.append(field);
    // Only a choice of the user's is an edit.
    connect(combo, &QComboBox::activated, this, [this, AFieldName, combo](int AIndex) {
        // itemData is the choice's key, so the model gets the key and not the text shown.
        if (!FLoading && AIndex >= 0)
            FModel.SetFieldValue(AFieldName, combo->itemData(AIndex));
    });
    return combo;
}

QComboBox* TEditorFieldsFrame::ChoiceField(const QString& AFieldName) const
{
    for (const TField& field : FFields)
        if (field.Name == AFieldName)
            return field.Combo;
    return nullptr;
}

// Rebuilds the list from scratch, then looks for the stored value in it. With the Yes/No choices a
// stored 0 selects index 1, while a stored 2 is added as a third item and selected at index 2.
void TEditorFieldsFrame::LoadChoices(const TField& AField)
{
    QComboBox* combo = AField.Combo;
    combo->clear();
    const QVariant value = FModel.GetFieldValue(AField.Name);
    int current = -1;
    for (const TChoice& choice : AField.Choices ? AField.Choices() : QList<TChoice>{}) {
        combo->addItem(choice.Text, choice.Key);
        // Keys are compared as text, so a number 1 in the list matches a column that delivers "1".
        if (!value.isNull() && choice.Key.toString() == value.toString())
            current = combo->count() - 1;
    }
    // A value the list does not know stays visible as it is stored.
    if (current < 0 && !value.isNull() && !value.toString().isEmpty()) {
        combo->addItem(value.toString(), value);
        current = combo->count() - 1;
    }
    // Needed also for -1: Qt selects the first item added to an empty list, which would show a
    // choice for a record that has no value.
    combo->setCurrentIndex(current);
}

QLineEdit* TEditorFieldsFrame::Field(const QString& AFieldName) const
{
    for (const TField& field : FFields)
        if (field.Name == AFieldName)
            return field.Edit;
    return nullptr;
}

// The field must have been added before; an unknown name is ignored.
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
    AField.Widget()->setStyleSheet(AWrong ? QStringLiteral("border: 1px solid red;") : QString());
}

// Goes through all fields without stopping at the first wrong one, so that each is highlighted or
// cleared. The check also runs on an empty optional field, so it must accept empty text where that
// is allowed.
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

// Takes the first field that can be typed into or chosen from, skipping disabled controls and
// read-only line edits.
void TEditorFieldsFrame::SetFocusInEditor(bool)
{
    for (const TField& field : FFields) {
        if (field.Widget()->isEnabled() && !(field.Edit && field.Edit->isReadOnly())) {
            field.Widget()->setFocus();
            return;
        }
    }
}

void TEditorFieldsFrame::SetFocusForFieldWithError(QString& AMessage)
{
    for (const TField& field : FFields) {
        if (field.Wrong) {
            field.Widget()->setFocus();
            // A field with a check can also be wrong because it is empty. Only text other than
            // blanks is called not valid; a required field holding two spaces gets the "must not
            // be empty" message.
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
    // The flag is reset on leaving the scope, also when reading the model or asking for the
    // choices throws; otherwise later edits would no longer reach the model.
    const TScopeExit done([this] { FLoading = false; });
    for (const TField& field : FFields)
        if (field.Combo)
            LoadChoices(field);
        else
            field.Edit->setText(FModel.GetFieldValue(field.Name).toString());
}

void TEditorFieldsFrame::SaveControlStates()
{
    // Cleared first, so that a focus outside these fields is not replaced later by an older one.
    FFocusedField.clear();
    for (const TField& field : FFields)
        if (field.Widget()->hasFocus())
            FFocusedField = field.Name;
}

void TEditorFieldsFrame::RestoreControlStates()
{
    for (const TField& field : FFields)
        if (field.Name == FFocusedField)
            field.Widget()->setFocus();
}

}  // namespace tb
