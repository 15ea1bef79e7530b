#pragma once
// A small dialog that asks for one line of text (a profile name, a query
// name, a key passphrase): optionally hidden input with a "Show
// characters" box, an icon, a length limit, and validation before it
// closes, with a warning balloon at the field when the value is refused.
// GUI thread.

#include "app/DialogBase.h"

#include <QtGui/QIcon>

#include <functional>

class QCheckBox;
namespace tb {

class TConstantStorage;

}  // namespace tb
class QLabel;
class QLineEdit;

namespace tb {

// AValid is true on entry; a callback that refuses sets it false and may
// set the balloon's title (AErrorText) and text (AErrorCaption).
using TValueValidation = std::function<void(
    const QString& AValue, bool& AValid, QString& AErrorCaption, QString& AErrorText)>;

class TfmStringDialog : public TfmDialogBase {
    Q_OBJECT

public:
    explicit TfmStringDialog(QWidget* AOwner = nullptr);

    void SetEditValue(const QString& AValue);
    QString EditValue() const;
    void SetPasswordMode();
    void SetFieldCaption(const QString& ACaption);
    void SetMaxLength(int AMaxLength);  // 0: no limit
    void SetIcon(const QIcon& AIcon);
    TValueValidation OnValueValidation;

    QLineEdit* FieldNameTE() const { return FEdit; }
    // The dialog's own texts ("cvPleaseEnterRequiredValue" ...), translated
    // with the dialog.
    TConstantStorage* csEditStringDialog() const { return FTexts; }
    QLabel* lciEditValue() const { return FCaption; }
    QCheckBox* ShowCharacters() const { return FShowCharacters; }

protected:
    bool CanClose(int AResult) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    TConstantStorage* FTexts;
    QLineEdit* FEdit;
    QLabel* FCaption;
    QCheckBox* FShowCharacters = nullptr;
};

// Runs the dialog; true when confirmed, and only then AValue becomes the
// text typed (untrimmed).
bool ExecuteStringDialog(QString& AValue, const QString& AFieldCaption, const QIcon& AIcon = {},
    bool APasswordMode = false, int AMaxLength = 0, const QString& APrompt = {},
    const QString& AFormCaption = {}, const TValueValidation& AValidation = {});
// Prepares a dialog the way ExecuteStringDialog does (for callers that run
// it themselves).
void PrepareStringDialog(TfmStringDialog& ADialog, const QString& AValue,
    const QString& AFieldCaption, const QIcon& AIcon, bool APasswordMode, int AMaxLength,
    const QString& APrompt, const QString& AFormCaption, const TValueValidation& AValidation);

}  // namespace tb
