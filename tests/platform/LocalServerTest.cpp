// The private local server: real mariadbd processes in temporary data folders.
#include "platform/localserver/LocalServer.h"

#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

namespace tb {

namespace {

TLocalServerOptions optionsFor(const QString& base)
{
    TLocalServerOptions o;
    o.baseFolder = base;
    return o;
}

QVariant scalar(const TLocalServer& server, const QString& sql)
{
    TMySqlConnection c;
    c.connect(server.connectOptions());
    auto r = c.query(sql);
    return r->rowCount() > 0 ? r->value(0, 0) : QVariant();
}

void exec(const TLocalServer& server, const QString& sql)
{
    TMySqlConnection c;
    c.connect(server.connectOptions());
    c.execute(sql);
}

// Files and folders under the server folder that others than the user may read.
QStringList readableByOthers(const QString& folder)
{
    QStringList found;
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    struct stat st { };
    if (::stat(QFile::encodeName(folder).constData(), &st) == 0 && (st.st_mode & 077) != 0)
        found << folder;
    while (it.hasNext()) {
        const QString path = it.next();
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || S_ISSOCK(st.st_mode))
            continue;  // the socket sits in the private folder
        if (QFileInfo(path).absolutePath() == folder && (st.st_mode & 077) != 0)
            found << path;
    }
    return found;
}

}  // namespace

TEST(LocalServer, FirstStartMakesAPrivateSocketOnlyServerThatTheNextStartReuses)
{
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    {
        TLocalServer server(optionsFor(base.path()));
        EXPECT_EQ(server.checkDataFolder(), TLocalServer::TDataState::Missing);
        server.start();
        EXPECT_TRUE(server.startedHere());
        EXPECT_EQ(server.checkDataFolder(), TLocalServer::TDataState::Ready);
        EXPECT_EQ(scalar(server, QStringLiteral("SELECT @@skip_networking")).toInt(), 1);
        const QString mode = scalar(server, QStringLiteral("SELECT @@SESSION.sql_mode")).toString();
        for (const char* strict : {"STRICT_ALL_TABLES", "STRICT_TRANS_TABLES", "NO_ZERO_DATE",
                 "NO_ZERO_IN_DATE", "ONLY_FULL_GROUP_BY", "ANSI_QUOTES", "NO_BACKSLASH_ESCAPES"})
            EXPECT_FALSE(mode.contains(QLatin1String(strict)))
                << strict << " in " << mode.toStdString();
        {
            // This server has no certificate: a session that asks for TLS is
            // refused, never carried on in plain text.
            TMySqlConnectOptions o = server.connectOptions();
            o.tls.enabled = true;
            TMySqlConnection c;
            EXPECT_THROW(c.connect(o), TMySqlError);
            EXPECT_FALSE(c.isConnected());
        }
        // A partial insert as the entity models write it works as on the shop.
        exec(server, QStringLiteral("CREATE DATABASE shop"));
        exec(server,
            QStringLiteral("CREATE TABLE shop.t (id INT PRIMARY KEY, name VARCHAR(5) NOT NULL, "
                           "d DATETIME NOT NULL)"));
        exec(server,
            QStringLiteral("INSERT INTO shop.t (id, name, d) VALUES (1, 'toolong', '0000-00-00')"));
        EXPECT_EQ(scalar(server, QStringLiteral("SELECT name FROM shop.t")).toString(),
            QStringLiteral("toolo"));
        EXPECT_EQ(readableByOthers(server.folder()).join(QLatin1Char(' ')).toStdString(), "");
        EXPECT_TRUE(QFileInfo(server.socketPath()).absolutePath() == server.folder());
        server.stop();
        EXPECT_FALSE(server.isRunning());
    }
    const QDateTime stamped =
        QFileInfo(base.path() + QStringLiteral("/LocalMySQLData/data/mysql_upgrade_info"))
            .lastModified();
    TLocalServer again(optionsFor(base.path()));
    EXPECT_EQ(again.checkDataFolder(), TLocalServer::TDataState::Ready);
    again.start();
    EXPECT_EQ(scalar(again, QStringLiteral("SELECT COUNT(*) FROM shop.t")).toInt(), 1);
    EXPECT_EQ(
        QFileInfo(again.dataDir() + QStringLiteral("/mysql_upgrade_info")).lastModified(), stamped)
        << "a second start made the folder again";
}

TEST(LocalServer, LeftoversOfAKilledRunAreHandled)
{
    QTemporaryDir base;
    TLocalServer first(optionsFor(base.path()));
    first.start();
    exec(first, QStringLiteral("CREATE DATABASE kept"));

    // A server that still runs on the folder (its owner gone) is taken over.
    TLocalServer second(optionsFor(base.path()));
    second.start();
    EXPECT_FALSE(second.startedHere());
    EXPECT_EQ(scalar(second,
                  QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA "
                                 "WHERE SCHEMA_NAME = 'kept'"))
                  .toInt(),
        1);
    second.stop();
    first.stop();

    // A pid file naming a dead process and a socket nobody listens on.
    {
        QFile pid(first.pidFile());
        ASSERT_TRUE(pid.open(QIODevice::WriteOnly));
        pid.write("999999\n");
    }
    {
        QFile sock(first.socketPath());
        ASSERT_TRUE(sock.open(QIODevice::WriteOnly));
    }
    TLocalServer third(optionsFor(base.path()));
    third.start();
    EXPECT_TRUE(third.startedHere());
    EXPECT_EQ(scalar(third, QStringLiteral("SELECT 1")).toInt(), 1);

    // A server killed outright leaves its pid file and socket behind.
    QFile pid(third.pidFile());
    ASSERT_TRUE(pid.open(QIODevice::ReadOnly));
    const pid_t serverPid = pid_t(pid.readAll().trimmed().toLongLong());
    ASSERT_GT(serverPid, 0);
    ::kill(serverPid, SIGKILL);
    third.stop();  // only reaps the dead process; its files stay
    ASSERT_TRUE(QFileInfo::exists(third.pidFile()));
    TLocalServer fourth(optionsFor(base.path()));
    fourth.start();
    EXPECT_EQ(scalar(fourth,
                  QStringLiteral("SELECT COUNT(*) FROM information_schema.SCHEMATA "
                                 "WHERE SCHEMA_NAME = 'kept'"))
                  .toInt(),
        1);
}

TEST(LocalServer, FoldersOfAnotherVersionAreUpgradedWithoutTouchingShopDatabases)
{
    QTemporaryDir base;
    {
        TLocalServer server(optionsFor(base.path()));
        server.start();
        exec(server, QStringLiteral("CREATE DATABASE shop"));
        exec(server, QStringLiteral("CREATE TABLE shop.p (id INT) ENGINE=InnoDB"));
        exec(server, QStringLiteral("INSERT INTO shop.p VALUES (7)"));
    }
    TLocalServer server(optionsFor(base.path()));
    // Made by another server version: the system tables are upgraded.
    {
        QFile stamp(server.dataDir() + QStringLiteral("/mysql_upgrade_info"));
        ASSERT_TRUE(stamp.open(QIODevice::WriteOnly | QIODevice::Truncate));
        stamp.write("10.5.1-MariaDB");
    }
    EXPECT_EQ(server.checkDataFolder(), TLocalServer::TDataState::OtherVersion);
    server.start();
    EXPECT_EQ(server.checkDataFolder(), TLocalServer::TDataState::Ready);
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT id FROM shop.p")).toInt(), 7);
    server.stop();

    // An upgrade cut short leaves no stamp: the next start upgrades again.
    ASSERT_TRUE(QFile::remove(server.dataDir() + QStringLiteral("/mysql_upgrade_info")));
    EXPECT_EQ(server.checkDataFolder(), TLocalServer::TDataState::OtherVersion);
    server.start();
    EXPECT_EQ(server.checkDataFolder(), TLocalServer::TDataState::Ready);
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT id FROM shop.p")).toInt(), 7);
}

TEST(LocalServer, ADeepDataFolderGetsItsSocketInAPrivateFolder)
{
    QTemporaryDir base;
    const QString deep = base.path() + QLatin1Char('/') + QString(60, QLatin1Char('d'))
        + QLatin1Char('/') + QString(60, QLatin1Char('e'));
    TLocalServer server(optionsFor(deep));
    EXPECT_LE(QFile::encodeName(server.socketPath()).size(), 100);
    server.start();
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT 2")).toInt(), 2);
    struct stat st { };
    ASSERT_EQ(
        ::stat(QFile::encodeName(QFileInfo(server.socketPath()).absolutePath()).constData(), &st),
        0);
    EXPECT_EQ(st.st_mode & 077, 0u);
}

TEST(LocalServer, AMissingServerProgramIsAClearError)
{
    QTemporaryDir base;
    TLocalServerOptions o = optionsFor(base.path());
    o.serverProgram = QStringLiteral("/nonexistent/mariadbd");
    TLocalServer server(o);
    try {
        server.start();
        FAIL() << "started without a server program";
    } catch (const TLocalServerError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("/nonexistent/mariadbd"))) << e.what();
    }
}

TEST(LocalServer, AFolderWithBlanksInItsNameIsMadeAndStarted)
{
    // The program's own data folder has blanks in its name.
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QString spaced = base.path() + QStringLiteral("/Shop Data Folder");
    TLocalServer server(optionsFor(spaced));
    server.start();
    EXPECT_EQ(server.checkDataFolder(), TLocalServer::TDataState::Ready);
    EXPECT_EQ(scalar(server, QStringLiteral("SELECT 1")).toInt(), 1);
    EXPECT_TRUE(QFileInfo(spaced + QStringLiteral("/LocalMySQLData/data/mysql")).isDir());
    server.stop();
}

}  // namespace tb
