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

bool isDataLossWarning(unsigned code, QStringView level)
{
    if (level.compare(u"Note", Qt::CaseInsensitive) == 0)
        return false;
    switch (code) {
    case 1048:  // column cannot be null: its implicit default was stored
    case 1260:  // GROUP_CONCAT cut
    case 1261:  // a row without data for every column
    case 1262:  // a row with more data than columns
    case 1263:  // NULL into NOT NULL: the default was stored
    case 1264:  // out of range
    case 1265:  // data truncated
    case 1292:  // truncated incorrect value
    case 1299:  // invalid TIMESTAMP value
    case 1300:  // invalid character string
    case 1301:  // larger than max_allowed_packet: NULL stored
    case 1365:  // division by zero: NULL stored
    case 1366:  // incorrect value for the column (invalid character, not a number)
    case 1367:  // illegal value found during parsing
    case 1406:  // data too long
    case 1411:  // incorrect value for a function: NULL stored
    case 1441:  // datetime function overflow
    case 1690:  // value out of range
    case 1916:  // overflow in a conversion
    case 1917:  // value truncated in a conversion
    case 1918:  // illegal value in a conversion
        return true;
    default:
        return false;
    }
}

}  // namespace tb
