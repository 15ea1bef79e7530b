// Required-field defaults, the loose date parsers, forced posts and the
// counted record-number save and restore.

#include "db/DataSetDefaults.h"
#include "DbTestSupport.h"
#include "platform/dataset/MemDataSet.h"

#include <QtCore/QTimeZone>

#include <gtest/gtest.h>

namespace tb {

TEST(DataSetDefaults, DateTextsAreParsedLoosely)
{
    const auto day = [](int y, int m, int d) {
        return QDateTime(QDate(y, m, d), QTime(0, 0), QTimeZone::utc());
    };
    // The default parser wants a date and drops the time: "2019-05-07 13:45:10" becomes midnight,
    // and a time alone gives nothing. The SQL parser keeps the time and puts a time alone on
    // 1899-12-30. Separators may be mixed, while month 0 and 30 February are refused by both.
    const struct {
        const char* text;
        QDateTime defaultValue;
        QDateTime sqlValue;
    } cases[] = {
        {"2019-05-07 13:45:10", day(2019, 5, 7),
            QDateTime(QDate(2019, 5, 7), QTime(13, 45, 10), QTimeZone::utc())},
        {"2019/5/7", day(2019, 5, 7),
            QDateTime(
                QDate(1899, 12, 30), QTime(20, 0), QTimeZone::utc())},  // 8 characters: a time
        {"2019\\05-07", day(2019, 5, 7), day(2019, 5, 7)},
        {"2019-00-07", {}, {}},
        {"13:45:10", {}, QDateTime(QDate(1899, 12, 30), QTime(13, 45, 10), QTimeZone::utc())},
        {"2019-02-30", {}, {}},
        {"", {}, {}},
    };
    for (const auto& k : cases) {
        const QString text = QString::fromLatin1(k.text);
        EXPECT_EQ(ParseDefaultDateTime(text), k.defaultValue) << k.text;
        EXPECT_EQ(ParseSQLDateTime(text), k.sqlValue) << k.text;
    }
}

TEST(DataSetDefaults, RequiredFieldsGetDefaultsByExpressionOrType)
{
    TMemDataSet t;
    // Adds a required field; the optional expression is its default as text, as a table definition
    // would give it.
    const auto required = [&](const char* name, TFieldType type, const char* expression = "") {
        TDataFieldDef d = fieldDef(QString::fromLatin1(name), type);
        d.required = true;
        d.defaultExpression = QString::fromLatin1(expression);
        t.addFieldDef(d);
    };
    required("qty", ftInteger);
    required("note", ftWideMemo);
    required("price", ftFloat, "1.25");
    // An expression that is no number must fall back to the type's default 0 and not fail.
    required("bad_price", ftFloat, "abc");
    required("added", ftDateTime);
    required("avail", ftDate, "2019-05-07 10:00:00");
    required("flag", ftBoolean);
    t.addFieldDef(fieldDef(QStringLiteral("optional"), ftInteger));
    t.open();
    t.append();
    // An empty text is a value: it must end up as not Null, or the required field would still
    // count as missing.
    t.fieldByName(u"note").setValue(QStringLiteral(""));
    FillRequiredFieldDefaults(t);
    EXPECT_EQ(t.fieldByName(u"qty").value(), QVariant(0));
    EXPECT_FALSE(t.fieldByName(u"note").isNull());
    EXPECT_EQ(t.fieldByName(u"note").asString(), QString());
    EXPECT_DOUBLE_EQ(t.fieldByName(u"price").asFloat(), 1.25);
    EXPECT_DOUBLE_EQ(t.fieldByName(u"bad_price").asFloat(-1), 0.0);
    // A required date without an expression gets the year 100 as its filler.
    EXPECT_EQ(t.fieldByName(u"added").asDateTime().date(), QDate(100, 1, 1));
    EXPECT_EQ(t.fieldByName(u"avail").value().toDate(), QDate(2019, 5, 7));
    EXPECT_EQ(t.fieldByName(u"flag").value(), QVariant(false));
    EXPECT_TRUE(t.fieldByName(u"optional").isNull());
    // Posting succeeds only if no required field is left Null, so this also checks that none was
    // passed over.
    t.post();
}

TEST(DataSetDefaults, ForcePostPostsOrCancels)
{
    TMemDataSet t;
    TDataFieldDef id = fieldDef(QStringLiteral("id"), ftInteger);
    id.required = true;
    t.addFieldDef(id);
    t.open();
    // Nothing is being edited, so there is nothing to post and the result is false.
    EXPECT_FALSE(ForcePostDataSet(t, false));  // browse
    t.append();
    EXPECT_THROW(ForcePostDataSet(t, false), TDataSetError);  // id missing
    // Without the cancel option the error reaches the caller, and the record stays in insert state
    // so that it can be corrected.
    EXPECT_EQ(t.state(), dsInsert);
    // With the option a post that fails is turned into a cancel. The result is still true, so it
    // does not prove that a record was stored.
    EXPECT_TRUE(ForcePostDataSet(t, true));
    EXPECT_EQ(t.state(), dsBrowse);
    EXPECT_EQ(t.recordCount(), 0);
    t.append();
    t.fieldByName(u"id").setValue(1);
    EXPECT_TRUE(ForcePostDataSet(t, false));
    EXPECT_EQ(t.recordCount(), 1);
}

TEST(DataSetDefaults, NestedBookmarkSavesRestoreOnTheLast)
{
    TMemDataSet t({fieldDef(QStringLiteral("id"), ftInteger)});
    for (int i = 1; i <= 5; ++i)
        t.appendRecord({i});
    t.setRecNo(3);
    // Both saves are made on record 3. Saves are counted, so each needs its own restore, and the
    // position comes back with the last one.
    SaveDataSetBookmark(t);
    SaveDataSetBookmark(t);
    t.setRecNo(5);
    RestoreDataSetBookmark(t, true);  // the inner one: only counted down
    EXPECT_EQ(t.recNo(), 5);
    EXPECT_EQ(DataSetBookmarksHeld(), 1);
    RestoreDataSetBookmark(t, true);
    EXPECT_EQ(t.recNo(), 3);
    EXPECT_EQ(DataSetBookmarksHeld(), 0);

    // Saves record 3, disables the controls and, with true, goes to the first record.
    BeginDataSetUpdate(t, true);
    EXPECT_EQ(t.recNo(), 1);
    EXPECT_TRUE(t.controlsDisabled());
    // Deleting from the end removes records 5, 4 and 3. The saved number 3 no longer exists, so
    // the restore stops at the last record, 2.
    t.last();
    t.deleteRecord();
    t.deleteRecord();
    t.deleteRecord();  // two records left, fewer than the saved number
    EndDataSetUpdate(t);
    EXPECT_EQ(t.recNo(), 2);
    EXPECT_FALSE(t.controlsDisabled());
    EXPECT_EQ(DataSetBookmarksHeld(), 0);
}

}  // namespace tb
