#pragma once
// The window-class table: which right a window needs to stay open, keyed by
// the window's class name as MetaClassName() gives it ("TfmProducts"). The
// manager starts it with the program's own windows; a window that a right
// guards and that is not among them registers its class here (at start,
// before or after the manager exists). An entry for a class already present
// replaces the earlier right. Rights the manager does not use are not
// entered (such a window is never closed for them).
// Main thread.

#include <QtCore/QString>

#include <map>
#include <optional>

namespace tb {

void RegisterAccessFormClass(const QString& AClassName, int ARight);
// The right a window of the class needs, nullopt when no right guards it.
std::optional<int> AccessFormClassRight(const QString& AClassName);
// Every class registered so far (the manager enters them when it starts).
const std::map<QString, int>& RegisteredAccessFormClasses();

}  // namespace tb
