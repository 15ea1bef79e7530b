// The shop's backup engine over a store connection: its related tables, the
// store summary, and restores that the SQL monitor leaves out.

#include "automation/OCBackupRestorer.h"
#include "db/SqlUtils.h"
#include "support/StoreConnectionTestSupport.h"

#include <QtCore/QTemporaryFile>

namespace tb {

// Runs the restorer against real scratch databases, reached through named profiles. A profile must
// be registered before connectionFor is asked for the same name, and the connection is opened
// before the engine is built over it. Expected values are read through the scratch database
// itself, so the engine's answers are checked against an independent source.
class OCBackupRestorerTest : public StoreConnectionTest { };

TEST_F(OCBackupRestorerTest, RelatedTablesAndStoreSummaryFollowTheConnectionsPrefix)
{
    struct Case {
        const char* name;
        tb::test::OpenCart version;
        const char* prefix;
    };
    // The second prefix differs from oc_, so a hard-coded one would fail: that case must yield
    // shop_product_description.
    const Case cases[] = {{"2.3", tb::test::OpenCart::V2302, "oc_"},
        {"3.0 re-prefixed", tb::test::OpenCart::V3038, "shop_"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString prefix = QString::fromLatin1(c.prefix);
        tb::test::ScratchDatabase db(QStringLiteral("ocrestorer"));
        db.loadOpenCart(c.version, prefix);
        profile(QString::fromLatin1(c.name), db.name());
        auto connection = connectionFor(QString::fromLatin1(c.name));
        connection->Connect();
        TOCBackupRestorer engine(*connection);

        const std::optional<QStringList> tables = engine.GetRelatedTablesList(rttProduct);
        // Stops here on an empty optional, which the lines below dereference.
        ASSERT_TRUE(tables.has_value());
        EXPECT_TRUE(tables->contains(prefix + QStringLiteral("product_description")));
        EXPECT_TRUE(tables->contains(prefix + QStringLiteral("category_path")));  // both have it
        // The two lookups above would not notice an extra table with a foreign prefix; this loop
        // does.
        for (const QString& t : *tables)
            EXPECT_TRUE(t.startsWith(prefix)) << t.toStdString();
        EXPECT_FALSE(engine.HasRalatesTables(rttCustomer));

        const int products =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1product").arg(prefix)).toInt();
        const int categories =
            db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1category").arg(prefix)).toInt();
        // The seeded line shows that AddStoreInfo appends to the list instead of replacing it.
        QStringList summary{QStringLiteral("before")};
        engine.AddStoreInfo(summary);
        EXPECT_EQ(summary,
            (QStringList{QStringLiteral("before"), QStringLiteral("Current database details:"),
                QStringLiteral("- %1 categories").arg(categories),
                QStringLiteral("- %1 product(s)").arg(products)}));
    }

    // without a profile there is no related-table set
    TTbConnection unbound;
    TOCBackupRestorer engine(unbound);
    EXPECT_FALSE(engine.HasRalatesTables(rttProduct));
}

TEST_F(OCBackupRestorerTest, ARestoreWithTheMonitorOffIsNotCaptured)
{
    tb::test::ScratchDatabase db(QStringLiteral("ocmonitor"));
    profile(QStringLiteral("p"), db.name());
    auto connection = connectionFor(QStringLiteral("p"));
    connection->Connect();
    TOCBackupRestorer engine(*connection);
    // These scripts carry no end marker, and a clearing restore with nobody to ask refuses such a
    // script.
    engine.RestoreSettings().ClearDatabase = false;
    // One engine serves both passes, so the second also shows that the monitor can be switched
    // back on.
    for (bool ignore : {true, false}) {
        SCOPED_TRACE(ignore ? "monitor off" : "monitor on");
        // A table of its own per pass keeps CREATE TABLE from colliding and the first pass's SQL
        // from matching in the second.
        const QString table = ignore ? QStringLiteral("quiet") : QStringLiteral("loud");
        engine.SetIgnoreSQLMonitor(ignore);
        ASSERT_TRUE(
            engine.RestoreScript(QStringList{QStringLiteral("CREATE TABLE %1 (id INT);").arg(table),
                QStringLiteral("INSERT INTO %1 VALUES (1);").arg(table)}));
        bool seen = false;
        for (const QString& sql : connection->LastSQLs())
            seen = seen || sql.contains(table);
        EXPECT_EQ(seen, !ignore);
        // The row proves that the unseen statements did run.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM %1").arg(table)).toInt(), 1);
    }
}

}  // namespace tb
