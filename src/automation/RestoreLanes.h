#pragma once
// Restores the independent table sections of a script (ScriptSections.h)
// at once, each on one of several connections of its own, the statements of
// a section in their order. The sections may be handed over while the lanes
// run (the scan of a large script goes on beside them): a lane takes the
// largest one waiting. Consecutive INSERT statements go to the server
// several per round trip; a table the section creates loads its rows with
// its non-unique keys disabled, built once at the section's end. The first
// failure stops every lane: the caller restores into a scratch database
// that a failed restore never swaps in.
//
// Made, started, watched and stopped on the engine's thread; each lane is a
// thread with its connection.

#include "automation/BackupConnection.h"
#include "automation/ScriptSections.h"

#include <QtCore/QStringList>

#include <memory>
#include <optional>

namespace tb {

struct TRestoreLaneSetup {
    QString scriptPath;
    QStringList sessionStatements;  // run on each lane's connection before its sections
    bool forceMyIsam = false;  // CREATE TABLE "=InnoDB" becomes "=MyISAM"
};

struct TRestoreLaneFailure {
    qint64 statement = 0;  // number in the script
    qint64 line = 0;
    QString statementText;
    QString message;
};

class TRestoreLanes {
public:
    // main: the engine's connection (not owned); the lanes are clones of it
    // on its current database.
    TRestoreLanes(TBackupConnection* main, TRestoreLaneSetup setup, int lanes);
    ~TRestoreLanes();
    TRestoreLanes(const TRestoreLanes&) = delete;
    TRestoreLanes& operator=(const TRestoreLanes&) = delete;

    // Sections to restore, each whole (its end known); before or after start.
    void add(const QList<TScriptSection>& sections);
    // No more sections come: a lane that finds none waiting ends.
    void close();
    // Opens the lanes' connections and starts them. False, with the reason,
    // when a connection cannot be made or set up (nothing ran yet: the
    // caller restores the sections itself).
    bool start(QString* reason);
    // Waits up to ms; true when every lane is done (or stopped).
    bool wait(int ms);
    // Asks the lanes to stop after their current round trip and waits.
    void stop();

    qint64 bytesDone() const;
    qint64 statementsRun() const;
    std::optional<TRestoreLaneFailure> failure() const;

    struct TShared;

private:
    TBackupConnection* main_;
    std::unique_ptr<TShared> d_;
    int lanes_;
};

}  // namespace tb
