/*
 * Drives one remote connection, over FTP or SFTP, for callers that upload, download, list and
 * arrange files. Names are checked and made absolute here, then go to a session object that does
 * the protocol work. InitializeClient stores the settings and makes the session, and Connect opens
 * it and notes the login folder. The client keeps the current folder itself and resolves relative
 * names against it, so a call that changes folders also affects later relative names. Failures
 * travel as EFTPClientError; several methods that answer a bool turn them into false and a text in
 * lastErrorMessage_.
 */
#include "transfer/FTPClient.h"

#include "app/AppSettings.h"
#include "foundation/DataFolder.h"
#include "foundation/PathUtils.h"
#include "transfer/FtpListParser.h"
#include "transfer/FtpSession.h"
#include "transfer/RemoteFileSession.h"
#include "transfer/ShopFileTransferOps.h"

#include <QtCore/QFile>
#include <QtCore/QMutex>
#include <QtCore/QSaveFile>
#include <QtCore/QTemporaryFile>

namespace tb {

namespace {

// Guards the slot below; both functions that touch the slot take it first.
QMutex gSftpFactoryLock;

TSftpSessionFactory& sftpFactorySlot()
{
    static TSftpSessionFactory factory;
    return factory;
}

// A remote name with a line break or NUL would end the command it is put
// into and start another: refused before anything is built.
void checkRemotePath(const QString& path)
{
    if (path.contains(QLatin1Char('\r')) || path.contains(QLatin1Char('\n'))
        || path.contains(QChar(0)))
        throw EFTPClientError(QStringLiteral(
            "The remote name holds a line break or a NUL character and was refused."));
}

// Both stripped of one leading and one trailing "/".
QString ftpClientBareDir(const QString& path)
{
    QString out = path;
    if (out.startsWith(QLatin1Char('/')))
        out.remove(0, 1);
    if (out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

// Keeps at least one character, so the root stays "/"; "/www//" becomes "/www".
QString withoutTrailingSlash(const QString& path)
{
    QString out = path;
    while (out.size() > 1 && out.endsWith(QLatin1Char('/')))
        out.chop(1);
    return out;
}

// Each call gives a new client with its settings in place but not connected; the caller owns it
// and calls Connect.
class TFileTransferServiceImpl : public IFileTransferService {
public:
    std::unique_ptr<IFTPClient> CreateClient(const TFTPClientSettings& ASettings) override
    {
        auto client = std::make_unique<TFTPClient>();
        client->InitializeClient(ASettings);
        return client;
    }
};

}  // namespace

// The answer of a session that does not override this: it throws whatever fingerprint is given.
void TRemoteFileSession::AcceptHostKey(const QString& AOfferedFingerprint)
{
    Q_UNUSED(AOfferedFingerprint);
    throw EFTPClientError(QStringLiteral("Host keys belong to SFTP connections only."));
}

// Takes effect with the next session made: MakeSession asks for the factory each time, and a
// session already in use stays as it is.
void SetSftpSessionFactory(TSftpSessionFactory AFactory)
{
    QMutexLocker lock(&gSftpFactoryLock);
    sftpFactorySlot() = std::move(AFactory);
}

TSftpSessionFactory SftpSessionFactory()
{
    // A copy leaves the lock, so the factory itself runs without holding it.
    QMutexLocker lock(&gSftpFactoryLock);
    return sftpFactorySlot();
}

void RegisterFileTransferService()
{
    SetFileTransferService(std::make_shared<TFileTransferServiceImpl>());
    RegisterShopFileTransferOps();
}

TFTPClient::TFTPClient(bool AConnect) : createdConnecting_(AConnect)
{
    // Read before anything else because MakeSession passes it to the session, which the lines
    // below may already make.
    caFile_ = ServiceSetting(ServiceKeys::CaFile);
    if (AConnect) {
        InitializeClientFromRegistry();
        Connect();
    }
}

TFTPClient::~TFTPClient()
{
    try {
        if (createdConnecting_)
            FinalizeClient();
        Disconnect();
    } catch (...) {  // NOLINT(bugprone-empty-catch): a destructor lets nothing out
    }
}

// The caller's value wins, then the default given, then 755; a text of blanks counts as none.
QString TFTPClient::ResolvePermissions(const QString& APermissions, const QString& ADefault)
{
    if (!APermissions.trimmed().isEmpty())
        return APermissions.trimmed();
    if (!ADefault.trimmed().isEmpty())
        return ADefault.trimmed();
    return QStringLiteral("755");
}

void TFTPClient::Note(const QString& AText) const
{
    if (log_)
        log_(AText);
}

void TFTPClient::InitializeClient(const TFTPClientSettings& ASettings)
{
    // The old session is closed first, while session_ still points to it.
    Disconnect();
    settings_ = ASettings;
    // Kept within 5 to 60: a 0 becomes 5, a 300 becomes 60.
    settings_.ConnectTimeout = qBound(5, settings_.ConnectTimeout, 60);
    folderPermissions_ = settings_.FolderPermissions;
    filePermissions_ = settings_.FilePermissions;
    {
        // CloseSocket uses the session under the same lock, so it cannot meet one that is just
        // being destroyed.
        std::lock_guard lock(sessionMutex_);
        session_.reset();
    }
    if (!IsSFTP()) {
        // This only writes a log line; settings_ keeps the version as chosen. Plain FTP uses no
        // TLS and gets no note.
        switch (settings_.FSslVersion) {
        case TSSLVersion::SSLv2:
        case TSSLVersion::SSLv3:
        case TSSLVersion::TLSv1:
        case TSSLVersion::TLSv1_1:
            if (!IsFTP())
                Note(QStringLiteral("The chosen SSL/TLS version is refused by the system's TLS "
                                    "library; connecting with TLS 1.2 or newer."));
            break;
        default:
            break;
        }
    }
    MakeSession();
}

void TFTPClient::MakeSession()
{
    // Stays null for SFTP when no factory is registered; Session() then throws on first use, not
    // this method.
    std::unique_ptr<TRemoteFileSession> made;
    if (!IsSFTP()) {
        made = std::make_unique<TFtpSession>(settings_, caFile_, log_);
    } else if (const TSftpSessionFactory factory = SftpSessionFactory()) {
        made = factory(settings_,
            knownHostsFolder_.isEmpty() ? GetUserDataDir(true) : knownHostsFolder_, log_);
    }
    // Declared before the lock and so destroyed after it is released: tearing down the old session
    // does not hold up a CloseSocket.
    std::unique_ptr<TRemoteFileSession> old;
    std::lock_guard lock(sessionMutex_);
    old = std::move(session_);
    session_ = std::move(made);
}

void TFTPClient::InitializeClientFromRegistry()
{
    TFTPClientSettings settings;
    ClearFTPClientSettings(settings);
    ReadFTPClientSettings(settings);
    InitializeClient(settings);
}

// The way to the session for calls that need one. The two texts tell apart why it can be null:
// SFTP without a factory, or no InitializeClient yet.
TRemoteFileSession& TFTPClient::Session()
{
    if (!session_) {
        if (IsSFTP())
            throw EFTPClientError(QStringLiteral("SFTP connections are not available yet."));
        throw EFTPClientError(QStringLiteral("The file-transfer client has no settings."));
    }
    return *session_;
}

bool TFTPClient::Connected() const
{
    return session_ && session_->Connected();
}

// Forgets what the last connection left (known upload folders, error text, host key change), then
// opens the session. Calling it while connected throws.
void TFTPClient::Connect()
{
    uploadFolders_.clear();
    lastErrorMessage_.clear();
    hostKeyChange_ = {};
    if (Connected())
        throw EFTPClientError(QStringLiteral("Already connected."));
    if (session_)
        // The CA file, the known-hosts folder or the log may have been set
        // after the settings.
        MakeSession();
    try {
        // Called inside the try so that the error for a null session is also kept in
        // lastErrorMessage_.
        Session().Connect();
    } catch (const EFTPHostKeyChanged& e) {
        // The details of the changed key are kept for the caller before the error goes on;
        // AcceptHostKey or the next Connect clears them.
        hostKeyChange_ = e.Change();
        lastErrorMessage_ = e.message();
        throw;
    } catch (const EFTPClientError& e) {
        lastErrorMessage_ = e.message();
        throw;
    }
    loginDir_ = session_->LoginDir();
    // Set before the attempt to enter the root: when the server refuses "/", the client stays in
    // the login folder.
    currentDir_ = loginDir_;
    SetRootDir();
}

void TFTPClient::AcceptHostKey(const QString& AOfferedFingerprint)
{
    Session().AcceptHostKey(AOfferedFingerprint);
    // Reached only when the session took the key; when it throws, the pending change stays.
    hostKeyChange_ = {};
}

// The session object stays, so Connect can follow without new settings. The folder memory goes, as
// it belongs to this connection.
void TFTPClient::Disconnect()
{
    if (session_)
        session_->Disconnect();
    loginDir_.clear();
    currentDir_.clear();
    uploadFolders_.clear();
}

// Aborts the session under the lock that guards its replacement, so the object cannot vanish
// during the call. The folders and the upload memory stay as they are until Disconnect or Connect.
void TFTPClient::CloseSocket()
{
    std::lock_guard lock(sessionMutex_);
    if (session_)
        session_->Abort();
}

// Every name that passes here is checked for line breaks and NUL first. A full name, or one with a
// leading "/", is taken from the root ("img/a.jpg" as a full name is "/img/a.jpg"); others are
// joined to currentDir_.
QString TFTPClient::FullPath(const QString& APath, bool AIsFullName) const
{
    checkRemotePath(APath);
    if (AIsFullName || APath.startsWith(QLatin1Char('/')))
        return IncludeLeadingSlash(APath);
    return IncludeLeadingSlash(BuildFtpPath({currentDir_, APath}));
}

// Enters a folder, from the root or from the current one. currentDir_ takes the path the session
// answers and only after success, so a refused folder leaves it unchanged.
void TFTPClient::ChangeDir(const QString& ADirName, bool AFromRoot)
{
    checkRemotePath(ADirName);
    QString name = ADirName;
    if (AFromRoot) {
        name = IncludeLeadingSlash(name);
        bool rootOk = true;
        try {
            Session().CheckFolder(QStringLiteral("/"));
        } catch (const EFTPClientError& e) {
            // A lost connection must not be taken for a root that is shut, so it goes on to the
            // caller.
            if (e.IsConnectionFailure())
                throw;
            rootOk = false;
        }
        // With the root shut, names are placed below the login folder: with login "/home/shop",
        // "/www" becomes "/home/shop/www", while "/home/shop/www" stays as it is.
        if (!rootOk && loginDir_.size() > 1 && !name.startsWith(loginDir_))
            name = withoutTrailingSlash(loginDir_) + name;
        if (name.trimmed().isEmpty())
            return;
        currentDir_ = Session().CheckFolder(name);
        return;
    }
    if (name.trimmed().isEmpty())
        return;
    currentDir_ = Session().CheckFolder(FullPath(name, false));
}

void TFTPClient::ChangeDirUp()
{
    const QString dir = withoutTrailingSlash(currentDir_);
    const qsizetype cut = dir.lastIndexOf(QLatin1Char('/'));
    // From "/www/img" the cut is at 4 and gives "/www"; from "/www" it is at 0, and from an empty
    // path -1, and both give "/".
    const QString parent = cut <= 0 ? QStringLiteral("/") : dir.left(cut);
    currentDir_ = Session().CheckFolder(parent);
}

void TFTPClient::SetRootDir()
{
    try {
        ChangeDir(QStringLiteral("/"), false);
    } catch (const std::exception&) {  // NOLINT(bugprone-empty-catch): the root may be shut
    }
}

void TFTPClient::SetCurrentDir(const QString& AValue)
{
    // A relative value therefore counts from the root, or from the folder the client is in when
    // the root is shut.
    SetRootDir();
    ChangeDir(AValue, false);
}

QString TFTPClient::RetrieveAbsolutePath(const QString& APath)
{
    if (!session_)
        return QStringLiteral("/");
    // FTP: PWD after the last CWD named the server's current folder (on
    // most servers with links resolved).
    if (!IsSFTP())
        return currentDir_;
    return Session().AbsolutePath(FullPath(APath.isEmpty() ? currentDir_ : APath, false));
}

// Looks a folder up by its full path without changing currentDir_. The current folder itself is
// answered without asking the server: "/www/" and "www" count as the same.
bool TFTPClient::FTPDirectoryExists(const QString& AFullDir)
{
    if (ftpClientBareDir(AFullDir) == ftpClientBareDir(currentDir_))
        return true;
    try {
        Session().CheckFolder(FullPath(AFullDir, true));
        return true;
    } catch (const EFTPClientError& e) {
        lastErrorMessage_ = e.message();
        return false;
    }
}

// Looks below the current folder even when the name begins with "/". With ANeedChangeUp false the
// client moves into the folder it found; with true it stays where it was.
bool TFTPClient::FTPDirectoryExists(const QString& ADirName, bool ANeedChangeUp)
{
    try {
        const QString found = Session().CheckFolder(FullPath(ExcludeLeadingSlash(ADirName), false));
        if (!ANeedChangeUp)
            currentDir_ = found;
        return true;
    } catch (const EFTPClientError& e) {
        lastErrorMessage_ = e.message();
        return false;
    }
}

bool TFTPClient::FTPFileExists(const QString& AFullName)
{
    QString full;
    try {
        full = FullPath(AFullName, true);
    } catch (const EFTPClientError& e) {
        lastErrorMessage_ = e.message();
        return false;
    }
    // A missing folder ends the search early; lastErrorMessage_ then holds the reason from the
    // folder check.
    if (!FTPDirectoryExists(ExtractFtpDir(full)))
        return false;
    try {
        // A negative size means the session got none, which does not yet prove the file missing.
        if (Session().Size(full) >= 0)
            return true;
        // A server that refuses SIZE still lists the file.
        const QString name = ExtractFtpFileName(full);
        for (const TFTPClientListItem& item : Session().List(ExtractFtpDir(full)))
            if (item.FileName == name && !item.IsDirectory())
                return true;
        lastErrorMessage_ = QStringLiteral("The file %1 does not exist.").arg(full);
        return false;
    } catch (const EFTPClientError& e) {
        lastErrorMessage_ = e.message();
        return false;
    }
}

void TFTPClient::MakeDir(const QString& ADirName, const QString& APermissions)
{
    Session().MakeFolder(
        FullPath(ADirName, false), ResolvePermissions(APermissions, folderPermissions_));
}

// Throws a general text when a folder cannot be made; the server's own reason is in
// lastErrorMessage_. A name with a line break throws its own error.
void TFTPClient::MakeDirectory(const QString& APath)
{
    if (!FTPForceDirectories(APath, false))
        throw EFTPClientError(QStringLiteral("Can not make directory"));
}

// Walks the path part by part, entering each folder and making it when the server refuses. On
// success the client is left in the last folder; a failure midway leaves it in the last one it
// entered, and folders already made stay.
bool TFTPClient::FTPForceDirectories(const QString& ATargetDirectory, bool ARaiseException)
{
    checkRemotePath(ATargetDirectory);
    QString target = ATargetDirectory;
    try {
        // Below the login folder only when the prefix ends at a "/": a
        // sibling "/www/shop2" of "/www/shop" is not below it.
        const QString login = withoutTrailingSlash(loginDir_);
        // With login "/www/shop", the target "/www/shop/img/a" starts in the login folder and
        // leaves "/img/a", so the folders above the login are never asked for. A target without a
        // leading "/" starts in the current folder.
        if (login.size() > 1 && (target == login || target.startsWith(login + QLatin1Char('/')))) {
            ChangeDir(login, true);
            target.remove(0, login.size());
        } else if (target.startsWith(QLatin1Char('/'))) {
            SetRootDir();
        }
        for (const QString& part : target.trimmed().split(QLatin1Char('/'))) {
            if (part.trimmed().isEmpty())
                continue;
            try {
                ChangeDir(part, false);
            } catch (const EFTPClientError& e) {
                // Only a server's refusal is read as "not there yet"; making a folder would not
                // help with a lost connection or a local error.
                if (!e.IsServerReply() || e.IsConnectionFailure())
                    throw;
                MakeDir(part);
                ChangeDir(part, false);
            }
        }
        return true;
    } catch (const EFTPClientError& e) {
        if (ARaiseException)
            throw;
        lastErrorMessage_ = e.message();
        return false;
    }
}

void TFTPClient::RemoveDirectory(const QString& APath)
{
    // The whole memory is dropped, since the removed folder may be one of the known ones or lie
    // above them; the next upload looks again.
    uploadFolders_.clear();
    Session().RemoveFolder(FullPath(APath, true));
}

void TFTPClient::Get(const QString& ASourceFile, QIODevice* ATarget, bool AIsFullName)
{
    Session().Download(FullPath(ASourceFile, AIsFullName), ATarget, {});
}

void TFTPClient::Put(const QString& ALocalFile, const QString& ADestFile, bool AIsFullName)
{
    QFile file(ALocalFile);
    if (!file.open(QIODevice::ReadOnly))
        throw EFTPClientError(
            QStringLiteral("Cannot read the file %1: %2").arg(ALocalFile, file.errorString()));
    PutFrom(&file, FullPath(ADestFile, AIsFullName));
}

void TFTPClient::PutFrom(QIODevice* ASource, const QString& AFullName)
{
    // Upload progress goes out through the download event, and only when forceWorkEvent_ is set.
    Session().Upload(ASource, AFullName, [this](qint64 done) {
        if (forceWorkEvent_ && OnFTPFileDownload)
            OnFTPFileDownload(this, done);
        return true;
    });
}

void TFTPClient::Delete(const QString& AFilename, bool AIsFullName)
{
    Session().RemoveFile(FullPath(AFilename, AIsFullName));
}

// The two overloads differ only in how they store the data; the folder, the memory and the
// permissions are UploadTo's work.
void TFTPClient::UploadFile(const QString& ASourceFullName, const QString& ADestinationFullName,
    const QString& APermissions)
{
    UploadTo(ADestinationFullName, APermissions,
        [&](const QString& ADest) { Put(ASourceFullName, ADest, true); });
}

void TFTPClient::UploadFile(
    QIODevice* ASource, const QString& ADestinationFullName, const QString& APermissions)
{
    UploadTo(ADestinationFullName, APermissions, [&](const QString& ADest) {
        // Rewound so that the whole source is sent, wherever the caller left its position.
        ASource->seek(0);
        PutFrom(ASource, ADest);
    });
}

// Makes sure of the folder, stores through AStore, then sets the permissions. AStore runs at most
// once and before the return, so the callers' lambdas may capture by reference.
void TFTPClient::UploadTo(const QString& ADestinationFullName, const QString& APermissions,
    const std::function<void(const QString&)>& AStore)
{
    const QString dest = FullPath(ADestinationFullName, true);
    const QString folder = ExtractFtpDir(dest);
    // A folder this connection found or made is not looked up again (many
    // pictures go to one folder); a failed store forgets it.
    if (!uploadFolders_.contains(folder)) {
        if (!FTPDirectoryExists(folder))
            FTPForceDirectories(folder, true);
        uploadFolders_.insert(folder);
    }
    try {
        AStore(dest);
    } catch (const std::exception&) {
        // The folder may have gone since it was noted, so the next attempt must look it up, and
        // make it, again.
        uploadFolders_.remove(folder);
        throw;
    }
    // Only after the store, when the file exists. An error here reaches the caller although the
    // file is already on the server.
    SetPermissions(dest, ResolvePermissions(APermissions, filePermissions_).toInt());
}

void TFTPClient::SetPermissions(const QString& AFullName, int APermissionsBitMask)
{
    // The mode is a decimal number whose digits are the octal ones: "644" arrives as 644. A text
    // that is no number arrives as 0 and so gives 755.
    const int mode = APermissionsBitMask > 0 ? APermissionsBitMask : 755;
    Session().SetPermissions(FullPath(AFullName, true), mode);
}

void TFTPClient::DownloadFile(const QString& ASourceFullName, const QString& ADestinationFullName)
{
    const QString source = FullPath(ASourceFullName, true);
    // The size is asked for only when someone listens. A failed or unknown size is reported as 0
    // and does not stop the download.
    if (OnFTPFileDownloadBegin) {
        qint64 size = 0;
        try {
            size = Session().Size(source);
        } catch (const EFTPClientError&) {
            size = 0;
        }
        OnFTPFileDownloadBegin(this, size < 0 ? 0 : size);
    }
    // Written beside the target and put in its place only when complete:
    // a failed download leaves the earlier file as it was.
    QSaveFile target(ADestinationFullName);
    if (!target.open(QIODevice::WriteOnly))
        throw EFTPClientError(QStringLiteral("Cannot write the file %1: %2")
                                  .arg(ADestinationFullName, target.errorString()));
    // Lets progress events out for this download without forceWorkEvent_; it is reset on both ways
    // out, so that later transfers do not inherit it.
    downloadStarted_ = true;
    try {
        Session().Download(source, &target, [this](qint64 done) {
            if ((downloadStarted_ || forceWorkEvent_) && OnFTPFileDownload && done > 0)
                OnFTPFileDownload(this, done);
            return true;
        });
    } catch (...) {
        downloadStarted_ = false;
        target.cancelWriting();
        throw;
    }
    downloadStarted_ = false;
    if (!target.commit())
        throw EFTPClientError(QStringLiteral("Cannot write the file %1: %2")
                                  .arg(ADestinationFullName, target.errorString()));
}

void TFTPClient::CopyRemoteFile(const QString& ASourceFullName, const QString& ADestinationFullName,
    const QString& APermissions)
{
    const QString source = FullPath(ASourceFullName, true);
    const QString dest = FullPath(ADestinationFullName, true);
    // Through a temporary file, so that a large file never sits in memory.
    QTemporaryFile spill;
    if (!spill.open())
        throw EFTPClientError(
            QStringLiteral("Cannot make a temporary file: %1").arg(spill.errorString()));
    Session().Download(source, &spill, {});
    // The download leaves the position at the end; without this the upload would start there and
    // send nothing.
    spill.seek(0);
    try {
        // Tried without looking for the folder first, which saves requests when it exists. A
        // refusal is met by making the folder and trying once more; a second failure goes to the
        // caller.
        Session().Upload(&spill, dest, {});
    } catch (const EFTPClientError& e) {
        if (!e.IsServerReply() || e.IsConnectionFailure())
            throw;
        FTPForceDirectories(ExtractFtpDir(dest), true);
        // The refused attempt may already have read part of the file.
        spill.seek(0);
        Session().Upload(&spill, dest, {});
    }
    SetPermissions(dest, ResolvePermissions(APermissions, filePermissions_).toInt());
}

// A copy through this machine, then a deletion. The source is removed only when the copy and its
// permissions succeeded; an error at the deletion leaves both files. RenameFile leaves the work to
// the server instead.
void TFTPClient::MoveFile(const QString& ASourceFullName, const QString& ADestinationFullName)
{
    CopyRemoteFile(ASourceFullName, ADestinationFullName);
    RemoveFile(ASourceFullName);
}

void TFTPClient::RemoveFile(const QString& AFullFileName)
{
    Session().RemoveFile(FullPath(AFullFileName, true));
}

void TFTPClient::RenameFile(const QString& AOldPath, const QString& ANewPath)
{
    Session().Rename(FullPath(AOldPath, true), FullPath(ANewPath, true));
}

qint64 TFTPClient::Size(const QString& AFileName)
{
    return Session().Size(FullPath(AFileName, true));
}

void TFTPClient::List(QStringList& ADest, const QString& ASpecifier, bool ADetails)
{
    directoryListing_.clear();
    const QStringList lines = GetFileStringList(currentDir_, ASpecifier, ADetails);
    // ADest keeps its earlier content when nothing matched or the listing failed; lastListFailed_
    // tells the two apart.
    if (!lines.isEmpty())
        ADest = lines;
}

void TFTPClient::List()
{
    directoryListing_ = GetFileList(currentDir_);
}

// Enters the folder and lists it, so currentDir_ moves there as a side effect; a blank path or
// "/." lists the current folder. Errors do not leave as exceptions but set lastListFailed_, which
// each call resets first.
TFTPClientListItems TFTPClient::GetFileList(const QString& AFullPath, const QString& ASpecifier)
{
    lastListFailed_ = false;
    TFTPClientListItems out;
    try {
        QString path = AFullPath.trimmed();
        if (!path.isEmpty() && path != QLatin1String("/."))
            currentDir_ = Session().CheckFolder(FullPath(path, false));
        for (const TFTPClientListItem& item : Session().List(currentDir_)) {
            if (item.FileName == QLatin1String(".") || item.FileName == QLatin1String(".."))
                continue;
            // "*.*" stands for everything, names without a dot included; other masks are matched
            // by name.
            if (ASpecifier.trimmed() != QLatin1String("*.*")
                && !MatchesFtpMask(item.FileName, ASpecifier))
                continue;
            out.append(item);
        }
    } catch (const std::exception& e) {
        // An empty result still, but one that says it failed.
        lastListFailed_ = true;
        lastErrorMessage_ = ExceptionText(e);
        out.clear();
    }
    return out;
}

QStringList TFTPClient::GetFileStringList(
    const QString& AFullPath, const QString& ASpecifier, bool ADetails)
{
    QStringList out;
    for (const TFTPClientListItem& item : GetFileList(AFullPath)) {
        const QString text = ADetails ? item.Data : item.FileName;
        // The mask is held against the text that is returned: with ADetails that is the whole
        // listing line, not the name alone.
        if (ASpecifier.trimmed().isEmpty() || MatchesFtpMask(text, ASpecifier))
            out.append(text);
    }
    return out;
}

// Finds the newest file that matches a full path with a mask and answers its full name. It is
// empty when nothing fits and also when the listing failed, which lastListFailed_ shows.
QString TFTPClient::GetLastModifiedFileName(const QString& AFullFileMask)
{
    const QString mask = IncludeLeadingSlash(AFullFileMask.trimmed());
    const qsizetype cut =
        std::max(mask.lastIndexOf(QLatin1Char('/')), mask.lastIndexOf(QLatin1Char(':')));
    const QString folder = mask.left(cut + 1);
    const TFTPClientListItems items = GetFileList(folder, ExtractFtpFileName(mask));
    // Points into items, which must therefore stay alive and unchanged until the name is built.
    const TFTPClientListItem* newest = nullptr;
    for (const TFTPClientListItem& item : items) {
        if (!item.ModifiedDate.isValid() || item.IsDirectory())
            continue;
        // Of files with the same date the first one listed stays.
        if (newest == nullptr || item.ModifiedDate > newest->ModifiedDate)
            newest = &item;
    }
    if (newest == nullptr)
        return {};
    return IncludeTrailingSlash(folder) + newest->FileName;
}

}  // namespace tb
