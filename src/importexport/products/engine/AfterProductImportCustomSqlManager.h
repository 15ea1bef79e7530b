#pragma once
// The stored SQL queries linked to "After import of products": they receive
// the ids an import of products inserted, modified, skipped, or all it
// imported, under the product parameter names.
// Thread: main thread.

#include "importexport/AfterImportCustomSqlManager.h"

namespace tb {

class TAfterProductImportCustomSqlManager : public TAfterImportCustomSqlManager {
public:
    using TAfterImportCustomSqlManager::TAfterImportCustomSqlManager;

    QString GetInsertedIdsParamName() const override;
    QString GetUpdatedIdsParamName() const override;
    QString GetImportedIdsParamName() const override;
    QString GetSkippedIdsParamName() const override;
    TCustomSqlRelation GetCustomSqlRelation() const override { return csrAfterImportProducts; }
    QString SettingsClassName() const override;
};

}  // namespace tb
