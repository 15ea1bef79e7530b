#pragma once
// The screenshot tour's steps of the outbound services' windows: the error
// report dialog, the release notes and the usage statistics switch. Main
// thread, at start, when the tour runs.

namespace tb {

void RegisterOutboundScreenshotSteps();

}  // namespace tb
