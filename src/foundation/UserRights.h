#pragma once
// The rights of the rights list (0 to 255) that the program's editors and
// commands ask for through AccessGranted (foundation/UserAccess.h). The
// numbers are stored with the users' rights: never change one.
// Thread: any.

namespace tb {

// Categories and products open in one window and are edited under one right.
inline constexpr int kCategoryRight = 10;
inline constexpr int kProductRight = 10;
// Deleting in the older entity windows.
inline constexpr int kOldEntityDeleteRight = 14;
// The scheduled tasks and the add-ons' tasks.
inline constexpr int kTaskSchedulerRight = 41;
inline constexpr int kManufacturerRight = 102;
// Options and their values.
inline constexpr int kOptionRight = 106;
// Attribute groups and attributes.
inline constexpr int kAttributeRight = 108;
// Customer groups and customers.
inline constexpr int kCustomerRight = 110;
inline constexpr int kInformationRight = 114;
inline constexpr int kFilterGroupRight = 116;

}  // namespace tb
