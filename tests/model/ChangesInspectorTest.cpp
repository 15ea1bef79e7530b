// Change records of the older model generation and the change inspector:
// registering, scanning back and forth, stopped monitoring, the changed
// tables, and the reported pairs of list values.
#include "model/ChangesInspector.h"

#include <gtest/gtest.h>

#include <vector>

namespace tb {

namespace {

// Fills the record by position, so the arguments must keep the field order of TObjectInfo: name,
// old value, new value, table, then -1 as the language.
TObjectInfo info(const char* name, const char* oldValue, const char* newValue, const char* table)
{
    return {QLatin1String(name), QLatin1String(oldValue), QLatin1String(newValue),
        QLatin1String(table), -1};
}

QStringList strings(const std::vector<const char*>& AItems)
{
    QStringList items;
    for (const char* i : AItems)
        items.append(QLatin1String(i));
    return items;
}

// Joins through the operator's own converter, so the cases below don't depend on the separator
// text; one assertion further down pins that text.
QString list(std::initializer_list<const char*> AItems)
{
    QStringList items;
    for (const char* i : AItems)
        items.append(QLatin1String(i));
    return TObjectInfoOperator::ConvertArrayToValue(items);
}

}  // namespace

TEST(ChangesInspector, ScanningMarksAndUnmarksModifiedThingsAndFiresEachTime)
{
    int events = 0;
    TChangesInspector inspector([&] { ++events; });
    // The inspector is handed the addresses and the numbers play no part, so three separate
    // variables stand for three separate controls.
    const int price = 0, model = 0, other = 0;

    inspector.AddOrCheck(&price, info("price", "10", "10", "product"));
    EXPECT_EQ(events, 1);
    EXPECT_TRUE(inspector.IsInEditMode());
    // Registering puts it on the list; its own old value takes it off again.
    EXPECT_FALSE(inspector.ControlWasModified(&price));
    EXPECT_FALSE(inspector.ModificationsDetected());

    // The registered old value is "10", so "12" marks the control. The integer 10 then unmarks it,
    // which shows that the comparison is made on the text and not on the type.
    inspector.ScanForChanges(&price, QStringLiteral("12"));
    EXPECT_TRUE(inspector.ControlWasModified(&price));
    EXPECT_EQ(inspector.GetObjectInfo(&price).NewValue, QStringLiteral("12"));
    inspector.ScanForChanges(&price, QVariant(10));
    EXPECT_FALSE(inspector.ModificationsDetected());
    EXPECT_EQ(inspector.GetObjectInfo(&price).Name, QStringLiteral("price"));  // still registered

    // Stops are counted. Two of them need two plain resumes, so the single resume below leaves the
    // count at 1, and the resume with true brings it to 0 at once.
    inspector.StopMonitoring();
    inspector.StopMonitoring();
    const int before = events;
    inspector.ScanForChanges(&price, QStringLiteral("99"));
    inspector.AddOrCheck(&other, info("x", "", "y", "product"));
    EXPECT_EQ(events, before);
    EXPECT_FALSE(inspector.ModificationsDetected());
    // An unregistered control yields a default record with language -1, which shows that
    // AddOrCheck registered nothing while monitoring was stopped.
    EXPECT_EQ(inspector.GetObjectInfo(&other).LanguageID, -1);
    inspector.ResumeMonitoring();
    EXPECT_TRUE(inspector.IsStopMonitoring());
    inspector.ResumeMonitoring(true);
    EXPECT_FALSE(inspector.IsStopMonitoring());
    inspector.ResumeMonitoring();  // never below 0
    EXPECT_FALSE(inspector.IsStopMonitoring());

    inspector.AddOrCheck(&model, info("model", "A", "B", "product"));
    inspector.ScanForChanges(&price, QStringLiteral("11"));
    inspector.AddOrCheck(&other, info("name", "x", "y", "product_description"));
    QStringList tables;
    // The expected order is that of being marked, not of being registered: price was registered
    // first, but it went off the list and came back after model, so it stands second.
    const QList<TObjectInfo> changes = inspector.GetChanges(&tables);
    ASSERT_EQ(changes.size(), 3);
    EXPECT_EQ(changes[0].Name, QStringLiteral("model"));
    EXPECT_EQ(changes[1].Name, QStringLiteral("price"));
    // Two changes belong to product, yet the table is listed once.
    EXPECT_EQ(
        tables, (QStringList{QStringLiteral("product"), QStringLiteral("product_description")}));

    // With false the control loses its mark but keeps its record; with true the record goes too,
    // and the lookup returns an empty name.
    inspector.RemoveControl(&model, false);
    EXPECT_FALSE(inspector.ControlWasModified(&model));
    EXPECT_EQ(inspector.GetObjectInfo(&model).Name, QStringLiteral("model"));
    inspector.RemoveControl(&model, true);
    EXPECT_TRUE(inspector.GetObjectInfo(&model).Name.isEmpty());

    const int beforeClear = events;
    inspector.Clear();
    EXPECT_EQ(events, beforeClear + 1);
    EXPECT_FALSE(inspector.IsInEditMode());
    inspector.Clear();  // nothing to clear: no event
    EXPECT_EQ(events, beforeClear + 1);
}

TEST(ObjectInfo, ListValuesReportTheirChangedPairs)
{
    struct Case {
        const char* what;
        QString oldValue;
        QString newValue;
        std::vector<const char*> forceChanged;
        std::vector<const char*> forceIgnored;
        std::vector<const char*> expected;
    };
    const std::vector<const char*> none;
    // A list value is flat, names and values in turn: here price is 10 and text is a. The cases
    // change one element at a time against this row.
    const QString row = list({"price", "10", "text", "a"});
    const Case cases[] = {
        {"a new row reports all its pairs", QString(), row, none, none,
            {"price", "10", "text", "a"}},
        {"lists of another length report nothing", row, list({"price", "11"}), none, none, {}},
        {"a changed value is reported", row, list({"price", "11", "text", "a"}), none, none,
            {"price", "11"}},
        {"a force-changed field is reported unchanged", row, row, {"text"}, none, {"text", "a"}},
        {"a force-ignored field is not reported", row, list({"price", "11", "text", "b"}), none,
            {"price"}, {"text", "b"}},
        {"force-changed wins over force-ignored", row, list({"price", "11", "text", "a"}),
            {"price"}, {"price"}, {"price", "11"}},
        {"pairs whose names differ are not reported", row, list({"cost", "11", "text", "a"}), none,
            none, {}},
        {"an old value of one element reports nothing", QStringLiteral("x"), QStringLiteral("y"),
            none, none, {}},
    };
    for (const Case& c : cases) {
        // Each case gets its own operator, because the forced fields are added to it and would
        // otherwise carry over into the next case.
        TObjectInfoOperator op(TObjectInfo{
            QStringLiteral("-1"), c.oldValue, c.newValue, QStringLiteral("product_special"), -1});
        for (const char* f : c.forceChanged)
            op.AddForceChangedField(QLatin1String(f));
        for (const char* f : c.forceIgnored)
            op.AddForceIgnoredField(QLatin1String(f));
        EXPECT_EQ(op.ArrayValueChanges(), strings(c.expected)) << c.what;
    }
}

TEST(ObjectInfo, NamesValuesAndArraysConvert)
{
    EXPECT_TRUE(TObjectInfoOperator::ConvertValueToArray(QString()).isEmpty());
    EXPECT_EQ(TObjectInfoOperator::ConvertValueToArray(QStringLiteral("one")),
        QStringList{QStringLiteral("one")});
    // The empty middle element must survive the round trip; dropping it would shift the later
    // elements and break the pairing of names and values.
    EXPECT_EQ(TObjectInfoOperator::ConvertValueToArray(list({"a", "", "b"})),
        (QStringList{QStringLiteral("a"), QString(), QStringLiteral("b")}));
    EXPECT_EQ(TObjectInfoOperator::ConvertArrayToValue({}), QString());
    EXPECT_EQ(list({"a", "b"}), QStringLiteral("a|^#->SEPARATOR<-#^|b"));

    struct NameCase {
        const char* name;
        // Blank, non-numeric and too large names all read as 0, and surrounding spaces are
        // ignored. 99999999999 doesn't fit a 32-bit int, whose largest value is 2147483647.
        int value;
    } names[] = {{"-2", -2}, {"", 0}, {"  ", 0}, {"abc", 0}, {" 15 ", 15}, {"99999999999", 0}};
    for (const NameCase& n : names) {
        TObjectInfoOperator op;
        op.SetName(QString::fromLatin1(n.name));
        EXPECT_EQ(op.NameAsInteger(), n.value) << n.name;
    }

    TObjectInfoOperator op;
    EXPECT_TRUE(op.IsEmpty());
    // Setting the language alone is enough to make the operator non-empty, although name and
    // values are still blank.
    op.SetLanguage(2);
    EXPECT_FALSE(op.IsEmpty());
    op.SetNewValueAsArray({QStringLiteral("a"), QStringLiteral("b")});
    EXPECT_EQ(op.NewValueAsArray(), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    TObjectInfo out;
    op.CopyTo(out);
    EXPECT_EQ(out.LanguageID, 2);
    EXPECT_EQ(out.NewValue, list({"a", "b"}));
}

}  // namespace tb
