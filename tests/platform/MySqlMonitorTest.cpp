// The monitor hook sees every statement, with its connection, sender and
// thread, including statements run on worker threads.

#include "PlatformTestSupport.h"
#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QMutex>

#include <gtest/gtest.h>

#include <thread>

using namespace tb;

namespace {

struct Seen {
    QString sql;
    const TMySqlConnection* connection;
    const TMySqlStatementSender* sender;
    std::thread::id thread;
};

class Recorder {
public:
    Recorder()
    {
        setMySqlMonitorHook([this](const TMySqlStatement& s) {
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

class Query : public TMySqlStatementSender { };

}  // namespace

TEST(MySqlMonitor, EveryStatementPassesWithItsConnectionAndSender)
{
    TMySqlConnection c;
    c.connect(tbtest::mysqlOptions());
    Recorder recorder;
    Query query;
    c.execute(QStringLiteral("SET @a = 1"));
    c.query(QStringLiteral("SELECT @a"), &query);
    c.stream(QStringLiteral("SELECT 2"), &query).reset();
    c.executeScript(QStringLiteral("SELECT 3; SELECT 4"));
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
    std::vector<std::thread::id> ids(4);
    for (int w = 0; w < 4; ++w) {
        workers.emplace_back([w, &ids] {
            ids[static_cast<size_t>(w)] = std::this_thread::get_id();
            TMySqlConnection c;  // a connection belongs to its thread
            c.connect(tbtest::mysqlOptions());
            for (int i = 0; i < 25; ++i)
                c.query(QStringLiteral("SELECT %1, %2").arg(w).arg(i));
        });
    }
    for (std::thread& t : workers)
        t.join();
    const QList<Seen> seen = recorder.seen();
    ASSERT_EQ(seen.size(), 100);
    for (int w = 0; w < 4; ++w) {
        int count = 0;
        for (const Seen& s : seen) {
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
    c.connect(tbtest::mysqlOptions());
    QList<Seen> seen;
    {
        Recorder recorder;
        c.execute(QStringLiteral("SELECT 1"));
        seen = recorder.seen();
    }
    c.execute(QStringLiteral("SELECT 2"));  // no hook: nothing to call
    EXPECT_EQ(seen.size(), 1);
}
