/*
 * Writes the bytes to a temporary file next to the target and renames it into place; on an early
 * return the temporary file's destructor deletes it.
 */
#include "foundation/ReplaceFile.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tb {

bool ReplaceFileContents(const QString& APath, const QByteArray& AData, QString* AError)
{
    // Same folder as the target, so the rename stays within one file system.
    QTemporaryFile temp(APath + QStringLiteral(".XXXXXX"));
    if (!temp.open() || temp.write(AData) != AData.size() || !temp.flush()) {
        if (AError)
            *AError = temp.errorString();
        return false;
    }
    temp.close();
    // rename(2) replaces an existing target in one step; QFile::rename
    // refuses one.
    if (std::rename(
            QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(APath).constData())
        != 0) {
        if (AError)
            *AError = QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    // The temporary name is free again, so the destructor must not delete whatever takes it next.
    temp.setAutoRemove(false);
    return true;
}

}  // namespace tb
