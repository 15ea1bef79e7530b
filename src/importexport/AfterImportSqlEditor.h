#pragma once
// The editor of the stored SQL queries that run after an import, as the
// import wizard's Results page opens it: create a query of a kind (named by
// the user when confirmed; nothing is left behind when cancelled) and edit
// an existing one, and set the values of a query's own parameters that the
// import hands it whenever it runs it. The SQL tools register the
// implementation at start; without one the page offers no Add, Edit and
// Customize Parameters.
// Thread: GUI thread.

#include "foundation/CustomSqlRelation.h"

#include <QtCore/QString>

#include <memory>

class QWidget;

namespace tb {

// What became of Customize Parameters.
enum class TCustomizeParamsResult {
    Missing,  // no stored query of that name
    Failed,  // its parameters could not be collected (the reason given)
    NoParams,  // none but those the import fills in (the id lists)
    Cancelled,
    Confirmed,  // the values changed
};

class IAfterImportSqlEditor {
public:
    virtual ~IAfterImportSqlEditor() = default;
    // The name of the query created and confirmed; empty when cancelled.
    virtual QString AddCustomSql(QWidget* AParent, TCustomSqlRelation ARelation) = 0;
    // Edits the stored query of that name; false when there is none.
    virtual bool EditCustomSql(QWidget* AParent, const QString& AName) = 0;
    // The parameter dialog of the query AName over its own parameters (not
    // the id lists its kind receives from the import), filled with what
    // AParamValues (the saved values of the chosen queries, their Base64
    // list form) holds for it. Confirmed: AParamValues holds the new values,
    // the query's entry replaced or added. Failed: AError holds the
    // query's log.
    virtual TCustomizeParamsResult CustomizeParameters(
        QWidget* AParent, const QString& AName, QString& AParamValues, QString& AError) = 0;
};

// A later registration replaces the earlier one; null removes it.
void SetAfterImportSqlEditor(std::shared_ptr<IAfterImportSqlEditor> AEditor);
// Null when none is registered.
std::shared_ptr<IAfterImportSqlEditor> AfterImportSqlEditor();

}  // namespace tb
