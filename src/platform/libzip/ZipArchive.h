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

// An entry that grows past the size its reader allows.
class EZipEntryTooLarge : public EZipError {
public:
    using EZipError::EZipError;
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

// One entry of an archive on disk, in archive order.
struct TZipEntryInfo {
    QString name;  // as stored ("folder/", "a/b.csv"); never a path of ours
    bool isDirectory = false;
    qint64 size = 0;
};

// Reads an archive file without loading it whole: its entries, and one
// entry streamed into a file the caller names (the entry's stored name
// never becomes a path).
class TZipReader {
public:
    // Throws EZipError for a file that cannot be opened or is no archive.
    explicit TZipReader(const QString& AFileName);
    ~TZipReader();
    TZipReader(const TZipReader&) = delete;
    TZipReader& operator=(const TZipReader&) = delete;

    const QList<TZipEntryInfo>& Entries() const { return FEntries; }
    // Writes entry AIndex to ATargetFile (replaced whole). Throws EZipError;
    // EZipEntryTooLarge once more than AMaxBytes (when not negative) came
    // out, whatever size the archive states, and ATargetFile stays as it was.
    void ExtractTo(int AIndex, const QString& ATargetFile, qint64 AMaxBytes = -1) const;

private:
    struct TState;
    std::unique_ptr<TState> FState;
    QList<TZipEntryInfo> FEntries;
};

}  // namespace tb
