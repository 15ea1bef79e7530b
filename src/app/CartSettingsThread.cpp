/*
 * Reads a shop's version without blocking the caller. The worker downloads the shop's index file
 * into a temporary one, parses it and queues the result, with the caller's generation number, to
 * the receiver's thread. A failed download or open still leads to a delivery, with an empty
 * version.
 */
#include "app/CartSettingsThread.h"

#include "foundation/Log.h"
#include "foundation/LogFacade.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtCore/QTemporaryFile>
#include <QtCore/QThread>

namespace tb {

QString ParseCartVersion(const QStringList& ALines)
{
    const QString marker = QStringLiteral("define('VERSION',");
    for (const QString& line : ALines) {
        const QString trimmed = line.trimmed();
        // The first line with the marker decides; later lines are not looked at, even when this
        // one holds no quoted text.
        if (trimmed.isEmpty() || !trimmed.contains(marker))
            continue;
        // The marker and the blank after it go; the version is quoted.
        const QString rest = trimmed.mid(trimmed.indexOf(marker) + marker.size() + 1);
        const qsizetype open = rest.indexOf(u'\'');
        const qsizetype close = open < 0 ? -1 : rest.indexOf(u'\'', open + 1);
        return close < 0 ? QString() : rest.mid(open + 1, close - open - 1);
    }
    return {};
}

void StartCartSettingsThread(const QString& AStoreDir, int AGeneration,
    const TCartFileDownloader& ADownloader, QObject* AReceiver,
    std::function<void(int, const QString&)> ADeliver)
{
    QPointer<QObject> receiver(AReceiver);
    QThread* thread = QThread::create([=] {
        QString version;
        try {
            QTemporaryFile local(QDir::tempPath() + QStringLiteral("/StoreVersionXXXXXX"));
            if (local.open()) {
                // Opening created the file and its unique name; closing it lets the downloader
                // write to it by that name. It is removed when local goes out of scope, after the
                // parsing.
                local.close();
                const QString remote = AStoreDir + QStringLiteral("/admin/index.php");
                if (ADownloader && ADownloader(remote, local.fileName())) {
                    QFile file(local.fileName());
                    if (file.open(QIODevice::ReadOnly | QIODevice::Text))
                        version = ParseCartVersion(QString::fromUtf8(file.readAll()).split(u'\n'));
                }
            }
        } catch (const std::exception& E) {
            LogException(E, QStringLiteral("TCartSettingsThread.Execute()"));
        }
        if (receiver)
            QMetaObject::invokeMethod(
                receiver.data(), [=] { ADeliver(AGeneration, version); }, Qt::QueuedConnection);
    });
    // The thread object deletes itself once finished, so the caller keeps no handle to it.
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // A priority set before the start would be dropped (the thread does not run yet).
    thread->start(QThread::HighPriority);
}

}  // namespace tb
