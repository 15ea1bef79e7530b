/*
 * Gives each test a scratch database of its own, filled with a shop or left empty, and a second
 * client on it. Code under test works through Connection, while Scalar reads through Db, so a
 * check sees what reached the server. One of the two open methods has to run before either is
 * used.
 */
#pragma once
// A shop on the test server and a client connection to it, for the raw
// table editor's tests. Test thread.

#include "platform/mysql/MySqlConnection.h"
#include "support/QStringPrinter.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

#include <memory>

namespace tb::test {

inline TMySqlConnectOptions RawTableConnectOptions(const QString& ADatabase)
{
    const ServerAddress a = testServer();
    TMySqlConnectOptions o;
    o.unixSocket = a.socket;
    o.user = a.user;
    o.password = a.password;
    o.database = ADatabase;
    return o;
}

class RawTableShopTest : public ::testing::Test {
protected:
    // The old connection is dropped before its database is replaced, and the shop is loaded before
    // the new connection opens.
    void OpenShop(OpenCart AVersion = OpenCart::V3038)
    {
        Connection.reset();
        Db = std::make_unique<ScratchDatabase>(QStringLiteral("raw"));
        Db->loadOpenCart(AVersion);
        Connection = std::make_unique<TMySqlConnection>();
        Connection->connect(RawTableConnectOptions(Db->name()));
    }
    void OpenEmpty()
    {
        Connection.reset();
        Db = std::make_unique<ScratchDatabase>(QStringLiteral("raw"));
        Connection = std::make_unique<TMySqlConnection>();
        Connection->connect(RawTableConnectOptions(Db->name()));
    }
    QString Scalar(const QString& ASQL) { return Db->scalar(ASQL).toString(); }

    // Members are destroyed in reverse order, so Connection closes before Db goes.
    std::unique_ptr<ScratchDatabase> Db;
    std::unique_ptr<TMySqlConnection> Connection;
};

}  // namespace tb::test
