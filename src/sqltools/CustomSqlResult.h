#pragma once
// The rows a SELECT of a stored query returned, read from the server as a
// stream and kept in a temporary spool file, never all in memory: the
// first block is read at once, the rest in short slices while the event
// loop runs (so a grid shows the first rows while the others arrive), and
// blocks of rows are read back from the spool as a grid asks for them.
// Memory holds one offset per 256 rows and the block being served.
//
// While rows are still arriving the connection is the stream's; a
// statement that anyone else sends on it first lets the result read the
// rest into the spool, so the statement goes out instead of failing.
// A read error (a lost connection) ends the arrival and is kept in Error().
//
// Close() is the data set's close: it tells the windows showing the rows
// (AboutToClose) and drops them.
// Thread: the thread that owns the connection.

#include "platform/dataset/DataRows.h"
#include "platform/mysql/MySqlResult.h"
#include "platform/mysql/MySqlTextCodec.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QTemporaryFile>

#include <functional>
#include <memory>
#include <vector>

namespace tb {

class TCustomSqlResult : public QObject {
    Q_OBJECT
public:
    // Takes over the open stream and reads up to AFirstRows rows now.
    TCustomSqlResult(std::unique_ptr<TMySqlStream> AStream, const TMySqlTextCodec& ACodec,
        int AFirstRows = 1000);
    ~TCustomSqlResult() override;

    const TMySqlFields& Fields() const { return FFields; }
    QStringList FieldNames() const { return FFields.names(); }
    // The rows arrived so far; the record count once Finished().
    qsizetype RowCount() const { return FRowCount; }
    bool Finished() const { return !FStream; }
    bool IsOpen() const { return FOpen; }
    // Why the rows stopped arriving early; empty when they all came.
    const QString& Error() const { return FError; }
    // Milliseconds from the statement's start until the last row arrived.
    qint64 ElapsedMs() const { return FElapsedMs; }
    void SetStartedAt(qint64 AMsecsSinceEpoch) { FStartedAt = AMsecsSinceEpoch; }

    // Rows first .. first + count - 1 of those arrived. Throws EInOutError
    // when the spool cannot be read.
    std::shared_ptr<const TDataRows> Fetch(qsizetype AFirst, qsizetype ACount);

    // Reads every row that is left now.
    void ReadAll();
    // Reads the rest in slices from the event loop (each about ASliceMs long).
    void ReadOn(int ASliceMs = 20);
    // The rows are dropped; AboutToClose goes first.
    void Close();

signals:
    void RowsArrived(qsizetype ACount);
    void ArrivalFinished();
    void AboutToClose();

private:
    // Reads up to AMaxRows rows (or for AMaxMs); false once the stream is done.
    bool ReadRows(qsizetype AMaxRows, qint64 AMaxMs);
    void EndStream(const QString& AError);
    void FlushSpool();
    void ReadSlice();

    std::unique_ptr<TMySqlStream> FStream;
    TMySqlFields FFields;
    TMySqlTextCodec FCodec;
    QTemporaryFile FSpool;
    QByteArray FPending;  // spooled bytes not yet written
    qint64 FWritten = 0;  // bytes in the file
    std::vector<qint64> FIndex;  // offset of every 256th row
    qsizetype FRowCount = 0;
    bool FOpen = true;
    bool FReading = false;
    int FSliceMs = 20;
    QString FError;
    qint64 FStartedAt = 0;
    qint64 FElapsedMs = 0;
};

}  // namespace tb
