// Makes the sample shop script the program restores on first run: the
// CREATE TABLE statements of the OpenCart 3.0 install script, our own
// sample rows (sample-data.sql), written by the backup engine in its script
// format and zlib-compressed. Needs a MariaDB server (TB_TEST_MYSQL_SOCKET,
// as the tests; eval "$(scripts/dev-services start)").
//
//   tb-make-sample-shop <opencart-3.0 install script> <sample-data.sql> <output>
#include "automation/CustomBackupRestorer.h"
#include "automation/PlatformBackupConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/sql/SqlScriptSplitter.h"

#include <QtCore/QBuffer>
#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>

#include <cstdio>

namespace tb {

namespace {

QString readText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + path.toStdString());
    return QString::fromUtf8(f.readAll());
}

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr,
            "usage: tb-make-sample-shop <opencart-3.0 script> <sample-data.sql> <output>\n");
        return 2;
    }
    const QString socket = qEnvironmentVariable("TB_TEST_MYSQL_SOCKET");
    if (socket.isEmpty()) {
        std::fprintf(stderr, "TB_TEST_MYSQL_SOCKET is not set: start the services first\n");
        return 2;
    }
    const QString database = QStringLiteral("tb_make_sample_%1").arg(app.applicationPid());
    TMySqlConnection c;
    try {
        TMySqlConnectOptions o;
        o.unixSocket = socket;
        o.user = qEnvironmentVariable("TB_TEST_MYSQL_USER", QStringLiteral("root"));
        o.password = qEnvironmentVariable("TB_TEST_MYSQL_PASSWORD");
        c.connect(o);
        c.execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(database));
        c.setDatabase(database);
        c.execute(QStringLiteral("SET SESSION sql_mode = ''"));
        int tables = 0;
        for (const QString& s : TSqlScriptSplitter::split(readText(args.at(1))))
            if (s.startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive)) {
                c.execute(s);
                ++tables;
            }
        for (const QString& s : TSqlScriptSplitter::split(readText(args.at(2))))
            c.execute(s);

        TPlatformBackupConnection backupConnection(c);
        TCustomBackupRestorer engine(&backupConnection);
        QByteArray script;
        QBuffer buffer(&script);
        buffer.open(QIODevice::WriteOnly);
        if (!engine.CreateBackup(&buffer))
            throw std::runtime_error("the backup engine failed: "
                + engine.ErrorList().join(QLatin1Char('\n')).toStdString());
        buffer.close();
        // qCompress puts the length in front of the zlib stream.
        const QByteArray compressed = qCompress(script, 9).mid(4);
        QSaveFile out(args.at(3));
        if (!out.open(QIODevice::WriteOnly) || out.write(compressed) != compressed.size()
            || !out.commit())
            throw std::runtime_error("cannot write " + args.at(3).toStdString());
        std::printf("%d tables, %lld bytes of script, %lld compressed\n", tables,
            static_cast<long long>(script.size()), static_cast<long long>(compressed.size()));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tb-make-sample-shop: %s\n", e.what());
        try {
            c.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
        } catch (...) {
        }
        return 1;
    }
    c.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
    return 0;
}
