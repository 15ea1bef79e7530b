#pragma once
// Registers the frames of the import sources at start: the factory the
// import/export wizards make them with, the value expressions' editor, and
// their pictures in the screenshot tour. Main thread.

namespace tb {

void RegisterSourcesWindows();

}  // namespace tb
