#pragma once
// The shop product's core: the base core plus the shop's string constants,
// the reference lists of the sub-core, and the shop-version reading after
// each reconnect. Main thread.

#include "app/CartSettingsThread.h"
#include "app/TbCore.h"

namespace tb {

class TdmStringConstants;

class TOCConnectionInfo;
}  // namespace tb

namespace tb {

class TOCCore : public TTbCore {
    Q_OBJECT

public:
    TOCCore();
    ~TOCCore() override;

    // The shop's version as its own files say (empty until read).
    QString CartVersionFromFiles() const { return FCartVersionFromFiles; }
    // Takes a version read for a connection; one read for an older
    // connection than the current one is dropped.
    void DeliverCartVersion(int AConnectionGeneration, const QString& AVersion);
    // How the shop's files are fetched (the file-transfer subsystem sets it).
    void SetCartFileDownloader(TCartFileDownloader ADownloader)
    {
        FCartFileDownloader = std::move(ADownloader);
    }

protected:
    // The shop's objects that exist before the base start-up sequence: the
    // string constants, the connection information and the sub-core.
    void CreateShopObjects();
    bool Initialize() override;
    std::unique_ptr<IMainConnection> CreateMainConnection() override;
    void BeforeReconnect() override;
    void AfterReconnect() override;
    void Finallize() override;

private:
    void StartCartSettingsWorker();

    std::unique_ptr<TdmStringConstants> FStringConstants;
    std::unique_ptr<tb::TOCConnectionInfo> FConnectionInfo;
    QString FCartVersionFromFiles;
    TCartFileDownloader FCartFileDownloader;
};

}  // namespace tb
