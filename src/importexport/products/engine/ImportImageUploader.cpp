#include "importexport/products/engine/ImportImageUploader.h"

#include "settings/ConfigItem.h"
#include "settings/FileTransferService.h"

namespace tb {

bool IsImageContent(const QByteArray&)
{
    return false;
}
bool HasImportImageExtension(const QString&)
{
    return false;
}

TImportImageUploader::TImportImageUploader(
    const TFTPClientSettings& AFtp, const QString& AStoreDir, const QString& ADefaultImagesPath)
    : FFtp(AFtp), FStoreDir(AStoreDir), FDefaultImagesPath(ADefaultImagesPath)
{
}
TImportImageUploader::~TImportImageUploader()
{
    Finish();
}
std::unique_ptr<TImportImageUploader> TImportImageUploader::ForProfile(
    const TConfigItem& AProfile, const QString& ADefaultImagesPath)
{
    return std::make_unique<TImportImageUploader>(AProfile.FTPClientSettings(),
        AProfile.GetSettings(QStringLiteral("FTPStoreDir")), ADefaultImagesPath);
}
bool TImportImageUploader::HasFtpSettings() const
{
    return !FFtp.Server.trimmed().isEmpty();
}
void TImportImageUploader::BeginRow(const QString& ARowName)
{
    FRowName = ARowName;
}
bool TImportImageUploader::ShopImageName(const QString& AValue, QString& AShopName)
{
    AShopName = AValue;
    return true;
}
QStringList TImportImageUploader::TakeLog()
{
    return std::exchange(FLog, {});
}
void TImportImageUploader::Finish()
{
    if (FClient)
        FClient->Disconnect();
    FClient.reset();
}

}  // namespace tb
