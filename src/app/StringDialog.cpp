/*
 * Asks the user for one line of text and refuses to close with OK until the text is acceptable.
 * PrepareStringDialog fills a dialog in from its arguments, ExecuteStringDialog runs it and hands
 * the text back, and CanClose stands between the two. The check for a blank value comes first,
 * then the caller's own callback if there is one. Password mode can be switched on but not off
 * again; after that the check box alone decides whether the characters show.
 */
#include "app/StringDialog.h"

#include "app/MessageDialogs.h"
#include "foundation/ConstantStorage.h"
#include "platform/widgets/GradientPanel.h"

#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

TfmStringDialog::TfmStringDialog(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Enter value"))
{
    setObjectName(QStringLiteral("fmStringDialog"));
    FTexts = new TConstantStorage(this);
    FTexts->setObjectName(QStringLiteral("csEditStringDialog"));
    // The texts must be in the store before SetPasswordMode or CanClose asks for them by name. The
    // part before "=" is the key used there, and "%s" marks the place of the field caption.
    FTexts->SetConstantList(
        {QStringLiteral("cvPleaseEnterRequiredValue=Please enter required value"),
            QStringLiteral("cvPleaseEnterValueForField=Please enter value for field \"%s\"."),
            QStringLiteral("cvShowCharacters=Show characters")});
    resize(460, 170);
    SetFormDescription(QStringLiteral("Please enter value"));
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(12, 8, 12, 8);
    FCaption = new QLabel(ContentPanel());
    FCaption->setObjectName(QStringLiteral("lciEditValue"));
    FEdit = new QLineEdit(ContentPanel());
    FEdit->setObjectName(QStringLiteral("FieldNameTE"));
    FCaption->setBuddy(FEdit);
    layout->addWidget(FCaption);
    layout->addWidget(FEdit);
    layout->addStretch();
    // Enter in the field gives mrOk, the one result for which CanClose checks the value.
    connect(FEdit, &QLineEdit::returnPressed, this, [this] { SetModalResult(mrOk); });
}

void TfmStringDialog::SetEditValue(const QString& AValue)
{
    FEdit->setText(AValue);
}

QString TfmStringDialog::EditValue() const
{
    return FEdit->text();
}

void TfmStringDialog::SetFieldCaption(const QString& ACaption)
{
    FCaption->setText(ACaption);
}

void TfmStringDialog::SetMaxLength(int AMaxLength)
{
    // Zero or a negative number restores 32767, the default limit of QLineEdit, so a limit set
    // earlier can be lifted.
    FEdit->setMaxLength(AMaxLength > 0 ? AMaxLength : 32767);
}

void TfmStringDialog::SetIcon(const QIcon& AIcon)
{
    // A null icon clears the picture, so no earlier one stays behind.
    Image1()->setPixmap(AIcon.isNull() ? QPixmap() : AIcon.pixmap(32, 32));
}

void TfmStringDialog::SetPasswordMode()
{
    // The check box doubles as the sign that the mode is on, so a second call adds no second box
    // and does not grow the window again.
    if (FShowCharacters)
        return;
    FEdit->setEchoMode(QLineEdit::Password);
    FShowCharacters = new QCheckBox(FTexts->CV(QStringLiteral("cvShowCharacters")), ContentPanel());
    FShowCharacters->setObjectName(QStringLiteral("cbShowCharacters"));
    FShowCharacters->setChecked(false);
    // The layout holds the caption at 0, the field at 1 and then the stretch, so index 2 puts the
    // box right under the field. The cast relies on the constructor having installed a
    // QVBoxLayout.
    static_cast<QVBoxLayout*>(ContentPanel()->layout())->insertWidget(2, FShowCharacters);
    connect(FShowCharacters, &QCheckBox::toggled, this, [this](bool AShow) {
        FEdit->setEchoMode(AShow ? QLineEdit::Normal : QLineEdit::Password);
    });
    resize(width(), height() + 35);
}

bool TfmStringDialog::CanClose(int AResult)
{
    if (!TfmDialogBase::CanClose(AResult))
        return false;
    if (AResult != mrOk)
        return true;
    const QString value = FEdit->text();
    // Trimming serves this test only: "   " is refused, but " a " passes and reaches the callback
    // and the caller with its spaces.
    if (value.trimmed().isEmpty()) {
        QString text = FTexts->CV(QStringLiteral("cvPleaseEnterValueForField"));
        text.replace(QLatin1String("%s"), FCaption->text());
        ShowHintWarning(FEdit, FTexts->CV(QStringLiteral("cvPleaseEnterRequiredValue")), text);
        return false;
    }
    if (OnValueValidation) {
        bool valid = true;
        QString caption;
        QString text;
        OnValueValidation(value, valid, caption, text);
        if (!valid) {
            // The callback's last argument goes where the required-value warning above puts its
            // heading, and the one before it goes where that warning puts its message.
            ShowHintWarning(FEdit, text, caption);
            return false;
        }
    }
    return true;
}

void TfmStringDialog::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    FEdit->setFocus();
    FEdit->setCursorPosition(0);
    // With the preset value selected, the first key typed replaces it.
    FEdit->selectAll();
}

void PrepareStringDialog(TfmStringDialog& ADialog, const QString& AValue,
    const QString& AFieldCaption, const QIcon& AIcon, bool APasswordMode, int AMaxLength,
    const QString& APrompt, const QString& AFormCaption, const TValueValidation& AValidation)
{
    ADialog.SetFieldCaption(AFieldCaption);
    ADialog.setWindowTitle(AFormCaption.trimmed().isEmpty() ? AFieldCaption : AFormCaption);
    // A blank prompt keeps the description set by the constructor.
    if (!APrompt.trimmed().isEmpty())
        ADialog.SetFormDescription(APrompt);
    ADialog.HelpDefBtn()->hide();
    if (APasswordMode)
        ADialog.SetPasswordMode();
    // The function object is copied, but whatever it captures by reference must outlive the
    // dialog.
    ADialog.OnValueValidation = AValidation;
    ADialog.SetIcon(AIcon);
    // The limit is set before the value, so a preset value is cut to it as well: with limit 3,
    // "abcd" shows as "abc".
    ADialog.SetMaxLength(AMaxLength);
    ADialog.SetEditValue(AValue);
}

bool ExecuteStringDialog(QString& AValue, const QString& AFieldCaption, const QIcon& AIcon,
    bool APasswordMode, int AMaxLength, const QString& APrompt, const QString& AFormCaption,
    const TValueValidation& AValidation)
{
    TfmStringDialog dialog;
    PrepareStringDialog(dialog, AValue, AFieldCaption, AIcon, APasswordMode, AMaxLength, APrompt,
        AFormCaption, AValidation);
    if (!dialog.ExecuteMod())
        return false;
    AValue = dialog.EditValue();
    return true;
}

}  // namespace tb
