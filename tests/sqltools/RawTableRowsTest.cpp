// The rows of a raw table: blocks read by key or by offset, the row limit
// of large tables, custom statements with an offset; edits, clones and
// deletes on the shop's oc_product of both fixtures read back by another
// client; rows of a table without key told apart by all their values; a
// row gone meanwhile; the right to change raw tables.
#include "sqltools/RawTableRows.h"

#include "RawTableTestSupport.h"
#include "db/SqlUtils.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "support/AllowAllUserAccess.h"

namespace tb {

namespace {

// Refuses one right and grants the rest. LoggedIn stays true, so a refusal in a test comes from
// the missing right and not from a missing login.
class TRefuseRawRight final : public IUserAccessService {
public:
    bool AccessGranted(int ARight) override { return ARight != kRawTableRight; }
    bool LoggedIn() override { return true; }
};

// The values of one column over rows first .. first + count - 1.
QStringList ColumnOfRawRowsTest(TRawTableRows& ASource, qsizetype AFirst, qsizetype ACount,
    const QString& AField = QStringLiteral("id"))
{
    // The field list and the rows come from the same block, so the column number found below fits
    // exactly these rows. The read also replaces LastFetchSql, which the tests look at right after
    // calling this helper.
    const TRawRowsBlock rows = ASource.Fetch(AFirst, ACount);
    // A name that is not among the fields gives -1, which would be used as a column number below.
    // AField must therefore name a column of the opened table or statement.
    const int column = static_cast<int>(rows.fields.indexOf(AField));
    QStringList values;
    // The loop runs over the rows that came back, not over ACount. A block at the end of the table
    // gives a shorter list, and callers check its size: 100 rows asked for from row 200 of 250
    // give 50 values.
    for (qsizetype row = 0; row < rows.rows->rowCount(); ++row)
        values << (rows.rows->isNull(row, column) ? QStringLiteral("<null>")
                                                  : rows.rows->value(row, column).toString());
    return values;
}

// Reads the column over all rows from row 0, so the position in the list is also the row number
// that SetValue, CloneRow and DeleteRows take. Of several equal values the first one wins, and a
// value that is not there gives -1. The number holds until rows are added or removed, which is why
// the tests look it up anew after each change.
qsizetype RowOfRawRowsTest(TRawTableRows& ASource, const QString& AField, const QString& AValue)
{
    const QStringList values = ColumnOfRawRowsTest(ASource, 0, ASource.RowCount(), AField);
    return values.indexOf(AValue);
}

}  // namespace

// The access service is set through a free function and is not part of the fixture, so it would
// outlast a test. SetUp grants everything, and TearDown takes out whatever is installed by then,
// also the refusing service that one test puts in its place.
class RawTableRowsTest : public test::RawTableShopTest {
protected:
    void SetUp() override { SetUserAccessService(std::make_shared<test::AllowAllUserAccess>()); }
    void TearDown() override { SetUserAccessService(nullptr); }
};

// Compares three ways to read a block: continuing after the last key of the block before it,
// jumping by offset in key order, and reading by offset where there is no key. LastFetchSql shows
// which way was taken, since the rows alone could look the same.
TEST_F(RawTableRowsTest, BlocksFollowTheKeyOrTheOffset)
{
    OpenEmpty();
    Db->exec(QStringLiteral("CREATE TABLE keyed (id INT PRIMARY KEY, v VARCHAR(10))"));
    // The keys run in steps of three, from 3 to 750, so a key can't be mistaken for a row number:
    // row 100, counted from 0, holds 303.
    Db->exec(
        QStringLiteral("INSERT INTO keyed SELECT seq * 3, CONCAT('v', seq) FROM seq_1_to_250"));
    Db->exec(QStringLiteral("CREATE TABLE plain (id INT, v VARCHAR(10))"));
    Db->exec(QStringLiteral("INSERT INTO plain SELECT seq, 'x' FROM seq_1_to_250"));
    TRawTableRows source(*Connection);
    source.OpenTable(QStringLiteral("keyed"), 0, false);
    EXPECT_EQ(source.RowCount(), 250);
    EXPECT_EQ(ColumnOfRawRowsTest(source, 0, 100).first(), u"3");
    // This block starts where the last one ended. Rows 0 to 99 held the keys 3 to 300, so the
    // statement asks for keys above 300 and needs no offset.
    const QStringList second = ColumnOfRawRowsTest(source, 100, 100);
    EXPECT_TRUE(source.LastFetchSql().contains(u"WHERE (`id` > '300')"))
        << source.LastFetchSql().toStdString();
    EXPECT_EQ(second.first(), u"303");
    EXPECT_EQ(second.last(), u"600");
    // 250 rows less the 200 before this block leave 50, though 100 are asked for.
    EXPECT_EQ(ColumnOfRawRowsTest(source, 200, 100).size(), 50);
    // A jump without the block before it reads by offset in key order.
    source.OpenTable(QStringLiteral("keyed"), 0, false);
    EXPECT_EQ(ColumnOfRawRowsTest(source, 200, 100).first(), u"603");
    // The count in the statement is already cut to what is left: 250 - 200 = 50, not the 100 asked
    // for.
    EXPECT_TRUE(source.LastFetchSql().contains(u"ORDER BY `id` LIMIT 200, 50"));

    source.OpenTable(QStringLiteral("plain"), 0, false);
    // Without a key a row can be named only by all its values, and there is no last key to
    // continue from. The next block is therefore read by offset, although reading in sequence
    // would be possible with a key.
    EXPECT_TRUE(source.Identity().byAllValues);
    EXPECT_EQ(ColumnOfRawRowsTest(source, 100, 100).first(), u"101");
    EXPECT_TRUE(source.LastFetchSql().endsWith(u"LIMIT 100, 100"));
}

// The key flags of the columns give the same identity as the keys list,
// and the keys list is read only where the flags cannot say.
TEST_F(RawTableRowsTest, KeyFlagsGiveTheIdentityOfTheKeysList)
{
    OpenEmpty();
    // readsKeys tells whether the keys list is expected to be read. In two_keys the columns stand
    // as b, a while the key is (a, b), and unique_two has its key in the reverse of the column
    // order as well, so the order can't be taken from flags on single columns. In unique_null the
    // unique column may be NULL, and the list is read too.
    struct {
        const char* table;
        const char* columns;
        bool readsKeys;
    } const cases[] = {
        {"one_key", "(a INT, id INT PRIMARY KEY, b INT)", false},
        {"no_key", "(a INT, b VARCHAR(5), KEY (a))", false},
        {"two_keys", "(b INT, a INT, c INT, PRIMARY KEY (a, b))", true},
        // The server flags a NOT NULL unique key of one column as the primary key.
        {"unique_only", "(a INT, b INT NOT NULL, UNIQUE KEY (b))", false},
        {"unique_two", "(a INT NOT NULL, b INT NOT NULL, UNIQUE KEY (b, a))", true},
        {"unique_null", "(a INT, b INT NULL, UNIQUE KEY (b))", true},
        {"ti`ck", "(`i``d` INT PRIMARY KEY, v INT)", false},
    };
    for (const auto& c : cases) {
        const QString table = QString::fromUtf8(c.table);
        // The name is quoted, which turns ti`ck into `ti``ck`. The column list goes in as it
        // stands because it is already SQL, with its own backticks doubled in the table.
        Db->exec(QStringLiteral("CREATE TABLE %1 %2")
                     .arg(TMySqlConnection::quoteIdentifier(table), QLatin1String(c.columns)));
        // LIMIT 0 brings the field descriptions with their key flags but no rows.
        const TMySqlFields fields = Connection
                                        ->query(QStringLiteral("SELECT * FROM %1 LIMIT 0")
                                                    .arg(TMySqlConnection::quoteIdentifier(table)))
                                        ->fields();
        const TRawRowIdentity listed = ReadRawRowIdentity(*Connection, table);
        bool read = false;
        // The callback notes that it was called and still returns the real identity. The
        // comparisons below therefore hold for the cases that need the keys list as well as for
        // those that don't.
        const TRawRowIdentity flagged = RawRowIdentityOfFields(fields, table, [&] {
            read = true;
            return ReadRawRowIdentity(*Connection, table);
        });
        // The order of the columns counts here too: a key (a, b) must not come out as (b, a).
        EXPECT_EQ(flagged.columns, listed.columns) << c.table;
        EXPECT_EQ(flagged.byAllValues, listed.byAllValues) << c.table;
        EXPECT_EQ(read, c.readsKeys) << c.table;
    }
}

TEST_F(RawTableRowsTest, LargeTablesOpenLimitedAndCustomOffsetsReadToTheEnd)
{
    OpenEmpty();
    Db->exec(QStringLiteral("CREATE TABLE big (id INT PRIMARY KEY)"));
    // One row more than the limit of 100000, the smallest table that is cut.
    Db->exec(QStringLiteral("INSERT INTO big SELECT seq FROM seq_1_to_100001"));
    TRawTableRows source(*Connection);
    source.OpenTable(QStringLiteral("big"), 0, true);
    // Opened without the full count: the probe's rows are there to read at once.
    EXPECT_FALSE(source.RowCountExact());
    EXPECT_EQ(
        ColumnOfRawRowsTest(source, 0, 2), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    // CountRows does the full count that the opening left out. Both limits below are worked out
    // from TableRowCount, so it has to run before them.
    EXPECT_EQ(source.CountRows(), 100001);
    EXPECT_EQ(RawTableRowLimitFor(source.TableRowCount()), 100000);
    source.SetRowLimit(RawTableRowLimitFor(source.TableRowCount()));
    // With the limit set, RowCount gives the rows on offer, 100000, and no longer the 100001 in
    // the table.
    EXPECT_EQ(source.RowCount(), 100000);
    // Row 99950 holds id 99951. Of the 100 rows asked for, 50 lie inside the limit, so the block
    // ends at id 100000 and id 100001 stays out.
    EXPECT_EQ(ColumnOfRawRowsTest(source, 99950, 100).last(), u"100000");
    Db->exec(QStringLiteral("DELETE FROM big WHERE id = 100001"));
    // The boundary from below: 100000 rows give 0, where 100001 gave 100000.
    EXPECT_EQ(RawTableRowLimitFor(100000), 0);

    // Limit from 10, Count 0: every row from the 11th on.
    QStringList sql{QStringLiteral("SELECT id FROM big WHERE id <= 25 ORDER BY id")};
    // SetSQLLimit changes the list of lines in place, so the statement is joined again only after
    // it.
    SetSQLLimit(sql, 10, 0);
    source.OpenStatement(sql.join(u'\n'));
    const QStringList ids = ColumnOfRawRowsTest(source, 0, 100);
    // The condition leaves 25 rows and the offset skips 10 of them, which gives 15 rows starting
    // at id 11.
    EXPECT_EQ(ids.size(), 15);
    EXPECT_EQ(ids.first(), u"11");
    QString error;
    // The rows of a custom statement can be read but not edited: SetValue answers false instead of
    // throwing.
    EXPECT_FALSE(source.SetValue(0, QStringLiteral("id"), 1, error));
}

TEST_F(RawTableRowsTest, ProductRowsAreEditedClonedAndDeleted)
{
    // A fresh shop and connection are opened on each turn, so the edits made on one fixture can't
    // reach the other.
    for (test::OpenCart version : {test::OpenCart::V2302, test::OpenCart::V3038}) {
        SCOPED_TRACE(version == test::OpenCart::V2302 ? "2.3" : "3.0");
        OpenShop(version);
        TRawTableRows source(*Connection);
        source.OpenTable(QStringLiteral("oc_product"), 0, false);
        // The row number is looked up by the key's value, as SetValue wants the position in the
        // source and not the product id.
        const qsizetype row42 =
            RowOfRawRowsTest(source, QStringLiteral("product_id"), QStringLiteral("42"));
        ASSERT_GE(row42, 0);
        QString error;
        // The text holds both kinds of quotes, so the written statement has to escape each of
        // them.
        ASSERT_TRUE(source.SetValue(
            row42, QStringLiteral("model"), QStringLiteral("Ed's \"model\""), error));
        // Scalar reads through the fixture's other client, so it sees what the server holds and
        // not the pending edit in the source.
        EXPECT_EQ(Scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 42")),
            u"Product 15")
            << "nothing is written before Apply";
        source.ApplyChanges();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = 42")),
            u"Ed's \"model\"");
        // One changed cell gives one statement that sets this column alone and finds the row by
        // its key. Both quotes carry a backslash.
        EXPECT_EQ(source.LastStatements(),
            QStringList{QStringLiteral("UPDATE `oc_product` SET `model` = 'Ed\\'s \\\"model\\\"' "
                                       "WHERE `product_id` = '42'")});

        // A clone: the key empty until Apply, then the next id.
        const qint64 lastId =
            Scalar(QStringLiteral("SELECT MAX(product_id) FROM oc_product")).toLongLong();
        // The row is looked up again after ApplyChanges, and the clone then takes the model
        // written just before, not the one the fixture came with.
        const qsizetype clone = source.CloneRow(
            RowOfRawRowsTest(source, QStringLiteral("product_id"), QStringLiteral("42")));
        EXPECT_TRUE(source.IsNewRow(clone));
        // The key is compared as an invalid value, meaning NULL and not an empty text or 0. That
        // leaves the choice of the id to the server when the row is inserted.
        EXPECT_FALSE(source.CellValue(clone, source.Fields().indexOf(u"product_id")).isValid());
        EXPECT_EQ(source.CellValue(clone, source.Fields().indexOf(u"model")).toString(),
            u"Ed's \"model\"");
        source.ApplyChanges();
        EXPECT_FALSE(source.HasPendingChanges());
        EXPECT_EQ(Scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = %1")
                             .arg(lastId + 1)),
            u"Ed's \"model\"");

        // Delete of two rows removes exactly those.
        const qint64 before =
            Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toLongLong();
        // Both row numbers are worked out before DeleteRows runs, so they refer to the same state
        // of the rows. Deleting one row first would shift the other's number. The delete goes to
        // the server at once, without ApplyChanges.
        source.DeleteRows(
            {RowOfRawRowsTest(source, QStringLiteral("product_id"), QStringLiteral("30")),
                RowOfRawRowsTest(source, QStringLiteral("product_id"), QStringLiteral("31"))});
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")).toLongLong(), before - 2);
        EXPECT_EQ(
            Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE product_id IN (30, 31)")),
            u"0");
        // The source has taken the two rows out of its own count as well. The count in before
        // includes the clone, since it was taken after the insert.
        EXPECT_EQ(source.RowCount(), before - 2);
    }
}

// The right is checked at each step and not just at the opening: an edit made while it was granted
// is still refused when it comes to be written.
TEST_F(RawTableRowsTest, WithoutTheRightNothingIsWritten)
{
    OpenShop();
    TRawTableRows source(*Connection);
    source.OpenTable(QStringLiteral("oc_product"), 0, false);
    QString error;
    ASSERT_TRUE(source.SetValue(0, QStringLiteral("model"), QStringLiteral("x"), error));
    // The right is taken away while row 0 has a pending edit, so ApplyChanges has something to
    // refuse.
    SetUserAccessService(std::make_shared<TRefuseRawRight>());
    // SetValue reports the refusal by its result and the error text, while ApplyChanges and
    // DeleteRows below throw.
    EXPECT_FALSE(source.SetValue(1, QStringLiteral("model"), QStringLiteral("y"), error));
    EXPECT_EQ(error, u"Insufficient access rights to perform requested operation");
    EXPECT_THROW(source.ApplyChanges(), EUserAccessDenied);
    EXPECT_FALSE(source.HasPendingChanges()) << "the refused edit is cancelled";
    EXPECT_THROW(source.DeleteRows({0}), EUserAccessDenied);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE model = 'x'")), u"0");
    // The refused delete must leave the source's own row count alone too, so it is compared with
    // the count on the server.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product")),
        QString::number(source.RowCount()));
}

TEST_F(RawTableRowsTest, KeylessRowsAreToldApartByAllTheirValues)
{
    OpenEmpty();
    Db->exec(QStringLiteral("CREATE TABLE pairs (a INT, b VARCHAR(10), c DATETIME, d BLOB)"));
    // The first two rows are equal in every column, with a NULL and a blob that starts with a zero
    // byte among the values. An update that finds its row by these values would match both.
    Db->exec(QStringLiteral("INSERT INTO pairs VALUES (1, NULL, '2024-01-02 03:04:05', 0x00FF), "
                            "(1, NULL, '2024-01-02 03:04:05', 0x00FF), (2, 'z', NULL, NULL)"));
    TRawTableRows source(*Connection);
    source.OpenTable(QStringLiteral("pairs"), 0, false);
    QString error;
    ASSERT_TRUE(source.SetValue(1, QStringLiteral("b"), QStringLiteral("one"), error));
    source.ApplyChanges();
    // One twin has the new value and the other still has its NULL, so exactly one of the two equal
    // rows was changed.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM pairs WHERE a = 1 AND b = 'one'")), u"1");
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM pairs WHERE a = 1 AND b IS NULL")), u"1");
    // The comparison uses <=> because in SQL NULL = NULL is not true, so a plain = would miss
    // these rows. The blob is compared as a hex literal, and LIMIT 1 keeps the update off the
    // second twin.
    EXPECT_TRUE(source.LastStatements().value(0).endsWith(
        u"WHERE `a` <=> '1' AND `b` <=> NULL AND `c` <=> '2024-01-02 03:04:05' AND `d` <=> X'00ff' "
        u"LIMIT 1"))
        << source.LastStatements().value(0).toStdString();

    // Another session deletes the row being edited: said, and the edit stays.
    const qsizetype row2 = RowOfRawRowsTest(source, QStringLiteral("a"), QStringLiteral("2"));
    ASSERT_TRUE(source.SetValue(row2, QStringLiteral("b"), QStringLiteral("late"), error));
    Db->exec(QStringLiteral("DELETE FROM pairs WHERE a = 2"));
    // The row is gone, so the update finds nothing to change. Keeping the edit pending lets the
    // caller decide what becomes of it.
    EXPECT_THROW(source.ApplyChanges(), ERawRowNotFound);
    EXPECT_TRUE(source.HasPendingChanges());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM pairs WHERE b = 'late'")), u"0");
    // Drops the edit that could not be written, so that it doesn't stay pending through the steps
    // below.
    source.CancelChanges();
    // A delete of a row that is gone says so too.
    const qsizetype one = RowOfRawRowsTest(source, QStringLiteral("b"), QStringLiteral("one"));
    // The row is still there but its a is no longer 1. With all values serving as the key, one
    // changed value is enough to make the row count as gone.
    Db->exec(QStringLiteral("UPDATE pairs SET a = 5 WHERE b = 'one'"));
    EXPECT_THROW(source.DeleteRows({one}), ERawRowNotFound);
    // Two of the three rows are left: the row with a = 2 went with the other session's delete, and
    // the failed delete took none.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM pairs")), u"2");
}

}  // namespace tb
