/*
 * Lets the user choose, add, renew and delete a cloud account, and finds out on a worker thread
 * whether the chosen one still works. Clicks go through RunAction, which runs one of the virtual
 * Do methods and then starts a new check or only redraws. OnAccountChanged tells the host and
 * starts the thread, whose finished signal brings the answer to OnCheckLoginAccount in the main
 * thread. FCheckGeneration ties an answer to the check that asked for it, and FFilling keeps the
 * frame's own changes of the list from starting checks. The Google subclass supplies the accounts
 * and the check itself.
 */
#include "sources/ui/FrameSelectAccount.h"

#include "foundation/LogFacade.h"
#include "sources/cloud/CloudStorageManager.h"
#include "sources/cloud/OAuth2.h"
#include "sources/ui/AddCloudStorage.h"

#include <QtCore/QPointer>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QThread>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace tb {

namespace {

// Counts the checks of all frames in the process. It goes up before a thread starts and down when
// its finished signal is handled, so a check that has ended still counts until the event loop
// delivers that signal.
std::atomic<int> gRunningAccountChecks{0};

QToolButton* selectAccountSmallButton(
    QWidget* AParent, const QString& AName, const QString& AText, const QString& AHint)
{
    auto* button = new QToolButton(AParent);
    button->setObjectName(AName);
    button->setText(AText);
    button->setToolTip(AHint);
    button->setAutoRaise(true);
    return button;
}

}  // namespace

TFrameSelectAccount::TFrameSelectAccount(QWidget* AParent) : QWidget(AParent)
{
    setObjectName(QStringLiteral("FrameSelectAccount"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout();
    FAccount = new QPushButton(QStringLiteral("Add Account"), this);
    FAccount->setObjectName(QStringLiteral("aAccount"));
    FAccount->setCursor(Qt::PointingHandCursor);
    FAccount->setMinimumHeight(36);
    QFont big = FAccount->font();
    big.setPointSizeF(big.pointSizeF() + 3);
    FAccount->setFont(big);
    row->addWidget(FAccount, 1);
    FLookup = new QComboBox(this);
    FLookup->setObjectName(QStringLiteral("lcbAccount"));
    FLookup->setMinimumContentsLength(16);
    FLookup->setMinimumHeight(36);
    FLookup->setFont(big);
    row->addWidget(FLookup, 1);
    FAddButton =
        selectAccountSmallButton(this, QStringLiteral("aAddAccount"), QStringLiteral("Add Account"),
            QStringLiteral("To begin, please authorize to your Account"));
    FEditButton = selectAccountSmallButton(this, QStringLiteral("aEditAccount"),
        QStringLiteral("Update Account"), QStringLiteral("Edit account credentials"));
    FDeleteButton = selectAccountSmallButton(this, QStringLiteral("aDeleteAccount"),
        QStringLiteral("Delete Account"), QStringLiteral("Delete current account"));
    row->addWidget(FAddButton);
    row->addWidget(FEditButton);
    row->addWidget(FDeleteButton);
    layout->addLayout(row);
    FWarning = new QWidget(this);
    FWarning->setObjectName(QStringLiteral("WarningGroup"));
    auto* warning = new QHBoxLayout(FWarning);
    warning->setContentsMargins(4, 2, 4, 2);
    FWarningText = new QLabel(CannotConnectText(), FWarning);
    FWarningText->setStyleSheet(QStringLiteral("color: #a03000;"));
    warning->addWidget(FWarningText, 1);
    FTryFix = new QPushButton(QStringLiteral("Try Fix"), FWarning);
    FTryFix->setObjectName(QStringLiteral("aTryFix"));
    FTryFix->setToolTip(QStringLiteral("Try to connect to your account"));
    warning->addWidget(FTryFix);
    layout->addWidget(FWarning);

    connect(FAccount, &QPushButton::clicked, this, [this] {
        if (GetHasAccounts())
            FLookup->showPopup();
        else
            RunAction(&TFrameSelectAccount::DoAddAccount, QStringLiteral("aAddAccount"));
    });
    connect(FAddButton, &QToolButton::clicked, this,
        [this] { RunAction(&TFrameSelectAccount::DoAddAccount, QStringLiteral("aAddAccount")); });
    connect(FEditButton, &QToolButton::clicked, this,
        [this] { RunAction(&TFrameSelectAccount::DoEditAccount, QStringLiteral("aEditAccount")); });
    connect(FDeleteButton, &QToolButton::clicked, this, [this] {
        RunAction(&TFrameSelectAccount::DoDeleteAccount, QStringLiteral("aDeleteAccount"));
    });
    connect(FTryFix, &QPushButton::clicked, this,
        [this] { RunAction(&TFrameSelectAccount::DoTryFix, QStringLiteral("aTryFix")); });
    // The list also changes while an action or Refresh fills it. FFilling mutes those changes,
    // because RunAction calls OnAccountChanged itself, once, when the action succeeds.
    connect(FLookup, &QComboBox::currentIndexChanged, this, [this] {
        if (!FFilling)
            OnAccountChanged();
    });
}

TFrameSelectAccount::~TFrameSelectAccount()
{
    // A check still running ends by itself; its result goes nowhere.
    ++FCheckGeneration;
}

int TFrameSelectAccount::RunningChecks()
{
    return gRunningAccountChecks.load();
}

int TFrameSelectAccount::GetFrameAccountID() const
{
    return FLookup->currentIndex() < 0 ? 0 : FLookup->currentData().toInt();
}

void TFrameSelectAccount::SetFrameAccountID(int AValue)
{
    const int index = FLookup->findData(AValue);
    if (index >= 0)
        FLookup->setCurrentIndex(index);
}

// AAction points at a virtual method, so the call reaches the subclass's version. False means that
// nothing changed: the view is redrawn, and the status and a running check are left alone. An
// exception ends in the log and does not travel on into Qt's signal delivery.
void TFrameSelectAccount::RunAction(bool (TFrameSelectAccount::*AAction)(), const QString& AContext)
{
    try {
        bool done = false;
        {
            // Changes of the choice made by the frame itself start no check of their own.
            const QScopedValueRollback filling(FFilling, true);
            // The inner block ends before OnAccountChanged runs, so the flag has its old value
            // again by then, also when the action throws.
            done = (this->*AAction)();
        }
        if (done)
            OnAccountChanged();
        else
            UpdateView(true);
    } catch (...) {
        LogException(std::current_exception(), QStringLiteral("TFrameSelectAccount.") + AContext);
    }
}

// Without AForce the caption and hint are left alone while the list is dropped down. The warning
// needs both an account and a failed check, so it goes away as soon as a new check sets
// asChecking.
void TFrameSelectAccount::UpdateView(bool AForce)
{
    const bool hasAccounts = GetHasAccounts();
    if (hasAccounts) {
        if (AForce || !FLookup->view()->isVisible()) {
            FAccount->setText(GetAccountCaption());
            FAccount->setToolTip(GetAccountHint());
        }
    } else {
        FAccount->setText(QStringLiteral("Add Account"));
        FAccount->setToolTip(QStringLiteral("To begin, please authorize to your Account"));
    }
    // With accounts the list itself is the main control, showing the choice.
    FAccount->setVisible(!hasAccounts);
    FLookup->setVisible(hasAccounts);
    FAddButton->setVisible(hasAccounts);
    FEditButton->setVisible(hasAccounts);
    FDeleteButton->setVisible(hasAccounts);
    FWarning->setVisible(hasAccounts && FAccountStatus == TAccountStatus::asNotConnected);
}

// With a login check the host is told twice: here with asChecking, and again from
// OnCheckLoginAccount with the result.
void TFrameSelectAccount::OnAccountChanged()
{
    FAccountStatus = TAccountStatus::asChecking;
    if (FOnNotifyAccountChange)
        FOnNotifyAccountChange(this);
    UpdateView(true);
    if (!GetNeedCheckLogin())
        return;
    // If one choice starts check 1 and the next choice check 2, the counter is already 2 when
    // answer 1 arrives, so that answer is dropped.
    const int generation = ++FCheckGeneration;
    const int accountId = GetFrameAccountID();
    FCheckedAccountID = accountId;
    // Made here because building the check reads the combo box and the account list in the main
    // thread; the worker gets only the finished closure.
    std::function<bool()> check = MakeAccountCheck();
    auto result = std::make_shared<std::atomic<bool>>(false);
    ++gRunningAccountChecks;
    QThread* thread = QThread::create([check = std::move(check), result] {
        // An exception must not leave the thread function, or the process would end. The result
        // then keeps its initial false, so a check that throws counts as not connected. An empty
        // check gives false without being called.
        try {
            *result = check && check();
        } catch (...) {
            LogException(
                std::current_exception(), QStringLiteral("TCheckLoginAccountThread.Execute"));
        }
    });
    thread->setObjectName(QStringLiteral("Tb.Frame.SelectAccount.TCheckLoginAccountThread"));
    // Delivered in the main thread through the thread object, which outlives
    // the frame when the frame goes first.
    connect(thread, &QThread::finished, thread,
        [thread, frame = QPointer<TFrameSelectAccount>(this), generation, accountId, result] {
            --gRunningAccountChecks;
            thread->deleteLater();
            if (frame)
                frame->OnCheckLoginAccount(generation, accountId, result->load());
        });
    // Started after the connection is made, so that even a check that ends at once has its
    // finished signal handled.
    thread->start();
}

void TFrameSelectAccount::CheckChosenAccount()
{
    // FCheckedAccountID starts at 0, which stands for no account, so the first call with a chosen
    // account starts a check.
    const int accountId = GetFrameAccountID();
    if (accountId != 0 && accountId != FCheckedAccountID)
        OnAccountChanged();
}

void TFrameSelectAccount::OnCheckLoginAccount(int AGeneration, int AAccountID, bool AResult)
{
    try {
        // The generation alone misses a choice changed while FFilling was set, because no new
        // check starts then; comparing the IDs catches that.
        if (AGeneration != FCheckGeneration || GetCurrentAccountID() != AAccountID)
            return;
        FAccountStatus = AResult ? TAccountStatus::asConnected : TAccountStatus::asNotConnected;
        if (FOnNotifyAccountChange)
            FOnNotifyAccountChange(this);
        UpdateView(true);
    } catch (...) {
        LogException(
            std::current_exception(), QStringLiteral("TFrameSelectAccount.OnCheckLoginAccount"));
    }
}

// -- TFrameSelectAccountGoogle -------------------------------------------------

TFrameSelectAccountGoogle::TFrameSelectAccountGoogle(QWidget* AParent)
    : TFrameSelectAccount(AParent)
{
    setObjectName(QStringLiteral("FrameSelectAccountGoogle"));
    const bool configured = TGoogleEndpoints::FromSettings().IsConfigured();
    if (!configured) {
        FAccount->setEnabled(false);
        FAddButton->setEnabled(false);
        FEditButton->setEnabled(false);
        FAccount->setToolTip(GoogleSignInNotConfiguredText());
    }
    Refresh();
    // The base constructor cannot do this, since UpdateView calls GetHasAccounts, which is pure
    // virtual there. Refresh goes first because that answer is read from the list.
    UpdateView(true);
}

void TFrameSelectAccountGoogle::Refresh()
{
    Refresh(GetCloudStorageManager().Items());
}

void TFrameSelectAccountGoogle::Refresh(const QList<TCloudStorageServicePtr>& AAccounts)
{
    // The rollback restores the value it found, so a Refresh inside RunAction leaves the flag set
    // for the rest of the action.
    const QScopedValueRollback filling(FFilling, true);
    FLookup->clear();
    int number = 0;
    for (const auto& account : AAccounts) {
        // Numbers start at 1 so that 0 stays free for no choice: the item at index 0 gets ID 1,
        // the one at index 1 gets ID 2. The item text is the display name, which the other methods
        // hand to the storage manager to find the account.
        FLookup->addItem(account->DisplayName(), ++number);
        FLookup->setItemData(number - 1, account->Email(), Qt::ToolTipRole);
    }
    FLookup->setCurrentIndex(FLookup->count() > 0 ? 0 : -1);
}

QString TFrameSelectAccountGoogle::GetFrameAccountName() const
{
    return FLookup->currentIndex() < 0 ? QString() : FLookup->currentText();
}

void TFrameSelectAccountGoogle::SetFrameAccountName(const QString& AName)
{
    const int index = FLookup->findText(AName, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index >= 0)
        FLookup->setCurrentIndex(index);
}

bool TFrameSelectAccountGoogle::GetIsVerifiedAccount(
    const std::shared_ptr<TCloudStorageService>& AAccount)
{
    if (!AAccount)
        return false;
    const std::shared_ptr<TOAuth2> oauth = AAccount->GetOAuth2();
    return oauth && oauth->VerifyToken();
}

bool TFrameSelectAccountGoogle::GetHasAccounts() const
{
    return FLookup->count() > 0;
}

QString TFrameSelectAccountGoogle::GetAccountCaption() const
{
    return GetFrameAccountName();
}

QString TFrameSelectAccountGoogle::GetAccountHint() const
{
    return FLookup->currentIndex() < 0
        ? QString()
        : FLookup->itemData(FLookup->currentIndex(), Qt::ToolTipRole).toString();
}

bool TFrameSelectAccountGoogle::DoAddAccount()
{
    QString name;
    if (!TfmAddCloudStorage::AddCloudStorage(name) || name.isEmpty())
        return false;
    Refresh();
    // Refresh has just chosen the first account, so the new one has to be chosen by its name
    // afterwards.
    SetFrameAccountName(name);
    return true;
}

bool TFrameSelectAccountGoogle::DoEditAccount()
{
    // Read before Refresh, which moves the choice to the first account.
    const QString name = GetFrameAccountName();
    const auto account = GetCloudStorageManager().GetItem(name);
    if (!account || !UpdateCloudAuth(account))
        return false;
    Refresh();
    SetFrameAccountName(name);
    return true;
}

bool TFrameSelectAccountGoogle::DoTryFix()
{
    // The check the change starts renews the token, off the main thread.
    const auto oauth = GetCloudStorageManager().GetServiceOAuth2(GetFrameAccountName());
    if (!oauth)
        return false;
    oauth->Token().SetAsExpired();
    return true;
}

bool TFrameSelectAccountGoogle::DoDeleteAccount()
{
    // Refresh then chooses the first remaining account, or none, and the true result makes
    // RunAction start a check for that new choice.
    GetCloudStorageManager().DeleteCloudStorage(GetFrameAccountName());
    Refresh();
    return true;
}

std::function<bool()> TFrameSelectAccountGoogle::MakeAccountCheck() const
{
    // The closure holds a shared pointer, so the account stays alive until the check ends even if
    // it is deleted from the list meanwhile. It holds no pointer to the frame.
    const auto account = GetCloudStorageManager().GetItem(GetFrameAccountName());
    return [account] { return GetIsVerifiedAccount(account); };
}

}  // namespace tb
