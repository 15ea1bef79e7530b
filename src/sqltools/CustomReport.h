#pragma once
// TCustomReport: one custom report, a folder of the reports root holding its
// template ("report.fr3"), its queries (one ".sql" file each, UTF-8 with a
// byte-order mark) and "settings.ini" (the relation and the queries'
// master/detail links). The object loads and saves such a folder, holds the
// queries with their data sets ("<query>_DS") registered with its engine,
// keeps the macro values callers hand in, and generates the report for the
// preview, a PDF file or a printer.
//
// A save never loses the report: the new folder is written beside the old
// one under a hidden name and swapped in when complete.
//
// The preview is a window of the library above: ShowReport reaches it
// through the preview host registered at start (SetReportPreviewHost).
//
// Main thread.

#include "foundation/CustomReportRelation.h"
#include "foundation/Exception.h"
#include "sqltools/ReportEngine.h"

#include <QtCore/QList>
#include <QtCore/QMap>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>
#include <QtGui/QImage>

#include <functional>
#include <memory>
#include <vector>

namespace tb {

class TCustomReportSql;
class TTbConnection;

class ECustomReportError : public Exception {
public:
    using Exception::Exception;
};

// What an editable template entry changes.
enum TReportControlProperty { rcpText, rcpColor, rcpPicture };

// One editable property of a template object, for editing a report's
// visible texts, colours and pictures without the designer.
class TSimpleEditorControl {
public:
    QString FName;  // the template object's (or page's) name
    QString FUserFriendlyName;  // its description, or its name when it has none
    QVariant FValue;  // rcpText: the text; rcpColor: a QColor
    QImage FObjectValue;  // rcpPicture: the picture; null is none
    TReportControlProperty FReportControlProperty = rcpText;
    int FTag = 0;  // a gradient's colour: 1 the start, 2 the end
};
using TSimpleEditorControls = std::vector<std::unique_ptr<TSimpleEditorControl>>;

// Opens the preview of a prepared report (the window library registers it).
class IReportPreviewHost {
public:
    virtual ~IReportPreviewHost() = default;
    // A new non-blocking preview with that caption and default file name;
    // AOnClosed runs once when it closes. The window, for closing it early.
    virtual QObject* OpenPreview(TPreparedReport AReport, const QString& ACaption,
        const QString& ADefaultFileName, std::function<void()> AOnClosed) = 0;
};
IReportPreviewHost* ReportPreviewHost();
void SetReportPreviewHost(IReportPreviewHost* AHost);  // not owned; null for none

class TCustomReport : public QObject {
    Q_OBJECT

public:
    explicit TCustomReport(QObject* AOwner = nullptr);
    ~TCustomReport() override;

    // --- Queries (each also a data set of the engine, "<name>_DS") ---
    // A new query on the report's connection with the text as its script
    // and the report's macro replacement as its hook; its index.
    int AddSQL(const QString& ASQLName, const QString& ASQLText);
    // Throws EArgumentOutOfRange for a bad index (also the accessors below).
    void DeleteSQL(int Index);
    QString SQLName(int Index) const;
    void SetSQLName(int Index, const QString& AValue);
    QString SQLText(int Index) const;
    void SetSQLText(int Index, const QString& AValue);
    int SQLCount() const { return static_cast<int>(FCustomReportSqlList.size()); }
    TCustomReportSql& CustomReportSql(int Index) const;
    // The queries in list order (not owning).
    QList<TCustomReportSql*> CustomReportSqlList() const;
    // The query of that name (exact comparison); null when none has it.
    TCustomReportSql* FindSQL(const QString& AName) const;

    // --- Where it lives ---
    const QString& ReportsDir() const { return FReportsDir; }  // with "/"
    void SetReportsDir(const QString& AValue);
    const QString& FullReportDir() const { return FFullReportDir; }  // with "/"
    const QString& ReportName() const { return FReportName; }
    TTbConnection* Connection() const { return FConnection; }
    // Also the connection of every query.
    void SetConnection(TTbConnection* AValue);

    bool FreeOnClose() const { return FFreeOnClose; }
    void SetFreeOnClose(bool AValue) { FFreeOnClose = AValue; }
    bool Modified() const { return FModified; }
    void SetModified(bool AValue) { FModified = AValue; }
    TCustomReportRelation ReportRelation() const { return FReportRelation; }
    void SetReportRelation(TCustomReportRelation AValue);
    const QStringList& ReportMacroList() const { return FReportMacroList; }

    // --- The template's options ---
    QString ReportOrigName() const;
    QString ReportDescription() const;
    QString ReportAutor() const;
    // release "." major "." minor "(Build: " build ")"
    QString ReportVersion() const;
    int ReportVersionRelease() const;
    int ReportVersionMajor() const;
    int ReportVersionMinor() const;
    int ReportVersionBuild() const;
    QImage ReportPicture() const;

    // The engine: the template and the registered data sets. Callers that
    // draw or print the prepared report themselves reach it here.
    // The pages of the last generation (preview, PDF export or print).
    int GeneratedPages() const { return FGeneratedPages; }
    TReportEngine& frReport() { return FReport; }
    const TReportEngine& frReport() const { return FReport; }

    // --- Folder ---
    // Reads the report folder of the root: its queries (the ".sql" files
    // whose base names are identifiers, or one empty "default"), the
    // template (empty without "report.fr3"), the relation and the links.
    // Throws EInOutError, EReportTemplateError, or ECustomReportError for a
    // name that is not allowed.
    void LoadReport(const QString& AReportName);
    // Writes the folder: the template, one file per query, "settings.ini"
    // (other sections and keys kept). Stale query and template files of the
    // report folder go; its sub-folders and other files stay. On a failure
    // the folder keeps its previous content whole. Throws EInOutError.
    void SaveReport();

    // Opens every query again without parameter values (each ":name" is
    // NULL), so that the designer and the links dialog know their fields.
    // Throws EReportQueryError for the first query that fails (the ones
    // after it stay closed), EReportMacroError for a refused macro value.
    void PrepareSqlsForDesign();

    // A macro value for the queries (Value under ValueName trimmed and
    // upper-cased, replacing an earlier one of that key).
    void AddValueToMap(const QString& ValueName, const QString& Value);
    const QMap<QString, QString>& AdditionalValuesMap() const { return FAdditionalValuesMap; }

    // --- Generation ---
    // Opens the queries (asking for parameters) and generates. False when
    // the user cancelled the parameters. Throws EReportQueryError,
    // EReportMacroError, EReportError.
    bool PrepareReport();
    // The preview of a new generation (an open preview of this object is
    // closed first), with the usage event "Reports". The default file name "<name> (MMMM dd yyyy)",
    // the caption "Report - "<name>"". Throws what PrepareReport throws, and ECustomReportError
    // when no preview host is registered.
    void ShowReport();
    // The report as a PDF file at APath (replaced); false when the user
    // cancelled the parameters (no file is written). Throws as
    // PrepareReport, and EInOutError.
    bool ExportPDF(const QString& APath);
    // On the named printer without a dialog (the default one when empty);
    // false when the user cancelled the parameters. Throws as PrepareReport,
    // and EReportError for an unknown printer (nothing is printed).
    bool Print(const QString& APrinterName);
    // The file name the preview offers: "<name> (December 20 2026)".
    QString DefaultFileName(const QDate& ADate) const;

    // --- Editable template objects ---
    // Entries for the page or band named ASourceName (every page when empty)
    // and its objects of the kinds in ASearchFor. A failure is logged and
    // the entries found so far are returned.
    TSimpleEditorControls GetSimpleEditorControls(
        const QString& ASourceName, const QList<TReportObjectKind>& ASearchFor) const;
    // Writes the entries back to the objects of the same names. A failure is
    // logged and ends the pass.
    void SetSimpleEditorControls(const TSimpleEditorControls& AControls);

    // The four script functions' answers (AMethodName upper-cased); any
    // other name gives an empty text.
    virtual QVariant DoUserFunction(const QString& AMethodName, const QVariantList& AParams);

signals:
    // After the preview of this object closed.
    void PreviewClosed();

protected:
    // Registers the script functions with the engine; the default the four.
    virtual void AddUserFunctions();

private:
    // The data sources, the sandbox and the start of a generation (the
    // parameters asked, every query opened again).
    void SetUpGeneration();
    void ReadReportSettings();
    void RegisterDataSources();
    QString FolderPath(const QString& AFileName) const;
    void OnPreviewClosed();
    void ClosePreview();

    TReportEngine FReport;
    int FGeneratedPages = 0;
    std::vector<std::unique_ptr<TCustomReportSql>> FCustomReportSqlList;
    TTbConnection* FConnection = nullptr;
    QMap<QString, QString> FAdditionalValuesMap;
    QString FReportName;
    QString FReportsDir;
    QString FFullReportDir;
    bool FFreeOnClose = false;
    bool FModified = false;
    TCustomReportRelation FReportRelation = crrNoRelation;
    QStringList FReportMacroList;
    QPointer<QObject> FPreview;
    int FPreviewNumber = 0;  // of the open preview, for the log
    bool FClosingPreview = false;  // closed by this object: no free on close
};

}  // namespace tb
