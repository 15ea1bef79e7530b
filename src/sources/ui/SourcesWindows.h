#pragma once
// Registers the frames of the import sources at start: their pictures in
// the screenshot tour. Main thread.

namespace tb {

void RegisterSourcesWindows();

}  // namespace tb
