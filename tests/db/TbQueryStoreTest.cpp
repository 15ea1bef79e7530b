// Query datasets on a store connection bound to a profile: the prefix macro,
// the monitor and the capture of bridge profiles see every statement a query
// runs, including its write-back; a table name given for the write-back is
// one identifier, never SQL.

#include "DbTestSupport.h"
#include "db/SqlText.h"
#include "db/TbQuery.h"
#include "support/StoreConnectionTestSupport.h"

namespace tb {

// Every test starts with its own database of two rows and a connected profile whose prefix is
// shop_. The tests write through connection_ and check through db_, so they see what reached the
// table and not what a dataset holds in memory.
class TbQueryStoreTest : public StoreConnectionTest {
protected:
    void SetUp() override
    {
        // The base class comes first, because the profile and connection helpers used below belong
        // to it.
        StoreConnectionTest::SetUp();
        db_ = std::make_unique<tb::test::ScratchDatabase>(QStringLiteral("tbquery"));
        db_->exec(QStringLiteral(
            "CREATE TABLE shop_item (id INT PRIMARY KEY, name VARCHAR(40) NOT NULL DEFAULT '')"));
        db_->exec(QStringLiteral("INSERT INTO shop_item VALUES (1, 'one'), (2, 'two')"));
        TConfigItem* item = profile(QStringLiteral("direct"), db_->name());
        // The prefix is stored before the connection is made, so that Connect() works with shop_
        // from the start.
        item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("shop_"));
        connection_ = connectionFor(QStringLiteral("direct"));
        connection_->Connect();
    }
    void TearDown() override
    {
        // Teardown runs in the reverse order of setup: the connection ends before its database
        // goes, and the base class is cleaned up last.
        connection_.reset();
        db_.reset();
        StoreConnectionTest::TearDown();
    }
    QString nameOf(int AId)
    {
        return db_->scalar(QStringLiteral("SELECT name FROM shop_item WHERE id = %1").arg(AId))
            .toString();
    }
    std::unique_ptr<tb::test::ScratchDatabase> db_;
    std::unique_ptr<TTbConnection> connection_;
};

TEST_F(TbQueryStoreTest, PrefixMacroParametersAndWriteBackGoThroughTheStoreConnection)
{
    TTbQuery q(connection_.get());
    q.SetSQL(QStringLiteral("SELECT id, name FROM /*PREFIX*/item WHERE id >= :low ORDER BY id"));
    // The parameter is sent as part of the text: the statement recorded further down contains the
    // literal 1 in place of :low.
    q.ParamByName(QStringLiteral("low")).value = 1;
    q.Open();
    ASSERT_EQ(q.recordCount(), 2);
    const QString table = QStringLiteral("`%1`.`shop_item`").arg(db_->name());
    // No table was named for this query. It is found from the opened result and qualified with the
    // database name, and the write-back statements below use it in that form.
    EXPECT_EQ(q.UpdatingTable(), table);
    EXPECT_EQ(connection_->LastSQLs().last(),
        QStringLiteral("SELECT id, name FROM shop_item WHERE id >= 1 ORDER BY id"));

    q.edit();
    // The value has both a quote and a backslash, the two characters that must be escaped in a
    // literal. Reading the same text back shows that neither was lost or doubled.
    q.fieldByName(u"name").setValue(QStringLiteral("it's \\ one"));
    q.post();
    EXPECT_EQ(nameOf(1), QStringLiteral("it's \\ one"));
    // Only the beginning is compared, so the test does not depend on how the value is escaped.
    EXPECT_TRUE(connection_->LastSQLs().last().startsWith(
        QStringLiteral("UPDATE %1 SET `name` = ").arg(table)));

    // The last row has id 2. Deleting it sends a statement that finds the row by its key, and
    // LIMIT 1 keeps it to one row at most.
    q.last();
    q.deleteRecord();
    EXPECT_EQ(db_->scalar(QStringLiteral("SELECT COUNT(*) FROM shop_item")).toInt(), 1);
    EXPECT_EQ(connection_->LastSQLs().last(),
        QStringLiteral("DELETE FROM %1 WHERE `id` = 2 LIMIT 1").arg(table));
}

TEST_F(TbQueryStoreTest, AnUpdatingTableIsQuotedAsOneIdentifier)
{
    db_->exec(QStringLiteral("CREATE TABLE shop_keep (id INT)"));
    // The field writes tells whether a table with the quoted name really exists. In the last row
    // each inner back quote is doubled, so the name cannot close its own quoting and the whole
    // text remains one unknown table name.
    const struct {
        QString given;
        QString quoted;
        bool writes;
    } cases[] = {
        {QStringLiteral("/*PREFIX*/item"), QStringLiteral("`shop_item`"), true},
        {QStringLiteral("shop_item"), QStringLiteral("`shop_item`"), true},
        // Would end the statement and drop a table if it went in as text.
        {QStringLiteral("shop_item SET name = 'x'; DROP TABLE shop_keep; --"),
            QStringLiteral("`shop_item SET name = 'x'; DROP TABLE shop_keep; --`"), false},
        {QStringLiteral("shop_item` SET name = 'x' WHERE 1 OR `a"),
            QStringLiteral("`shop_item`` SET name = 'x' WHERE 1 OR ``a`"), false},
    };
    int n = 0;
    for (const auto& k : cases) {
        SCOPED_TRACE(k.given.toStdString());
        TTbQuery q(connection_.get());
        // The name is set before Open(), and the posts below go to this table even though the
        // query itself reads from shop_item.
        q.SetUpdatingTable(k.given);
        EXPECT_EQ(q.UpdatingTable(), k.quoted);
        q.Open(QStringLiteral("SELECT id, name FROM shop_item WHERE id = 1"));
        // Every case writes a different text, v1 to v4. A value left by an earlier case can
        // therefore neither satisfy the first check nor upset the second.
        const QString value = QStringLiteral("v%1").arg(++n);
        q.edit();
        q.fieldByName(u"name").setValue(value);
        if (k.writes) {
            q.post();
            EXPECT_EQ(nameOf(1), value);
        } else {
            // The server knows no table with such a name, so the post fails and the row keeps the
            // value from the case before.
            EXPECT_THROW(q.post(), std::exception);
            EXPECT_NE(nameOf(1), value);
        }
    }
    // A count of one shows that shop_keep is still there after the names containing DROP TABLE
    // were used.
    EXPECT_EQ(db_->scalar(QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE "
                                         "TABLE_SCHEMA = DATABASE() AND TABLE_NAME = 'shop_keep'"))
                  .toInt(),
        1);
    // An empty name makes the query read-only: edits stay in memory.
    TTbQuery readOnly(connection_.get());
    readOnly.SetUpdatingTable(QString());
    readOnly.Open(QStringLiteral("SELECT id, name FROM shop_item WHERE id = 1"));
    readOnly.edit();
    readOnly.fieldByName(u"name").setValue(QStringLiteral("memory only"));
    readOnly.post();
    EXPECT_NE(nameOf(1), QStringLiteral("memory only"));
}

TEST_F(TbQueryStoreTest, MacrosMustBeSafeFragments)
{
    TTbQuery q(connection_.get());
    q.SetSQL(QStringLiteral("SELECT id FROM /*PREFIX*/item WHERE &cond"));
    // The fragment is checked when it is set, before any statement is built. The query remains
    // usable after the refusal, as the next value shows.
    EXPECT_THROW(q.SetMacro(QStringLiteral("cond"), QStringLiteral("1; DROP TABLE shop_item")),
        ESqlBuilderError);
    // A comparison with a quoted text is accepted, so the check does not refuse quotes as such.
    q.SetMacro(QStringLiteral("cond"), QStringLiteral("name = 'two'"));
    q.Open();
    ASSERT_EQ(q.recordCount(), 1);
    EXPECT_EQ(q.fieldByName(u"id").asInteger(), 2);
}

TEST_F(TbQueryStoreTest, BridgeCaptureSeesQueryStatementsButNotMonitorIgnoredOnes)
{
    RecordingBridgeHooks hooks;
    // This is a reference, not a copy, so statements handed over later appear in it.
    const QStringList& handed = hooks.handed;
    TConfigItem* bridge = bridgeProfile(db_->name());
    bridge->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("shop_"));
    {
        // The connection lives in an inner block, so it is destroyed before the hooks that record
        // its statements.
        auto connection = connectionFor(bridge->Name());
        connection->Connect();
        // Without the bridge nothing would be captured, and the later check that a statement is
        // absent would pass for the wrong reason.
        ASSERT_TRUE(connection->IsBridgeEnabled());

        TTbQuery q(connection.get());
        q.Open(QStringLiteral("SELECT id, name FROM /*PREFIX*/item WHERE id = 2"));
        q.edit();
        q.fieldByName(u"name").setValue(QStringLiteral("captured"));
        q.post();
        EXPECT_TRUE(handed.contains(QStringLiteral("UPDATE `%1`.`shop_item` SET `name` = "
                                                   "'captured' WHERE `id` = 2 LIMIT 1")
                                        .arg(db_->name())))
            << handed.join(u'\n').toStdString();

        TTbQuery own(connection.get());
        // The flag keeps the statement from the capture but not from the server: the row does
        // change, as the last check shows. The text looked for has the macro already expanded,
        // since that is the form in which statements are handed over.
        own.SetMonitorIgnored(true);
        own.ExecuteSQL(QStringLiteral("UPDATE /*PREFIX*/item SET name = 'own' WHERE id = 1"));
        EXPECT_FALSE(
            handed.contains(QStringLiteral("UPDATE shop_item SET name = 'own' WHERE id = 1")));
        EXPECT_EQ(nameOf(1), QStringLiteral("own"));
    }
}

// Under NO_BACKSLASH_ESCAPES a backslash ends nothing: "'a\'" is a whole
// literal there, so what follows it would be live SQL. The fragment check
// of macros and conditions follows the session's mode.
TEST_F(TbQueryStoreTest, FragmentChecksFollowTheSessionsBackslashMode)
{
    const QString hostile = QStringLiteral("name = 'a\\'; DROP TABLE shop_item; -- '");
    // Without backslash escapes the literal ends after it\, the s stands outside, and the last
    // quote opens a text that never closes. That is why this harmless looking condition is refused
    // in the second mode.
    const QString plain = QStringLiteral("name = 'it\\'s'");  // one literal with backslash escapes
    struct Mode {
        const char* sqlMode;
        bool hostileRefused;
        bool plainRefused;
    };
    for (const Mode m : {Mode{"", false, false}, Mode{"NO_BACKSLASH_ESCAPES", true, true}}) {
        SCOPED_TRACE(m.sqlMode);
        // The mode is changed on the underlying connection, long after Connect(). A check that
        // remembered the mode found at connect time would judge the second round by the wrong
        // rule.
        connection_->Connection().execute(
            QStringLiteral("SET SESSION sql_mode = '%1'").arg(QLatin1String(m.sqlMode)));
        TTbQuery q(connection_.get());
        q.SetSQL(QStringLiteral("SELECT id FROM /*PREFIX*/item WHERE &cond"));
        if (m.hostileRefused) {
            EXPECT_THROW(q.SetMacro(QStringLiteral("cond"), hostile), ESqlBuilderError);
            // The same rule covers conditions passed straight to the connection, not only macros
            // set on a query.
            EXPECT_THROW(connection_->ExecuteSQLMacro(
                             QStringLiteral("DELETE FROM /*PREFIX*/item WHERE &cond"), hostile),
                ESqlBuilderError);
            EXPECT_THROW(connection_->GetSQLResultColumn(
                             QStringLiteral("id"), QStringLiteral("item"), hostile),
                ESqlBuilderError);
        } else {
            // one quoted text: harmless, and it matches no row
            q.SetMacro(QStringLiteral("cond"), hostile);
            q.Open();
            EXPECT_EQ(q.recordCount(), 0);
        }
        if (m.plainRefused) {
            EXPECT_THROW(q.SetMacro(QStringLiteral("cond"), plain), ESqlBuilderError);
        } else {
            q.SetMacro(QStringLiteral("cond"), plain);
            q.Open();
            EXPECT_EQ(q.recordCount(), 0);
        }
        // Both rows must still be there in either mode. The count is read through db_, whose
        // session the mode change does not touch.
        EXPECT_EQ(db_->scalar(QStringLiteral("SELECT COUNT(*) FROM shop_item")).toInt(), 2);
    }
}

}  // namespace tb
