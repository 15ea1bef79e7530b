#pragma once
// The rights of the rights list (0 to 255) that the program's editors and
// commands ask for through AccessGranted (foundation/UserAccess.h). The
// numbers are stored with the users' rights: never change one. A row of the
// list holds a view right and the modify right after it (kXViewRight,
// kXRight) or one right alone.
// Thread: any.

namespace tb {

inline constexpr int kPreferencesViewRight = 1;
inline constexpr int kPreferencesRight = 2;
inline constexpr int kRawTableViewRight = 3;
inline constexpr int kRawTableRight = 4;
inline constexpr int kCustomSqlViewRight = 5;
// Writing stored queries: their text, relation, name; new ones and deletes.
inline constexpr int kCustomSqlRight = 6;
// The changes waiting for the bridge.
inline constexpr int kPendingDataViewRight = 7;
// Editing, deleting and clearing them by hand.
inline constexpr int kPendingDataRight = 8;
// Categories and products open in one window and are edited under one right.
inline constexpr int kProductViewRight = 9;
inline constexpr int kCategoryRight = 10;
inline constexpr int kProductRight = 10;
// The customers window; its editors ask kCustomerRight.
inline constexpr int kCustomerViewRight = 11;
inline constexpr int kOrderViewRight = 13;
// Modifying orders; the older entity windows ask it before a delete.
inline constexpr int kOldEntityDeleteRight = 14;
inline constexpr int kOrderRight = 14;
inline constexpr int kCustomReportViewRight = 17;
// Creating, renaming, deleting and editing custom reports.
inline constexpr int kCustomReportRight = 18;
// The shop's data fetched through the bridge, and the local changes posted.
inline constexpr int kBridgeGetRight = 20;
inline constexpr int kBridgePostRight = 21;
// Backups of the shop database, and scripts run over it (restores).
inline constexpr int kBackupRight = 22;
inline constexpr int kRestoreRight = 23;
inline constexpr int kEmailViewRight = 37;
inline constexpr int kFtpQueueViewRight = 39;
// The scheduled tasks and the add-ons' tasks.
inline constexpr int kTaskSchedulerRight = 41;
// The automated backups' window.
inline constexpr int kAutoBackupRight = 46;
inline constexpr int kManufacturerViewRight = 101;
inline constexpr int kManufacturerRight = 102;
// Options and their values.
inline constexpr int kOptionViewRight = 105;
inline constexpr int kOptionRight = 106;
// Attribute groups and attributes.
inline constexpr int kAttributeViewRight = 107;
inline constexpr int kAttributeRight = 108;
// Customer groups and customers.
inline constexpr int kCustomerRight = 110;
inline constexpr int kInformationViewRight = 113;
inline constexpr int kInformationRight = 114;
inline constexpr int kFilterGroupViewRight = 115;
inline constexpr int kFilterGroupRight = 116;

}  // namespace tb
