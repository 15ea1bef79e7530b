/*
 * Probes the data folder and turns a failed connection into text for the user. DataFolderState
 * gathers the facts; ConnectFailureCause weighs them against the error in a fixed order
 * (unwritable folder, full disk, the error itself), and ConnectFailureText wraps the result.
 */
#include "app/StartupChecks.h"

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QStorageInfo>
#include <QtCore/QTemporaryFile>

namespace tb {

namespace {

QString FormatBytes(qint64 ABytes)
{
    // Integer division drops the remainder: 1536 bytes give "1 KB".
    if (ABytes < 1024)
        return QStringLiteral("%1 bytes").arg(ABytes);
    if (ABytes < 1024 * 1024)
        return QStringLiteral("%1 KB").arg(ABytes / 1024);
    return QStringLiteral("%1 MB").arg(ABytes / (1024 * 1024));
}

bool SaysDiskFull(const QString& AError)
{
    // Only the text of the error arrives here, so the number is searched for in it; 28 is ENOSPC
    // on Linux.
    return AError.contains(QLatin1String("No space left on device"), Qt::CaseInsensitive)
        || AError.contains(QLatin1String("Errcode: 28"))
        || AError.contains(QLatin1String("errno: 28"));
}

}  // namespace

TDataFolderState DataFolderState(const QString& APath)
{
    TDataFolderState state;
    state.Path = QDir::toNativeSeparators(QDir::cleanPath(APath));
    // The program makes the folder when it is missing; permission bits do
    // not tell (a read-only mount, or root): try both.
    if (!QFileInfo(APath).isDir())
        QDir().mkpath(APath);
    // The X's are replaced by a unique part, and the file is removed when probe goes out of scope,
    // so the test leaves nothing behind.
    QTemporaryFile probe(QDir(APath).filePath(QStringLiteral(".write-test-XXXXXX")));
    state.Writable = QFileInfo(APath).isDir() && probe.open();
    // If the folder could not be made, its parent is asked instead. When that gives no valid
    // volume either, FreeBytes stays at -1.
    const QStorageInfo storage(QFileInfo(APath).isDir() ? APath : QFileInfo(APath).absolutePath());
    if (storage.isValid() && storage.isReady())
        state.FreeBytes = storage.bytesAvailable();
    return state;
}

QString ConnectFailureCause(const QString& AError, const TDataFolderState& AFolder)
{
    const QString error = AError.trimmed();
    if (!AFolder.Path.isEmpty() && !AFolder.Writable)
        return QStringLiteral("The data folder \"%1\" cannot be written: the program keeps its "
                              "settings, logs and local database server there.")
            .arg(AFolder.Path);
    // The test for 0 keeps an unknown size (-1) from counting as a full disk. With 512000 bytes
    // free the text ends in "(500 KB free)."
    if (SaysDiskFull(error) || (AFolder.FreeBytes >= 0 && AFolder.FreeBytes < kFullDiskBytes)) {
        QString text =
            QStringLiteral("The disk of the data folder \"%1\" is full").arg(AFolder.Path);
        if (AFolder.FreeBytes >= 0)
            text += QStringLiteral(" (%1 free)").arg(FormatBytes(AFolder.FreeBytes));
        return text + u'.';
    }
    if (error.isEmpty())
        return QStringLiteral("The reason was not reported.");
    return error;
}

QString ConnectFailureText(
    const QString& AError, bool ABridgeProfile, const TDataFolderState& AFolder)
{
    QString text = QStringLiteral("Unable to connect to database.\n")
        + ConnectFailureCause(AError, AFolder) + u'\n';
    if (ABridgeProfile)
        text += QStringLiteral("\nIf you are using bridge connection - you can try to open "
                               "Preferences window \nand perform Get Data from Web manually to "
                               "resolve this issue");
    return text;
}

}  // namespace tb
