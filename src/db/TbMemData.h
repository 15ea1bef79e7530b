#pragma once
// TTbMemData: the in-memory table of wizard pages, file sources and grid
// helpers, with fields made by type and name, Null-safe value access and a
// saved position. The dataset helpers walk, bookmark and fill any dataset.
// TFastLocateAbstract: finding a record by the values of key fields (the
// catalogue's fast locate keeps a map for it).
// Thread: the thread that owns the dataset.

#include "platform/dataset/MemDataSet.h"

#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <initializer_list>

namespace tb {

class TIntList;

class TTbMemData : public TMemDataSet {
public:
    using TDataEventNotification = std::function<void(TDataEvent Event, qintptr Info)>;

    TTbMemData() = default;
    // One field per position up to the shorter list (sizes, when given, at
    // the same position), then opened.
    TTbMemData(const QList<TFieldType>& AFieldTypes, const QStringList& AFieldNames);
    TTbMemData(const QList<int>& AFieldSizes, const QList<TFieldType>& AFieldTypes,
        const QStringList& AFieldNames);

    // Declares a field (size when 0 or more); false leaves CurrentField none.
    bool CreateField(const QString& AFieldName, TFieldType AFieldType, int AFieldSize = -1);
    bool CreateWideStringField(const QString& AFieldName, int ASize = 20);
    const TDataFieldDef* CurrentField() const
    {
        return FHasCurrentField ? &fieldDefs().last() : nullptr;
    }

    QVariant GetFieldValue(const QString& AFieldName) const;  // Null without field or record
    QString FieldValueAsString(const QString& AFieldName, const QString& ADef = {}) const;
    void SetFieldValue(const QString& AFieldName, const QVariant& AValue);  // edits, no post
    void SetValueInAllRecords(const QString& AFieldName, const QVariant& AValue);

    void DisableControlsAndSavePos();
    void EnableControlsAndRestorePos();
    void SetOnDataEvent(TDataEventNotification AEvent) { FOnDataEvent = std::move(AEvent); }

protected:
    void dataEvent(TDataEvent event, qintptr info) override;

private:
    qsizetype FSavedPos = 0;
    bool FHasCurrentField = false;
    TDataEventNotification FOnDataEvent;
};

// A record of ADataSet found by the values of the key fields AFieldName
// (names separated by ";"); the dataset is not owned.
class TFastLocateAbstract {
public:
    TFastLocateAbstract(TDataSet& ADataSet, const QString& AFieldName)
        : FDataSet(&ADataSet), FFieldName(AFieldName)
    {
    }
    virtual ~TFastLocateAbstract() = default;
    TFastLocateAbstract(const TFastLocateAbstract&) = delete;
    TFastLocateAbstract& operator=(const TFastLocateAbstract&) = delete;

    TDataSet& DataSet() const { return *FDataSet; }
    const QString& FieldName() const { return FFieldName; }

    // True when a record has the key AValue (one value, or a list of one
    // value per key field); AMoveCursor moves the dataset to it.
    virtual bool Locate(const QVariant& AValue, bool AMoveCursor) = 0;
    bool Locate(std::initializer_list<QVariant> AValues, bool AMoveCursor)
    {
        return Locate(QVariant(QVariantList(AValues)), AMoveCursor);
    }

protected:
    TDataSet* FDataSet;
    QString FFieldName;
};

// The dataset helpers.
bool HIsEditing(const TDataSet& ADataSet);
void HEdit(TDataSet& ADataSet);
bool HGetBookmark(const TDataSet& ADataSet, TBookmark& ABookmark);
bool HGotoValidBookmark(TDataSet& ADataSet, TBookmark ABookmark);
bool HTryGotoBookmark(TDataSet& ADataSet, TBookmark ABookmark);
// Calls APredicate per record from the first; true at the first match.
bool HIterate(TDataSet& ADataSet, const std::function<bool(TDataSet&)>& APredicate,
    bool ADisableControls, bool ARestorePosition);
// Writes AValue into the field in every record (edit, assign, post).
void HSetAll(TDataField& AField, const QVariant& AValue);

// The field's non-Null values as 32-bit ids, every record from the first;
// position and controls restored. Nothing for an unknown field.
void AddFromDataSet(TIntList& AList, TDataSet& ADataSet, const QString& AFieldName);
// The same by the field's position; nothing for a position outside the fields.
void AddFromDataSet(TIntList& AList, TDataSet& ADataSet, int AFieldIndex);
// Removes the first occurrence of each record's id; the dataset is left
// after its last record. A Null value throws.
void RemoveFromDataSet(TIntList& AList, TDataSet& ADataSet, const QString& AFieldName);
void RemoveFromDataSet(TIntList& AList, TDataSet& ADataSet, int AFieldIndex);

}  // namespace tb
