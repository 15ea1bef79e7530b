#pragma once
// The built-in add-on "Automated Product Import": the task
// "automated_product_import" runs a saved product import over the main
// connection with its snapshots and history (automation/AutoImportData.h),
// handed to the add-on host at start by both programs. Main thread.

namespace tb {

// Adds the add-on to the process's host unless it holds it already.
void RegisterAutoImportAddon();

}  // namespace tb
