#include "plugins/served/CatalogBridgePictures.h"

#include "app/RememberedAnswers.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "settings/ConfigItem.h"
#include "settings/FileTransferService.h"
#include "settings/FileTransferSettings.h"
#include "shopmodel/ImageTransfer.h"
#include "transfer/FTPTaskManager.h"
#include "transfer/ImageConverter.h"

#include <QtCore/QFileInfo>
#include <QtCore/QTemporaryDir>

namespace tb {

TCatalogPictureUploader::TCatalogPictureUploader(
    const TFTPClientSettings& AFtp, const QString& AStoreDir)
    : FFtp(AFtp), FStoreDir(AStoreDir.trimmed())
{
}

TCatalogPictureUploader::~TCatalogPictureUploader()
{
    if (FClient)
        FClient->Disconnect();
}

std::unique_ptr<TCatalogPictureUploader> TCatalogPictureUploader::ForProfile(
    const TConfigItem& AProfile)
{
    const TFTPClientSettings ftp = AProfile.FTPClientSettings();
    if (AProfile.IsSandbox() || ftp.Server.trimmed().isEmpty())
        return nullptr;
    auto uploader = std::make_unique<TCatalogPictureUploader>(
        ftp, AProfile.GetSettings(QStringLiteral("FTPStoreDir")));
    // The queue's rule of the shop's pictures: the watermark, no resize.
    uploader->FRule = std::make_unique<TResizeRule>(false);
    uploader->FRule->DontResize = true;
    uploader->FRule->LoadWatermarkSettings(AProfile);
    return uploader;
}

QString TCatalogPictureUploader::RemoteName(const QString& AImageName) const
{
    return BuildFtpPath({FStoreDir.isEmpty() ? QStringLiteral("/") : FStoreDir,
        QStringLiteral("image"), AImageName});
}

bool TCatalogPictureUploader::EnsureConnected(QString& AError)
{
    if (!FUnreachable.isEmpty()) {
        AError = FUnreachable;
        return false;
    }
    if (FClient && FClient->Connected())
        return true;
    try {
        if (!FClient)
            FClient = CreateFTPClient(FFtp);
        FClient->Connect();
        return true;
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCatalogPictureUploader.EnsureConnected"));
        FClient.reset();
        FUnreachable = QStringLiteral("the image server %1 cannot be reached (%2)")
                           .arg(FFtp.Server.trimmed(), ExceptionText(E).trimmed());
        AError = FUnreachable;
        return false;
    }
}

TCatalogPictureUploader::TResult TCatalogPictureUploader::Upload(
    const QString& AFile, QString& AImageName, QString& AError)
{
    AError.clear();
    const QFileInfo info(AFile.trimmed());
    const QString fileName = info.fileName();
    const QString name = SafeImageName(QStringLiteral("catalog/") + fileName);
    if (fileName.isEmpty() || name.isEmpty() || name.contains(u'\r') || name.contains(u'\n')) {
        AError = QStringLiteral("its name cannot be kept in the image folder");
        return TResult::Failed;
    }
    const QString source =
        info.canonicalFilePath().isEmpty() ? info.absoluteFilePath() : info.canonicalFilePath();
    if (FSent.value(name) == source) {
        AImageName = name;
        return TResult::Uploaded;
    }
    if (!EnsureConnected(AError))
        return TResult::Failed;
    const QString remote = RemoteName(name);
    try {
        // The queue's rule: a file of the name stays unless the user chose
        // to overwrite without being asked.
        if (RememberedAnswer(kOverwriteOnFTPQuestion) != kOverwriteOnFTPAnswer
            && FClient->FTPFileExists(remote)) {
            AImageName = name;
            return TResult::Kept;
        }
        // The picture as the rule makes it, in a file of the target's kind;
        // one that cannot be converted goes as it is.
        QString sent = AFile.trimmed();
        const QTemporaryDir converted;
        if (FRule && converted.isValid() && TImageConverter::MayConvert(sent, name, FRule.get())) {
            const QString out =
                converted.filePath(QStringLiteral("picture.") + QFileInfo(name).suffix());
            TResizeRule rule = *FRule;  // a rule serves one conversion
            if (TImageConverter::ConvertImageIfNeed(sent, out, &rule) && QFileInfo::exists(out))
                sent = out;
        }
        FClient->UploadFile(sent, remote, FFtp.FilePermissions);
    } catch (const std::exception& E) {
        LogException(E, QStringLiteral("TCatalogPictureUploader.Upload"));
        AError = QStringLiteral("the upload to the image server failed (%1)")
                     .arg(ExceptionText(E).trimmed());
        // The next picture starts on a connection of its own.
        if (!FClient->Connected())
            FClient.reset();
        return TResult::Failed;
    }
    FSent.insert(name, source);
    AImageName = name;
    return TResult::Uploaded;
}

}  // namespace tb
