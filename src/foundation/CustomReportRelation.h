#pragma once
// Which entity a custom report belongs to: the number a report folder's
// "settings.ini" stores, shared by the report model and the entity windows
// that list a relation's reports in their menus. Any thread.

namespace tb {

enum TCustomReportRelation {
    crrNoRelation = 0,
    crrProductsRelation = 1,
    crrCustomersRelation = 2,
    crrOrdersRelation = 3
};

}  // namespace tb
