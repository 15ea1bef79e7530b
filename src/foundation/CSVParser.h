#pragma once
// TCSVParser: the streaming reader of every CSV file the imports read. The
// file is decoded in chunks of 4 MiB and turned into rows of cell texts one
// portion at a time, so that files far larger than memory can be previewed,
// counted and imported; only the rows of the current portion are kept.
//
// Rows the file cannot give cleanly are named, never dropped in silence: a
// row holding bytes that are not valid in the charset (kept, marked), a row
// whose quote is never closed (left out; reading goes on with the line after
// its first), and a row whose number of cells differs from the first row's.
// Rows are numbered from 0 among the file's non-blank rows (a header row is
// row 0), lines from 1.
// Thread: one thread at a time.

#include "foundation/CSVWriter.h"
#include "foundation/Exception.h"
#include "foundation/FileCharset.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <memory>
#include <vector>

class QFile;

namespace tb {

// A file that cannot be parsed at all (a line longer than the limit).
class ECSVParserError : public Exception {
public:
    using Exception::Exception;
};

enum TParseMode {
    pmNormal,  // rows are split into cells and kept
    pmCalculateRows,  // rows are only counted
    pmCalculateRowsAndColumns,  // rows are counted and split to find the widest, none kept
};

// The cells of one row; a read outside the cells gives an empty text.
class TParsedRow {
public:
    int Count() const { return static_cast<int>(cells_.size()); }
    const QString& Strings(int AIndex) const;
    const QString& operator[](int AIndex) const { return Strings(AIndex); }
    const QStringList& Cells() const { return cells_; }

    // The row's number among the file's non-blank rows, from 0.
    qint64 RowNumber() const { return rowNumber_; }
    // The line of the file the row begins on, from 1.
    qint64 Line() const { return line_; }
    // Some of its text was not valid in the file's charset (and reads as U+FFFD).
    bool HasInvalidText() const { return hasInvalidText_; }

private:
    friend class TCSVParser;
    QStringList cells_;
    qint64 rowNumber_ = 0;
    qint64 line_ = 0;
    bool hasInvalidText_ = false;
};

enum class TCSVRowIssueKind {
    InvalidText,  // bytes not valid in the charset; the row is kept and marked
    UnclosedQuote,  // a quote that is never closed; the row is left out
    CellCount,  // another number of cells than the first row; the row is kept
};

struct TCSVRowIssue {
    TCSVRowIssueKind kind = TCSVRowIssueKind::InvalidText;
    qint64 row = 0;
    qint64 line = 0;
    int portionRow = -1;  // its index in Rows(), -1 when the parser keeps no such row
    QString message;  // "row 17 (line 18): ..."
};

class TCSVParser {
public:
    // More than this many characters without a row end fail the row (or the file).
    static constexpr qsizetype kMaxUncompletedLength = 12 * 1048576;
    // The bytes read at a time: decoded they take twice as much, and the
    // buffer grows by doubling, so this bounds what a long file costs.
    static constexpr qint64 kChunkSize = 1048576;
    // At most this many issues are kept per ParseFile call; the rest are only counted.
    static constexpr int kMaxIssues = 1000;

    // Opens the file (shared with other readers and writers) and detects its
    // encoding; fcsAuto takes the detected one. Throws ETextFileError.
    TCSVParser(const QString& AFileName, const TDelimeterSetting& ADelimeterSetting,
        TFileCharset AFileCharset);
    TCSVParser(const QString& AFileName, const QString& ADelimiter, const QString& AQuoteCharacter,
        bool AUseQuoteCharacter, TFileCharset AFileCharset);
    ~TCSVParser();
    TCSVParser(const TCSVParser&) = delete;
    TCSVParser& operator=(const TCSVParser&) = delete;

    // The next portion: in pmNormal the rows of the last one are dropped and
    // up to AMaxFillRowCount rows are read (0 or less: the rows of one chunk);
    // the counting modes read one chunk and add to their counts. Throws
    // ECSVParserError for a line longer than the limit, ETextFileError when
    // the stream fails.
    void ParseFile(int AMaxFillRowCount);
    void CellsClear();

    // The row of the current portion, null beyond the last.
    const TParsedRow* Rows(int ARow) const;
    // A negative index is taken as 0; a missing row or cell gives an empty text.
    QString Cells(int ARow, int ACol) const;

    // pmNormal: the rows of the portion; the counting modes: the rows counted.
    qint64 RowCount() const;
    int ColumnCount() const { return fColumnCount; }
    bool GetEOF() const;

    TParseMode ParseMode() const { return fParseMode; }
    void SetParseMode(TParseMode AMode) { fParseMode = AMode; }

    const TDelimeterSetting& DelimeterSetting() const { return fDelimeterSetting; }
    const QString& FileName() const { return fFileName; }
    TFileCharset FileCharset() const { return fFileCharset; }
    qint64 FileSize() const { return fileSize_; }
    qint64 Position() const;
    QString FileSizeStr() const { return FormatByteCount(FileSize()); }
    QString PositionStr() const { return FormatByteCount(Position()); }

    // The rows of the last ParseFile call that the file could not give cleanly.
    const QList<TCSVRowIssue>& Issues() const { return issues_; }
    // Issues of the last call beyond kMaxIssues, not kept.
    qint64 DroppedIssueCount() const { return droppedIssues_; }

    // Closes the file at once; afterwards only the rows and counts may be read.
    void ForceCloseCSVFileSream();

    // Digits in groups of three with the locale's group separator (none when
    // the locale has none).
    static QString FormatByteCount(qint64 AValue);

private:
    struct TInvalidSpot {
        qsizetype pos;  // index in buffer_
        qint64 byteInLine;  // from 1
    };

    void readChunk();
    qsizetype countRowEnds(QByteArrayView bytes);
    void parseText();
    bool scanRows();
    void endRow(qsizetype from, qsizetype to, bool endedByLineBreak);
    void dropBrokenRow(const QString& reason);
    int splitRow(QStringView row, QStringList* cells) const;
    void addIssue(
        TCSVRowIssueKind kind, qint64 row, qint64 line, int portionRow, const QString& text);
    bool atStreamEnd() const;
    bool limitReached() const;

    std::unique_ptr<QFile> fCsvFileStream;
    int fMaxFillRowCount = 0;
    QString fFileName;
    TFileCharset fFileCharset = fcsUtf8;
    TDelimeterSetting fDelimeterSetting;
    std::vector<TParsedRow> fRowsList;
    int fColumnCount = 0;
    qint64 fRowCount = 0;
    QChar fDelimChar;
    QChar fQuoteChar;
    bool fSkipFileRead = false;
    TParseMode fParseMode = pmNormal;

    int encoding_ = 0;
    qint64 fileSize_ = 0;
    qint64 closedPosition_ = 0;
    // The text read and not yet given as rows is buffer_ from rowStart_ on;
    // the scan for row ends stands at scanPos_ with the quote parity and line
    // number of that place, so no character is visited twice.
    // Both keep their storage from chunk to chunk.
    QString buffer_;
    QByteArray bytes_;  // the chunk's bytes before they are decoded
    qsizetype rowStart_ = 0;
    qsizetype scanPos_ = 0;
    bool insideQuote_ = false;
    qint64 rowLine_ = 1;
    qint64 scanLine_ = 1;
    qint64 quoteLine_ = 0;  // where the row first went inside a quote, 0 before
    QList<TInvalidSpot> spots_;  // sorted by pos, all at or after rowStart_
    qint64 lineStartByte_ = 0;  // file offset of the current line's first byte
    qint64 nextRowNumber_ = 0;
    int firstRowCells_ = -1;
    bool limitHit_ = false;
    QList<TCSVRowIssue> issues_;
    qint64 droppedIssues_ = 0;
};

}  // namespace tb
