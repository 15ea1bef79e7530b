// Where passwords and keys are kept: in a keyring on a private session bus,
// in the secret file when there is no bus; what the settings files hold
// (references only), settings of the earlier code-string form, damaged
// secret files, imports and deleted profiles.
#include "SettingsTestSupport.h"

#include "platform/botan/Ciphers.h"
#include "settings/IniFile.h"
#include "settings/SecretStore.h"
#include "support/PrivateSessionBus.h"
#include "support/SecretScan.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>

namespace tb {

using namespace tb::test;

namespace {

const QString kSecretKeyLine =
    QStringLiteral("b3BlbnNzaC1rZXktdjEAAAAABG5vbmUAAAAEbm9uZQAAAAAAAAABAAAAMwAAAAtzc2gtZW");
const QString kSecretKeyText = QStringLiteral("-----BEGIN OPENSSH PRIVATE KEY-----\r\n")
    + kSecretKeyLine + QStringLiteral("\r\n-----END OPENSSH PRIVATE KEY-----\r\n");

struct TSecretStoreTestValue {
    const char* key;
    QString secret;
};

// One secret of each kind of connection.
const QList<TSecretStoreTestValue>& secretStoreTestValues()
{
    static const QList<TSecretStoreTestValue> values = {
        {"DatabasePassword", QStringLiteral("db-pässword-4711")},
        {"SSHPrivateKey", kSecretKeyText},
        {"SMTPPassword", QStringLiteral("mail secret 0815")},
        {"UseWWWProxyUserPassword", QStringLiteral("proxy-secret-42")},
    };
    return values;
}

QStringList secretStoreTestSecrets()
{
    QStringList secrets = {kSecretKeyLine};
    for (const auto& value : secretStoreTestValues())
        secrets.append(value.secret);
    return secrets;
}

void fillSecrets(TConfigItem& AItem)
{
    for (const auto& value : secretStoreTestValues())
        AItem.SetSettings(QString::fromLatin1(value.key), value.secret);
}

void expectSecretsOf(const TConfigItem& AItem)
{
    for (const auto& value : secretStoreTestValues())
        EXPECT_EQ(AItem.GetSettings(QString::fromLatin1(value.key)), value.secret) << value.key;
}

QString referenceOf(const TConfigItem& AItem, const char* AKey)
{
    return AItem.ValueByName(QString::fromLatin1(AKey))->SecretReference();
}

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QFileDevice::Permissions permissionsOf(const QString& AFile)
{
    // ReadUser and WriteUser mirror the owner's bits for the owner.
    return QFileInfo(AFile).permissions()
        & ~(QFileDevice::ReadUser | QFileDevice::WriteUser | QFileDevice::ExeUser);
}

}  // namespace

TEST_F(SettingsStoreTest, WithAKeyringOnThePrivateBusThePasswordsLiveThere)
{
    PrivateSessionBus bus;
    ASSERT_EQ(bus.error(), QString());
    auto manager = loadedManager();
    TConfigItem* shop = manager->AddConfigItem(QStringLiteral("Shop"));
    fillSecrets(*shop);
    ASSERT_TRUE(manager->SaveToRegistry());
    EXPECT_TRUE(manager->SecretStore().usesKeyring())
        << qPrintable(manager->SecretStore().keyringAbsence());

    // The keyring holds each under the id the settings file names.
    const QString reference = referenceOf(*shop, "DatabasePassword");
    ASSERT_TRUE(reference.startsWith(QStringLiteral("secret:keyring:"))) << qPrintable(reference);
    EXPECT_EQ(bus.lookup(InternalProjectName(), reference.section(QLatin1Char(':'), 2)),
        QStringLiteral("db-pässword-4711"));
    EXPECT_FALSE(QFileInfo::exists(manager->SecretStore().secretFileName()));
    EXPECT_EQ(FilesHoldingSecrets(home_->path(), secretStoreTestSecrets()), QStringList());

    auto again = loadedManager();
    const TConfigItem* loaded = again->FindConfigItemByName(QStringLiteral("Shop"));
    ASSERT_NE(loaded, nullptr);
    expectSecretsOf(*loaded);
    EXPECT_EQ(referenceOf(*loaded, "DatabasePassword"), reference);

    // An emptied password leaves the keyring with the next save.
    again->FindConfigItemByName(QStringLiteral("Shop"))
        ->SetSettings(QStringLiteral("DatabasePassword"), QString());
    ASSERT_TRUE(again->SaveToRegistry());
    EXPECT_EQ(bus.lookup(InternalProjectName(), reference.section(QLatin1Char(':'), 2)), QString());
}

TEST_F(SettingsStoreTest, WithoutABusThePasswordsLiveInTheSecretFile)
{
    NoSessionBus noBus;
    auto manager = loadedManager();
    TConfigItem* shop = manager->AddConfigItem(QStringLiteral("Shop"));
    fillSecrets(*shop);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(manager->SaveToRegistry());
    // No bus is no reason to wait.
    EXPECT_LT(timer.elapsed(), 3000);
    TSecretStore& store = manager->SecretStore();
    EXPECT_FALSE(store.usesKeyring());
    EXPECT_TRUE(store.keyringAbsence().contains(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")));
    EXPECT_TRUE(referenceOf(*shop, "SMTPPassword").startsWith(QStringLiteral("secret:file:")));
    EXPECT_EQ(permissionsOf(store.keyFileName()), kOwnerOnly);
    EXPECT_EQ(permissionsOf(store.secretFileName()), kOwnerOnly);
    EXPECT_EQ(QFileInfo(store.keyFileName()).size(), 32);
    EXPECT_EQ(FilesHoldingSecrets(home_->path(), secretStoreTestSecrets()), QStringList());
    // A save of unchanged passwords leaves the secret file as it is.
    const QByteArray sealed = [&store] {
        QFile file(store.secretFileName());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    ASSERT_TRUE(manager->SaveToRegistry());
    QFile sealedAgain(store.secretFileName());
    ASSERT_TRUE(sealedAgain.open(QIODevice::ReadOnly));
    EXPECT_EQ(sealedAgain.readAll(), sealed);

    auto again = loadedManager();
    const TConfigItem* loaded = again->FindConfigItemByName(QStringLiteral("Shop"));
    ASSERT_NE(loaded, nullptr);
    expectSecretsOf(*loaded);

    // A deleted profile's secrets go with the next save.
    const QString smtp = referenceOf(*loaded, "SMTPPassword");
    ASSERT_TRUE(again->DeleteConfigItem(QStringLiteral("Shop")));
    ASSERT_TRUE(again->SaveToRegistry());
    EXPECT_THROW(again->SecretStore().fetch(smtp), ESecretError);
}

TEST_F(SettingsStoreTest, ADamagedSecretFileIsAnErrorInWordsNeverAnEmptyPassword)
{
    NoSessionBus noBus;
    {
        auto manager = loadedManager();
        TConfigItem* shop = manager->AddConfigItem(QStringLiteral("Shop"));
        fillSecrets(*shop);
        ASSERT_TRUE(manager->SaveToRegistry());
    }
    const QString secretFile = newManager()->SecretStore().secretFileName();
    const QString keyFile = newManager()->SecretStore().keyFileName();
    QFile file(secretFile);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    file.close();
    QByteArray flipped = whole;
    flipped[flipped.size() - 3] = char(flipped.at(flipped.size() - 3) ^ 0x01);

    struct Case {
        const char* what;
        std::function<void()> damage;
        QString said;
    } cases[] = {
        {"a changed byte", [&] { WritePrivateFile(secretFile, flipped); },
            QStringLiteral("is damaged")},
        {"a cut file", [&] { WritePrivateFile(secretFile, whole.left(20)); },
            QStringLiteral("is damaged")},
        {"no key file", [&] { QFile::remove(keyFile); }, QStringLiteral("is missing")},
    };
    const QByteArray key = [&keyFile] {
        QFile k(keyFile);
        return k.open(QIODevice::ReadOnly) ? k.readAll() : QByteArray();
    }();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WritePrivateFile(secretFile, whole);
        WritePrivateFile(keyFile, key);
        c.damage();
        auto manager = loadedManager();
        TConfigItem* shop = manager->FindConfigItemByName(QStringLiteral("Shop"));
        ASSERT_NE(shop, nullptr);
        try {
            const TMySQLSettings mysql = shop->MySQLSettings();
            ADD_FAILURE() << "read a password: " << mysql.Password.size() << " characters";
        } catch (const ESecretError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("DatabasePassword")))
                << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(QStringLiteral("\"Shop\"")))
                << qPrintable(e.message());
            EXPECT_TRUE(e.message().contains(c.said)) << qPrintable(e.message());
        }
        // A save keeps the references of what it could not read, and
        // changes nothing of the secret file.
        EXPECT_TRUE(manager->SaveToRegistry());
        EXPECT_EQ(referenceOf(*loadedManager()->FindConfigItemByName(QStringLiteral("Shop")),
                      "DatabasePassword"),
            referenceOf(*shop, "DatabasePassword"));
        // A new password cannot be stored over secrets that cannot be read.
        shop->SetSettings(QStringLiteral("SMTPPassword"), QStringLiteral("new"));
        EXPECT_FALSE(manager->SaveToRegistry());
    }
}

TEST_F(SettingsStoreTest, EarlierCodeStringsAreReadAndLeaveTheSettingsFileOnSave)
{
    NoSessionBus noBus;
    {
        // The profile text as earlier versions stored it.
        QString text = QStringLiteral("[Old shop]\r\nDatabaseConnectionType=direct\r\n");
        for (const auto& value : secretStoreTestValues()) {
            QString stored = value.secret;
            stored.replace(QLatin1String("\r\n"), QLatin1String("/r/n"));
            text += QString::fromLatin1(value.key) + QLatin1Char('=') + EncryptStr(stored)
                + QStringLiteral("\r\n");
        }
        TSettingsRegistry list(RegistryRootKey() + QStringLiteral("\\SettingsList"));
        list.WriteBinary(
            QStringLiteral("ConfigList_2_0"), QByteArray("\xEF\xBB\xBF") + text.toUtf8());
        TSettingsRegistry settings(RegistryRootKey() + QStringLiteral("\\Settings"));
        settings.WriteString(QStringLiteral("currentconfigname"), QStringLiteral("Old shop"));
        ASSERT_TRUE(list.Flush());
        ASSERT_TRUE(settings.Flush());
    }
    ASSERT_FALSE(FilesHoldingSecrets(home_->path(), secretStoreTestSecrets()).isEmpty());
    auto manager = loadedManager();
    TConfigItem* shop = manager->FindConfigItemByName(QStringLiteral("Old shop"));
    ASSERT_NE(shop, nullptr);
    expectSecretsOf(*shop);
    ASSERT_TRUE(manager->SaveToRegistry());
    EXPECT_EQ(FilesHoldingSecrets(home_->path(), secretStoreTestSecrets()), QStringList());
    expectSecretsOf(*loadedManager()->FindConfigItemByName(QStringLiteral("Old shop")));
}

TEST_F(SettingsStoreTest, ImportsTakeEarlierCodeStringsButNoReferences)
{
    NoSessionBus noBus;
    auto manager = loadedManager();
    TConfigItem* kept = manager->AddConfigItem(QStringLiteral("Kept"));
    kept->SetSettings(QStringLiteral("DatabasePassword"), QStringLiteral("kept-secret"));
    kept->SetSettings(QStringLiteral("SMTPPassword"), QStringLiteral("mail-secret"));
    ASSERT_TRUE(manager->SaveToRegistry());

    TTbIniFile ini;
    // An export of an earlier version carries its passwords as code strings.
    ini.WriteString(QStringLiteral("Earlier"), QStringLiteral("DatabasePassword"),
        EncryptStr(QStringLiteral("earlier-secret")));
    // A reference in a file someone sends points into this installation's
    // store (here at another profile's password): it is not taken.
    ini.WriteString(QStringLiteral("Forged"), QStringLiteral("DatabaseUrl"),
        QStringLiteral("attacker.example.com"));
    ini.WriteString(QStringLiteral("Forged"), QStringLiteral("DatabasePassword"),
        referenceOf(*kept, "SMTPPassword"));
    // An export of ours has none: a replaced profile keeps its own.
    ini.WriteString(
        QStringLiteral("Kept"), QStringLiteral("DatabaseUrl"), QStringLiteral("db.lan"));
    const QString file = path(QStringLiteral("import.ini"));
    ini.SaveToFile(file, TIniEncoding::Utf16LeBom, TIniLayout::WindowsProfile);

    struct Answers : ISettingsDialogs {
        void ShowMessageWarning(const QString& AText) override { warnings.append(AText); }
        bool ShowConfirmation(const QString&) override { return true; }
        QStringList warnings;
    } answers;
    manager->SetDialogs(&answers);
    EXPECT_EQ(manager->LoadFromIniFile(file).split(QStringLiteral("\r\n")),
        (QStringList{QStringLiteral("Earlier"), QStringLiteral("Forged"), QStringLiteral("Kept")}));
    EXPECT_EQ(answers.warnings,
        QStringList{QStringLiteral(
            "Exported settings hold no passwords or keys; enter them again for: Forged")});
    EXPECT_EQ(manager->FindConfigItemByName(QStringLiteral("Earlier"))
                  ->GetSettings(QStringLiteral("DatabasePassword")),
        QStringLiteral("earlier-secret"));
    EXPECT_EQ(manager->FindConfigItemByName(QStringLiteral("Forged"))
                  ->GetSettings(QStringLiteral("DatabasePassword")),
        QString());
    EXPECT_EQ(kept->GetSettings(QStringLiteral("DatabaseUrl")), QStringLiteral("db.lan"));
    EXPECT_EQ(kept->GetSettings(QStringLiteral("DatabasePassword")), QStringLiteral("kept-secret"));
    manager->SetDialogs(nullptr);
}

}  // namespace tb
