#pragma once
// Plain types shared by the backup engine, its settings and its callers.
// Any thread.

#include "foundation/FileCharset.h"

#include <QtCore/QString>

namespace tb {

enum TBackupRestoreResult { broNone = 0, broSuccessful = 1, broCancelled = 2, broWasError = 3 };

enum TBackupRestoreOperation { wzrdNone = 0, wzrdBackupPerformed = 1, wzrdRestorePerformed = 2 };

enum TRelatedTableType { rttNone = 0, rttProduct = 1, rttCustomer = 2, rttOrder = 3 };

// One error of the database server or of the client library.
struct TSqlError {
    unsigned code = 0;  // server or client error number, 0 when none
    QString message;

    bool ok() const { return code == 0 && message.isEmpty(); }
    // The connection went away (server gone, lost during query, killed).
    bool isConnectionLost() const;
};

// Whether a warning the server gave with a statement that ran tells of data
// stored otherwise than the statement gives it: a value cut, replaced (an
// invalid character, an invalid date, NULL into NOT NULL) or out of range.
// Notes never do, nor the warnings good scripts produce (IF [NOT] EXISTS,
// deprecated syntax, a duplicate that INSERT IGNORE skips, a column the
// statement leaves to its default). level: "Note", "Warning" or "Error".
bool isDataLossWarning(unsigned code, QStringView level);

}  // namespace tb
