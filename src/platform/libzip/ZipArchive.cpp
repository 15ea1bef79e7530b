/*
 * Writes zip archives to disk and reads them from memory or from disk, turning libzip's error
 * codes into EZipError. A writer collects entries through AddData(), which AddFile() also uses,
 * and libzip produces the file only in Close(); a writer destroyed before that discards
 * everything. The two free functions open a short-lived TMemoryArchive for one call. The reader
 * lists its entries once in the constructor, and ExtractTo() uses a position in that list as
 * libzip's own index.
 */
#include "platform/libzip/ZipArchive.h"

#include <QtCore/QFile>
#include <QtCore/QSaveFile>

#include <zip.h>

#include <memory>

namespace tb {

namespace {

// zip_open() reports failure as a bare code, with no archive handle to ask for a message, so a
// temporary zip_error_t is built from the code. The message belongs to that object and has to be
// copied before zip_error_fini().
QString ErrorText(int ACode)
{
    zip_error_t error;
    zip_error_init_with_code(&error, ACode);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The message belongs to the archive handle, so this must be called before the handle is
// discarded.
QString ArchiveError(zip_t* AZip)
{
    return QString::fromUtf8(zip_strerror(AZip));
}

// An archive opened read-only over bytes in memory.
struct TMemoryArchive {
    // Keeps its own QByteArray because libzip reads from the buffer for as long as the archive is
    // open and, with the 0 passed below, does not free it. When the constructor throws, the
    // destructor does not run, so each failure branch releases what exists up to that point.
    explicit TMemoryArchive(const QByteArray& AData) : data(AData)
    {
        zip_error_t error;
        zip_error_init(&error);
        zip_source_t* source =
            zip_source_buffer_create(data.constData(), zip_uint64_t(data.size()), 0, &error);
        if (!source) {
            zip_error_fini(&error);
            throw EZipError(QStringLiteral("Cannot read the archive"));
        }
        archive = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!archive) {
            const QString text = QString::fromUtf8(zip_error_strerror(&error));
            // A failed zip_open_from_source() leaves the source with the caller; after success the
            // archive owns it.
            zip_source_free(source);
            zip_error_fini(&error);
            throw EZipError(QStringLiteral("Cannot read the archive: ") + text);
        }
        zip_error_fini(&error);
    }
    ~TMemoryArchive() { zip_discard(archive); }
    TMemoryArchive(const TMemoryArchive&) = delete;
    TMemoryArchive& operator=(const TMemoryArchive&) = delete;

    QByteArray data;
    zip_t* archive = nullptr;
};

}  // namespace

// The data list must outlive the archive handle's use of it, so it is cleared only after
// zip_close() or zip_discard().
struct TZipWriter::TState {
    zip_t* archive = nullptr;
    // libzip reads the data when the archive is closed.
    QList<QByteArray> data;
};

TZipWriter::TZipWriter(const QString& AFileName)
    : FFileName(AFileName), FState(std::make_unique<TState>())
{
    int code = 0;
    // ZIP_TRUNCATE makes libzip ignore the contents of an existing file; the new contents are
    // written by Close().
    FState->archive =
        zip_open(QFile::encodeName(AFileName).constData(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!FState->archive)
        throw EZipError(QStringLiteral("Cannot create \"%1\": %2").arg(AFileName, ErrorText(code)));
}

TZipWriter::~TZipWriter()
{
    if (FState->archive)
        zip_discard(FState->archive);
}

void TZipWriter::AddData(const QString& AEntryName, const QByteArray& AData)
{
    zip_t* archive = FState->archive;
    if (!archive)
        throw EZipError(QStringLiteral("The archive is closed"));
    // Keeps a reference to the bytes until Close(). A growing list may move its QByteArray
    // objects, but the heap blocks they point to stay where they are, so pointers given to libzip
    // earlier remain valid.
    FState->data.append(AData);
    const QByteArray& data = FState->data.last();
    zip_source_t* source =
        zip_source_buffer(archive, data.constData(), zip_uint64_t(data.size()), 0);
    if (!source)
        throw EZipError(ArchiveError(archive));
    const QByteArray name = AEntryName.toUtf8();
    // With ZIP_FL_OVERWRITE a second entry of the same name replaces the first instead of failing.
    // On success libzip takes over the source; on failure it is still ours and is freed below.
    const zip_int64_t index =
        zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
    if (index < 0) {
        zip_source_free(source);
        throw EZipError(
            QStringLiteral("Cannot add \"%1\": %2").arg(AEntryName, ArchiveError(archive)));
    }
    // Level 0 means the default deflate level, not "no compression".
    zip_set_file_compression(archive, zip_uint64_t(index), ZIP_CM_DEFLATE, 0);
}

void TZipWriter::AddFile(const QString& AEntryName, const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EZipError(
            QStringLiteral("Cannot read \"%1\": %2").arg(AFileName, file.errorString()));
    AddData(AEntryName, file.readAll());
}

// May be called again: the second call finds no handle and returns. The handle is cleared before
// zip_close() so that the destructor cannot discard it a second time, and AddData() refuses
// entries from then on.
void TZipWriter::Close()
{
    zip_t* archive = FState->archive;
    if (!archive)
        return;
    FState->archive = nullptr;
    if (zip_close(archive) != 0) {
        // A failed zip_close() leaves the archive open, so the message is still readable and the
        // handle has to be discarded here.
        const QString text = ArchiveError(archive);
        zip_discard(archive);
        FState->data.clear();
        throw EZipError(QStringLiteral("Cannot write \"%1\": %2").arg(FFileName, text));
    }
    FState->data.clear();
}

QStringList ZipEntryNames(const QByteArray& AArchive)
{
    TMemoryArchive archive(AArchive);
    QStringList names;
    const zip_int64_t count = zip_get_num_entries(archive.archive, 0);
    for (zip_int64_t i = 0; i < count; ++i)
        names << QString::fromUtf8(zip_get_name(archive.archive, zip_uint64_t(i), 0));
    return names;
}

QByteArray ZipEntry(const QByteArray& AArchive, const QString& AEntryName)
{
    // Declared before the entry handle below, so the entry is closed before its archive is
    // discarded.
    TMemoryArchive archive(AArchive);
    const QByteArray name = AEntryName.toUtf8();
    zip_stat_t stat;
    if (zip_stat(archive.archive, name.constData(), 0, &stat) != 0)
        throw EZipError(QStringLiteral("No entry \"%1\" in the archive").arg(AEntryName));
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
        zip_fopen(archive.archive, name.constData(), 0), zip_fclose);
    if (!file)
        throw EZipError(ArchiveError(archive.archive));
    QByteArray data(qsizetype(stat.size), '\0');
    // A short read counts as an error, so the caller gets the full stated length or an exception.
    // An empty entry reads 0 of 0 bytes and gives an empty array.
    if (zip_fread(file.get(), data.data(), stat.size) != zip_int64_t(stat.size))
        throw EZipError(QStringLiteral("Cannot read \"%1\"").arg(AEntryName));
    return data;
}

struct TZipReader::TState {
    zip_t* archive = nullptr;
};

TZipReader::TZipReader(const QString& AFileName) : FState(std::make_unique<TState>())
{
    int code = 0;
    FState->archive = zip_open(QFile::encodeName(AFileName).constData(), ZIP_RDONLY, &code);
    if (!FState->archive)
        throw EZipError(QStringLiteral("Cannot open \"%1\": %2").arg(AFileName, ErrorText(code)));
    const zip_int64_t count = zip_get_num_entries(FState->archive, 0);
    // Every entry is appended, folders included, so that position i in FEntries stays libzip's
    // index i. Skipping one here would make ExtractTo() read the wrong entry.
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(FState->archive, zip_uint64_t(i), 0, &stat) != 0)
            throw EZipError(ArchiveError(FState->archive));
        TZipEntryInfo entry;
        entry.name = QString::fromUtf8(stat.name ? stat.name : "");
        // Zip marks a folder only by the trailing slash: "folder/" is one, "a/b.csv" is not.
        entry.isDirectory = entry.name.endsWith(QLatin1Char('/'));
        // The size is used only when libzip marks the field as valid, so 0 can also mean that the
        // size is not known.
        entry.size = (stat.valid & ZIP_STAT_SIZE) ? qint64(stat.size) : 0;
        FEntries.append(entry);
    }
}

TZipReader::~TZipReader()
{
    if (FState->archive)
        zip_discard(FState->archive);
}

void TZipReader::ExtractTo(int AIndex, const QString& ATargetFile, qint64 AMaxBytes) const
{
    if (AIndex < 0 || AIndex >= FEntries.size())
        throw EZipError(QStringLiteral("No entry %1 in the archive").arg(AIndex));
    std::unique_ptr<zip_file_t, decltype(&zip_fclose)> file(
        zip_fopen_index(FState->archive, zip_uint64_t(AIndex), 0), zip_fclose);
    if (!file)
        throw EZipError(ArchiveError(FState->archive));
    // QSaveFile writes to a temporary file and replaces the target in commit(). An exception on
    // the way leaves the target untouched.
    QSaveFile target(ATargetFile);
    if (!target.open(QIODevice::WriteOnly))
        throw EZipError(
            QStringLiteral("Cannot write \"%1\": %2").arg(ATargetFile, target.errorString()));
    QByteArray buffer(1 << 16, Qt::Uninitialized);
    qint64 written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(file.get(), buffer.data(), zip_uint64_t(buffer.size()));
        if (n < 0)
            throw EZipError(
                QStringLiteral("Cannot read \"%1\": %2")
                    .arg(FEntries[AIndex].name, QString::fromUtf8(zip_file_strerror(file.get()))));
        if (n == 0)
            break;
        written += n;
        // Counts the bytes that really came out and checks before writing them. With a limit of
        // 65536, an entry of exactly 65536 bytes passes, while one more byte fails on a later
        // read. A limit of 0 lets only an empty entry through.
        if (AMaxBytes >= 0 && written > AMaxBytes) {
            target.cancelWriting();
            throw EZipEntryTooLarge(QStringLiteral("\"%1\" is larger than %2 bytes")
                                        .arg(FEntries[AIndex].name)
                                        .arg(AMaxBytes));
        }
        if (target.write(buffer.constData(), n) != n)
            throw EZipError(
                QStringLiteral("Cannot write \"%1\": %2").arg(ATargetFile, target.errorString()));
    }
    if (!target.commit())
        throw EZipError(
            QStringLiteral("Cannot write \"%1\": %2").arg(ATargetFile, target.errorString()));
}

}  // namespace tb
