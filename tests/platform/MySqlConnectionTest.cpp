// The MySQL access layer against the private test MariaDB server.

#include "platform/mysql/MySqlConnection.h"
#include "PlatformTestSupport.h"
#include "support/TestServer.h"

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Gives each caller a fresh session, so a changed sql_mode, a temporary table or a started script
// ends with its test. connect() reports a refusal by throwing TMySqlError, so a pointer that comes
// back is already connected.
std::unique_ptr<TMySqlConnection> open(bool tcp = false, const QString& database = {})
{
    auto c = std::make_unique<TMySqlConnection>();
    c->connect(tb::test::mysqlOptions(tcp, database));
    return c;
}

// Reads the first column of the first row. The row count is checked first because value(0, 0)
// needs a row; without one the result is an invalid QVariant, which toInt() turns into 0 and
// toString() into an empty text.
QVariant scalar(TMySqlConnection& c, const QString& sql)
{
    auto r = c.query(sql);
    return r->rowCount() ? r->value(0, 0) : QVariant();
}

}  // namespace

TEST(MySqlConnection, ConnectsBySocketAndByTcp)
{
    for (bool tcp : {false, true}) {
        auto c = open(tcp);
        EXPECT_TRUE(c->isConnected());
        // The server has to do the sum, so 42 shows a statement going out and a typed value coming
        // back on this transport.
        EXPECT_EQ(scalar(*c, QStringLiteral("SELECT 40 + 2")).toInt(), 42) << "tcp=" << tcp;
        EXPECT_FALSE(c->serverVersion().isEmpty());
        EXPECT_GT(c->threadId(), 0u);
    }
}

TEST(MySqlConnection, WrongPasswordIsRefusedWithTheServersError)
{
    TMySqlConnectOptions o = tb::test::mysqlOptions(true);
    o.password = QStringLiteral("not-the-password");
    TMySqlConnection c;
    try {
        c.connect(o);
        // FAIL returns from the test, so the handler's checks run just for a refused login. 1045
        // is the server's own access-denied code, which shows the error passed through unchanged.
        FAIL() << "connected with a wrong password";
    } catch (const TMySqlError& e) {
        EXPECT_EQ(e.code(), 1045u);
        EXPECT_TRUE(e.message().contains(QLatin1String("Access denied")));
    }
    EXPECT_FALSE(c.isConnected());
}

TEST(MySqlConnection, TlsSessionsAreVerifiedAsAsked)
{
    // The test server offers TLS with a certificate for "localhost" signed by
    // the run's own CA (a server without one: LocalServer's tests).
    const QString testCa = tb::test::testCaFile();
    const QString otherCa = QStringLiteral("/etc/ssl/certs/ca-certificates.crt");
    struct Case {
        const char* name;
        QString host;
        QString ca;
        bool verify;
        bool connects;
    };
    // The second and third rows each change one thing from the first, the host or the CA, so a
    // refusal points at that one check. The last row uses the host that failed in the second, now
    // with verification off, and must connect.
    const Case cases[] = {
        {"verified by its CA", QStringLiteral("localhost"), testCa, true, true},
        {"another host name than the certificate's", QStringLiteral("127.0.0.1"), testCa, true,
            false},
        {"a CA that did not sign it", QStringLiteral("localhost"), otherCa, true, false},
        {"encrypted without a check when none is asked", QStringLiteral("127.0.0.1"), QString(),
            false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // TCP is asked for explicitly because MySQL client libraries otherwise take the host
        // "localhost" to mean the Unix socket, and the host name would then play no part in the
        // certificate check.
        TMySqlConnectOptions o = tb::test::mysqlOptions(true);
        o.host = c.host;
        o.tls.enabled = true;
        o.tls.ca = c.ca;
        o.tls.verifyServerCert = c.verify;
        TMySqlConnection conn;
        // A refused case ends here: it has no session whose cipher could be compared below.
        if (!c.connects) {
            EXPECT_THROW(conn.connect(o), TMySqlError);
            EXPECT_FALSE(conn.isConnected());
            continue;
        }
        ASSERT_NO_THROW(conn.connect(o));
        EXPECT_FALSE(conn.sslCipher().isEmpty());
        // the server's side of the same session
        EXPECT_EQ(scalar(conn,
                      QStringLiteral("SELECT VARIABLE_VALUE FROM "
                                     "information_schema.SESSION_STATUS "
                                     "WHERE VARIABLE_NAME = 'Ssl_cipher'"))
                      .toString(),
            conn.sslCipher());
    }
    // Without TLS asked the session stays as it was: plain over TCP.
    TMySqlConnection plain;
    plain.connect(tb::test::mysqlOptions(true));
    EXPECT_TRUE(plain.sslCipher().isEmpty());
}

TEST(MySqlConnection, ValuesComeBackTyped)
{
    auto c = open();
    struct Case {
        const char* expr;
        QMetaType::Type type;
        QVariant expected;
    };
    // The values sit where a simpler mapping would break. 18446744073709551615 is 2^64 - 1, beyond
    // a signed 64-bit integer. 02:30 on 2021-03-28 is skipped by the clocks of central Europe, so
    // the value must be held as UTC and not as local time. 100:00:00 is a valid TIME but too long
    // for QTime, so it stays text. The byte arrays carry explicit lengths because a NUL would end
    // a plain C string, and b'101' is the single byte 5.
    const Case cases[] = {
        {"CAST(-9000000000 AS SIGNED)", QMetaType::LongLong, qlonglong(-9000000000LL)},
        {"CAST(18446744073709551615 AS UNSIGNED)", QMetaType::ULongLong,
            qulonglong(18446744073709551615ull)},
        {"CAST(12 AS INT)", QMetaType::Int, 12},
        {"CAST(3.25 AS DECIMAL(10,2))", QMetaType::Double, 3.25},
        {"CAST('2024-02-29' AS DATE)", QMetaType::QDate, QDate(2024, 2, 29)},
        {"CAST('2021-03-28 02:30:00' AS DATETIME)", QMetaType::QDateTime,
            QDateTime(QDate(2021, 3, 28), QTime(2, 30), Qt::UTC)},
        {"CAST('13:45:07' AS TIME)", QMetaType::QTime, QTime(13, 45, 7)},
        {"CAST('100:00:00' AS TIME)", QMetaType::QString, QStringLiteral("100:00:00")},
        {"_utf8mb4'Grüße ✓'", QMetaType::QString, QStringLiteral("Grüße ✓")},
        {"_binary'\\0\\n'", QMetaType::QByteArray, QByteArray("\0\n", 2)},
        {"b'101'", QMetaType::QByteArray, QByteArray("\x05", 1)},
    };
    for (const Case& k : cases) {
        const QVariant v = scalar(*c, QStringLiteral("SELECT ") + QString::fromUtf8(k.expr));
        // The type is compared on its own because QVariant's == converts between numeric types: a
        // double 12.0 would equal the expected int 12.
        EXPECT_EQ(v.typeId(), int(k.type)) << k.expr << " gave " << v.typeName();
        EXPECT_EQ(v, k.expected) << k.expr << " gave " << v.toString().toStdString();
    }
}

TEST(MySqlConnection, ColumnTypesOfATableMapToFieldTypes)
{
    tb::test::ScratchDatabase db;
    db.exec(QStringLiteral(
        "CREATE TABLE t (id INT UNSIGNED NOT NULL AUTO_INCREMENT PRIMARY KEY, small SMALLINT, "
        "big BIGINT, price DECIMAL(15,4), day DATE, moment DATETIME, y YEAR, name VARCHAR(64), "
        "body TEXT, data BLOB, flag BIT(3), created DATETIME NULL)"));
    // created is left out so that it holds NULL, next to the zero date in day; both are read back
    // below. The bits b'110' in flag are 4 + 2 = 6.
    db.exec(
        QStringLiteral("INSERT INTO t (small, big, price, day, moment, y, name, body, data, flag) "
                       "VALUES (-3, 9000000000, 12.5, '0000-00-00', '2020-01-02 03:04:05', 2024, "
                       "'x', 'long', 'b', b'110')"));
    auto c = open(false, db.name());
    auto r = c->query(QStringLiteral("SELECT * FROM t"));
    // INT UNSIGNED maps to the 64-bit type because its values reach 4294967295, past a signed
    // 32-bit integer. A BIT column counts as a number here, while the bare literal b'101' in
    // ValuesComeBackTyped comes back as bytes.
    const std::pair<const char*, TFieldType> expected[] = {{"id", ftLargeint},
        {"small", ftSmallint}, {"big", ftLargeint}, {"price", ftFloat}, {"day", ftDate},
        {"moment", ftDateTime}, {"y", ftWord}, {"name", ftWideString}, {"body", ftWideMemo},
        {"data", ftBlob}, {"flag", ftLargeint}, {"created", ftDateTime}};
    for (const auto& [name, type] : expected) {
        const int i = r->fieldIndex(QString::fromLatin1(name));
        // An unknown name must end the test before its negative index reaches at().
        ASSERT_GE(i, 0) << name;
        EXPECT_EQ(r->fields().at(i).dataType(), type) << name;
    }
    EXPECT_TRUE(r->fields().at(0).isPrimaryKey());
    EXPECT_TRUE(r->fields().at(0).isAutoIncrement());
    EXPECT_EQ(r->fields().at(r->fieldIndex(u"NAME")).name, QStringLiteral("name"));  // case ignored
    EXPECT_EQ(r->value(0, r->fieldIndex(u"flag")).toULongLong(), 6u);
    // a zero date and a NULL both read as a null value of the column's type
    const QVariant zero = r->value(0, r->fieldIndex(u"day"));
    EXPECT_TRUE(zero.isNull());
    // A null keeps the column's type, so a caller can tell an empty date from an empty text
    // without looking at the field list.
    EXPECT_EQ(zero.typeId(), QMetaType::QDate);
    const QVariant null = r->value(0, r->fieldIndex(u"created"));
    EXPECT_TRUE(null.isNull());
    EXPECT_EQ(null.typeId(), QMetaType::QDateTime);
    EXPECT_TRUE(r->isNull(0, r->fieldIndex(u"created")));
}

TEST(MySqlConnection, AffectedRowsAndInsertIds)
{
    tb::test::ScratchDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT AUTO_INCREMENT PRIMARY KEY, v INT)"));
    auto c = open(false, db.name());
    EXPECT_EQ(c->execute(QStringLiteral("INSERT INTO t (v) VALUES (1), (2), (3)")), 3);
    EXPECT_EQ(c->lastInsertId(), 1u);  // the first id of a multi-row insert
    EXPECT_EQ(c->execute(QStringLiteral("INSERT INTO t (v) VALUES (4)")), 1);
    // The three-row insert took ids 1 to 3, so the next row gets 4.
    EXPECT_EQ(c->lastInsertId(), 4u);
    // Of v = 1, 2, 3, 4 the last two match and become 4 and 5, hence 2. The DELETE after it
    // matches nothing, and that is reported as 0, not as an error.
    EXPECT_EQ(c->execute(QStringLiteral("UPDATE t SET v = v + 1 WHERE v >= 3")), 2);
    EXPECT_EQ(c->execute(QStringLiteral("DELETE FROM t WHERE v > 100")), 0);
    // query() also accepts a statement without rows: the result then has no result set and carries
    // the count. One row still has v = 1, as the UPDATE left it alone.
    auto r = c->query(QStringLiteral("DELETE FROM t WHERE v = 1"));
    EXPECT_FALSE(r->hasResultSet());
    EXPECT_EQ(r->affectedRows(), 1);
    EXPECT_EQ(c->execute(QStringLiteral("SELECT 1")), -1);  // a result set, read and dropped
}

TEST(MySqlConnection, EscapedValuesRoundTripExactly)
{
    tb::test::ScratchDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY, v LONGTEXT)"));
    auto c = open(false, db.name());
    const QString values[] = {
        QStringLiteral("it's"),
        QStringLiteral("back\\slash\\"),
        QStringLiteral("quote\" and '' doubled"),
        QString(QChar(0)) + QStringLiteral("nul inside"),
        QStringLiteral("line\nfeed\r\nand \x1a ctrl-z"),
        QStringLiteral("' OR 1=1; DROP TABLE t; -- "),
        QStringLiteral("\\'; SELECT 1; #"),
        QStringLiteral("Ünïcödé 🛒 ✓"),
        QStringLiteral("%_ like wildcards"),
        QString(),
    };
    int id = 0;
    for (const QString& v : values) {
        ++id;
        // The quoted text goes in with the last arg(). Put in first, a text holding a marker such
        // as %2 would have it replaced by the following arg().
        c->execute(QStringLiteral("INSERT INTO t VALUES (%1, %2)").arg(id).arg(c->quoteString(v)));
        const QVariant back = scalar(*c, QStringLiteral("SELECT v FROM t WHERE id = %1").arg(id));
        EXPECT_EQ(back.toString(), v) << "case " << id;
    }
    // One row for each value: the texts with DROP TABLE and SELECT in them were stored as data,
    // and the table is still there.
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), id);
}

TEST(MySqlConnection, IdentifiersAreQuotedAndNulIsRefused)
{
    // A backtick inside the name is doubled, then the whole is enclosed in a pair. So a`b becomes
    // `a``b`, and a name of two backticks gives 2 * 2 + 2 = 6 of them.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("product"), QStringLiteral("`product`")},
        {QStringLiteral("a`b"), QStringLiteral("`a``b`")},
        {QStringLiteral("``"), QStringLiteral("``````")},
        {QStringLiteral("x` ; DROP TABLE y; `"), QStringLiteral("`x`` ; DROP TABLE y; ```")},
    };
    for (const auto& [name, quoted] : cases)
        EXPECT_EQ(TMySqlConnection::quoteIdentifier(name), quoted);
    // A NUL has no quoted form here, so the name is refused instead of being cut short or altered.
    EXPECT_THROW(TMySqlConnection::quoteIdentifier(QStringLiteral("a") + QChar(0)), TMySqlError);

    // and the server reads the quoted name back as the name
    tb::test::ScratchDatabase db;
    auto c = open(false, db.name());
    const QString odd = QStringLiteral("we`ird; name");
    // arg() replaces every %1, so table and column get the same odd name and one string serves for
    // checking both name and orgTable below.
    c->execute(
        QStringLiteral("CREATE TABLE %1 (%1 INT)").arg(TMySqlConnection::quoteIdentifier(odd)));
    auto r =
        c->query(QStringLiteral("SELECT * FROM %1").arg(TMySqlConnection::quoteIdentifier(odd)));
    EXPECT_EQ(r->fields().at(0).name, odd);
    EXPECT_EQ(r->fields().at(0).orgTable, odd);
}

TEST(MySqlConnection, SingleStatementsCannotStackWhileScriptsRunWhole)
{
    tb::test::ScratchDatabase db;
    auto c = open(false, db.name());
    // a second statement smuggled into one call is a syntax error
    EXPECT_THROW(
        c->execute(QStringLiteral("SELECT 1; CREATE TABLE smuggled (a INT)")), TMySqlError);
    EXPECT_EQ(scalar(*c,
                  QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE "
                                 "table_schema = DATABASE()"))
                  .toInt(),
        0);

    // Collects what the callback is handed. The SELECT runs before the UPDATE multiplies by ten,
    // so 1 and 2 are expected, not 10 and 20.
    QList<int> seen;
    const TMySqlScriptResult r =
        c->executeScript(QStringLiteral("CREATE TABLE t (a INT);\nINSERT INTO t VALUES (1),(2);\n"
                                        "SELECT a FROM t ORDER BY a;\nUPDATE t SET a = a * 10"),
            nullptr, [&](const TMySqlResult& res) {
                for (qsizetype i = 0; i < res.rowCount(); ++i)
                    seen.append(res.value(i, 0).toInt());
            });
    EXPECT_EQ(r.statements, 4);
    EXPECT_EQ(r.affectedRows, 4);  // 2 inserted + 2 updated
    EXPECT_EQ(seen, (QList<int>{1, 2}));

    // an error in the middle stops the script and is reported ...
    EXPECT_THROW(
        c->executeScript(QStringLiteral("INSERT INTO t VALUES (3); INSERT INTO nope VALUES (1); "
                                        "INSERT INTO t VALUES (4)")),
        TMySqlError);
    // Two rows from the first script and row 3, which ran before the failing insert and stays; row
    // 4 was not reached.
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 3);
    // ... and the connection is usable, with stacking refused again
    EXPECT_THROW(c->execute(QStringLiteral("SELECT 1; SELECT 2")), TMySqlError);
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT 5")).toInt(), 5);
}

// A script started aside: the owner's next statement waits for it, whether
// it has ended shows without waiting, a failed one has its clean-up run
// before that statement reaches the session, and texts escaped meanwhile
// are escaped as the session would.
TEST(MySqlConnection, AScriptStartedAsideHoldsTheSessionUntilItEnds)
{
    tb::test::ScratchDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (a INT PRIMARY KEY, v TEXT) ENGINE=InnoDB"));
    auto c = open(false, db.name());

    EXPECT_FALSE(c->startedScriptEnded()) << "none started";
    // startScript returns while the server is still busy. The sleep comes first to leave time for
    // the next two checks, which must run within its 0.2 seconds.
    c->startScript(QStringLiteral("DO SLEEP(0.2);\nINSERT INTO t (a) VALUES (1)"));
    EXPECT_TRUE(c->hasStartedScript());
    EXPECT_FALSE(c->startedScriptEnded()) << "the server still sleeps";
    // This query waits for the script, so it counts the row that the script inserts last.
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 1);
    EXPECT_TRUE(c->startedScriptEnded()) << "ended, its outcome not yet taken";
    // Taking the outcome is a step of its own: until finishScript is called the script still
    // counts as started, even though the server is done with it.
    EXPECT_EQ(c->finishScript().statements, 2);
    EXPECT_FALSE(c->hasStartedScript());
    EXPECT_FALSE(c->startedScriptEnded());

    // The failed script's transaction is rolled back before the insert of
    // row 3, which would otherwise have gone with it.
    c->startScript(QStringLiteral("START TRANSACTION;\nINSERT INTO t (a) VALUES (2);\n"
                                  "INSERT INTO nope VALUES (1);\nCOMMIT"),
        QStringLiteral("ROLLBACK"));
    // This statement does not throw for the failed script. The error is kept for finishScript, and
    // the ROLLBACK given as clean-up runs in between.
    c->execute(QStringLiteral("INSERT INTO t (a) VALUES (3)"));
    try {
        c->finishScript();
        FAIL() << "the script's error was lost";
    } catch (const TMySqlError& e) {
        EXPECT_EQ(e.code(), 1146u);
        // START TRANSACTION and the insert of row 2 completed, and the third statement failed on a
        // missing table (1146). The count says what ran, not what lasts: row 2 is gone after the
        // rollback.
        EXPECT_EQ(e.completedStatements(), 2);
    }
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(a ORDER BY a) FROM t")).toString(),
        QStringLiteral("1,3"));

    // Escaped while a script runs, by either mode of the session.
    const QString texts[] = {QStringLiteral("it's"), QStringLiteral("back\\slash\\'"),
        QStringLiteral("line\nfeed \x1a and \"quotes\""), QStringLiteral("\\'; DROP TABLE t; #"),
        QStringLiteral("Ünïcödé 🛒")};
    // Two modes of five texts use the ids 11 to 20, clear of rows 1 and 3.
    int id = 10;
    // Under NO_BACKSLASH_ESCAPES a backslash is an ordinary character, so a literal escaped for
    // the one mode would store a different text in the other. quoteString must therefore know the
    // session's mode even while a script keeps the connection busy.
    for (const char* mode : {"", "NO_BACKSLASH_ESCAPES"}) {
        SCOPED_TRACE(mode);
        c->execute(QStringLiteral("SET SESSION sql_mode = '%1'").arg(QLatin1String(mode)));
        for (const QString& text : texts) {
            c->startScript(QStringLiteral("DO SLEEP(0.05)"));
            const QString aside = c->quoteString(text);
            c->finishScript();
            // The same text quoted on the idle connection is the measure; the insert and read
            // below then prove the literal against the server.
            EXPECT_EQ(aside, c->quoteString(text));
            c->execute(QStringLiteral("INSERT INTO t VALUES (%1, %2)").arg(++id).arg(aside));
            EXPECT_EQ(scalar(*c, QStringLiteral("SELECT v FROM t WHERE a = %1").arg(id)).toString(),
                text);
        }
    }
}

TEST(MySqlConnection, StreamsLargeResultsRowByRow)
{
    auto c = open();
    // The SEQUENCE engine makes up these rows from the table's name, so nothing has to be filled
    // in first. The schema is spelled out so that the query does not depend on a current database.
    auto s =
        c->stream(QStringLiteral("SELECT seq, CONCAT('row ', seq) FROM mysql.seq_1_to_200000"));
    ASSERT_EQ(s->fields().count(), 2);
    qint64 sum = 0;
    QString last;
    while (s->next()) {
        sum += s->value(0).toLongLong();
        last = s->text(1);
    }
    EXPECT_EQ(s->rowsRead(), 200000);
    // n(n + 1) / 2 for n = 200000 is 20000100000, which does not fit 32 bits; hence the qint64 sum
    // and the LL factor.
    EXPECT_EQ(sum, 200000LL * 200001 / 2);
    EXPECT_EQ(last, QStringLiteral("row 200000"));
    s.reset();
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT 7")).toInt(), 7);
}

TEST(MySqlConnection, AStreamBlocksOtherStatementsUntilItIsGone)
{
    auto c = open();
    auto s = c->stream(QStringLiteral("SELECT seq FROM mysql.seq_1_to_1000"));
    ASSERT_TRUE(s->next());
    // The unread rows still occupy the connection, so the query is refused at once instead of
    // waiting as it would for a started script.
    EXPECT_THROW(c->query(QStringLiteral("SELECT 1")), TMySqlError);
    s.reset();  // rows not read are dropped
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT 8")).toInt(), 8);
}

TEST(MySqlConnection, AStreamsOwnerCanLetAnotherStatementGoFirstAndOneCallRunsEitherKind)
{
    tb::test::ScratchDatabase db;
    auto c = open(false, db.name());
    std::unique_ptr<TMySqlStream> s;
    // Starts at 0 so that the -1 below is known to come from the call: it marks a statement that
    // returned rows.
    qint64 affected = 0;
    s = c->executeOrStream(QStringLiteral("SELECT seq FROM mysql.seq_1_to_1000"), affected);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(affected, -1);
    ASSERT_TRUE(s->next());
    // The owner reads the rest aside when another statement wants the connection.
    qint64 readAside = 0;
    // The connection calls this before it runs the other statement. It must leave the connection
    // free, so it reads to the end and then drops the stream. The stream is thus destroyed from
    // inside its own callback, and whoever invokes that callback must not use the stream
    // afterwards.
    s->setOnPreempt([&] {
        while (s->next())
            ++readAside;
        s.reset();
    });
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT 9")).toInt(), 9);
    EXPECT_EQ(s, nullptr);
    // One of the 1000 rows was read before the other statement came, which leaves 999.
    EXPECT_EQ(readAside, 999);

    // A statement without rows gives no stream, only its count.
    c->execute(QStringLiteral("CREATE TEMPORARY TABLE preempted (id INT)"));
    EXPECT_EQ(
        c->executeOrStream(QStringLiteral("INSERT INTO preempted VALUES (1), (2), (3)"), affected),
        nullptr);
    EXPECT_EQ(affected, 3);
    EXPECT_THROW(
        c->executeOrStream(QStringLiteral("SELECT * FROM no_such_table"), affected), TMySqlError);
}

TEST(MySqlConnection, PingNoticesAKilledSessionAndReconnectRestoresIt)
{
    auto c = open(true);
    c->ping();
    // Kept from before the KILL: it names the session to end and later shows that reconnect()
    // opened a different one.
    const unsigned long before = c->threadId();
    auto killer = open();
    killer->execute(QStringLiteral("KILL %1").arg(before));
    try {
        c->ping();
        // The ping may still be answered if the kill takes effect a moment later, so a query
        // follows; one of the two has to fail.
        c->query(QStringLiteral("SELECT 1"));
        FAIL() << "the killed session still answered";
    } catch (const TMySqlError& e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.code() << " " << e.message().toStdString();
    }
    c->reconnect();
    EXPECT_NE(c->threadId(), before);
    EXPECT_EQ(scalar(*c, QStringLiteral("SELECT 9")).toInt(), 9);
}

TEST(MySqlConnection, CharsetOfTheSessionIsHonoured)
{
    tb::test::ScratchDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (v VARCHAR(20)) CHARACTER SET utf8mb4"));
    db.exec(QStringLiteral("INSERT INTO t VALUES ('Größe €')"));
    TMySqlConnectOptions o = tb::test::mysqlOptions(false, db.name());
    // MySQL's latin1 is Windows-1252, which has the euro sign, so the text survives the trip from
    // the utf8mb4 column through the session and back.
    o.charset = QStringLiteral("latin1");
    TMySqlConnection c;
    c.connect(o);
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT v FROM t")).toString(), QStringLiteral("Größe €"));
    // Both the quoted value and the statement around it have to travel in the session's charset.
    // The count below finds the row just when the stored text equals the literal 'Maß'.
    c.execute(QStringLiteral("INSERT INTO t VALUES (%1)").arg(c.quoteString(u"Maß")));
    EXPECT_EQ(scalar(c, QStringLiteral("SELECT COUNT(*) FROM t WHERE v = 'Maß'")).toInt(), 1);

    o.charset = QStringLiteral("no_such_charset");
    TMySqlConnection bad;
    // An unknown charset fails the connect; the session does not quietly fall back to another one.
    EXPECT_THROW(bad.connect(o), TMySqlError);
}

}  // namespace tb
