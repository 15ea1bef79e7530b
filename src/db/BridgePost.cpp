/*
 * Builds the form fields of a SQL post. The SQL is turned into its field bytes once; the checksum
 * is taken from those bytes and the same bytes are sent, so the two agree.
 */
#include "db/BridgePost.h"

#include <zlib.h>

namespace tb {

QByteArray FrameBridgeSql(const QString& sql)
{
    // The marker is encoded apart from the SQL: its 16 bytes give 24 characters ending in "==", so
    // padding also stands inside the joined text.
    QByteArray text = QByteArrayLiteral("base_64_encoded_").toBase64() + sql.toUtf8().toBase64();
    text.replace('+', '-');
    text.replace('/', '_');
    text.replace('=', ',');
    return text;
}

QString BridgeChecksum(const QByteArray& bytes)
{
    uLong crc = crc32(0L, Z_NULL, 0);
    // zlib takes lengths as uInt: feed large texts in pieces.
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const uInt n = uInt(qMin<qsizetype>(left, 1 << 30));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), n);
        data += n;
        left -= n;
    }
    // Padded with zeros: a CRC of 0x1A2B gives "00001A2B".
    return QStringLiteral("%1").arg(quint32(crc), 8, 16, QLatin1Char('0')).toUpper();
}

QByteArray BridgeSqlField(const QString& sql, bool framed)
{
    return framed ? FrameBridgeSql(sql) : sql.toUtf8();
}

void AddPostFields(
    TKqMultipartForm& form, const QString& sql, const QString& authValue, bool isCloud, bool framed)
{
    const QByteArray field = BridgeSqlField(sql, framed);
    form.AddFormField(isCloud ? QStringLiteral("key") : QStringLiteral("hash"), authValue.toUtf8());
    form.AddFormField(QStringLiteral("checksum"), BridgeChecksum(field).toLatin1());
    form.AddFormField(QStringLiteral("sql"), field, {}, QStringLiteral("utf-8"));
}

}  // namespace tb
