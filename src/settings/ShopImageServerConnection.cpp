/*
 * Holds a single FTP client that Connected creates when first needed and Upload then uses, until
 * Disconnect drops it. Connected must have succeeded before Upload, which does not connect by
 * itself. The failure flag and text survive Disconnect, so one failed connect is final for the
 * object.
 */
#include "settings/ShopImageServerConnection.h"

#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "settings/FileTransferService.h"
#include "settings/FileTransferSettings.h"

namespace tb {

TShopImageServerConnection::TShopImageServerConnection(
    const TFTPClientSettings& AFtp, const QString& AStoreDir, const QString& ALogTag)
    : FFtp(AFtp), FStoreDir(AStoreDir.trimmed()), FLogTag(ALogTag)
{
}

TShopImageServerConnection::~TShopImageServerConnection()
{
    Disconnect();
}

bool TShopImageServerConnection::HasServer() const
{
    return !FFtp.Server.trimmed().isEmpty();
}

IFTPClient* TShopImageServerConnection::Connected(QString& AReason)
{
    if (FFailed) {
        AReason = FFailure;
        return nullptr;
    }
    if (FClient && FClient->Connected())
        return FClient.get();
    try {
        // A client that lost its connection is connected again, not replaced.
        if (!FClient)
            FClient = CreateFTPClient(FFtp);
        FClient->Connect();
        return FClient.get();
    } catch (const std::exception& E) {
        LogException(E, FLogTag);
        // With the client gone, a later Upload throws instead of using one that failed to connect.
        FClient.reset();
        FFailed = true;
        FFailure = ExceptionText(E);
        AReason = FFailure;
        return nullptr;
    }
}

QString TShopImageServerConnection::RemoteName(const QString& AShopName) const
{
    // A blank store folder, already trimmed to empty, falls back to the root.
    return BuildFtpPath({FStoreDir.isEmpty() ? QStringLiteral("/") : FStoreDir,
        QStringLiteral("image"), AShopName});
}

void TShopImageServerConnection::Upload(const QString& ALocalFile, const QString& AShopName)
{
    if (!FClient)
        throw EFTPClientError(QStringLiteral("There is no connection to the image server"));
    FClient->UploadFile(ALocalFile, RemoteName(AShopName), FFtp.FilePermissions);
}

void TShopImageServerConnection::Disconnect()
{
    if (FClient)
        FClient->Disconnect();
    FClient.reset();
}

}  // namespace tb
