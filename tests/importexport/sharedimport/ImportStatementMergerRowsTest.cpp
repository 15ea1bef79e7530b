// Records handed to the statement merger as rows (table, columns, values)
// merge exactly as the texts those rows stand for: the same answer for
// every record and the same merged statements, with and without table
// value constructors. The texts' merging is checked on the server by the
// older import's tests; here each row is written out as the text the edit
// models' applier gives for it.
#include "importexport/ImportStatementMerger.h"

#include <gtest/gtest.h>

#include <string>

namespace tb {

namespace {

using namespace Qt::StringLiterals;
using TRow = TImportStatementMerger::TRow;

TRow Insert(const QString& ATable, const QStringList& AColumns, const QStringList& AValues,
    bool AOnDuplicate = false)
{
    TRow row;
    row.Kind = TRow::rkInsert;
    row.Table = ATable;
    row.Columns = AColumns;
    row.Values = AValues;
    row.OnDuplicateKeyUpdate = AOnDuplicate;
    return row;
}

TRow Update(const QString& ATable, const QStringList& AColumns, const QStringList& AValues,
    const QString& AIdColumn, const QString& AId)
{
    TRow row;
    row.Kind = TRow::rkUpdate;
    row.Table = ATable;
    row.Columns = AColumns;
    row.Values = AValues;
    row.IdColumn = AIdColumn;
    row.Id = AId;
    return row;
}

TRow Text(const QString& AText)
{
    TRow row;
    row.Text = AText;
    return row;
}

// The statement a row stands for.
QString TextOf(const TRow& ARow)
{
    if (!ARow.Text.isEmpty())
        return ARow.Text;
    if (ARow.Kind == TRow::rkInsert) {
        QString text = u"INSERT INTO "_s + ARow.Table + u" ("_s + ARow.Columns.join(u',')
            + u") VALUES ("_s + ARow.Values.join(u',') + u')';
        if (ARow.OnDuplicateKeyUpdate) {
            QStringList items;
            for (const QString& column : ARow.Columns)
                items.append(column + u"=VALUES("_s + column + u')');
            text += u" ON DUPLICATE KEY UPDATE "_s + items.join(u',');
        }
        return text;
    }
    QStringList sets;
    for (qsizetype c = 0; c < ARow.Columns.size(); ++c)
        sets.append(ARow.Columns.at(c) + u'=' + ARow.Values.at(c));
    return u"UPDATE "_s + ARow.Table + u" SET "_s + sets.join(u',') + u" WHERE ("_s + ARow.IdColumn
        + u" = "_s + ARow.Id + u')';
}

struct TRecord {
    QList<TRow> Rows;
    bool IdempotentOnly = false;
};

struct TCase {
    const char* Name;
    QList<TRecord> Records;
    int MergedStatements;  // -1: not counted
};

QList<TRecord> NewProducts(int AFirst, int ACount)
{
    QList<TRecord> records;
    for (int id = AFirst; id < AFirst + ACount; ++id) {
        const QString n = QString::number(id);
        records.append(
            {{Insert(u"`oc_product`"_s, {u"`model`"_s, u"`price`"_s, u"`product_id`"_s},
                  {u"'M-"_s + n + u'\'', u"12.5"_s, n}),
                 Insert(u"`oc_product_description`"_s,
                     {u"`name`"_s, u"`description`"_s, u"`product_id`"_s, u"`language_id`"_s},
                     {u"'it\\'s, (a) \"name\" "_s + n + u'\'', u"NULL"_s, n, u"1"_s}),
                 Insert(u"`oc_product_to_store`"_s, {u"`product_id`"_s, u"`store_id`"_s},
                     {n, u"0"_s}, true)},
                false});
    }
    return records;
}

QList<TRecord> PriceUpdates(int AFirst, int ACount, const QString& AStamp)
{
    QList<TRecord> records;
    for (int id = AFirst; id < AFirst + ACount; ++id) {
        const QString n = QString::number(id);
        records.append(
            {{Update(u"`oc_product`"_s, {u"`price`"_s, u"`quantity`"_s, u"`date_modified`"_s},
                 {n + u".25"_s, u"'"_s + n + u'\'', AStamp}, u"`product_id`"_s, n)},
                true});
    }
    return records;
}

}  // namespace

TEST(ImportStatementMergerRows, RowsMergeAsTheTextsTheyStandFor)
{
    const QString stamp = u"'2026-12-21 10:00:00'"_s;
    QList<TRecord> mixed = NewProducts(10, 2);
    // A statement of another form goes as its text beside the rows.
    mixed[1].Rows.append(
        Text(u"DELETE FROM `oc_product_to_category` WHERE  (`product_id` IN (11))"_s));
    mixed += PriceUpdates(3, 2, stamp);
    QList<TRecord> otherOrder = NewProducts(20, 1);
    otherOrder += TRecord{{otherOrder.first().Rows.at(1), otherOrder.first().Rows.at(0)}, false};
    QList<TRecord> sameIdTwice = PriceUpdates(7, 2, stamp);
    sameIdTwice += PriceUpdates(7, 1, stamp);
    const TCase cases[] = {
        {"new products", NewProducts(1, 4), 3},
        {"a price list, one column the same in every row", PriceUpdates(1, 5, stamp), 1},
        {"a price list of one product", PriceUpdates(9, 1, stamp), 1},
        {"rows and a text in one record", mixed, 5},
        {"another order of the tables conflicts", otherOrder, 3},
        {"an update of an id updated already conflicts", sameIdTwice, 1},
        // Only statements that may run twice where that is asked for.
        {"a plain INSERT where only idempotent ones go",
            {{{Insert(u"`t`"_s, {u"`id`"_s}, {u"1"_s})}, true},
                {{Insert(u"`t`"_s, {u"`id`"_s}, {u"2"_s}, true)}, true}},
            1},
        // What depends on the statements before, or is not one literal,
        // stays out: a session variable, a function, a value that would
        // end the tuple or the SET list early.
        {"values that are not literals",
            {{{Insert(u"`t`"_s, {u"`id`"_s, u"`a`"_s}, {u"1"_s, u"@x"_s})}, false},
                {{Insert(u"`t`"_s, {u"`id`"_s, u"`a`"_s}, {u"1"_s, u"LAST_INSERT_ID()"_s})}, false},
                {{Update(u"`t`"_s, {u"`a`"_s}, {u"1 WHERE 1"_s}, u"`id`"_s, u"4"_s)}, false},
                {{Update(u"`t`"_s, {u"`a`"_s}, {u"SLEEP(1)"_s}, u"`id`"_s, u"5"_s)}, false}},
            0},
        // A key that is not a whole number keeps the record alone.
        {"an update by another key",
            {{{Update(u"`t`"_s, {u"`a`"_s}, {u"1"_s}, u"`id`"_s, u"'x'"_s)}, false}}, 0},
    };
    // A value that would end its tuple early, which the text of it would
    // read as two rows, and a column list that does not name each column
    // once, back-quoted.
    TImportStatementMerger strict;
    for (const TRow& row : {Insert(u"`t`"_s, {u"`id`"_s, u"`a`"_s}, {u"1"_s, u"2),(3"_s}),
             Insert(u"`t`"_s, {u"`id`"_s, u"`a`"_s}, {u"1"_s}), Insert(u"`t`"_s, {}, {}),
             Insert(u"`t`"_s, {u"id"_s}, {u"1"_s}), Insert(u"`t`"_s, {u"`a`,`b`"_s}, {u"1"_s}),
             Insert(u"t"_s, {u"`id`"_s}, {u"1"_s}),
             Update(u"`t`"_s, {u"`a`"_s}, {u"1"_s}, u"id"_s, u"4"_s)})
        EXPECT_EQ(strict.AddRows({row}), TImportStatementMerger::arUnmergeable)
            << TextOf(row).toStdString();
    EXPECT_TRUE(strict.IsEmpty());

    for (const bool constructors : {false, true}) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.Name) + (constructors ? ", table value constructors" : ""));
            TImportStatementMerger texts(constructors);
            TImportStatementMerger rows(constructors);
            for (qsizetype r = 0; r < c.Records.size(); ++r) {
                const TRecord& record = c.Records.at(r);
                QStringList statements;
                for (const TRow& row : record.Rows)
                    statements.append(TextOf(row));
                const auto expected = texts.Add(statements, record.IdempotentOnly);
                EXPECT_EQ(rows.AddRows(record.Rows, record.IdempotentOnly), expected)
                    << "record " << r << ": " << statements.join(u'\n').toStdString();
            }
            EXPECT_EQ(rows.RecordCount(), texts.RecordCount());
            EXPECT_EQ(rows.Statements(), texts.Statements())
                << rows.Statements().join(u'\n').toStdString();
            if (c.MergedStatements >= 0)
                EXPECT_EQ(rows.Statements().size(), c.MergedStatements)
                    << rows.Statements().join(u'\n').toStdString();
        }
    }
}

}  // namespace tb
