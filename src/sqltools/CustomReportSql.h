#pragma once
// One query of a custom report and the dataset the template reads it
// through ("<name>_DS"). The stored script may hold several statements: the
// leading ones run first, on the same session (so a user variable they set
// is seen), and the last one gives the rows. Every statement passes the
// normalise hook (the report's macro replacement) and the table-prefix
// expansion of the store connection; ":name" parameters take their values
// from the parameter table attached at opening (names matched without
// regard to case), or NULL without one.
//
// BeginReportGeneration is what a report runs before its first page, every
// time it is generated: it asks for the parameters when a query has any
// (the hook of ReportParamTable.h), then closes and opens every query again,
// so each generation sees the current rows. A query that fails ends the
// generation with EReportQueryError (its name and the server's text): a
// report is never drawn from the datasets that happened to open.
//
// Thread: the thread that owns the store connection.

#include "db/TbQuery.h"
#include "foundation/Exception.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

class TReportParamTable;
class TTbConnection;

// A report query that could not be opened.
class EReportQueryError : public Exception {
public:
    // The text: SQL "<name>" caused error :<line break>( <server text> )
    EReportQueryError(const QString& AQueryName, const QString& AServerText);
    const QString& QueryName() const { return FQueryName; }
    const QString& ServerText() const { return FServerText; }

private:
    QString FQueryName;
    QString FServerText;
};

class TCustomReportSql : public TTbQueryBase {
public:
    using TNormalizeHook = std::function<QString(const QString&)>;

    explicit TCustomReportSql(TTbConnection* AConnection = nullptr);
    ~TCustomReportSql() override;

    // The query's name (an identifier) and its dataset's name, "<name>_DS".
    const QString& Name() const { return FName; }
    void SetName(const QString& AName) { FName = AName; }
    QString DataSetName() const { return FName + QStringLiteral("_DS"); }

    // The stored script: one or more statements. Setting it closes the query.
    const QString& SQLScript() const { return FSQLScript; }
    void SetSQLScript(const QString& AScript);
    // The ":name" parameters of the whole script, each once (first spelling).
    QStringList ScriptParamNames() const;

    // Where parameter values come from at the next opening; not owned, and
    // forgotten once the query is open. Null: every parameter is NULL.
    const TReportParamTable* ParamDataSet() const { return FParamDataSet; }
    void SetParamDataSet(const TReportParamTable* ATable) { FParamDataSet = ATable; }

    // Applied to every statement before it runs (the report's macro
    // replacement); it may throw to refuse the text.
    const TNormalizeHook& NormalizeBeforeOpen() const { return FNormalizeBeforeOpen; }
    void SetNormalizeBeforeOpen(TNormalizeHook AHook) { FNormalizeBeforeOpen = std::move(AHook); }
    // The text through the hook (unchanged without one).
    virtual QString DoNormalizeSQL(const QString& AText) const;

    // Runs the leading statements, then opens the last one as this dataset.
    // Hides TTbQueryBase::Open so that no caller skips those steps. Throws
    // the server's error (TMySqlError) or the hook's.
    void Open();
    void Close() { close(); }

    // Master/detail: this query's rows follow the current row of the master
    // where DetailFields equal MasterFields (names separated by ";"). The
    // link is dropped when the master goes.
    TCustomReportSql* MasterSource() const;
    void SetMasterSource(TCustomReportSql* AMaster);
    const QString& MasterFields() const { return FMasterFields; }
    void SetMasterFields(const QString& AFields) { FMasterFields = AFields; }
    const QString& DetailFields() const { return FDetailFields; }
    void SetDetailFields(const QString& AFields) { FDetailFields = AFields; }

private:
    // The statement prepared for sending: normalised, parameters bound.
    void Prepare(TTbQueryBase& AQuery, const QString& AStatement) const;

    QString FName;
    QString FSQLScript;
    const TReportParamTable* FParamDataSet = nullptr;
    TNormalizeHook FNormalizeBeforeOpen;
    QString FMasterFields;
    QString FDetailFields;
    // Links to a master survive it safely: it owns the token they watch.
    std::shared_ptr<TCustomReportSql*> FSelf;
    std::weak_ptr<TCustomReportSql*> FMaster;
};

// The start of a report's generation, run before its first page each time:
// asks for the parameters when a query's script has any (the values file
// AParamFileName, the reports root's "params.prm"), then closes and opens
// every query in order, each with the confirmed values. False when the user
// cancelled the parameters: nothing was opened or closed. Throws
// EReportQueryError naming the first query that failed (nothing is to be
// drawn then), and the values file's read or write error.
bool BeginReportGeneration(const QList<TCustomReportSql*>& AQueries, const QString& AParamFileName);

}  // namespace tb
