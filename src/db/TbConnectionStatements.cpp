// The statement helpers of the store connection: one statement executed, or
// one value, row or column read, each through a captured query of its own.

#include "db/ConnectionLiteralRenderer.h"
#include "db/SqlText.h"
#include "db/TbConnection.h"
#include "foundation/LogFacade.h"

#include <QtCore/QSet>

namespace tb {

// The caller owns the query. Table names are normalised here, before AssignMacros runs, so the
// normaliser sees the macro placeholders and not the values put in later. AIgnoreSQLMonitor only
// chooses the query class; the text is the same either way.
std::unique_ptr<TMyQuery> TTbConnection::CreateNewQuery(
    const QString& ASQLText, bool AIgnoreSQLMonitor)
{
    std::unique_ptr<TMyQuery> q = AIgnoreSQLMonitor
        ? std::make_unique<TMyQuerySQLMonitorIgnore>(fConnection.get())
        : std::make_unique<TMyQuery>(fConnection.get());
    q->SetSQL(NormalizeSQLTableNames(ASQLText));
    return q;
}

// A value that is not a list goes to the first parameter alone. A list is dealt out by distinct
// name: for :id, :name, :ID and the values 5 and "x", the parameters become 5, "x", 5, because the
// third finds "id" in given and uses up no value. Surplus values are ignored, and parameters left
// without one are not touched.
void TTbConnection::AssignParams(TMyQuery& AQuery, const QVariant& AParams)
{
    if (AQuery.ParamCount() == 0)
        return;
    if (AParams.typeId() != QMetaType::QVariantList) {
        AQuery.SetParamValue(0, AParams);
        return;
    }
    const QVariantList values = AParams.toList();
    QHash<QString, QVariant> given;
    qsizetype next = 0;
    for (int i = 0; i < AQuery.ParamCount(); ++i) {
        const QString name = AQuery.ParamName(i).trimmed().toLower();
        if (auto it = given.constFind(name); it != given.constEnd()) {
            AQuery.SetParamValue(i, *it);
        } else if (next < values.size()) {
            given.insert(name, values[next]);
            AQuery.SetParamValue(i, values[next++]);
        }
    }
}

// Macros are filled strictly by position, with no reuse by name as in AssignParams, and the
// shorter of the two counts ends the loop. A single Null is refused, but only when the text has a
// macro, since the count is tested first.
void TTbConnection::AssignMacros(TMyQuery& AQuery, const QVariant& AMacroses)
{
    if (AQuery.MacroCount() == 0)
        return;
    if (AMacroses.typeId() != QMetaType::QVariantList) {
        if (AMacroses.isNull())
            throw ETbConnectionError(QStringLiteral("Could not convert variant of type (Null)"));
        AQuery.SetMacroValue(0, AMacroses.toString());
        return;
    }
    const QVariantList values = AMacroses.toList();
    for (int i = 0; i < values.size() && i < AQuery.MacroCount(); ++i)
        AQuery.SetMacroValue(i, values[i].toString());
}

qint64 TTbConnection::ExecuteSQL(const QString& ASQLText)
{
    // The temporary query lives until the end of the full expression, so the reference stays valid
    // for the whole of SafeExecSQL.
    return SafeExecSQL(*CreateNewQuery(ASQLText, false));
}

qint64 TTbConnection::ExecuteSQLParam(const QString& ASQLText, const QVariant& AParams)
{
    auto q = CreateNewQuery(ASQLText, false);
    AssignParams(*q, AParams);
    return SafeExecSQL(*q);
}

qint64 TTbConnection::ExecuteSQLMacro(const QString& ASQLText, const QVariant& AMacroses)
{
    auto q = CreateNewQuery(ASQLText, false);
    AssignMacros(*q, AMacroses);
    return SafeExecSQL(*q);
}

qint64 TTbConnection::ExecuteSQLParamMacro(
    const QString& ASQLText, const QVariant& AParams, const QVariant& AMacroses)
{
    auto q = CreateNewQuery(ASQLText, false);
    AssignParams(*q, AParams);
    AssignMacros(*q, AMacroses);
    return SafeExecSQL(*q);
}

// ADefault stands for a missing cell, not for a Null one: a result with a row whose first value is
// Null returns that Null.
QVariant TTbConnection::GetSQLResult(const QString& ASQLText, const QVariant& ADefault)
{
    auto q = CreateNewQuery(ASQLText, false);
    SafeOpenDataSet(*q);
    const TDataSet& d = q->DataSet();
    if (d.fieldCount() == 0 || d.isEmpty())
        return ADefault;
    return d.value(0, 0);
}

// The list has one entry per column even when no row came back: three columns and no row give
// ADefault three times, so callers can index it by column.
QVariantList TTbConnection::GetSQLResultRow(const QString& ASQLText, const QVariant& ADefault)
{
    auto q = CreateNewQuery(ASQLText, false);
    SafeOpenDataSet(*q);
    const TDataSet& d = q->DataSet();
    QVariantList row;
    for (int c = 0; c < d.fieldCount(); ++c)
        row.append(d.isEmpty() ? ADefault : d.value(0, c));
    return row;
}

// Values keep the order of the result, with Nulls and duplicates included; no rows give an empty
// list.
QVariantList TTbConnection::GetSQLResultColumn(const QString& ASQLText)
{
    auto q = CreateNewQuery(ASQLText, false);
    SafeOpenDataSet(*q);
    const TDataSet& d = q->DataSet();
    QVariantList column;
    if (d.fieldCount() == 0)
        return column;
    for (qsizetype r = 0; r < d.recordCount(); ++r)
        column.append(d.value(r, 0));
    return column;
}

QVariantList TTbConnection::GetSQLResultColumn(
    const QString& AField, const QString& ATable, const QString& AWhereCondition)
{
    // Whether a backslash escapes a quote decides where a string literal ends, so the fragments
    // are checked under the rule of this very session.
    const bool escapes = SessionHasBackslashEscapes(*fConnection);
    QString sql = QStringLiteral("SELECT ") + CheckSqlFragment(AField, escapes)
        + QStringLiteral(" FROM ") + QuoteMySQLIdentifier(Prefix() + ATable);
    // A condition of blanks only counts as none, and the WHERE is left out.
    if (!AWhereCondition.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE (") + CheckSqlFragment(AWhereCondition, escapes)
            + QLatin1Char(')');
    return GetSQLResultColumn(sql);
}

// The statement is really run, as the names are taken from the opened result.
QString TTbConnection::GetSQLFields(const QString& ASQLText)
{
    auto q = CreateNewQuery(ASQLText, false);
    SafeOpenDataSet(*q);
    return q->DataSet().fieldNames().join(QLatin1Char(','));
}

int TTbConnection::GetAutoIncrementId(const QString& ATableName, const QString& AIdFieldName)
{
    const QVariant v =
        GetSQLResult(QStringLiteral("SELECT MAX(%1) FROM %2")
                         .arg(QuoteMySQLIdentifier(AIdFieldName), QuoteMySQLIdentifier(ATableName)),
            0);
    // MAX over an empty table gives one row holding Null, so the default of 0 is not used; the
    // Null turns into an empty text, the conversion fails and the result is 1. A maximum of 41
    // gives 42.
    bool ok = false;
    const int max = v.toString().trimmed().toInt(&ok);
    return (ok ? max : 0) + 1;
}

// ATableName comes without the store's prefix here, while GetAutoIncrementId takes the full name.
int TTbConnection::GetAutoIncrementIdWP(const QString& ATableName, const QString& AIdFieldName)
{
    return GetAutoIncrementId(Prefix() + ATableName, AIdFieldName);
}

bool TTbConnection::RefreshQuery(TMyQuery& AQuery, bool ARestorePos)
{
    return RefreshQueryParamMacro(AQuery, QVariant(), ARestorePos, QVariant());
}

bool TTbConnection::RefreshQueryParam(TMyQuery& AQuery, const QVariant& AParams, bool ARestorePos)
{
    return RefreshQueryParamMacro(AQuery, AParams, ARestorePos, QVariant());
}

bool TTbConnection::RefreshQueryMacro(TMyQuery& AQuery, const QVariant& AMacroses, bool ARestorePos)
{
    return RefreshQueryParamMacro(AQuery, QVariant(), ARestorePos, AMacroses);
}

bool TTbConnection::RefreshQueryParamMacro(
    TMyQuery& AQuery, const QVariant& AParams, bool ARestorePos, const QVariant& AMacroses)
{
    AssignMacros(AQuery, AMacroses);
    AssignParams(AQuery, AParams);
    // Read before Close(), which drops the rows; -1 means there is no position to go back to.
    const qsizetype recNo = ARestorePos && AQuery.Active() ? AQuery.DataSet().recNo() : -1;
    AQuery.Close();
    SafeOpenDataSet(AQuery);
    // The position is a record number, not a key. With record 8 saved and only 5 records read, the
    // cursor stays where opening left it.
    if (ARestorePos && AQuery.Active() && recNo > 0 && AQuery.DataSet().recordCount() >= recNo) {
        // The fresh rows are already loaded at this point, so a failure to move the cursor is
        // logged and the refresh still counts as done.
        try {
            AQuery.DataSet().setRecNo(recNo);
        } catch (const std::exception& e) {
            LogException(e,
                QStringLiteral("TTbConnection.RefreshQueryParamMacro() On restoring cursor "
                               "position."));
        }
    }
    return AQuery.Active();
}

}  // namespace tb
