#pragma once
// Debian's systemd-analyze for the scheduled tasks' tests, without a user
// manager: a private 0700 runtime folder under AHome. CalendarRunTimes lists
// the times of "calendar --iterations" for several lines together.

#include "automation/TaskSchedulerBackends.h"

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>

#include <algorithm>
#include <vector>

namespace tb::test {

inline TSchedulerToolResult RunSystemdAnalyze(const QString& AHome, const QStringList& AArguments)
{
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString runtime = AHome + QStringLiteral("/runtime");
    QDir().mkpath(runtime);
    QFile::setPermissions(
        runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    process.setProcessEnvironment(env);
    process.start(QStringLiteral("systemd-analyze"), AArguments);
    TSchedulerToolResult result;
    result.started = process.waitForStarted();
    process.waitForFinished(60000);
    result.exitCode = process.exitCode();
    result.out = QString::fromUtf8(process.readAllStandardOutput());
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

// The first ACount times after ABase of all the calendar lines, earliest
// first (each line lists its own; together they are merged).
inline std::vector<QDateTime> CalendarRunTimes(
    const QString& AHome, const QStringList& ALines, const QDateTime& ABase, int ACount)
{
    const QStringList arguments{QStringLiteral("calendar"),
        QStringLiteral("--iterations=%1").arg(ACount),
        QStringLiteral("--base-time=") + ABase.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))};
    const TSchedulerToolResult result = RunSystemdAnalyze(AHome, arguments + ALines);
    static const QRegularExpression time(QStringLiteral(
        "(?:Next elapse|Iter\\. #\\d+): \\w+ (\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d)"));
    std::vector<QDateTime> times;
    for (auto it = time.globalMatch(result.out); it.hasNext();)
        times.push_back(
            QDateTime::fromString(it.next().captured(1), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    if (static_cast<int>(times.size()) > ACount)
        times.resize(ACount);
    return times;
}

// "Mon 2027-01-04 07:30, ..." for comparing lists of times.
inline QString RunTimesText(const std::vector<QDateTime>& ATimes)
{
    QStringList texts;
    for (const QDateTime& t : ATimes)
        texts << t.toString(QStringLiteral("ddd yyyy-MM-dd HH:mm"));
    return texts.join(QStringLiteral(", "));
}

}  // namespace tb::test
