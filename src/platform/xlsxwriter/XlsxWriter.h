#pragma once
// TXlsxWriter: the worksheets of an .xlsx workbook written row by row. The
// rows go to disk as they are written (the library's constant-memory mode),
// so a sheet of any length keeps memory flat; rows must be written top to
// bottom. The workbook is written beside its target and renamed over it
// only at Commit: a writer dropped before Commit leaves an earlier file of
// that name as it was.
// Thread: one thread at a time.

#include "foundation/Exception.h"

#include <QtCore/QDate>
#include <QtCore/QString>

struct lxw_workbook;
struct lxw_worksheet;
struct lxw_format;

namespace tb {

class EXlsxWriterError : public Exception {
public:
    using Exception::Exception;
};

class TXlsxWriter {
public:
    // Throws EXlsxWriterError when the workbook cannot be started.
    TXlsxWriter(const QString& fileName, const QString& sheetName);
    ~TXlsxWriter();
    TXlsxWriter(const TXlsxWriter&) = delete;
    TXlsxWriter& operator=(const TXlsxWriter&) = delete;

    // Throw EXlsxWriterError when the library refuses the cell.
    void writeString(int row, int column, const QString& text, bool bold = false);
    void writeNumber(int row, int column, double value);
    // A date cell shown as yyyy-mm-dd.
    void writeDate(int row, int column, const QDate& date);
    // Starts another worksheet; the writes that follow go to it.
    void addSheet(const QString& sheetName);
    void setColumnWidth(int column, double characters);
    // Closes the workbook and puts it in place. Throws EXlsxWriterError.
    void commit();

private:
    void check(int error, const char* what) const;

    QString fileName_;
    QString partName_;
    lxw_workbook* workbook_ = nullptr;
    lxw_worksheet* sheet_ = nullptr;
    lxw_format* bold_ = nullptr;
    lxw_format* date_ = nullptr;
};

}  // namespace tb
