#pragma once
// Opens a dataset on a query result: the result becomes the dataset's row
// store (shared, not copied) and its columns the dataset's fields.
// Thread: the connection's thread.

#include "platform/dataset/DataSet.h"
#include "platform/mysql/MySqlConnection.h"

#include <memory>

namespace tb {

QList<TDataFieldDef> mySqlFieldDefs(const TMySqlFields& fields);
std::unique_ptr<TDataSet> mySqlDataSet(std::unique_ptr<TMySqlResult> result);
// Runs the statement on the connection and opens a dataset on its result.
std::unique_ptr<TDataSet> openMySqlDataSet(TMySqlConnection& connection, const QString& sql,
    const TMySqlStatementSender* sender = nullptr);

}  // namespace tb
