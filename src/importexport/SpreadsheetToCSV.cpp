/*
 * Opens a workbook, lists its sheets and writes the selected one as CSV, with LibreOffice run as a
 * child process. OpenFile fills FSheets from the workbook's zip part or, failing that, from an
 * export of all sheets whose files stay in FExported. SaveFile then copies the kept file of the
 * selected sheet, or converts just that sheet when none were kept. Both ways of converting go
 * through RunConversion, which reads FOpenedFileName, so that must be set first. FSelected indexes
 * FSheets and the exported files alike, and CloseFile resets them together.
 */
#include "importexport/SpreadsheetToCSV.h"

#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "platform/libzip/ZipArchive.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QRegularExpression>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtCore/QXmlStreamReader>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace tb {

namespace {

// LibreOffice's CSV filter: comma, double quote, UTF-8, from line 1, the
// column formats, the cells as shown, then the sheet (1-based, -1 all).
QString SpreadsheetFilter(int ASheetNumber)
{
    // For sheet 2 the text ends in ",,,2". With -1 LibreOffice writes one file per sheet, which
    // ReadSheetNamesByExport relies on.
    return QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,1/1/2/1/3/5,,,,true,,,%1")
        .arg(ASheetNumber);
}

const QString kSpreadsheetConvertError = QStringLiteral("Cannot convert ODS to CSV format");

// The names of the sheets in an .xlsx workbook part or an .ods content part.
QStringList SheetNamesOfXml(QIODevice& ADevice, bool AOpenDocument)
{
    QStringList names;
    QXmlStreamReader xml(&ADevice);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        if (AOpenDocument) {
            // The namespace test keeps out elements that are called "table" in another vocabulary.
            // The name attribute carries the namespace here, while in an .xlsx workbook part it is
            // plain.
            if (xml.name() == u"table"
                && xml.namespaceUri().startsWith(u"urn:oasis:names:tc:opendocument:xmlns:table"))
                names.append(
                    xml.attributes()
                        .value(QStringLiteral("urn:oasis:names:tc:opendocument:xmlns:table:1.0"),
                            QStringLiteral("name"))
                        .toString());
        } else if (xml.name() == u"sheet") {
            names.append(xml.attributes().value(QStringLiteral("name")).toString());
        }
    }
    // A malformed part throws even if some names were already read, so a partial list is not
    // returned; OpenFile catches this and turns to the export.
    if (xml.hasError())
        throw EInOutError(
            QStringLiteral("The workbook's sheet list cannot be read: %1").arg(xml.errorString()));
    return names;
}

}  // namespace

// The files sit inside dir, which deletes them when it is destroyed, so they last as long as
// FExported. The entry at index i belongs to FSheets at i.
struct TSpreadsheetToCSV::TExported {
    QTemporaryDir dir;
    QStringList files;  // one CSV per sheet, in sheet order
};

TSpreadsheetToCSV::TSpreadsheetToCSV(TSpreadsheetToCSVOptions AOptions)
    : FOptions(std::move(AOptions))
{
}

// Defaulted here, where TExported is a complete type, because unique_ptr needs that to delete it.
TSpreadsheetToCSV::~TSpreadsheetToCSV() = default;

QString TSpreadsheetToCSV::ErrorConnectOO()
{
    return QStringLiteral(
        "Unable to connect to OpenOffice: OpenOffice is not responding or is not installed on "
        "this computer. To import this file you must have OpenOffice installed on your computer. "
        "If OpenOffice is installed on your computer - make sure that it is responding and "
        "working properly. You may also manually convert the file into .CSV format and restart "
        "import wizard.");
}

TKindOfSpreadsheet TSpreadsheetToCSV::KindOfExtension(
    const QString& AFileName, TKindOfSpreadsheet ACurrent)
{
    // Only the last suffix counts: " prices.old.XLSX " gives "xlsx".
    const QString suffix = QFileInfo(AFileName.trimmed()).suffix().toLower();
    if (suffix == u"xls" || suffix == u"xlsx" || suffix == u"xlsm" || suffix == u"ods")
        return ksOpenOffice;
    return ACurrent;
}

QString TSpreadsheetToCSV::SofficeProgram() const
{
    // A configured program is used or none is: a wrong setting gives an empty string and does not
    // fall back to the default names. An absolute path is only tested for being executable;
    // anything else is searched for on the path.
    if (!FOptions.SofficeProgram.isEmpty()) {
        if (QFileInfo(FOptions.SofficeProgram).isAbsolute())
            return QFileInfo(FOptions.SofficeProgram).isExecutable() ? FOptions.SofficeProgram
                                                                     : QString();
        return QStandardPaths::findExecutable(FOptions.SofficeProgram);
    }
    for (const QString& name : {QStringLiteral("soffice"), QStringLiteral("libreoffice")}) {
        const QString found = QStandardPaths::findExecutable(name);
        if (!found.isEmpty())
            return found;
    }
    return {};
}

// Takes the first entry that is a sheet list of either format, extracts only that part and parses
// it. The entry's name decides the format, not the file's extension, so an .ods workbook renamed
// to .xlsx is still listed.
QStringList TSpreadsheetToCSV::ReadSheetNamesFromZip(const QString& AFileName)
{
    TZipReader zip(AFileName);
    const QList<TZipEntryInfo>& entries = zip.Entries();
    for (int i = 0; i < entries.size(); ++i) {
        const bool ods = entries.at(i).name == u"content.xml";
        if (!ods && entries.at(i).name != u"xl/workbook.xml")
            continue;
        QTemporaryDir dir;
        if (!dir.isValid())
            throw EInOutError(QStringLiteral("No temporary folder for the sheet list"));
        const QString part = dir.filePath(QStringLiteral("part.xml"));
        zip.ExtractTo(i, part);
        // Declared after dir, so the file is closed before the folder is deleted, also when the
        // parsing throws.
        QFile file(part);
        if (!file.open(QIODevice::ReadOnly))
            throw EInOutError(QStringLiteral("Cannot read \"%1\"").arg(part));
        return SheetNamesOfXml(file, ods);
    }
    throw EInOutError(QStringLiteral("\"%1\" holds no sheet list").arg(AFileName));
}

TDelimeterSetting TSpreadsheetToCSV::WrittenDialect() const
{
    // Must agree with the codes 44 and 34 in SpreadsheetFilter: change one and the other has to
    // follow.
    return TDelimeterSetting::Create(QStringLiteral(","), QStringLiteral("\""));
}

// Leaves FLastSheetName and FLastError alone, so the next workbook can open on the same sheet
// name.
void TSpreadsheetToCSV::CloseFile()
{
    FExported.reset();
    FSheets.clear();
    FSelected = -1;
    FOpenedFileName.clear();
    FKind = ksNone;
}

bool TSpreadsheetToCSV::OpenFile(const QString& AFileName, TKindOfSpreadsheet AKind)
{
    try {
        // Saved before CloseFile clears the selection, and looked up in the new workbook at the
        // end. If "Prices" was selected, a new file with a sheet "prices" opens on that one, any
        // other on its first sheet.
        if (!TabSheetName().isEmpty())
            FLastSheetName = TabSheetName();
        CloseFile();
        FLastError.clear();
        if (!QFileInfo(AFileName).isFile()) {
            FLastError = QStringLiteral("File \"%1\" not found").arg(AFileName);
            return false;
        }
        // Excel and its database engine are not there: LibreOffice opens them all.
        TKindOfSpreadsheet kind = AKind == ksNone ? KindOfExtension(AFileName, ksNone) : AKind;
        if (kind == ksExcel || kind == ksExcelAlt)
            kind = ksOpenOffice;
        if (kind != ksOpenOffice)
            return false;
        if (SofficeProgram().isEmpty()) {
            LogStr(QStringLiteral("LibreOffice (soffice) is not on the path"),
                QStringLiteral("TFrameExcelToCSV.OpenOOFile"));
            FLastError = ErrorConnectOO();
            return false;
        }
        // Kind and path are set before the listing, because ReadSheetNamesByExport converts
        // FOpenedFileName; both are withdrawn below when no sheets are found.
        FKind = kind;
        FOpenedFileName = QFileInfo(AFileName).absoluteFilePath();
        bool listed = false;
        // An .xls workbook is not a zip archive, so it goes straight to the export.
        if (QFileInfo(FOpenedFileName).suffix().compare(u"xls", Qt::CaseInsensitive) != 0) {
            try {
                FSheets = ReadSheetNamesFromZip(FOpenedFileName);
                // An empty list counts as not listed, which gives the export a try as well.
                listed = !FSheets.isEmpty();
            } catch (const std::exception& e) {
                // A workbook of another kind under this extension: LibreOffice lists it.
                LogException(e, QStringLiteral("TFrameExcelToCSV.OpenOOFile"));
            }
        }
        if (!listed && !ReadSheetNamesByExport()) {
            FKind = ksNone;
            FOpenedFileName.clear();
            FSheets.clear();
            // The export may have left its own text, such as that of a cancel; the general one
            // only fills a gap.
            if (FLastError.isEmpty())
                FLastError = ErrorConnectOO();
            return false;
        }
        // With FOpenedFileName set this selects a sheet instead of just remembering the name.
        SetTabSheetName(FLastSheetName);
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameExcelToCSV.OpenFile"));
        // Drops a half-filled state, so a failed opening leaves no file open. The message is set
        // afterwards.
        CloseFile();
        FLastError = ErrorConnectOO();
        return false;
    }
}

// Exports all sheets once and takes their names from what LibreOffice prints. FExported is set
// only on success; on any earlier return the local object deletes its folder.
bool TSpreadsheetToCSV::ReadSheetNamesByExport()
{
    auto exported = std::make_unique<TExported>();
    if (!exported->dir.isValid())
        return false;
    QString error;
    QString output;
    const QString folder = exported->dir.filePath(QStringLiteral("sheets"));
    if (!RunConversion(folder, -1, error, &output)) {
        LogStr(error, QStringLiteral("TFrameExcelToCSV.OpenOOFile"));
        // A cancel keeps its own text; other reasons go to the log and the user gets the general
        // message.
        FLastError = error.startsWith(u"Cancel") ? error : ErrorConnectOO();
        return false;
    }
    // LibreOffice names each sheet as it writes it, in sheet order.
    static const QRegularExpression written(
        QStringLiteral("^Writing sheet (.*) -> (.*)$"), QRegularExpression::MultilineOption);
    // A line "Writing sheet Prices -> /tmp/x/sheets/book-Prices.csv" gives the name "Prices" and
    // that path. The first group is greedy, so a sheet name that itself holds " -> " is split at
    // the last arrow.
    auto it = written.globalMatch(output);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        const QString file = match.captured(2).trimmed();
        // Only an existing file directly in the export folder counts, so other output of the same
        // shape adds no sheet. Name and file are appended together to keep both lists in step.
        if (QFileInfo(file).isFile()
            && QFileInfo(file).absolutePath() == QDir(folder).absolutePath()) {
            FSheets.append(match.captured(1));
            exported->files.append(file);
        }
    }
    if (FSheets.isEmpty())
        return false;
    FExported = std::move(exported);
    return true;
}

// Starts LibreOffice, polls it until it ends, and accepts the run only if it exited normally with
// code 0 and AOutDir holds a CSV file.
bool TSpreadsheetToCSV::RunConversion(
    const QString& AOutDir, int ASheetNumber, QString& AError, QString* AOutput)
{
    const QString program = SofficeProgram();
    if (program.isEmpty()) {
        AError = ErrorConnectOO();
        return false;
    }
    // The profile lives only for this conversion (QTemporaryDir removes it).
    QTemporaryDir profile((FOptions.TempFolder.isEmpty() ? QDir::tempPath() : FOptions.TempFolder)
        + QStringLiteral("/tb-soffice-XXXXXX"));
    if (!profile.isValid()) {
        AError = QStringLiteral("No temporary folder for LibreOffice's profile");
        return false;
    }
    // ReadSheetNamesByExport passes a folder that does not exist yet; for SaveFile's existing one
    // this does nothing.
    QDir().mkpath(AOutDir);
    // The separate UserInstallation keeps this run apart from a LibreOffice the user has open,
    // which on a shared profile would take over the request.
    const QStringList arguments{QStringLiteral("--headless"), QStringLiteral("--norestore"),
        QStringLiteral("--nologo"), QStringLiteral("--nodefault"), QStringLiteral("--nolockcheck"),
        QStringLiteral("-env:UserInstallation=")
            + QUrl::fromLocalFile(profile.filePath(QStringLiteral("profile"))).toString(),
        QStringLiteral("--convert-to"), SpreadsheetFilter(ASheetNumber), QStringLiteral("--outdir"),
        AOutDir, FOpenedFileName};
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setWorkingDirectory(profile.path());
    // Both streams land in one text, so the sheet lines and the error messages are found whichever
    // stream carries them.
    process.setProcessChannelMode(QProcess::MergedChannels);
    // Its own process group: the launcher starts the office as a child of
    // its own, and a kill must reach both.
    process.setChildProcessModifier([] { ::setsid(); });
    process.start();
    if (!process.waitForStarted(30000)) {
        AError = QStringLiteral("LibreOffice did not start: %1").arg(process.errorString());
        return false;
    }
    QElapsedTimer clock;
    clock.start();
    // Wakes every 100 ms to look at cancel and time-out. waitForFinished also gives false for a
    // process that has already ended, hence the state test.
    while (!process.waitForFinished(100)) {
        if (process.state() == QProcess::NotRunning)
            break;
        const bool cancelled = FCancelled && FCancelled();
        if (cancelled || clock.elapsed() > FOptions.TimeoutMs) {
            // After setsid the child's process id is also its group id, and the minus sign
            // addresses the whole group. The guard matters because an id of 0 would send the
            // signal to this program's own group.
            if (process.processId() > 0)
                ::kill(-static_cast<pid_t>(process.processId()), SIGKILL);
            process.kill();
            // Waits up to 10 s for the killed process to be collected before the profile folder is
            // removed.
            process.waitForFinished(10000);
            AError = cancelled ? QStringLiteral("Cancelled")
                               : QStringLiteral("LibreOffice did not finish in %1 s")
                                     .arg(FOptions.TimeoutMs / 1000);
            return false;
        }
        // Pending events are handled here, so other code of this thread can run in the middle of a
        // conversion.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    const QString output = QString::fromLocal8Bit(process.readAll());
    // Handed over before the checks below, so the caller has the output of a failed run too.
    if (AOutput)
        *AOutput = output;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        AError = QStringLiteral("LibreOffice ended with code %1: %2")
                     .arg(process.exitCode())
                     .arg(output.trimmed());
        return false;
    }
    // Exit code 0 alone is not taken as success, since SaveFile relies on a file being there.
    if (QDir(AOutDir).entryList({QStringLiteral("*.csv")}, QDir::Files).isEmpty()) {
        AError = QStringLiteral("LibreOffice wrote no CSV file: %1").arg(output.trimmed());
        return false;
    }
    return true;
}

bool TSpreadsheetToCSV::SaveFile(const QString& ACSVFile)
{
    if (FKind == ksNone || FOpenedFileName.isEmpty() || FSelected < 0)
        return false;
    try {
        FLastError.clear();
        QString written;
        // Declared outside the branch because the folder, and the converted file in it, must last
        // until the copy below is done.
        std::unique_ptr<QTemporaryDir> out;
        if (FExported) {
            written = FExported->files.value(FSelected);
        } else {
            out = std::make_unique<QTemporaryDir>(
                (FOptions.TempFolder.isEmpty() ? QDir::tempPath() : FOptions.TempFolder)
                + QStringLiteral("/tb-sheet-XXXXXX"));
            QString error;
            // FSelected counts from 0 and the filter from 1: the third sheet has index 2 and is
            // requested as 3. Only that sheet is written, so the first CSV found is the one
            // wanted.
            if (!out->isValid() || !RunConversion(out->path(), FSelected + 1, error)) {
                LogStr(error, QStringLiteral("TFrameExcelToCSV.SaveOOFile"));
                FLastError = kSpreadsheetConvertError;
                return false;
            }
            const QStringList files =
                QDir(out->path()).entryList({QStringLiteral("*.csv")}, QDir::Files);
            written = QDir(out->path()).filePath(files.value(0));
        }
        // QFile::copy does not overwrite, so the old target has to go first. This comes after the
        // conversion, so a failed one leaves the old file in place.
        if (QFileInfo::exists(ACSVFile))
            QFile::remove(ACSVFile);
        if (!QFile::copy(written, ACSVFile)) {
            LogStr(QStringLiteral("Cannot write \"%1\"").arg(ACSVFile),
                QStringLiteral("TFrameExcelToCSV.SaveOOFile"));
            FLastError = kSpreadsheetConvertError;
            return false;
        }
        FLastSheetName = TabSheetName();
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TFrameExcelToCSV.SaveOOFile"));
        FLastError = kSpreadsheetConvertError;
        return false;
    }
}

QString TSpreadsheetToCSV::TabSheetName() const
{
    // value() gives an empty string for -1, so no selection needs no test of its own.
    return FSheets.value(FSelected);
}

void TSpreadsheetToCSV::SetSelectedSheet(int AIndex)
{
    // With three sheets, 5 and -1 both select index 0; without sheets the result is -1.
    FSelected = AIndex >= 0 && AIndex < FSheets.size() ? AIndex : (FSheets.isEmpty() ? -1 : 0);
}

void TSpreadsheetToCSV::SetTabSheetName(const QString& AValue)
{
    if (FOpenedFileName.isEmpty()) {
        FLastSheetName = AValue;
        return;
    }
    int index = -1;
    // The first match wins; without one, index stays -1 and SetSelectedSheet turns that into the
    // first sheet.
    for (int i = 0; i < FSheets.size() && index < 0; ++i)
        if (FSheets.at(i).compare(AValue, Qt::CaseInsensitive) == 0)
            index = i;
    SetSelectedSheet(index);
}

void RegisterSpreadsheetConverter()
{
    // Each call makes a new converter with default options; the parent widget is not used.
    SetSpreadsheetFrameFactory(
        [](QWidget*) -> ISpreadsheetToCSVConverter* { return new TSpreadsheetToCSV(); });
}

}  // namespace tb
