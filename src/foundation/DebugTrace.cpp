/*
 * Writes each message to stderr as one whole line, and returns before any conversion or locking
 * when tracing is off.
 */
#include "foundation/DebugTrace.h"

#include <QtCore/QByteArray>

#include <cstdio>
#include <mutex>

namespace tb {

bool DebugTraceEnabled()
{
    static const bool enabled = [] {
        const QByteArray value = qgetenv("TB_DEBUG_TRACE");
        return !value.isEmpty() && value != "0";
    }();
    return enabled;
}

void DebugTrace(const QString& AMessage)
{
    if (!DebugTraceEnabled())
        return;
    static std::mutex lock;  // keeps lines of different threads apart
    const QByteArray bytes = AMessage.toLocal8Bit();
    std::lock_guard guard(lock);
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fputc('\n', stderr);
    // Flushed at once, so that the line is out even if the program crashes next.
    std::fflush(stderr);
}

}  // namespace tb
