/*
 * Keeps the last run of each task in an INI file, one group per combination of task, configuration
 * and connection. Writing and reading derive the group name from the command line in the same way,
 * so a result is found only with the same three values. One mutex guards the file and the override
 * of its path.
 */
#include "automation/ScheduledTaskRunRecord.h"

#include "foundation/DataFolder.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QMutex>
#include <QtCore/QSettings>

namespace tb {

namespace {

QMutex& RecordMutex()
{
    static QMutex mutex;
    return mutex;
}

QString& RecordFileOverride()
{
    static QString file;
    return file;
}

// The group of a task: a hash of its three values, so that no value's
// characters reach the file's syntax.
QString RunRecordGroup(const TTaskCommandLine& ALine)
{
    // The line breaks keep the parts apart: "ab" with "c" and "a" with "bc" give different keys.
    // The group name is "run_" plus 40 of the hash's 64 hex digits.
    const QString key =
        ALine.TaskId.trimmed() + u'\n' + ALine.Config.trimmed() + u'\n' + ALine.Connect.trimmed();
    return QStringLiteral("run_")
        + QString::fromLatin1(
            QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256).toHex().left(40));
}

}  // namespace

void SetScheduledTaskRunRecordFile(const QString& AFileName)
{
    QMutexLocker lock(&RecordMutex());
    RecordFileOverride() = AFileName;
}

QString ScheduledTaskRunRecordFile()
{
    QMutexLocker lock(&RecordMutex());
    if (!RecordFileOverride().isEmpty())
        return RecordFileOverride();
    return GetUserDataDir(true) + QStringLiteral("ScheduledTaskRuns.ini");
}

void RecordScheduledTaskRun(
    const TTaskCommandLine& ALine, const QDateTime& AAt, bool ASuccess, int AExitCode)
{
    // Fetched before the lock, because the function takes the same non-recursive mutex and would
    // deadlock under it.
    const QString file = ScheduledTaskRunRecordFile();
    QMutexLocker lock(&RecordMutex());
    QSettings record(file, QSettings::IniFormat);
    record.beginGroup(RunRecordGroup(ALine));
    record.setValue(QStringLiteral("At"), AAt.toUTC().toString(Qt::ISODateWithMs));
    record.setValue(QStringLiteral("Success"), ASuccess);
    record.setValue(QStringLiteral("ExitCode"), AExitCode);
    record.endGroup();
    record.sync();
}

std::optional<TScheduledTaskRunInfo> LastScheduledTaskRunInfo(const TTaskCommandLine& ALine)
{
    const QString file = ScheduledTaskRunRecordFile();
    QMutexLocker lock(&RecordMutex());
    QSettings record(file, QSettings::IniFormat);
    record.beginGroup(RunRecordGroup(ALine));
    // A task without a record yields an empty text, which is no valid date and so gives an empty
    // result below.
    const QDateTime at =
        QDateTime::fromString(record.value(QStringLiteral("At")).toString(), Qt::ISODateWithMs);
    if (!at.isValid())
        return std::nullopt;
    TScheduledTaskRunInfo info;
    info.At = at.toLocalTime();
    info.Success = record.value(QStringLiteral("Success")).toBool();
    info.ExitCode = record.value(QStringLiteral("ExitCode")).toInt();
    return info;
}

std::optional<QDateTime> LastScheduledTaskRun(const TTaskCommandLine& ALine)
{
    // A failed or refused run counts too.
    if (const auto info = LastScheduledTaskRunInfo(ALine))
        return info->At;
    return std::nullopt;
}

}  // namespace tb
