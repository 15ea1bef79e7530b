#pragma once
// One running instance per user. The first process takes a lock file in the
// user's runtime folder and listens on a local socket next to it; a later
// process finds the lock taken and may hand its command line over through
// that socket. The socket is reachable by the same user only, and the
// listener also checks the peer's user id before reading anything.
//
// Main thread.

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLockFile;

namespace tb {

// The lock's name: Base64 of "<mutex name>_<user name>", made file-safe.
QString SingleInstanceName(const QString& AMutexName, const QString& AUserName);

class TSingleInstance : public QObject {

public:
    // AFolder: where the lock and the socket live (the runtime folder when empty).
    TSingleInstance(const QString& AName, const QString& AFolder = {}, QObject* AParent = nullptr);
    ~TSingleInstance() override;

    // True when this process now holds the lock (a lock left by a process
    // that died is taken over).
    bool TryAcquire();
    // First instance: accepts hand-overs from now on.
    bool Listen(QString* AError = nullptr);
    // Later instance: sends the arguments (program path excluded) and waits
    // for the first instance's receipt, retrying for at most ATimeoutMs.
    bool HandOver(const QStringList& AArguments, int ATimeoutMs, QString* AError = nullptr);

    QString LockFileName() const;
    QString SocketName() const;

    // Takes a hand-over from a process of the same user; its answer is
    // the receipt the sender waits for (false: refused).
    void SetReceiver(std::function<bool(const QStringList&)> AReceiver)
    {
        FReceiver = std::move(AReceiver);
    }

private:
    void OnNewConnection();
    bool TryHandOverOnce(const QByteArray& APayload, int ATimeoutMs, QString* AError);

    QString FName;
    QString FFolder;
    std::unique_ptr<QLockFile> FLock;
    std::unique_ptr<QLocalServer> FServer;
    std::function<bool(const QStringList&)> FReceiver;
};

}  // namespace tb
