// Logging in against the shop's users: the clerk's typed name, the refusals
// in the program's words, the clerk's windows and rights; a password record
// of the first tables, checked once with its cipher and then kept as a hash;
// the remembered login that starts the program without a dialog until a
// logout, a new password or its removal from the table ends it.

#include "UserAccessTestSupport.h"

#include "foundation/Base64.h"
#include "platform/botan/Ciphers.h"

#include <QtCore/QDirIterator>

namespace tb {

using namespace tb::accesstest;

namespace {

TPermissions ClerkRights()
{
    TPermissions clerk;
    for (int right : {11, 12, 13, 14})
        clerk.Set(right);
    return clerk;
}

// Every file of the folder whose bytes hold the text in one of the forms a
// settings file could keep it: as it is, in UTF-16, in Base64.
QStringList FilesHoldingLoginTest(const QString& AFolder, const QString& AText)
{
    QStringList found;
    const QList<QByteArray> forms = {AText.toUtf8(),
        QByteArray(reinterpret_cast<const char*>(AText.utf16()), AText.size() * 2),
        AText.toUtf8().toBase64()};
    QDirIterator files(AFolder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray bytes = file.readAll();
        for (const QByteArray& form : forms) {
            if (bytes.contains(form))
                found << file.fileName();
        }
    }
    return found;
}

}  // namespace

TEST_F(UserAccessShopTest, AClerkLogsInByTypedNameAndHoldsOnlyTheRolesRights)
{
    OpenShop();
    // The first administrator's password is a setting.
    settings_->SetSettings(QStringLiteral("DefaultAdminPassword"), QStringLiteral("First-Admin-9"));
    Protect();
    AddClerk(QStringLiteral("Counter-7"), {11, 12, 13, 14});
    AddUser(QStringLiteral("gone"), QStringLiteral("Counter-8"), QStringLiteral("Clerks"), 0);
    RecordingAccessUi ui;
    TCustomUserAccessManager& manager = NewManager(&ui);

    struct Case {
        QString login;
        QString password;
        QString error;
    } refused[] = {
        {QStringLiteral("clerk"), QStringLiteral("counter-7"),
            QStringLiteral("Incorrect login or password.")},
        {QStringLiteral("nobody"), QStringLiteral("Counter-7"),
            QStringLiteral("Incorrect login or password.")},
        {QStringLiteral("gone"), QStringLiteral("Counter-8"),
            QStringLiteral("This account is inactive")},
        {QStringLiteral("admin"), QStringLiteral("qerun"),
            QStringLiteral("Incorrect login or password.")},
    };
    for (const Case& c : refused) {
        SCOPED_TRACE(c.login.toStdString());
        const TLoginResult result = manager.LoginUser(c.login, c.password);
        EXPECT_FALSE(result.Ok);
        EXPECT_EQ(result.Error, c.error);
    }

    // The administrator keeps the products window open.
    ui.onDialog = [&](const TLoginDialogRequest&) {
        return manager.LoginUser(QStringLiteral("admin"), QStringLiteral("First-Admin-9")).Ok;
    };
    ASSERT_TRUE(manager.LoginOnStart());
    EXPECT_TRUE(manager.FormAllowed(QStringLiteral("TfmProducts")));
    EXPECT_FALSE(ui.locked);
    const int closesBefore = ui.closes;

    ui.onDialog = [&](const TLoginDialogRequest&) {
        return manager.LoginUser(QStringLiteral(" CLERK "), QStringLiteral("Counter-7")).Ok;
    };
    ASSERT_TRUE(manager.LoginOnStart());
    EXPECT_EQ(manager.UserPermissions().UserName, QStringLiteral("clerk"));
    EXPECT_EQ(manager.UserPermissions().RoleName, QStringLiteral("Clerks"));
    EXPECT_TRUE(manager.IsCurrentUser(QStringLiteral(" Clerk ")));
    // The clerk's rights reached the windows: the products window goes.
    EXPECT_GT(ui.closes, closesBefore);
    EXPECT_GT(ui.applied, 0);
    EXPECT_FALSE(manager.FormAllowed(QStringLiteral("TfmProducts")));
    EXPECT_TRUE(manager.FormAllowed(QStringLiteral("TfmCustomers")));
    for (int right = -1; right <= 256; ++right)
        EXPECT_EQ(manager.AccessGranted(right), right >= 11 && right <= 14) << right;
    EXPECT_EQ(manager.LogonCount(), 2);
    // On demand after a login of this run: no dialog; otherwise the dialog,
    // whose cancel leaves nobody logged in.
    const size_t asked = ui.dialogs.size();
    EXPECT_TRUE(manager.Login(true, true));
    EXPECT_EQ(ui.dialogs.size(), asked);
    ui.onDialog = [](const TLoginDialogRequest& ARequest) {
        EXPECT_FALSE(ARequest.AllowAutoLogin);
        return false;
    };
    EXPECT_FALSE(manager.Login(false, false));
    EXPECT_EQ(ui.dialogs.size(), asked + 1);
    EXPECT_FALSE(manager.LoggedIn());
    ui.onDialog = [&](const TLoginDialogRequest&) {
        return manager.LoginUser(QStringLiteral("clerk"), QStringLiteral("Counter-7")).Ok;
    };
    ASSERT_TRUE(manager.Login(false, false));
    // A clerk may not write users, nor remove protection.
    EXPECT_FALSE(manager.ModifyOrAddUserToDB());
    EXPECT_THROW(manager.DropUserAccessDB(), EUserAccessDenied);
}

TEST_F(UserAccessShopTest, ALegacyPasswordLogsInOnceAndIsThenKeptAsAHash)
{
    OpenShop();
    Protect();
    AddRole(QStringLiteral("Clerks"), ClerkRights());
    const QString legacy = EncryptStr(
        QStringLiteral("old-secret"), QStringLiteral("5D1C07B2E94A36F8C0D2B71E4A9F3C68"));
    AddUserRow(QStringLiteral("veteran"), legacy, QStringLiteral("Clerks"));

    TCustomUserAccessManager& manager = NewManager();
    EXPECT_FALSE(manager.LoginUser(QStringLiteral("veteran"), QStringLiteral("old-secreT")).Ok);
    EXPECT_EQ(StoredPassword(QStringLiteral("veteran")), legacy);

    ASSERT_TRUE(manager.LoginUser(QStringLiteral("veteran"), QStringLiteral("old-secret")).Ok);
    const QString rehashed = StoredPassword(QStringLiteral("veteran"));
    EXPECT_TRUE(IsPasswordHash(rehashed)) << rehashed.toStdString();
    EXPECT_TRUE(CheckPasswordHash(QStringLiteral("old-secret"), rehashed));
    // The hash, not the cipher, checks the next login.
    EXPECT_TRUE(NewManager().LoginUser(QStringLiteral("veteran"), QStringLiteral("old-secret")).Ok);
    EXPECT_FALSE(NewManager().LoginUser(QStringLiteral("veteran"), legacy).Ok);
}

TEST_F(UserAccessShopTest, ARememberedLoginStartsSilentlyUntilSomethingEndsIt)
{
    OpenShop();
    Protect();
    const QString password = QStringLiteral("Remember-Me-42");
    const QString legacyForm =
        EncryptStr(password, QStringLiteral("5D1C07B2E94A36F8C0D2B71E4A9F3C68"));
    AddClerk(password, {11, 12, 13, 14});

    // A dialog login with "Log in automatically at application start".
    auto remembered = [&] {
        RecordingAccessUi ui;
        TCustomUserAccessManager& manager = NewManager(&ui);
        ui.onDialog = [&](const TLoginDialogRequest&) {
            if (!manager.LoginUser(QStringLiteral("Clerk"), password).Ok)
                return false;
            manager.RememberLogin(QStringLiteral("Clerk"), true);
            return true;
        };
        EXPECT_TRUE(manager.LoginOnStart());
    };
    // The next start: true when it needed no dialog; ADialog: what it asked.
    auto nextStart = [&](TLoginDialogRequest* ADialog = nullptr) {
        RecordingAccessUi ui;
        TCustomUserAccessManager& manager = NewManager(&ui);
        const bool silent = manager.LoginOnStart();
        if (!ui.dialogs.empty() && ADialog)
            *ADialog = ui.dialogs.front();
        EXPECT_EQ(silent, ui.dialogs.empty());
        EXPECT_EQ(silent, !ui.locked);
        return silent;
    };

    remembered();
    ASSERT_TRUE(nextStart());
    ASSERT_TRUE(nextStart());
    const QString tokens = QStringLiteral("SELECT COUNT(*) FROM tb_admin_user_tokens");
    EXPECT_EQ(Db->scalar(tokens).toInt(), 1);

    // A logout ends it: the dialog asks, without the countdown.
    {
        TCustomUserAccessManager& manager = NewManager();
        ASSERT_TRUE(manager.LoginOnStart());
        manager.Logout(true);
        EXPECT_FALSE(manager.LoggedIn());
    }
    EXPECT_EQ(Db->scalar(tokens).toInt(), 0);
    TLoginDialogRequest asked;
    EXPECT_FALSE(nextStart(&asked));
    EXPECT_EQ(asked.Login, QStringLiteral("Clerk"));
    EXPECT_FALSE(asked.Remember);
    EXPECT_FALSE(asked.AllowAutoLogin);

    // A new password, the token's row removed, or protection removed (and
    // switched on again): the dialog asks with the countdown, whose silent
    // login then fails.
    QString stale;
    struct Case {
        const char* what;
        std::function<void()> end;
    } cases[] = {
        {"new password",
            [&] {
                TCustomUserAccessManager& admin = NewManager();
                ASSERT_TRUE(admin.LoginUser(QStringLiteral("admin"), QStringLiteral("qerun")).Ok);
                ASSERT_TRUE(admin.SetUserPassword(QStringLiteral("clerk"), password));
            }},
        {"row removed", [&] { Db->exec(QStringLiteral("DELETE FROM tb_admin_user_tokens")); }},
        {"protection removed and switched on again",
            [&] {
                TCustomUserAccessManager& admin = NewManager();
                ASSERT_TRUE(admin.LoginUser(QStringLiteral("admin"), QStringLiteral("qerun")).Ok);
                ASSERT_TRUE(admin.DropUserAccessDB());
                EXPECT_EQ(admin.AccessControlState(), TAccessControlState::Off);
                EXPECT_TRUE(admin.AccessGranted(33));
                // The settings forgot the token; a stale one is put back to
                // show that the table no longer knows it either.
                EXPECT_FALSE(admin.HasRememberedToken());
                Protect();
                AddClerk(password, {11, 12, 13, 14});
                Profile->SetSettings(QStringLiteral("SaveLastDBAccessPassword"), stale);
                Profile->SetBooleanSettings(
                    QStringLiteral("SaveLastDBAccessRememberPassword"), true);
            }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        remembered();
        ASSERT_TRUE(nextStart());
        stale = Profile->GetSettings(QStringLiteral("SaveLastDBAccessPassword"));
        c.end();
        TLoginDialogRequest countdown;
        EXPECT_FALSE(nextStart(&countdown));
        EXPECT_TRUE(countdown.Remember);
        EXPECT_TRUE(countdown.AllowAutoLogin);
        EXPECT_FALSE(NewManager().LoginWithRememberedToken());
    }

    // Nothing of the program's files holds the password in any form.
    ASSERT_TRUE(settings_->SaveToRegistry());
    EXPECT_EQ(FilesHoldingLoginTest(dir_.path(), password), QStringList());
    EXPECT_EQ(FilesHoldingLoginTest(dir_.path(), legacyForm), QStringList());
}

}  // namespace tb
