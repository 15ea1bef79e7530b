#include "db/ConnectionController.h"

#include <mutex>

namespace tb {

namespace {

std::mutex instanceMutex;
std::unique_ptr<TConnectionController> instance;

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

TConnectionController::TConnectionController()
{
    setMySqlMonitorHook([this](const TMySqlStatement& s) { SQLMonitorSQL(s); });
}

TConnectionController::~TConnectionController()
{
    setMySqlMonitorHook({});
}

std::unique_ptr<TTbConnection> TConnectionController::CreateStoreDBConnection(
    const QString& AConfigurationItemName, TCustomManagerSettings* ASettings)
{
    auto connection = std::make_unique<TTbConnection>(&fStoreDBConnectionList, ASettings);
    if (!AConfigurationItemName.isEmpty())
        connection->ReinitFromConfigItem(AConfigurationItemName);
    return connection;
}

void TConnectionController::AddIgnoreSQLConnection(const TMySqlConnection* AConnection)
{
    QMutexLocker lock(&CaptureLock());
    fIgnoreSQLConnectionsList.append(AConnection);
}

void TConnectionController::RemoveIgnoreSQLConnection(const TMySqlConnection* AConnection)
{
    QMutexLocker lock(&CaptureLock());
    fIgnoreSQLConnectionsList.removeOne(AConnection);
}

void TConnectionController::SQLMonitorSQL(const TMySqlStatement& AStatement)
{
    const TMySqlStatementSender* sender = AStatement.sender();
    if (sender && sender->isMonitorIgnored())
        return;
    const TMySqlConnection* connection = &AStatement.connection();
    if (const auto* separate = dynamic_cast<const TSeparateThreadQuery*>(sender))
        connection = separate->MainThreadConnection();
    if (!connection)
        return;

    QMutexLocker lock(&CaptureLock());
    if (fIgnoreSQLConnectionsList.contains(connection))
        return;
    if (TTbConnection* owner = fStoreDBConnectionList.ItemByConnection(connection))
        owner->SQLCaught(AStatement.sql());
}

TConnectionController& ConnectionController()
{
    std::lock_guard lock(instanceMutex);
    if (!instance)
        instance = std::make_unique<TConnectionController>();
    return *instance;
}

void FreeConnectionController()
{
    std::unique_ptr<TConnectionController> gone;
    {
        std::lock_guard lock(instanceMutex);
        gone = std::move(instance);
    }
}

}  // namespace tb
