// The dataset over a query result: fields by name, typed reads, cursor.

#include "PlatformTestSupport.h"
#include "platform/mysql/MySqlDataSet.h"
#include "support/TestServer.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

std::unique_ptr<TDataSet> openRows(const QString& sql)
{
    TMySqlConnection c;
    c.connect(tb::test::mysqlOptions());
    return openMySqlDataSet(c, sql);  // outlives the connection
}

}  // namespace

TEST(DataSet, FieldsAreFoundByNameWhateverTheCase)
{
    auto ds = openRows(QStringLiteral("SELECT 1 AS product_id, 'Shoe' AS Name, NULL AS price"));
    ASSERT_EQ(ds->fieldCount(), 3);
    EXPECT_EQ(ds->fieldNames(),
        (QStringList{
            QStringLiteral("product_id"), QStringLiteral("Name"), QStringLiteral("price")}));
    EXPECT_EQ(&ds->fieldByName(u"PRODUCT_ID"), &ds->field(0));
    EXPECT_EQ(ds->fieldByName(u"name").asString(), QStringLiteral("Shoe"));
    EXPECT_EQ(ds->findField(u"missing"), nullptr);
    EXPECT_THROW(ds->fieldByName(u"missing"), TDataSetError);
}

TEST(DataSet, NullReadsGiveTheCallersDefault)
{
    auto ds = openRows(QStringLiteral("SELECT NULL AS n, '12' AS t, 'x' AS bad, 0 AS zero"));
    EXPECT_TRUE(ds->fieldByName(u"n").isNull());
    EXPECT_EQ(ds->fieldByName(u"n").asInteger(-1), -1);
    EXPECT_EQ(ds->fieldByName(u"n").asString(), QString());
    EXPECT_EQ(ds->fieldByName(u"t").asInteger(-1), 12);
    EXPECT_EQ(ds->fieldByName(u"bad").asInteger(-1), -1);
    EXPECT_EQ(ds->fieldByName(u"zero").asInteger(-1), 0);  // a real 0 is not the default
    EXPECT_FALSE(ds->fieldByName(u"zero").asBoolean(true));
}

TEST(DataSet, CursorWalksTheRecords)
{
    auto ds = openRows(QStringLiteral("SELECT seq FROM mysql.seq_1_to_5"));
    EXPECT_EQ(ds->recordCount(), 5);
    QList<int> values;
    for (ds->first(); !ds->eof(); ds->next())
        values.append(static_cast<int>(ds->field(0).asInteger()));
    EXPECT_EQ(values, (QList<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(ds->recNo(), 5);
    ds->setRecNo(3);
    EXPECT_EQ(ds->field(0).asInteger(), 3);
    ds->setRecNo(99);  // clamped
    EXPECT_EQ(ds->recNo(), 5);
    ds->first();
    ds->prior();
    EXPECT_TRUE(ds->bof());
    EXPECT_EQ(ds->recNo(), 1);
}

TEST(DataSet, AnEmptyResultHasFieldsButNoRecords)
{
    tb::test::ScratchDatabase db;
    db.exec(QStringLiteral("CREATE TABLE t (id INT NOT NULL, name VARCHAR(32))"));
    TMySqlConnection c;
    c.connect(tb::test::mysqlOptions(false, db.name()));
    auto ds = openMySqlDataSet(c, QStringLiteral("SELECT * FROM t"));
    EXPECT_EQ(ds->fieldCount(), 2);
    EXPECT_TRUE(ds->isEmpty());
    EXPECT_TRUE(ds->eof());
    EXPECT_TRUE(ds->bof());
    EXPECT_EQ(ds->recNo(), 0);
    EXPECT_TRUE(ds->fieldByName(u"name").isNull());
    EXPECT_EQ(ds->fieldByName(u"id").asInteger(7), 7);
    EXPECT_TRUE(ds->fieldByName(u"id").def().required);
    EXPECT_FALSE(ds->fieldByName(u"name").def().required);
    EXPECT_EQ(ds->fieldByName(u"name").def().originTable, QStringLiteral("t"));
}

}  // namespace tb
