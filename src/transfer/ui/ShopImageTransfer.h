#pragma once
// The shop's pictures through the file-transfer task manager: the image
// transfer service of the entity windows (an added picture is queued for
// upload into the shop's image folder under the name it will have there;
// a shop picture is read from the local image cache or downloaded on
// demand), the grid thumbnails' transfer and the remote browser's preview
// loader, all over one picture fetcher. A profile without FTP settings that
// is no sample shop keeps the local stand-in's behaviour (its own image
// folder); the sample shop uploads nothing and shows its cached pictures.
//
// A downloaded picture is cached only when it decodes and the manager's
// validator accepts it; a broken one answers "no picture". A request whose
// owner went away, or that an owner dropped, is never answered.
//
// Main thread.

#include "shopmodel/ImageTransfer.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>

#include <functional>
#include <memory>
#include <vector>

class QTemporaryDir;
class QTimer;

namespace tb {

class TFTPTaskManager;

// The downloads of shop pictures for several askers: one download per
// picture however many ask for it.
class TShopPictureFetcher : public QObject {
    Q_OBJECT

public:
    TShopPictureFetcher();
    ~TShopPictureFetcher() override;

    // AFile: a local file holding the picture, AData its bytes when they
    // were downloaded now (empty when read from the cache); both empty
    // when there is none.
    using TFetched = std::function<void(const QString& AFile, const QByteArray& AData)>;
    // AImageName: a shop image name or a web address. Answers before the
    // return when the picture is cached (or cannot be had), else when its
    // download ends. AForceRefresh drops the cached copy first.
    void Fetch(const QString& AImageName, const void* AOwner, bool AForceRefresh, TFetched ADone);
    // No answer of AOwner's requests comes after this.
    void Drop(const void* AOwner);
    // Requests waiting for a download.
    int PendingCount() const;

    // The manager whose queue carries the pictures (the process's by
    // default; tests set their own, null restores the default).
    static void SetTaskManager(TFTPTaskManager* AManager);
    static TFTPTaskManager* TaskManager();
    // Whether pictures go through the manager for the current profile: it
    // has an FTP server, or it is the sample shop.
    static bool UsesTaskManager();
    // The cache name of a shop image name or a web address; empty when
    // refused.
    static QString CacheName(const QString& AImageName);

private:
    struct TRequest {
        const void* owner;
        TFetched done;
    };
    // The requests for one picture of one profile, and the download that
    // answers them.
    struct TWaiting {
        QString name;  // the picture's cache name
        QString cacheDir;  // the profile's image cache when it was asked for
        qint32 configID = 0;
        qint32 taskID = -1;  // -1 until queued
        std::vector<TRequest> requests;
    };
    void Deliver(const QString& AKey, const QString& AFile, const QByteArray& AData);
    void Downloaded(const QString& AKey, const QByteArray& AData);
    QString ScratchFile(const QString& AKey, const QByteArray& AData);
    // Ends the requests whose download went away without an answer (a task
    // deleted or stopped, a profile's queue gone).
    void EndOrphans();

    QHash<QString, TWaiting> FPending;
    QTimer* FOrphanCheck = nullptr;
    std::unique_ptr<QTemporaryDir> FScratch;
    std::shared_ptr<bool> FAlive;
};

// The entity windows' image service over the task manager.
class TShopImageTransfer : public IImageTransferService {
public:
    explicit TShopImageTransfer(std::shared_ptr<TShopPictureFetcher> AFetcher);

    bool UploadImage(const QString& AValue, const QString& APrefix, QString& AImageName,
        QString& AError) override;
    // The picture's place in the image cache.
    QString GetFullImagePath(const QString& AImageName) const override;
    void LoadPicture(const QString& AImageName, const QObject* AOwner, bool AForceRefresh,
        TPictureFileLoaded ACompletion) override;
    void DropPictureRequests(const QObject* AOwner) override;
    // The remote browser on the shop's image folder, with its preview.
    TPictureChoice SelectImage(QObject* AParent, QString& AImageName) override;
    QString LocalImageFolder() const override;
    // While the current profile's pictures go through the task manager.
    bool QueuesImageUploads() const override;
    // While the task manager imitates uploads (TFTPTaskManager::UploadImitation).
    bool ImitatesImageUploads() const override;
    // A copy of the file (under the data folder's "UploadQueue/") is queued,
    // so a temporary source may go, under the shop's picture rule as a
    // window's upload (TFTPTaskManager::QueuePictureUpload). While uploads
    // are imitated nothing is queued and the name stands (true).
    bool QueueImageUpload(
        const QString& ALocalFile, const QString& AShopName, QString& AError) override;

    // How SelectImage runs the browser (tests answer it themselves): true
    // with the chosen path below the shop's root.
    using TBrowse = std::function<bool(QObject* AParent, QString& APath)>;
    static void SetBrowser(TBrowse ABrowse);

private:
    // The current profile's pictures go to its server through the task
    // manager (not the sample shop's, kept in the cache).
    static bool QueuesToServer();
    // The file copied where it stays until its upload ran; empty on failure.
    static QString QueuedCopy(const QString& ALocalFile, const QString& AShopName, QString& AError);

    std::shared_ptr<TShopPictureFetcher> FFetcher;
    TLocalImageTransfer FLocal;
};

class IBrowserPictureLoader;
class IThumbnailTransfer;
// The remote browser's preview and the grid thumbnails over AFetcher.
std::shared_ptr<IBrowserPictureLoader> MakeShopBrowserPictureLoader(
    std::shared_ptr<TShopPictureFetcher> AFetcher);
std::unique_ptr<IThumbnailTransfer> MakeShopThumbnailTransfer(
    std::shared_ptr<TShopPictureFetcher> AFetcher);

// Registers the image service, the grid thumbnails' transfer, the remote
// browser's preview loader and the FTP warning frame.
void RegisterShopImageTransfer();

}  // namespace tb
