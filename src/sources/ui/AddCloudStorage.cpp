/*
 * Asks for a display name, signs a new cloud account in and hands it to the storage manager under
 * that name. OK passes through CanClose, which keeps the dialog open until ValidateDisplayName
 * accepts the name; the sign-in starts after the dialog has closed, so a cancelled sign-in adds no
 * account. AddCloudStorage and UpdateCloudAuth share one sign-in helper: the first builds a new
 * account from its tokens, the second puts them into an existing one. Exceptions from either are
 * logged and become false.
 */
#include "sources/ui/AddCloudStorage.h"

#include "app/MessageDialogs.h"
#include "foundation/LogFacade.h"
#include "platform/widgets/GradientPanel.h"
#include "sources/cloud/OAuth2.h"

#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace tb {

namespace {

// The box holds at most one character less than the list refuses.
constexpr int kAddCloudStorageMaxName = 255;

// A new sign-in object of the kind, signed in; null when the sign-in was
// cancelled or failed (a failure's reason has been shown).
std::shared_ptr<TOAuth2> addCloudStorageSignIn(TCloudServiceKind AKind)
{
    const std::shared_ptr<TOAuth2> oauth = CreateOAuth2(AKind);
    if (!oauth)
        return nullptr;
    if (oauth->Authorize())
        return oauth;
    // An empty error text stands for a cancelled sign-in, which ends without a message.
    if (!oauth->LastError().isEmpty())
        ShowMessageError(oauth->LastError());
    return nullptr;
}

}  // namespace

TfmAddCloudStorage::TfmAddCloudStorage(QWidget* AOwner)
    : TfmDialogBase(AOwner, QStringLiteral("Add Cloud Storage Account"))
{
    setObjectName(QStringLiteral("fmAddCloudStorage"));
    SetFormDescription(QStringLiteral("Add cloud storage account"));
    ShowBottomHint = false;
    auto* layout = new QVBoxLayout(ContentPanel());
    layout->setContentsMargins(12, 12, 12, 12);
    auto* caption = new QLabel(QStringLiteral("Display name"), ContentPanel());
    layout->addWidget(caption);
    FName = new QLineEdit(ContentPanel());
    FName->setObjectName(QStringLiteral("edDisplayName"));
    FName->setMaxLength(kAddCloudStorageMaxName - 1);
    caption->setBuddy(FName);
    layout->addWidget(FName);
    FNotConfigured = NewNotConfiguredLabel(ContentPanel());
    layout->addWidget(FNotConfigured);
    layout->addStretch();
    // The settings are read once, here: a dialog already open does not notice a client id entered
    // later.
    const bool configured = TGoogleEndpoints::FromSettings().IsConfigured();
    FNotConfigured->setVisible(!configured);
    bbOk()->setEnabled(configured);
    // Enter in the box confirms.
    connect(FName, &QLineEdit::returnPressed, this, [this] {
        // The box reports Enter whatever the state of the OK button, so without this test Enter
        // would confirm a dialog that cannot sign in.
        if (bbOk()->isEnabled())
            SetModalResult(mrOk);
    });
    resize(420, 220);
}

void TfmAddCloudStorage::showEvent(QShowEvent* AEvent)
{
    TfmDialogBase::showEvent(AEvent);
    FName->setFocus();
}

// The name is checked for OK alone; Cancel must work with an empty or refused name in the box.
bool TfmAddCloudStorage::CanClose(int AResult)
{
    if (AResult == mrOk && !ValidateDisplayName())
        return false;
    return TfmDialogBase::CanClose(AResult);
}

bool TfmAddCloudStorage::ValidateDisplayName()
{
    // Trimmed in the same way as in AuthAndAddStorage, so the checked name is the stored one: "
    // Work " is looked up and added as "Work".
    const QString name = FName->text().trimmed();
    if (name.isEmpty() || GetCloudStorageManager().Contains(name)) {
        ShowHintWarning(FName, QStringLiteral("Required data"), QStringLiteral("Required data"));
        return false;
    }
    if (name.size() >= kAddCloudStorageMaxName) {
        ShowHintWarning(FName, QStringLiteral("Name too long"),
            QStringLiteral("Max length %1").arg(kAddCloudStorageMaxName));
        return false;
    }
    // The name becomes an ini section: these would split or end it.
    for (const QChar c : name) {
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n') || c == QLatin1Char('[')
            || c == QLatin1Char(']')) {
            ShowHintWarning(FName, QStringLiteral("Invalid name"), InvalidNameText());
            return false;
        }
    }
    return true;
}

// Runs after the dialog has closed but while the object still exists, since the name is read from
// its box. ADisplayName is set before the account is added, so a caller may use it after true, not
// after false.
bool TfmAddCloudStorage::AuthAndAddStorage(QString& ADisplayName)
{
    try {
        const std::shared_ptr<TOAuth2> oauth = addCloudStorageSignIn(FServiceKind);
        if (!oauth)
            return false;
        ADisplayName = FName->text().trimmed();
        GetCloudStorageManager().AddCloudStorage(std::make_shared<TCloudStorageService>(
            FServiceKind, oauth->Token().ToString(), oauth->GetEMail(), ADisplayName));
        return true;
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TfmAddCloudStorage.AuthAndAddStorage"));
    }
    return false;
}

bool TfmAddCloudStorage::AddCloudStorage(QString& ADisplayName)
{
    const std::unique_ptr<TfmAddCloudStorage> dialog(new TfmAddCloudStorage());
    if (!dialog->ExecuteMod())
        return false;
    return dialog->AuthAndAddStorage(ADisplayName);
}

bool TfmAddCloudStorage::AddCloudStorage()
{
    QString name;
    return AddCloudStorage(name);
}

QLabel* NewNotConfiguredLabel(QWidget* AParent)
{
    auto* label = new QLabel(GoogleSignInNotConfiguredText(), AParent);
    label->setObjectName(QStringLiteral("lbNotConfigured"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: #a03000;"));
    return label;
}

// A null account gives false. The old credentials stay in place until a new sign-in has succeeded,
// so cancelling leaves the account as it was.
bool UpdateCloudAuth(const TCloudStorageServicePtr& AAccount)
{
    if (!AAccount)
        return false;
    try {
        const std::shared_ptr<TOAuth2> oauth = addCloudStorageSignIn(AAccount->ServiceKind());
        if (!oauth)
            return false;
        AAccount->SetCredintials(oauth->Token().ToString(), oauth->GetEMail());
        return true;
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("UpdateCloudAuth"));
    }
    return false;
}

}  // namespace tb
