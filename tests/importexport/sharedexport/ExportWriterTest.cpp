// The export's CSV writer against golden files (charsets with their
// byte-order marks, delimiters as users enter them, quoting on and off),
// the old file kept by a run that is not kept, a writer used twice, the
// count of values that break rows without quoting; the field dictionary and
// the process log.

#include "SharedExportTestSupport.h"

#include "../newengine/NewEngineGolden.h"
#include "importexport/WriterToCSV.h"

namespace tb::exporttest {

namespace {

QString ExportWriterFile(const QTemporaryDir& ADir, const QString& AName)
{
    return ADir.path() + u'/' + AName;
}

// Follows the order a writer expects: Initialize first, then NewRow between rows but not before
// the first. Finalize is left to the caller, who decides whether the file is kept.
void WriteExportRows(IExportWriter& AWriter, const QList<QStringList>& ARows)
{
    AWriter.Initialize();
    for (qsizetype r = 0; r < ARows.size(); ++r) {
        if (r > 0)
            AWriter.NewRow();
        for (const QString& value : ARows.at(r))
            AWriter.WriteValue(value);
    }
}

TEST(ExportWriter, FilesByCharsetAndDialect)
{
    struct Case {
        const char* golden;
        TFileCharset charset;
        const char* delimiter;
        bool quote;
    };
    // The golden name also names the output file, so the cases can share one folder without
    // overwriting each other. A tab is given both as the word "<TAB>" and as the character itself.
    const Case cases[] = {
        {"utf8_semicolon_quoted.csv", fcsUtf8, ";", true},
        {"utf16le_tab_word.csv", fcsUnicode, "<TAB>", true},
        {"utf16be_tab_char.csv", fcsUnicodeSwapped, "\t", false},
        {"ansi_blank_delimiter.csv", fcsAnsi, " ", true},
        {"utf8_comma_unquoted.csv", fcsUtf8, ",", false},
        {"utf8_first_nonblank.csv", fcsUtf8, " ;x", true},
    };
    // The rows include a value with quote marks inside and an empty one, the two cases where
    // quoting on and off matter most.
    const QList<QStringList> rows = {
        {QStringLiteral("Id"), QStringLiteral("Name"), QStringLiteral("Note")},
        {QStringLiteral("1"), QStringLiteral("Say \"Hi\""), QStringLiteral("")},
        {QStringLiteral("2"), QStringLiteral("Plain"), QStringLiteral("last")},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        TWriterToCSV writer;
        writer.SetFileName(ExportWriterFile(dir, QLatin1String(c.golden)));
        writer.SetFileCharset(c.charset);
        writer.SetDelimeterSetting(
            {QString::fromLatin1(c.delimiter), QStringLiteral("\""), c.quote});
        WriteExportRows(writer, rows);
        writer.Finalize(true);
        // CountRows counts NewRow calls: three rows need two of them. With a header in the first
        // row, that is the number of data rows.
        EXPECT_EQ(writer.CountRows(), 2);
        test::ExpectGolden(ReadAll(writer.FileName()), QLatin1String(c.golden));
    }
}

TEST(ExportWriter, ARunNotKeptLeavesTheOldFileAndASecondRunStartsAfresh)
{
    QTemporaryDir dir;
    const QString target = ExportWriterFile(dir, QStringLiteral("old.csv"));
    WriteAll(target, "old bytes\r\n");
    TWriterToCSV writer;
    writer.SetFileName(target);
    WriteExportRows(writer, {{QStringLiteral("a")}, {QStringLiteral("b")}});
    writer.Finalize(false);
    EXPECT_EQ(ReadAll(target), QByteArray("old bytes\r\n"));
    // The folder listing shows that a dropped run leaves no partial or temporary file next to the
    // old one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.csv")});

    writer.SetDelimeterSetting({QStringLiteral(";"), QString(), false});
    WriteExportRows(writer, {{QStringLiteral("x"), QStringLiteral("y")}});
    // A single row makes no NewRow call, so the count is 0. The dropped run had reached 1, which
    // shows that Initialize resets it.
    EXPECT_EQ(writer.CountRows(), 0);
    writer.Finalize(true);
    // No charset was set, and the result is UTF-8 with its mark. Nothing follows the last value,
    // not even a line break.
    EXPECT_EQ(ReadAll(target), QByteArray("\xEF\xBB\xBFx;y"));
}

TEST(ExportWriter, UnquotedValuesThatBreakTheRowsAreCounted)
{
    QTemporaryDir dir;
    TWriterToCSV writer;
    writer.SetFileName(ExportWriterFile(dir, QStringLiteral("broken.csv")));
    writer.SetDelimeterSetting({QStringLiteral(","), QStringLiteral("\""), false});
    WriteExportRows(writer,
        {{QStringLiteral("a,b"), QStringLiteral("two\r\nlines"), QStringLiteral("fine")},
            {QStringLiteral("x\ny"), QStringLiteral("a;b")}});
    writer.Finalize(true);
    // The three are "a,b", which holds the delimiter, and the two values with line breaks. "a;b"
    // does not count, because the delimiter here is a comma.
    EXPECT_EQ(writer.BrokenValueCount(), 3);
    // With quoting on, the same "a,b" is harmless, and the count from the run before must not
    // carry over.
    writer.SetDelimeterSetting({QStringLiteral(","), QStringLiteral("\""), true});
    WriteExportRows(writer, {{QStringLiteral("a,b")}});
    writer.Finalize(true);
    EXPECT_EQ(writer.BrokenValueCount(), 0);
}

TEST(ExportFields, AReplacedNameKeepsTheSecondRecordAndIsListedTwice)
{
    TExportFields fields;
    fields.AddField(QStringLiteral("name"), eftMainTable, QStringLiteral("First"));
    fields.AddField(QStringLiteral("sum"), eftSimpleExpression, QStringLiteral("Sum"));
    fields.AddField(QStringLiteral("name"), eftExternal, QStringLiteral("Second"));
    // Adding "name" again replaces its record instead of adding one, so three calls leave two
    // fields.
    EXPECT_EQ(fields.Count(), 2);
    EXPECT_EQ(fields.Find(QStringLiteral("name"))->Caption, QStringLiteral("Second"));
    EXPECT_EQ(fields.Find(QStringLiteral("name"))->FieldType, eftExternal);
    // This list keeps an entry for each AddField call in order, so code walking it meets "name"
    // twice and finds the second record both times. Names() gives each name once.
    EXPECT_EQ(fields.SortedFieldNames(),
        (QStringList{QStringLiteral("name"), QStringLiteral("sum"), QStringLiteral("name")}));
    EXPECT_EQ(fields.Names(), (QStringList{QStringLiteral("name"), QStringLiteral("sum")}));
    // Lookup is case-sensitive, and an unknown name gives a null pointer.
    EXPECT_EQ(fields.Find(QStringLiteral("Name")), nullptr);
}

TEST(ProcessLog, BlankKeysStoreNothingAndInitializeClears)
{
    TProcessLog log;
    log.Initialize();
    log.Log(QStringLiteral("  "), QStringLiteral("x"));
    // The leading blank stays part of the key: the value is found under exactly this text, while
    // the trimmed key below yields an empty text.
    log.Log(QStringLiteral(" exported_count"), QStringLiteral("3"));
    EXPECT_EQ(log.GetValue(QStringLiteral(" exported_count")), QStringLiteral("3"));
    EXPECT_EQ(log.GetValue(QStringLiteral("exported_count")), QString());
    EXPECT_EQ(log.GetValue(QStringLiteral("  ")), QString());
    log.Finalize();
    // Whole seconds are shown, so a run this short reads as zero.
    EXPECT_EQ(log.ProcessTimeStr(), QStringLiteral("00:00:00"));
    log.Initialize();
    EXPECT_EQ(log.GetValue(QStringLiteral(" exported_count")), QString());
}

}  // namespace

}  // namespace tb::exporttest
