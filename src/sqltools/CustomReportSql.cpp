/*
 * Opens a report's queries, each stored script becoming one dataset. A generation first collects
 * the parameter names of every script, lets the registered dialog fill one table of values, and
 * then opens the queries in list order. Opening a query splits its script and passes each
 * statement through the hook and the parameter binding. The table is only lent to a query while it
 * opens.
 */
#include "sqltools/CustomReportSql.h"

#include "platform/dataset/SqlParams.h"
#include "platform/sql/SqlScriptSplitter.h"
#include "sqltools/ReportMacros.h"
#include "sqltools/ReportParamTable.h"

namespace tb {

namespace {

// The first spelling wins: "Id" followed by "ID" leaves only "Id".
void AddNameOnceOfReportSql(QStringList& ANames, const QString& AName)
{
    if (!ANames.contains(AName, Qt::CaseInsensitive))
        ANames << AName;
}

// Opens one query of a generation; any failure but a refused macro value
// (whose text names the macro already) names the query.
void OpenForGenerationOfReportSql(TCustomReportSql& AQuery, const TReportParamTable* ATable)
{
    AQuery.Close();
    AQuery.SetParamDataSet(ATable);
    try {
        AQuery.Open();
    } catch (const EReportMacroError&) {
        // Open forgets the table only when it succeeds, so a failed opening must detach it here.
        // The table is a local of BeginReportGeneration and would otherwise leave a dangling
        // pointer in the query.
        AQuery.SetParamDataSet(nullptr);
        throw;
    } catch (const std::exception& e) {
        AQuery.SetParamDataSet(nullptr);
        throw EReportQueryError(AQuery.Name(), ExceptionText(e));
    }
    AQuery.SetParamDataSet(nullptr);
}

}  // namespace

// Both texts go into one arg() call, so a "%1" or "%2" inside the server's text is not taken for a
// placeholder.
EReportQueryError::EReportQueryError(const QString& AQueryName, const QString& AServerText)
    : Exception(QStringLiteral("SQL \"%1\" caused error :\n( %2 )").arg(AQueryName, AServerText)),
      FQueryName(AQueryName), FServerText(AServerText)
{
}

TCustomReportSql::TCustomReportSql(TTbConnection* AConnection)
    : TTbQueryBase(AConnection), FSelf(std::make_shared<TCustomReportSql*>(this))
{
    // Report rows are read only: nothing is ever written back.
    setCheckRequired(false);
}

TCustomReportSql::~TCustomReportSql()
{
    close();
}

void TCustomReportSql::SetSQLScript(const QString& AScript)
{
    close();
    FSQLScript = AScript;
}

QStringList TCustomReportSql::ScriptParamNames() const
{
    QStringList names;
    for (const QString& name : sqlParamNames(FSQLScript))
        AddNameOnceOfReportSql(names, name);
    return names;
}

QString TCustomReportSql::DoNormalizeSQL(const QString& AText) const
{
    return FNormalizeBeforeOpen ? FNormalizeBeforeOpen(AText) : AText;
}

void TCustomReportSql::Prepare(TTbQueryBase& AQuery, const QString& AStatement) const
{
    // The hook may change the text, so the parameters are bound from its result, not from the
    // stored script.
    AQuery.SetSQL(DoNormalizeSQL(AStatement));
    TSqlParams& params = AQuery.Params();
    for (int i = 0; i < params.count(); ++i) {
        TSqlParam& param = params.at(i);
        // A parameter without a row (or without a table) is NULL, never the
        // value an earlier opening left behind.
        const TReportParamRow* row = FParamDataSet ? FParamDataSet->FindRow(param.name) : nullptr;
        param.setValue(row ? QVariant(row->Value) : QVariant());
    }
}

void TCustomReportSql::Open()
{
    close();
    const QList<QString> statements = TSqlScriptSplitter::split(FSQLScript);
    if (statements.size() >= 2) {
        // The leading statements prepare data on this session (user
        // variables, temporary tables); the last one gives the rows.
        TTbQueryBase prologue(Connection());
        prologue.SetMonitorIgnored(isMonitorIgnored());
        // With three statements this runs indexes 0 and 1, and index 2 becomes the dataset below.
        // A failure here leaves the dataset closed.
        for (qsizetype i = 0; i + 1 < statements.size(); ++i) {
            Prepare(prologue, statements.at(i));
            prologue.Execute();
        }
        Prepare(*this, statements.constLast());
    } else {
        Prepare(*this, FSQLScript);
    }
    // The qualified name is needed, since a plain Open() would call this method again.
    TTbQueryBase::Open();
    first();
    FParamDataSet = nullptr;
}

TCustomReportSql* TCustomReportSql::MasterSource() const
{
    // The master holds the only lasting strong reference to its token, so once it is destroyed the
    // lock fails and the link reads as null.
    const std::shared_ptr<TCustomReportSql*> master = FMaster.lock();
    return master ? *master : nullptr;
}

void TCustomReportSql::SetMasterSource(TCustomReportSql* AMaster)
{
    if (AMaster == this)
        throw EInvalidArgument(QStringLiteral("A report query cannot be its own master"));
    FMaster = AMaster ? std::weak_ptr<TCustomReportSql*>(AMaster->FSelf)
                      : std::weak_ptr<TCustomReportSql*>();
}

bool BeginReportGeneration(const QList<TCustomReportSql*>& AQueries, const QString& AParamFileName)
{
    QStringList names;
    for (const TCustomReportSql* query : AQueries) {
        for (const QString& name : query->ScriptParamNames())
            AddNameOnceOfReportSql(names, name);
    }
    // Without parameters neither the dialog nor the values file is touched, so such a report runs
    // even when no dialog is registered.
    if (names.isEmpty()) {
        for (TCustomReportSql* query : AQueries)
            OpenForGenerationOfReportSql(*query, nullptr);
        return true;
    }
    TReportParamTable table;
    table.Rebuild(AParamFileName, names);
    const TReportParamsAsk& ask = ReportParamsAsk();
    if (!ask)
        throw EReportParamsError(
            QStringLiteral("The report asks for parameters, and there is no dialog to ask them"));
    if (!ask(table))
        return false;
    // The values typed last are offered the next time any report asks.
    table.SaveToFile(AParamFileName);
    // A failure stops the loop. If the second of three queries throws, the first stays open with
    // new rows and the third keeps its earlier state.
    for (TCustomReportSql* query : AQueries)
        OpenForGenerationOfReportSql(*query, table.IsEmpty() ? nullptr : &table);
    return true;
}

}  // namespace tb
