// Code strings, RC4 and the digests against OpenSSL's libcrypto as an
// independent reference. OpenSSL has no 8-bit cipher feedback for Blowfish, so
// the reference writes the feedback loop out over OpenSSL's Blowfish-ECB.

#include "platform/botan/CipherDefaults.h"
#include "platform/botan/Ciphers.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/provider.h>
#include <openssl/sha.h>

#include <stdexcept>

namespace tb {

namespace {

// Blowfish and RC4 live in OpenSSL's legacy provider; it is loaded on first
// use and unloaded when the test program ends.
class OpenSslProviders : public ::testing::Environment {
public:
    void load()
    {
        if (legacy_)
            return;
        legacy_ = OSSL_PROVIDER_load(nullptr, "legacy");
        default_ = OSSL_PROVIDER_load(nullptr, "default");
        if (!legacy_ || !default_)
            throw std::runtime_error("OpenSSL legacy provider not available");
    }
    void TearDown() override
    {
        if (legacy_)
            OSSL_PROVIDER_unload(legacy_);
        if (default_)
            OSSL_PROVIDER_unload(default_);
        legacy_ = default_ = nullptr;
    }

private:
    OSSL_PROVIDER* legacy_ = nullptr;
    OSSL_PROVIDER* default_ = nullptr;
};

OpenSslProviders* const providers =
    static_cast<OpenSslProviders*>(::testing::AddGlobalTestEnvironment(new OpenSslProviders));

void loadLegacyProvider()
{
    providers->load();
}

QByteArray sha1(const QByteArray& bytes)
{
    QByteArray digest(SHA_DIGEST_LENGTH, '\0');
    SHA1(reinterpret_cast<const unsigned char*>(bytes.constData()),
        static_cast<size_t>(bytes.size()), reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

// One pass of an OpenSSL cipher with a key of the given length and no padding.
QByteArray opensslRun(const EVP_CIPHER* type, const QByteArray& key, const QByteArray& input)
{
    loadLegacyProvider();
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    QByteArray out(input.size() + 64, '\0');
    int len = 0;
    int tail = 0;
    const bool ok = EVP_EncryptInit_ex(ctx, type, nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_set_key_length(ctx, static_cast<int>(key.size())) == 1
        && EVP_CIPHER_CTX_set_padding(ctx, 0) == 1
        && EVP_EncryptInit_ex(ctx, nullptr, nullptr,
               reinterpret_cast<const unsigned char*>(key.constData()), nullptr)
            == 1
        && EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
               reinterpret_cast<const unsigned char*>(input.constData()),
               static_cast<int>(input.size()))
            == 1
        && EVP_EncryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(out.data()) + len, &tail) == 1;
    EVP_CIPHER_CTX_free(ctx);
    if (!ok)
        throw std::runtime_error("OpenSSL cipher failed");
    out.resize(len + tail);
    return out;
}

QByteArray blowfishEcb(const QByteArray& key, const QByteArray& block)
{
    loadLegacyProvider();
    const EVP_CIPHER* bf = EVP_CIPHER_fetch(nullptr, "BF-ECB", nullptr);
    if (!bf)
        throw std::runtime_error("OpenSSL has no BF-ECB");
    QByteArray out = opensslRun(bf, key, block);
    EVP_CIPHER_free(const_cast<EVP_CIPHER*>(bf));
    return out;
}

// The code string written out step by step: key SHA-1(passphrase), IV the
// Blowfish image of zeros, 8-bit feedback of the ciphertext, Base64.
QString referenceCodeString(const QString& text, const QString& passphrase)
{
    const QByteArray key = sha1(passphrase.toUtf8());
    QByteArray shift = blowfishEcb(key, QByteArray(8, '\0'));
    QByteArray out;
    for (const char plain : text.toUtf8()) {
        const char c = static_cast<char>(plain ^ blowfishEcb(key, shift)[0]);
        shift = shift.mid(1) + c;
        out += c;
    }
    return QString::fromLatin1(out.toBase64());
}

struct CodeCase {
    const char* text;  // UTF-8
    const char* passphrase;  // UTF-8; empty: the default passphrase
};

const CodeCase kCodeCases[] = {
    {"a", "secret"},
    {"abc", "secret"},
    {"password123", ""},
    {"p@ss w0rd with blanks and \"quotes\"", "{4B71C2D8-E03A-4F96-B25C-81D6E7F30A94}"},
    {"\xC3\xA9", "x"},  // é: two UTF-8 bytes
    {"Gr\xC3\xBC\xC3\x9F"
     "e aus K\xC3\xB6ln",
        "user-pass"},
    {"\xD0\x9F\xD0\xB0\xD1\x80\xD0\xBE\xD0\xBB\xD1\x8C", "secret"},  // Cyrillic
    {"emoji \xF0\x9F\x98\x80 and CR LF\r\nline 2", "k"},
    {"same text", "\xC3\xA4\xC3\xB6\xC3\xBC"},  // a non-ASCII passphrase
    {"-----BEGIN RSA PRIVATE KEY-----\r\nMIIEowIBAAKCAQEA\r\n-----END RSA PRIVATE KEY-----", ""},
};

TEST(CodeStringTest, MatchesIndependentReferenceAndDecryptsBack)
{
    for (const CodeCase& c : kCodeCases) {
        const QString text = QString::fromUtf8(c.text);
        const QString passphrase = QString::fromUtf8(c.passphrase);
        const QString effective =
            passphrase.isEmpty() ? CipherDefaults::builtInCodeStringPassphrase() : passphrase;
        SCOPED_TRACE(c.text);
        const QString code = EncryptStr(text, passphrase);
        EXPECT_EQ(code, referenceCodeString(text, effective));
        EXPECT_EQ(DecryptStr(code, passphrase), text);
    }
}

TEST(CodeStringTest, LongTextMatchesReference)
{
    QString text;
    for (int i = 0; i < 300; ++i)
        text += QStringLiteral("line %1 \u00e9\u20ac\r\n").arg(i);
    EXPECT_EQ(
        EncryptStr(text, QStringLiteral("pw")), referenceCodeString(text, QStringLiteral("pw")));
}

TEST(CodeStringTest, LengthsFollowTheUtf8Bytes)
{
    EXPECT_EQ(EncryptStr(QString()), QString());
    EXPECT_EQ(EncryptStr(QStringLiteral("a")).size(), 4);
    EXPECT_EQ(EncryptStr(QStringLiteral("abc")).size(), 4);
    const QByteArray eAcute =
        QByteArray::fromBase64(EncryptStr(QStringLiteral("\u00e9")).toLatin1());
    EXPECT_EQ(eAcute.size(), 2);
    EXPECT_EQ(EncryptStr(QStringLiteral("x"), QString()),
        EncryptStr(QStringLiteral("x"), CipherDefaults::builtInCodeStringPassphrase()));
    EXPECT_EQ(EncryptStr(QStringLiteral("x"), QStringLiteral("p")),
        EncryptStr(QStringLiteral("x"), QStringLiteral("p")));
}

TEST(CodeStringTest, DamagedInputGivesTextNotACrash)
{
    // Too short, partial trailing group, characters outside the alphabet, a
    // wrong passphrase: all give some text (possibly empty), never an error.
    EXPECT_EQ(DecryptStr(QStringLiteral("Q")), QString());
    EXPECT_EQ(DecryptStr(QStringLiteral("QUJ")), QString());
    const QString code = EncryptStr(QStringLiteral("hello world"), QStringLiteral("pw"));
    EXPECT_EQ(DecryptStr(code + QStringLiteral("ab"), QStringLiteral("pw")),
        QStringLiteral("hello world"));
    EXPECT_NE(DecryptStr(code, QStringLiteral("other")), QStringLiteral("hello world"));
    const QString garbage[] = {QStringLiteral("!!!!"), QStringLiteral("===="),
        QStringLiteral("\u00ff\u4e2d\u00e9\u0001"), QStringLiteral("A=BC"),
        QString(1000, QLatin1Char('/'))};
    for (const QString& g : garbage) {
        SCOPED_TRACE(g.toStdString());
        (void)DecryptStr(g);
    }
}

TEST(CodeStringTest, ConfiguredPassphraseReplacesTheDefault)
{
    const QString before = EncryptStr(QStringLiteral("pw"));
    CipherDefaults::setCodeStringPassphrase(QStringLiteral("site passphrase"));
    EXPECT_EQ(EncryptStr(QStringLiteral("pw")),
        EncryptStr(QStringLiteral("pw"), QStringLiteral("site passphrase")));
    EXPECT_NE(EncryptStr(QStringLiteral("pw")), before);
    CipherDefaults::setCodeStringPassphrase(QString());  // empty: back to the built-in value
    EXPECT_EQ(EncryptStr(QStringLiteral("pw")), before);
    CipherDefaults::reset();
}

TEST(CodeStringTest, Rc4MatchesOpenSsl)
{
    const QByteArray plain = QByteArrayLiteral("[Accounts]\r\nuser=someone@example.com\r\n\r\n");
    const QString passphrase = QStringLiteral("{6C2A9E51-0D3B-4A7C-9E15-B4F8D2C06A37}");
    const QByteArray enciphered = Rc4Crypt(plain, passphrase);
    loadLegacyProvider();
    const EVP_CIPHER* rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    ASSERT_NE(rc4, nullptr);
    EXPECT_EQ(enciphered, opensslRun(rc4, sha1(passphrase.toUtf8()), plain));
    EVP_CIPHER_free(const_cast<EVP_CIPHER*>(rc4));
    EXPECT_EQ(Rc4Crypt(enciphered, passphrase), plain);
    EXPECT_EQ(Rc4Crypt(QByteArray(), passphrase), QByteArray());
}

TEST(CodeStringTest, DigestsAreTheStandardOnes)
{
    // SHA-256 of ASCII, with every non-ASCII code unit hashed as "?".
    EXPECT_EQ(Sha256Hex(QStringLiteral("abc")),
        QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    EXPECT_EQ(Sha256Hex(QStringLiteral("a\u00e9b")), Sha256Hex(QStringLiteral("a?b")));
    EXPECT_EQ(Sha256Hex(QStringLiteral("\U0001F600")), Sha256Hex(QStringLiteral("??")));
    EXPECT_EQ(Md5HexOfText(QStringLiteral("UnknownUnknown")).size(), 32);
    EXPECT_EQ(Md5HexOfText(QString()), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    EXPECT_EQ(Md5Hex(QByteArrayLiteral("abc")), QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
}

}  // namespace

}  // namespace tb
