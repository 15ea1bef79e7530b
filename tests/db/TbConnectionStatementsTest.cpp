// The store connection's statement helpers on a scratch database.

#include "db/SqlText.h"
#include "support/StoreConnectionTestSupport.h"

namespace tb {

class StatementsTest : public StoreConnectionTest {
protected:
    void SetUp() override
    {
        // The base part comes first because profile and connectionFor belong to it. The database
        // must exist before its name goes into the profile, and the prefix must be set before the
        // connection is made from it.
        StoreConnectionTest::SetUp();
        db_ = std::make_unique<tb::test::ScratchDatabase>(QStringLiteral("helpers"));
        db_->exec(QStringLiteral(
            "CREATE TABLE oc_item (id INT PRIMARY KEY, name VARCHAR(20), price DECIMAL(8,2))"));
        db_->exec(QStringLiteral("CREATE TABLE oc_empty (id INT)"));
        TConfigItem* item = profile(QStringLiteral("helpers"), db_->name());
        item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("oc_"));
        connection_ = connectionFor(QStringLiteral("helpers"));
        connection_->Connect();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the connection is released while its database still exists, and
        // the base part goes last.
        connection_.reset();
        db_.reset();
        StoreConnectionTest::TearDown();
    }
    std::unique_ptr<tb::test::ScratchDatabase> db_;
    std::unique_ptr<TTbConnection> connection_;
};

TEST_F(StatementsTest, ExecutingReportsAffectedRowsAndFillsParameters)
{
    EXPECT_EQ(connection_->ExecuteSQL(QStringLiteral(
                  "INSERT INTO /*PREFIX*/item VALUES (1, 'one', 1.5), (2, 'two', 2.5)")),
        2);
    // one value per distinct name, in order of first appearance
    EXPECT_EQ(connection_->ExecuteSQLParam(
                  QStringLiteral("INSERT INTO /*PREFIX*/item (id, name, price) VALUES (:id, "
                                 ":name, :id)"),
                  QVariantList{3, QStringLiteral("it's \\ three")}),
        1);
    // The name :id stands twice in the insert but takes one value, so two values fill three places
    // and the price becomes 3 as well.
    EXPECT_EQ(connection_->GetSQLResultRow(QStringLiteral("SELECT id, name, price FROM "
                                                          "/*PREFIX*/item WHERE id = 3")),
        (QVariantList{3, QStringLiteral("it's \\ three"), 3.0}));
    // a single value goes to the first parameter; a macro by position
    EXPECT_EQ(connection_->ExecuteSQLParamMacro(
                  QStringLiteral("UPDATE /*PREFIX*/item SET name = :n WHERE &cond"),
                  QStringLiteral("changed"), QStringLiteral("id < 3")),
        2);
    // The macro text id < 3 matches rows 1 and 2 only. Row 3 keeps its name, so the count is 2.
    EXPECT_EQ(connection_
                  ->GetSQLResult(
                      QStringLiteral("SELECT COUNT(*) FROM /*PREFIX*/item WHERE name = 'changed'"))
                  .toInt(),
        2);
    // a macro value that would end the statement is refused
    EXPECT_THROW(
        connection_->ExecuteSQLMacro(QStringLiteral("DELETE FROM /*PREFIX*/item WHERE &cond"),
            QStringLiteral("1; DROP TABLE oc_item")),
        ESqlBuilderError);
    // All three rows are still there: the refusal came before any part of the DELETE ran.
    EXPECT_EQ(connection_->GetSQLResult(QStringLiteral("SELECT COUNT(*) FROM oc_item")).toInt(), 3);
}

TEST_F(StatementsTest, ReadingWithoutARowGivesTheCallersDefault)
{
    connection_->ExecuteSQL(QStringLiteral("INSERT INTO oc_item VALUES (7, 'seven', 0)"));
    // The only row has id 7, so this condition finds nothing and each read with it has to use its
    // default.
    const QString none = QStringLiteral("SELECT id, name, price FROM oc_item WHERE id = -1");
    EXPECT_TRUE(connection_->GetSQLResult(none).isNull());
    EXPECT_EQ(connection_->GetSQLResult(none, -5), QVariant(-5));
    EXPECT_EQ(
        connection_->GetSQLResult(none, QStringLiteral("n/a")), QVariant(QStringLiteral("n/a")));
    // a NULL value of an existing row is a value, not a missing row
    EXPECT_TRUE(connection_->GetSQLResult(QStringLiteral("SELECT NULL"), 3).isNull());

    // The default is repeated for each selected column, so a caller can index the row without
    // checking first whether one was found.
    const QVariantList row = connection_->GetSQLResultRow(none, 0);
    ASSERT_EQ(row.size(), 3);
    EXPECT_EQ(row, (QVariantList{0, 0, 0}));
    EXPECT_TRUE(connection_->GetSQLResultColumn(none).isEmpty());

    // The WP form adds the prefix itself, so "empty" means oc_empty, while the form below takes
    // the full table name. An empty table starts at 1, and the highest id 7 gives 8.
    EXPECT_EQ(connection_->GetAutoIncrementIdWP(QStringLiteral("empty"), QStringLiteral("id")), 1);
    EXPECT_EQ(connection_->GetAutoIncrementId(QStringLiteral("oc_item"), QStringLiteral("id")), 8);
}

TEST_F(StatementsTest, ColumnsFieldsAndCheckedConditions)
{
    connection_->ExecuteSQL(
        QStringLiteral("INSERT INTO oc_item VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3)"));
    EXPECT_EQ(connection_->GetSQLResultColumn(QStringLiteral("SELECT id FROM oc_item ORDER BY id")),
        (QVariantList{1, 2, 3}));
    EXPECT_EQ(connection_->GetSQLResultColumn(
                  QStringLiteral("name"), QStringLiteral("item"), QStringLiteral("id >= 2")),
        (QVariantList{QStringLiteral("b"), QStringLiteral("c")}));
    // No condition means all rows, not an error and not an empty result.
    EXPECT_EQ(
        connection_->GetSQLResultColumn(QStringLiteral("id"), QStringLiteral("item"), {}).size(),
        3);
    // The condition is placed into the statement as text, so its form is checked first. A bracket
    // that closes too early could otherwise attach a second select.
    EXPECT_THROW(connection_->GetSQLResultColumn(QStringLiteral("id"), QStringLiteral("item"),
                     QStringLiteral("1) UNION SELECT password FROM mysql.user -- ")),
        ESqlBuilderError);
    // The alias n is reported in place of the column's own name, and the names are joined by
    // commas without spaces.
    EXPECT_EQ(connection_->GetSQLFields(QStringLiteral("SELECT id, name AS n, price FROM oc_item")),
        QStringLiteral("id,n,price"));
}

TEST_F(StatementsTest, RefreshingKeepsThePositionWhenTheRowIsStillThere)
{
    connection_->ExecuteSQL(
        QStringLiteral("INSERT INTO oc_item VALUES (1, 'a', 1), (2, 'b', 2), (3, 'c', 3)"));
    auto q = connection_->CreateNewQuery(
        QStringLiteral("SELECT id FROM /*PREFIX*/item WHERE id >= :min ORDER BY id"), false);
    // The parameter :min gets its first value here, and 1 selects all three rows.
    EXPECT_TRUE(connection_->RefreshQueryParam(*q, 1, false));
    EXPECT_EQ(q->DataSet().recordCount(), 3);
    // Record numbers count from 1, so this is the last row. The next refresh has to find it again
    // because its last argument is true.
    q->DataSet().setRecNo(3);
    EXPECT_TRUE(connection_->RefreshQueryParam(*q, 1, true));
    EXPECT_EQ(q->DataSet().recNo(), 3);
    // fewer records than the remembered number: stays on the first
    EXPECT_TRUE(connection_->RefreshQueryParam(*q, 3, true));
    EXPECT_EQ(q->DataSet().recNo(), 1);
    // Null for the parameters reopens with the first parameter Null
    EXPECT_TRUE(connection_->RefreshQuery(*q, false));
    // A comparison with NULL is never true, so id >= NULL leaves no record, yet the refresh itself
    // succeeds.
    EXPECT_EQ(q->DataSet().recordCount(), 0);

    // a query with a macro cannot be refreshed with a Null macro; it stays open
    auto m = connection_->CreateNewQuery(QStringLiteral("SELECT id FROM oc_item WHERE &c"), false);
    EXPECT_TRUE(connection_->RefreshQueryMacro(*m, QStringLiteral("id = 2"), false));
    // A missing value can be sent as NULL for a parameter, but a macro without text would leave an
    // incomplete WHERE. The error has to come before the query is closed, so that the rows already
    // read stay usable.
    EXPECT_THROW(connection_->RefreshQuery(*m, false), ETbConnectionError);
    EXPECT_TRUE(m->Active());
}

}  // namespace tb
