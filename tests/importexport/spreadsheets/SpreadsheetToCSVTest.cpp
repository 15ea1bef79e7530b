// Workbooks of every kind the import takes (.xlsx and .xlsm written with
// libxlsxwriter, .ods and .xls written by LibreOffice from it) turned into
// CSV files by LibreOffice headless, read back with the import's own CSV
// parser. Without LibreOffice on the path the conversions are skipped with
// the reason; the failures that need no LibreOffice always run.

#include "importexport/SpreadsheetToCSV.h"
#include "foundation/CSVParser.h"
#include "importexport/ui/FrameExcelToCSV.h"
#include "platform/libzip/ZipArchive.h"
#include "platform/xlsxwriter/XlsxWriter.h"
#include "sources/ConverterToCSVLogic.h"
#include "support/ConverterTestFileFrame.h"
#include "support/PrivateSettingsHome.h"
#include "support/QStringPrinter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QUrl>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

#include <gtest/gtest.h>

namespace tb {

using namespace Qt::StringLiterals;

namespace {

// The second sheet holds what a supplier's price list does: a date, numbers,
// an empty cell, a line break and a quote, text beyond ASCII.
const QList<QStringList> kSheetPrices{{u"sku"_s, u"date"_s, u"price"_s, u"note"_s},
    {u"A-1"_s, u"2024-01-15"_s, u"12.5"_s, u"Größe M"_s},
    {u"B-2"_s, u"2024-02-29"_s, u"3"_s, QString()},
    {u"C-3"_s, QString(), u"7.25"_s, u"line 1\nsays \"hi\", twice"_s}};
// The smaller sheet is written first in the workbook, so it is the one a fallback to the first
// sheet must give.
const QList<QStringList> kSheetStock{{u"sku"_s, u"qty"_s}, {u"A-1"_s, u"7"_s}};

// Gives an empty string when the program is not found, which the tests below take as the sign to
// skip.
QString SofficeOnPath()
{
    return QStandardPaths::findExecutable(u"soffice"_s);
}

// Writes both sheets with typed cells, so that the conversion has to format real numbers and dates
// and not just copy text. Row 0 is the heading and stays text in every column.
void WriteWorkbook(const QString& AFile)
{
    TXlsxWriter book(AFile, u"Stock"_s);
    for (int r = 0; r < kSheetStock.size(); ++r)
        for (int c = 0; c < kSheetStock.at(r).size(); ++c)
            if (r > 0 && c == 1)
                book.writeNumber(r, c, kSheetStock.at(r).at(c).toDouble());
            else
                book.writeString(r, c, kSheetStock.at(r).at(c));
    book.addSheet(u"Prices"_s);
    for (int r = 0; r < kSheetPrices.size(); ++r)
        for (int c = 0; c < kSheetPrices.at(r).size(); ++c) {
            const QString& text = kSheetPrices.at(r).at(c);
            // An empty date, as in row C-3, falls through to writeString, because fromString would
            // make an invalid date of it.
            if (r > 0 && c == 1 && !text.isEmpty())
                book.writeDate(r, c, QDate::fromString(text, Qt::ISODate));
            else if (r > 0 && c == 2)
                book.writeNumber(r, c, text.toDouble());
            else
                book.writeString(r, c, text);
        }
    book.commit();
}

// LibreOffice itself writes the other kinds, on a profile of its own.
QString ConvertWithSoffice(const QString& AFile, const QString& AFormat, const QString& AOutDir)
{
    // The profile folder lives until this function returns, so it has to be declared before the
    // process that uses it. A profile of its own also keeps the run apart from a LibreOffice
    // already open on the user's profile, which would otherwise take over the request.
    QTemporaryDir profile;
    QProcess process;
    process.start(SofficeOnPath(),
        {u"--headless"_s, u"--norestore"_s,
            u"-env:UserInstallation="_s + QUrl::fromLocalFile(profile.filePath(u"p"_s)).toString(),
            u"--convert-to"_s, AFormat, u"--outdir"_s, AOutDir, AFile});
    // Waits up to 180000 ms, three minutes. A timeout is recorded as a failure but the function
    // goes on and still returns the expected path, so the caller meets a missing file next.
    EXPECT_TRUE(process.waitForFinished(180000)) << process.readAll().toStdString();
    // LibreOffice names the result after the source: Book.xlsx with the format "ods" becomes
    // Book.ods in the output folder. The section call keeps what stands before a colon, so a
    // format written as extension and filter name would still give the plain extension.
    return QDir(AOutDir).filePath(
        QFileInfo(AFile).completeBaseName() + QLatin1Char('.') + AFormat.section(u':', 0, 0));
}

// Every call extracts to the same file name in ADir, so the bytes are read into memory before the
// next part replaces them.
QByteArray ZipPart(const TZipReader& AZip, int AIndex, const QTemporaryDir& ADir)
{
    const QString file = ADir.filePath(u"part"_s);
    AZip.ExtractTo(AIndex, file);
    QFile part(file);
    EXPECT_TRUE(part.open(QIODevice::ReadOnly));
    return part.readAll();
}

// An .ods whose Basic macro, bound to the document's loading, would write
// AMarker.
void AddLoadMacro(const QString& AOds, const QString& ATarget, const QString& AMarker)
{
    // The archive is rebuilt part by part: two parts are edited on the way, the macro library's
    // three parts are added at the end, and the rest is copied as it is.
    QTemporaryDir dir;
    TZipReader zip(AOds);
    TZipWriter out(ATarget);
    const QByteArray listener =
        "<office:scripts><office:event-listeners><script:event-listener "
        "script:language=\"ooo:script\" script:event-name=\"dom:load\" "
        "xlink:href=\"vnd.sun.star.script:Standard.Module1.Main?language=Basic&amp;location="
        "document\" xlink:type=\"simple\"/></office:event-listeners></office:scripts>";
    // The parts keep the order they have in the source archive.
    for (int i = 0; i < zip.Entries().size(); ++i) {
        const TZipEntryInfo& entry = zip.Entries().at(i);
        // Folder entries carry no data, and the names of the files already hold their full paths.
        if (entry.isDirectory)
            continue;
        QByteArray data = ZipPart(zip, i, dir);
        if (entry.name == u"content.xml") {
            // The empty scripts element goes first, so that the document ends up with one such
            // element, the one inserted next.
            data.replace("<office:scripts/>", "");
            // The inner search finds the start of the root element and the outer one the ">" that
            // ends its opening tag. Adding 1 puts the listener right behind that tag, as the
            // root's first child.
            data.insert(data.indexOf('>', data.indexOf("<office:document-content")) + 1, listener);
        } else if (entry.name == u"META-INF/manifest.xml") {
            // A package's parts are declared in its manifest, so the three Basic files are listed
            // there as well as added to the archive.
            QByteArray entries;
            for (const char* path : {"Basic/script-lc.xml", "Basic/Standard/script-lb.xml",
                     "Basic/Standard/Module1.xml"})
                entries += QByteArray("<manifest:file-entry manifest:full-path=\"") + path
                    + "\" manifest:media-type=\"text/xml\"/>";
            data.replace("</manifest:manifest>", entries + "</manifest:manifest>");
        }
        out.AddData(entry.name, data);
    }
    out.AddData(u"Basic/script-lc.xml"_s,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><library:libraries "
        "xmlns:library=\"http://openoffice.org/2000/library\" "
        "xmlns:xlink=\"http://www.w3.org/1999/xlink\"><library:library library:name=\"Standard\" "
        "library:link=\"false\"/></library:libraries>");
    out.AddData(u"Basic/Standard/script-lb.xml"_s,
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><library:library "
        "xmlns:library=\"http://openoffice.org/2000/library\" library:name=\"Standard\" "
        "library:readonly=\"false\" library:passwordprotected=\"false\"><library:element "
        "library:name=\"Module1\"/></library:library>");
    // The names Standard, Module1 and Main have to match the script address in the listener above,
    // or the load event would find nothing to run. The marker's path is put into a Basic string
    // inside XML without escaping, so it must hold no quote, ampersand or angle bracket.
    out.AddData(u"Basic/Standard/Module1.xml"_s,
        QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><script:module "
                   "xmlns:script=\"http://openoffice.org/2000/script\" script:name=\"Module1\" "
                   "script:language=\"StarBasic\">Sub Main\nDim n As Integer\nn = FreeFile\n"
                   "Open &quot;")
            + AMarker.toUtf8()
            + "&quot; For Output As #n\nPrint #n, &quot;ran&quot;\nClose #n\nEnd "
              "Sub\n</script:module>");
    // Closing completes the archive; the converter can open ATarget only after this.
    out.Close();
}

// The cells of a CSV file as the import reads it in the converter's
// dialect, a line break inside a cell as LF (the parser gives CR LF).
QList<QStringList> ParsedCells(const QString& AFile, const TDelimeterSetting& ADialect)
{
    QList<QStringList> rows;
    TCSVParser parser(AFile, ADialect, fcsUtf8);
    parser.ParseFile(100);
    for (int r = 0; r < parser.RowCount(); ++r) {
        QStringList cells = parser.Rows(r)->Cells();
        for (QString& cell : cells)
            cell.replace(u"\r\n"_s, u"\n"_s);
        rows.append(cells);
    }
    return rows;
}

class SpreadsheetToCSV : public ::testing::Test {
protected:
    // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
    // folder being there.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString path(const QString& AName) const { return dir.filePath(AName); }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(SpreadsheetToCSV, FailuresThatNeedNoLibreOffice)
{
    // A missing file is named before any processor is looked for.
    TSpreadsheetToCSVOptions noOffice;
    // A path that cannot be started gives the same failure on a machine with LibreOffice as on one
    // without it.
    noOffice.SofficeProgram = u"/nonexistent/soffice"_s;
    TSpreadsheetToCSV missing(noOffice);
    const QString absent = path(u"absent.xlsx"_s);
    EXPECT_FALSE(missing.OpenFile(absent));
    EXPECT_EQ(missing.LastError(), u"File \"%1\" not found"_s.arg(absent));

    // Without LibreOffice: the office text, nothing open, nothing saved.
    QFile ods(path(u"Book.ODS"_s));
    ASSERT_TRUE(ods.open(QIODevice::WriteOnly));
    // The file exists, which gets it past the check for a missing file, and its upper-case
    // extension still counts as a spreadsheet. So the error that follows is the one about the
    // office program, although the content is no archive.
    ods.write("not opened");
    ods.close();
    QWidget window;
    new QVBoxLayout(&window);
    TFrameExcelToCSV* frame = TFrameExcelToCSV::CreateFrame(&window);
    frame->Converter().SetOptions(noOffice);
    EXPECT_FALSE(frame->OpenFile(ods.fileName()));
    EXPECT_EQ(frame->LastError(), TSpreadsheetToCSV::ErrorConnectOO());
    EXPECT_TRUE(frame->LastError().startsWith(u"Unable to connect to OpenOffice: "_s));
    EXPECT_EQ(frame->KindOfSpreadsheet(), ksNone);
    // With no workbook open, saving has to fail without creating even an empty file.
    EXPECT_FALSE(frame->SaveFile(path(u"out.csv"_s)));
    EXPECT_FALSE(QFile::exists(path(u"out.csv"_s)));
    // The kind is found with blanks around the name and in upper case. A name that is no
    // spreadsheet gives ksNone here.
    EXPECT_EQ(TSpreadsheetToCSV::KindOfExtension(u" Book.XLSM "_s, ksNone), ksOpenOffice);
    EXPECT_EQ(TSpreadsheetToCSV::KindOfExtension(u"Book.csv"_s, ksNone), ksNone);

    // The sheet asked for before a file is open is only remembered.
    frame->SetTabSheetName(u"Prices"_s);
    EXPECT_EQ(frame->Converter().LastSheetName(), u"Prices"_s);
    // The dialect is known before anything is converted: comma, double quote, quoting on, UTF-8.
    EXPECT_EQ(frame->Delimiter(), u","_s);
    EXPECT_EQ(frame->Quote(), u"\""_s);
    EXPECT_TRUE(frame->UseQuote());
    EXPECT_EQ(frame->FileCharset(), fcsUtf8);
}

TEST_F(SpreadsheetToCSV, EveryKindConvertsTheRememberedSheetToTheImportDialect)
{
    // The skip leaves the test body at once, so nothing below runs without the program. Its
    // message repeats the text a user of the wizard would see.
    if (SofficeOnPath().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not on the path; the wizard shows: "
                     << TSpreadsheetToCSV::ErrorConnectOO().toStdString();
    const QString xlsx = path(u"Book.xlsx"_s);
    WriteWorkbook(xlsx);
    // The bytes are those of the .xlsx; the copy checks that the .xlsm extension is accepted, in
    // upper case too.
    ASSERT_TRUE(QFile::copy(xlsx, path(u"Macros.XLSM"_s)));
    QDir().mkpath(path(u"made"_s));
    const QString ods = ConvertWithSoffice(xlsx, u"ods"_s, path(u"made"_s));
    const QString xls = ConvertWithSoffice(xlsx, u"xls"_s, path(u"made"_s));
    // The names come in workbook order, and the second sheet is not the first by chance: the loop
    // below has to select it by name.
    EXPECT_EQ(
        TSpreadsheetToCSV::ReadSheetNamesFromZip(ods), (QStringList{u"Stock"_s, u"Prices"_s}));

    QWidget window;
    new QVBoxLayout(&window);
    TFrameExcelToCSV* frame = TFrameExcelToCSV::CreateFrame(&window);
    // Set once, before any workbook is open. One frame then opens all four books, so the
    // remembered name has to outlive each change of workbook.
    frame->SetTabSheetName(u"prices"_s);  // remembered in other letter case
    for (const QString& book : {xlsx, path(u"Macros.XLSM"_s), ods, xls}) {
        SCOPED_TRACE(book.toStdString());
        ASSERT_TRUE(frame->OpenFile(book)) << frame->LastError().toStdString();
        EXPECT_EQ(frame->KindOfSpreadsheet(), ksOpenOffice);
        QStringList listed;
        for (int i = 0; i < frame->cbTabSheet()->count(); ++i)
            listed.append(frame->cbTabSheet()->itemText(i));
        EXPECT_EQ(listed, (QStringList{u"Stock"_s, u"Prices"_s}));
        // "prices" was asked for, and the frame reports "Prices", the spelling in the workbook.
        EXPECT_EQ(frame->TabSheetName(), u"Prices"_s);

        // The suffix keeps the four results apart: xlsx.csv, XLSM.csv, ods.csv and xls.csv.
        const QString csv = path(QFileInfo(book).suffix() + u".csv"_s);
        ASSERT_TRUE(frame->SaveFile(csv)) << frame->LastError().toStdString();
        // The same cells must come back from all four kinds: dates as 2024-01-15 whatever the
        // locale shows, 12.5 with a point, 3 without decimals, and the empty cells empty.
        EXPECT_EQ(ParsedCells(csv, frame->WrittenDialect()), kSheetPrices);
        QFile written(csv);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        const QByteArray bytes = written.readAll();
        // These three bytes are the UTF-8 byte order mark, which must not stand before the first
        // heading.
        EXPECT_FALSE(bytes.startsWith("\xEF\xBB\xBF"));
        // The literal is split because "e" is a hex digit: written in one piece, \x9Fe would be
        // read as a single escape.
        EXPECT_TRUE(bytes.contains("Gr\xC3\xB6\xC3\x9F"
                                   "e M"))
            << "UTF-8";
        // Checks the raw bytes, since the parser's result hides them: the line break inside the
        // cell is a bare LF, and the quotes are doubled within a quoted cell.
        EXPECT_TRUE(bytes.contains("\"line 1\nsays \"\"hi\"\", twice\"")) << bytes.toStdString();
    }

    // A remembered sheet the next workbook lacks selects its first one.
    frame->SetTabSheetName(u"Nope"_s);
    // The last workbook of the loop is still open, so the unknown name takes effect at once and
    // falls back to the first sheet.
    EXPECT_EQ(frame->TabSheetName(), u"Stock"_s);
    ASSERT_TRUE(frame->SaveFile(path(u"stock.csv"_s)));
    EXPECT_EQ(ParsedCells(path(u"stock.csv"_s), frame->WrittenDialect()), kSheetStock);
}

TEST_F(SpreadsheetToCSV, MacroOfTheWorkbookDoesNotRunAndNoProfileIsLeft)
{
    if (SofficeOnPath().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not on the path";
    const QString xlsx = path(u"Book.xlsx"_s);
    WriteWorkbook(xlsx);
    QDir().mkpath(path(u"made"_s));
    const QString ods = ConvertWithSoffice(xlsx, u"ods"_s, path(u"made"_s));
    const QString marker = path(u"macro-ran.txt"_s);
    AddLoadMacro(ods, path(u"Macro.ods"_s), marker);

    QDir().mkpath(path(u"temp"_s));
    TSpreadsheetToCSVOptions options;
    // A folder used by nothing else makes it possible to demand that it be empty afterwards.
    options.TempFolder = path(u"temp"_s);
    TSpreadsheetToCSV converter(options);
    ASSERT_TRUE(converter.OpenFile(path(u"Macro.ods"_s))) << converter.LastError().toStdString();
    EXPECT_EQ(converter.SheetNames(), (QStringList{u"Stock"_s, u"Prices"_s}));
    converter.SetTabSheetName(u"Stock"_s);
    // The conversion has to succeed before the marker is looked at; had the document not been
    // loaded, a missing marker would prove nothing.
    ASSERT_TRUE(converter.SaveFile(path(u"stock.csv"_s))) << converter.LastError().toStdString();
    EXPECT_EQ(ParsedCells(path(u"stock.csv"_s), converter.WrittenDialect()), kSheetStock);
    EXPECT_FALSE(QFile::exists(marker)) << "the document's macro ran";
    EXPECT_TRUE(QDir(path(u"temp"_s)).isEmpty()) << "the throwaway profile is deleted";

    // Cancel kills LibreOffice and leaves no file.
    converter.SetCancelCheck([] { return true; });
    EXPECT_FALSE(converter.SaveFile(path(u"cancelled.csv"_s)));
    EXPECT_FALSE(QFile::exists(path(u"cancelled.csv"_s)));
    // A cancelled run reports the general conversion error, with the source's kind in it.
    EXPECT_EQ(converter.LastError(), u"Cannot convert ODS to CSV format"_s);
    EXPECT_TRUE(QDir(path(u"temp"_s)).isEmpty());
}

TEST_F(SpreadsheetToCSV, UnattendedImportConvertsTheSavedSheet)
{
    if (SofficeOnPath().isEmpty())
        GTEST_SKIP() << "LibreOffice (soffice) is not on the path";
    test::PrivateSettingsHome home;
    // The converter gets its spreadsheet frame through a process-wide factory, set here and
    // emptied at the end of the test.
    RegisterFrameExcelToCSV();
    const QString xlsx = path(u"Supplier.xlsx"_s);
    WriteWorkbook(xlsx);
    test::TConverterTestFileFrame file(xlsx);
    // No window: what a scheduled import converts through.
    TConverterToCSV converter({&file, nullptr, nullptr, QString()});
    // The saved settings are the separator followed by the sheet's name, with nothing in front of
    // the separator. The same text has to come back from GetSettings after the conversion.
    converter.SetSettings(TConverterToCSV::SettingsSeparator() + u"Prices"_s);
    // Preparing comes before converting, and each step has its own assertion so that the failing
    // one can be told from the log.
    ASSERT_TRUE(converter.PrepeareConverting())
        << converter.LastConvertInfo().LastError.toStdString();
    ASSERT_TRUE(converter.Convert()) << converter.LastConvertInfo().LastError.toStdString();
    EXPECT_EQ(converter.LastConvertInfo().SourceType, stExcel);
    EXPECT_EQ(
        converter.LastConvertInfo().DelimiterSettings, TDelimeterSetting::Create(u","_s, u"\""_s));
    EXPECT_EQ(file.FileCharset(), fcsUtf8);
    // The file frame now points at the converted CSV instead of the workbook, so the import that
    // follows reads the CSV with the dialect in LastConvertInfo.
    EXPECT_NE(file.CachedFilePath(), xlsx);
    EXPECT_EQ(ParsedCells(file.CachedFilePath(), converter.LastConvertInfo().DelimiterSettings),
        kSheetPrices);
    EXPECT_EQ(converter.GetSettings(), TConverterToCSV::SettingsSeparator() + u"Prices"_s);
    SetSpreadsheetFrameFactory({});
}

}  // namespace tb
