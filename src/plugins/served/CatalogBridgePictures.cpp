/*
 * Puts pictures on a profile's image server, one call per picture, and remembers what it has sent.
 * ForProfile builds the uploader and hands it the preparer, if there is one. Upload then goes from
 * the cheap checks to the costly ones: the name, the memory of sent files, the connection, the
 * file on the server, and last the preparation and transfer. Each stage can end the call, and
 * AImageName is set just on the ways out that succeed.
 */
#include "plugins/served/CatalogBridgePictures.h"

#include "app/RememberedAnswers.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "settings/ConfigItem.h"
#include "settings/FileTransferService.h"
#include "shopmodel/ImageTransfer.h"
#include "transfer/FTPTaskManager.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

#include <optional>

namespace tb {

TCatalogPictureUploader::TCatalogPictureUploader(
    const TFTPClientSettings& AFtp, const QString& AStoreDir)
    : FServer(AFtp, AStoreDir, QStringLiteral("TCatalogPictureUploader.EnsureConnected"))
{
}

TCatalogPictureUploader::~TCatalogPictureUploader() = default;

std::unique_ptr<TCatalogPictureUploader> TCatalogPictureUploader::ForProfile(
    const TConfigItem& AProfile)
{
    const TFTPClientSettings ftp = AProfile.FTPClientSettings();
    if (AProfile.IsSandbox() || ftp.Server.trimmed().isEmpty())
        return nullptr;
    auto uploader = std::make_unique<TCatalogPictureUploader>(
        ftp, AProfile.GetSettings(QStringLiteral("FTPStoreDir")));
    if (IShopFileTransferOps* ops = ShopFileTransferOps())
        uploader->SetPicturePreparer(ops->ShopPicturePreparer(AProfile));
    return uploader;
}

TCatalogPictureUploader::TResult TCatalogPictureUploader::Upload(
    const QString& AFile, QString& AImageName, QString& AError)
{
    AError.clear();
    const QFileInfo info(AFile.trimmed());
    const QString fileName = info.fileName();
    // The bare file name is tested as well as the result, since "catalog/" alone is not empty. FTP
    // commands end at a line break, so a name holding one would break the command in two.
    const QString name = SafeImageName(QStringLiteral("catalog/") + fileName);
    if (fileName.isEmpty() || name.isEmpty() || name.contains(u'\r') || name.contains(u'\n')) {
        AError = QStringLiteral("its name cannot be kept in the image folder");
        return TResult::Failed;
    }
    // The canonical path makes two spellings or links of one file compare equal. Qt returns it
    // empty for a file that does not exist, hence the absolute path as second choice.
    const QString source =
        info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    // The source must match too: after a/x.jpg, a different b/x.jpg also becomes catalog/x.jpg,
    // but goes on to the overwrite rule below.
    if (FSent.value(name) == source) {
        AImageName = name;
        return TResult::Uploaded;
    }
    QString reason;
    IFTPClient* client = FServer.Connected(reason);
    if (!client) {
        AError = QStringLiteral("the image server %1 cannot be reached (%2)")
                     .arg(FServer.Settings().Server.trimmed(), reason.trimmed());
        return TResult::Failed;
    }
    try {
        // The queue's rule: a file of the name stays unless the user chose
        // to overwrite without being asked.
        if (RememberedAnswer(kOverwriteOnFTPQuestion) != kOverwriteOnFTPAnswer
            && client->FTPFileExists(FServer.RemoteName(name))) {
            AImageName = name;
            return TResult::Kept;
        }
        // A scratch folder only when something is done to the pictures.
        QString sent = AFile.trimmed();
        // Declared outside the condition so that the folder, and the prepared file in it, last
        // until the transfer is over. If the folder cannot be made, the picture goes unprepared.
        std::optional<QTemporaryDir> scratch;
        if (FPreparer && scratch.emplace().isValid())
            sent = FPreparer(sent, name, scratch->path());
        FServer.Upload(sent, name);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCatalogPictureUploader.Upload"));
        AError = QStringLiteral("the upload to the image server failed (%1)")
                     .arg(ExceptionText(E).trimmed());
        return TResult::Failed;
    }
    // Recorded after the transfer succeeded, so a failed picture is tried again when it comes
    // back. A kept one is not recorded either and is looked up on the server each time.
    FSent.insert(name, source);
    AImageName = name;
    return TResult::Uploaded;
}

}  // namespace tb
