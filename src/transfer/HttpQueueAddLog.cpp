/*
 * Keeps an append-only log of queued tasks and of checkpoints, each entry closed by a short hash.
 * The constructor reads the entries up to the first bad one and cuts the rest off; Pending then
 * picks the tasks that a given queue file lacks. While running, AppendTask and Checkpoint write at
 * end_, and Written empties the log if its mark is still the end. A mutex guards this state, and
 * Sync lets go of it while the disk works.
 */
#include "transfer/HttpQueueAddLog.h"

#include "foundation/Log.h"
#include "transfer/SyncedFileWrites.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QtEndian>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tb {

namespace {

constexpr char kTaskEntry = 'T';
constexpr char kCheckpointEntry = 'C';
constexpr int kHeadSize = 1 + 4;
constexpr int kCheckSize = 4;
// No task record comes near this; a longer length is a garbled entry.
constexpr qint32 kMaxPayload = 16 << 20;

QByteArray entryCheck(const char* AData, qsizetype ASize)
{
    return QCryptographicHash::hash(QByteArrayView(AData, ASize), QCryptographicHash::Sha256)
        .left(kCheckSize);
}

QByteArray digestOf(const QByteArray& AData)
{
    return QCryptographicHash::hash(AData, QCryptographicHash::Sha256);
}

}  // namespace

THttpQueueAddLog::THttpQueueAddLog(QString AFilePath) : filePath_(std::move(AFilePath))
{
    std::lock_guard lock(mutex_);
    QFile file(filePath_);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray data = file.readAll();
    file.close();
    qsizetype at = 0;
    // Each round takes one whole entry: a task with a 10-byte payload fills 1 + 4 + 10 + 4 = 19
    // bytes. Fewer than 9 bytes left cannot hold even an empty one.
    while (at + kHeadSize + kCheckSize <= data.size()) {
        const char kind = data[at];
        const qint32 length = qFromLittleEndian<qint32>(data.constData() + at + 1);
        if ((kind != kTaskEntry && kind != kCheckpointEntry) || length < 0 || length > kMaxPayload
            || at + kHeadSize + length + kCheckSize > data.size())
            break;
        const char* entry = data.constData() + at;
        const qsizetype body = kHeadSize + length;
        // The check covers kind and length as well as the payload, so a garbled head is caught
        // too.
        if (entryCheck(entry, body) != QByteArrayView(entry + body, kCheckSize))
            break;
        loaded_.append({kind, QByteArray(entry + kHeadSize, length)});
        at += body + kCheckSize;
    }
    end_ = at;
    entries_ = int(loaded_.size());
    if (at < data.size()) {
        WriteLog(QStringLiteral("%1: %2 bytes of an unfinished entry dropped")
                     .arg(filePath_)
                     .arg(data.size() - at),
            QStringLiteral("THttpQueueAddLog.Load"));
        // New entries follow the good ones.
        if (::truncate(QFile::encodeName(filePath_).constData(), off_t(at)) != 0)
            Failed(QStringLiteral("cut"));
    }
}

THttpQueueAddLog::~THttpQueueAddLog()
{
    if (file_ >= 0)
        ::close(file_);
}

QList<QByteArray> THttpQueueAddLog::Pending(const QByteArray& AQueueFile) const
{
    std::lock_guard lock(mutex_);
    const QByteArray digest = digestOf(AQueueFile);
    qsizetype from = 0;
    // Searched from the newest entry back. With the entries T1, C(a), T2, C(b), T3, a queue file
    // of content a lacks T2 and T3, one of content b only T3. Without a match from stays 0 and
    // every task is returned.
    for (qsizetype i = loaded_.size() - 1; i >= 0; --i)
        if (loaded_[i].kind == kCheckpointEntry && loaded_[i].payload == digest) {
            from = i + 1;
            break;
        }
    QList<QByteArray> out;
    for (qsizetype i = from; i < loaded_.size(); ++i)
        if (loaded_[i].kind == kTaskEntry)
            out.append(loaded_[i].payload);
    return out;
}

bool THttpQueueAddLog::OpenFile()
{
    if (file_ >= 0)
        return true;
    const QString folder = QFileInfo(filePath_).absolutePath();
    QDir().mkpath(folder);
    // Opened without O_TRUNC, since the entries already in the file must survive; the place to
    // write comes from end_.
    file_ = ::open(QFile::encodeName(filePath_).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (file_ < 0)
        return false;
    ::fchmod(file_, 0600);
    SyncFolderEntries(folder);
    return true;
}

// Takes its reason from errno, so it belongs right after the failing call. Only the first failure
// of this object is logged.
void THttpQueueAddLog::Failed(const QString& AWhat)
{
    if (!failedSaid_) {
        failedSaid_ = true;
        WriteLog(QStringLiteral("%1 cannot be %2: %3")
                     .arg(filePath_, AWhat, QString::fromLocal8Bit(::strerror(errno))),
            QStringLiteral("THttpQueueAddLog"));
    }
    // Made again for the next entry; a partial entry is cut off at the next
    // start.
    if (file_ >= 0) {
        ::close(file_);
        file_ = -1;
    }
}

bool THttpQueueAddLog::Append(char AKind, const QByteArray& APayload, qint64* AEnd)
{
    QByteArray entry;
    entry.reserve(kHeadSize + APayload.size() + kCheckSize);
    entry.append(AKind);
    char length[4];
    qToLittleEndian<qint32>(qint32(APayload.size()), length);
    entry.append(length, 4);
    entry.append(APayload);
    entry.append(entryCheck(entry.constData(), entry.size()));
    if (!OpenFile() || !WriteWholeBuffer(file_, entry, end_)) {
        Failed(QStringLiteral("written"));
        return false;
    }
    // Moved on only after a full write, so the entry after a failed one starts at the same offset.
    end_ += entry.size();
    ++entries_;
    unsynced_ = true;
    if (AEnd != nullptr)
        *AEnd = end_;
    return true;
}

bool THttpQueueAddLog::AppendTask(const QByteArray& ARecord)
{
    std::lock_guard lock(mutex_);
    return Append(kTaskEntry, ARecord, nullptr);
}

qint64 THttpQueueAddLog::Checkpoint(const QByteArray& AQueueFile)
{
    std::lock_guard lock(mutex_);
    // An empty log needs no checkpoint: the file lacks nothing of it.
    if (entries_ == 0)
        return 0;
    qint64 mark = -1;
    return Append(kCheckpointEntry, digestOf(AQueueFile), &mark) ? mark : -1;
}

void THttpQueueAddLog::Written(qint64 AMark)
{
    std::lock_guard lock(mutex_);
    // A mark that is no longer the end means something was appended since: with mark 500 and end_
    // 620, the 120 bytes after the checkpoint may be tasks that the queue file lacks.
    if (AMark < 0 || AMark != end_ || entries_ == 0)
        return;
    if (!OpenFile() || ::ftruncate(file_, 0) != 0) {
        Failed(QStringLiteral("emptied"));
        return;
    }
    end_ = 0;
    entries_ = 0;
    unsynced_ = true;
}

bool THttpQueueAddLog::Sync()
{
    int file = -1;
    {
        std::lock_guard lock(mutex_);
        if (!unsynced_ || file_ < 0)
            return true;
        // Cleared before the sync, so an entry appended while it runs sets the flag again and gets
        // a sync of its own.
        unsynced_ = false;
        // A duplicate descriptor stays valid even if Failed closes file_ once the lock is
        // released.
        file = ::fcntl(file_, F_DUPFD_CLOEXEC, 0);
    }
    // Outside the lock: the tasks queued meanwhile are written beside it.
    const bool synced = file >= 0 && ::fdatasync(file) == 0;
    if (file >= 0)
        ::close(file);
    if (!synced) {
        std::lock_guard lock(mutex_);
        unsynced_ = true;
        Failed(QStringLiteral("synced"));
    }
    return synced;
}

int THttpQueueAddLog::EntryCount() const
{
    std::lock_guard lock(mutex_);
    return entries_;
}

}  // namespace tb
