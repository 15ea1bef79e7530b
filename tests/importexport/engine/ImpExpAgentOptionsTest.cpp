// The option texts of the older import/export configurations: what a save
// stores and what applying it gives back, for the compound texts (relations,
// formats, file, range) and the typed options, without a wizard; and the
// data rows a stored range and an unattended run's limit select.

#include "support/QStringPrinter.h"

#include "foundation/StringList.h"
#include "importexport/ControllerImportExportBase.h"
#include "importexport/ImpExpAgentOfSetting.h"

#include <gtest/gtest.h>

namespace tb {

namespace {

using namespace Qt::StringLiterals;

// Ends every token of the compound texts below, the last one included, so an empty token shows as
// two separators in a row.
const QString kSep = u"~|[{|}--->{|}]|~"_s;

// A configuration's lines applied to a fresh agent.
std::unique_ptr<TImpExpAgentOfSetting> agentWithConfig(const QStringList& lines)
{
    TAgentOfSettingsInfo info;
    // Declares one additional option whose starting value is "0". A configuration that stores "1"
    // for it therefore shows that its AdditionalOptions line was applied.
    info.ImportOptionsInfo = {{u"DownloadImages"_s, u"0"_s, u"Download images"_s, {}}};
    auto agent = std::make_unique<TImpExpAgentOfSetting>(info);
    agent->ApplyImportConfigLines(lines, u"daily"_s);
    return agent;
}

QString optionText(TOutPutOptions& options, const QString& name)
{
    return options.GetOption(name).AsString();
}

TEST(ImpExpAgentOptionsTest, RelationsAndFormatsHaveTheirStoredTextForm)
{
    TImportRelations relations;
    // An expression relation has column -1, and a plain column relation has an empty expression.
    // Together the two entries cover both values of the flag.
    relations.insert(u"name"_s, {-1, u"[COL1]\r\n+ [COL2]"_s, true});
    relations.insert(u"sort_order"_s, {3, QString(), false});
    const QString text = ImportRelationsToOptionText(relations);
    // Each relation takes four tokens: field, column, expression, flag. The flag is written as
    // "-1" for true and "0" for false, so the first "-1" of the field "name" is its column and the
    // second its flag. The line break inside the expression becomes a marker, which keeps the
    // whole text on one configuration line.
    EXPECT_EQ(text,
        u"name"_s + kSep + u"-1"_s + kSep + u"[COL1]~|([NEWLINESYMBOL])|~+ [COL2]"_s + kSep
            + u"-1"_s + kSep + u"sort_order"_s + kSep + u"3"_s + kSep + kSep + u"0"_s + kSep);
    TImportRelations back;
    back.insert(u"sort_order"_s, {7, u"old"_s, true});  // replaced, not doubled
    ReadImportRelationsOptionText(text, back);
    // Equality needs the old entry {7, "old", true} to have become {3, "", false}: reading a key
    // that is already there overwrites all three of its members.
    EXPECT_EQ(back, relations);
    EXPECT_EQ(back.value(u"name"_s).Expression, u"[COL1]\r\n+ [COL2]"_s);

    TFormatSettings formats;
    formats.DecimalSeparator = u',';
    formats.ThousandSeparator = u'.';
    formats.DateSeparator = u'.';
    formats.TimeSeparator = u':';
    formats.ShortDateFormat = u"dd.mm.yyyy"_s;
    formats.LongDateFormat = u"d mmmm yyyy"_s;
    formats.ShortTimeFormat = u"hh:nn"_s;
    formats.LongTimeFormat = u"hh:nn:ss"_s;
    // The tokens have no names, so their order is the format: decimal, thousand, date and time
    // separator, then short and long date, short and long time.
    EXPECT_EQ(FormatSettingsToOptionText(formats),
        u","_s + kSep + u"."_s + kSep + u"."_s + kSep + u":"_s + kSep + u"dd.mm.yyyy"_s + kSep
            + u"d mmmm yyyy"_s + kSep + u"hh:nn"_s + kSep + u"hh:nn:ss"_s + kSep);
    // Starts from filled settings so that kept members can be told from reset ones. The text has
    // five tokens, of which the second and fourth are empty, and the last three members have no
    // token at all.
    TFormatSettings read = formats;
    ReadFormatSettingsOptionText(
        u";"_s + kSep + kSep + u"/"_s + kSep + kSep + u"yyyy-mm-dd"_s + kSep, read);
    EXPECT_EQ(read.DecimalSeparator, u';');
    EXPECT_EQ(read.ThousandSeparator, u'.') << "an empty token keeps the member";
    EXPECT_EQ(read.DateSeparator, u'/');
    EXPECT_EQ(read.ShortDateFormat, u"yyyy-mm-dd"_s);
    EXPECT_EQ(read.LongTimeFormat, u"hh:nn:ss"_s) << "missing tokens keep theirs";
}

TEST(ImpExpAgentOptionsTest, SavedImportConfigurationComesBackAsItWasSaved)
{
    const QString relations = u"model"_s + kSep + u"0"_s + kSep
        + u"[COL1]\r\n[COL2]"_s.replace(u"\r\n"_s, u"~|([NEWLINESYMBOL])|~"_s) + kSep + u"0"_s
        + kSep;
    // ConfigName is stored empty here, so the name checked below can only come from the one passed
    // along with the lines. The relation carries the line break marker, as a stored file would.
    const QStringList stored{
        u"FileForImport=0"_s + kSep + kSep + u"/tmp/in.csv"_s + kSep + u"4"_s + kSep,
        u"ImportRelations="_s + relations,
        u"QuoteCharacter=\""_s,
        u"Delimiter=\t"_s,
        u"ImportMethod=2"_s,
        u"MVSeparator=|"_s,
        u"UseQuoteCharacter=False"_s,
        u"FirstRowIsNames=True"_s,
        u"IdentificationFields=model,sku"_s,
        u"Range=3"_s + kSep + u"10"_s + kSep,
        u"NeedAutoImportSnapShot=True"_s,
        u"ConfigName="_s,
        u"AdditionalOptions=DownloadImages"_s + kSep + u"1"_s + kSep,
    };
    auto agent = agentWithConfig(stored);
    TImportOutPutOptions& o = agent->ImportOptions();
    EXPECT_EQ(optionText(o, u"Delimiter"_s), u"\t"_s) << "a tab stays a tab";
    EXPECT_EQ(o.GetOption(u"ImportMethod"_s).AsInteger(), 2);
    EXPECT_FALSE(o.GetOption(u"UseQuoteCharacter"_s).AsBoolean());
    // The one Range text is split into two integer options, while the table shows the same pair as
    // "3 - 10".
    EXPECT_EQ(o.GetOption(u"NV_FirstImportLine"_s).AsInteger(), 3);
    EXPECT_EQ(o.GetOption(u"NV_LastImportLine"_s).AsInteger(), 10);
    EXPECT_EQ(agent->ImportTable().Text(u"Range"_s), u"3 - 10"_s);
    // The table holds a boolean as "0", whereas the saved line spells it "False".
    EXPECT_EQ(agent->ImportTable().Text(u"UseQuoteCharacter"_s), u"0"_s);
    EXPECT_EQ(o.ConfigName, u"daily"_s);
    EXPECT_EQ(o.ImportRelations->value(u"model"_s).Expression, u"[COL1]\r\n[COL2]"_s);
    EXPECT_EQ(optionText(o, u"DownloadImages"_s), u"1"_s);

    // What a save of these options stores applies to the same options.
    const QStringList saved = agent->ImportConfigLines();
    const TStringList savedList(saved);
    EXPECT_EQ(savedList.Values(u"Delimiter"_s), u"\t"_s);
    EXPECT_EQ(savedList.Values(u"UseQuoteCharacter"_s), u"False"_s);
    EXPECT_EQ(savedList.Values(u"ImportRelations"_s), relations);
    // The 14 characters cut off are "FileForImport=", which leaves the value alone for the
    // comparison.
    EXPECT_EQ(savedList.Values(u"FileForImport"_s), stored.first().mid(14));
    auto again = agentWithConfig(saved);
    // Compares the complete list, so applying and saving again must change neither a value nor the
    // order of the lines.
    EXPECT_EQ(again->ImportConfigLines(), saved);
}

TEST(ImpExpAgentOptionsTest, MissingOrBrokenValuesTakeTheirDefaultsAndTheRestIsApplied)
{
    // An empty range is no range, and what is stored after it still counts.
    struct TCase {
        QString range;
        int first;
        int last;
    };
    // -1 stands for an open end. The two ends are read independently: with "x" and "5" the first
    // falls back to -1 and the last is still 5.
    const TCase cases[] = {
        {QString(), -1, -1},
        {kSep + kSep, -1, -1},
        {u"x"_s + kSep + u"5"_s + kSep, -1, 5},
        {u"7"_s + kSep + kSep, 7, -1},
    };
    for (const TCase& c : cases) {
        // The snapshot and regional lines follow the range on purpose: their checks fail if a
        // broken range stops the rest from being applied. The snapshot is given as "1" here and as
        // "True" in the test above, and both forms must be read as true.
        auto agent = agentWithConfig(
            {u"Range="_s + c.range, u"NeedAutoImportSnapShot=1"_s, u"RegionalSettings=,"_s + kSep});
        TImportOutPutOptions& o = agent->ImportOptions();
        EXPECT_EQ(o.GetOption(u"NV_FirstImportLine"_s).AsInteger(), c.first)
            << c.range.toStdString();
        EXPECT_EQ(o.GetOption(u"NV_LastImportLine"_s).AsInteger(), c.last) << c.range.toStdString();
        EXPECT_TRUE(o.GetOption(u"NeedAutoImportSnapShot"_s).AsBoolean()) << c.range.toStdString();
        EXPECT_EQ(o.FormatSettings().DecimalSeparator, u',') << c.range.toStdString();
    }
    // Keys that are not there: quoting and the header row default to on,
    // the snapshot to off.
    auto agent = agentWithConfig({});
    TImportOutPutOptions& o = agent->ImportOptions();
    EXPECT_TRUE(o.GetOption(u"UseQuoteCharacter"_s).AsBoolean());
    EXPECT_TRUE(o.GetOption(u"FirstRowIsNames"_s).AsBoolean());
    EXPECT_FALSE(o.GetOption(u"NeedAutoImportSnapShot"_s).AsBoolean());
    EXPECT_EQ(o.GetOption(u"ImportMethod"_s).AsInteger(), 0);
}

TEST(ImpExpAgentOptionsTest, ExportFieldsAreStoredAsOneCommaText)
{
    TImpExpAgentOfSetting agent(TAgentOfSettingsInfo{});
    // The quotes keep "sort order" together as one field name despite its space.
    agent.ApplyExportConfigLines({u"Fields=name,\"sort order\",status"_s, u"Delimiter=\t"_s,
        u"FirstRowIsNames=0"_s, u"ExportMethod=1"_s});
    TOutPutOptions& o = agent.ExportOptions();
    // In memory the fields are one per line, with a line break after the last one too. Saving
    // turns them back into comma text and quotes only the name with the space.
    EXPECT_EQ(optionText(o, u"Fields"_s), u"name\r\nsort order\r\nstatus\r\n"_s);
    EXPECT_FALSE(o.GetOption(u"FirstRowIsNames"_s).AsBoolean());
    EXPECT_EQ(agent.ExportTable().Text(u"FirstRowIsNames"_s), u"0"_s);
    const TStringList saved(agent.ExportConfigLines());
    EXPECT_EQ(saved.Values(u"Fields"_s), u"name,\"sort order\",status"_s);
    EXPECT_EQ(saved.Values(u"Delimiter"_s), u"\t"_s);
}

TEST(ImpExpAgentOptionsTest, RangeAndLimitSelectTheRowsAskedFor)
{
    struct TCase {
        const char* what;
        int firstLine;
        int lastLine;
        int limit;
        // Expected zero-based first and last row, both inclusive, with -1 for an open end.
        TImportRowRange rows;
    };
    // Lines count from 1, rows from 0, so 3..10 becomes 2..9, which is eight rows. A limit moves
    // the last row to first + limit - 1 if that is earlier: limit 5 gives 2 + 5 - 1 = 6. Limits 8
    // and 7 sit on either side of an off-by-one error. Without a first line the limit counts from
    // row 0, so 10 rows end at 9, but a last line of 6 ends earlier, at 5.
    const TCase cases[] = {
        {"3..10", 3, 10, -1, {2, 9}},
        {"3..10 at most 5", 3, 10, 5, {2, 6}},
        {"limit equal to the range's rows", 3, 10, 8, {2, 9}},
        {"limit equal to last - first", 3, 10, 7, {2, 8}},
        {"first only", 4, -1, -1, {3, -1}},
        {"first only with a limit", 4, -1, 10, {3, 12}},
        {"last only", -1, 6, -1, {-1, 5}},
        {"last only with a larger limit", -1, 6, 10, {-1, 5}},
        {"no range, limit 10", -1, -1, 10, {0, 9}},
        {"no range, no limit", -1, -1, -1, {-1, -1}},
        {"beyond the first portion", 5003, 5010, -1, {5002, 5009}},
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ImportRowRangeOf(c.firstLine, c.lastLine, c.limit), c.rows) << c.what;
}

}  // namespace

}  // namespace tb
