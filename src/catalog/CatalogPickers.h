#pragma once
// Start-up registration of the catalogue pickers: the screenshot tour's
// pictures of the search dialog (over the manufacturers window) and of the
// category popup. Main thread, before the main window runs.

namespace tb {

void RegisterCatalogPickers();

}  // namespace tb
