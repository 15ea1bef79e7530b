#pragma once
// The pictures of a catalogue write-back in a run without the program's
// transfer queue (the scheduled-task program): each goes to the image server
// of the profile the run is connected to, over one connection of the
// file-transfer service (TShopImageServerConnection), while the write-back
// waits. A picture takes the
// name the queue gives it in the windowed program: "catalog/" + its file
// name, stored below the store folder's "image/". A file of that name on the
// server is replaced only when the user told the program to overwrite such
// files without asking (the remembered answer of the overwrite question);
// otherwise the server's file stays and its name is the picture's, as when
// nobody is there to answer the question. What goes up is prepared as the
// queue prepares its pictures (the profile's watermark; a picture that
// cannot be converted goes as it is), as the import's uploads are. A file
// sent once in the run (the thumbnail that is in the gallery too) is not
// sent again.
//
// Once the server cannot be reached (refused login, no answer) every further
// picture of the run is refused with that reason, without trying again.
//
// Main thread.

#include "settings/FileTransferService.h"
#include "settings/SettingsTypes.h"
#include "settings/ShopImageServerConnection.h"

#include <QtCore/QHash>
#include <QtCore/QString>

#include <memory>

namespace tb {

class TConfigItem;

class TCatalogPictureUploader {
public:
    // AStoreDir: the shop's folder on the server (the profile's "FTPStoreDir").
    TCatalogPictureUploader(const TFTPClientSettings& AFtp, const QString& AStoreDir);
    ~TCatalogPictureUploader();
    TCatalogPictureUploader(const TCatalogPictureUploader&) = delete;
    TCatalogPictureUploader& operator=(const TCatalogPictureUploader&) = delete;

    // With the image server of AProfile and what the transfer queue does to
    // its pictures (IShopFileTransferOps::ShopPicturePreparer); null when the
    // profile names no server (or is the sample shop, which has none).
    static std::unique_ptr<TCatalogPictureUploader> ForProfile(const TConfigItem& AProfile);

    // Puts the local picture AFile (checked already: a picture the shop may
    // publish) on the server: Uploaded, or Kept (the server's file of the
    // name stays), with the shop image name in AImageName; Failed with the
    // reason in AError, AImageName unchanged.
    enum class TResult { Uploaded, Kept, Failed };
    TResult Upload(const QString& AFile, QString& AImageName, QString& AError);

    // What is done to a picture before it goes; null: nothing.
    void SetPicturePreparer(IShopFileTransferOps::TPicturePreparer APreparer)
    {
        FPreparer = std::move(APreparer);
    }

private:
    TShopImageServerConnection FServer;
    IShopFileTransferOps::TPicturePreparer FPreparer;
    QHash<QString, QString> FSent;  // shop name -> the local file sent under it in this run
};

}  // namespace tb
