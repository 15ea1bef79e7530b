#pragma once
// Every kind of entity-change notice the program publishes or listens to
// (foundation/PubSubEntityChange.h). The numbers are shared with the add-on
// windows that listen to the same notices: never change or reuse one.
// Unscoped so that a kind is an int wherever a set of kinds is built.
// Thread: any.

namespace tb {

enum TEntityChangeKind : int {
    // Products' category links changed (the category tree recounts its products).
    kEntityChangeProductCategories = 1,
    // The category trees of the assignment frames are stale.
    kEntityChangeCategoryTree = 3,
    // The older windows: manufacturers (posted, deleted), customers, options.
    kEntityChangeOldManufacturers = 5,
    kEntityChangeOldCustomerGroups = 6,
    kEntityChangeOldOptions = 7,
    kEntityChangeOldOptionRecord = 8,
    kEntityChangeOldOptionValues = 9,
    kEntityChangeOldCustomerGroupRecord = 10,
    kEntityChangeOldCustomers = 11,
    // The orders list's filter was set (the orders window reloads its list).
    kEntityChangeOrderListFilter = 13,
    kEntityChangeOldCustomerEmails = 14,
    // Orders were written elsewhere (the point of sale): order lists reload.
    kEntityChangeOrders = 15,
    // The store the windows show was switched.
    kEntityChangeActiveStore = 17,
    kEntityChangeManufacturer = 101,
    kEntityChangeUrlAliasA = 103,
    kEntityChangeUrlAliasB = 104,
    // A product was posted.
    kEntityChangeProductPosted = 105,
    // Products deleted, moved or imported in bulk (the product lists reload).
    kEntityChangeProducts = 106,
    // Options and values: after a post of one, and in bulk (deletes, imports).
    kEntityChangeOption = 107,
    kEntityChangeOptions = 108,
    kEntityChangeOptionValue = 109,
    kEntityChangeOptionValues = 110,
    // Customer groups: after a post of one, and in bulk.
    kEntityChangeCustomerGroup = 111,
    kEntityChangeCustomerGroups = 112,
    kEntityChangeAttributeGroup = 113,
    kEntityChangeAttributeGroups = 114,
    kEntityChangeCategory = 115,
    kEntityChangeCategoriesBulk = 116,
    kEntityChangeAttribute = 117,
    kEntityChangeAttributes = 118,
    // Customers: after a post of one, and in bulk.
    kEntityChangeCustomer = 119,
    kEntityChangeCustomers = 120,
    // An order posted by the newer order editor.
    kEntityChangeOrder = 121,
    kEntityChangeInformation = 123,
    // A filter group or its values posted by the editor.
    kEntityChangeFilterGroup = 125,
    // The filters (the values of the groups).
    kEntityChangeFilters = 126,
    // Groups deleted.
    kEntityChangeFilterGroupsBulk = 127,
    kEntityChangeFilterGroupsAll = 128,
};

}  // namespace tb
