/*
 * Polls a condition, sleeping 2 ms between looks, until it holds or the deadline passes; the Spin
 * functions also process the calling thread's events, WaitUntil does not.
 */
#include "WaitUntil.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDeadlineTimer>
#include <QtCore/QEvent>
#include <QtCore/QThread>

namespace tb::test {

namespace {

bool pollUntil(const std::function<bool()>& condition, int milliseconds, bool events)
{
    QDeadlineTimer deadline(milliseconds);
    // Looking before checking the deadline lets a condition that already holds succeed even with 0
    // milliseconds.
    while (!condition()) {
        if (deadline.hasExpired())
            return false;
        if (events) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            // Objects freed with deleteLater outside any event loop, as a
            // running program's loop would.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        QThread::msleep(2);
    }
    return true;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& condition, int milliseconds)
{
    return pollUntil(condition, milliseconds, false);
}

bool SpinUntil(const std::function<bool()>& condition, int milliseconds)
{
    return pollUntil(condition, milliseconds, true);
}

void SpinFor(int milliseconds)
{
    // A condition that is never true makes the loop run its full time.
    pollUntil([] { return false; }, milliseconds, true);
}

}  // namespace tb::test
