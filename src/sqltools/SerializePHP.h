#pragma once
// Settings cells in the notation of PHP's serialize(): read into a tree of
// arrays, items and values, found by key or by position, changed leaf by
// leaf and written back in the same notation. Lengths count the bytes of
// the UTF-8 form, as PHP does, so a text read and written unchanged comes
// back identical (apart from element counts, which are always the true ones).
// Only arrays at the top, with integer or string keys, strings, integers,
// doubles, booleans, null and objects inside; anything else is refused.
// Thread: value types, any thread.

#include "foundation/Exception.h"

#include <QtCore/QByteArray>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <vector>

namespace tb {

// A text the reader does not accept: "Not supported format".
class ESerializeFormat : public Exception {
public:
    ESerializeFormat();
};

enum class TSValueType {
    svtNull,
    svtString,
    svtInteger,
    svtDouble,
    svtBoolean,
    svtArray,
    svtObject
};

class TSArray;

class TSValue {
public:
    // A value of that type; an array or an object gets an empty children array.
    explicit TSValue(TSValueType AType = TSValueType::svtNull, const QString& AValue = {});
    ~TSValue();
    TSValue(const TSValue&) = delete;
    TSValue& operator=(const TSValue&) = delete;

    TSValueType ValueType() const;
    // Changes the type letter; an array or object keeps or gets children.
    void SetValueType(TSValueType AType);
    QChar ValueTypeLetter() const { return FValueTypeLetter; }

    // The text: the string, the literal of a number or boolean, "N;" for
    // null, the class name of an object, empty for an array.
    QString AsString() const { return FValue; }
    void SetAsString(const QString& AValue) { FValue = AValue; }
    qint64 AsInteger() const;  // 0 when the text is not an integer
    void SetAsInteger(qint64 AValue);
    double AsDouble() const;  // read with "."; 0 when not a number
    void SetAsDouble(double AValue);
    bool AsBoolean() const;  // "0" false, other numbers true, the words; else false
    void SetAsBoolean(bool AValue);
    int ValueLength() const { return static_cast<int>(FValue.size()); }

    bool IsNull() const { return ValueType() == TSValueType::svtNull; }
    bool IsString() const { return ValueType() == TSValueType::svtString; }
    bool IsInteger() const { return ValueType() == TSValueType::svtInteger; }
    bool IsDouble() const { return ValueType() == TSValueType::svtDouble; }
    bool IsBoolean() const { return ValueType() == TSValueType::svtBoolean; }
    bool IsArray() const { return ValueType() == TSValueType::svtArray; }
    bool IsObject() const { return ValueType() == TSValueType::svtObject; }

    TSArray* Children() const { return FChildren.get(); }
    int ChildrenCount() const;

    // The value in the notation, with byte lengths and true counts.
    QByteArray SerializeValue() const;

private:
    QChar FValueTypeLetter = u'N';
    QString FValue = QStringLiteral("N;");
    std::unique_ptr<TSArray> FChildren;
};

class TSArrayItem {
public:
    TSArrayItem(std::unique_ptr<TSValue> AKey, std::unique_ptr<TSValue> AValue);
    TSValue& Key() const { return *fKey; }
    TSValue& Value() const { return *fValue; }
    QString KeyName() const { return fKey ? fKey->AsString() : QString(); }
    bool HasChildren() const { return fValue->IsArray() || fValue->IsObject(); }
    TSArray* ValueArray() const { return fValue->Children(); }
    QByteArray SerializeValue() const { return fKey->SerializeValue() + fValue->SerializeValue(); }

private:
    std::unique_ptr<TSValue> fKey;
    std::unique_ptr<TSValue> fValue;
};

class TSArray {
public:
    TSArrayItem* AddItem(std::unique_ptr<TSValue> AKey, std::unique_ptr<TSValue> AValue);
    int Count() const { return static_cast<int>(FValueArray.size()); }
    TSArrayItem* ItemIndex(int AIndex) const;  // null out of range
    TSArrayItem* Item(const QString& AKeyName) const;  // the first with that key; null when none
    // "a:<count>:{" items "}".
    QByteArray SerializeValue() const;

private:
    std::vector<std::unique_ptr<TSArrayItem>> FValueArray;
    QHash<QString, TSArrayItem*> FValueArrayKeyName;
};

class TSerializePHP {
public:
    // Throws ESerializeFormat for a text it does not accept.
    explicit TSerializePHP(const QString& AData = {});
    ~TSerializePHP();

    TSArray* Root() const { return FRoot.get(); }
    // The tree in the notation ("N;" without root).
    QString SerializeValue() const;
    // Replaces the tree by the reading of a new text. Throws ESerializeFormat.
    void SetSerializeValue(const QString& AData);

    // Every item, depth first, each before its children.
    int AbsoluteCount() const { return static_cast<int>(FAbsoluteList.size()); }
    TSArrayItem* GetAbsoluteItemIndex(int AIndex) const;
    TSArrayItem* GetAbsoluteItem(const QString& AKeyName) const;
    const QList<TSArrayItem*>& AbsoluteItems() const { return FAbsoluteList; }
    // Rebuilds the depth-first list and key map (after items were added).
    void RebuildAbsoluteList();

private:
    std::unique_ptr<TSArray> FRoot;
    QList<TSArrayItem*> FAbsoluteList;
    QHash<QString, TSArrayItem*> fAbsoluteKeyMap;
};

}  // namespace tb
