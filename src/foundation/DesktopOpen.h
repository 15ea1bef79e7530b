#pragma once
// Handing a web address or a file to the desktop: the desktop's opener
// (xdg-open) picks the browser or viewer the user has set up. It runs in
// the background; when there is no opener, or it finds no program for the
// address, the failure handler the application registers tells the user
// (else one main-log line says so). Main thread.

#include <QtCore/QString>

#include <functional>

namespace tb {

// False for an empty address; true once it is handed on (a failure is
// reported through the handler, later).
bool OpenWithDesktop(const QString& AAddress);

// AReason in words ("no program is set up to open it").
using TDesktopOpenFailure = std::function<void(const QString& AAddress, const QString& AReason)>;
void SetDesktopOpenFailureHandler(TDesktopOpenFailure AHandler);

}  // namespace tb
