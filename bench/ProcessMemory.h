#pragma once
// This process's resident memory as /proc tells it, for the benchmarks that
// report the memory of an operation. Header only; Linux.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <cstdio>
#include <cstdlib>
#include <malloc.h>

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

// Per malloc arena: its number, the memory it holds from the system and
// what of it is free ("0: 150.2/3.1 1: 8.0/6.5"), in MB.
inline QString arenaTraceLine()
{
    char* text = nullptr;
    size_t size = 0;
    FILE* out = open_memstream(&text, &size);
    if (out == nullptr)
        return {};
    malloc_info(0, out);
    fclose(out);
    const QString xml = QString::fromUtf8(text, qsizetype(size));
    free(text);
    QStringList arenas;
    qsizetype at = 0;
    while ((at = xml.indexOf(QStringLiteral("<heap nr=\""), at)) >= 0) {
        const qsizetype end = xml.indexOf(QStringLiteral("</heap>"), at);
        if (end < 0)
            break;
        const QString heap = xml.mid(at, end - at);
        const auto number = [&heap](const QString& AMark) {
            const qsizetype from = heap.indexOf(AMark);
            if (from < 0)
                return 0.0;
            const qsizetype value = heap.indexOf(QStringLiteral("size=\""), from) + 6;
            return heap.mid(value, heap.indexOf(QLatin1Char('"'), value) - value).toDouble()
                / 1048576.0;
        };
        const QString nr = heap.mid(10, heap.indexOf(QLatin1Char('"'), 10) - 10);
        const double held = number(QStringLiteral("<system type=\"current\""));
        const double unused = number(QStringLiteral("<total type=\"fast\""))
            + number(QStringLiteral("<total type=\"rest\""));
        arenas.append(QStringLiteral("%1: %2/%3")
                          .arg(nr, QString::number(held, 'f', 1), QString::number(unused, 'f', 1)));
        at = end;
    }
    return arenas.join(QLatin1Char(' '));
}

// One line of the process's memory for a trace: resident and peak (VmRSS,
// VmHWM), the heap in use (uordblks), free space the arenas hold
// (fordblks), mmapped blocks (hblkhd), in MB; over every malloc arena.
inline QString memoryTraceLine()
{
    const struct mallinfo2 m = mallinfo2();
    const auto mb = [](size_t bytes) { return QString::number(double(bytes) / 1048576.0, 'f', 1); };
    return QStringLiteral("rss %1 hwm %2 in_use %3 free %4 mmapped %5")
               .arg(QString::number(statusMB("VmRSS:"), 'f', 1),
                   QString::number(statusMB("VmHWM:"), 'f', 1), mb(m.uordblks), mb(m.fordblks),
                   mb(m.hblkhd))
        + QStringLiteral(" arenas (held/free) ") + arenaTraceLine();
}

}  // namespace tb::bench
