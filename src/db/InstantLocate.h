#pragma once
// Hash lookups over an open dataset: the key text of chosen fields maps to
// the record number (TInstantLocate), to one field's value
// (TInstantLocateValue) or to a list of integers (TInstantLocateMultiValue).
// Keys are case-folded and trimmed, so "ABC " and "abc" are one key.
// THashFiller keeps several lookups of one dataset up to date while records
// are added or deleted. Stored record numbers are not renumbered by inserts
// or deletes: owners rebuild after such changes.
// Thread: the thread that owns the dataset.

#include "platform/dataset/DataSet.h"

#include <QtCore/QHash>
#include <QtCore/QSet>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <vector>

namespace tb {

class THashFiller;

class TDataSetNavigationBase {
public:
    TDataSetNavigationBase(TDataSet* ADataSet, const QStringList& AFields);
    virtual ~TDataSetNavigationBase();
    TDataSetNavigationBase(const TDataSetNavigationBase&) = delete;
    TDataSetNavigationBase& operator=(const TDataSetNavigationBase&) = delete;

    TDataSet* DataSet() const { return FDataSet; }
    const QStringList& Fields() const { return FFields; }

    void ReBuild();  // ClearKeys, then every record
    // Both do nothing while the record cannot be read (see CanReadRecords).
    void AddCurrentRecord();
    void DeleteCurrentRecord();
    // The dataset is open and has every field the lookup reads; a lookup
    // over fields a result lacks stays empty instead of failing the walk.
    virtual bool CanReadRecords() const;
    // What the lookup stores are record numbers, which inserts and deletes
    // of other records shift: such a lookup is rebuilt after them.
    virtual bool HoldsRecordNumbers() const { return false; }
    // The key of the given values: each further value after "|" unless the
    // text so far is blank; trimmed and lower-cased.
    static QString GetKey(const QStringList& AValues);
    QString CurrentKey() const;

    virtual void ClearKeys() = 0;
    virtual void AddKey(const QString& AKey) = 0;
    virtual void RemoveKey(const QString& AKey) = 0;

protected:
    // Subclasses build at the end of their own constructor (virtual calls).
    void BuildIf(bool ABuild)
    {
        if (ABuild)
            ReBuild();
    }

private:
    friend class THashFiller;
    THashFiller* FHashFiller = nullptr;
    TDataSet* FDataSet;
    QStringList FFields;
};

class TInstantLocateBase : public TDataSetNavigationBase {
public:
    using TDataSetNavigationBase::TDataSetNavigationBase;
    void ClearKeys() override
    {
        FHash.clear();
        FTwins.clear();
        FTwinRecords.clear();
    }
    // The first record with a key holds it; later records with the same key
    // wait behind it in record order (a record put back before the holder,
    // as after a refresh, holds it again).
    void AddKey(const QString& AKey) override;
    // The current record gives up what it holds under the key, found by its
    // bookmark (record numbers move when other records come and go); when it
    // held the key, the next record with that key takes it over.
    void RemoveKey(const QString& AKey) override;
    qsizetype Count() const { return FHash.size(); }

protected:
    struct TEntry {
        QVariant value;  // what the record stores (see CurrentValue)
        TBookmark record = kNoBookmark;  // none for a value put in by hand
        qsizetype recNo = 0;  // where the record was last seen
    };
    // What the current record stores under its key.
    virtual QVariant CurrentValue() const = 0;
    // The record number of the entry's record now, found by its bookmark
    // when others moved it (and noted again); 0 when it is not among the
    // records, or for a value put in by hand.
    qsizetype RecNoOf(TEntry& AEntry) const;
    // The entry leaves; the first record waiting behind it takes the key.
    void DropHolder(QHash<QString, TEntry>::iterator AIt);
    QHash<QString, TEntry> FHash;
    // Records with a key another record holds (filled only for duplicates).
    QHash<QString, QList<TEntry>> FTwins;
    QSet<TBookmark> FTwinRecords;  // the records of FTwins
};

class TInstantLocate : public TInstantLocateBase {
public:
    TInstantLocate(TDataSet* ADataSet, bool ABuild, const QStringList& AFields);
    // False when the key is missing; with AGoToRecord the dataset moves to
    // the record first seen with the key.
    bool InstantLocate(const QStringList& AValues, bool AGoToRecord);
    bool InstantLocateEx(const QVariantList& AValues, bool AGoToRecord);
    bool HoldsRecordNumbers() const override { return true; }

protected:
    QVariant CurrentValue() const override;

private:
    // The record number of the record that holds the key; a holder that is
    // not among the records passes to the next record with the key. 0 when
    // none is there.
    qsizetype ResolveRecNo(const QString& AKey);
};

class TInstantLocateValue : public TInstantLocateBase {
public:
    static std::unique_ptr<TInstantLocateValue> CreateInstantLocateValue(
        TDataSet* ADataSet, const QString& AField, const QStringList& AFields);
    static std::unique_ptr<TInstantLocateValue> CreateInstantLocateValueIdle(
        TDataSet* ADataSet, const QString& AField, const QStringList& AFields);
    TInstantLocateValue(
        TDataSet* ADataSet, const QString& AField, const QStringList& AFields, bool ABuild);

    QVariant InstantLocateValue(const QStringList& AValues) const;
    bool AddValueToHash(const QStringList& AIDs, const QVariant& AValue);
    void DeleteValueFromHash(const QStringList& AIDs);
    void SetDefValue(const QVariant& AValue) { FDefValue = AValue; }
    const QVariant& DefValue() const { return FDefValue; }
    bool CanReadRecords() const override;

protected:
    QVariant CurrentValue() const override;

private:
    QString FField;
    QVariant FDefValue;
};

class TInstantLocateMultiValue : public TDataSetNavigationBase {
public:
    // AIntField blank: the record numbers are collected.
    TInstantLocateMultiValue(TDataSet* ADataSet, const QString& AIntField,
        const QStringList& AFields, bool ABuild = true);
    QList<qint32> GetValues(const QStringList& AValues) const;
    QList<qint32> GetValuesEx(const QVariantList& AValues) const;
    const QString& IntValueField() const { return FIntValueField; }
    bool CanReadRecords() const override;
    bool HoldsRecordNumbers() const override { return FIntValueField.trimmed().isEmpty(); }
    void ClearKeys() override { FHash.clear(); }
    void AddKey(const QString& AKey) override;
    void RemoveKey(const QString& AKey) override;

private:
    qint32 CurrentInt() const;
    QString FIntValueField;
    QHash<QString, QList<qint32>> FHash;
};

class THashFiller {
public:
    explicit THashFiller(TDataSet* ADataSet) : FDataSet(ADataSet) { }
    ~THashFiller();
    THashFiller(const THashFiller&) = delete;
    THashFiller& operator=(const THashFiller&) = delete;

    // Registers a lookup over this filler's dataset; others are refused.
    void Add(TDataSetNavigationBase* ALookup);
    void Remove(TDataSetNavigationBase* ALookup);
    void AddCurrentRecord();
    void DeleteCurrentRecord();
    void ClearHash();
    // Adds every record to every lookup (they are not cleared first).
    void ReBuild();
    int Count() const { return static_cast<int>(FList.size()); }

private:
    TDataSet* FDataSet;
    std::vector<TDataSetNavigationBase*> FList;
};

// The text of each value, as key values are given (Null gives "").
QStringList VarRecToStrings(const QVariantList& AValues);

}  // namespace tb
