// The dataset operator and the simple SQL processor on store connections:
// openings with observers, failures logged instead of raised, the
// process-wide connection and its switches, record texts for change
// tracking, lookups and per-record identity objects.

#include "db/DataOperator.h"
#include "db/SimpleSQLProcessor.h"
#include "foundation/FakeServices.h"
#include "foundation/Observable.h"
#include "support/StoreConnectionTestSupport.h"

#include <QtCore/QFile>

namespace tb {

// Gives the tests a table of three records. Records 1 and 3 are named "Mug" and "mug", which
// differ in case alone, and record 2 has Null in price and added. The table name carries the
// profile's prefix shop_, so a statement with the macro works only if the prefix is expanded.
class DataOperatorTest : public StoreConnectionTest {
protected:
    void SetUp() override
    {
        StoreConnectionTest::SetUp();
        services_ = std::make_unique<ScopedFakeServices>(dir_.path() + QStringLiteral("/data"));
        db_ = std::make_unique<tb::test::ScratchDatabase>(QStringLiteral("operator"));
        db_->exec(QStringLiteral("CREATE TABLE shop_item (id INT PRIMARY KEY, name VARCHAR(40), "
                                 "price DECIMAL(8,2), added DATETIME)"));
        db_->exec(
            QStringLiteral("INSERT INTO shop_item VALUES (1, 'Mug', 4.50, '2024-05-06 07:08:09'), "
                           "(2, 'Bowl', NULL, NULL), (3, 'mug', 2.00, NULL)"));
        TConfigItem* item = profile(QStringLiteral("main"), db_->name());
        item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("shop_"));
        main_ = connectionFor(QStringLiteral("main"));
        main_->Connect();
        // Sets the process-wide connection, which operators made without a connection of their own
        // use from here on.
        TDataOperator::SetConnection(main_.get());
    }
    void TearDown() override
    {
        // The process-wide pointer does not own the connection. It is cleared first, so that it
        // never points to the destroyed main_.
        TDataOperator::SetConnection(nullptr);
        main_.reset();
        db_.reset();
        services_.reset();
        StoreConnectionTest::TearDown();
    }
    // Main-log lines so far whose method name starts with APrefix.
    static QStringList logLines(const QString& APrefix)
    {
        // The file is read from its start on each call, so counts add up over a test. A log that
        // cannot be opened gives an empty list.
        QFile f(GetMainLog()->LogFileName());
        if (!f.open(QIODevice::ReadOnly))
            return {};
        QStringList r;
        // The marker begins with the four characters " - [", which the mid call below skips, so a
        // returned line starts with the method name.
        const QString marker = QStringLiteral(" - [") + APrefix;
        for (const QString& line : QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n")))
            if (line.contains(marker) && line.contains(QStringLiteral("]: Exception ")))
                r.append(line.mid(line.indexOf(marker) + 4));
        return r;
    }

    std::unique_ptr<ScopedFakeServices> services_;
    std::unique_ptr<tb::test::ScratchDatabase> db_;
    std::unique_ptr<TTbConnection> main_;
};

namespace {

// Observer that counts its calls and remembers the last sender, to show both that an event ran and
// which object raised it.
struct Counter : QObject {
    void Run(QObject* ASender)
    {
        ++runs;
        sender = ASender;
    }
    int runs = 0;
    QObject* sender = nullptr;
};

}  // namespace

TEST_F(DataOperatorTest, ActivateOpensWithThePrefixAndAlwaysRunsTheObservers)
{
    TDataOperator op;
    Counter before, after;
    op.BeforeOpenEvents().AddEvent(TNotifyEvent(&before, &Counter::Run));
    op.AfterOpenEvent().AddEvent(TNotifyEvent(&after, &Counter::Run));

    // The outer spaces and the macro must both be gone from the text the dataset holds, as the SQL
    // check below shows.
    op.Activate(QStringLiteral("  SELECT id, name FROM /*PREFIX*/item ORDER BY id  "));
    ASSERT_TRUE(op.DataSet().isOpen());
    EXPECT_EQ(op.DataSet().recordCount(), 3);
    EXPECT_EQ(op.DataSet().SQL(), QStringLiteral("SELECT id, name FROM shop_item ORDER BY id"));
    EXPECT_EQ(before.runs, 1);
    EXPECT_EQ(after.runs, 1);
    EXPECT_EQ(after.sender, &op);

    // blank: the text replaces the old one (closing it), nothing is opened,
    // the observers still run
    op.Activate(QStringLiteral("   "));
    EXPECT_FALSE(op.DataSet().isOpen());
    EXPECT_EQ(before.runs, 2);
    EXPECT_EQ(after.runs, 2);

    // a failing opening is logged with its text and leaves the dataset closed
    EXPECT_NO_THROW(op.Activate(QStringLiteral("SELECT nope FROM /*PREFIX*/item")));
    EXPECT_FALSE(op.DataSet().isOpen());
    // The observers after opening also run for a failed opening, so they cannot take an open
    // dataset for granted.
    EXPECT_EQ(after.runs, 3);
    // The log entry carries the expanded statement, shop_item instead of the macro. Exactly one
    // line is expected: neither the good opening nor the blank text logged an exception.
    const QStringList lines = logLines(QStringLiteral("TDataOperator.OpenDataSet -> "));
    ASSERT_EQ(lines.size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines[0].startsWith(
        QStringLiteral("TDataOperator.OpenDataSet -> SELECT nope FROM shop_item]: Exception ")))
        << lines[0].toStdString();
}

TEST_F(DataOperatorTest, PositionSavingReopenKeepsTheRecord)
{
    // An operator given a statement opens at once, so the dataset can be positioned without a call
    // of Activate.
    TDataOperator op(QStringLiteral("SELECT id FROM /*PREFIX*/item ORDER BY id"), nullptr);
    op.DataSet().SetPositionKeyFieldName(QStringLiteral("id"));
    // Record 3 holds id 3. After the reopening in descending order that id is in record 1, so the
    // position follows the key value and not the record number.
    op.DataSet().setRecNo(3);
    op.ActivateWithPosSaving(QStringLiteral("SELECT id FROM /*PREFIX*/item ORDER BY id DESC"));
    EXPECT_EQ(op.Field(QStringLiteral("id")).asInteger(), 3);
    EXPECT_EQ(op.DataSet().recNo(), 1);
    // Controls must be enabled again after the reopening, or bound views would stay frozen.
    EXPECT_FALSE(op.DataSet().controlsDisabled());
    // An unknown name raises in Field but gives a null pointer in FindField, so the caller chooses
    // between the two.
    EXPECT_THROW(op.Field(QStringLiteral("no such")), std::exception);
    EXPECT_EQ(op.FindField(QStringLiteral("no such")), nullptr);
    // Decided by the field object, not its name: the other operator also has an id field, but that
    // one belongs to another dataset.
    EXPECT_TRUE(op.IncludesField(&op.Field(0)));
    TDataOperator other(QStringLiteral("SELECT id FROM /*PREFIX*/item"), nullptr);
    EXPECT_FALSE(op.IncludesField(&other.Field(0)));
}

TEST_F(DataOperatorTest, ChangedConnectionReachesOnlyNewOperators)
{
    // This shop has one record under the prefix other_, the main shop three under shop_. The count
    // from one and the same statement therefore tells which connection and which prefix were used.
    tb::test::ScratchDatabase second(QStringLiteral("operator2"));
    second.exec(QStringLiteral("CREATE TABLE other_item (id INT PRIMARY KEY, name VARCHAR(40))"));
    second.exec(QStringLiteral("INSERT INTO other_item VALUES (7, 'elsewhere')"));
    TConfigItem* item = profile(QStringLiteral("import"), second.name());
    item->SetSettings(QStringLiteral("CommonTablePrefix"), QStringLiteral("other_"));
    auto importConnection = connectionFor(QStringLiteral("import"));
    importConnection->Connect();

    const QString sql = QStringLiteral("SELECT COUNT(*) AS n FROM /*PREFIX*/item");
    TDataOperator existing;
    // Opened before the switch, so the operator is already tied to the main connection.
    existing.Activate(sql);
    TDataOperator::ChangeConnection(importConnection.get());
    TDataOperator::ChangeConnection(nullptr);  // nothing given: no change
    EXPECT_EQ(TDataOperator::GetConnection(), importConnection.get());

    // The macro is expanded anew and must again give shop_, because the prefix comes from the
    // operator's own connection and not from the current process-wide one.
    existing.Activate(sql);
    EXPECT_EQ(existing.Field(0).asInteger(), 3);  // still the main shop
    TDataOperator fresh;
    fresh.Activate(sql);
    EXPECT_EQ(fresh.Field(0).asInteger(), 1);

    // Goes back to the connection given to SetConnection in SetUp. It also has to happen before
    // importConnection is destroyed at the end of the test.
    TDataOperator::ResetConnection();
    TDataOperator afterReset;
    afterReset.Activate(sql);
    EXPECT_EQ(afterReset.Field(0).asInteger(), 3);
}

TEST_F(DataOperatorTest, RecordTextsByGrade)
{
    TDataOperator op(
        QStringLiteral("SELECT id, name, price, added FROM /*PREFIX*/item ORDER BY id"), nullptr);
    // A record is a flat list of name and text in turn, so the text of field n, counted from 0, is
    // at 2n + 1: name is at 3 and added at 7. The price 4.50 loses its trailing zero.
    EXPECT_EQ(op.CurrentRecord(),
        (QStringList{QStringLiteral("id"), QStringLiteral("1"), QStringLiteral("name"),
            QStringLiteral("Mug"), QStringLiteral("price"), QStringLiteral("4.5"),
            QStringLiteral("added"), QStringLiteral("2024-05-06 07:08:09")}));
    op.Edit();
    op.Field(QStringLiteral("name")).setValue(QStringLiteral("Big mug"));
    // An empty QVariant sets the field to Null, which the record text shows as an empty string.
    op.Field(QStringLiteral("added")).setValue(QVariant());
    // Both lists are taken before Post, while the edit is pending: the origin still has the stored
    // values and the current record has the edited ones.
    const QStringList origin = op.OriginRecord();
    const QStringList current = op.CurrentRecord();
    EXPECT_EQ(origin[3], QStringLiteral("Mug"));
    EXPECT_EQ(current[3], QStringLiteral("Big mug"));
    EXPECT_EQ(origin[7], QStringLiteral("2024-05-06 07:08:09"));
    EXPECT_EQ(current[7], QString());  // Null
    EXPECT_EQ(
        TDataOperator::GetDataSetRecord(op.DataSet(), fvgCurrent)[3], QStringLiteral("Big mug"));
    // The record is written to the server here; the check reads it back through the scratch
    // database instead of the dataset.
    op.Post();
    EXPECT_EQ(db_->scalar(QStringLiteral("SELECT name FROM shop_item WHERE id = 1")).toString(),
        QStringLiteral("Big mug"));
}

TEST_F(DataOperatorTest, LookupsAreBuiltAtOnceAndReplaced)
{
    TDataOperator op(QStringLiteral("SELECT id, name FROM /*PREFIX*/item ORDER BY id"), nullptr);
    EXPECT_FALSE(op.InstantLocate({QStringLiteral("mug")}, true));  // none enabled
    EXPECT_TRUE(op.InstantLocateValue({QStringLiteral("mug")}).isNull());
    EXPECT_TRUE(op.GetRecNumbers({QStringLiteral("mug")}).isEmpty());

    op.EnableInstantLocate({QStringLiteral("name")});
    // Starts on the last record, so a hit on record 2 must really move the cursor.
    op.DataSet().last();
    // "BOWL" finds "Bowl", so the case of the key does not matter here.
    EXPECT_TRUE(op.InstantLocate({QStringLiteral("BOWL")}, true));
    EXPECT_EQ(op.Field(QStringLiteral("id")).asInteger(), 2);
    EXPECT_FALSE(op.InstantLocate({QStringLiteral("plate")}, true));
    op.EnableInstantLocate({QStringLiteral("id")});  // replaces the name lookup
    EXPECT_FALSE(op.InstantLocate({QStringLiteral("bowl")}, false));
    // The key is a number this time, matching the type of the id field.
    EXPECT_TRUE(op.InstantLocate({3}, true));
    EXPECT_EQ(op.DataSet().recNo(), 3);

    // The arguments are the key fields, the value for a miss and the field to return: key 2 gives
    // "Bowl", key 99 gives -1.
    op.EnableInstantLocateValue({QStringLiteral("id")}, -1, QStringLiteral("name"));
    EXPECT_EQ(op.InstantLocateValue({2}).toString(), QStringLiteral("Bowl"));
    EXPECT_EQ(op.InstantLocateValue({99}).toInt(), -1);

    op.EnableRecNoAssignment({QStringLiteral("name")}, QString());
    // A key may belong to several records, and all their numbers are returned: "Mug" matches
    // records 1 and 3, whatever the case.
    EXPECT_EQ(op.GetRecNumbers({QStringLiteral("Mug")}), (QList<qint32>{1, 3}));
    op.EnableRecNoAssignment({QStringLiteral("name")}, QStringLiteral("id"));
    // The trailing space is ignored as well. In this data id and record number are equal, so both
    // forms give 1 and 3.
    EXPECT_EQ(op.GetRecNumbers({QStringLiteral("mug ")}), (QList<qint32>{1, 3}));
    op.DisableRecNoAssignment();
    EXPECT_TRUE(op.GetRecNumbers({QStringLiteral("mug")}).isEmpty());
}

TEST_F(DataOperatorTest, RecordObjectsAreOnePerRecordAndOpening)
{
    TDataOperator op(QStringLiteral("SELECT id FROM /*PREFIX*/item ORDER BY id"), nullptr);
    op.DataSet().setRecNo(2);
    // The first call creates the object for the current record; RecordObject then returns that
    // same one.
    TRecordObject* second = op.GetRecordObject();
    EXPECT_EQ(op.RecordObject(), second);
    op.DataSet().setRecNo(3);
    TRecordObject* third = op.GetRecordObject();
    EXPECT_NE(third, second);
    op.DataSet().setRecNo(2);
    // Just the object goes, the dataset keeps its three records. Record 2 is then answered with
    // the object that belonged to record 3, as if record 2 itself had been removed.
    op.DeleteRecordObject();  // the third record's object moves down
    EXPECT_EQ(op.GetRecordObject(), third);

    TTbQuery q(main_.get());
    q.Open(QStringLiteral("SELECT id FROM shop_item ORDER BY id"));
    TDataSetRecordObject store(&q);
    // Two calls on the same record share one object, so with the one after next() the count is 2.
    store.GetRecordObject();
    store.GetRecordObject();
    q.next();
    store.GetRecordObject();
    EXPECT_EQ(store.CreatedCount(), 2);
    q.close();  // a closed query counts as record 0
    store.GetRecordObject();
    EXPECT_EQ(store.CreatedCount(), 3);
    store.Clear();
    EXPECT_EQ(store.CreatedCount(), 0);
}

TEST_F(DataOperatorTest, SimpleProcessorReturnsDefaultsOnlyForFailures)
{
    TSimpleSQLProcessor p;
    // Filled beforehand to show that a successful run clears the text instead of leaving it as it
    // was.
    QString error = QStringLiteral("stale");
    p.ExecuteSQL(QStringLiteral("UPDATE /*PREFIX*/item SET name = 'Jug' WHERE id = 2"), error);
    EXPECT_EQ(error, QString());
    EXPECT_EQ(p.GetSQLResultAsString(QStringLiteral("SELECT name FROM /*PREFIX*/item WHERE id = 2"),
                  QStringLiteral("d")),
        QStringLiteral("Jug"));

    p.ExecuteSQL(QStringLiteral("UPDATE /*PREFIX*/nothing SET x = 1"), error);
    // The error text names the expanded table, so it comes from the statement as it was sent.
    EXPECT_TRUE(error.contains(QStringLiteral("shop_nothing"))) << error.toStdString();
    EXPECT_EQ(logLines(QStringLiteral("TSimpleSQLProcessor.ExecuteSQL -> ")).size(), 1);

    // Tells an empty result from a failure. A statement that opens without a row gives 0, an empty
    // text and Null; the caller's -5 and "def" come back just when the opening fails.
    const struct {
        const char* sql;
        int integer;
        const char* text;
        QVariant variant;
    } cases[] = {
        {"SELECT COUNT(*) FROM /*PREFIX*/item", 3, "3", QVariant(qlonglong(3))},
        {"SELECT id FROM /*PREFIX*/item WHERE id = 99", 0, "", QVariant()},  // no row
        {"SELECT broken FROM /*PREFIX*/item", -5, "def", QVariant()},  // error: defaults
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.sql);
        const QString sql = QString::fromLatin1(k.sql);
        // Each of the three getters opens the statement anew, so the broken one fails, and is
        // logged, three times.
        EXPECT_EQ(p.GetSQLResultAsInteger(sql, -5), k.integer);
        EXPECT_EQ(p.GetSQLResultAsString(sql, QStringLiteral("def")), QString::fromLatin1(k.text));
        const QVariant v = p.GetSQLResultAsVariant(sql);
        // Null is compared on its own, because a Null variant converts to 0 and would pass for a
        // real zero.
        EXPECT_EQ(v.isNull(), k.variant.isNull());
        if (!k.variant.isNull()) {
            EXPECT_EQ(v.toLongLong(), k.variant.toLongLong());
        }
    }
    // each failing opening is one logged exception
    EXPECT_EQ(logLines(QStringLiteral("TDataOperator.OpenDataSet -> SELECT broken")).size(), 3);
}

TEST_F(DataOperatorTest, SimpleProcessorRunsNothingForABlankText)
{
    TConfigItem* item = profile(QStringLiteral("bare"), db_->name());
    // With an empty prefix the macro expands to nothing. A text of the macro alone is therefore
    // blank after the expansion, though not before it.
    item->SetSettings(QStringLiteral("CommonTablePrefix"), QString());
    auto bare = connectionFor(QStringLiteral("bare"));
    bare->Connect();
    TDataOperator::ChangeConnection(bare.get());
    TSimpleSQLProcessor p;
    for (const char* text : {"", "  \r\n", "/*PREFIX*/", " /*PREFIX*/ "}) {
        QString error = QStringLiteral("stale");
        // An unchanged list of last statements shows that nothing was sent to the server.
        const QStringList before = bare->LastSQLs();
        p.ExecuteSQL(QString::fromLatin1(text), error);
        EXPECT_EQ(error, QString()) << text;
        EXPECT_EQ(bare->LastSQLs(), before) << text;
    }
    // Must come before bare goes out of scope, as the process-wide pointer still refers to it.
    TDataOperator::ResetConnection();
}

}  // namespace tb
