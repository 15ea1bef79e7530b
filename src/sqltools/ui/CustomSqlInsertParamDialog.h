#pragma once
// The dialog "Insert Parameter" of the SQL editor: a parameter placeholder
// built from a kind ("Parameter Kind", every kind but "Unknown", the
// description in brackets) and a name ("Parameter Name"). Choosing another
// kind puts its caption into the name while the name is empty, still the
// previous kind's caption or the name the dialog started with; a name the
// user typed stays. EditValue is "<code>.<name>".
// Thread: main thread.

#include "app/DialogBase.h"
#include "sqltools/CustomSqlTypes.h"

class QComboBox;
class QLineEdit;

namespace tb {

class TfmCustomSqlInsertParamDialog : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmCustomSqlInsertParamDialog(const TParamKindList& AKinds, QWidget* AOwner = nullptr);

    // A full parameter name to start from: its kind chosen and its short
    // name typed, unless its kind is "uknw".
    void SetEditValue(const QString& AValue);
    QString EditValue() const;

    QComboBox* cbParamKind() const { return FKind; }
    QLineEdit* edParamName() const { return FName; }

protected:
    bool CanClose(int AResult) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    void KindChanged();

    QComboBox* FKind = nullptr;
    QLineEdit* FName = nullptr;
    QString FPrevCaption;
    QString FStartName;
};

// Runs the dialog through the context's questions over AParent with AName
// as its start; true when confirmed, and AName is then its EditValue.
bool ExecuteCustomSqlInsertParamDialog(
    QWidget* AParent, QString& AName, const TParamKindList& AKinds);

}  // namespace tb
