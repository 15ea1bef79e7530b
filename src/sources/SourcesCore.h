#pragma once
// Registers the import sources' services at start (the engines' source
// fetch and the value expressions' evaluator). Main thread, before anything
// fetches or evaluates.

namespace tb {

void RegisterSourcesCore();

}  // namespace tb
