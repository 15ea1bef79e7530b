#pragma once
// A tab frame of plain text fields bound to columns of an edit model: each
// field shows its column's value when the tab is loaded and writes every
// change the user types into the model. A required field left empty fails
// the editor's check and is highlighted. A choice field is a drop-down list
// of keys shown by their texts (yes/no, a status, an id by its name); a
// stored value that is none of the choices shows as it is and stays. The
// simplest way for a window class to put fields on a tab. GUI thread.

#include "model/FieldChoice.h"
#include "ui/SharedEditorBase.h"

#include <QtWidgets/QWidget>

#include <functional>

class QComboBox;
class QFormLayout;
class QLineEdit;

namespace tb {

class IModel;

class TEditorFieldsFrame : public QWidget, public IFrameEditor {
    Q_OBJECT

public:
    // AModel: the edit model whose current row the fields show (not owned).
    TEditorFieldsFrame(IModel& AModel, QWidget* AParent = nullptr);

    using TChoice = TFieldChoice;
    using TChoices = std::function<QList<TChoice>()>;
    // The choices named "Yes"/"No" and "Enabled"/"Disabled" for 1 and 0.
    static TChoices YesNo();
    static TChoices EnabledDisabled();

    QLineEdit* AddField(const QString& AFieldName, const QString& ACaption, bool ARequired = false);
    // AChoices is asked at every load, so that the list can follow the
    // record (the addresses of a customer).
    QComboBox* AddChoiceField(const QString& AFieldName, const QString& ACaption, TChoices AChoices,
        bool ARequired = false);
    // Null for a field of the other kind.
    QLineEdit* Field(const QString& AFieldName) const;
    QComboBox* ChoiceField(const QString& AFieldName) const;
    // A check of the field's value beside the required one: the field is
    // wrong (and the editor's check fails) while ACheck answers false.
    void SetFieldCheck(const QString& AFieldName, std::function<bool(const QString&)> ACheck);
    bool IsHighlighted(const QString& AFieldName) const;

    bool FieldsAreFilledCorrectly() override;
    void ClearFieldErrorsHighLight() override;
    void SetFocusInEditor(bool AGotoStart) override;
    void SetFocusForFieldWithError(QString& AMessage) override;
    void Edit(const QList<int>& AIdList) override;
    void SaveControlStates() override;
    void RestoreControlStates() override;

private:
    struct TField {
        QString Name;
        QString Caption;
        bool Required = false;
        QLineEdit* Edit = nullptr;
        bool Wrong = false;
        std::function<bool(const QString&)> Check;
        QComboBox* Combo = nullptr;
        TChoices Choices;
        QWidget* Widget() const;
    };
    void LoadChoices(const TField& AField);
    void Highlight(TField& AField, bool AWrong);

    IModel& FModel;
    QFormLayout* FLayout;
    QList<TField> FFields;
    bool FLoading = false;
    QString FFocusedField;
};

}  // namespace tb
