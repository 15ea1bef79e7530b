// Query datasets: the calculated-column cache, positions, bound queries and
// the write-back of posts to the shop's tables.

#include "db/TbQuery.h"
#include "DbTestSupport.h"
#include "QueryTestSupport.h"
#include "db/DataSetDefaults.h"

#include <gtest/gtest.h>

namespace tb {

using tb::test::OpenCart;
using tb::test::ScratchDatabase;

namespace {

// A query over n numbered records with the calculated column "twice".
struct CountedQuery {
    // The calculated column and its handler are set before Open(), which builds the cache from the
    // registered columns. The handler holds a pointer to this object, so a CountedQuery must stay
    // where it was created.
    explicit CountedQuery(TTbConnection& c, int n = 5) : q(&c)
    {
        q.AddCalcFieldInfo(QStringLiteral("twice"), ftInteger);
        q.setOnCalcFields([this](TDataSet& ds) {
            ++runs;
            ds.fieldByName(u"twice").setValue(ds.fieldByName(u"seq").asInteger() * 2);
        });
        // The table is one of MariaDB's virtual sequences, so n = 5 gives rows 1 to 5. It is
        // qualified with mysql because the connection may have no database selected, and the
        // expression seq + 0 keeps the field from being a plain table column.
        q.Open(QStringLiteral("SELECT seq + 0 AS seq FROM mysql.seq_1_to_%1")
                   .arg(n));  // no table to write to
    }
    // Reading twice on every record is what calls the handler or is answered from the cache, so a
    // walk followed by a look at runs tells which records were calculated again.
    QList<qlonglong> walk()
    {
        QList<qlonglong> r;
        for (q.first(); !q.eof(); q.next())
            r.append(q.fieldByName(u"twice").asInteger());
        return r;
    }
    TTbQuery q;
    int runs = 0;
};

}  // namespace

// Adding and removing ignore letter case, but InfoByName() does not. Total is replaced by TOTAL,
// after which only TOTAL can be looked up, while removing total still works.
TEST(TbQuery, CalcFieldInfosAreReplacedByNameWhateverTheCase)
{
    TCalcFieldInfos infos;
    infos.AddCalcFieldInfo(QStringLiteral("Total"));
    infos.AddCalcFieldInfo(QStringLiteral("TOTAL"));
    ASSERT_EQ(infos.Count(), 1);
    EXPECT_EQ(infos.InfoByName(QStringLiteral("TOTAL"))->FieldName(), QStringLiteral("TOTAL"));
    try {
        infos.InfoByName(QStringLiteral("Total"));
        FAIL() << "found under the old letter case";
    } catch (const std::exception& e) {
        EXPECT_STREQ(e.what(), "TCalcFieldInfos.InfoByName:  CalcFieldInfo Total not found");
    }
    infos.RemoveCalcFieldInfo(QStringLiteral("total"));
    EXPECT_EQ(infos.Count(), 0);
}

// The type is not checked when the column is registered but when the query opens. The messages are
// compared letter for letter, so their spelling is part of what this test holds fixed.
TEST(TbQuery, UnsupportedCalculatedColumnTypesFailTheOpen)
{
    auto c = connectTo({});
    const struct {
        TFieldType type;
        const char* message;
    } cases[] = {
        {ftDate, "TCalcFieldsCache.Create not supportet type"},
        {ftString, "add support for this dummy field type"},
    };
    for (const auto& k : cases) {
        TTbQuery q(c.get());
        q.AddCalcFieldInfo(QStringLiteral("x"), k.type);
        try {
            q.Open(QStringLiteral("SELECT 1 AS a"));
            FAIL() << k.message;
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), k.message);
        }
        // A failed open must leave nothing half built: the query is closed and has no cache.
        EXPECT_FALSE(q.isOpen());
        EXPECT_EQ(q.CalcsFieldCache(), nullptr);
    }
}

TEST(TbQuery, CalculatedValuesAreComputedOncePerRecordAndAfterAPost)
{
    auto c = connectTo({});
    CountedQuery cq(*c);
    EXPECT_EQ(cq.walk(), (QList<qlonglong>{2, 4, 6, 8, 10}));
    EXPECT_EQ(cq.runs, 5);
    EXPECT_EQ(cq.walk(), (QList<qlonglong>{2, 4, 6, 8, 10}));
    EXPECT_EQ(cq.runs, 5);  // served from the cache

    cq.q.setRecNo(2);
    cq.q.edit();
    cq.q.fieldByName(u"seq").setValue(20);
    cq.q.post();
    // Posting 20 drops the cached value of record 2 only, so twice becomes 40 there and the other
    // four values come from the cache.
    EXPECT_EQ(cq.walk(), (QList<qlonglong>{2, 40, 6, 8, 10}));
    EXPECT_EQ(cq.runs, 6);  // record 2 once more

    cq.q.setRecNo(3);
    cq.q.insert();  // between records 2 and 3
    cq.q.fieldByName(u"seq").setValue(100);
    cq.q.post();
    // The counter is read after the post, so whatever the insert itself calculated is left out and
    // only the walk is measured.
    const int before = cq.runs;
    EXPECT_EQ(cq.walk(), (QList<qlonglong>{2, 40, 200, 6, 8, 10}));
    EXPECT_EQ(cq.runs, before + 1);  // only the new record; the later ones moved with their values

    // Deleting the first record moves every later value up by one slot. If the cache stood still,
    // each record would show its former neighbour's value.
    cq.q.setRecNo(1);
    cq.q.deleteRecord();
    EXPECT_EQ(cq.walk(), (QList<qlonglong>{40, 200, 6, 8, 10}));
    EXPECT_EQ(cq.runs, before + 1);

    // After the deletion record 2 is the inserted one, with seq 100 and twice 200. The edit to 7
    // shows 14 at once, and after the cancel the walk must give 200 again.
    cq.q.setRecNo(2);
    cq.q.edit();
    cq.q.fieldByName(u"seq").setValue(7);
    EXPECT_EQ(cq.q.fieldByName(u"twice").asInteger(), 14);  // from the edit
    cq.q.cancel();  // nothing of the edit stays in the cache
    EXPECT_EQ(cq.walk(), (QList<qlonglong>{40, 200, 6, 8, 10}));
}

TEST(TbQuery, CacheSlotsKeepTextsAndNulls)
{
    TCalcFieldInfos infos;
    infos.AddCalcFieldInfo(QStringLiteral("t"))->FFieldType = ftWideString;
    infos.AddCalcFieldInfo(QStringLiteral("i"))->FFieldType = ftInteger;
    TCalcFieldsCache cache(infos, 2);
    EXPECT_EQ(cache.RecSize(), 14);
    // A stored Null counts as cached. Otherwise a column that calculates to Null would be
    // calculated again on every read.
    cache.SetValue(1, QStringLiteral("t"), QVariant());
    EXPECT_TRUE(cache.IsRecordCached(1));
    EXPECT_TRUE(cache.GetValue(1, QStringLiteral("t")).isNull());
    cache.SetValue(1, QStringLiteral("t"), QStringLiteral("abcde"));
    EXPECT_EQ(cache.GetValue(1, QStringLiteral("t")).toString(), QStringLiteral("abcde"));
    // The cache was made for two records, 0 and 1. Writing to record 5 enlarges it instead of
    // failing.
    cache.SetValue(5, QStringLiteral("i"), 42);  // grows
    EXPECT_EQ(cache.GetValue(5, QStringLiteral("i")).toInt(), 42);
    cache.ClearRecordCache(1);
    EXPECT_FALSE(cache.IsRecordCached(1));
    // A slot that was never written reads as Null, the same as a stored Null. Only
    // IsRecordCached() tells the two apart.
    EXPECT_TRUE(cache.GetValue(0, QStringLiteral("i")).isNull());
}

TEST(TbQuery, PositionsAreRestoredByNumberOrKey)
{
    auto c = connectTo({});
    TTbQuery q(c.get());
    q.Open(QStringLiteral("SELECT seq FROM mysql.seq_1_to_10"));
    // Without a key field the position is the record number. The second query has five rows, so
    // number 8 cannot be restored, and the saved position is used up all the same.
    q.setRecNo(8);
    q.SavePositon();
    q.Open(QStringLiteral("SELECT seq FROM mysql.seq_1_to_5"));
    q.setRecNo(2);
    q.RestorePosition();
    EXPECT_EQ(q.recNo(), 2);  // record 8 is gone: stays
    EXPECT_TRUE(q.SavedPosition().isNull());

    // With a key field the value is saved instead of the number. Key 4 was record 4 in ascending
    // order, and in the order 5, 4, 3, 2, 1 it is found at record 2.
    q.SetPositionKeyFieldName(QStringLiteral("seq"));
    q.setRecNo(4);
    q.DisableControlsAndSavePos();
    EXPECT_TRUE(q.controlsDisabled());
    q.Open(QStringLiteral("SELECT seq FROM mysql.seq_1_to_5 ORDER BY seq DESC"));
    q.EnableControlsAndRestorePos();
    EXPECT_FALSE(q.controlsDisabled());
    EXPECT_EQ(q.fieldByName(u"seq").asInteger(), 4);
    EXPECT_EQ(q.recNo(), 2);

    // A key field that the query does not have saves Null, and restoring then leaves the cursor
    // alone.
    q.SetPositionKeyFieldName(QStringLiteral("missing"));
    q.SavePositon();
    EXPECT_TRUE(q.SavedPosition().isNull());
    q.RestorePosition();
    EXPECT_EQ(q.recNo(), 2);
}

TEST(TbQuery, BoundQueriesCopyEditsOnceAndNotBack)
{
    auto c = connectTo({});
    TTbQuery a(c.get()), b(c.get());
    a.Open(QStringLiteral("SELECT 1 AS id, 'x' AS name"));
    b.Open(QStringLiteral("SELECT 1 AS id, 'y' AS name, 0 AS other"));
    a.BindWithQuery(&b, true);
    int aChanges = 0;
    // The comparison adds one for each field change and zero for other events. If b passed the
    // copied value back to a, the count would be 2.
    a.SetOnDataEvent([&](TDataEvent e, qintptr) { aChanges += e == deFieldChange; });
    a.edit();
    // Writing to a puts b into edit mode by itself and sets the field of the same name there.
    a.fieldByName(u"name").setValue(QStringLiteral("copied"));
    EXPECT_EQ(b.state(), dsEdit);
    EXPECT_EQ(b.fieldByName(u"name").asString(), QStringLiteral("copied"));
    EXPECT_EQ(aChanges, 1);  // not echoed back
    b.fieldByName(u"other").setValue(5);  // a has no such field
    a.post();
    b.post();
    a.post();  // browse: nothing
    {
        // The block ends the life of the bound query while a is still in use. If its entry stayed
        // in the list, the next edit of a would reach a destroyed object.
        TTbQuery gone(c.get());
        gone.Open(QStringLiteral("SELECT 1 AS id"));
        a.BindWithQuery(&gone, true);
        EXPECT_EQ(a.BindedQueries().size(), 2);
    }
    EXPECT_EQ(a.BindedQueries().size(), 1);  // a destroyed query leaves the list
}

TEST(TbQuery, ParametersAreRenderedByTheConnectionsEscaping)
{
    auto c = connectTo({});
    TTbQuery q(c.get());
    q.SetSQL(QStringLiteral("SELECT :v AS v, :n AS n, &col AS m"));
    q.ParamByName(QStringLiteral("v")).setValue(QStringLiteral("it's \\ '; DROP TABLE x; --"));
    // A macro is inserted as SQL, so 1 + 1 is evaluated to 2, whereas the parameter v comes back
    // as the very text it was given. The parameter n is never assigned and is sent as NULL.
    q.SetMacro(QStringLiteral("col"), QStringLiteral("1 + 1"));
    q.Open();
    EXPECT_EQ(q.fieldByName(u"v").asString(), QStringLiteral("it's \\ '; DROP TABLE x; --"));
    EXPECT_TRUE(q.fieldByName(u"n").isNull());
    EXPECT_EQ(q.fieldByName(u"m").asInteger(), 2);
}

TEST(TbQuery, PostsAndDeletesGoBackToTheTable)
{
    ScratchDatabase db;
    db.loadOpenCart(OpenCart::V3038);
    auto c = connectTo(db.name());
    // Strict mode makes the server refuse an insert that omits a required column. Without it the
    // server would fill in a value and the first post below would succeed.
    c->Connection().execute(QStringLiteral("SET SESSION sql_mode = 'STRICT_ALL_TABLES'"));
    TTbQuery q(c.get());
    q.SetAutoSetIdentityField(true);
    // LIMIT 0 fetches no rows, yet the fields and their table are known, which is all that
    // appending needs.
    q.Open(QStringLiteral("SELECT * FROM oc_product LIMIT 0"));
    EXPECT_EQ(q.UpdatingTable(), QStringLiteral("`%1`.`oc_product`").arg(db.name()));
    q.append();
    q.fieldByName(u"model").setValue(QStringLiteral("M-1"));
    q.fieldByName(u"price").setValue(9.5);
    EXPECT_THROW(q.post(), std::exception);  // strict mode: sku and others have no default
    // A failed post keeps the record in insert state with its values, so the missing fields can be
    // filled in and the same record posted again.
    EXPECT_EQ(q.state(), dsInsert);
    FillRequiredFieldDefaults(q);
    EXPECT_EQ(q.fieldByName(u"sku").value(), QVariant(QStringLiteral("")));
    EXPECT_EQ(q.fieldByName(u"quantity").value(), QVariant(0));
    q.post();
    // The test never sets product_id. With the identity option on, the post brings the server's
    // new number into the record, and the later update, refresh and delete rely on it.
    const qlonglong id = q.fieldByName(u"product_id").asInteger();
    EXPECT_GT(id, 0);
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = %1").arg(id))
            .toString(),
        QStringLiteral("M-1"));

    q.edit();
    q.fieldByName(u"model").setValue(QStringLiteral("M-'2'"));
    q.post();
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT model FROM oc_product WHERE product_id = %1").arg(id))
            .toString(),
        QStringLiteral("M-'2'"));
    // The row is changed behind the query's back, so the 7 can only come from RefreshRecord()
    // reading it again.
    db.exec(QStringLiteral("UPDATE oc_product SET quantity = 7 WHERE product_id = %1").arg(id));
    q.RefreshRecord();
    EXPECT_EQ(q.fieldByName(u"quantity").asInteger(), 7);
    q.deleteRecord();
    EXPECT_EQ(
        db.scalar(QStringLiteral("SELECT COUNT(*) FROM oc_product WHERE product_id = %1").arg(id))
            .toInt(),
        0);

    TTbQuery joined(c.get());  // two tables: read-only, edits stay in memory
    joined.Open(QStringLiteral(
        "SELECT p.product_id, d.name FROM oc_product p JOIN oc_product_description d "
        "USING (product_id) LIMIT 0"));
    EXPECT_TRUE(joined.UpdatingTable().isEmpty());
}

}  // namespace tb
