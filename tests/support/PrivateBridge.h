#pragma once
// A bridge file of its own for one test, served by the test run's PHP web
// server next to the shared ones: its own temporary folder (so dumps,
// progress and cancel of parallel tests never meet), its own shop database
// (config file of its own) and its own settings at the top of the file
// (dump program, compression, reported version...). Removed again with the
// object. Header only, needing nothing but the TB_TEST_BRIDGE_* variables
// (the benchmarks use it too).

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMap>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>

#include <stdexcept>

namespace tb::test {

class PrivateBridge {
public:
    // settings: variable name (without "$") -> PHP value text, e.g.
    // {"dump_program", "''"}; revision: the version the file reports.
    PrivateBridge(const QString& shopDatabase, const QMap<QString, QString>& settings = {},
        bool cloud = false, const QString& revision = {})
    {
        const QByteArray tempDir = qgetenv("TB_TEST_BRIDGE_TEMP_DIR");
        if (tempDir.isEmpty())
            throw std::runtime_error("TB_TEST_BRIDGE_TEMP_DIR is not set: the bridge test "
                                     "services are not running");
        QDir www(QString::fromLocal8Bit(tempDir));
        www.cdUp();
        www.cd(QStringLiteral("www"));
        const QString tag = QStringLiteral("tbp%1").arg(
            QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        QString config = read(www.filePath(QStringLiteral("config.php")));
        config.replace(QRegularExpression(QStringLiteral("define\\('DB_DATABASE', '[^']*'\\);")),
            QStringLiteral("define('DB_DATABASE', '%1');").arg(shopDatabase));
        configFile_ = www.filePath(tag + QStringLiteral("_config.php"));
        write(configFile_, config);
        QString php =
            read(www.filePath(cloud ? QStringLiteral("cloud.php") : QStringLiteral("bridge.php")));
        QMap<QString, QString> all = settings;
        all.insert(
            QStringLiteral("temporary_dir"), QLatin1Char('"') + temp_.path() + QLatin1Char('"'));
        all.insert(
            QStringLiteral("shop_config"), QLatin1Char('\'') + configFile_ + QLatin1Char('\''));
        for (auto it = all.cbegin(); it != all.cend(); ++it) {
            const QRegularExpression line(QStringLiteral("^\\$%1 = [^\\n]*?;").arg(it.key()),
                QRegularExpression::MultilineOption);
            if (!php.contains(line))
                throw std::runtime_error(
                    "the bridge file has no setting $" + it.key().toStdString());
            php.replace(line, QStringLiteral("$%1 = %2;").arg(it.key(), it.value()));
        }
        if (!revision.isEmpty())
            php.replace(QRegularExpression(QStringLiteral("'\\$Revision: [0-9.]+ \\$'")),
                QStringLiteral("'$Revision: %1 $'").arg(revision));
        file_ = www.filePath(tag + QStringLiteral(".php"));
        write(file_, php);
        const QUrl shared(QString::fromLocal8Bit(qgetenv("TB_TEST_BRIDGE_URL")));
        url_ = QStringLiteral("http://%1:%2/").arg(shared.host()).arg(shared.port()) + tag
            + QStringLiteral(".php");
    }
    ~PrivateBridge()
    {
        QFile::remove(file_);
        QFile::remove(configFile_);
    }
    PrivateBridge(const PrivateBridge&) = delete;
    PrivateBridge& operator=(const PrivateBridge&) = delete;

    const QString& url() const { return url_; }
    // The bridge file's text, and a new one in its place (the web server
    // reads it afresh with the next request).
    QString text() const { return read(file_); }
    void setText(const QString& php) { write(file_, php); }
    // Makes the file one of before signed requests: it neither announces
    // nor checks signatures, and takes the unsigned form when
    // $allow_unsigned is on.
    void withoutSigning()
    {
        QString php = text();
        const QString announce = QStringLiteral("header('X-Tillbay-Signing: ' . TB_SIGNING);");
        const QString check = QStringLiteral("isset($_POST['tb_signature'])");
        if (!php.contains(announce) || !php.contains(check))
            throw std::runtime_error("the bridge file no longer signs as PrivateBridge expects");
        setText(php.remove(announce).replace(check, QStringLiteral("false")));
    }
    // Puts to in place of the bridge file's text from, for a test that
    // makes the bridge misbehave (slow, an answer lost on the way). Throws
    // when the text is not there any more, so that such a test never runs
    // against an unchanged bridge.
    void patch(const QString& from, const QString& to)
    {
        QString php = text();
        if (!php.contains(from))
            throw std::runtime_error(
                "the bridge file no longer holds the text to patch: " + from.toStdString());
        setText(php.replace(from, to));
    }
    QString tempDir() const { return temp_.path(); }
    // Generated dump files left in the bridge's temporary folder.
    QStringList dumpFiles() const
    {
        return QDir(temp_.path()).entryList({QStringLiteral("tb_dump_*")}, QDir::Files);
    }

private:
    static QString read(const QString& path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read " + path.toStdString());
        return QString::fromUtf8(f.readAll());
    }
    static void write(const QString& path, const QString& text)
    {
        QFile f(path);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(text.toUtf8()) < 0)
            throw std::runtime_error("cannot write " + path.toStdString());
    }

    QTemporaryDir temp_;
    QString file_;
    QString configFile_;
    QString url_;
};

}  // namespace tb::test
