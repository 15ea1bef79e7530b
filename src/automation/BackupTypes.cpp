#include "automation/BackupTypes.h"

namespace tb {

bool TSqlError::isConnectionLost() const
{
    switch (code) {
    case 1053:  // server shutdown in progress
    case 1927:  // connection was killed
    case 2006:  // server has gone away
    case 2013:  // lost connection during query
    case 2055:  // lost connection at reading
    case 4031:  // disconnected by the server
        return true;
    default:
        return false;
    }
}

}  // namespace tb
