// The change journal: operators, item keys and the merge rules of the manager.
#include "model/ChangesManager.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tb {

namespace {

// Gives null a text of its own, so that a null value and an empty one can't pass for each other in
// a comparison.
std::string text(const QVariant& value)
{
    return value.isNull() ? std::string("<null>") : value.toString().toStdString();
}

// One commit on the row product_id = 42.
struct Step {
    // The kind and the flags are separate inputs: a delete with the clear flag, for instance, is
    // expected to drop the pending item and not to record a delete.
    TUpdateKind kind;
    std::vector<std::pair<const char*, std::pair<int, int>>> changes;  // field, old, new
    TDataChangeFlags flags = 0;
};

// Records one step through the manager's own operator, as the program would. Every step uses the
// same table and id, so all steps of a case meet under one key and have to be merged.
void commit(TChangesManager& m, const Step& s)
{
    TDataChangeOperator& dco = m.dco();
    // The operator is reused between commits, so New must come first; otherwise the ids and
    // changes of the previous step would still be in it.
    dco.New();
    dco.SetTable(QStringLiteral("product"));
    dco.SetKind(s.kind);
    dco.AddID(QStringLiteral("product_id"), 42, QStringLiteral(":[IDFIELD] = ':[IDVALUE]'"));
    for (const auto& [field, values] : s.changes)
        dco.AddChange(QLatin1String(field), values.first, values.second);
    // The flags are assigned whole and not added one by one, and this must precede Commit, which
    // is what hands the item to the manager.
    dco.Item.Flags = s.flags;
    dco.Commit();
}

// The enumerators are bit positions, so they are shifted into masks before they are compared with
// an item's flags.
constexpr TDataChangeFlags kDeleted = 1u << dcfDeleted;
constexpr TDataChangeFlags kClear = 1u << dcfClear;

struct Expected {
    TUpdateKind kind;
    TDataChangeFlags flags;
    std::vector<std::pair<const char*, std::pair<int, int>>> changes;
};

}  // namespace

// Runs each sequence of commits on a fresh manager and compares the one item left. A merged field
// keeps its first old value and takes the last new one: price 10 to 12 and then 12 to 15 becomes
// 10 to 15, while 10 to 12 and back to 10 leaves nothing. A delete followed by an insert stays an
// insert but carries the deleted flag, so that the later steps can tell it from a plain insert:
// deleting it again gives a delete, where a plain insert would vanish.
TEST(ChangesManager, MergeRulesOfOneRow)
{
    using K = TUpdateKind;
    struct Case {
        const char* name;
        std::vector<Step> steps;
        std::optional<Expected> pending;  // none: nothing pending
    } cases[] = {
        {"a field set back to its first value",
            {{K::ukModify, {{"price", {10, 12}}}}, {K::ukModify, {{"price", {12, 10}}}}},
            std::nullopt},
        {"two fields of one row",
            {{K::ukModify, {{"price", {10, 12}}}}, {K::ukModify, {{"quantity", {1, 2}}}},
                {K::ukModify, {{"price", {12, 15}}}}},
            Expected{K::ukModify, 0, {{"price", {10, 15}}, {"quantity", {1, 2}}}}},
        {"insert then modify",
            {{K::ukInsert, {{"price", {0, 5}}}}, {K::ukModify, {{"quantity", {0, 3}}}}},
            Expected{K::ukInsert, 0, {{"price", {0, 5}}, {"quantity", {0, 3}}}}},
        {"insert then insert",
            {{K::ukInsert, {{"price", {0, 5}}}}, {K::ukInsert, {{"price", {5, 6}}}}},
            Expected{K::ukInsert, 0, {{"price", {0, 6}}}}},
        {"insert then delete", {{K::ukInsert, {{"price", {0, 5}}}}, {K::ukDelete, {}}},
            std::nullopt},
        {"delete then insert", {{K::ukDelete, {}}, {K::ukInsert, {{"price", {0, 7}}}}},
            Expected{K::ukInsert, kDeleted, {{"price", {0, 7}}}}},
        {"reinsert then modify",
            {{K::ukDelete, {}}, {K::ukInsert, {{"price", {0, 7}}}},
                {K::ukModify, {{"price", {7, 8}}}}},
            Expected{K::ukInsert, kDeleted, {{"price", {0, 8}}}}},
        {"reinsert then delete",
            {{K::ukDelete, {}}, {K::ukInsert, {{"price", {0, 7}}}}, {K::ukDelete, {}}},
            Expected{K::ukDelete, 0, {}}},
        // A modify of a row that is to be deleted keeps the delete.
        {"delete then modify", {{K::ukDelete, {}}, {K::ukModify, {{"price", {10, 11}}}}},
            Expected{K::ukDelete, 0, {}}},
        {"delete then delete", {{K::ukDelete, {}}, {K::ukDelete, {}}},
            Expected{K::ukDelete, 0, {}}},
        {"modify then insert",
            {{K::ukModify, {{"price", {10, 12}}}}, {K::ukInsert, {{"quantity", {0, 1}}}}},
            Expected{K::ukInsert, 0, {{"quantity", {0, 1}}}}},
        {"modify then delete", {{K::ukModify, {{"price", {10, 12}}}}, {K::ukDelete, {}}},
            Expected{K::ukDelete, 0, {}}},
        {"the incoming flags are not carried over",
            {{K::ukModify, {{"price", {10, 12}}}},
                {K::ukModify, {{"price", {12, 13}}},
                    TDataChangeFlags(1u << dcfOnKeyDublicateUpdate)}},
            Expected{K::ukModify, 0, {{"price", {10, 13}}}}},
        {"clear removes the pending item",
            {{K::ukModify, {{"price", {10, 12}}}}, {K::ukDelete, {}, kClear}}, std::nullopt},
        {"clear with nothing pending", {{K::ukInsert, {}, kClear}}, std::nullopt},
        {"an insert without changes is kept", {{K::ukInsert, {}}}, Expected{K::ukInsert, 0, {}}},
        {"a modify without changes is dropped", {{K::ukModify, {}}}, std::nullopt},
        {"a modify of a deleted row without changes is kept", {{K::ukModify, {}, kDeleted}},
            Expected{K::ukModify, kDeleted, {}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChangesManager m;
        for (const Step& s : c.steps)
            commit(m, s);
        if (!c.pending) {
            EXPECT_FALSE(m.ChangesDetected());
            continue;
        }
        // One item is expected however many steps ran, since they share a key. The assertion stops
        // the test before begin() is dereferenced on an empty container.
        ASSERT_EQ(m.Changes().size(), 1u);
        const TDataChangeItem& item = m.Changes().begin()->second;
        EXPECT_EQ(item.Kind, c.pending->kind);
        EXPECT_EQ(item.Flags, c.pending->flags);
        // The sizes must match before the loop, which indexes the expected changes by the position
        // of the actual ones. The order of the fields is therefore checked as well.
        ASSERT_EQ(item.Changes.size(), qsizetype(c.pending->changes.size()));
        for (qsizetype i = 0; i < item.Changes.size(); ++i) {
            const auto& [field, values] = c.pending->changes[size_t(i)];
            EXPECT_EQ(item.Changes[i].Field.toStdString(), field);
            // The values are compared as text, so an integer and a string holding the same digits
            // count as equal here.
            EXPECT_EQ(text(item.Changes[i].OldValue), std::to_string(values.first)) << field;
            EXPECT_EQ(text(item.Changes[i].NewValue), std::to_string(values.second)) << field;
        }
    }
}

TEST(ChangesManager, KeysCompareValuesAsText)
{
    TChangesManager m;
    TDataChangeOperator& dco = m.dco();
    dco.New();
    dco.SetTable(QStringLiteral("product"));
    dco.AddID(QStringLiteral("product_id"), 7, QString());
    // Pins the exact key text, because rows are matched by it: the table first, then the
    // conditions with field and value.
    EXPECT_EQ(dco.Key().toStdString(), "|Table:product|IDs:[|Field:product_id;Value:7|]");
    dco.AddChange(QStringLiteral("price"), 1, 2);
    dco.Commit();
    // The same row named by the string "7" merges into the item.
    dco.New();
    dco.SetTable(QStringLiteral("product"));
    // The id was the integer 7 in the first commit. Both give Value:7 in the key, so the model
    // change joins the price change in one item with two changes.
    dco.AddID(QStringLiteral("product_id"), QStringLiteral("7"), QString());
    dco.AddChange(QStringLiteral("model"), QStringLiteral("a"), QStringLiteral("b"));
    dco.Commit();
    ASSERT_EQ(m.Changes().size(), 1u);
    EXPECT_EQ(m.Changes().begin()->second.Changes.size(), 2);
    // Committing the same operator again changes nothing.
    dco.Commit();
    ASSERT_EQ(m.Changes().size(), 1u);
    EXPECT_EQ(m.Changes().begin()->second.Changes.size(), 2);

    // The order of the conditions is part of the key; a null value reads empty.
    TDataChangeOperator a, b;
    a.AddID(QStringLiteral("x"), 1, QString());
    a.AddID(QStringLiteral("y"), QVariant(), QString());
    b.AddID(QStringLiteral("y"), QVariant(), QString());
    b.AddID(QStringLiteral("x"), 1, QString());
    EXPECT_EQ(a.Key().toStdString(), "|Table:|IDs:[|Field:x;Value:1||Field:y;Value:|]");
    EXPECT_NE(a.Key(), b.Key());

    // Setting a column from NULL to the empty text is a change; null to null is not.
    TDataChangeOperator op;
    // Only a survives validation: b goes from null to null, and c goes from the integer 5 to the
    // text "5", which is the same value once compared as text.
    op.AddChange(QStringLiteral("a"), QVariant(), QString(QLatin1String("")));
    op.AddChange(QStringLiteral("b"), QVariant(), QVariant());
    op.AddChange(QStringLiteral("c"), 5, QStringLiteral("5"));
    op.ValidateChanges();
    ASSERT_EQ(op.Item.Changes.size(), 1);
    EXPECT_EQ(op.Item.Changes.first().Field.toStdString(), "a");
}

TEST(ChangesManager, OperatorBuildsAndReadsAnItem)
{
    TDataChangeOperator op;
    op.New(&op);
    EXPECT_FALSE(op.IsValid());
    op.SetKind(TUpdateKind::ukInsert);
    // The table is two spaces, which counts as blank, so the id and the kind alone don't make the
    // operator valid.
    op.SetTable(QStringLiteral("  "));
    op.AddID(QStringLiteral("product_id"), 5, QString());
    EXPECT_FALSE(op.IsValid());  // blank table
    op.SetTable(QStringLiteral("product"));
    EXPECT_TRUE(op.IsValid());
    EXPECT_TRUE(op.TableIs(QStringLiteral("product")));
    EXPECT_FALSE(op.TableIs(QStringLiteral("Product")));

    // Flag numbers run from 0 to 7. Both 8 and -1 are ignored and leave the flags at 0, while 7,
    // the highest one, is accepted.
    op.AddFlag(8);
    op.AddFlag(-1);
    EXPECT_EQ(op.Item.Flags, 0);
    EXPECT_FALSE(op.HasFlag(8));
    op.AddFlag(7);
    EXPECT_TRUE(op.HasFlag(7));

    // Adding the same field twice extends the change already there: 1 to 2 and then 2 to 3 ends as
    // one change from 1 to 3.
    op.AddChange(QStringLiteral("price"), 1, 2);
    op.AddChange(QStringLiteral("price"), 2, 3);
    // The id joins the changes as a field with a null old value and the new value 5, which is why
    // there are two changes and not one.
    op.AddIDsToChanges();
    ASSERT_EQ(op.Item.Changes.size(), 2);
    EXPECT_EQ(text(op.Item.Changes[0].OldValue), "1");
    EXPECT_EQ(text(op.Item.Changes[0].NewValue), "3");
    EXPECT_EQ(text(op.Item.Changes[1].OldValue), "<null>");
    EXPECT_EQ(text(op.Item.Changes[1].NewValue), "5");
    EXPECT_TRUE(op.FindChange(QStringLiteral("price")));
    EXPECT_TRUE(op.CurrentValueChanged());
    // Field names are matched by case. A failed search also clears the current change, so a caller
    // must not go on using the one found before.
    EXPECT_FALSE(op.FindChange(QStringLiteral("PRICE")));
    EXPECT_EQ(op.CurrentChange(), nullptr);
    EXPECT_TRUE(op.FindID(QStringLiteral("product_id")));
    EXPECT_TRUE(op.IdFits(QStringLiteral("product_id"), QStringLiteral("5")));
    EXPECT_FALSE(op.IdFits(QStringLiteral("product_id"), 6));

    // One item per edited id from an item recorded against a placeholder.
    TDataChangeItem placeholder;
    placeholder.Table = QStringLiteral("product_description");
    placeholder.IDs = {TDataChangeID::Create(
                           QStringLiteral("product_id"), QStringLiteral(":[CURRENTID]"), QString()),
        TDataChangeID::Create(QStringLiteral("language_id"), 1, QString())};
    placeholder.Changes = {TFieldChange::Create(QStringLiteral("name"), 1, 2)};
    TDataChangeOperator copy;
    // Only the id whose value equals the placeholder is replaced: product_id becomes 30,
    // language_id stays 1, and the changes are copied along.
    copy.CopyFrom(placeholder, QStringLiteral(":[CURRENTID]"), 30);
    EXPECT_EQ(text(copy.Item.IDs[0].Value), "30");
    EXPECT_EQ(text(copy.Item.IDs[1].Value), "1");
    EXPECT_EQ(copy.Item.Changes.size(), 1);

    // A value written through the copy's current change or key stays in
    // the copy: the item it came from (a pending change, copied once per
    // edited id) keeps its own.
    ASSERT_TRUE(copy.FindChange(QStringLiteral("name")));
    copy.CurrentChange()->NewValue = 7;
    ASSERT_TRUE(copy.FindID(QStringLiteral("language_id")));
    copy.CurrentID()->Value = 9;
    EXPECT_EQ(text(placeholder.Changes[0].NewValue), "2");
    EXPECT_EQ(text(placeholder.IDs[1].Value), "1");
    EXPECT_EQ(text(copy.Item.Changes[0].NewValue), "7");
}

TEST(ChangesManager, FindsStopCounterAndHelpers)
{
    TChangesManager m;
    // Leaves two deletes on product, ids 1 and 2, and one on category, id 3, so that a search by
    // table has to skip an item.
    for (int id : {1, 2, 3}) {
        TDataChangeOperator& dco = m.dco();
        dco.New();
        dco.SetTable(id == 3 ? QStringLiteral("category") : QStringLiteral("product"));
        dco.SetKind(TUpdateKind::ukDelete);
        dco.AddID(QStringLiteral("id"), id, QString());
        dco.Commit();
    }
    // FindByTable returns the number of matches and loads the first into the operator. Next loads
    // the following one and returns false at the end, where the operator keeps the last match.
    EXPECT_EQ(m.FindByTable(QStringLiteral("product")), 2);
    EXPECT_EQ(text(m.dco().Item.IDs[0].Value), "1");
    EXPECT_TRUE(m.Next());
    EXPECT_EQ(text(m.dco().Item.IDs[0].Value), "2");
    EXPECT_FALSE(m.Next());
    EXPECT_EQ(text(m.dco().Item.IDs[0].Value), "2");
    EXPECT_EQ(m.FindByTable(QStringLiteral("manufacturer")), 0);
    // An empty result must also end the iteration, so that Next doesn't walk on through the
    // earlier search. The searches by key below leave nothing to walk either.
    EXPECT_FALSE(m.Next());

    const QString key = TDataChangeOperator::KeyOf(m.Changes().rbegin()->second);
    EXPECT_TRUE(m.FindByKey(key));
    EXPECT_FALSE(m.FindByKey(QStringLiteral("|Table:none|IDs:[]")));
    EXPECT_FALSE(m.Next());
    // Editing the operator after a commit leaves the stored item alone.
    EXPECT_TRUE(m.FindByKey(key));
    // The operator holds a copy of the found item, so the kind changes there while the stored item
    // stays a delete until something is committed.
    m.dco().SetKind(TUpdateKind::ukModify);
    EXPECT_EQ(m.Changes().at(key).Kind, TUpdateKind::ukDelete);

    // A resume without a stop must leave the count at 0. If it went to -1, the two stops would
    // reach 1 and a single resume would already make the manager active, against the check below.
    m.ResumeMonitoring();
    EXPECT_TRUE(m.IsActive());
    m.StopMonitoring();
    m.StopMonitoring();
    m.ResumeMonitoring();
    EXPECT_TRUE(m.IsStopped());
    m.ResumeMonitoring();
    EXPECT_TRUE(m.IsActive());

    int grid = 0;
    // Helpers are kept by address: the same address gives the same operator again, and another
    // address gives a different one.
    TDataChangeOperator& helper = m.GetHelperDco(&grid);
    EXPECT_EQ(&m.GetHelperDco(&grid), &helper);
    EXPECT_EQ(helper.ChangesManager(), &m);
    EXPECT_NE(&m.GetHelperDco(&m), &helper);

    EXPECT_TRUE(m.RemoveChange(key));
    m.Clear();
    EXPECT_FALSE(m.ChangesDetected());
}

}  // namespace tb
