/*
 * Reads a query into an XML packet and writes such a packet back into a table. On the way out the
 * rows are copied into an in-memory dataset, which a callback may change before it is turned into
 * text. On the way in the key, the table and the column types are checked before the first write.
 * The keys already stored are then collected in a set, and each packet row becomes an UPDATE or an
 * INSERT depending on that set. Queries opened through FStore and statements run on FConnection
 * share one session, so they see the same current database and transaction.
 */
#include "db/PluginsSupportUtils.h"

#include "db/ConnectionLiteralRenderer.h"
#include "db/ConnectionSetup.h"
#include "db/DatabaseInfo.h"
#include "db/TbConnection.h"
#include "db/TbQuery.h"
#include "foundation/Log.h"
#include "foundation/ScopeGuard.h"
#include "platform/dataset/DataPacketXml.h"
#include "platform/mysql/MySqlConnection.h"

#include <QtCore/QHash>
#include <QtCore/QSet>

namespace tb {

namespace {

bool IsTextField(const TDataField& f)
{
    return f.dataType() == ftString || f.dataType() == ftWideString;
}

bool IsTextOrMemo(const TDataField& f)
{
    return IsTextField(f) || f.dataType() == ftMemo || f.dataType() == ftWideMemo;
}

bool IsIntegerField(const TDataField& f)
{
    return f.isIntegerType();
}

bool IsFloatField(const TDataField& f)
{
    return f.dataType() == ftFloat || f.dataType() == ftCurrency || f.dataType() == ftBCD;
}

bool IsDateField(const TDataField& f)
{
    return f.dataType() == ftDate || f.dataType() == ftTime || f.dataType() == ftDateTime;
}

// Whether a packet field may feed a table column.
bool Compatible(const TDataField& AColumn, const TDataField& APacket)
{
    // The column's type picks the group and the packet field must fall in the same one. A string
    // may feed a memo column and the reverse, but an integer field is refused for a float column.
    // Types outside the four groups must match exactly.
    if (IsIntegerField(AColumn))
        return IsIntegerField(APacket);
    if (IsTextOrMemo(AColumn))
        return IsTextOrMemo(APacket);
    if (IsFloatField(AColumn))
        return IsFloatField(APacket);
    if (IsDateField(AColumn))
        return IsDateField(APacket);
    return AColumn.dataType() == APacket.dataType();
}

// "name=column" lines; names and values trimmed, lines without "=" or
// with an empty side skipped.
QHash<QString, QString> FieldMap(const QString& AText)
{
    QHash<QString, QString> map;
    // Only the first "=" splits a line, so "a = b=c" maps "a" to "b=c". Trimming also drops the
    // "\r" of Windows line ends. When a name comes twice, the last line wins.
    for (const QString& line : AText.trimmed().split(QLatin1Char('\n'))) {
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0)
            continue;
        const QString name = line.left(eq).trimmed();
        const QString value = line.mid(eq + 1).trimmed();
        if (!name.isEmpty() && !value.isEmpty())
            map.insert(name, value);
    }
    return map;
}

}  // namespace

TTillbayPluginsSupportUtils::TTillbayPluginsSupportUtils(
    TTbConnection& AConnection, const TDatabaseInfo* ASchema, QString APrefix)
    : FStore(AConnection), FConnection(AConnection.Connection()), FSchema(ASchema),
      FPrefix(std::move(APrefix))
{
}

std::unique_ptr<TMemDataSet> TTillbayPluginsSupportUtils::GetCDSfromDataSet(
    TDataSet& AQuery, bool AWidenMemo)
{
    auto cds = std::make_unique<TMemDataSet>();
    for (int i = 0; i < AQuery.fieldCount(); ++i) {
        // Each field becomes a plain data field, whatever its kind was in the source, so the
        // copied values can be stored as they are.
        TDataFieldDef d = AQuery.field(i).def();
        d.kind = fkData;
        d.required = false;
        d.readOnly = false;
        cds->addFieldDef(d);
    }
    cds->open();
    cds->disableControls();
    const qsizetype count = AQuery.recordCount();
    for (qsizetype row = 0; row < count; ++row) {
        QVariantList values;
        for (int i = 0; i < AQuery.fieldCount(); ++i) {
            QVariant v = AQuery.valueAt(row, i);
            // The added blank means that a widened memo is never null or empty in the copy, even
            // where the source value was.
            if (AWidenMemo && AQuery.field(i).isMemoType())
                v = TDataField::textOf(v) + QLatin1Char(' ');
            values.append(v);
        }
        cds->appendRecord(values);
    }
    // Appending moves through the records, so the cursor is put back to the start for whoever gets
    // the copy.
    cds->first();
    cds->enableControls();
    return cds;
}

QString TTillbayPluginsSupportUtils::GetStringFromCDS_XMLData(TMemDataSet& ACDS)
{
    return DataSetToXmlPacket(ACDS);
}

QString TTillbayPluginsSupportUtils::GetDataFromDataBase(
    const QString& ASQL, bool AWidenMemo, const TSetupEvent& ASetup)
{
    try {
        TTbQuery q(&FStore);
        q.Open(ExpandPrefixMacro(ASQL, FPrefix));
        auto cds = GetCDSfromDataSet(q, AWidenMemo);
        // The callback runs after the rows are copied and before they are serialised, so its
        // changes end up in the packet.
        if (ASetup)
            ASetup(*cds);
        return GetStringFromCDS_XMLData(*cds);
    } catch (const std::exception& e) {
        WriteLog(QString::fromUtf8(e.what()),
            QStringLiteral("TTillbayPluginsSupportUtils.GetDataFromDataBase()"));
        throw;
    }
}

// Returns the name with the prefix macro expanded. Callers must go on with this result and not
// with the name they passed in.
QString TTillbayPluginsSupportUtils::CheckedTable(const QString& ATableName) const
{
    const QString name = ExpandPrefixMacro(ATableName, FPrefix);
    if (name.isEmpty())
        return {};
    // The "||" binds tighter than "?:", so a hit in either lookup returns the name.
    if (FSchema)
        return FSchema->GetTable(name) || FSchema->TableExist(name, false) ? name : QString();
    // Without a schema object the server is asked. DATABASE() is NULL when no database is
    // selected, so then no row matches and the table counts as unknown.
    const TConnectionLiteralRenderer lit(FConnection);
    auto r = FConnection.query(QStringLiteral("SELECT 1 FROM information_schema.TABLES WHERE "
                                              "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = %1")
                                   .arg(lit.QuotedString(name)));
    return r->rowCount() > 0 ? name : QString();
}

bool TTillbayPluginsSupportUtils::HasTransactions(const QString& ATableName) const
{
    // The engine of the table decides: InnoDB reports YES, MyISAM reports NO. A view has no
    // engine, so the join finds no row and the answer is false.
    const TConnectionLiteralRenderer lit(FConnection);
    auto r = FConnection.query(
        QStringLiteral("SELECT e.TRANSACTIONS FROM information_schema.TABLES t JOIN "
                       "information_schema.ENGINES e ON e.ENGINE = t.ENGINE WHERE "
                       "t.TABLE_SCHEMA = DATABASE() AND t.TABLE_NAME = %1")
            .arg(lit.QuotedString(ATableName)));
    return r->rowCount() > 0
        && r->text(0, 0).compare(QLatin1String("YES"), Qt::CaseInsensitive) == 0;
}

bool TTillbayPluginsSupportUtils::ApplyXMLDataToTable(const QString& ATableName,
    const QString& AKeyFieldName, const QString& ADataStr, const QString& AFieldNameMappingList,
    int* ARowsWritten)
{
    // Cleared first, so that every early return below leaves a count of 0.
    if (ARowsWritten)
        *ARowsWritten = 0;
    const QHash<QString, QString> map = FieldMap(AFieldNameMappingList);
    TMemDataSet packet;
    LoadClientDataSetFromXml(packet, ADataStr);
    if (!packet.isOpen() || packet.isEmpty())
        return false;
    TDataField* key = packet.findField(AKeyFieldName);
    // Keys are compared as text further down, which is why only string and integer keys are
    // accepted; memo, float and date keys end here.
    if (!key || !(IsTextField(*key) || IsIntegerField(*key)))
        return false;

    const QString tableName = CheckedTable(ATableName);
    if (tableName.isEmpty())
        return false;
    const QString table = TMySqlConnection::quoteIdentifier(tableName);
    TTbQuery columns(&FStore);
    try {
        // LIMIT 0 brings the column names and types without any row. A table that cannot be read
        // is logged and reported as false, not thrown.
        columns.Open(QStringLiteral("SELECT * FROM %1 LIMIT 0").arg(table));
    } catch (const std::exception& e) {
        WriteLog(QString::fromUtf8(e.what()), QStringLiteral("ApplyXMLDataToTable"));
        return false;
    }
    // The key as a column of the table (the names that come in are only
    // used once found there).
    TDataField* keyColumn = columns.findField(AKeyFieldName);
    if (!keyColumn)
        return false;

    // A packet field and the column it feeds. The column name is the table's own spelling, never
    // text taken from the packet, and the pointer stays valid because the packet is not changed
    // until the end.
    struct TPair {
        TDataField* packet;
        QString column;
    };
    QList<TPair> collected;
    int keyIndex = -1;
    for (int i = 0; i < packet.fieldCount(); ++i) {
        TDataField& f = packet.field(i);
        // With the line "title=name" the packet field "title" goes to column "name"; a field
        // without a line goes to the column of its own name. Fields that find no column are
        // skipped.
        TDataField* column = columns.findField(map.value(f.fieldName(), f.fieldName()));
        if (!column)
            continue;
        // One field of the wrong type refuses the whole packet. This happens before any write, so
        // nothing has to be undone.
        if (!Compatible(*column, f))
            return false;
        if (column == keyColumn)
            keyIndex = static_cast<int>(collected.size());
        collected.append({&f, column->fieldName()});
    }
    if (collected.isEmpty())
        return false;

    const TConnectionLiteralRenderer lit(FConnection);
    const bool textKey = IsTextField(*key);
    const QString keyName = TMySqlConnection::quoteIdentifier(keyColumn->fieldName());
    QSet<QString> existing;
    {
        QString sql;
        // Up to 5000 rows the keys are listed in an IN clause; from 5001 on the whole key column
        // is read instead, which keeps the statement from growing with the packet.
        if (packet.recordCount() < 5001) {
            QStringList keys;
            for (qsizetype row = 0; row < packet.recordCount(); ++row) {
                const QVariant v = packet.value(row, key->index());
                // Null keys are left out, as IN cannot match them. If all keys are null, no query
                // is sent and every row is inserted.
                if (!v.isNull())
                    keys.append(
                        textKey ? lit.QuotedString(v.toString()) : QString::number(v.toLongLong()));
            }
            // The three texts are passed in one arg() call, which replaces them in a single pass.
            // Chained calls would take a "%3" inside a name or key for a placeholder.
            if (!keys.isEmpty())
                sql = QStringLiteral("SELECT %1 FROM %2 WHERE %1 IN (%3)")
                          .arg(keyName, table, keys.join(u','));
        } else {
            sql = QStringLiteral("SELECT %1 FROM %2").arg(keyName, table);
        }
        if (!sql.isEmpty()) {
            auto r = FConnection.query(sql);
            for (qsizetype row = 0; row < r->rowCount(); ++row)
                existing.insert(
                    textKey ? r->text(row, 0) : QString::number(r->value(row, 0).toLongLong()));
        }
    }
    // Must give the same text as the code that filled the set above, or stored rows would be
    // inserted again. Integer 42 is "42" on both sides.
    const auto keyText = [&](const QVariant& v) {
        return textKey ? v.toString() : QString::number(v.toLongLong());
    };

    const bool transaction = HasTransactions(tableName);
    if (transaction)
        FConnection.execute(QStringLiteral("START TRANSACTION"));
    // The guard that reports this count is declared before the one that rolls back, so it is
    // destroyed after it and sees the count already set to 0.
    int written = 0;
    // A failed write reports the rows written before it (none once rolled back).
    const TScopeExit report([&] {
        if (ARowsWritten)
            *ARowsWritten = written;
    });
    // Runs only when an exception leaves the function, a failing COMMIT included; the exception
    // then goes on to the caller. Without a transaction the rows written so far stay in the table
    // and the count keeps them.
    TScopeFail rollBack([&] {
        if (transaction) {
            // Reset before the statement, so the count is 0 even if the ROLLBACK itself throws.
            written = 0;
            // An error of the rollback is not the one to report: the guard drops it.
            FConnection.execute(QStringLiteral("ROLLBACK"));
        }
    });
    for (qsizetype row = 0; row < packet.recordCount(); ++row) {
        const QVariant keyValue = packet.value(row, key->index());
        QStringList names, values;
        // Names and values are filled in step: the same index in both lists, and in the collected
        // pairs, means the same column.
        for (const TPair& p : collected) {
            names.append(TMySqlConnection::quoteIdentifier(p.column));
            values.append(lit.Literal(packet.value(row, p.packet->index())));
        }
        // A row with a null key is always inserted, since there is nothing to look it up by.
        if (!keyValue.isNull() && existing.contains(keyText(keyValue))) {
            QStringList sets;
            for (int i = 0; i < names.size(); ++i)
                sets.append(names[i] + QStringLiteral(" = ") + values[i]);
            const QString keyLiteral = keyIndex >= 0 ? values[keyIndex] : lit.Literal(keyValue);
            FConnection.execute(
                QStringLiteral("UPDATE %1 SET %2 WHERE %3 = %4")
                    .arg(table, sets.join(QStringLiteral(", ")), keyName, keyLiteral));
        } else {
            FConnection.execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                    .arg(table, names.join(u','), values.join(u',')));
            // A key inserted here counts as existing for the rows after it. Two packet rows with
            // key 7 and no such row in the table give one INSERT, then one UPDATE, and a count of
            // 2.
            if (!keyValue.isNull())
                existing.insert(keyText(keyValue));
        }
        ++written;
    }
    // Both guards are still active here, so the count is reported after the commit has gone
    // through.
    if (transaction)
        FConnection.execute(QStringLiteral("COMMIT"));
    return true;
}

}  // namespace tb
