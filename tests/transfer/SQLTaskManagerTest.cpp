// The background SQL queue on a scratch database of the test server: the
// identifiers it gives, its queue file (against a golden file, and as it is
// appended while statements arrive), the statements of an earlier run taken
// up in identifier order, and a statement the server always refuses.

#include "transfer/SQLTaskManager.h"
#include "platform/PlatformTestSupport.h"
#include "support/QStringPrinter.h"
#include "support/TestServer.h"

#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtCore/QtEndian>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tb::transfertest {

namespace {

class SQLQueueTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        db.exec(QStringLiteral("CREATE TABLE queue_log (seq INT AUTO_INCREMENT PRIMARY KEY, "
                               "what VARCHAR(64) NOT NULL) DEFAULT CHARSET=utf8mb4"));
    }

    TSQLQueueConnection connection() const
    {
        TSQLQueueConnection c;
        c.name = QStringLiteral("FTPTaskListConnection");
        c.options = tb::test::mysqlOptions(false, db.name());
        c.sessionStatements = {QStringLiteral("SET SESSION sql_mode = 'NO_ENGINE_SUBSTITUTION'")};
        return c;
    }
    std::unique_ptr<TSQLTaskManager> makeQueue()
    {
        return std::make_unique<TSQLTaskManager>(connection(), true, QString(), folder.path());
    }
    QString queueFile() const
    {
        return folder.filePath(QStringLiteral("FTPTaskListConnection.dat"));
    }
    QStringList logged()
    {
        QStringList out;
        for (const QStringList& row :
            db.connection().rows(QStringLiteral("SELECT what FROM queue_log ORDER BY seq")))
            out << row.value(0);
        return out;
    }
    static QString insertOf(const QString& AWhat)
    {
        return QStringLiteral("INSERT INTO `queue_log` (what) VALUES ('%1')").arg(AWhat);
    }

    QTemporaryDir folder;
    mutable tb::test::ScratchDatabase db{QStringLiteral("sqlq")};
};

QByteArray sqlQueueRecord(qint32 AID, const QString& ASQL, quint8 AState)
{
    QByteArray out(8, '\0');
    qToLittleEndian<qint32>(AID, out.data());
    qToLittleEndian<qint32>(qint32(ASQL.size()), out.data() + 4);
    for (const QChar c : ASQL) {
        char unit[2];
        qToLittleEndian<quint16>(c.unicode(), unit);
        out.append(unit, 2);
    }
    out.append(char(AState));
    return out;
}

QByteArray sqlQueueFileBytes(const QString& APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

mode_t sqlQueueMode(const QString& APath)
{
    struct stat st { };
    ::stat(QFile::encodeName(APath).constData(), &st);
    return st.st_mode & 0777;
}

}  // namespace

// Automatic identifiers start at 10000000; a blank statement and an
// identifier already waiting add nothing. Three waiting statements stored at
// destruction give the golden file, and the next queue of that name runs
// them, then one added after them, and removes the file.
TEST_F(SQLQueueTest, StoredStatementsMatchTheGoldenFileAndRunAtTheNextStart)
{
    {
        auto queue = makeQueue();
        queue->SuspendProces();
        EXPECT_EQ(queue->AddTask(insertOf(QStringLiteral("first"))), 10000000);
        EXPECT_EQ(queue->AddTask(insertOf(QStringLiteral("zweite été €"))), 10000001);
        EXPECT_EQ(queue->AddTask(QStringLiteral("  \n ")), 0);
        EXPECT_EQ(queue->AddTask(insertOf(QStringLiteral("again")), 10000001), 0);
        EXPECT_EQ(queue->AddTask(insertOf(QStringLiteral("third"))), 10000002);
        EXPECT_EQ(queue->TaskRemaining(), 3);
        // Held, so nothing ran; the file is already on the disk.
        EXPECT_TRUE(queue->WaitStored(5000));
        EXPECT_TRUE(QFileInfo::exists(queueFile()));
    }
    EXPECT_TRUE(logged().isEmpty());
    const QByteArray golden = sqlQueueFileBytes(qEnvironmentVariable("TB_SOURCE_DIR")
        + QStringLiteral("/tests/transfer/golden/FTPTaskListConnection.dat"));
    ASSERT_FALSE(golden.isEmpty());
    EXPECT_EQ(sqlQueueFileBytes(queueFile()), golden);
    EXPECT_EQ(sqlQueueMode(queueFile()), mode_t(0600));
    EXPECT_EQ(sqlQueueMode(folder.path()), mode_t(0700));

    auto next = makeQueue();
    // Above the stored identifiers: not taken for a repetition of one.
    EXPECT_EQ(next->AddTask(insertOf(QStringLiteral("later"))), 10000003);
    ASSERT_TRUE(next->WaitUntilEmpty(20000));
    EXPECT_EQ(logged(),
        (QStringList{QStringLiteral("first"), QStringLiteral("zweite été €"),
            QStringLiteral("third"), QStringLiteral("later")}));
    ASSERT_TRUE(next->WaitStored(5000));
    EXPECT_FALSE(QFileInfo::exists(queueFile()));
}

// A file left by a run that was killed: a statement stored while executing
// runs again, one marked executed later in the file does not, a cut record
// at the end is left out, and the rest run in identifier order.
TEST_F(SQLQueueTest, AKilledRunsFileIsTakenUpInIdentifierOrder)
{
    QByteArray file;
    file += sqlQueueRecord(7, insertOf(QStringLiteral("seven")), 0);
    file += sqlQueueRecord(5, insertOf(QStringLiteral("five, was executing")), 1);
    file += sqlQueueRecord(6, insertOf(QStringLiteral("six, ran")), 0);
    file += sqlQueueRecord(6, QString(), 2);
    file += sqlQueueRecord(9, insertOf(QStringLiteral("nine")), 0).left(20);
    {
        QFile out(queueFile());
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file);
    }
    auto queue = makeQueue();
    ASSERT_TRUE(queue->WaitUntilEmpty(20000));
    EXPECT_EQ(
        logged(), (QStringList{QStringLiteral("five, was executing"), QStringLiteral("seven")}));
    ASSERT_TRUE(queue->WaitStored(5000));
    EXPECT_FALSE(QFileInfo::exists(queueFile()));
}

// While statements run, the file holds what has not run yet: a kill at any
// moment loses none of them.
TEST_F(SQLQueueTest, TheFileIsAppendedAsStatementsArrive)
{
    auto queue = makeQueue();
    ASSERT_GT(queue->AddTask(insertOf(QStringLiteral("one"))), 0);
    ASSERT_TRUE(queue->WaitUntilEmpty(20000));
    queue->SuspendProces();
    const qint32 id = queue->AddTask(insertOf(QStringLiteral("two")));
    ASSERT_TRUE(queue->WaitStored(5000));
    // What a new queue would find in the file now: only "two" waits.
    QFile copy(queueFile());
    ASSERT_TRUE(copy.copy(folder.filePath(QStringLiteral("Copy.dat"))));
    {
        TSQLTaskManager reader(connection(), true, QStringLiteral("Copy"), folder.path());
        reader.SuspendProces();
        const auto tasks = reader.Tasks();
        ASSERT_EQ(tasks.size(), 1);
        EXPECT_EQ(tasks[0].FID, id);
        EXPECT_EQ(tasks[0].FSQL, insertOf(QStringLiteral("two")));
        reader.ClearAllTasks();
    }
    queue->ResumeProces();
    ASSERT_TRUE(queue->WaitUntilEmpty(20000));
    EXPECT_EQ(logged(), (QStringList{QStringLiteral("one"), QStringLiteral("two")}));
}

// A statement to be synced later is stored with the next one synced at once
// (never counted stored before the statements ahead of it), or by itself
// when nobody asks; either way the file holds it for the next start.
TEST_F(SQLQueueTest, AStatementSyncedLaterIsStoredWithTheNextOrByItself)
{
    using TSync = TSQLTaskManager::TStoreSync;
    auto queue = makeQueue();
    queue->SuspendProces();
    quint64 later = 0, atOnce = 0, alone = 0;
    const qint32 first =
        queue->AddTask(insertOf(QStringLiteral("later")), -1, &later, TSync::Later);
    queue->AddTask(insertOf(QStringLiteral("at once")), -1, &atOnce, TSync::AtOnce);
    ASSERT_TRUE(queue->WaitStored(5000, atOnce));
    EXPECT_TRUE(queue->IsStored(later));

    queue->AddTask(insertOf(QStringLiteral("alone")), -1, &alone, TSync::Later);
    QElapsedTimer waited;
    waited.start();
    while (!queue->IsStored(alone) && waited.elapsed() < 20000)
        QThread::msleep(20);
    EXPECT_TRUE(queue->IsStored(alone));

    QFile copy(queueFile());
    ASSERT_TRUE(copy.copy(folder.filePath(QStringLiteral("Copy.dat"))));
    {
        TSQLTaskManager reader(connection(), true, QStringLiteral("Copy"), folder.path());
        reader.SuspendProces();
        const auto tasks = reader.Tasks();
        ASSERT_EQ(tasks.size(), 3);
        EXPECT_EQ(tasks[0].FID, first);
        EXPECT_EQ(tasks[2].FSQL, insertOf(QStringLiteral("alone")));
        reader.ClearAllTasks();
    }
    queue->ResumeProces();
    ASSERT_TRUE(queue->WaitUntilEmpty(20000));
    EXPECT_EQ(logged(),
        (QStringList{QStringLiteral("later"), QStringLiteral("at once"), QStringLiteral("alone")}));
    ASSERT_TRUE(queue->WaitStored(5000));
    EXPECT_FALSE(QFileInfo::exists(queueFile()));
}

// A statement the server refuses every time is tried four times, stays in
// the file for the next start, and the statement after it still runs.
TEST_F(SQLQueueTest, AStatementThatAlwaysFailsIsTriedFourTimesAndKept)
{
    db.exec(QStringLiteral("CREATE TABLE attempts (n INT)"));
    db.exec(QStringLiteral(
        "CREATE PROCEDURE refuse() BEGIN INSERT INTO attempts VALUES (1); SIGNAL SQLSTATE "
        "'45000' SET MESSAGE_TEXT = 'refused'; END"));
    {
        auto queue = makeQueue();
        queue->SuspendProces();
        const qint32 failing = queue->AddTask(QStringLiteral("CALL refuse()"));
        queue->AddTask(insertOf(QStringLiteral("after")));
        queue->ResumeProces();
        ASSERT_TRUE(queue->WaitUntilEmpty(20000));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM attempts")).toInt(), 4);
        EXPECT_EQ(logged(), QStringList{QStringLiteral("after")});
        const auto kept = queue->Tasks();
        ASSERT_EQ(kept.size(), 1);
        EXPECT_EQ(kept[0].FID, failing);
    }
    TSQLTaskManager reader(connection(), true, QString(), folder.path());
    reader.SuspendProces();
    const auto stored = reader.Tasks();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].FSQL, QStringLiteral("CALL refuse()"));
    reader.ClearAllTasks();
}

// With the server gone, statements wait without using up their attempts and
// run once it answers again.
TEST_F(SQLQueueTest, StatementsWaitWhileTheServerCannotBeReached)
{
    TSQLQueueConnection c = connection();
    c.options.unixSocket = folder.filePath(QStringLiteral("no-server.sock"));
    {
        TSQLTaskManager queue(c, true, QString(), folder.path());
        queue.AddTask(insertOf(QStringLiteral("patient")));
        EXPECT_FALSE(queue.WaitUntilEmpty(2500));
        EXPECT_EQ(queue.TaskRemaining(), 1);
    }
    auto queue = makeQueue();
    ASSERT_TRUE(queue->WaitUntilEmpty(20000));
    EXPECT_EQ(logged(), QStringList{QStringLiteral("patient")});
}

// A queue killed while statements arrive, run and are written: every
// statement it had reported stored runs after the restart (some twice: these
// statements are safe to repeat), at several moments of the kill, with the
// older statements not yet run.
TEST_F(SQLQueueTest, AKilledQueueLosesNoStoredStatement)
{
    db.exec(QStringLiteral("CREATE TABLE kept (n INT PRIMARY KEY)"));
    for (const int killAfter : {1, 25, 300}) {
        SCOPED_TRACE(killAfter);
        db.exec(QStringLiteral("DELETE FROM kept"));
        int reports[2];
        ASSERT_EQ(::pipe(reports), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(reports[0]);
            TSQLTaskManager queue(connection(), true, QString(), folder.path());
            // The first half waits unrun until the kill: only the file has it.
            queue.SuspendProces();
            for (int n = 1; n <= 100000; ++n) {
                if (n == (killAfter + 1) / 2 + 1)
                    queue.ResumeProces();
                queue.AddTask(QStringLiteral("INSERT IGNORE INTO kept VALUES (%1)").arg(n));
                if (!queue.WaitStored(10000) || ::write(reports[1], &n, sizeof n) != sizeof n)
                    break;
            }
            ::_exit(0);
        }
        ::close(reports[1]);
        int stored = 0;
        int n = 0;
        while (stored < killAfter && ::read(reports[0], &n, sizeof n) == sizeof n)
            stored = n;
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ::close(reports[0]);
        ASSERT_EQ(stored, killAfter);

        auto queue = makeQueue();
        ASSERT_TRUE(queue->WaitUntilEmpty(60000));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM kept WHERE n <= %1").arg(stored))
                      .toInt(),
            stored);
        ASSERT_TRUE(queue->WaitStored(5000));
        EXPECT_FALSE(QFileInfo::exists(queueFile()));
    }
}

}  // namespace tb::transfertest
