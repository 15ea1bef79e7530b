// The script writer's value forms and INSERT batching, on rows held in
// memory (the database round trips are in BackupRoundTripTest).
#include "automation/ScriptOutput.h"

#include <QtCore/QBuffer>
#include <QtCore/QRegularExpression>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Rows of literal values; a null QByteArray is SQL NULL.
class TMemoryRows : public TBackupRowReader {
public:
    TMemoryRows(QList<TBackupField> fields, QList<QList<QByteArray>> rows)
        : fields_(std::move(fields)), rows_(std::move(rows))
    {
    }
    const QList<TBackupField>& fields() const override { return fields_; }
    bool next() override { return ++at_ < rows_.size(); }
    const char* value(int c) const override
    {
        return rows_[at_][c].isNull() ? nullptr : rows_[at_][c].constData();
    }
    qsizetype length(int c) const override { return rows_[at_][c].size(); }
    TSqlError error() const override { return {}; }

private:
    QList<TBackupField> fields_;
    QList<QList<QByteArray>> rows_;
    qsizetype at_ = -1;
};

QByteArray writeRows(TMemoryRows& rows)
{
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    {
        TScriptOutput out(&device);
        TInsertWriter writer(out, QByteArrayView("`t`"), rows.fields());
        while (rows.next())
            writer.addRow(rows);
        writer.finish();
        out.flush();
    }
    return device.data();
}

}  // namespace

TEST(ScriptValues, EscapingAndHexLiterals)
{
    struct Case {
        QByteArray in;
        bool binary;
        QByteArray expected;
    };
    const Case cases[] = {
        {"plain", false, "'plain'"},
        {"it's \"q\" \\ back", false, "'it\\'s \\\"q\\\" \\\\ back'"},
        {QByteArray("a\0b\r\n\t\bz", 8), false, "'a\\0b\\r\\n\\t\\bz'"},
        {"\xC3\xA9t\xC3\xA9", false, "'\xC3\xA9t\xC3\xA9'"},
        {"", false, "''"},
        {QByteArray("\x00\xff\x10", 3), true, "0x00ff10"},
        {QByteArray(""), true, "''"},
    };
    for (const Case& c : cases) {
        TMemoryRows rows(
            {{"c", c.binary ? TBackupFieldKind::Binary : TBackupFieldKind::Text}}, {{c.in}});
        const QByteArray script = writeRows(rows);
        EXPECT_EQ(script, "INSERT INTO `t` ( `c`)\r\nVALUES (" + c.expected + ");\r\n")
            << c.in.toHex().constData();
    }
}

// Long values go through the escaper sixteen bytes at a time: a byte to
// escape or a non-ASCII one at every place of a block and across blocks
// comes out as the byte-by-byte rule has it, and the statement's length
// in UTF-16 units stays right (four-byte characters count two).
TEST(ScriptValues, LongValuesEscapeAtEveryPlace)
{
    const auto expected = [](const QByteArray& in) {
        QByteArray out;
        for (const char ch : in) {
            switch (ch) {
            case '\0':
                out += "\\0";
                break;
            case '\b':
                out += "\\b";
                break;
            case '\t':
                out += "\\t";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\'':
                out += "\\'";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            default:
                out += ch;
            }
        }
        return out;
    };
    const QByteArray specials[] = {QByteArray(1, '\0'), "'", "\"", "\\", "\r", "\n", "\t", "\b",
        "\x01", "\x0E", "\xC3\xA9", "\xF0\x9F\x98\x80", "\x7F"};
    for (const QByteArray& special : specials) {
        for (int length = 15; length <= 50; length += 7) {
            for (int at = 0; at + special.size() <= length; ++at) {
                QByteArray in(length, 'a');
                in.replace(at, special.size(), special);
                TMemoryRows rows({{"c", TBackupFieldKind::Text}}, {{in}});
                EXPECT_EQ(writeRows(rows),
                    "INSERT INTO `t` ( `c`)\r\nVALUES ('" + expected(in) + "');\r\n")
                    << in.toHex().constData();
            }
        }
    }
    // 200,000 characters a row in surrogate pairs (100,000 four-byte
    // characters) pass the statement's limit at the third row, though
    // 400,000 bytes a row would at the second.
    const QByteArray pairs = QString::fromUtf8("\xF0\x9F\x98\x80").repeated(100000).toUtf8();
    QList<QList<QByteArray>> data;
    for (int i = 0; i < 4; ++i)
        data.append({pairs});
    TMemoryRows wide({{"v", TBackupFieldKind::Text}}, data);
    const QByteArray script = writeRows(wide);
    EXPECT_EQ(script.left(script.indexOf(");\r\n")).count("\r\n"), 3);
}

TEST(ScriptValues, NullsAndZeroDatesAreWrittenAsTheyAre)
{
    TMemoryRows rows({{"a", TBackupFieldKind::Text}, {"b", TBackupFieldKind::Binary},
                         {"d", TBackupFieldKind::Text}},
        {{QByteArray(), QByteArray(), "0000-00-00 00:00:00"}});
    EXPECT_EQ(writeRows(rows),
        "INSERT INTO `t` ( `a`, `b`, `d`)\r\nVALUES (NULL, NULL, '0000-00-00 00:00:00');\r\n");
}

TEST(ScriptValues, IdentifiersDoubleInnerBackquotes)
{
    EXPECT_EQ(quoteIdentifier(QByteArrayView("we`ird")), "`we``ird`");
    TMemoryRows rows({{"co`l", TBackupFieldKind::Text}}, {{"1"}});
    EXPECT_TRUE(writeRows(rows).startsWith("INSERT INTO `t` ( `co``l`)\r\n"));
}

TEST(ScriptValues, Utf16LengthCountsCharactersNotBytes)
{
    EXPECT_EQ(utf16Length("abc", 3), 3);
    EXPECT_EQ(utf16Length("\xC3\xA9", 2), 1);  // é
    EXPECT_EQ(utf16Length("\xE2\x82\xAC", 3), 1);  // €
    EXPECT_EQ(utf16Length("\xF0\x9F\x98\x80", 4), 2);  // a surrogate pair
}

TEST(InsertBatching, StatementsCloseAt500RowsAndAtEveryPageEnd)
{
    struct Case {
        int rows;
        QList<int> statementRows;
    };
    const Case cases[] = {
        {1, {1}},
        {500, {500}},
        {501, {500, 1}},
        {1234, {500, 500, 234}},
    };
    for (const Case& c : cases) {
        QList<QList<QByteArray>> data;
        for (int i = 0; i < c.rows; ++i)
            data.append({QByteArray::number(i)});
        TMemoryRows rows({{"id", TBackupFieldKind::Text}}, data);
        const QString script = QString::fromUtf8(writeRows(rows));
        const QStringList statements = script.split(QStringLiteral(");\r\n"), Qt::SkipEmptyParts);
        ASSERT_EQ(statements.size(), c.statementRows.size()) << c.rows;
        for (qsizetype i = 0; i < statements.size(); ++i) {
            EXPECT_TRUE(
                statements[i].startsWith(QStringLiteral("INSERT INTO `t` ( `id`)\r\nVALUES (")));
            EXPECT_EQ(statements[i].count(QStringLiteral("\r\n")) - 1 + 1, c.statementRows[i])
                << c.rows;
        }
    }
}

TEST(InsertBatching, LongRowsCloseTheStatementOnceItPasses524288Characters)
{
    // 100000-character rows: the sum passes 524288 at the sixth row, which
    // ends its statement; the page end then closes the rest at row 500.
    const QByteArray big(100000, 'x');
    QList<QList<QByteArray>> data;
    for (int i = 0; i < 12; ++i)
        data.append({big});
    TMemoryRows rows({{"v", TBackupFieldKind::Text}}, data);
    const QByteArray script = writeRows(rows);
    EXPECT_EQ(script.count("INSERT INTO"), 2);
    const qsizetype firstEnd = script.indexOf(");\r\n");
    EXPECT_EQ(script.left(firstEnd).count("\r\n"), 6);  // the INSERT line and six rows

    // Characters, not bytes: 60000 two-byte characters count 60000.
    const QByteArray wide = QString(60000, QChar(0xE9)).toUtf8();
    QList<QList<QByteArray>> wideRows;
    for (int i = 0; i < 10; ++i)
        wideRows.append({wide});
    TMemoryRows w({{"v", TBackupFieldKind::Text}}, wideRows);
    const QByteArray wideScript = writeRows(w);
    EXPECT_EQ(wideScript.left(wideScript.indexOf(");\r\n")).count("\r\n"), 9);
}

}  // namespace tb
