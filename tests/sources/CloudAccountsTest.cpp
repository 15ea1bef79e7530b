// The account list and "storage.dat": order and kinds across restarts, the
// tokens kept in the secret store (keyring on a private bus, or the secret
// file without a bus) with references in the file, files of the earlier
// form, saving at each change (a killed program keeps its account),
// deletion with revocation, and a check still running on a deleted account.
#include "sources/CloudTestSupport.h"

#include "app/AppSettings.h"
#include "foundation/FakeServices.h"
#include "settings/ConfigItem.h"
#include "settings/CryptIniFile.h"
#include "settings/ManagerSettings.h"
#include "settings/SecretStore.h"
#include "sources/cloud/CloudStorageManager.h"
#include "sources/cloud/ServiceClient.h"
#include "support/PrivateSessionBus.h"
#include "support/PrivateSettingsHome.h"
#include "support/SecretScan.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtNetwork/QTcpServer>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace tb {

using namespace tb::cloudtest;
using namespace Qt::StringLiterals;

namespace {

struct TCloudAppSettingsClass {
    TCloudAppSettingsClass() { RegisterAppManagerSettings(); }
};

// A fresh home whose deployment values name the stand-in and a client of the
// test's own; the process's account list starts empty and is read again by
// Restart().
struct TCloudAccountsFixture {
    TCloudAppSettingsClass settingsClass;
    test::PrivateSettingsHome home;
    ScopedFakeServices services{home.path() + QStringLiteral("/data/")};
    TGoogleEndpoints client = CloudTestEndpoints();

    TCloudAccountsFixture()
    {
        UseCloudTestEndpoints(client);
        ResetCloudStorageManager();
    }
    ~TCloudAccountsFixture() { ResetCloudStorageManager(); }

    QString StorageFile() const { return home.path() + QStringLiteral("/data/storage.dat"); }
    TCloudStorageManager& Restart()
    {
        ResetCloudStorageManager();
        return GetCloudStorageManager();
    }
    // Signs a new account in over the stand-in, as the add dialog does.
    TCloudStorageServicePtr SignIn(const QString& AName)
    {
        const auto oauth = CloudSignedIn(client);
        return std::make_shared<TCloudStorageService>(
            TCloudServiceKind::cskGDrive, oauth->Token().ToString(), oauth->GetEMail(), AName);
    }
    // Signs an account in and adds it to the process's list; its sign-in object.
    std::shared_ptr<TOAuth2> AddSignedIn(const QString& AName)
    {
        GetCloudStorageManager().AddCloudStorage(SignIn(AName));
        return GetCloudStorageManager().GetServiceOAuth2(AName);
    }
    QStringList Names()
    {
        QStringList names;
        for (const auto& account : GetCloudStorageManager().Items())
            names.append(account->DisplayName());
        return names;
    }
    // The deciphered text of "storage.dat".
    QString StorageText() const
    {
        return TCryptIniFile(StorageFile()).GetStrings().join(QLatin1Char('\n'));
    }
    // A token member of the account's stored credentials (a reference).
    QString StoredToken(const QString& AName, const QString& AMember) const
    {
        return QJsonDocument::fromJson(StoredCredentials(AName).toUtf8())
            .object()
            .value(AMember)
            .toString();
    }
    QString StoredCredentials(const QString& AName) const
    {
        TCryptIniFile ini(StorageFile());
        return ini.ReadString(AName, u"service_credentials"_s, QString());
    }
};

QString CloudAccountJson(const QString& AAccess, const QString& ARefresh)
{
    TOAuth2Token token;
    token.LoadFromJson(QStringLiteral("{\"access_token\":\"%1\",\"refresh_token\":\"%2\","
                                      "\"token_type\":\"Bearer\",\"expires_in\":3599}")
                           .arg(AAccess, ARefresh));
    return token.ToString();
}

// An account as the list stores it, with these tokens.
TCloudStorageServicePtr CloudAccount(const QString& AName, const QString& AAccess,
    const QString& ARefresh, const QString& AEmail = QStringLiteral("a@example.test"))
{
    return std::make_shared<TCloudStorageService>(
        TCloudServiceKind::cskGDrive, CloudAccountJson(AAccess, ARefresh), AEmail, AName);
}

bool CloudEchoWorks(const std::shared_ptr<TOAuth2>& AOAuth)
{
    TServiceClient client(AOAuth);
    TSimpleAPIsRequest request(Env("TB_TEST_GOOGLE_URL"), {u"echo"_s});
    return client.ExecRequest(request);
}

}  // namespace

// The token calls and the service requests go through the HTTP proxy of
// the current profile: a proxy that does not answer stops both.
TEST(CloudAccounts, RequestsGoThroughTheProfileProxy)
{
    TCloudAccountsFixture f;
    const auto oauth = f.AddSignedIn(u"Shop"_s);
    ASSERT_NE(oauth, nullptr);
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int port = closed.serverPort();
    closed.close();
    TConfigItem* profile = ManagerSettings().AddConfigItem(u"proxied"_s);
    ManagerSettings().SetCurrentConfigName(profile->Name());
    TProxySettings proxy;
    proxy.Using = true;
    proxy.Server = u"127.0.0.1"_s;
    proxy.Port = port;
    profile->SetHTTPProxySettings(proxy);

    const int tokenCalls = CloudPeerRequests(f.client, u"/token"_s).size();
    EXPECT_FALSE(oauth->RefreshAccessToken());
    EXPECT_FALSE(CloudEchoWorks(oauth));
    EXPECT_EQ(CloudPeerRequests(f.client, u"/token"_s).size(), tokenCalls);

    proxy.Using = false;
    profile->SetHTTPProxySettings(proxy);
    EXPECT_TRUE(oauth->RefreshAccessToken()) << oauth->LastError().toStdString();
    EXPECT_TRUE(CloudEchoWorks(oauth));
}

TEST(CloudAccounts, FileKeepsOrderAndKindsAndReferencesOnly)
{
    test::NoSessionBus noBus;
    TCloudAccountsFixture f;
    TCloudStorageManager& manager = GetCloudStorageManager();
    EXPECT_TRUE(manager.Items().isEmpty());
    const QStringList names = {u"Zeta shop"_s, u"Alpha"_s, u"Ünïcode shop"_s};
    QStringList secrets;
    for (const QString& name : names) {
        const QString access = u"at-"_s + QUuid::createUuid().toString(QUuid::Id128);
        const QString refresh = u"rt-"_s + QUuid::createUuid().toString(QUuid::Id128);
        secrets << access << refresh;
        manager.AddCloudStorage(std::make_shared<TCloudStorageService>(TCloudServiceKind::cskGDrive,
            CloudAccountJson(access, refresh), name.toLower() + u"@example.test"_s, name));
    }
    const QFileDevice::Permissions permissions = QFileInfo(f.StorageFile()).permissions();
    EXPECT_TRUE(permissions.testFlag(QFileDevice::ReadOwner));
    EXPECT_FALSE(permissions
        & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ReadOther
            | QFileDevice::WriteOther));
    EXPECT_EQ(test::FilesHoldingSecrets(f.home.path(), secrets), QStringList());
    for (const QString& secret : std::as_const(secrets))
        EXPECT_FALSE(f.StorageText().contains(secret));
    EXPECT_TRUE(f.StorageText().contains(u"service_email=alpha@example.test"));
    EXPECT_TRUE(TSecretStore::isReference(f.StoredToken(u"Alpha"_s, u"refresh_token"_s)));

    // A save of unchanged tokens leaves the store alone (each write of the
    // secret file draws a new nonce, so a rewrite changes its bytes).
    const auto secretFile = [] {
        QFile file(ManagerSettings().SecretStore().secretFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray written = secretFile();
    ASSERT_FALSE(written.isEmpty());
    manager.GetItem(u"Alpha"_s)->SetEmail(u"alpha@example.test"_s);
    EXPECT_EQ(secretFile(), written);

    TCloudStorageManager& again = f.Restart();
    again.Save();
    EXPECT_EQ(secretFile(), written);
    EXPECT_EQ(f.Names(), names);
    for (qsizetype i = 0; i < names.size(); ++i) {
        const auto oauth = again.GetServiceOAuth2(names.at(i));
        ASSERT_NE(oauth, nullptr);
        EXPECT_EQ(oauth->Token().AccessToken(), secrets.at(2 * i));
        EXPECT_EQ(oauth->Token().RefreshToken(), secrets.at(2 * i + 1));
        EXPECT_EQ(again.GetItem(names.at(i))->Email(), names.at(i).toLower() + u"@example.test"_s);
    }
    EXPECT_EQ(again.GetServiceOAuth2(u"  "_s), nullptr);
    EXPECT_EQ(again.IndexOf(u"alpha"_s), -1);  // names compare exactly

    // A kind this program does not know is read as Google.
    {
        TCryptIniFile ini(f.StorageFile());
        ini.WriteString(u"Other"_s, u"service_kind"_s, u"cskDropbox"_s);
        ini.WriteString(u"Other"_s, u"service_email"_s, u"o@example.test"_s);
    }
    TCloudStorageManager& third = f.Restart();
    ASSERT_TRUE(third.Contains(u"Other"_s));
    EXPECT_EQ(third.GetItem(u"Other"_s)->ServiceKind(), TCloudServiceKind::cskGDrive);
    EXPECT_NE(
        std::dynamic_pointer_cast<TGoogleOAuth2>(third.GetServiceOAuth2(u"Other"_s)), nullptr);
    EXPECT_EQ(f.Names(), names + QStringList{u"Other"_s});
}

TEST(CloudAccounts, DeletingRevokesInTheBodyAndForgetsTheSecrets)
{
    test::NoSessionBus noBus;
    TCloudAccountsFixture f;
    TCloudStorageManager& manager = GetCloudStorageManager();
    const auto oauth = f.AddSignedIn(u"Shop"_s);
    ASSERT_NE(oauth, nullptr);
    const QString refresh = oauth->Token().RefreshToken();
    const QString reference = f.StoredToken(u"Shop"_s, u"refresh_token"_s);
    ASSERT_TRUE(TSecretStore::isReference(reference));

    manager.DeleteCloudStorage(u"Shop"_s);
    EXPECT_FALSE(manager.Contains(u"Shop"_s));
    EXPECT_EQ(CloudSendCount(refresh), 0);
    EXPECT_EQ(CloudRevokeCount(refresh), 1);
    EXPECT_FALSE(oauth->RefreshAccessToken());  // revoked at the service
    EXPECT_THROW(ManagerSettings().SecretStore().fetch(reference), ESecretError);
    EXPECT_FALSE(f.Restart().Contains(u"Shop"_s));
}

TEST(CloudAccounts, EarlierFileFormSignsInAndLosesItsTokens)
{
    test::NoSessionBus noBus;
    TCloudAccountsFixture f;
    const TCloudStorageServicePtr signedIn = f.SignIn(u"Shop"_s);
    const QString credentials = signedIn->GetCredintials();
    TOAuth2Token token;
    token.LoadFromJson(credentials);
    {
        // The earlier form: the token JSON as it is, tokens and all.
        QDir().mkpath(QFileInfo(f.StorageFile()).absolutePath());
        TCryptIniFile ini(f.StorageFile());
        ini.WriteString(u"Shop"_s, u"service_kind"_s, u"cskGDrive"_s);
        ini.WriteString(u"Shop"_s, u"service_email"_s, signedIn->Email());
        ini.WriteString(u"Shop"_s, u"service_credentials"_s, credentials);
    }
    const int signIns = CloudPeerRequests(f.client, u"/o/oauth2/v2/auth"_s).size();
    ASSERT_TRUE(f.StorageText().contains(token.RefreshToken()));
    TCloudStorageManager& manager = f.Restart();
    EXPECT_FALSE(f.StorageText().contains(token.RefreshToken()));
    EXPECT_FALSE(f.StorageText().contains(token.AccessToken()));
    EXPECT_EQ(test::FilesHoldingSecrets(f.home.path(), {token.AccessToken(), token.RefreshToken()}),
        QStringList());
    const auto oauth = manager.GetServiceOAuth2(u"Shop"_s);
    ASSERT_NE(oauth, nullptr);
    EXPECT_TRUE(oauth->VerifyToken());
    EXPECT_TRUE(CloudEchoWorks(oauth));
    EXPECT_EQ(CloudPeerRequests(f.client, u"/o/oauth2/v2/auth"_s).size(), signIns);
    EXPECT_EQ(
        f.Restart().GetServiceOAuth2(u"Shop"_s)->Token().RefreshToken(), token.RefreshToken());
}

// The list is written when an account is added, not when the program ends:
// a program killed right after the add still has it at its next start.
TEST(CloudAccounts, AnAddSurvivesAKilledProgram)
{
    test::NoSessionBus noBus;
    TCloudAccountsFixture f;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        GetCloudStorageManager().AddCloudStorage(
            std::make_shared<TCloudStorageService>(TCloudServiceKind::cskGDrive,
                CloudAccountJson(u"at-kill"_s, u"rt-kill"_s), u"k@example.test"_s, u"Shop"_s));
        std::raise(SIGKILL);
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
    const auto oauth = f.Restart().GetServiceOAuth2(u"Shop"_s);
    ASSERT_NE(oauth, nullptr);
    EXPECT_EQ(oauth->Token().RefreshToken(), u"rt-kill");
}

// A check that still waits on the service while its account is deleted keeps
// the account and its sign-in object until it ends.
TEST(CloudAccounts, ARunningCheckOutlivesTheDeletedAccount)
{
    test::NoSessionBus noBus;
    TCloudAccountsFixture f;
    TCloudStorageManager& manager = GetCloudStorageManager();
    const auto oauth = f.AddSignedIn(u"Shop"_s);
    ASSERT_NE(oauth, nullptr);
    oauth->Token().SetAsExpired();
    ScriptPeer(f.client, u"token"_s, u"delay:1"_s);
    const qsizetype asked = CloudPeerRequests(f.client, u"/token"_s).size();
    std::atomic<int> result{-1};
    std::thread check([account = manager.GetItem(u"Shop"_s), &result] {
        result = account->GetOAuth2()->VerifyToken() ? 1 : 0;
    });
    ASSERT_TRUE(
        test::WaitUntil([&] { return CloudPeerRequests(f.client, u"/token"_s).size() > asked; }));
    manager.DeleteCloudStorage(u"Shop"_s);
    check.join();
    // The revocation came first: the renewal is refused, and said so.
    EXPECT_EQ(result.load(), 0);
    EXPECT_FALSE(f.Restart().Contains(u"Shop"_s));
}

// A refresh that ends after its account was deleted (the service did not
// take the revocation, so the refresh succeeds) while only the sign-in object
// is held: neither the gone account nor the list is touched.
TEST(CloudAccounts, ARefreshEndingAfterTheDeleteLeavesTheAccountGone)
{
    test::NoSessionBus noBus;
    TCloudAccountsFixture f;
    TCloudStorageManager& manager = GetCloudStorageManager();
    auto oauth = f.AddSignedIn(u"Shop"_s);
    ASSERT_NE(oauth, nullptr);
    oauth->Token().SetAsExpired();
    ScriptPeer(f.client, u"token"_s, u"delay:1"_s);
    ScriptPeer(f.client, u"revoke"_s, u"500"_s);
    const qsizetype asked = CloudPeerRequests(f.client, u"/token"_s).size();
    std::atomic<int> result{-1};
    std::thread check(
        [signIn = std::move(oauth), &result] { result = signIn->RefreshAccessToken() ? 1 : 0; });
    ASSERT_TRUE(
        test::WaitUntil([&] { return CloudPeerRequests(f.client, u"/token"_s).size() > asked; }));
    manager.DeleteCloudStorage(u"Shop"_s);
    check.join();
    EXPECT_EQ(result.load(), 1);
    EXPECT_FALSE(f.Restart().Contains(u"Shop"_s));
}

// An account held past its list (a check running at exit) saves nothing.
TEST(CloudAccounts, AnAccountOutlivingItsListSavesNothing)
{
    test::NoSessionBus noBus;
    TCloudAccountsFixture f;
    GetCloudStorageManager().AddCloudStorage(CloudAccount(u"Shop"_s, u"at-1"_s, u"rt-1"_s));
    const TCloudStorageServicePtr account = GetCloudStorageManager().GetItem(u"Shop"_s);
    ResetCloudStorageManager();
    account->SetEmail(u"late@example.test"_s);
    account->SetCredintials(CloudAccountJson(u"at-2"_s, u"rt-2"_s));
    const auto oauth = GetCloudStorageManager().GetServiceOAuth2(u"Shop"_s);
    ASSERT_NE(oauth, nullptr);
    EXPECT_EQ(oauth->Token().RefreshToken(), u"rt-1");
}

// Secrets the store cannot give at the start (its key is away, as a locked
// keyring would be) leave the account signed out for that run only: a save
// writes the references back, and a secret the store refuses to take loses
// neither the other accounts nor its own account's entry.
TEST(CloudAccounts, SecretsUnreadableAtTheStartKeepTheirReferences)
{
    test::NoSessionBus noBus;
    TCloudAccountsFixture f;
    GetCloudStorageManager().AddCloudStorage(CloudAccount(u"Shop"_s, u"at-kept"_s, u"rt-kept"_s));
    const QString access = f.StoredToken(u"Shop"_s, u"access_token"_s);
    const QString refresh = f.StoredToken(u"Shop"_s, u"refresh_token"_s);
    ASSERT_TRUE(TSecretStore::isReference(refresh)) << refresh.toStdString();
    const QString keyFile = ManagerSettings().SecretStore().keyFileName();
    ASSERT_TRUE(QFile::rename(keyFile, keyFile + u".away"_s));

    TCloudStorageManager& manager = f.Restart();
    const auto locked = manager.GetServiceOAuth2(u"Shop"_s);
    ASSERT_NE(locked, nullptr);
    EXPECT_TRUE(locked->Token().RefreshToken().isEmpty());
    manager.GetItem(u"Shop"_s)->SetEmail(u"b@example.test"_s);
    manager.AddCloudStorage(CloudAccount(u"Other"_s, u"at-new"_s, u"rt-new"_s));
    EXPECT_EQ(f.StoredToken(u"Shop"_s, u"access_token"_s), access);
    EXPECT_EQ(f.StoredToken(u"Shop"_s, u"refresh_token"_s), refresh);
    EXPECT_FALSE(f.StorageText().contains(u"rt-new"_s));

    ASSERT_TRUE(QFile::rename(keyFile + u".away"_s, keyFile));
    EXPECT_EQ(f.Restart().Items().size(), 2);
    const auto oauth = GetCloudStorageManager().GetServiceOAuth2(u"Shop"_s);
    ASSERT_NE(oauth, nullptr);
    EXPECT_EQ(oauth->Token().RefreshToken(), u"rt-kept");
    EXPECT_EQ(oauth->Token().AccessToken(), u"at-kept");
    EXPECT_EQ(GetCloudStorageManager().GetItem(u"Shop"_s)->Email(), u"b@example.test");
}

// A file the start could not read (another passphrase, a damage) is not
// overwritten by the next add: it is kept beside the new one.
TEST(CloudAccounts, AnUnreadableFileIsSetAsideBeforeTheNextSave)
{
    test::NoSessionBus noBus;
    TCloudAccountsFixture f;
    QDir().mkpath(QFileInfo(f.StorageFile()).absolutePath());
    const QByteArray unreadable = QByteArrayLiteral("\x01\x02 no accounts here \x03");
    {
        QFile file(f.StorageFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(unreadable);
    }
    f.Restart().AddCloudStorage(CloudAccount(u"Shop"_s, u"at-1"_s, u"rt-1"_s));
    const QFileInfoList aside = QFileInfo(f.StorageFile())
                                    .dir()
                                    .entryInfoList({u"storage.dat.unreadable-*"_s}, QDir::Files);
    ASSERT_EQ(aside.size(), 1);
    QFile kept(aside.first().absoluteFilePath());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), unreadable);
    EXPECT_TRUE(f.Restart().Contains(u"Shop"_s));
}

namespace {

// Signs in, refreshes, restarts and calls the API; then looks for every token,
// code and verifier in the files of the home, and for them and the client
// secret in the addresses the stand-in was sent.
void CloudExpectNoSecretsLeft(TCloudAccountsFixture& f)
{
    auto oauth = f.AddSignedIn(u"Shop"_s);
    ASSERT_TRUE(oauth->RefreshAccessToken());
    ASSERT_TRUE(CloudEchoWorks(oauth));
    oauth = f.Restart().GetServiceOAuth2(u"Shop"_s);
    ASSERT_NE(oauth, nullptr);
    ASSERT_TRUE(oauth->RefreshAccessToken());
    ASSERT_TRUE(CloudEchoWorks(oauth));
    ScriptPeer(f.client, u"token"_s, u"400"_s);
    EXPECT_FALSE(oauth->RefreshAccessToken());  // an error body in the log too

    QStringList secrets = {oauth->Token().RefreshToken(), f.client.clientSecret};
    for (const QJsonObject& entry : CloudPeerLog()) {
        const QUrlQuery body = CloudBodyOf(entry);
        for (const char* name : {"code", "code_verifier", "refresh_token"})
            if (!CloudField(body, name).isEmpty())
                secrets.append(CloudField(body, name));
        const QString bearer =
            entry.value(u"headers"_s).toObject().value(u"Authorization"_s).toString();
        if (bearer.startsWith(u"Bearer at-"))
            secrets.append(bearer.mid(7));
    }
    secrets.removeDuplicates();
    ASSERT_GE(secrets.size(), 6);
    QStringList atRest = secrets;
    atRest.removeAll(f.client.clientSecret);  // a deployment value of the settings
    f.services.EndLogs();
    EXPECT_EQ(test::FilesHoldingSecrets(f.home.path(), atRest), QStringList());
    for (const QString& secret : std::as_const(atRest))
        EXPECT_FALSE(f.StorageText().contains(secret)) << secret.toStdString();
    // The client secret is a deployment value of the settings, but no log
    // line may hold it either.
    EXPECT_EQ(test::FilesHoldingSecrets(
                  f.home.path() + u"/data/Logs"_s, QStringList{f.client.clientSecret}),
        QStringList());
    for (const QJsonObject& entry : CloudPeerLog()) {
        const QString target = entry.value(u"target"_s).toString();
        for (const QString& secret : std::as_const(secrets))
            EXPECT_FALSE(target.contains(secret)) << target.toStdString();
    }
}

}  // namespace

TEST(CloudSecrets, NoTokenAtRestOrInAnAddressWithTheKeyring)
{
    test::PrivateSessionBus bus;
    ASSERT_TRUE(bus.error().isEmpty()) << bus.error().toStdString();
    TCloudAccountsFixture f;
    CloudExpectNoSecretsLeft(f);
    const QString reference = f.StoredToken(u"Shop"_s, u"access_token"_s);
    EXPECT_TRUE(TSecretStore::isKeyringReference(reference)) << reference.toStdString();
}

TEST(CloudSecrets, NoTokenAtRestOrInAnAddressWithoutABus)
{
    test::NoSessionBus noBus;
    TCloudAccountsFixture f;
    CloudExpectNoSecretsLeft(f);
}

}  // namespace tb
