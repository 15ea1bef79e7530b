// The vocabulary of the per-entity import: the "relations" and "skip_rules"
// texts against golden files (and what reading them leaves alone), the
// field relations' options, the record cursor and the cell errors' text.

#include "NewEngineGolden.h"

#include "importexport/SharedImportTypes.h"
#include "support/QStringPrinter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace tb::test {
namespace {

using namespace sharedimport;

// Checks how field relations and skip rules are turned into text and read back, and how the record
// cursor and the cell errors answer. The helpers build the same four fields each time, bare or
// with relations set, and add or remove the base64 layer around the UTF-8 item list, so that a
// test can feed in a list of its own or look into a written one. No test needs a shop or leaves
// anything for the next; each builds its objects anew.
TImportFields ManufacturerFields()
{
    TImportFields fields;
    fields.AddField(QStringLiteral("manufacturer_id"), {ifoCanBeId}, ftInteger);
    fields.AddField(QStringLiteral("name"), {ifoCanBeId}, ftString);
    fields.AddField(QStringLiteral("image"), {ifoCanBeId}, ftString);
    fields.AddField(QStringLiteral("sort_order"), {ifoCanBeId}, ftInteger);
    return fields;
}

// Gives the fields different kinds of relation: a column, a column that is also the id, an
// expression, and sort_order left bare. The expression holds commas, quotes and non-ASCII marks,
// so the round trip also covers an item containing the text's own separator.
TImportFields MappedFields()
{
    TImportFields fields = ManufacturerFields();
    fields.Find(QStringLiteral("manufacturer_id"))->SourceFieldName = QStringLiteral("ID");
    TImportFieldInfo* name = fields.Find(QStringLiteral("name"));
    name->SourceFieldName = QStringLiteral("Brand name");
    name->Options.Include(ifoIsId);
    fields.Find(QStringLiteral("image"))->Expression =
        QStringLiteral("CONCAT('catalog/', [SOURCE_FIELD(Logo)], '.png') -- «logo»");
    return fields;
}

QString Decoded(const QString& AValue)
{
    return QString::fromUtf8(QByteArray::fromBase64(AValue.toLatin1()));
}

QString Encoded(const QString& AList)
{
    return QString::fromLatin1(AList.toUtf8().toBase64());
}

TEST(SharedImportTypes, RelationsTextMatchesTheGoldenFileAndReadsBack)
{
    const QString text = MappedFields().SaveToString();
    ExpectGolden(text.toUtf8(), QStringLiteral("relations.txt"));
    // The last relation has no column, no expression and is no id field.
    EXPECT_TRUE(Decoded(text).endsWith(QStringLiteral(",sort_order,,,0")))
        << qPrintable(Decoded(text));

    // LoadFromString fills in fields that exist already, so the target starts with the same four.
    // The "kept" column shows that an empty column in the text overwrites the old one.
    TImportFields read = ManufacturerFields();
    read.Find(QStringLiteral("sort_order"))->SourceFieldName = QStringLiteral("kept");
    read.LoadFromString(text);
    const TImportFieldInfo* name = read.Find(QStringLiteral("name"));
    EXPECT_EQ(name->SourceFieldName, QStringLiteral("Brand name"));
    EXPECT_TRUE(name->Options.Contains(ifoIsId));
    // The last item of a group is only the ifoIsId flag; ifoCanBeId comes from AddField and must
    // survive the loading.
    EXPECT_TRUE(name->Options.Contains(ifoCanBeId));
    EXPECT_EQ(read.Find(QStringLiteral("image"))->Expression,
        MappedFields().Find(QStringLiteral("image"))->Expression);
    // Named in the text with an empty column.
    EXPECT_EQ(read.Find(QStringLiteral("sort_order"))->SourceFieldName, QString());
    // Other fields were added with ifoCanBeId too, but only one chosen with ifoIsId is listed.
    EXPECT_EQ(read.GetIdFields(), QStringList({QStringLiteral("name")}));
}

TEST(SharedImportTypes, RelationsTextReadsOnlyWhatFits)
{
    // Seven items: not groups of four, so nothing changes.
    TImportFields fields = MappedFields();
    // A relation is four items: field, column, expression, id flag. The first group here is
    // complete and would change "Brand name" to "Brand", so comparing the whole text shows that
    // not even that one is taken.
    const QString before = fields.SaveToString();
    fields.LoadFromString(Encoded(QStringLiteral("name,Brand,,1,image,Logo,")));
    EXPECT_EQ(fields.SaveToString(), before);

    // A group of a field the entity does not have is passed over; the
    // relations the text does not name keep their values.
    fields.LoadFromString(Encoded(QStringLiteral("colour,Colour,,1,name,Brand,,0")));
    EXPECT_FALSE(fields.Contains(QStringLiteral("colour")));
    EXPECT_EQ(fields.Find(QStringLiteral("name"))->SourceFieldName, QStringLiteral("Brand"));
    // The flag 0 in the text clears what MappedFields had set.
    EXPECT_FALSE(fields.Find(QStringLiteral("name"))->Options.Contains(ifoIsId));
    EXPECT_EQ(
        fields.Find(QStringLiteral("manufacturer_id"))->SourceFieldName, QStringLiteral("ID"));
}

TEST(SharedImportTypes, SkipRulesTextMatchesTheGoldenFileAndReadsBack)
{
    TRecordSkipRules rules;
    rules.append({QStringLiteral("sort_order"), rsvtDbField, rscBigger, QStringLiteral("Rank"),
        rsvtSourceField});
    rules.append({QStringLiteral("LENGTH([SOURCE_FIELD(Name)]) > 3"), rsvtExpression, rscEqual,
        QStringLiteral("1"), rsvtExpression});
    const QString text = rules.SaveToString();
    ExpectGolden(text.toUtf8(), QStringLiteral("skip_rules.txt"));

    TRecordSkipRules read;
    // A rule put in beforehand shows that loading replaces the list: the size is 2 afterwards, not
    // 3.
    read.append(TRecordSkipRule{});
    read.LoadFromString(text);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0].LeftType, rsvtDbField);
    EXPECT_EQ(read[0].RecordSkipCondition, rscBigger);
    EXPECT_EQ(read[0].RightSide, QStringLiteral("Rank"));
    EXPECT_EQ(read[1].LeftSide, QStringLiteral("LENGTH([SOURCE_FIELD(Name)]) > 3"));
    EXPECT_EQ(read[1].RightType, rsvtExpression);

    // Seven items: the list is emptied and nothing is added.
    read.LoadFromString(Encoded(QStringLiteral("0,a,1,1,b,0,c")));
    EXPECT_TRUE(read.isEmpty());
}

TEST(SharedImportTypes, ConditionTexts)
{
    const std::pair<TRecordSkipCondition, const char*> pairs[] = {
        {rscEqual, "="}, {rscNotEqual, "<>"}, {rscBigger, ">"}, {rscLesser, "<"}};
    for (const auto& [condition, text] : pairs) {
        EXPECT_EQ(SkipConditionToText(condition), QLatin1String(text));
        EXPECT_EQ(SkipConditionFromText(QLatin1String(text)), condition);
    }
    // A text that is none of the four conditions gives rscNotEqual; it neither fails nor passes
    // for the nearest one, ">".
    EXPECT_EQ(SkipConditionFromText(QStringLiteral(">=")), rscNotEqual);
}

TEST(SharedImportTypes, AddFieldKeepsWhatCanIdentifyRecords)
{
    TImportFields fields;
    EXPECT_TRUE(
        fields.AddField(QStringLiteral("  "), {ifoCanBeId}, ftString).DbFieldName.isEmpty());
    EXPECT_EQ(fields.Count(), 0);
    // For these types AddField drops the ifoCanBeId it was given. The type's number keeps the
    // names apart; under one shared name the second call would only return the first field.
    for (TFieldType type : {ftUnknown, ftSmallint, ftBoolean, ftDate, ftTime, ftDateTime})
        EXPECT_TRUE(fields.AddField(QStringLiteral("f%1").arg(int(type)), {ifoCanBeId}, type)
                        .Options.IsEmpty());
    EXPECT_TRUE(fields.AddField(QStringLiteral("model"), {ifoCanBeId}, ftWideString)
                    .Options.Contains(ifoCanBeId));
    // A known name gives the stored relation unchanged.
    fields.Find(QStringLiteral("model"))->SourceFieldName = QStringLiteral("Model");
    const TImportFieldInfo again = fields.AddField(QStringLiteral("model"), {}, ftDate);
    EXPECT_EQ(again.SourceFieldName, QStringLiteral("Model"));
    EXPECT_EQ(again.FieldType, ftWideString);
}

TEST(SharedImportTypes, RecordCursorFollowsTheFirstField)
{
    TImportRecord record;
    EXPECT_FALSE(record.GoNext());
    record.InitField(QStringLiteral("name"));
    record.InitField(QStringLiteral("image"));
    record.AddValue(QStringLiteral("name"), QStringLiteral("Acme"));
    record.AddValue(QStringLiteral("name"), QString());
    for (const char* v : {"a.png", "b.png", "c.png"})
        record.AddValue(QStringLiteral("image"), QLatin1String(v));
    // The cursor starts before the first value, so the first GoNext gives 0. The first field,
    // name, has two values, the second of them empty; the loop therefore ends after 1 and never
    // reaches image's third value.
    QList<int> indexes;
    while (record.GoNext())
        indexes.append(record.CurrentIndex());
    EXPECT_THAT(indexes, ::testing::ElementsAre(0, 1));

    QString value;
    record.GoToStart();
    EXPECT_FALSE(record.GetFieldValue(QStringLiteral("name"), value, false));  // before the first
    EXPECT_TRUE(record.GetFieldValue(QStringLiteral("name"), value, true));
    EXPECT_EQ(value, QStringLiteral("Acme"));
    record.SetCurrentIndex(1);
    EXPECT_FALSE(record.GetFieldValue(QStringLiteral("name"), value, false));  // empty value
    EXPECT_TRUE(record.GetFieldValue(QStringLiteral("image"), value, false));
    EXPECT_EQ(value, QStringLiteral("b.png"));
    // A field the record does not have fails even with true, which gave "Acme" above while the
    // cursor stood before the first value.
    EXPECT_FALSE(record.GetFieldValue(QStringLiteral("colour"), value, true));
    // The cursor stands at 1, where image holds b.png, yet a.png comes back: GetFieldValues takes
    // the first values, not the current ones.
    EXPECT_EQ(
        record.GetFieldValues(), QStringList({QStringLiteral("Acme"), QStringLiteral("a.png")}));
    EXPECT_FALSE(record.RecordIsEmpty());
    // A copy (a pending record's values) keeps its own while the record is
    // emptied and filled again, and emptied itself keeps its fields.
    TImportRecord pending = record;
    record.ClearValues();
    EXPECT_TRUE(record.RecordIsEmpty());
    EXPECT_EQ(record.FieldCount(), 2);
    record.AddValue(QStringLiteral("image"), QStringLiteral("d.png"));
    // AddValue on a name that was never initialised adds the field as well, behind the existing
    // ones.
    record.AddValue(QStringLiteral("sku"), QStringLiteral("S1"));
    EXPECT_EQ(record.Values(QStringLiteral("image")), QStringList{QStringLiteral("d.png")});
    EXPECT_EQ(record.GetFieldNames(),
        QStringList({QStringLiteral("name"), QStringLiteral("image"), QStringLiteral("sku")}));
    EXPECT_EQ(pending.Values(QStringLiteral("image")),
        QStringList({QStringLiteral("a.png"), QStringLiteral("b.png"), QStringLiteral("c.png")}));
    EXPECT_FALSE(pending.HasField(QStringLiteral("sku")));
    ASSERT_TRUE(pending.GoToField(QStringLiteral("image")));
    // GoToField makes image the field that is read, so index 2, which GoNext did not reach above,
    // gives its third value.
    pending.SetCurrentIndex(2);
    EXPECT_EQ(pending.CurrentFieldValue(), QStringLiteral("c.png"));
    pending.ClearValues();
    EXPECT_TRUE(pending.RecordIsEmpty());
    EXPECT_TRUE(pending.Values(QStringLiteral("name")).isEmpty());
    EXPECT_EQ(pending.FieldCount(), 2);
    EXPECT_EQ(record.Values(QStringLiteral("sku")), QStringList{QStringLiteral("S1")});
}

TEST(SharedImportTypes, CellErrorsAndRowIds)
{
    TImportDataErrors errors;
    // The third argument chooses between a warning (true) and an error (false). Both land in the
    // same cell, and GetText joins them in the order they were added.
    errors.AddFieldError(QStringLiteral("name"), 4, true, QStringLiteral("cut"));
    errors.AddFieldError(QStringLiteral("name"), 4, false, QStringLiteral("bad"));
    errors.AddFieldError(QStringLiteral("image"), 5, true, QStringLiteral("cut too"));
    EXPECT_EQ(errors.Cell(QStringLiteral("name"), 4)->GetText(),
        QStringLiteral("WARNING. cut\r\nERROR! bad"));
    EXPECT_TRUE(errors.RowHasError(4));
    EXPECT_FALSE(errors.RowHasError(5));  // a warning only
    // Row 5 has an entry for image only. A cell without entries is a null pointer, so callers must
    // check before asking for its text.
    EXPECT_EQ(errors.Cell(QStringLiteral("name"), 5), nullptr);

    TRecordNumberToDbId ids;
    ids.insert(3, 42);
    EXPECT_EQ(ids.GetDbId(3), 42);
    // A record number without an entry gives -1, not 0 or a failure.
    EXPECT_EQ(ids.GetDbId(7), -1);
}

}  // namespace
}  // namespace tb::test
