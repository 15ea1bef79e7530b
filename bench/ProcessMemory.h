#pragma once
// This process's resident memory as /proc tells it, for the benchmarks that
// report the memory of an operation. Header only; Linux.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>

namespace tb::bench {

// A line of /proc/self/status in MB.
inline double statusMB(const QByteArray& key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(key.size()).trimmed().split(' ').value(0).toDouble() / 1024.0;
    }
    return -1;
}

// Peak resident memory of this process since the last reset, in MB; the
// reset gives the resident memory at that moment.
inline double resetPeakMemory()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
    return statusMB("VmRSS:");
}

inline double peakMemoryMB()
{
    return statusMB("VmHWM:");
}

}  // namespace tb::bench
