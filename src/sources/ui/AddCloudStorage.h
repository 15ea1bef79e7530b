#pragma once
// The dialog that names a new cloud account and signs it in with Google
// (through the browser and the waiting dialog), and the sign-in of an
// existing account again. A name must be new, not
// blank, shorter than 255 characters and hold no line break, "[" or "]"
// (it becomes the account's section in "storage.dat"); a refused name
// leaves the dialog open with a hint at the box. Without the deployment's
// client id and secret the dialog says so and cannot be confirmed.
// Main thread.

#include "app/DialogBase.h"
#include "sources/cloud/CloudStorageManager.h"

class QLabel;
class QLineEdit;

namespace tb {

class TfmAddCloudStorage : public TfmDialogBase {
    Q_OBJECT
public:
    explicit TfmAddCloudStorage(QWidget* AOwner = nullptr);

    // Shows the dialog and, after OK, signs the account in and adds it;
    // true (and its name) when an account was added.
    static bool AddCloudStorage(QString& ADisplayName);
    static bool AddCloudStorage();

    // Shows the hint and gives false for a name the list cannot take.
    bool ValidateDisplayName();
    QLineEdit* edDisplayName() const { return FName; }
    QLabel* lbNotConfigured() const { return FNotConfigured; }

    static QString InvalidNameText()
    {
        return QStringLiteral("A name cannot hold a line break, \"[\" or \"]\"");
    }

protected:
    bool CanClose(int AResult) override;
    void showEvent(QShowEvent* AEvent) override;

private:
    bool AuthAndAddStorage(QString& ADisplayName);

    TCloudServiceKind FServiceKind = TCloudServiceKind::cskGDrive;
    QLineEdit* FName;
    QLabel* FNotConfigured;
};

// The red "not configured" text (lbNotConfigured) the cloud windows show
// without the deployment's client id and secret.
QLabel* NewNotConfiguredLabel(QWidget* AParent);

// Signs the account in again and takes its new tokens; true on success (a
// failure's reason has been shown).
bool UpdateCloudAuth(const TCloudStorageServicePtr& AAccount);

}  // namespace tb
