// The shop's pictures through the real task manager on vsftpd: a picture
// added in a window is queued and lands in the shop's image folder (its
// cached copy, shown while it waits, is what the shop has once it ended), the
// image panel reads shop pictures from the cache or downloads them (a late
// answer is not shown, a broken picture shows the error picture and is not
// kept), the remote browser picks a server picture with its preview, the
// sample shop queues nothing, and the FTP warning frame follows the
// manager's connection check.

#include "transfer/ui/ShopImageTransfer.h"

#include "transfer/FTPTaskManager.h"
#include "transfer/ImageCache.h"
#include "transfer/ui/BrowserPictureLoader.h"
#include "transfer/ui/FTPBrowserForm.h"
#include "transfer/ui/FrameFtpWarningMsg.h"

#include "app/KqHintPanel.h"
#include "foundation/DataFolder.h"
#include "foundation/FakeServices.h"
#include "foundation/Log.h"
#include "foundation/ScopeGuard.h"
#include "importexport/products/engine/ImportImageUploader.h"
#include "settings/ConfigItem.h"
#include "settings/ManagerSettings.h"
#include "ui/FtpWarningFrameFactory.h"
#include "ui/GridThumbPreview.h"
#include "ui/ImageViewer.h"

#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"
#include "support/TestShop.h"
#include "support/WaitUntil.h"
#include "transfer/FtpTestEnv.h"
#include "transfer/TestPictures.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QTimer>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QTreeWidget>
#include <QtWidgets/QVBoxLayout>

#include <gmock/gmock.h>

#include <unistd.h>

namespace tb::transfertest {

namespace {

using namespace Qt::StringLiterals;

class ShopImageTransfer : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(settingsHome_.isValid());
        RegisterFileTransferService();
        RegisterSftpSessionFactory();
        Shop = std::make_unique<test::TestShop>(u"tb_unused"_s);
        TConfigItem* profile = ManagerSettings().AddConfigItem(u"shop"_s);
        profile->SetFTPClientSettings(test::TestShop::ftpSettings());
        profile->SetSettings(u"FTPStoreDir"_s, Shop->ftpStoreDir());
        ManagerSettings().SetCurrentConfigName(profile->Name());
        Profile = profile;
        Manager = std::make_unique<TFTPTaskManager>(false);
        Manager->CheckFTPSettings();
        Fetcher = std::make_shared<TShopPictureFetcher>();
        Service = std::make_unique<TShopImageTransfer>(Fetcher);
    }
    void TearDown() override
    {
        TShopImageTransfer::SetBrowser({});
        SetBrowserPictureLoader(nullptr);
        // Never left pointing at this fixture's service, also after a failure.
        SetImageTransferService(nullptr);
        Service.reset();
        Fetcher.reset();
        Manager.reset();
        Shop.reset();
    }

    // The fixture's service as the windows' one until TearDown.
    void RegisterService()
    {
        SetImageTransferService(
            std::shared_ptr<IImageTransferService>(Service.get(), [](IImageTransferService*) {}));
    }
    // A path below the shop's root, as it lies on the server's disk.
    QString OnServer(const QString& APath) const { return Shop->path() + u'/' + APath; }
    // A local picture file of the test.
    QString LocalPicture(const QString& AName, QRgb AColour, const char* AFormat = "JPG")
    {
        const QString path = local_.filePath(AName);
        WriteAll(path, EncodePicture(PictureOf(QSize(60, 40), AColour), AFormat));
        return path;
    }
    // A picture that lies on the server only.
    void ServerPicture(const QString& AImageName, QRgb AColour)
    {
        const QString path = OnServer(u"image/"_s + AImageName);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        WriteAll(path, EncodePicture(PictureOf(QSize(50, 50), AColour), "JPG"));
    }
    bool QueueDrained() const
    {
        return test::SpinUntil([&] { return Manager->WaitingUploadItemsCount() == 0; }, 30000);
    }
    // What the queue's workers logged, for a failure's message.
    static std::string FtpLog()
    {
        const std::shared_ptr<TLog> log = GetFtpLog();
        return log ? ReadAll(log->LogFileName()).toStdString() : std::string();
    }

    test::PrivateSettingsHome settingsHome_;
    QTemporaryDir local_;
    std::unique_ptr<test::TestShop> Shop;
    TConfigItem* Profile = nullptr;
    std::unique_ptr<TFTPTaskManager> Manager;
    std::shared_ptr<TShopPictureFetcher> Fetcher;
    std::unique_ptr<TShopImageTransfer> Service;
};

TEST_F(ShopImageTransfer, AnAddedPictureIsQueuedAndLandsInTheShopsImageFolder)
{
    const QString photo = LocalPicture(u"Photo.JPG"_s, qRgb(200, 30, 30));
    QString name;
    QString error;
    ASSERT_TRUE(Service->UploadImage(photo, u"shoes"_s, name, error)) << error.toStdString();
    EXPECT_EQ(name, u"catalog/shoes/Photo.JPG"_s);
    // Shown from the cache while the upload runs.
    EXPECT_TRUE(QFileInfo(Service->GetFullImagePath(name)).isFile());
    ASSERT_TRUE(QueueDrained());
    const QImage landed(OnServer(u"image/catalog/shoes/Photo.JPG"_s));
    ASSERT_FALSE(landed.isNull()) << "on the server under image/catalog/\n" << FtpLog();
    EXPECT_EQ(landed.size(), QSize(60, 40));

    // A file named as a picture that holds none.
    const QString fake = local_.filePath(u"fake.jpg"_s);
    WriteAll(fake, "this is no picture at all");
    // Not a local file, no picture, an unsafe folder: nothing is queued.
    const struct {
        QString value;
        QString prefix;
        bool refused;  // an error text (false: a plain "not a local file")
    } refusals[] = {
        {u"catalog/demo/a.jpg"_s, {}, false},
        {LocalPicture(u"notes.txt"_s, qRgb(0, 0, 0)), {}, true},
        {fake, {}, true},
        {photo, u"../up"_s, true},
    };
    for (const auto& c : refusals) {
        QString other;
        EXPECT_FALSE(Service->UploadImage(c.value, c.prefix, other, error))
            << c.value.toStdString();
        EXPECT_EQ(!error.isEmpty(), c.refused) << c.value.toStdString();
    }
    EXPECT_EQ(Manager->WaitingUploadItemsCount(), 0);
}

// Answers the overwrite question as told and counts it.
class OverwriteAnswer : public IFTPManagerUi {
public:
    explicit OverwriteAnswer(bool AYes) : yes(AYes) { }
    void BeginWait(const QString&, bool) override { }
    bool WaitCancelled() override { return false; }
    void EndWait() override { }
    void ShowWarning(const QString&) override { }
    bool ConfirmWithRemember(int, const QString&, const QString&) override
    {
        ++asked;
        return yes;
    }
    const bool yes;
    int asked = 0;
};

TEST_F(ShopImageTransfer, TheCachedCopyOfAnUploadIsWhatTheShopHasOnceItEnded)
{
    // The shop's watermark makes the bytes that go up differ from the
    // local picture's.
    const QString mark = local_.filePath(u"mark.png"_s);
    WriteAll(mark, EncodePicture(PictureOf(QSize(60, 40), qRgb(255, 255, 255)), "PNG"));
    Profile->SetBooleanSettings(u"AddImageWatermark"_s, true);
    Profile->SetSettings(u"WatermarkFile"_s, mark);
    const TScopeExit noUi([] { SetFTPManagerUi(nullptr); });
    const struct {
        const char* what;
        bool overwrite;  // the answer to the question
        bool deleted;  // the user deletes the waiting upload from the queue
        bool replaced;  // whether the shop's file is the new picture after it
    } cases[] = {
        {"answered No", false, false, false},
        {"answered Yes", true, false, true},
        {"deleted while waiting", true, true, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString file = u"up"_s + QString::number(++n) + u".jpg"_s;
        const QString image = u"catalog/"_s + file;
        ServerPicture(image, qRgb(0, 0, 255));
        const QByteArray before = ReadAll(OnServer(u"image/"_s + image));
        const auto ui = std::make_shared<OverwriteAnswer>(c.overwrite);
        SetFTPManagerUi(ui);
        const QString photo = LocalPicture(file, qRgb(200, 30, 30));
        const QByteArray local = ReadAll(photo);

        // Held in the queue: meanwhile the panel shows the local picture.
        Manager->SetForceStopFTPManager(true);
        QString name;
        QString error;
        ASSERT_TRUE(Service->UploadImage(photo, {}, name, error)) << error.toStdString();
        ASSERT_EQ(name, image);
        EXPECT_TRUE(ReadAll(Service->GetFullImagePath(name)) == local);
        if (c.deleted) {
            QList<qint32> uploads;
            Manager->CurrentConfig()->ForEachTask([&](TFTPTaskItem& ATask) {
                if (ATask.fTaskType == TTaskType::ttUpLoad)
                    uploads << ATask.fItemID;
                return true;
            });
            ASSERT_EQ(uploads.size(), 1);
            Manager->DeleteTaskWithID(uploads.first());
        }
        Manager->SetForceStopFTPManager(false);
        ASSERT_TRUE(QueueDrained()) << FtpLog();
        ASSERT_TRUE(test::SpinUntil([&] { return Manager->ShownWhileUploadingCount() == 0; }));
        EXPECT_EQ(ui->asked, c.deleted ? 0 : 1);

        const QByteArray onServer = ReadAll(OnServer(u"image/"_s + image));
        EXPECT_EQ(onServer != before, c.replaced);
        EXPECT_TRUE(onServer != local);
        // What the panel gets now is the shop's file, downloaded or cached.
        QStringList answers;
        Service->LoadPicture(name, nullptr, false,
            [&](const QString&, const QString& AFile) { answers.append(AFile); });
        ASSERT_TRUE(test::SpinUntil([&] { return !answers.isEmpty(); }));
        EXPECT_TRUE(ReadAll(answers.first()) == onServer)
            << "the panel shows " << (ReadAll(answers.first()) == local ? "the local" : "another")
            << " picture";
        EXPECT_EQ(Fetcher->PendingCount(), 0);
    }
}

TEST_F(ShopImageTransfer, ThePanelShowsAServerPictureAndNeverALateOne)
{
    ServerPicture(u"catalog/late.jpg"_s, qRgb(0, 0, 255));
    ServerPicture(u"catalog/shown.jpg"_s, qRgb(0, 255, 0));
    RegisterService();
    TOcImageViewer viewer(nullptr);
    viewer.resize(300, 300);
    viewer.show();

    // Downloaded on demand, then kept in the cache.
    viewer.LoadImage(u"catalog/shown.jpg"_s, {}, false, 0);
    EXPECT_TRUE(viewer.ShowsDefaultImage()) << "the logo while it downloads";
    ASSERT_TRUE(test::SpinUntil([&] { return !viewer.ShowsDefaultImage(); }, 20000));
    EXPECT_TRUE(Manager->ImageCache().IsCachedImageExists(u"catalog/shown.jpg"_s));
    EXPECT_EQ(viewer.LastImageFileName(), Service->GetFullImagePath(u"catalog/shown.jpg"_s));

    // The user moves on before the first picture arrives.
    viewer.LoadImage(u"catalog/late.jpg"_s, {}, false, 0);
    viewer.LoadImage(u"catalog/shown.jpg"_s, {}, false, 0);
    ASSERT_TRUE(test::SpinUntil([&] { return Fetcher->PendingCount() == 0; }, 20000));
    QApplication::processEvents();
    EXPECT_EQ(QFileInfo(viewer.LastImageFileName()).fileName(), u"shown.jpg"_s);
    SetImageTransferService(nullptr);
}

TEST_F(ShopImageTransfer, ANameThatIsALocalFileIsAskedForBelowTheImageFolder)
{
    Manager->SetForceStopFTPManager(true);
    Fetcher->Fetch(u"/etc/hosts"_s, this, false, [](const QString&, const QByteArray&) {});
    QStringList downloads;
    Manager->CurrentConfig()->ForEachTask([&](TFTPTaskItem& ATask) {
        if (ATask.fTaskType == TTaskType::ttDownLoad)
            downloads << ATask.fSource;
        return true;
    });
    EXPECT_EQ(downloads, QStringList{Shop->ftpStoreDir() + u"image/etc/hosts"_s});
}

TEST_F(ShopImageTransfer, ADownloadCutOffOnceStillEndsWithThePicture)
{
    // A server that cuts the first download of a "cut-once-" file.
    Profile->SetFTPClientSettings(FaultSettings(u"tbuser"_s));
    const QString folder = u"fetch-"_s + Shop->tag();
    Profile->SetSettings(u"FTPStoreDir"_s, u'/' + folder + u'/');
    Manager->CheckFTPSettings();
    const QString image = u"catalog/cut-once-"_s + Shop->tag() + u".jpg"_s;
    const QString onServer =
        Env("TB_TEST_FTP_FAULT_ROOT") + u"/tbuser/"_s + folder + u"/image/"_s + image;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(onServer).path()));
    WriteAll(onServer, EncodePicture(PictureOf(QSize(50, 50), qRgb(0, 128, 255)), "JPG"));
    const TScopeExit removed([&] { QDir(QFileInfo(onServer).path()).removeRecursively(); });
    RegisterService();
    TOcImageViewer viewer(nullptr);
    viewer.show();
    viewer.LoadImage(image, {}, false, 0);
    // The first try's failure does not end the request: the second brings it.
    ASSERT_TRUE(test::SpinUntil([&] { return Fetcher->PendingCount() == 0; }, 60000));
    QApplication::processEvents();
    EXPECT_FALSE(viewer.ShowsErrorImage());
    EXPECT_FALSE(viewer.ShowsDefaultImage());
    EXPECT_TRUE(Manager->ImageCache().IsCachedImageExists(image));
    // The task leaves the queue once its worker has reported the end, which
    // may come a moment after the picture reached the viewer.
    test::SpinUntil([&] { return Manager->WaitingItemsCount(false) == 0; }, 10000);
    EXPECT_EQ(Manager->WaitingItemsCount(false), 0) << "one task, ended";
}

TEST_F(ShopImageTransfer, ABrokenPictureShowsTheErrorPictureAndIsNotCached)
{
    const QString broken = OnServer(u"image/catalog/broken.jpg"_s);
    WriteAll(broken, QByteArray("\xFF\xD8\xFF\xE0 this is no picture", 24));
    RegisterService();
    TOcImageViewer viewer(nullptr);
    viewer.show();
    viewer.LoadImage(u"catalog/broken.jpg"_s, {}, false, 0);
    ASSERT_TRUE(test::SpinUntil([&] { return viewer.ShowsErrorImage(); }, 20000));
    EXPECT_TRUE(viewer.ShowsDefaultImage()) << "nothing to open in the viewer";
    EXPECT_FALSE(Manager->ImageCache().IsCachedImageExists(u"catalog/broken.jpg"_s));
    // A missing picture on the server ends the same way.
    viewer.LoadImage(u"catalog/missing.jpg"_s, {}, false, 0);
    ASSERT_TRUE(test::SpinUntil([&] { return viewer.ShowsErrorImage(); }, 20000));
    SetImageTransferService(nullptr);
}

TEST_F(ShopImageTransfer, GridThumbnailsComeDownOnceAndAreCached)
{
    ServerPicture(u"catalog/thumb.jpg"_s, qRgb(120, 0, 120));
    Manager->SetIsFtpConnectionValid(true);
    const std::unique_ptr<IThumbnailTransfer> transfer = MakeShopThumbnailTransfer(Fetcher);
    SetThumbnailTransfer(transfer.get());
    const TScopeExit unset([] { SetThumbnailTransfer(nullptr); });
    TSharedHelperThumbPreviewBase helper(nullptr, 50);
    const auto isResource = [](const QImage& AImage) {
        return TThumbPreviewsManager::Instance().ResImagesContainsValue(AImage);
    };
    // "Loading" first, the picture once it came down.
    EXPECT_TRUE(isResource(helper.PreviewImage(u"catalog/thumb.jpg"_s)));
    ASSERT_TRUE(test::SpinUntil(
        [&] { return !isResource(helper.PreviewImage(u"catalog/thumb.jpg"_s)); }, 20000));
    EXPECT_TRUE(Manager->ImageCache().IsCachedImageExists(u"catalog/thumb.jpg"_s));
    // Asked for again by another grid, with the server's copy gone: the
    // cached one answers, nothing is downloaded.
    ASSERT_TRUE(QFile::remove(OnServer(u"image/catalog/thumb.jpg"_s)));
    // The download's task and the account check of SetUp have ended.
    ASSERT_TRUE(test::SpinUntil([&] { return Manager->WaitingItemsCount(false) == 0; }, 20000));
    TSharedHelperThumbPreviewBase again(nullptr, 50);
    again.PreviewImage(u"catalog/thumb.jpg"_s);
    EXPECT_EQ(Fetcher->PendingCount(), 0) << "no download for a cached thumbnail";
    EXPECT_EQ(Manager->WaitingItemsCount(false), 0);
    ASSERT_TRUE(test::SpinUntil(
        [&] { return !isResource(again.PreviewImage(u"catalog/thumb.jpg"_s)); }, 5000));
    // A cell that climbs out of the image folder is never asked for.
    EXPECT_TRUE(isResource(helper.PreviewImage(u"../thumb.jpg"_s)));
    EXPECT_EQ(Fetcher->PendingCount(), 0);
}

// Runs the modal browser SelectImage opens and works it with ADrive.
void DriveBrowser(const std::function<void(TFTPFileBrowserForm&)>& ADrive)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, ADrive] {
        auto* form = qobject_cast<TFTPFileBrowserForm*>(QApplication::activeModalWidget());
        if (!form || !form->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        ADrive(*form);
    });
    timer->start();
}

TEST_F(ShopImageTransfer, GetImageFromFtpPicksAServerPictureWithItsPreview)
{
    ServerPicture(u"catalog/pick.jpg"_s, qRgb(250, 200, 0));
    WriteAll(OnServer(u"image/catalog/readme.txt"_s), "text");
    SetBrowserPictureLoader(MakeShopBrowserPictureLoader(Fetcher));
    bool previewed = false;
    QString refusal;
    DriveBrowser([&](TFTPFileBrowserForm& AForm) {
        QTreeWidget* tree = AForm.FTPTreeView();
        const auto select = [&](const QString& AName) {
            const QList<QTreeWidgetItem*> found =
                tree->findItems(AName, Qt::MatchExactly | Qt::MatchRecursive);
            if (!found.isEmpty())
                tree->setCurrentItem(found.first());
            return !found.isEmpty();
        };
        // A file the shop cannot show is refused and the browser stays.
        if (select(u"readme.txt"_s)) {
            // The warning box comes up inside OkAction: looked for until it shows.
            QTimer poll;
            poll.setInterval(20);
            QObject::connect(&poll, &QTimer::timeout, [&] {
                QWidget* box = QApplication::activeModalWidget();
                if (!box || box == &AForm || !box->isVisible())
                    return;
                poll.stop();
                for (QLabel* label : box->findChildren<QLabel*>())
                    refusal += label->text();
                box->close();
            });
            poll.start();
            AForm.OkAction();
            poll.stop();
        }
        if (select(u"pick.jpg"_s)) {
            previewed =
                test::SpinUntil([&] { return !AForm.PreviewImage()->pixmap().isNull(); }, 20000);
            AForm.OkAction();
        } else {
            ADD_FAILURE() << "no pick.jpg in the tree; focused: "
                          << (tree->currentItem() ? tree->currentItem()->text(0).toStdString()
                                                  : std::string("none"))
                          << ", top items " << tree->topLevelItemCount();
            AForm.reject();
        }
    });
    QString name;
    EXPECT_EQ(Service->SelectImage(nullptr, name), IImageTransferService::TPictureChoice::pcChosen);
    EXPECT_EQ(name, u"catalog/pick.jpg"_s) << ReadAll(GetMainLog()->LogFileName()).toStdString();
    EXPECT_TRUE(previewed) << "the preview pane shows the picture";
    EXPECT_THAT(refusal.toStdString(), ::testing::HasSubstr("Incorrect file type!"));
}

TEST_F(ShopImageTransfer, TheSampleShopQueuesNothingAndShowsItsCachedPictures)
{
    Manager->SetIsSampleDatabaseMode(true);
    const QString photo = LocalPicture(u"s.png"_s, qRgb(10, 10, 10), "PNG");
    QString name;
    QString error;
    ASSERT_TRUE(Service->UploadImage(photo, {}, name, error)) << error.toStdString();
    EXPECT_EQ(name, u"catalog/s.png"_s);
    EXPECT_EQ(Manager->WaitingUploadItemsCount(), 0);
    EXPECT_FALSE(QFileInfo::exists(OnServer(u"image/catalog/s.png"_s)));
    // Answered at once from the cache; an uncached picture has none.
    QStringList answers;
    for (const QString& image : {name, u"catalog/nowhere.jpg"_s})
        Service->LoadPicture(image, nullptr, false,
            [&](const QString&, const QString& AFile) { answers.append(AFile); });
    ASSERT_EQ(answers.size(), 2);
    EXPECT_TRUE(QFileInfo(answers[0]).isFile());
    EXPECT_TRUE(answers[1].isEmpty());
    EXPECT_EQ(Fetcher->PendingCount(), 0) << "nothing is downloaded";
    QString picked;
    EXPECT_EQ(
        Service->SelectImage(nullptr, picked), IImageTransferService::TPictureChoice::pcNotOffered);
}

TEST_F(ShopImageTransfer, TheImportsPicturesGoThroughTheQueue)
{
    RegisterService();
    TImportImageUploader uploader(Profile->FTPClientSettings(), Shop->ftpStoreDir(), local_.path());
    uploader.BeginRow(u"Row 1"_s);
    LocalPicture(u"import.jpg"_s, qRgb(1, 2, 3));
    QString stored;
    ASSERT_TRUE(uploader.ShopImageName(local_.filePath(u"import.jpg"_s), stored));
    EXPECT_EQ(stored, u"catalog/import.jpg"_s);
    EXPECT_EQ(uploader.QueuedCount(), 1);
    // Its source may go at once: the queue holds a copy of its own.
    QFile::remove(local_.filePath(u"import.jpg"_s));
    uploader.Finish();

    // A name outside "catalog/" gets the shop's rule too: its watermark.
    const QString mark = local_.filePath(u"mark.png"_s);
    WriteAll(mark, EncodePicture(PictureOf(QSize(60, 40), qRgb(255, 255, 255)), "PNG"));
    Profile->SetBooleanSettings(u"AddImageWatermark"_s, true);
    Profile->SetSettings(u"WatermarkFile"_s, mark);
    const QString plain = LocalPicture(u"plain.png"_s, qRgb(0, 0, 0), "PNG");
    QString error;
    ASSERT_TRUE(Service->QueueImageUpload(plain, u"data/plain.png"_s, error))
        << error.toStdString();

    ASSERT_TRUE(QueueDrained());
    EXPECT_FALSE(QImage(OnServer(u"image/catalog/import.jpg"_s)).isNull());
    const QImage marked(OnServer(u"image/data/plain.png"_s));
    ASSERT_FALSE(marked.isNull()) << FtpLog();
    EXPECT_NE(marked.convertToFormat(QImage::Format_RGB32),
        QImage(plain).convertToFormat(QImage::Format_RGB32))
        << "the watermark is on the shop's copy";
    // The queue's copies went with their uploads.
    QStringList left;
    QDirIterator walk(
        GetUserDataDir(false) + u"UploadQueue"_s, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext())
        left.append(walk.next());
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

// The queue logs in for the current profile: an import's pictures take it
// only for that account and store folder; another shop on the same hosting
// account gets its pictures over the import's own connection, into its own
// folder. While uploads are imitated (a preview) neither way sends anything.
TEST_F(ShopImageTransfer, AnImportsPicturesTakeTheQueueOnlyForItsOwnShopAndAPreviewSendsNone)
{
    RegisterService();
    TConfigItem* other = ManagerSettings().AddConfigItem(u"other shop"_s);
    other->SetFTPClientSettings(test::TestShop::ftpSettings());
    other->SetSettings(u"FTPStoreDir"_s, Shop->ftpNotRootDir());
    const QString otherImages = Shop->path() + u"-notroot/image/catalog/"_s;
    ASSERT_TRUE(QDir().mkpath(otherImages));
    const QString picture = LocalPicture(u"both.jpg"_s, qRgb(10, 20, 30));
    const QString queued = LocalPicture(u"queued.jpg"_s, qRgb(30, 20, 10));

    Manager->SetUploadImitation(true);
    for (TConfigItem* profile : {Profile, other}) {
        SCOPED_TRACE(profile->Name().toStdString());
        const auto uploader = TImportImageUploader::ForProfile(*profile, local_.path(), Profile);
        uploader->BeginRow(u"Row 1"_s);
        QString stored;
        ASSERT_TRUE(uploader->ShopImageName(picture, stored));
        EXPECT_EQ(stored, u"catalog/both.jpg"_s) << "the name a real run stores";
        EXPECT_EQ(uploader->ImitatedCount(), 1);
        EXPECT_EQ(uploader->UploadedCount(), 0);
        EXPECT_EQ(uploader->TakeLog(), QStringList());
    }
    QString error;
    EXPECT_TRUE(Service->QueueImageUpload(picture, u"catalog/asked.jpg"_s, error))
        << error.toStdString();
    EXPECT_EQ(Manager->WaitingUploadItemsCount(), 0);
    ASSERT_TRUE(QueueDrained());
    for (const QString& sent : {OnServer(u"image/catalog/both.jpg"_s),
             OnServer(u"image/catalog/asked.jpg"_s), otherImages + u"both.jpg"_s})
        EXPECT_FALSE(QFileInfo::exists(sent)) << sent.toStdString();
    Manager->SetUploadImitation(false);

    const auto mine = TImportImageUploader::ForProfile(*Profile, local_.path(), Profile);
    const auto theirs = TImportImageUploader::ForProfile(*other, local_.path(), Profile);
    QString stored;
    ASSERT_TRUE(mine->ShopImageName(queued, stored));
    EXPECT_EQ(mine->QueuedCount(), 1);
    ASSERT_TRUE(theirs->ShopImageName(picture, stored));
    EXPECT_EQ(stored, u"catalog/both.jpg"_s);
    EXPECT_EQ(theirs->QueuedCount(), 0);
    EXPECT_EQ(theirs->UploadedCount(), 1);
    EXPECT_TRUE(QFileInfo::exists(otherImages + u"both.jpg"_s)) << "sent at once";
    ASSERT_TRUE(QueueDrained());
    EXPECT_TRUE(QFileInfo::exists(OnServer(u"image/catalog/queued.jpg"_s))) << FtpLog();
    EXPECT_FALSE(QFileInfo::exists(OnServer(u"image/catalog/both.jpg"_s)));
    EXPECT_FALSE(QFileInfo::exists(otherImages + u"queued.jpg"_s));
}

TEST_F(ShopImageTransfer, ARequestWhoseTaskLostItsHandlersStillEnds)
{
    ServerPicture(u"catalog/orphan.jpg"_s, qRgb(9, 90, 9));
    QStringList answers;
    const auto ask = [&] {
        Service->LoadPicture(u"catalog/orphan.jpg"_s, nullptr, false,
            [&](const QString&, const QString& AFile) { answers.append(AFile); });
    };
    ask();
    // A window that goes away takes the handlers of its tasks with it.
    Manager->ClearCommonOnTaskFinish(Fetcher.get());
    ASSERT_TRUE(test::SpinUntil([&] { return answers.size() == 1; }, 20000));
    EXPECT_EQ(Fetcher->PendingCount(), 0);
    // The same picture asked for again is answered.
    ask();
    ASSERT_TRUE(test::SpinUntil([&] { return answers.size() == 2; }, 20000));
    EXPECT_TRUE(QFileInfo(answers[1]).isFile());
}

TEST_F(ShopImageTransfer, APictureThatLandsAfterAProfileSwitchIsNotTheNewShops)
{
    ServerPicture(u"catalog/first.jpg"_s, qRgb(200, 0, 0));
    TConfigItem* other = ManagerSettings().AddConfigItem(u"other"_s);
    other->SetFTPClientSettings(test::TestShop::ftpSettings());
    other->SetSettings(u"FTPStoreDir"_s, Shop->ftpStoreDir());
    RegisterService();
    TOcImageViewer viewer(nullptr);
    viewer.show();
    viewer.LoadImage(u"catalog/first.jpg"_s, {}, false, 0);
    // The switch comes before the download's answer.
    ManagerSettings().SetCurrentConfigName(other->Name());
    Manager->CheckFTPSettings();
    ASSERT_TRUE(test::SpinUntil([&] { return Fetcher->PendingCount() == 0; }, 20000));
    QApplication::processEvents();
    EXPECT_FALSE(Manager->ImageCache().IsCachedImageExists(u"catalog/first.jpg"_s));
    EXPECT_TRUE(viewer.ShowsDefaultImage()) << viewer.LastImageFileName().toStdString();
}

TEST_F(ShopImageTransfer, TheWarningFrameFollowsTheConnectionCheck)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* item = new QWidget(&window);
    auto* panel = new QWidget(item);
    new QVBoxLayout(item);
    item->layout()->addWidget(panel);
    new QVBoxLayout(panel);
    layout->addWidget(item);
    window.show();
    Manager->SetIsFtpConnectionValid(false);
    TfrmFtpWarningMsg* inItem = TfrmFtpWarningMsg::CreateFrame(panel, item);
    ASSERT_NE(inItem, nullptr);
    EXPECT_TRUE(item->isVisible());
    EXPECT_EQ(inItem->HintPanelWarning()->HintLabel()->Links().size(), 1);
    EXPECT_EQ(inItem->bFTPSettings()->text(), u"FTP Settings"_s);

    // The check against the real server hides the holding item, not only
    // the frame.
    Manager->CheckFTPSettings();
    ASSERT_TRUE(test::SpinUntil([&] { return item->isHidden(); }, 20000)) << FtpLog();
    EXPECT_TRUE(Manager->IsFtpConnectionValid());

    // Wrong settings: the next check shows it again; the sample shop never.
    Profile->SetSettings(u"FTPUserPassword"_s, u"wrong"_s);
    Manager->RefreshSetting();
    Manager->CheckFTPSettings();
    ASSERT_TRUE(test::SpinUntil([&] { return item->isVisible(); }, 20000));
    Manager->SetIsSampleDatabaseMode(true);
    Manager->CheckFTPSettings();
    ASSERT_TRUE(test::SpinUntil([&] { return item->isHidden(); }, 20000));
}

TEST_F(ShopImageTransfer, TheWarningFramesButtonAndLinkOpenTheFtpSettings)
{
    Manager->SetIsFtpConnectionValid(false);
    QWidget panel;
    new QVBoxLayout(&panel);
    TfrmFtpWarningMsg* inItem = TfrmFtpWarningMsg::CreateFrame(&panel, nullptr);
    ASSERT_NE(inItem, nullptr);
    panel.show();
    // The button and the link both open the FTP settings.
    struct TCounting : FakeCommonUtils {
        using FakeCommonUtils::FakeCommonUtils;
        bool ShowFtpSettingsTab() override
        {
            ++opened;
            return true;
        }
        int opened = 0;
    };
    const std::shared_ptr<ICommonUtilsMethodsContainer> before = CommonUtilsMethods();
    const auto counting = std::make_shared<TCounting>(GetUserDataDir(false));
    SetCommonUtilsMethods(counting);
    const TScopeExit restore([&] { SetCommonUtilsMethods(before); });
    QTest::mouseClick(inItem->bFTPSettings(), Qt::LeftButton);
    TKqLinkLabel* link = inItem->HintPanelWarning()->HintLabel();
    ASSERT_TRUE(link->OnLinkClick);
    link->OnLinkClick(0, link->Links().first().Text, link->Links().first().Param);
    EXPECT_EQ(counting->opened, 2);
}

}  // namespace
}  // namespace tb::transfertest
