// What the start of the program does with the FTP tasks the last run left:
// the task file of older versions ("ftp_tasks.ini") and the task database on
// a private local server of the test (a real mariadbd), each answer of the
// question, and the stored uploads resumed against vsftpd.

#include "FtpTestEnv.h"
#include "LocalServerTest.h"

#include "transfer/DatabaseFTPTaskList.h"
#include "transfer/FTPTaskManager.h"
#include "transfer/ImageCache.h"

#include "db/TbConnectionHooks.h"
#include "foundation/DataFolder.h"
#include "foundation/ScopeGuard.h"
#include "platform/botan/Ciphers.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "support/TestShop.h"
#include "support/WaitUntil.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <functional>

namespace tb::transfertest {

namespace {

using namespace Qt::StringLiterals;

// The user's answer, and what was asked.
class UnfinishedTasksAnswering : public IUnfinishedTasksQuestion {
public:
    explicit UnfinishedTasksAnswering(TUnfinishedTasksAnswer AAnswer) : answer(AAnswer) { }
    TUnfinishedTasksAnswer AskUnfinishedTasks(int ACount) override
    {
        asked << ACount;
        return answer;
    }
    TUnfinishedTasksAnswer answer;
    QList<int> asked;
};

class UnfinishedTasksTest : public LocalServerTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        Profile = ManagerSettings().AddConfigItem(u"shop"_s);
        Profile->SetFTPClientSettings(test::TestShop::ftpSettings());
        Profile->SetSettings(u"MaxFTPThreads"_s, u"2"_s);
        ManagerSettings().SetCurrentConfigName(Profile->Name());
        Host = test::TestShop::ftpSettings().Server;
        Cache = std::make_unique<TCacheImageList>(home_.path() + u"/cache/"_s);
        TMySqlConnection owner;
        owner.connect(server->connectOptions());
        owner.execute(u"DROP DATABASE IF EXISTS tb_ftp_tasks_db"_s);
    }
    void TearDown() override { Manager.reset(); }

    static std::unique_ptr<TDatabaseFTPTaskList> MakeList()
    {
        auto list = std::make_unique<TDatabaseFTPTaskList>(
            [] { return server->connectOptions(); }, GetUserDataDir(true));
        EXPECT_TRUE(list->Available());
        return list;
    }
    // A manager of the next start, on the task database or (AMemory) on a
    // list in memory.
    void StartManager(bool AMemory = false)
    {
        Manager = std::make_unique<TFTPTaskManager>();
        Manager->SetImageCache(Cache.get());
        if (AMemory)
            Manager->SetFtpTaskList(std::make_unique<TMemoryFTPTaskList>());
        else
            Manager->SetFtpTaskList(MakeList());
    }
    // What the last run stored: the configuration row of the shop's host
    // (no password, as rows are written) and its uploads.
    void SeedStoredUploads(const QList<std::pair<qint32, std::pair<QString, QString>>>& AUploads)
    {
        auto list = MakeList();
        TCustomFTPConfigItem config;
        config.Fconfiguration_name = Host;
        config.Fftp_host = Host;
        config.Ffile_protocol = u"FTP"_s;
        config.Fmax_ftp_threads = 2;
        list->InsertNewConfig(config);
        for (const auto& [id, paths] : AUploads) {
            TCustomFTPTaskItem item;
            item.fItemID = id;
            item.fTaskType = TTaskType::ttUpLoad;
            item.fPriority = TTaskPriority::ttpNormal;
            item.fSource = paths.first;
            item.fTarget = paths.second;
            list->InsertNewTask(Host, item);
        }
    }
    QString LegacyFile() const { return GetUserDataDir(true) + LegacyFTPTaskFileName; }
    void WriteLegacyFile(const QString& AText) { WriteAll(LegacyFile(), AText.toUtf8()); }
    QList<TFTPTaskItemPtr> Tasks()
    {
        QList<TFTPTaskItemPtr> tasks;
        if (TFTPConfig* config = Manager->GetConfig(Host))
            config->ForEachTask([&](TFTPTaskItem& ATask) {
                tasks << config->FindTask(ATask.fItemID);
                return true;
            });
        return tasks;
    }

    test::PrivateSettingsHome home_;
    TConfigItem* Profile = nullptr;
    QString Host;
    std::unique_ptr<TCacheImageList> Cache;
    std::unique_ptr<TFTPTaskManager> Manager;
};

}  // namespace

// The task file of older versions: a file of one configuration is deleted
// without a question; one of a configuration and three tasks asks about 4
// (its sections); "Ignore until Next Session" keeps it and loads nothing,
// new ids following its; "Clean Queue" deletes it.
TEST_F(UnfinishedTasksTest, TheTaskFileOfOlderVersionsIsAskedAboutByItsSections)
{
    const QString config = u"[Configuration - shop]\nconfiguration_name=%1\nftp_host=%1\n"_s;
    const QString tasks = u"[11]\nconfiguration_name=%1\ntask_type=1\nlocal_target=/tmp/a.jpg\n"
                          "remote_target=/image/a.jpg\n[12]\nconfiguration_name=%1\ntask_type=3\n"
                          "target=/image/old.jpg\n[15]\nconfiguration_name=%1\ntask_type=1\n"
                          "local_target=/tmp/b.jpg\nremote_target=/image/b.jpg\n"_s;
    const struct {
        const char* name;
        QString text;
        TUnfinishedTasksAnswer answer;
        QList<int> asked;
        bool fileKept;
    } cases[] = {
        {"one configuration", config, TUnfinishedTasksAnswer::Start, {}, false},
        {"ignored", config + tasks, TUnfinishedTasksAnswer::IgnoreUntilNextSession, {4}, true},
        {"cleaned", config + tasks, TUnfinishedTasksAnswer::CleanQueue, {4}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WriteLegacyFile(c.text.arg(Host));
        StartManager(true);
        UnfinishedTasksAnswering question(c.answer);
        Manager->LoadTasksFromIniFile(&question);
        EXPECT_EQ(question.asked, c.asked);
        EXPECT_EQ(QFileInfo::exists(LegacyFile()), c.fileKept);
        EXPECT_TRUE(Tasks().isEmpty());
        auto* stored = dynamic_cast<TMemoryFTPTaskList*>(Manager->FtpTaskList());
        ASSERT_NE(stored, nullptr);
        EXPECT_EQ(stored->TaskCount(), 0);
        if (c.fileKept)
            EXPECT_GT(Manager->AllocateTaskID(-1), 15);
        QFile::remove(LegacyFile());
        Manager.reset();
    }
}

// "Start" on the task file: the section C:\img\a.jpg -> /image/a.jpg of
// kind 1 becomes that upload (kept in the task database from now on), and
// here it fails with "File not exists"; the deletion of kind 3 reads its
// "target".
TEST_F(UnfinishedTasksTest, ATaskSectionOfTheOldFileBecomesItsUpload)
{
    WriteLegacyFile(
        u"[Configuration - shop]\nconfiguration_name=%1\nftp_host=%1\n"
        "[7]\nconfiguration_name=%1\ntask_type=1\nlocal_target=C:\\img\\a.jpg\n"
        "remote_target=/image/a.jpg\ncount_try=5\nlast_try_time=not a date\n"
        "[9]\nconfiguration_name=%1\ntask_type=3\ntarget=/image/gone.jpg\n"_s.arg(Host));
    StartManager(true);
    Manager->SetForceStopFTPManager(true);
    UnfinishedTasksAnswering question(TUnfinishedTasksAnswer::Start);
    Manager->LoadTasksFromIniFile(&question);
    EXPECT_EQ(question.asked, QList<int>{3});
    EXPECT_FALSE(QFileInfo::exists(LegacyFile()));
    QList<TFTPTaskItemPtr> tasks = Tasks();
    ASSERT_EQ(tasks.size(), 2);
    EXPECT_EQ(tasks[0]->fItemID, 7);
    EXPECT_EQ(tasks[0]->fTaskType, TTaskType::ttUpLoad);
    EXPECT_EQ(tasks[0]->fSource, u"C:\\img\\a.jpg"_s);
    EXPECT_EQ(tasks[0]->fTarget, u"/image/a.jpg"_s);
    EXPECT_EQ(tasks[0]->fCountTry, 0);
    EXPECT_EQ(tasks[1]->fTaskType, TTaskType::ttDelete);
    EXPECT_EQ(tasks[1]->fTarget, u"/image/gone.jpg"_s);
    auto* stored = dynamic_cast<TMemoryFTPTaskList*>(Manager->FtpTaskList());
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(stored->Contains(7));
    EXPECT_TRUE(stored->Contains(9));

    // Only the upload goes: the deletion would touch the shop.
    Manager->GetConfig(Host)->DeleteTask(9, true);
    Manager->SetForceStopFTPManager(false);
    const TFTPTaskItemPtr upload = tasks[0];
    tasks.clear();
    // A task is stopped only once its last error is in place.
    ASSERT_TRUE(test::SpinUntil([&] { return upload->IsStopped(); }));
    EXPECT_TRUE(upload->fLastError.contains(u"File not exists"_s))
        << upload->fLastError.toStdString();
}

// A configuration section of the old file brings its own account: its
// enciphered password is deciphered (the profile's is wrong here), and its
// upload lands on vsftpd in its store folder.
TEST_F(UnfinishedTasksTest, AnOldConfigurationSectionBringsItsEncipheredAccount)
{
    const test::TestShop shop(u"tb_unused"_s);
    const TFTPClientSettings account = test::TestShop::ftpSettings();
    TFTPClientSettings wrong = account;
    wrong.Password = u"not the password"_s;
    Profile->SetFTPClientSettings(wrong);
    QTemporaryDir local;
    WriteAll(local.filePath(u"old.jpg"_s), "bytes queued by an older version");
    WriteLegacyFile(u"[Configuration - old shop]\nconfiguration_name=old shop\nftp_host=%1\n"
                    "ftp_port=%2\nftp_user=%3\nftp_pasw=%4\nftp_passive=True\nmax_ftp_threads=1\n"
                    "store_dir=%5\n[31]\nconfiguration_name=old shop\ntask_type=1\n"
                    "local_target=%6\nremote_target=%5image/old/old.jpg\n"_s.arg(account.Server)
                        .arg(account.Port)
                        .arg(account.Username, EncryptStr(account.Password), shop.ftpStoreDir(),
                            local.filePath(u"old.jpg"_s)));
    StartManager(true);
    UnfinishedTasksAnswering question(TUnfinishedTasksAnswer::Start);
    Manager->LoadTasksFromIniFile(&question);
    EXPECT_EQ(question.asked, QList<int>{2});
    TFTPConfig* config = Manager->GetConfig(u"old shop"_s);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->FTPSettings().ClientSettings.Password, account.Password);
    EXPECT_EQ(config->FTPSettings().MaxFTPThreads, 1);
    ASSERT_TRUE(test::SpinUntil([&] { return Manager->WaitingUploadItemsCount() == 0; }));
    EXPECT_EQ(ReadAll(shop.path() + u"/image/old/old.jpg"_s),
        QByteArray("bytes queued by an older version"));
}

// The minute save: a configuration that holds tasks gets its row (host,
// store folder, thread count) and no password.
TEST_F(UnfinishedTasksTest, TheMinuteSaveWritesTheConfigurationsThatHoldTasks)
{
    Profile->SetSettings(u"FTPStoreDir"_s, u"/shop/"_s);
    StartManager();
    Manager->SetForceStopFTPManager(true);
    TFTPConfig* config = Manager->GetConfig(Host);
    ASSERT_NE(config, nullptr);
    ASSERT_GT(config->AddUploadTask(u"/tmp/a.jpg"_s, u"/shop/image/a.jpg"_s,
                  TTaskPriority::ttpNormal, {}, {}, nullptr, false),
        0);
    Manager->SaveNecessaryTasksToIniFile();
    TMySqlConnection owner;
    owner.connect(server->connectOptions());
    const auto rows = owner.query(u"SELECT configuration_name, ftp_host, store_dir, "
                                  "max_ftp_threads, ftp_pasw FROM tb_ftp_tasks_db.config"_s);
    ASSERT_EQ(rows->rowCount(), 1);
    EXPECT_EQ(rows->text(0, 0), Host);
    EXPECT_EQ(rows->text(0, 1), Host);
    EXPECT_EQ(rows->text(0, 2), u"/shop/"_s);
    EXPECT_EQ(rows->text(0, 3), u"2"_s);
    EXPECT_EQ(rows->text(0, 4), QString());
    const auto loaded = Manager->FtpTaskList()->LoadTaskList();
    ASSERT_EQ(loaded->ConfigCount(), 1);
    EXPECT_EQ(loaded->FConfigList[0]->TaskCount(), 1);
}

namespace {

// The program's local server as the running program registers it.
class UnfinishedTasksLocalServer : public ITbLocalServer {
public:
    explicit UnfinishedTasksLocalServer(TLocalServer& AServer) : server_(AServer) { }
    TMySqlConnectOptions LocalServerOptions(const TConfigItem&) override
    {
        return server_.connectOptions();
    }
    TMySqlConnectOptions OwnerSessionOptions() override { return server_.connectOptions(); }

private:
    TLocalServer& server_;
};

}  // namespace

// The manager keeps its tasks in the local server's task database when the
// program registered one: an upload queued in one run is asked about in the
// next. Without a local server the tasks stay in memory and the manager says
// they do not persist.
TEST_F(UnfinishedTasksTest, TheManagerStoresItsTasksOnTheRegisteredLocalServer)
{
    {
        TFTPTaskManager memoryOnly;
        EXPECT_FALSE(memoryOnly.TasksPersistent());
        EXPECT_NE(dynamic_cast<TMemoryFTPTaskList*>(memoryOnly.FtpTaskList()), nullptr);
    }
    UnfinishedTasksLocalServer local(*server);
    SetLocalServer(&local);
    const TScopeExit unregister([] { SetLocalServer(nullptr); });
    {
        TFTPTaskManager first;
        ASSERT_TRUE(first.TasksPersistent());
        first.SetForceStopFTPManager(true);
        TFTPConfig* config = first.GetConfig(Host);
        ASSERT_NE(config, nullptr);
        ASSERT_GT(config->AddUploadTask(u"/tmp/queued.jpg"_s, u"/image/queued.jpg"_s,
                      TTaskPriority::ttpNormal, {}, {}, nullptr, false),
            0);
    }
    TFTPTaskManager next;
    ASSERT_TRUE(next.TasksPersistent());
    next.SetForceStopFTPManager(true);
    UnfinishedTasksAnswering question(TUnfinishedTasksAnswer::Start);
    next.LoadTasksFromIniFile(&question);
    EXPECT_EQ(question.asked, QList<int>{1});
    TFTPConfig* config = next.GetConfig(Host);
    ASSERT_NE(config, nullptr);
    EXPECT_EQ(config->TaskCount(), 1);
}

// The task database: no stored task asks nothing; "Ignore until Next
// Session" loads nothing, new ids follow the stored ones, and deleting the
// configuration's tasks keeps every stored one (the highest too); "Clean
// Queue" empties the stored tasks.
TEST_F(UnfinishedTasksTest, StoredTasksAreAskedAboutAndEachAnswerDoesItsPart)
{
    const struct {
        const char* name;
        bool seed;
        TUnfinishedTasksAnswer answer;
        QList<int> asked;
        int storedAfter;
    } cases[] = {
        {"none stored", false, TUnfinishedTasksAnswer::Start, {}, 0},
        {"ignored", true, TUnfinishedTasksAnswer::IgnoreUntilNextSession, {3}, 3},
        {"cleaned", true, TUnfinishedTasksAnswer::CleanQueue, {3}, 0},
        {"box gone without an answer", true, TUnfinishedTasksAnswer::None, {3}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TMySqlConnection owner;
        owner.connect(server->connectOptions());
        owner.execute(u"DROP DATABASE IF EXISTS tb_ftp_tasks_db"_s);
        if (c.seed)
            SeedStoredUploads({{5, {u"/tmp/a.jpg"_s, u"/image/a.jpg"_s}},
                {6, {u"/tmp/b.jpg"_s, u"/image/b.jpg"_s}},
                {7, {u"/tmp/c.jpg"_s, u"/image/c.jpg"_s}}});
        StartManager();
        Manager->SetForceStopFTPManager(true);
        UnfinishedTasksAnswering question(c.answer);
        Manager->LoadTasksFromIniFile(&question);
        EXPECT_EQ(question.asked, c.asked);
        EXPECT_TRUE(Tasks().isEmpty());
        TFTPTaskList& stored = *Manager->FtpTaskList();
        EXPECT_EQ(stored.GetNotFinishedTasksCount(), c.storedAfter);
        if (c.answer == TUnfinishedTasksAnswer::IgnoreUntilNextSession) {
            EXPECT_EQ(Manager->TaskIDNotDel(), 7);
            TFTPConfig* config = Manager->GetConfig(Host);
            ASSERT_NE(config, nullptr);
            const qint32 added = config->AddUploadTask(u"/tmp/new.jpg"_s, u"/image/new.jpg"_s,
                TTaskPriority::ttpNormal, {}, {}, nullptr, false);
            EXPECT_EQ(added, 8);
            EXPECT_EQ(stored.GetNotFinishedTasksCount(), 4);
            Manager->DeleteTaskFromConfig(config->ConfigID());
            EXPECT_EQ(stored.GetNotFinishedTasksCount(), 3);
            EXPECT_EQ(stored.GetMaxTaskID(), 7);
        }
        Manager.reset();
    }
}

// "Start": the stored uploads run again with the profile's account (the
// rows hold no password) and land on vsftpd; their rows go once done.
TEST_F(UnfinishedTasksTest, StartResumesTheStoredUploadsAndTheyLand)
{
    const test::TestShop shop(u"tb_unused"_s);
    Profile->SetSettings(u"FTPStoreDir"_s, shop.ftpStoreDir());
    QTemporaryDir local;
    const QByteArray first = "first picture bytes";
    const QByteArray second = "second picture bytes";
    WriteAll(local.filePath(u"one.jpg"_s), first);
    WriteAll(local.filePath(u"two.jpg"_s), second);
    SeedStoredUploads(
        {{21, {local.filePath(u"one.jpg"_s), shop.ftpStoreDir() + u"image/resumed/one.jpg"_s}},
            {22, {local.filePath(u"two.jpg"_s), shop.ftpStoreDir() + u"image/resumed/two.jpg"_s}}});

    StartManager();
    UnfinishedTasksAnswering question(TUnfinishedTasksAnswer::Start);
    Manager->LoadTasksFromIniFile(&question);
    EXPECT_EQ(question.asked, QList<int>{2});
    EXPECT_FALSE(Manager->ForceStopFTPManager());
    ASSERT_TRUE(test::SpinUntil([&] { return Manager->WaitingUploadItemsCount() == 0; }));
    EXPECT_EQ(ReadAll(shop.path() + u"/image/resumed/one.jpg"_s), first);
    EXPECT_EQ(ReadAll(shop.path() + u"/image/resumed/two.jpg"_s), second);
    EXPECT_TRUE(
        test::SpinUntil([&] { return Manager->FtpTaskList()->GetNotFinishedTasksCount() == 0; }));
    // New tasks take ids above the stored ones.
    EXPECT_GT(Manager->AllocateTaskID(-1), 22);
}

}  // namespace tb::transfertest
