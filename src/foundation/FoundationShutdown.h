#pragma once
// The foundation's own clean-up when the application object is destroyed:
// first the registered worker threads are stopped and joined, then the log
// files get their closing lines. Registered once, by the first thread or log.

namespace tb {

void EnsureFoundationShutdown();

}  // namespace tb
