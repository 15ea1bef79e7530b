#pragma once
// Where the engine writes its errors and warnings: the program's main log
// under a tag of class and method name. Any thread.

#include <QtCore/QString>

namespace tb {

void backupLogError(const QString& message, const QString& tag);
void backupLogWarning(const QString& message, const QString& tag);

}  // namespace tb
