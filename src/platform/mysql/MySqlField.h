#pragma once
// Column metadata of a result, and the conversion of a column's raw text
// value into a typed QVariant.
//
// Value forms: integers as int (qlonglong for BIGINT and unsigned INT,
// qulonglong for unsigned BIGINT), DECIMAL/FLOAT/DOUBLE as double, DATE as
// QDate, TIME as QTime (text when outside 00:00..23:59), DATETIME and
// TIMESTAMP as QDateTime in UTC (the values carry no zone; UTC keeps them
// exactly as stored, no daylight-saving gap can move them), YEAR as int,
// binary strings and blobs as QByteArray, other text as QString. SQL NULL
// and zero dates give a null QVariant of the column's type.
// Thread: a value type.

#include "platform/dataset/FieldType.h"
#include "platform/mysql/MySqlTextCodec.h"

#include <QtCore/QString>
#include <QtCore/QVariant>

struct st_mysql_field;

namespace tb {

struct TMySqlField {
    QString name;  // the column label (alias)
    QString orgName;  // the underlying column, empty for expressions
    QString table;
    QString orgTable;
    QString database;
    int type = 0;  // enum_field_types of the client library
    unsigned flags = 0;  // NOT_NULL_FLAG, PRI_KEY_FLAG, UNSIGNED_FLAG...
    qulonglong length = 0;  // declared display length in bytes
    unsigned decimals = 0;
    unsigned charsetNr = 0;  // 63 = binary

    static TMySqlField fromNative(const st_mysql_field& field, const TMySqlTextCodec& codec);

    bool isBinary() const { return charsetNr == 63; }
    bool isUnsigned() const;
    bool isNotNull() const;
    bool isPrimaryKey() const;
    bool isAutoIncrement() const;
    TFieldType dataType() const;
    QMetaType metaType() const;
};

// The typed value of one cell. data == nullptr is SQL NULL.
QVariant mySqlValue(
    const TMySqlField& field, const char* data, qsizetype size, const TMySqlTextCodec& codec);

}  // namespace tb
