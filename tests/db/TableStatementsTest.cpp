// Statements written from a table's metadata, read from a real table on the
// test server: the four DML forms with their parameters, the aliased select,
// the primary-key and first-column conditions, DDL of added and changed
// columns run on the server, a column type that tries to carry SQL refused,
// values as SQL text, and the id and charset helpers.

#include "db/TableStatements.h"
#include "db/DBUtils.h"
#include "db/DatabaseInfo.h"
#include "db/MyQuery.h"
#include "platform/PlatformTestSupport.h"
#include "platform/mysql/MySqlConnection.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

// Checks statements and values built from table metadata against a real schema. The fixture
// creates two tables in a scratch database, connects and reads their metadata; the tests then wrap
// a table in TTableStatements or pass its fields and queries to the helpers. One table has an
// auto-increment key, a default and a nullable column, the other has no key, so the normal path
// and the fallbacks are both reached. Some of the statements are also run on the server, to prove
// more than their spelling.
struct Shop {
    // Declared before the connection and so destroyed after it: the connection is gone before the
    // scratch database is let go.
    tb::test::ScratchDatabase db{QStringLiteral("stmt")};
    TMySqlConnection c;
    TDatabaseInfo info;
    Shop()
    {
        db.exec(QStringLiteral("CREATE TABLE oc_item (item_id INT NOT NULL AUTO_INCREMENT PRIMARY "
                               "KEY, name VARCHAR(64) NOT NULL, price DECIMAL(15,4) NOT NULL "
                               "DEFAULT 0, added INT UNSIGNED NULL)"));
        db.exec(QStringLiteral("CREATE TABLE oc_log (text VARCHAR(20), stamp DATETIME)"));
        c.connect(tb::test::mysqlOptions(false, db.name()));
        // The tables must exist and the connection must be open by now, since the metadata is read
        // from the server here and later changes are not seen without another refresh.
        info.RefreshDatabaseInfoFromSchema(c, QStringLiteral("oc_"));
    }
    // The pointer is not checked, so AName must be a table that the refresh has found. The
    // reference points into info and must not outlive the Shop.
    TTableInfos& table(const QString& AName) { return *info.GetTable(AName); }
};

}  // namespace

TEST(TableStatements, TheFourStatementsNameEveryColumnAsAParameter)
{
    Shop shop;
    TTableStatements item(shop.table(QStringLiteral("oc_item")));
    EXPECT_EQ(item.GetSelectStatement(),
        QStringLiteral("SELECT `oc_item`.`item_id`, `oc_item`.`name`, `oc_item`.`price`, "
                       "`oc_item`.`added` /*FIELDS*/ FROM `oc_item` /*JOINS*/ "));
    // The alias is trimmed and then replaces the table name before each column. The unknown column
    // "nothing" is left out of the select instead of being passed on to the server.
    item.SetPsevdonim(QStringLiteral(" i "));
    EXPECT_EQ(item.GetSelectStatement({QStringLiteral("name"), QStringLiteral("nothing")}),
        QStringLiteral("SELECT `i`.`name` /*FIELDS*/ FROM `oc_item` AS `i` /*JOINS*/ "));
    // With quoting on, the parameter names carry backquotes as well. The false argument in the
    // calls below drops them from table, columns and parameters alike.
    EXPECT_EQ(item.GetInsertStatement({QStringLiteral("name"), QStringLiteral("price")}),
        QStringLiteral("INSERT INTO `oc_item` (`name`, `price`) \r\nVALUES (:`name`, :`price`);"));
    // The two duplicate modes differ in the row that wins: the update form overwrites the stored
    // row with the new values, the ignore form keeps the stored one.
    EXPECT_EQ(item.GetInsertStatement(
                  {QStringLiteral("name")}, false, TTableStatements::idrOnDuplicateUpdate),
        QStringLiteral("INSERT INTO oc_item (name) \r\nVALUES (:name)\r\nON DUPLICATE KEY "
                       "UPDATE\r\nname = VALUES(name);"));
    EXPECT_EQ(item.GetInsertStatement(
                  {QStringLiteral("name")}, false, TTableStatements::idrOnDuplicateIgnore),
        QStringLiteral("INSERT IGNORE INTO oc_item (name) \r\nVALUES (:name);"));
    // The primary key is the condition when none is named.
    EXPECT_EQ(item.GetUpdateStatement(QStringLiteral("name, price"), QString(), false),
        QStringLiteral("UPDATE oc_item \r\nSET name = :name, price = :price \r\nWHERE item_id = "
                       ":OLD_item_id;"));
    // The OLD_ prefix keeps the value that finds the row apart from the value to be written. An
    // update that sets name = :name could otherwise not look for the former name in the same
    // statement.
    EXPECT_EQ(item.GetDeleteStatement({}, false),
        QStringLiteral("DELETE FROM oc_item WHERE item_id = :OLD_item_id;"));
    EXPECT_EQ(item.GetDeleteStatement({QStringLiteral("name")}, false),
        QStringLiteral("DELETE FROM oc_item WHERE name = :OLD_name;"));

    // Without a primary key: updates fall back to the first column, deletes
    // have no condition and are not written.
    TTableStatements log(shop.table(QStringLiteral("oc_log")));
    EXPECT_EQ(log.GetUpdateStatement(QStringList{QStringLiteral("stamp")}, {}, false),
        QStringLiteral("UPDATE oc_log \r\nSET stamp = :stamp \r\nWHERE text = :OLD_text;"));
    EXPECT_EQ(log.GetDeleteStatement({}, false), QString());
    // When no requested column exists the result is empty text, not a select without fields.
    EXPECT_EQ(log.GetSelectStatement({QStringLiteral("none")}), QString());

    // What was written runs on the server.
    TMyQuery insert(&shop.c);
    // The unquoted form is used because the parameters are then set by their plain names.
    insert.SetSQL(
        TTableStatements(shop.table(QStringLiteral("oc_item")))
            .GetInsertStatement({QStringLiteral("name"), QStringLiteral("price")}, false));
    insert.SetParamByName(QStringLiteral("name"), QStringLiteral("It's"));
    insert.SetParamByName(QStringLiteral("price"), 2.5);
    // ExecSQL returns the number of affected rows. The columns left out are filled by the server:
    // the key counts up and added becomes NULL.
    EXPECT_EQ(insert.ExecSQL(), 1);
    EXPECT_EQ(shop.db.scalar(QStringLiteral("SELECT name FROM oc_item")).toString(),
        QStringLiteral("It's"));
}

TEST(TableStatements, AddedAndChangedColumnsBecomeDdlThatRuns)
{
    Shop shop;
    TTableStatements item(shop.table(QStringLiteral("oc_item")));
    // AddColumn looks the name up in the metadata: weight is new and becomes ADD, while name
    // exists already and becomes MODIFY.
    item.AddColumn(QStringLiteral("weight"), QStringLiteral("decimal(15,8)"));
    item.AddColumn(QStringLiteral("name"), QStringLiteral("varchar(128)"));
    EXPECT_EQ(item.TableState(), TTableStatements::tsModify);
    EXPECT_EQ(item.GetExecuteStatementsList(),
        (QStringList{QStringLiteral("ALTER TABLE `oc_item` ADD (`weight` DECIMAL(15,8))"),
            QStringLiteral("ALTER TABLE `oc_item` MODIFY (`name` VARCHAR(128))")}));
    // Taking the list ends the pending change, so the state falls back to tsNone. The metadata
    // already knows weight at this point, although no statement has been run.
    EXPECT_EQ(item.TableState(), TTableStatements::tsNone);
    EXPECT_TRUE(shop.table(QStringLiteral("oc_item")).FieldExist(QStringLiteral("weight")));

    item.AddColumn(QStringLiteral("sku"), QStringLiteral("varchar(64)"));
    item.Execute(shop.c);
    // Reading the table again makes the next check depend on the server. Without it, FieldExist
    // could be true from the metadata in memory alone, as it was for weight.
    shop.info.RefreshTableInfo(QStringLiteral("oc_item"));
    EXPECT_TRUE(shop.info.GetTable(QStringLiteral("oc_item"))->FieldExist(QStringLiteral("sku")));

    // A new table: dropped first, then made (temporary when asked).
    auto made = shop.info.CreateTable(QStringLiteral("oc_new"));
    TTableStatements create(*made, true, true);
    create.AddColumn(QStringLiteral("id"), QStringLiteral("int"));
    create.AddColumn(QStringLiteral("odd`name"), QStringLiteral("char"));
    // A bare type gets a length, int becoming INT(11) and char CHAR(20), and a backquote inside a
    // name is doubled so that it cannot end the quoted name.
    EXPECT_EQ(create.GetExecuteStatement(),
        QStringLiteral("DROP TABLE IF EXISTS `oc_new`; CREATE TEMPORARY TABLE `oc_new` (`id` "
                       "INT(11), `odd``name` CHAR(20))"));
}

TEST(TableStatements, AColumnTypeOrNameThatCarriesSqlIsRefused)
{
    Shop shop;
    TTableStatements item(shop.table(QStringLiteral("oc_item")));
    // A type goes into the DDL as text and cannot be a parameter, so its form has to be checked.
    // Semicolon, unmatched bracket, backquote and empty text are refused, while decimal(15,8)
    // passes in the test above.
    for (const char* type : {"int; DROP TABLE oc_log; --", "int) ; DROP TABLE oc_log", "", "in`t"})
        EXPECT_THROW(
            item.AddColumn(QStringLiteral("x"), QString::fromLatin1(type)), ETableStatementError)
            << type;
    EXPECT_THROW(item.AddColumn(QStringLiteral("  "), QStringLiteral("int")), ETableStatementError);
    // A refused column leaves nothing behind, so a caller that catches the error has no half-made
    // change waiting.
    EXPECT_TRUE(item.GetExecuteStatementsList().isEmpty());
}

TEST(TableStatements, ValuesBecomeSqlTextByTheirColumnsType)
{
    Shop shop;
    TTableInfos& item = shop.table(QStringLiteral("oc_item"));
    TTableInfos& log = shop.table(QStringLiteral("oc_log"));
    const TFieldInfos& id = *item.GetField(QStringLiteral("item_id"));
    const TFieldInfos& price = *item.GetField(QStringLiteral("price"));
    const TFieldInfos& added = *item.GetField(QStringLiteral("added"));
    const TFieldInfos& text = *log.GetField(QStringLiteral("text"));
    const TFieldInfos& stamp = *log.GetField(QStringLiteral("stamp"));
    // The same value depends on its column: a missing one becomes 0 for the NOT NULL item_id but
    // NULL for added. Numbers are parsed and written anew, so "2.50" turns into 2.5 and "abc" into
    // 0. Blank text in a date column gives the zero date.
    struct Case {
        const TFieldInfos* field;
        QVariant value;
        // The expected text has no quotes around it, even for strings and dates. Whoever puts it
        // into a statement must add them.
        QString sql;
    } cases[] = {
        {&id, QVariant(), QStringLiteral("0")},
        {&added, QVariant(), QStringLiteral("NULL")},
        {&id, 42, QStringLiteral("42")},
        {&price, QStringLiteral("2.50"), QStringLiteral("2.5")},
        {&price, QStringLiteral("abc"), QStringLiteral("0")},
        {&text, QStringLiteral("it's \\ \n"), QStringLiteral("it\\'s \\\\ \\n")},
        {&stamp, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)),
            QStringLiteral("2024-05-06 07:08:09")},
        {&stamp, QStringLiteral(" "), QStringLiteral("0000-00-00 00:00:00")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeValueForSQL(*c.field, c.value), c.sql)
            << c.value.toString().toStdString();
}

TEST(TableStatements, OnlyColumnsTheUserMustFillBecomeRequiredFields)
{
    Shop shop;
    TMyQuery query(&shop.c);
    // Both tables are empty and the join yields no rows, but the opened query still has its
    // fields, which is all this test needs.
    query.SetSQL(QStringLiteral("SELECT i.item_id, i.name, i.price, i.added, l.text FROM oc_item i "
                                "JOIN oc_log l ON 1 = 1"));
    query.Open();
    TDataSet& data = query.DataSet();
    // Only what the metadata decides counts here.
    for (int i = 0; i < data.fieldCount(); ++i)
        data.field(i).setRequired(false);
    FixRequiredStateForDataSetFields(shop.info, query);
    // Required means NOT NULL with neither a default nor auto-increment. Of the five selected
    // columns only name fits that.
    EXPECT_TRUE(data.fieldByName(QStringLiteral("name")).required());
    EXPECT_FALSE(data.fieldByName(QStringLiteral("price")).required()) << "it has a default";
    EXPECT_FALSE(data.fieldByName(QStringLiteral("added")).required()) << "it takes NULL";
    EXPECT_FALSE(data.fieldByName(QStringLiteral("item_id")).required()) << "auto-increment key";
    EXPECT_FALSE(data.fieldByName(QStringLiteral("text")).required());
}

TEST(DBUtils, TheNextIdGoesIntoANewRecordOnlyAndTheBridgeTextKeepsItsCharacters)
{
    Shop shop;
    shop.db.exec(QStringLiteral("INSERT INTO oc_item (item_id, name) VALUES (41, 'a')"));
    TMyQuery query(&shop.c);
    query.SetSQL(QStringLiteral("SELECT item_id, name FROM oc_item"));
    query.Open();
    TDataSet& data = query.DataSet();
    // True is returned even though nothing is written here, so the result does not tell whether
    // the id was changed.
    EXPECT_TRUE(
        SetDefaultIdValue(query, QStringLiteral("item_id"), QStringLiteral("oc_item"), false, 0));
    EXPECT_EQ(data.fieldByName(QStringLiteral("item_id")).asInteger(), 41) << "a stored id stays";
    data.append();
    EXPECT_TRUE(
        SetDefaultIdValue(query, QStringLiteral("item_id"), QStringLiteral("oc_item"), false, 10));
    // The highest stored id is 41, the next one 42, and the last argument adds 10: 52.
    EXPECT_EQ(data.fieldByName(QStringLiteral("item_id")).asInteger(), 52);
    EXPECT_FALSE(
        SetDefaultIdValue(query, QStringLiteral("item_id"), QStringLiteral("no_table"), false, 0));
    // The appended record was only needed to receive the id and is dropped without being posted.
    data.cancel();

    const QString text = QString::fromUtf8("Zoë’s café");
    // A byte order mark at the front is removed. The charset name must not cost characters: cp1251
    // has no ë or é, yet the text comes back unchanged.
    EXPECT_EQ(NormalizeBridgePostStr(QChar(0xFEFF) + text, QStringLiteral("latin1")), text);
    EXPECT_EQ(NormalizeBridgePostStr(text, QStringLiteral("cp1251")), text);
}

}  // namespace tb
