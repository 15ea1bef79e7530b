#pragma once
// TFTPClient: one remote-file connection over FTP, FTPS (implicit TLS),
// FTPES (explicit TLS) or SFTP, with the same operations for all four. The
// client keeps the login folder and the current folder itself and names
// full paths on the wire. Remote paths holding CR, LF or NUL are refused
// before anything is sent; passwords and keys never reach the log or an
// error text. Downloads go into a temporary file beside the target that
// replaces it only when complete.
//
// Threads: a client belongs to one thread at a time (no lock of its own);
// CloseSocket may be called from any thread. Events fire in the thread that
// runs the transfer.

#include "settings/FileTransferService.h"
#include "settings/FileTransferSettings.h"
#include "settings/SettingsTypes.h"

#include "foundation/Exception.h"

#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>
#include <mutex>

class QIODevice;

namespace tb {

class TRemoteFileSession;

class TFTPClient;
using TFTPFileDownloadBegin = std::function<void(TFTPClient* ASender, qint64 ATotal)>;
using TFTPFileDownload = std::function<void(TFTPClient* ASender, qint64 ACount)>;

class TFTPClient : public IFTPClient {
public:
    // With AConnect: the current profile's settings, then Connect.
    explicit TFTPClient(bool AConnect = false);
    ~TFTPClient() override;
    TFTPClient(const TFTPClient&) = delete;
    TFTPClient& operator=(const TFTPClient&) = delete;

    // Copies the settings (time-out clamped to 5..60 s) and builds the
    // protocol's session; a connection open before is closed.
    void InitializeClient(const TFTPClientSettings& ASettings);
    void InitializeClientFromRegistry();
    // Throws EFTPClientError ("Already connected." when connected).
    void Connect() override;
    void Disconnect() override;
    void FinalizeClient() { }
    // Breaks a running transfer (any thread); over SFTP the transfers fail
    // from then on until the next Connect.
    void CloseSocket();

    // The CA file trusted besides the system's roots; by default the one
    // the program's HTTP clients are given.
    void SetCaFile(const QString& AFile) { caFile_ = AFile; }
    // The folder of the SSH known-hosts file (SFTP); by default the data
    // folder, which the SSH tunnel shares.
    void SetKnownHostsFolder(const QString& AFolder) { knownHostsFolder_ = AFolder; }
    // The FTP log: notes and the conversation, secrets masked.
    void SetLog(std::function<void(const QString&)> ALog) { log_ = std::move(ALog); }

    // Folders.
    void ChangeDir(const QString& ADirName, bool AFromRoot = false) override;
    void ChangeDirUp();
    void SetRootDir();
    QString RetrieveCurrentDir() const { return currentDir_; }
    void SetCurrentDir(const QString& AValue);
    // Where APath really lies (links resolved): over SFTP the server's
    // canonical path; over FTP the server's current folder.
    // Throws EFTPClientError.
    QString RetrieveAbsolutePath(const QString& APath);
    bool FTPDirectoryExists(const QString& AFullDir) override;
    bool FTPDirectoryExists(const QString& ADirName, bool ANeedChangeUp);
    bool FTPFileExists(const QString& AFullName) override;
    void MakeDir(const QString& ADirName, const QString& APermissions = {});
    // Throws "Can not make directory" when a part cannot be made.
    void MakeDirectory(const QString& APath) override;
    bool FTPForceDirectories(const QString& ATargetDirectory, bool ARaiseException);
    void RemoveDirectory(const QString& APath);

    // Files.
    void Get(const QString& ASourceFile, QIODevice* ATarget, bool AIsFullName);
    void Put(const QString& ALocalFile, const QString& ADestFile, bool AIsFullName);
    void Delete(const QString& AFilename, bool AIsFullName);
    void UploadFile(const QString& ASourceFullName, const QString& ADestinationFullName,
        const QString& APermissions = {}) override;
    // The same from bytes at hand (read from their start, opened for
    // reading); a missing folder is made as for a file.
    void UploadFile(
        QIODevice* ASource, const QString& ADestinationFullName, const QString& APermissions = {});
    void DownloadFile(const QString& ASourceFullName, const QString& ADestinationFullName) override;
    void CopyRemoteFile(const QString& ASourceFullName, const QString& ADestinationFullName,
        const QString& APermissions = {});
    void MoveFile(const QString& ASourceFullName, const QString& ADestinationFullName);
    void RemoveFile(const QString& AFullFileName) override;
    void RenameFile(const QString& AOldPath, const QString& ANewPath) override;
    qint64 Size(const QString& AFileName) override;
    void SetPermissions(const QString& AFullName, int APermissionsBitMask) override;

    // Listings of the current folder (names, or raw lines with ADetails).
    void List(QStringList& ADest, const QString& ASpecifier = {}, bool ADetails = true);
    void List();
    TFTPClientListItems GetFileList(const QString& AFullPath)
    {
        return GetFileList(AFullPath, QStringLiteral("*.*"));
    }
    TFTPClientListItems GetFileList(const QString& AFullPath, const QString& ASpecifier) override;
    QStringList GetFileStringList(
        const QString& AFullPath, const QString& ASpecifier, bool ADetails);
    QString GetLastModifiedFileName(const QString& AFullFileMask) override;

    // Properties.
    TFileProtocol FileProtocol() const { return settings_.FileProtocol; }
    bool IsFTP() const { return settings_.FileProtocol == TFileProtocol::fpFTP; }
    bool IsFTPS() const { return settings_.FileProtocol == TFileProtocol::fpFTPS; }
    bool IsFTPES() const { return settings_.FileProtocol == TFileProtocol::fpFTPES; }
    bool IsSFTP() const { return settings_.FileProtocol == TFileProtocol::fpSFTP; }
    QString Host() const { return session_ ? settings_.Server : QString(); }
    int Port() const { return session_ ? settings_.Port : 0; }
    // The time-out after clamping, in seconds.
    int ConnectTimeout() const { return settings_.ConnectTimeout; }
    bool Connected() const override;
    QString LoginDir() const override { return loginDir_; }
    QString CurrentDir() const override { return currentDir_; }
    QString LastErrorMessage() const override { return lastErrorMessage_; }
    void SetLastErrorMessage(const QString& AValue) { lastErrorMessage_ = AValue; }
    // The last GetFileList failed (its empty result is no empty folder).
    bool LastListFailed() const override { return lastListFailed_; }
    TFTPHostKeyChange LastHostKeyChange() const override { return hostKeyChange_; }
    void AcceptHostKey(const QString& AOfferedFingerprint) override;
    const TFTPClientListItems& DirectoryListing() const { return directoryListing_; }
    void SetForceExecuteWorkEvent(bool AValue) { forceWorkEvent_ = AValue; }

    TFTPFileDownloadBegin OnFTPFileDownloadBegin;
    TFTPFileDownload OnFTPFileDownload;

    // The permission text: the given one, else the default, else "755".
    static QString ResolvePermissions(const QString& APermissions, const QString& ADefault);

private:
    TRemoteFileSession& Session();
    void MakeSession();
    QString FullPath(const QString& APath, bool AIsFullName) const;
    void Note(const QString& AText) const;
    void PutFrom(QIODevice* ASource, const QString& AFullName);
    // The upload's folder made when missing, AStore run with the full
    // remote name, then the file's permissions set.
    void UploadTo(const QString& ADestinationFullName, const QString& APermissions,
        const std::function<void(const QString&)>& AStore);

    TFTPClientSettings settings_;
    std::unique_ptr<TRemoteFileSession> session_;
    // Guards replacing the session against CloseSocket from another thread.
    mutable std::mutex sessionMutex_;
    QString caFile_;
    QString knownHostsFolder_;
    TFTPHostKeyChange hostKeyChange_;
    std::function<void(const QString&)> log_;
    QString loginDir_;
    QString currentDir_;
    QString lastErrorMessage_;
    bool lastListFailed_ = false;
    QString folderPermissions_;
    QString filePermissions_;
    TFTPClientListItems directoryListing_;
    QSet<QString> uploadFolders_;  // found or made by this connection
    bool createdConnecting_ = false;
    bool downloadStarted_ = false;
    bool forceWorkEvent_ = false;
};

// The file-transfer service of this library (clients are TFTPClient).
void RegisterFileTransferService();

}  // namespace tb
