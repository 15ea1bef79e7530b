// AES strings against `openssl enc -nopad` over the zero-padded data, and the
// Base64 forms against coreutils base64 where the two coincide.

#include "ToolRunner.h"

#include "foundation/Base64.h"
#include "platform/botan/CipherDefaults.h"
#include "platform/botan/Ciphers.h"

#include <QtCore/QBuffer>

#include <gtest/gtest.h>

namespace tb {

namespace {

using tb::test::runTool;

// Fills up to the next multiple of n, as the block cipher takes whole blocks only. With n = 16, 17
// bytes grow to 32 and 16 bytes stay 16, so full blocks get no extra one.
QByteArray zeroPad(QByteArray bytes, int n)
{
    // Zero is a multiple of n, so without this branch empty input would stay empty; it has to
    // become one block of zeros, which is what the encrypted form of an empty string is compared
    // with.
    if (bytes.isEmpty())
        return QByteArray(n, '\0');
    if (bytes.size() % n)
        bytes.append(QByteArray(n - bytes.size() % n, '\0'));
    return bytes;
}

// openssl enc over the zero-padded data with the key and IV zero-padded the same way.
QByteArray opensslAes(int bits, const QByteArray& key, const QByteArray& iv, const QByteArray& data)
{
    // Padding to 32 first lets one expression serve short and long keys. For 128 bits an 8-byte
    // key gets 8 zero bytes; a 35-byte key is padded to 64 and cut to its first 32 for 256 bits.
    const QByteArray k = zeroPad(key, 32).left(bits / 8);
    const QByteArray v = zeroPad(iv, 16).left(16);
    // With -nopad openssl adds no padding block and refuses partial blocks, so the data has to be
    // padded before it is piped in. The key and IV go in as hex, which carries their zero bytes.
    return runTool(QStringLiteral("openssl"),
        {QStringLiteral("enc"), QStringLiteral("-aes-%1-cbc").arg(bits), QStringLiteral("-nopad"),
            QStringLiteral("-K"), QString::fromLatin1(k.toHex()), QStringLiteral("-iv"),
            QString::fromLatin1(v.toHex())},
        zeroPad(data, 16));
}

// bits only steers the openssl side. AesEncryptStr gets the key text alone and has to arrive at
// the same key length by itself.
struct AesCase {
    const char* key;
    int bits;
};

// The key length follows the key text: up to 16 AES-128, 17 to 24 AES-192, more AES-256.
const AesCase kAesCases[] = {
    {"zx_Frame", 128},
    {"0123456789abcdef", 128},
    {"0123456789abcdefg", 192},
    {"0123456789abcdef01234567", 192},
    {"0123456789abcdef012345678", 256},
    {"0123456789abcdef0123456789abcdef", 256},
    {"0123456789abcdef0123456789abcdefXYZ", 256},
};

TEST(AesStringTest, MatchesOpensslForEachKeyLength)
{
    // The data covers nothing, a partial block, exactly one block, one byte more than a block, and
    // bytes above 0x7F.
    const QByteArray datas[] = {QByteArray(), QByteArrayLiteral("a"), QByteArray(16, 'x'),
        QByteArray(17, 'y'), QByteArrayLiteral("client=42&version=1.2.3.4&text=\xC3\xA9")};
    for (const AesCase& c : kAesCases) {
        for (const QByteArray& data : datas) {
            SCOPED_TRACE(std::string(c.key) + " / " + data.toStdString());
            const QByteArray expected =
                opensslAes(c.bits, c.key, "LAYOUT_BORDER_07", data).toBase64();
            // No IV is passed, so this also holds the default IV to the one given to openssl
            // above.
            const QByteArray got = AesEncryptStr(data, QString::fromLatin1(c.key));
            EXPECT_EQ(got, expected);
            // Decryption doesn't strip the zero padding: "a" comes back as 16 bytes, and the empty
            // string as 16 zero bytes. Callers have to cut the tail themselves.
            EXPECT_EQ(AesDecryptStr(got, QString::fromLatin1(c.key)), zeroPad(data, 16));
        }
    }
}

TEST(AesStringTest, DefaultsAndBlockCounts)
{
    // 16 bytes are one block, and Base64 turns them into 6 groups of 4 characters, 24 in total. 17
    // bytes take two blocks, 32 bytes, hence 11 groups or 44 characters.
    EXPECT_EQ(AesEncryptStr(QByteArray(16, 'a')).size(), 24);
    EXPECT_EQ(AesEncryptStr(QByteArray(17, 'a')).size(), 44);
    EXPECT_EQ(AesEncryptStr(QByteArray()).size(), 24);
    EXPECT_EQ(AesEncryptStr("data"),
        AesEncryptStr("data", QStringLiteral("zx_Frame"), QStringLiteral("LAYOUT_BORDER_07")));
    // A short IV text is zero-padded; a long one is cut to 16 bytes.
    EXPECT_EQ(AesEncryptStr("data", QStringLiteral("k"), QStringLiteral("iv")),
        opensslAes(128, "k", "iv", "data").toBase64());
    EXPECT_EQ(AesEncryptStr("data", QStringLiteral("k"), QStringLiteral("0123456789abcdefTAIL")),
        opensslAes(128, "k", "0123456789abcdef", "data").toBase64());

    // These defaults are shared state, read by calls that pass no key or IV. The new key has 11
    // characters, so AES-128 still applies.
    CipherDefaults::setAesKey(QStringLiteral("another key"));
    CipherDefaults::setAesIv(QStringLiteral("another iv"));
    EXPECT_EQ(
        AesEncryptStr("data"), opensslAes(128, "another key", "another iv", "data").toBase64());
    // Without the reset, later tests in the same process that rely on the defaults would encrypt
    // with the changed key. The checks above are EXPECT rather than ASSERT, so a failed comparison
    // still gets here.
    CipherDefaults::reset();
    EXPECT_EQ(
        AesEncryptStr("data"), opensslAes(128, "zx_Frame", "LAYOUT_BORDER_07", "data").toBase64());
}

TEST(AesStringTest, DamagedInput)
{
    // The message is compared too, which EXPECT_THROW can't do. Three characters are no whole
    // Base64 group, so the call has to throw.
    try {
        AesDecryptStr("abc");
        FAIL() << "no conversion error";
    } catch (const EBase64Error& e) {
        EXPECT_EQ(e.message(),
            QStringLiteral("Формат строки не соответствует способу кодирования Base64."));
    }
    // A whole number of Base64 groups that is no whole number of AES blocks
    // keeps its length instead of failing or reading past the end.
    EXPECT_EQ(AesDecryptStr("QUJDRA==").size(), 4);
    // 32 encrypted bytes plus 3 make 35, two blocks and a rest. Only the two whole blocks have a
    // defined result, so the check looks at the first 32 bytes.
    const QByteArray twoBlocksAndABit =
        QByteArray::fromBase64(AesEncryptStr(QByteArray(32, 'z'))) + "xyz";
    EXPECT_EQ(AesDecryptStr(twoBlocksAndABit.toBase64()).left(32), QByteArray(32, 'z'));
    // Empty input gives empty output here, although encrypting an empty string gives a full block;
    // the two calls don't mirror each other at zero length.
    EXPECT_EQ(AesDecryptStr(QByteArray()), QByteArray());
}

TEST(AesStringTest, ForUrlIsTwiceWebFormEncoded)
{
    const QString text = QStringLiteral("ver=1.0 & name=\u00e9");
    // The order matters: UTF-8, Base64 and form encoding come first, and that text is then
    // encrypted, turned into Base64 again by AesEncryptStr and form encoded a second time.
    const QString once = WebFormEncode(text.toUtf8().toBase64());
    const QString expected = WebFormEncode(AesEncryptStr(once.toLatin1()));
    EXPECT_EQ(AesEncryptForUrl(text), expected);
    EXPECT_FALSE(AesEncryptForUrl(text).contains(QLatin1Char('/')));
    EXPECT_EQ(WebFormEncode("a b+c/=*@._-$!'()~"), QStringLiteral("a+b%2Bc%2F%3D*@._-$!'()%7E"));
    // Encoding stops at the first NUL byte. The length 5 is spelled out because a plain C string
    // would already end there and the case would test nothing.
    EXPECT_EQ(WebFormEncode(QByteArray("ab\0cd", 5)), QStringLiteral("ab"));
}

TEST(Base64FormsTest, EncodeStrMatchesCoreutilsWithAndWithoutLineBreaks)
{
    // coreutils wraps at 76 columns with LF and always ends with LF; the kept
    // form uses CR LF and ends with one only after a full line.
    for (const int length : {0, 1, 2, 3, 56, 57, 58, 114, 200, 1000}) {
        SCOPED_TRACE(length);
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar(u'a' + i % 26);
        const QByteArray reference = runTool(QStringLiteral("base64"), {}, text.toUtf8());
        const QString flat = Base64EncodeStr(text, false);
        // replace() changes the array it is called on, so it works on a copy; the untouched
        // reference is needed again below.
        EXPECT_EQ(flat.toLatin1(), QByteArray(reference).replace('\n', ""));
        QString kept = Base64EncodeStr(text, true);
        EXPECT_FALSE(kept.contains(QLatin1Char('\n')) && !kept.contains(QStringLiteral("\r\n")));
        // Brings the kept form to the tool's shape. 58 bytes give 80 characters, so the second
        // line of 4 lacks its line end, while 57 bytes already have one. Empty text stays empty,
        // as base64 prints nothing for it.
        if (!kept.isEmpty() && !kept.endsWith(QStringLiteral("\r\n")))
            kept += QStringLiteral("\r\n");
        EXPECT_EQ(kept.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).toLatin1(), reference);
        EXPECT_EQ(Base64DecodeStr(Base64EncodeStr(text, true)), text);
    }
    // 57 bytes are exactly 76 characters: the kept form ends with CR LF.
    EXPECT_TRUE(
        Base64EncodeStr(QString(57, QLatin1Char('x')), true).endsWith(QStringLiteral("\r\n")));
    // 55 bytes also need 19 groups, the last one padded, so they fill the 76 columns too; 54 bytes
    // give 72 characters and no break.
    EXPECT_TRUE(
        Base64EncodeStr(QString(55, QLatin1Char('x')), true).endsWith(QStringLiteral("\r\n")));
    EXPECT_FALSE(Base64EncodeStr(QString(54, QLatin1Char('x')), true).contains(QLatin1Char('\r')));
}

TEST(Base64FormsTest, TheStrictDecodeGivesNothingForAStrayCharacter)
{
    // Blanks around the text are ignored; a character outside the alphabet
    // inside it is skipped by the lenient decode and refused by the strict.
    EXPECT_EQ(DecodeBase64(QStringLiteral(" Q2Fm\r\n"), QStringConverter::Utf8, true),
        QStringLiteral("Caf"));
    EXPECT_EQ(DecodeBase64(QStringLiteral("Q2*Fm")), QStringLiteral("Caf"));
    EXPECT_EQ(DecodeBase64(QStringLiteral("Q2*Fm"), QStringConverter::Utf8, true), QString());
}

TEST(Base64FormsTest, EachFormEncodesItsOwnBytes)
{
    const QString text = QStringLiteral("Caf\u00e9 \u20ac");
    EXPECT_EQ(EncodeBase64(text).toLatin1(),
        runTool(QStringLiteral("base64"), {QStringLiteral("-w0")}, text.toUtf8()));
    EXPECT_EQ(DecodeBase64(EncodeBase64(text)), text);
    // The euro sign has no Latin-1 code and is lost as a question mark, while the accented letter
    // survives as one byte.
    EXPECT_EQ(DecodeBase64(EncodeBase64(text, QStringConverter::Latin1), QStringConverter::Latin1),
        QStringLiteral("Caf\u00e9 ?"));
    EXPECT_EQ(EncodeBase64(QString()), QString());

    QByteArray utf16le;
    // Low byte first, built by hand so that the reference doesn't depend on the byte order of the
    // machine.
    for (const QChar c : text)
        utf16le += char(c.unicode() & 0xFF), utf16le += char(c.unicode() >> 8);
    EXPECT_EQ(UnicodeToBase64(text).toLatin1(),
        runTool(QStringLiteral("base64"), {QStringLiteral("-w0")}, utf16le));
    EXPECT_EQ(Base64ToUnicode(UnicodeToBase64(text)), text);
    EXPECT_EQ(Base64ToUnicode(QStringLiteral("QQBCAA==")), QStringLiteral("AB"));
    EXPECT_EQ(UnicodeToBase64(QString()), QString());
    EXPECT_EQ(Base64ToUnicode(QString()), QString());
    EXPECT_EQ(
        Base64ToUnicode(QStringLiteral("QQBC")), QStringLiteral("A"));  // odd last byte dropped
}

TEST(Base64FormsTest, LengthCheckedDecoders)
{
    try {
        Base64ToUnicode(QStringLiteral("QQB"));
        FAIL() << "no conversion error";
    } catch (const EBase64Error& e) {
        EXPECT_EQ(
            e.message(), QStringLiteral("String format does not match Base64 encoding method!"));
    }
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    buffer.write("head:");
    Base64ToStream(buffer, QStringLiteral("QUJD"));
    Base64ToStream(buffer, QString());
    EXPECT_EQ(buffer.data(), QByteArrayLiteral("head:ABC"));
    // Five characters start with a complete group, yet nothing of it may reach the stream: the
    // length has to be checked before the first write, as the unchanged buffer shows.
    EXPECT_THROW(Base64ToStream(buffer, QStringLiteral("QUJDR")), EBase64Error);
    EXPECT_EQ(buffer.data(), QByteArrayLiteral("head:ABC"));
}

TEST(Base64FormsTest, GroupDecoder)
{
    struct Case {
        const char* in;
        QByteArray out;
    };
    // Decoding goes by groups of four and drops an incomplete last one, so "QUJDRA" gives only
    // ABC. Padding ends its own group, not the text: "QQ==QUI=" gives A and then AB.
    const Case cases[] = {
        {"", {}},
        {"QUJ", {}},
        {"QQ==", "A"},
        {"QUI=", "AB"},
        {"QUJD", "ABC"},
        {"QUJDRA", "ABC"},
        {"QQ==QUI=", "AAB"},
        {"QQ=A", "A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(DecodeBase64Groups(QString::fromLatin1(c.in)), c.out);
    }
}

TEST(TextHelpersTest, PercentEncodeUtf8)
{
    EXPECT_EQ(PercentEncodeUtf8(QStringLiteral("a b")), QStringLiteral("a%20b"));
    EXPECT_EQ(PercentEncodeUtf8(QStringLiteral("\u00fc")), QStringLiteral("%C3%BC"));
    // Characters that structure a URL stay, and so does the percent sign; an existing %41 must not
    // turn into %2541.
    EXPECT_EQ(PercentEncodeUtf8(QStringLiteral("http://h/p?a=1&b=%41")),
        QStringLiteral("http://h/p?a=1&b=%41"));
    EXPECT_EQ(PercentEncodeUtf8(QStringLiteral("\"#+,;<>[]\\^`{|}~\x7f")),
        QStringLiteral("%22%23%2B%2C%3B%3C%3E%5B%5D%5C%5E%60%7B%7C%7D%7E%7F"));
    EXPECT_EQ(PercentEncodeUtf8(QStringLiteral("\t\r\n")), QStringLiteral("%09%0D%0A"));
}

TEST(TextHelpersTest, LastPosStrAndReplaceAll)
{
    struct Case {
        const char* sub;
        const char* text;
        // Positions count from 1, and a match has to end before this one. The second "ab" in
        // "abcab" covers 4 and 5, so 5 still finds the first match and 6 finds the second. A
        // result of 0 means not found.
        int last;
        int expected;
    };
    const Case cases[] = {
        {"ab", "abcab", 2147483647, 4},
        {"ab", "abcab", 5, 1},
        {"ab", "abcab", 6, 4},
        {"ab", "abcab", 1, 0},
        {"ab", "", 10, 0},
        {"", "abc", 10, 0},
        {"abcd", "abc", 10, 0},
        {"c", "abc", 3, 0},
        {"c", "abc", 4, 3},
        {"x", "abc", 10, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sub) + " in " + c.text);
        EXPECT_EQ(LastPosStr(QString::fromLatin1(c.sub), QString::fromLatin1(c.text), c.last),
            c.expected);
    }
    EXPECT_EQ(ReplaceAll(QStringLiteral("aAaa"), QStringLiteral("a"), QStringLiteral("bb")),
        QStringLiteral("bbAbbbb"));
    // An empty search text leaves the string alone; QString::replace would insert the new text
    // between the characters.
    EXPECT_EQ(
        ReplaceAll(QStringLiteral("abc"), QString(), QStringLiteral("x")), QStringLiteral("abc"));
}

}  // namespace

}  // namespace tb
