#pragma once
// The classes the host serves add-ons beyond the support utilities, by
// group. Each group adds its class identifiers with their factories to the
// list the host object creates from (PluginHost.cpp). Every group lives in
// the windowless host library, so the scheduled-task program serves the same
// classes; what they show goes through the window side the windowed program
// registers (TAddonWindowSide).
// Main thread.

#include "plugins/PluginHost.h"

#include <utility>
#include <vector>

namespace tb {

using TServedClassList = std::vector<std::pair<addon::TGUID, TAddonClassFactory>>;

// Export data, custom identifiers, languages, the category tree and the
// data-container controller's address.
void AddExportDataClasses(TServedClassList& AList);
// The catalogue bridge and the scheduler support.
void AddCatalogBridgeClasses(TServedClassList& AList);
// Product insert/update and the marketplace product feed.
void AddProductUpdateClasses(TServedClassList& AList);
// The e-mail manager and the web browser.
void AddMailAndBrowserClasses(TServedClassList& AList);

// Every group above, in that order.
void AddServedClasses(TServedClassList& AList);

}  // namespace tb
