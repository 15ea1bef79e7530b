#pragma once
// Registers the import sources' services at start (the engines' source
// fetch). Main thread, before anything fetches.

namespace tb {

void RegisterSourcesCore();

}  // namespace tb
