#pragma once
// The image side of the file-transfer service as the entity windows use it:
// a picked local picture is put into the shop's image folder under a shop
// image name ("catalog/" + a folder prefix + the file name), and a stored
// image name is turned into the location the viewer and the thumbnails read.
// The file-transfer subsystem registers the real service at start; until it
// exists the program registers TLocalImageTransfer. Without any service an
// upload is refused with a clear message.
//
// Image names from the database and picked files never reach outside the
// image folder: a name that is absolute or climbs with ".." has no location
// and is never written.
// A picture is read through LoadPicture: at once when the service has it on
// this computer, else later, when its download ends.
// Main thread.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <functional>
#include <memory>

class QObject;

namespace tb {

class TConfigItem;

class IImageTransferService {
public:
    virtual ~IImageTransferService() = default;
    // A local picture file (an absolute path) put under "catalog/" + APrefix:
    // true with the shop image name in AImageName. A value that is no local
    // file (a shop image name already) answers false with AError empty; a
    // picture that cannot go answers false with the reason in AError.
    virtual bool UploadImage(
        const QString& AValue, const QString& APrefix, QString& AImageName, QString& AError) = 0;
    // Where the picture of a shop image name can be read; empty when it has
    // none (a blank or unsafe name, or no image folder).
    virtual QString GetFullImagePath(const QString& AImageName) const = 0;

    // AFile: a local file holding the picture of AImageName, or empty when
    // it could not be had (a missing, unsafe or broken picture).
    using TPictureFileLoaded = std::function<void(const QString& AImageName, const QString& AFile)>;
    // Reads the picture of AImageName (AForceRefresh: past any kept copy);
    // ACompletion runs in the main thread, before the return when the
    // picture is at hand, and never after DropPictureRequests(AOwner). The
    // base answers at once with GetFullImagePath.
    virtual void LoadPicture(const QString& AImageName, const QObject* AOwner, bool AForceRefresh,
        TPictureFileLoaded ACompletion);
    // No completion of AOwner's requests runs after this.
    virtual void DropPictureRequests(const QObject* AOwner);

    enum class TPictureChoice { pcNotOffered, pcChosen, pcCancelled };
    // Lets the user pick a picture on the shop's server (AParent: the
    // window over which the browser opens): pcChosen with its shop image
    // name in AImageName. A service without one answers pcNotOffered and the
    // caller picks in ImageFolder's files.
    virtual TPictureChoice SelectImage(QObject* AParent, QString& AImageName);
    // The folder on this computer whose files are the shop's pictures, for
    // a service without a server browser; empty for none.
    virtual QString LocalImageFolder() const;
    // The service for a run on AProfile's shop, which need not be the
    // current profile (a scheduled task's): one of its own when this service
    // keeps the current profile's pictures on this computer, so that the
    // run's pictures go to AProfile's folder; null when this service serves
    // the run as it is. The profile must outlive what is answered.
    virtual std::unique_ptr<IImageTransferService> ForProfile(TConfigItem* AProfile) const;

    // Whether QueueImageUpload puts pictures on the shop's server (through
    // its transfer queue); the base does not.
    virtual bool QueuesImageUploads() const;
    // Whether uploads are only imitated now (a preview of an import works
    // out the names its pictures would get and sends none); the base does
    // not imitate.
    virtual bool ImitatesImageUploads() const;
    // Queues the local picture ALocalFile for the shop's image folder under
    // the shop image name AShopName, which the caller chose (free on the
    // server); the file must stay until its upload ran unless the service
    // copies it. False with the reason in AError when it was not queued.
    virtual bool QueueImageUpload(
        const QString& ALocalFile, const QString& AShopName, QString& AError);
};

// The registered service; a later registration replaces the earlier one.
void SetImageTransferService(std::shared_ptr<IImageTransferService> AService);
IImageTransferService* ImageTransferService();

// The registered service's pick on the shop's server: pcChosen with the shop
// image name in AImageName; pcNotOffered (also without a service) with the
// local folder to pick from in ALocalFolder (empty for none).
IImageTransferService::TPictureChoice SelectShopImage(
    QObject* AParent, QString& AImageName, QString& ALocalFolder);
// The local picture an upload takes, its absolute path in AFile: false with
// AError empty for a value that is no local file, with the refusal for a
// file the shop cannot show.
bool PictureToUpload(const QString& AValue, QString& AFile, QString& AError);
// The folder of an upload below "catalog/": APrefix trimmed, without its
// trailing "/", kept inside the image folder (empty for none); false with
// the reason in AError for a prefix that leaves it.
bool ImageUploadPrefix(const QString& APrefix, QString& AFolder, QString& AError);

// .gif, .jpg, .jpeg and .png (letter case ignored): what the shop shows;
// with AAllowWebp .webp too (the import takes such pictures).
bool IsSupportedImageFile(const QString& AFileName, bool AAllowWebp = false);
// True when the data is a whole-looking GIF, JPEG or PNG picture (with
// AAllowWebp a WebP one too): its signature and the header that follows it
// (sizes above 0) are those of the kind.
bool IsPictureContent(const QByteArray& AData, bool AAllowWebp);
// The same and .bmp: what a thumbnail can draw.
bool IsImageFileExt(const QString& AFileName);
// The text that refuses a file of another kind; empty for a supported one.
QString ImageFileRefusal(const QString& AFileName);
// A shop image name that stays inside the image folder (relative, no "..",
// no drive or backslash), with any leading "/" dropped; empty when unsafe.
QString SafeImageName(const QString& AImageName);
// A local file to upload: an absolute path of an existing file.
bool IsLocalImageFile(const QString& AValue);

// The local stand-in of the transfer service: the "image folder" of the
// current profile (or of the profile it was made for: a run on a profile of
// its own) is its custom setting "LocalImageFolder", or for the sample shop
// (the sandbox profile) its image cache folder; a profile with neither
// refuses uploads. A picked file is copied there; a file of the same name
// with other contents is never overwritten (the copy takes a free name).
class TLocalImageTransfer : public IImageTransferService {
public:
    // AProfile (null: the current profile, whichever it is at each call)
    // must outlive the service.
    explicit TLocalImageTransfer(TConfigItem* AProfile = nullptr) : FProfile(AProfile) { }
    bool UploadImage(const QString& AValue, const QString& APrefix, QString& AImageName,
        QString& AError) override;
    QString GetFullImagePath(const QString& AImageName) const override;
    QString LocalImageFolder() const override { return Folder(); }
    std::unique_ptr<IImageTransferService> ForProfile(TConfigItem* AProfile) const override;
    // The current profile's image folder (ending in "/"); empty for none.
    static QString ImageFolder();
    // AProfile's image folder; empty for none (also for a null profile).
    static QString ImageFolder(TConfigItem* AProfile);

private:
    QString Folder() const { return FProfile ? ImageFolder(FProfile) : ImageFolder(); }

    TConfigItem* FProfile = nullptr;
};

}  // namespace tb
