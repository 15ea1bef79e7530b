#pragma once
// A shop on the test server as the model layer sees it: a scratch database
// loaded with an OpenCart fixture, a client connection with its schema
// metadata, a connection profile of a private settings manager and the shop
// connection information initialised on them.

#include "db/DatabaseInfo.h"
#include "model/OCConnectionInfo.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "support/QStringPrinter.h"
#include "support/TestServer.h"

#include <QtCore/QStringList>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <string>

namespace tb::modeltest {

// The program's settings manager, its registry and data folder in a
// private temporary folder.
TCustomManagerSettings& TestSettings();
// A profile of that manager, made on first use.
TConfigItem* TestProfile(const QString& AName);

// Lines the main log receives from now on.
class LogCapture {
public:
    LogCapture();
    // The texts of the lines written under that method name since then.
    QStringList Lines(const QString& AMethodName) const;

private:
    QString FFile;
    qint64 FStart = 0;
};

// A test suite run on both shop fixtures, each named after its release:
//   INSTANTIATE_TEST_SUITE_P(BothFixtures, MyTest, kBothFixtures, FixtureName);
inline const auto kBothFixtures =
    ::testing::Values(tb::test::OpenCart::V2302, tb::test::OpenCart::V3038);
inline std::string FixtureName(const ::testing::TestParamInfo<tb::test::OpenCart>& AInfo)
{
    return AInfo.param == tb::test::OpenCart::V2302 ? "OpenCart2302" : "OpenCart3038";
}

class Shop {
public:
    explicit Shop(tb::test::OpenCart AVersion, const QString& APrefix = QStringLiteral("oc_"),
        const QString& AProfile = QStringLiteral("Shop"));

    // Reads the schema again (after changes to it) and re-initialises.
    void Reinitialize();
    // The client connection and metadata follow another database.
    void SwitchTo(tb::test::ScratchDatabase& ADatabase, const QString& APrefix);

    tb::test::ScratchDatabase db;
    QString prefix;
    TConfigItem* profile;
    tb::TMySqlConnection connection;
    tb::TDatabaseInfo dbi;
    tb::TPlainStoreConnection store;
    tb::TOCConnectionInfo ci;
};

}  // namespace tb::modeltest
