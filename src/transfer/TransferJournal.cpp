#include "transfer/TransferJournal.h"

#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "platform/botan/Ciphers.h"
#include "transfer/FTPTaskList.h"
#include "transfer/SyncedFileWrites.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QtEndian>

#include <algorithm>
#include <chrono>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tb {

namespace {

constexpr char kJournalSent = 'S';
constexpr char kJournalFinished = 'F';
constexpr int kJournalCheckSize = 4;
constexpr qsizetype kJournalSentSize =
    1 + 4 + 8 + TTransferJournal::kDigestSize + kJournalCheckSize;
constexpr qsizetype kJournalFinishedSize = 1 + 4 + kJournalCheckSize;
// The file is written anew once it holds this many records more than it needs.
constexpr int kJournalSlack = 512;

std::mutex gJournalHookMutex;
TTransferJournal::TWriteHook gJournalHook;

void journalHook(char AKind, qint32 ATaskID, bool ABefore)
{
#ifdef TB_TEST_HOOKS
    TTransferJournal::TWriteHook hook;
    {
        std::lock_guard lock(gJournalHookMutex);
        hook = gJournalHook;
    }
    if (hook)
        hook(AKind, ATaskID, ABefore);
#else
    (void)AKind;
    (void)ATaskID;
    (void)ABefore;
#endif
}

QByteArray journalCheck(const char* AData, qsizetype ASize)
{
    return QCryptographicHash::hash(QByteArrayView(AData, ASize), QCryptographicHash::Sha256)
        .left(kJournalCheckSize);
}

QByteArray journalRecord(char AKind, qint32 ATaskID, const TTransferJournal::TSentFile* AFile)
{
    QByteArray out;
    out.append(AKind);
    char id[4];
    qToLittleEndian<qint32>(ATaskID, id);
    out.append(id, 4);
    if (AFile != nullptr) {
        char size[8];
        qToLittleEndian<qint64>(AFile->size, size);
        out.append(size, 8);
        QByteArray digest = AFile->digest.left(TTransferJournal::kDigestSize);
        digest.append(TTransferJournal::kDigestSize - digest.size(), '\0');
        out.append(digest);
    }
    out.append(journalCheck(out.constData(), out.size()));
    return out;
}

// How long the syncer waits for more notes before it syncs those asked for.
// Nobody waits for them meanwhile (a worker goes on with its next uploads,
// and one that must wait syncs at once itself); every sync is a flush of the
// whole disk, which slows the server's writes of the uploaded files beside
// it, so fewer are better: a busy queue sends some fifty uploads a sync.
constexpr std::chrono::milliseconds kJournalSyncGathering{50};

// The file grows by this much at a time, zeros written ahead: a record then
// overwrites blocks that exist already, and its sync need not wait for the
// file system's own journal.
constexpr qint64 kJournalGrowth = 64 * 1024;

}  // namespace

TTransferJournal::TTransferJournal(const QString& AFolder, const QString& AFileName)
{
    folder_ = AFolder.isEmpty() ? GetUserDataDir(true) : AFolder;
    if (!folder_.endsWith(QLatin1Char('/')))
        folder_ += QLatin1Char('/');
    filePath_ = folder_ + AFileName;
    QDir().mkpath(folder_);
    ::chmod(QFile::encodeName(folder_).constData(), 0700);
    {
        std::lock_guard lock(mutex_);
        Load();
    }
    syncer_ = std::thread([this] { SyncLoop(); });
}

TTransferJournal::~TTransferJournal()
{
    {
        std::lock_guard lock(syncWantMutex_);
        stopSyncer_ = true;
    }
    syncWanted_.notify_all();
    if (syncer_.joinable())
        syncer_.join();
    if (file_ >= 0)
        ::close(file_);
}

void TTransferJournal::SyncLoop()
{
    std::unique_lock lock(syncWantMutex_);
    // A sync that failed is tried again for the next note, not at once: a
    // disk that refuses would otherwise keep this thread busy. The note's
    // waiter syncs (and logs) itself.
    quint64 failed = 0;
    for (;;) {
        syncerBusy_ = false;
        syncWanted_.wait(lock,
            [&] { return stopSyncer_ || (syncWant_ > syncedSeq_.load() && syncWant_ != failed); });
        syncerBusy_ = true;
        // The notes of the next moments share the sync: a disk
        // kept flushing without pause slows every other write on it (the
        // server's files too), and nobody waits for these notes meanwhile
        // (a caller that waits syncs at once itself).
        if (!stopSyncer_)
            syncWanted_.wait_for(lock, kJournalSyncGathering, [&] { return stopSyncer_; });
        const quint64 want = syncWant_;
        if (stopSyncer_) {
            // What was asked for is on the disk before the journal closes.
            lock.unlock();
            if (want > syncedSeq_.load())
                SyncUpTo(want);
            return;
        }
        lock.unlock();
        const bool synced = SyncUpTo(want);
        lock.lock();
        failed = synced ? 0 : want;
    }
}

void TTransferJournal::SetWriteHook(TWriteHook AHook)
{
    std::lock_guard lock(gJournalHookMutex);
    gJournalHook = std::move(AHook);
}

void TTransferJournal::Load()
{
    QFile file(filePath_);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        WriteLog(QStringLiteral("Transfer journal cannot be read: %1 (%2)")
                     .arg(filePath_, file.errorString()),
            QStringLiteral("TTransferJournal.Load"));
        return;
    }
    const QByteArray data = file.readAll();
    file.close();
    qsizetype at = 0;
    while (at < data.size()) {
        const char kind = data[at];
        const qsizetype size = kind == kJournalSent ? kJournalSentSize
            : kind == kJournalFinished              ? kJournalFinishedSize
                                                    : 0;
        if (size == 0 || at + size > data.size())
            break;
        const char* record = data.constData() + at;
        if (journalCheck(record, size - kJournalCheckSize)
            != QByteArrayView(record + size - kJournalCheckSize, kJournalCheckSize))
            break;
        const qint32 id = qFromLittleEndian<qint32>(record + 1);
        if (kind == kJournalSent) {
            TSentFile sent;
            sent.size = qFromLittleEndian<qint64>(record + 5);
            sent.digest = QByteArray(record + 13, kDigestSize);
            if (!finished_.contains(id))
                sent_.insert(id, sent);
        } else {
            sent_.remove(id);
            finished_.insert(id, 0);
        }
        ++fileRecords_;
        at += size;
    }
    writeOffset_ = at;
    allocated_ = data.size();
    // Zeros after the records are room written ahead; anything else is a
    // torn last record, cut off so that new records follow the good ones.
    if (std::any_of(data.cbegin() + at, data.cend(), [](char c) { return c != 0; })) {
        WriteLog(QStringLiteral("Transfer journal: %1 bytes of an unfinished record dropped")
                     .arg(data.size() - at),
            QStringLiteral("TTransferJournal.Load"));
        if (!CompactLocked()) {
            ::truncate(QFile::encodeName(filePath_).constData(), at);
            allocated_ = at;
        }
    }
}

bool TTransferJournal::OpenForAppend()
{
    if (file_ >= 0)
        return true;
    const QByteArray path = QFile::encodeName(filePath_);
    file_ = ::open(path.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    if (file_ < 0)
        return false;
    ::fchmod(file_, 0600);
    struct stat st { };
    if (::fstat(file_, &st) == 0)
        allocated_ = std::max<qint64>(allocated_, st.st_size);
    SyncFolderEntries(folder_);
    return true;
}

quint64 TTransferJournal::Append(const QByteArray& ARecord, char AKind, qint32 ATaskID,
    const std::function<void()>& ANoted, TNoteSync ASync)
{
    journalHook(AKind, ATaskID, true);
    quint64 seq = 0;
    {
        std::lock_guard lock(mutex_);
        if (OpenForAppend() && writeOffset_ + ARecord.size() > allocated_) {
            const QByteArray zeros(kJournalGrowth, '\0');
            if (WriteWholeBuffer(file_, zeros, allocated_))
                allocated_ += zeros.size();
        }
        if (file_ < 0 || !WriteWholeBuffer(file_, ARecord, writeOffset_)) {
            WriteFailed();
            return 0;
        }
        ++fileRecords_;
        writeOffset_ += ARecord.size();
        seq = ++writtenSeq_;
        ANoted();  // may take the record's mark (writtenSeq_)
    }
    if (ASync == TNoteSync::WithNext) {
        journalHook(AKind, ATaskID, false);
        return seq;
    }
    if (ASync == TNoteSync::Soon) {
        // Synced beside the caller's work; the next note that waits finds it
        // done or syncs both. A syncer already asked for an earlier note
        // takes this one too: it is not woken again.
        bool wake = false;
        {
            std::lock_guard lock(syncWantMutex_);
            wake = !syncerBusy_;
            syncWant_ = std::max(syncWant_, seq);
        }
        if (wake)
            syncWanted_.notify_one();
        journalHook(AKind, ATaskID, false);
        return seq;
    }
    if (!WaitSynced(seq))
        return 0;
    journalHook(AKind, ATaskID, false);
    return seq;
}

bool TTransferJournal::WaitSynced(quint64 AMark)
{
    if (SyncUpTo(AMark))
        return true;
    std::lock_guard lock(mutex_);
    WriteFailed();
    return false;
}

bool TTransferJournal::SyncUpTo(quint64 ASeq)
{
    // Group commit: one sync runs at a time and covers every record written
    // before it began. A note written while a sync runs waits for it, and
    // the notes that gathered meanwhile share the next one: the disk sees
    // one flush for them instead of one each.
    std::unique_lock syncing(syncRunMutex_);
    for (;;) {
        if (syncedSeq_.load() >= ASeq)
            return true;
        if (!syncRunning_)
            break;
        syncRunDone_.wait(syncing);
    }
    syncRunning_ = true;
    syncing.unlock();
    int file = -1;
    quint64 target = 0;
    {
        std::lock_guard lock(mutex_);
        if (file_ >= 0)
            file = ::fcntl(file_, F_DUPFD_CLOEXEC, 0);
        target = writtenSeq_;
    }
    bool synced = false;
    if (file >= 0) {
        synced = ::fdatasync(file) == 0;
        ::close(file);
        if (synced)
            MarkSynced(target);
    }
    syncing.lock();
    syncRunning_ = false;
    syncing.unlock();
    syncRunDone_.notify_all();
    // Without a descriptor the file was written anew (synced) meanwhile.
    return synced || syncedSeq_.load() >= ASeq;
}

void TTransferJournal::MarkSynced(quint64 ASeq)
{
    quint64 now = syncedSeq_.load();
    while (now < ASeq && !syncedSeq_.compare_exchange_weak(now, ASeq)) { }
}

void TTransferJournal::WriteFailed()
{
    if (!writeFailedSaid_) {
        writeFailedSaid_ = true;
        WriteLog(QStringLiteral("Transfer journal cannot be written: %1 (%2)")
                     .arg(filePath_, QString::fromLocal8Bit(::strerror(errno))),
            QStringLiteral("TTransferJournal.Append"));
    }
    // A partial record is cut off by the next open; the descriptor is made
    // again for the next record.
    if (file_ >= 0) {
        ::close(file_);
        file_ = -1;
    }
}

bool TTransferJournal::NoteSending(qint32 ATaskID, const TSentFile& AFile, TNoteSync ASync)
{
    return Append(
               journalRecord(kJournalSent, ATaskID, &AFile), kJournalSent, ATaskID,
               [&] {
                   finished_.remove(ATaskID);
                   sent_.insert(ATaskID, AFile);
               },
               ASync)
        != 0;
}

bool TTransferJournal::NoteFinished(qint32 ATaskID)
{
    return Append(
               journalRecord(kJournalFinished, ATaskID, nullptr), kJournalFinished, ATaskID,
               [&] {
                   sent_.remove(ATaskID);
                   finished_.insert(ATaskID, writtenSeq_);
               },
               TNoteSync::Wait)
        != 0;
}

quint64 TTransferJournal::NoteFinishedSyncLater(qint32 ATaskID)
{
    return Append(
        journalRecord(kJournalFinished, ATaskID, nullptr), kJournalFinished, ATaskID,
        [&] {
            sent_.remove(ATaskID);
            finished_.insert(ATaskID, writtenSeq_);
        },
        TNoteSync::Soon);
}

bool TTransferJournal::IsSynced(quint64 AMark) const
{
    return syncedSeq_.load() >= AMark;
}

std::optional<TTransferJournal::TSentFile> TTransferJournal::SentFile(qint32 ATaskID) const
{
    std::lock_guard lock(mutex_);
    const auto found = sent_.constFind(ATaskID);
    if (found == sent_.constEnd())
        return std::nullopt;
    return found.value();
}

bool TTransferJournal::IsFinished(qint32 ATaskID) const
{
    std::lock_guard lock(mutex_);
    return finished_.contains(ATaskID);
}

bool TTransferJournal::FinishedOnDisk(qint32 ATaskID) const
{
    std::lock_guard lock(mutex_);
    const auto found = finished_.constFind(ATaskID);
    return found != finished_.constEnd() && IsSynced(found.value());
}

QList<qint32> TTransferJournal::FinishedIDs() const
{
    QList<qint32> ids;
    {
        std::lock_guard lock(mutex_);
        ids = finished_.keys();
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

QList<qint32> TTransferJournal::NotedIDs() const
{
    QList<qint32> ids;
    {
        std::lock_guard lock(mutex_);
        ids = sent_.keys();
        ids.append(finished_.keys());
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

int TTransferJournal::TaskCount() const
{
    std::lock_guard lock(mutex_);
    return int(sent_.size() + finished_.size());
}

int TTransferJournal::FileRecordCount() const
{
    std::lock_guard lock(mutex_);
    return fileRecords_;
}

void TTransferJournal::Forget(const QList<qint32>& ATaskIDs)
{
    std::lock_guard lock(mutex_);
    for (const qint32 id : ATaskIDs) {
        sent_.remove(id);
        finished_.remove(id);
    }
    const int live = int(sent_.size() + finished_.size());
    if (live == 0 && fileRecords_ > 0)
        TruncateLocked();
    else if (fileRecords_ > 2 * live + kJournalSlack)
        CompactLocked();
}

void TTransferJournal::Clear()
{
    std::lock_guard lock(mutex_);
    sent_.clear();
    finished_.clear();
    TruncateLocked();
}

bool TTransferJournal::Compact()
{
    std::lock_guard lock(mutex_);
    return CompactLocked();
}

bool TTransferJournal::TruncateLocked()
{
    // Emptying is all or nothing for the file: no temporary file needed.
    if (!OpenForAppend() || ::ftruncate(file_, 0) != 0 || ::fdatasync(file_) != 0) {
        WriteLog(QStringLiteral("Transfer journal cannot be emptied: %1").arg(filePath_),
            QStringLiteral("TTransferJournal.Truncate"));
        return false;
    }
    fileRecords_ = 0;
    writeOffset_ = 0;
    allocated_ = 0;
    MarkSynced(writtenSeq_);
    return true;
}

QByteArray TTransferJournal::Snapshot() const
{
    QList<qint32> ids = finished_.keys();
    std::sort(ids.begin(), ids.end());
    QByteArray out;
    for (const qint32 id : std::as_const(ids))
        out += journalRecord(kJournalFinished, id, nullptr);
    QList<qint32> sentIds = sent_.keys();
    std::sort(sentIds.begin(), sentIds.end());
    for (const qint32 id : std::as_const(sentIds)) {
        const TSentFile file = sent_.value(id);
        out += journalRecord(kJournalSent, id, &file);
    }
    return out;
}

bool TTransferJournal::CompactLocked()
{
    const QByteArray content = Snapshot();
    const QString temporary = filePath_ + QStringLiteral(".new");
    const QByteArray tempPath = QFile::encodeName(temporary);
    const int file = ::open(tempPath.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (file < 0)
        return false;
    ::fchmod(file, 0600);
    const bool written = WriteWholeBuffer(file, content) && ::fdatasync(file) == 0;
    ::close(file);
    if (!written || ::rename(tempPath.constData(), QFile::encodeName(filePath_).constData()) != 0) {
        ::unlink(tempPath.constData());
        WriteLog(QStringLiteral("Transfer journal cannot be written anew: %1").arg(filePath_),
            QStringLiteral("TTransferJournal.Compact"));
        return false;
    }
    SyncFolderEntries(folder_);
    // Appends go to the new file from now on.
    if (file_ >= 0) {
        ::close(file_);
        file_ = -1;
    }
    fileRecords_ = int(sent_.size() + finished_.size());
    writeOffset_ = content.size();
    allocated_ = content.size();
    MarkSynced(writtenSeq_);
    return true;
}

std::optional<TTransferJournal::TSentFile> TTransferJournal::DescribeFile(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    TSha256 hash;
    QByteArray chunk(1 << 18, Qt::Uninitialized);
    TSentFile sent;
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            return std::nullopt;
        if (n == 0)
            break;
        hash.update(chunk.constData(), n);
        sent.size += n;
    }
    sent.digest = hash.final();
    return sent;
}

TTransferJournal::TSentFile TTransferJournal::DescribeBytes(const QByteArray& AData)
{
    TSha256 hash;
    hash.update(AData.constData(), AData.size());
    return {AData.size(), hash.final()};
}

int RemoveJournalledFinishedTasks(TFTPTaskList& AList, const QString& ADataFolder)
{
    try {
        // The list's own journal when it keeps the one of this folder.
        std::unique_ptr<TTransferJournal> own;
        TTransferJournal* journal = AList.Journal();
        const QString folder = ADataFolder.isEmpty() ? GetUserDataDir(true) : ADataFolder;
        if (journal == nullptr
            || QDir(journal->Folder()).absolutePath() != QDir(folder).absolutePath()) {
            own = std::make_unique<TTransferJournal>(folder);
            journal = own.get();
        }
        const QList<qint32> finished = journal->FinishedIDs();
        if (finished.isEmpty())
            return 0;
        const int before = AList.GetNotFinishedTasksCount();
        for (const qint32 id : finished)
            AList.DeleteTask(id);
        const bool stored = AList.WaitChangesStored(60000);
        const int after = AList.GetNotFinishedTasksCount();
        if (stored) {
            if (after == 0)
                journal->Clear();
            else
                journal->Forget(finished);
        }
        return std::max(0, before - after);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("RemoveJournalledFinishedTasks"));
        return 0;
    }
}

}  // namespace tb
