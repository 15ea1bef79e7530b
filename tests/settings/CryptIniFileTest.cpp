// Enciphered ini files against OpenSSL's RC4 as an independent reference.
#include "SettingsTestSupport.h"

#include "settings/CryptIniFile.h"

#include <QtCore/QCryptographicHash>
#include <QtCore/QFile>

#include <openssl/evp.h>
#include <openssl/provider.h>

#include <stdexcept>

namespace tb {

namespace {

// RC4 under the SHA-1 digest of the passphrase, computed with libcrypto.
QByteArray opensslRc4(const QByteArray& data, const QByteArray& passphrase)
{
    // Both providers load once per process and stay loaded. RC4 lives in the legacy provider, and
    // loading any provider explicitly stops OpenSSL from loading the default one by itself, so
    // that one is named too.
    static OSSL_PROVIDER* legacy = OSSL_PROVIDER_load(nullptr, "legacy");
    static OSSL_PROVIDER* base = OSSL_PROVIDER_load(nullptr, "default");
    if (legacy == nullptr || base == nullptr)
        throw std::runtime_error("OpenSSL legacy provider not available");
    const QByteArray key = QCryptographicHash::hash(passphrase, QCryptographicHash::Sha1);
    EVP_CIPHER* rc4 = EVP_CIPHER_fetch(nullptr, "RC4", nullptr);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // RC4 is a stream cipher and writes as many bytes as it reads; the 16 spare bytes are cut off
    // by the resize to len.
    QByteArray out(data.size() + 16, '\0');
    int len = 0;
    // The order matters: the cipher is chosen first, then the key length is raised from RC4's
    // default of 16 bytes to the 20 of a SHA-1 digest, and only then is the key set. The chain
    // stops at the first failing step.
    int done = EVP_EncryptInit_ex(ctx, rc4, nullptr, nullptr, nullptr) == 1
        && EVP_CIPHER_CTX_set_key_length(ctx, key.size()) == 1
        && EVP_EncryptInit_ex(ctx, nullptr, nullptr,
               reinterpret_cast<const unsigned char*>(key.constData()), nullptr)
            == 1
        && EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.data()), &len,
               reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()))
            == 1;
    // Freed before the result is tested, so that the throw below leaks nothing.
    EVP_CIPHER_CTX_free(ctx);
    EVP_CIPHER_free(rc4);
    if (!done)
        throw std::runtime_error("OpenSSL RC4 failed");
    out.resize(len);
    return out;
}

QByteArray readAll(const QString& file)
{
    // A file that cannot be opened reads as empty, so a size of 0 alone does not prove that the
    // file exists.
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

}  // namespace

TEST_F(SettingsStoreTest, EncipheredIniBytesAreRc4OfThePlainText)
{
    const QString file = path(QStringLiteral("accounts.dat"));
    {
        // The scope ends the life of ini before the file is read; no save is called explicitly.
        TCryptIniFile ini(file);
        ini.WriteString(
            QStringLiteral("Dropbox"), QStringLiteral("Email"), QStringLiteral("me@example.com"));
        ini.WriteString(
            QStringLiteral("Dropbox"), QStringLiteral("Token"), QStringLiteral("t0k3n"));
        ini.WriteString(
            QStringLiteral("Drive"), QStringLiteral("Email"), QStringLiteral("you@example.com"));
    }
    // Sections and keys stand in the order they were written, lines end in CRLF, and a blank line
    // follows each section, the last one too.
    const QByteArray plain = "[Dropbox]\r\nEmail=me@example.com\r\nToken=t0k3n\r\n\r\n"
                             "[Drive]\r\nEmail=you@example.com\r\n\r\n";
    const QByteArray bytes = readAll(file);
    // There is no salt or nonce, so equal text and passphrase give equal bytes and the whole file
    // can be compared.
    EXPECT_EQ(bytes, opensslRc4(plain, "{6C2A9E51-0D3B-4A7C-9E15-B4F8D2C06A37}"));
    EXPECT_FALSE(bytes.contains("me@example.com"));

    const TCryptIniFile back(file);
    // Lookup ignores case in section and key, while ReadSection below returns the names as first
    // written.
    EXPECT_EQ(back.ReadString(QStringLiteral("dropbox"), QStringLiteral("TOKEN"), QString()),
        QStringLiteral("t0k3n"));
    EXPECT_EQ(back.ReadSection(QStringLiteral("Dropbox")),
        (QStringList{QStringLiteral("Email"), QStringLiteral("Token")}));
    EXPECT_EQ(
        back.ReadString(QStringLiteral("Drive"), QStringLiteral("Missing"), QStringLiteral("def")),
        QStringLiteral("def"));
}

TEST_F(SettingsStoreTest, EncipheredIniParsingAndOtherPassphrases)
{
    const QString file = path(QStringLiteral("other.dat"));
    // Blanks around the section name, the key and the value are to be trimmed, but the one inside
    // "Section One" stays. The comment line, like the stray one, is absent from the saved text.
    const QByteArray plain =
        "stray line\r\n[  Section One  ]\r\n  name  =  value  \r\n; comment\r\n";
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // RC4 enciphers and deciphers with the same operation, so the reference function can also
        // make input for the class.
        f.write(opensslRc4(plain, "{6C2A9E51-0D3B-4A7C-9E15-B4F8D2C06A37}"));
    }
    {
        TCryptIniFile ini(file);
        EXPECT_EQ(ini.ReadSections(), QStringList{QStringLiteral("Section One")});
        EXPECT_EQ(ini.ReadString(QStringLiteral("Section One"), QStringLiteral("name"), QString()),
            QStringLiteral("value"));
    }
    // The stray line before the first section is gone after the save.
    EXPECT_EQ(readAll(file),
        opensslRc4(
            "[Section One]\r\nname=value\r\n\r\n", "{6C2A9E51-0D3B-4A7C-9E15-B4F8D2C06A37}"));

    // Another passphrase setting gives other bytes, and reads them back.
    SetCryptIniPassphrase(QStringLiteral("another passphrase"));
    {
        // The temporary is destroyed at the end of this statement, before its file is read below.
        TCryptIniFile(path(QStringLiteral("p.dat")))
            .WriteString(QStringLiteral("S"), QStringLiteral("k"), QStringLiteral("v"));
    }
    EXPECT_EQ(readAll(path(QStringLiteral("p.dat"))),
        opensslRc4("[S]\r\nk=v\r\n\r\n", "another passphrase"));
    // Must run while the other passphrase is still set, since the file was enciphered under it.
    EXPECT_EQ(TCryptIniFile(path(QStringLiteral("p.dat")))
                  .ReadString(QStringLiteral("S"), QStringLiteral("k"), {}),
        QStringLiteral("v"));
    // The passphrase belongs to no single ini object, so it is put back before the next file is
    // made.
    SetCryptIniPassphrase(QString());
    EXPECT_EQ(CryptIniPassphrase(), BuiltInCryptIniPassphrase());

    // A missing file gives an empty ini and an empty file.
    {
        TCryptIniFile empty(path(QStringLiteral("new.dat")));
    }
    // Checked apart from the size, because readAll gives the same empty result for a missing file.
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("new.dat"))));
    EXPECT_EQ(readAll(path(QStringLiteral("new.dat"))).size(), 0);
}

}  // namespace tb
