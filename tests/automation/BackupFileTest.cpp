// Backup files: "<file>.partial" while writing, the final name only for a
// finished backup, nothing left of a cancelled one nor of one killed in any
// phase but its partial file; the engine memory of the local server.
#include "BackupTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace tb {

using namespace tb::backuptest;
using tb::test::RawConnection;
using tb::test::ScratchDatabase;

namespace {

// A progress display whose user presses cancel at once.
class TCancelAtOnce : public TBackupProgress {
public:
    void start(const QString&, qint64) override { }
    void setPosition(qint64) override { }
    void setText(const QString&) override { }
    void setDetail(const QString&) override { }
    // True means that the user wants to stop, so the engine is told to cancel the first time it
    // asks.
    bool processEvents() override { return true; }
    void finish() override { }
};

// Where a backup is when it is killed.
enum class TPhase { Start, Table, Rows, Finish };

// Tells the watching process through fd that the backup reached the phase,
// then waits there to be killed.
class TStopAt : public TBackupProgress {
public:
    TStopAt(TPhase phase, int fd) : phase_(phase), fd_(fd) { }
    void start(const QString&, qint64) override { reached(TPhase::Start); }
    void setPosition(qint64) override { }
    void setText(const QString& text) override
    {
        // m_bulk sorts between a_small and z_big, so there are tables on both sides of the stop.
        if (text.contains(QLatin1String("Table: m_bulk")))
            reached(TPhase::Table);
    }
    void setDetail(const QString& text) override
    {
        if (text.startsWith(QLatin1String("Rows")))
            reached(TPhase::Rows);
    }
    bool processEvents() override { return false; }
    void finish() override { reached(TPhase::Finish); }

private:
    // Calls for other phases return at once and the backup goes on. The call for the awaited phase
    // sends a single byte and never returns, which holds the engine where it is.
    void reached(TPhase phase)
    {
        if (phase != phase_)
            return;
        (void)!::write(fd_, "!", 1);
        // pause returns when a signal handler has run, hence the loop; SIGKILL ends the process
        // from outside.
        for (;;)
            ::pause();
    }
    TPhase phase_;
    int fd_;
};

}  // namespace

// A backup killed at any point leaves the earlier file of its name as it was
// and nothing beside it but its own partial file: the text that waited for
// its turn had no name on disk.
TEST(BackupFile, KilledBackupLeavesOnlyItsPartialFile)
{
    ScratchDatabase a(QStringLiteral("bkill"));
    a.exec(QStringLiteral("CREATE TABLE `a_small` (`id` INT PRIMARY KEY) ENGINE=InnoDB"));
    a.exec(QStringLiteral("INSERT INTO `a_small` VALUES (1), (2), (3)"));
    // Large enough that its rows take a while, and are read in ranges.
    a.exec(QStringLiteral("CREATE TABLE `m_bulk` (`id` INT PRIMARY KEY, `pad` VARCHAR(200)) "
                          "ENGINE=MyISAM"));
    // With the bound of 50,000 rows set in the child, these 300,000 are cut into ranges, while
    // a_small with its three rows is read whole.
    insertNumberedRows(a, QStringLiteral("m_bulk"), 300000, QStringLiteral("n, REPEAT('x', 190)"));
    a.exec(QStringLiteral("CREATE TABLE `z_big` (`id` INT PRIMARY KEY, `pad` VARCHAR(200)) "
                          "ENGINE=MyISAM SELECT * FROM `m_bulk`"));
    for (const TPhase phase : {TPhase::Start, TPhase::Table, TPhase::Rows, TPhase::Finish}) {
        SCOPED_TRACE(int(phase));
        // A new folder for each phase, so that the listing below shows the files of this round
        // alone.
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("shop.sql"));
        {
            QFile old(file);
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("earlier backup");
        }
        // Made before the fork, so that both processes hold its ends: the child writes to pipe[1],
        // the parent reads from pipe[0].
        int pipe[2];
        ASSERT_EQ(::pipe(pipe), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child must not leave this branch, or it would go on with the parent's test and clean
        // up the folder that the parent still examines. Hence the catch for every exception, and
        // _exit, which runs no destructors.
        if (child == 0) {
            ::close(pipe[0]);
            try {
                TEngineOn on(a.name());
                on.engine->SetSplitRows(50000);
                TStopAt stop(phase, pipe[1]);
                on.engine->SetProgressForm(&stop);
                on.engine->CreateBackup(file);
            } catch (...) {
            }
            ::_exit(3);  // the phase never came
        }
        ::close(pipe[1]);
        // The parent has closed its own write end, so a child that ends early closes the last one:
        // poll wakes at once and read gives 0 bytes instead of 1. Otherwise the wait lasts up to
        // two minutes.
        pollfd wait{pipe[0], POLLIN, 0};
        const int ready = ::poll(&wait, 1, 120000);
        char got = 0;
        const bool reached = ready == 1 && ::read(pipe[0], &got, 1) == 1;
        ::close(pipe[0]);
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        // Asserted after the kill and waitpid, so that a failure leaves no child running or
        // unreaped.
        ASSERT_TRUE(reached) << "the backup never reached the phase";
        // A child that got as far as _exit(3) would count as exited, not as killed by a signal.
        EXPECT_TRUE(WIFSIGNALED(status));
        // Hidden and system files are listed too, so a temporary file with a dotted name would
        // show. The names come sorted. Even in the Finish phase the partial file must not yet have
        // taken the final name.
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
            QStringList({QStringLiteral("shop.sql"), QStringLiteral("shop.sql.partial")}));
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::ReadOnly));
        EXPECT_EQ(old.readAll(), "earlier backup");
    }
}

TEST(BackupFile, CancelledBackupLeavesNoPartialAndKeepsTheEarlierFile)
{
    ScratchDatabase a(QStringLiteral("bpart"));
    a.exec(QStringLiteral("CREATE TABLE `t` (`id` INT)"));
    const QString file = tempPath(a.name() + QStringLiteral(".sql"));
    {
        QFile old(file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("earlier backup");
    }
    TEngineOn on(a.name());
    TCancelAtOnce cancel;
    on.engine->SetProgressForm(&cancel);
    EXPECT_FALSE(on.engine->CreateBackup(file));
    EXPECT_TRUE(on.engine->IsCancelled());
    EXPECT_TRUE(
        on.engine->ErrorList().contains(QStringLiteral("\"Script execution is terminated\"")));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".partial")));
    QFile old(file);
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), "earlier backup");

    // The same engine is used again: the earlier cancel must not stop the next backup. This also
    // takes away the pointer to cancel, which is destroyed before the engine.
    on.engine->SetProgressForm(nullptr);
    EXPECT_TRUE(on.engine->CreateBackup(file));
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".partial")));
    QFile done(file);
    ASSERT_TRUE(done.open(QIODevice::ReadOnly));
    EXPECT_TRUE(done.readAll().contains("CREATE TABLE `t`"));
}

TEST(BackupFile, UnwritableTargetFailsWithAnError)
{
    ScratchDatabase a(QStringLiteral("bunw"));
    TEngineOn on(a.name());
    // A folder that does not exist stops root as well, which a folder without write permission
    // would not.
    EXPECT_FALSE(on.engine->CreateBackup(QStringLiteral("/nonexistent-folder/x.sql")));
    EXPECT_TRUE(on.engine->IsWasError());
    EXPECT_FALSE(on.engine->ErrorList().isEmpty());
}

TEST(EngineMemory, EnginesOfTheScriptComeBackInTheLocalCopysBackup)
{
    ScratchDatabase local(QStringLiteral("LocalCopy"));
    RawConnection root;
    // The memory exists and holds an entry of another database: it must
    // survive, never be dropped and re-created.
    root.exec(QStringLiteral("CREATE DATABASE IF NOT EXISTS `engine_storage_db`"));
    {
        auto mem = connectTo(QString());
        TPlatformBackupConnection memory(*mem, true);
        TTableEngineHandler first(&memory, QStringLiteral("other_") + local.name());
        ASSERT_TRUE(first.isOpen());
        first.SaveEngine(QStringLiteral("CREATE TABLE `kept` (`id` INT) ENGINE=Aria"));
    }
    // Shared by both restores and the backup; it is declared before the engines that use it and so
    // outlives them.
    auto mem = connectTo(QString());
    TPlatformBackupConnection memory(*mem, true);
    const QStringList script{
        QStringLiteral("CREATE TABLE `inno` (`id` INT) ENGINE=InnoDB DEFAULT CHARSET=utf8mb4;"),
        QStringLiteral("CREATE TABLE `plain` (`id` INT);"),
        QStringLiteral("# Backup completed on 2026-12-17 08:00:00"),
    };
    for (int run = 0; run < 2; ++run) {  // a second restore replaces the first one's memory
        TEngineOn on(local.name(), /*localServer*/ true);
        on.engine->SetEngineMemoryConnection(&memory);
        // The local server has no InnoDB: tables end up MyISAM there.
        on.engine->RestoreSettings().ForceChangeEngineToMyIsam = true;
        ASSERT_TRUE(on.engine->RestoreScript(script))
            << on.engine->ExecuteLog().join(u'\n').toStdString();
    }
    // The table on the server really is MyISAM, so the InnoDB in the backup below cannot come from
    // the server.
    EXPECT_EQ(local
                  .scalar(QStringLiteral(
                      "SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                      "DATABASE() AND TABLE_NAME = 'inno'"))
                  .toString(),
        QStringLiteral("MyISAM"));
    // A new engine object, so what it knows of InnoDB comes from the stored memory and not from
    // the restores before.
    TEngineOn on(local.name(), true);
    on.engine->SetEngineMemoryConnection(&memory);
    QStringList lines;
    ASSERT_TRUE(on.engine->CreateBackup(&lines));
    const QString backup = lines.join(u'\n');
    EXPECT_TRUE(backup.contains(QLatin1String("ENGINE=InnoDB"))) << backup.toStdString();
    // One row for inno and one for plain, which names no engine and is still remembered. If the
    // second restore added to the first, there would be 4. The name is looked up in lower case.
    EXPECT_EQ(root.scalar(
                  QStringLiteral("SELECT COUNT(*) FROM `engine_storage_db`.`engine_storage` s JOIN "
                                 "`engine_storage_db`.`engine_database` d USING (`database_id`) "
                                 "WHERE d.`database_name` = '%1'")
                      .arg(local.name().toLower())),
        2);
    EXPECT_EQ(root.scalar(QStringLiteral(
                  "SELECT `table_engine` FROM `engine_storage_db`.`engine_storage` s JOIN "
                  "`engine_storage_db`.`engine_database` d USING (`database_id`) "
                  "WHERE d.`database_name` = 'other_%1'")
                              .arg(local.name().toLower())),
        QStringLiteral("Aria"));
}

TEST(EngineMemory, StatementParsing)
{
    struct Case {
        const char* statement;
        const char* table;
        const char* engine;
    };
    // In turn: a column named engine is not the option; lower-case keywords and a doubled backtick
    // in the name are understood; without the option the engine is MyISAM; ENGINE inside a quoted
    // comment is skipped; a view gives two empty texts.
    const Case cases[] = {
        {"CREATE TABLE `a` (`engine` INT) ENGINE=InnoDB", "a", "InnoDB"},
        {"  create table if not exists `b``q` (x int) engine = Aria", "b`q", "Aria"},
        {"CREATE TABLE c (id INT)", "c", "MyISAM"},
        {"CREATE TABLE `d` (`v` TEXT COMMENT 'ENGINE=Fake') ENGINE=MEMORY", "d", "MEMORY"},
        {"CREATE VIEW v AS SELECT 1", "", ""},
    };
    for (const Case& c : cases) {
        QString table, engine;
        TTableEngineHandler::ParseStatement(QString::fromUtf8(c.statement), table, engine);
        EXPECT_EQ(table, QString::fromUtf8(c.table)) << c.statement;
        EXPECT_EQ(engine, QString::fromUtf8(c.engine)) << c.statement;
    }
}

}  // namespace tb
