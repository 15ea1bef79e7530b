#pragma once
// What one protocol branch of the file-transfer client does on the wire:
// the FTP family over libcurl (FtpSession.h), SFTP over the SSH layer once
// that branch registers its factory. Paths are full remote paths ("/a/b"),
// checked for line breaks and NUL by the client before they get here.
// Failures throw EFTPClientError (a server reply keeps its code).
// Threads: as TFTPClient (one thread at a time; Abort from any thread).

#include "settings/FileTransferSettings.h"
#include "settings/SettingsTypes.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

class QIODevice;

namespace tb {

using TRemoteProgress = std::function<bool(qint64 ADone)>;
using TRemoteLog = std::function<void(const QString& ALine)>;

class TRemoteFileSession {
public:
    virtual ~TRemoteFileSession() = default;
    virtual void Connect() = 0;
    // Never throws.
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
    virtual QString LoginDir() const = 0;
    // The server's own form of an existing folder; throws when it is none.
    virtual QString CheckFolder(const QString& APath) = 0;
    // The server's canonical form of APath, links resolved (SFTP). The FTP
    // family has no such request: its client keeps the folder PWD named
    // after CWD, and this gives APath as it is.
    virtual QString AbsolutePath(const QString& APath) { return APath; }
    // A folder with its permission text ("755").
    virtual void MakeFolder(const QString& APath, const QString& APermissions) = 0;
    // Octal digits written as a decimal number (644); a refusal is ignored.
    virtual void SetPermissions(const QString& APath, int APermissions) = 0;
    virtual void RemoveFile(const QString& APath) = 0;
    virtual void RemoveFolder(const QString& APath) = 0;
    virtual void Rename(const QString& AFrom, const QString& ATo) = 0;
    // -1 when the server refuses to tell.
    virtual qint64 Size(const QString& APath) = 0;
    virtual void Download(
        const QString& APath, QIODevice* ATarget, const TRemoteProgress& AProgress) = 0;
    virtual void Upload(
        QIODevice* ASource, const QString& APath, const TRemoteProgress& AProgress) = 0;
    // Every entry, "." and ".." included when the server sends them.
    virtual TFTPClientListItems List(const QString& AFolder) = 0;
    virtual void Abort() = 0;
    // The user's yes to a changed host key (SFTP): see TFTPClient::AcceptHostKey.
    virtual void AcceptHostKey(const QString& AOfferedFingerprint);
};

// Makes the SFTP branch's session (host keys kept in the known-hosts file of
// AKnownHostsFolder); registered by the SFTP branch.
using TSftpSessionFactory = std::function<std::unique_ptr<TRemoteFileSession>(
    const TFTPClientSettings& ASettings, const QString& AKnownHostsFolder, const TRemoteLog& ALog)>;
void SetSftpSessionFactory(TSftpSessionFactory AFactory);
TSftpSessionFactory SftpSessionFactory();

}  // namespace tb
