/*
 * Brings the shop's pictures to forms, grid thumbnails and the remote browser through one shared
 * fetcher over the FTP task manager and its image cache. A fetch answers from the cache where it
 * can; otherwise it files the request under cache folder and name and queues a download, whose
 * success, failure or cancellation ends in Deliver, which removes the entry and calls those
 * waiting. The image service hands over to a local one when the task manager is not in use, and
 * queues uploads from copies of its own. The thumbnail and browser adapters translate their paths
 * into shop image names. RegisterShopImageTransfer connects them all.
 */
#include "transfer/ui/ShopImageTransfer.h"

#include "foundation/DataFolder.h"
#include "foundation/Exception.h"
#include "foundation/Log.h"
#include "foundation/LogFacade.h"
#include "foundation/PathUtils.h"
#include "settings/ManagerSettings.h"
#include "transfer/FTPTaskManager.h"
#include "transfer/FTPTaskQueue.h"
#include "transfer/ImageCache.h"
#include "transfer/ui/BrowserPictureLoader.h"
#include "transfer/ui/FTPBrowserForm.h"
#include "transfer/ui/FrameFtpWarningMsg.h"
#include "ui/GridThumbPreview.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTimer>
#include <QtCore/QUuid>
#include <QtGui/QImage>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <exception>

namespace tb {

namespace {

// Returns a reference to the static pointer, so the same function serves for reading and for
// setting. Null means that the program's own task manager is used.
TFTPTaskManager*& ShopPictureManagerSlot()
{
    static TFTPTaskManager* manager = nullptr;
    return manager;
}

// Empty until SetBrowser fills it; SelectImage then falls back to BrowseShopImages.
TShopImageTransfer::TBrowse& ShopImageBrowserSlot()
{
    static TShopImageTransfer::TBrowse browse;
    return browse;
}

// The shop's pictures lie in "image/" below its root.
const QString kShopImageFolder = QStringLiteral("image/");

// The browser on the shop's root, opened on its image folder, taking only
// the pictures the shop shows.
bool BrowseShopImages(QObject* AParent, QString& APath)
{
    // AParent may be null or no widget; the cast then gives null and the active window becomes the
    // form's parent.
    auto* parent = qobject_cast<QWidget*>(AParent);
    TFTPFileBrowserForm form(parent ? parent->window() : QApplication::activeWindow());
    form.SetInitialPath(QStringLiteral("image"));
    // Returning false refuses the chosen name, with the text in AError as the reason.
    form.OnSelectValidation = [](TFTPFileBrowserForm*, const QString& AName, QString& AError) {
        if (IsSupportedImageFile(AName.trimmed()))
            return true;
        AError = QStringLiteral("Incorrect file type!");
        return false;
    };
    if (!form.Execute1(QStringLiteral("catalog"))) {
        // A failed connection is written to the log, but the caller gets the same false as for a
        // cancelled choice.
        if (!form.ConnectError().isEmpty())
            WriteLog(form.ConnectError(), QStringLiteral("TShopImageTransfer.SelectImage"));
        return false;
    }
    APath = form.FileName;
    return true;
}

// The shop image name of a path below the shop's root; empty for a path
// outside its image folder.
QString ShopImageNameOfRootPath(const QString& APath)
{
    QString path = APath.trimmed();
    // The folder constant has no leading slash, so the path must lose its own.
    // "/image/catalog/a.png" becomes "image/catalog/a.png" and hands "catalog/a.png" to
    // SafeImageName, while "/images/a.png" is refused because the constant ends in a slash.
    while (path.startsWith(u'/'))
        path.remove(0, 1);
    if (!path.startsWith(kShopImageFolder, Qt::CaseInsensitive))
        return {};
    return SafeImageName(path.mid(kShopImageFolder.size()));
}

// The shop image name of a browser's picture: a path below the shop's root
// (the browser on the root) or the full remote path (on the image folder).
QString ShopImageNameOfBrowserPath(const QString& APath)
{
    // The full remote folder is tried first. If it is "/www/image/", then
    // "/www/image/catalog/a.png" gives "catalog/a.png"; a path that does not start with it, such
    // as "/image/catalog/a.png", is read as one below the shop's root. Without a manager only the
    // second reading is left.
    TFTPTaskManager* manager = TShopPictureFetcher::TaskManager();
    const QString folder = manager ? manager->GetFullImagePath({}) : QString();
    const QString path = APath.trimmed();
    if (!folder.isEmpty() && path.startsWith(folder, Qt::CaseInsensitive))
        return SafeImageName(path.mid(folder.size()));
    return ShopImageNameOfRootPath(path);
}

}  // namespace

// ---- fetcher

TShopPictureFetcher::TShopPictureFetcher() : FAlive(std::make_shared<bool>(true)) { }

// Callbacks handed to the task manager capture this object and can fire after it is gone. They
// hold a weak pointer to the flag and return before touching any member once it is false or freed.
TShopPictureFetcher::~TShopPictureFetcher()
{
    *FAlive = false;
}

// The pointer is static and not owned: it applies to all fetchers, and the manager must stay alive
// while it is set. Null goes back to the program's own manager.
void TShopPictureFetcher::SetTaskManager(TFTPTaskManager* AManager)
{
    ShopPictureManagerSlot() = AManager;
}

// Asked anew at each use instead of being kept, so a changed manager takes effect at once. The
// result can be null.
TFTPTaskManager* TShopPictureFetcher::TaskManager()
{
    TFTPTaskManager* manager = ShopPictureManagerSlot();
    return manager ? manager : GetFTPTaskManager();
}

// True in sample mode or when the current profile names a host. An exception while asking counts
// as no, which sends callers down their local path.
bool TShopPictureFetcher::UsesTaskManager()
{
    TFTPTaskManager* manager = TaskManager();
    if (!manager)
        return false;
    try {
        return manager->IsSampleDatabaseMode()
            || !manager->GetCurrentHostName().trimmed().isEmpty();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TShopPictureFetcher.UsesTaskManager"));
        return false;
    }
}

// Web addresses pass unchanged, other names go through SafeImageName. Fetch treats an empty result
// as no picture.
QString TShopPictureFetcher::CacheName(const QString& AImageName)
{
    const QString name = AImageName.trimmed();
    return StartsWithHttpScheme(name) ? name : SafeImageName(name);
}

// Counts requests, not downloads: two owners waiting for one picture count as 2, and an entry
// whose requests were all dropped as 0.
int TShopPictureFetcher::PendingCount() const
{
    int count = 0;
    for (const TWaiting& waiting : FPending)
        count += static_cast<int>(waiting.requests.size());
    return count;
}

// ADone may run inside this call (unusable name, cached picture, sample shop) or later from a task
// callback, so a caller must be ready for both. An empty file name and empty data mean no picture.
// The data comes only with a fresh download; a cached picture is answered by its file name alone.
void TShopPictureFetcher::Fetch(
    const QString& AImageName, const void* AOwner, bool AForceRefresh, TFetched ADone)
{
    const QString name = CacheName(AImageName);
    TFTPTaskManager* manager = TaskManager();
    if (name.isEmpty() || !manager) {
        ADone({}, {});
        return;
    }
    TCacheImageList& cache = manager->ImageCache();
    const QString file = cache.GetFullFilePath(name, false);
    // A forced refresh removes the cached copy, so the code goes on to the download. The sample
    // shop is left out because it has no server to bring the picture back from.
    if (AForceRefresh && !manager->IsSampleDatabaseMode())
        cache.DeleteImageFromList(name);
    else if (cache.IsCachedImageExistsAndUpToDate(name)) {
        ADone(file, {});
        return;
    }
    // The sample shop has its pictures in the cache or nowhere.
    if (manager->IsSampleDatabaseMode()) {
        // A file that is there but does not count as up to date is still good enough in the sample
        // shop.
        ADone(QFileInfo(file).isFile() ? file : QString(), {});
        return;
    }
    // The same name in another profile is another picture: its requests
    // wait apart, and an answer that lands after a switch is dropped.
    const QString cacheDir = cache.CurrentImageDir();
    const QString key = cacheDir + u'\n' + name;
    // The reference holds only until FPending changes. After the download is queued the entry is
    // looked up again by its key, because a callback may have erased it.
    TWaiting& waiting = FPending[key];
    waiting.name = name;
    waiting.cacheDir = cacheDir;
    waiting.requests.push_back({AOwner, std::move(ADone)});
    if (waiting.requests.size() > 1)
        return;  // its download is on the way already
    const std::weak_ptr<bool> alive = FAlive;
    // Without a task there are no bytes to take, so the answer is the cached file, provided that
    // the cache folder is still the one the request was made for.
    const auto finished = [this, alive, key, name, cacheDir](TFTPTaskItem* ATask) {
        if (const auto on = alive.lock(); !on || !*on)
            return;
        if (!ATask) {
            TFTPTaskManager* now = TaskManager();
            const bool same = now && now->ImageCache().CurrentImageDir() == cacheDir;
            Deliver(key, same ? now->ImageCache().GetFullFilePath(name, false) : QString(), {});
            return;
        }
        Downloaded(key, ATask->fMemoryStream);
    };
    // A failure reported without a task counts as final, like one on the last try.
    const auto failed = [this, alive, key, name](TFTPTaskItem* ATask) {
        if (const auto on = alive.lock(); !on || !*on)
            return;
        // The task tries again: the requests wait for its last try.
        if (ATask && !ATask->IsLastTry())
            return;
        WriteLog(QStringLiteral("The picture \"%1\" could not be downloaded: %2")
                     .arg(name, ATask ? ATask->fLastError : QString()),
            QStringLiteral("TShopPictureFetcher.Fetch"));
        Deliver(key, {}, {});
    };
    try {
        QString lastName;
        TFTPTaskResultRec result;
        const QString remote = StartsWithHttpScheme(name) ? name : manager->GetFullImagePath(name);
        // The callbacks can run before this call returns, which is why the request was filed first
        // and why the entry is searched for again below.
        const qint32 task = manager->CommonLoadPicture(lastName, remote, result, false,
            {TSynchronizeEvent::seOnTaskFinish, TSynchronizeEvent::seOnTaskError},
            TTaskPriority::ttpNormal, failed, finished, nullptr, nullptr, this);
        const auto still = FPending.find(key);
        if (still == FPending.end())
            return;  // answered already
        if (task < 0) {
            // Nothing queued and nothing answered: there is no picture to have.
            Deliver(key, {}, {});
            return;
        }
        // Configuration and task number are kept together, because EndOrphans first finds the
        // configuration and then the task within it.
        TFTPConfig* config = manager->CurrentConfig();
        still->configID = config ? config->ConfigID() : 0;
        still->taskID = task;
        // The timer is made with the first queued download and checks once a second.
        if (!FOrphanCheck) {
            FOrphanCheck = new QTimer(this);
            FOrphanCheck->setInterval(1000);
            connect(FOrphanCheck, &QTimer::timeout, this, &TShopPictureFetcher::EndOrphans);
        }
        // Starting a running timer begins its interval again; a steady stream of requests would
        // then keep putting the check off.
        if (!FOrphanCheck->isActive())
            FOrphanCheck->start();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TShopPictureFetcher.Fetch"));
        // If a callback answered before the exception, the entry is gone and this does nothing.
        Deliver(key, {}, {});
    }
}

// Answers requests whose task ended without calling back; they would otherwise wait for good. The
// keys are collected first and delivered in a second loop, because Deliver erases entries and the
// callbacks it runs may add new ones, either of which would upset the iteration.
void TShopPictureFetcher::EndOrphans()
{
    TFTPTaskManager* manager = TaskManager();
    QStringList ended;
    for (auto it = FPending.cbegin(); it != FPending.cend(); ++it) {
        // No task has been noted for this entry, so there is nothing to look up.
        if (it->taskID < 0)
            continue;
        TFTPConfig* config = manager ? manager->FindConfigByID(it->configID) : nullptr;
        const TFTPTaskItemPtr task = config ? config->FindTask(it->taskID) : nullptr;
        // A vanished configuration, a vanished task and a stopped task all count as ended.
        if (!task || task->IsStopped())
            ended.append(it.key());
    }
    for (const QString& key : ended) {
        // The name is read before Deliver removes the entry that holds it.
        WriteLog(QStringLiteral("The picture \"%1\" could not be downloaded: its transfer was "
                                "cancelled.")
                     .arg(FPending.value(key).name),
            QStringLiteral("TShopPictureFetcher.EndOrphans"));
        Deliver(key, {}, {});
    }
    // The timer rests while nothing waits; the next queued download starts it again.
    if (FPending.isEmpty() && FOrphanCheck)
        FOrphanCheck->stop();
}

// Checks in turn that someone is still on file for the key, that the cache folder has not changed,
// that the bytes decode and that the manager accepts the picture. A missing entry ends quietly;
// the other failures deliver an empty answer, so that those waiting are released.
void TShopPictureFetcher::Downloaded(const QString& AKey, const QByteArray& AData)
{
    TFTPTaskManager* manager = TaskManager();
    const auto waiting = FPending.constFind(AKey);
    if (waiting == FPending.cend())
        return;
    const QString name = waiting->name;
    if (!manager || manager->ImageCache().CurrentImageDir() != waiting->cacheDir) {
        // The profile changed while it came down: it is no picture of this shop.
        Deliver(AKey, {}, {});
        return;
    }
    QImage picture;
    picture.loadFromData(AData);
    bool usable = !picture.isNull();
    try {
        // Decoding is not enough: the manager's validator has a say too, and an exception from it
        // counts as a refusal.
        usable = usable && manager && manager->ImageValidator(picture);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TShopPictureFetcher.Downloaded"));
        usable = false;
    }
    if (!usable) {
        // A broken picture is never kept: the next look asks the shop again.
        WriteLog(QStringLiteral("The picture \"%1\" from the shop is no picture that can be shown.")
                     .arg(name),
            QStringLiteral("TShopPictureFetcher.Downloaded"));
        Deliver(AKey, {}, {});
        return;
    }
    QString file;
    // With caching off, or when the cache does not take the picture, it goes to a scratch file, so
    // that receivers working with file names still get one.
    if (manager->IsCacheImageEnabled() && manager->ImageCache().AddImageToList(name, AData, true))
        file = manager->ImageCache().GetFullFilePath(name, false);
    else
        file = ScratchFile(name, AData);
    // The file name can be empty here if the scratch file failed; the bytes still go along for
    // receivers that use them.
    Deliver(AKey, file, AData);
}

// The temporary folder is made at the first need and is removed together with the fetcher.
QString TShopPictureFetcher::ScratchFile(const QString& AKey, const QByteArray& AData)
{
    if (!FScratch)
        FScratch = std::make_unique<QTemporaryDir>();
    if (!FScratch->isValid())
        return {};
    // A name of its own per picture, with the picture's extension.
    const QString suffix = QFileInfo(AKey).suffix();
    // Image names hold slashes and web addresses hold other characters unfit for a file name; the
    // hash turns either into 40 hex digits. "catalog/a.png" becomes those digits plus ".png". The
    // same name always gives the same file, so a newer download overwrites the older one.
    const QString name =
        QString::fromLatin1(
            QCryptographicHash::hash(AKey.toUtf8(), QCryptographicHash::Sha1).toHex())
        + (suffix.isEmpty() ? QString() : u'.' + suffix);
    QFile out(FScratch->filePath(name));
    // A short write, as on a full disk, counts as a failure, so no cut-off picture is handed out.
    if (!out.open(QIODevice::WriteOnly) || out.write(AData) != AData.size())
        return {};
    return out.fileName();
}

// The requests are moved out and the entry erased before any callback runs, because a callback may
// call Fetch or Drop and change FPending. It also means that a second answer for the same key
// finds nothing, so no request is called twice.
void TShopPictureFetcher::Deliver(
    const QString& AKey, const QString& AFile, const QByteArray& AData)
{
    const auto found = FPending.find(AKey);
    if (found == FPending.end())
        return;
    const std::vector<TRequest> requests = std::move(found->requests);
    FPending.erase(found);
    for (const TRequest& request : requests) {
        // Caught per request, so one failing receiver does not keep the answer from the others.
        try {
            if (request.done)
                request.done(AFile, AData);
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TShopPictureFetcher.Deliver"));
        }
    }
}

// The owner is only compared as an address, so it need not be alive any more. Entries stay even
// when emptied: a running download still finds its own, can put the picture into the cache, and
// then has nobody to call.
void TShopPictureFetcher::Drop(const void* AOwner)
{
    for (auto it = FPending.begin(); it != FPending.end(); ++it)
        std::erase_if(
            it->requests, [AOwner](const TRequest& ARequest) { return ARequest.owner == AOwner; });
}

// ---- image service

TShopImageTransfer::TShopImageTransfer(std::shared_ptr<TShopPictureFetcher> AFetcher)
    : FFetcher(std::move(AFetcher))
{
}

// The browser is shared by all instances; an empty function brings the built-in one back.
void TShopImageTransfer::SetBrowser(TBrowse ABrowse)
{
    ShopImageBrowserSlot() = std::move(ABrowse);
}

// With the task manager in use, AImageName is written only on success. The source file and the
// prefix are checked before anything is handed to the manager, so a refusal there leaves nothing
// queued.
bool TShopImageTransfer::UploadImage(
    const QString& AValue, const QString& APrefix, QString& AImageName, QString& AError)
{
    if (!TShopPictureFetcher::UsesTaskManager())
        return FLocal.UploadImage(AValue, APrefix, AImageName, AError);
    QString sourcePath;
    if (!PictureToUpload(AValue, sourcePath, AError))
        return false;
    const QFileInfo source(sourcePath);
    QString prefix;
    if (!ImageUploadPrefix(APrefix, prefix, AError))
        return false;
    TFTPTaskManager* manager = TShopPictureFetcher::TaskManager();
    QString name;
    try {
        // The sample shop has no server: the manager keeps its pictures in
        // the cache instead of queuing them. Else the picture is shown from
        // the cache while the upload runs, and only stays there when the
        // upload replaced the shop's file (a profile that keeps no cache
        // downloads it once it is there).
        if (!manager->UploadImageToFTP(sourcePath, name, {}, prefix, false, true)
            || SafeImageName(name).isEmpty()) {
            AError = QStringLiteral("The picture \"%1\" could not be queued for upload to the "
                                    "shop.")
                         .arg(source.fileName());
            return false;
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TShopImageTransfer.UploadImage"));
        AError = ExceptionText(e);
        return false;
    }
    AImageName = name;
    return true;
}

// Only gives the picture's place in the cache and starts no fetch; LoadPicture is the way to a
// picture that has yet to come down.
QString TShopImageTransfer::GetFullImagePath(const QString& AImageName) const
{
    if (!TShopPictureFetcher::UsesTaskManager())
        return FLocal.GetFullImagePath(AImageName);
    const QString name = SafeImageName(AImageName);
    TFTPTaskManager* manager = TShopPictureFetcher::TaskManager();
    return name.isEmpty() || !manager ? QString()
                                      : manager->ImageCache().GetFullFilePath(name, false);
}

// Without a completion nobody would hear the answer, so no request is made. The completion
// receives the name as the caller wrote it, not the cleaned one, so that it can be matched to the
// request.
void TShopImageTransfer::LoadPicture(const QString& AImageName, const QObject* AOwner,
    bool AForceRefresh, TPictureFileLoaded ACompletion)
{
    if (!ACompletion)
        return;
    if (!TShopPictureFetcher::UsesTaskManager()) {
        FLocal.LoadPicture(AImageName, AOwner, AForceRefresh, std::move(ACompletion));
        return;
    }
    // The guarded pointer turns null when the owner is destroyed, but it is null as well when none
    // was given. The extra flag tells the two apart: a request without an owner is answered, one
    // whose owner has died is not.
    const QPointer<const QObject> owner(AOwner);
    const bool owned = AOwner != nullptr;
    FFetcher->Fetch(AImageName, AOwner, AForceRefresh,
        [owner, owned, name = AImageName, done = std::move(ACompletion)](
            const QString& AFile, const QByteArray&) {
            if (!owned || owner)
                done(name, AFile);
        });
}

void TShopImageTransfer::DropPictureRequests(const QObject* AOwner)
{
    FFetcher->Drop(AOwner);
}

// Choosing on the server is offered only when pictures go there. AImageName changes only with
// pcChosen; a failed connection or an exception comes back as pcCancelled.
IImageTransferService::TPictureChoice TShopImageTransfer::SelectImage(
    QObject* AParent, QString& AImageName)
{
    if (!QueuesToServer())
        return TPictureChoice::pcNotOffered;
    try {
        const TBrowse& browse = ShopImageBrowserSlot();
        QString path;
        if (!(browse ? browse(AParent, path) : BrowseShopImages(AParent, path)))
            return TPictureChoice::pcCancelled;
        const QString name = ShopImageNameOfRootPath(path);
        // The type is checked again here because a browser set through SetBrowser does not pass
        // the built-in form's validation. A path outside the image folder gives an empty name and
        // ends the same way.
        if (name.isEmpty() || !IsSupportedImageFile(name))
            return TPictureChoice::pcCancelled;
        AImageName = name;
        return TPictureChoice::pcChosen;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TShopImageTransfer.SelectImage"));
        return TPictureChoice::pcCancelled;
    }
}

// Narrower than UsesTaskManager: the sample shop works through the manager but has no server to
// queue for.
bool TShopImageTransfer::QueuesToServer()
{
    if (!TShopPictureFetcher::UsesTaskManager())
        return false;
    TFTPTaskManager* manager = TShopPictureFetcher::TaskManager();
    return manager && !manager->IsSampleDatabaseMode();
}

// Empty while uploads go to the server, since the shop's pictures then do not live in a local
// folder.
QString TShopImageTransfer::LocalImageFolder() const
{
    return QueuesToServer() ? QString() : FLocal.LocalImageFolder();
}

bool TShopImageTransfer::QueuesImageUploads() const
{
    return QueuesToServer();
}

bool TShopImageTransfer::ImitatesImageUploads() const
{
    const TFTPTaskManager* manager = TShopPictureFetcher::TaskManager();
    return manager && manager->UploadImitation();
}

// Queues a copy of ALocalFile under AShopName. True means queued, not uploaded; on false AError
// holds the reason.
bool TShopImageTransfer::QueueImageUpload(
    const QString& ALocalFile, const QString& AShopName, QString& AError)
{
    AError.clear();
    const QString name = SafeImageName(AShopName);
    TFTPTaskManager* manager = TShopPictureFetcher::TaskManager();
    if (name.isEmpty() || !QueuesToServer()) {
        AError = name.isEmpty() ? QStringLiteral("the name leaves the image folder")
                                : QStringLiteral("the shop has no FTP connection set up");
        return false;
    }
    // Imitated uploads report success before any copy is made or anything is queued.
    if (manager->UploadImitation())
        return true;
    try {
        // The transfer runs later, so it works from a copy: the caller may change or delete its
        // own file in the meantime.
        const QString copy = QueuedCopy(ALocalFile, name, AError);
        if (copy.isEmpty())
            return false;
        // The copy goes once it is uploaded.
        TFTPTaskResultRec result;
        const qint32 task = manager->QueuePictureUpload(copy, name, true, result);
        // No upload will clear the copy away now, so it is removed here. The file goes first
        // because rmdir takes only an empty folder.
        if (task <= 0) {
            QFile::remove(copy);
            QDir().rmdir(QFileInfo(copy).path());
            AError = result.ErrorMessage.isEmpty() ? QStringLiteral("the transfer queue refused it")
                                                   : result.ErrorMessage;
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TShopImageTransfer.QueueImageUpload"));
        AError = ExceptionText(e);
        return false;
    }
}

namespace {

// Copies of earlier runs whose uploads ended long ago, and the folders their
// uploads emptied: once per run.
void SweepUploadQueue(const QString& ARoot)
{
    // The flag lasts for the whole run and is set before the walk, so later uploads skip the
    // sweep.
    static bool swept = false;
    if (swept)
        return;
    swept = true;
    const QDateTime old = QDateTime::currentDateTime().addDays(-14);
    QDirIterator walk(ARoot, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString file = walk.next();
        // Goes by the file's modification time: one 15 days old is removed, one 13 days old stays
        // for an upload that may still be waiting.
        if (walk.fileInfo().lastModified() < old)
            QFile::remove(file);
    }
    // One level is enough, because QueuedCopy puts each copy into a folder directly below the
    // root.
    const QStringList folders = QDir(ARoot).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& folder : folders)
        QDir(ARoot).rmdir(folder);  // only an empty one goes
}

}  // namespace

QString TShopImageTransfer::QueuedCopy(
    const QString& ALocalFile, const QString& AShopName, QString& AError)
{
    const QString root = GetUserDataDir(true) + QStringLiteral("UploadQueue/");
    // The sweep comes before the new folder is made; the other way round it would remove that
    // folder while it is still empty.
    SweepUploadQueue(root);
    // A folder of its own per copy keeps the shop's file name.
    const QString folder = root + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'/';
    const QString copy = folder + QFileInfo(AShopName).fileName();
    // QFile::copy does not overwrite, which is no obstacle in a new folder. If the copy fails, the
    // empty folder is taken away again.
    if (!QDir().mkpath(folder) || !QFile::copy(ALocalFile, copy)) {
        QDir().rmdir(folder);
        AError = QStringLiteral("the picture could not be kept for its upload");
        return {};
    }
    return copy;
}

namespace {

// The grid thumbnails' transfer: their paths are places in the image cache.
class TShopThumbnailTransfer : public IThumbnailTransfer {
public:
    explicit TShopThumbnailTransfer(std::shared_ptr<TShopPictureFetcher> AFetcher)
        : fetcher_(std::move(AFetcher))
    {
    }

    // Read from the manager at each call, because the folder changes with the profile.
    QString ImageCacheFolder() override
    {
        TFTPTaskManager* manager = TShopPictureFetcher::TaskManager();
        return manager ? manager->ImageCache().CurrentImageDir() : QString();
    }
    bool FtpConnectionValid() override
    {
        TFTPTaskManager* manager = TShopPictureFetcher::TaskManager();
        return manager && manager->IsFtpConnectionValid();
    }
    // A path outside the current cache folder has no shop name and is turned down without asking
    // the cache.
    bool LoadUpToDateThumbnailImage(const QString& APath, QByteArray& AImage) override
    {
        TFTPTaskManager* manager = TShopPictureFetcher::TaskManager();
        const QString name = nameOf(APath);
        return manager && !name.isEmpty()
            && manager->ImageCache().LoadThumbImageToStream(
                name, AImage, manager->IsFtpConnectionValid());
    }
    // False means that no callback will come and the caller must manage without; true means that
    // the request was handed to the fetcher. The callbacks are captured by value, since the answer
    // can arrive long after this call.
    bool CommonLoadPicture(const QString& APath,
        std::function<void(const QString& APath, const QByteArray& AData)> AOnLoaded,
        std::function<void(const QString& APath)> AOnError) override
    {
        const QString name = nameOf(APath);
        if (name.isEmpty() || !TShopPictureFetcher::UsesTaskManager())
            return false;
        fetcher_->Fetch(name, this, false,
            [APath, AOnLoaded, AOnError](const QString& AFile, const QByteArray& AData) {
                // A cached picture comes as a file name without bytes, so they are read here. A
                // file that cannot be opened leaves the data empty, and the error callback is
                // called.
                QByteArray data = AData;
                if (data.isEmpty() && !AFile.isEmpty()) {
                    QFile file(AFile);
                    if (file.open(QIODevice::ReadOnly))
                        data = file.readAll();
                }
                // Always after the call returned: the thumbnails note the
                // "loading" picture first and then take the answer.
                QTimer::singleShot(0, [APath, AOnLoaded, AOnError, data] {
                    if (data.isEmpty()) {
                        if (AOnError)
                            AOnError(APath);
                    } else if (AOnLoaded) {
                        AOnLoaded(APath, data);
                    }
                });
            });
        return true;
    }
    bool SaveStreamToCachedImage(
        const QString& APath, const QByteArray& AData, QByteArray& AThumb) override
    {
        TFTPTaskManager* manager = TShopPictureFetcher::TaskManager();
        const QString name = nameOf(APath);
        if (!manager || name.isEmpty())
            return false;
        TCacheImageList& cache = manager->ImageCache();
        // A copy already in the cache is kept, as a download through the fetcher may have stored
        // it; AData is added only when there is none. The thumbnail is then made from the cached
        // picture.
        if (!cache.IsCachedImageExists(name) && !cache.AddImageToList(name, AData, true))
            return false;
        return cache.LoadThumbImageToStream(name, AThumb, false);
    }

private:
    // A cache path back to its shop image name (a web address stays).
    QString nameOf(const QString& APath)
    {
        if (StartsWithHttpScheme(APath.trimmed()))
            return APath.trimmed();
        const QString folder = ImageCacheFolder();
        // The path is tidied before the comparison, so a ".." in it is resolved first. With the
        // folder "/cache/shop/", "/cache/shop/catalog/a.png" gives "catalog/a.png"; a path left
        // over from another profile's folder gives an empty name.
        const QString path = QDir::cleanPath(APath.trimmed());
        if (folder.isEmpty() || !path.startsWith(folder))
            return {};
        return SafeImageName(path.mid(folder.size()));
    }

    std::shared_ptr<TShopPictureFetcher> fetcher_;
};

// The remote browser's preview: its names are paths below the shop's root.
class TShopBrowserPictureLoader : public IBrowserPictureLoader {
public:
    explicit TShopBrowserPictureLoader(std::shared_ptr<TShopPictureFetcher> AFetcher)
        : fetcher_(std::move(AFetcher))
    {
    }

    void LoadPicture(const QString& AImageName, const QObject* AOwner,
        TBrowserPictureLoaded ACompletion) override
    {
        load(AImageName, AOwner, false, std::move(ACompletion));
    }
    void ForceRefresh(const QString& AImageName, const QObject* AOwner,
        TBrowserPictureLoaded ACompletion) override
    {
        load(AImageName, AOwner, true, std::move(ACompletion));
    }
    void DropRequests(const QObject* AOwner) override { fetcher_->Drop(AOwner); }

private:
    // Shared by plain loading and forced refresh, which differ only in AForce. The completion gets
    // back the browser's own path, not the shop name it was translated to.
    void load(const QString& AImageName, const QObject* AOwner, bool AForce,
        TBrowserPictureLoaded ACompletion)
    {
        if (!ACompletion)
            return;
        const QString name = ShopImageNameOfBrowserPath(AImageName);
        // A path that leads to no shop picture is answered at once with a null image, so the
        // preview is not left waiting.
        if (name.isEmpty()) {
            ACompletion(AImageName, {});
            return;
        }
        // AOwner has to be a living object for a fetched answer to come through; once it is
        // destroyed the result is dropped.
        const QPointer<const QObject> owner(AOwner);
        fetcher_->Fetch(name, AOwner, AForce,
            [owner, path = AImageName, done = std::move(ACompletion)](
                const QString& AFile, const QByteArray& AData) {
                if (!owner)
                    return;
                // Fresh downloads bring their bytes, cached pictures only their file. If neither
                // is there, or it cannot be decoded, the image stays null and is passed on like
                // that.
                QImage picture;
                if (!AData.isEmpty())
                    picture.loadFromData(AData);
                else if (!AFile.isEmpty())
                    picture.load(AFile);
                done(path, picture);
            });
    }

    std::shared_ptr<TShopPictureFetcher> fetcher_;
};

}  // namespace

std::shared_ptr<IBrowserPictureLoader> MakeShopBrowserPictureLoader(
    std::shared_ptr<TShopPictureFetcher> AFetcher)
{
    return std::make_shared<TShopBrowserPictureLoader>(std::move(AFetcher));
}

std::unique_ptr<IThumbnailTransfer> MakeShopThumbnailTransfer(
    std::shared_ptr<TShopPictureFetcher> AFetcher)
{
    return std::make_unique<TShopThumbnailTransfer>(std::move(AFetcher));
}

void RegisterShopImageTransfer()
{
    // One fetcher serves all three, so a thumbnail and a form that want the same picture at the
    // same time wait for a single download.
    const auto fetcher = std::make_shared<TShopPictureFetcher>();
    SetImageTransferService(std::make_shared<TShopImageTransfer>(fetcher));
    // The thumbnails keep a plain pointer: the transfer lives as long as the process.
    static std::unique_ptr<IThumbnailTransfer> thumbnails;
    thumbnails = MakeShopThumbnailTransfer(fetcher);
    SetThumbnailTransfer(thumbnails.get());
    SetBrowserPictureLoader(MakeShopBrowserPictureLoader(fetcher));
    RegisterFtpWarningFrame();
}

}  // namespace tb
