/*
 * Classifies dataset field types and maps each to the Qt type that holds its values. Several field
 * types share one Qt type, so the mapping cannot be reversed.
 */
#include "platform/dataset/FieldType.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QString>

namespace tb {

bool isIntegerFieldType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftLargeint:
    case ftLongWord:
    case ftShortint:
    case ftByte:
        return true;
    default:
        return false;
    }
}

// TDataSet::insert() builds the starting nulls of a new record from this type.
QMetaType fieldTypeMetaType(TFieldType type)
{
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftWord:
    case ftAutoInc:
    case ftShortint:
    case ftByte:
        return QMetaType::fromType<int>();
    // An unsigned 32-bit value reaches 4294967295, beyond the 2147483647 of int, so it shares the
    // 64-bit type.
    case ftLongWord:
    case ftLargeint:
        return QMetaType::fromType<qlonglong>();
    case ftBoolean:
        return QMetaType::fromType<bool>();
    case ftFloat:
    case ftCurrency:
    case ftBCD:
    case ftFMTBcd:
    case ftExtended:
    case ftSingle:
        return QMetaType::fromType<double>();
    case ftDate:
        return QMetaType::fromType<QDate>();
    case ftTime:
        return QMetaType::fromType<QTime>();
    case ftDateTime:
    case ftTimeStamp:
        return QMetaType::fromType<QDateTime>();
    case ftBytes:
    case ftVarBytes:
    case ftBlob:
    case ftGraphic:
    case ftTypedBinary:
        return QMetaType::fromType<QByteArray>();
    case ftString:
    case ftMemo:
    case ftFmtMemo:
    case ftFixedChar:
    case ftWideString:
    case ftFixedWideChar:
    case ftWideMemo:
    case ftGuid:
        return QMetaType::fromType<QString>();
    // A field type not listed gets an invalid meta type, and a QVariant made from it is invalid
    // and null.
    default:
        return QMetaType();
    }
}

}  // namespace tb
