/*
 * Reads typed values out of the dictionary. Each getter fetches the variant by key, answers the
 * default (null for an object) when it is invalid, and throws EInvalidCast when its type is not
 * one the getter takes; texts are not parsed and floats are not cut to integers.
 * GetValueAsIntegerDef builds on GetValueAsInt64Def and adds the 32-bit range.
 */
#include "foundation/KeyValueDictionary.h"

#include <limits>

namespace tb {

namespace {

// A stored null text is a valid variant, so it counts as present and is returned in place of the
// default.
bool isEmpty(const QVariant& v)
{
    return !v.isValid();
}

bool isInteger(const QVariant& v)
{
    return v.typeId() == QMetaType::Int || v.typeId() == QMetaType::LongLong;
}

}  // namespace

EInvalidCast::EInvalidCast() : tb::Exception(QStringLiteral("Invalid class typecast")) { }

bool TKeyValueDic::GetValueAsBooleanDef(const QString& key, bool def) const
{
    const QVariant v = GetValue(key);
    if (isEmpty(v))
        return def;
    if (v.typeId() != QMetaType::Bool)
        throw EInvalidCast();
    return v.toBool();
}

qint32 TKeyValueDic::GetValueAsIntegerDef(const QString& key, qint32 def) const
{
    const QVariant v = GetValue(key);
    if (isEmpty(v))
        return def;
    // A stored 3000000000 passes as 64-bit here and throws below.
    const qint64 wide = GetValueAsInt64Def(key, def);
    if (wide < std::numeric_limits<qint32>::min() || wide > std::numeric_limits<qint32>::max())
        throw EInvalidCast();
    return static_cast<qint32>(wide);
}

qint64 TKeyValueDic::GetValueAsInt64Def(const QString& key, qint64 def) const
{
    const QVariant v = GetValue(key);
    if (isEmpty(v))
        return def;
    if (!isInteger(v))
        throw EInvalidCast();
    return v.toLongLong();
}

double TKeyValueDic::GetValueAsExtendedDef(const QString& key, double def) const
{
    const QVariant v = GetValue(key);
    if (isEmpty(v))
        return def;
    if (!isInteger(v) && v.typeId() != QMetaType::Double && v.typeId() != QMetaType::Float)
        throw EInvalidCast();
    return v.toDouble();
}

QString TKeyValueDic::GetValueAsStringDef(const QString& key, const QString& def) const
{
    const QVariant v = GetValue(key);
    if (isEmpty(v))
        return def;
    if (v.typeId() != QMetaType::QString)
        throw EInvalidCast();
    return v.toString();
}

QObject* TKeyValueDic::GetValueAsObject(const QString& key) const
{
    const QVariant v = GetValue(key);
    if (isEmpty(v))
        return nullptr;
    // A variant holding a pointer to a derived class has another type id and throws;
    // SetValueAsObject stores a plain QObject pointer.
    if (v.typeId() != QMetaType::QObjectStar)
        throw EInvalidCast();
    return v.value<QObject*>();
}

}  // namespace tb
