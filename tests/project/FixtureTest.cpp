// The OpenCart fixtures load into scratch databases on the test server,
// with their own table prefix or another one.
#include "support/TestServer.h"

#include <gtest/gtest.h>

namespace tb {

using namespace tb::test;

namespace {

// Loads the OpenCart fixtures into scratch databases and checks the outcome by counts asked of the
// server. Each case pairs a version and a prefix with a table count that depends on the version
// alone: 131 for V2302, 136 for V3038. A ScratchDatabase lives as long as its scope, so the last
// test lets one go and then looks for its name over a separate connection.
struct FixtureCase {
    OpenCart version;
    const char* prefix;
    int tables;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FixtureCase.
void PrintTo(const FixtureCase& c, std::ostream* os)
{
    *os << (c.version == OpenCart::V2302 ? "2.3.0.2" : "3.0.3.8") << " with prefix " << c.prefix;
}

class FixtureLoad : public ::testing::TestWithParam<FixtureCase> { };

TEST_P(FixtureLoad, LoadsWithPrefix)
{
    const FixtureCase c = GetParam();
    ScratchDatabase db(QStringLiteral("fixture"));
    db.loadOpenCart(c.version, QString::fromLatin1(c.prefix));

    const QString prefix = QString::fromLatin1(c.prefix);
    // DATABASE() limits the count to the scratch database, as information_schema also lists the
    // tables of others.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES "
                                       "WHERE TABLE_SCHEMA = DATABASE()"))
                  .toInt(),
        c.tables);
    // Every table carries the requested prefix and none kept the old one.
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES "
                                 "WHERE TABLE_SCHEMA = DATABASE() AND LEFT(TABLE_NAME, %1) <> '%2'")
                      .arg(prefix.size())
                      .arg(prefix))
            .toInt(),
        0);
    // Row counts show that the data came along, not just the table definitions; they are the same
    // for both versions.
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1product`").arg(prefix)).toInt(), 19);
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM `%1category`").arg(prefix)).toInt(), 38);
}

INSTANTIATE_TEST_SUITE_P(OpenCart, FixtureLoad,
    ::testing::Values(FixtureCase{OpenCart::V2302, "oc_", 131},
        FixtureCase{OpenCart::V2302, "shop_", 131}, FixtureCase{OpenCart::V3038, "oc_", 136},
        FixtureCase{OpenCart::V3038, "shop_", 136}),
    [](const auto& info) {
        // The suffix must be unique within the suite: V2302 with "shop_" gives "v2302_shop", the
        // last underscore cut off.
        return std::string(info.param.version == OpenCart::V2302 ? "v2302_" : "v3038_")
            + std::string(info.param.prefix).substr(0, std::string(info.param.prefix).size() - 1);
    });

TEST(ScratchDatabase, IsDroppedAfterwards)
{
    QString name;
    {
        ScratchDatabase db(QStringLiteral("drop"));
        // Kept outside the scope because the name is needed once db is gone.
        name = db.name();
        db.exec(QStringLiteral("CREATE TABLE t (id INT)"));
    }
    RawConnection admin;
    EXPECT_FALSE(admin
                     .scalar(QStringLiteral("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA "
                                            "WHERE SCHEMA_NAME = '%1'")
                                 .arg(name))
                     .isValid());
}

}  // namespace

}  // namespace tb
