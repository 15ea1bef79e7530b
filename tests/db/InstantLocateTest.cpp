// Hash lookups over product descriptions of a scratch shop.

#include "db/InstantLocate.h"
#include "DbTestSupport.h"
#include "QueryTestSupport.h"
#include "db/TbQuery.h"
#include "platform/dataset/MemDataSet.h"

#include <gtest/gtest.h>

namespace tb {

using tb::test::OpenCart;
using tb::test::ScratchDatabase;

namespace {

class InstantLocateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.loadOpenCart(OpenCart::V3038);
        db.exec(QStringLiteral("DELETE FROM oc_product_description"));
        db.exec(QStringLiteral(
            "INSERT INTO oc_product_description (product_id, language_id, name, description, tag, "
            "meta_title, meta_description, meta_keyword) VALUES "
            "(1, 1, 'ABC ', '', '', '', '', ''), (2, 1, 'Shoe', '', '', '', '', ''), "
            "(3, 1, 'abc', '', '', '', '', ''), (3, 2, 'Schuh', '', '', '', '', ''), "
            "(4, 1, '', '', '', '', '', '')"));
        c = connectTo(db.name());
        q = std::make_unique<TTbQuery>(c.get());
        q->Open(QStringLiteral(
            "SELECT * FROM oc_product_description ORDER BY product_id, language_id"));
    }
    ScratchDatabase db;
    std::unique_ptr<TTbConnection> c;
    std::unique_ptr<TTbQuery> q;
};

}  // namespace

TEST(InstantLocateKeys, KeysAreTrimmedCaseFoldedAndJoined)
{
    const struct {
        QStringList values;
        const char* key;
    } cases[] = {
        {{QStringLiteral("ABC ")}, "abc"},
        {{QStringLiteral("\t Abc")}, "abc"},
        {{QString(), QStringLiteral("x")}, "x"},
        {{QStringLiteral("x"), QString()}, "x|"},
        {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("c")}, "a|b|c"},
        {{QStringLiteral(" "), QStringLiteral("B")}, "b"},
        {{QString::fromUtf16(u"\u00c4PFEL")}, "\xc3\xa4pfel"},
    };
    for (const auto& k : cases)
        EXPECT_EQ(TDataSetNavigationBase::GetKey(k.values), QString::fromUtf8(k.key));
}

TEST_F(InstantLocateTest, RecordsAreFoundByCaseFoldedKeys)
{
    q->setRecNo(4);
    TInstantLocate byName(q.get(), true, {QStringLiteral("name")});
    EXPECT_EQ(q->recNo(), 4);  // building comes back to the current record
    EXPECT_TRUE(byName.InstantLocate({QStringLiteral("Abc")}, true));
    EXPECT_EQ(q->fieldByName(u"product_id").asInteger(), 1);  // the first record with the key
    EXPECT_TRUE(byName.InstantLocate({QStringLiteral("SHOE")}, false));
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_FALSE(byName.InstantLocate({QStringLiteral("boot")}, true));

    TInstantLocate byKey(
        q.get(), true, {QStringLiteral("product_id"), QStringLiteral("language_id")});
    EXPECT_TRUE(byKey.InstantLocateEx({3, 2}, true));
    EXPECT_EQ(q->fieldByName(u"name").asString(), QStringLiteral("Schuh"));

    TInstantLocateMultiValue ids(q.get(), QStringLiteral("product_id"), {QStringLiteral("name")});
    EXPECT_EQ(ids.GetValues({QStringLiteral("abc")}), (QList<qint32>{1, 3}));
    EXPECT_TRUE(ids.GetValues({QStringLiteral("none")}).isEmpty());
    TInstantLocateMultiValue recNos(q.get(), QStringLiteral("  "), {QStringLiteral("product_id")});
    EXPECT_EQ(recNos.GetValuesEx({3}), (QList<qint32>{3, 4}));

    auto names = TInstantLocateValue::CreateInstantLocateValue(
        q.get(), QStringLiteral("name"), {QStringLiteral("product_id")});
    EXPECT_EQ(names->InstantLocateValue({QStringLiteral("2")}).toString(), QStringLiteral("Shoe"));
    EXPECT_TRUE(names->InstantLocateValue({QStringLiteral("9")}).isNull());
    names->SetDefValue(-1);
    EXPECT_EQ(names->InstantLocateValue({QStringLiteral("9")}).toInt(), -1);
    EXPECT_FALSE(names->AddValueToHash({QStringLiteral("2")}, QStringLiteral("other")));
    EXPECT_EQ(names->InstantLocateValue({QStringLiteral("2")}).toString(), QStringLiteral("Shoe"));
    EXPECT_TRUE(names->AddValueToHash({QStringLiteral("9")}, QStringLiteral("new")));
    EXPECT_EQ(names->InstantLocateValue({QStringLiteral("9")}).toString(), QStringLiteral("new"));
}

// Records 1 and 3 share the key "abc"; records 3 and 4 share product 3.
TEST_F(InstantLocateTest, ARecordLeavingTakesOnlyItsOwnEntry)
{
    THashFiller filler(q.get());
    TInstantLocate byName(q.get(), true, {QStringLiteral("name")});
    auto ids = TInstantLocateValue::CreateInstantLocateValue(
        q.get(), QStringLiteral("product_id"), {QStringLiteral("name")});
    TInstantLocateMultiValue twins(
        q.get(), QStringLiteral("product_id"), {QStringLiteral("product_id")});
    filler.Add(&byName);
    filler.Add(ids.get());
    filler.Add(&twins);

    q->setRecNo(3);  // the second "abc", and the first record of product 3
    filler.DeleteCurrentRecord();
    EXPECT_TRUE(byName.InstantLocate({QStringLiteral("abc")}, true));
    EXPECT_EQ(q->recNo(), 1);
    EXPECT_EQ(ids->InstantLocateValue({QStringLiteral("abc")}).toInt(), 1);
    EXPECT_EQ(twins.GetValues({QStringLiteral("3")}), QList<qint32>{3});

    // The record the key points at does give it up.
    filler.DeleteCurrentRecord();
    EXPECT_FALSE(byName.InstantLocate({QStringLiteral("abc")}, false));
    EXPECT_TRUE(ids->InstantLocateValue({QStringLiteral("abc")}).isNull());

    // A value put in by hand belongs to no record.
    EXPECT_TRUE(ids->AddValueToHash({QStringLiteral("abc")}, 7));
    filler.DeleteCurrentRecord();
    EXPECT_EQ(ids->InstantLocateValue({QStringLiteral("abc")}).toInt(), 7);
}

TEST_F(InstantLocateTest, TheFillerKeepsItsLookupsInStep)
{
    THashFiller filler(q.get());
    TInstantLocate byName(q.get(), false, {QStringLiteral("name")});
    TInstantLocateMultiValue ids(
        q.get(), QStringLiteral("product_id"), {QStringLiteral("name")}, false);
    TMemDataSet other({fieldDef(QStringLiteral("name"), ftWideString)});
    TInstantLocate foreign(&other, false, {QStringLiteral("name")});
    filler.Add(&byName);
    filler.Add(&ids);
    filler.Add(&foreign);  // another dataset: refused
    EXPECT_EQ(filler.Count(), 2);
    filler.ReBuild();
    EXPECT_TRUE(byName.InstantLocate({QStringLiteral("abc")}, true));
    filler.DeleteCurrentRecord();  // "ABC " of product 1
    // Record 3 still has the key and takes it over.
    EXPECT_TRUE(byName.InstantLocate({QStringLiteral("abc")}, true));
    EXPECT_EQ(q->recNo(), 3);
    EXPECT_EQ(ids.GetValues({QStringLiteral("abc")}), QList<qint32>{3});
    filler.AddCurrentRecord();  // already there: nothing changes
    q->setRecNo(1);
    filler.DeleteCurrentRecord();  // held no entry any more
    EXPECT_TRUE(byName.InstantLocate({QStringLiteral("abc")}, true));
    EXPECT_EQ(q->recNo(), 3);
    {
        TInstantLocate leaving(q.get(), false, {QStringLiteral("name")});
        filler.Add(&leaving);
        EXPECT_EQ(filler.Count(), 3);
    }
    EXPECT_EQ(filler.Count(), 2);
    filler.ClearHash();
    EXPECT_EQ(byName.Count(), 0);

    TMemDataSet empty({fieldDef(QStringLiteral("name"), ftWideString)});
    TInstantLocate none(&empty, true, {QStringLiteral("name")});
    EXPECT_EQ(none.Count(), 0);
}

namespace {

std::unique_ptr<TMemDataSet> names(const QStringList& ANames)
{
    auto t = std::make_unique<TMemDataSet>(QList<TDataFieldDef>{
        fieldDef(QStringLiteral("id"), ftInteger), fieldDef(QStringLiteral("name"), ftWideString)});
    int id = 0;
    for (const QString& n : ANames)
        t->appendRecord({++id, n});
    t->first();
    return t;
}

// Deletes the current record the way an owner that keeps the lookups but
// does not rebuild them does: the record leaves the lookups, then goes.
void deleteCurrent(TDataSet& AData, std::initializer_list<TDataSetNavigationBase*> ALookups)
{
    for (TDataSetNavigationBase* l : ALookups)
        l->DeleteCurrentRecord();
    AData.deleteRecord();
}

}  // namespace

// Records that come and go before a record move its record number; what the
// lookups give stays that record, and a record that leaves takes its own
// entry, wherever it stands now.
TEST(InstantLocateShifts, LookupsFollowRecordsAcrossDeletesAndInserts)
{
    auto t =
        names({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")});
    TInstantLocate byName(t.get(), true, {QStringLiteral("name")});
    auto idOf = TInstantLocateValue::CreateInstantLocateValue(
        t.get(), QStringLiteral("id"), {QStringLiteral("name")});
    const auto at = [&](const char* AName) {
        return byName.InstantLocate({QString::fromLatin1(AName)}, true)
            ? t->fieldByName(u"name").asString()
            : QString();
    };

    t->first();
    deleteCurrent(*t, {&byName, idOf.get()});  // "a": b, c, d move up by one
    EXPECT_EQ(at("c"), QStringLiteral("c"));
    EXPECT_EQ(t->recNo(), 2);
    EXPECT_EQ(at("d"), QStringLiteral("d"));

    // "c" now stands at 2, not where it was first seen (3).
    ASSERT_TRUE(byName.InstantLocate({QStringLiteral("c")}, true));
    deleteCurrent(*t, {&byName, idOf.get()});
    EXPECT_FALSE(byName.InstantLocate({QStringLiteral("c")}, false));
    EXPECT_TRUE(idOf->InstantLocateValue({QStringLiteral("c")}).isNull());
    EXPECT_EQ(at("d"), QStringLiteral("d"));
    EXPECT_EQ(t->recNo(), 2);

    // A record put in before the others moves them down.
    t->first();
    t->insert();
    t->fieldByName(u"id").setValue(9);
    t->fieldByName(u"name").setValue(QStringLiteral("z"));
    t->post();
    byName.AddCurrentRecord();
    EXPECT_EQ(at("b"), QStringLiteral("b"));
    EXPECT_EQ(t->recNo(), 2);
    EXPECT_EQ(at("z"), QStringLiteral("z"));
    EXPECT_EQ(at("d"), QStringLiteral("d"));
    EXPECT_FALSE(byName.InstantLocate({QStringLiteral("a")}, false));
}

// Several records with one key: the first holds it, and when it leaves the
// next takes it over, with its own record and value.
TEST(InstantLocateShifts, TheNextRecordWithAKeyTakesItOver)
{
    auto t = names({QStringLiteral("x"), QStringLiteral("k"), QStringLiteral("y"),
        QStringLiteral("K "), QStringLiteral("k")});
    TInstantLocate byName(t.get(), true, {QStringLiteral("name")});
    auto idOf = TInstantLocateValue::CreateInstantLocateValue(
        t.get(), QStringLiteral("id"), {QStringLiteral("name")});

    ASSERT_TRUE(byName.InstantLocate({QStringLiteral("k")}, true));
    EXPECT_EQ(t->recNo(), 2);
    // Leaving and coming back (a refresh of the record) keeps it the holder.
    byName.DeleteCurrentRecord();
    byName.AddCurrentRecord();
    t->last();
    ASSERT_TRUE(byName.InstantLocate({QStringLiteral("k")}, true));
    EXPECT_EQ(t->recNo(), 2);
    deleteCurrent(*t, {&byName, idOf.get()});  // the holder goes
    ASSERT_TRUE(byName.InstantLocate({QStringLiteral("k")}, true));
    EXPECT_EQ(t->fieldByName(u"id").asInteger(), 4);
    EXPECT_EQ(idOf->InstantLocateValue({QStringLiteral("k")}).toInt(), 4);

    t->last();  // the third "k" (id 5) leaves: the holder stays
    deleteCurrent(*t, {&byName, idOf.get()});
    ASSERT_TRUE(byName.InstantLocate({QStringLiteral("k")}, true));
    EXPECT_EQ(t->fieldByName(u"id").asInteger(), 4);
    deleteCurrent(*t, {&byName, idOf.get()});  // the last one with the key
    EXPECT_FALSE(byName.InstantLocate({QStringLiteral("k")}, false));
    EXPECT_TRUE(idOf->InstantLocateValue({QStringLiteral("k")}).isNull());
    EXPECT_EQ(byName.Count(), 2);

    // A record that went without leaving the lookup is not found; the next
    // one with its key is.
    auto u = names({QStringLiteral("m"), QStringLiteral("m")});
    TInstantLocate stale(u.get(), true, {QStringLiteral("name")});
    u->first();
    u->deleteRecord();
    ASSERT_TRUE(stale.InstantLocate({QStringLiteral("m")}, true));
    EXPECT_EQ(u->fieldByName(u"id").asInteger(), 2);
    u->deleteRecord();
    EXPECT_FALSE(stale.InstantLocate({QStringLiteral("m")}, true));
}

// Records that join a key later (put in between, or refreshed) wait behind
// its holder in record order, as a rebuild would have them, not in the order
// they happened to join.
TEST(InstantLocateShifts, RecordsJoiningLaterWaitInRecordOrder)
{
    auto t = names({QStringLiteral("k"), QStringLiteral("a"), QStringLiteral("k"),
        QStringLiteral("b"), QStringLiteral("k")});
    auto idOf = TInstantLocateValue::CreateInstantLocateValue(
        t.get(), QStringLiteral("id"), {QStringLiteral("name")});
    TInstantLocate byName(t.get(), true, {QStringLiteral("name")});

    // A "k" put in before "a" (between the holder and the next "k").
    t->setRecNo(2);
    t->insert();
    t->fieldByName(u"id").setValue(9);
    t->fieldByName(u"name").setValue(QStringLiteral("k"));
    t->post();
    idOf->AddCurrentRecord();
    byName.AddCurrentRecord();
    // The last "k" (id 5) leaves and comes back, as a refresh of it does.
    t->last();
    idOf->DeleteCurrentRecord();
    byName.DeleteCurrentRecord();
    idOf->AddCurrentRecord();
    byName.AddCurrentRecord();
    // The record order is now k(1) k(9) a k(3) b k(5).

    const auto holder = [&] {
        EXPECT_TRUE(byName.InstantLocate({QStringLiteral("k")}, true));
        EXPECT_EQ(idOf->InstantLocateValue({QStringLiteral("k")}).toInt(),
            t->fieldByName(u"id").asInteger());
        return t->fieldByName(u"id").asInteger();
    };
    EXPECT_EQ(holder(), 1);
    for (const int next : {9, 3, 5}) {
        deleteCurrent(*t, {&byName, idOf.get()});
        EXPECT_EQ(holder(), next);
    }

    // Many records with the key, and records put in among them at several
    // places: the key passes along them in record order.
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many.append(i % 3 == 0 ? QStringLiteral("x") : QStringLiteral("k"));
    auto m = names(many);
    auto valueOf = TInstantLocateValue::CreateInstantLocateValue(
        m.get(), QStringLiteral("id"), {QStringLiteral("name")});
    int newId = 100;
    for (const int at : {2, 30, 17, 5, 41, 9}) {
        m->setRecNo(at);
        m->insert();
        m->fieldByName(u"id").setValue(++newId);
        m->fieldByName(u"name").setValue(QStringLiteral("k"));
        m->post();
        valueOf->AddCurrentRecord();
    }
    QList<int> inOrder, handedOn;
    for (m->first(); !m->eof(); m->next())
        if (m->fieldByName(u"name").asString() == QStringLiteral("k"))
            inOrder.append(m->fieldByName(u"id").asInteger());
    while (m->recordCount() > 0) {
        const QVariant v = valueOf->InstantLocateValue({QStringLiteral("k")});
        if (v.isNull())
            break;
        handedOn.append(v.toInt());
        m->first();
        while (m->fieldByName(u"id").asInteger() != v.toInt())
            m->next();
        deleteCurrent(*m, {valueOf.get()});
    }
    EXPECT_EQ(handedOn, inOrder);
}

}  // namespace tb
