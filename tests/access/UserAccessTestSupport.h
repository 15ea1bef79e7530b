#pragma once
// A shop of the test server under the user-access manager: a fixture copy,
// a profile and a store connection of a private settings store, quick
// password hashes, a clock the test moves, and a stand-in for the windows'
// side that records what the manager asks of it.

#include "access/Permissions.h"
#include "access/UserAccessManager.h"
#include "platform/botan/PasswordHash.h"
#include "support/StoreConnectionTestSupport.h"

#include <QtCore/QProcess>

#include <functional>
#include <memory>
#include <vector>

namespace tb::accesstest {

// What the manager asked of the windows.
class RecordingAccessUi : public IUserAccessUi {
public:
    bool ExecLoginDialog(const TLoginDialogRequest& ARequest) override
    {
        dialogs.push_back(ARequest);
        return onDialog ? onDialog(ARequest) : false;
    }
    void SetMainFormLocked(bool ALocked, const QString& AReason) override
    {
        locked = ALocked;
        lockReason = AReason;
    }
    void ApplyControlPermissions() override { ++applied; }
    void CloseNotAllowedForms() override { ++closes; }
    bool ModalDialogOpen() override { return modal; }
    void HideSplash() override { }

    std::vector<TLoginDialogRequest> dialogs;
    std::function<bool(const TLoginDialogRequest&)> onDialog;
    bool locked = false;
    QString lockReason;
    int applied = 0;
    int closes = 0;
    bool modal = false;
};

class UserAccessShopTest : public StoreConnectionTest {
protected:
    void OpenShop(test::OpenCart AVersion = test::OpenCart::V3038)
    {
        Db = std::make_unique<test::ScratchDatabase>(QStringLiteral("access"));
        Db->loadOpenCart(AVersion);
        Profile = profile(QStringLiteral("Shop"), Db->name());
        // Argon2 at its default cost takes long under the sanitizers; the
        // form of the hash is the same.
        settings_->SetSettings(
            QStringLiteral("UserPasswordHashParams"), QStringLiteral("m=64,t=1,p=1"));
        Connection = connectionFor(QStringLiteral("Shop"));
        Connection->Connect();
    }
    void TearDown() override
    {
        Managers.clear();
        Connection.reset();
        Db.reset();
        StoreConnectionTest::TearDown();
    }
    // A manager as a new start of the program makes it, on the shop's connection.
    TCustomUserAccessManager& NewManager(IUserAccessUi* AUi = nullptr)
    {
        TUserAccessOptions options;
        options.Connection = [this] { return Connection.get(); };
        options.Clock = [this] { return Now; };
        auto manager = std::make_unique<TUserAccessOpenCart>(options);
        manager->Initialize();
        manager->SetUi(AUi);
        Managers.push_back(std::move(manager));
        return *Managers.back();
    }
    // Switches protection on: the admin user with the default password.
    void Protect()
    {
        TCustomUserAccessManager& manager = NewManager();
        ASSERT_EQ(manager.UserRightTableExists(), TAccessControlState::Off);
        ASSERT_TRUE(manager.CreateUserAccessDB());
    }
    void AddRole(const QString& AName, const TPermissions& APermissions)
    {
        Db->exec(QStringLiteral("INSERT INTO tb_admin_roles (role_name, user_permissions, "
                                "enable_plugins_list) VALUES ('%1', '%2', '')")
                     .arg(AName, PermissionsToText(APermissions)));
    }
    void AddUser(const QString& AName, const QString& APassword, const QString& ARole,
        int AStatus = 1, int AIsLogout = 0, int ALogoutTime = 5)
    {
        AddUserRow(
            AName, HashPassword(APassword, {64, 1, 1}), ARole, AStatus, AIsLogout, ALogoutTime);
    }
    // The role "Clerks" with the rights and its user "clerk".
    void AddClerk(const QString& APassword, std::initializer_list<int> ARights)
    {
        TPermissions rights;
        for (int right : ARights)
            rights.Set(right);
        AddRole(QStringLiteral("Clerks"), rights);
        AddUser(QStringLiteral("clerk"), APassword, QStringLiteral("Clerks"));
    }
    void AddUserRow(const QString& AName, const QString& AStored, const QString& ARole,
        int AStatus = 1, int AIsLogout = 0, int ALogoutTime = 5)
    {
        Db->exec(QStringLiteral("INSERT INTO tb_admin_users (user_name, user_password, role_id, "
                                "user_status, is_logout, logout_time) SELECT '%1', '%2', role_id, "
                                "%3, %4, %5 FROM tb_admin_roles WHERE role_name = '%6'")
                     .arg(AName, AStored)
                     .arg(AStatus)
                     .arg(AIsLogout)
                     .arg(ALogoutTime)
                     .arg(ARole));
    }
    QString StoredPassword(const QString& AUser)
    {
        return Db
            ->scalar(QStringLiteral("SELECT user_password FROM tb_admin_users WHERE "
                                    "user_name = '%1'")
                         .arg(AUser))
            .toString();
    }
    // One statement through the Debian mariadb client, as a person checks
    // what the program wrote: its tab-separated output.
    QString MariadbClient(const QString& ASql)
    {
        const test::ServerAddress a = test::testServer();
        QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + a.socket,
            QStringLiteral("--user=") + a.user, QStringLiteral("-N"), QStringLiteral("-B"),
            QStringLiteral("-e"), ASql, Db->name()};
        if (!a.password.isEmpty())
            args.insert(3, QStringLiteral("--password=") + a.password);
        QProcess client;
        client.start(QStringLiteral("mariadb"), args);
        if (!client.waitForFinished(60000) || client.exitCode() != 0)
            ADD_FAILURE() << "mariadb: " << client.readAllStandardError().toStdString();
        return QString::fromUtf8(client.readAllStandardOutput());
    }

    std::unique_ptr<test::ScratchDatabase> Db;
    TConfigItem* Profile = nullptr;
    std::unique_ptr<TTbConnection> Connection;
    std::vector<std::unique_ptr<TCustomUserAccessManager>> Managers;
    qint64 Now = 1000000;
};

}  // namespace tb::accesstest
