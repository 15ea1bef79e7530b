#pragma once
// TKeyValueDic: text keys (exact, case-sensitive) to tagged values: a Boolean,
// a 32- or 64-bit integer, a float, a text or an object (not owned). The typed
// getters convert only where no information is lost (an integer to a wider
// integer or a float); any other stored type throws EInvalidCast. One thread
// at a time.

#include "foundation/Exception.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QString>
#include <QtCore/QVariant>

namespace tb {

class EInvalidCast : public tb::Exception {
public:
    EInvalidCast();
};

class TKeyValueDic {
public:
    void Clear() { items_.clear(); }
    void Remove(const QString& key) { items_.remove(key); }
    void Assign(const TKeyValueDic& other) { items_ = other.items_; }
    const QHash<QString, QVariant>& Items() const { return items_; }

    bool GetIsKeyExist(const QString& key) const { return items_.contains(key); }
    // The stored value, or an invalid (empty) value when the key is absent.
    QVariant GetValue(const QString& key) const { return items_.value(key); }
    void SetValue(const QString& key, const QVariant& value) { items_.insert(key, value); }

    void SetValueAsBoolean(const QString& key, bool value) { SetValue(key, value); }
    void SetValueAsInteger(const QString& key, qint32 value) { SetValue(key, value); }
    void SetValueAsInt64(const QString& key, qint64 value) { SetValue(key, value); }
    void SetValueAsExtended(const QString& key, double value) { SetValue(key, value); }
    void SetValueAsString(const QString& key, const QString& value) { SetValue(key, value); }
    void SetValueAsObject(const QString& key, QObject* value)
    {
        SetValue(key, QVariant::fromValue(value));
    }

    // The default when the key is absent or holds the empty value.
    bool GetValueAsBooleanDef(const QString& key, bool def) const;
    qint32 GetValueAsIntegerDef(const QString& key, qint32 def) const;
    qint64 GetValueAsInt64Def(const QString& key, qint64 def) const;
    double GetValueAsExtendedDef(const QString& key, double def) const;
    QString GetValueAsStringDef(const QString& key, const QString& def) const;

    bool GetValueAsBoolean(const QString& key) const { return GetValueAsBooleanDef(key, false); }
    qint32 GetValueAsInteger(const QString& key) const { return GetValueAsIntegerDef(key, 0); }
    qint64 GetValueAsInt64(const QString& key) const { return GetValueAsInt64Def(key, 0); }
    double GetValueAsExtended(const QString& key) const { return GetValueAsExtendedDef(key, 0); }
    QString GetValueAsString(const QString& key) const
    {
        return GetValueAsStringDef(key, QString());
    }
    // Null when the key is absent or empty.
    QObject* GetValueAsObject(const QString& key) const;

private:
    QHash<QString, QVariant> items_;
};

}  // namespace tb
