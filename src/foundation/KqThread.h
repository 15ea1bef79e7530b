#pragma once
// Worker-thread bases. TKqThread adds to QThread the Delphi-style terminate
// flag, a sleep and a wait that end as soon as the flag is set, and hand-over
// of work to the main thread. TAdvThread is a TKqThread registered in the
// global thread list: at shut-down every listed thread still running is asked
// to terminate and joined with a bounded wait (ShutdownThreads), so no thread
// is left frozen halfway through a queue or a log file.
//
// Terminate, Terminated and IsWorking may be called from any thread; HSleep
// and HWait belong to the worker itself; HSynchronize is for workers (on the
// main thread it runs the work at once).

#include <QtCore/QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace tb {

class TKqThread : public QThread {
    Q_OBJECT

public:
    explicit TKqThread(QObject* AParent = nullptr);
    // Like the thread class it stands in for, the destructor terminates a
    // running thread and waits for it. A subclass whose run() uses its own
    // members calls TerminateAndWait() in its destructor.
    ~TKqThread() override;

    // Sets the Terminated flag (also Qt's interruption request) and wakes
    // HSleep / HWait at once.
    void Terminate();
    bool Terminated() const { return FTerminated.load(); }
    void TerminateAndWait();

    // True while the thread runs.
    bool IsWorking() const { return isRunning(); }

    // Calls ABreakFunc until it answers true (true) or the thread is told to
    // terminate (false); 100 ms between calls. False at once for no function.
    bool HWait(const std::function<bool()>& ABreakFunc);
    // Sleeps ATimeoutMs; true when it slept the whole time, false when told
    // to terminate meanwhile (it returns at once then) or for ATimeoutMs <= 0.
    bool HSleep(int ATimeoutMs);

    // Runs AProc on the main thread and waits for it. False when it did not
    // run: no application object, or this thread was told to terminate (or
    // the program began to shut down) before the main thread got to it.
    bool HSynchronize(const std::function<void()>& AProc);
    // The same for code that is not a TKqThread (only shut-down cancels).
    static bool Synchronize(const std::function<void()>& AProc);

    // Starts a self-freeing thread that sleeps ADelayMs (when above 0) and
    // then runs AProc on the main thread. The caller does not wait.
    static void RunSynchronized(std::function<void()> AProc, int ADelayMs);

private:
    static bool SynchronizeImpl(const std::function<void()>& AProc, const TKqThread* AThread);

    std::atomic<bool> FTerminated{false};
    std::mutex FWakeLock;
    std::condition_variable FWake;
};

class TAdvThread : public TKqThread {
    Q_OBJECT

public:
    explicit TAdvThread(QObject* AParent = nullptr);
    ~TAdvThread() override;
};

// Thread helpers on any QThread.
bool IsMainThread(const QThread* AThread);
bool IsTerminatedOrNil(const TKqThread* AThread);
bool IsWorking(const QThread* AThread);

// The registered threads still running.
int RunningAdvThreadCount();

// Asks every registered thread to terminate (last registered first) and
// joins them, waiting at most ATimeout in all. Threads registered later are
// not listed any more. Returns how many were still running when it gave up
// (0 = all stopped). Runs by itself when the application object is destroyed.
int ShutdownThreads(std::chrono::milliseconds ATimeout = std::chrono::milliseconds(5000));
// True once ShutdownThreads has begun.
bool ThreadsShuttingDown();

}  // namespace tb
