#pragma once
// The bridge tasks queued since the queue file ("http_tasks.dat") was last
// written: each is appended to a small file beside it
// ("http_tasks_added.dat", 0600) before the call that queued it returns, so
// that a program killed before the next write of the queue file loses none
// of them, and no call writes the whole queue file for one task.
//
// Entries (little-endian): kind (1 byte: 'T' a task, 'C' a checkpoint), the
// payload's length (int32), the payload, then the first four bytes of the
// SHA-256 of the entry so far. A task's payload is its record of the queue
// file (the queue file's current version); a checkpoint's is the SHA-256 of
// a queue file about to be written that holds every task before it. A torn
// or garbled entry (a kill in the middle of a write) ends the log.
//
// At start the queue file lacks the tasks after the last checkpoint of its
// own content, or every task when no checkpoint is of its content (it was
// not written with them). Once a written queue file holds every task the log
// has, the log is emptied; an emptying lost to a power cut changes nothing,
// as the checkpoint before it still matches.
//
// Disk: an append returns once its entry is written (a killed program keeps
// it); Sync puts every entry written so far on the disk with one fdatasync,
// so a burst of tasks costs one sync. The queue's dispatcher syncs on its
// next tick, before it hands any of them to a worker.
//
// Threads: any; the log locks itself.

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <mutex>

namespace tb {

class THttpQueueAddLog {
public:
    static inline const QString FileName = QStringLiteral("http_tasks_added.dat");

    // Opens (or makes) the log at AFilePath; a torn tail is cut off.
    explicit THttpQueueAddLog(QString AFilePath);
    ~THttpQueueAddLog();
    THttpQueueAddLog(const THttpQueueAddLog&) = delete;
    THttpQueueAddLog& operator=(const THttpQueueAddLog&) = delete;

    QString FilePath() const { return filePath_; }

    // The task records of the log as it was opened that the queue file of
    // content AQueueFile lacks, in the order they were queued.
    QList<QByteArray> Pending(const QByteArray& AQueueFile) const;

    // Appends a task's record; false when it could not be written (logged).
    bool AppendTask(const QByteArray& ARecord);
    // Appends a checkpoint for a queue file of content AQueueFile that holds
    // every task appended so far. Returns the mark to empty the log by once
    // that file is written, or -1.
    qint64 Checkpoint(const QByteArray& AQueueFile);
    // The queue file of the checkpoint AMark is written: the log is emptied
    // when nothing was appended after that checkpoint (else the entries stay
    // until a later one).
    void Written(qint64 AMark);
    // Every entry written so far on the disk. False when the sync failed.
    bool Sync();

    // Entries in the file.
    int EntryCount() const;

private:
    struct TEntry {
        char kind = 0;
        QByteArray payload;
    };
    bool Append(char AKind, const QByteArray& APayload, qint64* AEnd);  // under mutex_
    bool OpenFile();  // under mutex_
    void Failed(const QString& AWhat);  // under mutex_

    QString filePath_;
    QList<TEntry> loaded_;  // as opened
    mutable std::mutex mutex_;
    int file_ = -1;
    qint64 end_ = 0;
    int entries_ = 0;
    bool unsynced_ = false;
    bool failedSaid_ = false;
};

}  // namespace tb
