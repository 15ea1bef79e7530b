/*
 * Copies rows from a MySQL stream into a temporary file and decodes them block by block on
 * request. ReadRows appends length-prefixed cells to FPending, FlushSpool moves that buffer to the
 * file, and Fetch finds a row through FIndex and turns its bytes into typed values. The
 * constructor, ReadAll and ReadSlice all read through ReadRows, and a null FStream is the shared
 * sign that arrival is over. FWritten plus the size of FPending is the logical end of the spool,
 * so an offset in FIndex is right even before its bytes reach the file.
 */
#include "sqltools/CustomSqlResult.h"

#include "foundation/Exception.h"
#include "foundation/FileNames.h"
#include "platform/mysql/MySqlField.h"

#include <QtCore/QDateTime>
#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtCore/QtEndian>

#include <algorithm>
#include <cstring>

namespace tb {

namespace {

constexpr qsizetype kCustomSqlSpoolStep = 256;
constexpr qsizetype kCustomSqlSpoolFlush = 256 * 1024;

// A block read back from the spool: the typed values, row by row.
class TCustomSqlSpoolRows final : public TDataRows {
public:
    TCustomSqlSpoolRows(int AColumns) : FColumns(AColumns) { }
    qsizetype rowCount() const override
    {
        return FColumns == 0 ? 0 : qsizetype(FValues.size()) / FColumns;
    }
    int columnCount() const override { return FColumns; }
    QVariant value(qsizetype row, int column) const override
    {
        // Cells lie row after row: with 3 columns, row 2, column 1 is element 7.
        return FValues.at(row * FColumns + column);
    }
    bool isNull(qsizetype row, int column) const override { return value(row, column).isNull(); }
    std::vector<QVariant> FValues;

private:
    int FColumns;
};

// A cell in the spool: its length (-1 for NULL) and its bytes, written in
// place (an append of each part costs more than the copy).
void AppendCustomSqlSpoolCell(QByteArray& ABytes, const char* AData, qint32 ALength)
{
    const qsizetype at = ABytes.size();
    // NULL and an empty string both take just the four length bytes; the stored -1 or 0 keeps them
    // apart.
    ABytes.resize(at + 4 + std::max<qint32>(ALength, 0));
    char* out = ABytes.data() + at;
    qToLittleEndian(ALength, out);
    if (ALength > 0)
        std::memcpy(out + 4, AData, std::size_t(ALength));
}

}  // namespace

// FFields is filled from FStream, which works because FStream is declared first in the class.
// ReadRows raises no signals, so the caller learns of the first rows from RowCount() and
// Finished().
TCustomSqlResult::TCustomSqlResult(
    std::unique_ptr<TMySqlStream> AStream, const TMySqlTextCodec& ACodec, int AFirstRows)
    : FStream(std::move(AStream)), FFields(FStream->fields()), FCodec(ACodec)
{
    FStartedAt = QDateTime::currentMSecsSinceEpoch();
    if (!FSpool.open())
        throw EInOutError(
            QStringLiteral("Cannot create a temporary file for the rows: ") + FSpool.errorString());
    FStream->setOnPreempt([this] { ReadAll(); });
    ReadRows(AFirstRows, -1);
}

TCustomSqlResult::~TCustomSqlResult()
{
    // The stream drains what is left when it goes.
    FStream.reset();
}

// A negative limit means no limit. False covers both the last row and a read error, which FError
// tells apart. A spool write that fails again in the handler escapes from here, so ReadAll and
// ReadSlice catch as well.
bool TCustomSqlResult::ReadRows(qsizetype AMaxRows, qint64 AMaxMs)
{
    if (!FStream)
        return false;
    QElapsedTimer timer;
    timer.start();
    const int columns = FFields.count();
    qsizetype read = 0;
    try {
        while (AMaxRows < 0 || read < AMaxRows) {
            // The clock is looked at every 256 rows and not before the first, so even a slice of 0
            // ms makes progress.
            if (AMaxMs >= 0 && (read & 255) == 0 && read > 0 && timer.elapsed() >= AMaxMs)
                break;
            if (!FStream->next()) {
                FlushSpool();
                EndStream({});
                return false;
            }
            // Noted before the row's cells are appended, so the offset is where rows 0, 256, 512
            // and so on begin.
            if (FRowCount % kCustomSqlSpoolStep == 0)
                FIndex.push_back(FWritten + FPending.size());
            for (int c = 0; c < columns; ++c) {
                if (FStream->isNull(c)) {
                    AppendCustomSqlSpoolCell(FPending, nullptr, -1);
                } else {
                    const QByteArrayView raw = FStream->raw(c);
                    AppendCustomSqlSpoolCell(FPending, raw.data(), qint32(raw.size()));
                }
            }
            ++FRowCount;
            ++read;
            if (FPending.size() >= kCustomSqlSpoolFlush)
                FlushSpool();
        }
    } catch (const std::exception& e) {
        // A row cut off halfway may leave bytes here, but FRowCount was not raised for it, so
        // Fetch does not reach them.
        FlushSpool();
        EndStream(ExceptionText(e));
        return false;
    }
    FlushSpool();
    return true;
}

void TCustomSqlResult::EndStream(const QString& AError)
{
    FError = AError;
    // Taken before the stream is released, so dropping unread rows does not count as elapsed time.
    FElapsedMs = QDateTime::currentMSecsSinceEpoch() - FStartedAt;
    try {
        FStream.reset();
    } catch (const std::exception&) {
        // The link broke while the rest was dropped; the error is kept above.
    }
}

void TCustomSqlResult::FlushSpool()
{
    if (FPending.isEmpty())
        return;
    // Fetch moves the file position, hence the seek. FWritten grows only after a full write, so a
    // failed block stays in FPending and a retry starts at the same offset.
    if (!FSpool.seek(FWritten) || FSpool.write(FPending) != FPending.size())
        throw EInOutError(
            QStringLiteral("Cannot write the rows to a temporary file: ") + FSpool.errorString());
    FWritten += FPending.size();
    FPending.resize(0);  // its room stays for the next rows
}

void TCustomSqlResult::ReadAll()
{
    const qsizetype before = FRowCount;
    try {
        ReadRows(-1, -1);
    } catch (const std::exception& e) {
        EndStream(ExceptionText(e));
    }
    if (FRowCount != before)
        emit RowsArrived(FRowCount);
    emit ArrivalFinished();
}

void TCustomSqlResult::ReadOn(int ASliceMs)
{
    FSliceMs = ASliceMs;
    if (!FStream) {
        emit ArrivalFinished();
        return;
    }
    // One queued slice at a time; a repeated call only changes the length of the slices to come.
    if (FReading)
        return;
    FReading = true;
    QTimer::singleShot(0, this, &TCustomSqlResult::ReadSlice);
}

void TCustomSqlResult::ReadSlice()
{
    FReading = false;
    // ReadAll or Close may have ended the stream while this slice was queued.
    if (!FStream)
        return;
    const qsizetype before = FRowCount;
    bool more = false;
    try {
        more = ReadRows(-1, FSliceMs);
    } catch (const std::exception& e) {
        EndStream(ExceptionText(e));
    }
    if (FRowCount != before)
        emit RowsArrived(FRowCount);
    if (more) {
        FReading = true;
        QTimer::singleShot(0, this, &TCustomSqlResult::ReadSlice);
    } else {
        emit ArrivalFinished();
    }
}

std::shared_ptr<const TDataRows> TCustomSqlResult::Fetch(qsizetype AFirst, qsizetype ACount)
{
    const int columns = FFields.count();
    auto rows = std::make_shared<TCustomSqlSpoolRows>(columns);
    if (!FOpen || AFirst < 0 || AFirst >= FRowCount || ACount <= 0)
        return rows;
    const qsizetype last = std::min(FRowCount, AFirst + ACount);
    // The reads below see only the file, so buffered rows must be written first.
    FlushSpool();
    // Starts at the indexed row at or before AFirst: for 700 that is 2 * 256 = 512, and 188 rows
    // are skipped.
    qsizetype row = (AFirst / kCustomSqlSpoolStep) * kCustomSqlSpoolStep;
    if (!FSpool.seek(FIndex.at(std::size_t(row / kCustomSqlSpoolStep))))
        throw EInOutError(QStringLiteral("Cannot read the rows back: ") + FSpool.errorString());
    rows->FValues.reserve(std::size_t((last - AFirst) * columns));
    auto readExactly = [this](char* AData, qint64 ASize) {
        if (FSpool.read(AData, ASize) != ASize)
            throw EInOutError(QStringLiteral("Cannot read the rows back: ") + FSpool.errorString());
    };
    QByteArray cell;
    for (; row < last; ++row) {
        for (int c = 0; c < columns; ++c) {
            char bytes[4];
            readExactly(bytes, 4);
            const qint32 length = qFromLittleEndian<qint32>(bytes);
            // Cells vary in size, so a skipped row still needs each length read to find the next
            // cell.
            if (row < AFirst) {
                if (length > 0 && !FSpool.skip(length))
                    throw EInOutError(QStringLiteral("Cannot read the rows back"));
                continue;
            }
            if (length < 0) {
                rows->FValues.push_back(mySqlValue(FFields.at(c), nullptr, 0, FCodec));
                continue;
            }
            cell.resize(length);
            if (length > 0)
                readExactly(cell.data(), length);
            rows->FValues.push_back(mySqlValue(FFields.at(c), cell.constData(), length, FCodec));
        }
    }
    return rows;
}

void TCustomSqlResult::Close()
{
    if (!FOpen)
        return;
    // Sent while FOpen is still true, so a listener can still fetch rows; afterwards Fetch returns
    // an empty block.
    emit AboutToClose();
    FOpen = false;
    try {
        FStream.reset();
    } catch (const std::exception&) {
        // Dropping the rest of the rows failed with the link; nothing is shown any more.
    }
    FSpool.close();
    FIndex.clear();
    FRowCount = 0;
}

}  // namespace tb
