#pragma once
// IReader: the row source of the newer import and of the previews. Named
// columns, rows delivered in portions, a current row inside the portion. The
// CSV reader implements it over the streaming parser; other sources (a
// Google sheet) implement it over theirs. The owner frees the reader.
// Thread: one thread at a time.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class IReader {
public:
    virtual ~IReader() = default;

    // Opens the source and builds the column-name map.
    virtual void Initialize() = 0;
    // Closes the source.
    virtual void Finalize() = 0;
    // Reads the next portion and makes its first row current.
    virtual void PreparePortion(bool AIsPreview) = 0;
    // The current row's number among the source's data rows, from 1, as
    // the source counts them (rows it left out or skipped included); -1
    // when the source does not tell.
    virtual qint64 SourceRowNumber() const { return -1; }
    // The portion has a current row (false for an empty portion).
    virtual bool HasCurrentRow() const { return true; }
    // No rows remain after the current portion.
    virtual bool Eof() const = 0;
    // Makes the next row of the portion current; false past its last row.
    virtual bool GoNext() = 0;
    virtual bool HasField(const QString& AName) const = 0;
    // The text of that column in the current row; empty for an unknown name.
    virtual QString GetValue(const QString& AName) const = 0;
    // The number of rows of the whole source.
    virtual qint64 GetRecordCount() = 0;
    virtual int GetPortionSize() const = 0;
    virtual void SetPortionSize(int AValue) = 0;
    virtual bool SourceIsValid() const = 0;
    virtual qint64 GetFileSizeKB() const = 0;
    virtual qint64 GetParsedSizeKB() const = 0;

    // Why the current row cannot be taken as read (its text was not valid
    // in the source's charset, it has another number of cells), one line
    // each; empty when nothing is wrong. Importers reject the rows whose text
    // is not valid rather than store it garbled.
    virtual QStringList GetRowProblems() const { return {}; }
    // The rows of the last portion the source could not give at all (an
    // unclosed quote), with their row and line numbers.
    virtual QStringList GetPortionProblems() const { return {}; }
};

}  // namespace tb
