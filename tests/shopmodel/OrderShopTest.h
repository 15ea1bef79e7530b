#pragma once
// The shop of the order tests that run on the older model generation: a
// fixture loaded into a database of its own, the program's connection to it
// in the test's sql_mode (the empty one or the server's strict default),
// and the connection information the order models take.

#include "OrderTestParams.h"

#include "db/DataOperator.h"
#include "foundation/FakeServices.h"
#include "model/OCConnectionInfo.h"
#include "support/StoreConnectionTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <tuple>

namespace tb {

class OrderShopTest : public StoreConnectionTest,
                      public ::testing::WithParamInterface<test::TOrderTestParam> {
protected:
    // ASeedSession: the sql_mode of the session the test seeds its rows on;
    // APrefix: the shop's table prefix.
    void SetUpShop(const QString& ADatabase, test::SqlSession ASeedSession,
        const QString& APrefix = QStringLiteral("oc_"))
    {
        StoreConnectionTest::SetUp();
        services_ = std::make_unique<ScopedFakeServices>(dir_.path() + QStringLiteral("/data"));
        db_ = std::make_unique<test::ScratchDatabase>(ADatabase);
        db_->loadOpenCart(std::get<0>(GetParam()), APrefix);
        test::SetSessionSqlMode(db_->connection(), ASeedSession);
        TConfigItem* item = profile(QStringLiteral("shop"), db_->name());
        item->SetSettings(QStringLiteral("CommonTablePrefix"), APrefix);
        main_ = connectionFor(QStringLiteral("shop"));
        main_->Connect();
        // The program clears the strict modes on a direct session; a shop
        // reached otherwise may keep the server's.
        main_->Connection().execute(Strict() ? QStringLiteral("SET SESSION sql_mode = DEFAULT")
                                             : QStringLiteral("SET SESSION sql_mode = ''"));
        if (Strict()) {
            ASSERT_TRUE(db_->scalar(QStringLiteral("SELECT @@GLOBAL.sql_mode"))
                            .toString()
                            .contains(u"STRICT"));
        }
        TDataOperator::SetConnection(main_.get());
        ci_ = std::make_unique<TOCConnectionInfo>();
        ci_->Initialize(*main_);
    }
    // After the test's own models are gone.
    void TearDownShop()
    {
        ci_.reset();
        TDataOperator::SetConnection(nullptr);
        main_.reset();
        db_.reset();
        services_.reset();
        StoreConnectionTest::TearDown();
    }

    bool Strict() const { return std::get<1>(GetParam()) == test::SqlSession::Strict; }

    // Statements and reads on the test's own connection (the storefront's).
    void Exec(const QString& ASql) { db_->exec(ASql); }
    int Int(const QString& ASql) { return db_->scalar(ASql).toInt(); }
    QString Text(const QString& ASql) { return db_->scalar(ASql).toString(); }
    int Stock(int AProduct)
    {
        return Int(
            QStringLiteral("SELECT quantity FROM oc_product WHERE product_id = %1").arg(AProduct));
    }

    std::unique_ptr<ScopedFakeServices> services_;
    std::unique_ptr<test::ScratchDatabase> db_;
    std::unique_ptr<TTbConnection> main_;
    std::unique_ptr<TOCConnectionInfo> ci_;
};

}  // namespace tb
