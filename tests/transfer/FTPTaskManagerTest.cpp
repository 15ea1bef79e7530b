// The file-transfer task manager over the real queues: the shop's picture
// names and paths, what the picture and file operations queue (the
// dispatchers held while a test looks at the queue, then let go against
// vsftpd), the waits that end on the manager's destruction, a cancel or the
// bound, and the bracket around a foreground connection.

#include "FtpTestEnv.h"
#include "TestPictures.h"

#include "transfer/FTPTaskManager.h"
#include "transfer/ImageCache.h"

#include "foundation/Observable.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"

#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "support/TestShop.h"
#include "support/WaitUntil.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>

#include <optional>
#include <thread>

namespace tb::transfertest {

namespace {

using namespace Qt::StringLiterals;

// A private settings home with a current profile on the test shop's FTP
// account, a private image cache, and the shop manager.
class FTPTaskManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        Profile = ManagerSettings().AddConfigItem(u"shop"_s);
        TFTPClientSettings ftp = test::TestShop::ftpSettings();
        Profile->SetFTPClientSettings(ftp);
        Profile->SetSettings(u"MaxFTPThreads"_s, u"3"_s);
        ManagerSettings().SetCurrentConfigName(Profile->Name());
        RegisterSftpSessionFactory();
        Cache = std::make_unique<TCacheImageList>(home_.path() + u"/cache/"_s);
        Manager = std::make_unique<TFTPTaskManager>();
        Manager->SetImageCache(Cache.get());
    }
    void TearDown() override
    {
        Manager.reset();
        SetFTPManagerUi(nullptr);
    }
    void SetStoreDir(const QString& AStoreDir)
    {
        Profile->SetSettings(u"FTPStoreDir"_s, AStoreDir);
    }
    // Every task of the current configuration, in id order.
    QList<TFTPTaskItemPtr> Tasks()
    {
        QList<TFTPTaskItemPtr> tasks;
        if (TFTPConfig* config = Manager->CurrentConfig()) {
            config->ForEachTask([&](TFTPTaskItem& ATask) {
                tasks << config->FindTask(ATask.fItemID);
                return true;
            });
        }
        return tasks;
    }

    QString FtpLogText() const
    {
        QString text;
        QDirIterator it(home_.path(), {u"*.log"_s}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            text += QString::fromUtf8(ReadAll(it.next())).right(3000);
        return text;
    }

    test::PrivateSettingsHome home_;
    TConfigItem* Profile = nullptr;
    std::unique_ptr<TCacheImageList> Cache;
    std::unique_ptr<TFTPTaskManager> Manager;
};

TEST_F(FTPTaskManagerTest, ImageNamesMapToPathsBelowTheStoreFolderAndUnsafeOnesAreRefused)
{
    QTemporaryDir local;
    const QString localFile = local.filePath(u"a.jpg"_s);
    WritePictureFile(localFile, EncodePicture(PictureOf({4, 4}, qRgb(0, 0, 255)), "JPG"));
    struct Case {
        QString storeDir;
        QString name;
        QString fullPath;  // GetFullImagePath; empty: refused
    } cases[] = {
        {u"www"_s, u"/catalog/a.jpg"_s, u"/www/image/catalog/a.jpg"_s},
        {u"public_html/"_s, u"catalog/a.jpg"_s, u"/public_html/image/catalog/a.jpg"_s},
        {QString(), u"catalog/a.jpg"_s, u"/image/catalog/a.jpg"_s},
        {u"www"_s, QString(), u"/www/image/"_s},
        {u"www"_s, u"catalog\\demo//b.png"_s, u"/www/image/catalog/demo/b.png"_s},
        {u"www"_s, localFile, localFile},
        {u"www"_s, u"file:///tmp/x.jpg"_s, u"file:///tmp/x.jpg"_s},
        {u"www"_s, u"catalog/../../config.php"_s, QString()},
        {u"www"_s, u"../a.jpg"_s, QString()},
        {u"www"_s, u"catalog/a.jpg\r\nDELE x"_s, QString()},
        {u"www"_s, QString(u"catalog/a"_s) + QChar(0) + u".jpg"_s, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        SetStoreDir(c.storeDir);
        EXPECT_EQ(Manager->GetFullImagePath(c.name), c.fullPath);
    }
    SetStoreDir(u"public_html/image/"_s);
    EXPECT_EQ(
        Manager->DeleteFullImagePath(u"/public_html/image/catalog/a.jpg"_s), u"catalog/a.jpg"_s);
    // Only the leading store folder goes.
    EXPECT_EQ(Manager->DeleteFullImagePath(u"/public_html/image/public_html/image/x.jpg"_s),
        u"public_html/image/x.jpg"_s);
    EXPECT_EQ(Manager->DeleteFullImagePath(u"/public_html/image/../etc/passwd"_s), QString());
    SetStoreDir(u"www"_s);
    EXPECT_EQ(Manager->BuildFTPImagePath(u"image/catalog/a.jpg"_s), u"/www/image/catalog/a.jpg"_s);
    EXPECT_EQ(Manager->BuildFTPImagePath(u"image/../../x"_s), QString());
    EXPECT_EQ(Manager->JoinFTPPath(u"a\\b"_s, u"/c//d"_s), u"a/b/c/d/"_s);

    EXPECT_TRUE(Manager->IsSupportedImageFile(u"A.PNG "_s));
    EXPECT_TRUE(Manager->IsSupportedImageFile(u"x.jpeg"_s));
    EXPECT_FALSE(Manager->IsSupportedImageFile(u"a.webp"_s));
    EXPECT_FALSE(Manager->IsSupportedImageFile(u"png"_s));
}

TEST_F(FTPTaskManagerTest, TheRememberedOverwriteAnswerIsRead)
{
    struct Case {
        QString stored;
        bool found;
        bool overwrite;
    } cases[] = {
        {QString(), false, true},
        {u"1001=6|On exit"_s, false, true},
        {u"1001=7|x\\r\\n1003=6|Overwrite file on FTP confirmation"_s, true, true},
        {u"1003=7|Overwrite"_s, true, false},
        {u"1003=yes"_s, false, true},
        {u"1003= "_s, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored.toStdString());
        ManagerSettings().SetSettings(u"DialogCheckedState"_s, c.stored);
        bool overwrite = true;
        EXPECT_EQ(Manager->TryRetriveOverwriteStored(overwrite), c.found);
        EXPECT_EQ(overwrite, c.overwrite);
    }
}

TEST_F(FTPTaskManagerTest, PictureAndFileOperationsQueueWhatTheyShould)
{
    const test::TestShop shop(u"tb_unused"_s);
    SetStoreDir(shop.ftpStoreDir());
    // Nothing runs while the queue is looked at.
    Manager->SetForceStopFTPManager(true);
    const QImage defaultImage = PictureOf({2, 2}, qRgb(1, 2, 3));

    // The same picture asked twice: one download.
    QString asked;
    QImage target;
    TFTPTaskResultRec result;
    const QString picture = Manager->GetFullImagePath(u"catalog/a.jpg"_s);
    const qint32 first = Manager->CommonLoadPicture(asked, picture, result, false, {},
        TTaskPriority::ttpNormal, {}, {}, &target, &defaultImage);
    EXPECT_GT(first, 0);
    EXPECT_TRUE(result.Successful);
    EXPECT_EQ(target, defaultImage);
    EXPECT_EQ(Manager->CommonLoadPicture(asked, picture, result, false, {},
                  TTaskPriority::ttpNormal, {}, {}, &target, &defaultImage),
        -1);
    ASSERT_EQ(Tasks().size(), 1);
    EXPECT_EQ(Tasks().first()->fTaskType, TTaskType::ttDownLoad);
    EXPECT_EQ(Tasks().first()->fSource, picture);

    // A folder, a blank name and a name that climbs out: no task, the default picture.
    for (const QString& bad :
        {shop.ftpStoreDir(), QString(), u"/x/../../etc/passwd"_s, u"catalog\\"_s, u"a/ "_s}) {
        SCOPED_TRACE(bad.toStdString());
        QString none;
        target = QImage();
        EXPECT_EQ(Manager->CommonLoadPicture(none, bad, result, false, {}, TTaskPriority::ttpNormal,
                      {}, {}, &target, &defaultImage),
            -1);
        EXPECT_FALSE(result.Successful);
        EXPECT_EQ(result.ErrorMessage, u"Incorrect file path"_s);
        EXPECT_EQ(target, defaultImage);
    }
    EXPECT_EQ(Tasks().size(), 1);

    // A shop image name that is an existing local file is shown as that
    // file (the picture fetcher asks the server below the image folder).
    EXPECT_EQ(Manager->GetFullImagePath(u"/etc/hosts"_s), u"/etc/hosts"_s);

    // Sizes: one task per name, the last id; none gives -1.
    const qint32 sizes = Manager->GetFileSizes(
        {u"/a.jpg"_s, u"/b.jpg"_s, u"/c.jpg"_s}, TTaskPriority::ttpNormal, {});
    const QList<TFTPTaskItemPtr> tasks = Tasks();
    ASSERT_EQ(tasks.size(), 4);
    EXPECT_EQ(sizes, tasks.last()->fItemID);
    EXPECT_EQ(tasks.last()->fSource, u"/c.jpg"_s);
    EXPECT_EQ(Manager->GetFileSizes({}, TTaskPriority::ttpNormal, {}), -1);

    // Uploads into the store folder under the local file's name; a remote
    // name that climbs out is refused.
    SetStoreDir(u"/public_html/image/catalog"_s);
    Manager->RefreshSetting();
    const qint32 upload = Manager->AddFileToUploadListInStoreDir(
        u"/tmp/pics/a.jpg"_s, false, result, {}, TTaskPriority::ttpNormal, {}, nullptr);
    ASSERT_GT(upload, 0);
    EXPECT_EQ(
        Manager->CurrentConfig()->FindTask(upload)->fTarget, u"/public_html/image/catalog/a.jpg"_s);
    EXPECT_EQ(Manager->AddFileToUploadList(u"/tmp/a.jpg"_s, u"/public_html/../../a.jpg"_s, result,
                  {}, TTaskPriority::ttpNormal, {}, nullptr, false),
        -1);
    EXPECT_EQ(result.ErrorMessage, u"Incorrect file path"_s);
    EXPECT_EQ(Manager->WaitingUploadItemsCount(), 1);
    EXPECT_EQ(Manager->WaitingItemsCount(false), 5);
}

TEST_F(FTPTaskManagerTest, AWindowThatGoesAwayIsNeverCalledBackAndTheOthersAre)
{
    const test::TestShop shop(u"tb_unused"_s);
    SetStoreDir(shop.ftpStoreDir());
    WritePictureFile(shop.path() + u"/image/catalog/w.png"_s,
        EncodePicture(PictureOf({6, 6}, qRgb(0, 0, 200)), "PNG"));
    struct Window {
        int finished = 0;
    };
    // Cleared while queued, while its download runs and after its finish was
    // posted: the freed window is never touched (ASan would see it).
    for (int delayMs : {0, 20, 200}) {
        SCOPED_TRACE(delayMs);
        auto gone = std::make_unique<Window>();
        auto calls = std::make_shared<int>(0);
        Window stays;
        Window* goneWindow = gone.get();
        QString askedGone;
        QString askedStays;
        TFTPTaskResultRec result;
        const qint32 goneId = Manager->CommonLoadPicture(
            askedGone, Manager->GetFullImagePath(u"catalog/w.png"_s), result, false,
            {TSynchronizeEvent::seOnTaskFinish}, TTaskPriority::ttpNormal, {},
            [goneWindow, calls](TFTPTaskItem*) {
                ++*calls;
                ++goneWindow->finished;
            },
            nullptr, nullptr, goneWindow);
        ASSERT_GT(goneId, 0);
        const qint32 staysId = Manager->CommonForceRefresh(
            Manager->GetFullImagePath(u"catalog/w.png"_s), TTaskPriority::ttpNormal, result, false,
            {TSynchronizeEvent::seOnTaskFinish}, [&stays](TFTPTaskItem*) { ++stays.finished; },
            &stays);
        ASSERT_GT(staysId, 0);
        if (delayMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        Manager->ClearCommonOnTaskFinish(goneWindow);
        gone.reset();
        ASSERT_TRUE(test::SpinUntil([&] { return stays.finished == 1; }));
        ASSERT_TRUE(test::SpinUntil([&] { return Manager->WaitingItemsCount(false) == 0; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(*calls, 0);
        Cache->DeleteImageFromList(u"catalog/w.png"_s);
    }
}

TEST_F(FTPTaskManagerTest, SampleModeDownloadsNothingAndShowsCachedPictures)
{
    Manager->SetIsSampleDatabaseMode(true);
    EXPECT_TRUE(Manager->IsFtpConnectionValid());
    Cache->SetCurrentImageDir(Cache->RootDir() + u"sample/"_s);
    ASSERT_TRUE(
        Cache->AddImageToList(u"catalog/cached.png"_s, PictureOf({3, 3}, qRgb(0, 255, 0)), true));
    QString asked;
    TFTPTaskResultRec result;
    int finished = 0;
    EXPECT_EQ(Manager->CommonLoadPicture(
                  asked, Manager->GetFullImagePath(u"catalog/missing.png"_s), result, false,
                  {TSynchronizeEvent::seOnTaskFinish}, TTaskPriority::ttpNormal, {},
                  [&finished](TFTPTaskItem*) { ++finished; }, nullptr, nullptr),
        -1);
    EXPECT_EQ(Manager->CommonLoadPicture(asked, Manager->GetFullImagePath(u"catalog/missing.png"_s),
                  result, false, {}, TTaskPriority::ttpNormal, {}, {}, nullptr, nullptr),
        -1);
    EXPECT_FALSE(result.Successful);
    EXPECT_EQ(result.ErrorMessage, QString());
    Manager->CommonLoadPicture(
        asked, Manager->GetFullImagePath(u"catalog/cached.png"_s), result, false,
        {TSynchronizeEvent::seOnTaskFinish}, TTaskPriority::ttpNormal, {},
        [&finished](TFTPTaskItem* ATask) { finished += ATask == nullptr ? 1 : 100; }, nullptr,
        nullptr);
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(Manager->WaitingItemsCount(false), 0);

    // An added picture goes into the cache, not to a server.
    QTemporaryDir local;
    WritePictureFile(
        local.filePath(u"Added.png"_s), EncodePicture(PictureOf({4, 4}, qRgb(255, 0, 0)), "PNG"));
    QString name;
    EXPECT_TRUE(Manager->UploadImageToFTP(local.filePath(u"Added.png"_s), name, {}, {}, true));
    EXPECT_EQ(name, u"catalog/Added.png"_s);
    EXPECT_TRUE(Cache->IsCachedImageExists(name));
    EXPECT_FALSE(QFileInfo::exists(local.filePath(u"Added.png"_s)));
    EXPECT_EQ(Manager->WaitingItemsCount(false), 0);
}

TEST_F(FTPTaskManagerTest, UploadImageToFTPQueuesOneLowerUploadAndItLandsBelowTheShopRoot)
{
    const test::TestShop shop(u"tb_unused"_s);
    SetStoreDir(shop.ftpStoreDir());
    QTemporaryDir local;
    const QByteArray bytes = EncodePicture(PictureOf({8, 8}, qRgb(10, 200, 30)), "JPG");
    WritePictureFile(local.filePath(u"Photo.JPG"_s), bytes);
    Manager->SetForceStopFTPManager(true);

    QString name = u"kept"_s;
    EXPECT_FALSE(Manager->UploadImageToFTP(u"  "_s, name));
    EXPECT_EQ(name, u"kept"_s);
    EXPECT_FALSE(Manager->UploadImageToFTP(local.filePath(u"missing.jpg"_s), name));
    EXPECT_EQ(name, local.filePath(u"missing.jpg"_s));
    EXPECT_FALSE(Manager->UploadImageToFTP(local.filePath(u"Photo.JPG"_s), name, {}, u"../.."_s));
    EXPECT_FALSE(Manager->UploadImageToFTP(u"http://x.example/a/.."_s, name));
    // Only pictures leave the computer: not a text, a key, or a text named as a picture.
    WriteAll(local.filePath(u"notes.txt"_s), "secret notes");
    WriteAll(local.filePath(u"id_rsa"_s), "-----BEGIN OPENSSH PRIVATE KEY-----");
    WriteAll(local.filePath(u"fake.jpg"_s), "not a picture at all");
    for (const QString& file : {u"notes.txt"_s, u"id_rsa"_s, u"fake.jpg"_s}) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_FALSE(Manager->UploadImageToFTP(local.filePath(file), name, {}, {}, true));
        EXPECT_EQ(name, local.filePath(file));
        EXPECT_TRUE(QFileInfo::exists(local.filePath(file)));
    }
    EXPECT_TRUE(Tasks().isEmpty());

    ASSERT_TRUE(Manager->UploadImageToFTP(local.filePath(u"Photo.JPG"_s), name, {}, u"shoes"_s));
    EXPECT_EQ(name, u"catalog/shoes/Photo.JPG"_s);
    const QList<TFTPTaskItemPtr> tasks = Tasks();
    ASSERT_EQ(tasks.size(), 1);
    EXPECT_EQ(tasks[0]->fTaskType, TTaskType::ttUpLoad);
    EXPECT_EQ(tasks[0]->fPriority, TTaskPriority::ttpLower);
    EXPECT_EQ(tasks[0]->fTarget, shop.ftpStoreDir() + u"image/catalog/shoes/Photo.JPG"_s);
    EXPECT_EQ(Manager->WaitingUploadItemsCount(), 1);

    // Imitation computes the name and queues nothing.
    Manager->SetUploadImitation(true);
    QString imitated;
    EXPECT_FALSE(Manager->UploadImageToFTP(local.filePath(u"Photo.JPG"_s), imitated));
    Manager->SetUploadImitation(false);
    EXPECT_EQ(Manager->WaitingUploadItemsCount(), 1);

    int finished = 0;
    QObject context;
    Manager->UploadsFinishedNotification()->AddEvent(
        TNotifyEvent::FromFunction(&context, [&finished](QObject*) { ++finished; }));
    Manager->SetForceStopFTPManager(false);
    ASSERT_TRUE(test::SpinUntil([&] { return Manager->WaitingUploadItemsCount() == 0; }));
    EXPECT_EQ(ReadAll(shop.path() + u"/image/catalog/shoes/Photo.JPG"_s).isEmpty(), false);
    EXPECT_TRUE(test::SpinUntil([&] { return finished == 1; }));
}

// A connect time-out of a few milliseconds: the bound of a wait that no
// worker serves is then three seconds.
class QuickTimeOutManager : public TFTPTaskManager {
public:
    int GetFTPConnectTimeOut() override { return 1; }
};

// Cancels the wait after a few looks.
class CancellingUi : public IFTPManagerUi {
public:
    int looks = 0;
    int begun = 0;
    int ended = 0;
    void BeginWait(const QString&, bool) override { ++begun; }
    bool WaitCancelled() override { return ++looks > 4; }
    void EndWait() override { ++ended; }
    void ShowWarning(const QString&) override { }
    bool ConfirmWithRemember(int, const QString&, const QString&) override { return false; }
};

TEST_F(FTPTaskManagerTest, AnImmediateTestRunsOnAWorkerAndEveryWaitEnds)
{
    const test::TestShop shop(u"tb_unused"_s);
    SetStoreDir(shop.ftpStoreDir());

    // The handler runs on a worker, the caller gets the result.
    std::atomic<bool> onWorker{false};
    const std::thread::id mainThread = std::this_thread::get_id();
    TFTPTaskResultRec result = Manager->AddImmediateTestTask(7, {}, {}, [&](TFTPThread* AWorker) {
        onWorker = AWorker != nullptr && std::this_thread::get_id() != mainThread;
    });
    EXPECT_TRUE(result.Successful) << result.ErrorMessage.toStdString();
    EXPECT_TRUE(onWorker);

    // Normal priority does not wait.
    TFTPTaskResultRec normal;
    Manager->WaitImmediateTaskResult(
        Manager->CurrentConfig(), 12, normal, TTaskPriority::ttpNormal);
    EXPECT_TRUE(normal.Successful);
    EXPECT_EQ(normal.ErrorMessage, u"Task (ID: 12) Priority is not Immediate"_s);

    // The manager destroyed beneath a caller that waits.
    Manager->SetForceStopFTPManager(true);
    QTimer::singleShot(200, [this] { Manager.reset(); });
    result = Manager->AddImmediateTestTask(0, {}, {}, {});
    EXPECT_EQ(Manager, nullptr);
    EXPECT_FALSE(result.Successful);
    EXPECT_EQ(result.ErrorMessage, u"FTP Manager is destroying"_s);

    // No worker serves the task: the bound ends the wait and drops the task.
    auto quick = std::make_unique<QuickTimeOutManager>();
    quick->SetImageCache(Cache.get());
    quick->SetForceStopFTPManager(true);
    QElapsedTimer took;
    took.start();
    EXPECT_EQ(quick->RemoteFileState(shop.ftpStoreDir() + u"index.php"_s),
        TCustomFTPTaskManager::TRemoteFileState::NoAnswer);
    EXPECT_GE(took.elapsed(), 2900);
    EXPECT_EQ(quick->WaitingItemsCount(false), 0);

    // The user cancels.
    auto ui = std::make_shared<CancellingUi>();
    SetFTPManagerUi(ui);
    result = quick->AddImmediateTestTask(0, {}, {}, {});
    EXPECT_FALSE(result.Successful);
    EXPECT_EQ(result.ErrorMessage, u"Cancelled by the user"_s);
    EXPECT_EQ(ui->begun, 1);
    EXPECT_EQ(ui->ended, 1);
    EXPECT_EQ(quick->WaitingItemsCount(false), 0);
    SetFTPManagerUi(nullptr);

    // With workers the waits get their answers.
    quick->SetForceStopFTPManager(false);
    EXPECT_TRUE(quick->FileExistsOnFTP(shop.ftpStoreDir() + u"index.php"_s));
    EXPECT_FALSE(quick->FileExistsOnFTP(shop.ftpStoreDir() + u"nothing.php"_s));
    EXPECT_EQ(quick->RemoteFileState(shop.ftpStoreDir() + u"nothing.php"_s),
        TCustomFTPTaskManager::TRemoteFileState::Absent);
    // A walk answers and leaves nothing queued; a walk that failed is no
    // answer (an empty list would read as an empty folder).
    QStringList files;
    const bool answered = quick->GetFileList(shop.ftpStoreDir(), files);
    EXPECT_EQ(answered, files.join(u'\n').contains(u"index.php"_s)) << FtpLogText().toStdString();
    EXPECT_FALSE(quick->GetFileList(shop.ftpStoreDir() + u"no-such-folder/"_s, files));
    EXPECT_TRUE(files.isEmpty());
    EXPECT_EQ(quick->WaitingItemsCount(false), 0);
    EXPECT_TRUE(quick->ConfigNames().size() <= 1);
}

// Counts the calls of its answers that come once its destructor has shut
// the queues down (when its own part is about to go).
class CountingManager : public TFTPTaskManager {
public:
    explicit CountingManager(std::atomic<int>& ALate) : late_(ALate) { }
    ~CountingManager() override
    {
        ShutDownQueues();
        gone_ = true;
    }
    bool IsDestroying() const override { return Note(TFTPTaskManager::IsDestroying()); }
    QString GetTempFileName1(const QString& APrefix) override
    {
        return Note(TFTPTaskManager::GetTempFileName1(APrefix));
    }
    void SetHTTPDefaultParams(TKqHTTP& AHTTP) override
    {
        Note(0);
        TFTPTaskManager::SetHTTPDefaultParams(AHTTP);
    }
    bool TryRetriveOverwriteStored(bool& ANeed) override
    {
        return Note(TFTPTaskManager::TryRetriveOverwriteStored(ANeed));
    }
    bool NeedOverwriteConfirmation(const QString& AFileName) override
    {
        return Note(TFTPTaskManager::NeedOverwriteConfirmation(AFileName));
    }
    int GetFTPConnectTimeOut() override { return Note(TFTPTaskManager::GetFTPConnectTimeOut()); }
    bool AddToFTPLog(const QString& AText, const QString& AMethod) override
    {
        return Note(TFTPTaskManager::AddToFTPLog(AText, AMethod));
    }

private:
    template <typename T> T Note(T AValue) const
    {
        if (gone_.load())
            ++late_;
        return AValue;
    }
    std::atomic<int>& late_;
    std::atomic<bool> gone_{false};
};

TEST_F(FTPTaskManagerTest, DestroyedDuringUploadsNoWorkerCallsItsAnswersAfterwards)
{
    const test::TestShop shop(u"tb_unused"_s);
    SetStoreDir(shop.ftpStoreDir());
    Manager.reset();
    QTemporaryDir local;
    const QByteArray bytes = EncodePicture(PictureOf({64, 64}, qRgb(10, 20, 30)), "PNG");
    std::atomic<int> late{0};
    auto counting = std::make_unique<CountingManager>(late);
    counting->SetImageCache(Cache.get());
    for (int i = 0; i < 20; ++i) {
        const QString file = local.filePath(u"up%1.png"_s.arg(i));
        WritePictureFile(file, bytes);
        TFTPTaskResultRec result;
        ASSERT_GT(counting->AddFileToUploadList(file,
                      shop.ftpStoreDir() + u"image/catalog/up%1.png"_s.arg(i), result, {},
                      TTaskPriority::ttpNormal, {}, nullptr, false),
            0);
    }
    ASSERT_TRUE(test::SpinUntil([&] { return counting->CurrentConfig()->ThreadCount() > 0; }));
    counting.reset();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(late.load(), 0);
    EXPECT_EQ(TCustomFTPTaskManager::CurrentFTPTaskManager(), nullptr);
}

TEST_F(FTPTaskManagerTest, AForegroundConnectionWaitsForAFreeWorkerSlot)
{
    const test::TestShop shop(u"tb_unused"_s);
    SetStoreDir(shop.ftpStoreDir());
    std::atomic<int> release{0};
    std::atomic<int> running{0};
    for (int i = 0; i < 3; ++i) {
        auto item = std::make_shared<TFTPTaskItem>(Manager->CurrentConfig());
        item->fTaskType = TTaskType::ttCustom;
        item->fPriority = TTaskPriority::ttpNormal;
        item->OnTaskWorkCustom = [&](TFTPThread*) {
            const int me = ++running;
            while (release.load() < me)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        };
        TFTPTaskResultRec result;
        Manager->AddCustomTask(item, result);
    }
    ASSERT_TRUE(test::SpinUntil([&] { return Manager->CurrentConfig()->ThreadCount() == 3; }));
    ASSERT_TRUE(test::SpinUntil([&] { return running.load() == 3; }));
    // The bracket waits until one worker ends, which only the release
    // made while it waits allows.
    bool released = false;
    QTimer::singleShot(100, [&release, &released] {
        released = true;
        release = 1;
    });
    EXPECT_TRUE(Manager->BeginExternalConnect());
    EXPECT_TRUE(released);
    EXPECT_LE(Manager->CurrentConfig()->ThreadCount(), 2);
    EXPECT_EQ(Manager->CurrentConfig()->ExternalConnectCount(), 1);
    Manager->EndExternalConnect();
    EXPECT_EQ(Manager->CurrentConfig()->ExternalConnectCount(), 0);
    release = 3;
    EXPECT_TRUE(test::SpinUntil([&] { return Manager->WaitingItemsCount(false) == 0; }));
}

TEST_F(FTPTaskManagerTest, TheSettingsCheckTestsTheAccountInTheBackground)
{
    const test::TestShop shop(u"tb_unused"_s);
    struct Case {
        QString storeDir;
        bool valid;
    } cases[] = {{shop.ftpStoreDir(), true}, {shop.ftpStoreDir() + u"missing/"_s, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.storeDir.toStdString());
        SetStoreDir(c.storeDir);
        std::optional<bool> checked;
        const QMetaObject::Connection connection = QObject::connect(Manager.get(),
            &TFTPTaskManager::FtpConnectionChecked, [&checked](bool AValid) { checked = AValid; });
        Manager->SetIsFtpConnectionValid(!c.valid);
        Manager->CheckFTPSettings();
        ASSERT_TRUE(test::SpinUntil([&] { return checked.has_value(); }));
        QObject::disconnect(connection);
        EXPECT_EQ(*checked, c.valid);
        EXPECT_EQ(Manager->IsFtpConnectionValid(), c.valid);
    }
    // Two checks in a row: only the newest answers, however the two end.
    {
        QList<bool> answers;
        const QMetaObject::Connection connection =
            QObject::connect(Manager.get(), &TFTPTaskManager::FtpConnectionChecked,
                [&answers](bool AValid) { answers.append(AValid); });
        SetStoreDir(shop.ftpStoreDir());
        Manager->CheckFTPSettings();
        SetStoreDir(shop.ftpStoreDir() + u"missing/"_s);
        Manager->CheckFTPSettings();
        ASSERT_TRUE(test::SpinUntil([&] { return Manager->WaitingItemsCount(false) == 0; }));
        QCoreApplication::processEvents();
        QObject::disconnect(connection);
        EXPECT_EQ(answers, QList<bool>{false});
        EXPECT_FALSE(Manager->IsFtpConnectionValid());
    }
    // Saving a changed account tests it again; a save that leaves the
    // account as tested tests nothing.
    std::optional<bool> afterSave;
    const QMetaObject::Connection saved = QObject::connect(Manager.get(),
        &TFTPTaskManager::FtpConnectionChecked, [&afterSave](bool AValid) { afterSave = AValid; });
    SetStoreDir(shop.ftpStoreDir());
    ManagerSettings().SaveSettingsNotification().Notify(Profile);
    ASSERT_TRUE(test::SpinUntil([&] { return afterSave.has_value(); }));
    EXPECT_TRUE(*afterSave);
    afterSave.reset();
    Profile->SetBooleanSettings(u"CachedFtpImages"_s, true);
    ManagerSettings().SaveSettingsNotification().Notify(Profile);
    EXPECT_FALSE(test::SpinUntil([&] { return afterSave.has_value(); }, 300));
    EXPECT_EQ(Manager->WaitingItemsCount(false), 0);
    QObject::disconnect(saved);
    // Without FTP settings nothing is queued and the connection is not valid.
    Profile->SetSettings(u"FTPAddress"_s, QString());
    bool checked = true;
    QObject::connect(Manager.get(), &TFTPTaskManager::FtpConnectionChecked,
        [&checked](bool AValid) { checked = AValid; });
    Manager->CheckFTPSettings();
    EXPECT_FALSE(checked);
    EXPECT_FALSE(Manager->IsFtpConnectionValid());
}

TEST_F(FTPTaskManagerTest, CountsStopAtTheLimitAndAConfigurationsTasksGoTogether)
{
    Manager->SetForceStopFTPManager(true);
    QList<qint32> ids;
    for (int i = 0; i < 5000; ++i)
        ids << Manager->GetFileSize(u"/f%1.jpg"_s.arg(i), TTaskPriority::ttpNormal, {});
    EXPECT_EQ(ids.last(), ids.first() + 4999);
    EXPECT_EQ(Manager->WaitingItemsCount(true), 1001);
    EXPECT_EQ(Manager->WaitingItemsCount(false), 5000);
    EXPECT_TRUE(Manager->IsTaskItemsInCurrentConfig({TTaskType::ttSize}));
    EXPECT_FALSE(Manager->IsTaskItemsInCurrentConfig({TTaskType::ttUpLoad}));

    Manager->DeleteTaskWithID(ids.first());
    Manager->DeleteTaskWithID(Manager->ActiveConfigId(), {ids[1], ids[2]});
    EXPECT_EQ(Manager->WaitingItemsCount(false), 4997);
    EXPECT_FALSE(Manager->CurrentConfig()->FindTask(ids[1]));
    Manager->DeleteTaskFromConfig(Manager->ActiveConfigId());
    EXPECT_EQ(Manager->WaitingItemsCount(false), 0);
    EXPECT_FALSE(Manager->IsTaskItemsInCurrentConfig({TTaskType::ttSize}));
}

}  // namespace

}  // namespace tb::transfertest
