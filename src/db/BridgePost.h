#pragma once
// The body of a SQL post to the bridge: framing, checksum and the three form
// fields. Plain functions: any thread.

#include "platform/curl/KqHTTP.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace tb {

// Base64 of "base_64_encoded_" and of the SQL's UTF-8 bytes, joined, with
// "+" -> "-", "/" -> "_", "=" -> ",".
QByteArray FrameBridgeSql(const QString& sql);
// CRC-32 (IEEE 802.3, as PHP's crc32) of the bytes, 8 upper-case hex digits.
QString BridgeChecksum(const QByteArray& bytes);
// The "sql" field's bytes: framed, or the plain UTF-8 text.
QByteArray BridgeSqlField(const QString& sql, bool framed);
// Adds hash (key for cloud), checksum and sql; the checksum covers exactly
// the bytes of the sql field, also for unframed text that is not ASCII.
void AddPostFields(TKqMultipartForm& form, const QString& sql, const QString& authValue,
    bool isCloud, bool framed);

}  // namespace tb
