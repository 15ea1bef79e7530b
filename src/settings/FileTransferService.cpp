/*
 * Keeps the process-wide registrations of the file-transfer service, the shop operations and the
 * remote browser, and forwards requests to them. One mutex guards all three slots. The setters and
 * plain getters work under it, while CreateFTPClient and BrowseRemoteFile copy the registration
 * out first and call it unlocked.
 */
#include "settings/FileTransferService.h"

#include <QtCore/QMutex>

namespace tb {

namespace {

QMutex gFileTransferServiceLock;

// A local static is built on first use, so a registration made during another unit's static
// initialisation still finds a constructed slot.
std::shared_ptr<IFileTransferService>& fileTransferServiceSlot()
{
    static std::shared_ptr<IFileTransferService> service;
    return service;
}

std::shared_ptr<IShopFileTransferOps>& shopFileTransferOpsSlot()
{
    static std::shared_ptr<IShopFileTransferOps> ops;
    return ops;
}

TFileTransferBrowser& fileTransferBrowserSlot()
{
    static TFileTransferBrowser browser;
    return browser;
}

}  // namespace

void SetFileTransferService(std::shared_ptr<IFileTransferService> AService)
{
    QMutexLocker lock(&gFileTransferServiceLock);
    fileTransferServiceSlot() = std::move(AService);
}

IFileTransferService* FileTransferService()
{
    QMutexLocker lock(&gFileTransferServiceLock);
    return fileTransferServiceSlot().get();
}

void SetShopFileTransferOps(std::shared_ptr<IShopFileTransferOps> AOps)
{
    QMutexLocker lock(&gFileTransferServiceLock);
    shopFileTransferOpsSlot() = std::move(AOps);
}

IShopFileTransferOps* ShopFileTransferOps()
{
    QMutexLocker lock(&gFileTransferServiceLock);
    return shopFileTransferOpsSlot().get();
}

void SetFileTransferBrowser(TFileTransferBrowser ABrowser)
{
    QMutexLocker lock(&gFileTransferServiceLock);
    fileTransferBrowserSlot() = std::move(ABrowser);
}

std::unique_ptr<IFTPClient> CreateFTPClient(const TFTPClientSettings& ASettings)
{
    // The copied shared_ptr keeps the service alive even if another thread replaces the
    // registration during CreateClient. The lock is already released, so a slow CreateClient does
    // not hold up other callers.
    std::shared_ptr<IFileTransferService> service;
    {
        QMutexLocker lock(&gFileTransferServiceLock);
        service = fileTransferServiceSlot();
    }
    if (!service)
        throw EFileTransferUnavailable(
            QStringLiteral("File transfer (FTP, SFTP) is not available in this program."));
    return service->CreateClient(ASettings);
}

bool BrowseRemoteFile(const TFileTransferBrowseRequest& ARequest, QString& APath, QString& AError)
{
    TFileTransferBrowser browser;
    {
        QMutexLocker lock(&gFileTransferServiceLock);
        browser = fileTransferBrowserSlot();
    }
    // An empty std::function would throw std::bad_function_call when called, so this case ends
    // here with a reason in AError.
    if (!browser) {
        AError = QStringLiteral("The remote folder browser is not available in this program.");
        return false;
    }
    return browser(ARequest, APath, AError);
}

}  // namespace tb
