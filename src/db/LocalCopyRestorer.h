#pragma once
// Who restores downloaded SQL scripts into the local copy. The restore
// belongs to the backup engine, a higher layer: it registers its restorer
// here at start (the application core; tests register it themselves).
//
// Threads: register at start on the main thread; a restore session belongs
// to the thread of its connection.

#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QString>

#include <memory>

namespace tb {

// One restore of several script files in a row: a statement cut by the end
// of one file goes on in the next. Its statements are never captured.
class ILocalCopyRestoreSession {
public:
    virtual ~ILocalCopyRestoreSession() = default;
    // False with the failed statements' texts in error.
    virtual bool RestoreFile(const QString& fileName, QString& error) = 0;
    // Runs what the last file left unfinished; false with the reasons.
    virtual bool End(QString& error) = 0;
};

class ILocalCopyRestorer {
public:
    virtual ~ILocalCopyRestorer() = default;
    // connection: connected to the local database; not owned.
    virtual std::unique_ptr<ILocalCopyRestoreSession> Begin(TMySqlConnection& connection) = 0;
};

void SetLocalCopyRestorer(std::shared_ptr<ILocalCopyRestorer> restorer);
std::shared_ptr<ILocalCopyRestorer> LocalCopyRestorer();  // may be null

}  // namespace tb
