#pragma once
// The editor of the stored SQL queries that run after an import, as the
// import wizard's Results page opens it: create a query of a kind (named by
// the user when confirmed; nothing is left behind when cancelled) and edit
// an existing one. The SQL tools register the implementation at start;
// without one the page offers no Add and Edit.
// Thread: GUI thread.

#include "foundation/CustomSqlRelation.h"

#include <QtCore/QString>

#include <memory>

class QWidget;

namespace tb {

class IAfterImportSqlEditor {
public:
    virtual ~IAfterImportSqlEditor() = default;
    // The name of the query created and confirmed; empty when cancelled.
    virtual QString AddCustomSql(QWidget* AParent, TCustomSqlRelation ARelation) = 0;
    // Edits the stored query of that name; false when there is none.
    virtual bool EditCustomSql(QWidget* AParent, const QString& AName) = 0;
};

// A later registration replaces the earlier one; null removes it.
void SetAfterImportSqlEditor(std::shared_ptr<IAfterImportSqlEditor> AEditor);
// Null when none is registered.
std::shared_ptr<IAfterImportSqlEditor> AfterImportSqlEditor();

}  // namespace tb
