#pragma once
// Calculated columns of a query and the per-record cache of their values:
// a value is computed once per record and then served from the cache, whose
// entries move with their records when records are inserted or deleted.
// Entry 0 is never used (record numbers start at 1).
// Thread: the thread that owns the query.

#include "foundation/Exception.h"
#include "platform/dataset/FieldType.h"

#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tb {

class TDataField;

// A column type the cache has no slot for, or a name it does not know.
class ECalcFieldError : public Exception {
public:
    using Exception::Exception;
};

class TCalcFieldInfo {
public:
    explicit TCalcFieldInfo(const QString& AFieldName) : FFieldName(AFieldName) { }

    QString FFieldName;
    QString FFieldCaption;
    TFieldType FFieldType = ftUnknown;
    std::function<void(TDataField&)> FOnChange;
    qint32 FCacheOffset = 0;  // the column's slot in a cached record
    TDataField* FField = nullptr;  // the field made for it while open; not owned
    qint32 FFieldSize = 20;

    const QString& FieldName() const { return FFieldName; }
    // Name, caption, type and change event; not the slot or the field.
    void Assign(const TCalcFieldInfo& ASource);
};

class TCalcFieldInfos {
public:
    // Deletes every description of that name (case ignored) and appends a new one.
    TCalcFieldInfo* AddCalcFieldInfo(const QString& AFieldName);
    // The first description of exactly that name; throws when there is none.
    TCalcFieldInfo* InfoByName(const QString& AFieldName) const;
    // Deletes the first description of that name (case ignored).
    void RemoveCalcFieldInfo(const QString& AFieldName);
    int Count() const { return static_cast<int>(FItems.size()); }
    TCalcFieldInfo* Item(int i) const { return FItems.at(static_cast<size_t>(i)).get(); }

private:
    std::vector<std::unique_ptr<TCalcFieldInfo>> FItems;
};

class TCalcFieldsCache {
public:
    // Copies the descriptions and lays out their slots; a column type
    // without a slot (only texts, integers and floats have one) throws.
    TCalcFieldsCache(const TCalcFieldInfos& ACalcFieldInfos, qsizetype ACapacity);

    bool IsRecordCached(qsizetype ARecNo) const;
    QVariant GetValue(qsizetype ARecNo, const QString& AFieldName) const;
    void SetValue(qsizetype ARecNo, const QString& AFieldName, const QVariant& AValue);
    void ClearRecordCache(qsizetype ARecNo);
    void DeleteRecordCache(qsizetype ARecNo);
    void InsertRecordCache(qsizetype ARecNo);
    qsizetype Count() const { return static_cast<qsizetype>(FRecords.size()); }
    qint32 RecSize() const { return FRecSize; }

private:
    struct TColumn {
        QString name;
        TFieldType type;
    };
    int ColumnOf(const QString& AFieldName) const;  // -1 when absent

    std::vector<TColumn> FColumns;
    qint32 FRecSize = 0;
    // One slot per column: empty optional = Null; no record = not cached.
    std::vector<std::unique_ptr<std::vector<std::optional<QVariant>>>> FRecords;
};

}  // namespace tb
