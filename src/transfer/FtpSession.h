#pragma once
// The FTP family's branch of the file-transfer client (FTP, FTPS, FTPES)
// over the libcurl FTP layer: folders checked with CWD and PWD, MKD, SITE
// CHMOD, DELE, RMD and RNFR/RNTO as commands, listings by MLSD where the
// server offers it and LIST otherwise. Threads: as TFTPClient.

#include "platform/curl/KqFTP.h"
#include "transfer/RemoteFileSession.h"

namespace tb {

class TFtpSession : public TRemoteFileSession {
public:
    TFtpSession(
        const TFTPClientSettings& ASettings, const QString& ACaFile, const TRemoteLog& ALog);
    void Connect() override;
    void Disconnect() override { ftp_.Disconnect(); }
    bool Connected() const override { return ftp_.Connected(); }
    QString LoginDir() const override { return ftp_.EntryPath(); }
    QString CheckFolder(const QString& APath) override;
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
    void Abort() override { ftp_.Abort(); }

private:
    TKqFtpReply Run(const QList<QByteArray>& ACommands, bool AAllowFailure = false);
    TKqFtp ftp_;
};

}  // namespace tb
