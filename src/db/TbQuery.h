#pragma once
// The query datasets. TTbQueryBase runs SQL on a store connection (with
// "&macro" texts expanded and checked as fragments, the table-prefix macro
// expanded by the connection and ":param" values rendered by its escaping)
// and opens a dataset on the stored result, which stays the dataset's row
// store. Every statement goes out with the query as its sender, so the SQL
// monitor and capture of the store connection see it like any other. TTbQuery adds calculated
// columns whose values are computed once per record and then served from a per-record cache, saving
// and restoring the position by record number or key, a data-event
// callback, pairs of bound queries that copy field edits into each other,
// and the write-back of posts and deletes to the one table the fields come
// from (by its primary key).
// Thread: the thread that owns the connection.

#include "db/CalcFieldsCache.h"
#include "platform/dataset/DataSet.h"
#include "platform/dataset/SqlParams.h"
#include "platform/mysql/MySqlMonitor.h"

#include <QtCore/QList>
#include <QtCore/QPair>

#include <functional>
#include <memory>

namespace tb {

class TMySqlConnection;
class TTbConnection;

class TTbQueryBase : public TDataSet, public TMySqlStatementSender {
public:
    explicit TTbQueryBase(TTbConnection* AConnection = nullptr);
    ~TTbQueryBase() override;

    // The connection to use when none is given; the base has none.
    virtual TTbConnection* GetDefaultConnection() const { return nullptr; }
    // AConnection, or the default connection when AConnection is none.
    static std::unique_ptr<TTbQueryBase> CreateAndSet(TTbConnection* AConnection);

    TTbConnection* Connection() const { return FConnection; }
    void SetConnection(TTbConnection* AConnection) { FConnection = AConnection; }

    // The query's statements are seen by the monitor but never captured
    // (the program's own bookkeeping).
    void SetMonitorIgnored(bool AOn) { FMonitorIgnored = AOn; }
    bool isMonitorIgnored() const override { return FMonitorIgnored; }

    // The SQL text as it stands (no macro expansion here); parameters are
    // taken from it, keeping the values of those that keep their names.
    virtual void SetSQL(const QString& ASQL);
    const QString& SQL() const { return FSQL; }
    TSqlParams& Params() { return FParams; }
    TSqlParam& ParamByName(const QString& AName) { return FParams.paramByName(AName); }
    // AValue must be one safe SQL fragment (ESqlBuilderError otherwise).
    void SetMacro(const QString& AName, const QString& AValue);
    // The text the server receives: macros expanded, then the table-prefix
    // macro, then parameters rendered (a value never becomes a macro).
    QString FinalSQL() const;

    void Open();
    void Open(const QString& ASQL);  // SetSQL, open, first record
    qint64 ExecuteSQL(const QString& ASQL);  // SetSQL, execute; rows affected
    qint64 Execute();
    // Runs the query again, keeping the fields (and the cursor's record number where it can).
    void Refresh();

protected:
    TTbConnection& RequireStoreConnection() const;
    // The client connection of the store connection.
    TMySqlConnection& RequireConnection() const;
    // Runs a statement of the query's own (write-back, refresh) as its sender.
    qint64 ExecuteOwn(const QString& ASQL);
    // Called with the record count of a new result before the fields are made.
    virtual void OpenCursor(qsizetype) { }
    virtual void OpenFailed() { }
    TTbConnection* FConnection = nullptr;

private:
    bool FMonitorIgnored = false;
    QString FSQL;
    TSqlParams FParams;
    QList<QPair<QString, QString>> FMacros;
};

class TTbQuery : public TTbQueryBase {
public:
    using TDataEventNotification = std::function<void(TDataEvent Event, qintptr Info)>;

    explicit TTbQuery(TTbConnection* AConnection = nullptr);
    ~TTbQuery() override;

    // Calculated columns: take effect when the query is next opened.
    TCalcFieldInfo* AddCalcFieldInfo(const QString& AFieldName, TFieldType AFieldType);
    void RemoveCalcFieldInfo(const QString& AFieldName);
    void ClearCalcFieldInfos() { FCalcFieldInfos.reset(); }
    void GetCalcFieldNames(QStringList& AList) const;
    TCalcFieldInfos* CalcFieldInfos() const { return FCalcFieldInfos.get(); }
    TCalcFieldsCache* CalcsFieldCache() const { return FCalcsFieldCache.get(); }

    // Positions: by record number, or by the value of PositionKeyFieldName.
    void SetPositionKeyFieldName(const QString& AName) { FPositionKeyFieldName = AName; }
    const QString& PositionKeyFieldName() const { return FPositionKeyFieldName; }
    void SavePositon();
    void RestorePosition();
    void DisableControlsAndSavePos();
    void EnableControlsAndRestorePos();
    const QVariant& SavedPosition() const { return FSavedPosition; }

    void SetOnDataEvent(TDataEventNotification AEvent) { FOnDataEvent = std::move(AEvent); }
    void SetOnBindedDataEvent(TDataEventNotification AEvent)
    {
        FOnBindedDataEvent = std::move(AEvent);
    }
    void SetOnAfterCreateFields(TNotifyEvent AEvent) { FOnAfterCreateFields = std::move(AEvent); }
    void SetAfterRecordRefresh(TNotifyEvent AEvent) { FAfterRecordRefresh = std::move(AEvent); }
    void SetSynchronization(bool AOn) { FSynchronization = AOn; }
    bool Synchronization() const { return FSynchronization; }

    // Binds AQuery to this one (and, with AFeedBack, this one to AQuery):
    // field edits here are copied into its fields of the same name. A bound
    // query that is destroyed leaves the list.
    void BindWithQuery(TTbQuery* AQuery, bool AFeedBack);
    const QList<TTbQuery*>& BindedQueries() const { return FBindedQueries; }
    void BindedDataEvent(TDataEvent Event, qintptr Info);
    // The default bound-query handler: copies a changed field by name.
    void BindedQueryEdit(TDataEvent Event, qintptr Info);

    // Re-reads the current record from its table (needs the write-back table).
    void RefreshRecord();

    // The table posts and deletes are written to: the one table every data
    // field comes from, when the result has its primary key; empty when the
    // query is read-only. The text is the back-quoted name, ready for SQL.
    const QString& UpdatingTable() const { return FUpdatingTable; }
    // Overrides what was detected: ATable is a table name (the prefix macro
    // expanded), quoted here as one identifier; empty makes the query
    // read-only. Never SQL text.
    void SetUpdatingTable(const QString& ATable);
    // After an insert, the auto-increment field gets the new id (off by default).
    void SetAutoSetIdentityField(bool AOn) { FAutoSetIdentityField = AOn; }

protected:
    void OpenCursor(qsizetype ARecordCount) override;
    void OpenFailed() override;
    QList<TDataFieldDef> calculatedFieldDefs() const override;
    void afterCreateFields() override;
    void doAfterOpen() override;
    void doAfterClose() override;
    void doOnCalcFields() override;
    void dataEvent(TDataEvent event, qintptr info) override;
    void internalPost(bool inserting) override;
    void internalDelete() override;
    void afterInternalPost(bool inserted, qsizetype recNo) override;
    void afterInternalDelete(qsizetype recNo) override;

private:
    void Unbind(TTbQuery* AQuery);
    QList<TDataField*> KeyFields() const;
    QString KeyCondition(bool AOld) const;

    TDataEventNotification FOnDataEvent;
    TDataEventNotification FOnBindedDataEvent;
    std::unique_ptr<TCalcFieldsCache> FCalcsFieldCache;
    std::unique_ptr<TCalcFieldInfos> FCalcFieldInfos;
    QString FPositionKeyFieldName;
    QVariant FSavedPosition;
    TNotifyEvent FOnAfterCreateFields;
    TNotifyEvent FAfterRecordRefresh;
    QList<TTbQuery*> FBindedQueries;
    QList<TTbQuery*> FBoundBy;  // queries that have this one in their list
    bool FNeedSynchronize = false;
    bool FSynchronization = true;
    QString FUpdatingTable;
    bool FUpdatingTableSet = false;
    bool FAutoSetIdentityField = false;
};

}  // namespace tb
