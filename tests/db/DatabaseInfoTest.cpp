// Schema metadata of the OpenCart fixtures, read from the test server.

#include "db/DatabaseInfo.h"
#include "db/StorePrefix.h"
#include "platform/PlatformTestSupport.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlDataSet.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

// Names as the server has them, prefix included, which is the input the prefix detection expects.
QStringList tablesOf(TMySqlConnection& c)
{
    QStringList r;
    auto res = c.query(QStringLiteral("SHOW TABLES"));
    for (qsizetype i = 0; i < res->rowCount(); ++i)
        r.append(res->text(i, 0));
    return r;
}

// Every column the server lists, as "table.column type", for comparison.
QStringList serverColumns(TMySqlConnection& c)
{
    QStringList r;
    auto res =
        c.query(QStringLiteral("SELECT table_name, column_name FROM information_schema.columns "
                               "WHERE table_schema = DATABASE()"));
    for (qsizetype i = 0; i < res->rowCount(); ++i)
        r.append(res->text(i, 0) + QLatin1Char('.') + res->text(i, 1));
    // Sorted here and in infoColumns, so the comparison does not depend on the order in which
    // either side lists its columns.
    r.sort();
    return r;
}

// Flattens the loaded metadata to the same "table.column" form as serverColumns, so that two lists
// can be compared as a whole.
QStringList infoColumns(const TDatabaseInfo& info)
{
    QStringList r;
    for (int t = 0; t < info.TablesCount(); ++t) {
        const TTableInfos* table = info.GetTableIndex(t);
        for (int f = 0; f < table->FieldsCount(); ++f)
            r.append(table->Name() + QLatin1Char('.') + table->GetFieldItem(f)->FieldName());
    }
    r.sort();
    return r;
}

}  // namespace

TEST(DatabaseInfo, BothFixturesLoadEveryTableAndColumnInOnePass)
{
    for (auto version : {tb::test::OpenCart::V2302, tb::test::OpenCart::V3038}) {
        // A fresh database for each version. The connection is declared after it and so closes
        // before the database is dropped.
        tb::test::ScratchDatabase db;
        db.loadOpenCart(version);
        TMySqlConnection c;
        c.connect(tb::test::mysqlOptions(false, db.name()));
        int statements = 0;
        setMySqlMonitorHook([&](const TMySqlStatement&) { ++statements; });
        TDatabaseInfo info;
        // True tells that the information_schema read worked; the fallback test below gets false.
        EXPECT_TRUE(info.RefreshDatabaseInfoFromSchema(c, QStringLiteral("oc_")));
        setMySqlMonitorHook({});
        // The number of statements must not grow with the number of tables, which a query per
        // table would cause.
        EXPECT_EQ(statements, 2);  // the version and one information_schema read
        // Compares the complete sets, so a missing column, an extra one or one filed under the
        // wrong table all show.
        EXPECT_EQ(infoColumns(info), serverColumns(c));
        EXPECT_TRUE(info.TablesExist(RequiredTablesList(), true));
        EXPECT_TRUE(info.MySQLVersion().contains(QLatin1String("MariaDB")));

        // GetTableWP takes the name without the prefix and finds oc_product. GetTable takes a full
        // name, also with backquotes and the macro, and must return the same object.
        const TTableInfos* product = info.GetTableWP(QStringLiteral("product"));
        ASSERT_NE(product, nullptr);
        EXPECT_EQ(product->Name(), QStringLiteral("oc_product"));
        EXPECT_EQ(info.GetTable(QStringLiteral("`/*PREFIX*/product`")), product);
        const TFieldInfos* id = product->GetField(QStringLiteral("product_id"));
        ASSERT_NE(id, nullptr);
        EXPECT_TRUE(id->IsPrimaryKey());
        EXPECT_EQ(id->DataType(), ftInteger);
        EXPECT_TRUE(id->IsRequired());
        const TFieldInfos* price = product->GetField(QStringLiteral("price"));
        EXPECT_EQ(price->DataType(), ftFloat);
        // The type is composed from the parsed parts, hence the upper case.
        EXPECT_EQ(price->FullFieldType(), QStringLiteral("DECIMAL(15,4)"));
        EXPECT_EQ(price->DefValue().toDouble(), 0.0);
        EXPECT_EQ(product->GetField(QStringLiteral("model"))->DataType(), ftWideString);
        EXPECT_EQ(product->GetField(QStringLiteral("date_available"))->DataType(), ftDate);
        EXPECT_FALSE(product->GetField(QStringLiteral("model"))->FCollationName.isEmpty());
        // A lookup of an unknown table returns null and does not add an entry.
        EXPECT_EQ(info.GetTableWP(QStringLiteral("no_such_table")), nullptr);
    }
}

TEST(DatabaseInfo, TheDescribeFallbackGivesTheSameColumns)
{
    tb::test::ScratchDatabase db;
    db.loadOpenCart(tb::test::OpenCart::V3038);
    TMySqlConnection c;
    c.connect(tb::test::mysqlOptions(false, db.name()));
    // Loaded the normal way from the same database, to have something to measure the fallback
    // against.
    TDatabaseInfo reference;
    reference.RefreshDatabaseInfoFromSchema(c, QStringLiteral("oc_"));

    // An opening routine that fails the information_schema read forces the
    // SHOW TABLES / DESCRIBE pass.
    TDatabaseInfo info([](TMySqlConnection& conn, const QString& sql) {
        // Just the column read fails; other statements go to the normal opening routine, so the
        // fallback itself can work.
        if (sql.contains(QLatin1String("information_schema.columns")))
            throw std::runtime_error("information_schema is not readable");
        return openMySqlDataSet(conn, sql);
    });
    // False does not mean that nothing was loaded: the fallback ran and the columns are complete,
    // as the next check shows.
    EXPECT_FALSE(info.RefreshDatabaseInfoFromSchema(c, QStringLiteral("oc_")));
    EXPECT_EQ(infoColumns(info), infoColumns(reference));
    const TFieldInfos* price =
        info.GetTableWP(QStringLiteral("product"))->GetField(QStringLiteral("price"));
    EXPECT_EQ(price->FullFieldType(), QStringLiteral("DECIMAL(15,4)"));
    EXPECT_TRUE(price->FCollationName.isEmpty());  // this pass reads no collation
}

TEST(DatabaseInfo, APrefixWithUnderscoreMatchesOnlyItself)
{
    tb::test::ScratchDatabase db;
    // The underscore is a wildcard in LIKE, standing for any one character, so the prefix has to
    // be compared literally.
    db.exec(QStringLiteral("CREATE TABLE a_b (x INT)"));
    db.exec(QStringLiteral("CREATE TABLE aXb (y INT)"));  // would match a LIKE 'a_%'
    TMySqlConnection c;
    c.connect(tb::test::mysqlOptions(false, db.name()));
    TDatabaseInfo info;
    info.RefreshDatabaseInfoFromSchema(c, QStringLiteral("a_"));
    QStringList names;
    info.ListTables(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("a_b")});
}

TEST(DatabaseInfo, TableInfoIsReloadedByExactName)
{
    tb::test::ScratchDatabase db;
    // Again two names that a LIKE pattern would confuse: oc_x taken as a pattern also matches
    // ocXx.
    db.exec(QStringLiteral("CREATE TABLE oc_x (a INT)"));
    db.exec(QStringLiteral("CREATE TABLE ocXx (b INT)"));
    TMySqlConnection c;
    c.connect(tb::test::mysqlOptions(false, db.name()));
    TDatabaseInfo info;
    // With an empty prefix both tables are loaded.
    info.RefreshDatabaseInfoFromSchema(c, QString());
    // Changed behind the loaded metadata, which still knows one column until the table is
    // refreshed.
    db.exec(QStringLiteral("ALTER TABLE oc_x ADD COLUMN c VARCHAR(10)"));
    // No connection is passed, so the one from the full refresh is used again and c has to stay
    // connected.
    info.RefreshTableInfo(QStringLiteral("oc_x"));
    EXPECT_EQ(info.GetTable(QStringLiteral("oc_x"))->FieldsCount(), 2);
    // If the reload matched by pattern, columns of the two tables would get mixed up. The total of
    // 2 below shows that the entry was replaced and not added again.
    EXPECT_EQ(info.GetTable(QStringLiteral("ocXx"))->FieldsCount(), 1);
    EXPECT_EQ(info.TablesCount(), 2);
}

TEST(FieldInfos, TypeTextsParseAndCompose)
{
    struct Case {
        const char* text;
        const char* base;
        int size;
        int precision;
        bool isUnsigned;
        TFieldType type;
        const char* composed;
    };
    // Where the text has no size, the type's default is filled in and also written back: int gets
    // 11, bigint 20, char 20, double 15,3. A decimal with a size alone takes it as precision too,
    // so decimal(10) gives DECIMAL(10,10). Types without a size, such as text or date, are
    // composed without brackets. An unfamiliar type like json keeps its name but maps to
    // ftUnknown.
    const Case cases[] = {
        {"int(11)", "int", 11, 0, false, ftInteger, "INT(11)"},
        {"int(10) unsigned", "int", 10, 0, true, ftInteger, "INT(10) UNSIGNED"},
        {"int unsigned", "int", 11, 0, true, ftInteger, "INT(11) UNSIGNED"},
        {"tinyint(1)", "tinyint", 1, 0, false, ftSmallint, "TINYINT(1)"},
        {"bigint", "bigint", 20, 0, false, ftLargeint, "BIGINT(20)"},
        {"decimal(15,4)", "decimal", 15, 4, false, ftFloat, "DECIMAL(15,4)"},
        {"decimal(10)", "decimal", 10, 10, false, ftFloat, "DECIMAL(10,10)"},
        {"double", "double", 15, 3, false, ftFloat, "DOUBLE(15,3)"},
        {"varchar(64)", "varchar", 64, 0, false, ftWideString, "VARCHAR(64)"},
        {"char", "char", 20, 0, false, ftWideString, "CHAR(20)"},
        {"text", "text", 0, 0, false, ftWideMemo, "TEXT"},
        {"mediumblob", "mediumblob", 0, 0, false, ftBlob, "MEDIUMBLOB"},
        {"datetime", "datetime", 0, 0, false, ftDateTime, "DATETIME"},
        {"date", "date", 0, 0, false, ftDate, "DATE"},
        {"time", "time", 0, 0, false, ftTime, "TIME"},
        {"year(4)", "year", 4, 0, false, ftWord, "YEAR(4)"},
        {"bit(1)", "bit", 1, 0, false, ftLargeint, "BIT(1)"},
        {"json", "json", 0, 0, false, ftUnknown, "JSON"},
    };
    for (const Case& k : cases) {
        TFieldInfos f;
        f.SetFullFieldType(QString::fromLatin1(k.text));
        EXPECT_EQ(f.DataTypeStr(), QString::fromLatin1(k.base)) << k.text;
        EXPECT_EQ(f.FSize, k.size) << k.text;
        EXPECT_EQ(f.FPrecision, k.precision) << k.text;
        EXPECT_EQ(f.FUnsigned, k.isUnsigned) << k.text;
        EXPECT_EQ(f.DataType(), k.type) << k.text;
        EXPECT_EQ(f.FullFieldType(), QString::fromLatin1(k.composed)) << k.text;
    }
    TFieldInfos e;
    // The values cannot simply be split at commas: "b,c" has one inside its quotes, and a doubled
    // quote stands for a single one.
    e.SetFullFieldType(QStringLiteral("enum('a','b,c','it''s')"));
    // The list is a pointer and is dereferenced next, so the test has to stop here if there is
    // none.
    ASSERT_NE(e.EnumSetValues(), nullptr);
    EXPECT_EQ(*e.EnumSetValues(),
        (QStringList{QStringLiteral("a"), QStringLiteral("b,c"), QStringLiteral("it's")}));
    EXPECT_EQ(e.DataType(), ftWideString);
}

TEST(StorePrefix, DetectionFindsTheShopsPrefix)
{
    tb::test::ScratchDatabase db;
    db.loadOpenCart(tb::test::OpenCart::V3038, QStringLiteral("shop_"));
    // Matches a shop table name with nothing in front, which suggests an empty prefix. One such
    // table must not outweigh the full set under shop_.
    db.exec(QStringLiteral("CREATE TABLE address (a INT)"));  // a stray table without prefix
    TMySqlConnection c;
    c.connect(tb::test::mysqlOptions(false, db.name()));
    const QStringList tables = tablesOf(c);

    // The variable is both input and output: it brings the configured prefix and is overwritten
    // when another one fits the tables.
    QString prefix = QStringLiteral("oc_");  // wrong
    EXPECT_TRUE(DetectStorePrefix(tables, prefix));
    EXPECT_EQ(prefix, QStringLiteral("shop_"));

    prefix = QStringLiteral("shop_");  // right: kept
    EXPECT_TRUE(DetectStorePrefix(tables, prefix));
    EXPECT_EQ(prefix, QStringLiteral("shop_"));

    tb::test::ScratchDatabase plain;
    plain.exec(QStringLiteral("CREATE TABLE customers (id INT)"));
    // One table with a familiar ending is not enough to make wp_ the prefix of a shop.
    plain.exec(QStringLiteral("CREATE TABLE wp_address (id INT)"));
    TMySqlConnection p;
    p.connect(tb::test::mysqlOptions(false, plain.name()));
    prefix = QStringLiteral("oc_");
    EXPECT_FALSE(DetectStorePrefix(tablesOf(p), prefix));
    EXPECT_EQ(prefix, QStringLiteral("oc_"));  // unchanged: no shop there
}

TEST(StorePrefix, PrefixesAreNames)
{
    // Letters, digits, underscore and dollar sign are accepted, and so is an empty prefix, for
    // shops whose tables have none.
    for (const char* ok : {"", "oc_", "Shop2$", "_"})
        EXPECT_TRUE(IsValidTablePrefix(QString::fromLatin1(ok))) << ok;
    // Read as UTF-8, unlike the list above, because the last entry has a letter outside ASCII,
    // which is refused too.
    for (const char* bad : {"oc-", "a b", "x`", "p;", "/*PREFIX*/", "é_"})
        EXPECT_FALSE(IsValidTablePrefix(QString::fromUtf8(bad))) << bad;
    // a candidate that is no name is never taken from the database
    QStringList tables;
    // All required tables exist under this prefix, so the check of the name is the one reason left
    // to refuse it. The backquote would end a quoted table name in the middle of a statement.
    for (const QString& t : RequiredTablesList())
        tables.append(QStringLiteral("x`y_") + t);
    QString prefix = QStringLiteral("oc_");
    EXPECT_FALSE(DetectStorePrefix(tables, prefix));
}

}  // namespace tb
