/*
 * Resolves the store connection and the schema dictionary that served data objects read from.
 * ServedShopInfo prefers the global dictionary when that has a schema; otherwise it builds one for
 * the given connection and keeps it in a single static record. The record is emptied by
 * ReleaseServedShop, by the connection's destruction or by a call with another connection.
 */
#include "plugins/served/ServedShop.h"

#include "app/DataRelatedMethods.h"
#include "db/TbConnection.h"
#include "model/OCConnectionInfo.h"
#include "plugins/TbPlugin.h"

#include <QtCore/QPointer>

#include <memory>

namespace tb {

namespace {

// The dictionary of a run without a shop core, and the connection it reads.
struct TRunShop {
    std::unique_ptr<TOCConnectionInfo> Info;
    QPointer<TTbConnection> Connection;
    QMetaObject::Connection Watch;
};

TRunShop& RunShop()
{
    static TRunShop shop;
    return shop;
}

void ForgetRunShop()
{
    TRunShop& run = RunShop();
    QObject::disconnect(run.Watch);
    run.Info.reset();
    run.Connection = nullptr;
}

}  // namespace

TTbConnection& ServedMainConnection()
{
    const auto data = std::dynamic_pointer_cast<TDataRelatedMethodsContainer>(DataRelatedMethods());
    TTbConnection* connection = data ? data->MainConnection() : nullptr;
    if (!connection)
        throw EPluginError(QStringLiteral("There is no connection to the store database"));
    return *connection;
}

TOCConnectionInfo& ServedShopInfo(TTbConnection& AConnection)
{
    if (auto* info = dynamic_cast<TOCConnectionInfo*>(GlobalConnectionInfo()); info && info->dbi())
        return *info;
    TRunShop& run = RunShop();
    // The QPointer turns null when its connection is destroyed, so a new connection at the same
    // address is not taken for the old one.
    if (!run.Info || run.Connection != &AConnection) {
        // Also cuts the watch on the former connection, whose later end would otherwise drop the
        // new dictionary.
        ForgetRunShop();
        auto own = std::make_unique<TOCConnectionInfo>();
        // Stored after Initialize, so a throw here leaves the record empty.
        own->Initialize(AConnection);
        run.Info = std::move(own);
        run.Connection = &AConnection;
        // Gone with the connection, so that no dictionary outlives what it reads.
        run.Watch = QObject::connect(&AConnection, &QObject::destroyed, [] { ForgetRunShop(); });
    }
    if (!run.Info->dbi())
        throw EPluginError(QStringLiteral("There is no schema of the store database"));
    return *run.Info;
}

void ReleaseServedShop()
{
    ForgetRunShop();
}

bool ServedStoresTextEscaped(
    TTbConnection& AConnection, const QString& ATable, const QString& AColumn)
{
    return ServedShopInfo(AConnection).StoresTextEscaped(ATable, AColumn);
}

}  // namespace tb
