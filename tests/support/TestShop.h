#pragma once
// A shop folder of one test, as a hosting account holds it: config.php
// (the scratch database, the shops' database login, DIR_SYSTEM), index.php,
// system/ and image/catalog/, served by the run's shop web server
// (TB_TEST_SHOP_URL) and reached by FTP as TB_TEST_SHOP_FTP_USER, whose
// login folder is the shops' folder. Beside it a folder that is not a shop's
// root, and below it a few pages for the store-URL rules (405 on HEAD, a
// redirect to the TLS front, a 404). Removed again with the object. Header
// only; main thread.

#include "settings/SettingsTypes.h"

#include "support/TestServer.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QRandomGenerator>
#include <QtCore/QString>

#include <stdexcept>

namespace tb::test {

class TestShop {
public:
    explicit TestShop(const QString& database, const QString& prefix = QStringLiteral("oc_"))
    {
        root_ = env("TB_TEST_SHOP_ROOT");
        tag_ = QStringLiteral("shop%1").arg(
            QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        path_ = root_ + QLatin1Char('/') + tag_;
        notRootPath_ = path_ + QStringLiteral("-notroot");
        for (const QString& folder :
            {path_ + QStringLiteral("/system"), path_ + QStringLiteral("/image/catalog"),
                path_ + QStringLiteral("/head405"), path_ + QStringLiteral("/tohttps"),
                path_ + QStringLiteral("/gone"), notRootPath_}) {
            if (!QDir().mkpath(folder))
                throw std::runtime_error("cannot make " + folder.toStdString());
        }
        const ServerAddress server = testServer();
        const QString url = storeUrl();
        write(path_ + QStringLiteral("/config.php"),
            QStringLiteral("<?php\n"
                           "// HTTP\n"
                           "define('HTTP_SERVER', '%1');\n"
                           "// HTTPS\n"
                           "define('HTTPS_SERVER', '%1');\n"
                           "// DIR\n"
                           "define('DIR_APPLICATION', '%2/catalog/');\n"
                           "define('DIR_SYSTEM', '%2/system/');\n"
                           "define('DIR_IMAGE', '%2/image/');\n"
                           "// DB\n"
                           "define('DB_DRIVER', 'mysqli');\n"
                           "define('DB_HOSTNAME', '%3');\n"
                           "define('DB_USERNAME', '%4');\n"
                           "define('DB_PASSWORD', '%5');\n"
                           "define('DB_DATABASE', '%6');\n"
                           "define('DB_PORT', '%7');\n"
                           "define('DB_PREFIX', '%8');\n")
                .arg(url, path_, server.host, dbUser(), dbPassword(), database)
                .arg(server.port)
                .arg(prefix));
        write(path_ + QStringLiteral("/index.php"), QStringLiteral("<?php echo 'Your Store';\n"));
        write(notRootPath_ + QStringLiteral("/index.php"),
            QStringLiteral("<?php echo 'Not a shop';\n"));
        write(path_ + QStringLiteral("/head405/index.php"),
            QStringLiteral("<?php\nif ($_SERVER['REQUEST_METHOD'] === 'HEAD') {\n"
                           "  http_response_code(405);\n  exit;\n}\necho 'Your Store';\n"));
        write(path_ + QStringLiteral("/tohttps/index.php"),
            QStringLiteral("<?php header('Location: %1', true, 302);\n").arg(httpsStoreUrl()));
        write(path_ + QStringLiteral("/gone/index.php"),
            QStringLiteral("<?php http_response_code(404);\necho 'Not Found';\n"));
    }
    explicit TestShop(ScratchDatabase& database, const QString& prefix = QStringLiteral("oc_"))
        : TestShop(database.name(), prefix)
    {
    }
    ~TestShop()
    {
        QDir(path_).removeRecursively();
        QDir(notRootPath_).removeRecursively();
    }
    TestShop(const TestShop&) = delete;
    TestShop& operator=(const TestShop&) = delete;

    // The folder's name below the shops' folder (unique per test).
    const QString& tag() const { return tag_; }
    // The shop's folder on disk, and the one that is no shop's root.
    const QString& path() const { return path_; }
    const QString& notRootPath() const { return notRootPath_; }
    // The store URL with a trailing "/", plain and through the TLS front.
    QString storeUrl() const { return env("TB_TEST_SHOP_URL") + tag_ + QLatin1Char('/'); }
    QString httpsStoreUrl() const
    {
        return env("TB_TEST_SHOP_HTTPS_URL") + tag_ + QLatin1Char('/');
    }
    // The store root and the wrong root as the FTP account sees them.
    QString ftpStoreDir() const { return QLatin1Char('/') + tag_ + QLatin1Char('/'); }
    QString ftpNotRootDir() const { return QLatin1Char('/') + tag_ + QStringLiteral("-notroot/"); }
    // The hosting account over plain FTP, with the wizard's default permissions.
    static TFTPClientSettings ftpSettings()
    {
        TFTPClientSettings s;
        s.FileProtocol = TFileProtocol::fpFTP;
        s.Server = env("TB_TEST_FTP_HOST");
        s.Port = env("TB_TEST_FTP_PORT").toInt();
        s.Username = env("TB_TEST_SHOP_FTP_USER");
        s.Password = env("TB_TEST_FTP_PASSWORD");
        s.ConnectTimeout = 10;
        s.FolderPermissions = QStringLiteral("775");
        s.FilePermissions = QStringLiteral("775");
        return s;
    }
    // The shops' database login (it has a password; root has none).
    static QString dbUser() { return env("TB_TEST_SHOP_DB_USER"); }
    static QString dbPassword() { return env("TB_TEST_SHOP_DB_PASSWORD"); }
    // A file below the shop's folder; empty when it is not there.
    QByteArray stored(const QString& name) const
    {
        QFile f(path_ + QLatin1Char('/') + name);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    bool exists(const QString& name) const
    {
        return QFile::exists(path_ + QLatin1Char('/') + name);
    }

private:
    static QString env(const char* name)
    {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            throw std::runtime_error(std::string(name)
                + " is not set: the shop test services are not running (scripts/test)");
        return value;
    }
    static void write(const QString& path, const QString& text)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
            throw std::runtime_error("cannot write " + path.toStdString());
    }

    QString root_;
    QString tag_;
    QString path_;
    QString notRootPath_;
};

}  // namespace tb::test
