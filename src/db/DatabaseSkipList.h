#pragma once
// The databases a server lists that the program never offers as a shop:
// the server's own, those of other tools, and the auto-import's working
// databases. Any thread.

#include <QtCore/QString>

namespace tb {

bool IsSkippedDatabase(const QString& AName);

}  // namespace tb
