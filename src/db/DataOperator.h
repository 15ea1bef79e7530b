#pragma once
// TDataOperator wraps one query dataset for the older models and windows:
// it opens the query with the table-prefix macro expanded, tells observers
// before and after every opening, offers hash lookups over the rows, gives
// the current record as name / SQL-value texts for change tracking and hands
// out one identity object per record.
//
// Every operator takes its connection from one process-wide current store
// connection (set when the main connection is bound, switched for a while by
// the import engine) when its dataset is made; later switches leave an
// existing dataset where it is.
// Thread: main thread (the process-wide connection has no lock).

#include "db/TbQuery.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <memory>
#include <vector>

namespace tb {

class TObservable;

class TInstantLocate;
class TInstantLocateMultiValue;
class TInstantLocateValue;
class TTbConnection;

// The identity of one record of one opening; other layers key their
// per-record state by it.
class TRecordObject { };

// One identity object per record number of a query; every object lives
// until the store is cleared (each opening clears it).
class TDataSetRecordObject {
public:
    explicit TDataSetRecordObject(TDataSet* AQuery) : FQuery(AQuery) { }
    // The current record's object, made on first request.
    TRecordObject* GetRecordObject();
    // Drops the current record's slot; later records keep theirs, one down.
    void DeleteRecordObject();
    void Clear();
    qsizetype CreatedCount() const { return static_cast<qsizetype>(FFullList.size()); }

private:
    qsizetype CurrentSlot() const;

    TDataSet* FQuery;
    std::vector<TRecordObject*> FObjectList;  // by record number; slot 0 below 1
    std::vector<std::unique_ptr<TRecordObject>> FFullList;
};

enum TFieldValueGrade { fvgOld, fvgNew, fvgCurrent };

class TDataOperator : public QObject {
public:
    explicit TDataOperator(QObject* AOwner = nullptr);
    TDataOperator(const QString& ASQL, QObject* AOwner);
    ~TDataOperator() override;

    // --- the process-wide connection -----------------------------------------
    // Sets the current and the default connection.
    static void SetConnection(TTbConnection* AConnection);
    // Makes AConnection current (none given: nothing changes).
    static void ChangeConnection(TTbConnection* AConnection);
    // The default connection becomes current again.
    static void ResetConnection();
    static TTbConnection* GetConnection();

    // The query, made on first use on the current connection.
    TTbQuery& DataSet();
    bool HasDataSet() const { return FDataSet != nullptr; }

    // Opens ASQL ("/*PREFIX*/" expanded by the connection); a failure is
    // logged, not thrown. Observers run before and after, also then.
    void Activate(const QString& ASQL);
    // The same, keeping the cursor's position and the controls quiet while
    // an open dataset is reopened.
    void ActivateWithPosSaving(const QString& ASQL);
    // False for a blank SQL text or a failing open (logged with the text).
    static bool OpenDataSet(TTbQueryBase& ADataSet);

    void AppendRecord();  // append, then post
    void Edit();  // unless already editing
    void Post();

    TDataField& Field(const QString& AName);  // throws for an unknown name
    TDataField& Field(int AIndex);
    TDataField* FindField(const QString& AName);
    bool IncludesField(const TDataField* AField) const;

    // Two entries per field in field order: its name and its value as SQL
    // text of the given grade (old, new or current); Null gives "".
    static QStringList GetDataSetRecord(TDataSet& ADataSet, TFieldValueGrade AValueGrade);
    QStringList OriginRecord() { return GetDataSetRecord(DataSet(), fvgOld); }
    QStringList CurrentRecord() { return GetDataSetRecord(DataSet(), fvgNew); }

    // Hash lookups, built at once over the open dataset; each Enable
    // replaces the one before.
    void EnableInstantLocate(const QStringList& AFields);
    bool InstantLocate(const QVariantList& AValues, bool AGoToRecord);  // false when none
    void DisableInstantLocate();
    void EnableInstantLocateValue(const QStringList& AFields, int ADefValue, const QString& AField);
    QVariant InstantLocateValue(const QVariantList& AValues) const;  // Null when none
    void DisableInstantLocateValue();
    // AIntField blank: record numbers.
    void EnableRecNoAssignment(const QStringList& AFields, const QString& AIntField);
    QList<qint32> GetRecNumbers(const QVariantList& AValues) const;  // empty when none
    void DisableRecNoAssignment();
    TInstantLocate* InstantLocateField() const { return FInstantLocate.get(); }

    TRecordObject* GetRecordObject();
    TRecordObject* RecordObject() { return GetRecordObject(); }
    void DeleteRecordObject();

    QStringList& DataInfo() { return FDataInfo; }
    TObservable& BeforeOpenEvents();
    TObservable& AfterOpenEvent();

private:
    TDataSetRecordObject& RecordObjects();

    std::unique_ptr<TTbQuery> FDataSet;
    std::unique_ptr<TInstantLocate> FInstantLocate;
    std::unique_ptr<TInstantLocateValue> FInstantLocateValue;
    std::unique_ptr<TInstantLocateMultiValue> FRecNoAssignment;
    QStringList FDataInfo;
    std::unique_ptr<TDataSetRecordObject> FDSRecordObject;
    std::unique_ptr<TObservable> FBeforeOpenEvents;
    std::unique_ptr<TObservable> FAfterOpenEvent;
};

}  // namespace tb
