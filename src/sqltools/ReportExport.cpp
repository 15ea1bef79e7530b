/*
 * Writes a report to a file in one of several formats or paints it on a printer. ExportReport
 * picks the writer by kind: CSV and XLSX share the rows of reportTextRows, plain text and ODT
 * group the texts page by page, HTML places items by their rectangles, and the image kinds render
 * a file per page. PDF and printing share TReportPageWriter, which takes one page at a time, so
 * the overloads given an engine can paint pages while they are generated. A file that cannot be
 * written raises EInOutError, a missing or failing printer EReportError.
 */
#include "sqltools/ReportExport.h"

#include "foundation/CSVWriter.h"
#include "foundation/FileNames.h"
#include "platform/xlsxwriter/XlsxWriter.h"
#include "sqltools/ReportEngine.h"

#include <QtCore/QBuffer>
#include <QtCore/QFileInfo>
#include <QtCore/QMap>
#include <QtCore/QSaveFile>
#include <QtGui/QPainter>
#include <QtGui/QPdfWriter>
#include <QtGui/QTextCursor>
#include <QtGui/QTextDocument>
#include <QtGui/QTextDocumentWriter>
#include <QtPrintSupport/QPrinter>
#include <QtPrintSupport/QPrinterInfo>

#include <algorithm>
#include <functional>

namespace tb {

namespace {

// Serves both as the writer's resolution and as the painter's scale; the two must agree or the
// pages come out in the wrong size.
constexpr int kReportPdfDpi = 1200;
constexpr double kReportImageDpi = 150;
constexpr double kReportTextColumnMm = 2.0;  // one character of the text export

// The texts of the report as rows (one per printed band) of cells, left to right.
QList<QStringList> reportTextRows(const TPreparedReport& report)
{
    // The map sorts the bands by row number and does not keep pages apart: items with the same
    // number share a row. The pointers lead into the report, which must stay unchanged meanwhile.
    QMap<int, QList<const TPreparedItem*>> byRow;
    for (const auto& page : report.pages)
        for (const auto& item : page.items)
            if (item.kind == TReportObjectKind::Text && !item.text.isEmpty())
                byRow[item.row].append(&item);
    QList<QStringList> rows;
    for (auto& items : byRow) {
        // Stable, so texts that start at the same x keep their order in the page.
        std::stable_sort(
            items.begin(), items.end(), [](const TPreparedItem* a, const TPreparedItem* b) {
                return a->rect.x() < b->rect.x();
            });
        QStringList cells;
        for (const auto* item : items)
            cells.append(item->text);
        rows.append(cells);
    }
    return rows;
}

void writeReportFile(const QString& fileName, const QByteArray& data)
{
    // QSaveFile writes to a temporary file and renames it on commit. The tests run in order, so a
    // failed or short write never reaches commit and an existing target stays as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw EInOutError(
            QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()));
}

// Pages one after another on a paged device whose page size each page
// sets; the painter starts with the first page, once its size is known.
template <class Device> class TReportPageWriter {
public:
    // dpi must be the device's own resolution, because it turns millimetres into dots. The device
    // is held by reference and has to outlive the writer.
    TReportPageWriter(Device& device, double dpi) : device_(device), dpi_(dpi) { }

    void add(const TPreparedPage& page)
    {
        // The size has to be set before the painter begins or newPage() is called, since it
        // applies to the page started next. ExactMatch keeps the given measures instead of
        // snapping to a standard size close to them.
        device_.setPageSize(
            QPageSize(page.size, QPageSize::Millimeter, QString(), QPageSize::ExactMatch));
        if (!started_) {
            // Beginning the painter already opens the first page; calling newPage() here as well
            // would put a blank sheet in front.
            if (!painter_.begin(&device_))
                throw EInOutError(QStringLiteral("The report cannot be drawn on the device"));
            started_ = true;
        } else {
            device_.newPage();
        }
        // Dots per millimetre: at 1200 dpi the scale is 1200 / 25.4, about 47.24.
        PaintReportPage(page, painter_, dpi_ / 25.4);
    }
    void finish()
    {
        // Without any page the painter never began, so there is nothing to end.
        if (started_)
            painter_.end();
    }

private:
    Device& device_;
    double dpi_;
    // Destroyed with the writer, so after an exception the painter still ends before the device,
    // which the callers declare first.
    QPainter painter_;
    bool started_ = false;
};

template <class Device>
void paintReportPages(const TPreparedReport& report, Device& device, double dpi)
{
    TReportPageWriter<Device> writer(device, dpi);
    for (const auto& page : report.pages)
        writer.add(page);
    writer.finish();
}

// A PDF written beside its target and put in place complete, so a failed
// export leaves an earlier file as it was. The pages come from fill.
void writeReportPdf(const QString& fileName, const QString& title,
    const std::function<void(TReportPageWriter<QPdfWriter>&)>& fill)
{
    // If fill throws, the file is destroyed without a commit, and QSaveFile then drops the
    // temporary file.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw EInOutError(
            QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()));
    {
        // The inner block ends the PDF writer while the file is still open; the commit below needs
        // the complete document.
        QPdfWriter writer(&file);
        writer.setResolution(kReportPdfDpi);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Tillbay"));
        // Without margins the painter's origin is the corner of the sheet and the whole sheet can
        // be drawn on.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
        TReportPageWriter<QPdfWriter> pages(writer, kReportPdfDpi);
        fill(pages);
        // Ending the painter completes the PDF, so it has to come before the commit.
        pages.finish();
    }
    // Also fails when an earlier write went wrong, for instance on a full disk: QSaveFile
    // remembers the error until the commit.
    if (!file.commit())
        throw EInOutError(
            QStringLiteral("Cannot write \"%1\": %2").arg(fileName, file.errorString()));
}

// The printer of that name (the default one for an empty name), looked up
// before anything is generated.
QPrinterInfo reportPrinter(const QString& printerName)
{
    QPrinterInfo info;
    // A name of blanks counts as empty; any other name is looked up exactly as given, blanks
    // included.
    if (printerName.trimmed().isEmpty()) {
        info = QPrinterInfo::defaultPrinter();
        if (info.isNull())
            throw EReportError(QStringLiteral("No printer is installed"));
    } else {
        info = QPrinterInfo::printerInfo(printerName);
        if (info.isNull())
            throw EReportError(
                QStringLiteral("The printer \"%1\" is not installed").arg(printerName));
    }
    return info;
}

void setUpReportPrinter(QPrinter& printer, const QString& documentName)
{
    printer.setDocName(documentName.isEmpty() ? QStringLiteral("Report") : documentName);
    // Full page puts the origin at the paper's corner instead of the printable area's, which keeps
    // positions the same on printers with different margins.
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

// Meant for the moment after the painter has ended, when the state tells how the job went; both
// callers keep that order.
void checkReportPrinter(const QPrinter& printer)
{
    if (printer.printerState() == QPrinter::Error)
        throw EReportError(QStringLiteral("The printer \"%1\" did not take the report")
                               .arg(printer.printerName()));
}

QString htmlColor(const QColor& c)
{
    // The opacity is dropped: the result is "#rrggbb" even for a half-transparent colour.
    return c.name(QColor::HexRgb);
}

QByteArray reportHtml(const TPreparedReport& report, const QString& title)
{
    // Each page is a positioned box, so its items are measured from its own corner. With
    // border-box a frame lies inside the item's rectangle and does not enlarge it.
    QString html = QStringLiteral(
        "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title>\n<style>\n"
        "body { background: #808080; margin: 0; }\n"
        ".page { position: relative; background: #ffffff; margin: 5mm auto; overflow: hidden; }\n"
        ".page div, .page img { position: absolute; box-sizing: border-box; overflow: hidden; }\n"
        "</style></head><body>\n")
                       .arg(title.toHtmlEscaped());
    // Numbers put in by arg() with %1 use a decimal point in every locale, as CSS needs: 12.5
    // gives "left:12.50mm;".
    auto box = [](const QRectF& r) {
        return QStringLiteral("left:%1mm;top:%2mm;width:%3mm;height:%4mm;")
            .arg(r.x(), 0, 'f', 2)
            .arg(r.y(), 0, 'f', 2)
            .arg(r.width(), 0, 'f', 2)
            .arg(r.height(), 0, 'f', 2);
    };
    for (const auto& page : report.pages) {
        html += QStringLiteral("<div class=\"page\" style=\"width:%1mm;height:%2mm;\">\n")
                    .arg(page.size.width(), 0, 'f', 2)
                    .arg(page.size.height(), 0, 'f', 2);
        for (const auto& item : page.items) {
            QString style = box(item.rect);
            if (item.frameWidth > 0)
                style += QStringLiteral("border:%1mm solid %2;")
                             .arg(item.frameWidth, 0, 'f', 2)
                             .arg(htmlColor(item.frameColor));
            // An invalid colour means no fill; htmlColor would turn it into black.
            if (item.fillColor.isValid())
                style += QStringLiteral("background:%1;").arg(htmlColor(item.fillColor));
            switch (item.kind) {
            case TReportObjectKind::Text:
            // A barcode takes the same way as a text: its characters go out in the item's font.
            case TReportObjectKind::Barcode: {
                const auto& f = item.font;
                style += QStringLiteral("font-family:'%1';font-size:%2pt;color:%3;")
                             .arg(f.family.toHtmlEscaped())
                             .arg(f.size)
                             .arg(htmlColor(f.color));
                if (f.bold)
                    style += QStringLiteral("font-weight:bold;");
                if (f.italic)
                    style += QStringLiteral("font-style:italic;");
                if (f.underline)
                    style += QStringLiteral("text-decoration:underline;");
                // Indexed by the value of hAlign, so the order must follow the enumeration, and a
                // new alignment needs an entry here.
                static const char* const aligns[] = {"left", "center", "right", "justify"};
                style +=
                    QStringLiteral("text-align:%1;").arg(QLatin1String(aligns[int(item.hAlign)]));
                if (!item.wordWrap)
                    style += QStringLiteral("white-space:nowrap;");
                // Escaped before the line breaks are put in, otherwise the <br> tags would be
                // escaped too.
                QString text = item.text.toHtmlEscaped();
                // CR LF goes first so that it gives one break; replacing the single LF first would
                // leave the CR behind.
                text.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"))
                    .replace(u'\n', QStringLiteral("<br>"));
                // Both texts go into one arg() call, which fills the markers in a single pass;
                // with chained calls a "%2" inside the style or a "%1" in the report's text could
                // be taken for a marker.
                html += QStringLiteral("<div style=\"%1\">%2</div>\n").arg(style, text);
                break;
            }
            case TReportObjectKind::Picture:
                // An item without a picture writes nothing, not even its frame or fill.
                if (!item.picture.isNull()) {
                    // The picture is embedded as base64 PNG, so the HTML is one file that needs no
                    // images beside it.
                    QByteArray png;
                    QBuffer buffer(&png);
                    buffer.open(QIODevice::WriteOnly);
                    item.picture.save(&buffer, "PNG");
                    html += QStringLiteral(
                        "<img style=\"%1object-fit:%2;\" src=\"data:image/png;base64,%3\">\n")
                                .arg(style,
                                    item.keepAspectRatio ? QStringLiteral("contain")
                                                         : QStringLiteral("fill"),
                                    QString::fromLatin1(png.toBase64()));
                }
                break;
            case TReportObjectKind::Line:
                // Only the top border of a flat box is drawn. Length and thickness are at least
                // 0.1 mm, so a line with frame width 0 still shows.
                html += QStringLiteral("<div style=\"%1border-top:%2mm solid %3;\"></div>\n")
                            .arg(box(QRectF(item.rect.topLeft(),
                                QSizeF(std::max(item.rect.width(), 0.1), 0.1))))
                            .arg(std::max(item.frameWidth, 0.1), 0, 'f', 2)
                            .arg(htmlColor(item.frameColor));
                break;
            case TReportObjectKind::Rectangle:
                html += QStringLiteral("<div style=\"%1\"></div>\n").arg(style);
                break;
            case TReportObjectKind::Gradient:
                // This background comes after the fill colour in the same style and replaces it.
                // Without a direction the gradient runs from top to bottom.
                html +=
                    QStringLiteral("<div style=\"%1background:linear-gradient(%2,%3);\"></div>\n")
                        .arg(style, htmlColor(item.gradientStart), htmlColor(item.gradientEnd));
                break;
            }
        }
        html += QStringLiteral("</div>\n");
    }
    html += QStringLiteral("</body></html>\n");
    return html.toUtf8();
}

void writeReportCsv(const TPreparedReport& report, const QString& fileName)
{
    TDelimeterSetting delimiter;
    delimiter.Delimiter = QStringLiteral(";");
    delimiter.QuoteCharacter = QStringLiteral("\"");
    delimiter.UseQuoteCharacter = true;
    // The writer's own exception is turned into EInOutError, the type the other file exports
    // throw.
    try {
        TCSVWriter writer(fileName, delimiter, fcsUtf8);
        for (const QStringList& row : reportTextRows(report)) {
            for (const QString& cell : row)
                writer.WriteValue(cell);
            writer.NewRow();
        }
        writer.Commit();
    } catch (const ECSVWriterError& e) {
        throw EInOutError(e.message());
    }
}

void writeReportXlsx(const TPreparedReport& report, const QString& fileName, const QString& title)
{
    try {
        // Excel allows at most 31 characters in a sheet name and no square brackets, hence the cut
        // here and the removals below.
        const QString sheet = title.isEmpty() ? QStringLiteral("Report") : title.left(31);
        TXlsxWriter writer(fileName, MakeValidFileName(sheet).remove(u'[').remove(u']'));
        int r = 0;
        for (const QStringList& row : reportTextRows(report)) {
            for (int c = 0; c < row.size(); ++c) {
                bool ok = false;
                // "1234.50" becomes a number cell, while "1,234.50" or a value with a currency
                // sign stays text.
                const double d = row[c].toDouble(&ok);  // C-locale numbers stay numbers
                if (ok)
                    writer.writeNumber(r, c, d);
                else
                    writer.writeString(r, c, row[c]);
            }
            ++r;
        }
        writer.commit();
    } catch (const EXlsxWriterError& e) {
        throw EInOutError(e.message());
    }
}

// The texts laid out on a grid of characters, a form feed between pages.
QByteArray reportPlainText(const TPreparedReport& report)
{
    QString out;
    for (int p = 0; p < report.pageCount(); ++p) {
        // The form feed stands between pages only, so the text neither starts nor ends with one. A
        // page without texts still gets its separator.
        if (p > 0)
            out += u'\f';
        QMap<int, QList<const TPreparedItem*>> byRow;
        for (const auto& item : report.pages[p].items)
            if (item.kind == TReportObjectKind::Text && !item.text.isEmpty())
                byRow[item.row].append(&item);
        for (auto& items : byRow) {
            std::stable_sort(
                items.begin(), items.end(), [](const TPreparedItem* a, const TPreparedItem* b) {
                    return a->rect.x() < b->rect.x();
                });
            QString line;
            for (const auto* item : items) {
                // At 2 mm a character, a text at x = 50 mm starts in column 25.
                int column = qRound(item->rect.x() / kReportTextColumnMm);
                if (!line.isEmpty())
                    column = std::max(column, int(line.size()) + 1);
                // Line breaks and runs of blanks become single blanks, otherwise a text of several
                // lines would break the grid.
                QString text = item->text.simplified();
                const int width = qRound(item->rect.width() / kReportTextColumnMm);
                // A field 30 mm wide has 15 columns, so "12.50" aligned right moves 10 columns on,
                // and centred 5. A text as wide as its field or wider is neither moved nor cut.
                if (item->hAlign == TReportHAlign::Right && text.size() < width)
                    column += width - int(text.size());
                else if (item->hAlign == TReportHAlign::Center && text.size() < width)
                    column += (width - int(text.size())) / 2;
                // The lower bound matters for a first text whose rectangle starts left of the
                // sheet: it gets no padding.
                line += QString(std::max(0, column - int(line.size())), u' ');
                line += text;
            }
            out += line + u'\n';
        }
    }
    return out.toUtf8();
}

void writeReportOdt(const TPreparedReport& report, const QString& fileName)
{
    QTextDocument document;
    QTextCursor cursor(&document);
    // A new document already contains one empty block. The first row uses it; inserting another
    // would leave a blank paragraph at the top.
    bool firstBlock = true;
    for (int p = 0; p < report.pageCount(); ++p) {
        QMap<int, QList<const TPreparedItem*>> byRow;
        for (const auto& item : report.pages[p].items)
            if (item.kind == TReportObjectKind::Text && !item.text.isEmpty())
                byRow[item.row].append(&item);
        // The break belongs to the first row of each page after the first. A page without texts
        // has no row to carry it and leaves no trace in the document.
        bool pageStart = p > 0;
        for (auto& items : byRow) {
            std::stable_sort(
                items.begin(), items.end(), [](const TPreparedItem* a, const TPreparedItem* b) {
                    return a->rect.x() < b->rect.x();
                });
            QTextBlockFormat block;
            if (pageStart)
                block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            pageStart = false;
            if (firstBlock)
                cursor.setBlockFormat(block);
            else
                cursor.insertBlock(block);
            firstBlock = false;
            for (qsizetype i = 0; i < items.size(); ++i) {
                const auto& f = items[i]->font;
                QTextCharFormat format;
                format.setFontFamilies({f.family});
                format.setFontPointSize(f.size);
                format.setFontWeight(f.bold ? QFont::Bold : QFont::Normal);
                format.setFontItalic(f.italic);
                format.setFontUnderline(f.underline);
                format.setForeground(f.color);
                // A row is one paragraph, its texts separated by tabs; their positions on the page
                // are not kept.
                if (i > 0)
                    cursor.insertText(QStringLiteral("\t"), format);
                cursor.insertText(items[i]->text, format);
            }
        }
    }
    // The document is built in memory first, so the target is touched only after the conversion
    // has succeeded.
    QByteArray odt;
    QBuffer buffer(&odt);
    buffer.open(QIODevice::WriteOnly);
    QTextDocumentWriter writer(&buffer, "odf");
    if (!writer.write(&document))
        throw EInOutError(QStringLiteral("Cannot write \"%1\" as an ODT document").arg(fileName));
    writeReportFile(fileName, odt);
}

// A baseline TIFF (uncompressed RGB, one strip): Qt writes TIFF only with
// an image-format plugin that is not always installed.
QByteArray reportTiff(const QImage& source, double dotsPerInch)
{
    // Three bytes per pixel in the order red, green, blue, which is what the entries below
    // declare.
    const QImage image = source.convertToFormat(QImage::Format_RGB888);
    const quint32 w = quint32(image.width());
    const quint32 h = quint32(image.height());
    QByteArray out;
    // Low byte first, matching the "II" mark at the start of the data.
    auto u16 = [&](quint16 v) { out.append(char(v & 0xff)).append(char(v >> 8)); };
    auto u32 = [&](quint32 v) {
        u16(quint16(v & 0xffff));
        u16(quint16(v >> 16));
    };
    // Has to equal the number of entry() calls below, because the offsets are computed from it.
    // TIFF also wants the entries in ascending order of tag.
    constexpr quint16 kEntries = 12;
    constexpr quint32 kIfd = 8;
    // The header takes 8 bytes, the directory 2 + 12 * 12 + 4, so the extra values start at 158.
    // Three shorts and two pairs of longs follow, which puts the pixels at 180.
    constexpr quint32 kExtra = kIfd + 2 + kEntries * 12 + 4;
    constexpr quint32 kBits = kExtra, kXRes = kExtra + 6, kYRes = kExtra + 14, kData = kExtra + 22;
    out.append("II", 2);
    u16(42);
    u32(kIfd);
    u16(kEntries);
    // An entry is 12 bytes. A short value written as 32 bits still lies in the first two bytes of
    // its field, because the low byte comes first.
    auto entry = [&](quint16 tag, quint16 type, quint32 count, quint32 value) {
        u16(tag);
        u16(type);
        u32(count);
        u32(value);
    };
    constexpr quint16 kShort = 3, kLong = 4, kRational = 5;
    entry(256, kLong, 1, w);
    entry(257, kLong, 1, h);
    // Three shorts take 6 bytes and do not fit the 4-byte field, so the entry holds their offset;
    // the two resolutions are stored the same way.
    entry(258, kShort, 3, kBits);
    entry(259, kShort, 1, 1);  // no compression
    entry(262, kShort, 1, 2);  // RGB
    entry(273, kLong, 1, kData);
    entry(277, kShort, 1, 3);
    entry(278, kLong, 1, h);
    entry(279, kLong, 1, w * h * 3);
    entry(282, kRational, 1, kXRes);
    entry(283, kRational, 1, kYRes);
    entry(296, kShort, 1, 2);  // per inch
    // No further directory follows: the file holds one image.
    u32(0);
    // From here on the order and sizes must match kBits, kXRes, kYRes and kData.
    u16(8);
    u16(8);
    u16(8);
    // A rational is numerator and denominator, so 150 dpi is written as 150 and 1.
    u32(quint32(qRound(dotsPerInch)));
    u32(1);
    u32(quint32(qRound(dotsPerInch)));
    u32(1);
    // Copied row by row because QImage pads its lines to multiples of 4 bytes: 1241 pixels take
    // 3723 bytes in a line of 3724, and the strip must not contain the padding.
    for (quint32 y = 0; y < h; ++y)
        out.append(reinterpret_cast<const char*>(image.constScanLine(int(y))), qsizetype(w) * 3);
    return out;
}

void writeReportImages(const TPreparedReport& report, const QString& fileName, const char* format)
{
    const QFileInfo info(fileName);
    for (int i = 0; i < report.pageCount(); ++i) {
        // The first page gets the given name, later ones their number before the suffix:
        // "report.png", "report.2.png", "report.3.png". The files are written one by one, so an
        // error on page 3 leaves the first two in place.
        const QString name = i == 0 ? fileName
                                    : info.dir().filePath(QStringLiteral("%1.%2.%3")
                                                              .arg(info.completeBaseName())
                                                              .arg(i + 1)
                                                              .arg(info.suffix()));
        QByteArray data;
        QBuffer buffer(&data);
        buffer.open(QIODevice::WriteOnly);
        const QImage page = report.renderPage(i, kReportImageDpi);
        // TIFF is encoded here without Qt's image plugins; the buffer then stays unused and data
        // is replaced as a whole.
        if (qstrcmp(format, "TIFF") == 0)
            data = reportTiff(page, kReportImageDpi);
        else if (!page.save(&buffer, format))
            throw EInOutError(
                QStringLiteral("Cannot write \"%1\" as %2").arg(name, QLatin1String(format)));
        writeReportFile(name, data);
    }
}

}  // namespace

const QList<TReportExportFormat>& ReportExportFormats()
{
    // ReportExportKindOf compares a lower-cased suffix with this list, so the suffixes must be in
    // lower case and differ from each other.
    static const QList<TReportExportFormat> formats{
        {TReportExportKind::Pdf, QStringLiteral("PDF file"), QStringLiteral("pdf")},
        {TReportExportKind::Html, QStringLiteral("HTML file"), QStringLiteral("html")},
        {TReportExportKind::Csv, QStringLiteral("CSV file"), QStringLiteral("csv")},
        {TReportExportKind::Xlsx, QStringLiteral("Excel workbook"), QStringLiteral("xlsx")},
        {TReportExportKind::Text, QStringLiteral("Text file"), QStringLiteral("txt")},
        {TReportExportKind::Odt, QStringLiteral("OpenDocument text"), QStringLiteral("odt")},
        {TReportExportKind::Png, QStringLiteral("PNG image"), QStringLiteral("png")},
        {TReportExportKind::Jpeg, QStringLiteral("JPEG image"), QStringLiteral("jpg")},
        {TReportExportKind::Bmp, QStringLiteral("BMP image"), QStringLiteral("bmp")},
        {TReportExportKind::Tiff, QStringLiteral("TIFF image"), QStringLiteral("tif")},
    };
    return formats;
}

TReportExportKind ReportExportKindOf(const QString& fileName)
{
    QString suffix = QFileInfo(fileName).suffix().toLower();
    // The longer or shorter spellings are mapped to the listed one: "A.JPEG" becomes "jpeg", then
    // "jpg", and is found as Jpeg.
    if (suffix == u"htm")
        suffix = QStringLiteral("html");
    else if (suffix == u"jpeg")
        suffix = QStringLiteral("jpg");
    else if (suffix == u"tiff")
        suffix = QStringLiteral("tif");
    for (const auto& f : ReportExportFormats())
        if (f.suffix == suffix)
            return f.kind;
    // A name without a suffix, or with an unlisted one, counts as PDF.
    return TReportExportKind::Pdf;
}

void ExportReportPdf(const TPreparedReport& report, const QString& fileName, const QString& title)
{
    writeReportPdf(fileName, title, [&](TReportPageWriter<QPdfWriter>& pages) {
        for (const auto& page : report.pages)
            pages.add(page);
    });
}

int ExportReportPdf(TReportEngine& engine, const QString& fileName, const QString& title)
{
    int count = 0;
    writeReportPdf(fileName, title, [&](TReportPageWriter<QPdfWriter>& pages) {
        // Each page is painted as soon as it is generated. The callback runs inside
        // writeReportPdf, so count is set when that returns; an error during generation passes
        // through it and leaves the target as it was.
        count = engine.generate([&](const TPreparedPage& page) { pages.add(page); });
    });
    return count;
}

void ExportReport(const TPreparedReport& report, TReportExportKind kind, const QString& fileName,
    const QString& title)
{
    // The title reaches only the PDF, HTML and XLSX writers; the other formats ignore it.
    switch (kind) {
    case TReportExportKind::Pdf:
        ExportReportPdf(report, fileName, title);
        return;
    case TReportExportKind::Html:
        writeReportFile(fileName, reportHtml(report, title));
        return;
    case TReportExportKind::Csv:
        writeReportCsv(report, fileName);
        return;
    case TReportExportKind::Xlsx:
        writeReportXlsx(report, fileName, title);
        return;
    case TReportExportKind::Text:
        writeReportFile(fileName, reportPlainText(report));
        return;
    case TReportExportKind::Odt:
        writeReportOdt(report, fileName);
        return;
    case TReportExportKind::Png:
        writeReportImages(report, fileName, "PNG");
        return;
    case TReportExportKind::Jpeg:
        writeReportImages(report, fileName, "JPEG");
        return;
    case TReportExportKind::Bmp:
        writeReportImages(report, fileName, "BMP");
        return;
    case TReportExportKind::Tiff:
        writeReportImages(report, fileName, "TIFF");
        return;
    }
}

void PrintReport(
    const TPreparedReport& report, const QString& printerName, const QString& documentName)
{
    QPrinter printer(reportPrinter(printerName), QPrinter::HighResolution);
    setUpReportPrinter(printer, documentName);
    PrintReportOn(report, printer);
}

int PrintReport(TReportEngine& engine, const QString& printerName, const QString& documentName)
{
    // The printer is looked up before generate() runs, so with a missing printer the
    // begin-document hook is never called and no data set is opened.
    QPrinter printer(reportPrinter(printerName), QPrinter::HighResolution);
    setUpReportPrinter(printer, documentName);
    TReportPageWriter<QPrinter> pages(printer, printer.resolution());
    const int count = engine.generate([&](const TPreparedPage& page) { pages.add(page); });
    // The painter has to end before the state is checked, since ending it closes the print job.
    pages.finish();
    checkReportPrinter(printer);
    return count;
}

void PrintReportOn(const TPreparedReport& report, QPrinter& printer)
{
    // The printer is used as the caller set it up: full-page mode and margins are not touched
    // here, only the page size, which the page writer sets.
    paintReportPages(report, printer, printer.resolution());
    checkReportPrinter(printer);
}

}  // namespace tb
