// Our backups restored by the mariadb client, and mariadb-dump's scripts
// restored by our restorer, give the same tables: same rows, same checksums.
#include "BackupTestSupport.h"

#include <QtCore/QFile>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace tb {

using namespace tb::backuptest;
using tb::test::OpenCart;
using tb::test::ScratchDatabase;

namespace {

// Each test of this fixture runs once per shop listed at INSTANTIATE_TEST_SUITE_P below, and the
// test reads its shop through GetParam().
class RoundTrip : public ::testing::TestWithParam<OpenCart> { };

// An ASSERT_ macro cannot be used in a function that returns a value, so a file that will not open
// is recorded as a failure, and the caller goes on with empty bytes.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

}  // namespace

TEST_P(RoundTrip, OurBackupRestoredByTheClientMatches)
{
    ScratchDatabase a(QStringLiteral("bka"));
    a.loadOpenCart(GetParam());
    addEdgeTables(a);
    const QString file = tempPath(a.name() + QStringLiteral(".sql"));
    {
        // The block ends the engine and its connection before the finished file is examined.
        TEngineOn on(a.name());
        ASSERT_TRUE(on.engine->CreateBackup(file))
            << on.engine->ErrorList().join(u'\n').toStdString();
        EXPECT_TRUE(on.engine->IsSuccessful());
    }
    // A leftover file of this name would mean that the backup had not been brought to its end
    // under its final name.
    EXPECT_FALSE(QFile::exists(file + QStringLiteral(".partial")));
    const QByteArray script = readFile(file);
    // The three leading bytes are the UTF-8 byte order mark, which must come before the first
    // header line.
    ASSERT_TRUE(script.startsWith("\xEF\xBB\xBF# Vantrope Tillbay for OpenCart "));
    EXPECT_TRUE(script.contains("\r\n# Database : " + a.name().toUtf8() + "\r\n"));
    // 1234 rows: 500, 500 and 234.
    EXPECT_EQ(script.count("INSERT INTO `many` ( `id`, `name`)\r\nVALUES ("), 3);
    // Binary values as hex, text as escaped literals.
    EXPECT_TRUE(script.contains("VALUES ('1', 0x000102030405"));
    // The doubled backslashes stand for one backslash in the script, so the text must hold the two
    // characters \r and not a real line end. The zero dates are expected literally, not turned
    // into NULL.
    EXPECT_TRUE(
        script.contains("'cr\\rlf\\nnul\\0tab\\tend', '0000-00-00', '0000-00-00 00:00:00'"));
    // The view comes after every table, without rows.
    const qsizetype view = script.indexOf("DROP VIEW IF EXISTS `many_view`;");
    // indexOf gives -1 for text that is not there, so the view's place is checked before it is
    // compared.
    ASSERT_GT(view, 0);
    EXPECT_GT(view, script.lastIndexOf("INSERT INTO"));
    EXPECT_FALSE(script.contains("INSERT INTO `many_view`"));

    ScratchDatabase b(QStringLiteral("bkb"));
    runClient(QStringLiteral("mariadb"), {b.name()}, file);
    EXPECT_EQ(tableChecksums(b.connection()), tableChecksums(a.connection()));
    // tableChecksums skips views, so the view needs its own check. It keeps the ids below 10 and
    // `many` starts at 1, which leaves nine rows.
    EXPECT_EQ(b.scalar(QStringLiteral("SELECT COUNT(*) FROM `many_view`")).toInt(), 9);
}

// The chain is a to c by the dump client and our restorer, then c to d by our own backup and
// restorer. Both results are compared with a, so a loss in either step shows.
TEST_P(RoundTrip, DumpRestoredByOurRestorerMatches)
{
    ScratchDatabase a(QStringLiteral("dma"));
    a.loadOpenCart(GetParam());
    addEdgeTables(a);
    const QString file = tempPath(a.name() + QStringLiteral("-dump.sql"));
    {
        // Leaving the block closes the file and writes out what is still buffered, before the
        // restorer opens it by name.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(
            runClient(QStringLiteral("mariadb-dump"), {QStringLiteral("--hex-blob"), a.name()}));
    }
    ScratchDatabase c(QStringLiteral("dmc"));
    // Left in place, this table would add an entry to the checksums of c, and the comparison with
    // a would fail.
    c.exec(QStringLiteral("CREATE TABLE `stale` (`id` INT)"));  // cleared first
    TEngineOn on(c.name());
    EXPECT_TRUE(on.engine->RestoreScript(file))
        << on.engine->ExecuteLog().join(u'\n').left(3000).toStdString();
    EXPECT_TRUE(on.engine->IsSuccessful());
    EXPECT_EQ(on.engine->StatementErrorCount(), 0);
    EXPECT_EQ(tableChecksums(c.connection()), tableChecksums(a.connection()));
    EXPECT_EQ(c.scalar(QStringLiteral("SELECT COUNT(*) FROM `many_view`")).toInt(), 9);

    // And our own backup of the result restores through us the same way.
    const QString ours = tempPath(c.name() + QStringLiteral("-ours.sql"));
    // The same engine object that has just restored now writes a backup, so nothing of the restore
    // may linger in it.
    ASSERT_TRUE(on.engine->CreateBackup(ours));
    ScratchDatabase d(QStringLiteral("dmd"));
    TEngineOn onD(d.name());
    EXPECT_TRUE(onD.engine->RestoreScript(ours))
        << onD.engine->ExecuteLog().join(u'\n').left(3000).toStdString();
    EXPECT_EQ(tableChecksums(d.connection()), tableChecksums(a.connection()));
}

// With the larger tables read in key ranges on several connections, the
// one script still restores exactly, by the client and by us.
TEST_P(RoundTrip, BackupReadInRangesRestoresExactly)
{
    ScratchDatabase a(QStringLiteral("bra"));
    a.loadOpenCart(GetParam());
    addEdgeTables(a);
    const QString file = tempPath(a.name() + QStringLiteral(".sql"));
    {
        TEngineOn on(a.name());
        // The 1234 rows of `many`, which has an integer primary key, are far above this figure,
        // while the other edge tables hold two to four rows.
        on.engine->SetSplitRows(100);
        ASSERT_TRUE(on.engine->CreateBackup(file))
            << on.engine->ErrorList().join(u'\n').toStdString();
    }
    // Taken once, because a is not changed afterwards and both restored copies are measured
    // against it.
    const QMap<QString, QString> source = tableChecksums(a.connection());
    ScratchDatabase b(QStringLiteral("brb"));
    runClient(QStringLiteral("mariadb"), {b.name()}, file);
    EXPECT_EQ(tableChecksums(b.connection()), source);
    ScratchDatabase c(QStringLiteral("brc"));
    c.exec(QStringLiteral("CREATE TABLE `stale` (`id` INT)"));
    TEngineOn on(c.name());
    EXPECT_TRUE(on.engine->RestoreScript(file))
        << on.engine->ExecuteLog().join(u'\n').left(3000).toStdString();
    EXPECT_EQ(tableChecksums(c.connection()), source);
}

// The last argument makes the test name's suffix, which GoogleTest wants unique and free of
// punctuation. Every value but V2302 gets the second name, so a third shop needs a branch of its
// own.
INSTANTIATE_TEST_SUITE_P(
    Shops, RoundTrip, ::testing::Values(OpenCart::V2302, OpenCart::V3038), [](const auto& info) {
        return info.param == OpenCart::V2302 ? std::string("OC2302") : std::string("OC3038");
    });

TEST(Backup, EmptyDatabaseGivesHeaderAndSetUpOnly)
{
    ScratchDatabase a(QStringLiteral("bke"));
    TEngineOn on(a.name());
    QStringList lines;
    ASSERT_TRUE(on.engine->CreateBackup(&lines));
    // value() gives an empty string past the end, so a script that is too short fails the
    // comparison instead of stopping the program.
    EXPECT_EQ(lines.value(1), QStringLiteral("# ---------------------------------------"));
    EXPECT_EQ(lines.value(4), QStringLiteral("# Database : ") + a.name());
    EXPECT_TRUE(lines.contains(QStringLiteral("SET FOREIGN_KEY_CHECKS=0;")));
    EXPECT_FALSE(lines.join(u'\n').contains(QLatin1String("CREATE")));
}

TEST(Backup, ServiceTableIsNeverWrittenAndSelectionIsHonoured)
{
    ScratchDatabase a(QStringLiteral("bks"));
    a.exec(QStringLiteral("CREATE TABLE `tb_batch_data` (`id` INT)"));
    a.exec(QStringLiteral("CREATE TABLE `keep` (`id` INT)"));
    a.exec(QStringLiteral("CREATE TABLE `skip` (`id` INT)"));
    a.exec(QStringLiteral("INSERT INTO `keep` VALUES (1)"));
    TEngineOn on(a.name());
    // The three names try one rule each: another letter case still selects `keep`, the service
    // table stays out even when asked for, and a name without a table does not make the call fail.
    const QStringList wanted{
        QStringLiteral("KEEP"), QStringLiteral("tb_batch_data"), QStringLiteral("absent")};
    const QString file = on.engine->GetDatabaseScriptToFile(&wanted);
    ASSERT_FALSE(file.isEmpty());
    const QByteArray script = readFile(file);
    // The script's file is left to the caller, so the test deletes it once its bytes are in
    // memory.
    QFile::remove(file);
    EXPECT_TRUE(script.contains("CREATE TABLE `keep`"));
    EXPECT_FALSE(script.contains("tb_batch_data"));
    EXPECT_FALSE(script.contains("`skip`"));
    EXPECT_FALSE(script.contains("# Host"));  // no header in these scripts
    // With no table list set for the customer tables the script is empty, and the reason is found
    // in ErrorList rather than thrown.
    EXPECT_TRUE(on.engine->GetCustomerRelatedScript().isEmpty());
    EXPECT_TRUE(on.engine->ErrorList().contains(
        QStringLiteral("Not found table list for current RelatedTableType")));
}

TEST(Backup, WithoutCreateStatementsTablesAreEmptiedNotDropped)
{
    ScratchDatabase a(QStringLiteral("bkd"));
    a.exec(QStringLiteral("CREATE TABLE `t` (`id` INT)"));
    a.exec(QStringLiteral("INSERT INTO `t` VALUES (1), (2)"));
    for (const bool truncate : {false, true}) {
        TEngineOn on(a.name());
        // The drop option stays on to show that it has no effect without CREATE statements: a
        // dropped table could not be made again by this script.
        on.engine->BackupSettings().GenerateCreateStatements = false;
        on.engine->BackupSettings().GenerateDropStatement = true;
        on.engine->BackupSettings().GenerateTruncateStatement = truncate;
        QStringList lines;
        ASSERT_TRUE(on.engine->CreateBackup(&lines));
        const QString script = lines.join(u'\n');
        EXPECT_FALSE(script.contains(QLatin1String("DROP TABLE")));
        EXPECT_TRUE(script.contains(
            truncate ? QLatin1String("TRUNCATE TABLE `t`;") : QLatin1String("DELETE FROM `t`;")));
        // Restoring it twice leaves the rows once.
        TEngineOn target(a.name());
        // The target is the source database itself. Clearing it first would remove `t`, and a
        // script without CREATE could not bring it back.
        target.engine->RestoreSettings().ClearDatabase = false;
        EXPECT_TRUE(target.engine->RestoreScript(lines));
        // Each run empties `t` and inserts its two rows. If the emptying failed, the two rows
        // already there would grow to four and then to six.
        EXPECT_TRUE(target.engine->RestoreScript(lines));
        EXPECT_EQ(a.scalar(QStringLiteral("SELECT COUNT(*) FROM `t`")).toInt(), 2);
    }
}

}  // namespace tb
