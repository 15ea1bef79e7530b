// A backup taken while the shop keeps writing shows the database at one
// moment: rows that a writer changes together (a transfer between two
// InnoDB tables in one transaction, a pair of MyISAM rows under one write
// lock) are in the backup together or not at all, across every table; and
// the script restores to the same tables as mariadb-dump's does. Both with
// every table read whole and with the larger ones read in key ranges on
// several connections (the ranges of one table must show the same moment).
#include "BackupTestSupport.h"

#include "automation/BackupReaders.h"

#include <QtCore/QFile>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace tb {

using namespace tb::backuptest;
using tb::test::OpenCart;
using tb::test::RawConnection;
using tb::test::ScratchDatabase;

namespace {

void makeLedger(ScratchDatabase& db)
{
    // Names around the shop's, so that the readers meet them at different
    // times: "a_" before every shop table, "zz_" after.
    for (const char* t : {"a_account", "zz_account"})
        db.exec(QStringLiteral("CREATE TABLE `%1` (`id` INT PRIMARY KEY, `balance` BIGINT NOT "
                               "NULL) ENGINE=InnoDB")
                    .arg(QLatin1String(t)));
    db.exec(QStringLiteral("INSERT INTO `a_account` VALUES (1, 1000000)"));
    db.exec(QStringLiteral("INSERT INTO `zz_account` VALUES (1, 0)"));
    for (const char* t : {"a_event", "zz_event"})
        db.exec(QStringLiteral("CREATE TABLE `%1` (`id` INT PRIMARY KEY, `note` VARCHAR(40)) "
                               "ENGINE=MyISAM")
                    .arg(QLatin1String(t)));
    // Enough rows that the readers take a while.
    db.exec(QStringLiteral("CREATE TABLE `m_bulk` (`id` INT PRIMARY KEY, `pad` VARCHAR(200)) "
                           "ENGINE=MyISAM"));
    insertNumberedRows(db, QStringLiteral("m_bulk"), 30000, QStringLiteral("n, REPEAT('x', 150)"));
    // A transactional table whose first and last rows change together.
    db.exec(QStringLiteral("CREATE TABLE `m_ledger` (`id` INT PRIMARY KEY, `balance` BIGINT NOT "
                           "NULL, `pad` VARCHAR(200)) ENGINE=InnoDB"));
    insertNumberedRows(
        db, QStringLiteral("m_ledger"), 30000, QStringLiteral("n, 100, REPEAT('y', 150)"));
    // The automatic choice goes by the server's count of the rows.
    db.exec(QStringLiteral("ANALYZE TABLE `m_ledger`"));
}

// Rows a table must have before it is read in ranges: 0 reads every table
// whole; 1000 cuts the bulk tables and the larger shop tables; the
// automatic choice (with a bound of 1000 rows) cuts the bulk tables in two,
// each the most of its kind's work.
class BackupConsistency : public ::testing::TestWithParam<qint64> { };

}  // namespace

TEST_P(BackupConsistency, AWriterDuringTheBackupNeverSplitsAChange)
{
    ScratchDatabase source(QStringLiteral("bcsrc"));
    source.loadOpenCart(OpenCart::V3038);
    makeLedger(source);
    std::atomic<bool> stop{false};
    std::atomic<int> changes{0};
    std::thread writer([&] {
        RawConnection c(source.name());
        for (int i = 1; !stop; ++i) {
            c.exec(QStringLiteral("START TRANSACTION"));
            c.exec(QStringLiteral("UPDATE `a_account` SET `balance` = `balance` - 7"));
            c.exec(QStringLiteral("UPDATE `zz_account` SET `balance` = `balance` + 7"));
            c.exec(
                QStringLiteral("UPDATE `m_ledger` SET `balance` = `balance` - 7 WHERE `id` = 1"));
            c.exec(QStringLiteral(
                "UPDATE `m_ledger` SET `balance` = `balance` + 7 WHERE `id` = 30000"));
            c.exec(QStringLiteral("COMMIT"));
            c.exec(QStringLiteral("LOCK TABLES `a_event` WRITE, `zz_event` WRITE, `m_bulk` WRITE"));
            c.exec(QStringLiteral("INSERT INTO `a_event` VALUES (%1, 'out')").arg(i));
            c.exec(QStringLiteral("INSERT INTO `zz_event` VALUES (%1, 'in')").arg(i));
            c.exec(
                QStringLiteral("UPDATE `m_bulk` SET `pad` = '%1' WHERE `id` IN (1, 30000)").arg(i));
            c.exec(QStringLiteral("UNLOCK TABLES"));
            ++changes;
        }
    });
    while (changes < 20)
        std::this_thread::yield();
    const QString file = tempPath(source.name() + QStringLiteral(".sql"));
    bool backedUp = false;
    QString errors;
    int before = 0, after = 0;
    {
        TEngineOn on(source.name());
        on.engine->SetSplitRows(GetParam());
        on.engine->SetAutomaticCutRows(1000);
        before = changes;
        backedUp = on.engine->CreateBackup(file);
        after = changes;
        errors = on.engine->ErrorList().join(u'\n');
    }
    stop = true;
    writer.join();
    ASSERT_TRUE(backedUp) << errors.toStdString();
    EXPECT_GT(after, before) << "the writer must have changed rows during the backup";

    ScratchDatabase copy(QStringLiteral("bccopy"));
    TEngineOn on(copy.name());
    ASSERT_TRUE(on.engine->RestoreScript(file))
        << on.engine->ErrorList().join(u'\n').left(3000).toStdString();
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT (SELECT `balance` FROM `a_account`) + (SELECT "
                                         "`balance` FROM `zz_account`)"))
                  .toLongLong(),
        1000000);
    const int events = copy.scalar(QStringLiteral("SELECT COUNT(*) FROM `a_event`")).toInt();
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT COUNT(*) FROM `zz_event`")).toInt(), events);
    // The writer makes its transfer, then its pair of events: one moment
    // shows either as many transfers as pairs or the one transfer more
    // whose pair came after it.
    const qint64 moved =
        copy.scalar(QStringLiteral("SELECT `balance` FROM `zz_account`")).toLongLong();
    EXPECT_EQ(moved % 7, 0);
    EXPECT_TRUE(moved / 7 == events || moved / 7 == events + 1) << moved << " " << events;
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT COUNT(*) FROM `m_bulk`")).toInt(), 30000);
    // The first and the last range of each bulk table show the same moment.
    EXPECT_EQ(
        copy.scalar(QStringLiteral("SELECT SUM(`balance`) FROM `m_ledger`")).toLongLong(), 3000000);
    EXPECT_EQ(copy.scalar(QStringLiteral("SELECT COUNT(DISTINCT `pad`) FROM `m_bulk` WHERE `id` IN "
                                         "(1, 30000)"))
                  .toInt(),
        1);
}

// With the source at rest, our backup restored by us and mariadb-dump's
// script restored by the client give the same tables.
TEST_P(BackupConsistency, ParallelReadersWriteTheScriptInOrder)
{
    ScratchDatabase source(QStringLiteral("bcord"));
    source.loadOpenCart(OpenCart::V2302);
    makeLedger(source);
    addEdgeTables(source);
    const QString file = tempPath(source.name() + QStringLiteral(".sql"));
    {
        TEngineOn on(source.name());
        on.engine->SetSplitRows(GetParam());
        on.engine->SetAutomaticCutRows(1000);
        ASSERT_TRUE(on.engine->CreateBackup(file))
            << on.engine->ErrorList().join(u'\n').toStdString();
    }
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray script = f.readAll();
    // Tables in ascending name order, each whole before the next begins.
    qsizetype at = 0;
    QByteArray last;
    for (;;) {
        const qsizetype create = script.indexOf("\r\nCREATE TABLE `", at);
        if (create < 0)
            break;
        const qsizetype nameEnd = script.indexOf('`', create + 16);
        const QByteArray name = script.mid(create + 16, nameEnd - create - 16);
        EXPECT_LT(last.toLower(), name.toLower());
        const qsizetype nextDrop = script.indexOf("DROP TABLE IF EXISTS", nameEnd);
        const qsizetype foreign = script.indexOf("INSERT INTO `", nameEnd);
        if (foreign >= 0 && (nextDrop < 0 || foreign < nextDrop)) {
            EXPECT_EQ(script.mid(foreign + 13, name.size() + 1), name + '`');
        }
        last = name;
        at = nameEnd;
    }
    ScratchDatabase copy(QStringLiteral("bcordc"));
    TEngineOn on(copy.name());
    ASSERT_TRUE(on.engine->RestoreScript(file));
    ScratchDatabase peer(QStringLiteral("bcordp"));
    runClient(QStringLiteral("mariadb"), {peer.name()}, file);
    EXPECT_EQ(tableChecksums(copy.connection()), tableChecksums(source.connection()));
    EXPECT_EQ(tableChecksums(peer.connection()), tableChecksums(source.connection()));
}

INSTANTIATE_TEST_SUITE_P(Split, BackupConsistency,
    ::testing::Values(qint64(0), qint64(1000), TBackupReaders::AutomaticSplit),
    [](const ::testing::TestParamInfo<qint64>& info) {
        return info.param == 0 ? std::string("Whole")
            : info.param > 0   ? std::string("InRanges")
                               : std::string("Automatic");
    });

}  // namespace tb
