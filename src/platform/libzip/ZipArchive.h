#pragma once
// Zip archives over libzip: writing entries from memory or from files
// (deflated, names in UTF-8, stored without folders), and reading an
// archive's entry names and contents. Any thread; one object per thread.

#include "foundation/Exception.h"

#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>

namespace tb {

class EZipError : public Exception {
public:
    using Exception::Exception;
};

class TZipWriter {
public:
    // Creates (or replaces) the archive; throws EZipError.
    explicit TZipWriter(const QString& AFileName);
    // Discards an archive that was not closed.
    ~TZipWriter();
    TZipWriter(const TZipWriter&) = delete;
    TZipWriter& operator=(const TZipWriter&) = delete;

    // Throws EZipError (also for a file that cannot be read).
    void AddData(const QString& AEntryName, const QByteArray& AData);
    void AddFile(const QString& AEntryName, const QString& AFileName);
    // Writes the archive to disk; throws EZipError.
    void Close();

private:
    struct TState;
    QString FFileName;
    std::unique_ptr<TState> FState;
};

// The entry names in archive order, and one entry's bytes; throw EZipError
// for data that is no archive or a missing entry.
QStringList ZipEntryNames(const QByteArray& AArchive);
QByteArray ZipEntry(const QByteArray& AArchive, const QString& AEntryName);

}  // namespace tb
