#pragma once
// After each reconnect a short-lived worker reads the shop's version from the
// shop's own files ("admin/index.php" under the FTP store folder). It hands
// its result to the main thread tagged with the connection it was started
// for, so a result that arrives after a later reconnect is dropped there.
//
// The worker runs on its own thread and touches only the downloader it is
// given; the delivery runs on the receiver's thread.

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>

namespace tb {

// Downloads the remote file into the local one; false when it could not.
using TCartFileDownloader = std::function<bool(const QString& ARemote, const QString& ALocal)>;

// The version of a shop's admin/index.php: the text between the quotes after
// "define('VERSION',"; empty when no line holds it.
QString ParseCartVersion(const QStringList& ALines);

// Starts the worker. ADeliver runs in AReceiver's thread with the
// generation given here and the version found (empty on failure).
void StartCartSettingsThread(const QString& AStoreDir, int AGeneration,
    const TCartFileDownloader& ADownloader, QObject* AReceiver,
    std::function<void(int AGeneration, const QString& AVersion)> ADeliver);

}  // namespace tb
