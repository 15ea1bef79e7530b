/*
 * Builds one full parameter name from a kind and a typed name, and takes such a name apart to
 * start from it. SetEditValue fills both boxes from a full name, KindChanged lets the name follow
 * the kind until the user types one of their own, and EditValue joins the two again. FPrevCaption
 * and FStartName hold the texts that KindChanged may overwrite, so whatever moves the kind or the
 * start name has to keep them current.
 */
#include "sqltools/ui/CustomSqlInsertParamDialog.h"

#include "app/MessageDialogs.h"
#include "app/UiServices.h"
#include "platform/widgets/GradientPanel.h"

#include <QtWidgets/QComboBox>
#include <QtWidgets/QFormLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>

namespace tb {

namespace {

const QString kInsertParamKindCaption = QStringLiteral("Parameter Kind");
const QString kInsertParamNameCaption = QStringLiteral("Parameter Name");

}  // namespace

TfmCustomSqlInsertParamDialog::TfmCustomSqlInsertParamDialog(
    const TParamKindList& AKinds, QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Insert Parameter"))
{
    setObjectName(QStringLiteral("fmCustomSqlInsertParamDialog"));
    setWindowTitle(QStringLiteral("Insert Parameter"));
    SetFormDescription(QStringLiteral("Please specify parameter name and kind"));
    auto* form = new QFormLayout(ContentPanel());
    form->setContentsMargins(12, 12, 12, 12);
    FKind = new QComboBox(ContentPanel());
    FKind->setObjectName(QStringLiteral("cbParamKind"));
    for (const TParamKind& kind : AKinds) {
        if (kind.Code == QLatin1String("uknw"))
            continue;
        QString text = kind.Caption;
        if (!kind.Description.isEmpty())
            text += QStringLiteral(" (") + kind.Description + u')';
        // The code is the item's default user data, which findData and the plain currentData read;
        // the caption takes the next role.
        FKind->addItem(text, kind.Code);
        // The caption alone is what the name box compares with.
        FKind->setItemData(FKind->count() - 1, kind.Caption, Qt::UserRole + 1);
    }
    // The signal is connected only further down, so choosing the first kind here cannot reach
    // KindChanged, which needs the name box that does not exist yet.
    FKind->setCurrentIndex(FKind->count() > 0 ? 0 : -1);
    FPrevCaption = FKind->currentData(Qt::UserRole + 1).toString();
    form->addRow(kInsertParamKindCaption, FKind);
    FName = new QLineEdit(ContentPanel());
    FName->setObjectName(QStringLiteral("edParamName"));
    form->addRow(kInsertParamNameCaption, FName);
    connect(FKind, &QComboBox::currentIndexChanged, this, [this] { KindChanged(); });
    // Enter in the name confirms (the dialog's default button).
    connect(FName, &QLineEdit::returnPressed, this, [this] { done(mrOk); });
    resize(460, 170);
}

void TfmCustomSqlInsertParamDialog::SetEditValue(const QString& AValue)
{
    const QString code = ExtractParamKindCode(AValue);
    if (code == QLatin1String("uknw"))
        return;
    const int index = FKind->findData(code);
    if (index >= 0) {
        // The start name is set first, so that the kind's caption does not replace it.
        FStartName = ExtractParamShortName(AValue);
        FName->setText(FStartName);
        // Unblocked, the new index would run KindChanged, which finds the name equal to FStartName
        // and puts the caption in its place. With the signal held back, FPrevCaption has to be
        // moved by hand.
        const QSignalBlocker block(FKind);
        FKind->setCurrentIndex(index);
        FPrevCaption = FKind->currentData(Qt::UserRole + 1).toString();
    } else {
        // A kind that is not in the box still gives its short name; the chosen kind stays as it
        // was.
        FStartName = ExtractParamShortName(AValue);
        FName->setText(FStartName);
    }
}

QString TfmCustomSqlInsertParamDialog::EditValue() const
{
    return MakeParamFullName(FKind->currentData().toString(), FName->text());
}

// With kinds captioned "Date" and "Number", a name "date" becomes "Number" when the kind changes,
// while a typed "From" stays. FPrevCaption moves on in both cases, so the next change compares
// with the kind just left.
void TfmCustomSqlInsertParamDialog::KindChanged()
{
    const QString caption = FKind->currentData(Qt::UserRole + 1).toString();
    const QString name = FName->text().trimmed();
    if (name.isEmpty() || name.compare(FPrevCaption, Qt::CaseInsensitive) == 0
        || name.compare(FStartName, Qt::CaseInsensitive) == 0)
        FName->setText(caption);
    FPrevCaption = caption;
}

bool TfmCustomSqlInsertParamDialog::CanClose(int AResult)
{
    if (!TfmDialogBase::CanClose(AResult))
        return false;
    // Only OK needs the fields filled; a cancel passes with an empty name.
    if (AResult != mrOk)
        return true;
    const auto refuse = [](QWidget* AControl, const QString& AField) {
        ShowHintWarning(AControl, QStringLiteral("Please enter required value"),
            QStringLiteral("Please enter value for field \"%1\".").arg(AField));
        return false;
    };
    if (FName->text().trimmed().isEmpty())
        return refuse(FName, kInsertParamNameCaption);
    if (FKind->currentIndex() < 0)
        return refuse(FKind, kInsertParamKindCaption);
    return true;
}

void TfmCustomSqlInsertParamDialog::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    FKind->setFocus();
}

bool ExecuteCustomSqlInsertParamDialog(
    QWidget* AParent, QString& AName, const TParamKindList& AKinds)
{
    TfmCustomSqlInsertParamDialog dialog(AKinds, AParent);
    dialog.SetEditValue(AName);
    if (UiServicesOf(AParent).Questions().RunDialog(dialog) != mrOk)
        return false;
    // Reached only after OK, so a cancelled dialog leaves the caller's AName untouched.
    AName = dialog.EditValue();
    return true;
}

}  // namespace tb
