// The streaming CSV parser over files of known bytes: the dialect rules, the
// charsets and chunk borders, portions and counts, and the rows it must name
// (invalid bytes, unclosed quotes, other cell counts) while it reads on.

#include "QtPrinters.h"
#include "support/TestServer.h"

#include "foundation/CSVParser.h"
#include "foundation/CSVWriter.h"

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QLocale>
#include <QtCore/QRandomGenerator>
#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

// GCC names AddressSanitizer with a macro, Clang through __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define TB_CSV_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature check needs an #if of its own: a preprocessor without __has_feature could not parse
// the call, even behind a defined() test on the same line.
#define TB_CSV_TEST_ASAN 1
#endif
#endif

#if !defined(TB_CSV_TEST_ASAN)
#include <malloc.h>
#endif

namespace tb {

#if defined(TB_CSV_TEST_ASAN)
// The sanitizer's count of the bytes allocated and not freed.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

using namespace Qt::StringLiterals;
using CsvRows = QList<QStringList>;

// Writes the bytes unchanged, without text mode, so line ends stay as given. An existing file of
// that name is overwritten, which some tests use to reuse a name. The file object is gone when the
// caller gets the path, so the data is flushed by then.
QString csvTestFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
}

// Every row of the file in pmNormal, portion by portion.
CsvRows readAllCsvRows(TCSVParser& parser, int portion = 0, QList<TCSVRowIssue>* issues = nullptr)
{
    CsvRows rows;
    // The cap turns a parser that never reaches its end into a failed comparison instead of a
    // hanging test.
    int calls = 0;
    while (!parser.GetEOF() && calls++ < 100000) {
        parser.ParseFile(portion);
        // In normal mode the parser holds the rows of the latest call only, so they are copied out
        // before the next one replaces them. The issues are per call as well and are gathered the
        // same way.
        for (int r = 0; r < parser.RowCount(); ++r)
            rows.append(parser.Rows(r)->Cells());
        if (issues)
            issues->append(parser.Issues());
    }
    return rows;
}

CsvRows readCsv(
    const QString& path, const TDelimeterSetting& setting, TFileCharset charset = fcsAuto)
{
    TCSVParser parser(path, setting, charset);
    return readAllCsvRows(parser);
}

// Unlike normal mode, the counting modes add up RowCount over the calls, so it is read once, after
// the loop. The mode is set before the first ParseFile.
qint64 countCsvRows(const QString& path, TParseMode mode = pmCalculateRows,
    const TDelimeterSetting& setting = TDelimeterSetting::Create(
        QStringLiteral(";"), QStringLiteral("\"")))
{
    TCSVParser parser(path, setting, fcsAuto);
    parser.SetParseMode(mode);
    while (!parser.GetEOF())
        parser.ParseFile(0);
    return parser.RowCount();
}

// Encode gives no byte-order mark of its own. Keeping the mark separate lets a test produce the
// same text with and without it, to try both ways of detection.
QByteArray encodedCsv(const QString& text, TFileCharset charset, bool withMark)
{
    return (withMark ? TCSVWriter::ByteOrderMark(charset) : QByteArray())
        + TCSVWriter::Encode(text, charset);
}

const TDelimeterSetting kCsvSemicolon =
    TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral("\""));

TEST(CSVParserTest, DelimiterAndQuoteRules)
{
    struct Case {
        const char* name;
        QString delimiter;
        QChar expected;
    };
    // The cases show an order of steps: a lone tab, the tag in any case shown and the
    // two-character \t are recognized first, then blanks are trimmed, then the first character
    // counts. Trimming first would lose the lone tab, as it does for a tab between blanks.
    const Case cases[] = {
        {"<Tab>", QStringLiteral("<Tab>"), u'\t'},
        {"<TAB>", QStringLiteral("<TAB>"), u'\t'},
        {"<tab>", QStringLiteral("<tab>"), u'\t'},
        {"one tab character", QStringLiteral("\t"), u'\t'},
        {"the two characters \\t of the grid export", QStringLiteral("\\t"), u'\t'},
        {"the word tab is its first letter", QStringLiteral("tab"), u't'},
        {"a semicolon between blanks", QStringLiteral("  ;  "), u';'},
        {"several characters act as the first", QStringLiteral(",;"), u','},
        {"empty gives the default", QString(), u'#'},
        {"blanks only give the default", QStringLiteral("   "), u'#'},
        {"a tab between blanks is trimmed away", QStringLiteral(" \t "), u'#'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The argument is the fallback for an empty setting. A # is used because no case contains
        // it, so a default can't be mistaken for a parsed delimiter.
        EXPECT_EQ(TDelimeterSetting::Create(c.delimiter, {}).GetDelimiterChar(u'#'), c.expected);
    }

    const TDelimeterSetting created =
        TDelimeterSetting::Create(QStringLiteral(";"), QStringLiteral(" ' "));
    EXPECT_TRUE(created.UseQuoteCharacter);
    EXPECT_EQ(created.GetQuoteCharacter(u'"'), u'\'');
    TDelimeterSetting copy;
    copy.Assign(created);
    EXPECT_EQ(copy, created);
    // Switching quoting off doesn't clear the stored character; the getter just stops using it and
    // returns the caller's default.
    copy.UseQuoteCharacter = false;
    EXPECT_EQ(copy.GetQuoteCharacter(u'"'), u'"');
    EXPECT_EQ(TDelimeterSetting::Create({}, QStringLiteral("  ")).GetQuoteCharacter(u'"'), u'"');
}

TEST(CSVParserTest, ReadsFilesCellForCell)
{
    QTemporaryDir dir;
    const TDelimeterSetting tabs = TDelimeterSetting::Create(QStringLiteral("<Tab>"), {});
    // The last member turns quoting off although a quote character is set, so quotes are plain
    // text and can't hold a line break.
    const TDelimeterSetting unquoted{QStringLiteral(";"), QStringLiteral("\""), false};
    struct Case {
        const char* name;
        QByteArray bytes;
        TDelimeterSetting setting;
        CsvRows rows;
    };
    // The characters take 2, 3 and 4 bytes in UTF-8, and the last one is a surrogate pair in
    // UTF-16.
    const QString caf = QStringLiteral("caf\u00e9 \u20ac \U0001F600");
    const QString unicodeText = QStringLiteral("a;\"b\r\nc\"\r\n") + caf + QStringLiteral(";x\r\n");
    const CsvRows unicodeRows = {{u"a"_s, u"b\r\nc"_s}, {caf, u"x"_s}};
    // The inch mark case shows that a quote inside an unquoted cell still opens a quoted stretch.
    // In 12" screen;x the next line break doesn't end the row until the quote after z closes it,
    // but semicolons still split cells and both quotes stay in the text. The NUL case passes its
    // length because the literal would otherwise end at the first NUL.
    const Case cases[] = {
        {"quoted cells: delimiter, doubled quotes, line breaks",
            "\"a;b\";\"say \"\"hi\"\"\";\"two\r\nlines\"\r\nx;y;z\r\n", kCsvSemicolon,
            {{u"a;b"_s, u"say \"hi\""_s, u"two\r\nlines"_s}, {u"x"_s, u"y"_s, u"z"_s}}},
        {"a line break in a quoted cell of an LF file becomes CR LF", "\"1\n2\";3\n", kCsvSemicolon,
            {{u"1\r\n2"_s, u"3"_s}}},
        {"tabs: an empty cell between two, two between three", "a\t\tb\nc\t\t\td\n", tabs,
            {{u"a"_s, QString(), u"b"_s}, {u"c"_s, QString(), QString(), u"d"_s}}},
        {"blanks after a delimiter go, before one and at the start stay", " a; b ;c\n",
            kCsvSemicolon, {{u" a"_s, u"b "_s, u"c"_s}}},
        {"text after a closing quote is a cell of its own", "\"x\"y;z\n", kCsvSemicolon,
            {{u"x"_s, u"y"_s, u"z"_s}}},
        {"empty cells in the middle and at the end", "a;;c\na;b;\na;\n", kCsvSemicolon,
            {{u"a"_s, QString(), u"c"_s}, {u"a"_s, u"b"_s, QString()}, {u"a"_s, QString()}}},
        {"CR LF, LF and CR end rows alike", "a;1\r\nb;2\nc;3\rd;4", kCsvSemicolon,
            {{u"a"_s, u"1"_s}, {u"b"_s, u"2"_s}, {u"c"_s, u"3"_s}, {u"d"_s, u"4"_s}}},
        {"NUL bytes are dropped", QByteArray("a\0b;c\0\n", 7), kCsvSemicolon, {{u"ab"_s, u"c"_s}}},
        {"blank rows are no rows", "a\r\n   \r\n\r\n\t\r\nb\r\n", kCsvSemicolon,
            {{u"a"_s}, {u"b"_s}}},
        {"without quoting quotes stay and every line ends a row", "a\"b;\"c\nd\"\n", unquoted,
            {{u"a\"b"_s, u"\"c"_s}, {u"d\""_s}}},
        {"an inch mark joins the next line to the row", "12\" screen;x\ny;z\"\nw\n", kCsvSemicolon,
            {{u"12\" screen"_s, u"x\r\ny"_s, u"z\""_s}, {u"w"_s}}},
        {"UTF-8 without a byte-order mark", encodedCsv(unicodeText, fcsUtf8, false), kCsvSemicolon,
            unicodeRows},
        {"UTF-8 with a byte-order mark", encodedCsv(unicodeText, fcsUtf8, true), kCsvSemicolon,
            unicodeRows},
        {"UTF-16 LE", encodedCsv(unicodeText, fcsUnicode, true), kCsvSemicolon, unicodeRows},
        {"UTF-16 BE", encodedCsv(unicodeText, fcsUnicodeSwapped, true), kCsvSemicolon, unicodeRows},
        {"UTF-7", encodedCsv(unicodeText, fcsUtf7, true), kCsvSemicolon, unicodeRows},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = csvTestFile(dir, QStringLiteral("case%1.csv").arg(n++), c.bytes);
        EXPECT_EQ(readCsv(path, c.setting), c.rows);
        // Counting alone reads the bytes without decoding the rows that end
        // in a chunk: it must agree with the count over the decoded text.
        EXPECT_EQ(countCsvRows(path, pmCalculateRows, c.setting),
            countCsvRows(path, pmCalculateRowsAndColumns, c.setting));
    }

    // A charset given by the caller wins over the detected one.
    const QString utf8 = csvTestFile(dir, u"forced.csv"_s, encodedCsv(caf, fcsUtf8, false));
    EXPECT_EQ(readCsv(utf8, kCsvSemicolon, fcsUtf8), CsvRows({{caf}}));
    // The bytes are UTF-8, yet the parser has to keep the charset it was told. Both charset checks
    // run before any ParseFile call, so the constructor already settles it.
    TCSVParser forced(utf8, kCsvSemicolon, fcsUnicode);
    EXPECT_EQ(forced.FileCharset(), fcsUnicode);
    TCSVParser detected(csvTestFile(dir, u"be.csv"_s, encodedCsv(caf, fcsUnicodeSwapped, true)),
        kCsvSemicolon, fcsAuto);
    EXPECT_EQ(detected.FileCharset(), fcsUnicodeSwapped);
}

TEST(CSVParserTest, ChunkBordersInsideACharacterAndALineEnd)
{
    QTemporaryDir dir;
    const qint64 chunk = TCSVParser::kChunkSize;
    // A filler row of plain letters that ends just before the chunk's last byte.
    const auto filler = [](qint64 length) { return QByteArray(length - 1, 'x') + '\n'; };
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList borderRow;
    };
    // The offset sets the split. From chunk - 2 the euro sign has two bytes before the border and
    // one after; from chunk - 1 the smiley has one before and three after. From chunk - 3, "ab"
    // and CR fill the chunk and LF opens the next. In the last case the quote opens in one chunk
    // and closes in the other.
    const Case cases[] = {
        {"a euro sign across the border", filler(chunk - 2) + "\xE2\x82\xAC;b\r\nlast\r\n",
            {u"\u20ac"_s, u"b"_s}},
        {"a smiley across the border", filler(chunk - 1) + "\xF0\x9F\x98\x80;b\r\nlast\r\n",
            {u"\U0001F600"_s, u"b"_s}},
        {"CR on one side, LF on the other", filler(chunk - 3) + "ab\r\nlast\r\n", {u"ab"_s}},
        {"a quoted line break across the border", filler(chunk - 4) + "\"a\r\nb\"\r\nlast\r\n",
            {u"a\r\nb"_s}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = csvTestFile(dir, QStringLiteral("border%1.csv").arg(n++), c.bytes);
        const CsvRows rows = readCsv(path, kCsvSemicolon);
        // An ASSERT, since the lines below index into the rows and would run past the end of a
        // shorter list.
        ASSERT_EQ(rows.size(), 3);
        EXPECT_EQ(rows[1], c.borderRow);
        EXPECT_EQ(rows[2], QStringList{u"last"_s});
        // Reading drops blank rows but counting includes them. If a CR LF split by the border were
        // taken for two line ends, only this count would show it, as 4.
        EXPECT_EQ(countCsvRows(path), 3);
    }
}

TEST(CSVParserTest, PortionsCountsAndEmptyCells)
{
    QTemporaryDir dir;
    QByteArray rows250;
    for (int i = 1; i <= 250; ++i)
        rows250 += QByteArray::number(i) + ";name " + QByteArray::number(i) + "\r\n";
    TCSVParser portions(csvTestFile(dir, u"250.csv"_s, rows250), kCsvSemicolon, fcsAuto);
    QList<qint64> sizes;
    QList<bool> eof;
    QStringList firsts;
    // The size limit stops the loop if the end is never reported; three portions are expected.
    while (!portions.GetEOF() && sizes.size() < 10) {
        portions.ParseFile(100);
        sizes.append(portions.RowCount());
        eof.append(portions.GetEOF());
        firsts.append(portions.Cells(0, 0));
    }
    EXPECT_EQ(sizes, QList<qint64>({100, 100, 50}));
    // The end is reported together with the last 50 rows. Callers need no further call that
    // returns an empty portion.
    EXPECT_EQ(eof, QList<bool>({false, false, true}));
    EXPECT_EQ(firsts, QStringList({u"1"_s, u"101"_s, u"201"_s}));
    // Index 49 is local to the third portion, while the row number runs through the file from 0:
    // 200 + 49 = 249. Lines count from 1, hence 250.
    EXPECT_EQ(portions.Rows(49)->RowNumber(), 249);
    EXPECT_EQ(portions.Rows(49)->Line(), 250);

    // Two rows: cells beyond them are empty, negative indexes mean the first.
    TCSVParser two(csvTestFile(dir, u"two.csv"_s, "a;b\nc;d\n"), kCsvSemicolon, fcsAuto);
    two.ParseFile(0);
    EXPECT_EQ(two.Cells(5, 99), QString());
    EXPECT_EQ(two.Cells(1, 99), QString());
    // Cells on the parser clamps negative indexes to the first row and column, but Strings on a
    // single row gives an empty text for -1. The two must not be swapped carelessly.
    EXPECT_EQ(two.Cells(-1, -1), u"a"_s);
    EXPECT_EQ(two.Rows(2), nullptr);
    EXPECT_EQ(two.Rows(1)->Strings(-1), QString());

    // An empty file, or one of a byte-order mark alone, is at its end at once.
    for (const QByteArray& bytes : {QByteArray(), QByteArray("\xEF\xBB\xBF")}) {
        TCSVParser empty(csvTestFile(dir, u"empty.csv"_s, bytes), kCsvSemicolon, fcsAuto);
        // Asked before any ParseFile call, so a loop on GetEOF never enters its body for such a
        // file. A call made anyway has to be harmless and leave no rows.
        EXPECT_TRUE(empty.GetEOF());
        empty.ParseFile(100);
        EXPECT_EQ(empty.RowCount(), 0);
        EXPECT_EQ(empty.Rows(0), nullptr);
    }

    // Counting: a last row without a line end counts, blank rows count,
    // a blank tail without a line end does not.
    QByteArray rows100;
    for (int i = 1; i <= 100; ++i)
        rows100 += "row " + QByteArray::number(i) + (i < 100 ? "\n" : "");
    EXPECT_EQ(countCsvRows(csvTestFile(dir, u"100.csv"_s, rows100)), 100);
    EXPECT_EQ(countCsvRows(csvTestFile(dir, u"100lf.csv"_s, rows100 + "\n")), 100);
    // Four lines end with LF, two of them blank, and they count; the three blanks after the last
    // LF are the tail that doesn't.
    EXPECT_EQ(countCsvRows(csvTestFile(dir, u"blank.csv"_s, "a\n\n  \nb\n   ")), 4);
    EXPECT_EQ(countCsvRows(csvTestFile(dir, u"quoted.csv"_s, "\"a\nb\";c\nd")), 2);
    EXPECT_EQ(countCsvRows(
                  csvTestFile(dir, u"wide.csv"_s, "a;b\nc;d;e;f\ng\n"), pmCalculateRowsAndColumns),
        3);
    TCSVParser widest(csvTestFile(dir, u"wide.csv"_s, "a;b\nc;d;e;f\ng\n"), kCsvSemicolon, fcsAuto);
    widest.SetParseMode(pmCalculateRowsAndColumns);
    widest.ParseFile(0);
    // The width is that of the widest row, here the second, not the first or the last. Counting
    // keeps no rows, so Rows(0) is null even though three were counted.
    EXPECT_EQ(widest.ColumnCount(), 4);
    EXPECT_EQ(widest.Rows(0), nullptr);
}

TEST(CSVParserTest, SizesAsTextWithTheLocaleGroupSeparator)
{
    // A default-constructed QLocale takes the current default, so this saves it. The default is
    // global to the process and is put back at the end for the tests that follow.
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 3221225472 is above 2147483647, the largest signed 32-bit value, so a narrowed size would
    // show up as a wrong or negative number.
    EXPECT_EQ(TCSVParser::FormatByteCount(3221225472LL), u"3.221.225.472"_s);
    EXPECT_EQ(TCSVParser::FormatByteCount(999), u"999"_s);
    EXPECT_EQ(TCSVParser::FormatByteCount(1000), u"1.000"_s);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(TCSVParser::FormatByteCount(1234567), u"1,234,567"_s);
    QLocale::setDefault(QLocale::c());
    EXPECT_EQ(TCSVParser::FormatByteCount(1234567), u"1234567"_s);
    QLocale::setDefault(before);
}

TEST(CSVParserTest, UnclosedQuoteIsNamedAndTheOtherRowsAreRead)
{
    QTemporaryDir dir;
    QByteArray bytes;
    for (int i = 1; i <= 10000; ++i) {
        // Row 500 lacks its closing quote, while the following rows are full of quotes that could
        // be paired with the open one. Only the broken row may be lost.
        if (i == 500)
            bytes += "500;\"broken name;x\r\n";
        else
            bytes += QByteArray::number(i) + ";\"name " + QByteArray::number(i) + "\";x\r\n";
    }
    const QString path = csvTestFile(dir, u"broken.csv"_s, bytes);
    TCSVParser parser(path, kCsvSemicolon, fcsAuto);
    QList<TCSVRowIssue> issues;
    const CsvRows rows = readAllCsvRows(parser, 1000, &issues);
    // The 10000 rows less the broken one. Index 498 holds 499 and index 499 already holds 501, so
    // the reading picks up again on the very next line.
    ASSERT_EQ(rows.size(), 9999);
    EXPECT_EQ(rows[498], QStringList({u"499"_s, u"name 499"_s, u"x"_s}));
    EXPECT_EQ(rows[499], QStringList({u"501"_s, u"name 501"_s, u"x"_s}));
    EXPECT_EQ(rows.last(), QStringList({u"10000"_s, u"name 10000"_s, u"x"_s}));
    ASSERT_EQ(issues.size(), 1);
    EXPECT_EQ(issues[0].kind, TCSVRowIssueKind::UnclosedQuote);
    EXPECT_EQ(issues[0].line, 500);
    EXPECT_EQ(
        issues[0].message, u"row 499 (line 500): the quote opened on line 500 is never closed"_s);
    // The broken line is left out when reading but counted here, so the two results differ by one
    // for such a file.
    EXPECT_EQ(countCsvRows(path), 10000);
}

TEST(CSVParserTest, PendingTextFailsOnlyBeyondTheLimit)
{
    QTemporaryDir dir;
    // A quote at the start that is never closed, then lines of 64 bytes
    // well beyond the limit, and a last row after them.
    const qint64 limit = TCSVParser::kMaxUncompletedLength;
    QByteArray bytes = "\"";
    const QByteArray line = QByteArray(63, 'x') + '\n';
    // Two chunks beyond the limit keep the parser busy after the report, so the test also sees how
    // it reads on.
    while (bytes.size() < limit + 2 * TCSVParser::kChunkSize)
        bytes += line;
    const qint64 lines = bytes.count('\n');
    TCSVParser parser(csvTestFile(dir, u"open.csv"_s, bytes), kCsvSemicolon, fcsAuto);
    parser.SetParseMode(pmCalculateRows);
    bool reported = false;
    while (!parser.GetEOF()) {
        parser.ParseFile(0);
        // Nothing has ended a row, so everything read so far is pending.
        if (!reported) {
            // Exactly one issue, and not before the position has passed the limit. A quoted cell
            // may therefore be long without being reported too early.
            EXPECT_EQ(parser.Issues().size(), parser.Position() > limit ? 1 : 0)
                << "at " << parser.Position();
        }
        if (!parser.Issues().isEmpty()) {
            reported = true;
            EXPECT_EQ(parser.Issues()[0].message,
                u"row 0 (line 1): Cannot parse CSV file. File is corrupted or wrong CSV delimeters "
                "are selected (the quote opened on line 1 is not closed)"_s);
        }
    }
    EXPECT_TRUE(reported);
    // After the report the pending text is taken line by line, so the line with the open quote and
    // those behind it count as one row each.
    EXPECT_EQ(parser.RowCount(), lines);

    // A line without any line break beyond the limit cannot be read on from.
    TCSVParser noBreak(csvTestFile(dir, u"oneline.csv"_s,
                           "a;b\n" + QByteArray(limit + 2 * TCSVParser::kChunkSize, 'y')),
        kCsvSemicolon, fcsAuto);
    noBreak.SetParseMode(pmCalculateRows);
    // Here an exception is right: with no further line break there is no place to resume. The long
    // line is the second one, which the message has to name; 12582912 is 12 * 1048576.
    try {
        while (!noBreak.GetEOF())
            noBreak.ParseFile(0);
        ADD_FAILURE() << "no error";
    } catch (const ECSVParserError& e) {
        EXPECT_EQ(e.message(),
            u"Cannot parse CSV file. File is corrupted or wrong CSV delimeters are selected (line "
            u"2 "
            "is longer than 12582912 characters)"_s);
    }
}

TEST(CSVParserTest, InvalidBytesAndOtherCellCountsAreNamedPerRow)
{
    QTemporaryDir dir;
    // Windows-1252 bytes in a UTF-8 file: rows 17 and 40, the latter on the
    // second line of a quoted cell; row 30 has a cell too many.
    QByteArray bytes = "\xEF\xBB\xBFid;name;price\r\n";
    for (int i = 1; i <= 50; ++i) {
        if (i == 17)
            bytes += "17;caf\xE9;1\r\n";
        else if (i == 30)
            bytes += "30;extra;1;2\r\n";
        else if (i == 40)
            bytes += "40;\"first\r\nsecond \x80\";1\r\n";
        else
            bytes += QByteArray::number(i) + ";caf\xC3\xA9;1\r\n";
    }
    // Dropping the 3 bytes of the mark leaves the same text. Detection then has to settle on UTF-8
    // in spite of the two invalid bytes, and the messages must not change.
    for (const QByteArray& file : {bytes, bytes.mid(3)}) {
        SCOPED_TRACE(file.startsWith("\xEF") ? "with a byte-order mark" : "without");
        TCSVParser parser(csvTestFile(dir, u"cp1252.csv"_s, file), kCsvSemicolon, fcsAuto);
        QList<TCSVRowIssue> issues;
        const CsvRows rows = readAllCsvRows(parser, 20, &issues);
        // The header and 50 rows: rows with invalid bytes or an extra cell are reported but kept,
        // unlike one with an unclosed quote.
        ASSERT_EQ(rows.size(), 51);
        QStringList messages;
        for (const TCSVRowIssue& issue : issues)
            messages.append(issue.message);
        EXPECT_EQ(messages,
            QStringList({
                u"row 17 (line 18): not valid UTF-8 at byte 7; choose the file's character set"_s,
                u"row 30 (line 31): 4 cells where the first row has 3"_s,
                u"row 40 (line 41): not valid UTF-8 at byte 8 of line 42; choose the file's "
                "character set"_s,
            }));
        EXPECT_EQ(issues[0].portionRow, 17 - 0);  // the first portion holds rows 0 to 19
        // The rows on both sides of the bad one still decode as UTF-8, so one invalid byte doesn't
        // switch the charset for the rest.
        EXPECT_EQ(rows[16][1], u"caf\u00e9"_s);
        EXPECT_EQ(rows[18][1], u"caf\u00e9"_s);
    }
    // The portion row of an issue marks the kept row.
    TCSVParser marked(csvTestFile(dir, u"marked.csv"_s, "a;b\nc;\xE9\n"), kCsvSemicolon, fcsUtf8);
    marked.ParseFile(0);
    ASSERT_EQ(marked.Issues().size(), 1);
    EXPECT_FALSE(marked.Rows(0)->HasInvalidText());
    EXPECT_TRUE(marked.Rows(marked.Issues()[0].portionRow)->HasInvalidText());
    // The invalid byte becomes the replacement character, so the cell isn't empty and its place
    // stays visible.
    EXPECT_EQ(marked.Cells(1, 1), u"\ufffd"_s);

    // An unpaired surrogate in UTF-16.
    QByteArray utf16 = TCSVWriter::ByteOrderMark(fcsUnicode)
        + TCSVWriter::Encode(u"a;b\r\nc;"_s, fcsUnicode) + QByteArray("\x00\xD8", 2)
        + TCSVWriter::Encode(u"\r\n"_s, fcsUnicode);
    TCSVParser surrogate(csvTestFile(dir, u"utf16.csv"_s, utf16), kCsvSemicolon, fcsAuto);
    surrogate.ParseFile(0);
    ASSERT_EQ(surrogate.Issues().size(), 1);
    // The position is in bytes, not characters: c and ; take two bytes each, so the surrogate
    // starts at byte 5.
    EXPECT_EQ(surrogate.Issues()[0].message,
        u"row 1 (line 2): not valid UTF-16 at byte 5; choose the file's character set"_s);
}

// Gives what is allocated at this moment, not a peak, so a caller looking for the maximum has to
// sample it repeatedly.
size_t csvAllocatedBytes()
{
#if defined(TB_CSV_TEST_ASAN)
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Random bytes read in both modes: a clear error or a bounded list of row
// issues per call, and the memory the parser holds stays bounded.
void readRandomCsvBytes(int megabytes, size_t memoryBound)
{
    // The directory goes below the test output directory rather than the system's temporary one,
    // since the files can be large.
    QTemporaryDir dir(QDir(test::testOutputDir()).filePath(u"csv-XXXXXX"_s));
    const QString path = dir.filePath(u"random.csv"_s);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The fixed seed gives the same bytes in each run, so a failure can be repeated.
        QRandomGenerator random(66);
        QByteArray block(1 << 20, Qt::Uninitialized);
        for (int i = 0; i < megabytes; ++i) {
            // The generator fills 32-bit words, hence a quarter of the block size; that covers the
            // uninitialized block completely.
            random.fillRange(reinterpret_cast<quint32*>(block.data()), block.size() / 4);
            ASSERT_EQ(f.write(block), block.size());
        }
    }
    // Taken after the inner scope has closed the file and freed the block, so neither counts
    // toward the parser's memory.
    const size_t before = csvAllocatedBytes();
    size_t most = 0;
    for (TParseMode mode : {pmNormal, pmCalculateRows}) {
        SCOPED_TRACE(mode);
        TCSVParser parser(path, kCsvSemicolon, fcsAuto);
        parser.SetParseMode(mode);
        qint64 rows = 0;
        qint64 issues = 0;
        try {
            while (!parser.GetEOF()) {
                parser.ParseFile(5000);
                // In counting mode RowCount is already a running total, so this sum is no row
                // count there; it only has to show that something was read.
                rows += parser.RowCount();
                // The list is capped per call, and issues beyond the cap are only counted as
                // dropped. Both go into the sum.
                EXPECT_LE(parser.Issues().size(), TCSVParser::kMaxIssues);
                issues += parser.Issues().size() + parser.DroppedIssueCount();
                // Sampled while the parser still holds the rows and issues of the call.
                most = std::max(most, csvAllocatedBytes());
            }
        } catch (const ECSVParserError& e) {
            // Giving up is allowed for random bytes, but the error has to tell the user a line
            // number.
            EXPECT_TRUE(e.message().contains(QRegularExpression(u"line \\d+"_s)));
        }
        EXPECT_GT(rows, 0);
        EXPECT_GT(issues, 0);
    }
    EXPECT_LT(most - before, memoryBound);
}

TEST(CSVParserTest, RandomBytesGiveBoundedIssues)
{
    // The bound is 48 MiB for a 6 MB file, leaving room for rows held as separate cell strings.
    readRandomCsvBytes(6, size_t(48) << 20);
}

// The same over 100 MB, the memory held under 64 MB; about a minute in a
// sanitizer build, so it runs only when asked (bench_csv measures the
// process's peak over such a file in every run).
TEST(CSVParserTest, DISABLED_HundredMegabytesOfRandomBytes)
{
    // The file is many times larger than in the short test, but the bound only goes from 48 to 64
    // MiB, so a parser that kept the whole text would fail.
    readRandomCsvBytes(100, size_t(64) << 20);
}

// Product names and descriptions of a fixture's install script, as the
// shop stores them (HTML-escaped, with CR LF inside).
CsvRows fixtureProductRows(test::OpenCart version)
{
    QFile f(test::openCartScript(version));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    const QString sql = QString::fromUtf8(f.readAll());
    CsvRows rows;
    const QString head = u"INSERT INTO `oc_product_description` ("_s;
    // Goes through the INSERT statements for this table one after another; searching from at + 1
    // keeps it from finding the same one again.
    for (qsizetype at = sql.indexOf(head); at >= 0; at = sql.indexOf(head, at + 1)) {
        // Starts behind the word VALUES, six characters long. The column list before it also
        // stands in parentheses and would otherwise be read as a row.
        qsizetype i = sql.indexOf(u"VALUES"_s, at) + 6;
        QStringList row;
        QString value;
        bool quoted = false;
        for (; i < sql.size(); ++i) {
            const QChar c = sql[i];
            if (quoted) {
                if (c == u'\\') {
                    // Takes the character after the backslash and steps over it, so an escaped
                    // quote doesn't end the string. Only n, r and t become control characters;
                    // others stand for themselves.
                    const QChar e = sql[++i];
                    value += e == u'n' ? u'\n' : e == u'r' ? u'\r' : e == u't' ? u'\t' : e;
                } else if (c == u'\'' && sql[i + 1] == u'\'') {
                    // Two quotes in a row inside a string mean one quote character. The second is
                    // skipped, or it would close the string.
                    value += c, ++i;
                } else if (c == u'\'') {
                    quoted = false;
                } else {
                    value += c;
                }
            } else if (c == u'\'') {
                quoted = true;
            } else if (c == u',' || c == u')') {
                // Only commas and parentheses outside quotes get here, so those inside
                // descriptions stay text. Unquoted numbers are collected by the last branch and
                // end here too.
                row.append(value.trimmed());
                value.clear();
                if (c == u')') {
                    rows.append(row);
                    row.clear();
                    // Skips the comma and white space between two tuples. Otherwise the comma in
                    // "),(" would add an empty value to the front of the next row.
                    while (i + 1 < sql.size() && sql[i + 1] != u'(' && sql[i + 1] != u';')
                        ++i;
                    if (sql[i + 1] == u';')
                        break;
                }
            } else if (c != u'(') {
                value += c;
            }
        }
    }
    return rows;
}

// Pairs are reduced to LF first, then lone CR, and only then is LF widened. Replacing CR first
// would turn one CR LF into two breaks. The result matches the CR LF the parser gives for any
// break in a quoted cell.
QString csvNormalLineBreaks(QString text)
{
    text.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
    return text.replace(u"\n"_s, u"\r\n"_s);
}

TEST(CSVParserTest, FixtureProductListsReadBackInEveryCharset)
{
    QTemporaryDir dir;
    for (test::OpenCart version : {test::OpenCart::V2302, test::OpenCart::V3038}) {
        CsvRows products = fixtureProductRows(version);
        // Guards the small SQL reader above: if it found little or lost its place, the round trip
        // would pass on almost no data.
        ASSERT_GT(products.size(), 15);
        ASSERT_EQ(products[0].size(), products.last().size());
        // Adds what the script may lack: an umlaut, typographic quotes, a character outside the
        // 16-bit range, a semicolon and double quotes. The cleared cell on the next line adds an
        // empty value in the middle of a row.
        products.append(
            QStringList(products[0].size(), u"K\u00e4se \u201eSpezial\u201c \U0001F600 ; \"x\""_s));
        products[0][3].clear();
        for (const TDelimeterSetting& setting : {kCsvSemicolon,
                 TDelimeterSetting::Create(QStringLiteral("<Tab>"), QStringLiteral("'"))}) {
            for (TFileCharset charset :
                {fcsUtf8, fcsAnsi, fcsUnicode, fcsUnicodeSwapped, fcsUtf7}) {
                SCOPED_TRACE(
                    QStringLiteral("%1, charset %2, delimiter %3")
                        .arg(version == test::OpenCart::V2302 ? u"2.3.0.2"_s : u"3.0.3.8"_s)
                        .arg(charset)
                        .arg(setting.Delimiter)
                        .toStdString());
                // The name depends on the charset only, so files are overwritten by the next
                // setting and version.
                const QString path = dir.filePath(QStringLiteral("products%1.csv").arg(charset));
                {
                    TCSVWriter writer(path, setting, charset);
                    for (const QStringList& row : products) {
                        for (const QString& cell : row)
                            writer.WriteValue(cell);
                        writer.NewRow();
                    }
                    // Commit comes after the last row, and the scope then destroys the writer
                    // before the parser opens the same path.
                    writer.Commit();
                }
                // ANSI is named explicitly, while the other charsets have to be recognized from
                // the file itself.
                TCSVParser parser(path, setting, charset == fcsAnsi ? fcsAnsi : fcsAuto);
                QList<TCSVRowIssue> issues;
                // Portions of 7 put several portion borders into the list, so rows with line
                // breaks inside cells are also read across calls.
                const CsvRows read = readAllCsvRows(parser, 7, &issues);
                EXPECT_TRUE(issues.isEmpty());
                ASSERT_EQ(read.size(), products.size());
                for (qsizetype r = 0; r < read.size(); ++r) {
                    // Compares against a copy with normalized breaks, because a lone LF or CR in
                    // the source comes back as CR LF.
                    QStringList expected = products[r];
                    for (QString& cell : expected)
                        cell = csvNormalLineBreaks(cell);
                    ASSERT_EQ(read[r], expected) << "row " << r;
                }
            }
        }
    }
}

// A file of 3 GiB whose size, position and row count pass 32 bits. Sparse:
// blocks of rows every 64 MiB, holes of NUL bytes (which the parser drops)
// between them, so that it needs little disk; reading it takes a while, so
// it runs only when asked (--gtest_also_run_disabled_tests).
TEST(CSVParserTest, DISABLED_ThreeGibibyteFileSizeAndRowCount)
{
    QTemporaryDir dir(QDir(test::testOutputDir()).filePath(u"csv-XXXXXX"_s));
    const QString path = dir.filePath(u"3gib.csv"_s);
    // The LL suffix makes the shift 64 bits wide; 3 << 30 doesn't fit a signed 32-bit int.
    const qint64 size = 3LL << 30;
    const qint64 step = 64LL << 20;
    qint64 expectedRows = 0;
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        QByteArray block;
        // The rows have a break inside a quoted cell, so there are twice as many line ends as rows
        // and counting line ends would give the wrong total.
        for (int i = 0; i < 1000; ++i)
            block += "row;" + QByteArray::number(i) + ";\"quoted\r\ncell\"\r\n";
        // With a step of 64 MiB this writes 48 blocks, 48000 rows in all.
        for (qint64 at = 0; at + block.size() <= size; at += step) {
            ASSERT_TRUE(f.seek(at));
            ASSERT_EQ(f.write(block), block.size());
            expectedRows += 1000;
        }
        // Extends the file behind the last block to its full size. That last hole has no line end
        // and must not count as a row.
        ASSERT_TRUE(f.resize(size));
    }
    TCSVParser parser(path, kCsvSemicolon, fcsAuto);
    EXPECT_EQ(parser.FileSize(), size);
    parser.SetParseMode(pmCalculateRows);
    qint64 calls = 0;
    qint64 lastPosition = 0;
    while (!parser.GetEOF()) {
        parser.ParseFile(0);
        // The position has to grow with each call; a stalled one would keep this loop running
        // forever.
        EXPECT_GT(parser.Position(), lastPosition);
        lastPosition = parser.Position();
        ++calls;
    }
    EXPECT_EQ(parser.Position(), size);
    EXPECT_EQ(parser.RowCount(), expectedRows);
    // Counting reads one chunk per call. The division is exact only while the chunk size divides 3
    // GiB, which matters if kChunkSize is changed.
    EXPECT_EQ(calls, size / TCSVParser::kChunkSize);
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(parser.FileSizeStr(), u"3,221,225,472"_s);
    QLocale::setDefault(before);
}

}  // namespace

}  // namespace tb
