#pragma once
// One client connection to a MySQL or MariaDB server over MariaDB
// Connector/C: TCP, Unix socket or TLS; text statements, stored and streamed
// results, multi-statement scripts, escaping through the connection, ping
// and reconnect. Every statement passes the monitor hook (MySqlMonitor.h)
// before it is sent, and again with its outcome. Failures throw TMySqlError.
//
// Safe defaults: LOAD DATA LOCAL is off, multi-statement mode is switched on
// only for the length of executeScript (a single statement can never stack a
// second one), and automatic reconnects are off (they would silently lose the
// session's settings; reconnect() is explicit).
//
// Thread: a connection belongs to the thread that uses it; it may be moved to
// another thread between statements, never used by two at once. The one
// exception is startScript: its worker has the connection until the script
// ends, and the owner's calls wait for it (escaping goes on meanwhile).

#include "platform/mysql/MySqlError.h"
#include "platform/mysql/MySqlMonitor.h"
#include "platform/mysql/MySqlResult.h"
#include "platform/mysql/MySqlTextCodec.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

struct st_mysql;

namespace tb {

struct TMySqlTlsOptions {
    bool enabled = false;  // require TLS
    bool verifyServerCert = false;  // check the certificate and host name
    QString key, cert, ca, caPath, cipher;
    QString versions;  // e.g. "TLSv1.2,TLSv1.3"; empty = library default
};

struct TMySqlConnectOptions {
    QString host;  // empty or "localhost" with a socket: Unix socket
    unsigned port = 3306;
    QString unixSocket;  // when set, the connection goes through this socket
    QString user;
    QString password;
    QString database;  // empty: a server-level session without database
    QString charset = QStringLiteral("utf8mb4");
    unsigned connectTimeout = 10;  // seconds, 0 = library default
    unsigned readTimeout = 0;  // seconds, 0 = none
    unsigned writeTimeout = 0;
    bool compress = false;
    TMySqlTlsOptions tls;
};

struct TMySqlScriptResult {
    int statements = 0;  // results the server returned
    qint64 affectedRows = 0;  // summed over the statements
};

class TMySqlConnection {
public:
    TMySqlConnection();
    ~TMySqlConnection();
    TMySqlConnection(const TMySqlConnection&) = delete;
    TMySqlConnection& operator=(const TMySqlConnection&) = delete;

    void connect(const TMySqlConnectOptions& options);
    void reconnect();  // closes and connects again with the last options
    void close();
    bool isConnected() const { return mysql_ != nullptr; }
    const TMySqlConnectOptions& options() const { return options_; }
    // Changes the database; on an open connection the session switches too.
    void setDatabase(const QString& database);
    // Switches the session's character set (and the text codec with it);
    // on a closed connection only the option changes.
    void setCharset(const QString& charset);

    // Runs one statement and returns the rows it affected (-1 for a statement
    // that returned a result set, which is read and dropped).
    qint64 execute(const QString& sql, const TMySqlStatementSender* sender = nullptr);
    // Runs one statement and stores its whole result in memory.
    std::unique_ptr<TMySqlResult> query(
        const QString& sql, const TMySqlStatementSender* sender = nullptr);
    // Runs one statement whose result is read row by row from the server.
    std::unique_ptr<TMySqlStream> stream(
        const QString& sql, const TMySqlStatementSender* sender = nullptr);
    // Runs one statement: a result set comes back as a stream (as stream()),
    // a statement without one gives null and its affected rows in affected.
    std::unique_ptr<TMySqlStream> executeOrStream(
        const QString& sql, qint64& affected, const TMySqlStatementSender* sender = nullptr);
    // Runs a text of several statements as one batch (multi-statement mode,
    // on for this call only). onResult, when given, sees each result set.
    using TResultHandler = std::function<void(const TMySqlResult&)>;
    TMySqlScriptResult executeScript(const QString& script,
        const TMySqlStatementSender* sender = nullptr, const TResultHandler& onResult = {});
    TMySqlScriptResult executeScriptBytes(QByteArrayView script,
        const TMySqlStatementSender* sender = nullptr, const TResultHandler& onResult = {});

    // Runs a script as executeScript does, but on a worker thread, and
    // returns at once: a caller makes its next statements while the server
    // runs these. Until the script has ended the session is the worker's:
    // every other call of the connection waits for it first, but escaping,
    // which goes on by the session's rules as they were when the script
    // began. afterFailure: statements the worker runs as soon as the script
    // failed (a ROLLBACK, a setting put back), before any other statement
    // can reach the session; their own error is dropped. One script at a
    // time: finishScript before the next.
    void startScript(const QString& script, const QString& afterFailure = {},
        const TMySqlStatementSender* sender = nullptr);
    // Waits for the script of startScript: its result, or its error thrown
    // as executeScript throws it.
    TMySqlScriptResult finishScript();
    bool hasStartedScript() const { return async_ != nullptr; }
    // Whether the script of startScript has ended on the server (its
    // outcome waits for finishScript), without waiting for it; false when
    // none was started.
    bool startedScriptEnded() const;

    qint64 affectedRows() const;
    quint64 lastInsertId() const;

    // The text escaped for use inside a quoted literal, by the session's own
    // character set rules. quoteString adds the single quotes.
    QString escapeString(QStringView text) const;
    QString quoteString(QStringView text) const;
    // Whether the session's literals take backslash escapes (no
    // NO_BACKSLASH_ESCAPES in its sql_mode); true without a session.
    bool backslashEscapes() const;
    // `name` with inner back-quotes doubled; a name holding NUL throws.
    static QString quoteIdentifier(QStringView name);

    void ping();  // throws when the server does not answer
    unsigned long threadId() const;
    QString serverVersion() const;
    unsigned long serverVersionNumber() const;
    static QString clientVersion();
    QString sslCipher() const;  // empty without TLS
    const TMySqlTextCodec& codec() const { return codec_; }
    st_mysql* handle() const;

private:
    struct TAsyncScript;
    friend class TMySqlStream;
    // Waits for the worker of startScript (unless called on it); its outcome
    // stays for finishScript.
    void waitScript() const;
    void beginStream(TMySqlStream* stream);
    void endStream(TMySqlStream* stream);
    void checkStreamEnd();

    st_mysql* requireOpen() const;
    void preemptStream() const;
    TMySqlError lastError() const;
    [[noreturn]] void throwError() const;
    // Tells the report that the statement failed, then throws the error.
    [[noreturn]] void failStatement(
        TMySqlStatementReport& report, int completedStatements = 0) const;
    void send(TMySqlStatementReport& report, QByteArrayView bytes);
    void drainResults(TMySqlStatementReport* report);  // null: already reported
    TMySqlScriptResult runScript(const QString* text, QByteArrayView bytes,
        const TMySqlStatementSender* sender, const TResultHandler& onResult);

    st_mysql* mysql_ = nullptr;
    TMySqlConnectOptions options_;
    TMySqlTextCodec codec_;
    TMySqlStream* stream_ = nullptr;
    qint64 affectedRows_ = 0;
    quint64 lastInsertId_ = 0;
    std::unique_ptr<TAsyncScript> async_;
};

}  // namespace tb
