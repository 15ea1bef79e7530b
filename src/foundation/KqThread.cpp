/*
 * Runs worker threads that can be told to stop and can hand work to the main thread. Terminate
 * sets a flag and wakes HWait and HSleep, whose false answer tells the run body to return.
 * SynchronizeImpl queues a shared SyncCall to the application object and waits until it has run,
 * or gives up on shut-down or, for HSynchronize, on termination of the thread. TAdvThread objects
 * also enter a process-wide list under its lock; ShutdownThreads stops and joins what is listed,
 * then closes the list.
 */
#include "foundation/KqThread.h"

#include "foundation/DebugTrace.h"
#include "foundation/FoundationShutdown.h"
#include "foundation/KqObject.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QSemaphore>

#include <algorithm>
#include <memory>
#include <vector>

namespace tb {

namespace {

struct ThreadList {
    std::mutex lock;
    std::vector<TAdvThread*> threads;
    bool closed = false;  // after shut-down: threads skip the list
};

ThreadList& Threads()
{
    static auto* list = new ThreadList;  // outlives every thread object
    return *list;
}

std::atomic<bool> gShuttingDown{false};

// One hand-over to the main thread; shared so that a cancelled wait leaves
// nothing dangling.
struct SyncCall {
    std::mutex lock;
    std::function<void()> proc;
    bool cancelled = false;
    QSemaphore done;
};

}  // namespace

// ---------------------------------------------------------------- TKqThread

TKqThread::TKqThread(QObject* AParent) : QThread(AParent) { }

// A derived class whose run uses its own members must call TerminateAndWait in its own destructor,
// since they are gone by the time this one runs.
TKqThread::~TKqThread()
{
    TerminateAndWait();
}

void TKqThread::Terminate()
{
    {
        // Set under the lock, so the wake cannot fall between a waiter's test of the flag and its
        // going to sleep.
        std::lock_guard guard(FWakeLock);
        FTerminated = true;
    }
    requestInterruption();
    FWake.notify_all();
}

void TKqThread::TerminateAndWait()
{
    if (!isRunning())
        return;
    Terminate();
    if (QThread::currentThread() != this)
        wait();
}

bool TKqThread::HWait(const std::function<bool()>& ABreakFunc)
{
    if (!ABreakFunc)
        return false;
    for (;;) {
        // Asked before the flag, so a condition already met gives true even after Terminate, and
        // without the lock held, so it may call Terminate itself.
        if (ABreakFunc())
            return true;
        std::unique_lock guard(FWakeLock);
        if (FTerminated)
            return false;
        // Nothing here signals a change of the condition, so it is asked again about every 100 ms.
        FWake.wait_for(guard, std::chrono::milliseconds(100));
    }
}

bool TKqThread::HSleep(int ATimeoutMs)
{
    if (ATimeoutMs <= 0)
        return false;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ATimeoutMs);
    std::unique_lock guard(FWakeLock);
    FWake.wait_until(guard, until, [this] { return FTerminated.load(); });
    return !FTerminated;
}

bool TKqThread::HSynchronize(const std::function<void()>& AProc)
{
    return SynchronizeImpl(AProc, this);
}

bool TKqThread::Synchronize(const std::function<void()>& AProc)
{
    return SynchronizeImpl(AProc, nullptr);
}

bool TKqThread::SynchronizeImpl(const std::function<void()>& AProc, const TKqThread* AThread)
{
    if (!AProc)
        return false;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Queueing from the main thread would block the very loop that has to deliver the call.
    if (QThread::currentThread() == app->thread()) {
        AProc();
        return true;
    }
    auto call = std::make_shared<SyncCall>();
    call->proc = AProc;
    QMetaObject::invokeMethod(
        app,
        [call] {
            {
                // Held while the work runs, so a caller that gives up cannot cancel it halfway
                // through.
                std::lock_guard guard(call->lock);
                if (!call->cancelled)
                    call->proc();
            }
            call->done.release();
        },
        Qt::QueuedConnection);
    for (;;) {
        if (call->done.tryAcquire(1, 50))
            return true;
        // While the main thread waits in ShutdownThreads it handles no queued calls; giving up
        // lets the worker end and be joined.
        if (gShuttingDown || (AThread && AThread->Terminated())) {
            // Waits only while the main thread is running the work right now.
            std::lock_guard guard(call->lock);
            if (call->done.tryAcquire(1, 0))
                return true;
            call->cancelled = true;
            return false;
        }
    }
}

namespace {

class DelayedSyncThread : public TAdvThread {
public:
    DelayedSyncThread(std::function<void()> AProc, int ADelayMs)
        : FProc(std::move(AProc)), FDelayMs(ADelayMs)
    {
    }
    ~DelayedSyncThread() override { TerminateAndWait(); }

protected:
    void run() override
    {
        // HSleep answers false for 0, hence the test of the delay first; false after a real delay
        // means terminated, and the work is dropped.
        if (FDelayMs > 0 && !HSleep(FDelayMs))
            return;
        HSynchronize(FProc);
    }

private:
    std::function<void()> FProc;
    int FDelayMs;
};

}  // namespace

void TKqThread::RunSynchronized(std::function<void()> AProc, int ADelayMs)
{
    if (!AProc || gShuttingDown)
        return;
    auto* thread = new DelayedSyncThread(std::move(AProc), ADelayMs);
    // Freed by the main thread's event loop once it has finished.
    if (QCoreApplication* app = QCoreApplication::instance())
        thread->moveToThread(app->thread());
    // Connected before start, or a thread that ends at once could finish unnoticed and never be
    // freed.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
}

// ---------------------------------------------------------------- TAdvThread

TAdvThread::TAdvThread(QObject* AParent) : TKqThread(AParent)
{
    EnsureFoundationShutdown();
    ThreadList& list = Threads();
    std::lock_guard guard(list.lock);
    if (!list.closed)
        list.threads.push_back(this);
}

TAdvThread::~TAdvThread()
{
    {
        // The list is left first and its lock released before the wait, since the ending thread
        // may itself need the list.
        ThreadList& list = Threads();
        std::lock_guard guard(list.lock);
        if (!list.closed)
            list.threads.erase(
                std::remove(list.threads.begin(), list.threads.end(), this), list.threads.end());
    }
    TerminateAndWait();
}

// ---------------------------------------------------------------- helpers

bool IsMainThread(const QThread* AThread)
{
    const QCoreApplication* app = QCoreApplication::instance();
    return AThread && app && AThread == app->thread();
}

bool IsTerminatedOrNil(const TKqThread* AThread)
{
    return !AThread || AThread->Terminated();
}

bool IsWorking(const QThread* AThread)
{
    return AThread && AThread->isRunning();
}

int RunningAdvThreadCount()
{
    ThreadList& list = Threads();
    std::lock_guard guard(list.lock);
    // After shut-down the list is empty and the answer is 0, even if a thread is still running.
    return int(std::count_if(
        list.threads.begin(), list.threads.end(), [](TAdvThread* t) { return t->isRunning(); }));
}

bool ThreadsShuttingDown()
{
    return gShuttingDown;
}

int ShutdownThreads(std::chrono::milliseconds ATimeout)
{
    // Set before the lock is taken: from here on RunSynchronized starts nothing and waiting
    // Synchronize calls give up.
    gShuttingDown = true;
    ThreadList& list = Threads();
    // Held to the end: a listed thread object cannot be freed meanwhile.
    std::lock_guard guard(list.lock);
    // All are told before the first wait, so they wind down side by side.
    for (auto it = list.threads.rbegin(); it != list.threads.rend(); ++it)
        (*it)->Terminate();
    // One deadline for all: with a timeout of 5000 ms three slow threads cost about 5000 ms
    // together, not 15000.
    QDeadlineTimer deadline(qint64(ATimeout.count()));
    int stillRunning = 0;
    for (auto it = list.threads.rbegin(); it != list.threads.rend(); ++it) {
        TAdvThread* thread = *it;
        if (thread == QThread::currentThread())
            continue;
        if (!thread->wait(deadline)) {
            ++stillRunning;
            DebugTrace(QStringLiteral("ShutdownThreads: a %1 did not stop in time")
                           .arg(MetaClassName(thread)));
        }
    }
    list.threads.clear();
    list.closed = true;
    return stillRunning;
}

}  // namespace tb
