/*
 * Carries the client's remote file operations over an SFTP connection and turns the SSH layer's
 * errors into the client's own. The constructor makes session options and log notes from the
 * settings; Connect logs the notes and opens connection_, on which the other operations then work.
 * Most of them run inside sftpCall, which hands a caught TSshError to rethrowSshError, so the
 * caller sees EFTPHostKeyChanged or an EFTPClientError that tells whether the connection is lost.
 * CheckFolder and List share one special case: a folder above the login folder that the server
 * refuses to show still counts as a folder.
 */
#include "transfer/SftpSession.h"

#include "platform/sftp/SftpConnection.h"
#include "transfer/FTPClient.h"

#include <QtCore/QIODevice>

namespace tb {

namespace {

QString sftpCipherNote(TSftpCiphers ACipher)
{
    return QStringLiteral("The SFTP cipher choice %1 is not offered by the SSH library; "
                          "connecting with the automatic choice.")
        .arg(static_cast<int>(ACipher));
}

// The failures that leave the connection unusable.
bool sftpConnectionFailure(TSftpFailure AFailure)
{
    // A failure not named here, such as PermissionDenied, concerns one request only, and the
    // session can go on. The answer becomes the last argument of EFTPClientError.
    return AFailure == TSftpFailure::ConnectionLost || AFailure == TSftpFailure::TimedOut
        || AFailure == TSftpFailure::Aborted;
}

// The order of the casts matters: the two special errors are looked for first, because the last
// throw takes whatever is left and reports it with status -1 as a lost connection.
[[noreturn]] void rethrowSshError(const TSshError& AError)
{
    if (const auto* changed = dynamic_cast<const TSshHostKeyChanged*>(&AError))
        throw EFTPHostKeyChanged(changed->message(),
            TFTPHostKeyChange{
                changed->host(), changed->storedFingerprint(), changed->offeredFingerprint()});
    if (const auto* sftp = dynamic_cast<const TSftpError*>(&AError))
        throw EFTPClientError(
            sftp->message(), sftp->status(), sftpConnectionFailure(sftp->failure()));
    // Errors of the SSH session: the connection or the login failed.
    throw EFTPClientError(AError.message(), -1, true);
}

// Runs AWork with the SSH layer's errors as the client's.
template <typename T> auto sftpCall(T&& AWork) -> decltype(AWork())
{
    // The return type follows the callable, so a lambda without a result works as well. An
    // exception that is no TSshError passes through unchanged; CheckFolder and Size count on that
    // when they throw EFTPClientError from inside the lambda.
    try {
        return AWork();
    } catch (const TSshError& e) {
        rethrowSshError(e);
    }
}

// Gives a folder one spelling, so that paths can be compared as text: "/home/shop//" becomes
// "/home/shop", "/" stays as it is because of the size test, and an empty path becomes "/".
QString sftpFolderText(const QString& APath)
{
    QString path = APath;
    while (path.size() > 1 && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    return path.isEmpty() ? QStringLiteral("/") : path;
}

unsigned sftpMode(const QString& APermissions)
{
    return SftpPermissionsToMode(PermissionsToSftpAttributes(APermissions));
}

TFTPClientListItem sftpListItem(const TSftpEntry& AEntry)
{
    TFTPClientListItem item;
    item.FileName = AEntry.name;
    item.Size = AEntry.size;
    item.SizeAvail = true;
    item.ModifiedDate = AEntry.modified;
    item.PermissionDisplay = AEntry.permissionText;
    switch (AEntry.type) {
    case TSftpEntryType::Folder:
        item.ItemType = TFTPItemType::ditDirectory;
        break;
    case TSftpEntryType::Link:
        item.ItemType =
            AEntry.linkToFolder ? TFTPItemType::ditSymbolicLinkDir : TFTPItemType::ditSymbolicLink;
        break;
    // Whatever is neither a folder nor a link is listed as a plain file.
    default:
        item.ItemType = TFTPItemType::ditFile;
        break;
    }
    if (!AEntry.longName.isEmpty()) {
        item.Data = AEntry.longName;
    } else {
        // The "ls -l" form the FTP listings have, when the server sent none.
        item.Data = QStringLiteral("%1 1 %2 %3 %4 %5 %6")
                        .arg(AEntry.permissionText, AEntry.owner, AEntry.group)
                        .arg(AEntry.size)
                        .arg(AEntry.modified.toString(QStringLiteral("MMM dd HH:mm")), AEntry.name);
    }
    // A long name from the server may already show the link's target; the test for the arrow keeps
    // it from being added twice.
    if (AEntry.type == TSftpEntryType::Link && !AEntry.linkTarget.isEmpty()
        && !item.Data.contains(QLatin1String(" -> ")))
        item.Data += QStringLiteral(" -> ") + AEntry.linkTarget;
    return item;
}

}  // namespace

TSshSessionOptions SftpSessionOptions(
    const TFTPClientSettings& ASettings, const QString& AKnownHostsFolder, QStringList* ANotes)
{
    TSshSessionOptions o;
    o.host = ASettings.Server.trimmed();
    o.port = ASettings.Port > 0 ? ASettings.Port : SFTPDefaultPort;
    o.user = ASettings.Username;
    // Only the credential of the chosen kind is copied; the other one stays unset in the options.
    if (ASettings.AuthType == TAuthType::atByKeyFile) {
        o.authType = TSshAuthType::PublicKey;
        o.privateKey = ASettings.PrivateKey;
    } else {
        o.authType = TSshAuthType::Password;
        o.password = ASettings.Password;
    }
    // A setting of 0 gives 5 seconds and one of 300 gives 60.
    o.timeoutSeconds = qBound(5, ASettings.ConnectTimeout, 60);
    o.knownHostsFolder = AKnownHostsFolder;
    QStringList notes;
    // The library's defaults (chacha20-poly1305, AES-GCM, AES-CTR) for Auto;
    // of the single ciphers only the AES-CTR ones are still offered.
    switch (ASettings.FSftpCiphers) {
    case TSftpCiphers::scAuto:
        break;
    case TSftpCiphers::scAES128_ctr:
        o.ciphers = QStringLiteral("aes128-ctr");
        break;
    case TSftpCiphers::scAES192_ctr:
        o.ciphers = QStringLiteral("aes192-ctr");
        break;
    case TSftpCiphers::scAES256_ctr:
        o.ciphers = QStringLiteral("aes256-ctr");
        break;
    // The cipher list stays untouched here, so the session connects as with scAuto and the note
    // tells the user why.
    default:
        notes.append(sftpCipherNote(ASettings.FSftpCiphers));
        break;
    }
    if (ASettings.Proxy.Using)
        notes.append(QStringLiteral("SFTP connects directly: the proxy is not used."));
    // Replaces what the caller's list held, also when there is nothing to note.
    if (ANotes)
        *ANotes = notes;
    return o;
}

// Members are initialised in the order the class declares them: notes_ exists before
// SftpSessionOptions writes to it, and options_ is complete before the connection receives it.
TSftpSession::TSftpSession(
    const TFTPClientSettings& ASettings, const QString& AKnownHostsFolder, const TRemoteLog& ALog)
    : notes_(), options_(SftpSessionOptions(ASettings, AKnownHostsFolder, &notes_)), log_(ALog),
      connection_(std::make_unique<TSftpConnection>(options_))
{
}

// Defined here because the header only forward-declares TSftpConnection, and unique_ptr needs the
// complete type to delete it.
TSftpSession::~TSftpSession() = default;

void TSftpSession::Connect()
{
    // The notes are logged before the attempt, so they can be read even when connecting throws.
    // They are not cleared, and a second Connect logs them again.
    if (log_) {
        for (const QString& note : notes_)
            log_(note);
        log_(QStringLiteral("Connecting to %1:%2 over SFTP as %3")
                 .arg(options_.host)
                 .arg(options_.port)
                 .arg(options_.user));
    }
    // libssh speaks SFTP version 3, the version OpenSSH serves, whatever a
    // server offers beyond it.
    sftpCall([this] { connection_->connect(); });
    if (log_)
        log_(QStringLiteral("Logged in by %1; login folder %2")
                 .arg(connection_->session().authMethod(), connection_->loginDir()));
}

void TSftpSession::Disconnect()
{
    connection_->disconnect();
}

bool TSftpSession::Connected() const
{
    return connection_->isConnected();
}

QString TSftpSession::LoginDir() const
{
    return connection_->loginDir();
}

// Compares paths only and asks the server nothing; the callers test for PermissionDenied
// themselves. With the login folder "/home/shop", both "/" and "/home" give true, while
// "/home/shop" itself and "/home/sh" give false. The slash added to the path rules out the latter,
// and the root needs its own test because "//" would match nothing.
bool TSftpSession::IsHiddenParentOfLogin(const QString& APath) const
{
    const QString login = sftpFolderText(connection_->loginDir());
    const QString path = sftpFolderText(APath);
    if (path == login)
        return false;
    return path == QLatin1String("/") || login.startsWith(path + QLatin1Char('/'));
}

// Returns the path without trailing slashes when it is a folder and throws otherwise. The root is
// accepted without asking the server.
QString TSftpSession::CheckFolder(const QString& APath)
{
    const QString path = sftpFolderText(APath);
    if (path == QLatin1String("/"))
        return path;
    return sftpCall([&]() -> QString {
        try {
            if (connection_->stat(path).type == TSftpEntryType::Folder)
                return path;
        } catch (const TSftpError& e) {
            // Moving up from a chrooted login folder must not fail, so a refused parent is taken
            // as a folder. The other errors go on to sftpCall for translation.
            if (e.failure() == TSftpFailure::PermissionDenied && IsHiddenParentOfLogin(path))
                return path;
            throw;
        }
        // The server's status "failure": a name that is there, but no folder.
        throw EFTPClientError(QStringLiteral("%1 is not a folder").arg(path), 4);
    });
}

// An empty path is sent as "/", so it stands for the root and not for the login folder.
QString TSftpSession::AbsolutePath(const QString& APath)
{
    return sftpCall([&] { return connection_->realPath(sftpFolderText(APath)); });
}

void TSftpSession::MakeFolder(const QString& APath, const QString& APermissions)
{
    sftpCall([&] { connection_->makeFolder(APath, sftpMode(APermissions)); });
}

void TSftpSession::SetPermissions(const QString& APath, int APermissions)
{
    // Does without sftpCall because a plain refusal ends in the log and not at the caller. A
    // normal return therefore does not prove that the mode was changed.
    try {
        connection_->setPermissions(
            APath, SftpPermissionsToMode(IntPermissionsToSftpAttributes(APermissions)));
    } catch (const TSftpError& e) {
        // As SITE CHMOD: a server that refuses leaves the file as it is.
        if (sftpConnectionFailure(e.failure()) || e.failure() == TSftpFailure::BadPath)
            rethrowSshError(e);
        if (log_)
            log_(e.message());
    }
}

void TSftpSession::RemoveFile(const QString& APath)
{
    sftpCall([&] { connection_->removeFile(APath); });
}

void TSftpSession::RemoveFolder(const QString& APath)
{
    sftpCall([&] { connection_->removeFolder(APath); });
}

void TSftpSession::Rename(const QString& AFrom, const QString& ATo)
{
    sftpCall([&] { connection_->rename(AFrom, ATo); });
}

qint64 TSftpSession::Size(const QString& APath)
{
    return sftpCall([&]() -> qint64 {
        const TSftpEntry entry = connection_->stat(APath);
        if (entry.type == TSftpEntryType::Folder)
            throw EFTPClientError(QStringLiteral("%1 is a folder, not a file").arg(APath), 4);
        return entry.size;
    });
}

// AProgress returns false to cancel, which is passed on as an abort of the connection. An Aborted
// failure counts as a lost connection in sftpConnectionFailure. ATarget is dereferenced and must
// not be null.
void TSftpSession::Download(
    const QString& APath, QIODevice* ATarget, const TRemoteProgress& AProgress)
{
    TSftpProgress progress;
    if (AProgress)
        progress.progress = [this, AProgress](qint64 done) {
            if (!AProgress(done))
                connection_->abort();
        };
    sftpCall([&] { connection_->download(APath, *ATarget, progress); });
}

void TSftpSession::Upload(
    QIODevice* ASource, const QString& APath, const TRemoteProgress& AProgress)
{
    // Without a callback the progress member stays empty, as in Download, and Abort is then the
    // way to stop the transfer.
    TSftpProgress progress;
    if (AProgress)
        progress.progress = [this, AProgress](qint64 done) {
            if (!AProgress(done))
                connection_->abort();
        };
    sftpCall([&] { connection_->upload(*ASource, APath, -1, progress); });
}

TFTPClientListItems TSftpSession::List(const QString& AFolder)
{
    return sftpCall([&] {
        TFTPClientListItems items;
        try {
            // The list call returns before the first append, so the fallback below starts with an
            // empty result when the server refuses the folder.
            for (const TSftpEntry& entry : connection_->list(AFolder))
                items.append(sftpListItem(entry));
        } catch (const TSftpError& e) {
            if (e.failure() != TSftpFailure::PermissionDenied || !IsHiddenParentOfLogin(AFolder))
                throw;
            // A chrooted login folder's parent: only the way down is shown.
            const QString folder = sftpFolderText(AFolder);
            // Takes the next folder on the way to the login folder. With the login folder
            // "/home/shop/www", listing "/home" cuts 6 characters and leaves "shop/www", of which
            // "shop" is kept; listing "/" cuts 1 and gives "home".
            const QString below = sftpFolderText(connection_->loginDir())
                                      .mid(folder == QLatin1String("/") ? 1 : folder.size() + 1)
                                      .section(QLatin1Char('/'), 0, 0);
            if (!below.isEmpty()) {
                // A made-up entry, as the server told nothing about the folder: size and date keep
                // their defaults.
                TFTPClientListItem item;
                item.FileName = below;
                item.ItemType = TFTPItemType::ditDirectory;
                item.PermissionDisplay = QStringLiteral("dr--r--r--");
                item.Data = QStringLiteral("dr--r--r-- 1 0 0 0 ") + below;
                items.append(item);
            }
        }
        return items;
    });
}

void TSftpSession::Abort()
{
    connection_->abort();
}

// Works on the options and not on the connection, and does not connect by itself. The fingerprint
// is the offered one that EFTPHostKeyChanged carries.
void TSftpSession::AcceptHostKey(const QString& AOfferedFingerprint)
{
    sftpCall([&] { TSshSession::replaceHostKey(options_, AOfferedFingerprint); });
}

void RegisterSftpSessionFactory()
{
    // Each call builds a session of its own, with its own connection and options.
    SetSftpSessionFactory([](const TFTPClientSettings& ASettings, const QString& AKnownHostsFolder,
                              const TRemoteLog& ALog) {
        return std::make_unique<TSftpSession>(ASettings, AKnownHostsFolder, ALog);
    });
}

}  // namespace tb
