/*
 * A signal handler writes the signal number as one byte into a socket pair, and a socket notifier
 * reads it back in the event loop, where the callback may do work a handler may not. The
 * descriptors are process-wide because a plain handler function has no object to reach.
 */
#include "app/UnixSignalWatcher.h"

#include <QtCore/QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tb {

namespace {

int gPipe[2] = {-1, -1};

void OnUnixSignal(int ASignal)
{
    const char number = char(ASignal);
    // Only async-signal-safe work here; the rest happens on the main thread.
    [[maybe_unused]] const ssize_t written = ::write(gPipe[0], &number, 1);
}

}  // namespace

TUnixSignalWatcher::TUnixSignalWatcher(std::function<void(int)> AOnSignal, QObject* AParent)
    : QObject(AParent), FOnSignal(std::move(AOnSignal))
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, gPipe) != 0)
        return;
    // Made before the handlers are installed, so a signal finds both ends open. If the pair fails,
    // the signals keep the handling they had.
    FNotifier = std::make_unique<QSocketNotifier>(gPipe[1], QSocketNotifier::Read);
    connect(FNotifier.get(), &QSocketNotifier::activated, this, &TUnixSignalWatcher::OnReadable);
    struct sigaction action { };
    action.sa_handler = OnUnixSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

TUnixSignalWatcher::~TUnixSignalWatcher()
{
    // The handlers go first, so no signal writes to a closed descriptor.
    signal(SIGTERM, SIG_DFL);
    signal(SIGHUP, SIG_DFL);
    FNotifier.reset();  // before its socket closes
    for (int& fd : gPipe) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
}

void TUnixSignalWatcher::OnReadable()
{
    char number = 0;
    // Takes one byte per activation; bytes still waiting activate the notifier again.
    if (::read(gPipe[1], &number, 1) == 1 && FOnSignal)
        FOnSignal(int(number));
}

}  // namespace tb
