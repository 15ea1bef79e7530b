// Worker threads: sleeps and waits that end on a termination request, work
// handed to the main thread, shut-down that stops and joins the workers,
// delayed calls, singletons and the non-stopping assertion.

#include "FakeServices.h"
#include "support/WaitUntil.h"

#include "foundation/ExecuteWithDelay.h"
#include "foundation/KqAssert.h"
#include "foundation/KqThread.h"
#include "foundation/SkipChange.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

namespace tb {

namespace {

using test::SpinFor;
using test::SpinUntil;
using test::WaitUntil;

// A worker whose body is a function of the thread itself.
class LambdaThread : public TAdvThread {
public:
    explicit LambdaThread(std::function<void(LambdaThread&)> ABody) : FBody(std::move(ABody)) { }
    // Joining here, not in a base destructor, matters: FBody is destroyed after this body, and
    // run() may still be inside it. A test that leaves early through a failed ASSERT also joins
    // here, before the locals declared above the thread and captured by reference go away.
    ~LambdaThread() override { TerminateAndWait(); }

protected:
    void run() override { FBody(*this); }

private:
    std::function<void(LambdaThread&)> FBody;
};

}  // namespace

TEST(KqThread, SleepEndsSoonAfterTerminate)
{
    // Starts at -1 so that a body that never finished can be told from a sleep cut short (0) and a
    // full sleep (1).
    std::atomic<int> result{-1};
    LambdaThread thread([&](LambdaThread& self) { result = self.HSleep(20000) ? 1 : 0; });
    QElapsedTimer clock;
    clock.start();
    thread.start();
    // The request waits until the worker reports itself working, so it meets a thread that has
    // really started.
    EXPECT_TRUE(WaitUntil([&] { return thread.IsWorking(); }));
    thread.Terminate();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(5000)));
    EXPECT_EQ(result, 0);
    EXPECT_LT(clock.elapsed(), 10000);  // far from the 20 s it was asked to sleep
    EXPECT_FALSE(thread.IsWorking());
    EXPECT_TRUE(thread.Terminated());
}

TEST(KqThread, SleepAndWaitResults)
{
    std::atomic<bool> done{false};
    std::atomic<int> calls{0};
    // Plain bools are enough, as they are read only after wait() has joined the worker. Each
    // starts as the opposite of the value expected below, so a body that never ran would fail
    // every check.
    bool zero = true, negative = true, full = false, noFunc = true, waited = false;
    LambdaThread thread([&](LambdaThread& self) {
        // A zero or negative time gives false although nobody asked the thread to stop. A loop of
        // the form while (HSleep(n)) therefore ends at once when n is 0.
        zero = self.HSleep(0);
        negative = self.HSleep(-5);
        full = self.HSleep(150);
        noFunc = self.HWait(nullptr);
        // The function answers false on calls 1 and 2 and true on call 3. HWait then returns true
        // and does not ask again, so the counter stays at 3.
        waited = self.HWait([&] { return ++calls >= 3; });
        done = true;
    });
    thread.start();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(10000)));
    ASSERT_TRUE(done);
    EXPECT_FALSE(zero);
    EXPECT_FALSE(negative);
    EXPECT_TRUE(full);
    EXPECT_FALSE(noFunc);
    EXPECT_TRUE(waited);
    EXPECT_EQ(calls, 3);
}

TEST(KqThread, WaitGivesUpWhenTerminated)
{
    std::atomic<int> result{-1};
    // Set from inside the polled function, so Terminate() below comes only after HWait has begun
    // asking.
    std::atomic<bool> waiting{false};
    LambdaThread thread([&](LambdaThread& self) {
        // The function never turns true, so the termination request is the one thing that can end
        // this wait. It yields false, hence 0.
        result = self.HWait([&] {
            waiting = true;
            return false;
        })
            ? 1
            : 0;
    });
    thread.start();
    ASSERT_TRUE(WaitUntil([&] { return waiting.load(); }));
    thread.Terminate();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(5000)));
    EXPECT_EQ(result, 0);
}

TEST(KqThread, SynchronizeRunsOnTheMainThreadAndWaits)
{
    QThread* mainThread = QCoreApplication::instance()->thread();
    std::atomic<QThread*> ranOn{nullptr};
    std::atomic<bool> ok{false};
    std::atomic<bool> sawResult{false};
    LambdaThread thread([&](LambdaThread& self) {
        // Lives on the worker's stack and is written by the main thread. That works without an
        // atomic only because HSynchronize returns after the closure has run.
        int value = 0;
        ok = self.HSynchronize([&] {
            ranOn = QThread::currentThread();
            value = 42;
        });
        sawResult = value == 42;  // the worker waited for the main thread
    });
    thread.start();
    // Spins instead of calling thread.wait(): the closure needs the main thread to run its events,
    // and a blocking wait would leave the hand-over pending.
    ASSERT_TRUE(SpinUntil([&] { return thread.isFinished(); }));
    EXPECT_TRUE(ok);
    EXPECT_TRUE(sawResult);
    EXPECT_EQ(ranOn.load(), mainThread);
    EXPECT_TRUE(IsMainThread(mainThread));
    // The answer depends on the thread passed in, not on the caller: this line runs on the main
    // thread and still gets false. Null counts as not the main thread.
    EXPECT_FALSE(IsMainThread(&thread));
    EXPECT_FALSE(IsMainThread(nullptr));
}

TEST(KqThread, SynchronizeOfATerminatedWorkerDoesNotHangTheMainThread)
{
    // The main thread waits for the worker without running events: the
    // worker's pending hand-over is given up once it is told to terminate.
    std::atomic<int> result{-1};
    std::atomic<bool> ran{false};
    std::atomic<bool> waiting{false};
    LambdaThread thread([&](LambdaThread& self) {
        // Set just before the hand-over, so Terminate() may arrive either before or after the call
        // is queued. HSynchronize has to return false in both cases.
        waiting = true;
        result = self.HSynchronize([&] { ran = true; }) ? 1 : 0;
    });
    thread.start();
    ASSERT_TRUE(WaitUntil([&] { return waiting.load(); }));
    thread.Terminate();
    ASSERT_TRUE(thread.wait(QDeadlineTimer(5000)));
    EXPECT_EQ(result, 0);
    // Running events is what gives a leftover call its chance to show. Without this the check of
    // ran would prove nothing, since the main thread has not processed events since the worker
    // started.
    SpinFor(50);  // the queued call is dropped, not run late
    EXPECT_FALSE(ran);
}

TEST(KqThread, RunSynchronizedRunsLaterOnTheMainThread)
{
    std::atomic<QThread*> ranOn{nullptr};
    std::atomic<int> runs{0};
    // The calls are only scheduled here and run while SpinUntil processes events, so the captured
    // locals must outlive them. The last argument is the delay in milliseconds.
    TKqThread::RunSynchronized(
        [&] {
            ranOn = QThread::currentThread();
            ++runs;
        },
        0);
    TKqThread::RunSynchronized([&] { ++runs; }, 100);
    ASSERT_TRUE(SpinUntil([&] { return runs == 2; }));
    EXPECT_EQ(ranOn.load(), QCoreApplication::instance()->thread());
    // Keeps events running a little longer to show that neither call repeats.
    SpinFor(50);
    EXPECT_EQ(runs, 2);
}

TEST(KqThread, HelpersOnNullAndStoppedThreads)
{
    // A null thread counts as terminated and as not working, so loops and checks built on these
    // helpers stop when there is no thread.
    EXPECT_TRUE(IsTerminatedOrNil(nullptr));
    EXPECT_FALSE(IsWorking(nullptr));
    LambdaThread thread([](LambdaThread&) {});
    // A thread that was never started is neither terminated nor working. Terminate() sets the flag
    // even so, without a start.
    EXPECT_FALSE(IsTerminatedOrNil(&thread));
    EXPECT_FALSE(IsWorking(&thread));
    thread.Terminate();
    EXPECT_TRUE(IsTerminatedOrNil(&thread));
}

TEST(KqThreadShutdown, StopsAndJoinsRegisteredWorkers)
{
    // In this style GoogleTest runs the test program anew for the child instead of only forking,
    // which suits code that starts threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Shut-down concerns the whole process and leaves ThreadsShuttingDown() true, so it happens in
    // a child process and cannot disturb the other tests. The verdict travels back as the exit
    // code: 0 if all conditions held, 1 if not.
    EXPECT_EXIT(
        {
            QTemporaryDir dir;
            TLog log(QStringLiteral(".log"), QString(), dir.path());
            std::vector<std::unique_ptr<LambdaThread>> workers;
            std::atomic<int> written{0};
            for (int i = 0; i < 4; ++i) {
                // The index is captured by value because the loop changes it. The log and the
                // counter are captured by reference, and are declared outside the loop so that
                // they outlast it.
                workers.push_back(
                    std::make_unique<LambdaThread>([&log, &written, i](LambdaThread& self) {
                        int n = 0;
                        // HSleep returns false once termination is requested, so the worker leaves
                        // between two entries and never in the middle of a write.
                        while (self.HSleep(5)) {
                            log.Write(QStringLiteral("worker %1 entry %2").arg(i).arg(n++));
                            // Counted after Write returns, so a total of 12 stands for twelve
                            // finished writes over the four workers together.
                            ++written;
                        }
                    }));
                workers.back()->start();
            }
            // All four run and have written a few entries each.
            const bool allRunning = WaitUntil([&] { return RunningAdvThreadCount() == 4; })
                && WaitUntil([&] { return written.load() >= 12; });
            const int left = ShutdownThreads(std::chrono::milliseconds(3000));
            bool stopped = true;
            for (const auto& w : workers)
                stopped = stopped && w->isFinished();
            // Every entry is complete: the file ends with a full line.
            QFile file(log.LogFileName());
            const bool read = file.open(QIODevice::ReadOnly);
            const QByteArray text = file.readAll();
            const bool whole = read && text.endsWith("\r\n") && text.count("\r\n") > 4;
            const bool ok = allRunning && left == 0 && stopped && whole && ThreadsShuttingDown()
                && RunningAdvThreadCount() == 0;
            // _Exit runs no destructor: the folder goes by hand.
            file.close();
            dir.remove();
            std::fflush(nullptr);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(KqThreadShutdown, GivesUpOnAStubbornWorkerAfterTheTimeout)
{
    // GoogleTest restores its flags after each test, so the style has to be set again.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            LambdaThread polite([](LambdaThread& self) { self.HWait([] { return false; }); });
            LambdaThread stubborn([](LambdaThread&) {
                // The sleep outlasts the 200 ms granted to ShutdownThreads, so exactly one worker
                // is left over. The limit of 1400 ms lies below 1500, so a shut-down that waited
                // for this sleep would fail. The later stubborn.wait() joins the worker once the
                // verdict is known.
                std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // ignores the flag
            });
            polite.start();
            stubborn.start();
            WaitUntil([] { return RunningAdvThreadCount() == 2; });
            QElapsedTimer clock;
            clock.start();
            const int left = ShutdownThreads(std::chrono::milliseconds(200));
            const bool gaveUp = clock.elapsed() < 1400;
            const bool ok = left == 1 && gaveUp && polite.isFinished() && stubborn.Terminated();
            stubborn.wait();
            std::fflush(nullptr);
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------- delayed calls

namespace {

// Target for TNotifyEvent that records what arrives. It has to be a QObject because the timer
// becomes its child.
class Receiver : public QObject {
public:
    int Calls = 0;
    // Only compared with an address, never followed or owned.
    QObject* LastSender = nullptr;
    void OnEvent(QObject* ASender)
    {
        ++Calls;
        LastSender = ASender;
    }
};

}  // namespace

TEST(ExecuteWithDelay, CallsOnceAfterTheDelay)
{
    Receiver receiver;
    QObject sender;
    // QPointer turns null when the timer is deleted. A raw pointer could not show that the timer
    // freed itself.
    QPointer<TExecuteWithDelay> timer =
        TExecuteWithDelay::Execute(TNotifyEvent(&receiver, &Receiver::OnEvent), 60, &sender);
    ASSERT_TRUE(timer);
    EXPECT_EQ(timer->parent(), &receiver);  // owned by the event's object
    SpinFor(20);
    EXPECT_EQ(receiver.Calls, 0);
    ASSERT_TRUE(SpinUntil([&] { return receiver.Calls > 0; }));
    // More than twice the 60 ms delay, so a repeating timer would have raised the count above 1.
    SpinFor(150);
    EXPECT_EQ(receiver.Calls, 1);
    EXPECT_EQ(receiver.LastSender, &sender);
    EXPECT_TRUE(timer.isNull());  // freed itself
}

TEST(ExecuteWithDelay, NeverFiresWhenSenderOrOwnerIsGone)
{
    Receiver receiver;
    auto sender = std::make_unique<QObject>();
    QPointer<TExecuteWithDelay> first =
        TExecuteWithDelay::Execute(TNotifyEvent(&receiver, &Receiver::OnEvent), 50, sender.get());
    // The receiver is still alive, but an event whose sender has gone is dropped instead of being
    // delivered with a dangling pointer. The timer must free itself all the same, as first shows.
    sender.reset();
    int contextCalls = 0;
    auto context = std::make_unique<QObject>();
    TExecuteWithDelay::Execute(
        context.get(), [&] { ++contextCalls; }, 50);
    context.reset();  // the timer was its child
    // Covers both 50 ms delays with room to spare, so a timer still alive would have fired by now.
    SpinFor(200);
    EXPECT_EQ(receiver.Calls, 0);
    EXPECT_EQ(contextCalls, 0);
    EXPECT_TRUE(first.isNull());
    // An empty event gives no timer at all, so callers that use the result must expect null.
    EXPECT_EQ(TExecuteWithDelay::Execute(TNotifyEvent(), 10, nullptr), nullptr);
}

TEST(ExecuteWithDelay, ExecuteNowAndRestart)
{
    Receiver receiver;
    TExecuteWithDelay* now =
        TExecuteWithDelay::Execute(TNotifyEvent(&receiver, &Receiver::OnEvent), 10000, nullptr);
    // The event runs inside this call, without the event loop and despite the 10 s delay. The
    // pointer is not used afterwards.
    now->ExecuteNow();
    EXPECT_EQ(receiver.Calls, 1);
    SpinFor(20);

    int calls = 0;
    QObject context;
    TExecuteWithDelay* timer = TExecuteWithDelay::Execute(
        &context, [&] { ++calls; }, 150);
    SpinFor(100);
    // After 100 of the 150 ms the count starts over, so the call is due about 250 ms after
    // creation. The next check falls at about 200 ms, where a timer that was not restarted would
    // already have fired.
    timer->Restart();  // counts anew
    SpinFor(100);
    EXPECT_EQ(calls, 0);
    ASSERT_TRUE(SpinUntil([&] { return calls == 1; }));
    EXPECT_EQ(receiver.Calls, 1);
}

TEST(ExecuteWithDelay, AnErrorInTheEventIsLoggedAndTheTimerFreed)
{
    QTemporaryDir dir;
    ScopedFakeServices services(dir.path());
    QObject context;
    // The exception is thrown while the event loop is running the timer. It must be caught and
    // logged there, and the timer must still be deleted, which the wait for a null pointer shows.
    QPointer<TExecuteWithDelay> timer = TExecuteWithDelay::Execute(
        &context, [] { throw ETracedError(QStringLiteral("late failure")); }, 10);
    ASSERT_TRUE(SpinUntil([&] { return timer.isNull(); }));
    const QString name = GetMainLog()->LogFileName();
    services.EndLogs();
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains(
        "[TExecuteWithDelay.Tick]: Exception ETracedError message: late failure\r\n"));
}

// ---------------------------------------------------------------- change counter

TEST(SkipChange, CounterNeverBelowZero)
{
    TSkipChange skip;
    EXPECT_TRUE(skip.CanUpdate());
    // An enable without a matching disable is ignored. If the counter went to -1, the next
    // DisableUpdate would only bring it back to 0 and updates would stay allowed.
    skip.EnableUpdate();
    EXPECT_EQ(skip.FSkipChange, 0);
    // Calls nest: the counter goes 0, 1, 2 and back through 1 to 0, and updates are allowed again
    // only at 0.
    skip.DisableUpdate();
    skip.DisableUpdate();
    EXPECT_FALSE(skip.CanUpdate());
    skip.EnableUpdate();
    EXPECT_FALSE(skip.CanUpdate());
    skip.EnableUpdate();
    EXPECT_TRUE(skip.CanUpdate());
}

// ---------------------------------------------------------------- assertions

TEST(KqAssert, FailedAssertionIsLoggedAndExecutionGoesOn)
{
    QTemporaryDir dir;
    ScopedFakeServices services(dir.path());
    bool after = false;
    // The assertion must stay on the very next line, because its line number is part of the
    // expected entry.
    const int line = __LINE__ + 1;
    // The message is logged as it stands: %1 is neither filled in nor removed.
    KqAssert(1 + 1 == 3, QStringLiteral("arithmetic %1 broke"));
    after = true;
    KqAssert(true, QStringLiteral("never logged"));
    EXPECT_TRUE(after);
    // One call for two assertions: the one that holds does not reach the service.
    EXPECT_EQ(services.Service->AddLogStrCalls, 1);
    const QString name = GetMainLog()->LogFileName();
    services.EndLogs();
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Joined with + because arg() would take the %1 inside the message for its own placeholder.
    const QString expected = QStringLiteral(" - Message : \"arithmetic %1 broke\", FileName : \"")
        + QString::fromLocal8Bit(__FILE__) + QStringLiteral("\", LineNumber : \"")
        + QString::number(line) + QStringLiteral("\".\r\n");
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(expected)) << expected.toStdString();

    // Comes last because the checks above need the service. With none set, a failed assertion must
    // simply return.
    SetCommonUtilsMethods(nullptr);
    KqAssert(false, QStringLiteral("no service: nothing happens"));
}

}  // namespace tb
