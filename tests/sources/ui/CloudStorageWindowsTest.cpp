// The cloud account windows offscreen, over the run's Google stand-in: the
// add-account dialog with its name checks and the sign-in through the
// waiting dialog, the preferences page's removal, and the account picker
// with its check threads.
#include "sources/CloudTestSupport.h"
#include "sources/ui/SourceFramesTestSupport.h"

#include "app/AppSettings.h"
#include "sources/cloud/CloudStorageManager.h"
#include "sources/ui/AddCloudStorage.h"
#include "sources/ui/AuthWaitDialog.h"
#include "sources/ui/FrameCloudStorage.h"
#include "sources/ui/FrameSelectAccount.h"

#include <QtTest/QTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTableWidget>
#include <QtWidgets/QToolButton>

namespace tb {

using namespace tb::cloudtest;
using namespace tb::sourcestest;
using namespace Qt::StringLiterals;

namespace {

// Runs AAction on the modal window of class T once it is up.
template <class T> void CloudWhenModal(std::function<void(T*)> AAction, int ATries = 1500)
{
    // Looks every 10 ms, so the default of 1500 tries waits about 15 seconds. Call this before the
    // code that opens the dialog: that code blocks, and the timer then fires inside the dialog's
    // own event loop. The action is captured by value because it runs after this function has
    // returned.
    QTimer::singleShot(10, [AAction, ATries] {
        // A modal window of another class does not match and simply costs a try, so waits for two
        // dialogs that follow one another can be set up together.
        if (auto* modal = qobject_cast<T*>(QApplication::activeModalWidget())) {
            AAction(modal);
            return;
        }
        if (ATries > 0)
            CloudWhenModal<T>(AAction, ATries - 1);
        else
            ADD_FAILURE() << "no " << T::staticMetaObject.className() << " came up";
    });
}

// Finds the button by its object name, such as "Yes" or "No", and gives null if the box has no
// such button.
QPushButton* CloudBoxButton(QWidget* ABox, const char* AName)
{
    return ABox->findChild<QPushButton*>(QLatin1String(AName));
}

class CloudStorageWindowsTest : public AppTest {
protected:
    // Done in the constructor because that runs before SetUp, so the settings class is in place
    // when AppTest::SetUp begins.
    CloudStorageWindowsTest() { SetManagerSettingsClass(AppManagerSettingsFactory()); }

    void SetUp() override
    {
        AppTest::SetUp();
        UseCloudTestEndpoints(client);
        ResetCloudStorageManager();
        RegisterAuthWaitDialog();
        // Wraps the real waiting dialog only to count how often it is asked for. The lambda holds
        // this, so TearDown has to remove it before the fixture is gone.
        SetAuthWaitDialogFactory([this] {
            ++waitingShown;
            return std::make_unique<TAuthWaitDialogRunner>();
        });
        // Sign-in addresses go to the test browser instead of the desktop's browser.
        SetBrowserOpener(browser.opener());
    }
    void TearDown() override
    {
        // A browser that was opened has to finish before it is joined; if none was opened there is
        // nothing to wait for. The check threads are waited for next, so that the account list is
        // not reset while they are still running.
        test::SpinUntil([this] { return browser.done.load() || browser.opened == 0; });
        browser.join();
        test::SpinUntil([] { return TFrameSelectAccount::RunningChecks() == 0; });
        SetBrowserOpener(nullptr);
        SetAuthWaitDialogFactory(nullptr);
        ResetCloudStorageManager();
        CloseHints();
        AppTest::TearDown();
    }

    // Answers the add-account dialog once it is up: the name typed, Enter;
    // AOnWaiting runs on the waiting dialog that follows.
    static void AnswerAddDialog(
        const QString& AName, std::function<void(TAuthWaitDialog*)> AOnWaiting = {})
    {
        CloudWhenModal<TfmAddCloudStorage>([AName, AOnWaiting](TfmAddCloudStorage* dialog) {
            EXPECT_EQ(dialog->windowTitle(), u"Add Cloud Storage Account");
            EXPECT_EQ(dialog->edDisplayName()->maxLength(), 254);
            dialog->edDisplayName()->setText(AName);
            // This wait starts before Enter is pressed, so it is already running when the waiting
            // dialog comes up.
            if (AOnWaiting)
                CloudWhenModal<TAuthWaitDialog>([AOnWaiting](TAuthWaitDialog* waiting) {
                    EXPECT_EQ(waiting->windowTitle(), u"Authenticate via browser");
                    AOnWaiting(waiting);
                });
            QTest::keyClick(dialog->edDisplayName(), Qt::Key_Return);
        });
    }
    bool AddThroughDialog(const QString& AName, QString& AAdded,
        std::function<void(TAuthWaitDialog*)> AOnWaiting = {})
    {
        // The answer must be queued first, because AddCloudStorage does not return until the
        // dialog has closed.
        AnswerAddDialog(AName, std::move(AOnWaiting));
        return TfmAddCloudStorage::AddCloudStorage(AAdded);
    }

    // Adds an account through the dialogs and returns it from the manager, or null if it is not
    // there. Give the name without outer blanks: the dialog stores it trimmed, and the lookup here
    // uses it as given.
    TCloudStorageServicePtr SignedInAccount(const QString& AName)
    {
        QString added;
        EXPECT_TRUE(AddThroughDialog(AName, added));
        return GetCloudStorageManager().GetItem(AName);
    }

    TGoogleEndpoints client = CloudTestEndpoints();
    TCloudTestBrowser browser;
    // Counts the waiting dialogs asked for since the fixture was made.
    int waitingShown = 0;
};

}  // namespace

TEST_F(CloudStorageWindowsTest, AddAccountSignsInThroughTheWaitingDialog)
{
    ScriptPeer(client, u"email"_s, u"shop.owner@example.test"_s);
    QString added;
    ASSERT_TRUE(AddThroughDialog(u"  Shop "_s, added));
    // One sign-in shows one waiting dialog and, as checked at the end, sends one authorization
    // request.
    EXPECT_EQ(waitingShown, 1);
    EXPECT_EQ(added, u"Shop");
    const auto account = GetCloudStorageManager().GetItem(u"Shop"_s);
    ASSERT_NE(account, nullptr);
    EXPECT_EQ(account->Email(), u"shop.owner@example.test");
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    ASSERT_EQ(CloudPeerRequests(client, u"/o/oauth2/v2/auth"_s).size(), 1);
}

// A redirect the receiver must not take leaves the waiting dialog open;
// Cancel then ends the sign-in with nothing added, and "Open browser window"
// opens the address again.
TEST_F(CloudStorageWindowsTest, WaitingDialogStaysOpenUntilCancel)
{
    // The two answers are used in turn: the first for the visit that the sign-in starts, the
    // second for the visit after "Open browser window". The redirect checked at the end is that of
    // the second.
    ScriptPeer(client, u"auth"_s, u"no_state"_s);
    ScriptPeer(client, u"auth"_s, u"favicon"_s);
    bool stayedOpen = false;
    QString added;
    // Runs while AddThroughDialog is still blocked, so the captured local variable is alive.
    EXPECT_FALSE(AddThroughDialog(u"Shop"_s, added, [this, &stayedOpen](TAuthWaitDialog* waiting) {
        ASSERT_TRUE(test::SpinUntil([this] { return browser.done.load(); }));
        test::SpinFor(100);  // what the receiver would do with it has been done
        // The first visit has to be joined before the button starts another one on the same
        // browser object.
        browser.join();
        waiting->OpenBrowserButton()->click();
        ASSERT_TRUE(test::SpinUntil([this] { return browser.done.load(); }));
        test::SpinFor(100);
        // Read before the click on Cancel, which closes the dialog and lets the blocked call
        // return false.
        stayedOpen = waiting->isVisible();
        waiting->CancelButton()->click();
    }));
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(browser.opened, 2);
    EXPECT_TRUE(browser.redirect.contains(u"/favicon.ico"));
    EXPECT_TRUE(GetCloudStorageManager().Items().isEmpty());
    // No token was asked for, so neither redirect was taken as an answer to the sign-in.
    EXPECT_TRUE(CloudPeerRequests(client, u"/token"_s).isEmpty());
}

TEST_F(CloudStorageWindowsTest, DisplayNamesTheListCannotTakeKeepTheDialogOpen)
{
    // Put into the manager directly, without a sign-in, just to have the name Shop taken.
    GetCloudStorageManager().AddCloudStorage(std::make_shared<TCloudStorageService>(
        TCloudServiceKind::cskGDrive, QString(), QString(), u"Shop"_s));
    struct TNameCase {
        QString name;
        QString hint;  // empty: accepted
    };
    const QString required = u"Required data"_s;
    // The name is trimmed before it is compared, so " Shop " is a duplicate, and the comparison
    // heeds case, so "shop" is accepted. A duplicate gets the same hint as an empty name. 254
    // characters pass and 255 do not. Line breaks and square brackets are refused.
    const TNameCase cases[] = {
        {QString(), required},
        {u"   "_s, required},
        {u"Shop"_s, required},
        {u" Shop "_s, required},
        {u"shop"_s, QString()},
        {QString(254, QLatin1Char('n')), QString()},
        {QString(255, QLatin1Char('n')), u"Max length 255"_s},
        {u"Two\nlines"_s, TfmAddCloudStorage::InvalidNameText()},
        {u"Price]list"_s, TfmAddCloudStorage::InvalidNameText()},
        {u"[Prices"_s, TfmAddCloudStorage::InvalidNameText()},
    };
    TfmAddCloudStorage dialog;
    // With the field's own limit of 254 the line edit would cut the longer name, and the check for
    // 255 characters would not be reached.
    dialog.edDisplayName()->setMaxLength(1000);  // as a pasted name would arrive
    for (const TNameCase& c : cases) {
        SCOPED_TRACE(c.name.left(20).toStdString());
        // Clears the hint of the case before, so that the hints read below belong to this name
        // alone.
        CloseHints();
        dialog.edDisplayName()->setText(c.name);
        EXPECT_EQ(dialog.ValidateDisplayName(), c.hint.isEmpty());
        const QStringList hints = OpenHintTexts();
        if (c.hint.isEmpty())
            EXPECT_TRUE(hints.isEmpty()) << hints.join(u'|').toStdString();
        else
            EXPECT_EQ(hints, QStringList{c.hint});
    }

    // OK with a refused name: the dialog stays up.
    bool stillOpen = false;
    CloudWhenModal<TfmAddCloudStorage>([&stillOpen](TfmAddCloudStorage* dialog) {
        dialog->edDisplayName()->setText(u"Shop"_s);
        // Visibility is read between the two clicks: after OK the dialog must still be up, and
        // BitBtn2 then closes it so that AddCloudStorage returns false.
        dialog->bbOk()->click();
        stillOpen = dialog->isVisible();
        dialog->BitBtn2()->click();
    });
    QString added;
    EXPECT_FALSE(TfmAddCloudStorage::AddCloudStorage(added));
    EXPECT_TRUE(stillOpen);
}

TEST_F(CloudStorageWindowsTest, WithoutClientCredentialsNothingCanBeAdded)
{
    // The secret is emptied before the three windows below are made, and all three must come up
    // with their add button disabled.
    ManagerSettings().SetSettings(ServiceKeys::GoogleClientSecret, QString());
    TfmAddCloudStorage dialog;
    EXPECT_FALSE(dialog.bbOk()->isEnabled());
    // Uses isHidden because the dialog is not shown: isVisible would be false here for any child,
    // whether the label was hidden or not.
    EXPECT_FALSE(dialog.lbNotConfigured()->isHidden());
    EXPECT_EQ(
        dialog.lbNotConfigured()->text(), u"Google sign-in is not configured in this installation");
    TFrameCloudStorage page;
    EXPECT_FALSE(page.AddButton()->isEnabled());
    TFrameSelectAccountGoogle picker;
    EXPECT_FALSE(picker.AccountButton()->isEnabled());
}

TEST_F(CloudStorageWindowsTest, PageAsksBeforeRemovingAndRevokes)
{
    const auto account = SignedInAccount(u"Shop"_s);
    ASSERT_NE(account, nullptr);
    // Kept to show that the second sign-in brings a new refresh token.
    const QString refresh = account->GetOAuth2()->Token().RefreshToken();
    TFrameCloudStorage page;
    ASSERT_EQ(page.Grid()->rowCount(), 1);
    EXPECT_TRUE(page.Grid()->item(0, TFrameCloudStorage::ccName)->text().startsWith(u"Shop\n"));

    // Signing in again: new tokens and the e-mail of the new sign-in.
    ScriptPeer(client, u"email"_s, u"new.owner@example.test"_s);
    // The sign-in runs again on the same account object, so the pointer taken above sees the new
    // address and tokens.
    page.ServiceItemCellClick(0, TFrameCloudStorage::ccEdit);
    EXPECT_EQ(account->Email(), u"new.owner@example.test");
    EXPECT_NE(account->GetOAuth2()->Token().RefreshToken(), refresh);
    EXPECT_TRUE(page.Grid()
                    ->item(0, TFrameCloudStorage::ccName)
                    ->text()
                    .endsWith(u"new.owner@example.test"));
    const QString renewed = account->GetOAuth2()->Token().RefreshToken();

    QString asked;
    // Set up before the click, since the question blocks ServiceItemCellClick until it is
    // answered.
    WhenModal([&asked](QWidget* modal) {
        asked = modal->findChild<QLabel*>(u"Message"_s)->text();
        CloudBoxButton(modal, "No")->click();
    });
    page.ServiceItemCellClick(0, TFrameCloudStorage::ccDelete);
    EXPECT_EQ(asked,
        u"Remove \"Shop\" cloud storage connection?\n\nData in your cloud storage will NOT be "
        u"removed.");
    // The answer No must leave the account in place.
    EXPECT_TRUE(GetCloudStorageManager().Contains(u"Shop"_s));

    WhenModal([](QWidget* modal) { CloudBoxButton(modal, "Yes")->click(); });
    page.ServiceItemCellClick(0, TFrameCloudStorage::ccDelete);
    EXPECT_FALSE(GetCloudStorageManager().Contains(u"Shop"_s));
    EXPECT_EQ(page.Grid()->rowCount(), 0);
    // The token of the latest sign-in is the one to be revoked, and exactly once.
    EXPECT_EQ(CloudRevokeCount(renewed), 1);
}

TEST_F(CloudStorageWindowsTest, PickerAddsDeletesWithoutAskingAndTryFixRefreshes)
{
    TFrameSelectAccountGoogle picker;
    picker.show();
    EXPECT_EQ(picker.AccountButton()->text(), u"Add Account");
    EXPECT_TRUE(picker.lcbAccount()->isHidden());
    // Queued before the click, which opens the add-account dialog and returns when it is closed.
    AnswerAddDialog(u"Shop"_s);
    picker.AccountButton()->click();
    ASSERT_EQ(picker.lcbAccount()->count(), 1);
    EXPECT_EQ(picker.AccountButton()->text(), u"Shop");
    EXPECT_TRUE(picker.AccountButton()->isHidden());  // the list shows the choice now
    EXPECT_FALSE(picker.lcbAccount()->isHidden());
    ASSERT_TRUE(test::SpinUntil([] { return TFrameSelectAccount::RunningChecks() == 0; }));
    EXPECT_EQ(picker.AccountStatus(), TAccountStatus::asConnected);
    // Added past the picker, which shows the account after Refresh. The choice must stay on Shop
    // although the list has grown.
    SignedInAccount(u"Prices"_s);
    picker.Refresh();
    EXPECT_EQ(picker.lcbAccount()->count(), 2);
    EXPECT_EQ(picker.GetFrameAccountName(), u"Shop");
    EXPECT_EQ(picker.AccountButton()->text(), u"Shop");

    // Compared as a difference, so refreshes made earlier in the test do not count.
    const int before = CloudRefreshCount(client);
    picker.TryFixButton()->click();
    ASSERT_TRUE(test::SpinUntil([] { return TFrameSelectAccount::RunningChecks() == 0; }));
    // Waits for the status too, as the end of the thread alone does not show that the picker has
    // taken over its result.
    test::SpinUntil([&picker] { return picker.AccountStatus() != TAccountStatus::asChecking; });
    EXPECT_EQ(CloudRefreshCount(client) - before, 1);
    EXPECT_EQ(picker.AccountStatus(), TAccountStatus::asConnected);

    // A question would block the click until it is answered: the watch
    // answers it and notes it.
    bool asked = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&asked] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            asked = true;
            modal->close();
        }
    });
    watch.start(10);
    picker.DeleteButton()->click();
    watch.stop();
    EXPECT_FALSE(asked);
    EXPECT_FALSE(GetCloudStorageManager().Contains(u"Shop"_s));
    EXPECT_EQ(picker.lcbAccount()->count(), 1);
    // With the chosen account gone, the choice moves to the one that is left.
    EXPECT_EQ(picker.GetFrameAccountName(), u"Prices");
}

// Two changes of the choice in quick succession: the first check waits on
// the stand-in and then fails, the second succeeds at once; only the second
// sets the status. A check still waiting when its account is deleted ends
// without harm.
TEST_F(CloudStorageWindowsTest, PickerTakesTheStatusOfTheLatestCheckOnly)
{
    SignedInAccount(u"Prices"_s);
    SignedInAccount(u"Shop"_s);
    GetCloudStorageManager().GetServiceOAuth2(u"Shop"_s)->Token().SetAsExpired();
    TFrameSelectAccountGoogle picker;
    QList<TAccountStatus> seen;
    picker.SetOnNotifyAccountChange(
        [&seen](TFrameSelectAccount* AFrame) { seen.append(AFrame->AccountStatus()); });
    ScriptPeer(client, u"token"_s, u"delay:1:400"_s);
    picker.SetFrameAccountName(u"Shop"_s);
    picker.SetFrameAccountName(u"Prices"_s);
    ASSERT_TRUE(test::SpinUntil([] { return TFrameSelectAccount::RunningChecks() == 0; }));
    EXPECT_EQ(picker.AccountStatus(), TAccountStatus::asConnected);
    // The two asChecking entries come from the two changes of the choice and asConnected from the
    // check of Prices. The late failure of Shop must add no fourth entry.
    EXPECT_EQ(seen,
        QList<TAccountStatus>(
            {TAccountStatus::asChecking, TAccountStatus::asChecking, TAccountStatus::asConnected}));
    // The picker is not shown in this test, so isHidden is asked and not isVisible.
    EXPECT_TRUE(picker.WarningGroup()->isHidden());

    ScriptPeer(client, u"token"_s, u"delay:1"_s);
    picker.SetFrameAccountName(u"Shop"_s);
    // Makes sure that the check is still running when its account is deleted; otherwise the rest
    // would test nothing.
    ASSERT_EQ(TFrameSelectAccount::RunningChecks(), 1);
    picker.DeleteButton()->click();
    ASSERT_TRUE(test::SpinUntil([] { return TFrameSelectAccount::RunningChecks() == 0; }));
    EXPECT_FALSE(GetCloudStorageManager().Contains(u"Shop"_s));
}

TEST_F(CloudStorageWindowsTest, PickerWarnsWhenTheServiceRevokedTheAccount)
{
    SignedInAccount(u"Prices"_s);
    const auto account = SignedInAccount(u"Shop"_s);
    ASSERT_NE(account, nullptr);
    const auto oauth = account->GetOAuth2();
    TFrameSelectAccountGoogle picker;
    picker.show();
    picker.SetFrameAccountName(u"Shop"_s);
    ASSERT_TRUE(test::SpinUntil([] { return TFrameSelectAccount::RunningChecks() == 0; }));
    EXPECT_EQ(picker.AccountStatus(), TAccountStatus::asConnected);
    EXPECT_FALSE(picker.WarningGroup()->isVisible());

    CloudPeerPost(u"/revoke"_s,
        TUrlBuilder(QString()).SetParam(u"token"_s, oauth->Token().RefreshToken()).BuildQuery());
    oauth->Token().SetAsExpired();
    // Changing to the other account and back starts a new check of Shop.
    picker.SetFrameAccountName(u"Prices"_s);
    picker.SetFrameAccountName(u"Shop"_s);
    ASSERT_TRUE(test::SpinUntil([] { return TFrameSelectAccount::RunningChecks() == 0; }));
    EXPECT_EQ(picker.AccountStatus(), TAccountStatus::asNotConnected);
    // The picker was shown above, so isVisible tells the real state of the warning here.
    EXPECT_TRUE(picker.WarningGroup()->isVisible());
    EXPECT_EQ(picker.WarningGroup()->findChild<QLabel*>()->text(), u"Cannot connect to Account.");
}

}  // namespace tb
