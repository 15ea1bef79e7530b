#pragma once
// One connection to the shop's image server outside the program's transfer
// queue, as a run that puts pictures up itself holds it (the product
// import's uploads, the catalogue write-back's in the scheduled-task
// program): made through the file-transfer service at the first use and
// kept open for the run. A connect that fails is logged and ends the run's
// connecting: every later use answers with that failure at once, without
// trying again. A picture's remote path lies below the store folder's
// "image/".
// Thread: the one that uses it.

#include "settings/SettingsTypes.h"

#include <QtCore/QString>

#include <memory>

namespace tb {

class IFTPClient;

class TShopImageServerConnection {
public:
    // AStoreDir: the shop's folder on the server (the profile's
    // "FTPStoreDir"); ALogTag: the method a failed connect is logged under.
    TShopImageServerConnection(
        const TFTPClientSettings& AFtp, const QString& AStoreDir, const QString& ALogTag);
    ~TShopImageServerConnection();
    TShopImageServerConnection(const TShopImageServerConnection&) = delete;
    TShopImageServerConnection& operator=(const TShopImageServerConnection&) = delete;

    const TFTPClientSettings& Settings() const { return FFtp; }
    // Whether the settings name a server at all.
    bool HasServer() const;

    // The connected client, connecting first when the connection is not
    // open; null when the server cannot be reached (now or earlier in the
    // run) with the client's reason in AReason.
    IFTPClient* Connected(QString& AReason);
    // The remote path of the shop image name AShopName.
    QString RemoteName(const QString& AShopName) const;
    // Puts ALocalFile up as the shop image AShopName with the settings'
    // permissions, on the connection Connected gave; throws what the client
    // throws.
    void Upload(const QString& ALocalFile, const QString& AShopName);
    // Closes the connection (also done by the destructor); a later use
    // connects again.
    void Disconnect();

private:
    TFTPClientSettings FFtp;
    QString FStoreDir;
    QString FLogTag;
    std::unique_ptr<IFTPClient> FClient;
    QString FFailure;  // why the server could not be reached; empty while it can
    bool FFailed = false;
};

}  // namespace tb
