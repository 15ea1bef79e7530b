#pragma once
// The program's private MariaDB server: a mariadbd process that the program
// owns, working in the folder "LocalMySQLData" of the data folder, reached
// only through a Unix socket in that folder (no TCP port), readable by the
// user only, the user's own account by socket authentication. It holds the
// local copies of the shops of bridge and cloud profiles and every other
// local database; preparing the folder never touches those databases.
//
// Start() makes the folder on first use (mariadb-install-db), brings the
// system tables up to this server version when they were made by another
// one (mariadb-upgrade), starts the server or takes over one that still
// runs on the folder from an earlier run, and waits until it answers. A
// pid file or socket left by a run that was killed is cleared first. The
// server is stopped by Stop() and at destruction; a server started here
// also dies with the program (parent-death signal), so a killed program
// leaves no server behind.
//
// Sessions run with the shop's lenient SQL mode (no strict modes, no zero
// date checks, no ONLY_FULL_GROUP_BY, no ANSI_QUOTES, no
// NO_BACKSLASH_ESCAPES), so that statements behave here as on the shop.
//
// Thread: one thread (the main thread) starts and stops it; the connection
// options it hands out may be used on any thread.

#include "platform/Exception.h"
#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

class QProcess;

namespace tb {

class TLocalServerError : public Exception {
public:
    explicit TLocalServerError(const QString& message);
};

struct TLocalServerOptions {
    QString baseFolder;  // the data folder; the server works in <base>/LocalMySQLData
    QString serverProgram = QStringLiteral("mariadbd");
    QString installProgram = QStringLiteral("mariadb-install-db");
    QString upgradeProgram = QStringLiteral("mariadb-upgrade");
    int startTimeoutMs = 60000;
    int stopTimeoutMs = 60000;
    QStringList extraArguments;  // appended to the server's command line
};

class TLocalServer {
public:
    static inline const QString FolderName = QStringLiteral("LocalMySQLData");
    // The session SQL mode of the local server.
    static inline const QString SqlMode = QStringLiteral("NO_ENGINE_SUBSTITUTION");

    enum class TDataState {
        Missing,  // no data folder (or no system schema in it) yet
        OtherVersion,  // made by another server version, or its stamp is gone
        Ready,
    };

    explicit TLocalServer(TLocalServerOptions options);
    ~TLocalServer();
    TLocalServer(const TLocalServer&) = delete;
    TLocalServer& operator=(const TLocalServer&) = delete;

    QString folder() const;  // <base>/LocalMySQLData
    QString dataDir() const;  // <folder>/data: one sub-folder per database
    QString socketPath() const;
    QString pidFile() const;
    QString errorLog() const;

    // The version of the server program ("10.11.19"); throws when it cannot run.
    QString programVersion() const;
    TDataState checkDataFolder() const;

    // Makes or mends the data folder; starts or takes over the server; waits
    // until it answers. Throws TLocalServerError with the reason (and the end
    // of the server's log) when the server cannot be made to run.
    void start();
    // Shuts the server down and waits for it; nothing when it does not run.
    void stop();
    bool isRunning() const;
    // True when this object started the process (false: taken over).
    bool startedHere() const { return process_ != nullptr; }

    // Options of a session on the local server, as the user's own account.
    TMySqlConnectOptions connectOptions(const QString& database = {}) const;

    // An account of the running server that can compute values and nothing
    // else: no privilege on any database (so no table of any local copy can
    // be read), no FILE right (no INTO OUTFILE, no LOAD_FILE), no GRANT.
    // Made when missing; its password and rights are set again each time, so
    // an account changed since is mended. Through the user's own session.
    // Throws TMySqlError (and TLocalServerError for a name that is no plain
    // account name).
    void ensureRestrictedAccount(const QString& user, const QString& password) const;
    // Options of a session as that account.
    TMySqlConnectOptions restrictedAccountOptions(
        const QString& user, const QString& password) const;

private:
    QString stampVersion() const;
    void prepareFolder();
    void install();
    void upgrade();
    bool answers() const;
    qint64 livePid() const;  // pid of a server running on this folder, or 0
    void clearStaleFiles();
    void launch();
    void waitUntilAnswering();
    QStringList serverArguments() const;
    QString logTail() const;
    void runTool(const QString& program, const QStringList& arguments, int timeoutMs,
        const QString& what) const;

    TLocalServerOptions options_;
    std::unique_ptr<QProcess> process_;
    qint64 adoptedPid_ = 0;
};

}  // namespace tb
