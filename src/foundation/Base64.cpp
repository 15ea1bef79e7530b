/*
 * Turns texts and raw bytes into Base64 and back. Encoding is left to QByteArray::toBase64.
 * Decoding goes two ways: the lenient and strict text decoders use QByteArray, while the stream
 * and UTF-16 decoders check the length and then run the group decoder here on its own lookup
 * table. The length check must come first, because the group decoder silently ignores an
 * incomplete last group.
 */
#include "foundation/Base64.h"

#include "foundation/FileNames.h"
#include "foundation/Utf16Units.h"

#include <QtCore/QIODevice>

#include <array>

namespace tb {

namespace {

constexpr std::array<quint8, 128> makeDecodeTable()
{
    // Entries outside the alphabet stay 0 from this initialization, "=" among them, so sextet
    // needs no error result.
    std::array<quint8, 128> table{};
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (quint8 i = 0; i < 64; ++i)
        table[static_cast<quint8>(alphabet[i])] = i;
    return table;
}

constexpr auto kDecodeTable = makeDecodeTable();

quint32 sextet(QChar c)
{
    const char16_t u = c.unicode();
    return u < 128 ? kDecodeTable[u] : 0;
}

// Base64 with CR LF after every 76 characters, the end included.
QByteArray withLineBreaks(const QByteArray& base64)
{
    QByteArray out;
    // Each full 76 characters add 2 bytes, which is size / 38; 80 characters need 82 bytes, and 84
    // are reserved.
    out.reserve(base64.size() + base64.size() / 38 + 2);
    for (qsizetype i = 0; i < base64.size(); i += 76) {
        out += base64.mid(i, 76);
        if (i + 76 <= base64.size())
            out += "\r\n";
    }
    return out;
}

void requireGroupsOfFour(const QString& base64, const QString& message)
{
    if (base64.size() % 4 != 0)
        throw EBase64Error(message);
}

}  // namespace

QByteArray DecodeBase64Groups(QStringView base64)
{
    QByteArray out;
    const qsizetype groups = base64.size() / 4;
    out.reserve(groups * 3);
    for (qsizetype g = 0; g < groups; ++g) {
        const QStringView group = base64.mid(g * 4, 4);
        // Four 6-bit values make 24 bits, the first character highest. "TWE=" is 19, 22, 4 and 0,
        // giving the bytes 77 and 97; the "=" in fourth place then holds back the third byte.
        const quint32 bits = sextet(group[0]) << 18 | sextet(group[1]) << 12 | sextet(group[2]) << 6
            | sextet(group[3]);
        out += static_cast<char>(bits >> 16);
        if (group[2] == u'=')
            continue;
        out += static_cast<char>(bits >> 8 & 0xFF);
        if (group[3] == u'=')
            continue;
        out += static_cast<char>(bits & 0xFF);
    }
    return out;
}

QString EncodeBase64(const QString& text, QStringConverter::Encoding encoding)
{
    QStringEncoder encoder(encoding);
    const QByteArray bytes = encoder.encode(text);
    return QString::fromLatin1(bytes.toBase64());
}

QString DecodeBase64(const QString& base64, QStringConverter::Encoding encoding, bool strict)
{
    QStringDecoder decoder(encoding);
    if (!strict)
        return decoder.decode(QByteArray::fromBase64(base64.toLatin1()));
    // A decoding error gives a false result here, so a faulty text and an empty one both come back
    // empty.
    const auto decoded = QByteArray::fromBase64Encoding(
        base64.trimmed().toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? QString(decoder.decode(*decoded)) : QString();
}

QString Base64EncodeStr(const QString& text, bool keepLineBreaks)
{
    const QByteArray base64 = text.toLocal8Bit().toBase64();
    // Without line breaks the 76-column form minus its CR LF pairs is the plain form.
    return QString::fromLatin1(keepLineBreaks ? withLineBreaks(base64) : base64);
}

QString Base64DecodeStr(const QString& base64)
{
    return QString::fromLocal8Bit(QByteArray::fromBase64(base64.toLatin1()));
}

QString UnicodeToBase64(const QString& text)
{
    return QString::fromLatin1(Utf16UnitsToBytes(text).toBase64());
}

QString Base64ToUnicode(const QString& base64)
{
    if (base64.isEmpty())
        return {};
    requireGroupsOfFour(
        base64, QStringLiteral("String format does not match Base64 encoding method!"));
    return Utf16UnitsFromBytes(DecodeBase64Groups(base64));
}

QByteArray DecodeBase64Checked(const QString& base64)
{
    requireGroupsOfFour(
        base64, QStringLiteral("Формат строки не соответствует способу кодирования Base64."));
    return DecodeBase64Groups(base64);
}

void Base64ToStream(QIODevice& stream, const QString& base64)
{
    if (base64.isEmpty())
        return;
    // Decoding is finished before the first write, so a wrong length leaves the stream untouched.
    // A short write throws too, but part of the bytes may then be written.
    const QByteArray bytes = DecodeBase64Checked(base64);
    if (stream.write(bytes) != bytes.size())
        throw tb::EInOutError(stream.errorString());
}

}  // namespace tb
