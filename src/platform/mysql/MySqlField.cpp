/*
 * Turns the client library's column descriptions into independent value objects, and the raw text
 * of a cell into a typed QVariant. The native type, the flags and the character set choose a field
 * type, the field type gives a meta type, and mySqlValue branches on that, so NULLs and values of
 * a column follow one decision. Numeric text that does not parse is returned as a string.
 */
#include "platform/mysql/MySqlField.h"

#include <QtCore/QDateTime>

#include <charconv>
#include <mysql.h>

namespace tb {

namespace {

// Succeeds only when the whole text is one number that fits T: "12abc" stops early and fails the
// end check, an overflow fails through ec. from_chars ignores the locale and accepts no leading
// space or plus sign.
template <typename T> bool parseNumber(const char* data, qsizetype size, T& out)
{
    const auto [end, ec] = std::from_chars(data, data + size, out);
    return ec == std::errc() && end == data + size;
}

// Gives -1 at the first character that is not a digit. The caller must have made sure that n
// characters are there.
int digits(const char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i) {
        if (p[i] < '0' || p[i] > '9')
            return -1;
        v = v * 10 + (p[i] - '0');
    }
    return v;
}

// "YYYY-MM-DD"; an invalid date for zero or malformed dates.
QDate parseDate(const char* p, qsizetype size)
{
    if (size < 10 || p[4] != '-' || p[7] != '-')
        return {};
    // QDate knows neither a year 0 nor a month 0, which is how "0000-00-00" and "2024-00-10"
    // become invalid.
    return QDate(digits(p, 4), digits(p + 5, 2), digits(p + 8, 2));
}

// "HH:MM:SS[.ffffff]"; an invalid time when the text is anything else.
QTime parseTime(const char* p, qsizetype size)
{
    if (size < 8 || p[2] != ':' || p[5] != ':')
        return {};
    int ms = 0;
    if (size > 9 && p[8] == '.') {
        // QTime counts in milliseconds, so at most three fraction digits are read and shorter ones
        // scaled up: ".5" reads as 5 and becomes 500, ".123456" is cut to 123.
        const int n = static_cast<int>(std::min<qsizetype>(3, size - 9));
        ms = digits(p + 9, n);
        for (int i = n; i < 3; ++i)
            ms *= 10;
    } else if (size != 8) {
        return {};
    }
    // An hour of 24 or more makes the QTime invalid, which mySqlValue uses to recognise durations
    // beyond a day.
    return QTime(digits(p, 2), digits(p + 3, 2), digits(p + 6, 2), ms);
}

}  // namespace

// The decoded names are copies, so the field stays usable after the native result has been freed.
TMySqlField TMySqlField::fromNative(const st_mysql_field& f, const TMySqlTextCodec& codec)
{
    TMySqlField r;
    r.name = codec.decode(f.name, f.name_length);
    r.orgName = codec.decode(f.org_name, f.org_name_length);
    r.table = codec.decode(f.table, f.table_length);
    r.orgTable = codec.decode(f.org_table, f.org_table_length);
    r.database = codec.decode(f.db, f.db_length);
    r.type = f.type;
    r.flags = f.flags;
    r.length = f.length;
    r.decimals = f.decimals;
    r.charsetNr = f.charsetnr;
    return r;
}

bool TMySqlField::isUnsigned() const
{
    return flags & UNSIGNED_FLAG;
}

bool TMySqlField::isNotNull() const
{
    return flags & NOT_NULL_FLAG;
}

bool TMySqlField::isPrimaryKey() const
{
    return flags & PRI_KEY_FLAG;
}

bool TMySqlField::isAutoIncrement() const
{
    return flags & AUTO_INCREMENT_FLAG;
}

TFieldType TMySqlField::dataType() const
{
    switch (type) {
    case MYSQL_TYPE_TINY:
        // Both signs fit in 16 bits, as an unsigned TINYINT ends at 255.
        return ftSmallint;
    case MYSQL_TYPE_SHORT:
        // An unsigned SMALLINT reaches 65535, beyond a signed 16-bit number, so it moves up to the
        // next wider type.
        return isUnsigned() ? ftInteger : ftSmallint;
    case MYSQL_TYPE_INT24:
        return ftInteger;
    case MYSQL_TYPE_LONG:
        // Same widening: an unsigned INT reaches 4294967295, beyond a signed 32-bit number.
        return isUnsigned() ? ftLargeint : ftInteger;
    case MYSQL_TYPE_LONGLONG:
    case MYSQL_TYPE_BIT:
        return ftLargeint;
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return ftFloat;
    case MYSQL_TYPE_DATE:
    case MYSQL_TYPE_NEWDATE:
        return ftDate;
    case MYSQL_TYPE_TIME:
        return ftTime;
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return ftDateTime;
    case MYSQL_TYPE_YEAR:
        return ftWord;
    case MYSQL_TYPE_TINY_BLOB:
    case MYSQL_TYPE_MEDIUM_BLOB:
    case MYSQL_TYPE_LONG_BLOB:
    case MYSQL_TYPE_BLOB:
        // TEXT and BLOB columns arrive with the same type codes; only the binary character set
        // tells them apart.
        return isBinary() ? ftBlob : ftWideMemo;
    case MYSQL_TYPE_GEOMETRY:
        return ftBlob;
    case MYSQL_TYPE_JSON:
        return ftWideMemo;
    case MYSQL_TYPE_VARCHAR:
    case MYSQL_TYPE_VAR_STRING:
    case MYSQL_TYPE_STRING:
    case MYSQL_TYPE_ENUM:
    case MYSQL_TYPE_SET:
        return isBinary() ? ftVarBytes : ftWideString;
    case MYSQL_TYPE_NULL:
        return ftUnknown;
    default:
        return ftUnknown;
    }
}

QMetaType TMySqlField::metaType() const
{
    // These exceptions come first because dataType() gives ftLargeint for them too, and a value
    // such as 18446744073709551615 does not fit a qlonglong.
    if (type == MYSQL_TYPE_LONGLONG && isUnsigned())
        return QMetaType::fromType<qulonglong>();
    if (type == MYSQL_TYPE_BIT)
        return QMetaType::fromType<qulonglong>();
    // A type without a mapping is read as text, so its value still reaches the user.
    if (dataType() == ftUnknown)
        return QMetaType::fromType<QString>();
    return fieldTypeMetaType(dataType());
}

QVariant mySqlValue(
    const TMySqlField& field, const char* data, qsizetype size, const TMySqlTextCodec& codec)
{
    const QMetaType meta = field.metaType();
    // Tested before any parsing, as the branches below read through data. The null keeps the
    // column's type.
    if (!data)
        return QVariant(meta);
    switch (meta.id()) {
    case QMetaType::Int: {
        int v = 0;
        if (parseNumber(data, size, v))
            return v;
        // Leaves the switch for the text fallback at the end, as do the other numeric cases.
        break;
    }
    case QMetaType::LongLong: {
        qlonglong v = 0;
        if (parseNumber(data, size, v))
            return v;
        break;
    }
    case QMetaType::ULongLong: {
        if (field.type == MYSQL_TYPE_BIT) {
            // BIT comes as big-endian bytes in the text protocol
            qulonglong v = 0;
            // The bytes 0x01 0x02 give (1 << 8) | 2 = 258. The cast matters: where char is signed,
            // a byte from 0x80 up would otherwise set all the higher bits.
            for (qsizetype i = 0; i < size; ++i)
                v = (v << 8) | static_cast<unsigned char>(data[i]);
            return v;
        }
        qulonglong v = 0;
        if (parseNumber(data, size, v))
            return v;
        break;
    }
    case QMetaType::Double: {
        double v = 0;
        if (parseNumber(data, size, v))
            return v;
        break;
    }
    case QMetaType::QDate: {
        const QDate d = parseDate(data, size);
        return d.isValid() ? QVariant(d) : QVariant(meta);
    }
    case QMetaType::QTime: {
        const QTime t = parseTime(data, size);
        if (t.isValid())
            return t;
        if (size == 8 && data[0] == '0' && QByteArrayView(data, size) == "00:00:00")
            return QTime(0, 0);
        // TIME spans -838:59:59..838:59:59; beyond a day it stays text
        return codec.decode(data, size);
    }
    case QMetaType::QDateTime: {
        const QDate d = parseDate(data, size);
        if (!d.isValid())
            return QVariant(meta);
        QTime t(0, 0);
        // The time begins after the ten date characters and a separator: "2024-05-01 12:30:00" has
        // 19 characters, of which the last 8 go to parseTime.
        if (size > 11)
            t = parseTime(data + 11, size - 11);
        // A time that does not parse becomes midnight, so the date is kept.
        return QDateTime(d, t.isValid() ? t : QTime(0, 0), Qt::UTC);
    }
    case QMetaType::QByteArray:
        // Copies the bytes, so the value does not depend on the row buffer.
        return QByteArray(data, size);
    default:
        return codec.decode(data, size);
    }
    // A number the server sent in a form we do not parse: keep its text
    // rather than inventing a value.
    return codec.decode(data, size);
}

}  // namespace tb
