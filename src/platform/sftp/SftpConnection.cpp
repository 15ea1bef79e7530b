/*
 * Runs SFTP operations over libssh's blocking calls and turns failures into TSftpError. A typical
 * operation checks the path, checks the connection, opens a TBusy, makes the library call and
 * hands an error to fail, which picks the kind of exception. While a TBusy is open, the TWatch
 * thread measures the silence since the last kick and shuts the socket down when it lasts too
 * long, which frees the blocked call. A connection closed that way stays unusable until connect is
 * called again. Cancelling sets the shared flag aborted_, which transfers look at between blocks
 * and the watch looks at while they wait.
 */
#include "platform/sftp/SftpConnection.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryDir>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <fcntl.h>
#include <libssh/libssh.h>
#include <libssh/sftp.h>
#include <mutex>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <thread>

namespace tb {

namespace {

using Clock = std::chrono::steady_clock;

// Read requests a download keeps on the way.
constexpr std::size_t kReadsInFlight = 16;

// How long a cancelled transfer may take to notice before its socket is closed.
constexpr auto kAbortGrace = std::chrono::seconds(2);

// The result of the close is dropped here, which suits a path that already fails. Transfers that
// succeed release the handle and close it themselves to see that result.
struct SftpFileCloser {
    void operator()(sftp_file_struct* file) const { sftp_close(file); }
};
using SftpFile = std::unique_ptr<sftp_file_struct, SftpFileCloser>;

struct SftpAttributesFree {
    void operator()(sftp_attributes_struct* attributes) const { sftp_attributes_free(attributes); }
};
using SftpAttributes = std::unique_ptr<sftp_attributes_struct, SftpAttributesFree>;

struct SftpDirCloser {
    void operator()(sftp_dir_struct* dir) const { sftp_closedir(dir); }
};
using SftpDir = std::unique_ptr<sftp_dir_struct, SftpDirCloser>;

sftp_session sftpOf(void* handle)
{
    return static_cast<sftp_session>(handle);
}

QString takeText(char* text)
{
    // The text is copied before the library's buffer goes back through the library's own free
    // function.
    const QString result = QString::fromUtf8(text);
    ssh_string_free_char(text);
    return result;
}

// A remote path as it may be shown in a message: the control characters
// that are refused are written out.
QString visiblePath(QString path)
{
    return path.replace(QLatin1Char('\r'), QLatin1String("\\r"))
        .replace(QLatin1Char('\n'), QLatin1String("\\n"))
        .replace(QChar(0), QLatin1String("\\0"));
}

// Call it before anything is sent: a NUL would cut the C string short and name another file. The
// returned UTF-8 bytes have to outlive the library call that uses their constData.
QByteArray checkedPath(const QString& path)
{
    if (path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n'))
        || path.contains(QChar(0)))
        throw TSftpError(TSftpFailure::BadPath, -1, path,
            QStringLiteral("The remote name \"%1\" holds a line break or a NUL character; "
                           "nothing was sent to the server")
                .arg(visiblePath(path)));
    return path.toUtf8();
}

QString joinPath(const QString& folder, const QString& name)
{
    // An empty folder gives the bare name, so a relative path stays relative and does not start at
    // the root.
    if (folder.isEmpty())
        return name;
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

QString lastPart(const QString& path)
{
    QString p = path;
    // Trailing slashes go first, so "/var/log/" gives "log" and not an empty part; the size test
    // stops at a lone "/".
    while (p.size() > 1 && p.endsWith(QLatin1Char('/')))
        p.chop(1);
    return p.section(QLatin1Char('/'), -1);
}

// Builds the ten characters of a long listing: 0644 on a file gives "-rw-r--r--". Position 0 is
// the type, so bit i stands at i + 1. The setuid, setgid and sticky bits share the execute places
// 3, 6 and 9, in lower case when execute is set too: 04755 gives "-rwsr-xr-x" and 04644 gives
// "-rwSr--r--".
QString permissionText(TSftpEntryType type, unsigned mode)
{
    QString text;
    text += type == TSftpEntryType::Folder ? QLatin1Char('d')
        : type == TSftpEntryType::Link     ? QLatin1Char('l')
                                           : QLatin1Char('-');
    const char* letters = "rwxrwxrwx";
    for (int i = 0; i < 9; ++i)
        text += (mode & (0400u >> i)) ? QLatin1Char(letters[i]) : QLatin1Char('-');
    auto special = [&text](int at, bool set, bool exec, char lower, char upper) {
        if (set)
            text[at] = QLatin1Char(exec ? lower : upper);
    };
    special(3, mode & S_ISUID, mode & S_IXUSR, 's', 'S');
    special(6, mode & S_ISGID, mode & S_IXGRP, 's', 'S');
    special(9, mode & S_ISVTX, mode & S_IXOTH, 't', 'T');
    return text;
}

// The type bits inside the permissions are preferred. The separate type field decides only when
// the server sent no permissions or their type bits name none of the three known kinds.
TSftpEntryType typeOf(const sftp_attributes_struct& a)
{
    if (a.flags & SSH_FILEXFER_ATTR_PERMISSIONS) {
        switch (a.permissions & S_IFMT) {
        case S_IFREG:
            return TSftpEntryType::File;
        case S_IFDIR:
            return TSftpEntryType::Folder;
        case S_IFLNK:
            return TSftpEntryType::Link;
        default:
            break;
        }
    }
    switch (a.type) {
    case SSH_FILEXFER_TYPE_REGULAR:
        return TSftpEntryType::File;
    case SSH_FILEXFER_TYPE_DIRECTORY:
        return TSftpEntryType::Folder;
    case SSH_FILEXFER_TYPE_SYMLINK:
        return TSftpEntryType::Link;
    default:
        return TSftpEntryType::Other;
    }
}

TSftpEntry entryOf(const sftp_attributes_struct& a, const QString& name)
{
    TSftpEntry e;
    e.name = name;
    e.type = typeOf(a);
    if (a.flags & SSH_FILEXFER_ATTR_SIZE)
        e.size = static_cast<qint64>(a.size);
    // The flags tell which field is filled: the older pair of times sits in mtime, the newer
    // single time in mtime64. With neither flag, modified keeps its initial value.
    if (a.flags & SSH_FILEXFER_ATTR_ACMODTIME)
        e.modified = QDateTime::fromSecsSinceEpoch(a.mtime, Qt::UTC);
    else if (a.flags & SSH_FILEXFER_ATTR_MODIFYTIME)
        e.modified = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(a.mtime64), Qt::UTC);
    if (a.flags & SSH_FILEXFER_ATTR_PERMISSIONS)
        e.permissions = a.permissions & 07777u;
    e.permissionText = permissionText(e.type, e.permissions);
    // A name is preferred; without one the numeric id is shown as text.
    if (a.owner)
        e.owner = QString::fromUtf8(a.owner);
    else if (a.flags & SSH_FILEXFER_ATTR_UIDGID)
        e.owner = QString::number(a.uid);
    if (a.group)
        e.group = QString::fromUtf8(a.group);
    else if (a.flags & SSH_FILEXFER_ATTR_UIDGID)
        e.group = QString::number(a.gid);
    if (a.longname)
        e.longName = QString::fromUtf8(a.longname);
    return e;
}

[[noreturn]] void failLocal(const QString& what, const QString& path, const QString& reason)
{
    throw TSftpError(
        TSftpFailure::LocalFile, -1, path, QStringLiteral("%1 %2: %3").arg(what, path, reason));
}

// What a local device is called in a message.
QString deviceName(const QIODevice& device)
{
    if (const auto* file = qobject_cast<const QFileDevice*>(&device))
        return file->fileName();
    return QStringLiteral("(the local data)");
}

}  // namespace

TSftpError::TSftpError(TSftpFailure failure, int status, QString path, const QString& message)
    : TSshError(message), failure_(failure), status_(status), path_(std::move(path))
{
}

// Closes the connection's socket when an operation gets no answer for the
// idle time (or a cancelled one does not end): the blocking library call
// then returns with an error instead of waiting on.
class TSftpConnection::TWatch {
public:
    // An idle time of zero or less would fire almost at once, so it is replaced by 10 seconds.
    TWatch(int fd, int idleSeconds, const std::atomic<bool>& aborted)
        : fd_(fd), idle_(std::chrono::seconds(idleSeconds > 0 ? idleSeconds : 10)),
          aborted_(aborted), thread_([this] { run(); })
    {
    }
    ~TWatch()
    {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        // Wakes the thread from either wait, so the join does not have to sit out an idle period.
        wake_.notify_all();
        thread_.join();
    }
    void begin()
    {
        // The clock is reset before busy_ is set; otherwise the thread could measure the pause
        // since the previous operation and fire at once.
        kick();
        {
            std::lock_guard lock(mutex_);
            busy_ = true;
        }
        wake_.notify_all();
    }
    // Takes no lock, as last_ is atomic, so calling it for each block is cheap.
    void kick() { last_ = Clock::now().time_since_epoch().count(); }
    void end()
    {
        std::lock_guard lock(mutex_);
        busy_ = false;
    }
    bool fired() const { return fired_; }
    int idleSeconds() const { return static_cast<int>(idle_.count()); }

private:
    void run()
    {
        std::unique_lock lock(mutex_);
        while (!stop_) {
            if (!busy_) {
                wake_.wait(lock, [this] { return stop_ || busy_; });
                continue;
            }
            // The deadline moves with each kick, so the thread looks again every 200 ms and does
            // not sleep until a fixed time.
            wake_.wait_for(lock, std::chrono::milliseconds(200));
            if (stop_ || !busy_ || fired_)
                continue;
            const auto quiet = Clock::now() - Clock::time_point(Clock::duration(last_.load()));
            // Both limits count silence, not total time, so a long transfer that keeps moving is
            // not cut off. If a transfer is cancelled after 5 quiet seconds, the next look closes
            // the socket; after 1 quiet second it gets about one more.
            if (quiet > idle_ || (aborted_ && quiet > kAbortGrace)) {
                // Set before the shutdown, so that the operation thread already finds it when its
                // call returns with an error. It is never reset, so the shutdown happens once. The
                // socket is shut down and not closed, because the descriptor still belongs to the
                // SSH session.
                fired_ = true;
                ::shutdown(fd_, SHUT_RDWR);
            }
        }
    }

    const int fd_;
    const std::chrono::seconds idle_;
    const std::atomic<bool>& aborted_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stop_ = false;
    bool busy_ = false;
    std::atomic<Clock::rep> last_{0};
    std::atomic<bool> fired_{false};
    // Declared last on purpose: members are initialised in order of declaration, and run starts
    // using the mutex, flags and clock as soon as the thread exists.
    std::thread thread_;
};

// One operation under the idle watch.
class TSftpConnection::TBusy {
public:
    // Marks the time in which the watch may fire. busy_ is a flag and not a count, so the end of
    // an inner TBusy also ends the watching for an outer one; rename therefore closes its first
    // one before it calls other operations.
    explicit TBusy(TSftpConnection& c) : watch_(c.watch_.get())
    {
        if (watch_)
            watch_->begin();
    }
    ~TBusy()
    {
        if (watch_)
            watch_->end();
    }
    TBusy(const TBusy&) = delete;
    TBusy& operator=(const TBusy&) = delete;
    void kick()
    {
        if (watch_)
            watch_->kick();
    }

private:
    TWatch* watch_;
};

TSftpConnection::TSftpConnection(TSshSessionOptions options)
    : session_(std::make_unique<TSshSession>(std::move(options)))
{
}

TSftpConnection::~TSftpConnection()
{
    disconnect();
}

// Starts from a clean state, so it also serves to reconnect. A cancel left over from an earlier
// connection is cleared here.
void TSftpConnection::connect()
{
    disconnect();
    aborted_ = false;
    session_->connect();
    ssh_session ssh = session_->handle();
    // Made before the SFTP start, so that a server which accepts SSH but never answers the
    // subsystem request is timed out as well.
    watch_ =
        std::make_unique<TWatch>(ssh_get_fd(ssh), session_->options().timeoutSeconds, aborted_);
    TBusy busy(*this);
    sftp_ = sftp_new(ssh);
    if (!sftp_ || sftp_init(sftpOf(sftp_)) != SSH_OK) {
        const QString reason = QString::fromUtf8(ssh_get_error(ssh));
        disconnect();
        throw TSftpError(TSftpFailure::Unsupported, -1, {},
            TSshSession::errorPrefix()
                + QStringLiteral("the server offers no SFTP service: %1").arg(reason));
    }
    try {
        // Resolving "." gives the absolute path of the folder the server starts in.
        loginDir_ = realPath(QStringLiteral("."));
    } catch (...) {
        disconnect();
        throw;
    }
}

void TSftpConnection::disconnect()
{
    if (sftp_) {
        // Freeing the SFTP session can exchange messages with the server, so it is watched too. It
        // comes before the SSH session goes, because it uses a channel of that session.
        TBusy busy(*this);
        sftp_free(sftpOf(sftp_));
        sftp_ = nullptr;
    }
    // The watch goes before the session closes its socket: a socket number
    // of ours that the system gives to someone else is never shut down.
    watch_.reset();
    session_->disconnect();
    loginDir_.clear();
}

bool TSftpConnection::isConnected() const
{
    // A fired watch counts as disconnected whatever the session still reports, since the socket
    // has been shut down.
    return sftp_ && session_->isConnected() && !(watch_ && watch_->fired());
}

// Only sets the atomic flag and returns at once, so another thread can call it during a transfer.
// The transfer stops at its next checkAbort, or the watch ends a call that stays silent.
void TSftpConnection::abort()
{
    aborted_ = true;
}

// The flag stays set after a cancelled transfer, and the next one would fail at its first
// checkAbort, so it has to be cleared when the connection is used further.
void TSftpConnection::clearAbort()
{
    aborted_ = false;
}

void TSftpConnection::checkConnected(const QString& path)
{
    if (isConnected())
        return;
    if (watch_ && watch_->fired())
        throw TSftpError(TSftpFailure::ConnectionLost, -1, path,
            QStringLiteral("The connection to the SFTP server was closed after a time-out; "
                           "connect again"));
    throw TSftpError(
        TSftpFailure::ConnectionLost, -1, path, QStringLiteral("Not connected to an SFTP server"));
}

void TSftpConnection::checkAbort(const QString& path)
{
    if (aborted_)
        throw TSftpError(TSftpFailure::Aborted, -1, path,
            QStringLiteral("The transfer of %1 was cancelled").arg(path));
}

// Throws on every path. It reads the library's last error, so it belongs directly after the failed
// call, before another request can replace that error.
void TSftpConnection::fail(const QString& what, const QString& path)
{
    const QString head = QStringLiteral("%1 %2: ").arg(what, path);
    // Asked first, because a socket shut down by the watch looks like a lost connection to the
    // library. The abort flag then tells a cancel from a time-out.
    if (watch_ && watch_->fired()) {
        if (aborted_)
            throw TSftpError(TSftpFailure::Aborted, -1, path, head + QStringLiteral("cancelled"));
        throw TSftpError(TSftpFailure::TimedOut, -1, path,
            head
                + QStringLiteral("time-out: the server did not answer for %1 seconds")
                      .arg(watch_->idleSeconds()));
    }
    ssh_session ssh = session_->handle();
    // Without a connection the SFTP status says nothing about this request, so the link is checked
    // before the status is read.
    if (!ssh || !ssh_is_connected(ssh))
        throw TSftpError(TSftpFailure::ConnectionLost, -1, path,
            head
                + QStringLiteral("the connection was lost (%1)")
                      .arg(ssh ? QString::fromUtf8(ssh_get_error(ssh)) : QString()));
    const int status = sftp_get_error(sftpOf(sftp_));
    switch (status) {
    case SSH_FX_NO_SUCH_FILE:
    case SSH_FX_NO_SUCH_PATH:
        throw TSftpError(TSftpFailure::NoSuchFile, status, path,
            head + QStringLiteral("no such file or folder"));
    case SSH_FX_PERMISSION_DENIED:
    case SSH_FX_WRITE_PROTECT:
        throw TSftpError(TSftpFailure::PermissionDenied, status, path,
            head + QStringLiteral("permission denied"));
    case SSH_FX_FILE_ALREADY_EXISTS:
        throw TSftpError(
            TSftpFailure::Refused, status, path, head + QStringLiteral("the name is taken"));
    case SSH_FX_FAILURE:
        throw TSftpError(TSftpFailure::Refused, status, path,
            head
                + QStringLiteral("the server refused it (%1)")
                      .arg(QString::fromUtf8(ssh_get_error(ssh))));
    case SSH_FX_OP_UNSUPPORTED:
        throw TSftpError(TSftpFailure::Unsupported, status, path,
            head + QStringLiteral("the server does not support this"));
    case SSH_FX_NO_CONNECTION:
    case SSH_FX_CONNECTION_LOST:
        throw TSftpError(TSftpFailure::ConnectionLost, status, path,
            head + QStringLiteral("the connection was lost"));
    default:
        throw TSftpError(
            TSftpFailure::Other, status, path, head + QString::fromUtf8(ssh_get_error(ssh)));
    }
}

QString TSftpConnection::realPath(const QString& path)
{
    const QByteArray p = checkedPath(path);
    checkConnected(path);
    TBusy busy(*this);
    char* canonical = sftp_canonicalize_path(sftpOf(sftp_), p.constData());
    if (!canonical)
        fail(QStringLiteral("Cannot resolve the path"), path);
    return takeText(canonical);
}

// The library's stat follows links, so a link to a folder is reported as a folder, under the
// link's own name.
TSftpEntry TSftpConnection::stat(const QString& path)
{
    const QByteArray p = checkedPath(path);
    checkConnected(path);
    TBusy busy(*this);
    const SftpAttributes a(sftp_stat(sftpOf(sftp_), p.constData()));
    if (!a)
        fail(QStringLiteral("Cannot read the attributes of"), path);
    return entryOf(*a, lastPart(path));
}

// Answers without throwing a TSftpError: a missing file, a refusal and a lost connection all give
// false. A caller that has to tell them apart reads the message through why, which may be null.
bool TSftpConnection::isOfType(const QString& path, TSftpEntryType type, QString* why)
{
    try {
        if (stat(path).type == type)
            return true;
        if (why)
            *why = type == TSftpEntryType::Folder ? QStringLiteral("%1 is not a folder").arg(path)
                                                  : QStringLiteral("%1 is not a file").arg(path);
    } catch (const TSftpError& e) {
        if (why)
            *why = e.message();
    }
    return false;
}

QList<TSftpEntry> TSftpConnection::list(const QString& folder)
{
    const QByteArray p = checkedPath(folder);
    checkConnected(folder);
    TBusy busy(*this);
    const SftpDir dir(sftp_opendir(sftpOf(sftp_), p.constData()));
    if (!dir)
        fail(QStringLiteral("Cannot list the folder"), folder);
    QList<TSftpEntry> entries;
    while (true) {
        const SftpAttributes a(sftp_readdir(sftpOf(sftp_), dir.get()));
        // A big folder may take many answers; each entry restarts the idle time, so only a stalled
        // listing fails.
        busy.kick();
        if (!a)
            break;
        const QString name = QString::fromUtf8(a->name);
        if (name == QLatin1String(".") || name == QLatin1String(".."))
            continue;
        entries.append(entryOf(*a, name));
    }
    // sftp_readdir returns null both at the end and on an error; this tells the two apart, so a
    // broken listing is not taken for a complete one.
    if (!sftp_dir_eof(dir.get()))
        fail(QStringLiteral("Cannot list the folder"), folder);
    for (TSftpEntry& e : entries) {
        if (e.type != TSftpEntryType::Link)
            continue;
        const QByteArray full = joinPath(folder, e.name).toUtf8();
        if (char* target = sftp_readlink(sftpOf(sftp_), full.constData()))
            e.linkTarget = takeText(target);
        // The listing describes the link itself, so its target is asked for separately. For a link
        // "current" to "releases/5" the type stays Link, linkTarget is "releases/5" and
        // linkToFolder is true if that is a folder. A dangling link gives no target attributes and
        // counts as not leading to a folder.
        const SftpAttributes target(sftp_stat(sftpOf(sftp_), full.constData()));
        e.linkToFolder = target && typeOf(*target) == TSftpEntryType::Folder;
        busy.kick();
    }
    return entries;
}

// Expects the caller to have checked path and connection and to hold a TBusy. It opens none
// itself, because its end would stop the watching for the caller.
void TSftpConnection::setPermissionsOf(const QString& path, unsigned mode)
{
    const QByteArray p = path.toUtf8();
    if (sftp_chmod(sftpOf(sftp_), p.constData(), static_cast<mode_t>(mode & 07777u)) != SSH_OK)
        fail(QStringLiteral("Cannot set the permissions of"), path);
}

void TSftpConnection::makeFolder(const QString& path, unsigned mode)
{
    const QByteArray p = checkedPath(path);
    checkConnected(path);
    TBusy busy(*this);
    if (sftp_mkdir(sftpOf(sftp_), p.constData(), static_cast<mode_t>(mode & 07777u)) != SSH_OK)
        fail(QStringLiteral("Cannot create the folder"), path);
    busy.kick();
    // The server's umask may have taken bits away.
    setPermissionsOf(path, mode);
}

// Walks down level by level: "/srv/data/x" tries "/srv", "/srv/data" and "/srv/data/x", and "a/b"
// tries "a" and "a/b". Levels that exist are left as they are, so mode applies only to folders
// created here.
void TSftpConnection::makePath(const QString& path, unsigned mode)
{
    checkedPath(path);
    checkConnected(path);
    QString prefix = path.startsWith(QLatin1Char('/')) ? QStringLiteral("/") : QString();
    for (const QString& part : path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        prefix = joinPath(prefix, part);
        try {
            if (stat(prefix).type == TSftpEntryType::Folder)
                continue;
            // Thrown inside the try block, so the handler below sees it first; its kind is
            // Refused, so it is thrown on.
            throw TSftpError(TSftpFailure::Refused, -1, prefix,
                QStringLiteral("Cannot create the folder %1: a file of that name is in the way")
                    .arg(prefix));
        } catch (const TSftpError& e) {
            // A folder above a chrooted login folder may exist unseen: the
            // next level's creation tells.
            if (e.failure() == TSftpFailure::PermissionDenied)
                continue;
            if (e.failure() != TSftpFailure::NoSuchFile)
                throw;
        }
        makeFolder(prefix, mode);
    }
}

void TSftpConnection::removeFolder(const QString& path)
{
    const QByteArray p = checkedPath(path);
    checkConnected(path);
    TBusy busy(*this);
    if (sftp_rmdir(sftpOf(sftp_), p.constData()) != SSH_OK)
        fail(QStringLiteral("Cannot remove the folder"), path);
}

void TSftpConnection::removeFile(const QString& path)
{
    const QByteArray p = checkedPath(path);
    checkConnected(path);
    TBusy busy(*this);
    if (sftp_unlink(sftpOf(sftp_), p.constData()) != SSH_OK)
        fail(QStringLiteral("Cannot remove the file"), path);
}

void TSftpConnection::rename(const QString& from, const QString& to)
{
    const QByteArray f = checkedPath(from);
    const QByteArray t = checkedPath(to);
    checkConnected(from);
    {
        TBusy busy(*this);
        if (sftp_rename(sftpOf(sftp_), f.constData(), t.constData()) == SSH_OK)
            return;
    }
    // Protocol version 3 never replaces the target: a file in the way goes
    // first (a folder in the way stays and the rename fails).
    const int status = sftp_get_error(sftpOf(sftp_));
    // Comparing the names matters: with from equal to to, the removal below would delete the very
    // file that is to be renamed.
    if (status == SSH_FX_FAILURE && from != to && isFile(from) && isFile(to)) {
        removeFile(to);
        TBusy busy(*this);
        if (sftp_rename(sftpOf(sftp_), f.constData(), t.constData()) == SSH_OK)
            return;
    }
    TBusy busy(*this);
    fail(QStringLiteral("Cannot rename %1 to").arg(from), to);
}

void TSftpConnection::setPermissions(const QString& path, unsigned mode)
{
    checkedPath(path);
    checkConnected(path);
    TBusy busy(*this);
    setPermissionsOf(path, mode);
}

void TSftpConnection::setModified(const QString& path, const QDateTime& modified)
{
    const QByteArray p = checkedPath(path);
    checkConnected(path);
    TBusy busy(*this);
    // The call sets access and modification time as a pair, so both get the same moment, in whole
    // seconds.
    timeval times[2] = {};
    times[0].tv_sec = static_cast<time_t>(modified.toSecsSinceEpoch());
    times[1].tv_sec = times[0].tv_sec;
    if (sftp_utimes(sftpOf(sftp_), p.constData(), times) != SSH_OK)
        fail(QStringLiteral("Cannot set the time of"), path);
}

void TSftpConnection::upload(
    const QString& localFile, const QString& remotePath, int mode, const TSftpProgress& progress)
{
    checkedPath(remotePath);
    checkConnected(remotePath);
    checkAbort(remotePath);
    QFile source(localFile);
    // Opened before the remote file is touched: the overload below truncates the target, and an
    // unreadable source must not cost the old remote content.
    if (!source.open(QIODevice::ReadOnly))
        failLocal(QStringLiteral("Cannot read the local file"), localFile, source.errorString());
    upload(source, remotePath, mode, progress);
}

// Sends from the source's current position, so the device has to be open and placed by the caller.
// It writes straight into the target, so a failure or cancel on the way leaves a partial file on
// the server.
void TSftpConnection::upload(
    QIODevice& source, const QString& remotePath, int mode, const TSftpProgress& progress)
{
    const QByteArray p = checkedPath(remotePath);
    checkConnected(remotePath);
    checkAbort(remotePath);
    const QString localFile = deviceName(source);
    TBusy busy(*this);
    // A negative mode means that the caller has no wish: a new file is created with 0644 and no
    // permissions are set afterwards.
    const mode_t createMode = mode >= 0 ? static_cast<mode_t>(mode & 07777) : 0644;
    SftpFile file(
        sftp_open(sftpOf(sftp_), p.constData(), O_WRONLY | O_CREAT | O_TRUNC, createMode));
    if (!file)
        fail(QStringLiteral("Cannot write the file"), remotePath);
    // The announced total is what is left from the current position; 0 stands for an unknown
    // length.
    if (progress.begin)
        progress.begin(source.isSequential() ? 0 : source.size() - source.pos());
    QByteArray block(static_cast<qsizetype>(kWriteBlockSize), Qt::Uninitialized);
    qint64 done = 0;
    while (true) {
        const qint64 n = source.read(block.data(), kWriteBlockSize);
        if (n < 0)
            failLocal(
                QStringLiteral("Cannot read the local file"), localFile, source.errorString());
        if (n == 0)
            break;
        checkAbort(remotePath);
        // Anything but the full block is a failure, so done counts only bytes that the library
        // reported as written.
        if (sftp_write(file.get(), block.constData(), static_cast<size_t>(n)) != n)
            fail(QStringLiteral("Cannot write the file"), remotePath);
        busy.kick();
        done += n;
        if (progress.progress)
            progress.progress(done);
    }
    // Some servers report a write error only at the close, so its result is checked. release comes
    // first, or the smart pointer would close the handle a second time.
    if (sftp_close(file.release()) != SSH_OK)
        fail(QStringLiteral("Cannot write the file"), remotePath);
    // The mode given at opening is subject to the server's umask and does not change a file that
    // already existed, so it is set again here.
    if (mode >= 0)
        setPermissionsOf(remotePath, static_cast<unsigned>(mode));
}

void TSftpConnection::download(
    const QString& remotePath, const QString& localFile, const TSftpProgress& progress)
{
    checkedPath(remotePath);
    checkConnected(remotePath);
    checkAbort(remotePath);
    // Into a file beside the target, which takes the target's place only
    // when the whole file is there.
    QSaveFile target(localFile);
    if (!target.open(QIODevice::WriteOnly))
        failLocal(QStringLiteral("Cannot write the local file"), localFile, target.errorString());
    // An exception from here skips the commit, and QSaveFile then discards its temporary file and
    // leaves the old target as it was.
    download(remotePath, target, progress);
    if (!target.commit())
        failLocal(QStringLiteral("Cannot write the local file"), localFile, target.errorString());
}

void TSftpConnection::download(
    const QString& remotePath, QIODevice& target, const TSftpProgress& progress)
{
    const QByteArray p = checkedPath(remotePath);
    checkConnected(remotePath);
    checkAbort(remotePath);
    const QString localFile = deviceName(target);
    TBusy busy(*this);
    SftpFile file(sftp_open(sftpOf(sftp_), p.constData(), O_RDONLY, 0));
    if (!file)
        fail(QStringLiteral("Cannot read the file"), remotePath);
    // The size is asked for only when someone listens; 0 is announced when the server does not
    // tell it.
    if (progress.begin) {
        const SftpAttributes a(sftp_fstat(file.get()));
        progress.begin(a && (a->flags & SSH_FILEXFER_ATTR_SIZE) ? static_cast<qint64>(a->size) : 0);
    }
    // Several blocks asked for at once: a round trip per block would make the
    // transfer as slow as the connection's latency.
    QByteArray block(static_cast<qsizetype>(kBlockSize), Qt::Uninitialized);
    const auto blockSize = static_cast<uint32_t>(kBlockSize);
    std::deque<uint32_t> pending;
    // Each request sent has to be answered before the handle is used afresh. The answers go into
    // block as scratch space, which is fine because its content has been written to the target by
    // then.
    auto drain = [&] {
        for (; !pending.empty(); pending.pop_front())
            sftp_async_read(file.get(), block.data(), blockSize, pending.front());
    };
    qint64 done = 0;
    while (true) {
        checkAbort(remotePath);
        while (pending.size() < kReadsInFlight) {
            // Each request moves the handle's offset on by a full block without waiting, so the
            // queue asks for consecutive blocks. Answers are taken in the same order, which lets
            // them be written one after another.
            const int id = sftp_async_read_begin(file.get(), blockSize);
            if (id < 0)
                fail(QStringLiteral("Cannot read the file"), remotePath);
            pending.push_back(static_cast<uint32_t>(id));
        }
        const uint32_t id = pending.front();
        pending.pop_front();
        const int n = sftp_async_read(file.get(), block.data(), blockSize, id);
        if (n < 0)
            fail(QStringLiteral("Cannot read the file"), remotePath);
        busy.kick();
        if (n > 0) {
            if (target.write(block.constData(), n) != n)
                failLocal(
                    QStringLiteral("Cannot write the local file"), localFile, target.errorString());
            done += n;
            if (progress.progress)
                progress.progress(done);
        }
        // A full block means that the queued offsets still fit. For a file of 2.5 blocks the third
        // answer is short: it is written, the rest is drained, the handle goes back to 2.5 blocks,
        // and the next answer of 0 bytes ends the loop. A short answer in mid-file takes the same
        // way, so no gap arises.
        if (n == static_cast<int>(blockSize))
            continue;
        // The end, or a shorter answer: the requests behind it asked for the
        // wrong places.
        drain();
        if (n == 0)
            break;
        // done is the number of bytes written, and thus the offset of the first byte still
        // missing.
        if (sftp_seek64(file.get(), static_cast<uint64_t>(done)) != SSH_OK)
            fail(QStringLiteral("Cannot read the file"), remotePath);
    }
    if (sftp_close(file.release()) != SSH_OK)
        fail(QStringLiteral("Cannot read the file"), remotePath);
}

// The data travels through a local temporary file, so a copy costs a full download and upload and
// needs local disk space for the whole file. The target is opened only after the download has
// finished, so a source that cannot be read leaves it untouched.
void TSftpConnection::copy(const QString& from, const QString& to, int mode)
{
    checkedPath(from);
    checkedPath(to);
    // The folder and the copy in it are removed when this goes out of scope, also after an
    // exception.
    const QTemporaryDir spill;
    if (!spill.isValid())
        failLocal(QStringLiteral("Cannot make a temporary folder for copying"), from,
            spill.errorString());
    const QString local = spill.filePath(QStringLiteral("copy"));
    download(from, local);
    upload(local, to, mode);
}

}  // namespace tb
