#pragma once
// Text conversion between QString and the bytes of a connection's character
// set. UTF-8 (utf8, utf8mb3, utf8mb4) takes Qt's fast path; the other MySQL
// character sets go through ICU by their MySQL names.
// Thread: immutable after construction; copies may be used on any thread.

#include <QtCore/QByteArray>
#include <QtCore/QString>
#include <QtCore/QStringConverter>

#include <optional>

namespace tb {

class TMySqlTextCodec {
public:
    TMySqlTextCodec() = default;  // UTF-8

    // The codec for a MySQL character set name, or nothing when the name is
    // unknown (the caller must not guess, or text would be garbled).
    static std::optional<TMySqlTextCodec> forCharset(const QString& mysqlCharset);

    bool isUtf8() const { return icuName_.isEmpty(); }
    QString decode(const char* data, qsizetype size) const;
    QString decode(QByteArrayView bytes) const { return decode(bytes.data(), bytes.size()); }
    QByteArray encode(QStringView text) const;

private:
    QByteArray icuName_;  // empty for UTF-8
};

}  // namespace tb
