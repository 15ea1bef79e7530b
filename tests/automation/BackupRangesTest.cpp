// The backup readers cut a large table along its primary key, or else its
// first unique integer key that is never NULL, and read the ranges on
// several connections; a table without such a key is read whole. Whatever
// the cut, every row is written once: the text restores to the same table.
#include "BackupTestSupport.h"

#include "automation/BackupReaders.h"
#include "automation/ScriptOutput.h"
#include "platform/PlatformTestSupport.h"

#include <QtCore/QBuffer>
#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <algorithm>

namespace tb {

using namespace tb::backuptest;
using tb::test::RawConnection;
using tb::test::ScratchDatabase;

namespace {

struct TRangeCase {
    const char* table;
    const char* create;
    const char* rows;  // the values of row n, n = 1 .. 3000
    bool cut;
};

const TRangeCase kCases[] = {
    {"t_pk", "(`id` INT PRIMARY KEY, `v` VARCHAR(20)) ENGINE=MyISAM", "n, CONCAT('v', n)", true},
    // Keys far apart, below zero and beyond the signed range.
    {"t_wide", "(`id` BIGINT UNSIGNED PRIMARY KEY, `v` INT) ENGINE=InnoDB",
        "18446744073709551615 - n * 1000000007, n", true},
    {"t_signed", "(`id` INT PRIMARY KEY, `v` INT) ENGINE=MyISAM", "n * 977 - 1500000, n", true},
    // Many rows share the first key column: a range takes all of them.
    {"t_compound", "(`a` INT, `b` INT, `v` INT, PRIMARY KEY (`a`, `b`)) ENGINE=InnoDB",
        "n DIV 7, n MOD 7, n", true},
    // No primary key: the first unique key whose first column is a
    // never-NULL integer; the nullable one before it will not do.
    {"t_unique",
        "(`code` INT NULL, `id` INT NOT NULL, `v` INT, UNIQUE KEY `by_code` (`code`), "
        "UNIQUE KEY `by_id` (`id`)) ENGINE=MyISAM",
        "IF(n % 3 = 0, NULL, n), n, n", true},
    {"t_nullable", "(`id` INT NULL, `v` INT, UNIQUE KEY (`id`)) ENGINE=MyISAM",
        "IF(n % 5 = 0, NULL, n), n", false},
    {"t_text", "(`id` VARCHAR(20) PRIMARY KEY, `v` INT) ENGINE=InnoDB", "CONCAT('k', n), n", false},
    {"t_nokey", "(`id` INT, `v` INT) ENGINE=MyISAM", "n, n", false},
};

}  // namespace

TEST(BackupRanges, LargeTablesAreCutAlongTheirIntegerKeyAndRestoreWhole)
{
    ScratchDatabase source(QStringLiteral("brsrc"));
    QList<TBackupReadTable> tables;
    for (const TRangeCase& c : kCases) {
        source.exec(QStringLiteral("CREATE TABLE `%1` %2")
                        .arg(QLatin1String(c.table), QLatin1String(c.create)));
        insertNumberedRows(source, QLatin1String(c.table), 3000, QLatin1String(c.rows));
        tables << TBackupReadTable{
            QString::fromLatin1(c.table), QByteArray(c.create).contains("InnoDB")};
    }
    // The text of every table, behind the statements that make it.
    QByteArray script = "SET NAMES utf8mb4;\n";
    for (const TRangeCase& c : kCases)
        script += QStringLiteral("CREATE TABLE `%1` %2;\n")
                      .arg(QLatin1String(c.table), QLatin1String(c.create))
                      .toUtf8();
    {
        TEngineOn on(source.name());
        TBackupReaders readers(on.connection.get(), tables, 4, {},
            TBackupReaders::DefaultMemoryBound, /*splitRows*/ 500);
        QString why;
        ASSERT_TRUE(readers.open(&why)) << why.toStdString();
        QBuffer buffer(&script);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly | QIODevice::Append));
        TScriptOutput out(&buffer);
        for (qsizetype i = 0; i < tables.size(); ++i) {
            ASSERT_TRUE(readers.writeRows(i, out, {}));
            out.flush();
            // Both kinds of table have two readers: at most two ranges each.
            const int ranges = readers.rangeCount(i);
            if (kCases[i].cut)
                EXPECT_EQ(ranges, 2) << kCases[i].table;
            else
                EXPECT_EQ(ranges, 1) << kCases[i].table;
        }
    }
    const QString file = tempPath(source.name() + QStringLiteral("-ranges.sql"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script);
    }
    ScratchDatabase copy(QStringLiteral("brcopy"));
    runClient(QStringLiteral("mariadb"), {copy.name()}, file);
    EXPECT_EQ(tableChecksums(copy.connection()), tableChecksums(source.connection()));
}

// The ranges follow the key: each range's rows lie between its bounds, the
// ranges one after another in key order, though within a range the rows
// come as the table keeps them (MyISAM: as they came, here backwards).
TEST(BackupRanges, RangesComeInKeyOrder)
{
    ScratchDatabase source(QStringLiteral("brord"));
    source.exec(QStringLiteral("CREATE TABLE `t` (`id` INT PRIMARY KEY) ENGINE=MyISAM"));
    insertNumberedRows(source, QStringLiteral("t"), 4000, QStringLiteral("4001 - n"));
    QByteArray text;
    {
        TEngineOn on(source.name());
        TBackupReaders readers(on.connection.get(), {TBackupReadTable{QStringLiteral("t"), false}},
            4, {}, TBackupReaders::DefaultMemoryBound, 1000);
        QString why;
        ASSERT_TRUE(readers.open(&why)) << why.toStdString();
        QBuffer buffer(&text);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        TScriptOutput out(&buffer);
        ASSERT_TRUE(readers.writeRows(0, out, {}));
        out.flush();
        EXPECT_EQ(readers.rangeCount(0), 4);
    }
    QList<int> ids;
    for (const QByteArray& line : text.split('\n')) {
        const qsizetype open = line.indexOf("('");
        if (open >= 0)
            ids << line.mid(open + 2, line.indexOf('\'', open + 2) - open - 2).toInt();
    }
    ASSERT_EQ(ids.size(), 4000);
    for (int range = 0; range < 4; ++range) {
        QList<int> of = ids.mid(range * 1000, 1000);
        std::sort(of.begin(), of.end());
        EXPECT_EQ(of.first(), range * 1000 + 1);
        EXPECT_EQ(of.last(), range * 1000 + 1000);
        EXPECT_EQ(std::adjacent_find(of.begin(), of.end()), of.end());
    }
}

// By default only a table that alone is more than a reader's share of the
// work is cut, in two, and only when it holds enough rows: the work counts
// every value, so a table of many columns may outweigh a larger one of few.
// The halves start at once on two readers; the script restores whole.
TEST(BackupRanges, TheAutomaticChoiceCutsInTwoOnlyATableBeyondAReadersShare)
{
    ScratchDatabase source(QStringLiteral("brauto"));
    struct TCase {
        const char* table;
        const char* create;
        int rows;
        qint64 bytes;  // as the server would estimate them
        int columns;
        bool cut;
    };
    QString wideColumns, wideValues;
    for (int c = 1; c <= 30; ++c) {
        wideColumns += QStringLiteral(", `c%1` INT").arg(c);
        wideValues += QStringLiteral(", n * %1").arg(c);
    }
    const TCase cases[] = {
        // 100 kB but 4000 rows of 31 values: the most work, cut.
        {"t_wide", "", 4000, 100000, 31, true},
        // Larger, few columns: less than a share.
        {"t_narrow", "(`id` INT PRIMARY KEY, `v` VARCHAR(200)) ENGINE=MyISAM", 4000, 1000000, 2,
            false},
        // More than a share, but too few rows to be worth a cut.
        {"t_few", "(`id` INT PRIMARY KEY, `v` VARCHAR(200)) ENGINE=MyISAM", 1500, 2000000, 2,
            false},
        {"t_small", "(`id` INT PRIMARY KEY, `v` VARCHAR(200)) ENGINE=MyISAM", 10, 1000, 2, false},
    };
    const QString wideCreate =
        QStringLiteral("(`id` INT PRIMARY KEY%1) ENGINE=MyISAM").arg(wideColumns);
    QList<TBackupReadTable> tables;
    QByteArray script = "SET NAMES utf8mb4;\n";
    for (const TCase& c : cases) {
        const bool wide = QByteArrayView(c.table) == "t_wide";
        const QString create = wide ? wideCreate : QLatin1String(c.create);
        source.exec(QStringLiteral("CREATE TABLE `%1` %2").arg(QLatin1String(c.table), create));
        insertNumberedRows(source, QLatin1String(c.table), c.rows,
            wide ? QStringLiteral("4001 - n") + wideValues : QStringLiteral("n, REPEAT('v', 150)"));
        tables << TBackupReadTable{QString::fromLatin1(c.table), false, c.bytes, c.rows, c.columns};
        script +=
            QStringLiteral("CREATE TABLE `%1` %2;\n").arg(QLatin1String(c.table), create).toUtf8();
    }
    {
        TEngineOn on(source.name());
        TBackupReaders readers(on.connection.get(), tables, 4, {},
            TBackupReaders::DefaultMemoryBound, TBackupReaders::AutomaticSplit, /*cutRows*/ 2000);
        QString why;
        ASSERT_TRUE(readers.open(&why)) << why.toStdString();
        // Four tables and the second half of the cut one: a reader each.
        EXPECT_EQ(readers.readerCount(false), 4);
        QBuffer buffer(&script);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly | QIODevice::Append));
        TScriptOutput out(&buffer);
        for (qsizetype i = 0; i < tables.size(); ++i) {
            ASSERT_TRUE(readers.writeRows(i, out, {}));
            EXPECT_EQ(readers.rangeCount(i), cases[i].cut ? 2 : 1) << cases[i].table;
        }
        out.flush();
    }
    // The halves in key order (the rows went in backwards: read whole, the
    // table would come from its highest id down).
    const qsizetype wideAt = script.indexOf("INSERT INTO `t_wide`");
    const qsizetype wideEnd = script.indexOf("INSERT INTO `t_narrow`");
    ASSERT_GE(wideAt, 0);
    QList<int> ids;
    for (const QByteArray& line : script.mid(wideAt, wideEnd - wideAt).split('\n')) {
        const qsizetype open = line.indexOf("('");
        if (open >= 0)
            ids << line.mid(open + 2, line.indexOf('\'', open + 2) - open - 2).toInt();
    }
    ASSERT_EQ(ids.size(), 4000);
    EXPECT_LT(*std::max_element(ids.begin(), ids.begin() + 2000),
        *std::min_element(ids.begin() + 2000, ids.end()));
    const QString file = tempPath(source.name() + QStringLiteral("-auto.sql"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(script);
    }
    ScratchDatabase copy(QStringLiteral("bracopy"));
    runClient(QStringLiteral("mariadb"), {copy.name()}, file);
    EXPECT_EQ(tableChecksums(copy.connection()), tableChecksums(source.connection()));
}

// An account without the right to the global read lock: the readers'
// views are of moments one after another, so a table is never cut (its
// ranges would not fit together) and is read whole.
TEST(BackupRanges, WithoutTheGlobalLockEveryTableIsReadWhole)
{
    ScratchDatabase source(QStringLiteral("brnol"));
    source.exec(QStringLiteral("CREATE TABLE `t` (`id` INT PRIMARY KEY) ENGINE=MyISAM"));
    insertNumberedRows(source, QStringLiteral("t"), 4000, QStringLiteral("n"));
    const QString user = QStringLiteral("tbr_")
        + QString::fromLatin1(
            QCryptographicHash::hash(source.name().toUtf8(), QCryptographicHash::Sha1)
                .toHex()
                .left(16));
    const QString password = QStringLiteral("ranges-pass-1");
    source.exec(
        QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY '%2'").arg(user, password));
    struct TDropUser {
        ScratchDatabase& db;
        QString user;
        ~TDropUser() { db.exec(QStringLiteral("DROP USER '%1'@'localhost'").arg(user)); }
    } dropUser{source, user};
    source.exec(QStringLiteral("GRANT SELECT, LOCK TABLES ON `%1`.* TO '%2'@'localhost'")
                    .arg(source.name(), user));

    TMySqlConnectOptions o = tb::test::mysqlOptions(false, source.name());
    o.user = user;
    o.password = password;
    TMySqlConnection mysql;
    mysql.connect(o);
    TPlatformBackupConnection connection(mysql);
    QByteArray text;
    {
        TBackupReaders readers(&connection, {TBackupReadTable{QStringLiteral("t"), false}}, 4, {},
            TBackupReaders::DefaultMemoryBound, 1000);
        QString why;
        ASSERT_TRUE(readers.open(&why)) << why.toStdString();
        EXPECT_FALSE(readers.atOneMoment());
        QBuffer buffer(&text);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        TScriptOutput out(&buffer);
        ASSERT_TRUE(readers.writeRows(0, out, {}));
        out.flush();
        EXPECT_EQ(readers.rangeCount(0), 1);
    }
    EXPECT_EQ(text.count("('"), 4000);
}

// The readers are shared out by the size of each kind's tables: the kind
// that holds nearly all the rows keeps all four, the other gets one more;
// unknown sizes share them half and half. Either way every table is read.
TEST(BackupReaders, ReadersGoWhereTheRowsAre)
{
    ScratchDatabase source(QStringLiteral("brshare"));
    QList<TBackupReadTable> tables;
    for (int i = 1; i <= 4; ++i) {
        for (const char* engine : {"MyISAM", "InnoDB"}) {
            const QString name = QStringLiteral("%1%2").arg(QLatin1String(engine).left(1)).arg(i);
            source.exec(QStringLiteral("CREATE TABLE `%1` (`id` INT PRIMARY KEY) ENGINE=%2")
                            .arg(name, QLatin1String(engine)));
            insertNumberedRows(source, name, 10, QStringLiteral("n"));
            tables << TBackupReadTable{name, QByteArrayView(engine) == "InnoDB"};
        }
    }
    struct Case {
        qint64 lockedBytes, snapshotBytes;  // of each table of the kind
        int lockReaders, snapshotReaders;
    };
    const Case cases[] = {
        {1 << 20, 16384, 4, 1},
        {16384, 1 << 20, 1, 4},
        {1 << 20, 1 << 20, 2, 2},
        {1 << 20, 1 << 18, 3, 1},
        {0, 0, 2, 2},
    };
    for (const Case& c : cases) {
        for (TBackupReadTable& t : tables)
            t.bytes = t.transactional ? c.snapshotBytes : c.lockedBytes;
        TEngineOn on(source.name());
        TBackupReaders readers(on.connection.get(), tables, 4);
        QString why;
        ASSERT_TRUE(readers.open(&why)) << why.toStdString();
        EXPECT_EQ(readers.readerCount(false), c.lockReaders) << c.lockedBytes;
        EXPECT_EQ(readers.readerCount(true), c.snapshotReaders) << c.lockedBytes;
        QByteArray text;
        QBuffer buffer(&text);
        ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
        TScriptOutput out(&buffer);
        for (qsizetype i = 0; i < tables.size(); ++i)
            ASSERT_TRUE(readers.writeRows(i, out, {}));
        out.flush();
        EXPECT_EQ(text.count("INSERT INTO"), tables.size()) << c.lockedBytes;
    }
}

}  // namespace tb
