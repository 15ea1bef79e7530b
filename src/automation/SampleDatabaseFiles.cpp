/*
 * Unpacks the sample pictures from the program's resources into a profile's image cache folder.
 * Both the restore by profile name and the image cache's callback end in
 * RestoreSampleDatabaseFilesInto, which deletes the folder, makes it again and copies the resource
 * tree file by file. Failures go through one helper that logs the reason and hands it to the
 * caller.
 */
#include "automation/SampleDatabaseFiles.h"

#include "foundation/FileNames.h"
#include "foundation/Log.h"
#include "foundation/ReplaceFile.h"
#include "settings/ManagerSettings.h"
#include "transfer/ImageCache.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>

namespace tb {

namespace {

const QString kResourceRoot = QStringLiteral(":/SampleDatabaseFiles");

// Returns false in every case, so a caller can report and leave in one return statement. AError
// may be null; the log gets the text regardless.
bool fail(QString* AError, const QString& AText)
{
    if (AError)
        *AError = AText;
    WriteLog(AText, QStringLiteral("RestoreSampleDatabaseFiles"));
    return false;
}

class TSampleImageFiles : public ISampleImageFiles {
public:
    QStringList SampleProfileNames() override
    {
        QStringList names;
        TCustomManagerSettings& settings = ManagerSettings();
        for (int i = 0; i < settings.ConfigListCount(); ++i)
            if (TConfigItem* item = settings.Get(i); item != nullptr && item->IsSandbox())
                names << item->Name();
        return names;
    }
    // The profile name is not needed, as the folder to fill is given.
    bool RestoreSampleImageFiles(
        const QString& /*AConfigName*/, const QString& AFolder, QString& AError) override
    {
        return RestoreSampleDatabaseFilesInto(AFolder, &AError);
    }
};

}  // namespace

void RegisterSampleImageFiles()
{
    SetSampleImageFiles(std::make_shared<TSampleImageFiles>());
}

bool RestoreSampleDatabaseFiles(const QString& AConfigName, QString* AError)
{
    if (AError)
        AError->clear();
    const QString name = MakeValidFileName(AConfigName.trimmed());
    // The restore deletes the folder with all it holds, so a name that could stand for the parent
    // folder or one above it is refused before any path is built.
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return fail(AError, QStringLiteral("The profile has no name to keep its pictures under"));
    return RestoreSampleDatabaseFilesInto(ProfileImageCacheFolder(AConfigName), AError);
}

bool RestoreSampleDatabaseFilesInto(const QString& AFolder, QString* AError)
{
    if (AError)
        AError->clear();
    QDir folder(AFolder);
    if (folder.exists() && !folder.removeRecursively())
        return fail(AError, QStringLiteral("The folder %1 cannot be emptied").arg(folder.path()));
    // removeRecursively takes away the folder itself too, so it has to be made again even when it
    // existed.
    if (!QDir().mkpath(folder.path()))
        return fail(AError, QStringLiteral("The folder %1 cannot be made").arg(folder.path()));
    // Tested after the emptying, so old pictures are gone even when there are none to put in their
    // place.
    if (!QDir(kResourceRoot).exists()) {
        WriteLog(QStringLiteral("SampleDatabaseFiles not found"),
            QStringLiteral("TCustomFTPTaskManager.RestoreSampleDatabaseFiles"));
        return true;
    }
    QDirIterator it(kResourceRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        // The root has 21 characters and one more is the slash, so
        // ":/SampleDatabaseFiles/catalog/sample/a.jpg" becomes "catalog/sample/a.jpg" under the
        // folder.
        const QString target = folder.filePath(source.mid(kResourceRoot.size() + 1));
        if (!QDir().mkpath(QFileInfo(target).path()))
            return fail(AError, QStringLiteral("The folder of %1 cannot be made").arg(target));
        QFile in(source);
        // This text stands when the open fails, because ReplaceFileContents is then not called and
        // cannot set its own reason. A failure ends the copying; pictures written before it stay.
        QString error = QStringLiteral("the program's copy cannot be read");
        // The pictures can be unpacked again: no flush to the disk each.
        if (!in.open(QIODevice::ReadOnly) || !ReplaceFileContents(target, in.readAll(), &error))
            return fail(
                AError, QStringLiteral("The picture %1 cannot be written: %2").arg(target, error));
    }
    return true;
}

}  // namespace tb
