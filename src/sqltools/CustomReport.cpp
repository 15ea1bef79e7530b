/*
 * Keeps a custom report as a folder: a template, a .sql file for each query and a settings file
 * with the links between master and detail queries. LoadReport fills the template and query list
 * from the folder, and SaveReport writes them back through a side folder. The engine FReport is
 * handed plain pointers to the queries, so the sources are registered again when the list changes
 * and before each generation. ShowReport, ExportPDF and Print share SetUpGeneration, whose start
 * callback ends a cancelled run with an exception that they turn into a quiet return.
 */
#include "sqltools/CustomReport.h"

#include "app/AnalyticTracker.h"
#include "foundation/Exception.h"
#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "settings/IniFile.h"
#include "shopmodel/ImageTransfer.h"
#include "sqltools/CustomReportSql.h"
#include "sqltools/CustomReportsFolder.h"
#include "sqltools/ReportExport.h"
#include "sqltools/ReportMacros.h"
#include "sqltools/ReportParamTable.h"

#include <QtCore/QDate>
#include <QtCore/QDir>
#include <QtCore/QDirIterator>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QLocale>
#include <QtCore/QStringConverter>
#include <QtCore/QUuid>
#include <QtGui/QColor>

#include <set>

namespace tb {

namespace {

const QString kCustomReportTemplateFile = QStringLiteral("report.fr3");
const QString kCustomReportSettingsFile = QStringLiteral("settings.ini");
const QString kCustomReportSqlSuffix = QStringLiteral(".sql");

// Returns a reference to the pointer, so the getter and the setter share one slot. It is null
// until a host is set, and the host is not owned here.
IReportPreviewHost*& CustomReportPreviewHostSlot()
{
    static IReportPreviewHost* host = nullptr;
    return host;
}

// The end of a generation whose parameters the user cancelled.
class ECustomReportCancelled : public Exception {
public:
    ECustomReportCancelled() : Exception(QStringLiteral("Cancelled")) { }
};

// A query file's text: a byte-order mark chooses the encoding, else UTF-8.
QString CustomReportSqlFileText(const QString& AFileName)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("Cannot read %1: %2").arg(AFileName, file.errorString()));
    const QByteArray bytes = file.readAll();
    const auto bom = QStringConverter::encodingForData(bytes);
    // The decoder drops a leading byte-order mark, so the mark SaveReport writes does not come
    // back as part of the SQL text.
    QStringDecoder decoder(bom.value_or(QStringConverter::Utf8));
    return decoder.decode(bytes);
}

// A short write or a failed flush counts as failure too, so a full disk does not pass for a saved
// file.
void CustomReportWriteFile(const QString& AFileName, const QByteArray& ABytes)
{
    QFile file(AFileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
        || file.write(ABytes) != ABytes.size() || !file.flush())
        throw EInOutError(QStringLiteral("Cannot write %1: %2").arg(AFileName, file.errorString()));
}

// Takes a path relative to the report folder: "orders.SQL" is a query file, "old/orders.sql" is
// not, since LoadReport reads the top level only.
bool IsTopLevelQueryFile(const QString& ARelativePath)
{
    return !ARelativePath.contains(QLatin1Char('/'))
        && ARelativePath.endsWith(kCustomReportSqlSuffix, Qt::CaseInsensitive);
}

// Everything of the report folder except its query files and template,
// which the save writes anew; sub-folders and other files are kept whole.
void CopyCustomReportFolderKeeping(const QString& AFrom, const QString& ATo)
{
    const QDir from(AFrom);
    QDirIterator it(AFrom, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        const QFileInfo info = it.fileInfo();
        const QString relative = from.relativeFilePath(info.filePath());
        // Written anew: not copied, so that no link of that name leads the
        // write elsewhere. A real folder of such a name stays (and fails the
        // write, leaving the previous version).
        const bool realFolder = info.isDir() && !info.isSymLink();
        // The settings file is not among the names skipped, so it is copied and SaveReport then
        // writes its entries into the copy.
        if (!realFolder && (IsTopLevelQueryFile(relative) || relative == kCustomReportTemplateFile))
            continue;
        const QString target = ATo + QLatin1Char('/') + relative;
        // Links are tested before folders because isDir() follows a link: a link to a folder would
        // otherwise become a real, empty folder. symLinkTarget() gives an absolute path, so a link
        // into the report's own folder points at its final place and not at the staging one.
        if (info.isSymLink()) {
            if (!QFile::link(info.symLinkTarget(), target))
                throw EInOutError(QStringLiteral("Cannot copy %1").arg(info.filePath()));
        } else if (info.isDir()) {
            if (!QDir().mkpath(target))
                throw EInOutError(QStringLiteral("Cannot create the folder ") + target);
        } else {
            QFile source(info.filePath());
            if (!source.copy(target))
                throw EInOutError(QStringLiteral("Cannot copy %1: %2")
                                      .arg(info.filePath(), source.errorString()));
        }
    }
}

// A hidden name beside the report folder, which no listing takes for a report.
QString CustomReportSideFolder(const QString& ARoot, const QString& AName, const QString& AKind)
{
    // For the report "Sales" and the kind "old" the name is ".Sales.old-" and a fresh UUID, so
    // leftovers of an earlier save cannot collide with it. ARoot must end with a slash. Being in
    // the same parent folder, it can be swapped with the report folder by a plain rename.
    return ARoot + QLatin1Char('.') + AName + QLatin1Char('.') + AKind + QLatin1Char('-')
        + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

}  // namespace

IReportPreviewHost* ReportPreviewHost()
{
    return CustomReportPreviewHostSlot();
}

void SetReportPreviewHost(IReportPreviewHost* AHost)
{
    CustomReportPreviewHostSlot() = AHost;
}

TCustomReport::TCustomReport(QObject* AOwner)
    : QObject(AOwner), FReportsDir(GetCustomReportsDir()), FReportMacroList(tb::ReportMacroList())
{
    AddUserFunctions();
}

TCustomReport::~TCustomReport()
{
    // The order matters: the preview shows pages held by FReport, and the data sources point at
    // the queries, so each user goes before what it uses. An exception must not leave a
    // destructor, hence the log.
    try {
        ClosePreview();
        FReport.clearDataSources();
        FCustomReportSqlList.clear();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TCustomReport.Destroy"));
    }
}

// --- Queries ----------------------------------------------------------------------------------

int TCustomReport::AddSQL(const QString& ASQLName, const QString& ASQLText)
{
    auto sql = std::make_unique<TCustomReportSql>(FConnection);
    sql->SetName(ASQLName);
    sql->SetSQLScript(ASQLText);
    // The callback reads the macro list and the value map when it is called, not now, so values
    // added by AddValueToMap after the query still count. It captures this, which is sound because
    // the report owns its queries.
    sql->SetNormalizeBeforeOpen([this](const QString& AText) {
        return ReplaceReportMacros(AText, FReportMacroList, FAdditionalValuesMap);
    });
    FCustomReportSqlList.push_back(std::move(sql));
    RegisterDataSources();
    FModified = true;
    return SQLCount() - 1;
}

TCustomReportSql& TCustomReport::CustomReportSql(int Index) const
{
    // The index methods for names and texts rely on this check; a bad index throws before they
    // change anything.
    if (Index < 0 || Index >= SQLCount())
        throw EArgumentOutOfRange();
    return *FCustomReportSqlList[static_cast<size_t>(Index)];
}

void TCustomReport::DeleteSQL(int Index)
{
    CustomReportSql(Index);
    // The engine's source goes first, since the erase below destroys the query it points at.
    FReport.removeDataSource(CustomReportSql(Index).DataSetName());
    FCustomReportSqlList.erase(FCustomReportSqlList.begin() + Index);
    RegisterDataSources();
    FModified = true;
}

QString TCustomReport::SQLName(int Index) const
{
    return CustomReportSql(Index).Name();
}

void TCustomReport::SetSQLName(int Index, const QString& AValue)
{
    // Data sources carry the query's DataSetName and that of its master, so they are registered
    // again after the name is set.
    CustomReportSql(Index).SetName(AValue);
    RegisterDataSources();
    FModified = true;
}

QString TCustomReport::SQLText(int Index) const
{
    return CustomReportSql(Index).SQLScript();
}

void TCustomReport::SetSQLText(int Index, const QString& AValue)
{
    CustomReportSql(Index).SetSQLScript(AValue);
    FModified = true;
}

QList<TCustomReportSql*> TCustomReport::CustomReportSqlList() const
{
    QList<TCustomReportSql*> result;
    for (const auto& sql : FCustomReportSqlList)
        result << sql.get();
    return result;
}

// The comparison is case-sensitive, and the result is null when no query has the name. The pointer
// stays owned by the report.
TCustomReportSql* TCustomReport::FindSQL(const QString& AName) const
{
    for (const auto& sql : FCustomReportSqlList) {
        if (sql->Name() == AName)
            return sql.get();
    }
    return nullptr;
}

void TCustomReport::RegisterDataSources()
{
    // Rebuilds the whole set instead of patching it, so a changed name or link leaves no old entry
    // behind. A query without a master is registered with empty link fields.
    FReport.clearDataSources();
    for (const auto& sql : FCustomReportSqlList) {
        TReportDataSource source;
        source.name = sql->DataSetName();
        source.dataSet = sql.get();
        if (const TCustomReportSql* master = sql->MasterSource()) {
            source.masterName = master->DataSetName();
            source.masterFields = sql->MasterFields();
            source.detailFields = sql->DetailFields();
        }
        FReport.addDataSource(source);
    }
}

// --- Where it lives ---------------------------------------------------------------------------

void TCustomReport::SetReportsDir(const QString& AValue)
{
    // Paths are joined by plain concatenation, so the slash is part of the value: "D:/reports"
    // becomes "D:/reports/". An empty value stays empty, as a lone slash would mean the root of
    // the file system.
    FReportsDir =
        AValue.isEmpty() || AValue.endsWith(QLatin1Char('/')) ? AValue : AValue + QLatin1Char('/');
}

void TCustomReport::SetConnection(TTbConnection* AValue)
{
    // Queries already in the list get the new connection here; those added later take it from
    // FConnection in AddSQL.
    FConnection = AValue;
    for (const auto& sql : FCustomReportSqlList)
        sql->SetConnection(AValue);
}

void TCustomReport::SetReportRelation(TCustomReportRelation AValue)
{
    // Setting the same relation again does not mark the report as modified.
    if (AValue == FReportRelation)
        return;
    FReportRelation = AValue;
    FModified = true;
}

QString TCustomReport::FolderPath(const QString& AFileName) const
{
    // Needs FFullReportDir, which LoadReport sets. An empty file name checks the report folder
    // itself.
    const QString path = FFullReportDir + AFileName;
    if (!IsPathInsideRoot(FReportsDir, path))
        throw ECustomReportError(
            QStringLiteral("The file \"%1\" lies outside the reports folder").arg(path));
    return path;
}

// --- Template options -------------------------------------------------------------------------

QString TCustomReport::ReportOrigName() const
{
    return FReport.reportTemplate().reportName;
}

QString TCustomReport::ReportDescription() const
{
    return FReport.reportTemplate().description;
}

QString TCustomReport::ReportAutor() const
{
    return FReport.reportTemplate().author;
}

QString TCustomReport::ReportVersion() const
{
    // Release comes before major here: release 1, major 2, minor 3 and build 4 give "1.2.3(Build:
    // 4)".
    return QStringLiteral("%1.%2.%3(Build: %4)")
        .arg(ReportVersionRelease())
        .arg(ReportVersionMajor())
        .arg(ReportVersionMinor())
        .arg(ReportVersionBuild());
}

int TCustomReport::ReportVersionRelease() const
{
    return FReport.reportTemplate().versionRelease;
}

int TCustomReport::ReportVersionMajor() const
{
    return FReport.reportTemplate().versionMajor;
}

int TCustomReport::ReportVersionMinor() const
{
    return FReport.reportTemplate().versionMinor;
}

int TCustomReport::ReportVersionBuild() const
{
    return FReport.reportTemplate().versionBuild;
}

QImage TCustomReport::ReportPicture() const
{
    return FReport.reportTemplate().picture;
}

// --- Folder -----------------------------------------------------------------------------------

void TCustomReport::LoadReport(const QString& AReportName)
{
    // The name is checked before it becomes part of a path, and the printable form is used in the
    // message because a refused name may hold odd characters.
    if (!IsSafeReportName(AReportName))
        throw ECustomReportError(QStringLiteral("\"%1\" is not a report name")
                                     .arg(CustomReportsPrintableName(AReportName)));
    FReportName = AReportName;
    FFullReportDir = FReportsDir + AReportName + QLatin1Char('/');
    // Called for its exception only: a folder outside the reports root ends the load before the
    // current queries are dropped.
    FolderPath(QString());

    // The sources point at the queries, so they are cleared before the list.
    FReport.clearDataSources();
    FCustomReportSqlList.clear();

    const QDir folder(FFullReportDir);
    // A folder that does not exist gives an empty list, not an error. Sorting by name fixes the
    // order of the queries and so their indexes.
    const QStringList files = folder.entryList(QStringList{QStringLiteral("*.sql")},
        QDir::Files | QDir::Hidden, QDir::Name | QDir::IgnoreCase);
    for (const QString& file : files) {
        // The ending is cut by length because the filter ignores case: "Orders.SQL" becomes
        // "Orders".
        const QString name = file.left(file.size() - kCustomReportSqlSuffix.size());
        if (!IsValidSqlName(name)) {
            LogStr(QStringLiteral("Skipped the query file \"%1\" of the report \"%2\": its name is "
                                  "not an identifier")
                       .arg(CustomReportsPrintableName(file), AReportName),
                QStringLiteral("TCustomReport.LoadReport"));
            continue;
        }
        AddSQL(name, CustomReportSqlFileText(FolderPath(file)));
    }
    // After a load there is at least one query, even if the folder held none or only skipped
    // files.
    if (FCustomReportSqlList.empty())
        AddSQL(QStringLiteral("default"), QString());

    // Cleared first, so a folder without a template does not keep the one of the report loaded
    // before.
    FReport.reportTemplate().clear();
    const QString templateFile = FolderPath(kCustomReportTemplateFile);
    if (QFileInfo::exists(templateFile))
        FReport.setTemplate(TReportTemplate::loadFromFile(templateFile));

    // Has to follow the loop above, because the links are resolved by looking the queries up by
    // name.
    ReadReportSettings();
    // AddSQL set the flag for each query; a report just loaded counts as unmodified.
    FModified = false;
}

void TCustomReport::ReadReportSettings()
{
    const QString fileName = FolderPath(kCustomReportSettingsFile);
    // Read before the test below, so the relation is set even when the folder has no settings
    // file.
    FReportRelation = ReadReportRelation(FFullReportDir);
    if (!QFileInfo::exists(fileName))
        return;
    const TTbIniFile ini(fileName);
    for (const auto& sql : FCustomReportSqlList) {
        if (!ini.SectionExists(sql->Name()))
            continue;
        const QString masterName = ini.ReadString(sql->Name(), QStringLiteral("MasterSource"), {});
        // A name that matches no query gives null, and the query then stays without a master.
        TCustomReportSql* master = FindSQL(masterName);
        // A query that is its own master, directly or through others, would
        // never end a generation.
        for (const TCustomReportSql* up = master; up; up = up->MasterSource()) {
            // The walk climbs from the proposed master. Say A already has master B, and B now
            // names A: the walk meets A, then B, which is the query itself, so B's link is dropped
            // and A's stays. Links accepted so far form no ring, so the walk ends.
            if (up == sql.get()) {
                LogStr(QStringLiteral("Master detail sql relation ignored: \"%1\" would be its own "
                                      "master")
                           .arg(sql->Name()),
                    QStringLiteral("TCustomReport.ReadReportSettings"));
                master = nullptr;
                break;
            }
        }
        sql->SetMasterSource(master);
        if (!master)
            continue;
        sql->SetMasterFields(ini.ReadString(sql->Name(), QStringLiteral("MasterFields"), {}));
        sql->SetDetailFields(ini.ReadString(sql->Name(), QStringLiteral("DetailFields"), {}));
        LogStr(QStringLiteral("Loaded master detail sql relation:\r\nMaster: ") + master->Name()
                + QStringLiteral("; Master Fields: ") + sql->MasterFields() + QStringLiteral("\r\n")
                + QStringLiteral("Detail: ") + sql->Name() + QStringLiteral("; Detail Fields: ")
                + sql->DetailFields(),
            QStringLiteral("TCustomReport.ReadReportSettings"));
    }
    // AddSQL registered the queries before their links were known, so they are registered once
    // more with them.
    RegisterDataSources();
}

void TCustomReport::SaveReport()
{
    if (!IsSafeReportName(FReportName))
        throw ECustomReportError(QStringLiteral("\"%1\" is not a report name")
                                     .arg(CustomReportsPrintableName(FReportName)));
    // cleanPath takes off the trailing slash, leaving a plain folder path for the renames below.
    const QString reportDir = QDir::cleanPath(FolderPath(QString()));
    std::set<QString> names;
    for (const auto& sql : FCustomReportSqlList) {
        // A query file of another name would not be read back (or would lie
        // elsewhere): the save is refused before anything is written.
        if (!IsValidSqlName(sql->Name()))
            throw ECustomReportError(QStringLiteral("The query name \"%1\" is not an identifier")
                                         .arg(CustomReportsPrintableName(sql->Name())));
        if (!names.insert(sql->Name()).second)
            throw ECustomReportError(
                QStringLiteral("Two queries are named \"%1\"").arg(sql->Name()));
    }
    if (!QDir().mkpath(FReportsDir))
        throw EInOutError(QStringLiteral("Cannot create the folder ") + FReportsDir);

    // The new folder is made whole beside the old one and swapped in, so a
    // failed write leaves the previous version as it was.
    const QString staging =
        CustomReportSideFolder(FReportsDir, FReportName, QStringLiteral("saving"));
    // Clears a half-made folder on any exception. After a successful swap the staging name no
    // longer exists and the guard does nothing.
    const TScopeExit removeStaging([&] {
        if (QFileInfo::exists(staging))
            QDir(staging).removeRecursively();
    });
    if (!QDir().mkpath(staging))
        throw EInOutError(QStringLiteral("Cannot create the folder ") + staging);
    // Tells replacing a report from creating one: only the first has files to carry over and an
    // old folder to move away.
    const bool existed = QFileInfo(reportDir).isDir();
    if (existed)
        CopyCustomReportFolderKeeping(reportDir, staging);

    FReport.reportTemplate().saveToFile(staging + QLatin1Char('/') + kCustomReportTemplateFile);
    for (const auto& sql : FCustomReportSqlList) {
        const QString fileName = staging + QLatin1Char('/') + sql->Name() + kCustomReportSqlSuffix;
        // The byte-order mark makes the encoding plain to the loader, which picks its decoder by
        // it.
        CustomReportWriteFile(fileName, QByteArray("\xEF\xBB\xBF") + sql->SQLScript().toUtf8());
    }

    const QString iniName = staging + QLatin1Char('/') + kCustomReportSettingsFile;
    TTbIniFile ini(iniName);
    ini.WriteString(QStringLiteral("Default"), QStringLiteral("ReportRelation"),
        QString::number(FReportRelation));
    for (const auto& sql : FCustomReportSqlList) {
        if (const TCustomReportSql* master = sql->MasterSource()) {
            ini.WriteString(sql->Name(), QStringLiteral("MasterSource"), master->Name());
            ini.WriteString(sql->Name(), QStringLiteral("MasterFields"), sql->MasterFields());
            ini.WriteString(sql->Name(), QStringLiteral("DetailFields"), sql->DetailFields());
        }
    }
    ini.SaveToFile(iniName, TIniEncoding::Ansi, TIniLayout::MemIni);

    if (existed) {
        // Two renames make the swap: "Sales" becomes ".Sales.old-…", then ".Sales.saving-…"
        // becomes "Sales". Moving the old folder away first is needed because a rename does not
        // replace an existing folder.
        const QString previous =
            CustomReportSideFolder(FReportsDir, FReportName, QStringLiteral("old"));
        if (!QDir().rename(reportDir, previous))
            throw EInOutError(QStringLiteral("Cannot replace the folder ") + reportDir);
        if (!QDir().rename(staging, reportDir)) {
            // The new folder could not take the name, so the old one gets it back before the error
            // is raised.
            QDir().rename(previous, reportDir);
            throw EInOutError(QStringLiteral("Cannot replace the folder ") + reportDir);
        }
        // The new version is in place by now, so a leftover of the old one is only logged and does
        // not fail the save.
        if (!QDir(previous).removeRecursively())
            LogStr(QStringLiteral("Cannot remove the previous version ") + previous,
                QStringLiteral("TCustomReport.SaveReport"));
    } else if (!QDir().rename(staging, reportDir)) {
        throw EInOutError(QStringLiteral("Cannot create the folder ") + reportDir);
    }
    // Reached only when the swap succeeded; after an exception the report still counts as modified
    // if it did before.
    FModified = false;
}

void TCustomReport::PrepareSqlsForDesign()
{
    // A pass of its own: all queries are closed before the first is opened, so none opens beside
    // another that is still open from before.
    for (const auto& sql : FCustomReportSqlList)
        sql->Close();
    for (const auto& sql : FCustomReportSqlList) {
        // Design mode opens the queries without a parameter data set, unlike a generation, which
        // goes through BeginReportGeneration.
        sql->SetParamDataSet(nullptr);
        try {
            sql->Open();
        } catch (const EReportMacroError&) {
            // Macro errors pass through as they are; other errors are wrapped below so that the
            // message is tied to the query that failed.
            throw;
        } catch (const std::exception& e) {
            throw EReportQueryError(sql->Name(), ExceptionText(e));
        }
    }
}

void TCustomReport::AddValueToMap(const QString& ValueName, const QString& Value)
{
    FAdditionalValuesMap.insert(ReportMacroKey(ValueName), Value);
}

// --- Generation -------------------------------------------------------------------------------

void TCustomReport::AddUserFunctions()
{
    FReport.setUserFunctions(
        DefaultReportFunctionNames(), [this](const QString& AName, const QVariantList& AArgs) {
            return DoUserFunction(AName, AArgs);
        });
}

QVariant TCustomReport::DoUserFunction(const QString& AMethodName, const QVariantList& AParams)
{
    return FReport.defaultUserFunction(AMethodName, AParams);
}

void TCustomReport::SetUpGeneration()
{
    RegisterDataSources();
    // Set before each generation because both folders can differ from the last run: LoadReport
    // changes the report folder.
    FReport.setSandbox(TReportSandbox{FFullReportDir, TLocalImageTransfer::ImageFolder()});
    // The engine calls this when it begins a document. An exception is the way out of the engine's
    // run when the user cancels; PrepareReport, ExportPDF and Print catch this type alone, so
    // other errors reach the caller.
    FReport.setBeginDocument([this] {
        if (!BeginReportGeneration(CustomReportSqlList(), ReportParamFileName(FReportsDir)))
            throw ECustomReportCancelled();
    });
}

bool TCustomReport::PrepareReport()
{
    SetUpGeneration();
    try {
        FReport.prepare();
    } catch (const ECustomReportCancelled&) {
        // On a cancel FGeneratedPages keeps the count of the previous run.
        return false;
    }
    FGeneratedPages = FReport.prepared().pageCount();
    return true;
}

QString TCustomReport::DefaultFileName(const QDate& ADate) const
{
    // The month name follows the default locale, so the suggested name differs from one language
    // to another.
    return FReportName + QLatin1Char(' ')
        + QLocale().toString(ADate, QStringLiteral("(MMMM dd yyyy)"));
}

void TCustomReport::ClosePreview()
{
    if (!FPreview)
        return;
    LogStr(QStringLiteral("Freeing older dialog %1").arg(FPreviewNumber),
        QStringLiteral("TCustomReport.ShowReport"));
    // Deleting the window can run its close callback. The flag makes OnPreviewClosed ignore that,
    // or a report with FFreeOnClose would schedule its own deletion while ShowReport is only
    // replacing the preview.
    FClosingPreview = true;
    const TScopeExit reset([this] { FClosingPreview = false; });
    // A child window goes with the frame the main window gave it.
    QObject* window = FPreview.data();
    // Deleting only the inner window would leave an empty frame in the main window.
    if (window->parent() && window->parent()->inherits("QMdiSubWindow"))
        window = window->parent();
    delete window;
}

void TCustomReport::ShowReport()
{
    // Checked first, so without a host the call throws before an open preview is closed or a query
    // runs.
    IReportPreviewHost* host = ReportPreviewHost();
    if (!host)
        throw ECustomReportError(QStringLiteral("No report preview is available"));
    // The old preview was opened on FReport.prepared(), which PrepareReport is about to fill anew,
    // so it must be gone by then. A cancel afterwards therefore leaves no preview open.
    ClosePreview();
    if (TGoogleAnalyticTracker* tracker = AnalyticTrackerIfCreated())
        tracker->SendExecute(QStringLiteral("Reports"), FReportName);
    if (!PrepareReport())
        return;
    // The preview's callback may run after the report is destroyed; the guarded pointer is then
    // null and nothing is called.
    const QPointer<TCustomReport> self(this);
    FPreview =
        host->OpenPreview(FReport.prepared(), QStringLiteral("Report - \"%1\"").arg(FReportName),
            DefaultFileName(QDate::currentDate()), [self] {
                if (self)
                    self->OnPreviewClosed();
            });
    ++FPreviewNumber;
}

void TCustomReport::OnPreviewClosed()
{
    // Only a close from outside passes this point; one started by ClosePreview is not announced.
    if (FClosingPreview)
        return;
    FPreview.clear();
    emit PreviewClosed();
    // Later, never inside the preview's own close handling.
    if (FFreeOnClose)
        deleteLater();
}

// Both generate straight into their output, one page in memory at a time,
// so a report of a whole catalogue needs no more memory than one of ten rows.
bool TCustomReport::ExportPDF(const QString& APath)
{
    SetUpGeneration();
    try {
        // The exporter drives the generation itself and returns the page count, so PrepareReport
        // is not called and no preview is touched.
        FGeneratedPages = ExportReportPdf(FReport, APath, FReportName);
    } catch (const ECustomReportCancelled&) {
        return false;
    }
    return true;
}

bool TCustomReport::Print(const QString& APrinterName)
{
    SetUpGeneration();
    try {
        FGeneratedPages = PrintReport(FReport, APrinterName, FReportName);
    } catch (const ECustomReportCancelled&) {
        return false;
    }
    return true;
}

// --- Editable template objects ----------------------------------------------------------------

TSimpleEditorControls TCustomReport::GetSimpleEditorControls(
    const QString& ASourceName, const QList<TReportObjectKind>& ASearchFor) const
{
    // An empty source name collects from all pages. A page's name gives its background and the
    // objects of its bands; any other name is matched against the bands of each page.
    TSimpleEditorControls result;
    const auto add = [&](const QString& AName, const QString& AFriendly, const QVariant& AValue,
                         const QImage& APicture, TReportControlProperty AProperty, int ATag) {
        auto control = std::make_unique<TSimpleEditorControl>();
        control->FName = AName;
        // Objects without a description are listed under their technical name. FName always keeps
        // that name, since SetSimpleEditorControls finds the object by it.
        control->FUserFriendlyName = AFriendly.isEmpty() ? AName : AFriendly;
        control->FValue = AValue;
        control->FObjectValue = APicture;
        control->FReportControlProperty = AProperty;
        control->FTag = ATag;
        result.push_back(std::move(control));
    };
    const auto addObjects = [&](const TReportBand& ABand) {
        for (const TReportObject& object : ABand.objects) {
            if (!ASearchFor.contains(object.kind))
                continue;
            switch (object.kind) {
            case TReportObjectKind::Text: {
                // An unbound text with a highlight condition offers neither text nor colour; one
                // bound to a field still offers its colour.
                if (!object.boundToField() && !object.highlightCondition.isEmpty())
                    break;
                // A text counts as an expression when a closing bracket follows the first opening
                // one. In "Total: [Sum]" they stand at 7 and 11, so only the colour is editable;
                // "a] b [c" has none after position 5 and stays plain text.
                const qsizetype open = object.text.indexOf(QLatin1Char('['));
                const bool expression =
                    open >= 0 && object.text.indexOf(QLatin1Char(']'), open + 1) > open;
                if (!object.boundToField() && !expression)
                    add(object.name, object.description, object.text, {}, rcpText, 0);
                add(object.name, object.description, object.font.color, {}, rcpColor, 0);
                break;
            }
            case TReportObjectKind::Picture:
                // A bound picture gets its image from the data, so it is not offered for editing.
                if (!object.boundToField())
                    add(object.name, object.description, {}, object.picture, rcpPicture, 0);
                break;
            case TReportObjectKind::Gradient:
                // Both colours share the name and the property, so the tag tells them apart: 1 is
                // the start and 2 the end. SetSimpleEditorControls relies on the same numbers.
                add(object.name, object.description, object.gradientStart, {}, rcpColor, 1);
                add(object.name, object.description, object.gradientEnd, {}, rcpColor, 2);
                break;
            default:
                break;
            }
        }
    };
    try {
        for (const TReportPage& page : FReport.reportTemplate().pages) {
            if (ASourceName.isEmpty() || page.name == ASourceName) {
                add(page.name, QStringLiteral("Background"), {}, page.background, rcpPicture, 0);
                for (const TReportBand& band : page.bands)
                    addObjects(band);
                // The bands were all taken above; going on would search them by name for nothing.
                continue;
            }
            for (const TReportBand& band : page.bands) {
                if (band.name == ASourceName)
                    addObjects(band);
            }
        }
    } catch (const std::exception& e) {
        // The controls collected before the exception are still returned.
        LogException(e, QStringLiteral("TCustomReport.GetSimpleEditorControls"));
    }
    return result;
}

void TCustomReport::SetSimpleEditorControls(const TSimpleEditorControls& AControls)
{
    try {
        TReportTemplate& reportTemplate = FReport.reportTemplate();
        for (const auto& control : AControls) {
            if (control->FReportControlProperty == rcpPicture) {
                // Page backgrounds and picture objects share one property, so pages are tried
                // first; a name that is no page is then looked up among the objects.
                if (TReportPage* page = reportTemplate.findPage(control->FName)) {
                    page->background = control->FObjectValue;
                    continue;
                }
            }
            TReportObject* object = reportTemplate.findObject(control->FName);
            // A name the template does not have is passed over, and the remaining controls are
            // still applied.
            if (!object)
                continue;
            switch (control->FReportControlProperty) {
            case rcpText:
                // Objects are found by name alone, so the kind is checked again before each write;
                // a control that does not suit its object changes nothing.
                if (object->kind == TReportObjectKind::Text)
                    object->text = control->FValue.toString();
                break;
            case rcpColor: {
                const QColor color = control->FValue.value<QColor>();
                if (object->kind == TReportObjectKind::Text)
                    object->font.color = color;
                else if (object->kind == TReportObjectKind::Gradient && control->FTag == 1)
                    object->gradientStart = color;
                else if (object->kind == TReportObjectKind::Gradient && control->FTag == 2)
                    object->gradientEnd = color;
                break;
            }
            case rcpPicture:
                if (object->kind == TReportObjectKind::Picture)
                    object->picture = control->FObjectValue;
                break;
            }
        }
    } catch (const std::exception& e) {
        // Controls handled before the exception keep their effect on the template; there is no
        // rollback.
        LogException(e, QStringLiteral("TCustomReport.SetSimpleEditorControls"));
    }
}

}  // namespace tb
