#include "automation/SampleDatabaseFiles.h"

#include "foundation/FileNames.h"
#include "foundation/Log.h"

#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>

namespace tb {

namespace {

const QString kResourceRoot = QStringLiteral(":/SampleDatabaseFiles");

bool fail(QString* AError, const QString& AText)
{
    if (AError)
        *AError = AText;
    WriteLog(AText, QStringLiteral("RestoreSampleDatabaseFiles"));
    return false;
}

}  // namespace

bool RestoreSampleDatabaseFiles(const QString& AConfigName, QString* AError)
{
    if (AError)
        AError->clear();
    const QString name = MakeValidFileName(AConfigName.trimmed());
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String(".."))
        return fail(AError, QStringLiteral("The profile has no name to keep its pictures under"));
    QDir folder(ProfileImageCacheFolder(AConfigName));
    if (folder.exists() && !folder.removeRecursively())
        return fail(AError, QStringLiteral("The folder %1 cannot be emptied").arg(folder.path()));
    if (!QDir().mkpath(folder.path()))
        return fail(AError, QStringLiteral("The folder %1 cannot be made").arg(folder.path()));
    if (!QDir(kResourceRoot).exists()) {
        WriteLog(QStringLiteral("SampleDatabaseFiles not found"),
            QStringLiteral("TCustomFTPTaskManager.RestoreSampleDatabaseFiles"));
        return true;
    }
    QDirIterator it(kResourceRoot, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = folder.filePath(source.mid(kResourceRoot.size() + 1));
        if (!QDir().mkpath(QFileInfo(target).path()))
            return fail(AError, QStringLiteral("The folder of %1 cannot be made").arg(target));
        QFile in(source);
        QSaveFile out(target);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly)
            || out.write(in.readAll()) != in.size() || !out.commit())
            return fail(AError,
                QStringLiteral("The picture %1 cannot be written: %2")
                    .arg(target, out.errorString()));
    }
    return true;
}

}  // namespace tb
