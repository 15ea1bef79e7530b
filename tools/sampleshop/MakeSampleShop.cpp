// Makes the sample shop the program restores on first run: the CREATE TABLE
// statements of the OpenCart 3.0 install script (its tables only, none of
// its rows), the rows our seeded generator writes, dumped by the backup
// engine in its script format and zlib-compressed; and the generator's
// pictures, drawn into the image folder the program carries. Needs a
// MariaDB server (TB_TEST_MYSQL_SOCKET, as the tests;
// eval "$(scripts/dev-services start)").
//
//   tb-make-sample-shop <opencart-3.0 install script> <output script> <image folder>
#include "SampleShop.h"
#include "automation/CustomBackupRestorer.h"
#include "automation/PlatformBackupConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/sql/SqlScriptSplitter.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtGui/QGuiApplication>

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

void writeFile(const QString& path, const QByteArray& data)
{
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(data) != data.size() || !out.commit())
        throw std::runtime_error("cannot write " + path.toStdString());
}

// Replaces the pictures of the image folder by the generator's; returns the
// bytes written.
qint64 writePictures(const QString& folder, const QList<sampleshop::TPicture>& pictures)
{
    QDir root(folder);
    if (root.exists(QStringLiteral("catalog"))
        && !QDir(root.filePath(QStringLiteral("catalog"))).removeRecursively())
        throw std::runtime_error("cannot empty " + folder.toStdString());
    qint64 bytes = 0;
    for (const sampleshop::TPicture& picture : pictures) {
        const QString path = root.filePath(picture.path);
        if (!QDir().mkpath(QFileInfo(path).path()))
            throw std::runtime_error("cannot make the folder of " + path.toStdString());
        const QByteArray png = sampleshop::DrawPicture(picture);
        writeFile(path, png);
        bytes += png.size();
    }
    return bytes;
}

}  // namespace

}  // namespace tb

int main(int argc, char** argv)
{
    using namespace tb;
    // Drawing needs no screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 4) {
        std::fprintf(stderr,
            "usage: tb-make-sample-shop <opencart-3.0 script> <output script> <image folder>\n");
        return 2;
    }
    const QString socket = qEnvironmentVariable("TB_TEST_MYSQL_SOCKET");
    if (socket.isEmpty()) {
        std::fprintf(stderr, "TB_TEST_MYSQL_SOCKET is not set: start the services first\n");
        return 2;
    }
    // A fixed name: the script's header names it, and the script must come
    // out the same on every run.
    const QString database = QStringLiteral("tb_sample_shop");
    TMySqlConnection c;
    try {
        TMySqlConnectOptions o;
        o.unixSocket = socket;
        o.user = qEnvironmentVariable("TB_TEST_MYSQL_USER", QStringLiteral("root"));
        o.password = qEnvironmentVariable("TB_TEST_MYSQL_PASSWORD");
        c.connect(o);
        c.execute(QStringLiteral("DROP DATABASE IF EXISTS `%1`").arg(database));
        c.execute(QStringLiteral("CREATE DATABASE `%1` CHARACTER SET utf8mb4").arg(database));
        c.setDatabase(database);
        c.execute(QStringLiteral("SET SESSION sql_mode = ''"));
        int tables = 0;
        for (const QString& s : TSqlScriptSplitter::split(readText(args.at(1))))
            if (s.startsWith(QLatin1String("CREATE TABLE"), Qt::CaseInsensitive)) {
                c.execute(s);
                ++tables;
            }
        const sampleshop::TSampleShop shop = sampleshop::GenerateSampleShop();
        const auto quote = [&c](const QString& text) { return c.quoteString(text); };
        qsizetype rows = 0;
        for (const sampleshop::TRows& t : shop.tables) {
            rows += t.count();
            for (const QString& s : t.statements(quote))
                c.execute(s);
        }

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
        writeFile(args.at(2), compressed);
        const qint64 pictureBytes = writePictures(args.at(3), shop.pictures);
        std::printf("%d tables, %lld rows, %lld bytes of script, %lld compressed; "
                    "%lld pictures, %lld bytes\n",
            tables, static_cast<long long>(rows), static_cast<long long>(script.size()),
            static_cast<long long>(compressed.size()), static_cast<long long>(shop.pictures.size()),
            static_cast<long long>(pictureBytes));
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
