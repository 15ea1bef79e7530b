#pragma once
// One SFTP connection over an SSH session (TSshSession: login, known-hosts
// file and host-key rules), with the remote-file operations the file-transfer
// client needs. Remote paths are texts with "/" as separator, sent as UTF-8;
// a path that holds CR, LF or NUL is refused before anything is sent.
//
// Downloads run in blocks of kBlockSize bytes, uploads in kWriteBlockSize. A download writes into a
// temporary file beside the target and renames it over the target only when
// it is complete, so a failed or cancelled download leaves the earlier local
// file as it was. The server has no copy: copy() downloads to a temporary
// file and uploads it again.
//
// Idle time-out: an operation that gets no answer for timeoutSeconds closes
// the connection's socket and fails with a time-out; the whole transfer may
// take longer. abort() may be called from any thread: the running transfer
// stops after its block (or, when the server hangs, the socket is closed).
//
// Every error is a TSftpError with the failure in words and the remote path;
// no password, key text or passphrase is part of it. Errors of connect() are
// those of TSshSession (TSshHostKeyChanged among them).
// Thread: one thread at a time, except abort().

#include "platform/ssh/SshSession.h"

#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>

#include <atomic>
#include <functional>
#include <memory>

class QIODevice;

namespace tb {

enum class TSftpFailure {
    BadPath,  // CR, LF or NUL in a remote path: nothing was sent
    NoSuchFile,
    PermissionDenied,
    Refused,  // the server's general failure (a folder not empty, a name taken)
    Unsupported,
    TimedOut,
    Aborted,
    ConnectionLost,
    LocalFile,  // the local file cannot be read or written
    Other,
};

class TSftpError : public TSshError {
public:
    TSftpError(TSftpFailure failure, int status, QString path, const QString& message);
    TSftpFailure failure() const { return failure_; }
    // The SFTP status (SSH_FX_*), or -1 when the failure has none.
    int status() const { return status_; }
    const QString& path() const { return path_; }

private:
    TSftpFailure failure_;
    int status_;
    QString path_;
};

enum class TSftpEntryType { File, Folder, Link, Other };

struct TSftpEntry {
    QString name;
    TSftpEntryType type = TSftpEntryType::Other;
    qint64 size = 0;
    QDateTime modified;  // UTC; invalid when the server sent none
    unsigned permissions = 0;  // the mode bits (07777)
    QString permissionText;  // "drwxr-xr-x"
    QString owner;
    QString group;
    QString longName;  // the server's "ls -l" line, when it sent one
    QString linkTarget;  // links: where the link points
    bool linkToFolder = false;  // links: the target is a folder
};

// Transfer progress: begin once with the size in bytes, then progress after
// each block with the bytes moved so far (the last call gives the size).
struct TSftpProgress {
    std::function<void(qint64 size)> begin;
    std::function<void(qint64 bytesSoFar)> progress;
};

class TSftpConnection {
public:
    static constexpr qint64 kBlockSize = 32768;
    // Uploads write larger blocks: each write waits for the server's answer
    // (the library has no writes on the way), and OpenSSH takes messages of
    // up to 256 KiB.
    static constexpr qint64 kWriteBlockSize = 4 * kBlockSize;

    explicit TSftpConnection(TSshSessionOptions options);
    ~TSftpConnection();
    TSftpConnection(const TSftpConnection&) = delete;
    TSftpConnection& operator=(const TSftpConnection&) = delete;

    void connect();
    // Never throws.
    void disconnect();
    bool isConnected() const;
    const TSshSession& session() const { return *session_; }
    // The server's canonical path of "." right after login.
    const QString& loginDir() const { return loginDir_; }

    // The server's canonical form of path (OpenSSH wants it to exist).
    QString realPath(const QString& path);
    // Follows links.
    TSftpEntry stat(const QString& path);
    // False when path is no folder (or file), with the reason in words
    // in *why when given.
    bool isFolder(const QString& path, QString* why = nullptr)
    {
        return isOfType(path, TSftpEntryType::Folder, why);
    }
    bool isFile(const QString& path, QString* why = nullptr)
    {
        return isOfType(path, TSftpEntryType::File, why);
    }
    // Every entry but "." and "..".
    QList<TSftpEntry> list(const QString& folder);

    // One folder; its mode is set after creation, whatever the server's umask.
    void makeFolder(const QString& path, unsigned mode);
    // The folder and every missing one above it, each with mode.
    void makePath(const QString& path, unsigned mode);
    void removeFolder(const QString& path);
    void removeFile(const QString& path);
    // Replaces an existing file at to where the server allows it.
    void rename(const QString& from, const QString& to);
    void setPermissions(const QString& path, unsigned mode);
    void setModified(const QString& path, const QDateTime& modified);

    // Writes the remote file (replacing it); mode, when given, is set after.
    void upload(const QString& localFile, const QString& remotePath, int mode = -1,
        const TSftpProgress& progress = {});
    void download(
        const QString& remotePath, const QString& localFile, const TSftpProgress& progress = {});
    // The same over an open device: the source is read from where it
    // stands, the target written from where it stands (nothing is undone on
    // a failure: the caller keeps or drops what was written).
    void upload(QIODevice& source, const QString& remotePath, int mode = -1,
        const TSftpProgress& progress = {});
    void download(const QString& remotePath, QIODevice& target, const TSftpProgress& progress = {});
    void copy(const QString& from, const QString& to, int mode = -1);

    // Any thread. The transfers fail with TSftpFailure::Aborted until
    // clearAbort() or the next connect().
    void abort();
    void clearAbort();

private:
    class TWatch;
    class TBusy;
    friend class TBusy;

    bool isOfType(const QString& path, TSftpEntryType type, QString* why);
    void checkConnected(const QString& path);
    // The failure of the last library call on path, in words.
    [[noreturn]] void fail(const QString& what, const QString& path);
    void checkAbort(const QString& path);
    void setPermissionsOf(const QString& path, unsigned mode);

    std::unique_ptr<TSshSession> session_;
    // libssh's sftp_session, kept opaque so that users need no libssh header.
    void* sftp_ = nullptr;
    std::unique_ptr<TWatch> watch_;
    QString loginDir_;
    std::atomic<bool> aborted_{false};
};

}  // namespace tb
