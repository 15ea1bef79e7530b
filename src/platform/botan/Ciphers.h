#pragma once
// Text ciphers and digests of stored values.
//
// Code strings (EncryptStr / DecryptStr) keep passwords and private keys:
// Blowfish keyed by the SHA-1 digest of a passphrase, the IV the Blowfish image
// of eight zero bytes, 8-bit cipher feedback over the UTF-8 bytes, Base64 of
// the result. The same text and passphrase always give the same code string.
// AES strings (AesEncryptStr / AesDecryptStr) go to the makers' services: AES-CBC
// over zero-padded data with a zero-padded key and IV text.
// Every byte of these forms is stored or sent, so none of it may change.
//
// All functions are re-entrant and keep no state between calls (the default
// passphrase and keys come from CipherDefaults); any thread may call them.

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <memory>

#include <optional>

namespace tb {

// An empty passphrase means CipherDefaults::codeStringPassphrase().
QString EncryptStr(const QString& text, const QString& passphrase = {});
// There is no check value: a wrong passphrase or a text that is no code string
// gives meaningless text, never an error.
QString DecryptStr(const QString& codeString, const QString& passphrase = {});

// Empty key or IV text means the CipherDefaults value. The key length (AES-128,
// -192 or -256) follows the length of the key text: up to 16, up to 24, more.
QByteArray AesEncryptStr(
    const QByteArray& data, const QString& keyText = {}, const QString& ivText = {});
// The result keeps the zero bytes of the padding. Throws EBase64Error when the
// length of the AES string is not a multiple of four.
QByteArray AesDecryptStr(
    const QByteArray& aesString, const QString& keyText = {}, const QString& ivText = {});
// Base64 of the text's ANSI bytes, web-form encoded, AES-enciphered with the
// default key and IV, web-form encoded again: ready for a URL query.
QString AesEncryptForUrl(const QString& text);

// Web-form encoding: letters, digits and * @ . _ - $ ! ' ( ) stay, a blank
// becomes "+", every other byte %XX; a zero byte ends the text.
QString WebFormEncode(const QByteArray& bytes);

// RC4 keyed by the SHA-1 digest of the passphrase's ANSI bytes; the key stream
// starts afresh on every call, so enciphering and deciphering are one operation.
QByteArray Rc4Crypt(const QByteArray& data, const QString& passphrase);

// Digests. The hexadecimal forms are lower case.
QByteArray Sha1Digest(const QByteArray& bytes);
QString Md5Hex(const QByteArray& bytes);
// MD5 of the text's bytes in the system ANSI code page.
QString Md5HexOfText(const QString& text);
// SHA-256 of the text as 7-bit ASCII: every code unit above U+007F counts as "?".
QString Sha256Hex(const QString& text);
// SHA-256 of the bytes, and its lower-case hexadecimal form.
QByteArray Sha256Digest(const QByteArray& bytes);
QString Sha256HexOfBytes(const QByteArray& bytes);
// SHA-256 fed piece by piece (large files), with the processor's SHA
// instructions where it has them.
class TSha256 {
public:
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;
    void update(const char* data, qint64 size);
    // The digest (32 bytes); the hash starts afresh.
    QByteArray final();

private:
    struct TState;
    std::unique_ptr<TState> state_;
};
// HMAC-SHA256 (RFC 2104) of the data under the key; 32 bytes.
QByteArray HmacSha256(const QByteArray& key, const QByteArray& data);

// AES-256-GCM under a 32-byte key: a fresh random 12-byte nonce, then the
// cipher text, then the 16-byte tag. The associated bytes are authenticated,
// not stored. Throws EInvalidArgument for a key of another length.
QByteArray AesGcmSeal(const QByteArray& key, const QByteArray& plain, const QByteArray& associated);
// Empty when the sealed bytes were changed or cut, or were sealed under
// another key or other associated bytes.
std::optional<QByteArray> AesGcmOpen(
    const QByteArray& key, const QByteArray& sealed, const QByteArray& associated);
// Bytes of the operating system's random source.
QByteArray SystemRandomBytes(int count);

// The text's UTF-8 bytes with every byte outside ! $ % & ' ( ) * - . / 0-9 : = ?
// @ A-Z _ a-z written as %XX; URL delimiters and "%" stay, so a whole URL passes.
QString PercentEncodeUtf8(const QString& text);

// Every occurrence of oldText replaced, case-sensitive.
QString ReplaceAll(const QString& text, const QString& oldText, const QString& newText);

// 1-based start of the last occurrence of sub lying wholly within the first
// last - 1 characters of text; 0 when none, either text is empty or last < 2.
int LastPosStr(const QString& sub, const QString& text, int last = 2147483647);

}  // namespace tb
