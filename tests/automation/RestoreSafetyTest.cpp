// A restore with "clear database first" replaces the target only with a
// script that restored whole: damaged scripts (cut, garbage, NUL bytes,
// invalid UTF-8 past the first block, no SQL, empty, another tool's without
// its end marker) leave the target exactly as it was and say why; good
// scripts, ours and mariadb-dump's, still restore exactly. Also where the
// account may not create a database: the script is checked first and the
// restore goes on only when confirmed.
#include "BackupTestSupport.h"

#include "platform/PlatformTestSupport.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>

#include <gtest/gtest.h>

#include <stdexcept>

namespace tb {

using namespace tb::backuptest;
using tb::test::OpenCart;
using tb::test::ScratchDatabase;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return f.readAll();
}

QString writeScriptFile(const QString& name, const QByteArray& bytes)
{
    const QString path = tempPath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
    return path;
}

// Answers the restore's questions as told, and keeps them.
struct TAnswer : TRestoreConfirmation {
    explicit TAnswer(bool answer) : answer(answer) { }
    bool confirmRestore(const QString& question) override
    {
        questions << question;
        return answer;
    }
    bool answer;
    QStringList questions;
};

// Every table's checksum, and the names of the views and triggers.
struct TState {
    QMap<QString, QString> tables;
    QList<QStringList> objects;
    bool operator==(const TState&) const = default;
};

TState stateOf(ScratchDatabase& db)
{
    return {tableChecksums(db.connection()),
        db.connection().rows(QStringLiteral(
            "SELECT 'view', TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = "
            "DATABASE() UNION ALL SELECT 'trigger', TRIGGER_NAME FROM "
            "information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = DATABASE() ORDER BY 1, 2"))};
}

// A target that holds a shop of its own: tables, a view and a trigger.
void fillTarget(ScratchDatabase& db)
{
    db.exec(QStringLiteral("CREATE TABLE `own` (`id` INT PRIMARY KEY, `note` VARCHAR(40)) "
                           "ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO `own` VALUES (1, 'kept'), (2, 'also kept')"));
    // A table the scripts also hold, with rows of the target's own.
    db.exec(QStringLiteral("CREATE TABLE `many` (`id` INT NOT NULL PRIMARY KEY, `name` "
                           "VARCHAR(40)) ENGINE=InnoDB"));
    db.exec(QStringLiteral("INSERT INTO `many` VALUES (7, 'the target''s row')"));
    db.exec(QStringLiteral("CREATE VIEW `own_view` AS SELECT `note` FROM `own`"));
    db.exec(QStringLiteral(
        "CREATE TRIGGER `own_bi` BEFORE INSERT ON `own` FOR EACH ROW SET NEW.`note` = "
        "UPPER(NEW.`note`)"));
}

// The helper databases of a restore into db (other tests may be restoring
// into databases of their own at the same time).
QStringList leftOverScratch(ScratchDatabase& db)
{
    QStringList names;
    for (const QStringList& row : db.connection().rows(
             QStringLiteral("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE "
                            "SCHEMA_NAME IN ('%1__tb_restore', '%1__tb_replaced')")
                 .arg(db.name())))
        names << row.value(0);
    return names;
}

// A source of more than two read blocks: a shop, the edge tables, a large
// table, and a trigger (mariadb-dump writes it; our format has none).
struct TSource {
    explicit TSource(OpenCart version) : db(QStringLiteral("rssrc"))
    {
        db.loadOpenCart(version);
        addEdgeTables(db);
        db.exec(QStringLiteral("CREATE TABLE `bulk` (`id` INT PRIMARY KEY, `pad` VARCHAR(200)) "
                               "ENGINE=MyISAM"));
        db.exec(QStringLiteral("SET SESSION max_recursive_iterations = 1000000"));
        db.exec(QStringLiteral(
            "INSERT INTO `bulk` WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s "
            "WHERE n < 40000) SELECT n, CONCAT('pad ', n, ' ', REPEAT('x', 120)) FROM s"));
        db.exec(QStringLiteral("CREATE TRIGGER `many_bi` BEFORE INSERT ON `many` FOR EACH ROW "
                               "SET NEW.`name` = TRIM(NEW.`name`)"));
        ours = tempPath(db.name() + QStringLiteral("-ours.sql"));
        TEngineOn on(db.name());
        if (!on.engine->CreateBackup(ours))
            throw std::runtime_error("the source could not be backed up");
        dump = writeScriptFile(db.name() + QStringLiteral("-dump.sql"),
            runClient(QStringLiteral("mariadb-dump"), {QStringLiteral("--hex-blob"), db.name()}));
    }
    ScratchDatabase db;
    QString ours, dump;
};

class RestoreSafety : public ::testing::TestWithParam<OpenCart> { };

// A line start at about the given share of the script.
qsizetype lineStartNear(const QByteArray& script, double share)
{
    return script.indexOf("\r\n", qsizetype(double(script.size()) * share)) + 2;
}

struct TDamage {
    const char* name;
    QByteArray script;
    const char* fault;  // the error list names it
    const char* statement = nullptr;  // and the statement, where it names one
};

// 1 KiB of NUL bytes inside the first quoted value that begins with text
// after from: a value its column cannot hold, which a server not in strict
// mode cuts with a warning only.
QByteArray withNulsInValue(QByteArray script, const QByteArray& text, qsizetype from = 0)
{
    const qsizetype value = script.indexOf("'" + text, from);
    if (value < 0)
        throw std::runtime_error("the script holds no value " + text.toStdString());
    script.insert(value + 4, QByteArray(1024, '\0'));
    return script;
}

QList<TDamage> damagedScripts(const QByteArray& ours, const QByteArray& dump)
{
    const qsizetype block = 2097152;
    const qsizetype bulkStart = ours.indexOf("INSERT INTO `bulk`");
    // The large table's rows fill most of the script: the damage goes there.
    const qsizetype bulkEnd = ours.lastIndexOf("'pad ");
    const qsizetype late = ours.lastIndexOf("\r\n", bulkEnd - 4096) + 2;
    const qsizetype inString = ours.lastIndexOf("'pad ", bulkEnd - 1024 * 1024) + 9;
    const qsizetype statementEnd = ours.indexOf(";\r\n", ours.size() / 3) + 3;
    const qsizetype afterBlock = lineStartNear(ours, double(block + 4096) / double(ours.size()));
    QByteArray garbage = ours, nul = ours, utf8 = ours;
    garbage.insert(afterBlock, "\x01\x7f garbage %% ]] (( \r\n");
    nul.insert(afterBlock, QByteArray(16, '\0'));
    utf8.insert(ours.indexOf("'pad ", late) + 2, "\xC3\x28\xFF");
    QByteArray foreign = dump;
    foreign.truncate(dump.lastIndexOf("-- Dump completed"));
    return {
        {"cut inside a statement", ours.left(inString), "cut short"},
        {"cut at a statement end", ours.left(statementEnd), "no end marker"},
        {"garbage past the first block", garbage, "The restore stopped at statement"},
        {"NUL bytes past the first block", nul, "The restore stopped at statement"},
        {"invalid UTF-8 late in the file", utf8, "not valid UTF-8"},
        {"a text file without SQL",
            "Dear shop owner,\r\nthese are notes, not a database script.\r\nRegards\r\n",
            "The restore stopped at statement"},
        {"empty", QByteArray(), "Nothing to restore"},
        {"byte-order mark only", "\xEF\xBB\xBF", "Nothing to restore"},
        {"another tool's script without its end marker", foreign, "no end marker"},
        {"NUL bytes inside a zone name", withNulsInValue(ours, "Badakhshan'"),
            "Warning 1265: Data truncated for column 'name'", "INSERT INTO `oc_zone`"},
        {"NUL bytes inside a zone name, mariadb-dump's script",
            withNulsInValue(dump, "Badakhshan'"), "Warning 1265: Data truncated for column 'name'",
            "INSERT INTO `oc_zone`"},
        // In the second of several INSERTs that go to the server in one round trip.
        {"NUL bytes inside a value of a large table",
            withNulsInValue(ours, "pad ", ours.indexOf("INSERT INTO `bulk`", bulkStart + 1)),
            "Warning 1265: Data truncated for column 'pad'", "INSERT INTO `bulk`"},
    };
}

}  // namespace

TEST_P(RestoreSafety, DamagedScriptsLeaveTheTargetAsItWas)
{
    TSource source(GetParam());
    const QByteArray ours = readBytes(source.ours);
    ASSERT_GT(ours.lastIndexOf("'pad "), 2 * 2097152 + (1 << 20))
        << "the damage must lie past the first read block";
    ASSERT_TRUE(ours.trimmed().endsWith(
        QByteArray("# Backup completed on ").append(ours.trimmed().right(19))));
    for (const TDamage& d : damagedScripts(ours, readBytes(source.dump))) {
        SCOPED_TRACE(d.name);
        ScratchDatabase target(QStringLiteral("rstgt"));
        fillTarget(target);
        const TState before = stateOf(target);
        TEngineOn on(target.name());
        ASSERT_TRUE(on.engine->RestoreSettings().ClearDatabase);
        EXPECT_FALSE(on.engine->RestoreScript(
            writeScriptFile(target.name() + QStringLiteral(".sql"), d.script)));
        EXPECT_FALSE(on.engine->IsSuccessful());
        EXPECT_EQ(stateOf(target), before);
        const QString errors = on.engine->ErrorList().join(u'\n');
        EXPECT_TRUE(errors.contains(QLatin1String(d.fault))) << errors.toStdString();
        EXPECT_TRUE(errors.contains(QLatin1String("was left as it was"))) << errors.toStdString();
        if (d.statement) {
            EXPECT_TRUE(errors.contains(
                QStringLiteral("Error statement: \"%1").arg(QLatin1String(d.statement))))
                << errors.toStdString();
        }
        EXPECT_TRUE(on.engine->ResultText().startsWith(QLatin1String("Restore failed: ")))
            << on.engine->ResultText().toStdString();
        EXPECT_TRUE(leftOverScratch(target).isEmpty());
        // The connection is back on the target.
        EXPECT_EQ(on.mysql->options().database, target.name());
    }
}

TEST_P(RestoreSafety, GoodScriptsStillReplaceTheTargetExactly)
{
    TSource source(GetParam());
    const TState wanted = stateOf(source.db);
    for (const QString& script : {source.ours, source.dump}) {
        SCOPED_TRACE(script.toStdString());
        ScratchDatabase target(QStringLiteral("rsgood"));
        fillTarget(target);
        TEngineOn on(target.name());
        EXPECT_TRUE(on.engine->RestoreScript(script))
            << on.engine->ErrorList().join(u'\n').left(3000).toStdString();
        EXPECT_TRUE(on.engine->IsSuccessful());
        EXPECT_EQ(on.engine->ResultText(), QStringLiteral("Restore completed successfully"));
        const TState after = stateOf(target);
        EXPECT_EQ(after.tables, wanted.tables);
        // mariadb-dump writes the trigger too; our format has views only.
        const QList<QStringList> objects = script == source.dump
            ? wanted.objects
            : QList<QStringList>{QStringList{QStringLiteral("view"), QStringLiteral("many_view")}};
        EXPECT_EQ(after.objects, objects);
        EXPECT_EQ(target.scalar(QStringLiteral("SELECT COUNT(*) FROM `many_view`")).toInt(), 9);
        EXPECT_TRUE(leftOverScratch(target).isEmpty());
    }
}

INSTANTIATE_TEST_SUITE_P(Shops, RestoreSafety, ::testing::Values(OpenCart::V2302, OpenCart::V3038),
    [](const auto& info) {
        return info.param == OpenCart::V2302 ? std::string("OC2302") : std::string("OC3038");
    });

TEST(RestoreSafety, AScriptWithoutEndMarkerIsPossiblyIncomplete)
{
    const QByteArray script = "CREATE TABLE `t` (`id` INT PRIMARY KEY) ENGINE=MyISAM;\r\n"
                              "INSERT INTO `t` VALUES (1), (2);\r\n";
    // In place: restored, and said to be possibly incomplete.
    {
        ScratchDatabase db(QStringLiteral("rsmark"));
        TEngineOn on(db.name());
        on.engine->RestoreSettings().ClearDatabase = false;
        EXPECT_TRUE(
            on.engine->RestoreScript(writeScriptFile(db.name() + QStringLiteral(".sql"), script)));
        EXPECT_TRUE(on.engine->IsPossiblyIncomplete());
        EXPECT_EQ(on.engine->ResultText(),
            QStringLiteral(
                "Restore completed, but the script has no end marker and may be incomplete"));
        EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM `t`")).toInt(), 2);
    }
    // Replacing a database: only when the user says so.
    for (const bool yes : {false, true}) {
        ScratchDatabase db(QStringLiteral("rsmark"));
        fillTarget(db);
        const TState before = stateOf(db);
        TEngineOn on(db.name());
        TAnswer answer(yes);
        on.engine->SetRestoreConfirmation(&answer);
        EXPECT_EQ(
            on.engine->RestoreScript(writeScriptFile(db.name() + QStringLiteral(".sql"), script)),
            yes);
        ASSERT_EQ(answer.questions.size(), 1);
        EXPECT_TRUE(answer.questions[0].contains(QLatin1String("no end marker")));
        if (yes) {
            EXPECT_TRUE(on.engine->IsPossiblyIncomplete());
            EXPECT_EQ(db.connection().rows(QStringLiteral("SHOW TABLES")).size(), 1);
        } else {
            EXPECT_EQ(stateOf(db), before);
        }
    }
    // Marked scripts, ours and mariadb-dump's, need no question.
    for (const QByteArray& marker : {QByteArray("# Backup completed on 2026-01-01 10:00:00\r\n"),
             QByteArray("-- Dump completed on 2026-01-01 10:00:00\n\n")}) {
        ScratchDatabase db(QStringLiteral("rsmark"));
        TEngineOn on(db.name());
        TAnswer answer(false);
        on.engine->SetRestoreConfirmation(&answer);
        EXPECT_TRUE(on.engine->RestoreScript(
            writeScriptFile(db.name() + QStringLiteral(".sql"), script + marker)));
        EXPECT_TRUE(answer.questions.isEmpty());
        EXPECT_FALSE(on.engine->IsPossiblyIncomplete());
    }
}

// An account that may use only its own database: no scratch database, so
// the whole script is checked before anything is dropped, and the restore
// asks first; a run that nobody answers (a scheduled one) refuses.
TEST(RestoreSafety, WithoutScratchDatabaseTheScriptIsCheckedAndTheUserAsked)
{
    ScratchDatabase source(QStringLiteral("rsnsrc"));
    addEdgeTables(source);
    // A view names its definer: only an account with the right to name
    // another one could make it again.
    source.exec(QStringLiteral("DROP VIEW `many_view`"));
    const QString good = tempPath(source.name() + QStringLiteral(".sql"));
    {
        TEngineOn on(source.name());
        ASSERT_TRUE(on.engine->CreateBackup(good));
    }
    const QByteArray ours = readBytes(good);

    ScratchDatabase target(QStringLiteral("rsntgt"));
    const QString user = QStringLiteral("tbn_")
        + QString::fromLatin1(
            QCryptographicHash::hash(target.name().toUtf8(), QCryptographicHash::Sha1)
                .toHex()
                .left(16));
    const QString password = QStringLiteral("narrow-pass-1");
    target.exec(
        QStringLiteral("CREATE USER '%1'@'localhost' IDENTIFIED BY '%2'").arg(user, password));
    target.exec(QStringLiteral("GRANT ALL ON `%1`.* TO '%2'@'localhost'").arg(target.name(), user));
    struct TDropUser {
        ScratchDatabase& db;
        QString user;
        ~TDropUser() { db.exec(QStringLiteral("DROP USER '%1'@'localhost'").arg(user)); }
    } dropUser{target, user};

    const auto restoreAsNarrowUser = [&](const QByteArray& script, TAnswer* answer) {
        TMySqlConnectOptions o = tb::test::mysqlOptions(false, target.name());
        o.user = user;
        o.password = password;
        TMySqlConnection mysql;
        mysql.connect(o);
        TPlatformBackupConnection connection(mysql);
        TCustomBackupRestorer engine(&connection);
        engine.SetRestoreConfirmation(answer);
        const bool ok =
            engine.RestoreScript(writeScriptFile(target.name() + QStringLiteral(".sql"), script));
        return std::make_pair(ok, engine.ErrorList().join(u'\n'));
    };

    struct TCase {
        const char* name;
        QByteArray script;
        bool answer;
        bool asked;
        const char* fault;
    };
    QByteArray badUtf8 = ours;
    badUtf8.insert(lineStartNear(ours, 0.9), "\xFF\xFE");
    QByteArray nul = ours;
    nul.insert(lineStartNear(ours, 0.5), QByteArray(4, '\0'));
    const TCase cases[] = {
        {"cut at a statement end", ours.left(ours.indexOf(";\r\n", ours.size() / 2) + 3), true,
            false, "no end marker"},
        {"cut inside a string", ours.left(ours.indexOf("'row 1") + 4), true, false, "cut short"},
        {"invalid UTF-8", badUtf8, true, false, "not valid UTF-8"},
        {"NUL bytes", nul, true, false, "NUL bytes"},
        {"empty", QByteArray(), true, false, "Nothing to restore"},
        {"only comments", "\xEF\xBB\xBF-- nothing\r\n# Backup completed on 2026-01-01 10:00:00\r\n",
            true, false, "Nothing to restore"},
        {"a good script, not confirmed", ours, false, true, "cannot be protected"},
    };
    ScratchDatabase& db = target;
    db.exec(QStringLiteral("CREATE TABLE `own` (`id` INT)"));
    db.exec(QStringLiteral("INSERT INTO `own` VALUES (1)"));
    const TState before = stateOf(db);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAnswer answer(c.answer);
        const auto [ok, errors] = restoreAsNarrowUser(c.script, &answer);
        EXPECT_FALSE(ok);
        EXPECT_EQ(answer.questions.size(), c.asked ? 1 : 0);
        EXPECT_TRUE(errors.contains(QLatin1String(c.fault))) << errors.toStdString();
        EXPECT_EQ(stateOf(db), before);
    }
    // Nobody to ask: refused.
    {
        const auto [ok, errors] = restoreAsNarrowUser(ours, nullptr);
        EXPECT_FALSE(ok);
        EXPECT_TRUE(errors.contains(QLatin1String("cannot be protected"))) << errors.toStdString();
        EXPECT_EQ(stateOf(db), before);
    }
    // Confirmed: restored in place.
    TAnswer yes(true);
    const auto [ok, errors] = restoreAsNarrowUser(ours, &yes);
    EXPECT_TRUE(ok) << errors.toStdString();
    ASSERT_EQ(yes.questions.size(), 1);
    EXPECT_TRUE(yes.questions[0].contains(QLatin1String("may not create a database")));
    EXPECT_EQ(tableChecksums(db.connection()), tableChecksums(source.connection()));
}

}  // namespace tb
