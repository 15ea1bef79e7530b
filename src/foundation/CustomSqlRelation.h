#pragma once
// Which entity a stored SQL query belongs to (the number its file's first
// line stores) and what a run of one ended with: shared by the stored
// queries and the entity windows that offer them on their selected rows.
// Any thread.

namespace tb {

enum TCustomSqlRelation {
    csrSimple = 0,
    csrProducts,
    csrCategories,
    csrCustomers,
    csrOrders,
    csrManufacturers,
    csrAfterImportProducts,
    csrAfterImportCategories,
    csrAfterImportCustomers,
    csrAfterImportOrders,
    csrNone
};

enum TCustomSqlExecuteResult { cserCancel = 0, cserOpen = 1, cserExec = 2, cserError = 3 };

}  // namespace tb
