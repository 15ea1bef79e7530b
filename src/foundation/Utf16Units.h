#pragma once
// The raw UTF-16 code units of a text as bytes and back, as stored formats
// keep them: no signature added or removed, unpaired surrogates kept, an odd
// last byte dropped. Re-entrant.

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace tb {

inline QByteArray Utf16UnitsToBytes(const QString& text, bool bigEndian = false)
{
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text[i].unicode();
        bytes[2 * i + (bigEndian ? 1 : 0)] = static_cast<char>(u & 0xFF);
        bytes[2 * i + (bigEndian ? 0 : 1)] = static_cast<char>(u >> 8);
    }
    return bytes;
}

inline QString Utf16UnitsFromBytes(const QByteArray& bytes, bool bigEndian = false)
{
    QString text(bytes.size() / 2, Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const auto b0 = static_cast<quint8>(bytes[2 * i]);
        const auto b1 = static_cast<quint8>(bytes[2 * i + 1]);
        text[i] = QChar(static_cast<char16_t>(bigEndian ? b0 << 8 | b1 : b1 << 8 | b0));
    }
    return text;
}

}  // namespace tb
