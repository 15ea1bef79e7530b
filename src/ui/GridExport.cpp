/*
 * Writes the visible columns of a grid view to a file in one of six formats. ExportGridView
 * completes the file name, takes the columns into a TExportTable and passes it to the writer for
 * the format; the writers pull cells from it row by row and report through TRowProgress. Text and
 * CSV share one writer, and XLS is made by writing an XLSX first and having LibreOffice convert
 * it. Failure and cancellation both leave as EGridExportError. The HTML, XML and XLS writers fill
 * a QSaveFile, so the target is replaced only by the final commit.
 */
#include "ui/GridExport.h"

#include "platform/grid/GridView.h"
#include "platform/xlsxwriter/XlsxWriter.h"

#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QSaveFile>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamWriter>

#include <cstdio>

namespace tb {

namespace {

using TProgress = std::function<bool(qsizetype, qsizetype)>;

// The shown columns in display order, and the cells of a row as the grid shows them.
struct TExportTable {
    // Held by reference: the columns are picked once, but the cells are read from the view while
    // the export runs, so the view must outlive this object.
    TTbGridDBTableView& view;
    QList<TTbGridColumn*> columns;

    explicit TExportTable(TTbGridDBTableView& v) : view(v)
    {
        for (TTbGridColumn* column : v.ColumnsInDisplayOrder()) {
            if (column->visible())
                columns.append(column);
        }
    }
    qsizetype rowCount() const { return view.gridModel().logicalRowCount(); }
    // The column is an index into the visible columns and not into those of the view: with the
    // second of three columns hidden, index 1 is the third.
    QVariant value(qsizetype row, int column) const
    {
        return view.gridModel().value(row, columns.at(column)->fieldName());
    }
    // Gives the text as the column's editor would display it. Check boxes and columns without
    // properties fall back to the plain value, so a true in a check box column becomes "true", and
    // a null becomes an empty text.
    static QString text(const TTbGridColumn& column, const QVariant& value)
    {
        const TTbEditProperties* properties = column.properties();
        if (properties && !properties->isCheckBox())
            return properties->displayText(value);
        return value.isNull() ? QString() : value.toString();
    }
    QString cell(qsizetype row, int column) const
    {
        return text(*columns.at(column), value(row, column));
    }
    QString caption(int column) const
    {
        const QString caption = columns.at(column)->caption();
        // A column without a caption is headed by its field name, so no heading is blank while the
        // field has a name.
        return caption.isEmpty() ? columns.at(column)->fieldName() : caption;
    }
};

// Calls the progress every block of rows; false stops the export.
class TRowProgress {
public:
    // Keeps a reference to the callback, which must live as long as this object. An empty callback
    // is allowed and means no reports and no way to cancel.
    TRowProgress(const TProgress& progress, qsizetype total)
        : progress_(progress), total_(total) { }
    void row(qsizetype done)
    {
        // Called before the row is written, so 0 is reported first. An export of 2500 rows reports
        // 0, 1000 and 2000, and the total itself is never reported as done.
        if (progress_ && done % 1000 == 0 && !progress_(done, total_))
            throw EGridExportError(QStringLiteral("The export was cancelled"));
    }

private:
    const TProgress& progress_;
    qsizetype total_;
};

// QSaveFile writes to a temporary file beside the target. If an exception destroys it before the
// commit, that file is dropped and an existing target stays as it was.
void openSaveFile(QSaveFile& file)
{
    if (!file.open(QIODevice::WriteOnly))
        throw EGridExportError(QStringLiteral("Cannot create file \"%1\": %2")
                                   .arg(file.fileName(), file.errorString()));
}

void commitSaveFile(QSaveFile& file)
{
    // Also fails when an earlier write failed, so an incomplete file does not replace the target.
    if (!file.commit())
        throw EGridExportError(QStringLiteral("Cannot write file \"%1\": %2")
                                   .arg(file.fileName(), file.errorString()));
}

void writeCsv(const TExportTable& table, const QString& fileName, const TDelimeterSetting& setting,
    TFileCharset charset, bool captions, const TProgress& progress)
{
    TCSVWriter writer(fileName, setting, charset);
    if (captions) {
        for (int c = 0; c < table.columns.size(); ++c)
            writer.WriteValue(table.caption(c));
        writer.NewRow();
    }
    TRowProgress rows(progress, table.rowCount());
    for (qsizetype r = 0; r < table.rowCount(); ++r) {
        rows.row(r);
        for (int c = 0; c < table.columns.size(); ++c)
            writer.WriteValue(table.cell(r, c));
        writer.NewRow();
    }
    // Reached only after the last row; an exception from the progress or a cell skips it.
    writer.Commit();
}

void writeHtml(const TExportTable& table, const QString& fileName, const TProgress& progress)
{
    QSaveFile file(fileName);
    openSaveFile(file);
    QByteArray out;
    // Rows gather in memory and go out in larger pieces. A short write ends the export, and the
    // buffer is emptied only after a full one.
    const auto flush = [&] {
        if (file.write(out) != out.size())
            throw EGridExportError(
                QStringLiteral("Cannot write file \"%1\": %2").arg(fileName, file.errorString()));
        out.clear();
    };
    // The complete base name drops only the last suffix, so "prices.new.html" gets the title
    // "prices.new".
    const QString title = QFileInfo(fileName).completeBaseName().toHtmlEscaped();
    out += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"utf-8\">\r\n<title>"
        + title.toUtf8() + "</title>\r\n</head>\r\n<body>\r\n<table border=\"1\" "
        + "cellspacing=\"0\" cellpadding=\"3\">\r\n<tr>";
    for (int c = 0; c < table.columns.size(); ++c)
        out += "<th>" + table.caption(c).toHtmlEscaped().toUtf8() + "</th>";
    out += "</tr>\r\n";
    TRowProgress rows(progress, table.rowCount());
    for (qsizetype r = 0; r < table.rowCount(); ++r) {
        rows.row(r);
        out += "<tr>";
        for (int c = 0; c < table.columns.size(); ++c) {
            const QString text = table.cell(r, c);
            // A non-breaking space gives an empty cell some content, so it is drawn like its
            // neighbours. The test is made before the escaping, and only real text is escaped.
            out += "<td>" + (text.isEmpty() ? QByteArray("&nbsp;") : text.toHtmlEscaped().toUtf8())
                + "</td>";
        }
        out += "</tr>\r\n";
        // Checked after a whole row, so the buffer may pass 64 KB by the length of that row.
        if (out.size() > 64 * 1024)
            flush();
    }
    out += "</table>\r\n</body>\r\n</html>\r\n";
    flush();
    commitSaveFile(file);
}

// Describes the columns first and then writes each row as plain "cell" elements. Cells carry no
// name: the third cell of a row belongs to the third "column" element, so empty cells must be
// written too.
void writeXml(const TExportTable& table, const QString& fileName, const TProgress& progress)
{
    QSaveFile file(fileName);
    openSaveFile(file);
    QXmlStreamWriter xml(&file);
    xml.setAutoFormatting(true);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("grid"));
    xml.writeStartElement(QStringLiteral("columns"));
    for (int c = 0; c < table.columns.size(); ++c) {
        xml.writeStartElement(QStringLiteral("column"));
        // The field name goes into an attribute and not into the element name, because it may hold
        // characters that an XML name does not allow.
        xml.writeAttribute(QStringLiteral("field"), table.columns.at(c)->fieldName());
        xml.writeCharacters(table.caption(c));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    TRowProgress rows(progress, table.rowCount());
    for (qsizetype r = 0; r < table.rowCount(); ++r) {
        rows.row(r);
        xml.writeStartElement(QStringLiteral("row"));
        for (int c = 0; c < table.columns.size(); ++c)
            xml.writeTextElement(QStringLiteral("cell"), table.cell(r, c));
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    // The stream writer does not report failed writes as they happen but remembers them, so one
    // check after the last element covers the whole document.
    if (xml.hasError())
        throw EGridExportError(QStringLiteral("Cannot write file \"%1\"").arg(fileName));
    commitSaveFile(file);
}

// Goes by the stored type, not by whether the text looks like a number. A string "00123" is
// therefore written as text and keeps its leading zeros; booleans and dates are not numbers here
// either.
bool isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

void writeXlsx(const TExportTable& table, const QString& fileName, const TProgress& progress)
{
    TXlsxWriter book(fileName, QFileInfo(fileName).completeBaseName());
    for (int c = 0; c < table.columns.size(); ++c) {
        // The grid width is divided by 7 and kept between 8 and 60: a width of 140 gives 20, 35
        // gives 5 and is raised to 8, and 700 gives 100 and is cut to 60.
        book.setColumnWidth(c, std::clamp(table.columns.at(c)->width() / 7.0, 8.0, 60.0));
        book.writeString(0, c, table.caption(c), true);
    }
    TRowProgress rows(progress, table.rowCount());
    for (qsizetype r = 0; r < table.rowCount(); ++r) {
        rows.row(r);
        for (int c = 0; c < table.columns.size(); ++c) {
            const QVariant value = table.value(r, c);
            const TTbEditProperties* properties = table.columns.at(c)->properties();
            // A column with properties other than a check box may display something different from
            // what it stores, so its display text is written even when the value is a number.
            if (isNumber(value) && (!properties || properties->isCheckBox()))
                book.writeNumber(static_cast<int>(r + 1), c, value.toDouble());
            else
                book.writeString(
                    static_cast<int>(r + 1), c, TExportTable::text(*table.columns.at(c), value));
        }
    }
    book.commit();
}

// Returns the first of the two program names found on the search path, or an empty text. Nothing
// is remembered, so an installation made while the program runs is noticed.
QString libreOffice()
{
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString path = QStandardPaths::findExecutable(name);
        if (!path.isEmpty())
            return path;
    }
    return {};
}

// The XLSX converted by LibreOffice's headless mode, in a private profile
// so that a LibreOffice the user has open is not disturbed.
void writeXls(const TExportTable& table, const QString& fileName, const TProgress& progress)
{
    // Looked up before any row is written, so a missing converter is reported at once and not
    // after a long export.
    const QString office = libreOffice();
    if (office.isEmpty())
        throw EGridExportError(QStringLiteral("Export to .xls needs LibreOffice"));
    // The folder and everything in it are deleted when the function is left, by an exception too.
    // It is declared before the process, so the process object is destroyed first and no longer
    // uses the folder.
    QTemporaryDir work;
    if (!work.isValid())
        throw EGridExportError(QStringLiteral("Cannot create a temporary folder"));
    const QString xlsx = work.filePath(QStringLiteral("export.xlsx"));
    // Only this step reports progress and can be cancelled; the conversion after it does neither.
    writeXlsx(table, xlsx, progress);
    QProcess process;
    process.setProgram(office);
    process.setArguments({QStringLiteral("-env:UserInstallation=")
            + QUrl::fromLocalFile(work.filePath(QStringLiteral("profile"))).toString(),
        QStringLiteral("--headless"), QStringLiteral("--norestore"), QStringLiteral("--convert-to"),
        QStringLiteral("xls"), QStringLiteral("--outdir"), work.path(), xlsx});
    process.start();
    // Blocks the calling thread for up to 180 seconds. The wait also returns false when the
    // program could not be started.
    if (!process.waitForFinished(180000) || process.exitCode() != 0)
        throw EGridExportError(QStringLiteral("LibreOffice could not convert the export to .xls"));
    // The converter keeps the base name and changes the suffix, so "export.xlsx" becomes
    // "export.xls". A zero exit code does not prove that the file exists, so opening it is the
    // real check.
    QFile converted(work.filePath(QStringLiteral("export.xls")));
    if (!converted.open(QIODevice::ReadOnly))
        throw EGridExportError(QStringLiteral("LibreOffice could not convert the export to .xls"));
    // Copied and not renamed, because the temporary folder may be on another file system and the
    // target should change only at the commit.
    QSaveFile file(fileName);
    openSaveFile(file);
    while (!converted.atEnd()) {
        const QByteArray chunk = converted.read(64 * 1024);
        if (file.write(chunk) != chunk.size())
            throw EGridExportError(QStringLiteral("Cannot write file \"%1\"").arg(fileName));
    }
    commitSaveFile(file);
}

}  // namespace

namespace {
struct TFormatInfo {
    const char* extension;
    const char* filter;
};
// In the order of TGridExportFormat.
const TFormatInfo& formatInfo(TGridExportFormat AFormat)
{
    // Indexed by the numeric value of the enumerator, so a new format needs its row at the
    // matching position here.
    static const TFormatInfo formats[] = {
        {"html", "HTML files (*.html;*.htm)|*.html;*.htm|All files (*.*)|*.*"},
        {"xml", "XML (*.xml)|*.xml|All files (*.*)|*.*"},
        {"txt", "Text (*.txt)|*.txt|All files (*.*)|*.*"},
        {"csv", "CSV files (*.csv)|*.csv|All files (*.*)|*.*"},
        {"xls", "Excel (*.xls)|*.xls|All files (*.*)|*.*"},
        {"xlsx", "Excel (*.xlsx)|*.xlsx|All files (*.*)|*.*"},
    };
    return formats[static_cast<int>(AFormat)];
}
}  // namespace

QString GridExportExtension(TGridExportFormat AFormat)
{
    return QString::fromLatin1(formatInfo(AFormat).extension);
}

QString GridExportFilter(TGridExportFormat AFormat)
{
    return QString::fromLatin1(formatInfo(AFormat).filter);
}

QString GridExportQtFilter(TGridExportFormat AFormat)
{
    // "Caption|patterns|Caption|patterns" to "Caption (p q);;Caption (p q)".
    const QStringList parts = GridExportFilter(AFormat).split(QLatin1Char('|'));
    QStringList filters;
    // Takes the parts in pairs. The HTML entry splits into four and becomes "HTML files (*.html
    // *.htm);;All files (*)".
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString caption = parts.at(i);
        // Cuts off the pattern list that the caption already contains, or it would appear twice.
        // Without a bracket indexOf gives -1, and left(-1) keeps the whole caption.
        caption = caption.left(caption.indexOf(QLatin1Char('('))).trimmed();
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        // In a Qt filter "*.*" matches only names with a dot, while "*" matches every file.
        if (patterns == QStringLiteral("*.*"))
            patterns = QStringLiteral("*");
        filters.append(caption + QStringLiteral(" (") + patterns + QLatin1Char(')'));
    }
    return filters.join(QStringLiteral(";;"));
}

// Adds the extension unless the name already ends in it, in either case: for CSV "prices.CSV"
// stays, and "prices.old" becomes "prices.old.csv" and not "prices.csv".
QString GridExportFileName(const QString& AFileName, TGridExportFormat AFormat)
{
    const QString extension = GridExportExtension(AFormat);
    if (QFileInfo(AFileName).suffix().compare(extension, Qt::CaseInsensitive) == 0)
        return AFileName;
    return AFileName + QLatin1Char('.') + extension;
}

bool XlsExportAvailable()
{
    return !libreOffice().isEmpty();
}

void ExportGridViewToCsv(TTbGridDBTableView& AView, const QString& AFileName,
    const TDelimeterSetting& ASetting, TFileCharset ACharset, const TProgress& AProgress)
{
    // The file name is used as given, without the extension that ExportGridView would add.
    // Captions are always written.
    writeCsv(TExportTable(AView), AFileName, ASetting, ACharset, true, AProgress);
}

void ExportGridView(TTbGridDBTableView& AView, const QString& AFileName, TGridExportFormat AFormat,
    const TProgress& AProgress)
{
    const TExportTable table(AView);
    const QString fileName = GridExportFileName(AFileName, AFormat);
    switch (AFormat) {
    case TGridExportFormat::Html:
        writeHtml(table, fileName, AProgress);
        return;
    case TGridExportFormat::Xml:
        writeXml(table, fileName, AProgress);
        return;
    case TGridExportFormat::Text: {
        TDelimeterSetting tabs;
        // The delimiter is passed in its escaped form, a backslash followed by the letter t, and
        // not as a tab character.
        tabs.Delimiter = QStringLiteral("\\t");
        writeCsv(table, fileName, tabs, fcsUtf8, true, AProgress);
        return;
    }
    case TGridExportFormat::Csv: {
        TDelimeterSetting setting;
        setting.Delimiter = QStringLiteral(",");
        setting.QuoteCharacter = QStringLiteral("\"");
        setting.UseQuoteCharacter = true;
        writeCsv(table, fileName, setting, fcsUtf8, true, AProgress);
        return;
    }
    case TGridExportFormat::Xls:
        writeXls(table, fileName, AProgress);
        return;
    case TGridExportFormat::Xlsx:
        writeXlsx(table, fileName, AProgress);
        return;
    }
}

}  // namespace tb
