// Text-file encodings over files made with iconv, and reading in blocks.

#include "ToolRunner.h"

#include "foundation/TextFileEncoding.h"

#include <QtCore/QBuffer>
#include <QtCore/QTemporaryDir>

#include <gtest/gtest.h>

namespace tb {

namespace {

using tb::test::runTool;

// Encoded bytes come from the iconv tool, so the tested decoders are checked against a second
// implementation. The text goes in as UTF-8, which is why the source encoding is fixed and only
// the target varies.
QByteArray iconvTo(const char* target, const QString& text)
{
    return runTool(QStringLiteral("iconv"),
        {QStringLiteral("-f"), QStringLiteral("UTF-8"), QStringLiteral("-t"),
            QString::fromLatin1(target)},
        text.toUtf8());
}

// Builds 40 numbered lines with CR LF breaks. The emoji is optional because CP1252 has no code for
// it, and iconv could not convert the text to that target otherwise.
QString sampleText(bool withEmoji)
{
    QString text;
    for (int i = 0; i < 40; ++i) {
        // In UTF-8 the line mixes characters of one byte, two bytes (é, ü) and three bytes (€), so
        // small blocks meet many different cut points.
        text += QStringLiteral("Zeile %1: caf\u00e9 \u00fcber 5 \u20ac;\"q\"\r\n").arg(i);
        if (i % 7 == 0)
            text += QStringLiteral("\r\n\r\n");
    }
    // U+1F600 takes four bytes in UTF-8 and a surrogate pair in UTF-16, so a block can be cut
    // inside it in both encodings.
    if (withEmoji)
        text += QStringLiteral("\U0001F600 end");
    return text;
}

struct EncodedFile {
    const char* name;
    QByteArray bytes;
    // The code that detection must report for these bytes, which is not always the encoding named:
    // UTF-7 without its signature is expected as tfeAnsi.
    int code;
    bool lossless;  // the text reads back unchanged
};

std::vector<EncodedFile> encodedFiles()
{
    const QString full = sampleText(true);
    const QString western = sampleText(false);
    // The UTF-16LE and UTF-16BE targets write no BOM, so it is put in front by hand, while the
    // plain UTF-16 target is expected to write its own in little-endian order. For UTF-7 the
    // signature is U+FEFF encoded along with the text. The cp1252 file and the unsigned UTF-7 file
    // both count as tfeAnsi, and their text is not compared with the source.
    return {
        {"utf-8", iconvTo("UTF-8", full), tfeUTF8, true},
        {"utf-8 with BOM", QByteArray("\xEF\xBB\xBF") + iconvTo("UTF-8", full), tfeUTF8, true},
        {"cp1252", iconvTo("CP1252", western), tfeAnsi, false},
        {"utf-16 (BOM, little-endian)", iconvTo("UTF-16", full), tfeUTF16LE, true},
        {"utf-16le with BOM", QByteArray("\xFF\xFE") + iconvTo("UTF-16LE", full), tfeUTF16LE, true},
        {"utf-16be with BOM", QByteArray("\xFE\xFF") + iconvTo("UTF-16BE", full), tfeUTF16BE, true},
        {"utf-7 with signature", iconvTo("UTF-7", QChar(0xFEFF) + full), tfeUTF7, true},
        {"utf-7 without signature", iconvTo("UTF-7", full), tfeAnsi, false},
        {"ascii", iconvTo("ASCII", QStringLiteral("plain\r\ntext\r\n")), tfeAnsi, true},
    };
}

// Spaces in the case name become underscores in the file name. A failure is thrown because fatal
// gtest assertions work only in functions returning void. The local QFile closes on return, so the
// bytes are on disk before the caller opens the path.
QString writeFile(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path =
        dir.filePath(QString::fromLatin1(name).replace(QLatin1Char(' '), QLatin1Char('_')));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        throw std::runtime_error("cannot write test file");
    return path;
}

TEST(TextFileEncodingTest, DetectsFilesMadeWithIconv)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const EncodedFile& f : encodedFiles()) {
        SCOPED_TRACE(f.name);
        int code = 0;
        auto stream = OpenTextFileStream(writeFile(dir, f.name, f.bytes), code);
        EXPECT_EQ(code, f.code);
        const QString text = ReadStreamText(*stream, code);
        if (f.lossless) {
            // The only lossless tfeAnsi entry is the ASCII one, whose bytes are their own expected
            // text. The other lossless entries must all be made from sampleText(true), so a new
            // entry with different text needs its own expectation here.
            EXPECT_EQ(text, f.code == tfeAnsi ? QString::fromUtf8(f.bytes) : sampleText(true));
        }
        EXPECT_TRUE(stream->atEnd());
    }
}

TEST(TextFileEncodingTest, BlocksRejoinWithoutSplittingLineBreaksOrCharacters)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const EncodedFile& f : encodedFiles()) {
        int code = 0;
        const QString path = writeFile(dir, f.name, f.bytes);
        auto first = OpenTextFileStream(path, code);
        // One read without a block size is the reference. It lets the lossy files take part too,
        // since their blocks only have to agree with the whole, not with the source text.
        const QString whole = ReadStreamText(*first, code);
        for (const qint64 blockSize : {1, 2, 3, 4, 5, 7, 10, 64, 1000}) {
            SCOPED_TRACE(std::string(f.name) + " in blocks of " + std::to_string(blockSize));
            auto stream = OpenTextFileStream(path, code);
            QString joined;
            QStringList blocks;
            // The cap on the number of blocks and the progress check below both keep a reader that
            // stops advancing from looping forever.
            while (!stream->atEnd() && blocks.size() < 100000) {
                const qint64 before = stream->pos();
                blocks.append(ReadStreamText(*stream, code, blockSize));
                ASSERT_GT(stream->pos(), before) << "no progress";
                joined += blocks.back();
            }
            EXPECT_EQ(joined, whole);
            // The last block is left out because the line-break check needs a following block.
            for (qsizetype i = 0; i + 1 < blocks.size(); ++i) {
                const QString& b = blocks[i];
                // This has to be a fatal assertion, because back() below may not be called on an
                // empty string.
                ASSERT_FALSE(b.isEmpty());
                EXPECT_FALSE(
                    b.endsWith(QLatin1Char('\r')) && blocks[i + 1].startsWith(QLatin1Char('\n')))
                    << i;
                // A high surrogate at the end would mean that the emoji was split between two
                // blocks.
                EXPECT_FALSE(b.back().isHighSurrogate()) << i;
                if (f.lossless) {
                    // A replacement character would show that a multi-byte character was decoded
                    // in two halves. The lossy files are not held to this.
                    EXPECT_FALSE(b.contains(QChar(QChar::ReplacementCharacter))) << i;
                }
            }
        }
    }
}

// The caller owns the returned buffer and wraps it in a unique_ptr. setData has to come before
// open, because QBuffer ignores it on an open device.
QBuffer* bufferOf(const QByteArray& bytes)
{
    auto* b = new QBuffer;
    b->setData(bytes);
    b->open(QIODevice::ReadOnly);
    return b;
}

TEST(TextFileEncodingTest, DetectionTable)
{
    struct Case {
        const char* name;
        // Bytes containing a zero need the constructor with a length, since the one taking only a
        // pointer stops at the first zero. Some literals are split because a hex escape would
        // otherwise swallow a following d or e as further digits.
        QByteArray bytes;
        int code;
        // A BOM is skipped, so the position ends at 2 or 3. In the other cases it goes back to 0,
        // even for the UTF-7 signature, which stays in the stream.
        qint64 positionAfter;
    };
    // Exactly as long as the sample that detection looks at: é at offset 16384 goes unseen and the
    // result is tfeAnsi. With 16383 letters, the lead byte of € is the last one in the sample, and
    // its two continuation bytes are still taken into account.
    const QByteArray longAscii(16384, 'a');
    // Several rows sit on the limits of valid UTF-8. E0 A0 80 is U+0800, the lowest three-byte
    // character, while E0 80 80 is overlong. ED 9F BF is U+D7FF, and ED A0 80 would be the first
    // surrogate. F4 90 80 80 would be U+110000, one past the last code point. The first non-ASCII
    // sequence decides: C3 A9 followed by z gives UTF-8 despite a stray E9 later, but a surplus
    // continuation byte directly behind it gives tfeAnsi.
    const Case cases[] = {
        {"FF FE", QByteArray("\xFF\xFE\x41\x00", 4), tfeUTF16LE, 2},
        {"FE FF", QByteArray("\xFE\xFF\x00\x41", 4), tfeUTF16BE, 2},
        {"EF BB BF", "\xEF\xBB\xBFxyz", tfeUTF8, 3},
        {"+/v", "+/v8-abc", tfeUTF7, 0},
        {"C3 A9",
            "abc\xC3\xA9"
            "de",
            tfeUTF8, 0},
        {"E9",
            "abc\xE9"
            "de",
            tfeAnsi, 0},
        {"ascii", "just ascii\r\n", tfeAnsi, 0},
        {"empty", "", tfeAnsi, 0},
        {"one continuation too many", "a\xC3\xA9\xA9", tfeAnsi, 0},
        {"overlong E0", "a\xE0\x80\x80", tfeAnsi, 0},
        {"E0 A0 80", "a\xE0\xA0\x80z", tfeUTF8, 0},
        {"surrogate ED A0", "a\xED\xA0\x80z", tfeAnsi, 0},
        {"ED 9F BF", "a\xED\x9F\xBFz", tfeUTF8, 0},
        {"F0 9F 98 80", "a\xF0\x9F\x98\x80z", tfeUTF8, 0},
        {"F0 8F", "a\xF0\x8F\x98\x80z", tfeAnsi, 0},
        {"F4 90", "a\xF4\x90\x80\x80z", tfeAnsi, 0},
        {"F5", "a\xF5\x80\x80\x80z", tfeAnsi, 0},
        {"C0 80", "a\xC0\x80z", tfeAnsi, 0},
        {"C2 alone", "a\xC2z", tfeAnsi, 0},
        {"continuation first", "a\x80z", tfeAnsi, 0},
        {"only the first sequence decides", "a\xC3\xA9z\xE9", tfeUTF8, 0},
        {"sequence ends the stream", "abc\xC3\xA9", tfeUTF8, 0},
        {"cut sequence ends the stream", "abc\xE2\x82", tfeAnsi, 0},
        {"non-ASCII after the sample", longAscii + "\xC3\xA9", tfeAnsi, 0},
        {"sequence across the sample's end", QByteArray(16383, 'a') + "\xE2\x82\xAC", tfeUTF8, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QBuffer> b(bufferOf(c.bytes));
        EXPECT_EQ(DetectStreamEncoding(*b), c.code);
        EXPECT_EQ(b->pos(), c.positionAfter);
    }
    // Detection starts at the current position.
    std::unique_ptr<QBuffer> b(bufferOf("xx\xFF\xFE"));
    b->seek(2);
    EXPECT_EQ(DetectStreamEncoding(*b), tfeUTF16LE);
}

TEST(TextFileEncodingTest, ReadStreamTextBlocks)
{
    std::unique_ptr<QBuffer> le(bufferOf(QByteArray("\xFF\xFE\x41\x00\x42\x00", 6)));
    // Detection has to run first here, because it moves the position past the BOM and the two-byte
    // block then holds just the A.
    ASSERT_EQ(DetectStreamEncoding(*le), tfeUTF16LE);
    EXPECT_EQ(ReadStreamText(*le, tfeUTF16LE, 2), QStringLiteral("A"));

    std::unique_ptr<QBuffer> odd(bufferOf(QByteArray("a\0b\0c\0", 6)));
    EXPECT_EQ(ReadStreamText(*odd, tfeUTF16LE, 3), QStringLiteral("ab"));  // 3 rounds up to 4 bytes
    EXPECT_EQ(odd->pos(), 4);

    std::unique_ptr<QBuffer> lone(bufferOf(QByteArray("a\0b", 3)));
    EXPECT_EQ(ReadStreamText(*lone, tfeUTF16LE, 2), QStringLiteral("a"));
    EXPECT_EQ(ReadStreamText(*lone, tfeUTF16LE, 2), QString());  // a lone last byte is skipped
    EXPECT_TRUE(lone->atEnd());

    // The middle character is U+0000, so the expected string also needs its explicit length of 3.
    std::unique_ptr<QBuffer> be(bufferOf(QByteArray("\0a\0\0\0b", 6)));
    EXPECT_EQ(ReadStreamText(*be, tfeUTF16BE), QString::fromUtf16(u"a\0b", 3));

    std::unique_ptr<QBuffer> ansi(bufferOf("ab\r\ncd"));
    // The four bytes are "ab" plus CR LF, but the block stops before the line break. The break
    // then opens the next block, whose four bytes are CR LF and "cd".
    EXPECT_EQ(ReadStreamText(*ansi, tfeAnsi, 4), QStringLiteral("ab"));
    EXPECT_EQ(ReadStreamText(*ansi, tfeAnsi, 4), QStringLiteral("\r\ncd"));

    // A block of line breaks alone is kept whole, so CR and LF stay together.
    std::unique_ptr<QBuffer> breaks(bufferOf("\r\n\r\nx"));
    EXPECT_EQ(ReadStreamText(*breaks, tfeUTF8, 3), QStringLiteral("\r\n\r\n"));
    EXPECT_EQ(ReadStreamText(*breaks, tfeUTF8, 3), QStringLiteral("x"));

    // A block made only of multi-byte characters is cut between two of them.
    std::unique_ptr<QBuffer> wide(bufferOf("\xC3\xA9\xC3\xA9\xC3\xA9"));
    // Three bytes would be é and half of the next one, so the block shrinks to two. A size of 1
    // cannot shrink further and grows to the full two bytes instead.
    EXPECT_EQ(ReadStreamText(*wide, tfeUTF8, 3), QStringLiteral("\u00e9"));
    EXPECT_EQ(ReadStreamText(*wide, tfeUTF8, 1), QStringLiteral("\u00e9"));
    EXPECT_EQ(ReadStreamText(*wide, tfeUTF8, 10), QStringLiteral("\u00e9"));

    std::unique_ptr<QBuffer> bom(bufferOf("\xEF\xBB\xBFx"));
    // Without a detection call the BOM is still in the stream, and the read itself leaves it out
    // of the text.
    EXPECT_EQ(ReadStreamText(*bom, tfeUTF8), QStringLiteral("x"));
    // Codes that name no encoding are decoded as UTF-8 here: C3 A9 becomes one é.
    for (const int unknown : {0, 9, -1}) {
        std::unique_ptr<QBuffer> b(bufferOf("\xC3\xA9t"));
        EXPECT_EQ(ReadStreamText(*b, unknown), QStringLiteral("\u00e9t"));
    }
    std::unique_ptr<QBuffer> done(bufferOf("x"));
    done->seek(1);
    EXPECT_EQ(ReadStreamText(*done, tfeUTF8), QString());
}

// Bytes read into one kept array: the same blocks as read one by one, in
// the same storage from the first block to the last (a reader of a long file
// takes no new block of memory per read), also when a block is completed by
// the rest of a character or the LF after a CR.
TEST(TextFileEncodingTest, BytesReadIntoOneArrayKeepItsStorage)
{
    const QByteArray utf8 = sampleText(true).toUtf8();
    const struct {
        const char* name;
        QByteArray bytes;
    } files[] = {
        {"utf-8", utf8},
        {"characters of two, three and four bytes",
            "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xC3\xA9x"},
        {"line breaks", "a\r\n\r\nb\rc\n\r\n"},
    };
    for (const auto& f : files) {
        for (const qint64 blockSize : {1, 2, 3, 5, 64}) {
            SCOPED_TRACE(std::string(f.name) + " in blocks of " + std::to_string(blockSize));
            // Two buffers over the same bytes advance in step: one refills the kept array, the
            // other returns a new array per read and serves as the reference.
            std::unique_ptr<QBuffer> kept(bufferOf(f.bytes));
            std::unique_ptr<QBuffer> single(bufferOf(f.bytes));
            QByteArray block;
            QByteArray joined;
            const char* storage = nullptr;
            int reads = 0;
            while (!kept->atEnd() && reads++ < 100000) {
                ReadStreamBytes(*kept, blockSize, block);
                ASSERT_FALSE(block.isEmpty());
                EXPECT_EQ(block, ReadStreamBytes(*single, blockSize));
                if (storage == nullptr)
                    storage = block.constData();
                // Equal addresses mean that no reallocation took place. With block size 1 the
                // emoji needs four bytes, so the storage taken for the two bytes of é at the first
                // read must already have room for them.
                EXPECT_EQ(block.constData(), storage) << "read " << reads;
                joined.append(QByteArrayView(block));  // a copy: a shared block would move
            }
            EXPECT_EQ(joined, f.bytes);
            // At the end of the stream the array must come back empty and not still hold the
            // previous block.
            ReadStreamBytes(*kept, blockSize, block);
            EXPECT_TRUE(block.isEmpty());
        }
    }
}

TEST(TextFileEncodingTest, CreatingAndWriting)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString text = QStringLiteral("k\u00f6ln \u20ac\r\n");
    struct Case {
        int code;
        QByteArray expected;
    };
    // UTF-8 and UTF-16LE files begin with a BOM. The codes tfeAnsi and 0 give no BOM, and the text
    // is still written as UTF-8.
    const Case cases[] = {
        {tfeUTF8, QByteArray("\xEF\xBB\xBF") + text.toUtf8()},
        {tfeUTF16LE, QByteArray("\xFF\xFE") + iconvTo("UTF-16LE", text)},
        {tfeAnsi, text.toUtf8()},
        {0, text.toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const QString path = dir.filePath(QStringLiteral("out%1.txt").arg(c.code));
        {
            // The inner scope destroys the stream, so that everything is written out before the
            // file is opened again below.
            auto file = CreateTextFileWithEncoding(path, c.code);
            WriteStreamText(file.get(), text, c.code == 0 ? tfeAnsi : c.code);
            // Writing an empty string must add nothing, in particular no second BOM.
            WriteStreamText(file.get(), QString(), c.code);
        }
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.expected);
        int code = 0;
        auto stream = OpenTextFileStream(path, code);
        // Files without a BOM read back correctly as well, because ö is a valid UTF-8 sequence and
        // detection finds it.
        EXPECT_EQ(ReadStreamText(*stream, code), text);
    }
    const QString plain = dir.filePath(QStringLiteral("plain.txt"));
    WriteTextFile(plain, text);
    QFile f(plain);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), text.toUtf8());
    // A null stream must be accepted quietly; reaching the next line is the whole check.
    WriteStreamText(nullptr, text, tfeUTF8);

    // The old message shows that a successful check clears the error text and does not just leave
    // it alone.
    QString error = QStringLiteral("stale");
    EXPECT_TRUE(CanReadFile(plain, error));
    EXPECT_TRUE(error.isEmpty());
    EXPECT_FALSE(CanReadFile(dir.filePath(QStringLiteral("missing")), error));
    EXPECT_FALSE(error.isEmpty());
    int code = 0;
    EXPECT_THROW(OpenTextFileStream(dir.filePath(QStringLiteral("missing")), code), ETextFileError);
    // Missing directories are not created on the way, so creating the file fails with the same
    // exception type as opening a missing one.
    EXPECT_THROW(
        CreateUTF8TextFile(dir.filePath(QStringLiteral("no/such/dir/x")), false), ETextFileError);
}

}  // namespace

}  // namespace tb
