#pragma once
// Table data exchanged with add-ons as XML data packets: the result of a
// query read as a packet, and a packet written into a table (rows whose key
// exists are updated, the others inserted).
//
// The table and column names an add-on passes are checked against the
// schema of the connection and back-quoted; values are escaped by the
// connection. The writing runs in one transaction when the table's engine
// has them, so a failing row leaves the table as it was.
// Thread: the thread that owns the connection.

#include "platform/dataset/MemDataSet.h"

#include <QtCore/QString>

#include <functional>
#include <memory>

namespace tb {

class TMySqlConnection;
class TDatabaseInfo;
class TTbConnection;

class TTillbayPluginsSupportUtils {
public:
    // ASchema, when given, must describe the connection's database (the
    // names an add-on passes are checked there; without it they are checked
    // against the server's information_schema). APrefix expands "/*PREFIX*/".
    TTillbayPluginsSupportUtils(
        TTbConnection& AConnection, const TDatabaseInfo* ASchema, QString APrefix);

    using TSetupEvent = std::function<void(TMemDataSet&)>;
    // The query's rows as a packet; errors are logged and thrown again.
    QString GetDataFromDataBase(
        const QString& ASQL, bool AWidenMemo = false, const TSetupEvent& ASetup = {});
    // A copy of the dataset's records with no field required or read-only.
    static std::unique_ptr<TMemDataSet> GetCDSfromDataSet(TDataSet& AQuery, bool AWidenMemo);
    static QString GetStringFromCDS_XMLData(TMemDataSet& ACDS);

    // Writes the packet into the table; false for the unusable cases (no
    // rows, unknown table, key or types), true when every row was written.
    // ARowsWritten, when given, receives the rows updated or inserted.
    bool ApplyXMLDataToTable(const QString& ATableName, const QString& AKeyFieldName,
        const QString& ADataStr, const QString& AFieldNameMappingList, int* ARowsWritten = nullptr);

private:
    QString CheckedTable(const QString& ATableName) const;  // empty when unknown
    bool HasTransactions(const QString& ATableName) const;

    TTbConnection& FStore;
    TMySqlConnection& FConnection;  // the store connection's session
    const TDatabaseInfo* FSchema;
    QString FPrefix;
};

}  // namespace tb
