#pragma once
// The journal of transfers sent: a small append-only file in the data folder
// ("TransferJournal.dat", 0600; the folder 0700) that keeps what a killed
// program would otherwise lose between the server and the task database.
// Before the server can hold the whole of a file a worker sends, the worker
// notes the task id with the size and the SHA-256 digest of the exact bytes
// it sends (after conversion; a small file's last bytes wait for the note,
// a larger one is noted before its first byte goes); once the server has
// confirmed an upload or a deletion it notes the task finished.
// Each note is on the disk before what depends on it happens: synced before
// the call returns, or before the caller goes on with its task
// (NoteFinishedSyncLater, WaitSynced). One sync runs at a time and covers
// every note written before it, so notes of several workers share syncs; a
// note nobody waits for yet is synced with those of the next 50
// milliseconds.
//
// At the next start the finished ids leave the task database
// (RemoveJournalledFinishedTasks) before the unfinished tasks are counted,
// and a task noted as sent but not finished is compared with the remote file
// before it is sent again: the same bytes there finish it without a second
// upload.
//
// Records (little-endian): kind (1 byte, 'S' sent or 'F' finished), task id
// (int32), for 'S' the size (int64) and the digest (32 bytes), then the first
// four bytes of the SHA-256 of the record so far. A record cut short or
// garbled (a kill or a power loss in the middle of a write) ends the file:
// it and anything after it are dropped when the journal is opened. The file
// grows in steps, zeros written ahead of the records (a zero kind ends the
// records too), so that a note's sync writes only its own block.
//
// The file never grows for long: what the task database has taken over is
// forgotten (Forget), and the file is emptied when nothing is left in it, or
// written anew (atomically) when it holds much more than it still needs.
//
// Threads: any thread; the journal locks itself.

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace tb {

class TFTPTaskList;

class TTransferJournal {
public:
    static inline const QString FileName = QStringLiteral("TransferJournal.dat");
    static constexpr int kDigestSize = 32;

    // What was noted of a file before it was sent.
    struct TSentFile {
        qint64 size = 0;
        QByteArray digest;  // SHA-256
        bool operator==(const TSentFile&) const = default;
    };

    // Opens the journal AFileName of the data folder ("" takes
    // GetUserDataDir), made when missing; a torn tail is cut off.
    explicit TTransferJournal(const QString& AFolder = {}, const QString& AFileName = FileName);
    ~TTransferJournal();
    TTransferJournal(const TTransferJournal&) = delete;
    TTransferJournal& operator=(const TTransferJournal&) = delete;

    QString FilePath() const { return filePath_; }
    // The folder with a trailing "/".
    QString Folder() const { return folder_; }

    // When a note is on the disk: before the call returns (Wait); synced
    // beside the caller's work (Soon); by the sync of a later note
    // (WithNext). A killed program keeps written records either way.
    enum class TNoteSync { Wait, Soon, WithNext };
    // Each returns once the record is on the disk; false when it could not
    // be written (logged). A sent-file note matters only once the server
    // has the whole file, and the finished note that follows syncs it at
    // the latest: it may be synced beside a long transfer (Soon) or with
    // the finished note of a short one (WithNext).
    bool NoteSending(qint32 ATaskID, const TSentFile& AFile, TNoteSync ASync = TNoteSync::Wait);
    bool NoteFinished(qint32 ATaskID);
    // NoteFinished for a caller with other work to do meanwhile: returns
    // once the record is written (a killed program keeps it), its sync
    // asked for; 0 when it could not be written, else the mark that
    // WaitSynced waits for. Whatever depends on the task being finished
    // waits for it first.
    quint64 NoteFinishedSyncLater(qint32 ATaskID);
    // True once every record up to the mark is on the disk (a sync of its
    // own when none has covered it yet); false when that failed (logged).
    bool WaitSynced(quint64 AMark);
    // Whether the records up to the mark are on the disk, without waiting.
    bool IsSynced(quint64 AMark) const;

    // The file noted as being sent for a task not noted finished.
    std::optional<TSentFile> SentFile(qint32 ATaskID) const;
    bool IsFinished(qint32 ATaskID) const;
    // Noted finished, and that note on the disk.
    bool FinishedOnDisk(qint32 ATaskID) const;
    // In id order.
    QList<qint32> FinishedIDs() const;
    // Every task noted sent or finished, in id order.
    QList<qint32> NotedIDs() const;
    // Tasks the journal holds anything of.
    int TaskCount() const;
    // Records in the file (valid ones).
    int FileRecordCount() const;

    // The task database has taken over these tasks (their rows are gone
    // there, on the disk): what is noted of them goes. The file is emptied
    // when nothing is left, and written anew when it has grown far beyond
    // what it holds.
    void Forget(const QList<qint32>& ATaskIDs);
    // Every note dropped, the file emptied.
    void Clear();
    // The file written anew with what the journal holds (atomically: a
    // temporary file synced, then renamed). False when that failed.
    bool Compact();

    // Size and digest of a local file as it would be sent; nullopt when it
    // cannot be read.
    static std::optional<TSentFile> DescribeFile(const QString& AFileName);
    // Size and digest of bytes about to be sent.
    static TSentFile DescribeBytes(const QByteArray& AData);

    // What a test may stop the program at: ABefore true just before a record
    // is written, false right after it is written (and, for a note waited
    // for, on the disk). Calls are made only in builds with test hooks
    // (TB_TEST_HOOKS); elsewhere setting it does nothing.
    using TWriteHook = std::function<void(char AKind, qint32 ATaskID, bool ABefore)>;
    static void SetWriteHook(TWriteHook AHook);

private:
    void Load();
    // Writes the record and runs ANoted (under mutex_), then has it synced
    // as ASync says. Returns the record's mark, 0 when it could not be
    // written (or, waited for, synced).
    quint64 Append(const QByteArray& ARecord, char AKind, qint32 ATaskID,
        const std::function<void()>& ANoted, TNoteSync ASync);
    void SyncLoop();  // the syncer thread
    bool SyncUpTo(quint64 ASeq);
    void MarkSynced(quint64 ASeq);
    void WriteFailed();  // under mutex_
    bool OpenForAppend();  // under mutex_; the file opened for writing
    bool TruncateLocked();  // under mutex_
    bool CompactLocked();  // under mutex_
    QByteArray Snapshot() const;  // under mutex_

    QString folder_;
    QString filePath_;
    mutable std::mutex mutex_;
    int file_ = -1;
    qint64 writeOffset_ = 0;  // end of the records
    qint64 allocated_ = 0;  // the file's size (zeros after the records)
    quint64 writtenSeq_ = 0;  // records written (under mutex_)
    std::atomic<quint64> syncedSeq_{0};  // of them on the disk
    std::mutex syncWantMutex_;
    std::condition_variable syncWanted_;
    quint64 syncWant_ = 0;  // what the syncer is asked to reach
    // The syncer is gathering notes or syncing: a new note need not wake it.
    bool syncerBusy_ = false;
    bool stopSyncer_ = false;
    std::thread syncer_;
    // One sync at a time (SyncUpTo); the others wait for it to end.
    std::mutex syncRunMutex_;
    std::condition_variable syncRunDone_;
    bool syncRunning_ = false;
    QHash<qint32, TSentFile> sent_;  // noted sent, not finished
    // Noted finished, with the mark of the note (0: read from the file).
    QHash<qint32, quint64> finished_;
    int fileRecords_ = 0;
    bool writeFailedSaid_ = false;
};

// Removes from the list every task the journal of the data folder records
// as confirmed by the server; returns how many of them the list held. Once
// the list has the deletions on the disk the journal forgets them (and is
// emptied when the list holds no task any more). Main thread, at start,
// before the unfinished tasks are counted.
int RemoveJournalledFinishedTasks(TFTPTaskList& AList, const QString& ADataFolder);

}  // namespace tb
