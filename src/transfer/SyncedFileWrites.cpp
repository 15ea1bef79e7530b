/*
 * Repeats POSIX writes until the buffer is out, and flushes a folder through its own descriptor.
 */
#include "transfer/SyncedFileWrites.h"

#include <QtCore/QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace tb {

bool WriteWholeBuffer(int AFile, const QByteArray& ABytes, qint64 AOffset)
{
    qsizetype done = 0;
    while (done < ABytes.size()) {
        const char* from = ABytes.constData() + done;
        const size_t left = size_t(ABytes.size() - done);
        // pwrite ignores the descriptor's position: with 10 bytes done from offset 100, it
        // continues at 110.
        const ssize_t n = AOffset < 0 ? ::write(AFile, from, left)
                                      : ::pwrite(AFile, from, left, off_t(AOffset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero fails too, or the loop could spin; bytes already written stay.
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

void SyncFolderEntries(const QString& AFolder)
{
    const int dir =
        ::open(QFile::encodeName(AFolder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // Best effort: the caller learns of no failure.
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

}  // namespace tb
