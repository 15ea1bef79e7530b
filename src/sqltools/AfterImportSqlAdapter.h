#pragma once
// The stored SQL queries of the "Custom_SQL" folder as the import engine
// runs them after an import: found by name, installed from the stored form
// an import configuration carried (a name that cannot be a query's file name
// is refused), and run silently with the import's id lists and the values
// saved for the query.
// Thread: main thread.

#include "importexport/AfterImportSqlService.h"

namespace tb {

class TAfterImportSqlAdapter : public IAfterImportSqlService {
public:
    bool FindSql(const QString& AName, TCustomSqlRelation& ARelation) override;
    QStringList SqlNames(TCustomSqlRelation ARelation) override;
    QString SqlContent(const QString& AName) override;
    QString ContentText(const QString& AContent) override;
    bool IsValidSqlName(const QString& AName, QString& AReason) override;
    void InstallSql(const QString& AName, const QString& AContent) override;
    QString PruneParamValues(const QString& AParamValues) override;
    bool RunSql(const QString& AName, const QString& AParamValues,
        const TGetParamValue& AGetParamValue, QStringList& ALog) override;
};

// Registers the adapter as the import engine's after-import SQL service
// (call once at start).
void RegisterAfterImportSqlService();

}  // namespace tb
