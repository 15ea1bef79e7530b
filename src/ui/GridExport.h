#pragma once
// The grid export: the whole content of a grid view (every row of the list,
// not only those loaded, in the view's order; the shown columns in display
// order under their captions) saved as HTML, XML, text, CSV, XLSX or, when
// LibreOffice is installed, the old binary XLS (converted from the XLSX by
// LibreOffice's headless mode). Rows are read block by block through the
// view's model, whose cache is bounded, and written as they are read, so an
// export of any length keeps memory flat.
//
// Every format is written beside its target and renamed over it at the end:
// an export that fails half way leaves an earlier file as it was.
// Thread: main thread.

#include "foundation/CSVWriter.h"

#include <QtCore/QString>

#include <functional>

namespace tb {

class TTbGridDBTableView;

enum class TGridExportFormat { Html, Xml, Text, Csv, Xls, Xlsx };

// The extension ("html", ...) and the save dialog's filter of a format.
QString GridExportExtension(TGridExportFormat AFormat);
QString GridExportFilter(TGridExportFormat AFormat);
// The save dialog's filter in Qt's form ("HTML files (*.html *.htm);;All files (*)").
QString GridExportQtFilter(TGridExportFormat AFormat);
// The file name with the format's extension forced on.
QString GridExportFileName(const QString& AFileName, TGridExportFormat AFormat);
// The binary XLS needs LibreOffice ("soffice" or "libreoffice" on the path).
bool XlsExportAvailable();

class EGridExportError : public Exception {
public:
    using Exception::Exception;
};

// Writes the grid to the file (its extension forced on). AProgress, when
// given, hears the rows written and the total; false from it stops the
// export (nothing is written then). Throws EGridExportError (or the
// writer's error) when the file cannot be written; the grid stays usable.
void ExportGridView(TTbGridDBTableView& AView, const QString& AFileName, TGridExportFormat AFormat,
    const std::function<bool(qsizetype, qsizetype)>& AProgress = {});

// The CSV of the grid with a delimiter setting of one's own (the CSV item
// uses "," and the double quote, quoting on, UTF-8).
void ExportGridViewToCsv(TTbGridDBTableView& AView, const QString& AFileName,
    const TDelimeterSetting& ASetting, TFileCharset ACharset,
    const std::function<bool(qsizetype, qsizetype)>& AProgress = {});

}  // namespace tb
