#pragma once
// The process-wide registry of store connections and the SQL monitor. Every
// statement a MySQL connection sends passes the monitor hook; the controller
// finds the store connection that owns the statement's connection and hands
// the text to its capture hook (TTbConnection::SQLCaught), and then the
// statement's outcome (TTbConnection::SQLOutcome), so that a statement that
// failed is not posted to the shop.
//
// Routing of one statement:
//  - the sender is monitor-ignored (TMyQuerySQLMonitorIgnore, a restore's
//    statements, ...): nothing;
//  - the sender is a TSeparateThreadQuery: captured for the main-thread
//    connection it was made for;
//  - otherwise for the statement's own connection, on whatever thread runs
//    it (a store connection used by a worker thread is captured as well:
//    its changes must reach the shop like any other);
//  - a connection in the ignore list, or one no store connection owns,
//    has no effect.
//
// Thread: any. One recursive lock (CaptureLock, the same lock as
// SqlCaptureLock()) guards the registry, the ignore list, every capture
// hook and the sync controllers' queues, so a store connection cannot leave
// the registry while a worker thread is handing it a statement, and a
// capture that writes to the local copy never waits on a second lock held
// by a thread that waits on this one.

#include "db/SqlCaptureLock.h"
#include "db/TbConnection.h"

#include <QtCore/QList>
#include <QtCore/QMutex>

#include <memory>

namespace tb {

class TConfigItem;

class TStoreDBConnectionList {
public:
    // ALock guards the list; without one the list has a lock of its own.
    explicit TStoreDBConnectionList(QRecursiveMutex* ALock = nullptr);
    ~TStoreDBConnectionList();  // frees the connections still registered
    TStoreDBConnectionList(const TStoreDBConnectionList&) = delete;
    TStoreDBConnectionList& operator=(const TStoreDBConnectionList&) = delete;

    void Add(TTbConnection* AConnection);
    void Remove(TTbConnection* AConnection);  // not freed
    int Count() const;
    TTbConnection* ItemByConfigItem(const TConfigItem* AConfigItem) const;
    TTbConnection* ItemByConnection(const TMySqlConnection* AConnection) const;

private:
    QRecursiveMutex FOwnLock;
    QRecursiveMutex* FLock;
    QList<TTbConnection*> FItems;
};

class TConnectionController {
public:
    // Installs the monitor hook; the latest controller still alive is the
    // one ConnectionController() reaches (the process services own it).
    TConnectionController();
    // Frees the registered connections; the monitor hook goes back to the
    // controller reached then, if any.
    ~TConnectionController();
    TConnectionController(const TConnectionController&) = delete;
    TConnectionController& operator=(const TConnectionController&) = delete;

    // A new store connection registered here, bound to the profile when the
    // name is not empty, not connected yet. The caller owns it.
    std::unique_ptr<TTbConnection> CreateStoreDBConnection(
        const QString& AConfigurationItemName, TCustomManagerSettings* ASettings = nullptr);
    TStoreDBConnectionList& StoreDBConnectionList() { return fStoreDBConnectionList; }

    void AddIgnoreSQLConnection(const TMySqlConnection* AConnection);
    void RemoveIgnoreSQLConnection(const TMySqlConnection* AConnection);

    // The monitor's handlers (public for the hook and for tests): the
    // statement before it runs, and its outcome, routed alike.
    void SQLMonitorSQL(const TMySqlStatement& AStatement);
    void SQLMonitorOutcome(
        const TMySqlStatement& AStatement, const TMySqlStatementOutcome& AOutcome);

    QRecursiveMutex& CaptureLock() { return SqlCaptureLock(); }

private:
    void InstallMonitorHook();
    // The store connection a statement is captured for, or null; under
    // the capture lock.
    TTbConnection* OwnerOf(const TMySqlStatement& AStatement) const;

    struct THookTarget;
    std::shared_ptr<THookTarget> fHookTarget;

    TStoreDBConnectionList fStoreDBConnectionList{&SqlCaptureLock()};
    QList<const TMySqlConnection*> fIgnoreSQLConnectionsList;
};

// The latest controller still alive. A process that made none (a test
// program) gets one on first use, kept to the end.
TConnectionController& ConnectionController();
inline TConnectionController& GetConnectionController()
{
    return ConnectionController();
}

}  // namespace tb
