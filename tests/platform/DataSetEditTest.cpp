// Editing, bookmarks, calculated fields, Locate, filters and data events of
// the dataset layer, over in-memory tables and over real query results.

#include "PlatformTestSupport.h"
#include "platform/dataset/MemDataSet.h"
#include "platform/mysql/MySqlDataSet.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

TDataFieldDef def(const char* name, TFieldType type, bool required = false)
{
    TDataFieldDef d;
    d.name = QString::fromLatin1(name);
    d.dataType = type;
    d.required = required;
    return d;
}

// id, name: records (1,"a") (2,"b") ... up to count.
std::unique_ptr<TMemDataSet> table(int count)
{
    auto t = std::make_unique<TMemDataSet>(
        QList<TDataFieldDef>{def("id", ftInteger), def("name", ftWideString)});
    for (int i = 1; i <= count; ++i)
        t->appendRecord({i, QString(QChar(u'a' + i - 1))});
    t->first();
    return t;
}

QList<int> ids(TDataSet& ds)
{
    QList<int> r;
    for (qsizetype row = 0; row < ds.recordCount(); ++row)
        r.append(ds.value(row, 0).toInt());
    return r;
}

struct RecordingLink : TDataLink {
    QList<TDataEvent> events;
    void dataEvent(TDataEvent e, qintptr) override { events.append(e); }
};

}  // namespace

TEST(DataSetEdit, EditPostAndCancelKeepOldAndNewValues)
{
    auto t = table(3);
    t->setRecNo(2);
    TDataField& name = t->fieldByName(u"name");
    t->post();  // browse: nothing happens
    EXPECT_EQ(t->state(), dsBrowse);
    EXPECT_THROW(name.setValue(QStringLiteral("x")), TDataSetError);  // not editing

    t->edit();
    name.setValue(QStringLiteral("changed"));
    EXPECT_TRUE(t->modified());
    EXPECT_EQ(name.oldValue().toString(), QStringLiteral("b"));
    EXPECT_EQ(name.newValue().toString(), QStringLiteral("changed"));
    t->cancel();
    EXPECT_EQ(name.asString(), QStringLiteral("b"));

    t->edit();
    name.setValue(QStringLiteral("posted"));
    t->post();
    EXPECT_EQ(t->state(), dsBrowse);
    EXPECT_EQ(name.asString(), QStringLiteral("posted"));
    EXPECT_EQ(t->value(1, 1).toString(), QStringLiteral("posted"));
    EXPECT_EQ(t->recordCount(), 3);
}

TEST(DataSetEdit, RefusedValuesAndMissingRequiredFieldsLeaveTheEditUnderWay)
{
    TMemDataSet t({def("id", ftInteger, true), def("price", ftFloat), def("added", ftDate)});
    t.append();
    EXPECT_THROW(t.fieldByName(u"id").setValue(QStringLiteral("12abc")), TDataSetError);
    EXPECT_THROW(t.fieldByName(u"added").setValue(QStringLiteral("not a date")), TDataSetError);
    t.fieldByName(u"price").setValue(QStringLiteral("12.5"));
    EXPECT_DOUBLE_EQ(t.fieldByName(u"price").value().toDouble(), 12.5);
    try {
        t.post();
        FAIL() << "posted without the required id";
    } catch (const TDataSetError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Field 'id' must have a value"));
    }
    EXPECT_EQ(t.state(), dsInsert);
    EXPECT_EQ(t.recordCount(), 0);
    t.fieldByName(u"id").setValue(QStringLiteral(" 7 "));
    t.post();
    EXPECT_EQ(t.recordCount(), 1);
    EXPECT_EQ(t.fieldByName(u"id").value(), QVariant(7));
}

TEST(DataSetEdit, InsertAppendAndDeleteKeepRecordOrderAndBookmarks)
{
    auto t = table(4);
    t->setRecNo(3);
    const TBookmark third = t->bookmark();
    t->setRecNo(4);
    const TBookmark fourth = t->bookmark();

    t->setRecNo(2);
    t->insert();  // before record 2
    EXPECT_EQ(t->recNo(), 2);
    t->fieldByName(u"id").setValue(10);
    t->post();
    EXPECT_EQ(t->recNo(), 2);
    t->append();
    t->fieldByName(u"id").setValue(20);
    t->post();
    EXPECT_EQ(t->recNo(), 6);
    EXPECT_EQ(ids(*t), (QList<int>{1, 10, 2, 3, 4, 20}));
    // Record numbers moved, the bookmarks stayed with their records.
    EXPECT_EQ(t->bookmarkAt(4), third);
    EXPECT_EQ(t->bookmarkAt(5), fourth);
    EXPECT_EQ(t->recNo(), 6);  // asking moved nothing
    EXPECT_EQ(t->bookmarkAt(0), kNoBookmark);
    EXPECT_EQ(t->bookmarkAt(7), kNoBookmark);
    EXPECT_EQ(t->recNoOf(fourth), 5);

    t->gotoBookmark(third);
    EXPECT_EQ(t->fieldByName(u"id").asInteger(), 3);
    t->deleteRecord();
    EXPECT_EQ(t->fieldByName(u"id").asInteger(), 4);  // the next record becomes current
    EXPECT_FALSE(t->bookmarkValid(third));
    EXPECT_EQ(t->recNoOf(third), 0);
    EXPECT_THROW(t->gotoBookmark(third), TDataSetError);
    EXPECT_TRUE(t->bookmarkValid(fourth));
    t->last();
    t->deleteRecord();  // the last record: the one before becomes current
    EXPECT_EQ(t->fieldByName(u"id").asInteger(), 4);
    EXPECT_EQ(ids(*t), (QList<int>{1, 10, 2, 4}));

    TMemDataSet empty({def("id", ftInteger)});
    EXPECT_THROW(empty.deleteRecord(), TDataSetError);
    empty.edit();  // edit of an empty table appends
    EXPECT_EQ(empty.state(), dsInsert);
}

// The edit models' batch mode empties the dataset and appends one record
// for each record of a run: the records of the rounds before stay gone, and
// no bookmark of theirs comes to name a later record.
TEST(DataSetEdit, EmptiedAndRefilledRecordByRecordKeepsBookmarksApart)
{
    auto t = table(2);
    QList<TBookmark> seen{t->bookmarkAt(1), t->bookmarkAt(2)};
    for (int round = 1; round <= 3; ++round) {
        while (!t->isEmpty()) {
            t->first();
            t->deleteRecord();
        }
        EXPECT_TRUE(t->eof());
        for (int i = 1; i <= round; ++i) {
            t->append();
            t->fieldByName(u"id").setValue(100 * round + i);
            t->fieldByName(u"name").setValue(QStringLiteral("r%1").arg(round));
            t->post();
            EXPECT_FALSE(seen.contains(t->bookmark())) << "round " << round << " record " << i;
            seen.append(t->bookmark());
        }
        for (qsizetype old = 0; old + round < seen.size(); ++old)
            EXPECT_FALSE(t->bookmarkValid(seen.at(old))) << "round " << round;
    }
    EXPECT_EQ(ids(*t), (QList<int>{301, 302, 303}));
    // Records appended after the emptying are edited, inserted before and
    // deleted one by one like any others.
    t->setRecNo(2);
    t->edit();
    t->fieldByName(u"name").setValue(QStringLiteral("edited"));
    t->post();
    t->insert();
    t->fieldByName(u"id").setValue(7);
    t->post();
    const TBookmark inserted = t->bookmark();
    t->last();
    t->deleteRecord();
    EXPECT_EQ(ids(*t), (QList<int>{301, 7, 302}));
    EXPECT_EQ(t->value(2, 1).toString(), QStringLiteral("edited"));
    t->gotoBookmark(inserted);
    EXPECT_EQ(t->fieldByName(u"id").asInteger(), 7);
    EXPECT_EQ(t->fieldByName(u"name").asString(), QString());
}

TEST(DataSetEdit, RecordsAddedAndDeletedOverAndOverKeepTheirValuesAndBookmarks)
{
    // As an edit model in batch mode: the rows of each record are deleted
    // and new ones appended, over and over, while one record stays.
    auto t = table(1);
    const TBookmark kept = t->bookmark();
    QList<TBookmark> seen{kept};
    TBookmark gone = kNoBookmark;
    for (int round = 0; round < 50; ++round) {
        for (int i = 0; i < 3; ++i) {
            t->append();
            t->fieldByName(u"id").setValue(100 * round + i);
            t->fieldByName(u"name").setValue(QStringLiteral("r%1-%2").arg(round).arg(i));
            t->post();
            EXPECT_FALSE(seen.contains(t->bookmark())) << round;  // never given twice
            seen.append(t->bookmark());
        }
        // The middle one first, then the others from the front: what is
        // still there reads as written.
        t->setRecNo(3);
        gone = t->bookmark();
        t->deleteRecord();
        EXPECT_EQ(t->recNo(), 3);
        EXPECT_EQ(t->fieldByName(u"id").asInteger(), 100 * round + 2);
        t->setRecNo(2);
        t->edit();
        t->fieldByName(u"name").setValue(QStringLiteral("edited"));
        t->post();
        EXPECT_EQ(t->value(1, 1).toString(), QStringLiteral("edited"));
        EXPECT_EQ(t->value(2, 1).toString(), QStringLiteral("r%1-2").arg(round));
        t->deleteRecord();
        t->deleteRecord();
        ASSERT_EQ(t->recordCount(), 1);
    }
    EXPECT_FALSE(t->bookmarkValid(gone));
    EXPECT_EQ(t->recNoOf(kept), 1);
    t->gotoBookmark(kept);
    EXPECT_EQ(t->fieldByName(u"name").asString(), QStringLiteral("a"));

    // Once the first record goes too, those added after it read as written.
    t->deleteRecord();
    EXPECT_FALSE(t->bookmarkValid(kept));
    for (int id : {7, 8, 9}) {
        t->append();
        t->fieldByName(u"id").setValue(id);
        t->post();
        EXPECT_FALSE(seen.contains(t->bookmark()));
    }
    t->first();
    t->deleteRecord();
    EXPECT_EQ(ids(*t), (QList<int>{8, 9}));
    t->last();
    const TBookmark last = t->bookmark();
    t->edit();
    t->fieldByName(u"name").setValue(QStringLiteral("nine"));
    t->post();
    t->first();
    t->gotoBookmark(last);
    EXPECT_EQ(t->fieldByName(u"name").asString(), QStringLiteral("nine"));
    EXPECT_EQ(t->recNoOf(last), 2);
}

TEST(DataSetEdit, MovingWhileEditingPostsFirst)
{
    auto t = table(2);
    t->edit();
    t->fieldByName(u"name").setValue(QStringLiteral("z"));
    t->next();
    EXPECT_EQ(t->state(), dsBrowse);
    EXPECT_EQ(t->value(0, 1).toString(), QStringLiteral("z"));
}

TEST(DataSetEdit, EditsOverlayARealQueryResult)
{
    TMySqlConnection c;
    c.connect(tb::test::mysqlOptions());
    auto ds = openMySqlDataSet(
        c, QStringLiteral("SELECT seq AS id, CONCAT('n', seq) AS name FROM mysql.seq_1_to_100000"));
    ASSERT_EQ(ds->recordCount(), 100000);
    ds->setRecNo(50000);
    const TBookmark mark = ds->bookmark();
    ds->edit();
    ds->fieldByName(u"name").setValue(QStringLiteral("edited"));
    ds->post();
    ds->first();
    ds->insert();
    ds->fieldByName(u"id").setValue(0);
    ds->post();
    EXPECT_EQ(ds->recordCount(), 100001);
    ds->gotoBookmark(mark);
    EXPECT_EQ(ds->recNo(), 50001);
    EXPECT_EQ(ds->fieldByName(u"name").asString(), QStringLiteral("edited"));
    qlonglong sum = 0;
    for (ds->first(); !ds->eof(); ds->next())
        sum += ds->field(0).asInteger();
    EXPECT_EQ(sum, 100000LL * 100001 / 2);
}

TEST(DataSetCalc, CalculatedFieldsAreComputedPerRecordAndAfterChanges)
{
    TMemDataSet t;
    t.addFieldDef(def("qty", ftInteger));
    t.addFieldDef(def("price", ftFloat));
    TDataFieldDef total = def("total", ftFloat);
    t.addCalculatedField(total);
    int runs = 0;
    t.setOnCalcFields([&](TDataSet& ds) {
        ++runs;
        ds.fieldByName(u"total").setValue(
            ds.fieldByName(u"qty").asInteger() * ds.fieldByName(u"price").asFloat());
    });
    t.open();
    t.appendRecord({2, 1.5});
    t.appendRecord({3, 2.0});
    t.first();
    runs = 0;
    TDataField& tot = t.fieldByName(u"total");
    EXPECT_TRUE(tot.isCalculated());
    EXPECT_DOUBLE_EQ(tot.asFloat(), 3.0);
    EXPECT_DOUBLE_EQ(tot.asFloat(), 3.0);
    EXPECT_EQ(runs, 1);  // held while the record stays current
    EXPECT_DOUBLE_EQ(t.valueAt(1, tot.index()).toDouble(), 6.0);  // another row, cursor stays
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_THROW(
        {
            t.setOnCalcFields([](TDataSet& ds) { ds.fieldByName(u"qty").setValue(1); });
            t.next();
            (void)tot.value();
        },
        TDataSetError);
    t.setOnCalcFields([&](TDataSet& ds) {
        ds.fieldByName(u"total").setValue(
            ds.fieldByName(u"qty").asInteger() * ds.fieldByName(u"price").asFloat());
    });
    t.edit();
    t.fieldByName(u"qty").setValue(10);
    EXPECT_DOUBLE_EQ(tot.asFloat(), 20.0);  // recomputed from the edit buffer
    t.cancel();
    EXPECT_DOUBLE_EQ(tot.asFloat(), 6.0);
    EXPECT_EQ(t.state(), dsBrowse);
}

TEST(DataSetSearch, LocateMatchesByTypeAndOptions)
{
    TMemDataSet t({def("id", ftInteger), def("name", ftWideString)});
    t.appendRecord({1, QStringLiteral("Apple")});
    t.appendRecord({2, QStringLiteral("banana")});
    t.appendRecord({3, QVariant()});
    t.appendRecord({4, QStringLiteral("Banana split")});
    struct Case {
        const char* fields;
        QVariantList values;
        TLocateOptions options;
        int found;  // id, 0 = not found
    } cases[] = {
        {"name", {QStringLiteral("banana")}, {}, 2},
        {"name", {QStringLiteral("BANANA")}, {}, 0},
        {"name", {QStringLiteral("BANANA")}, {true, false}, 2},
        {"name", {QStringLiteral("Banana s")}, {false, true}, 4},
        {"name", {QStringLiteral("ban")}, {true, true}, 2},
        {"name", {QVariant()}, {}, 3},
        {"id", {QStringLiteral("4")}, {}, 4},
        {"id", {4.0}, {}, 4},
        {"id;name", {4, QStringLiteral("Banana split")}, {}, 4},
        {"id;name", {4, QStringLiteral("banana")}, {}, 0},
    };
    for (const Case& c : cases) {
        t.first();
        const bool ok = t.locate(QString::fromLatin1(c.fields), c.values, c.options);
        EXPECT_EQ(ok, c.found != 0)
            << c.fields << " " << c.values.value(0).toString().toStdString();
        EXPECT_EQ(t.fieldByName(u"id").asInteger(), c.found ? c.found : 1);
    }
    EXPECT_THROW(t.locate(QStringLiteral("missing"), 1), TDataSetError);
}

TEST(DataSetSearch, FilterShowsAcceptedRecordsAndKeepsEditsOnBothSides)
{
    auto t = table(6);
    t->setRecNo(4);
    t->setOnFilterRecord([](TDataSet& ds) { return ds.fieldByName(u"id").asInteger() % 2 == 0; });
    t->setFiltered(true);
    EXPECT_EQ(ids(*t), (QList<int>{2, 4, 6}));
    EXPECT_EQ(t->fieldByName(u"id").asInteger(), 4);  // the current record stays current
    t->insert();  // before 4, in both orders
    t->fieldByName(u"id").setValue(40);
    t->post();
    EXPECT_EQ(ids(*t), (QList<int>{2, 40, 4, 6}));
    t->setRecNo(1);
    t->deleteRecord();  // 2 goes from both
    t->setFiltered(false);
    EXPECT_EQ(ids(*t), (QList<int>{1, 3, 40, 4, 5, 6}));
    EXPECT_EQ(t->fieldByName(u"id").asInteger(), 40);
}

TEST(DataSetEvents, LinksHearChangesUnlessControlsAreDisabled)
{
    auto t = table(3);
    RecordingLink link;
    t->addDataLink(&link);
    t->next();
    t->edit();
    t->fieldByName(u"name").setValue(QStringLiteral("q"));
    t->post();
    // Before the post writes, the links may hand over what they hold.
    EXPECT_EQ(link.events,
        (QList<TDataEvent>{deDataSetScroll, deUpdateState, deFieldChange, deUpdateRecord,
            deUpdateState, deDataSetChange}));

    link.events.clear();
    t->disableControls();
    t->disableControls();
    for (t->first(); !t->eof(); t->next()) { }
    t->enableControls();
    EXPECT_TRUE(link.events.isEmpty());
    // A post still asks them, also while they hear nothing else.
    t->edit();
    t->post();
    EXPECT_EQ(link.events, QList<TDataEvent>{deUpdateRecord});
    link.events.clear();
    t->enableControls();  // the last one tells the links to reread, once
    EXPECT_EQ(link.events, QList<TDataEvent>{deDataSetChange});
    t->enableControls();  // unbalanced: ignored
    EXPECT_FALSE(t->controlsDisabled());
    t->removeDataLink(&link);
}

}  // namespace tb
