#pragma once
// Store connections on the test MariaDB server (header only, for test
// programs that link the db library): a private settings store per
// test (registry and data folder in a temporary folder) with profiles that
// point at the test server, and scratch shop databases.

#include "db/ConnectionController.h"
#include "db/SampleDatabase.h"
#include "db/TbConnection.h"
#include "db/TbConnectionHooks.h"
#include "platform/PlatformTestSupport.h"
#include "platform/mysql/MySqlMonitor.h"
#include "settings/ConfigItem.h"
#include "settings/ConnectionConversions.h"
#include "settings/ManagerSettings.h"
#include "support/BridgeTestEnv.h"
#include "support/PrivateSettingsHome.h"
#include "support/TestServer.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace tb::test {

// Points a profile at a database of the test server, reached by TCP as the
// given kind of connection.
inline void PointAtTestServer(TConfigItem* AItem, const QString& ADatabase,
    TDatabaseConnectionType AKind = TDatabaseConnectionType::dctDirect)
{
    const ServerAddress a = testServer();
    AItem->SetSettings(
        QStringLiteral("DatabaseConnectionType"), DatabaseConnectionTypeToStr(AKind));
    AItem->SetDatabaseConnectionType(AKind);
    AItem->SetSettings(QStringLiteral("DatabaseUrl"), a.host);
    AItem->SetIntegerSettings(QStringLiteral("DatabasePort"), a.port);
    AItem->SetSettings(QStringLiteral("DatabaseUserName"), a.user);
    AItem->SetSettings(QStringLiteral("DatabasePassword"), a.password);
    AItem->SetSettings(QStringLiteral("DatabaseName"), ADatabase);
}

// A bridge profile on the test bridge whose shop (a database of the test
// server) and local copy are both named ADatabase, so that a captured
// statement runs alike on both. AUrl: a bridge file of the test's own
// (PrivateBridge) in place of the shared one.
inline void PointAtTestBridge(
    TConfigItem* AItem, const QString& ADatabase, const BridgeEnv& AEnv, const QString& AUrl = {})
{
    PointAtTestServer(AItem, QString(), TDatabaseConnectionType::dctBridge);
    AItem->SetSettings(QStringLiteral("BridgeDatabaseName"), ADatabase);
    AItem->SetSettings(QStringLiteral("BridgeAddress"), AUrl.isEmpty() ? AEnv.url : AUrl);
    AItem->SetSettings(QStringLiteral("BridgeLogin"), AEnv.login);
    AItem->SetSettings(QStringLiteral("BridgePassword"), AEnv.password);
    AItem->SetSettings(QStringLiteral("BridgeAuthHash"), QStringLiteral("SHA256"));
}

// The sample shop restored into ADatabase of the test server (made when
// missing) by the registered restorer.
inline ::testing::AssertionResult RestoreSampleShopOnTestServer(const QString& ADatabase)
{
    TMySqlConnection c;
    TMySqlConnectOptions o = mysqlOptions();
    o.database = ADatabase;
    QString error;
    if (RestoreSampleData(c, o, error))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << error.toStdString();
}

}  // namespace tb::test

namespace tb {

// The local server of the local copy, stood in for by the test server: what
// the hook hands out are real session options.
class TestLocalServer : public tb::ITbLocalServer {
public:
    tb::TMySqlConnectOptions LocalServerOptions(const TConfigItem&) override
    {
        ++calls;
        return tb::test::mysqlOptions();
    }
    int calls = 0;
};

// The sync controller of a bridge profile, recording what it is handed (the
// real one belongs to the local copy); like the real one it takes back a
// statement whose failure follows (statements captured one at a time).
class RecordingSync : public tb::ITbSyncController {
public:
    explicit RecordingSync(QStringList& AOut) : out(AOut) { }
    void AddSQL(const QString& ASQL) override { out.append(ASQL); }
    void AddStatementSQL(const QString& ASQL, quint64 AStatement) override
    {
        AddSQL(ASQL);
        last = AStatement;
    }
    void StatementDone(quint64 AStatement, const tb::TMySqlStatementOutcome& AOutcome) override
    {
        if (AOutcome.failed() && AStatement == last && !out.isEmpty())
            out.removeLast();
        last = 0;
    }
    void BatchDataContinue() override { }
    void WriteBatchDataToDB() override { }
    void BatchDataSuspend() override { }
    QStringList& out;
    quint64 last = 0;
};

// The hooks a bridge profile of a test connects through: a sync controller
// that records what it is handed, and the test server as the local copy's
// server. Both are taken down when this goes, also when an assertion ends
// the test early.
class RecordingBridgeHooks {
public:
    RecordingBridgeHooks()
    {
        tb::SetSyncControllerFactory([this](tb::TTbConnection&, const TConfigItem&) {
            return std::make_unique<RecordingSync>(handed);
        });
        tb::SetLocalServer(&local);
    }
    ~RecordingBridgeHooks()
    {
        tb::SetLocalServer(nullptr);
        tb::SetSyncControllerFactory({});
    }
    RecordingBridgeHooks(const RecordingBridgeHooks&) = delete;
    RecordingBridgeHooks& operator=(const RecordingBridgeHooks&) = delete;

    QStringList handed;
    TestLocalServer local;
};

class StoreConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        settings_ = TCustomManagerSettings::Create<TManagerSettings>();
    }
    void TearDown() override { settings_.reset(); }

    // A profile of the given kind that reaches the test server by TCP.
    TConfigItem* profile(const QString& AName, const QString& ADatabase,
        TDatabaseConnectionType AKind = TDatabaseConnectionType::dctDirect)
    {
        TConfigItem* item = settings_->AddConfigItem(AName);
        tb::test::PointAtTestServer(item, ADatabase, AKind);
        return item;
    }

    // A bridge profile ("bridge") on a database of the test server.
    TConfigItem* bridgeProfile(const QString& ADatabase)
    {
        TConfigItem* item =
            profile(QStringLiteral("bridge"), QString(), TDatabaseConnectionType::dctBridge);
        item->SetSettings(QStringLiteral("BridgeDatabaseName"), ADatabase);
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

    // The registry and data folder of the test (the old places come back
    // when the fixture goes).
    tb::test::PrivateSettingsHome dir_;
    std::unique_ptr<TManagerSettings> settings_;
};

}  // namespace tb
