#pragma once
// The reports root ("Custom_Reports" in the data folder) and its report
// folders: listing them, reading a folder's relation, the name rules every
// name read from the root must pass, and unpacking the built-in reports
// into a data folder that has no root yet.
//
// A report folder holds "report.fr3" (the template), one ".sql" file per
// query whose base name is an identifier, and "settings.ini" with the
// relation and the queries' master/detail links.
//
// Main thread (the folder listing is not guarded against a second writer).

#include "foundation/CustomReportRelation.h"
#include "foundation/Exception.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

// A report name refused for a change of the root.
class ECustomReportFolderError : public Exception {
public:
    using Exception::Exception;
};

// The data folder's reports root, ending with "/".
QString GetCustomReportsDir();

// The report folders of the root (the default one when empty): the
// immediate sub-folders whose names pass IsSafeReportName, in listing order.
// A folder whose name does not pass is logged and left out.
QStringList GetCustomReportsList(const QString& ARoot = {});

// The reports of that relation, sorted without regard to case.
QStringList GetCustomReportsByRelation(TCustomReportRelation ARelation, const QString& ARoot = {});

// The relation from "settings.ini" of a report folder: "ReportRelation", or
// when absent the older keys ("ProductsRelatedReport", then
// "OrdersRelatedReport", then "CustomersRelatedReport"); 0 for a missing
// file or key. A failure is logged and gives 0.
TCustomReportRelation ReadReportRelation(const QString& AFolder);

// A name that may be a report folder: not blank, no "/", no control
// character, no leading ".".
bool IsSafeReportName(const QString& AName);
// A query name: a letter or "_" first, then letters, digits or "_".
bool IsValidSqlName(const QString& AName);
// The name with control characters written as "\uXXXX", for log lines.
QString CustomReportsPrintableName(const QString& AName);
// Whether APath (a file or folder) lies inside ARoot, by their clean
// absolute paths; the root itself is not inside.
bool IsPathInsideRoot(const QString& ARoot, const QString& APath);

// --- Changing the report folders (the custom reports window) ---
// Whether a new report folder of that name may be made in the root: a safe
// name without "\", whose path is a direct child of the root, that no
// folder or file of the root has in any letter case (AExcept, the folder
// being renamed, aside), and where a file of that name can be created.
bool CanCreateReportFolder(const QString& ARoot, const QString& AName, const QString& AExcept = {});
// Makes the report folder root + name. Throws ECustomReportFolderError
// for a name that may not be made, EInOutError when the folder cannot be.
void CreateReportFolder(const QString& ARoot, const QString& AName);
// Renames the report folder. Throws as CreateReportFolder, also when the
// old folder is not a report folder of the root.
void RenameReportFolder(const QString& ARoot, const QString& AOldName, const QString& ANewName);
// Deletes the report folder: its own files and sub-folders, a symbolic link
// as the link (never what it points to), then the folder. Throws
// ECustomReportFolderError for a name that is not a report folder of the
// root, EInOutError when something could not be removed.
void DeleteReportFolder(const QString& ARoot, const QString& AName);

// The program's built-in reports as a zip archive whose entries lie under
// "Custom_Reports/".
QByteArray BuiltInCustomReportsArchive();

// Unpacks the built-in reports into ADataDir when it holds no
// "Custom_Reports" folder (an existing one, also an empty one, is left as it
// is). The archive goes into a hidden folder beside the root first and is
// renamed to the root when complete, so a failed unpacking leaves no half
// root behind. True when the root was made; throws EInOutError or EZipError.
bool ExtractCustomReports(const QString& ADataDir, const QByteArray& AArchive);
// The same for the program's data folder and archive, once at start:
// failures are logged and ignored.
void ExtractCustomReportsIfNeed();
// Makes ExtractCustomReportsIfNeed a start-up step of the core.
void RegisterCustomReportsExtraction();

}  // namespace tb
