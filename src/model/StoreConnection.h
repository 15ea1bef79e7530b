#pragma once
// What the model layer needs of one open store connection: the client
// connection its statements run on, the schema metadata read on it and the
// profile it was opened with. The store connection of the database layer
// provides it; a plain client connection with its metadata can too.
// Thread: the thread that owns the connection.

#include "platform/dataset/DataSet.h"

#include <QtCore/QString>

#include <memory>

namespace tb {

class TConfigItem;

class TDatabaseInfo;
class TMySqlConnection;
class TMySqlResult;
class TTbConnection;

class IStoreConnection {
public:
    virtual ~IStoreConnection() = default;

    virtual TMySqlConnection& Connection() = 0;
    virtual TDatabaseInfo& DatabaseInfo() = 0;
    // The profile the connection was opened with; null for none.
    virtual TConfigItem* Profile() const = 0;
    // True while the connection is being re-established.
    virtual bool IsReconnecting() const { return false; }

    // Runs a statement ("/*PREFIX*/" expanded to the metadata's prefix) and
    // keeps its whole result; errors propagate.
    virtual std::unique_ptr<TMySqlResult> Query(const QString& ASQL);
    // The same, opened as a dataset.
    std::unique_ptr<TDataSet> OpenQuery(const QString& ASQL);
};

// The largest value of a column plus one (1 for an empty table), read from
// the server; the table name is the full one, with prefix.
int NextIdFromServer(
    TMySqlConnection& AConnection, const QString& AFullTableName, const QString& AFieldName);

// A client connection and its metadata, neither owned, bound to a profile.
class TPlainStoreConnection final : public IStoreConnection {
public:
    TPlainStoreConnection(TMySqlConnection& AConnection, TDatabaseInfo& ADatabaseInfo,
        TConfigItem* AProfile = nullptr)
        : FConnection(AConnection), FDatabaseInfo(ADatabaseInfo), FProfile(AProfile)
    {
    }
    TMySqlConnection& Connection() override { return FConnection; }
    TDatabaseInfo& DatabaseInfo() override { return FDatabaseInfo; }
    TConfigItem* Profile() const override { return FProfile; }
    void SetProfile(TConfigItem* AProfile) { FProfile = AProfile; }

private:
    TMySqlConnection& FConnection;
    TDatabaseInfo& FDatabaseInfo;
    TConfigItem* FProfile;
};

// A store connection of the database layer as the models see it: its
// session, its schema metadata and its own profile (looked up by name each
// time, so a profile freed meanwhile gives null). Statements go out on the
// store connection's session, so its monitor and capture see them. Not
// owned; it must outlive its use through the adapter. Rebind points those
// who hold the adapter at another store connection.
class TTbStoreConnection final : public IStoreConnection {
public:
    explicit TTbStoreConnection(TTbConnection& AConnection) : FConnection(&AConnection) { }
    TMySqlConnection& Connection() override;
    TDatabaseInfo& DatabaseInfo() override;
    TConfigItem* Profile() const override;
    bool IsReconnecting() const override;
    TTbConnection& StoreConnection() const { return *FConnection; }
    void Rebind(TTbConnection& AConnection) { FConnection = &AConnection; }

private:
    TTbConnection* FConnection;
};

}  // namespace tb
