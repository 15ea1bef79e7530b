/*
 * Routes each statement reported by the MySQL monitor to the store connection it belongs to. The
 * monitor's two hooks take the capture lock and call SQLMonitorSQL before a statement runs and
 * SQLMonitorOutcome after it; both ask OwnerOf for the receiver. The hooks reach the controller
 * through a shared target that the destructor clears, so they may outlast it. A separate mutex
 * guards the list of live controllers, from which ConnectionController() takes the current one.
 */
#include "db/ConnectionController.h"

#include "foundation/LogFacade.h"
#include "foundation/OwnerList.h"

#include <mutex>

namespace tb {

namespace {

// Guards the controllers' list.
std::recursive_mutex controllersMutex;
TOwnerList<TConnectionController> controllers;

}  // namespace

TStoreDBConnectionList::TStoreDBConnectionList(QRecursiveMutex* ALock)
    : FLock(ALock ? ALock : &FOwnLock)
{
}

TStoreDBConnectionList::~TStoreDBConnectionList()
{
    // A connection removes itself from the list while it is freed.
    while (!FItems.isEmpty())
        delete FItems.last();
}

void TStoreDBConnectionList::Add(TTbConnection* AConnection)
{
    QMutexLocker lock(FLock);
    FItems.append(AConnection);
}

void TStoreDBConnectionList::Remove(TTbConnection* AConnection)
{
    QMutexLocker lock(FLock);
    FItems.removeOne(AConnection);
}

int TStoreDBConnectionList::Count() const
{
    QMutexLocker lock(FLock);
    return static_cast<int>(FItems.size());
}

TTbConnection* TStoreDBConnectionList::ItemByConfigItem(const TConfigItem* AConfigItem) const
{
    // The lock ends with the search. A caller that goes on to use the pointer must hold the same
    // lock or keep the connection alive by other means, as the monitor's handlers do by locking
    // around OwnerOf and the call.
    QMutexLocker lock(FLock);
    for (TTbConnection* c : FItems) {
        if (c->ConfigItem() == AConfigItem)
            return c;
    }
    return nullptr;
}

TTbConnection* TStoreDBConnectionList::ItemByConnection(const TMySqlConnection* AConnection) const
{
    QMutexLocker lock(FLock);
    for (TTbConnection* c : FItems) {
        if (&c->Connection() == AConnection)
            return c;
    }
    return nullptr;
}

// What the monitor's hooks reach: a statement sent before the controller
// went still has its outcome reported through them, and then finds none.
struct TConnectionController::THookTarget {
    TConnectionController* controller;  // under the capture lock
};

TConnectionController::TConnectionController()
    : fHookTarget(std::make_shared<THookTarget>(THookTarget{this}))
{
    InstallMonitorHook();
    std::lock_guard lock(controllersMutex);
    controllers.add(this);
}

TConnectionController::~TConnectionController()
{
    {
        // This waits for a handler that is still running, and later calls of the old hooks find
        // null. The members, with the connection list, are destroyed only after this body, so
        // these hooks cannot reach a list that is being freed.
        QMutexLocker lock(&SqlCaptureLock());
        fHookTarget->controller = nullptr;
    }
    std::lock_guard lock(controllersMutex);
    controllers.remove(this);
    // The monitor has one hook: it goes back to the controller that is
    // reached now.
    if (TConnectionController* current = controllers.current())
        current->InstallMonitorHook();
    else
        setMySqlMonitorHook({});
}

void TConnectionController::InstallMonitorHook()
{
    // The hooks capture this shared copy and not the controller, so the target lives as long as
    // they do.
    const std::shared_ptr<THookTarget> target = fHookTarget;
    setMySqlMonitorHook(
        [target](const TMySqlStatement& s) {
            // The lock is held from the test of the pointer to the end of the call, so the
            // destructor cannot clear it in between. The handler locks again, which needs a
            // recursive mutex.
            QMutexLocker lock(&SqlCaptureLock());
            if (target->controller)
                target->controller->SQLMonitorSQL(s);
        },
        [target](const TMySqlStatement& s, const TMySqlStatementOutcome& o) {
            QMutexLocker lock(&SqlCaptureLock());
            if (target->controller)
                target->controller->SQLMonitorOutcome(s, o);
        });
}

std::unique_ptr<TTbConnection> TConnectionController::CreateStoreDBConnection(
    const QString& AConfigurationItemName, TCustomManagerSettings* ASettings)
{
    // The list deletes whatever is still registered when the controller ends, so the caller must
    // free the connection before that. If binding to the profile throws, the unique_ptr frees it
    // here.
    auto connection = std::make_unique<TTbConnection>(&fStoreDBConnectionList, ASettings);
    if (!AConfigurationItemName.isEmpty())
        connection->ReinitFromConfigItem(AConfigurationItemName);
    return connection;
}

void TConnectionController::AddIgnoreSQLConnection(const TMySqlConnection* AConnection)
{
    QMutexLocker lock(&CaptureLock());
    // Entries are not merged: a connection added twice stays ignored until it is removed twice.
    fIgnoreSQLConnectionsList.append(AConnection);
}

void TConnectionController::RemoveIgnoreSQLConnection(const TMySqlConnection* AConnection)
{
    QMutexLocker lock(&CaptureLock());
    fIgnoreSQLConnectionsList.removeOne(AConnection);
}

TTbConnection* TConnectionController::OwnerOf(const TMySqlStatement& AStatement) const
{
    const TMySqlStatementSender* sender = AStatement.sender();
    if (sender && sender->isMonitorIgnored())
        return nullptr;
    // A separate-thread query runs on a connection of its own, so the main-thread one takes its
    // place before the ignore list is read. Ignoring the main-thread connection therefore silences
    // its separate queries too.
    const TMySqlConnection* connection = &AStatement.connection();
    if (const auto* separate = dynamic_cast<const TSeparateThreadQuery*>(sender))
        connection = separate->MainThreadConnection();
    if (!connection || fIgnoreSQLConnectionsList.contains(connection))
        return nullptr;
    return fStoreDBConnectionList.ItemByConnection(connection);
}

void TConnectionController::SQLMonitorSQL(const TMySqlStatement& AStatement)
{
    QMutexLocker lock(&CaptureLock());
    // The serial number goes with the text and again with the outcome, so the owner can match the
    // two.
    if (TTbConnection* owner = OwnerOf(AStatement))
        owner->SQLCaught(AStatement.sql(), AStatement.serial());
}

void TConnectionController::SQLMonitorOutcome(
    const TMySqlStatement& AStatement, const TMySqlStatementOutcome& AOutcome)
{
    // Runs while the statement's own error is on its way to the caller:
    // nothing of the capture's may replace it.
    try {
        QMutexLocker lock(&CaptureLock());
        if (TTbConnection* owner = OwnerOf(AStatement))
            owner->SQLOutcome(AStatement.serial(), AOutcome);
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TConnectionController.SQLMonitorOutcome()"));
    }
}

TConnectionController& ConnectionController()
{
    // Held while the fallback controller is made below, whose constructor locks it again; that is
    // why the mutex is recursive.
    std::lock_guard lock(controllersMutex);
    if (TConnectionController* current = controllers.current())
        return *current;
    // Never freed: a test program's controller lives to its end.
    static auto* unowned = new TConnectionController;
    return *unowned;
}

}  // namespace tb
