/*
 * Runs the chosen stored queries after an import and keeps that choice in the import
 * configuration. LoadSettings can first install queries the configuration carries, then reads the
 * chosen names and their parameter values. ExecuteSqls later hands each name to the registered SQL
 * service, which asks back through GetParamValue for the import's id lists. The service is looked
 * up afresh for each operation and may be absent. Standard exceptions it throws are caught and
 * logged here, so one bad query does not stop the others.
 */
#include "importexport/AfterImportCustomSqlManager.h"

#include "importexport/AfterImportSqlService.h"

#include "foundation/Base64.h"
#include "foundation/IdList.h"
#include "foundation/LogFacade.h"
#include "foundation/StringList.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"

#include <algorithm>

namespace tb {

namespace {

// A missing list becomes the word Null, so a parameter placed in an SQL IN (...) list stays valid
// there and matches no row.
QString afterImportIdsText(TIdList* AIds)
{
    if (AIds == nullptr)
        return QStringLiteral("Null");
    return AIds->ToString();
}

// Lines of a text stored as Base64 of its UTF-16LE code units, CR LF after each.
QStringList afterImportDecodeLines(const QString& AValue)
{
    if (AValue.trimmed().isEmpty())
        return {};
    TStringList lines;
    lines.SetText(Base64ToUnicode(AValue.trimmed()));
    return lines.ToStringList();
}

// An empty list is stored as an empty value, which afterImportDecodeLines reads back as no lines.
QString afterImportEncodeLines(const QStringList& ALines)
{
    if (ALines.isEmpty())
        return {};
    return UnicodeToBase64(TStringList(ALines).Text());
}

}  // namespace

TAfterImportCustomSqlManager::TAfterImportCustomSqlManager(QObject* AOwner)
    : TConnectionInfoComponent(AOwner)
{
}

TAfterImportCustomSqlManager::~TAfterImportCustomSqlManager() = default;

QString TAfterImportCustomSqlManager::SettingsClassName() const
{
    return QStringLiteral("TAfterImportCustomSqlManager");
}

QString TAfterImportCustomSqlManager::KeyCustomActions() const
{
    return SettingsClassName() + QStringLiteral("_CustomActions");
}

QString TAfterImportCustomSqlManager::KeyCustomActionsParams() const
{
    return SettingsClassName() + QStringLiteral("_CustomActionsParams");
}

QString TAfterImportCustomSqlManager::KeyCustomActionsContent() const
{
    return SettingsClassName() + QStringLiteral("_CustomActionsContent");
}

bool TAfterImportCustomSqlManager::GetParamValue(const QString& AParamName, QString& AValue)
{
    // Must come first: the parameter names are empty unless a derived class overrides them, so an
    // empty name would otherwise match the inserted ids.
    if (AParamName.isEmpty())
        return false;
    if (AParamName == GetInsertedIdsParamName()) {
        AValue = afterImportIdsText(FInsertedIds);
        return true;
    }
    if (AParamName == GetUpdatedIdsParamName()) {
        AValue = afterImportIdsText(FUpdatedIds);
        return true;
    }
    if (AParamName == GetImportedIdsParamName()) {
        // Both halves are always present. If the inserted list's text is 3,4 and there is no
        // updated list, the value is 3,4,Null.
        AValue = afterImportIdsText(FInsertedIds) + u',' + afterImportIdsText(FUpdatedIds);
        return true;
    }
    if (AParamName == GetSkippedIdsParamName()) {
        AValue = afterImportIdsText(FSkippedIds);
        return true;
    }
    return false;
}

bool TAfterImportCustomSqlManager::ExecuteSqls()
{
    FLog.clear();
    // Checked before the service and the right, so an import without chosen queries succeeds where
    // neither is available.
    if (FCustomSqls.isEmpty())
        return true;
    const std::shared_ptr<IAfterImportSqlService> service = AfterImportSqlService();
    if (service == nullptr) {
        FLog.append(QStringLiteral("After import custom SQL is not available"));
        return false;
    }
    if (!AccessGranted(kCustomSqlRight)) {
        FLog.append(QStringLiteral("After import custom SQL: ") + EUserAccessDenied().message());
        return false;
    }
    // Turns false on the first query that is missing, of the wrong relation, failing or throwing,
    // and stays false; the loop still goes on to the remaining names.
    bool allRan = true;
    for (const QString& name : std::as_const(FCustomSqls)) {
        FLog.append(QStringLiteral("Executing after import custom SQL: ") + name);
        // The try is inside the loop, so an exception costs only the query that threw it.
        try {
            TCustomSqlRelation relation = csrNone;
            if (!service->FindSql(name, relation)) {
                FLog.append(QStringLiteral("Custom SQL not found"));
                allRan = false;
                continue;
            }
            // A query stored under the right name may belong to another kind of import and expect
            // parameters this one does not fill, so it is refused rather than run.
            if (relation != CustomSqlRelation()) {
                FLog.append(QStringLiteral("Custom SQL type incorrect"));
                allRan = false;
                continue;
            }
            const bool ran = service->RunSql(
                name, FCustomSqlToParamValues,
                [this](const QString& AParamName, QString& AValue) {
                    return GetParamValue(AParamName, AValue);
                },
                FLog);
            allRan = allRan && ran;
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TAfterImportCustomSqlManager.ExecuteSqls"));
            FLog.append(ExceptionText(e));
            allRan = false;
        }
    }
    return allRan;
}

bool TAfterImportCustomSqlManager::ExecuteSqlsAndLog()
{
    const bool result = ExecuteSqls();
    // The log stays empty when no query is chosen, and then nothing is written to the main log.
    if (!FLog.isEmpty())
        LogStr(TStringList(FLog).Text());
    return result;
}

void TAfterImportCustomSqlManager::SaveSettings(TStringList& AList, bool ASaveSqlContent)
{
    try {
        AList.SetValues(KeyCustomActions(), afterImportEncodeLines(FCustomSqls));
        AList.SetValues(KeyCustomActionsParams(), FCustomSqlToParamValues);
        // Without contents the method ends here and leaves the contents key of AList as it was.
        if (!ASaveSqlContent)
            return;
        const std::shared_ptr<IAfterImportSqlService> service = AfterImportSqlService();
        QStringList contents;
        if (service != nullptr) {
            for (const QString& name : std::as_const(FCustomSqls)) {
                // A query whose stored form is empty is left out, since LoadSettings skips entries
                // without content anyway.
                const QString content = service->SqlContent(name);
                if (!content.isEmpty())
                    contents.append(name + u'=' + content);
            }
        }
        AList.SetValues(KeyCustomActionsContent(), afterImportEncodeLines(contents));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TAfterImportCustomSqlManager.SaveSettings()"));
    }
}

// Contents and names are read in separate try blocks, so damaged contents do not keep the chosen
// names from loading.
void TAfterImportCustomSqlManager::LoadSettings(const TStringList& AList, bool ARestoreSqlContent)
{
    FCarriedSqls.clear();
    const std::shared_ptr<IAfterImportSqlService> service = AfterImportSqlService();
    if (ARestoreSqlContent) {
        try {
            for (const QString& line :
                afterImportDecodeLines(AList.Values(KeyCustomActionsContent()))) {
                // Split at the first equals sign only, because Base64 can end in them: Fix=QUI=
                // gives the name Fix and the content QUI=.
                const qsizetype eq = line.indexOf(u'=');
                if (eq < 0)
                    continue;
                TCarriedCustomSql carried;
                carried.Name = line.left(eq).trimmed();
                carried.Content = line.mid(eq + 1).trimmed();
                if (carried.Name.isEmpty() || carried.Content.isEmpty())
                    continue;
                if (service != nullptr) {
                    TCustomSqlRelation relation = csrNone;
                    // Looked up before InstallCarriedSqls runs, so the question can tell a new
                    // query from one that would be replaced.
                    carried.Exists = service->FindSql(carried.Name, relation);
                    carried.SqlText = service->ContentText(carried.Content);
                }
                FCarriedSqls.append(carried);
            }
            // Has to precede the pruning below: the saved values of a query installed just now
            // would otherwise be dropped as belonging to no stored query.
            InstallCarriedSqls();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TAfterImportCustomSqlManager.LoadSettings"));
        }
    }
    try {
        QStringList names;
        for (const QString& name : afterImportDecodeLines(AList.Values(KeyCustomActions())))
            if (!name.isEmpty())
                names.append(name);
        // Sorting brings equal names together, which std::unique needs to remove duplicates.
        // Loaded queries therefore run in sorted order, each once: B, A, B becomes A, B.
        std::sort(names.begin(), names.end());
        names.erase(std::unique(names.begin(), names.end()), names.end());
        FCustomSqls = names;
        FCustomSqlToParamValues = AList.Values(KeyCustomActionsParams());
        if (service != nullptr && !FCustomSqlToParamValues.isEmpty())
            FCustomSqlToParamValues = service->PruneParamValues(FCustomSqlToParamValues);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TAfterImportCustomSqlManager.LoadSettings"));
    }
}

void TAfterImportCustomSqlManager::InstallCarriedSqls()
{
    const std::shared_ptr<IAfterImportSqlService> service = AfterImportSqlService();
    // Without a question to ask, nothing is installed; FCarriedSqls keeps its entries for
    // CarriedSqls to report.
    if (FCarriedSqls.isEmpty() || service == nullptr || !FOnAskInstall)
        return;
    // Installing is as much as running: the same right.
    if (!AccessGranted(kCustomSqlRight)) {
        LogStr(QStringLiteral("Custom SQL carried by the configuration not installed: ")
                + EUserAccessDenied().message(),
            QStringLiteral("TAfterImportCustomSqlManager.LoadSettings"));
        return;
    }
    const QStringList chosen = FOnAskInstall(FCarriedSqls);
    // Walks the carried queries and not the answer, so a chosen name that was not carried has no
    // effect.
    for (const TCarriedCustomSql& carried : std::as_const(FCarriedSqls)) {
        if (!chosen.contains(carried.Name))
            continue;
        QString reason;
        if (!service->IsValidSqlName(carried.Name, reason)) {
            LogStr(QStringLiteral("Custom SQL \"%1\" not installed: %2").arg(carried.Name, reason),
                QStringLiteral("TAfterImportCustomSqlManager.LoadSettings"));
            continue;
        }
        // A query that cannot be installed is logged and the next chosen one is still tried.
        try {
            service->InstallSql(carried.Name, carried.Content);
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TAfterImportCustomSqlManager.LoadSettings"));
        }
    }
}

}  // namespace tb
