/*
 * Builds SQL pieces from ids, texts and table names, asks information_schema which tables and
 * columns the shop has, and loads and fills the per-language rows of a record. The functions keep
 * no state of their own: connection, prefix and language come from the arguments or from the data
 * operators' current connection. For language rows the order matters: OldLoadLanguageRow makes
 * sure an opened operator has a row, and OldSetLanguageRows writes only where it finds one.
 */
#include "shopmodel/OldModelSupport.h"

#include "db/ConnectionLiteralRenderer.h"
#include "db/DataOperator.h"
#include "db/EditSQLBuilder.h"
#include "db/SimpleSQLProcessor.h"
#include "db/SqlText.h"
#include "db/TbConnection.h"
#include "db/TbMemData.h"
#include "foundation/ScopeGuard.h"
#include "model/BaseModel.h"
#include "model/ChangesInspector.h"
#include "model/OCConnectionInfo.h"
#include "model/OCStoreLanguages.h"
#include "platform/mysql/MySqlConnection.h"
#include "shopmodel/OCModelEditDataBase.h"

namespace tb {

void OldPrepareImageChanges(
    QList<TObjectInfo>& AChanges, const QString& ATable, const QString& APrefix)
{
    // The values are replaced in place. If a picture is refused, the exception leaves the loop
    // with the earlier changes already rewritten and the later ones untouched.
    for (TObjectInfo& change : AChanges)
        if (change.Table == ATable && change.Name == QStringLiteral("image"))
            change.NewValue = ShopImageValue(change.NewValue, APrefix);
}

QString OldIdList(const QList<int>& AIds)
{
    // An empty list gives an empty text, so callers that put the result into "IN (...)" need at
    // least one id.
    QStringList texts;
    for (int id : AIds)
        texts.append(QString::number(id));
    return texts.join(u',');
}

QString OldSqlLiteral(const QString& AText)
{
    // Escaped by the session that runs it.
    TTbConnection* connection = TDataOperator::GetConnection();
    // Without an open connection the standard rendering is used, so a quoted text is returned
    // either way.
    return connection && connection->Connection().isConnected()
        ? TConnectionLiteralRenderer(connection->Connection()).QuotedString(AText)
        : TStandardLiteralRenderer::Instance().QuotedString(AText);
}

bool OldShopTableExists(
    const TOCConnectionInfo& ACi, TSimpleSQLProcessor& AProcessor, const QString& ATable)
{
    // The full name is compared as a text with TABLE_NAME, so it is quoted as a literal, not as an
    // identifier: the prefix "oc_" and "customer" give 'oc_customer'.
    const QString literal = OldSqlLiteral(ACi.Prefix().trimmed() + ATable);
    return AProcessor.GetSQLResultAsInteger(
               QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                              "DATABASE() AND TABLE_NAME = %1")
                   .arg(literal),
               0)
        > 0;
}

QList<TObjectInfo> OldWithoutColumns(QList<TObjectInfo> AChanges, const QStringList& AColumns)
{
    // A row list alternates column names and values. Taking "a" out of a, 1, b, 2 leaves b, 2. The
    // loop steps by pairs, so a last name without a value is dropped.
    const auto strip = [&AColumns](const QStringList& ARow) {
        QStringList kept;
        for (qsizetype i = 0; i + 1 < ARow.size(); i += 2)
            if (!AColumns.contains(ARow.at(i)))
                kept << ARow.at(i) << ARow.at(i + 1);
        return TObjectInfoOperator::ConvertArrayToValue(kept);
    };
    // AChanges is a copy, so the caller's records keep all their columns.
    for (TObjectInfo& change : AChanges) {
        if (change.Name == QStringLiteral("-2"))
            continue;  // a deleted row: its new value is the row's id
        change.OldValue = strip(TObjectInfoOperator::ConvertValueToArray(change.OldValue));
        change.NewValue = strip(TObjectInfoOperator::ConvertValueToArray(change.NewValue));
    }
    return AChanges;
}

void OldFillRequiredColumns(TBaseEditSQLBuilder& ABuilder, const TOCConnectionInfo& ACi,
    TSimpleSQLProcessor& AProcessor, const QString& ATable, const QStringList& AWritten,
    const QString& ANow)
{
    const QString literal = OldSqlLiteral(ACi.Prefix().trimmed() + ATable);
    // The columns come back as one text such as "email:varchar,date_added:datetime".
    // Auto-increment columns are left out because the server numbers them. QString::arg leaves the
    // doubled percent signs as they are, and in LIKE two of them match the same as one.
    const QString columns = AProcessor.GetSQLResultAsString(
        QStringLiteral("SELECT CONCAT(GROUP_CONCAT(CONCAT(COLUMN_NAME, ':', DATA_TYPE)), '') FROM "
                       "information_schema.COLUMNS WHERE TABLE_SCHEMA = DATABASE() AND "
                       "TABLE_NAME = %1 AND IS_NULLABLE = 'NO' AND COLUMN_DEFAULT IS NULL AND "
                       "EXTRA NOT LIKE '%%auto_increment%%'")
            .arg(literal),
        QString());
    for (const QString& column : columns.split(u',', Qt::SkipEmptyParts)) {
        const QString field = column.section(u':', 0, 0);
        const QString type = column.section(u':', 1).toLower();
        // A column the caller writes itself must not appear twice in the statement. The comparison
        // is case-sensitive, so AWritten has to spell the names as the table does.
        if (AWritten.contains(field))
            continue;
        // Searching for "int" covers tinyint, smallint and bigint too, as "date" below covers
        // datetime. A type that is neither number nor date gets the empty text.
        const bool number = type.contains(QStringLiteral("int"))
            || type == QStringLiteral("decimal") || type == QStringLiteral("float")
            || type == QStringLiteral("double");
        const bool date =
            type.contains(QStringLiteral("date")) || type == QStringLiteral("timestamp");
        ABuilder.AddFieldAsValue(
            field, number ? QVariant(0) : QVariant(date ? ANow : QString()), {}, false);
    }
}

int OldCurrentLanguage(const TOCConnectionInfo& ACi)
{
    // The 1 applies only when there is no language object; a setting that is no number becomes 0
    // through toInt.
    return ACi.sl() ? ACi.sl()->GetCurrentLanguage().toInt() : 1;
}

QString OldShopTable(const TOCConnectionInfo& ACi, const QString& ATable)
{
    return QuoteMySQLIdentifier(ACi.Prefix().trimmed() + ATable);
}

void OldPublishNow(TChangesInspector* AInspector, const TEntityChanges& AKinds)
{
    if (AInspector)
        AInspector->StopMonitoring();
    // Resuming from a scope guard also covers an exception thrown by a listener; otherwise the
    // inspector would stay stopped and later edits would go unrecorded.
    const TScopeExit resume([AInspector] {
        if (AInspector)
            AInspector->ResumeMonitoring();
    });
    PubSubEntityChange()->PublishNow(AKinds);
}

void OldLoadLanguageRow(TDataOperator& AOperator, const QString& ASelect, int AId)
{
    // The operator carries its language as a line such as "language_id=3" in DataInfo, which gives
    // 3 here. Without such a line the language stays -1.
    int language = -1;
    for (const QString& line : AOperator.DataInfo())
        if (line.section(u'=', 0, 0) == QStringLiteral("language_id"))
            language = line.section(u'=', 1).toInt();
    // Each arg call fills the lowest marker left, so the id must come before the language.
    AOperator.Activate(ASelect.arg(AId).arg(language));
    TTbQuery& ds = AOperator.DataSet();
    // The blank row gives the editor something to write into; OldSetLanguageRows passes over an
    // operator that has no row.
    if (ds.isOpen() && ds.isEmpty()) {
        ds.append();
        ds.post();
    }
}

void OldRefreshLanguageRows(TBaseModel& AModel)
{
    for (const auto& [language, op] : AModel.AdditionalLanguagesData())
        AModel.RefreshDO(op.get(), false);
}

void OldSetLanguageRows(TBaseModel& AModel, const QString& AField, const QVariant& AValue)
{
    for (const auto& [language, op] : AModel.AdditionalLanguagesData()) {
        TTbQuery& rows = op->DataSet();
        // A language whose rows are not open, are empty or lack the column is skipped, so one
        // missing language does not stop the others.
        TDataField* field = rows.isOpen() && !rows.isEmpty() ? rows.findField(AField) : nullptr;
        if (!field)
            continue;
        rows.edit();
        field->setValue(AValue);
        rows.post();
    }
}

}  // namespace tb
