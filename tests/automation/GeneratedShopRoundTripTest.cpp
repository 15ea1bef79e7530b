// A generated shop through the fast roads: the backup's readers at once
// (with the text of later tables spilled to disk), the restore's tables at
// once on several connections. A backup taken while a writer changes rows
// restores to the shop of one moment, table for table; cancel at any point
// leaves no half file and an untouched target; a statement that fails in
// one table's part stops every connection and leaves the target as it was.
#include "BackupTestSupport.h"

#include "automation/BackupReaders.h"
#include "automation/ScriptOutput.h"

#include "CatalogGenerator.h"
#include "SqlLink.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>

#include <gtest/gtest.h>

namespace tb {

using namespace tb::backuptest;
using tb::test::OpenCart;
using tb::test::RawConnection;
using tb::test::ScratchDatabase;

namespace {

void generate(ScratchDatabase& db, qint64 products)
{
    db.loadOpenCart(OpenCart::V3038);
    tb::bench::ServerLogin login = tb::bench::ServerLogin::fromTestEnvironment();
    login.database = db.name();
    tb::bench::SqlLink link(login);
    tb::bench::CatalogOptions options;
    options.products = products;
    options.customers = 300;
    options.ordersPerCustomer = 2;
    options.seed = 23;
    tb::bench::CatalogGenerator(link, options).run();
}

// A generated shop, its backup, and a ledger beside it that the writer
// changes: an InnoDB and a MyISAM table of our own.
struct TShop {
    TShop() : db(QStringLiteral("gsrc"))
    {
        generate(db, 4000);
        db.exec(QStringLiteral("CREATE TABLE `a_ledger` (`id` INT PRIMARY KEY, `total` BIGINT NOT "
                               "NULL) ENGINE=InnoDB"));
        db.exec(QStringLiteral("INSERT INTO `a_ledger` VALUES (1, 0)"));
        db.exec(QStringLiteral("CREATE TABLE `zz_mark` (`step` INT PRIMARY KEY) ENGINE=MyISAM"));
        // A large table, so that a restore lasts long enough for several
        // chances to cancel it.
        db.exec(QStringLiteral("CREATE TABLE `m_bulk` (`id` INT PRIMARY KEY, `pad` VARCHAR(200), "
                               "KEY `pad` (`pad`(20))) ENGINE=MyISAM"));
        db.exec(QStringLiteral("SET SESSION max_recursive_iterations = 1000000"));
        db.exec(QStringLiteral("INSERT INTO `m_bulk` WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL "
                               "SELECT n + 1 FROM s WHERE n < 200000) SELECT n, CONCAT(n, ' ', "
                               "REPEAT('x', 150)) FROM s"));
        script = tempPath(db.name() + QStringLiteral(".sql"));
        TEngineOn on(db.name());
        if (!on.engine->CreateBackup(script))
            throw std::runtime_error("the generated shop could not be backed up");
    }
    ScratchDatabase db;
    QString script;
};

// The tests that only read the shop share one.
class GeneratedShop : public ::testing::Test {
protected:
    static void SetUpTestSuite() { shop_ = std::make_unique<TShop>(); }
    static void TearDownTestSuite() { shop_.reset(); }
    static TShop& shop() { return *shop_; }

private:
    static inline std::unique_ptr<TShop> shop_;
};

// Presses cancel at its n-th chance (0: never), and counts its chances.
class TCancelAt : public TBackupProgress {
public:
    // Cancels at the at-th chance, or with a position given, at the first
    // chance once the work has come that far.
    explicit TCancelAt(int at, qint64 atPosition = -1) : at_(at), atPosition_(atPosition) { }
    void start(const QString&, qint64) override { }
    void setPosition(qint64 position) override { last = position; }
    void setText(const QString&) override { }
    void setDetail(const QString&) override { }
    bool processEvents() override
    {
        ++chances;
        return atPosition_ >= 0 ? last >= atPosition_ : chances == at_;
    }
    void finish() override { }
    int chances = 0;
    qint64 last = 0;

private:
    int at_;
    qint64 atPosition_;
};

QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden);
}

}  // namespace

// The writer moves one step at a time under one lock over the shop's
// product table (MyISAM), the InnoDB ledger and the step marks. The backup
// restores to the shop after some step m, in every table: the source with
// the steps after m taken back gives the same checksums.
TEST(GeneratedShopUnderWrites, BackupRestoresToOneMoment)
{
    ScratchDatabase source(QStringLiteral("gone"));
    generate(source, 3000);
    source.exec(QStringLiteral(
        "CREATE TABLE `a_ledger` (`id` INT PRIMARY KEY, `total` BIGINT NOT NULL) ENGINE=InnoDB"));
    source.exec(QStringLiteral("INSERT INTO `a_ledger` VALUES (1, 0)"));
    source.exec(QStringLiteral("CREATE TABLE `zz_mark` (`step` INT PRIMARY KEY) ENGINE=MyISAM"));
    std::atomic<bool> stop{false};
    std::atomic<int> steps{0};
    std::thread writer([&] {
        RawConnection c(source.name());
        for (int i = 1; !stop; ++i) {
            c.exec(QStringLiteral(
                "LOCK TABLES `oc_product` WRITE, `a_ledger` WRITE, `zz_mark` WRITE"));
            c.exec(QStringLiteral("UPDATE `oc_product` SET `quantity` = `quantity` + 1 WHERE "
                                  "`product_id` = 50 + %1 % 3000")
                       .arg(i));
            c.exec(QStringLiteral("UPDATE `a_ledger` SET `total` = `total` + %1").arg(i));
            c.exec(QStringLiteral("INSERT INTO `zz_mark` VALUES (%1)").arg(i));
            c.exec(QStringLiteral("UNLOCK TABLES"));
            steps = i;
        }
    });
    while (steps < 10)
        std::this_thread::yield();
    const QString file = tempPath(source.name() + QStringLiteral(".sql"));
    int before = 0, after = 0;
    bool backedUp = false;
    {
        TEngineOn on(source.name());
        before = steps;
        backedUp = on.engine->CreateBackup(file);
        after = steps;
    }
    stop = true;
    writer.join();
    ASSERT_TRUE(backedUp);
    EXPECT_GT(after, before) << "the writer must have moved during the backup";

    ScratchDatabase ours(QStringLiteral("gonec"));
    ours.exec(QStringLiteral("CREATE TABLE `stale` (`id` INT)"));
    {
        TEngineOn on(ours.name());
        ASSERT_TRUE(on.engine->RestoreScript(file))
            << on.engine->ErrorList().join(u'\n').left(3000).toStdString();
    }
    ScratchDatabase client(QStringLiteral("gonep"));
    runClient(QStringLiteral("mariadb"), {client.name()}, file);

    const int m =
        ours.scalar(QStringLiteral("SELECT COALESCE(MAX(`step`), 0) FROM `zz_mark`")).toInt();
    EXPECT_EQ(ours.scalar(QStringLiteral("SELECT COUNT(*) FROM `zz_mark`")).toInt(), m);
    const int last = steps;
    ASSERT_GE(last, m);
    for (int i = m + 1; i <= last; ++i) {
        source.exec(QStringLiteral("UPDATE `oc_product` SET `quantity` = `quantity` - 1 WHERE "
                                   "`product_id` = 50 + %1 % 3000")
                        .arg(i));
        source.exec(QStringLiteral("UPDATE `a_ledger` SET `total` = `total` - %1").arg(i));
    }
    source.exec(QStringLiteral("DELETE FROM `zz_mark` WHERE `step` > %1").arg(m));
    const QMap<QString, QString> expected = tableChecksums(source.connection());
    EXPECT_EQ(tableChecksums(ours.connection()), expected);
    EXPECT_EQ(tableChecksums(client.connection()), expected);
}

// With a memory bound far below one table's text, every reader that is
// ahead of the writer spills: the text comes out in table order all the
// same, byte for byte as one reader writes it, and nothing stays on disk.
// The largest tables are read first (the sizes known) or in the script's
// order; into a file the spilled text is copied by the kernel, into memory
// it is read back.
TEST_F(GeneratedShop, SpilledTextComesBackInTableOrder)
{
    TShop& s = shop();
    TEngineOn on(s.db.name());
    QList<TBackupReadTable> tables;
    for (const QStringList& row :
        s.db.connection().rows(QStringLiteral("SELECT TABLE_NAME, ENGINE, DATA_LENGTH FROM "
                                              "information_schema.TABLES WHERE TABLE_SCHEMA = "
                                              "DATABASE() ORDER BY TABLE_NAME")))
        tables << TBackupReadTable{row[0], row[1] == QLatin1String("InnoDB"), row[2].toLongLong()};
    QList<TBackupReadTable> unsized = tables;
    for (TBackupReadTable& t : unsized)
        t.bytes = 0;
    QTemporaryDir spill;
    auto textOf = [&](const QList<TBackupReadTable>& list, int readers, qint64 bound, bool toFile) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        QFile file(spill.filePath(QStringLiteral("script.sql")));
        QIODevice* device = &buffer;
        if (toFile) {
            EXPECT_TRUE(
                file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered));
            device = &file;
        } else {
            buffer.open(QIODevice::WriteOnly);
        }
        {
            TScriptOutput out(device);
            TBackupReaders r(on.connection.get(), list, readers, spill.path(), bound);
            QString why;
            EXPECT_TRUE(r.open(&why)) << why.toStdString();
            for (qsizetype i = 0; i < list.size(); ++i)
                EXPECT_TRUE(r.writeRows(i, out, {}));
            out.flush();
        }
        if (toFile) {
            file.close();
            EXPECT_TRUE(file.open(QIODevice::ReadOnly));
            bytes = file.readAll();
            file.close();
            file.remove();
        }
        return bytes;
    };
    const QByteArray one = textOf(unsized, 1, TBackupReaders::DefaultMemoryBound, false);
    EXPECT_GT(one.size(), 1 << 20);
    struct Case {
        bool sized;
        qint64 bound;
        bool toFile;
    };
    const Case cases[] = {
        {false, 4096, false},
        {true, 4096, false},
        {true, 4096, true},
        {true, 256 << 10, true},
    };
    for (const Case& c : cases) {
        const QByteArray many = textOf(c.sized ? tables : unsized, 4, c.bound, c.toFile);
        EXPECT_TRUE(one == many) << one.size() << " " << many.size() << " sized " << c.sized
                                 << " bound " << c.bound << " file " << c.toFile;
        EXPECT_TRUE(filesIn(spill.path()).isEmpty())
            << filesIn(spill.path()).join(u' ').toStdString();
    }
}

// Cancel at the first chance and at later ones: the backup leaves no file
// beside the earlier one, which stays as it was.
TEST_F(GeneratedShop, CancelledBackupLeavesNoHalfFile)
{
    TShop& s = shop();
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("shop.sql"));
    TCancelAt count(0);
    {
        TEngineOn on(s.db.name());
        on.engine->SetProgressForm(&count);
        ASSERT_TRUE(on.engine->CreateBackup(file));
    }
    ASSERT_GE(count.chances, 3);
    QFile earlier(file);
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    const QByteArray whole = earlier.readAll();
    earlier.close();
    // How often the progress is asked depends on how the parallel readers
    // interleave, so a later run may offer fewer chances than the first:
    // the points stay within the first half.
    for (const int at : {1, count.chances / 4, count.chances / 2}) {
        TEngineOn on(s.db.name());
        TCancelAt cancel(at);
        on.engine->SetProgressForm(&cancel);
        EXPECT_FALSE(on.engine->CreateBackup(file)) << at;
        EXPECT_TRUE(on.engine->IsCancelled()) << at;
        EXPECT_EQ(filesIn(folder.path()), QStringList{QStringLiteral("shop.sql")}) << at;
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(f.readAll() == whole) << at;
    }
}

// Cancel of a restore at several points: the target keeps its own tables
// and no helper database stays; a restore run to its end reports the whole
// script's bytes.
TEST_F(GeneratedShop, CancelledRestoreLeavesTheTargetAsItWas)
{
    TShop& s = shop();
    ScratchDatabase target(QStringLiteral("gcan"));
    target.exec(QStringLiteral("CREATE TABLE `own` (`id` INT PRIMARY KEY) ENGINE=MyISAM"));
    target.exec(QStringLiteral("INSERT INTO `own` VALUES (1), (2)"));
    const QMap<QString, QString> own = tableChecksums(target.connection());
    TCancelAt count(0);
    {
        ScratchDatabase probe(QStringLiteral("gcanp"));
        TEngineOn on(probe.name());
        on.engine->SetProgressForm(&count);
        ASSERT_TRUE(on.engine->RestoreScript(s.script));
        EXPECT_EQ(count.last, QFileInfo(s.script).size());
        EXPECT_EQ(tableChecksums(probe.connection()), tableChecksums(s.db.connection()));
    }
    // Its chances come every 300 ms, so how many a run gets depends on the
    // machine's load: the later points are where the script has been read
    // that far (within its first third), not a count of chances.
    ASSERT_GE(count.chances, 6);
    const qint64 size = QFileInfo(s.script).size();
    for (const qint64 at : {qint64(-1), size / 6, size / 3}) {
        TEngineOn on(target.name());
        TCancelAt cancel(1, at);
        on.engine->SetProgressForm(&cancel);
        EXPECT_FALSE(on.engine->RestoreScript(s.script)) << at;
        EXPECT_TRUE(on.engine->IsCancelled()) << at;
        EXPECT_EQ(tableChecksums(target.connection()), own) << at;
        EXPECT_EQ(target
                      .scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA "
                                             "WHERE SCHEMA_NAME LIKE '%1\\_\\_tb\\_%'")
                                  .arg(target.name()))
                      .toInt(),
            0)
            << at;
    }
}

// "Change InnoDB to MyISAM" holds on every connection of the restore.
TEST_F(GeneratedShop, ForcedMyIsamHoldsForEveryTable)
{
    TShop& s = shop();
    ScratchDatabase target(QStringLiteral("gmyi"));
    TEngineOn on(target.name());
    on.engine->RestoreSettings().ForceChangeEngineToMyIsam = true;
    ASSERT_TRUE(on.engine->RestoreScript(s.script))
        << on.engine->ErrorList().join(u'\n').left(2000).toStdString();
    EXPECT_EQ(target
                  .scalar(QStringLiteral("SELECT GROUP_CONCAT(TABLE_NAME) FROM "
                                         "information_schema.TABLES WHERE TABLE_SCHEMA = "
                                         "DATABASE() AND ENGINE <> 'MyISAM'"))
                  .toString(),
        QString());
    auto counts = [](ScratchDatabase& db) {
        QMap<QString, QString> rows = tableChecksums(db.connection());
        for (QString& v : rows)
            v = v.section(u'/', 0, 0);
        return rows;
    };
    EXPECT_EQ(counts(target), counts(s.db));
}

// A row that cannot be stored in a late table's part stops the restore:
// the error names its line, and the target keeps its own tables.
TEST_F(GeneratedShop, AFailingTableStopsTheRestore)
{
    TShop& s = shop();
    QFile f(s.script);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QByteArray script = f.readAll();
    // The second row of seo_url's first statement repeats the first one's key.
    const qsizetype insert = script.indexOf("INSERT INTO `oc_seo_url`");
    ASSERT_GT(insert, 0);
    const qsizetype first = script.indexOf("VALUES (", insert) + 7;
    const qsizetype firstEnd = script.indexOf("),\r\n", first);
    const QByteArray row = script.mid(first, firstEnd - first + 1);
    const qsizetype second = firstEnd + 4;
    const qsizetype secondEnd = script.indexOf("),\r\n", second);
    script.replace(second, secondEnd + 1 - second, row);
    const qsizetype line = script.left(second).count('\n') + 1;
    const QString damaged = tempPath(s.db.name() + QStringLiteral("-dup.sql"));
    {
        QFile out(damaged);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(script);
    }
    ScratchDatabase target(QStringLiteral("gdup"));
    target.exec(QStringLiteral("CREATE TABLE `own` (`id` INT)"));
    const QMap<QString, QString> own = tableChecksums(target.connection());
    TEngineOn on(target.name());
    EXPECT_FALSE(on.engine->RestoreScript(damaged));
    EXPECT_TRUE(on.engine->IsWasError());
    const QString errors = on.engine->ErrorList().join(u'\n');
    EXPECT_TRUE(errors.contains(QLatin1String("Duplicate entry"))) << errors.toStdString();
    // The statement begins on the INSERT's line, two above the row.
    EXPECT_TRUE(errors.contains(QStringLiteral("(line %1)").arg(line - 2)))
        << errors.left(2000).toStdString();
    EXPECT_EQ(tableChecksums(target.connection()), own);
}

}  // namespace tb
