#pragma once
// The data side of the application services: the main store connection,
// datasets opened and executed on it, one-value SQL results, the next free
// id of a table, the SQL monitor switch and the last statements; and the
// bridge exchange of the main connection (download of the local copy, post
// of the captured changes) and the HTTP defaults with the profile's proxy.
//
// The container keeps no connection of its own: the program that runs it
// (the windowed core or a scheduled-task run) hands in how to reach its main
// connection and how a read is run on it, so that a read interrupted by a
// lost connection is made again after a reconnect. Writes are never repeated.
//
// Main thread (the main connection's).

#include "foundation/ServiceInterfaces.h"

#include <QtCore/QString>

#include <functional>

namespace tb {

class TKqHTTP;
class TTbConnection;

struct TMainConnectionAccess {
    // The main store connection; null while the program has none.
    std::function<TTbConnection*()> Connection;
    // Runs a read on the main connection. Empty: the read runs, and once more
    // after a reconnect when the link to the server was lost.
    std::function<void(const std::function<void()>&)> RunRead;
};

class TDataRelatedMethodsContainer : public IDataRelatedMethodsContainer {
public:
    explicit TDataRelatedMethodsContainer(TMainConnectionAccess AMain);

    TMySqlConnection* GetMainDataConnection() override;
    // Throws when the query cannot be opened or run; a query without a
    // connection is given the main one.
    void SafeOpenDataSet(TMyQuery* DataSet) override;
    void SafeExecSQL(TMyQuery* TargetQuery) override;
    void SafeRefreshDataSet(TMyQuery* DataSet) override;
    bool RefreshQuery(
        TMyQuery* AQuery, QVariant& AParams, bool RestoreCursorPos, bool ForceRefresh) override;
    // MAX(id) + 1 over the profile's prefixed table, 1 for an empty table.
    // Throws without a main connection.
    int GetMaxID(
        const QString& ATableName, const QString& AIDFieldName, const QString& ACondition) override;
    // Rows affected; throws without a main connection or on a failed statement.
    int ExecCustomSQL(const QString& SQL_STR, TMySqlConnection* ZConnection) override;
    // The first field of the first row; -1 when nothing could be read.
    QVariant GetCustomSQLResult(const QString& SQL_STR, TMySqlConnection* ZConnection) override;
    void AddPostApplyUpdatesErrorHandler(QObject*) override { }
    void RemovePostApplyUpdatesErrorHandler(QObject*) override { }
    void OnExternalDBFormDestroy(QObject*) override { }
    void CheckDataSourceAssignments(QObject*, const QStringList&) override { }
    void ActivateMonitor() override;
    void DeactivateMonitor() override;
    QString GetLastSQLsString() override;

    // The main store connection (null while there is none).
    TTbConnection* MainConnection() const;

private:
    TTbConnection& RequireMain() const;
    void RunRead(const std::function<void()>& ARead);

    TMainConnectionAccess FMain;
};

// GetDataFromWeb and PostChangesToWeb of a store connection: false with
// the reason in AErrorsLog when the connection has no bridge or cloud
// profile, else the bridge controller's result and its last result text.
bool GetDataFromWeb(TTbConnection* AConnection, QString& AErrorsLog);
bool PostChangesToWeb(TTbConnection* AConnection, QString& AErrorsLog);

// The program's HTTP request defaults, then the HTTP proxy of the current
// profile (none without a current profile).
void SetHttpProxyParams(TKqHTTP& AHTTP);

}  // namespace tb
