/*
 * Manages the folder tree that holds the custom reports: it finds and classifies the report
 * folders, changes them on request and unpacks the built-in set. Reading starts from the root
 * path; the lister filters the sub-folder names and the relation query opens each remaining
 * folder's settings.ini. Creating, renaming and deleting first pass shared name checks, which
 * throw ECustomReportFolderError, and then touch the disk, where a failure throws EInOutError.
 * Unpacking goes through a staging folder and a final rename. No state is kept between calls, so
 * each one looks at the disk afresh.
 */
#include "sqltools/CustomReportsFolder.h"

#include "app/CoreStartup.h"
#include "foundation/DataFolder.h"
#include "foundation/FileNames.h"
#include "foundation/LogFacade.h"
#include "foundation/PathUtils.h"
#include "foundation/ScopeGuard.h"
#include "foundation/ServiceInterfaces.h"
#include "platform/libzip/ZipArchive.h"
#include "settings/IniFile.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QUuid>

#include <algorithm>

namespace tb {

namespace {

// Serves both as the folder name on disk and as the leading path of the archive's entries, so the
// two must change together.
const QString kCustomReportsFolderName = QStringLiteral("Custom_Reports");

QString CustomReportsFolderWithSlash(const QString& APath)
{
    return APath.endsWith(QLatin1Char('/')) ? APath : APath + QLatin1Char('/');
}

// Delphi's ReadBool: an integer other than 0 is true; we also take "true".
bool CustomReportsIniBool(const TTbIniFile& AIni, const QString& AKey)
{
    // The value is trimmed and tried as a number first: "2" gives true, "0" false, " TRUE " true
    // by the text comparison, and "yes" or a missing key false.
    const QString value = AIni.ReadString(QStringLiteral("Default"), AKey, {}).trimmed();
    bool isNumber = false;
    const int number = value.toInt(&isNumber);
    if (isNumber)
        return number != 0;
    return value.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString CustomReportsPrintableName(const QString& AName)
{
    QString result;
    for (const QChar c : AName)
        result += c.category() == QChar::Other_Control
            ? QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'))
            : QString(c);
    return result;
}

QString GetCustomReportsDir()
{
    // Without the service the data folder comes from GetUserDataDir. ExtractCustomReportsIfNeed
    // makes the same choice, and both must agree or the reports would be unpacked where the lister
    // does not look.
    const auto service = CommonUtilsMethods();
    const QString dataDir = service ? service->GetUserAppDataDir() : GetUserDataDir(true);
    return CustomReportsFolderWithSlash(dataDir) + kCustomReportsFolderName + QLatin1Char('/');
}

bool IsSafeReportName(const QString& AName)
{
    if (AName.trimmed().isEmpty() || AName.startsWith(QLatin1Char('.')))
        return false;
    return std::none_of(AName.begin(), AName.end(),
        [](QChar c) { return c == QLatin1Char('/') || c.category() == QChar::Other_Control; });
}

// Letters are taken in the Unicode sense, so accented ones pass, while digits must be "0" to "9".
// "_q1" is accepted; "1q", "my-query" and the empty name are not.
bool IsValidSqlName(const QString& AName)
{
    if (AName.isEmpty())
        return false;
    const auto isStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
    if (!isStart(AName.front()))
        return false;
    return std::all_of(AName.begin() + 1, AName.end(),
        [&](QChar c) { return isStart(c) || (c >= QLatin1Char('0') && c <= QLatin1Char('9')); });
}

bool IsPathInsideRoot(const QString& ARoot, const QString& APath)
{
    // The added slash keeps a sibling out: with the root "/d/Custom_Reports/" the path
    // "/d/Custom_Reports2/x" does not match.
    const QString root = CustomReportsFolderWithSlash(QDir::cleanPath(QDir(ARoot).absolutePath()));
    // A relative path is taken from the root and its ".." parts are folded in the text alone, so
    // "a/../b" stays inside and "../x" does not. Symbolic links are not resolved.
    const QString path = QDir::cleanPath(QDir(ARoot).absoluteFilePath(APath));
    // The size test matters when the root is "/" itself, whose clean path already ends with the
    // slash and would otherwise count as inside itself.
    return path.startsWith(root) && path.size() > root.size();
}

QStringList GetCustomReportsList(const QString& ARoot)
{
    const QString root = ARoot.isEmpty() ? GetCustomReportsDir() : ARoot;
    QStringList result;
    const QStringList names =
        QDir(root).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::NoSort);
    // Names with a leading dot are dropped before the name check, which would refuse them too, so
    // that they cause no log line.
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.')))
            continue;  // hidden folders are not reports (our own save folders among them)
        if (!IsSafeReportName(name) || !IsPathInsideRoot(root, name)) {
            LogStr(QStringLiteral("Skipped the report folder \"%1\": its name is not allowed")
                       .arg(CustomReportsPrintableName(name)),
                QStringLiteral("GetCustomReportsList()"));
            continue;
        }
        result << name;
    }
    return result;
}

TCustomReportRelation ReadReportRelation(const QString& AFolder)
{
    try {
        const QString fileName =
            CustomReportsFolderWithSlash(AFolder) + QStringLiteral("settings.ini");
        if (!QFileInfo::exists(fileName))
            return crrNoRelation;
        const TTbIniFile ini(fileName);
        const QString section = QStringLiteral("Default");
        // When this key exists it decides alone: text that is not a number, or a number out of
        // range, gives no relation and the older keys are not consulted. The range is tested
        // before the cast, so no value outside the enum's bounds leaves here.
        if (ini.ValueExists(section, QStringLiteral("ReportRelation"))) {
            bool ok = false;
            const int value =
                ini.ReadString(section, QStringLiteral("ReportRelation"), {}).trimmed().toInt(&ok);
            return ok && value >= crrNoRelation && value <= crrOrdersRelation
                ? TCustomReportRelation(value)
                : crrNoRelation;
        }
        if (CustomReportsIniBool(ini, QStringLiteral("ProductsRelatedReport")))
            return crrProductsRelation;
        if (CustomReportsIniBool(ini, QStringLiteral("OrdersRelatedReport")))
            return crrOrdersRelation;
        if (CustomReportsIniBool(ini, QStringLiteral("CustomersRelatedReport")))
            return crrCustomersRelation;
        return crrNoRelation;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("ReadReportRelation()"));
        return crrNoRelation;
    }
}

QStringList GetCustomReportsByRelation(TCustomReportRelation ARelation, const QString& ARoot)
{
    // The root is resolved once and given its slash because the loop joins it directly with each
    // name. Each call opens the settings file of every listed report again.
    const QString root =
        ARoot.isEmpty() ? GetCustomReportsDir() : CustomReportsFolderWithSlash(ARoot);
    QStringList result;
    for (const QString& name : GetCustomReportsList(root)) {
        if (ReadReportRelation(root + name) == ARelation)
            result << name;
    }
    std::sort(result.begin(), result.end(),
        [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return result;
}

// --- Changing the report folders --------------------------------------------------------------

namespace {

// The root's clean absolute path, without a trailing "/".
QString CustomReportsCleanRoot(const QString& ARoot)
{
    return QDir::cleanPath(QDir(ARoot).absolutePath());
}

// Whether root + name resolves to a direct child of the root.
bool IsDirectReportChild(const QString& ARoot, const QString& AName)
{
    const QString root = CustomReportsCleanRoot(ARoot);
    // The name must survive the cleaning unchanged: "a/b" has the parent root/a, and "x/../y" ends
    // in "y", which is not the name given, so both are refused.
    const QString path = QDir::cleanPath(root + QLatin1Char('/') + AName);
    return QFileInfo(path).path() == root && QFileInfo(path).fileName() == AName;
}

// A name the window may write as a folder of the root (not whether it is free).
bool IsWritableReportName(const QString& ARoot, const QString& AName)
{
    return IsSafeReportName(AName) && !AName.contains(QLatin1Char('\\'))
        && IsDirectReportChild(ARoot, AName);
}

// An existing report folder of the root, not a file nor a link's target.
void RequireReportFolder(const QString& ARoot, const QString& AName)
{
    // isDir follows a link while isSymLink looks at the entry itself, so a link whose target is
    // gone still counts and can be renamed or deleted.
    const QFileInfo info(CustomReportsCleanRoot(ARoot) + QLatin1Char('/') + AName);
    if (!IsWritableReportName(ARoot, AName) || !(info.isDir() || info.isSymLink()))
        throw ECustomReportFolderError(
            QStringLiteral("\"%1\" is not a report of the reports folder")
                .arg(CustomReportsPrintableName(AName)));
}

// Removes the folder's entries without leaving it: a link goes as the link.
bool RemoveReportFolderEntries(const QString& AFolder)
{
    bool ok = true;
    // Hidden and system entries are listed as well, since one left behind would make the later
    // rmdir fail; it removes empty folders only.
    const QFileInfoList entries = QDir(AFolder).entryInfoList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // The link test comes first because isDir is true for a link to a folder, and descending
        // into it would delete the files it points to.
        if (entry.isSymLink() || !entry.isDir()) {
            // The removal stands to the left of the "&&", so it is still tried after an earlier
            // entry has failed.
            ok = QFile::remove(entry.filePath()) && ok;
        } else {
            ok = RemoveReportFolderEntries(entry.filePath()) && ok;
            ok = QDir().rmdir(entry.filePath()) && ok;
        }
    }
    return ok;
}

}  // namespace

bool CanCreateReportFolder(const QString& ARoot, const QString& AName, const QString& AExcept)
{
    if (!IsWritableReportName(ARoot, AName))
        return false;
    // Told apart ignoring letter case, as the drives that ignore it would.
    const QStringList entries = QDir(ARoot).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::NoSort);
    for (const QString& entry : entries) {
        // AExcept is compared exactly. Renaming "Sales" to "sales" passes because the old entry is
        // skipped, while creating "sales" beside "Sales" is refused.
        if (entry.compare(AName, Qt::CaseInsensitive) == 0 && entry != AExcept)
            return false;
    }
    return CanCreateFile(CustomReportsCleanRoot(ARoot) + QLatin1Char('/') + AName, false);
}

void CreateReportFolder(const QString& ARoot, const QString& AName)
{
    if (!CanCreateReportFolder(ARoot, AName))
        throw ECustomReportFolderError(
            QStringLiteral("A report named \"%1\" cannot be created in the reports folder")
                .arg(CustomReportsPrintableName(AName)));
    const QString path = CustomReportsCleanRoot(ARoot) + QLatin1Char('/') + AName;
    // mkdir makes one level only, so the root must exist already. It also fails when the folder
    // has appeared since the check above.
    if (!QDir().mkdir(path))
        throw EInOutError(QStringLiteral("Cannot create the folder ") + path);
}

void RenameReportFolder(const QString& ARoot, const QString& AOldName, const QString& ANewName)
{
    RequireReportFolder(ARoot, AOldName);
    // The old name is passed as the exception, which allows a rename that changes nothing but
    // letter case.
    if (!CanCreateReportFolder(ARoot, ANewName, AOldName))
        throw ECustomReportFolderError(QStringLiteral("The report cannot be renamed to \"%1\"")
                                           .arg(CustomReportsPrintableName(ANewName)));
    const QString root = CustomReportsCleanRoot(ARoot) + QLatin1Char('/');
    if (!QDir().rename(root + AOldName, root + ANewName))
        throw EInOutError(
            QStringLiteral("Cannot rename the folder %1 to \"%2\"").arg(root + AOldName, ANewName));
}

void DeleteReportFolder(const QString& ARoot, const QString& AName)
{
    RequireReportFolder(ARoot, AName);
    const QString path = CustomReportsCleanRoot(ARoot) + QLatin1Char('/') + AName;
    if (QFileInfo(path).isSymLink()) {
        if (!QFile::remove(path))
            throw EInOutError(QStringLiteral("Cannot remove the link ") + path);
        return;
    }
    // A failed entry does not stop the others, so the folder may be left partly emptied when the
    // exception is thrown.
    const bool emptied = RemoveReportFolderEntries(path);
    if (!emptied || !QDir().rmdir(path))
        throw EInOutError(QStringLiteral("Cannot remove the folder ") + path);
}

QByteArray BuiltInCustomReportsArchive()
{
    QFile resource(QStringLiteral(":/rcdata/Custom_Reports"));
    if (!resource.open(QIODevice::ReadOnly))
        throw EInOutError(QStringLiteral("The built-in reports are missing from the program"));
    return resource.readAll();
}

bool ExtractCustomReports(const QString& ADataDir, const QByteArray& AArchive)
{
    const QString dataDir = CustomReportsFolderWithSlash(ADataDir);
    const QString root = dataDir + kCustomReportsFolderName;
    // Anything of that name counts, even a plain file, and nothing is then unpacked.
    if (QFileInfo::exists(root))
        return false;
    if (!QDir().mkpath(dataDir))
        throw EInOutError(QStringLiteral("Cannot create the folder ") + dataDir);

    // Unpacked beside the root under a hidden name, renamed when complete.
    const QString staging = dataDir + QStringLiteral(".") + kCustomReportsFolderName
        + QStringLiteral("-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Set before the folder is made, so each later exit by exception clears the partial copy.
    // After the final rename the staging path no longer exists and there is nothing to remove.
    const TScopeExit removeStaging([&] { QDir(staging).removeRecursively(); });
    if (!QDir().mkpath(staging))
        throw EInOutError(QStringLiteral("Cannot create the folder ") + staging);

    const QString prefix = kCustomReportsFolderName + QLatin1Char('/');
    for (const QString& entry : ZipEntryNames(AArchive)) {
        // Entries outside the leading folder, and the entry for that folder itself, are skipped.
        // "Custom_Reports/Sales/report.fr3" goes on as "Sales/report.fr3".
        if (!entry.startsWith(prefix) || entry.size() == prefix.size())
            continue;
        const QString relative = entry.mid(prefix.size());
        // An entry such as "Custom_Reports/../x" ends the whole unpacking rather than being
        // skipped.
        if (!IsPathInsideRoot(staging, relative))
            throw EInOutError(
                QStringLiteral("The archive entry \"%1\" lies outside the reports folder")
                    .arg(entry));
        const QString target = QDir(staging).absoluteFilePath(relative);
        if (entry.endsWith(QLatin1Char('/'))) {
            if (!QDir().mkpath(target))
                throw EInOutError(QStringLiteral("Cannot create the folder ") + target);
            continue;
        }
        // An archive need not hold an entry for each folder, so the parent is made for every file.
        if (!QDir().mkpath(QFileInfo(target).absolutePath()))
            throw EInOutError(
                QStringLiteral("Cannot create the folder ") + QFileInfo(target).absolutePath());
        QFile file(target);
        // An empty entry writes 0 bytes and passes, as only a negative count is an error. The
        // flush brings out errors that buffered writing would hold back, such as a full disk,
        // while they can still be reported.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(ZipEntry(AArchive, entry)) < 0 || !file.flush())
            throw EInOutError(
                QStringLiteral("Cannot write %1: %2").arg(target, file.errorString()));
    }
    if (!QDir().rename(staging, root))
        throw EInOutError(QStringLiteral("Cannot create the folder ") + root);
    return true;
}

void ExtractCustomReportsIfNeed()
{
    try {
        const auto service = CommonUtilsMethods();
        const QString dataDir = service ? service->GetUserAppDataDir() : GetUserDataDir(true);
        // Tested before the archive is read, so that a start with the folder in place does not
        // load the whole resource.
        if (QFileInfo::exists(CustomReportsFolderWithSlash(dataDir) + kCustomReportsFolderName))
            return;
        if (ExtractCustomReports(dataDir, BuiltInCustomReportsArchive()))
            LogStr(QStringLiteral("The built-in reports were unpacked into ") + dataDir,
                QStringLiteral("ExtractCustomReportsIfNeed()"));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("ExtractCustomReportsIfNeed()"));
    }
}

void RegisterCustomReportsExtraction()
{
    AddStartupStep(&ExtractCustomReportsIfNeed);
}

}  // namespace tb
