#pragma once
// Buffered writer of a backup script's bytes (UTF-8, CRLF line ends), and
// the INSERT statement writer with its batching. One thread.

#include "automation/BackupConnection.h"
#include "foundation/Exception.h"

#include <QtCore/QByteArray>
#include <QtCore/QIODevice>

#include <vector>

namespace tb {

// A backup that cannot be written or read to its end.
class EBackupError : public Exception {
public:
    using Exception::Exception;
};

// Large writes go to a file in pieces of this size: for a write of a
// megabyte the kernel may look for a megabyte of memory in one piece for
// its page cache, and on a machine whose memory is fragmented it first
// moves pages about to make one (writes of 1 to 8 MB took up to 2.9 s a
// GB, pieces of 64 kB 0.3 to 0.5 s, measured on a busy machine).
inline constexpr qint64 kFileWritePiece = 64 << 10;

class TScriptOutput {
public:
    explicit TScriptOutput(QIODevice* device);
    ~TScriptOutput();
    TScriptOutput(const TScriptOutput&) = delete;
    TScriptOutput& operator=(const TScriptOutput&) = delete;

    void write(QByteArrayView text) { buffer_.append(text.data(), text.size()); }
    void write(const QString& text) { write(QByteArrayView(text.toUtf8())); }
    void line(QByteArrayView text = {});  // text + CRLF
    void line(const QString& text) { line(QByteArrayView(text.toUtf8())); }
    // Hands the buffer to the device when it is large enough; throws on a
    // write error so that a full disk never passes for a finished backup.
    void flushIfFull()
    {
        if (buffer_.size() >= FlushSize)
            flush();
    }
    void flush();
    // Writes a large text as it is, after what the buffer holds.
    void writeThrough(QByteArrayView text);
    // Appends length bytes of the file fd from offset on: copied by the
    // kernel when the device is a file (a large text that waited on disk),
    // else read through memory. Throws on a read or write error.
    void copyFrom(int fd, qint64 offset, qint64 length);

    QByteArray& buffer() { return buffer_; }

private:
    static constexpr qsizetype FlushSize = 1 << 20;
    // Of a file, every this many bytes written go on to the disk while the
    // backup goes on: the durable end (fsync) then waits for the last ones.
    static constexpr qint64 WriteBehindSize = 32 << 20;
    void writeBehind();
    // Writes the bytes to the device, to a file piece by piece; false on
    // an error.
    bool writeOut(const char* data, qint64 length);

    QIODevice* device_;
    class QFileDevice* file_ = nullptr;  // device_ when it is a file
    qint64 behind_ = 0;  // bytes of the file handed on to the disk
    QByteArray buffer_;
};

// Appends text as the body of a MySQL string literal: NUL, backspace, tab,
// LF and CR as \0 \b \t \n \r, a backslash before ' " and \.
void appendEscapedSql(QByteArray& out, const char* data, qsizetype length);
// Appends a hex literal (0x...), or '' for an empty value.
void appendHexLiteral(QByteArray& out, const char* data, qsizetype length);
// `name` with inner backquotes doubled.
QByteArray quoteIdentifier(QByteArrayView name);
QByteArray quoteIdentifier(const QString& name);
// Length in UTF-16 code units of UTF-8 text: what the statement size limit counts.
qsizetype utf16Length(const char* data, qsizetype length);

// Writes the rows of one table as multi-row INSERT statements: one row a
// line; a statement closes after its 500th row, at every 500th row of the
// table, and at the row that takes its size past 524288 characters.
class TInsertWriter {
public:
    static constexpr int RowsPerStatement = 500;
    static constexpr qsizetype StatementChars = 524288;

    TInsertWriter(
        TScriptOutput& out, QByteArrayView quotedTable, const QList<TBackupField>& fields);

    void addRow(const TBackupRowReader& row);
    // Closes the open statement, if any.
    void finish();

    qint64 rowCount() const { return rows_; }
    int statementCount() const { return statements_; }

private:
    TScriptOutput& out_;
    QByteArray insertLine_;  // "INSERT INTO `t` ( `a`, `b`)" + CRLF + "VALUES ("
    QList<TBackupField> fields_;
    std::vector<const char*> values_;  // of the row being written
    std::vector<qsizetype> lengths_;
    qint64 rows_ = 0;
    int statements_ = 0;
    int rowsInStatement_ = 0;
    qsizetype statementSize_ = 0;
    bool open_ = false;  // a row was written and awaits its terminator
    bool closeAfter_ = false;  // that row ends its statement
};

}  // namespace tb
