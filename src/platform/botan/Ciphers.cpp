/*
 * Implements the text ciphers, digests and string helpers on Botan and Qt's hash class. The string
 * ciphers turn text into bytes, take a missing passphrase, key or IV from CipherDefaults, run a
 * cipher object made for that one call and write the result in Base64; deciphering goes the other
 * way. The GCM pair shares gcmMode and carries its nonce in front of the cipher text. TSha256
 * alone holds state between calls: feed it with update, then call final.
 */
#include "platform/botan/Ciphers.h"

#include "foundation/Base64.h"
#include "foundation/Exception.h"
#include "platform/botan/CipherDefaults.h"

#include <QtCore/QCryptographicHash>

#include <botan/aead.h>
#include <botan/block_cipher.h>
#include <botan/cipher_mode.h>
#include <botan/hash.h>
#include <botan/mac.h>
#include <botan/mem_ops.h>
#include <botan/secmem.h>
#include <botan/stream_cipher.h>
#include <botan/system_rng.h>

#include <algorithm>
#include <array>
#include <string>

namespace tb {

namespace {

using Botan::secure_vector;

const quint8* bytesOf(const QByteArray& a)
{
    return reinterpret_cast<const quint8*>(a.constData());
}

QByteArray toByteArray(const secure_vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), static_cast<qsizetype>(v.size()));
}

// The system ANSI code page is the locale's charset.
QByteArray ansiBytes(const QString& text)
{
    return text.toLocal8Bit();
}

// The 20 digest bytes are the whole key, for Blowfish and RC4 alike. The passphrase is hashed in
// the locale's charset, so one with characters outside ASCII gives the same key only under the
// same charset.
secure_vector<uint8_t> sha1Key(const QString& passphrase)
{
    const QByteArray digest =
        QCryptographicHash::hash(ansiBytes(passphrase), QCryptographicHash::Sha1);
    return secure_vector<uint8_t>(bytesOf(digest), bytesOf(digest) + digest.size());
}

// Blowfish keyed with SHA-1 of the passphrase, in 8-bit cipher feedback: the
// register starts as the cipher image of eight zero bytes and takes in each
// ciphertext byte. Encrypting and decrypting differ only in which byte feeds it.
class CodeStringCipher {
public:
    explicit CodeStringCipher(const QString& passphrase)
        : cipher_(Botan::BlockCipher::create_or_throw("Blowfish"))
    {
        const QString phrase =
            passphrase.isEmpty() ? CipherDefaults::codeStringPassphrase() : passphrase;
        cipher_->set_key(sha1Key(phrase));
        // Works in place on the zeroed register and needs the key set first.
        cipher_->encrypt(register_.data());  // the IV: eight zero bytes enciphered
    }
    ~CodeStringCipher()
    {
        cipher_->clear();  // wipes the key schedule
        Botan::secure_scrub_memory(register_.data(), register_.size());
    }
    CodeStringCipher(const CodeStringCipher&) = delete;
    CodeStringCipher& operator=(const CodeStringCipher&) = delete;

    // Enciphers one block for each byte, in the forward direction for both uses. The register
    // moves on and is not rewound, so a second run would continue the stream; callers therefore
    // make a new object for each string.
    void run(QByteArray& bytes, bool encrypt)
    {
        std::array<uint8_t, 8> block{};
        for (char& byte : bytes) {
            // The block cipher overwrites its input, so it gets a copy: the register must stay as
            // it is for the shift below, and just the first byte of the image is used.
            block = register_;
            cipher_->encrypt(block.data());
            const uint8_t in = static_cast<uint8_t>(byte);
            const uint8_t out = in ^ block[0];
            // Drops the oldest byte and frees the last place for the ciphertext byte, which is the
            // output when enciphering and the input when deciphering. Both sides thus pass through
            // the same registers.
            std::copy(register_.begin() + 1, register_.end(), register_.begin());
            register_[7] = encrypt ? out : in;
            byte = static_cast<char>(out);
        }
        Botan::secure_scrub_memory(block.data(), block.size());
    }

private:
    std::unique_ptr<Botan::BlockCipher> cipher_;
    std::array<uint8_t, 8> register_{};
};

// Zero padding of keys, IVs and data: up to the next multiple of n, an empty
// text to n zero bytes, a positive multiple of n unchanged.
secure_vector<uint8_t> zeroPadded(const QByteArray& bytes, qsizetype n)
{
    // With n = 16, 5 bytes give 16, 16 stay 16, and 17 give (17 + 15) / 16 * 16 = 32.
    const qsizetype size = bytes.isEmpty() ? n : (bytes.size() + n - 1) / n * n;
    secure_vector<uint8_t> padded(static_cast<size_t>(size), 0);
    std::copy(bytesOf(bytes), bytesOf(bytes) + bytes.size(), padded.begin());
    return padded;
}

struct AesKey {
    secure_vector<uint8_t> key;  // 16, 24 or 32 bytes
    secure_vector<uint8_t> iv;  // 16 bytes
    // The key's size picks the cipher: 24 bytes give "AES-192".
    std::string algorithm() const { return "AES-" + std::to_string(key.size() * 8); }
};

// The key length follows the length of the key text before padding.
AesKey aesKey(const QString& keyText, const QString& ivText)
{
    const QByteArray key = ansiBytes(keyText.isEmpty() ? CipherDefaults::aesKey() : keyText);
    const QByteArray iv = ansiBytes(ivText.isEmpty() ? CipherDefaults::aesIv() : ivText);
    AesKey k{zeroPadded(key, 32), zeroPadded(iv, 16)};
    // Sizes count ANSI bytes, not characters. A 20-byte key text is padded to 32 and cut to 24, so
    // it ends in four zero bytes; a 40-byte one is padded to 64 and cut to 32, so its last 8 bytes
    // have no effect. A long IV text is cut to 16 in the same way.
    k.key.resize(key.size() <= 16 ? 16 : key.size() <= 24 ? 24 : 32);
    k.iv.resize(16);
    return k;
}

// Returns the mode keyed and started, so the caller has just finish left to call. Without padding,
// finish needs whole 16-byte blocks; both callers see to that beforehand.
std::unique_ptr<Botan::Cipher_Mode> aesCbc(const AesKey& k, Botan::Cipher_Dir direction)
{
    auto mode = Botan::Cipher_Mode::create_or_throw(k.algorithm() + "/CBC/NoPadding", direction);
    mode->set_key(k.key);
    mode->start(k.iv.data(), k.iv.size());
    return mode;
}

// Deciphers in CBC mode. A damaged AES string whose length is no multiple of
// the block size keeps its length: the partial tail is XOR-ed with the cipher
// image of the last whole ciphertext block (or of the IV).
QByteArray aesDecrypt(const QByteArray& cipherText, const AesKey& k)
{
    // For 37 bytes whole is 32: two blocks go through CBC and five bytes are left as the tail.
    const qsizetype whole = cipherText.size() / 16 * 16;
    secure_vector<uint8_t> buffer(bytesOf(cipherText), bytesOf(cipherText) + whole);
    if (whole > 0)
        aesCbc(k, Botan::DECRYPTION)->finish(buffer);
    QByteArray out = toByteArray(buffer);
    if (whole == cipherText.size())
        return out;

    auto block = Botan::BlockCipher::create_or_throw(k.algorithm());
    block->set_key(k.key);
    // In the 37-byte case this is ciphertext bytes 16 to 31. With less than one whole block the IV
    // takes their place.
    secure_vector<uint8_t> chain = whole > 0
        ? secure_vector<uint8_t>(bytesOf(cipherText) + whole - 16, bytesOf(cipherText) + whole)
        : k.iv;
    // Enciphers although the data is being deciphered, because the tail is XOR-ed with a key
    // stream. The tail has at most 15 bytes, so the index stays inside the block.
    block->encrypt(chain.data());
    for (qsizetype i = whole; i < cipherText.size(); ++i)
        out += static_cast<char>(static_cast<uint8_t>(cipherText[i]) ^ chain[i - whole]);
    block->clear();
    return out;
}

// Tests plain ASCII ranges, so the result does not depend on the locale and bytes from 0x80 up get
// percent-encoded.
bool isAsciiAlnum(uint8_t b)
{
    return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9');
}

// Writes two digits even for small values: 0x0A gives "%0A".
void appendPercentHex(QString& out, uint8_t b)
{
    static const char digits[] = "0123456789ABCDEF";
    out += QLatin1Char('%');
    out += QLatin1Char(digits[b >> 4]);
    out += QLatin1Char(digits[b & 0xF]);
}

QString hexOf(const QByteArray& digest)
{
    return QString::fromLatin1(digest.toHex());
}

}  // namespace

QString EncryptStr(const QString& text, const QString& passphrase)
{
    if (text.isEmpty())
        return {};
    QByteArray bytes = text.toUtf8();
    // The temporary ends with this statement, which wipes its key schedule and register. The byte
    // count does not change: 5 UTF-8 bytes stay 5 and give 8 Base64 characters.
    CodeStringCipher(passphrase).run(bytes, true);
    return QString::fromLatin1(bytes.toBase64());
}

QString DecryptStr(const QString& codeString, const QString& passphrase)
{
    QByteArray bytes = DecodeBase64Groups(codeString);
    if (bytes.isEmpty())
        return {};
    CodeStringCipher(passphrase).run(bytes, false);
    // Byte sequences that are not valid UTF-8 become replacement characters, so a wrong passphrase
    // still yields a text.
    return QString::fromUtf8(bytes);
}

QByteArray AesEncryptStr(const QByteArray& data, const QString& keyText, const QString& ivText)
{
    // Empty data still makes one block of zeros, thus 24 Base64 characters. Data that already
    // fills its blocks gets no extra one, so the padding cannot be told from zero bytes that end
    // the data.
    secure_vector<uint8_t> buffer = zeroPadded(data, 16);
    aesCbc(aesKey(keyText, ivText), Botan::ENCRYPTION)->finish(buffer);
    return toByteArray(buffer).toBase64();
}

QByteArray AesDecryptStr(const QByteArray& aesString, const QString& keyText, const QString& ivText)
{
    const QByteArray cipherText = DecodeBase64Checked(QString::fromLatin1(aesString));
    return aesDecrypt(cipherText, aesKey(keyText, ivText));
}

QString WebFormEncode(const QByteArray& bytes)
{
    static const QByteArray kept = QByteArrayLiteral("*@._-$!'()");
    QString out;
    // Room for the worst case, three characters for each byte.
    out.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        const auto b = static_cast<uint8_t>(c);
        if (b == 0)
            break;
        if (isAsciiAlnum(b) || kept.contains(c))
            out += QLatin1Char(c);
        else if (b == ' ')
            out += QLatin1Char('+');
        else
            appendPercentHex(out, b);
    }
    return out;
}

// The inner encoding turns the "+", "/" and "=" of Base64 into ASCII that toLatin1 keeps. For
// example "A" becomes "QQ==", then "QQ%3D%3D", which fills one AES block. An empty text still
// gives a non-empty result, since AesEncryptStr pads it to a block.
QString AesEncryptForUrl(const QString& text)
{
    const QString once = WebFormEncode(ansiBytes(text).toBase64());
    return WebFormEncode(AesEncryptStr(once.toLatin1()));
}

QByteArray Rc4Crypt(const QByteArray& data, const QString& passphrase)
{
    auto rc4 = Botan::StreamCipher::create_or_throw("RC4");
    // An empty passphrase is hashed as it is; unlike in the code strings, no default replaces it.
    rc4->set_key(sha1Key(passphrase));
    QByteArray out = data;
    // The non-const data() detaches out from the caller's array, so the in-place cipher leaves
    // data unchanged.
    rc4->cipher1(reinterpret_cast<uint8_t*>(out.data()), static_cast<size_t>(out.size()));
    rc4->clear();
    return out;
}

QByteArray Sha1Digest(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
}

QString Md5Hex(const QByteArray& bytes)
{
    return hexOf(QCryptographicHash::hash(bytes, QCryptographicHash::Md5));
}

QString Md5HexOfText(const QString& text)
{
    return Md5Hex(ansiBytes(text));
}

QString Sha256Hex(const QString& text)
{
    QByteArray ascii;
    ascii.reserve(text.size());
    // Goes by UTF-16 units, so a character outside the Basic Multilingual Plane counts as two "?".
    for (const QChar c : text)
        ascii += c.unicode() < 0x80 ? static_cast<char>(c.unicode()) : '?';
    return hexOf(QCryptographicHash::hash(ascii, QCryptographicHash::Sha256));
}

QByteArray Sha256Digest(const QByteArray& bytes)
{
    auto hash = Botan::HashFunction::create_or_throw("SHA-256");
    hash->update(bytesOf(bytes), static_cast<size_t>(bytes.size()));
    return toByteArray(hash->final());
}

struct TSha256::TState {
    std::unique_ptr<Botan::HashFunction> hash = Botan::HashFunction::create_or_throw("SHA-256");
};

TSha256::TSha256() : state_(std::make_unique<TState>()) { }

// Defined here because unique_ptr needs the complete TState to delete it.
TSha256::~TSha256() = default;

void TSha256::update(const char* data, qint64 size)
{
    state_->hash->update(reinterpret_cast<const uint8_t*>(data), static_cast<size_t>(size));
}

// Calling it twice in a row gives the digest of empty input the second time.
QByteArray TSha256::final()
{
    return toByteArray(state_->hash->final());
}

QString Sha256HexOfBytes(const QByteArray& bytes)
{
    return QString::fromLatin1(Sha256Digest(bytes).toHex());
}

QByteArray HmacSha256(const QByteArray& key, const QByteArray& data)
{
    auto mac = Botan::MessageAuthenticationCode::create_or_throw("HMAC(SHA-256)");
    mac->set_key(bytesOf(key), static_cast<size_t>(key.size()));
    mac->update(bytesOf(data), static_cast<size_t>(data.size()));
    return toByteArray(mac->final());
}

namespace {

constexpr size_t kGcmKeySize = 32;
constexpr size_t kGcmNonceSize = 12;
constexpr size_t kGcmTagSize = 16;

// Returns the mode keyed but not started. The associated bytes have to be set after the key and
// before the caller's start with the nonce.
std::unique_ptr<Botan::AEAD_Mode> gcmMode(
    const QByteArray& key, const QByteArray& associated, Botan::Cipher_Dir direction)
{
    if (static_cast<size_t>(key.size()) != kGcmKeySize)
        throw EInvalidArgument(
            QStringLiteral("An AES-256 key has 32 bytes, not %1").arg(key.size()));
    auto mode = Botan::AEAD_Mode::create_or_throw("AES-256/GCM", direction);
    mode->set_key(bytesOf(key), kGcmKeySize);
    mode->set_associated_data(bytesOf(associated), static_cast<size_t>(associated.size()));
    return mode;
}

}  // namespace

QByteArray AesGcmSeal(const QByteArray& key, const QByteArray& plain, const QByteArray& associated)
{
    auto mode = gcmMode(key, associated, Botan::ENCRYPTION);
    // GCM must not use a nonce twice under one key, so a new one is drawn on each call.
    const QByteArray nonce = SystemRandomBytes(int(kGcmNonceSize));
    secure_vector<uint8_t> buffer(bytesOf(plain), bytesOf(plain) + plain.size());
    mode->start(bytesOf(nonce), kGcmNonceSize);
    mode->finish(buffer);
    // finish has appended the tag to the buffer: 100 plain bytes give 12 + 100 + 16 = 128.
    QByteArray sealed = nonce + toByteArray(buffer);
    Botan::zeroise(buffer);
    return sealed;
}

std::optional<QByteArray> AesGcmOpen(
    const QByteArray& key, const QByteArray& sealed, const QByteArray& associated)
{
    // Exactly 28 bytes are a sealed empty text, which opens to an empty array and not to nullopt.
    if (static_cast<size_t>(sealed.size()) < kGcmNonceSize + kGcmTagSize)
        return std::nullopt;
    // Stands outside the try block, so a key of the wrong length throws and is not reported as a
    // failed tag.
    auto mode = gcmMode(key, associated, Botan::DECRYPTION);
    secure_vector<uint8_t> buffer(bytesOf(sealed) + kGcmNonceSize, bytesOf(sealed) + sealed.size());
    try {
        mode->start(bytesOf(sealed), kGcmNonceSize);
        // Checks the tag and strips it, which leaves the plain text in the buffer.
        mode->finish(buffer);
    } catch (const Botan::Exception&) {
        return std::nullopt;  // the tag does not match
    }
    QByteArray plain = toByteArray(buffer);
    Botan::zeroise(buffer);
    return plain;
}

QByteArray SystemRandomBytes(int count)
{
    QByteArray bytes(count, '\0');
    Botan::system_rng().randomize(reinterpret_cast<uint8_t*>(bytes.data()), size_t(count));
    return bytes;
}

QString PercentEncodeUtf8(const QString& text)
{
    // With "%" kept, encoding a result again changes nothing. For example "a b" gives "a%20b", and
    // a second pass leaves it so.
    static const QByteArray kept = QByteArrayLiteral("!$%&'()*-./:=?@_");
    QString out;
    for (const char c : text.toUtf8()) {
        const auto b = static_cast<uint8_t>(c);
        if (isAsciiAlnum(b) || kept.contains(c))
            out += QLatin1Char(c);
        else
            appendPercentHex(out, b);
    }
    return out;
}

QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText)
{
    // QString::replace with an empty search text would insert newText between all characters.
    if (oldText.isEmpty())
        return text;
    QString out = text;
    return out.replace(oldText, newText, Qt::CaseSensitive);
}

int LastPosStr(const QString& sub, const QString& text, int last)
{
    if (sub.isEmpty() || text.isEmpty() || last < 2)
        return 0;
    const qsizetype within = std::min<qsizetype>(text.size(), static_cast<qsizetype>(last) - 1);
    // Keeps the start index below from going negative, which Qt would count from the end.
    if (sub.size() > within)
        return 0;
    // A copy, not a view: QStringView::lastIndexOf of Qt 6.4 searches past the view's end.
    const QString head = text.left(within);
    // For "ab" in "abcab" with last = 5, head is "abca", the match is at index 0 and the result is
    // 1; without a limit it is 4. No match gives -1 + 1 = 0.
    return static_cast<int>(head.lastIndexOf(sub, head.size() - sub.size()) + 1);
}

}  // namespace tb
