#pragma once
// The file-transfer service as the subsystems below the transfer library
// reach it (the import/export engine, the import sources, the connection
// wizard and the preferences): a factory of remote-file clients on a
// file-transfer record, and the remote browser's file or folder choice. The
// transfer library and its window library register the real ones at start;
// without a registration a caller gets EFileTransferUnavailable, never a
// crash.
//
// Threads: register in the main thread before anything uses the service;
// CreateFTPClient may then be called from any thread, and each client
// belongs to the thread that uses it. BrowseRemoteFile: main thread.

#include "foundation/Exception.h"
#include "settings/FileTransferSettings.h"
#include "settings/SettingsTypes.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

class TConfigItem;

// No client factory or no browser is registered.
class EFileTransferUnavailable : public Exception {
public:
    using Exception::Exception;
};

// An SFTP server whose host key differs from the one stored for it: what the
// user is shown before deciding to trust the new key. Empty Host: none.
struct TFTPHostKeyChange {
    QString Host;
    QString StoredFingerprint;  // "SHA256:..."
    QString OfferedFingerprint;
};

// A failed client operation; ReplyCode is the FTP reply code (or the SFTP
// status), -1 when no server reply stands behind it.
class EFTPClientError : public Exception {
public:
    explicit EFTPClientError(
        const QString& message, int replyCode = -1, bool connectionFailure = false)
        : Exception(message), replyCode_(replyCode), connectionFailure_(connectionFailure)
    {
    }
    int ReplyCode() const { return replyCode_; }
    bool IsServerReply() const { return replyCode_ >= 0; }
    bool IsConnectionFailure() const { return connectionFailure_; }

private:
    int replyCode_;
    bool connectionFailure_;
};

// Connect refused: the SFTP server's host key is not the one stored for it.
class EFTPHostKeyChanged : public EFTPClientError {
public:
    EFTPHostKeyChanged(const QString& message, TFTPHostKeyChange change)
        : EFTPClientError(message, -1, true), change_(std::move(change))
    {
    }
    const TFTPHostKeyChange& Change() const { return change_; }

private:
    TFTPHostKeyChange change_;
};

// One remote-file connection (FTP, FTPS, FTPES or SFTP). Operations throw
// the client's error (server reply code and text kept) except where a
// comment says otherwise.
class IFTPClient {
public:
    virtual ~IFTPClient() = default;
    virtual void Connect() = 0;
    // Never throws.
    virtual void Disconnect() = 0;
    virtual bool Connected() const = 0;
    virtual QString LoginDir() const = 0;
    virtual QString CurrentDir() const = 0;
    virtual void ChangeDir(const QString& ADirName, bool AFromRoot) = 0;
    // False with the reason in LastErrorMessage.
    virtual bool FTPDirectoryExists(const QString& AFullDir) = 0;
    virtual bool FTPFileExists(const QString& AFullName) = 0;
    virtual void MakeDirectory(const QString& APath) = 0;
    virtual void UploadFile(const QString& ASourceFullName, const QString& ADestinationFullName,
        const QString& APermissions) = 0;
    virtual void DownloadFile(
        const QString& ASourceFullName, const QString& ADestinationFullName) = 0;
    virtual void RemoveFile(const QString& AFullFileName) = 0;
    virtual void RenameFile(const QString& AOldPath, const QString& ANewPath) = 0;
    virtual qint64 Size(const QString& AFileName) = 0;
    // The permission digits as the settings write them (775 is rwxrwxr-x).
    virtual void SetPermissions(const QString& AFullName, int AMask) = 0;
    // An empty listing when listing failed, with LastListFailed set and the
    // reason in LastErrorMessage.
    virtual TFTPClientListItems GetFileList(
        const QString& AFullPath, const QString& ASpecifier) = 0;
    virtual QString GetLastModifiedFileName(const QString& AFullFileMask) = 0;
    virtual QString LastErrorMessage() const = 0;
    virtual bool LastListFailed() const = 0;
    // After Connect was refused for a changed host key: the host and both
    // fingerprints (also in LastErrorMessage); else empty. Silent and
    // scheduled runs leave it at that: the connection stays refused.
    virtual TFTPHostKeyChange LastHostKeyChange() const = 0;
    // The user's yes, after seeing both fingerprints: stores the key with
    // AOfferedFingerprint for the host when the server still offers it
    // (throws, nothing changed, when it offers another). Connect again after.
    virtual void AcceptHostKey(const QString& AOfferedFingerprint) = 0;
};

// What the remote browser is asked to choose.
struct TFileTransferBrowseRequest {
    TFTPClientSettings Settings;
    bool FolderMode = false;  // a folder, not a file
    QString InitialPath;
    QString BaseFolder;  // relative to the login folder
    bool LockHomeDir = false;
    bool ShowLinks = true;
};

class IFileTransferService {
public:
    virtual ~IFileTransferService() = default;
    virtual std::unique_ptr<IFTPClient> CreateClient(const TFTPClientSettings& ASettings) = 0;
};

// The browser's choice: true with the chosen path (relative to the login
// folder) in APath; false when the user cancelled, or with the reason in
// AError when the browser could not work.
using TFileTransferBrowser = std::function<bool(
    const TFileTransferBrowseRequest& ARequest, QString& APath, QString& AError)>;

// What the shop's file layout says about a connected client's folders (the
// store-root test of the connection wizard), and the task manager's bracket
// around a connection made outside its queue. The transfer library registers
// it at start. Any thread; the client passed in is the caller's.
class IShopFileTransferOps {
public:
    virtual ~IShopFileTransferOps() = default;
    // Marker folders, one per line, that lie below the shop's root.
    virtual QString GetFTPDirectoryForTest() = 0;
    // Whether an existing bridge file is sent again after its login was taken over.
    virtual bool GetForceSendBridge() = 0;
    // Whether the client's current folder is the shop's root; the client
    // stays in the last folder reached. Throws what the client throws.
    virtual bool CheckIsStoreRootDir(IFTPClient& AFTP) = 0;
    // False while no task manager runs: the bracket is then skipped.
    virtual bool BeginExternalConnect() { return false; }
    virtual void EndExternalConnect() { }

    // A picture as it is to go to the shop's server: the file to send, which
    // is AFile itself when nothing is done to it (or it cannot be done), or
    // a file below AScratchFolder (the caller's, existing) written for the
    // shop image name AShopName.
    using TPicturePreparer = std::function<QString(
        const QString& AFile, const QString& AShopName, const QString& AScratchFolder)>;
    // What the transfer queue does to the pictures of AProfile (its
    // watermark, no resize), for a picture sent outside the queue; the
    // profile's settings are read now. Null when nothing is done to them.
    virtual TPicturePreparer ShopPicturePreparer(const TConfigItem& AProfile)
    {
        (void)AProfile;
        return {};
    }
};

void SetShopFileTransferOps(std::shared_ptr<IShopFileTransferOps> AOps);
// Null when none is registered.
IShopFileTransferOps* ShopFileTransferOps();

// A later registration replaces the earlier one; null removes it.
void SetFileTransferService(std::shared_ptr<IFileTransferService> AService);
IFileTransferService* FileTransferService();
void SetFileTransferBrowser(TFileTransferBrowser ABrowser);

// A client of the registered service for the record. Throws
// EFileTransferUnavailable when none is registered.
std::unique_ptr<IFTPClient> CreateFTPClient(const TFTPClientSettings& ASettings);
// The registered browser's choice; without one false with the reason in AError.
bool BrowseRemoteFile(const TFileTransferBrowseRequest& ARequest, QString& APath, QString& AError);

}  // namespace tb
