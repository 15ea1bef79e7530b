#pragma once
// What the shop models need before the first one runs, registered the same
// way by the windowed program and by a run without a display. Main thread.

namespace tb {

// Registers the local image transfer unless a service is registered already
// (the file-transfer subsystem's comes first and is kept) and the shop's
// database utilities (deletes of categories and products with their child
// rows). Calling it again changes nothing.
void RegisterShopModel();

}  // namespace tb
