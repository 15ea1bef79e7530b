#pragma once
// Access to the private MariaDB server that scripts/test starts for a run,
// and scratch databases loaded with the OpenCart fixtures.
//
// Every helper here throws std::runtime_error with a message saying what is
// missing (server, fixture file) instead of skipping: a test that needs the
// server must fail loudly when it is not there.

#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>

struct st_mysql;

namespace tb::test {

struct ServerAddress {
    QString socket;  // Unix socket of the server
    QString host;  // loopback address for TCP
    int port = 0;
    QString user;
    QString password;
};

// The test server from TB_TEST_MYSQL_* variables; throws when unset.
ServerAddress testServer();

// The CA file that signed the test servers' "localhost" certificate
// (TB_TEST_CA_FILE); throws when unset.
QString testCaFile();

// Folder of the shared test data (../shared/fixtures from the source tree,
// or TB_FIXTURES_DIR); throws when it does not exist.
QString fixturesDir();

// A loopback TCP port nothing listens on (just given back by the system).
unsigned closedLoopbackPort();

enum class OpenCart { V2302, V3038 };

// Path of the install script of one OpenCart release; throws when missing.
QString openCartScript(OpenCart version);

// Folder where a test may write files a person looks at (screenshots...).
QString testOutputDir();

// A raw client connection to the test server (root, by Unix socket).
class RawConnection {
public:
    explicit RawConnection(const QString& database = {});
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    void exec(const QString& sql);  // throws with the server's error
    void execScript(const QByteArray& sql);  // many statements at once
    QVariant scalar(const QString& sql);  // first column of the first row, or invalid
    QList<QStringList> rows(const QString& sql);
    st_mysql* handle() const { return mysql_; }

private:
    void drainResults();
    st_mysql* mysql_ = nullptr;
};

// A uniquely named database, dropped again when the object goes.
class ScratchDatabase {
public:
    explicit ScratchDatabase(const QString& tag = QStringLiteral("t"));
    ~ScratchDatabase();
    ScratchDatabase(const ScratchDatabase&) = delete;
    ScratchDatabase& operator=(const ScratchDatabase&) = delete;

    // Loads an OpenCart install script the way its installer does (session
    // sql_mode emptied first), renaming the `oc_` table prefix when asked.
    void loadOpenCart(OpenCart version, const QString& prefix = QStringLiteral("oc_"));

    const QString& name() const { return name_; }
    RawConnection& connection() { return *conn_; }
    QVariant scalar(const QString& sql) { return conn_->scalar(sql); }
    void exec(const QString& sql) { conn_->exec(sql); }

private:
    QString name_;
    std::unique_ptr<RawConnection> conn_;
};

// The private OpenSSH server of the test run (loopback), which forwards to
// the test MariaDB server.
struct SshServer {
    QString host;
    int port = 0;
    int kbdIntPort = 0;  // refuses the password method
    QString user;
    QString password;
    QString keyFile;
    QString hostKeyFile;
};

// The test SSH server from TB_TEST_SSH_*; throws when it is not running.
SshServer sshServer();

// The install script text with the table prefix replaced.
QByteArray openCartScriptText(OpenCart version, const QString& prefix);

}  // namespace tb::test
