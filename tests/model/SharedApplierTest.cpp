// Change items made into the statements of one script: the order of the
// statement groups, each statement's kind, table and text, key values in
// their templates, and the script run on the test server.
#include "ChangeStatementPrinter.h"
#include "model/SharedApplierBase.h"

#include "db/ConnectionLiteralRenderer.h"
#include "db/SqlText.h"
#include "platform/PlatformTestSupport.h"
#include "support/TestServer.h"

#include <QtCore/QDateTime>

#include <gtest/gtest.h>

#include <string>

namespace tb {

namespace {

// The quotes belong to the template, so the value is escaped but not quoted again: product_id with
// 42 becomes `product_id` = '42'.
const QString kOneId = QStringLiteral(":[IDFIELD] = ':[IDVALUE]'");
// Here the value stands outside quotes, where escaping cannot protect the statement;
// ExpandIdTemplate therefore throws for anything but numbers and lists of whole numbers.
const QString kIdList = QStringLiteral(":[IDFIELD] IN (:[IDVALUE])");

// The flags are a bit mask while the dcf names are bit positions, so callers pass 1u << dcfDeleted
// and not the name alone.
TDataChangeItem item(TUpdateKind kind, const QString& table, const QList<TDataChangeID>& ids,
    const QList<TFieldChange>& changes = {}, TDataChangeFlags flags = 0)
{
    TDataChangeItem i;
    i.Kind = kind;
    i.Table = table;
    i.IDs = ids;
    i.Changes = changes;
    i.Flags = flags;
    return i;
}

TDataChangeID id(const char* field, const QVariant& value, const QString& condition = kOneId)
{
    return TDataChangeID::Create(QLatin1String(field), value, condition);
}

// The old value does not show in the statements expected here: a price going from 10 to 12.5 is
// written as `price`=12.5 alone.
TFieldChange change(const char* field, const QVariant& oldValue, const QVariant& newValue)
{
    return TFieldChange::Create(QLatin1String(field), oldValue, newValue);
}

}  // namespace

TEST(SharedApplier, ScriptIsDeletesThenInsertsThenUpdates)
{
    // Items name their table without the prefix; the applier puts it in front, so "product" is
    // written as oc_product.
    TSharedApplierBase applier(QStringLiteral("oc_"), TStandardLiteralRenderer::Instance());
    // Six items give seven statements, because the insert of product 4 carries dcfDeleted and so
    // writes a DELETE as well as its INSERT. The store item is a modify without changes, yet its
    // duplicate-key flag turns it into an INSERT built from its two keys.
    const QList<TDataChangeItem> items = {
        item(TUpdateKind::ukModify, QStringLiteral("product"), {id("product_id", 1)},
            {change("price", 10, 12.5),
                change("model", QStringLiteral("a"), QStringLiteral("it's"))}),
        item(TUpdateKind::ukInsert, QStringLiteral("product"), {id("product_id", 2)},
            {change("name", QVariant(), QStringLiteral("New"))}),
        item(TUpdateKind::ukDelete, QStringLiteral("product"), {id("product_id", 3)}),
        item(TUpdateKind::ukInsert, QStringLiteral("product"), {id("product_id", 4)},
            {change("quantity", 0, 5), change("product_id", QVariant(), 4)}, 1u << dcfDeleted),
        item(TUpdateKind::ukModify, QStringLiteral("product_to_store"),
            {id("product_id", 5), id("store_id", 0)}, {}, 1u << dcfOnKeyDublicateUpdate),
        item(TUpdateKind::ukModify, QStringLiteral("product_description"),
            {id("product_id", 6), id("language_id", 1)},
            {change("name", QStringLiteral("x"), QVariant())}),
    };
    // Each statement with its kind and table, as the runner takes it.
    using K = TChangeStatementKind;
    const auto statement = [](K AKind, const char* ATable, const char* AText) {
        return TChangeStatement{AKind, QLatin1String(ATable), QString::fromUtf8(AText)};
    };
    // The comparison covers order and exact text, including the double space after WHERE in a
    // DELETE. Within a group the statements follow the order of the items. An INSERT adds its key
    // columns after the changes unless they are already there: product 2 gains product_id, product
    // 4 lists it once.
    EXPECT_EQ(applier.GetStatements(items),
        (TChangeStatements{
            statement(
                K::Delete, "oc_product", "DELETE FROM `oc_product` WHERE  (`product_id` = '3')"),
            statement(
                K::Delete, "oc_product", "DELETE FROM `oc_product` WHERE  (`product_id` = '4')"),
            statement(K::Insert, "oc_product",
                "INSERT INTO `oc_product` (`name`,`product_id`) VALUES ('New',2)"),
            statement(K::Insert, "oc_product",
                "INSERT INTO `oc_product` (`quantity`,`product_id`) VALUES (5,4)"),
            statement(K::Insert, "oc_product_to_store",
                "INSERT INTO `oc_product_to_store` (`product_id`,`store_id`) VALUES (5,0) ON "
                "DUPLICATE KEY UPDATE `product_id`=VALUES(`product_id`),`store_id`=VALUES("
                "`store_id`)"),
            statement(K::Update, "oc_product",
                "UPDATE `oc_product` SET `price`=12.5,`model`='it\\'s' WHERE (`product_id` = "
                "'1')"),
            statement(K::Update, "oc_product_description",
                "UPDATE `oc_product_description` SET `name`=NULL WHERE ( (`product_id` = '6') "
                "AND (`language_id` = '1') )"),
        }));
    // The text a reader is shown.
    EXPECT_TRUE(applier.GetSQL(items).startsWith(
        QStringLiteral("DELETE FROM `oc_product` WHERE  (`product_id` = '3');\nDELETE FROM")));

    // LastChanges has one entry for each item here, not for each statement. The size check has to
    // stop the test, since the loop below indexes by item.
    ASSERT_EQ(applier.LastChanges().size(), items.size());
    // The kinds are in item order. Only the fifth differs from its input: the store item went in
    // as a modify and was written as an insert.
    const TUpdateKind written[] = {TUpdateKind::ukModify, TUpdateKind::ukInsert,
        TUpdateKind::ukDelete, TUpdateKind::ukInsert, TUpdateKind::ukInsert, TUpdateKind::ukModify};
    for (qsizetype i = 0; i < items.size(); ++i)
        EXPECT_EQ(applier.LastChanges()[i].Kind, written[i]) << i;
    // The store item came in with no changes, so both entries were filled in from its keys.
    EXPECT_EQ(applier.LastChanges()[4].Changes.size(), 2);  // the key columns

    // The manager's pending items write the same way; nothing gives nothing.
    TChangesManager m;
    for (const TDataChangeItem& i : items)
        m.Commit(i);
    // The two are the plain delete of product 3 and the one that goes before the insert of product
    // 4.
    EXPECT_EQ(applier.GetSQL(m.Changes()).count(QStringLiteral("DELETE ")), 2);
    EXPECT_TRUE(applier.GetSQL(QList<TDataChangeItem>{}).isEmpty());
    // LastChanges describes the latest call only, so an empty call clears what the previous one
    // left.
    EXPECT_TRUE(applier.LastChanges().isEmpty());

    // A deleted row with nothing to change gets its DELETE and no empty UPDATE.
    const QString deleteOnly = applier.GetSQL({item(TUpdateKind::ukModify,
        QStringLiteral("product"), {id("product_id", 7)}, {}, 1u << dcfDeleted)});
    // Every statement in the script text ends with a semicolon and a line break, the last one too.
    EXPECT_EQ(deleteOnly.toStdString(), "DELETE FROM `oc_product` WHERE  (`product_id` = '7');\n");
}

// The rows of a script are its statements, in the same order: an INSERT
// and an UPDATE of one whole-number key as their parts, which written out
// give the statement's text, every other statement as its text.
TEST(SharedApplier, ChangeRowsAreTheStatementsAsTheirParts)
{
    TSharedApplierBase applier(QStringLiteral("oc_"), TStandardLiteralRenderer::Instance());
    // The same key comparison as kOneId but without quotes, so both forms of a whole-number key
    // are covered.
    const QString bareKey = QStringLiteral(":[IDFIELD] = :[IDVALUE]");
    const QList<TDataChangeItem> items = {
        item(TUpdateKind::ukModify, QStringLiteral("product"), {id("product_id", 1)},
            {change("price", 10, 12.5),
                change("model", QStringLiteral("a"), QStringLiteral("it's, (x) WHERE"))}),
        item(TUpdateKind::ukInsert, QStringLiteral("product"), {id("product_id", 2)},
            {change("name", QVariant(), QStringLiteral("New")),
                change("date_added", QVariant(), QDateTime(QDate(2024, 5, 1), QTime(13, 4, 5)))}),
        item(TUpdateKind::ukDelete, QStringLiteral("product"), {id("product_id", 3)}),
        item(TUpdateKind::ukInsert, QStringLiteral("product"), {id("product_id", 4)},
            {change("quantity", 0, 5), change("product_id", QVariant(), 4)}, 1u << dcfDeleted),
        item(TUpdateKind::ukModify, QStringLiteral("product_to_store"),
            {id("product_id", 5), id("store_id", 0)}, {}, 1u << dcfOnKeyDublicateUpdate),
        item(TUpdateKind::ukModify, QStringLiteral("product_description"),
            {id("product_id", 6), id("language_id", 1)},
            {change("name", QStringLiteral("x"), QVariant())}),
        item(TUpdateKind::ukModify, QStringLiteral("product"), {id("product_id", 9, bareKey)},
            {change("status", 0, true)}),
        // Keys that are not one whole number keep their text.
        item(TUpdateKind::ukModify, QStringLiteral("product"),
            {id("product_id", QStringLiteral("-4"), bareKey)}, {change("status", 0, 1)}),
        item(TUpdateKind::ukModify, QStringLiteral("product"),
            {id("model", QStringLiteral("it's"))}, {change("status", 0, 1)}),
        item(TUpdateKind::ukModify, QStringLiteral("product"),
            {id("product_id", QStringLiteral("1,2"), kIdList)}, {change("status", 0, 1)}),
        item(TUpdateKind::ukModify, QStringLiteral("product"), {id("product_id", 11)},
            {change("model", QVariant(), QStringLiteral("M-11"))}, 1u << dcfUniqueGuard),
        // Nothing to change: no row.
        item(TUpdateKind::ukModify, QStringLiteral("product"), {id("product_id", 12)}),
    };
    const TChangeStatements statements = applier.GetStatements(items);
    // The kinds are copied now because GetChangeRows below fills LastChanges again; comparing
    // afterwards without a copy would set the second result against itself.
    QList<TUpdateKind> kinds;
    for (const TDataChangeItem& written : applier.LastChanges())
        kinds.append(written.Kind);
    const TChangeRows rows = applier.GetChangeRows(items);
    // Rows and statements are paired by index below, so a difference in size must end the test
    // here.
    ASSERT_EQ(rows.size(), statements.size());
    QStringList withParts;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TChangeRow& row = rows.at(i);
        const TChangeStatement& statement = statements.at(i);
        SCOPED_TRACE(statement.text.toStdString());
        EXPECT_EQ(row.statement.kind, statement.kind);
        EXPECT_EQ(row.statement.table, statement.table);
        // A row without parts can only be run as text, so its text must be the full statement. A
        // row with parts is rebuilt from them instead.
        if (!row.HasParts()) {
            EXPECT_EQ(row.statement.text, statement.text);
            continue;
        }
        // The table name is stored without backquotes and is quoted here, whereas the columns and
        // values already come in their SQL form and are joined as they are.
        const QString table = QuoteMySQLIdentifier(row.statement.table);
        ASSERT_EQ(row.columns.size(), row.values.size());
        QString text;
        if (row.statement.kind == TChangeStatementKind::Insert) {
            text = QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (")
                + row.columns.join(u',') + QStringLiteral(") VALUES (") + row.values.join(u',')
                + u')';
            // The row holds only a flag for this clause. Its text follows from the columns, each
            // of them set to its own VALUES().
            if (row.onDuplicateKeyUpdate) {
                QStringList updates;
                for (const QString& column : row.columns)
                    updates.append(column + QStringLiteral("=VALUES(") + column + u')');
                text += QStringLiteral(" ON DUPLICATE KEY UPDATE ") + updates.join(u',');
            }
        } else {
            QStringList sets;
            for (qsizetype c = 0; c < row.columns.size(); ++c)
                sets.append(row.columns.at(c) + u'=' + row.values.at(c));
            // The key as the template has it: quoted or bare.
            const bool quoted =
                statement.text.endsWith(QStringLiteral("'") + row.keyValue + QStringLiteral("')"));
            // The key value is kept without quotes, so whether the template had them is read from
            // the end of the statement: product 1 ends in '1') and product 9, with the bare
            // template, in 9).
            text = QStringLiteral("UPDATE ") + table + QStringLiteral(" SET ") + sets.join(u',')
                + QStringLiteral(" WHERE (") + row.keyColumn + QStringLiteral(" = ")
                + (quoted ? u'\'' + row.keyValue + u'\'' : row.keyValue) + u')';
        }
        // The model text "it's, (x) WHERE" holds a comma, brackets and a keyword, so parts
        // obtained by cutting up the statement at such marks would not join to the same text.
        EXPECT_EQ(text.toStdString(), statement.text.toStdString());
        // Only the text before the first bracket is kept. For product 1 that bracket lies inside
        // the model value, which is why its expected entry breaks off after "it\'s,".
        withParts.append(statement.text.left(statement.text.indexOf(u'(')).trimmed());
    }
    // The two INSERTs, the store row's, and the UPDATEs of product 1 and 9.
    EXPECT_EQ(withParts,
        (QStringList{QStringLiteral("INSERT INTO `oc_product`"),
            QStringLiteral("INSERT INTO `oc_product`"),
            QStringLiteral("INSERT INTO `oc_product_to_store`"),
            QStringLiteral("UPDATE `oc_product` SET `price`=12.5,`model`='it\\'s,"),
            QStringLiteral("UPDATE `oc_product` SET `status`=1 WHERE")}));
    // The items written are the same too.
    ASSERT_EQ(applier.LastChanges().size(), kinds.size());
    // Asking for rows must leave the same record of written items as asking for statements did.
    for (qsizetype i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(applier.LastChanges()[i].Kind, kinds[i]) << i;
    EXPECT_TRUE(applier.GetChangeRows({}).isEmpty());
}

TEST(SharedApplier, KeyValuesInTheirTemplates)
{
    // The prefix is left empty because a key condition names a column and no table.
    TSharedApplierBase applier(QString(), TStandardLiteralRenderer::Instance());
    // A column name that already has backquotes is not quoted twice, and a backquote inside a name
    // is doubled. A null key becomes the text 'null' and not SQL NULL, true becomes '1', and a
    // time of exactly midnight is dropped, leaving the date alone. The list "1,2, 3" keeps its
    // space as typed.
    struct Case {
        TDataChangeID id;
        const char* expected;
    } cases[] = {
        {id("product_id", 42), "`product_id` = '42'"},
        {id("`product_id`", 42), "`product_id` = '42'"},
        {id("weird`name", 1), "`weird``name` = '1'"},
        {id("product_id", QVariant()), "`product_id` = 'null'"},
        {id("flag", true), "`flag` = '1'"},
        {id("sort_order", QVariant::fromValue<short>(5)), "`sort_order` = '5'"},
        {id("price", 2.5), "`price` = '2.5'"},
        {id("date_added", QDateTime(QDate(2024, 5, 1), QTime(0, 0))),
            "`date_added` = '2024-05-01'"},
        {id("date_added", QDateTime(QDate(2024, 5, 1), QTime(13, 4, 5))),
            "`date_added` = '2024-05-01 13:04:05'"},
        {id("model", QStringLiteral("it's \\ back")), "`model` = 'it\\'s \\\\ back'"},
        {id("model", QStringLiteral("x' OR '1'='1")), "`model` = 'x\\' OR \\'1\\'=\\'1'"},
        {id("product_id", QStringLiteral("1,2, 3"), kIdList), "`product_id` IN (1,2, 3)"},
        {id("product_id", 7, kIdList), "`product_id` IN (7)"},
        {id("product_id", QStringLiteral("-4"), QStringLiteral(":[IDFIELD] = :[IDVALUE]")),
            "`product_id` = -4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(applier.ExpandIdTemplate(c.id).toStdString(), c.expected) << c.expected;

    // Outside quotes only numbers and lists of whole numbers may stand.
    for (const char* bad : {"1) OR (1=1", "1,2;DROP TABLE oc_product", "abc", "1,,2", "1 2", ""})
        EXPECT_THROW(applier.ExpandIdTemplate(id("product_id", QLatin1String(bad), kIdList)),
            ESqlBuilderError)
            << bad;
    // The refusal must also come out of GetSQL, so that one bad key yields an exception and no
    // script at all.
    EXPECT_THROW(applier.GetSQL({item(TUpdateKind::ukDelete, QStringLiteral("product"),
                     {id("product_id", QStringLiteral("0) OR (1=1"), kIdList)})}),
        ESqlBuilderError);
}

// The script of mixed changes on a table whose keys are texts a careless
// escaping gets wrong, run on the server through the connection's escaping.
TEST(SharedApplier, ScriptRunsOnTheServer)
{
    tb::test::ScratchDatabase db(QStringLiteral("applier"));
    // The text key is the primary key, so inserting a key that is already there fails unless its
    // row is deleted first.
    db.exec(QStringLiteral("CREATE TABLE oc_t (k VARCHAR(60) PRIMARY KEY, v INT, d DATETIME)"
                           " CHARACTER SET utf8mb4"));
    // Each key tries something different: a quote, a backslash, a quote followed by a semicolon
    // and a statement, and characters outside ASCII.
    const QString keys[] = {QStringLiteral("it's"), QStringLiteral("back\\slash"),
        QStringLiteral("'; DROP TABLE oc_t; -- "), QString::fromUtf8("Grüße 日本")};
    // The starting rows are written with the standard renderer, while the script under test uses
    // the connection's. Both must spell a key so that the server reads the same text, or the
    // updates would find no row.
    for (const QString& k : keys)
        db.exec(QStringLiteral("INSERT INTO oc_t VALUES (%1, 1, NULL)")
                    .arg(TStandardLiteralRenderer::Instance().QuotedString(k)));

    // Locals are destroyed in reverse order, so declaring the connection first lets it outlive the
    // renderer and the applier built on it.
    TMySqlConnection connection;
    connection.connect(tb::test::mysqlOptions(false, db.name()));
    TConnectionLiteralRenderer renderer(connection);
    TSharedApplierBase applier(QStringLiteral("oc_"), renderer);
    const QDateTime when(QDate(2025, 1, 2), QTime(3, 4, 5));
    // The item for keys[3] inserts a key that the table already holds. Its dcfDeleted flag puts a
    // DELETE in front, and without that the INSERT would break the primary key.
    QList<TDataChangeItem> items = {
        item(TUpdateKind::ukModify, QStringLiteral("t"), {id("k", keys[0])},
            {change("v", 1, 10), change("d", QVariant(), when)}),
        item(TUpdateKind::ukDelete, QStringLiteral("t"), {id("k", keys[1])}),
        item(TUpdateKind::ukModify, QStringLiteral("t"), {id("k", keys[2])}, {change("v", 1, 30)}),
        item(TUpdateKind::ukInsert, QStringLiteral("t"), {id("k", keys[3])},
            {change("v", QVariant(), 40)}, 1u << dcfDeleted),
        item(TUpdateKind::ukInsert, QStringLiteral("t"), {id("k", QStringLiteral("new 'one'"))},
            {change("v", QVariant(), 50)}),
    };
    // The whole script goes over in one call. The semicolon inside keys[2] is part of a literal
    // and must not end a statement.
    connection.executeScript(applier.GetSQL(items));

    // Four rows to begin with, less keys[1] and keys[3], plus keys[3] again and the new key, make
    // four.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_t")).toInt(), 4);
    // A key without a row gives 0, since an empty result converts to 0. No row in this test stores
    // 0 in v, so 0 can stand for a deleted row.
    const auto valueOf = [&](const QString& k) {
        return db
            .scalar(QStringLiteral("SELECT v FROM oc_t WHERE k = %1")
                        .arg(TStandardLiteralRenderer::Instance().QuotedString(k)))
            .toInt();
    };
    EXPECT_EQ(valueOf(keys[0]), 10);
    // The row is found by its new v, which no other row has, so this check also relies on the
    // update of v.
    EXPECT_EQ(db.scalar(QStringLiteral("SELECT d FROM oc_t WHERE v = 10")).toString(),
        QStringLiteral("2025-01-02 03:04:05"));
    EXPECT_EQ(valueOf(keys[1]), 0);  // gone
    EXPECT_EQ(valueOf(keys[2]), 30);
    EXPECT_EQ(valueOf(keys[3]), 40);
    // This key exists only through the script, so finding it shows that its quotes reached the
    // table unchanged.
    EXPECT_EQ(valueOf(QStringLiteral("new 'one'")), 50);
}

}  // namespace tb
