#pragma once
// The shop-dependent answers of the file-transfer task manager that the
// connection wizard needs before any task manager runs: the marker folder of
// the shop's root, whether a bridge file is sent again, and the root test on
// a connected client. TCustomFTPTaskManager holds the answers any shop
// shares, TFTPTaskManager those of this shop; the transfer queue builds on
// these classes. RegisterShopFileTransferOps() puts this shop's answers
// behind the settings layer's IShopFileTransferOps.
//
// Threads: any thread; the client passed in belongs to the caller.

#include "settings/FileTransferService.h"

#include <QtCore/QString>

namespace tb {

class TCustomFTPTaskManager {
public:
    virtual ~TCustomFTPTaskManager() = default;

    // Marker paths, one per line, that must exist below the store root.
    virtual QString GetFTPDirectoryForTest();
    virtual bool GetForceSendBridge();
    // The remote path with one trailing "/"; empty stays empty.
    virtual QString IncludeTrailingFTPPathDelimiter(const QString& S);
    // From the client's current folder, every marker folder is entered; the
    // first one missing gives false, none at all true. The client stays in
    // the last folder reached. Throws what the client throws.
    virtual bool CheckIsStoreRootDir(IFTPClient& AFTP);
};

class TFTPTaskManager : public TCustomFTPTaskManager {
public:
    // The shop's "system" folder.
    QString GetFTPDirectoryForTest() override;
    bool GetForceSendBridge() override { return true; }
    // A config.php in the current folder that defines DIR_SYSTEM, else the
    // marker folders. Throws what the client throws on the marker folders.
    bool CheckIsStoreRootDir(IFTPClient& AFTP) override;
};

// Registers this shop's answers as the process's IShopFileTransferOps.
void RegisterShopFileTransferOps();

}  // namespace tb
