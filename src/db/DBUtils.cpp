/*
 * Answers questions about a database's tables and fills in new record ids over a connection the
 * caller supplies. The list and character set lookups catch errors, log them and return what they
 * have, while GetNextIdValue, FlushTables and KillQueryOf let them through. SetDefaultIdValue ties
 * several together: it expands the table name, reads the next id on the query's own connection and
 * turns any standard exception into false. No function keeps state between calls.
 */
#include "db/DBUtils.h"

#include "db/ConnectionSetup.h"
#include "db/MyQuery.h"
#include "db/SqlText.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "platform/mysql/MySqlConnection.h"
#include "settings/ManagerSettings.h"

namespace tb {

namespace {

// Appends without clearing, so the callers empty the list first.
void AppendFirstColumn(TMySqlConnection& AConnection, const QString& ASQL, QStringList& AList)
{
    auto r = AConnection.query(ASQL);
    for (qsizetype i = 0; i < r->rowCount(); ++i)
        AList.append(r->text(i, 0));
}

}  // namespace

bool ListTables(TMySqlConnection& AConnection, QStringList& AList)
{
    AList.clear();
    try {
        // MySQL lists views here too; a caller that wants base tables only has to take out the
        // names from ListViews.
        AppendFirstColumn(AConnection, QStringLiteral("SHOW TABLES"), AList);
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("uDBUtils.ListTables"));
        return false;
    }
}

bool ListViews(TMySqlConnection& AConnection, QStringList& AList)
{
    AList.clear();
    try {
        AppendFirstColumn(AConnection,
            QStringLiteral("SELECT TABLE_NAME FROM INFORMATION_SCHEMA.VIEWS WHERE (TABLE_SCHEMA = "
                           "%1); ")
                .arg(AConnection.quoteString(AConnection.options().database)),
            AList);
        return true;
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("uDBUtils.ListTables"));
        return false;
    }
}

QStringList ListTableFields(TMySqlConnection& AConnection, const QString& ATableName)
{
    QStringList names;
    try {
        // LIMIT 0 fetches no rows, yet the result still describes its columns.
        auto r = AConnection.query(
            QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(QuoteMySQLIdentifier(ATableName)));
        for (const QString& n : r->fields().names())
            names.append(n.toLower());
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("ListTableFields"));
    }
    return names;
}

QString GetTableCharset(TMySqlConnection& AConnection, const QString& ATableName)
{
    try {
        // A view has no collation in this catalogue, so the join drops it and the result is empty,
        // as for an unknown table.
        auto r = AConnection.query(QStringLiteral(
            "SELECT t.TABLE_NAME, c.CHARACTER_SET_NAME FROM information_schema.TABLES "
            "t JOIN information_schema.COLLATIONS c ON c.COLLATION_NAME = "
            "t.TABLE_COLLATION WHERE t.TABLE_SCHEMA = DATABASE() AND "
            "t.TABLE_NAME = %1")
                                       .arg(AConnection.quoteString(ATableName)));
        // the column compares without letter case; the name must match exactly
        for (qsizetype i = 0; i < r->rowCount(); ++i) {
            if (r->text(i, 0) == ATableName)
                return r->text(i, 1);
        }
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("GetTableCharset()"));
    }
    return {};
}

int GetNextIdValue(
    TMySqlConnection& AConnection, const QString& ATableName, const QString& AFieldName)
{
    auto r = AConnection.query(
        QStringLiteral("SELECT MAX(%1) FROM %2")
            .arg(QuoteMySQLIdentifier(AFieldName), QuoteMySQLIdentifier(ATableName)));
    // MAX over an empty table still returns one row, holding Null, so the Null test is what
    // catches that case.
    if (r->rowCount() == 0 || r->isNull(0, 0))
        return 1;
    // Gaps are not filled: ids 1, 2 and 7 give 8.
    return r->value(0, 0).toInt() + 1;
}

void FlushTables(TMySqlConnection& AConnection)
{
    AConnection.execute(QStringLiteral("FLUSH TABLES"));
}

void KillQueryOf(TMySqlConnection& AConnection, unsigned long ASessionId)
{
    // Has to be sent on another connection than the one being stopped, which is busy with its
    // statement.
    AConnection.execute(QStringLiteral("KILL QUERY %1").arg(ASessionId));
}

bool IsEmbeddedServerHost(const QString& AHost)
{
    const QString h = AHost.trimmed();
    // The word may stand anywhere in the host name, in any letter case.
    return h.isEmpty() || h.toLower().contains(QLatin1String("embedded"));
}

QString DefaultPrefixTableName(const QString& ATableName, bool AIncludePrefix)
{
    // Without settings the prefix is empty and the macro simply vanishes from the name.
    const QString prefix = ManagerSettingsAssigned()
        ? ManagerSettings().GetSettings(QStringLiteral("CommonTablePrefix")).trimmed()
        : QString();
    // A macro already in ATableName is expanded even when AIncludePrefix is false. With prefix
    // "ps_", " orders " and AIncludePrefix true give "ps_orders"; the inner trim keeps a gap from
    // opening between the two.
    return ExpandPrefixMacro(
        AIncludePrefix ? QStringLiteral("/*PREFIX*/") + ATableName.trimmed() : ATableName, prefix);
}

bool SetDefaultIdValue(TMyQuery& AQuery, const QString& AFieldName, const QString& ATableName,
    bool AIncludePrefix, int AOffset)
{
    try {
        TDataSet& data = AQuery.DataSet();
        TDataField& field = data.fieldByName(AFieldName);
        // Only a filled field outside an insert is kept; during an insert an existing value is
        // replaced.
        if (!(field.isNull() || data.state() == dsInsert))
            return true;
        // Thrown so that the handler below logs it and returns false; using the null pointer would
        // raise no C++ exception to catch.
        if (!AQuery.Connection())
            throw Exception(QStringLiteral("the query has no connection"));
        // MAX sees only stored rows, so several unsaved records need different offsets: with 41 as
        // the highest id, offsets 0 and 1 give 42 and 43.
        field.setValue(AOffset
            + GetNextIdValue(*AQuery.Connection(),
                DefaultPrefixTableName(ATableName, AIncludePrefix), AFieldName));
        return true;
    } catch (const std::exception& e) {
        LogStr(QStringLiteral("%1 FieldName:%2").arg(ExceptionText(e), AFieldName),
            QStringLiteral("uDBUtils.SetDefaultIdValue()"));
        return false;
    }
}

int GetFontCharsetSetting()
{
    const QString key = QStringLiteral("FontCharset");
    // Presence is tested first, so a stored 0 is returned as 0 and only a missing key gives 1.
    if (ManagerSettingsAssigned() && ManagerSettings().ValuePresent(key))
        return ManagerSettings().GetIntegerSettings(key);
    return 1;
}

QString NormalizeBridgePostStr(const QString& AText, const QString& ACharset)
{
    // The post carries the statements as UTF-8 whatever the shop's charset
    // (the bridge file's session converts): re-reading the text's bytes in
    // another code page would garble every character outside ASCII. Only a
    // byte-order mark in front is dropped; ACharset no longer matters.
    (void)ACharset;
    // Drops one mark at most; the same character further on is part of the text and stays.
    if (AText.startsWith(QChar(0xFEFF)))
        return AText.mid(1);
    return AText;
}

}  // namespace tb
