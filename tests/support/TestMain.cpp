// GoogleTest main for the core tests: a QCoreApplication exists for the
// whole run so that timers, threads and event loops work in tests, and call
// stacks are symbolised as in the program.
#include "foundation/CallStack.h"
#include "platform/libdw/CallStackSymbols.h"

#include <QtCore/QCoreApplication>
#include <gtest/gtest.h>

#ifdef TB_TEST_WIDGETS
#include <QtWidgets/QApplication>
#endif

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include <unistd.h>

namespace tb::test {
namespace {

// The names of the process's threads other than the calling one (the main
// thread at exit).
std::vector<std::string> otherThreads()
{
    std::vector<std::string> names;
    const std::string self = std::to_string(::gettid());
    std::error_code error;
    for (std::filesystem::directory_iterator it("/proc/self/task", error), end; !error && it != end;
         it.increment(error)) {
        if (it->path().filename() == self)
            continue;
        std::ifstream comm(it->path() / "comm");
        std::string name;
        std::getline(comm, name);
        names.push_back(name);
    }
    return names;
}

// Qt starts its threads detached: QThread::wait(), and the end of a thread
// pool, which waits for each of its threads, return once the thread's work
// is over, while the thread still has to end: it drops its Qt data (a
// QThreadData) only in its last steps, from thread-local storage. A process
// that exits in between has the leak checker find that block held by no
// live thread (a pool thread of Qt GUI's image scaling, now and then, on a
// loaded machine). Registered first, this runs after Qt's own exit handlers
// and the application's end, before the leak check, and gives the ending
// threads time to go: a pool's threads ("Thread (pooled)") up to two
// seconds, and others while any still ends (threads that stay to the end,
// as a web engine's or GLib's, leave it after a fifth of a second).
void waitForEndingThreads()
{
    using Clock = std::chrono::steady_clock;
    const auto start = Clock::now();
    auto lastChange = start;
    std::size_t left = otherThreads().size();
    while (left > 0) {
        const std::vector<std::string> names = otherThreads();
        const auto now = Clock::now();
        if (names.size() != left)
            lastChange = now;
        left = names.size();
        const bool poolEnding =
            std::find(names.begin(), names.end(), "Thread (pooled)") != names.end();
        if (left == 0 || now - start > std::chrono::seconds(2)
            || (!poolEnding && now - lastChange > std::chrono::milliseconds(200)))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// A runtime folder of this test program's own (XDG_RUNTIME_DIR): the
// single-instance lock and hand-over socket of the program and of the task
// programs a test starts live there, so test programs running side by side
// never take each other's lock. The path stays short: a local socket's name
// has room for about 100 bytes.
std::string& runtimeDir()
{
    static std::string dir;
    return dir;
}

void removeRuntimeDir()
{
    std::error_code ignored;
    if (!runtimeDir().empty())
        std::filesystem::remove_all(runtimeDir(), ignored);
}

// A death test's child (the program started again to run one test) keeps
// the folder of the run that started it: it ends without the exit handlers
// that would remove a folder of its own.
bool isDeathTestChild(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]).starts_with("--gtest_internal_run_death_test"))
            return true;
    return false;
}

void makeRuntimeDir(int argc, char** argv)
{
    if (isDeathTestChild(argc, argv) && std::getenv("XDG_RUNTIME_DIR"))
        return;
    const char* tmp = std::getenv("TMPDIR");
    std::string base = tmp && *tmp && std::string(tmp).size() <= 40 ? tmp : "/tmp";
    std::string pattern = base + "/tbrt-XXXXXX";
    if (!mkdtemp(pattern.data()))
        return;
    runtimeDir() = pattern;
    setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    std::atexit(removeRuntimeDir);
}

}  // namespace
}  // namespace tb::test

int main(int argc, char** argv)
{
    std::atexit(tb::test::waitForEndingThreads);
    tb::test::makeRuntimeDir(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // No test reaches the machine's session bus (and its keyring): the tests
    // of the keyring start a bus of their own (support/PrivateSessionBus.h).
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
    tb::setCallStackSymbolizer(&tb::symbolizeCallStack);
#ifdef TB_TEST_WIDGETS
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    return RUN_ALL_TESTS();
}
