#pragma once
// The SFTP branch of the file-transfer client over the SFTP layer
// (platform/sftp) on the SSH session of the tunnel, with its known-hosts
// file and rules: the first contact stores the host's key, a changed key is
// refused (EFTPHostKeyChanged) until the user accepts the new one.
// Threads: as TFTPClient (one thread at a time; Abort from any thread).

#include "platform/ssh/SshSession.h"
#include "transfer/RemoteFileSession.h"

#include <QtCore/QStringList>

#include <memory>

namespace tb {

class TSftpConnection;

// The SSH session's options for the settings, with the notes the FTP log
// gets about choices that connect otherwise than they say (ANotes may be
// null). The time-out is clamped to 5..60 s; SFTP ignores the proxy.
TSshSessionOptions SftpSessionOptions(
    const TFTPClientSettings& ASettings, const QString& AKnownHostsFolder, QStringList* ANotes);

class TSftpSession : public TRemoteFileSession {
public:
    TSftpSession(const TFTPClientSettings& ASettings, const QString& AKnownHostsFolder,
        const TRemoteLog& ALog);
    ~TSftpSession() override;
    void Connect() override;
    void Disconnect() override;
    bool Connected() const override;
    QString LoginDir() const override;
    QString CheckFolder(const QString& APath) override;
    QString AbsolutePath(const QString& APath) override;
    void MakeFolder(const QString& APath, const QString& APermissions) override;
    void SetPermissions(const QString& APath, int APermissions) override;
    void RemoveFile(const QString& APath) override;
    void RemoveFolder(const QString& APath) override;
    void Rename(const QString& AFrom, const QString& ATo) override;
    qint64 Size(const QString& APath) override;
    void Download(
        const QString& APath, QIODevice* ATarget, const TRemoteProgress& AProgress) override;
    void Upload(
        QIODevice* ASource, const QString& APath, const TRemoteProgress& AProgress) override;
    TFTPClientListItems List(const QString& AFolder) override;
    void Abort() override;
    void AcceptHostKey(const QString& AOfferedFingerprint) override;

private:
    // A folder above a chrooted login folder, which the server will not show.
    bool IsHiddenParentOfLogin(const QString& APath) const;

    QStringList notes_;  // before options_, which fills it
    TSshSessionOptions options_;
    TRemoteLog log_;
    std::unique_ptr<TSftpConnection> connection_;
};

// Registers TSftpSession as the client's SFTP branch.
void RegisterSftpSessionFactory();

}  // namespace tb
