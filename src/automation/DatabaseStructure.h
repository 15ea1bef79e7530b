#pragma once
// The structure script of a database for error reports: every table's DROP
// and CREATE statements with the header, no data, written by the backup
// engine. Thread: the connection's.

#include <QtCore/QString>
#include <QtCore/QStringList>

namespace tb {

class TMySqlConnection;

// False with the engine's errors when the script could not be written.
bool WriteDatabaseStructure(
    TMySqlConnection& AConnection, const QString& AFileName, QStringList& AErrors);

}  // namespace tb
