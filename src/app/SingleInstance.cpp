/*
 * Lets one process per name run and passes the command line of later ones to it. A lock file
 * decides who is first: the process that gets it in TryAcquire calls Listen, and one that does not
 * calls HandOver. The arguments travel over a local socket as one framed JSON array, and the
 * listener answers with a single byte, "1" for accepted or "0" for refused.
 */
#include "app/SingleInstance.h"

#include <QtCore/QDataStream>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QDir>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QLockFile>
#include <QtCore/QPointer>
#include <QtCore/QStandardPaths>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtNetwork/QLocalServer>
#include <QtNetwork/QLocalSocket>

#include <sys/socket.h>
#include <unistd.h>

namespace tb {

namespace {

const QByteArray kMagic("TBHO");
constexpr int kHeaderSize = 8;  // magic + 32-bit length
constexpr quint32 kMaxPayload = 64 * 1024;
// Counted from the moment the connection is accepted; data that arrives does not extend it.
constexpr int kReceiveTimeoutMs = 5000;

// The kernel supplies these credentials, so the peer cannot choose them. If they cannot be read,
// the peer counts as a stranger.
bool PeerIsSameUser(qintptr ADescriptor)
{
    struct ucred cred { };
    socklen_t len = sizeof(cred);
    if (getsockopt(int(ADescriptor), SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0)
        return false;
    return cred.uid == geteuid();
}

// The length is written in QDataStream's big-endian order. For the single argument "a" the JSON is
// ["a"], 5 bytes, so the frame is 4 + 4 + 5 = 13 bytes.
QByteArray Frame(const QStringList& AArguments)
{
    const QByteArray json =
        QJsonDocument(QJsonArray::fromStringList(AArguments)).toJson(QJsonDocument::Compact);
    QByteArray frame = kMagic;
    QDataStream(&frame, QIODevice::Append) << quint32(json.size());
    return frame + json;
}

// The arguments of a complete frame; false while more bytes are needed,
// AValid false for a frame that can never be right.
bool Unframe(const QByteArray& ABuffer, QStringList& AArguments, bool& AValid)
{
    AValid = true;
    if (ABuffer.size() < kHeaderSize)
        return false;
    if (!ABuffer.startsWith(kMagic)) {
        AValid = false;
        return true;
    }
    quint32 length = 0;
    QDataStream(ABuffer.mid(4, 4)) >> length;
    // Tested before waiting for the body, so an oversized frame is refused from its header alone.
    if (length > kMaxPayload) {
        AValid = false;
        return true;
    }
    // A 13-byte frame is still incomplete at 12 bytes; bytes beyond the announced length are
    // ignored.
    if (quint32(ABuffer.size()) < kHeaderSize + length)
        return false;
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(ABuffer.mid(kHeaderSize, length), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) {
        AValid = false;
        return true;
    }
    for (const QJsonValue& value : doc.array()) {
        // Strings before the bad element are already in AArguments, so callers must look at AValid
        // first.
        if (!value.isString()) {
            AValid = false;
            return true;
        }
        AArguments << value.toString();
    }
    return true;
}

}  // namespace

// The URL-safe alphabet has no '/', so the result can serve as a file name within the folder.
QString SingleInstanceName(const QString& AMutexName, const QString& AUserName)
{
    QString name = QString::fromLatin1(
        (AMutexName + u'_' + AUserName).toLocal8Bit().toBase64(QByteArray::Base64UrlEncoding));
    return name.remove(u'\r').remove(u'\n');
}

TSingleInstance::TSingleInstance(const QString& AName, const QString& AFolder, QObject* AParent)
    : QObject(AParent), FName(AName), FFolder(AFolder)
{
    // The first and later processes must arrive at the same folder, or they would not find each
    // other's lock and socket.
    if (FFolder.isEmpty())
        FFolder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (FFolder.isEmpty())
        FFolder = QDir::tempPath();
}

TSingleInstance::~TSingleInstance()
{
    if (FServer)
        FServer->close();
}

QString TSingleInstance::LockFileName() const
{
    return FFolder + u'/' + FName + QStringLiteral(".lock");
}

QString TSingleInstance::SocketName() const
{
    return FFolder + u'/' + FName + QStringLiteral(".sock");
}

bool TSingleInstance::TryAcquire()
{
    QDir().mkpath(FFolder);
    FLock = std::make_unique<QLockFile>(LockFileName());
    // A lock is stale only when its process is gone, however old it is.
    FLock->setStaleLockTime(0);
    // Does not wait. The lock object is kept on success, because destroying it would release the
    // lock.
    if (FLock->tryLock(0))
        return true;
    FLock.reset();
    return false;
}

bool TSingleInstance::Listen(QString* AError)
{
    FServer = std::make_unique<QLocalServer>();
    // Has to be set before listen, which applies it when it creates the socket.
    FServer->setSocketOptions(QLocalServer::UserAccessOption);
    // We hold the lock, so a socket file left here belongs to a dead process.
    QLocalServer::removeServer(SocketName());
    if (!FServer->listen(SocketName())) {
        if (AError)
            *AError = FServer->errorString();
        FServer.reset();
        return false;
    }
    connect(FServer.get(), &QLocalServer::newConnection, this, &TSingleInstance::OnNewConnection);
    return true;
}

void TSingleInstance::OnNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QLocalSocket* socket = FServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (!PeerIsSameUser(socket->socketDescriptor())) {
            socket->abort();
            continue;
        }
        // A frame can arrive in pieces. Each connection collects its own, and the lambda keeps the
        // buffer alive.
        auto buffer = std::make_shared<QByteArray>();
        QPointer<QLocalSocket> guard(socket);
        QTimer::singleShot(kReceiveTimeoutMs, socket, [guard] {
            if (guard)
                guard->abort();
        });
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            QStringList arguments;
            bool valid = true;
            if (!Unframe(*buffer, arguments, valid))
                return;
            // The receiver is not called for an invalid frame, and a missing receiver also answers
            // "0".
            const bool accepted = valid && FReceiver && FReceiver(arguments);
            socket->write(accepted ? "1" : "0");
            socket->flush();
            // Pending bytes are still sent before the socket closes, so the answer is not lost.
            socket->disconnectFromServer();
        });
    }
}

bool TSingleInstance::TryHandOverOnce(const QByteArray& APayload, int ATimeoutMs, QString* AError)
{
    QLocalSocket socket;
    socket.connectToServer(SocketName());
    if (!socket.waitForConnected(ATimeoutMs)) {
        if (AError)
            *AError = socket.errorString();
        return false;
    }
    socket.write(APayload);
    if (!socket.waitForBytesWritten(ATimeoutMs)) {
        if (AError)
            *AError = socket.errorString();
        return false;
    }
    if (!socket.waitForReadyRead(ATimeoutMs)) {
        if (AError)
            *AError = QStringLiteral("The running instance did not confirm the hand-over");
        return false;
    }
    if (socket.read(1) != "1") {
        if (AError)
            *AError = QStringLiteral("The running instance refused the command line");
        return false;
    }
    return true;
}

bool TSingleInstance::HandOver(const QStringList& AArguments, int ATimeoutMs, QString* AError)
{
    const QByteArray payload = Frame(AArguments);
    // The limit is 8 + 65536 = 65544 bytes, matching what Unframe accepts.
    if (quint32(payload.size()) > kHeaderSize + kMaxPayload) {
        if (AError)
            *AError = QStringLiteral("The command line is too long to hand over");
        return false;
    }
    // The first instance may still be starting: try again until the time is up.
    QDeadlineTimer deadline(ATimeoutMs);
    // At least one attempt is made, even with a timeout of 0. A refusal is retried like a failed
    // connection, and AError keeps the latest message.
    do {
        // With 5000 ms left a wait gets 2000 ms, with 30 ms left it gets 50. An attempt has up to
        // three such waits, so the total can exceed ATimeoutMs.
        const int slice = int(qBound(qint64(50), deadline.remainingTime(), qint64(2000)));
        if (TryHandOverOnce(payload, slice, AError))
            return true;
        QThread::msleep(100);
    } while (!deadline.hasExpired());
    return false;
}

}  // namespace tb
