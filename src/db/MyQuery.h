#pragma once
// A query on a MySQL connection: SQL text with named parameters (":name")
// and macros ("&name"), opened into a dataset or executed. The query is the
// sender of its statements, so the SQL monitor knows who ran them.
//
// Parameter values are rendered as literals by the connection's own escaping
// when the statement is sent; they never become SQL text of their own.
// Macro values are SQL fragments (a condition, an ORDER BY list) and pass the
// fragment check of the SQL builders, so a macro cannot end the statement or
// start a second one. A macro without a value stays in the text as written
// ("a&b" is still the bitwise AND).
//
// Two marker kinds decide capture (see ConnectionController.h):
// TMyQuerySQLMonitorIgnore is never captured; TSeparateThreadQuery runs on
// its own connection in a worker thread but is captured for the main-thread
// connection it was made for.
//
// Thread: the thread that owns its connection.

#include "platform/dataset/DataSet.h"
#include "platform/mysql/MySqlMonitor.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <memory>

namespace tb {

class TMySqlConnection;

class TMyQuery : public TMySqlStatementSender {
public:
    explicit TMyQuery(TMySqlConnection* AConnection = nullptr);
    ~TMyQuery() override;
    TMyQuery(const TMyQuery&) = delete;
    TMyQuery& operator=(const TMyQuery&) = delete;

    TMySqlConnection* Connection() const { return FConnection; }
    void SetConnection(TMySqlConnection* AConnection);

    const QString& SQL() const { return FSQL; }
    // Closes the query and parses the parameters and macros of the text.
    void SetSQL(const QString& AText);

    // Parameters in order of occurrence; a name used twice is listed twice.
    int ParamCount() const { return static_cast<int>(FParams.size()); }
    const QString& ParamName(int AIndex) const { return FParams.at(AIndex).name; }
    const QVariant& ParamValue(int AIndex) const { return FParams.at(AIndex).value; }
    void SetParamValue(int AIndex, const QVariant& AValue);
    // Every occurrence of the name (trimmed, letter case ignored).
    void SetParamByName(const QString& AName, const QVariant& AValue);

    int MacroCount() const { return static_cast<int>(FMacros.size()); }
    const QString& MacroName(int AIndex) const { return FMacros.at(AIndex).name; }
    // Throws ESqlBuilderError for a fragment that is not one safe piece.
    void SetMacroValue(int AIndex, const QString& AValue);

    // The text as it is sent: macros and parameter literals written in.
    QString FinalSQL() const;

    void Open();  // runs the statement and keeps its rows
    void Close();
    bool Active() const { return FDataSet != nullptr; }
    TDataSet& DataSet() const;  // throws when the query is not open
    // Runs the statement (several statements run as one batch); returns the
    // rows the server reports as affected.
    qint64 ExecSQL();
    qint64 RowsAffected() const { return FRowsAffected; }
    quint64 InsertId() const { return FInsertId; }

private:
    struct TPlace {
        QString name;
        qsizetype position = 0;  // of ':' or '&'
        qsizetype length = 0;  // with the leading character
        QVariant value;
        bool assigned = false;
    };
    TMySqlConnection& RequireConnection() const;

    TMySqlConnection* FConnection;
    QString FSQL;
    QList<TPlace> FParams;
    QList<TPlace> FMacros;
    std::unique_ptr<TDataSet> FDataSet;
    qint64 FRowsAffected = 0;
    quint64 FInsertId = 0;
};

// A query whose statements the SQL monitor never captures.
class TMyQuerySQLMonitorIgnore : public TMyQuery {
public:
    using TMyQuery::TMyQuery;
    bool isMonitorIgnored() const override { return true; }
};

// A query that runs on a worker thread's own connection on behalf of a
// connection of the main thread: its statements are captured for that one.
class TSeparateThreadQuery : public TMyQuery {
public:
    TSeparateThreadQuery(TMySqlConnection* AConnection, TMySqlConnection* AMainThreadConnection)
        : TMyQuery(AConnection), FMainThreadConnection(AMainThreadConnection)
    {
    }
    TMySqlConnection* MainThreadConnection() const { return FMainThreadConnection; }

private:
    TMySqlConnection* FMainThreadConnection;
};

}  // namespace tb
