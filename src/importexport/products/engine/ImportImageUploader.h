#pragma once
// The image upload of a product import: the image names of the file's rows
// are put into the shop's image folder through the file-transfer service
// with the profile's FTP settings, and the name the shop stores is answered.
//
// What an image value may be:
// - a web address, http or https only: downloaded with the program's HTTP
//   client, then uploaded as "catalog/" + its file name; an address of the
//   shop's own image folder (the store URL + "image/", as a full export
//   writes them) is that image's name, and nothing is uploaded;
// - a local file, its name relative to the import's images folder
//   (DefaultImagesPath) or absolute as given ("~/" is the home folder): a
//   relative name keeps its name in the image folder, an absolute one goes
//   up as "catalog/" + its file name; an images folder that is a web folder
//   address (http or https) has relative names read from there, keeping
//   their names too;
// - a "catalog/" + file name that holds another picture already (one put up
//   from another file or address in this run, or the shop's own file with
//   other content) is never overwritten: the picture goes up as 1-2.jpg,
//   1-3.jpg ... instead; a name that holds this very picture is used
//   without sending it again;
// - a name of the shop's image folder already (relative, no local file of
//   that name): stored as given.
// Only jpg, jpeg, png, gif and webp files whose content is an image of one
// of those kinds are uploaded; any other value (another extension, a name
// that climbs with "..", another scheme, content that is no image) is
// refused: nothing is uploaded or stored for it and its row is logged. The
// remote name always stays inside the shop's image folder.
//
// Without usable FTP settings (no server), or once the server cannot be
// reached, no picture is uploaded: the names are stored as given and the
// log says so once.
//
// The pictures go to the image server of the profile the import writes to.
// The program's transfer queue (an image service that queues uploads,
// ImageTransfer.h) carries them in the background when it works for that
// server (the queue is the current profile's); otherwise, or without a
// queue (the scheduled-task program), a picture goes up over the uploader's
// own connection at once, with the profile's watermark as the queue puts
// it on. While the image service imitates uploads (a preview), the names
// are worked out as a real run would and no picture is sent anywhere.
//
// The log lines name the row given to BeginRow; TakeLog hands them over.
// Thread: one thread at a time (the import's).

#include "settings/FileTransferService.h"
#include "settings/SettingsTypes.h"
#include "settings/ShopImageServerConnection.h"
#include "shopmodel/ProductImageUploader.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QUrl>

#include <memory>

namespace tb {

class IFTPClient;
class TConfigItem;

class TImportImageUploader : public IProductImageUploader {
public:
    // AStoreDir: the shop's folder on the server (the profile's
    // "FTPStoreDir"); ADefaultImagesPath: the local folder or web folder
    // address relative names are read from (empty: relative names are shop
    // names).
    TImportImageUploader(const TFTPClientSettings& AFtp, const QString& AStoreDir,
        const QString& ADefaultImagesPath);
    ~TImportImageUploader() override;
    TImportImageUploader(const TImportImageUploader&) = delete;
    TImportImageUploader& operator=(const TImportImageUploader&) = delete;

    // With the profile's FTP settings, store folder, store URL and
    // watermark; the transfer queue carries the pictures only when it works
    // for the same image server: AQueueProfile (the current profile, whose
    // account the queue logs in with; null: none) is AProfile, or has the
    // same FTP settings and store folder.
    static std::unique_ptr<TImportImageUploader> ForProfile(const TConfigItem& AProfile,
        const QString& ADefaultImagesPath, const TConfigItem* AQueueProfile);

    // Whether a queue that queues uploads may carry the pictures (true by
    // default).
    void SetQueueAllowed(bool AValue) { FQueueAllowed = AValue; }
    // What is done to a picture sent over the uploader's own connection (the
    // profile's watermark); null: it goes as it is.
    void SetPicturePreparer(IShopFileTransferOps::TPicturePreparer APreparer)
    {
        FPreparer = std::move(APreparer);
    }

    // The shop's address (the profile's store URL), whose image folder's
    // addresses are read back as the names of its images.
    void SetStoreUrl(const QString& AStoreUrl) { FStoreUrl = AStoreUrl.trimmed(); }

    // Whether the settings name a server at all.
    bool HasFtpSettings() const;

    // The row the next values belong to, as the log names it ("Row 12").
    void BeginRow(const QString& ARowName);
    bool ShopImageName(const QString& AValue, QString& AShopName) override;
    // The log lines since the last call.
    QStringList TakeLog();
    // Closes the connection (also done by the destructor).
    void Finish();

    // How many files went up (or were queued) in this run.
    int UploadedCount() const { return FUploadedCount; }
    // How many of them went to the image service's transfer queue.
    int QueuedCount() const { return FQueuedCount; }
    // How many pictures a preview would have sent (none went).
    int ImitatedCount() const { return FImitatedCount; }

private:
    bool Refuse(const QString& AValue, const QString& AReason);
    bool StoreAsGiven(const QString& AValue, QString& AShopName);
    // Kept: the name holds this very picture already, nothing went up.
    enum class TUpload { Uploaded, Kept, Refused, NotUploaded };
    // Checks the file's content and puts it up as image/ + AShopName;
    // NotUploaded when the server cannot be reached (noted once). ASource
    // is where the picture comes from (the local file or the address); with
    // AFreeName the picture takes a free name (FreeShopName) and AShopName
    // becomes it. AShown names the value in the log.
    TUpload UploadLocalFile(const QString& ALocalFile, const QString& ASource, QString& AShopName,
        bool AFreeName, const QString& AShown);
    // As UploadLocalFile, for a file whose content (checked already) the
    // caller holds in AContent.
    TUpload UploadContent(const QString& ALocalFile, const QByteArray& AContent,
        const QString& ASource, QString& AShopName, bool AFreeName, const QString& AShown);
    // AShopName, or that name with "-2", "-3" ... before its extension, the
    // first that holds no other picture: none put up from another source in
    // this run, no file of the shop with other content. AHeld: the name
    // holds this picture already. False when every name is taken.
    bool FreeShopName(
        const QByteArray& AContent, const QString& ASource, QString& AShopName, bool& AHeld);
    // Whether the server's file has exactly this content.
    bool RemoteHolds(const QString& ARemote, const QByteArray& AContent);
    // The answer to the file's value after an upload: the shop name once it
    // went up (remembered for the run), the value as given when it could not.
    bool Answer(
        TUpload AUpload, const QString& AValue, const QString& AShopName, QString& AStoredName);
    // Downloads AUrl and puts it up as image/ + AShopName (or a free name,
    // with AFreeName); AValue is the file's value when it is not the address
    // itself.
    bool UploadWebImage(const QString& AUrl, const QString& AShopName, bool AFreeName,
        QString& AStoredName, const QString& AValue = {});
    bool EnsureConnected();
    void NoteNoUpload(const QString& AReason);
    QString LocalPathOf(const QString& AValue) const;
    // The image name of an address in the shop's own image folder; empty
    // for any other address.
    QString OwnImageName(const QUrl& AUrl) const;

    TShopImageServerConnection FServer;
    QString FDefaultImagesPath;
    QString FStoreUrl;
    IFTPClient* FClient = nullptr;  // FServer's, while it is connected
    bool FUploadsOff = false;  // no settings, or the server failed
    bool FNoUploadNoted = false;
    QString FRowName;
    QStringList FLog;
    QHash<QString, QString> FDone;  // value to shop name, this run
    QHash<QString, QString> FSourceOf;  // shop name to the source put up under it, this run
    QHash<QString, bool> FMadeDirs;
    int FUploadedCount = 0;
    int FQueuedCount = 0;
    int FImitatedCount = 0;
    bool FQueueAllowed = true;
    IShopFileTransferOps::TPicturePreparer FPreparer;
};

}  // namespace tb
