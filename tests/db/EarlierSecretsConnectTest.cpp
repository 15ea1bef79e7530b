// Settings of the earlier form, whose database password is a code string in
// the profile text, still connect to the test server; the next save moves
// the password into the secret store (the secret file without a bus, the
// keyring on a private one) and no file of the settings home holds it.
#include "platform/botan/Ciphers.h"
#include "platform/mysql/MySqlConnection.h"
#include "settings/SecretStore.h"
#include "settings/SettingsRegistry.h"
#include "support/PrivateSessionBus.h"
#include "support/SecretScan.h"
#include "support/StoreConnectionTestSupport.h"

#include <QtCore/QUuid>

namespace tb {

using namespace tb::test;

TEST_F(StoreConnectionTest, SettingsOfTheEarlierFormConnectWithTheirMovedPassword)
{
    ScratchDatabase db(QStringLiteral("earlier"));
    // A user of our own, since the test server's needs no password.
    const QString user = QStringLiteral("tbold_") + db.name().right(8);
    const QString password = QStringLiteral("Pä55-") + QUuid::createUuid().toString(QUuid::Id128);
    db.exec(QStringLiteral("CREATE USER '%1'@'127.0.0.1' IDENTIFIED BY '%2'").arg(user, password));
    db.exec(QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'127.0.0.1'").arg(db.name(), user));
    struct Drop {
        ScratchDatabase& db;
        QString user;
        ~Drop() { db.exec(QStringLiteral("DROP USER '%1'@'127.0.0.1'").arg(user)); }
    } drop{db, user};

    const ServerAddress server = testServer();
    // No bus first: this process reaches a session bus only with the keyring case.
    for (const bool withKeyring : {false, true}) {
        SCOPED_TRACE(withKeyring ? "keyring on a private bus" : "no bus");
        std::unique_ptr<PrivateSessionBus> bus;
        std::unique_ptr<NoSessionBus> noBus;
        if (withKeyring) {
            bus = std::make_unique<PrivateSessionBus>();
            ASSERT_EQ(bus->error(), QString());
        } else {
            noBus = std::make_unique<NoSessionBus>();
        }
        {
            const QString text = QStringLiteral("[Earlier]\r\nDatabaseConnectionType=direct\r\n")
                + QStringLiteral("DatabaseUrl=%1\r\nDatabasePort=%2\r\n")
                      .arg(server.host)
                      .arg(server.port)
                + QStringLiteral("DatabaseUserName=%1\r\nDatabaseName=%2\r\n").arg(user, db.name())
                + QStringLiteral("DatabasePassword=") + EncryptStr(password)
                + QStringLiteral("\r\n");
            TSettingsRegistry list(RegistryRootKey() + QStringLiteral("\\SettingsList"));
            list.WriteBinary(
                QStringLiteral("ConfigList_2_0"), QByteArray("\xEF\xBB\xBF") + text.toUtf8());
            TSettingsRegistry globals(RegistryRootKey() + QStringLiteral("\\Settings"));
            globals.WriteString(QStringLiteral("currentconfigname"), QStringLiteral("Earlier"));
            ASSERT_TRUE(list.Flush() && globals.Flush());
        }
        settings_ = TCustomManagerSettings::Create<TManagerSettings>();
        settings_->LoadFromRegistry();
        ASSERT_TRUE(settings_->ConfigNameExists(QStringLiteral("Earlier")));
        {
            auto connection = connectionFor(QStringLiteral("Earlier"));
            connection->Connect();
            EXPECT_EQ(
                connection->Connection().query(QStringLiteral("SELECT CURRENT_USER()"))->text(0, 0),
                user + QStringLiteral("@127.0.0.1"));
            connection->Disconnect();
        }
        ASSERT_TRUE(settings_->SaveToRegistry());
        EXPECT_EQ(settings_->SecretStore().usesKeyring(), withKeyring);
        EXPECT_EQ(FilesHoldingSecrets(dir_.path(), {password}), QStringList());
        const QString reference = settings_->FindConfigItemByName(QStringLiteral("Earlier"))
                                      ->ValueByName(QStringLiteral("DatabasePassword"))
                                      ->SecretReference();
        if (bus) {
            EXPECT_EQ(bus->lookup(InternalProjectName(), reference.section(QLatin1Char(':'), 2)),
                password);
        }

        // The saved form connects as well.
        settings_ = TCustomManagerSettings::Create<TManagerSettings>();
        settings_->LoadFromRegistry();
        auto again = connectionFor(QStringLiteral("Earlier"));
        again->Connect();
        EXPECT_TRUE(again->Connected());
        again->Disconnect();
        again.reset();
        settings_.reset();
        QFile::remove(
            TSettingsRegistry(RegistryRootKey() + QStringLiteral("\\Settings")).FileName());
    }
}

}  // namespace tb
