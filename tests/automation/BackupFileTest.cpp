// Backup files: "<file>.partial" while writing, the final name only for a
// finished backup, nothing left of a cancelled one; the engine memory of the
// local server.
#include "BackupTestSupport.h"

#include <QtCore/QFile>

#include <gtest/gtest.h>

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
    bool processEvents() override { return true; }
    void finish() override { }
};

}  // namespace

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
    EXPECT_EQ(local
                  .scalar(QStringLiteral(
                      "SELECT ENGINE FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                      "DATABASE() AND TABLE_NAME = 'inno'"))
                  .toString(),
        QStringLiteral("MyISAM"));
    TEngineOn on(local.name(), true);
    on.engine->SetEngineMemoryConnection(&memory);
    QStringList lines;
    ASSERT_TRUE(on.engine->CreateBackup(&lines));
    const QString backup = lines.join(u'\n');
    EXPECT_TRUE(backup.contains(QLatin1String("ENGINE=InnoDB"))) << backup.toStdString();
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
