// The restorer on the test server: scripts across files, encodings, error
// accounting, the clearing of the database, repairs and reconnects, and
// what follows the tables of a script restored at once.
#include "BackupTestSupport.h"

#include "support/WaitUntil.h"

#include <QtCore/QFile>
#include <QtCore/QThread>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace tb {

using namespace tb::backuptest;
using tb::test::RawConnection;
using tb::test::ScratchDatabase;

namespace {

QString writeScript(const QString& name, const QByteArray& bytes)
{
    const QString path = tempPath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
    return path;
}

const QByteArray kSmallScript =
    "CREATE TABLE `t` (`id` INT PRIMARY KEY, `v` TEXT) ENGINE=MyISAM;\r\n"
    "INSERT INTO `t` ( `id`, `v`)\r\n"
    "VALUES ('1', 'one'),\r\n"
    "('2', 'two; still in the string'),\r\n"
    "('3', 'three');\r\n";

const QByteArray kEndMarker = "# Backup completed on 2026-12-17 08:00:00\r\n";

}  // namespace

TEST(Restore, StatementSplitAcrossTwoFilesRestoresWhole)
{
    ScratchDatabase db(QStringLiteral("rsplit"));
    const qsizetype cut = kSmallScript.indexOf("still in");
    const QString first = writeScript(db.name() + QStringLiteral("-1.sql"), kSmallScript.left(cut));
    const QString second = writeScript(db.name() + QStringLiteral("-2.sql"), kSmallScript.mid(cut));
    TEngineOn on(db.name());
    // As the local copy restores the bridge's dump parts.
    on.engine->RestoreSettings().ClearDatabase = false;
    on.engine->RestoreSettings().CheckEndMarker = false;
    on.engine->RestoreBegin();
    EXPECT_TRUE(on.engine->RestoreScript(first));
    EXPECT_TRUE(on.engine->RestoreScript(second));
    on.engine->RestoreEnd();
    EXPECT_TRUE(on.engine->IsSuccessful()) << on.engine->ExecuteLog().join(u'\n').toStdString();
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT GROUP_CONCAT(`v` ORDER BY `id` SEPARATOR '|') FROM `t`"))
            .toString(),
        QStringLiteral("one|two; still in the string|three"));
}

TEST(Restore, LastStatementWithoutDelimiterRunsAtTheEnd)
{
    ScratchDatabase db(QStringLiteral("rlast"));
    TEngineOn on(db.name());
    on.engine->RestoreSettings().ClearDatabase = false;
    EXPECT_TRUE(on.engine->RestoreScript(QStringList{QStringLiteral("CREATE TABLE `t` (`id` INT);"),
        QStringLiteral("INSERT INTO `t` VALUES (7)")}));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT `id` FROM `t`")).toInt(), 7);
}

TEST(Restore, Utf16ScriptsWithByteOrderMarkRestore)
{
    // With its end marker, read through the byte-order mark too.
    const QString text = QString::fromUtf8(kSmallScript)
        + QStringLiteral("INSERT INTO `t` VALUES (4, '\u00e9t\u00e9 \u20ac \U0001F600');\r\n")
        + QString::fromUtf8(kEndMarker);
    for (const bool bigEndian : {false, true}) {
        ScratchDatabase db(QStringLiteral("rutf16"));
        QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
        for (QChar c : text) {
            const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
            bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
        }
        const QString file = writeScript(db.name() + QStringLiteral(".sql"), bytes);
        TEngineOn on(db.name());
        on.engine->RestoreSettings().FileCharset = fcsAuto;
        EXPECT_TRUE(on.engine->RestoreScript(file))
            << on.engine->ExecuteLog().join(u'\n').toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT `v` FROM `t` WHERE `id` = 4")).toString(),
            QStringLiteral("\u00e9t\u00e9 \u20ac \U0001F600"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM `t`")).toInt(), 4);
    }
}

TEST(Restore, FailedStatementsAreCountedNeverPlainSuccess)
{
    ScratchDatabase db(QStringLiteral("rerr"));
    TEngineOn on(db.name());
    // In place, a failed statement does not stop the restore.
    on.engine->RestoreSettings().ClearDatabase = false;
    on.engine->RestoreSettings().CheckEndMarker = false;
    const QStringList script{QStringLiteral("CREATE TABLE `t` (`id` INT PRIMARY KEY);"),
        QStringLiteral("INSERT INTO `t` VALUES (1);"),
        QStringLiteral("INSERT INTO `t` VALUES (1);"),
        QStringLiteral("INSERT INTO `missing` VALUES (1);"),
        QStringLiteral("INSERT INTO `t` VALUES (2);")};
    EXPECT_FALSE(on.engine->RestoreScript(script));
    EXPECT_FALSE(on.engine->IsSuccessful());
    EXPECT_EQ(on.engine->BackupRestoreResult(), broSuccessful);  // the run itself completed
    EXPECT_EQ(on.engine->StatementErrorCount(), 2);
    EXPECT_EQ(on.engine->ResultText(), QStringLiteral("Restore completed with 2 errors"));
    EXPECT_EQ(on.engine->ExecuteLog().size(), 4);  // message and statement of each
    // The error list names the failed statements and the server's errors.
    ASSERT_EQ(on.engine->ErrorList().size(), 2);
    EXPECT_TRUE(
        on.engine->ErrorList()[0].startsWith(QStringLiteral("Statement 3 (line 3) failed: ")))
        << on.engine->ErrorList()[0].toStdString();
    EXPECT_TRUE(on.engine->ErrorList()[0].contains(QLatin1String("Duplicate entry")));
    EXPECT_TRUE(on.engine->ErrorList()[1].contains(QLatin1String("missing")));
    EXPECT_TRUE(on.engine->ExecuteLog().value(1).startsWith(
        QStringLiteral("Error statement: \"INSERT INTO `t`")));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM `t`")).toInt(), 2);
}

// The script's SQL mode is not strict: the server stores a value it cannot
// keep cut or replaced and only warns. Such a statement fails (it ran, and
// the statements after it in the same round trip ran too, once); the notes
// and warnings good scripts produce do not. With "clear database first" the
// first one stops the restore and the target stays as it was.
TEST(Restore, WarningsOfChangedDataFailTheirStatementAndNotesDoNot)
{
    const QByteArray script =
        "SET SQL_MODE = 'NO_AUTO_VALUE_ON_ZERO';\r\n"
        "DROP TABLE IF EXISTS `not_there`;\r\n"
        "CREATE TABLE `t` (`id` INT PRIMARY KEY, `name` VARCHAR(8) NOT NULL, "
        "`n` TINYINT, `d` DATE, `m` VARCHAR(8) CHARACTER SET utf8mb3, "
        "`req` VARCHAR(8) NOT NULL) ENGINE=InnoDB;\r\n"
        "CREATE TABLE IF NOT EXISTS `t` (`id` INT);\r\n"
        "INSERT INTO `t` VALUES (1, 'ok', 1, '2024-01-01', 'ok', 'r');\r\n"
        "INSERT IGNORE INTO `t` VALUES (1, 'dup', 1, NULL, NULL, 'r');\r\n"
        "INSERT INTO `t` (`id`, `name`) VALUES (2, 'no req');\r\n"
        "INSERT INTO `t` VALUES (3, 'much too long', 1, NULL, NULL, 'r');\r\n"
        "INSERT INTO `t` VALUES (4, 'range', 300, NULL, NULL, 'r');\r\n"
        "INSERT INTO `t` VALUES (5, 'date', 1, '2024-02-30', NULL, 'r');\r\n"
        "INSERT INTO `t` VALUES (6, 'emoji', 1, NULL, '\xF0\x9F\x98\x80', 'r');\r\n"
        "INSERT INTO `t` VALUES (7, 'a', 1, NULL, NULL, 'r'), "
        "(8, NULL, 1, NULL, NULL, 'r');\r\n"
        "INSERT INTO `t` VALUES (9, 'last', 1, NULL, NULL, 'r');\r\n"
        "UPDATE `t` SET `name` = 'also too long' WHERE `id` = 9;\r\n"
        + kEndMarker;
    // In place: each such statement is an error of its own, named with its warning.
    {
        ScratchDatabase db(QStringLiteral("rwarn"));
        TEngineOn on(db.name());
        on.engine->RestoreSettings().ClearDatabase = false;
        EXPECT_FALSE(
            on.engine->RestoreScript(writeScript(db.name() + QStringLiteral(".sql"), script)));
        EXPECT_EQ(on.engine->ResultText(), QStringLiteral("Restore completed with 6 errors"));
        const QStringList& errors = on.engine->ErrorList();
        ASSERT_EQ(errors.size(), 6) << errors.join(u'\n').toStdString();
        const struct {
            int statement;
            const char* warning;
        } wanted[] = {{8, "Warning 1265: Data truncated for column 'name'"},
            {9, "Warning 1264: Out of range value for column 'n'"},
            {10, "Warning 1265: Data truncated for column 'd'"},
            {11, "Warning 1366: Incorrect string value"},
            {12, "Warning 1048: Column 'name' cannot be null"},
            {14, "Warning 1265: Data truncated for column 'name'"}};
        for (qsizetype i = 0; i < errors.size(); ++i) {
            EXPECT_TRUE(errors[i].startsWith(
                QStringLiteral("Statement %1 (line %1) failed: ").arg(wanted[i].statement)))
                << errors[i].toStdString();
            EXPECT_TRUE(errors[i].contains(QLatin1String(wanted[i].warning)))
                << errors[i].toStdString();
        }
        // Each statement ran once: none was sent again after a warning.
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(`id` ORDER BY `id`) FROM `t`"))
                      .toString(),
            QStringLiteral("1,2,3,4,5,6,7,8,9"));
    }
    // Replacing a database: the first one stops the restore, the target is kept.
    {
        ScratchDatabase db(QStringLiteral("rwarn"));
        db.exec(QStringLiteral("CREATE TABLE `own` (`id` INT)"));
        db.exec(QStringLiteral("INSERT INTO `own` VALUES (1)"));
        TEngineOn on(db.name());
        ASSERT_TRUE(on.engine->RestoreSettings().ClearDatabase);
        EXPECT_FALSE(
            on.engine->RestoreScript(writeScript(db.name() + QStringLiteral(".sql"), script)));
        EXPECT_TRUE(on.engine->ResultText().startsWith(
            QStringLiteral("Restore failed: The restore stopped at statement 8 (line 8): Warning "
                           "1265: Data truncated for column 'name'")))
            << on.engine->ResultText().toStdString();
        EXPECT_TRUE(on.engine->ErrorList().join(u'\n').contains(
            QLatin1String("Error statement: \"INSERT INTO `t` VALUES (3, "
                          "'much too long'")))
            << on.engine->ErrorList().join(u'\n').toStdString();
        EXPECT_EQ(db.connection().rows(QStringLiteral("SHOW TABLES")),
            QList<QStringList>{QStringList{QStringLiteral("own")}});
    }
    // Without the faulty statements the script is restored without a complaint.
    QByteArray good;
    for (const QByteArray& line : script.split('\n')) {
        if (!line.startsWith("INSERT INTO `t` VALUES (")
            || line.startsWith("INSERT INTO `t` VALUES (1,")
            || line.startsWith("INSERT INTO `t` VALUES (9,"))
            good += line + '\n';
    }
    good.replace("UPDATE `t` SET `name` = 'also too long'", "UPDATE `t` SET `name` = 'short'");
    ScratchDatabase db(QStringLiteral("rwarn"));
    TEngineOn on(db.name());
    EXPECT_TRUE(on.engine->RestoreScript(writeScript(db.name() + QStringLiteral(".sql"), good)))
        << on.engine->ErrorList().join(u'\n').toStdString();
    EXPECT_EQ(on.engine->ResultText(), QStringLiteral("Restore completed successfully"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT GROUP_CONCAT(`id`, `name`, `req` ORDER BY `id`) "
                                       "FROM `t`"))
                  .toString(),
        QStringLiteral("1okr,2no req,9shortr"));
}

TEST(Restore, ClearDatabaseDropsNothingBeforeTheScriptHasBeenRead)
{
    struct Case {
        const char* name;
        QByteArray script;
        bool dropped;
    };
    const Case cases[] = {
        {"empty file", QByteArray(), false},
        {"only comments", "-- nothing here\r\n# at all\r\n", false},
        {"not UTF-8 text", "\xFF\xD8\xFF\xE0 binary \xC3\x28 garbage;", false},
        {"a real script", kSmallScript + kEndMarker, true},
    };
    for (const Case& c : cases) {
        ScratchDatabase db(QStringLiteral("rclear"));
        db.exec(QStringLiteral("CREATE TABLE `precious` (`id` INT)"));
        db.exec(QStringLiteral("CREATE VIEW `precious_view` AS SELECT * FROM `precious`"));
        TEngineOn on(db.name());
        ASSERT_TRUE(on.engine->RestoreSettings().ClearDatabase);
        on.engine->RestoreScript(writeScript(db.name() + QStringLiteral(".sql"), c.script));
        const QList<QStringList> left =
            db.connection().rows(QStringLiteral("SHOW TABLES LIKE 'precious%'"));
        EXPECT_EQ(left.isEmpty(), c.dropped) << c.name;
    }
    // Missing files fail and drop nothing either.
    ScratchDatabase db(QStringLiteral("rclear"));
    db.exec(QStringLiteral("CREATE TABLE `precious` (`id` INT)"));
    TEngineOn on(db.name());
    EXPECT_FALSE(on.engine->RestoreScript(tempPath(QStringLiteral("no-such-file.sql"))));
    EXPECT_TRUE(on.engine->IsWasError());
    EXPECT_EQ(db.connection().rows(QStringLiteral("SHOW TABLES")).size(), 1);
}

TEST(Restore, StringLiteralsWithCommentLikeLinesSurvive)
{
    ScratchDatabase db(QStringLiteral("rcomm"));
    const QByteArray script =
        "-- a comment line\r\n# another\r\n"
        "CREATE TABLE `t` (`v` TEXT);\r\n"
        "INSERT INTO `t` VALUES ('first\r\n-- not a comment\r\n# nor this\r\n\r\nlast');\r\n"
        + kEndMarker;
    TEngineOn on(db.name());
    EXPECT_TRUE(on.engine->RestoreScript(writeScript(db.name() + QStringLiteral(".sql"), script)));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT `v` FROM `t`")).toString(),
        QStringLiteral("first\r\n-- not a comment\r\n# nor this\r\n\r\nlast"));
}

TEST(Restore, CreateIsRepairedOnlyForMissingEnginesAndCollations)
{
    ScratchDatabase db(QStringLiteral("rrep"));
    TEngineOn on(db.name());
    on.engine->RestoreSettings().ClearDatabase = false;
    const QStringList script{
        QStringLiteral("CREATE TABLE `e` (`id` INT) ENGINE=NoSuchEngine DEFAULT CHARSET=utf8mb4;"),
        QStringLiteral(
            "CREATE TABLE `c` (`id` INT)\nDEFAULT CHARSET=utf8mb4 COLLATE=utf8mb4_no_such_ci;"),
        QStringLiteral("CREATE TABLE `bad` (`id` INT, `id` INT) ENGINE=MyISAM;"),
    };
    EXPECT_FALSE(on.engine->RestoreScript(script));
    EXPECT_EQ(on.engine->StatementErrorCount(), 1);  // the duplicate column is no options error
    EXPECT_EQ(db.connection().rows(QStringLiteral("SHOW TABLES")).size(), 2);
    EXPECT_EQ(db.scalar(QStringLiteral("SHOW TABLES LIKE 'bad'")), QVariant());
}

// In place and into the scratch database of a restore that clears the
// database first: the new connection goes on where the old one was.
TEST(Restore, KilledConnectionIsReopenedAndTheRestoreGoesOn)
{
    for (const bool clear : {false, true}) {
        SCOPED_TRACE(clear ? "scratch database" : "in place");
        ScratchDatabase db(QStringLiteral("rkill"));
        QByteArray script = "SET NAMES utf8mb4;\r\nCREATE TABLE `t` (`id` INT PRIMARY KEY, `v` "
                            "VARCHAR(20)) ENGINE=InnoDB;\r\n";
        constexpr int statements = 400, rows = 250;
        for (int s = 0; s < statements; ++s) {
            script += "INSERT INTO `t` VALUES ";
            for (int r = 0; r < rows; ++r)
                script += (r ? ",(" : "(") + QByteArray::number(s * rows + r) + ", 'value')";
            script += ";\r\n";
        }
        script += kEndMarker;
        const QString file = writeScript(db.name() + QStringLiteral(".sql"), script);
        const QString watched = clear ? db.name() + QStringLiteral("__tb_restore") : db.name();
        TEngineOn on(db.name());
        on.engine->RestoreSettings().ClearDatabase = clear;
        const unsigned long victim = on.mysql->threadId();
        std::atomic<bool> killed{false};
        std::thread killer([&] {
            RawConnection watcher;
            // Killed as soon as the first rows are in.
            test::WaitUntil([&] {
                try {
                    return watcher
                               .scalar(QStringLiteral("SELECT COUNT(*) FROM `%1`.`t`").arg(watched))
                               .toInt()
                        > 0;
                } catch (const std::exception&) {
                    return false;  // the table does not exist yet
                }
            });
            watcher.exec(QStringLiteral("KILL CONNECTION %1").arg(victim));
            killed = true;
        });
        const bool ok = on.engine->RestoreScript(file);
        killer.join();
        ASSERT_TRUE(killed) << "the restore ended before it could be killed";
        EXPECT_NE(on.mysql->threadId(), victim);
        EXPECT_TRUE(ok) << on.engine->ErrorList().join(u'\n').left(2000).toStdString();
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM `t`")).toInt(), statements * rows);
    }
}

TEST(Restore, CompressedScripts)
{
    ScratchDatabase db(QStringLiteral("rzip"));
    TEngineOn on(db.name());
    const QByteArray packed = qCompress(kSmallScript).mid(4);  // a bare zlib stream
    EXPECT_TRUE(on.engine->RestoreCompressedScript(packed));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM `t`")).toInt(), 3);
    EXPECT_FALSE(on.engine->RestoreCompressedScript(packed.left(packed.size() / 2) + "garbage"));
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM `t`")).toInt(), 3);  // nothing dropped
    // The sample shop the program carries restores without an error.
    EXPECT_TRUE(on.engine->RestoreScriptWithSampleData())
        << on.engine->ErrorList().join(u'\n').toStdString();
    EXPECT_GE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM `oc_product`")).toInt(), 100);
}

// A table that comes back after the other tables' parts ends those parts:
// the rest of the script runs after them on one connection, read in
// pieces. Rows that span lines and pieces, texts of several bytes a
// character, and a line longer than a piece come through as the
// one-connection road restores them, and a failing statement far into the
// rest names its own line; the target then keeps its tables.
TEST(Restore, WhatFollowsTheTablesRunsInPiecesAfterThem)
{
    QByteArray script = "SET NAMES utf8mb4;\r\n"
                        "DROP TABLE IF EXISTS `a`;\r\n"
                        "CREATE TABLE `a` (`id` INT PRIMARY KEY, `v` LONGTEXT) ENGINE=MyISAM;\r\n"
                        "INSERT INTO `a` ( `id`, `v`)\r\nVALUES (1, 'first');\r\n"
                        "DROP TABLE IF EXISTS `b`;\r\n"
                        "CREATE TABLE `b` (`id` INT PRIMARY KEY, `v` TEXT) ENGINE=MyISAM;\r\n"
                        "INSERT INTO `b` ( `id`, `v`)\r\nVALUES (1, 'b one'), (2, 'b two');\r\n";
    // About 9 MB of rows for `a` again, 500 rows a statement, a row a line.
    const QByteArray text =
        QByteArray("\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 ").repeated(8);
    int id = 2;
    for (int statement = 0; statement < 200; ++statement) {
        script += "INSERT INTO `a` ( `id`, `v`)\r\nVALUES ";
        for (int row = 0; row < 500; ++row, ++id) {
            script += (row > 0 ? ",\r\n(" : "(") + QByteArray::number(id) + ", '" + text
                + QByteArray::number(id) + "')";
        }
        script += ";\r\n";
    }
    // One line longer than a piece of the reading.
    script += "INSERT INTO `a` ( `id`, `v`) VALUES (" + QByteArray::number(id++) + ", '"
        + text.repeated((5 << 20) / text.size()) + "');\r\n";
    const qint64 lastId = id;
    const QByteArray good = script + "INSERT INTO `a` ( `id`, `v`)\r\nVALUES ("
        + QByteArray::number(lastId) + ", 'last');\r\n" + kEndMarker;
    // The last row repeats the first one's key.
    const qsizetype badLine = script.count('\n') + 1;
    const QByteArray bad =
        script + "INSERT INTO `a` ( `id`, `v`)\r\nVALUES (1, 'again');\r\n" + kEndMarker;

    ScratchDatabase plain(QStringLiteral("rtailp"));
    {
        TEngineOn on(plain.name());
        on.engine->RestoreSettings().ClearDatabase = false;  // in place: one connection
        ASSERT_TRUE(
            on.engine->RestoreScript(writeScript(plain.name() + QStringLiteral(".sql"), good)))
            << on.engine->ErrorList().join(u'\n').left(2000).toStdString();
    }
    ASSERT_EQ(plain.scalar(QStringLiteral("SELECT COUNT(*) FROM `a`")).toLongLong(), lastId);
    ScratchDatabase target(QStringLiteral("rtail"));
    target.exec(QStringLiteral("CREATE TABLE `own` (`id` INT)"));
    const QMap<QString, QString> own = tableChecksums(target.connection());
    {
        TEngineOn on(target.name());
        EXPECT_FALSE(
            on.engine->RestoreScript(writeScript(target.name() + QStringLiteral("-bad.sql"), bad)));
        const QString errors = on.engine->ErrorList().join(u'\n');
        EXPECT_TRUE(errors.contains(QLatin1String("Duplicate entry"))) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QStringLiteral("(line %1)").arg(badLine)))
            << errors.left(2000).toStdString();
    }
    EXPECT_EQ(tableChecksums(target.connection()), own);
    {
        TEngineOn on(target.name());
        ASSERT_TRUE(
            on.engine->RestoreScript(writeScript(target.name() + QStringLiteral(".sql"), good)))
            << on.engine->ErrorList().join(u'\n').left(2000).toStdString();
    }
    EXPECT_EQ(tableChecksums(target.connection()), tableChecksums(plain.connection()));
}

}  // namespace tb
