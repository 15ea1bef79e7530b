#pragma once
// Waiting for HTML that the visual editor gives only asynchronously: the
// request runs with a callback, and the caller's events keep turning (the
// window stays responsive) until the answer comes or the time is up. A late
// answer after the time-out is dropped. GUI thread.

#include <QtCore/QString>

#include <functional>
#include <optional>

namespace tb {

using THtmlCallback = std::function<void(bool AOk, const QString& AHtmlText)>;

// The HTML, or nothing when the answer was an error or did not come in time.
std::optional<QString> WaitForHtml(
    const std::function<void(THtmlCallback)>& ARequest, int ATimeoutMs, QString* AError = nullptr);

}  // namespace tb
