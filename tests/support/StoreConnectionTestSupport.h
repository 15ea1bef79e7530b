#pragma once
// Store connections on the test MariaDB server (header only, for test
// programs that link the db library): a private settings store per
// test (registry and data folder in a temporary folder) with profiles that
// point at the test server, and scratch shop databases.

#include "db/ConnectionController.h"
#include "db/TbConnection.h"
#include "settings/ConfigItem.h"
#include "settings/ConnectionConversions.h"
#include "settings/ManagerSettings.h"
#include "support/TestServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The local server of the local copy, stood in for by the test server: what
// the hook hands out are real session options.
class TestLocalServer : public tb::ITbLocalServer {
public:
    tb::TMySqlConnectOptions LocalServerOptions(const TConfigItem&) override
    {
        const tbtest::ServerAddress a = tbtest::testServer();
        tb::TMySqlConnectOptions o;
        o.unixSocket = a.socket;
        o.user = a.user;
        o.password = a.password;
        ++calls;
        return o;
    }
    int calls = 0;
};

// The sync controller of a bridge profile, recording what it is handed (the
// real one belongs to the local copy).
class RecordingSync : public tb::ITbSyncController {
public:
    explicit RecordingSync(QStringList& AOut) : out(AOut) { }
    void AddSQL(const QString& ASQL) override { out.append(ASQL); }
    void BatchDataContinue() override { }
    void WriteBatchDataToDB() override { }
    void BatchDataSuspend() override { }
    QStringList& out;
};

class StoreConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        oldConfig_ = qgetenv("XDG_CONFIG_HOME");
        oldData_ = qgetenv("XDG_DATA_HOME");
        qputenv("XDG_CONFIG_HOME", (dir_.path() + QStringLiteral("/config")).toUtf8());
        qputenv("XDG_DATA_HOME", (dir_.path() + QStringLiteral("/data")).toUtf8());
        settings_ = TCustomManagerSettings::Create<TManagerSettings>();
    }
    void TearDown() override
    {
        settings_.reset();
        qputenv("XDG_CONFIG_HOME", oldConfig_);
        qputenv("XDG_DATA_HOME", oldData_);
    }

    // A profile of the given kind that reaches the test server by TCP.
    TConfigItem* profile(const QString& AName, const QString& ADatabase,
        TDatabaseConnectionType AKind = TDatabaseConnectionType::dctDirect)
    {
        const tbtest::ServerAddress a = tbtest::testServer();
        TConfigItem* item = settings_->AddConfigItem(AName);
        item->SetSettings(
            QStringLiteral("DatabaseConnectionType"), DatabaseConnectionTypeToStr(AKind));
        item->SetDatabaseConnectionType(AKind);
        item->SetSettings(QStringLiteral("DatabaseUrl"), a.host);
        item->SetIntegerSettings(QStringLiteral("DatabasePort"), a.port);
        item->SetSettings(QStringLiteral("DatabaseUserName"), a.user);
        item->SetSettings(QStringLiteral("DatabasePassword"), a.password);
        item->SetSettings(QStringLiteral("DatabaseName"), ADatabase);
        return item;
    }

    std::unique_ptr<tb::TTbConnection> connectionFor(const QString& AProfile)
    {
        return tb::ConnectionController().CreateStoreDBConnection(AProfile, settings_.get());
    }

    // Runs the event loop until the condition holds or the time is up.
    static bool waitFor(const std::function<bool()>& ACondition, int AMilliseconds = 5000)
    {
        QDeadlineTimer deadline(AMilliseconds);
        while (!ACondition()) {
            if (deadline.hasExpired())
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }
    static void spin(int AMilliseconds)
    {
        waitFor([] { return false; }, AMilliseconds);
    }

    QTemporaryDir dir_;
    std::unique_ptr<TManagerSettings> settings_;

private:
    QByteArray oldConfig_;
    QByteArray oldData_;
};
