#pragma once
// Spreadsheets (.xls, .xlsx, .xlsm, .ods) turned into CSV files for the
// import: the sheet names are read from the workbook itself (the zip
// entries of .xlsx, .xlsm and .ods; LibreOffice's one-file-per-sheet export
// for the others), and the chosen sheet is written by LibreOffice headless.
// LibreOffice runs on files from suppliers, so it is started with an
// argument list (no shell), on a throwaway profile (its default macro
// security: macros inside a document are not run) that is deleted after
// every conversion, with a time-out and a kill on cancel. No operation
// throws: failures give false with the text in LastError, details go to
// the log. One thread at a time (the one that made it).

#include "importexport/ConverterToCSV.h"

#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

enum TKindOfSpreadsheet { ksNone = 0, ksExcel = 1, ksOpenOffice = 2, ksExcelAlt = 3 };

struct TSpreadsheetToCSVOptions {
    // The LibreOffice program; blank: "soffice", then "libreoffice", on the path.
    QString SofficeProgram;
    int TimeoutMs = 180000;  // one conversion at most
    // Where the throwaway profile and the output go; blank: the system's temp folder.
    QString TempFolder;
};

class TSpreadsheetToCSV : public ISpreadsheetToCSVConverter {
public:
    explicit TSpreadsheetToCSV(TSpreadsheetToCSVOptions AOptions = {});
    ~TSpreadsheetToCSV() override;

    // The kind by extension (letter case ignored): every spreadsheet goes
    // through LibreOffice here; anything else leaves ACurrent.
    static TKindOfSpreadsheet KindOfExtension(
        const QString& AFileName, TKindOfSpreadsheet ACurrent);
    void SetOptions(TSpreadsheetToCSVOptions AOptions) { FOptions = std::move(AOptions); }
    // The LibreOffice program found; empty when there is none.
    QString SofficeProgram() const;
    // The sheet names stored in an .xlsx, .xlsm or .ods file. Throws
    // EZipError or EInOutError.
    static QStringList ReadSheetNamesFromZip(const QString& AFileName);

    // False with LastError ("File "%s" not found", the text of
    // error_connect_oo without LibreOffice); AKind ksNone: by extension.
    bool OpenFile(const QString& AFileName, TKindOfSpreadsheet AKind);
    bool OpenFile(const QString& AFileName) override { return OpenFile(AFileName, ksNone); }
    // Writes the selected sheet; false without an open file or when the
    // conversion failed, timed out or was cancelled.
    bool SaveFile(const QString& ACSVFile) override;
    void CloseFile();

    QStringList SheetNames() const { return FSheets; }
    // The selected sheet (empty when none is open).
    QString TabSheetName() const override;
    // Without an open file only remembered; else the entry of that name
    // (letter case ignored), or the first.
    void SetTabSheetName(const QString& AValue) override;
    QString LastSheetName() const { return FLastSheetName; }
    void SetLastSheetName(const QString& AValue) { FLastSheetName = AValue; }
    int SelectedSheet() const { return FSelected; }
    void SetSelectedSheet(int AIndex);

    QString LastError() const override { return FLastError; }
    QString OpenedFileName() const { return FOpenedFileName; }
    TKindOfSpreadsheet KindOfSpreadsheet() const { return FKind; }
    // "," between cells, double quotes, UTF-8, whatever the processor.
    TFileCharset FileCharset() const override { return fcsUtf8; }
    TDelimeterSetting WrittenDialect() const override;

    // Polled while LibreOffice works; true kills it.
    void SetCancelCheck(std::function<bool()> ACancelled) { FCancelled = std::move(ACancelled); }
    // The text of error_connect_oo.
    static QString ErrorConnectOO();

private:
    // Runs one conversion of the open file into AOutDir; false with the
    // reason in AError. AOutput gets what LibreOffice printed.
    bool RunConversion(
        const QString& AOutDir, int ASheetNumber, QString& AError, QString* AOutput = nullptr);
    bool ReadSheetNamesByExport();

    TSpreadsheetToCSVOptions FOptions;
    TKindOfSpreadsheet FKind = ksNone;
    QString FOpenedFileName;
    QString FLastSheetName;
    QString FLastError;
    QStringList FSheets;
    int FSelected = -1;
    // The sheets as the one-file-per-sheet export wrote them (by index).
    struct TExported;
    std::unique_ptr<TExported> FExported;
    std::function<bool()> FCancelled;
};

// A converter without a window for imports that run unattended (call once
// at start); the wizard's widget library replaces it with its frame.
void RegisterSpreadsheetConverter();

}  // namespace tb
