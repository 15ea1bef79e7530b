#pragma once
// The outputs of a prepared report: PDF (QPdfWriter), a printer by name
// without a dialog (QPrinter), and the exports: HTML, CSV (";"), XLSX,
// plain text, page images (PNG, JPEG, BMP, TIFF; one file per page after the
// first: "name.2.png"), ODT. The text exports take each printed band as a
// row and its texts, left to right, as the row's cells.
// Thread: the GUI thread (fonts and printers).

#include "sqltools/PreparedReport.h"

#include <QtCore/QList>
#include <QtCore/QString>

class QPrinter;

namespace tb {

class TReportEngine;

enum class TReportExportKind { Pdf, Html, Csv, Xlsx, Text, Png, Jpeg, Bmp, Tiff, Odt };

struct TReportExportFormat {
    TReportExportKind kind;
    QString caption;  // "PDF file", for the save dialog's filter
    QString suffix;  // "pdf"
};

// Every export kind in the order the preview offers them.
const QList<TReportExportFormat>& ReportExportFormats();
// The kind of a file name's suffix; Pdf when it is unknown.
TReportExportKind ReportExportKindOf(const QString& fileName);

// Writes the report into fileName (replaced). Throws EInOutError when the
// file cannot be written.
void ExportReport(const TPreparedReport& report, TReportExportKind kind, const QString& fileName,
    const QString& title = {});
void ExportReportPdf(
    const TPreparedReport& report, const QString& fileName, const QString& title = {});
// Generates the engine's report straight into the PDF, one page in memory
// at a time; answers the number of pages. Throws what generation throws
// (the file is then left as it was) and EInOutError.
int ExportReportPdf(TReportEngine& engine, const QString& fileName, const QString& title = {});

// Prints on the printer of that name (the default printer for an empty
// name) without a dialog. Throws EReportError naming the printer when no
// printer of that name is installed; nothing is printed then.
void PrintReport(
    const TPreparedReport& report, const QString& printerName, const QString& documentName = {});
// Generates the engine's report straight onto the printer of that name,
// one page in memory at a time; the printer is looked up first, so a name
// that is not installed generates and prints nothing. Answers the pages.
int PrintReport(
    TReportEngine& engine, const QString& printerName, const QString& documentName = {});
// Prints on a printer set up by the caller (the print dialog's). Throws
// EReportError when the printer fails.
void PrintReportOn(const TPreparedReport& report, QPrinter& printer);

}  // namespace tb
