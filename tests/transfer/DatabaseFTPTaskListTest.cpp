// The task database of the FTP queues on a private local server of the test
// (a real mariadbd in a temporary data folder): the batches it hands to its
// SQL queue, the rows they leave, configuration rows, the tables made again,
// reading back in pages, and a server that cannot be made.

#include "LocalServerTest.h"

#include "transfer/DatabaseFTPTaskList.h"

#include "support/QStringPrinter.h"

#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <optional>

#include <gtest/gtest.h>

namespace tb::transfertest {

namespace {

class TaskDatabaseTest : public LocalServerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        owner.connect(server->connectOptions());
        owner.execute(QStringLiteral("DROP DATABASE IF EXISTS tb_ftp_tasks_db"));
    }

    std::unique_ptr<TDatabaseFTPTaskList> makeList()
    {
        auto list = std::make_unique<TDatabaseFTPTaskList>(
            [] { return server->connectOptions(); }, folder.path());
        EXPECT_TRUE(list->Available());
        return list;
    }
    QList<QStringList> rows(const QString& ASql)
    {
        const auto result = owner.query(ASql);
        QList<QStringList> out;
        for (qsizetype r = 0; r < result->rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < result->columnCount(); ++c)
                row << result->text(r, c);
            out << row;
        }
        return out;
    }
    int scalar(const QString& ASql) { return rows(ASql).value(0).value(0).toInt(); }

    static void fill(TCustomFTPTaskItem& AItem, qint32 AID, const QString& ATarget)
    {
        AItem.fItemID = AID;
        AItem.fTaskType = TTaskType::ttUpLoad;
        AItem.fTarget = ATarget;
        AItem.fSource = QStringLiteral("/home/owner/pictures/") + ATarget.section(u'/', -1);
    }
    static void insertUpload(TFTPTaskList& AList, const QString& AConfig, qint32 AID,
        const QString& ATarget, int ATries = 0)
    {
        TCustomFTPTaskItem item;
        fill(item, AID, ATarget);
        item.fCountTry = ATries;
        AList.InsertNewTask(AConfig, item);
    }

    QTemporaryDir folder;
    TMySqlConnection owner;
};

// Statements of the queue that begin with APrefix.
QStringList taskDbStatements(const TSQLTaskManager& AQueue, const QString& APrefix)
{
    QStringList out;
    for (const auto& task : AQueue.Tasks())
        if (task.FSQL.startsWith(APrefix))
            out << task.FSQL;
    return out;
}

}  // namespace

// 250 uploads go to the queue as at most three INSERT statements; an upload
// deleted before the flush gives a DELETE and no INSERT; the newer of two
// inserts of one id is written. What the queue ran is in the tables, values
// with quotes and backslashes as they were given.
TEST_F(TaskDatabaseTest, QueuedUploadsGoToTheQueueInBatches)
{
    auto list = makeList();
    TSQLTaskManager& queue = *list->SqlQueue();
    queue.SuspendProces();
    const QString shop = QStringLiteral("Shop 'one' \\ \"two\"");
    for (int i = 1; i <= 250; ++i)
        insertUpload(*list, shop, i, QStringLiteral("/image/catalog/p%1.jpg").arg(i));
    insertUpload(*list, shop, 300, QStringLiteral("/image/gone.jpg"));
    list->DeleteTask(300);
    insertUpload(*list, shop, 301, QStringLiteral("/image/older.jpg"));
    insertUpload(*list, shop, 301, QStringLiteral("/image/it's newer %1 %7.jpg"), 2);
    list->FlushUpdate();

    const QStringList inserts = taskDbStatements(queue, QStringLiteral("INSERT INTO `tasks`"));
    EXPECT_LE(inserts.size(), 3);
    EXPECT_GE(inserts.size(), 2);
    const QStringList deletes = taskDbStatements(queue, QStringLiteral("DELETE"));
    ASSERT_EQ(deletes.size(), 1);
    EXPECT_EQ(deletes[0], QStringLiteral("DELETE FROM `tasks` WHERE id_item IN (300);"));
    for (const QString& insert : inserts) {
        EXPECT_FALSE(insert.contains(QStringLiteral("gone.jpg")));
        EXPECT_FALSE(insert.contains(QStringLiteral("older.jpg")));
    }

    queue.ResumeProces();
    EXPECT_EQ(list->GetNotFinishedTasksCount(), 251);
    EXPECT_EQ(list->GetMaxTaskID(), 301);
    EXPECT_EQ(rows(QStringLiteral("SELECT target, count_try, task_type FROM tb_ftp_tasks_db.tasks "
                                  "WHERE id_item IN (1, 301) ORDER BY id_item")),
        (QList<QStringList>{
            {QStringLiteral("/image/catalog/p1.jpg"), QStringLiteral("0"), QStringLiteral("1")},
            {QStringLiteral("/image/it's newer %1 %7.jpg"), QStringLiteral("2"),
                QStringLiteral("1")}}));
    // The configuration's row is there before its settings were saved, so
    // the tasks are found again at the next start.
    EXPECT_EQ(rows(QStringLiteral("SELECT configuration_name FROM tb_ftp_tasks_db.config")),
        (QList<QStringList>{{shop}}));
    const auto loaded = list->LoadTaskList();
    ASSERT_EQ(loaded->ConfigCount(), 1);
    EXPECT_EQ(loaded->FConfigList[0]->Fconfiguration_name, shop);
    EXPECT_EQ(loaded->FConfigList[0]->TaskCount(), 251);

    // Deleting the configuration's tasks from an id on leaves the older.
    list->DeleteTaskForConfig(shop, 200);
    EXPECT_EQ(list->GetNotFinishedTasksCount(), 199);
    EXPECT_EQ(list->GetMaxTaskID(), 199);
    list->CleanTasks();
    EXPECT_EQ(list->GetNotFinishedTasksCount(), 0);
}

// Uploads of one batch share their rule, and the next batch brings another:
// each stored task keeps the rule it was queued with, none, or a rule that
// differs from the one before it only in a watermark's file.
TEST_F(TaskDatabaseTest, EachStoredTaskKeepsTheRuleItWasQueuedWith)
{
    TResizeRule small;
    small.DontResize = false;
    small.NeedDecrease = true;
    small.SetNewSize(QSize(800, 800));
    TResizeRule marked = small;
    marked.WatermarkSettings.AddWatermark = true;
    marked.WatermarkSettings.WatermarkFile = QStringLiteral("/home/owner/logo's.png");
    TResizeRule otherMark = marked;
    otherMark.WatermarkSettings.WatermarkFile = QStringLiteral("/home/owner/logo2.png");
    const std::optional<TResizeRule> rules[] = {
        small, small, std::nullopt, small, marked, otherMark, otherMark, std::nullopt, marked};

    auto list = makeList();
    for (int i = 0; i < int(std::size(rules)); ++i) {
        TCustomFTPTaskItem item;
        fill(item, i + 1, QStringLiteral("/image/r%1.jpg").arg(i + 1));
        if (rules[i])
            item.fResizeRule = std::make_unique<TResizeRule>(*rules[i]);
        list->InsertNewTask(QStringLiteral("rules"), item);
    }
    const auto loaded = list->LoadTaskList();
    ASSERT_EQ(loaded->ConfigCount(), 1);
    const auto& tasks = loaded->FConfigList[0]->FTaskList;
    ASSERT_EQ(tasks.size(), std::size(rules));
    for (size_t i = 0; i < tasks.size(); ++i) {
        SCOPED_TRACE(i + 1);
        EXPECT_EQ(tasks[i]->fItemID, qint32(i + 1));
        ASSERT_EQ(tasks[i]->fResizeRule != nullptr, rules[i].has_value());
        if (rules[i]) {
            EXPECT_EQ(tasks[i]->fResizeRule->SaveToString(), rules[i]->SaveToString());
            EXPECT_EQ(tasks[i]->fResizeRule->WatermarkSettings.WatermarkFile,
                rules[i]->WatermarkSettings.WatermarkFile);
        }
    }
}

// A configuration inserted again with another host and user holds the new
// values; no password reaches the row; an enciphered one of an earlier
// version is still read back as stored.
TEST_F(TaskDatabaseTest, AConfigurationRowTakesEveryNewValueAndNoPassword)
{
    auto list = makeList();
    TCustomFTPConfigItem config;
    config.Fconfiguration_name = QStringLiteral("Main shop");
    config.Fmax_ftp_threads = 2;
    config.Ffile_protocol = QStringLiteral("FTP");
    config.Fftp_host = QStringLiteral("old.example.com");
    config.Fftp_port = 21;
    config.Fftp_user = QStringLiteral("old");
    config.Fftp_pasw = QStringLiteral("ENCIPHERED-SECRET");
    config.Fproxy_pasw = QStringLiteral("ENCIPHERED-PROXY");
    config.Fstore_dir = QStringLiteral("/public_html");
    config.Fcache_image = true;
    list->InsertNewConfig(config);
    config.Fftp_host = QStringLiteral("new.example.com");
    config.Fftp_user = QStringLiteral("o'new");
    config.Ffile_protocol = QStringLiteral("SFTP");
    config.Fftp_port = 22;
    config.Fstore_dir = QStringLiteral("/var/www/shop");
    config.Fmax_ftp_threads = 4;
    config.Fcache_image = false;
    list->InsertNewConfig(config);
    EXPECT_EQ(rows(QStringLiteral("SELECT id_config, ftp_host, ftp_user, file_protocol, ftp_port, "
                                  "store_dir, max_ftp_threads, cache_image, ftp_pasw, proxy_pasw "
                                  "FROM tb_ftp_tasks_db.config")),
        (QList<QStringList>{
            {QStringLiteral("1"), QStringLiteral("new.example.com"), QStringLiteral("o'new"),
                QStringLiteral("SFTP"), QStringLiteral("22"), QStringLiteral("/var/www/shop"),
                QStringLiteral("4"), QStringLiteral("0"), QString(), QString()}}));

    owner.execute(QStringLiteral("UPDATE tb_ftp_tasks_db.config SET ftp_pasw = 'OLD-CIPHER'"));
    insertUpload(*list, QStringLiteral("Main shop"), 7, QStringLiteral("/image/a.jpg"));
    const auto loaded = list->LoadTaskList();
    ASSERT_EQ(loaded->ConfigCount(), 1);
    const TSaveLoadConfigItem& read = *loaded->FConfigList[0];
    EXPECT_EQ(read.Fftp_host, QStringLiteral("new.example.com"));
    EXPECT_EQ(read.Ffile_protocol, QStringLiteral("SFTP"));
    EXPECT_EQ(read.Fftp_pasw, QStringLiteral("OLD-CIPHER"));
    EXPECT_FALSE(read.Fcache_image);
    ASSERT_EQ(read.TaskCount(), 1);
    EXPECT_EQ(read.FTaskList[0]->fTarget, QStringLiteral("/image/a.jpg"));
    EXPECT_EQ(read.FTaskList[0]->fTaskType, TTaskType::ttUpLoad);
}

// A database that lost its `tasks` table gets it again; an intact one keeps
// its rows from one list to the next.
TEST_F(TaskDatabaseTest, AMissingTableComesBackAndAnIntactOneKeepsItsRows)
{
    {
        auto list = makeList();
        insertUpload(*list, QStringLiteral("shop"), 1, QStringLiteral("/image/a.jpg"));
        EXPECT_EQ(list->GetNotFinishedTasksCount(), 1);
    }
    owner.execute(QStringLiteral("DROP TABLE tb_ftp_tasks_db.tasks"));
    {
        auto list = makeList();
        EXPECT_EQ(list->GetNotFinishedTasksCount(), 0);
        insertUpload(*list, QStringLiteral("shop"), 2, QStringLiteral("/image/b.jpg"));
        insertUpload(*list, QStringLiteral("shop"), 3, QStringLiteral("/image/c.jpg"));
    }
    auto list = makeList();
    EXPECT_EQ(list->GetNotFinishedTasksCount(), 2);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tb_ftp_tasks_db.config")), 1);
}

// 120,000 stored tasks of one configuration come back in id order, read in
// three pages.
TEST_F(TaskDatabaseTest, ManyStoredTasksAreReadInPages)
{
    auto list = makeList();
    insertUpload(*list, QStringLiteral("big"), 1, QStringLiteral("/image/1.jpg"));
    list->FlushUpdate();
    ASSERT_EQ(list->GetNotFinishedTasksCount(), 1);
    owner.execute(QStringLiteral(
        "INSERT INTO tb_ftp_tasks_db.tasks (id_item, id_config, target, source, task_type) "
        "SELECT seq, 1, CONCAT('/image/', seq, '.jpg'), '', 1 FROM "
        "tb_ftp_tasks_db.seq_2_to_120000"));
    const auto loaded = list->LoadTaskList();
    ASSERT_EQ(loaded->ConfigCount(), 1);
    const auto& tasks = loaded->FConfigList[0]->FTaskList;
    ASSERT_EQ(tasks.size(), 120000u);
    EXPECT_EQ(loaded->FPagesRead, 3);
    for (size_t i = 0; i < tasks.size(); ++i)
        if (tasks[i]->fItemID != qint32(i + 1)) {
            ADD_FAILURE() << "task " << i << " has id " << tasks[i]->fItemID;
            break;
        }
    EXPECT_EQ(tasks.back()->fTarget, QStringLiteral("/image/120000.jpg"));
}

// A queued upload is in the queue file (0600, in a 0700 folder) once a worker
// may take it, before the database saw it; the next list runs it.
TEST_F(TaskDatabaseTest, AQueuedUploadIsOnTheDiskBeforeAWorkerTakesIt)
{
    {
        auto list = makeList();
        list->SqlQueue()->SuspendProces();
        insertUpload(*list, QStringLiteral("shop"), 42, QStringLiteral("/image/kept.jpg"));
        ASSERT_TRUE(list->WaitTaskStored(42, 5000));
        const QString path = folder.filePath(QStringLiteral("FTPTaskListConnection.dat"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        EXPECT_TRUE(bytes.contains(
            QByteArray::fromRawData(reinterpret_cast<const char*>(u"/image/kept.jpg"), 30)));
        EXPECT_EQ(file.permissions()
                & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
            QFile::Permissions());
        list->SetQueueWait(0);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM tb_ftp_tasks_db.tasks")), 0);
    auto list = makeList();
    EXPECT_EQ(list->GetNotFinishedTasksCount(), 1);
    EXPECT_EQ(list->GetMaxTaskID(), 42);
}

// At start the tasks the journal has as confirmed leave the database before
// anything counts them (an id the database never held counts for nothing);
// a task noted as sent stays, with its note, for the worker to compare. A
// task whose row's deletion is on the disk is forgotten by the journal, and
// the file goes empty with nothing left in it.
TEST_F(TaskDatabaseTest, JournalledFinishedTasksLeaveAtStartAndStoredDeletionsAreForgotten)
{
    const TTransferJournal::TSentFile noted{1234, QByteArray(32, 'x')};
    {
        auto list = makeList();
        for (qint32 id = 1; id <= 5; ++id)
            insertUpload(
                *list, QStringLiteral("shop"), id, QStringLiteral("/image/%1.jpg").arg(id));
        ASSERT_TRUE(list->WaitChangesStored(10000));
        TTransferJournal& journal = *list->Journal();
        journal.NoteSending(3, noted);
        journal.NoteFinished(2);
        journal.NoteFinished(4);
        journal.NoteFinished(99);
        list->SetQueueWait(0);
    }
    auto list = makeList();
    EXPECT_EQ(RemoveJournalledFinishedTasks(*list, folder.path()), 2);
    EXPECT_EQ(rows(QStringLiteral("SELECT id_item FROM tb_ftp_tasks_db.tasks ORDER BY id_item")),
        (QList<QStringList>{{QStringLiteral("1")}, {QStringLiteral("3")}, {QStringLiteral("5")}}));
    TTransferJournal& journal = *list->Journal();
    EXPECT_TRUE(journal.FinishedIDs().isEmpty());
    EXPECT_EQ(journal.SentFile(3), noted);
    EXPECT_EQ(TTransferJournal(folder.path() + QStringLiteral("/other")).TaskCount(), 0);

    // The worker's path: noted finished, then the row deleted.
    journal.NoteFinished(3);
    for (const qint32 id : {1, 3, 5})
        list->DeleteTask(id);
    ASSERT_TRUE(list->WaitChangesStored(10000));
    EXPECT_EQ(journal.TaskCount(), 0);
    EXPECT_EQ(QFileInfo(journal.FilePath()).size(), 0);
    EXPECT_EQ(RemoveJournalledFinishedTasks(*list, folder.path()), 0);
}

// Without a local server every operation does nothing and the counts are 0.
TEST_F(TaskDatabaseTest, WithoutAServerNothingIsStored)
{
    TDatabaseFTPTaskList list(
        []() -> TMySqlConnectOptions { throw TLocalServerError(QStringLiteral("no server")); },
        folder.path());
    EXPECT_FALSE(list.Available());
    insertUpload(list, QStringLiteral("shop"), 1, QStringLiteral("/image/a.jpg"));
    list.DeleteTask(1);
    list.FlushUpdate();
    EXPECT_TRUE(list.WaitTaskStored(1, 10));
    EXPECT_EQ(list.GetNotFinishedTasksCount(), 0);
    EXPECT_EQ(list.GetMaxTaskID(), 0);
    EXPECT_EQ(list.LoadTaskList()->ConfigCount(), 0);
}

}  // namespace tb::transfertest
