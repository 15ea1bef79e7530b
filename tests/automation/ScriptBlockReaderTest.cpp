// Reading scripts in blocks: encodings by byte-order mark, and text that
// re-joins whole whatever the block boundaries cut.
#include "automation/ScriptBlockReader.h"

#include <QtCore/QBuffer>

#include <gtest/gtest.h>

namespace tb {

namespace {

// Drains the reader to its first empty block, which marks the end, so empty input gives an empty
// string. The charset and error flag are read only after the loop, once every block has been
// decoded.
QString readAll(const QByteArray& bytes, TFileCharset charset, TFileCharset* used = nullptr,
    bool* bad = nullptr)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    TScriptBlockReader reader(&device, charset);
    QString text;
    for (QString block = reader.next(); !block.isEmpty(); block = reader.next())
        text += block;
    if (used)
        *used = reader.charset();
    if (bad)
        *bad = reader.hadDecodeError();
    return text;
}

}  // namespace

TEST(ScriptBlockReader, EncodingsByByteOrderMark)
{
    const QString text =
        QStringLiteral("INSERT INTO t VALUES ('\u00e9t\u00e9 \u20ac \U0001F600');\r\n");
    QByteArray le("\xFF\xFE"), be("\xFE\xFF");
    // Each UTF-16 unit is split by hand, so the result doesn't depend on the host's byte order:
    // U+20AC becomes AC 20 in le and 20 AC in be. The emoji is two surrogate units, each swapped
    // on its own.
    for (QChar c : text) {
        le.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
        be.append(char(c.unicode() >> 8)).append(char(c.unicode() & 0xFF));
    }
    struct Case {
        QByteArray bytes;
        TFileCharset setting;
        TFileCharset used;
    };
    // The expected text holds no byte-order mark, so a mark left in the output fails the
    // comparison.
    const Case cases[] = {
        {"\xEF\xBB\xBF" + text.toUtf8(), fcsAuto, fcsUtf8}, {text.toUtf8(), fcsAuto, fcsUtf8},
        {"\xEF\xBB\xBF" + text.toUtf8(), fcsUtf8, fcsUtf8}, {le, fcsAuto, fcsUnicode},
        {be, fcsAuto, fcsUnicodeSwapped},
        {le, fcsUtf8, fcsUnicode},  // the mark wins over a UTF-8 setting
    };
    for (const Case& c : cases) {
        TFileCharset used = fcsAuto;
        EXPECT_EQ(readAll(c.bytes, c.setting, &used), text);
        EXPECT_EQ(used, c.used);
    }
}

TEST(ScriptBlockReader, BlocksCutInsideCharactersRejoinWhole)
{
    // Over 2 MiB of three-byte characters: the blocks end inside characters.
    const QString text = QString(800000, QChar(0x20AC)) + QStringLiteral(";\r\n");
    QBuffer device;
    device.setData(text.toUtf8());
    device.open(QIODevice::ReadOnly);
    TScriptBlockReader reader(&device, fcsUtf8);
    EXPECT_LE(reader.blockSize(), TScriptBlockReader::MaxBlockSize);
    int blocks = 0;
    QString joined;
    qint64 begin = 0, end = 0, lastEnd = 0;
    for (QString block = reader.next(&begin, &end); !block.isEmpty();
         block = reader.next(&begin, &end)) {
        // Ranges must adjoin without gap or overlap, the first starting at 0.
        EXPECT_EQ(begin, lastEnd);
        lastEnd = end;
        joined += block;
        ++blocks;
    }
    // The 2,400,003 bytes must take two blocks; a single one would leave the re-joining untested.
    EXPECT_EQ(blocks, 2);
    EXPECT_EQ(joined, text);
    EXPECT_FALSE(reader.hadDecodeError());
}

TEST(ScriptBlockReader, InvalidUtf8IsReported)
{
    bool bad = false;
    // C3 opens a two-byte character, but 28 is no continuation byte.
    readAll("SELECT '\xC3\x28';", fcsUtf8, nullptr, &bad);
    EXPECT_TRUE(bad);
    // bad is still true here, so the empty input must actively reset it.
    readAll("", fcsAuto, nullptr, &bad);
    EXPECT_FALSE(bad);
}

}  // namespace tb
