/*
 * Runs a mariadbd child process on a private data folder and hands out the options to connect to
 * it. start() prepares the folder, then either adopts the live server named in the pid file or
 * launches a new one, polls until a login succeeds, and only then upgrades the system tables. A
 * launched server is held in process_, an adopted one only as a number in adoptedPid_; waiting,
 * stopping and isRunning() look at process_ first. Paths are computed from the base folder on each
 * call, so a later run finds the same socket, pid file and log.
 */
#include "platform/localserver/LocalServer.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>

#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tb {

namespace {

// Longest socket path the kernel takes (sun_path less the final NUL), kept
// short of the limit.
constexpr qsizetype kMaxSocketPath = 100;

// Uses the effective user, the identity that socket authentication compares with the account name.
// install(), upgrade() and connectOptions() all rely on this one name; if they differed, the login
// would be refused. getpwuid() returns static storage, so the name is copied.
QString osUserName()
{
    const passwd* pw = ::getpwuid(::geteuid());
    if (pw == nullptr || pw->pw_name == nullptr)
        throw TLocalServerError(QStringLiteral("The name of the current user cannot be found"));
    return QString::fromLocal8Bit(pw->pw_name);
}

// mariadbd refuses to run as root unless told to.
QStringList userArguments()
{
    if (::geteuid() == 0)
        return {QStringLiteral("--user=root")};
    return {};
}

// Also tightens a folder that already exists. Only the last folder of the path gets owner-only
// rights; parents made on the way keep the default ones.
void makePrivateFolder(const QString& path)
{
    if (!QDir().mkpath(path))
        throw TLocalServerError(QStringLiteral("The folder %1 cannot be created").arg(path));
    QFile::setPermissions(
        path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
}

// "10.11.19" of "10.11.19-MariaDB-0+deb12u1" or of "10.11.19-MariaDB".
QString versionNumber(const QString& text)
{
    // Takes the first group of three numbers in the text and gives an empty string when there is
    // none.
    static const QRegularExpression re(QStringLiteral("(\\d+\\.\\d+\\.\\d+)"));
    const auto m = re.match(text);
    return m.hasMatch() ? m.captured(1) : QString();
}

// The server process gets its files made private and ends with the program.
void prepareChild()
{
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
}

// A process that has ended but not been reaped yet (a zombie) counts as gone.
bool processAlive(pid_t pid)
{
    // Signal 0 delivers nothing and only tests whether the process can be signalled. A process of
    // another user fails this test too and so counts as gone.
    if (::kill(pid, 0) != 0)
        return false;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The line reads "pid (name) state ...", and the name may itself hold blanks or brackets, so
    // the state is looked up from the last ')'. In "4711 (mariadbd) S 1" the bracket is at index
    // 14 and the state at 16. A line too short to hold a state counts as alive.
    const qsizetype close = line.lastIndexOf(')');
    return close < 0 || close + 2 >= line.size() || line.at(close + 2) != 'Z';
}

}  // namespace

TLocalServerError::TLocalServerError(const QString& message) : Exception(message) { }

TLocalServer::TLocalServer(TLocalServerOptions options) : options_(std::move(options))
{
    if (options_.baseFolder.isEmpty())
        throw TLocalServerError(QStringLiteral("The local server needs a data folder"));
}

// Also stops an adopted server, and may block for the stop timeout while the server shuts down.
TLocalServer::~TLocalServer()
{
    try {
        stop();
    } catch (...) {  // a destructor cannot report; the next start clears up
    }
}

QString TLocalServer::folder() const
{
    return QDir(options_.baseFolder).filePath(FolderName);
}

QString TLocalServer::dataDir() const
{
    return folder() + QStringLiteral("/data");
}

QString TLocalServer::socketPath() const
{
    const QString inFolder = folder() + QStringLiteral("/mysqld.sock");
    // Measured in encoded bytes, as the kernel does, since a letter outside ASCII takes more than
    // one. "/mysqld.sock" is 12 bytes, so a folder path of up to 88 bytes keeps its socket inside.
    // The digest below serves only as a short name that is the same on every run for the same
    // folder.
    if (QFile::encodeName(inFolder).size() <= kMaxSocketPath)
        return inFolder;
    // A deep data folder: the socket moves to a private folder of the user
    // under /tmp, named after the data folder.
    const QByteArray digest =
        QCryptographicHash::hash(QFile::encodeName(folder()), QCryptographicHash::Md5).toHex();
    return QStringLiteral("/tmp/tillbay-%1/%2.sock")
        .arg(::geteuid())
        .arg(QString::fromLatin1(digest.left(16)));
}

QString TLocalServer::pidFile() const
{
    return folder() + QStringLiteral("/mysqld.pid");
}

QString TLocalServer::errorLog() const
{
    return folder() + QStringLiteral("/error.log");
}

// Starts the server program on each call and waits up to 30 seconds for it, and checkDataFolder()
// pays this cost whenever a system schema exists. The result is not empty: output without a
// version throws.
QString TLocalServer::programVersion() const
{
    QProcess p;
    p.start(options_.serverProgram, {QStringLiteral("--version")});
    if (!p.waitForFinished(30000) || p.exitStatus() != QProcess::NormalExit)
        throw TLocalServerError(QStringLiteral("The server program %1 cannot be run: %2")
                                    .arg(options_.serverProgram, p.errorString()));
    const QString version = versionNumber(QString::fromLocal8Bit(p.readAllStandardOutput()));
    if (version.isEmpty())
        throw TLocalServerError(
            QStringLiteral("The server program %1 gave no version").arg(options_.serverProgram));
    return version;
}

// Gives an empty string when the stamp is missing or holds no version. That cannot equal
// programVersion(), so checkDataFolder() then reports OtherVersion.
QString TLocalServer::stampVersion() const
{
    // mariadb-install-db and mariadb-upgrade both write this stamp.
    QFile stamp(dataDir() + QStringLiteral("/mysql_upgrade_info"));
    if (!stamp.open(QIODevice::ReadOnly))
        return {};
    return versionNumber(QString::fromLatin1(stamp.read(256)));
}

TLocalServer::TDataState TLocalServer::checkDataFolder() const
{
    // Checked first, so a new folder is recognised without running the server program. After that
    // the versions are compared for equality only: a stamp of 10.11.18 and a stamp of 10.11.20
    // both count as another version for a 10.11.19 program.
    if (!QFileInfo(dataDir() + QStringLiteral("/mysql")).isDir())
        return TDataState::Missing;
    // No stamp (an interrupted upgrade) counts as another version: the
    // upgrade writes it again.
    return stampVersion() == programVersion() ? TDataState::Ready : TDataState::OtherVersion;
}

void TLocalServer::runTool(
    const QString& program, const QStringList& arguments, int timeoutMs, const QString& what) const
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // MariaDB reads these two as the octal modes for the files and folders it creates, not as bits
    // to take away like the shell's umask.
    env.insert(QStringLiteral("UMASK"), QStringLiteral("0600"));
    env.insert(QStringLiteral("UMASK_DIR"), QStringLiteral("0700"));
    p.setProcessEnvironment(env);
    // Merged so that the error text below shows normal and error output in the order they came;
    // only the last 2000 characters are kept.
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, arguments);
    const bool finished = p.waitForFinished(timeoutMs);
    if (!finished)
        p.kill();
    if (!finished || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        const QString output = QString::fromLocal8Bit(p.readAll()).right(2000).trimmed();
        throw TLocalServerError(
            QStringLiteral("%1 failed (%2): %3")
                .arg(what, finished ? p.errorString() : QStringLiteral("timeout"), output));
    }
}

void TLocalServer::install()
{
    makePrivateFolder(dataDir());
    // A private temporary folder: the bootstrap's temporary tables must not
    // meet those of other servers in the shared /tmp.
    makePrivateFolder(folder() + QStringLiteral("/tmp"));
    const QString user = osUserName();
    // The install script splits a folder name with blanks in it (the data
    // folder's own name has some), so it is given a link without blanks.
    QString toolFolder = folder();
    // Must live until runTool() has returned, because the arguments may point through the link.
    // Its destructor removes the link but not the folder behind it.
    QTemporaryDir linkDir(QDir::tempPath() + QStringLiteral("/tb-localserver-XXXXXX"));
    if (toolFolder.contains(QRegularExpression(QStringLiteral("\\s")))) {
        const QString link = linkDir.path() + QStringLiteral("/folder");
        if (!linkDir.isValid() || !QFile::link(folder(), link))
            throw TLocalServerError(
                QStringLiteral("The folder %1 cannot be linked for the install").arg(folder()));
        toolFolder = link;
    }
    // MariaDB programs accept --no-defaults only as the first argument. It keeps option files of
    // the machine from changing this server, so new options go after it.
    QStringList args{QStringLiteral("--no-defaults"),
        QStringLiteral("--datadir=") + toolFolder + QStringLiteral("/data"),
        QStringLiteral("--tmpdir=") + toolFolder + QStringLiteral("/tmp"),
        QStringLiteral("--auth-root-authentication-method=socket"),
        QStringLiteral("--auth-root-socket-user=") + user, QStringLiteral("--skip-test-db"),
        QStringLiteral("--skip-name-resolve")};
    args += userArguments();
    runTool(options_.installProgram, args, 300000,
        QStringLiteral("Making the local server's data folder"));
}

// Works through the socket and therefore needs a server that already answers. It may take up to
// ten minutes.
void TLocalServer::upgrade()
{
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--socket=") + socketPath(),
        QStringLiteral("--user=") + osUserName(), QStringLiteral("--silent"),
        QStringLiteral("--force")};
    runTool(options_.upgradeProgram, args, 600000,
        QStringLiteral("Bringing the local server's system tables up to date"));
}

void TLocalServer::prepareFolder()
{
    makePrivateFolder(folder());
    makePrivateFolder(folder() + QStringLiteral("/tmp"));
    const QString socketDir = QFileInfo(socketPath()).absolutePath();
    // Differs when socketPath() has fallen back to the short path. The server does not make the
    // folder for its socket, so it has to exist before launch().
    if (socketDir != folder())
        makePrivateFolder(socketDir);
    // Only a folder without a system schema is made; the databases already
    // in it stay as they are.
    if (checkDataFolder() == TDataState::Missing)
        install();
}

// Trusts the pid file only after three checks: it holds a positive number, that process is alive,
// and its command line names this data folder. Any failure gives 0, which makes start() clear the
// old files and launch a server.
qint64 TLocalServer::livePid() const
{
    QFile f(pidFile());
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    bool ok = false;
    const qint64 pid = QString::fromLatin1(f.read(32)).trimmed().toLongLong(&ok);
    if (!ok || pid <= 0 || !processAlive(pid_t(pid)))
        return 0;
    // A recycled pid of another program is not our server.
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!cmdline.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray cmd = cmdline.readAll();
    // Must match the --datadir argument built in serverArguments(). If the spelling there changes,
    // a server that is still running is no longer recognised.
    return cmd.contains(QFile::encodeName(QStringLiteral("--datadir=") + dataDir())) ? pid : 0;
}

// Goes as far as a real login, because the socket file can exist before the server accepts
// sessions or after it has died. Any TMySqlError counts as no answer, and the short connect
// timeout lets waitUntilAnswering() get back to its other checks.
bool TLocalServer::answers() const
{
    if (!QFileInfo::exists(socketPath()))
        return false;
    try {
        TMySqlConnectOptions o = connectOptions();
        o.connectTimeout = 2;
        TMySqlConnection c;
        c.connect(o);
        return true;
    } catch (const TMySqlError&) {
        return false;
    }
}

// Call only when livePid() has found no server: removing the socket file of a running one would
// cut it off from new connections. Files that do not exist are no error.
void TLocalServer::clearStaleFiles()
{
    QFile::remove(socketPath());
    QFile::remove(socketPath() + QStringLiteral(".lock"));
    QFile::remove(pidFile());
}

QStringList TLocalServer::serverArguments() const
{
    QStringList args{QStringLiteral("--no-defaults"), QStringLiteral("--datadir=") + dataDir(),
        QStringLiteral("--socket=") + socketPath(), QStringLiteral("--skip-networking"),
        QStringLiteral("--pid-file=") + pidFile(), QStringLiteral("--log-error=") + errorLog(),
        QStringLiteral("--tmpdir=") + folder() + QStringLiteral("/tmp"),
        QStringLiteral("--sql-mode=") + SqlMode, QStringLiteral("--skip-name-resolve"),
        QStringLiteral("--skip-log-bin"), QStringLiteral("--character-set-server=utf8mb4"),
        QStringLiteral("--collation-server=utf8mb4_general_ci"),
        QStringLiteral("--max-allowed-packet=256M"),
        // Every commit reaches the operating system: a killed server keeps it.
        QStringLiteral("--innodb-flush-log-at-trx-commit=2")};
    args += userArguments();
    // Appended last because mariadbd lets a later option override an earlier one, so the caller's
    // options win over those above.
    args += options_.extraArguments;
    return args;
}

void TLocalServer::launch()
{
    process_ = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("UMASK"), QStringLiteral("0600"));
    env.insert(QStringLiteral("UMASK_DIR"), QStringLiteral("0700"));
    process_->setProcessEnvironment(env);
    process_->setStandardOutputFile(QProcess::nullDevice());
    {
        // Closed at the end of this block, before QProcess opens the same file for the server's
        // error output.
        QFile log(errorLog());  // made private before the server appends to it
        if (log.open(QIODevice::Append))
            log.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    process_->setStandardErrorFile(errorLog(), QIODevice::Append);
    // Runs in the child between fork and exec. The kernel sends the death signal when the thread
    // that started the child ends, not only when the whole program does, so launch() belongs on a
    // thread that lasts as long as the server is needed.
    process_->setChildProcessModifier(prepareChild);
    process_->start(options_.serverProgram, serverArguments());
    // Success means only that the program was executed; whether it can serve is found out by
    // waitUntilAnswering(). On failure process_ is reset so that isRunning() is false.
    if (!process_->waitForStarted(30000)) {
        const QString error = process_->errorString();
        process_.reset();
        throw TLocalServerError(QStringLiteral("The local server %1 cannot be started: %2")
                                    .arg(options_.serverProgram, error));
    }
}

void TLocalServer::waitUntilAnswering()
{
    QDeadlineTimer deadline(options_.startTimeoutMs);
    while (!answers()) {
        // An early end, for example over a bad option, is reported at once with the end of the log
        // instead of after the whole timeout.
        if (process_ && process_->state() == QProcess::NotRunning) {
            process_.reset();
            throw TLocalServerError(
                QStringLiteral("The local server stopped while starting:\n") + logTail());
        }
        if (!process_ && adoptedPid_ != 0 && !processAlive(pid_t(adoptedPid_)))
            throw TLocalServerError(QStringLiteral("The local server stopped while starting"));
        if (deadline.hasExpired()) {
            // Stopped before the throw so that no half-started server stays on the folder. The log
            // is read afterwards and so includes what the server wrote while shutting down.
            stop();
            throw TLocalServerError(
                QStringLiteral("The local server did not answer in time:\n") + logTail());
        }
        // More than a pause: waitForFinished() lets QProcess notice the child's end without an
        // event loop, which the state() check above depends on, and it returns early when that
        // happens. An adopted server has no QProcess, so there the loop simply sleeps.
        if (process_)
            process_->waitForFinished(100);
        else
            QThread::msleep(100);
    }
}

void TLocalServer::start()
{
    if (isRunning() && answers())
        return;
    prepareFolder();
    const qint64 pid = livePid();
    if (pid != 0) {
        // A server left running on this folder by an earlier run: take it
        // over (it may still be starting up).
        adoptedPid_ = pid;
    } else {
        clearStaleFiles();
        launch();
    }
    waitUntilAnswering();
    // Checked after the server answers because the upgrade tool has to connect to it. A folder
    // just made by install() carries the current stamp and is not upgraded.
    if (checkDataFolder() == TDataState::OtherVersion)
        upgrade();
}

bool TLocalServer::isRunning() const
{
    if (process_)
        return process_->state() != QProcess::NotRunning;
    return adoptedPid_ != 0 && processAlive(pid_t(adoptedPid_));
}

void TLocalServer::stop()
{
    if (process_) {
        if (process_->state() != QProcess::NotRunning) {
            process_->terminate();  // mariadbd shuts down cleanly on SIGTERM
            // The data is at rest only once the process has ended, so this waits for a clean
            // shutdown first. SIGKILL follows on timeout, with up to 5 seconds more to collect the
            // process.
            if (!process_->waitForFinished(options_.stopTimeoutMs)) {
                process_->kill();
                process_->waitForFinished(5000);
            }
        }
        process_.reset();
        return;
    }
    if (adoptedPid_ != 0) {
        const pid_t pid = pid_t(adoptedPid_);
        // Forgotten before the signal is sent, so that a second stop() cannot signal a number the
        // system has since given to another process.
        adoptedPid_ = 0;
        if (::kill(pid, SIGTERM) != 0)
            return;
        QDeadlineTimer deadline(options_.stopTimeoutMs);
        // An adopted server was not started by this object, so there is no child to wait for; its
        // end is seen by polling every 50 ms.
        while (processAlive(pid) && !deadline.hasExpired())
            QThread::msleep(50);
        if (processAlive(pid))
            ::kill(pid, SIGKILL);
    }
}

// No password is set: the account is tied to the operating system user by socket authentication.
// Nothing is changed or cached here, and the server need not be running yet.
TMySqlConnectOptions TLocalServer::connectOptions(const QString& database) const
{
    TMySqlConnectOptions o;
    o.host = QStringLiteral("localhost");
    o.unixSocket = socketPath();
    o.user = osUserName();
    o.database = database;
    return o;
}

void TLocalServer::ensureRestrictedAccount(const QString& user, const QString& password) const
{
    static const QRegularExpression plainName(QStringLiteral("^[A-Za-z0-9_]{1,32}$"));
    if (!plainName.match(user).hasMatch())
        throw TLocalServerError(QStringLiteral("\"%1\" is no account name").arg(user));
    TMySqlConnection c;
    c.connect(connectOptions());
    const QString account = QStringLiteral("'%1'@'localhost'").arg(user);
    const QString secret = c.quoteString(password);
    // Both values go in through one arg() call, which does not look for placeholders in inserted
    // text. With two chained calls, a password containing "%2" would be altered.
    c.execute(QStringLiteral("CREATE USER IF NOT EXISTS %1 IDENTIFIED BY %2").arg(account, secret));
    // CREATE USER IF NOT EXISTS leaves an existing account as it is, so the password is set again
    // here. The REVOKE comes last because it needs an account that exists; afterwards the account
    // can still log in.
    c.execute(QStringLiteral("ALTER USER %1 IDENTIFIED BY %2").arg(account, secret));
    c.execute(QStringLiteral("REVOKE ALL PRIVILEGES, GRANT OPTION FROM %1").arg(account));
}

// Keeps the socket and host of connectOptions() and replaces only the identity. No database is
// chosen, as the account has no rights on one.
TMySqlConnectOptions TLocalServer::restrictedAccountOptions(
    const QString& user, const QString& password) const
{
    TMySqlConnectOptions o = connectOptions();
    o.user = user;
    o.password = password;
    return o;
}

QString TLocalServer::logTail() const
{
    QFile f(errorLog());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Reads only the last 3000 bytes: a log of 10000 bytes is read from offset 7000, so the text
    // may begin in the middle of a line. A log that cannot be opened gives an empty string, so the
    // caller's own error is still thrown.
    if (f.size() > 3000)
        f.seek(f.size() - 3000);
    return QString::fromLocal8Bit(f.readAll()).trimmed();
}

}  // namespace tb
