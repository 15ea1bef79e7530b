#pragma once
// The compact account picker placed inside other frames (the spreadsheet
// source and target): the account list showing the chosen account (a large
// "Add Account" button in its place while there is none), small
// buttons to add, sign in again and delete an account, and a warning with
// "Try Fix" while the chosen account cannot be reached. After every change
// of the choice a check thread finds out whether the account still works;
// only the check of the account still chosen sets the status, and a check
// still running when the frame or the account goes keeps what it needs and
// ends by itself. Main thread (the check runs in a thread of its own and
// touches no control).

#include <QtWidgets/QWidget>

#include <atomic>
#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace tb {

class TCloudStorageService;

enum class TAccountStatus { asConnected, asNotConnected, asChecking };

class TFrameSelectAccount : public QWidget {
    Q_OBJECT
public:
    explicit TFrameSelectAccount(QWidget* AParent = nullptr);
    ~TFrameSelectAccount() override;

    // 0 when nothing is chosen.
    int GetFrameAccountID() const;
    void SetFrameAccountID(int AValue);
    TAccountStatus AccountStatus() const { return FAccountStatus; }
    bool GetIsConnectedAccount() const { return FAccountStatus == TAccountStatus::asConnected; }
    // Runs after the choice or the status changed.
    void SetOnNotifyAccountChange(std::function<void(TFrameSelectAccount*)> AHandler)
    {
        FOnNotifyAccountChange = std::move(AHandler);
    }

    virtual void UpdateView(bool AForce);
    // Checks the chosen account unless it was checked already: a choice
    // made by code (restored settings) changes no selection the user made,
    // so nothing else would check it.
    void CheckChosenAccount();

    QPushButton* AccountButton() const { return FAccount; }
    QComboBox* lcbAccount() const { return FLookup; }
    QToolButton* AddButton() const { return FAddButton; }
    QToolButton* EditButton() const { return FEditButton; }
    QToolButton* DeleteButton() const { return FDeleteButton; }
    QWidget* WarningGroup() const { return FWarning; }
    QPushButton* TryFixButton() const { return FTryFix; }
    // The check threads still running in the process.
    static int RunningChecks();

    static QString CannotConnectText() { return QStringLiteral("Cannot connect to Account."); }

protected:
    virtual bool GetHasAccounts() const = 0;
    virtual QString GetAccountCaption() const = 0;
    virtual QString GetAccountHint() const = 0;
    virtual bool DoAddAccount() = 0;
    virtual bool DoEditAccount() = 0;
    virtual bool DoTryFix() = 0;
    virtual bool DoDeleteAccount() = 0;
    virtual int GetCurrentAccountID() const { return GetFrameAccountID(); }
    virtual bool GetNeedCheckLogin() const { return false; }
    // What the check thread runs; made in the main thread.
    virtual std::function<bool()> MakeAccountCheck() const { return {}; }

    void OnAccountChanged();
    void RunAction(bool (TFrameSelectAccount::*AAction)(), const QString& AContext);

private:
    void OnCheckLoginAccount(int AGeneration, int AAccountID, bool AResult);

    TAccountStatus FAccountStatus = TAccountStatus::asNotConnected;
    std::function<void(TFrameSelectAccount*)> FOnNotifyAccountChange;
    int FCheckGeneration = 0;  // a newer check drops the older one's result
    int FCheckedAccountID = 0;  // the account of the last check started

protected:
    bool FFilling = false;  // the frame itself changes the choice
    QPushButton* FAccount;
    QComboBox* FLookup;
    QToolButton* FAddButton;
    QToolButton* FEditButton;
    QToolButton* FDeleteButton;
    QWidget* FWarning;
    QLabel* FWarningText;
    QPushButton* FTryFix;
};

// The picker over the Google accounts of the account list.
class TFrameSelectAccountGoogle : public TFrameSelectAccount {
    Q_OBJECT
public:
    explicit TFrameSelectAccountGoogle(QWidget* AParent = nullptr);

    // Fills the list again (numbers 1, 2, 3 ... in list order) and chooses
    // the first account.
    void Refresh();
    void Refresh(const QList<std::shared_ptr<TCloudStorageService>>& AAccounts);
    QString GetFrameAccountName() const;
    // Chooses the named account; nothing for an unknown name.
    void SetFrameAccountName(const QString& AName);
    // Whether the chosen account's tokens are accepted (renewed when they
    // have expired). Any thread for the account it is given.
    static bool GetIsVerifiedAccount(const std::shared_ptr<TCloudStorageService>& AAccount);

protected:
    bool GetHasAccounts() const override;
    QString GetAccountCaption() const override;
    QString GetAccountHint() const override;
    bool DoAddAccount() override;
    bool DoEditAccount() override;
    bool DoTryFix() override;
    bool DoDeleteAccount() override;
    bool GetNeedCheckLogin() const override { return true; }
    std::function<bool()> MakeAccountCheck() const override;
};

}  // namespace tb
