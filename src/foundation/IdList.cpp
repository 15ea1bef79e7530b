#include "foundation/IdList.h"

#include "foundation/Exception.h"
#include "foundation/FormatConverter.h"

#include <cmath>
#include <limits>

namespace tb {

namespace {

bool toId(const QVariant& value, qint32& id)
{
    if (value.isNull() || !value.isValid())
        return false;
    qint64 v = 0;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        if (value.typeId() == QMetaType::ULongLong
            && value.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            return false;
        v = value.toLongLong();
        break;
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        if (!std::isfinite(d) || d != std::trunc(d) || std::fabs(d) > 4e9)
            return false;
        v = static_cast<qint64>(d);
        break;
    }
    case QMetaType::QString:
    case QMetaType::QByteArray: {
        int parsed = 0;
        if (!tb::TryParseInt32(value.toString().trimmed(), parsed))
            return false;
        v = parsed;
        break;
    }
    default:
        return false;
    }
    if (v < std::numeric_limits<qint32>::min() || v > std::numeric_limits<qint32>::max())
        return false;
    id = static_cast<qint32>(v);
    return true;
}

}  // namespace

qsizetype TIdList::Add(const QVariant& id)
{
    qint32 v = 0;
    return toId(id, v) ? ids_.AddUnique(v) : -1;
}

void TIdList::Delete(qsizetype index)
{
    if (!ids_.IsValidIndex(index))
        throw EArgumentOutOfRange();
    ids_.removeAt(index);
}

QString TIdList::ToString()
{
    return ids_.ToString();
}

}  // namespace tb
