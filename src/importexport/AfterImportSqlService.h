#pragma once
// The import engine's way to the stored SQL queries that run after an
// import: find a query by name, take its stored form, install one that an
// import configuration carried, and run one silently with its parameters.
// The SQL tools register the implementation at start; without one the
// after-import queries are not available (an import runs all the same).
// Thread: main thread (the queries' connection).

#include "foundation/CustomSqlRelation.h"

#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

class IAfterImportSqlService {
public:
    // A parameter's value supplied by the import (the id lists); false: the
    // import has none for that name.
    using TGetParamValue = std::function<bool(const QString& AParamName, QString& AValue)>;

    virtual ~IAfterImportSqlService() = default;
    // The stored query of that name: true with its relation; false when none.
    virtual bool FindSql(const QString& AName, TCustomSqlRelation& ARelation) = 0;
    // The names of the stored queries of that relation, in the stored order.
    virtual QStringList SqlNames(TCustomSqlRelation ARelation) = 0;
    // The stored form of the query (Base64 of its file); empty when none.
    virtual QString SqlContent(const QString& AName) = 0;
    // The SQL text a stored form holds (for the question before installing).
    virtual QString ContentText(const QString& AContent) = 0;
    // True when AName can become a stored query's file name; else false with
    // the reason.
    virtual bool IsValidSqlName(const QString& AName, QString& AReason) = 0;
    // Creates the query or replaces its file with the stored form. Throws
    // tb::Exception with the reason (a name refused, a file not writable).
    virtual void InstallSql(const QString& AName, const QString& AContent) = 0;
    // The saved parameter values (their Base64 list form) without the
    // entries of queries that no longer exist.
    virtual QString PruneParamValues(const QString& AParamValues) = 0;
    // Runs the query without asking: a name AGetParamValue answers takes
    // that value, else the value saved for this query in AParamValues, else
    // the query's own default. Appends the query's run log to ALog; false
    // when the query is missing or a statement failed.
    virtual bool RunSql(const QString& AName, const QString& AParamValues,
        const TGetParamValue& AGetParamValue, QStringList& ALog) = 0;
};

// A later registration replaces the earlier one; null removes it.
void SetAfterImportSqlService(std::shared_ptr<IAfterImportSqlService> AService);
// Null when none is registered.
std::shared_ptr<IAfterImportSqlService> AfterImportSqlService();

}  // namespace tb
