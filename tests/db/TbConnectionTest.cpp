// The store connection on the test server: what a connect prepares (prefix,
// schema, setup script, SQL modes), the kinds it refuses, keep-alive and the
// database-level operations.

#include "db/StorePrefix.h"
#include "platform/mysql/MySqlConnection.h"
#include "support/StoreConnectionTestSupport.h"

#include <QtCore/QThread>

namespace tb {

namespace {

// The variable name is pasted into the statement as text, so callers pass fixed literals. The
// value is read through the underlying client connection and comes back as the text of the first
// column of the first row.
QString sessionValue(TTbConnection& c, const char* variable)
{
    return c.Connection()
        .query(QStringLiteral("SELECT @@SESSION.%1").arg(QLatin1String(variable)))
        ->text(0, 0);
}

}  // namespace

// Each row loads the shop tables under loadedPrefix but stores storedPrefix in the profile. After
// Connect() the connection, the profile and the schema must all report loadedPrefix. In the last
// row both agree, which checks that a right prefix is left in place.
TEST_F(StoreConnectionTest, AWrongOrForeignPrefixIsCorrectedOnConnect)
{
    struct Case {
        const char* name;
        tb::test::OpenCart version;
        const char* loadedPrefix;
        const char* storedPrefix;
    };
    const Case cases[] = {
        {"2.3 with a wrong stored prefix", tb::test::OpenCart::V2302, "oc_", "wrong_"},
        {"3.0 re-prefixed shop_", tb::test::OpenCart::V3038, "shop_", "oc_"},
        {"3.0 with the right prefix", tb::test::OpenCart::V3038, "oc_", "oc_"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The database is made anew for each row. Tables left from an earlier row would offer a
        // second prefix, and the outcome would no longer depend on this row alone.
        tb::test::ScratchDatabase db(QStringLiteral("prefix"));
        db.loadOpenCart(c.version, QString::fromLatin1(c.loadedPrefix));
        TConfigItem* item = profile(QString::fromLatin1(c.name), db.name());
        item->SetSettings(QStringLiteral("CommonTablePrefix"), QString::fromLatin1(c.storedPrefix));

        auto connection = connectionFor(item->Name());
        connection->Connect();
        EXPECT_EQ(connection->Prefix(), QString::fromLatin1(c.loadedPrefix));
        EXPECT_EQ(item->GetSettings(QStringLiteral("CommonTablePrefix")),
            QString::fromLatin1(c.loadedPrefix));
        // the schema was read for the corrected prefix: all 73 shop tables
        EXPECT_EQ(RequiredTablesList().size(), 73);
        EXPECT_TRUE(connection->DatabaseInfo().TablesExist(RequiredTablesList(), true));
        EXPECT_EQ(connection->DatabaseInfo().Prefix(), QString::fromLatin1(c.loadedPrefix));
        // Connect() has already corrected the prefix, so a second call finds nothing to change and
        // still answers true. The result therefore means that the prefix fits the tables, not that
        // something was altered.
        EXPECT_TRUE(connection->CorrectPrefixIfNeed());
    }
}

// One table carrying the prefix does not make a shop. CorrectPrefixIfNeed() answers false, but
// Connect() itself does not throw, so a database like this stays usable with the prefix from its
// profile.
TEST_F(StoreConnectionTest, ADatabaseWithoutShopTablesIsToldApart)
{
    tb::test::ScratchDatabase db(QStringLiteral("noshop"));
    db.exec(QStringLiteral("CREATE TABLE oc_address (id INT)"));
    db.exec(QStringLiteral("CREATE TABLE notes (id INT)"));
    TConfigItem* item = profile(QStringLiteral("plain"), db.name());
    item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
    auto connection = connectionFor(item->Name());
    connection->Connect();
    EXPECT_FALSE(connection->CorrectPrefixIfNeed());
    EXPECT_EQ(connection->Prefix(), QStringLiteral("oc_"));  // left as it was
    // The bare name finds oc_address, so the lookup takes the connection's prefix into account
    // even where the shop check failed.
    EXPECT_TRUE(connection->DatabaseInfo().TableExist(QStringLiteral("address"), true));
}

// A script that is not blank brings the connection's own session settings with it, and the
// script's own values win over them: the row that sets 2048 ends with 2048, not 4096. A blank
// script brings neither.
TEST_F(StoreConnectionTest, TheAfterConnectionScriptBringsTheSessionSettings)
{
    struct Case {
        const char* name;
        const char* script;
        const char* groupConcat;  // session value afterwards
        const char* userVariable;  // @x afterwards (null text: not set)
    };
    // The escaped row holds a backslash and a letter twice, not real line break characters. Its
    // two SET statements have no semicolon between them, so connecting must turn those characters
    // into a line end before the script can run.
    const Case cases[] = {
        {"blank script", "   ", nullptr, nullptr},
        {"one line", "SET @x = 'one'", "4096", "one"},
        {"escaped line break", "SET @x = 'two'\\r\\nSET @y = 2", "4096", "two"},
        {"script sets its own value", "SET group_concat_max_len = 2048", "2048", nullptr},
        {"prefix macro expanded", "SET @x = '/*PREFIX*/t'", "4096", "oc_t"},
    };
    tb::test::ScratchDatabase db(QStringLiteral("setup"));
    const QString serverDefault =
        tb::test::RawConnection()
            .scalar(QStringLiteral("SELECT @@GLOBAL.group_concat_max_len"))
            .toString();
    // If the server's global value were 4096 already, the rows that expect 4096 would pass without
    // the connect having set anything, so the test stops here in that case.
    ASSERT_NE(serverDefault, QStringLiteral("4096"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TConfigItem* item = profile(QString::fromLatin1(c.name), db.name());
        item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
        item->SetSettings(QStringLiteral("AfterConnectionScript"), QString::fromLatin1(c.script));
        // Each row has its own profile and connection, and so its own session. User variables
        // belong to a session, so @x from one row cannot show up in the next.
        auto connection = connectionFor(item->Name());
        connection->Connect();
        // A new session starts from the global value, so a null groupConcat means the server
        // default must still be there.
        EXPECT_EQ(sessionValue(*connection, "group_concat_max_len"),
            c.groupConcat ? QString::fromLatin1(c.groupConcat) : serverDefault);
        if (c.groupConcat) {
            EXPECT_EQ(sessionValue(*connection, "wait_timeout"), QStringLiteral("28800"));
            EXPECT_EQ(sessionValue(*connection, "interactive_timeout"), QStringLiteral("28800"));
            EXPECT_EQ(sessionValue(*connection, "sql_big_selects"), QStringLiteral("1"));
        } else {
            // The value alone would not prove that nothing was set, because 28800 is also MySQL's
            // usual default for wait_timeout. The list of statements sent does show it.
            for (const QString& sql : connection->LastSQLs())
                EXPECT_FALSE(sql.contains(QLatin1String("wait_timeout"))) << sql.toStdString();
        }
        const QVariant x = connection->GetSQLResult(QStringLiteral("SELECT @x"));
        // An unset user variable reads as NULL, which turns into an empty string. That is why a
        // null userVariable is compared with an empty QString.
        EXPECT_EQ(x.toString(), c.userVariable ? QString::fromLatin1(c.userVariable) : QString());
    }
}

// Two profiles reach the same database, one directly and one over the bridge, and each connects
// while the other is the current profile. A fix that consulted the current profile would give the
// wrong result in both halves.
TEST_F(StoreConnectionTest, TheSqlModeFixFollowsTheConnectionsOwnProfile)
{
    // The script puts every unwanted mode on the session; the fix runs after it.
    const QString strict = QStringLiteral(
        "SET SESSION sql_mode = 'STRICT_ALL_TABLES,STRICT_TRANS_TABLES,NO_ZERO_DATE,"
        "NO_ZERO_IN_DATE,ONLY_FULL_GROUP_BY,ANSI_QUOTES,NO_BACKSLASH_ESCAPES,PIPES_AS_CONCAT'");
    TestLocalServer local;
    // The registered pointer leads to an object on this function's stack, so it is set back to
    // null at the end, before that object goes out of scope.
    SetLocalServer(&local);
    tb::test::ScratchDatabase db(QStringLiteral("mode"));
    TConfigItem* direct = profile(QStringLiteral("direct"), db.name());
    TConfigItem* bridge =
        profile(QStringLiteral("bridge"), QString(), TDatabaseConnectionType::dctBridge);
    // The bridge profile is created with an empty database name. The database it works on comes
    // from its own key, BridgeDatabaseName.
    bridge->SetSettings(QStringLiteral("BridgeDatabaseName"), db.name());
    for (TConfigItem* item : {direct, bridge})
        item->SetSettings(QStringLiteral("AfterConnectionScript"), strict);

    // The current profile is the bridge one: the direct connection is fixed
    // all the same, the bridge connection is not.
    settings_->SetCurrentConfigName(QStringLiteral("bridge"));
    auto directConnection = connectionFor(QStringLiteral("direct"));
    directConnection->Connect();
    // Of the eight modes set by the script only PIPES_AS_CONCAT is left. The fix takes out the
    // unwanted modes one by one and does not clear the whole list.
    EXPECT_EQ(sessionValue(*directConnection, "sql_mode"), QStringLiteral("PIPES_AS_CONCAT"));
    // the fixed session reads backslash escapes and "..." as text again
    EXPECT_EQ(directConnection->GetSQLResult(QStringLiteral("SELECT \"a\\'b\"")).toString(),
        QStringLiteral("a'b"));

    settings_->SetCurrentConfigName(QStringLiteral("direct"));
    auto bridgeConnection = connectionFor(QStringLiteral("bridge"));
    bridgeConnection->Connect();
    // One call in total: the bridge connection went to the local server, and the direct connection
    // made earlier did not.
    EXPECT_EQ(local.calls, 1);
    // ANSI_QUOTES can only come from the script here, so finding it shows both that the script ran
    // on the bridge session and that no fix followed it.
    EXPECT_TRUE(sessionValue(*bridgeConnection, "sql_mode").contains(QLatin1String("ANSI_QUOTES")));
    SetLocalServer(nullptr);
}

TEST_F(StoreConnectionTest, KindsWithoutAClientFailAtOnceWithAClearMessage)
{
    TConfigItem* tunnel =
        profile(QStringLiteral("tunnel"), QStringLiteral("x"), TDatabaseConnectionType::dctTunnel);
    tunnel->SetSettings(QStringLiteral("HTTP_Tunnel_URL"), QStringLiteral("http://127.0.0.1:1/"));
    TConfigItem* embedded = profile(QStringLiteral("embedded"), QStringLiteral("x"));
    // This profile is made with the default connection kind. The flag alone turns it into one that
    // Connect() refuses.
    embedded->SetBooleanSettings(QStringLiteral("UseEmbeddedServer"), true);
    struct Case {
        const char* profile;
        const char* message;
    };
    const Case cases[] = {{"tunnel", "HTTP tunnel"}, {"embedded", "local server"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.profile);
        auto connection = connectionFor(QString::fromLatin1(c.profile));
        try {
            connection->Connect();
            // FAIL() returns from the test function, so a profile that does connect ends the test
            // and the remaining cases do not run.
            FAIL() << "connected";
        } catch (const ETbConnectionError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.what();
        }
        EXPECT_FALSE(connection->Connected());
    }
    // the profile keeps its tunnel keys
    EXPECT_EQ(tunnel->GetSettings(QStringLiteral("HTTP_Tunnel_URL")),
        QStringLiteral("http://127.0.0.1:1/"));
}

// The prefix becomes part of the SQL text, so it is checked wherever it enters: when it is set,
// when a connection is made from the profile, and when the macro is expanded.
TEST_F(StoreConnectionTest, APrefixThatIsNoNameIsRefused)
{
    tb::test::ScratchDatabase db(QStringLiteral("badprefix"));
    TConfigItem* item = profile(QStringLiteral("p"), db.name());
    auto connection = connectionFor(item->Name());
    EXPECT_THROW(connection->SetPrefix(QStringLiteral("x`; DROP TABLE t; --")), ETbConnectionError);
    // Writing to the profile does not go through SetPrefix(), so nothing has checked this value
    // yet. Connect() and NormalizeSQLTableNames() each have to refuse it themselves. A single
    // space is enough for that.
    item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("a b"));
    EXPECT_THROW(connection->Connect(), ETbConnectionError);
    EXPECT_THROW(connection->NormalizeSQLTableNames(QStringLiteral("SELECT * FROM /*PREFIX*/t")),
        ETbConnectionError);
}

TEST_F(StoreConnectionTest, ThePrefixMacroFollowsTheBoundProfileAsStored)
{
    TConfigItem* a = profile(QStringLiteral("a"), QStringLiteral("x"));
    a->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("shop_"));
    TConfigItem* b = profile(QStringLiteral("b"), QStringLiteral("x"));
    b->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
    settings_->SetCurrentConfigName(QStringLiteral("b"));
    auto connection = connectionFor(QStringLiteral("a"));
    EXPECT_EQ(connection->NormalizeSQLTableNames(QStringLiteral(
                  "SELECT * FROM /*PREFIX*/product, /*prefix*/x WHERE a='/*PREFIX*/'")),
        QStringLiteral("SELECT * FROM shop_product, /*prefix*/x WHERE a='shop_'"));

    TTbConnection unbound;
    EXPECT_EQ(unbound.NormalizeSQLTableNames(QStringLiteral("/*PREFIX*/t")),
        QStringLiteral("/*PREFIX*/t"));
    // Binding to a name that has no profile does not throw. It leaves the connection without a
    // profile, and so without a timer and with the macro text untouched, just like one that was
    // never bound.
    connection->ReinitFromConfigItem(QStringLiteral("no such profile"));
    EXPECT_EQ(connection->ConfigItem(), nullptr);
    EXPECT_FALSE(connection->HasKeepAliveTimer());
    EXPECT_EQ(connection->NormalizeSQLTableNames(QStringLiteral("/*PREFIX*/t")),
        QStringLiteral("/*PREFIX*/t"));
}

TEST_F(StoreConnectionTest, AnIdleSessionIsPingedAndPingErrorsAreSwallowed)
{
    tb::test::ScratchDatabase db(QStringLiteral("ping"));
    profile(QStringLiteral("remote"), db.name());
    auto connection = connectionFor(QStringLiteral("remote"));
    ASSERT_TRUE(connection->HasKeepAliveTimer());
    // The interval is shortened before connecting, so that the count started by the connect's own
    // statements already uses it.
    connection->SetKeepAliveInterval(100);
    connection->Connect();  // its statements start the timer
    ASSERT_TRUE(waitFor([&] { return connection->PingCount() >= 2; }));

    // statements keep restarting the count: no ping while they come faster
    const int before = connection->PingCount();
    // Ten statements 30 apart span about 300, enough for some three pings at an interval of 100 if
    // the count were not restarted. One extra ping is allowed for a pause that happens to run
    // long.
    for (int i = 0; i < 10; ++i) {
        connection->ExecuteSQL(QStringLiteral("DO 1"));
        spin(30);
    }
    EXPECT_LE(connection->PingCount(), before + 1);

    // the session is killed on the server: pings fail quietly
    tb::test::RawConnection admin;
    // A second connection has to send the KILL, and it names the session by the thread id of the
    // connection under test.
    admin.exec(QStringLiteral("KILL %1").arg(connection->Connection().threadId()));
    // The count keeps rising after the session is dead, so it counts attempts, not successes. Two
    // more attempts show that one failed ping does not stop the timer.
    const int afterKill = connection->PingCount();
    ASSERT_TRUE(waitFor([&] { return connection->PingCount() >= afterKill + 2; }));
    // Only the pings swallow the error. An ordinary statement on the dead session still reports it
    // to its caller.
    EXPECT_THROW(connection->ExecuteSQL(QStringLiteral("DO 1")), TMySqlError);
}

TEST_F(StoreConnectionTest, OnlyRemoteProfilesWithKeepAliveGetTheTimer)
{
    struct Case {
        const char* name;
        TDatabaseConnectionType kind;
        bool embedded;
        bool keepAlive;
        bool timer;
    };
    const Case cases[] = {
        {"direct", TDatabaseConnectionType::dctDirect, false, true, true},
        {"ssh", TDatabaseConnectionType::dctSsh, false, true, true},
        {"direct without keep-alive", TDatabaseConnectionType::dctDirect, false, false, false},
        {"embedded direct", TDatabaseConnectionType::dctDirect, true, true, false},
        {"bridge", TDatabaseConnectionType::dctBridge, false, true, false},
        {"cloud", TDatabaseConnectionType::dctCloud, false, true, true},
    };
    // The timer is decided when a connection is bound to its profile, without connecting, so the
    // database x need not exist. The settings must be stored before connectionFor() for the same
    // reason. An embedded server rules the timer out even where keep-alive is on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TConfigItem* item = profile(QString::fromLatin1(c.name), QStringLiteral("x"), c.kind);
        item->SetBooleanSettings(QStringLiteral("UseEmbeddedServer"), c.embedded);
        item->SetBooleanSettings(QStringLiteral("KeepDBConnectionAlive"), c.keepAlive);
        EXPECT_EQ(connectionFor(item->Name())->HasKeepAliveTimer(), c.timer);
    }
}

TEST_F(StoreConnectionTest, DatabasesAreCreatedFoundExactlyAndListed)
{
    tb::test::ScratchDatabase near(QStringLiteral("exaXt"));
    QString wanted = near.name();
    wanted.replace(QStringLiteral("exaXt"), QStringLiteral("exa_t"));  // matches near as LIKE
    TConfigItem* item = profile(QStringLiteral("create"), wanted);
    auto connection = connectionFor(item->Name());
    // Only the similarly named database exists at this point. In a LIKE pattern an underscore
    // matches any one character, so a lookup by pattern would find exaXt and wrongly answer true.
    EXPECT_FALSE(connection->IsDatabaseExist());
    EXPECT_FALSE(connection->Connected());

    ASSERT_TRUE(connection->CreateDatabaseAndConnect())
        << connection->LastConnectionError().toStdString();
    EXPECT_EQ(connection->GetSQLResult(QStringLiteral("SELECT DATABASE()")).toString(), wanted);
    EXPECT_TRUE(connection->IsDatabaseExist());

    tb::test::RawConnection admin;
    const QString skipped = QStringLiteral("AutoImport_DB_%1").arg(near.name());
    // This name resembles the skipped one but differs in letter case and lacks the underscore
    // after DB. It checks that the filter does not hide more databases than intended.
    const QString kept = QStringLiteral("autoimport_db%1").arg(near.name());
    admin.exec(QStringLiteral("CREATE DATABASE `%1`").arg(skipped));
    admin.exec(QStringLiteral("CREATE DATABASE `%1`").arg(kept));
    // The list starts with an entry to show that RetrieveDatabaseList() adds to what the caller
    // passes and does not replace it.
    QStringList list{QStringLiteral("already there")};
    connection->RetrieveDatabaseList(list);
    EXPECT_EQ(list.first(), QStringLiteral("already there"));
    EXPECT_TRUE(list.contains(wanted));
    EXPECT_TRUE(list.contains(kept));
    EXPECT_FALSE(list.contains(skipped));
    EXPECT_FALSE(list.contains(QStringLiteral("mysql")));
    EXPECT_FALSE(list.contains(QStringLiteral("information_schema")));
    // These three were not created through ScratchDatabase objects, so the test drops them itself.
    for (const QString& name : {wanted, skipped, kept})
        admin.exec(QStringLiteral("DROP DATABASE `%1`").arg(name));

    TConfigItem* refused = profile(QStringLiteral("refused"), QStringLiteral("x"));
    refused->SetSettings(QStringLiteral("DatabasePassword"), QStringLiteral("not the password"));
    refused->SetSettings(QStringLiteral("DatabaseUserName"), QStringLiteral("nobody_here"));
    auto failing = connectionFor(refused->Name());
    // A refused login is reported by the return value and LastConnectionError(), not by an
    // exception. The connection must still name the database it was asked to create.
    EXPECT_FALSE(failing->CreateDatabaseAndConnect());
    EXPECT_FALSE(failing->LastConnectionError().isEmpty());
    EXPECT_EQ(failing->DatabaseName(), QStringLiteral("x"));
}

TEST_F(StoreConnectionTest, AServerNameThatIsAPathConnectsThroughTheSocket)
{
    tb::test::ScratchDatabase db(QStringLiteral("socket"));
    TConfigItem* item = profile(QStringLiteral("socket"), db.name());
    // The socket path goes into the same setting that otherwise holds the host. The connect has to
    // recognise it as a path and pass it on as unixSocket.
    item->SetSettings(QStringLiteral("DatabaseUrl"), tb::test::testServer().socket);
    auto connection = connectionFor(item->Name());
    connection->Connect();
    EXPECT_TRUE(connection->Connection().options().unixSocket == tb::test::testServer().socket);
    EXPECT_EQ(connection->GetSQLResult(QStringLiteral("SELECT DATABASE()")).toString(), db.name());
}

}  // namespace tb
