// The add log of the bridge queue on its own: which logged tasks a queue
// file lacks, what a torn or garbled entry leaves, and when the log is
// emptied.

#include "transfer/HttpQueueAddLog.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb::transfertest {

namespace {

using namespace Qt::StringLiterals;

TEST(HttpQueueAddLog, AQueueFileLacksTheTasksAfterTheCheckpointOfItsContent)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"http_tasks_added.dat"_s);
    const QByteArray older("older queue file"), written("queue file with one and two");
    {
        THttpQueueAddLog log(path);
        EXPECT_EQ(log.Checkpoint(older), 0) << "an empty log needs no checkpoint";
        EXPECT_TRUE(log.AppendTask("one"));
        EXPECT_TRUE(log.AppendTask("two"));
        const qint64 mark = log.Checkpoint(written);
        EXPECT_GT(mark, 0);
        EXPECT_TRUE(log.AppendTask("three"));
        // Queued after the checkpoint: the log keeps everything.
        log.Written(mark);
        EXPECT_EQ(log.EntryCount(), 4);
        EXPECT_TRUE(log.Sync());
    }
    const QList<QByteArray> all{"one", "two", "three"};
    struct Case {
        const char* what;
        QByteArray queueFile;
        QList<QByteArray> pending;
    } cases[] = {
        {"the checkpoint's file was written", written, {"three"}},
        {"the kill came before it was (the older file)", older, all},
        {"no queue file", {}, all},
    };
    THttpQueueAddLog log(path);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(log.Pending(c.queueFile), c.pending);
    }

    // A checkpoint with nothing after it empties the log once its file is
    // written.
    log.Written(log.Checkpoint("queue file with all three"));
    EXPECT_EQ(log.EntryCount(), 0);
    EXPECT_EQ(QFileInfo(path).size(), 0);
    EXPECT_TRUE(THttpQueueAddLog(path).Pending({}).isEmpty());
}

TEST(HttpQueueAddLog, ATornOrGarbledEntryEndsTheLog)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"http_tasks_added.dat"_s);
    {
        THttpQueueAddLog log(path);
        for (const char* task : {"task1", "task2", "task3"})
            ASSERT_TRUE(log.AppendTask(task));
    }
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray good = file.readAll();
    file.close();
    const qsizetype entry = good.size() / 3;  // the three are of one size
    QByteArray garbled = good;
    garbled[entry + 6] = 'X';  // in the second task's text
    struct Case {
        const char* what;
        QByteArray content;
        QList<QByteArray> pending;
    } cases[] = {
        {"cut in the last entry", good.chopped(3), {"task1", "task2"}},
        {"a length beyond the end", good + QByteArray("T\xff\xff\0\0", 5),
            {"task1", "task2", "task3"}},
        {"a changed byte", garbled, {"task1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        THttpQueueAddLog log(path);
        EXPECT_EQ(log.Pending({}), c.pending);
        // What follows goes after the good entries.
        ASSERT_TRUE(log.AppendTask("next"));
        QList<QByteArray> then = c.pending;
        then << "next";
        EXPECT_EQ(THttpQueueAddLog(path).Pending({}), then);
    }
}

}  // namespace

}  // namespace tb::transfertest
