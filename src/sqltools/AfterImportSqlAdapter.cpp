/*
 * Connects the import engine to the stored queries held by CustomSqlManager. Every lookup goes by
 * name through the manager at the time of the call, so no query pointer is kept between calls.
 * RunSql lends a query a parameter callback and silent mode for one execution, then collects its
 * log.
 */
#include "sqltools/AfterImportSqlAdapter.h"

#include "sqltools/CustomSql.h"
#include "sqltools/CustomSqlManager.h"

#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"

#include <memory>

namespace tb {

// When the name is unknown, ARelation keeps the caller's value.
bool TAfterImportSqlAdapter::FindSql(const QString& AName, TCustomSqlRelation& ARelation)
{
    TCustomSql* sql = CustomSqlManager().FindCustomSql(AName);
    if (sql == nullptr)
        return false;
    ARelation = sql->CustomSqlRelation();
    return true;
}

QStringList TAfterImportSqlAdapter::SqlNames(TCustomSqlRelation ARelation)
{
    QStringList names;
    for (const std::unique_ptr<TCustomSql>& sql : CustomSqlManager().CustomSqls())
        if (sql->CustomSqlRelation() == ARelation)
            names.append(sql->Name());
    return names;
}

QString TAfterImportSqlAdapter::SqlContent(const QString& AName)
{
    TCustomSql* sql = CustomSqlManager().FindCustomSql(AName);
    return sql == nullptr ? QString() : sql->SaveToString();
}

QString TAfterImportSqlAdapter::ContentText(const QString& AContent)
{
    // A query without a folder reads the stored form and writes no file.
    TCustomSqlManagerBase& manager = CustomSqlManager();
    TCustomSqlOpenCart probe(
        QStringLiteral("carried"), QString(), &manager.CustomSqlRelationInfos());
    probe.LoadFromString(AContent, true);
    return probe.Sql();
}

bool TAfterImportSqlAdapter::IsValidSqlName(const QString& AName, QString& AReason)
{
    return TCustomSql::IsValidNewName(AName, AReason);
}

void TAfterImportSqlAdapter::InstallSql(const QString& AName, const QString& AContent)
{
    QString reason;
    if (!TCustomSql::IsValidNewName(AName, reason))
        throw ECustomSqlError(reason);
    TCustomSqlManagerBase& manager = CustomSqlManager();
    // A query that already has this name is reused and its content replaced. The name is checked
    // first, so a refused one adds nothing to the manager.
    TCustomSql* sql = manager.FindCustomSql(AName);
    if (sql == nullptr)
        sql = manager.AddCustomSql(AName);
    sql->LoadFromString(AContent, true);
}

QString TAfterImportSqlAdapter::PruneParamValues(const QString& AParamValues)
{
    TCustomSqlToParamValuesList values;
    values.LoadFromString(AParamValues);
    TCustomSqlManagerBase& manager = CustomSqlManager();
    // Goes from the end so that a removal does not shift entries still to be visited: with three
    // entries and the middle one stale, index 1 is removed and index 0 is still the first.
    for (qsizetype i = values.size() - 1; i >= 0; --i)
        if (manager.FindCustomSql(values.at(i).CustomSqlName) == nullptr)
            values.removeAt(i);
    return values.isEmpty() ? QString() : values.SaveToString();
}

bool TAfterImportSqlAdapter::RunSql(const QString& AName, const QString& AParamValues,
    const TGetParamValue& AGetParamValue, QStringList& ALog)
{
    TCustomSql* sql = CustomSqlManager().FindCustomSql(AName);
    if (sql == nullptr)
        return false;
    // Must live until the execution is over, because the values pointer below leads into it.
    TCustomSqlToParamValuesList saved;
    if (!AParamValues.trimmed().isEmpty())
        saved.LoadFromString(AParamValues);
    const TParamValueList* values = saved.GetParamValues(sql->Name());
    sql->SetIsSilentMode(true);
    // The import's own value comes first, then the one saved for this query; false tells the query
    // that neither has it. The lambda refers to locals of this call.
    sql->SetOnGetParamValue([&](const QString& AParamName, QVariant& AValue) {
        QString text;
        if (AGetParamValue && AGetParamValue(AParamName, text)) {
            AValue = text;
            return true;
        }
        if (values != nullptr && values->ContainsParam(AParamName)) {
            AValue = values->GetParamValue(AParamName);
            return true;
        }
        return false;
    });
    TCustomSqlExecuteResult result = cserError;
    {
        // The query belongs to the manager and outlives this call, so the callback with its
        // references to locals has to go even when Execute throws.
        const TScopeExit restore([sql] {
            sql->SetIsSilentMode(false);
            sql->SetOnGetParamValue({});
        });
        result = sql->Execute();
    }
    sql->CloseResult();
    sql->Log().AddToStrings(ALog, false);
    // A run that returned normally still counts as failed if its log holds an error. The log has
    // by then been added to ALog, so the caller has the reasons.
    return result != cserError && !sql->Log().HasError();
}

void RegisterAfterImportSqlService()
{
    SetAfterImportSqlService(std::make_shared<TAfterImportSqlAdapter>());
}

}  // namespace tb
