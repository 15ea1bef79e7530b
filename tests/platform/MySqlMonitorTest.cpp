// The monitor hook sees every statement, with its connection, sender and
// thread, including statements run on worker threads.

#include "PlatformTestSupport.h"
#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>
#include <utility>

namespace tb {

namespace {

// One reported statement. The connection and sender are kept as addresses to compare, never to
// follow: in the worker test the connections are gone by the time the records are read.
struct Seen {
    QString sql;
    const TMySqlConnection* connection;
    const TMySqlStatementSender* sender;
    std::thread::id thread;
};

// Installs the hook for its own lifetime. setMySqlMonitorHook holds one setting for the whole
// process, so two recorders must not overlap. The hook captures this, which is why the destructor
// has to remove it.
class Recorder {
public:
    Recorder()
    {
        setMySqlMonitorHook([this](const TMySqlStatement& s) {
            // The hook runs on whichever thread sends the statement, so several may append at
            // once.
            QMutexLocker lock(&mutex_);
            seen_.append({s.sql(), &s.connection(), s.sender(), std::this_thread::get_id()});
        });
    }
    ~Recorder() { setMySqlMonitorHook({}); }
    QList<Seen> seen()
    {
        QMutexLocker lock(&mutex_);
        return seen_;
    }

private:
    QMutex mutex_;
    QList<Seen> seen_;
};

// Adds nothing to its base; its address alone tells one sender from another.
class Query : public TMySqlStatementSender { };

}  // namespace

TEST(MySqlMonitor, EveryStatementPassesWithItsConnectionAndSender)
{
    TMySqlConnection c;
    c.connect(tb::test::mysqlOptions());
    // Created after connect(), so the list begins with the first statement below.
    Recorder recorder;
    Query query;
    c.execute(QStringLiteral("SET @a = 1"));
    c.query(QStringLiteral("SELECT @a"), &query);
    // Dropped without reading a row: the report belongs to the sending, not to the fetching.
    // Dropping it also frees the connection for the script that follows.
    c.stream(QStringLiteral("SELECT 2"), &query).reset();
    // A script is reported once with its whole text, not once for each statement in it.
    c.executeScript(QStringLiteral("SELECT 3; SELECT 4"));
    // The bytes c3 a4 are UTF-8 for ä, and the hook is expected to show them decoded.
    c.executeScriptBytes("SELECT 'b\xc3\xa4'");
    try {
        c.execute(QStringLiteral("SELECT * FROM no_such_db.t"));
    } catch (const TMySqlError&) {
    }
    c.ping();  // not a statement

    const QList<Seen> seen = recorder.seen();
    const QStringList expected{QStringLiteral("SET @a = 1"), QStringLiteral("SELECT @a"),
        QStringLiteral("SELECT 2"), QStringLiteral("SELECT 3; SELECT 4"),
        QStringLiteral("SELECT 'bä'"), QStringLiteral("SELECT * FROM no_such_db.t")};
    // The loop indexes both lists together, so a different length must end the test here.
    ASSERT_EQ(seen.size(), expected.size());
    for (int i = 0; i < seen.size(); ++i) {
        EXPECT_EQ(seen[i].sql, expected[i]);
        EXPECT_EQ(seen[i].connection, &c);
    }
    EXPECT_EQ(seen[0].sender, nullptr);
    EXPECT_EQ(seen[1].sender, &query);
    EXPECT_EQ(seen[2].sender, &query);
}

TEST(MySqlMonitor, StatementsOfWorkerThreadsAreReportedOnTheirThread)
{
    Recorder recorder;
    std::vector<std::thread> workers;
    // Sized before the threads start and not resized later, so each worker can write its own slot
    // without a lock. The slots are read after the joins.
    std::vector<std::thread::id> ids(4);
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([w, &ids] {
            ids[static_cast<size_t>(w)] = std::this_thread::get_id();
            TMySqlConnection c;  // a connection belongs to its thread
            c.connect(tb::test::mysqlOptions());
            for (int i = 0; i < 25; ++i)
                c.query(QStringLiteral("SELECT %1, %2").arg(w).arg(i));
        });
    }
    for (std::thread& t : workers)
        t.join();
    const QList<Seen> seen = recorder.seen();
    // 4 workers with 25 queries each make exactly 100, so the connects made while the recorder
    // listens add no reports.
    ASSERT_EQ(seen.size(), 100);
    for (int w = 0; w < 4; ++w) {
        int count = 0;
        for (const Seen& s : seen) {
            // The comma closes the worker's number, so the prefix matches the first value and not
            // the loop counter after it.
            if (s.sql.startsWith(QStringLiteral("SELECT %1,").arg(w))) {
                ++count;
                EXPECT_EQ(s.thread, ids[static_cast<size_t>(w)]);
            }
        }
        EXPECT_EQ(count, 25);
    }
}

TEST(MySqlMonitor, RemovingTheHookStopsReports)
{
    TMySqlConnection c;
    c.connect(tb::test::mysqlOptions());
    QList<Seen> seen;
    {
        Recorder recorder;
        c.execute(QStringLiteral("SELECT 1"));
        // Copied out while the recorder still lives; the end of the block destroys it and removes
        // the hook.
        seen = recorder.seen();
    }
    c.execute(QStringLiteral("SELECT 2"));  // no hook: nothing to call
    EXPECT_EQ(seen.size(), 1);
}

namespace {

// The defaults differ from what a finished statement reports, for instance -1 completed against 0
// or more, so a field left unset would show.
struct Outcome {
    QString sql;
    quint64 sentSerial = 0;  // the serial the statement had when it was sent
    TMySqlStatementOutcome::TResult result = TMySqlStatementOutcome::TResult::Unknown;
    unsigned code = 0;
    int completed = -1;
};

// Records each statement's outcome next to the serial it was sent with.
class OutcomeRecorder {
public:
    OutcomeRecorder()
    {
        // Two hooks: the first runs before a statement is sent, the second once its outcome is
        // known. The serial links them, which holds even when equal texts are sent or threads
        // interleave.
        setMySqlMonitorHook(
            [this](const TMySqlStatement& s) {
                QMutexLocker lock(&mutex_);
                sent_.insert(s.serial(), s.sql());
            },
            [this](const TMySqlStatement& s, const TMySqlStatementOutcome& o) {
                QMutexLocker lock(&mutex_);
                Outcome r;
                // take() removes the entry and gives a null string for an unknown serial. An
                // outcome that was never announced, or that comes twice, thus ends up with
                // sentSerial 0.
                r.sql = sent_.take(s.serial());
                r.sentSerial = r.sql.isNull() ? 0 : s.serial();
                r.result = o.result;
                r.code = o.error ? o.error->code() : 0;
                r.completed = o.completedStatements;
                outcomes_.append(r);
            });
    }
    ~OutcomeRecorder() { setMySqlMonitorHook({}); }
    QList<Outcome> take()
    {
        QMutexLocker lock(&mutex_);
        // Hands over the list and leaves it empty, so each call returns just what came since the
        // last one.
        return std::exchange(outcomes_, {});
    }

private:
    QMutex mutex_;
    QHash<quint64, QString> sent_;
    QList<Outcome> outcomes_;
};

using TResult = TMySqlStatementOutcome::TResult;

}  // namespace

TEST(MySqlMonitor, EveryStatementIsFollowedByItsOutcome)
{
    tb::test::ScratchDatabase db(QStringLiteral("outcome"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY)"));
    db.exec(QStringLiteral("CREATE PROCEDURE two_rows() BEGIN SELECT 1; SELECT 2; END"));
    db.exec(QStringLiteral("CREATE PROCEDURE twice(v INT) BEGIN INSERT INTO t VALUES (v); "
                           "INSERT INTO t VALUES (v); END"));
    TMySqlConnection c;
    c.connect(tb::test::mysqlOptions(false, db.name()));
    OutcomeRecorder recorder;

    // The cases share one table and build on each other in this order: the row 1 of the first
    // makes the second a duplicate, and later ones collide with rows 1 and 4. Moving or removing a
    // case changes the expected results of those after it.
    struct Case {
        const char* sql;
        bool script;
        TResult result;
        unsigned code;  // 0: none
        int completed;  // of a failed text
    } cases[] = {
        {"INSERT INTO t VALUES (1)", false, TResult::Succeeded, 0, 0},
        {"INSERT INTO t VALUES (1)", false, TResult::Failed, 1062, 0},  // duplicate key
        {"UPDATE t SET id = WHERE id = 1", false, TResult::Failed, 1064, 0},  // syntax
        {"DELETE FROM no_such_table", false, TResult::Failed, 1146, 0},
        {"SELECT id FROM t", false, TResult::Succeeded, 0, 0},
        {"INSERT INTO t VALUES (2); INSERT INTO t VALUES (3)", true, TResult::Succeeded, 0, 0},
        // The first two ran, the third failed, the fourth never ran.
        {"INSERT INTO t VALUES (4); INSERT INTO t VALUES (5); INSERT INTO t VALUES (4); "
         "INSERT INTO t VALUES (6)",
            true, TResult::Failed, 1062, 2},
        {"INSERT INTO t VALUES (1); INSERT INTO t VALUES (7)", true, TResult::Failed, 1062, 0},
        // A CALL gives its procedure's result sets and a status of its own:
        // still one statement.
        {"CALL two_rows(); SELECT 3; INSERT INTO t VALUES (8); UPDATE t SET id = 1 WHERE id = 8",
            true, TResult::Failed, 1062, 3},
        // A CALL that fails may have changed rows first (its first INSERT
        // stays): it counts as run, what follows it did not run.
        {"CALL twice(30)", false, TResult::Failed, 1062, 1},
        {"INSERT INTO t VALUES (31); CALL twice(32); INSERT INTO t VALUES (33)", true,
            TResult::Failed, 1062, 2},
        // Comments and an empty statement count as the server reads them.
        {"/* a */ INSERT INTO t VALUES (9);; INSERT INTO t VALUES (10)", true, TResult::Failed,
            1064, 1},
    };
    for (const Case& k : cases) {
        const QString sql = QString::fromUtf8(k.sql);
        int thrownCompleted = -2;  // not thrown
        try {
            if (k.script)
                c.executeScript(sql);
            else
                c.query(sql);
        } catch (const TMySqlError& e) {
            thrownCompleted = e.completedStatements();
        }
        // The error says the same as the outcome: a caller that sent a
        // batch knows which statements stay applied.
        if (k.result == TResult::Failed) {
            EXPECT_EQ(thrownCompleted, k.completed) << k.sql;
        }
        const QList<Outcome> seen = recorder.take();
        // Exactly one outcome for a whole script or CALL, however many result sets it gave.
        ASSERT_EQ(seen.size(), 1) << k.sql;
        EXPECT_EQ(seen[0].sql, sql) << "the outcome carries the serial it was sent with";
        EXPECT_NE(seen[0].sentSerial, 0u);
        EXPECT_EQ(seen[0].result, k.result) << k.sql;
        EXPECT_EQ(seen[0].code, k.code) << k.sql;
        if (k.result == TResult::Failed) {
            EXPECT_EQ(seen[0].completed, k.completed) << k.sql;
        }
    }
    // The completed counts checked against the data. Rows 6, 7, 10 and 33 are absent because they
    // stood behind a failure; 4, 5, 9, 30, 31 and 32 stay because they ran before one.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(id ORDER BY id) FROM t")).toString(),
        QStringLiteral("1,2,3,4,5,8,9,30,31,32"));

    // Every way in: execute, stream, script bytes.
    c.execute(QStringLiteral("UPDATE t SET id = id"));
    c.stream(QStringLiteral("SELECT id FROM t")).reset();
    // The first insert of 20 stays and the second collides with it, hence 1 completed.
    EXPECT_THROW(
        c.executeScriptBytes("INSERT INTO t VALUES (20); INSERT INTO t VALUES (20)"), TMySqlError);
    const QList<Outcome> rest = recorder.take();
    ASSERT_EQ(rest.size(), 3);
    EXPECT_EQ(rest[0].result, TResult::Succeeded);
    EXPECT_EQ(rest[1].result, TResult::Succeeded);
    EXPECT_EQ(rest[2].result, TResult::Failed);
    EXPECT_EQ(rest[2].completed, 1);
}

TEST(MySqlMonitor, AStatementThatMayHaveRunHasAnUnknownOutcome)
{
    // The link breaks while the server works: whether it ran is not known.
    tb::TMySqlConnectOptions options = tb::test::mysqlOptions();
    // Has to be shorter than the sleep below, so that the client gives up while the server is
    // still at work.
    options.readTimeout = 1;
    TMySqlConnection c;
    c.connect(options);
    OutcomeRecorder recorder;
    try {
        c.execute(QStringLiteral("DO SLEEP(4)"));
        // ADD_FAILURE goes on where FAIL would return, so the recorded outcome is still examined.
        ADD_FAILURE() << "the read timeout did not end the statement";
    } catch (const TMySqlError& e) {
        EXPECT_TRUE(e.isConnectionLost()) << e.what();
    }
    const QList<Outcome> seen = recorder.take();
    ASSERT_EQ(seen.size(), 1);
    EXPECT_EQ(seen[0].result, TResult::Unknown);
    // 2013 is the client library's code for a connection lost during a query. The server sent no
    // verdict, so neither Succeeded nor Failed would be true.
    EXPECT_EQ(seen[0].code, 2013u);
}

TEST(MySqlMonitor, AStatementIsNotSentWhenTheFirstHookThrows)
{
    tb::test::ScratchDatabase db(QStringLiteral("outcome"));
    db.exec(QStringLiteral("CREATE TABLE t (id INT PRIMARY KEY)"));
    TMySqlConnection c;
    c.connect(tb::test::mysqlOptions(false, db.name()));
    QList<TResult> outcomes;
    // The first hook throws before the text is sent. The second captures a local list by
    // reference, so the hooks must be removed before this test returns.
    setMySqlMonitorHook([](const TMySqlStatement&) { throw std::runtime_error("no capture"); },
        [&](const TMySqlStatement&, const TMySqlStatementOutcome& o) {
            outcomes.append(o.result);
        });
    // The hook's own exception reaches the caller as it was thrown, not wrapped in a TMySqlError.
    EXPECT_THROW(c.execute(QStringLiteral("INSERT INTO t VALUES (1)")), std::runtime_error);
    setMySqlMonitorHook({});
    // Failed and not Unknown: nothing went to the server, so it is certain that the insert did not
    // run, and the empty table confirms it.
    EXPECT_EQ(outcomes, QList<TResult>{TResult::Failed});
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 0);
}

}  // namespace tb
