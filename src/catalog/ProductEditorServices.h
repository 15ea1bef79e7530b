#pragma once
// Hands the product editor (which sits below the catalogue) the catalogue's
// lookups, read models and product list.
// Thread: main thread.

namespace tb {

void RegisterProductCatalogServices();

}  // namespace tb
