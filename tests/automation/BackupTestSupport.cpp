/*
 * Fills scratch databases with rows that are hard to carry through a script, runs the MariaDB
 * command line clients against the test server, and reduces a database to a map that can be
 * compared. A round trip fills a source, writes a script to a temporary path, restores it into a
 * second database and compares the two maps. A missing or failing client and an unusable temporary
 * folder are thrown as std::runtime_error, so a test cannot go on with half a result.
 */
#include "BackupTestSupport.h"

#include "platform/PlatformTestSupport.h"

#include <QtCore/QDir>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>

#include <stdexcept>

namespace tb::backuptest {

std::unique_ptr<TMySqlConnection> connectTo(const QString& database)
{
    auto c = std::make_unique<TMySqlConnection>();
    c->connect(tb::test::mysqlOptions(false, database));
    return c;
}

// Members are initialised in the order the header declares them, and each is built from the one
// before. They are destroyed in reverse, so the engine goes before the connection whose raw
// pointer it was given. Reordering the declarations would break both.
TEngineOn::TEngineOn(const QString& database, bool localServer)
    : mysql(connectTo(database)),
      connection(std::make_unique<TPlatformBackupConnection>(*mysql, localServer)),
      engine(std::make_unique<TCustomBackupRestorer>(connection.get()))
{
}

QByteArray runClient(const QString& program, const QStringList& args, const QString& inputFile)
{
    // The search goes through PATH and gives an empty string when nothing is found.
    const QString path = QStandardPaths::findExecutable(program);
    if (path.isEmpty())
        throw std::runtime_error(program.toStdString() + " is missing: install mariadb-client");
    const tb::test::ServerAddress a = tb::test::testServer();
    QStringList all{QStringLiteral("--socket=") + a.socket, QStringLiteral("--user=") + a.user};
    if (!a.password.isEmpty())
        all << QStringLiteral("--password=") + a.password;
    all << args;
    QProcess p;
    if (!inputFile.isEmpty())
        p.setStandardInputFile(inputFile);
    // The program is started without a shell, so names in the arguments need no quoting. Standard
    // input has to be redirected before this call.
    p.start(path, all);
    // The wait is at most 600000 ms, ten minutes, and it also returns false when the program did
    // not start. A crash is told from a normal exit before the exit code is looked at.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        throw std::runtime_error((program + QStringLiteral(" failed: ")).toStdString()
            + p.readAllStandardError().left(2000).toStdString());
    return p.readAllStandardOutput();
}

QMap<QString, QString> tableChecksums(tb::test::RawConnection& db)
{
    QMap<QString, QString> sums;
    for (const QStringList& row : db.rows(QStringLiteral("SHOW FULL TABLES"))) {
        // The second column tells tables from views, and only base tables have rows of their own
        // to sum.
        if (row.value(1) != QLatin1String("BASE TABLE"))
            continue;
        // A backtick inside a name is doubled, so a`b becomes `a``b`.
        const QString t =
            QStringLiteral("`%1`").arg(QString(row[0]).replace(u'`', QStringLiteral("``")));
        const QString count = db.scalar(QStringLiteral("SELECT COUNT(*) FROM ") + t).toString();
        const QList<QStringList> sum = db.rows(QStringLiteral("CHECKSUM TABLE ") + t);
        // The row count stands before the checksum so that a failed comparison shows at once
        // whether rows are missing or only differ. An absent checksum leaves the part after the
        // slash empty.
        sums.insert(row[0], count + QStringLiteral("/") + sum.value(0).value(1));
    }
    return sums;
}

void addEdgeTables(tb::test::ScratchDatabase& db)
{
    db.exec(QStringLiteral("CREATE TABLE `many` (`id` INT NOT NULL PRIMARY KEY, `name` VARCHAR(40))"
                           " ENGINE=InnoDB DEFAULT CHARSET=utf8mb4"));
    QString insert = QStringLiteral("INSERT INTO `many` VALUES ");
    // One statement carries all rows, with a comma before each but the first: (1, 'row 1'),(2,
    // 'row 2'). The second arg() fills both places marked %2.
    for (int i = 1; i <= 1234; ++i)
        insert +=
            QStringLiteral("%1(%2, 'row %2')").arg(i > 1 ? QStringLiteral(",") : QString()).arg(i);
    db.exec(insert);

    db.exec(QStringLiteral(
        "CREATE TABLE `bytes` (`id` INT PRIMARY KEY, `data` BLOB, `bin` VARBINARY(16),"
        " `bits` BIT(8)) ENGINE=MyISAM"));
    QString hex;
    // Two digits with a leading zero for every byte, so 5 gives 05 and 255 gives ff. Without the
    // zero the digits after it would shift.
    for (int b = 0; b < 256; ++b)
        hex += QStringLiteral("%1").arg(b, 2, 16, QLatin1Char('0'));
    // Row 2 has empty values and row 3 NULLs, so a script that confuses the two changes the
    // checksum.
    db.exec(QStringLiteral("INSERT INTO `bytes` VALUES (1, 0x%1, 0x00ff27225c, b'10100101'),"
                           " (2, '', '', b'0'), (3, NULL, NULL, NULL)")
                .arg(hex));

    db.exec(
        QStringLiteral("CREATE TABLE `texts` (`id` INT PRIMARY KEY, `body` TEXT, `d` DATE NOT NULL,"
                       " `dt` DATETIME NULL, `amount` DECIMAL(15,4), `f` DOUBLE)"
                       " ENGINE=MyISAM DEFAULT CHARSET=utf8mb4"));
    // The empty mode lets the zero dates below in as they are and keeps the backslash as an escape
    // sign in the literals. It holds for the rest of the session.
    db.exec(QStringLiteral("SET SESSION sql_mode = ''"));
    // The server, not C++, turns \\r and its like into control characters. Comment marks, quotes
    // and a semicolon inside the texts would mislead a restorer that splits statements without
    // regard to literals.
    db.exec(QStringLiteral(
        "INSERT INTO `texts` VALUES"
        " (1, 'it''s \"quoted\" \\\\ back\\\\slash', '2024-02-29', '2024-02-29 23:59:59', 1.5, "
        "0.1),"
        " (2, 'cr\\rlf\\nnul\\0tab\\tend', '0000-00-00', '0000-00-00 00:00:00', -0.0001, 1e300),"
        " (3, 'line one\\n-- not a comment\\n# nor this\\n/* nor */ this', '1000-01-01', NULL, "
        "NULL, NULL),"
        " (4, '\u00e9t\u00e9 \u20ac \U0001F600 ; semicolon', '9999-12-31', '1970-01-01 00:00:01', "
        "0, -2.5)"));
    // Texts of other character sets than the script's: a table that holds
    // one is read converted to UTF-8, one of utf8mb3 texts as stored.
    db.exec(QStringLiteral(
        "CREATE TABLE `latin` (`id` INT PRIMARY KEY, `name` VARCHAR(40), `kind` ENUM('caf\u00e9',"
        " 'th\u00e9'), `ru` TEXT CHARACTER SET cp1251, `u` VARCHAR(20) CHARACTER SET utf8mb3)"
        " ENGINE=MyISAM DEFAULT CHARSET=latin1"));
    db.exec(QStringLiteral("INSERT INTO `latin` VALUES (1, 'na\u00efve \u00e0 la cr\u00e8me',"
                           " 'th\u00e9', '\u043f\u0440\u0438\u0432\u0435\u0442', '\u20ac'),"
                           " (2, 'plain', 'caf\u00e9', NULL, '')"));
    db.exec(QStringLiteral("CREATE TABLE `utf8three` (`id` INT PRIMARY KEY, `name` VARCHAR(40),"
                           " `note` TEXT) ENGINE=InnoDB DEFAULT CHARSET=utf8mb3"));
    db.exec(QStringLiteral("INSERT INTO `utf8three` VALUES (1, '\u00e9t\u00e9 \u20ac \u4e2d',"
                           " 'it''s \\\\ \u00fc'), (2, 'ascii', NULL)"));
    db.exec(QStringLiteral(
        "CREATE VIEW `many_view` AS SELECT `id`, `name` FROM `many` WHERE `id` < 10"));
}

void insertNumberedRows(
    tb::test::ScratchDatabase& db, const QString& table, int count, const QString& values)
{
    // The sequence grows by one row per step, so a limit below count would cut it short: 4000 rows
    // need 4000, while 10 rows keep 1000.
    db.exec(QStringLiteral("SET SESSION max_recursive_iterations = %1").arg(std::max(count, 1000)));
    // The first row does not depend on count, so even 0 inserts one. The values are put in last,
    // and a percent sign in them, as in n % 3, is not taken for a marker.
    db.exec(QStringLiteral("INSERT INTO `%1` WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + "
                           "1 FROM s WHERE n < %2) SELECT %3 FROM s")
                .arg(table)
                .arg(count)
                .arg(values));
}

QString tempPath(const QString& name)
{
    // One folder for the whole test program, removed when the program ends.
    static QTemporaryDir dir(
        QDir::temp().absoluteFilePath(QStringLiteral("tb-backup-test-XXXXXX")));
    if (!dir.isValid())
        throw std::runtime_error("no temporary folder for the backup files");
    // Only the path is made, not the file. The same name gives the same path again, so callers
    // choose distinct names.
    return QDir(dir.path()).absoluteFilePath(name);
}

}  // namespace tb::backuptest
