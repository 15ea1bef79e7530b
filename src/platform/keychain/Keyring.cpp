/*
 * Runs QtKeychain jobs on one dedicated thread and makes each look like a blocking call. Read,
 * write and remove differ only in the job they build: runJob queues that builder to the thread's
 * context object, then waits on a shared outcome until the job finishes or the timeout passes. The
 * thread is made on first use and stopped by a post routine of the application object.
 * keyringProbe asks the bus about the Secret Service first and tries a real read only when the
 * service runs or can be started.
 */
#include "platform/keychain/Keyring.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QMutex>
#include <QtCore/QMutexLocker>
#include <QtCore/QThread>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusReply>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace tb {

namespace {

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

// The one thread every QtKeychain job runs on: its job queue lives in the
// thread of the first job, so the thread stays until the application goes.
struct TKeyringThread {
    QThread thread;
    QObject* context = nullptr;
};

// Guards the pointer below, both when the thread is made and when it is stopped.
QMutex gKeyringThreadLock;
TKeyringThread* gKeyringThread = nullptr;

void stopKeyringThread()
{
    // The lock is held while the thread winds down, so code running on that thread must not call
    // keyringContext: it would wait for this lock while this function waits for it.
    QMutexLocker lock(&gKeyringThreadLock);
    if (gKeyringThread == nullptr)
        return;
    gKeyringThread->thread.quit();
    gKeyringThread->thread.wait();
    // The context goes only after the thread has ended, when no queued call can still be running
    // on it. Calls not yet delivered are dropped with it, and their callers run into their
    // timeouts.
    delete gKeyringThread->context;
    delete gKeyringThread;
    gKeyringThread = nullptr;
}

// Returns the object that queued calls are addressed to, making the thread on the first call. Null
// when there is no application object to end the thread later.
QObject* keyringContext()
{
    QMutexLocker lock(&gKeyringThreadLock);
    if (gKeyringThread == nullptr) {
        if (QCoreApplication::instance() == nullptr)
            return nullptr;
        gKeyringThread = new TKeyringThread;
        gKeyringThread->thread.setObjectName(QStringLiteral("Keyring"));
        gKeyringThread->context = new QObject;
        // Queued calls run in the thread their receiver lives in; without this move the jobs would
        // run in the thread of the first caller.
        gKeyringThread->context->moveToThread(&gKeyringThread->thread);
        gKeyringThread->thread.start();
        qAddPostRoutine(stopKeyringThread);
    }
    return gKeyringThread->context;
}

// What a job hands its waiting caller; shared, so that a job that finishes
// after its caller gave up writes into something that still exists.
struct TJobOutcome {
    // Guards finished and result, which the keyring thread writes and the waiting caller reads.
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
    TKeyringResult result;
};

// Sorts QtKeychain's errors into the four statuses. Text is filled for a read that succeeded; a
// write or removal that succeeded leaves it empty.
TKeyringResult resultOf(QKeychain::Job& job)
{
    TKeyringResult result;
    switch (job.error()) {
    case QKeychain::NoError:
        result.status = TKeyringStatus::ok;
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(&job))
            result.text = read->textData();
        return result;
    case QKeychain::EntryNotFound:
        result.status = TKeyringStatus::notFound;
        break;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
    case QKeychain::AccessDenied:
    // A refusal by the user or the system counts as unavailable, like a missing backend: the
    // keyring cannot be used, though nothing broke in the job itself.
    case QKeychain::AccessDeniedByUser:
        result.status = TKeyringStatus::unavailable;
        break;
    default:
        result.status = TKeyringStatus::failed;
        break;
    }
    result.error = job.errorString();
    return result;
}

// Blocks the calling thread while the job runs on the keyring's. A timeout ends only the waiting:
// the job is not cancelled, so a write reported as unavailable may still reach the keyring
// afterwards.
TKeyringResult runJob(const std::function<QKeychain::Job*()>& makeJob, int timeoutMs)
{
    QObject* context = keyringContext();
    if (context == nullptr)
        return {TKeyringStatus::unavailable, {}, QStringLiteral("the program has not started Qt")};
    auto outcome = std::make_shared<TJobOutcome>();
    QMetaObject::invokeMethod(
        context,
        [makeJob, outcome] {
            QKeychain::Job* job = makeJob();
            // Nobody keeps the pointer, so the job deletes itself after it has reported.
            job->setAutoDelete(true);
            // Without a proper keyring the job must fail; with the fallback on, QtKeychain could
            // store the secret in plain text.
            job->setInsecureFallback(false);
            QObject::connect(job, &QKeychain::Job::finished, job, [outcome](QKeychain::Job* j) {
                TKeyringResult result = resultOf(*j);
                std::lock_guard<std::mutex> lock(outcome->lock);
                outcome->result = std::move(result);
                outcome->finished = true;
                outcome->done.notify_all();
            });
            job->start();
        },
        Qt::QueuedConnection);
    std::unique_lock<std::mutex> lock(outcome->lock);
    // The condition is checked before the first wait, so a job that finished earlier is not
    // missed, and a spurious wake goes back to waiting. A timeout of 2500 ms is reported as 2.5
    // seconds.
    if (!outcome->done.wait_for(
            lock, std::chrono::milliseconds(timeoutMs), [&outcome] { return outcome->finished; }))
        return {TKeyringStatus::unavailable, {},
            QStringLiteral("the keyring did not answer within %1 seconds")
                .arg(double(timeoutMs) / 1000.0)};
    return outcome->result;
}

// A call to the bus itself, with our timeout rather than D-Bus's 25 seconds.
QVariant busCall(QDBusConnection& bus, const QString& method, const QVariantList& arguments,
    int timeoutMs, QString& error)
{
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
        QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"), method);
    call.setArguments(arguments);
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeoutMs);
    // A failed call gives an invalid QVariant, which the callers turn into false or an empty list:
    // a bus that does not answer counts as one without the service.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        error = reply.errorMessage();
        return {};
    }
    return reply.arguments().constFirst();
}

}  // namespace

// Each bus call and the read get the full timeout, so with 2000 ms the three steps can take about
// 6 seconds together.
TKeyringResult keyringProbe(const QString& service, int timeoutMs)
{
    auto unavailable = [](const QString& why) {
        return TKeyringResult{TKeyringStatus::unavailable, {}, why};
    };
    // Checked before sessionBus(), which could otherwise go looking for a bus by itself.
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return unavailable(QStringLiteral("no session bus (DBUS_SESSION_BUS_ADDRESS is not set)"));
    if (QCoreApplication::instance() == nullptr)
        return unavailable(QStringLiteral("the program has not started Qt"));
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return unavailable(
            QStringLiteral("the session bus does not answer: ") + bus.lastError().message());
    QString error;
    const bool running =
        busCall(bus, QStringLiteral("NameHasOwner"), {kSecretService}, timeoutMs, error).toBool();
    if (!running) {
        // A service that is not running may still be one the bus can start on demand; the read
        // below then starts it.
        const QStringList startable =
            busCall(bus, QStringLiteral("ListActivatableNames"), {}, timeoutMs, error)
                .toStringList();
        if (!startable.contains(kSecretService))
            return unavailable(
                QStringLiteral("no keyring (Secret Service) runs on the session bus"));
    }
    TKeyringResult probe = keyringRead(service, QStringLiteral("keyring-probe"), timeoutMs);
    // The probe entry need not exist: notFound proves as well as ok that the keyring answered.
    if (probe.status == TKeyringStatus::notFound || probe.status == TKeyringStatus::ok)
        return {TKeyringStatus::ok, {}, {}};
    // Every other outcome becomes unavailable, failed included, while the error text of the read
    // is kept.
    probe.status = TKeyringStatus::unavailable;
    return probe;
}

TKeyringResult keyringRead(const QString& service, const QString& key, int timeoutMs)
{
    // The strings are captured by value here and in the two functions below, since the builder may
    // run after the caller has timed out and returned.
    return runJob(
        [service, key] {
            auto* job = new QKeychain::ReadPasswordJob(service);
            job->setKey(key);
            return job;
        },
        timeoutMs);
}

TKeyringResult keyringWrite(
    const QString& service, const QString& key, const QString& text, int timeoutMs)
{
    return runJob(
        [service, key, text] {
            auto* job = new QKeychain::WritePasswordJob(service);
            job->setKey(key);
            job->setTextData(text);
            return job;
        },
        timeoutMs);
}

TKeyringResult keyringRemove(const QString& service, const QString& key, int timeoutMs)
{
    return runJob(
        [service, key] {
            auto* job = new QKeychain::DeletePasswordJob(service);
            job->setKey(key);
            return job;
        },
        timeoutMs);
}

}  // namespace tb
