#pragma once
// A bridge profile's store connection on the program's private local server:
// a real mariadbd in a temporary data folder, the local copy hooks
// registered with it, the sample shop restorer of the backup engine; and a
// shop on the test server behind the real bridge file.

#include "automation/SampleDatabaseRestorer.h"
#include "db/LocalCopyHooks.h"
#include "db/SampleDatabase.h"
#include "platform/localserver/LocalServer.h"

#include "support/BridgeTestEnv.h"
#include "support/StoreConnectionTestSupport.h"

#include <gtest/gtest.h>

namespace tb::test {

// The local copy's database of the tests.
inline const QString kCopy = QStringLiteral("tb_local_copy");

}  // namespace tb::test

namespace tb {

class LocalCopyConnection : public StoreConnectionTest {
protected:
    void SetUp() override
    {
        StoreConnectionTest::SetUp();
        ASSERT_TRUE(base_.isValid());
        tb::RegisterSampleDatabaseRestorer();
        startServer();
    }
    void TearDown() override
    {
        tb::RegisterLocalCopyHooks(nullptr);
        hook_.reset();
        server_.reset();
        tb::SetSampleDatabaseRestorer(nullptr);
        StoreConnectionTest::TearDown();
    }

    void startServer()
    {
        tb::TLocalServerOptions o;
        o.baseFolder = base_.path();
        server_ = std::make_unique<tb::TLocalServer>(o);
        hook_ = std::make_unique<tb::TLocalServerHook>(*server_);
        tb::RegisterLocalCopyHooks(hook_.get());
    }
    void stopServer()
    {
        tb::RegisterLocalCopyHooks(nullptr);
        hook_.reset();
        server_->stop();
        server_.reset();
    }

    // A bridge profile whose local copy is the database ADatabase.
    TConfigItem* bridgeProfile(const QString& ADatabase)
    {
        TConfigItem* item =
            profile(QStringLiteral("bridge"), QString(), TDatabaseConnectionType::dctBridge);
        item->SetSettings(QStringLiteral("BridgeDatabaseName"), ADatabase);
        return item;
    }

    // The shop AShop on the test server gets the sample catalogue and a
    // bridge profile whose local copy has the same name and which posts to
    // it through the bridge file: a change that names the database runs
    // alike on the copy and on the shop.
    TConfigItem* shopBehindBridge(const tb::test::ScratchDatabase& AShop)
    {
        tb::TMySqlConnection c;
        tb::TMySqlConnectOptions o;
        const tb::test::ServerAddress a = tb::test::testServer();
        o.unixSocket = a.socket;
        o.user = a.user;
        o.password = a.password;
        o.database = AShop.name();
        QString error;
        EXPECT_TRUE(tb::RestoreSampleData(c, o, error)) << error.toStdString();
        const tb::test::BridgeEnv env = tb::test::bridgeEnv();
        TConfigItem* item = bridgeProfile(AShop.name());
        item->SetSettings(QStringLiteral("BridgeAddress"), env.url);
        item->SetSettings(QStringLiteral("BridgeLogin"), env.login);
        item->SetSettings(QStringLiteral("BridgePassword"), env.password);
        item->SetSettings(QStringLiteral("BridgeAuthHash"), QStringLiteral("SHA256"));
        return item;
    }

    // What the local copy holds, read on a session of its own.
    QVariant localScalar(const QString& ADatabase, const QString& ASql)
    {
        tb::TMySqlConnection c;
        c.connect(server_->connectOptions(ADatabase));
        auto r = c.query(ASql);
        return r->rowCount() > 0 ? r->value(0, 0) : QVariant();
    }
    QStringList pending(const QString& ADatabase)
    {
        tb::TMySqlConnection c;
        c.connect(server_->connectOptions(ADatabase));
        auto r = c.query(
            QStringLiteral("SELECT batch_data_sql FROM tb_batch_data ORDER BY batch_data_id"));
        QStringList out;
        for (qsizetype i = 0; i < r->rowCount(); ++i)
            out << r->text(i, 0);
        return out;
    }

    QTemporaryDir base_;
    std::unique_ptr<tb::TLocalServer> server_;
    std::unique_ptr<tb::TLocalServerHook> hook_;
};

}  // namespace tb
