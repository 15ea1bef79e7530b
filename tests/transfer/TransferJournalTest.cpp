// The journal of transfers sent, on its own file: a record torn by a kill or
// a power loss is cut off (never fatal) and the next notes are read back
// after it; forgetting what the task database took over empties the file or
// writes it anew, private to the user.

#include "transfer/TransferJournal.h"

#include "support/QStringPrinter.h"
#include "support/SourcePeers.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace tb::transfertest {

namespace {

TTransferJournal::TSentFile journalTestFile(qint64 ASize, const char* ASeed)
{
    return {ASize, QCryptographicHash::hash(ASeed, QCryptographicHash::Sha256)};
}

unsigned journalTestMode(const QString& APath)
{
    struct stat st { };
    return ::stat(QFile::encodeName(APath).constData(), &st) == 0 ? st.st_mode & 0777 : 0;
}

// The bytes of one record as the journal writes it.
QByteArray journalTestRecord(bool ASent, qint32 AID)
{
    QTemporaryDir folder;
    {
        TTransferJournal journal(folder.path());
        if (ASent)
            journal.NoteSending(AID, journalTestFile(77, "torn"));
        else
            journal.NoteFinished(AID);
        journal.Compact();  // the record alone, without the room written ahead
    }
    return test::ReadAll(folder.filePath(TTransferJournal::FileName));
}

}  // namespace

// What is noted of a file to be sent: its size and SHA-256, read in pieces.
TEST(TransferJournal, AFileIsDescribedByItsSizeAndSha256)
{
    QTemporaryDir folder;
    QByteArray large(600 * 1024 + 7, Qt::Uninitialized);
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char(i * 31 + i / 977);
    for (const QByteArray& bytes : {QByteArray(), QByteArray("abc"), large}) {
        const QString file = folder.filePath(QStringLiteral("f%1").arg(bytes.size()));
        test::WriteAll(file, bytes);
        const auto described = TTransferJournal::DescribeFile(file);
        ASSERT_TRUE(described.has_value());
        EXPECT_EQ(described->size, bytes.size());
        EXPECT_EQ(described->digest, QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
    }
    EXPECT_FALSE(TTransferJournal::DescribeFile(folder.filePath(QStringLiteral("none"))));
}

TEST(TransferJournal, ATornLastRecordIsCutOffAndLaterNotesFollowTheGoodOnes)
{
    const QByteArray sent = journalTestRecord(true, 4);
    const QByteArray finished = journalTestRecord(false, 4);
    QByteArray badCheck = finished;
    badCheck[badCheck.size() - 1] = char(badCheck.back() ^ 1);
    QByteArray badId = sent;
    badId[2] = char(badId[2] ^ 0x10);
    const struct {
        const char* what;
        QByteArray tail;
    } cases[] = {
        {"half a sent record", sent.left(20)},
        {"a finished record without its last byte", finished.chopped(1)},
        {"a finished record whose check fails", badCheck},
        {"a sent record with a changed id", badId},
        {"a byte of no kind", QByteArray("\x07", 1)},
        {"zeros from a file grown without its data", QByteArray(30, '\0')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir folder;
        const QString file = folder.filePath(TTransferJournal::FileName);
        {
            TTransferJournal journal(folder.path());
            ASSERT_TRUE(journal.NoteSending(1, journalTestFile(10, "one")));
            ASSERT_TRUE(journal.NoteFinished(2));
            ASSERT_TRUE(journal.NoteSending(3, journalTestFile(30, "three")));
            ASSERT_TRUE(journal.NoteFinished(3));
        }
        // Torn where the next record would have gone.
        const qint64 good = 2 * sent.size() + 2 * finished.size();
        QFile append(file);
        ASSERT_TRUE(append.open(QIODevice::ReadWrite));
        ASSERT_TRUE(append.seek(good));
        append.write(c.tail);
        append.close();
        {
            TTransferJournal journal(folder.path());
            EXPECT_EQ(journal.SentFile(1), journalTestFile(10, "one"));
            EXPECT_EQ(journal.FinishedIDs(), (QList<qint32>{2, 3}));
            EXPECT_FALSE(journal.SentFile(3).has_value());
            EXPECT_FALSE(journal.SentFile(4).has_value());
            EXPECT_FALSE(journal.IsFinished(4));
            // Cut off at once (the file written anew with what it holds).
            EXPECT_LE(QFileInfo(file).size(), 64 * 1024);
            ASSERT_TRUE(journal.NoteFinished(5));
        }
        TTransferJournal reopened(folder.path());
        EXPECT_EQ(reopened.FinishedIDs(), (QList<qint32>{2, 3, 5}));
        EXPECT_EQ(reopened.SentFile(1), journalTestFile(10, "one"));
    }
}

TEST(TransferJournal, ForgettingEmptiesTheFileOrWritesItAnewPrivateToTheUser)
{
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("data"));
    const QString file = folder + QLatin1Char('/') + TTransferJournal::FileName;
    TTransferJournal journal(folder);
    QList<qint32> done;
    for (qint32 id = 1; id <= 1000; ++id) {
        ASSERT_TRUE(journal.NoteFinished(id));
        done << id;
    }
    ASSERT_TRUE(journal.NoteSending(5000, journalTestFile(123456, "big")));
    EXPECT_EQ(journalTestMode(folder), 0700u);
    EXPECT_EQ(journalTestMode(file), 0600u);

    // Far more records than tasks left: written anew with the one left.
    journal.Forget(done);
    EXPECT_EQ(journal.FileRecordCount(), 1);
    EXPECT_EQ(QFileInfo(file).size(), journalTestRecord(true, 1).size());
    EXPECT_EQ(journalTestMode(file), 0600u);
    ASSERT_TRUE(journal.NoteFinished(6000));
    {
        TTransferJournal reopened(folder);
        EXPECT_EQ(reopened.SentFile(5000), journalTestFile(123456, "big"));
        EXPECT_EQ(reopened.FinishedIDs(), QList<qint32>{6000});
    }
    // Nothing left: the file is emptied.
    journal.Forget({5000, 6000});
    EXPECT_EQ(journal.TaskCount(), 0);
    EXPECT_EQ(QFileInfo(file).size(), 0);
    EXPECT_EQ(TTransferJournal(folder).TaskCount(), 0);
}

// Workers note their uploads at once, some waiting for the sync, some
// waiting later (the next task made ready meanwhile), sent-file notes synced
// beside or with the finished note: every call returns, each finished note
// is on the disk once waited for, and the file holds them all.
TEST(TransferJournal, NotesOfManyThreadsShareSyncsAndAreAllKept)
{
    QTemporaryDir folder;
    constexpr int kThreads = 6;
    constexpr int kEach = 60;
    std::atomic<int> failures{0};
    {
        TTransferJournal journal(folder.path());
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; i < kEach; ++i) {
                    const qint32 id = t * 1000 + i;
                    if (!journal.NoteSending(id, journalTestFile(id, "many"),
                            i % 3 == 0 ? TTransferJournal::TNoteSync::WithNext
                                       : TTransferJournal::TNoteSync::Soon))
                        ++failures;
                    if (i % 2 == 0) {
                        if (!journal.NoteFinished(id))
                            ++failures;
                    } else {
                        const quint64 mark = journal.NoteFinishedSyncLater(id);
                        if (mark == 0 || !journal.WaitSynced(mark))
                            ++failures;
                    }
                    if (!journal.FinishedOnDisk(id))
                        ++failures;
                }
            });
        for (auto& thread : threads)
            thread.join();
        EXPECT_EQ(failures.load(), 0);
        EXPECT_EQ(journal.FileRecordCount(), 2 * kThreads * kEach);
    }
    TTransferJournal reopened(folder.path());
    EXPECT_EQ(reopened.FinishedIDs().size(), kThreads * kEach);
    EXPECT_EQ(reopened.TaskCount(), kThreads * kEach);
    EXPECT_TRUE(reopened.IsFinished(5 * 1000 + kEach - 1));
}

// Notes nobody waits for (a worker goes on with its next uploads) reach the
// disk all the same: those written while the journal is syncing or gathering
// notes for a sync are covered by a later sync, with no further note to
// bring it about.
TEST(TransferJournal, NotesNobodyWaitsForAreSyncedSoon)
{
    QTemporaryDir folder;
    TTransferJournal journal(folder.path());
    constexpr int kThreads = 3;
    constexpr int kEach = 80;
    std::vector<quint64> last(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                last[size_t(t)] = journal.NoteFinishedSyncLater(t * 1000 + i);
                if (i % 16 == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(3));
            }
        });
    for (auto& thread : threads)
        thread.join();
    const quint64 newest = *std::max_element(last.begin(), last.end());
    ASSERT_GT(newest, 0u);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!journal.IsSynced(newest) && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(journal.IsSynced(newest));
    for (int t = 0; t < kThreads; ++t)
        EXPECT_TRUE(journal.FinishedOnDisk(t * 1000 + kEach - 1)) << t;
}

}  // namespace tb::transfertest
