// The CSV import reader over files: portions and their end, the column map
// from the header row or without one, and the problems of single rows as the
// importers see them.

#include "support/QStringPrinter.h"

#include "importexport/ReaderFromCSV.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

namespace {

using namespace Qt::StringLiterals;

// Writes the bytes unchanged, without text mode, so the line endings and invalid UTF-8 of a test
// reach the reader as given. The file is flushed and closed when f goes out of scope, before the
// caller can open the path.
QString readerTestFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    EXPECT_EQ(f.write(bytes), bytes.size());
    return path;
}

void useReaderFile(TReaderFromCSV& reader, const QString& path)
{
    reader.FileName = path;
    reader.DelimeterSetting = TDelimeterSetting::Create(u";"_s, u"\""_s);
}

TEST(ReaderFromCSVTest, PortionsFollowTheFileToItsEnd)
{
    QTemporaryDir dir;
    // Each quoted name contains a line break, so 250 records cover 500 lines after the header.
    // Portions counted in lines instead of records would give other sizes.
    QByteArray bytes = "id;name\r\n";
    for (int i = 1; i <= 250; ++i)
        bytes += QByteArray::number(i) + ";\"name\r\n" + QByteArray::number(i) + "\"\r\n";
    TReaderFromCSV reader;
    EXPECT_EQ(reader.GetPortionSize(), 100);
    EXPECT_EQ(reader.FileCharset, fcsUtf8);
    EXPECT_TRUE(reader.DelimeterSetting.UseQuoteCharacter);
    useReaderFile(reader, readerTestFile(dir, u"250.csv"_s, bytes));
    ASSERT_TRUE(reader.SourceIsValid());
    reader.Initialize();
    QList<int> sizes;
    QList<bool> eof;
    int expected = 1;
    // Three portions are expected; the bound of five ends the loop should Eof never become true.
    while (sizes.size() < 5) {
        reader.PreparePortion(false);
        // Eof is taken before the rows are walked: it says that no portion follows, so it is
        // already true while the last 50 rows are still to be read.
        eof.append(reader.Eof());
        int rows = 0;
        // PreparePortion already stands on the first row, so the values are read before the first
        // GoNext.
        do {
            EXPECT_EQ(reader.GetValue(u"id"_s), QString::number(expected));
            EXPECT_EQ(reader.GetValue(u"name"_s), u"name\r\n"_s + QString::number(expected));
            ++expected, ++rows;
        } while (reader.GoNext());
        sizes.append(rows);
        if (sizes.size() == 1) {  // the small file is read in one chunk
            EXPECT_EQ(reader.GetParsedSizeKB(), reader.GetFileSizeKB());
        }
        if (reader.Eof())
            break;
    }
    EXPECT_EQ(sizes, QList<int>({100, 100, 50}));
    EXPECT_EQ(eof, QList<bool>({false, false, true}));
    // The size is rounded to the nearest KB: the 4043 bytes written here give (4043 + 512) / 1024
    // = 4, where plain division would give 3.
    EXPECT_EQ(reader.GetFileSizeKB(), (bytes.size() + 512) / 1024);
    // The header is counted as a record: 250 + 1.
    EXPECT_EQ(reader.GetRecordCount(), 251);
    reader.Finalize();
    EXPECT_TRUE(reader.Eof());

    TReaderFromCSV missing;
    missing.FileName = dir.filePath(u"none.csv"_s);
    EXPECT_FALSE(missing.SourceIsValid());
}

TEST(ReaderFromCSVTest, ColumnNamesFromTheHeaderOrNumbered)
{
    QTemporaryDir dir;
    // The header has a name padded with spaces, an empty name and a repeated one; the padded name
    // must be found trimmed.
    const QString headed =
        readerTestFile(dir, u"headed.csv"_s, "id; name ;;code;code\n1;Apple;x;c1;c2\n");
    struct Case {
        const char* name;
        bool firstRowNames;
        bool fillEmpty;
        QStringList columns;
        QString emptyValue;  // the value under the empty name
    };
    // Filling numbers the empty name by its position, hence Column_3. After that no column has the
    // empty name, and asking for it gives an empty string.
    const Case cases[] = {
        {"header, empty names kept", true, false,
            {u"id"_s, u"name"_s, QString(), u"code"_s, u"code"_s}, u"x"_s},
        {"header, empty names filled", true, true,
            {u"id"_s, u"name"_s, u"Column_3"_s, u"code"_s, u"code"_s}, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TReaderFromCSV reader;
        useReaderFile(reader, headed);
        reader.FieldNamesInFirstRow = c.firstRowNames;
        reader.IsFillEmptyColumnNames = c.fillEmpty;
        reader.Initialize();
        // The names are ready after Initialize, before a portion is prepared.
        EXPECT_EQ(reader.ColumnNames(), c.columns);
        reader.PreparePortion(true);
        EXPECT_EQ(reader.GetValue(u"name"_s), u"Apple"_s);
        EXPECT_EQ(reader.GetValue(u"code"_s), u"c2"_s);  // a name met twice is its later column
        EXPECT_EQ(reader.GetValue(QString()), c.emptyValue);
        EXPECT_EQ(reader.HasField(u"Column_3"_s), c.fillEmpty);
        EXPECT_FALSE(reader.HasField(u"price"_s));
        // An unknown column reads as an empty string, just like an empty cell; HasField tells the
        // two apart.
        EXPECT_EQ(reader.GetValue(u"price"_s), QString());
        EXPECT_FALSE(reader.GoNext());
        EXPECT_TRUE(reader.Eof());
    }

    // Without a header the widest row of the whole file gives the names, and
    // the first row is data.
    TReaderFromCSV plain;
    // The rows have 2, 4 and 1 cells, so the second one decides on four names. The short last row
    // then reads as empty in the columns it lacks.
    useReaderFile(plain, readerTestFile(dir, u"plain.csv"_s, "a;b\nc;d;e;f\ng\n"));
    plain.FieldNamesInFirstRow = false;
    plain.Initialize();
    EXPECT_EQ(plain.ColumnNames(),
        QStringList({u"Column_1"_s, u"Column_2"_s, u"Column_3"_s, u"Column_4"_s}));
    plain.PreparePortion(false);
    EXPECT_EQ(plain.GetValue(u"Column_1"_s), u"a"_s);
    ASSERT_TRUE(plain.GoNext());
    EXPECT_EQ(plain.GetValue(u"Column_4"_s), u"f"_s);
    ASSERT_TRUE(plain.GoNext());
    EXPECT_EQ(plain.GetValue(u"Column_2"_s), QString());
    EXPECT_FALSE(plain.GoNext());
}

TEST(ReaderFromCSVTest, RowProblemsReachTheImporter)
{
    QTemporaryDir dir;
    TReaderFromCSV reader;
    useReaderFile(reader,
        readerTestFile(
            dir, u"bad.csv"_s, "id;name\n1;caf\xC3\xA9\n2;caf\xE9\n3;\"open\n4;x\n5;y;z\n"));
    reader.Initialize();
    reader.PreparePortion(false);
    QStringList ids;
    QList<QStringList> problems;
    do {
        ids.append(reader.GetValue(u"id"_s));
        problems.append(reader.GetRowProblems());
    } while (reader.GoNext());
    // Row 3 is left out, but its open quote does not swallow the rows after it: 4 and 5 are still
    // read.
    EXPECT_EQ(ids, QStringList({u"1"_s, u"2"_s, u"4"_s, u"5"_s}));
    EXPECT_EQ(problems,
        QList<QStringList>(
            {{}, {u"row 2 (line 3): not valid UTF-8 at byte 6; choose the file's character set"_s},
                {}, {u"row 5 (line 6): 3 cells where the first row has 2"_s}}));
    // The dropped row has no place in the row list, so its problem is reported for the portion.
    EXPECT_EQ(reader.GetPortionProblems(),
        QStringList({u"row 3 (line 4): the quote opened on line 4 is never closed"_s}));
}

}  // namespace

}  // namespace tb
