#pragma once
// TSharedModelGetDataBase: the base of every read model, the object that
// loads the rows of one list (products, orders, a lookup list...) page by
// page, filtered, searched and sorted. A subclass names its main table and
// id column and lists its data columns; the base builds the SELECT, its
// record-count form and the one-row refresh form, opens them, keeps lookup
// indexes over the loaded rows and refreshes itself on the entity-change
// notices it subscribed to. Only RefreshQuery, AllPagesRecordCount and
// RefreshRecord run SQL (and the key step of a page, below); edits of loaded
// rows (values, appended, inserted and deleted rows) stay in memory.
//
// A model whose key is an integer column may page by keys (UsePagedKeys,
// model/PagedKeys.h): a page then reads its keys first and joins only
// those rows, equal sort values are ordered by the key, and a deep page
// starts from the end or from a kept anchor near it. Every statement is
// built from a TSelectRequest; the hooks see the one being built through
// Request().
// Thread: main thread.

#include "db/InstantLocate.h"
#include "foundation/PubSubEntityChange.h"
#include "model/ModelInterfaces.h"
#include "model/SharedModelGetDataBaseFilters.h"
#include "model/TbModelQuery.h"

#include <QtCore/QHash>
#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <functional>
#include <memory>

namespace tb {

class TDataSet;
class TDatabaseInfo;
class TPagedKeys;
struct TPageWalk;
struct TSelectRequest;
class TMySqlConnection;
class TSelectSQLBuilder;

enum TBuildSQLType { bstMainSQL, bstRefreshSQL, bstRecordCountSQL };

// A list of texts that keeps the first of equal ones.
class TUniqueStringList : public QStringList {
public:
    void Add(const QString& A)
    {
        if (!contains(A))
            append(A);
    }
};

class TSharedModelGetDataBase : public QObject, public virtual IModelGetData {
public:
    using TBeforeBuildSQLEvent = std::function<void(TSelectSQLBuilder&, TBuildSQLType)>;

    explicit TSharedModelGetDataBase(QObject* AOwner = nullptr);
    ~TSharedModelGetDataBase() override;

    QString MainTableName() const { return GetMainTableName(); }
    QString IdFieldName() const { return GetIdFieldName(); }
    TTbModelQuery& DataSet() { return *FDataSet; }
    const TTbModelQuery& DataSet() const { return *FDataSet; }
    TUniqueStringList& DataFields() { return FDataFields; }

    int RowsPerPage() const { return FRowsPerPage; }
    void SetRowsPerPage(int A) { FRowsPerPage = A; }
    int PageNumber() const { return FPageNumber; }
    void SetPageNumber(int A) { FPageNumber = A; }
    const QString& OrderByField() const { return FOrderByField; }
    void SetOrderByField(const QString& A) { FOrderByField = A; }
    bool OrderByDescending() const { return FOrderByDescending; }
    void SetOrderByDescending(bool A) { FOrderByDescending = A; }
    TDateTimePeriod& FilterByPeriod() { return FFilterByPeriod; }
    TFilterById& FilterByIds() { return FFilterByIds; }
    TFilterById& FilterByExternalIds() { return FFilterByExternalIds; }
    TFilterBySearch& FilterBySearch();  // created on first use
    void ClearFilterBySearch() { FFilterBySearch.reset(); }
    TFiltersBy& Filters() { return FFilters; }
    void SetOnBeforeBuildSQL(TBeforeBuildSQLEvent A) { FOnBeforeBuildSQL = std::move(A); }

    // Loading.
    void RefreshQuery();
    void RefreshQueryWithId(const QVariant& AId);
    void RefreshQueryWithExternalId(const QVariant& AId);
    void CloseQuery();
    QString GetMainSql();
    // The ids of every row of the list under its filters, in ascending
    // order, read row by row from the server into a packed list (no rows
    // are loaded); a row whose id is not a whole number is left out.
    QList<qint32> ReadAllIds();
    // The list's statement of that type.
    QString BuildSQL(TBuildSQLType ABuildSQLType);
    // A statement of the list built for ARequest (the keys of a page, ...).
    QString BuildSQL(TBuildSQLType ABuildSQLType, const TSelectRequest& ARequest);
    // The statement of the current page without the key step: what the
    // list would run without paged keys (the benchmarks compare with it).
    QString GetPlainPageSql();
    // Deep paging; null when the model pages with LIMIT alone.
    TPagedKeys* PagedKeys() const { return FPagedKeys.get(); }
    // The count read last, when it was read for the current filters; -1
    // otherwise (and without paged keys).
    int KnownRecordCount();
    // The rows of all pages (SELECT COUNT(*) over the filtered statement);
    // -1 when it fails.
    int AllPagesRecordCount();
    // Told of every count read for the record-count statement ACountSql:
    // by AllPagesRecordCount, or by a list that counted on a session of its
    // own meanwhile. The base keeps nothing.
    virtual void RecordCountRead(const QString& ACountSql, int ACount);
    // A list that counted on a session of its own runs these statements
    // next on that session, after it told the count ACount of ACountSql:
    // what the model keeps beside the count (the page anchors of paged keys).
    virtual QStringList ReadsAfterCount(const QString& ACountSql, int ACount);
    // The rows of one of them (null when it failed), for the count of
    // ACountSql.
    virtual void RowsReadAfterCount(
        const QString& ACountSql, const QString& ASql, const TDataSet* ARows);
    // Re-reads the current row through the refresh statement.
    virtual void RefreshRecord();
    // Rows of the statement ASQL of this model read elsewhere (on a session
    // of a worker, ahead of their use): the next statement this model would
    // run that is exactly ASQL takes them instead of running. A later call
    // replaces them; null drops them.
    void SetRowsReadAhead(const QString& ASQL, std::unique_ptr<TMySqlResult> ARows);

    // Cursor and values.
    void First() override;
    void Next() override;
    bool GetEof() const override;
    bool Eof() const { return GetEof(); }
    bool Active() const { return FDataSet->Active(); }
    int RecordCount() const;
    bool GoToRecNo(int ARecNo);  // 1-based; moves only within the loaded rows
    TDataField* GetField(const QString& AFieldName) const override;
    QVariant GetFieldValue(const QString& AFieldName) const override;
    void SetFieldValue(const QString& AFieldName, const QVariant& AValue) override;
    bool IdIsActive(const QVariant& AId) const override;
    QVariant GetId() const override;
    QVariant Id() const { return GetId(); }
    TDataField* IdField() const { return GetField(GetIdFieldName()); }
    bool IsFieldExist(const QString& AFieldName) const { return GetField(AFieldName) != nullptr; }
    bool FieldIsNull(const QString& AFieldName) const;
    QString FieldAsString(const QString& AFieldName) const;
    int FieldAsIntDef(const QString& AFieldName, int ADefault) const;
    virtual double FieldAsFloatDef(const QString& AFieldName, double ADefault) const;
    QDateTime FieldAsDateTimeDef(const QString& AFieldName, const QDateTime& ADefault) const;

    // Local edits of the loaded rows, never written to the database. A
    // posted insertion enters the lookups; a deleted row leaves them first.
    void Append();
    void Insert();
    void Edit();
    void Post();
    void Cancel();
    void Delete();

    // Lookups by key columns over the loaded rows (keys trimmed and case
    // folded), built when enabled and rebuilt at every refresh. Each Enable
    // replaces the lookup of its kind; one never enabled answers false,
    // Null or an empty list.
    THashFiller& HashFiller() { return *FHashFiller; }
    void EnableInstantLocate(const QStringList& AFields);
    void EnableInstantLocate() { EnableInstantLocate({GetIdFieldName()}); }
    bool InstantLocate(const QStringList& AValues, bool AGoToRecord);
    bool InstantLocateEx(const QVariantList& AValues, bool AGoToRecord);
    // Key columns to the value of AField; ADefValue for a missing key.
    void EnableInstantLocateValue(
        const QStringList& AFields, const QString& AField, const QVariant& ADefValue);
    QVariant InstantLocateValue(const QStringList& AValues) const;
    QVariant InstantLocateValueEx(const QVariantList& AValues) const;
    // False when the key is there already (or nothing is enabled).
    bool AddToInstantLocateValue(const QStringList& AIdents, const QVariant& AValue);
    void DeleteValueLocateValue(const QStringList& AIdents);
    // Key columns to the integers of AIntField (record numbers when blank).
    void EnableInstantLocateMultiValue(const QStringList& AFields, const QString& AIntField);
    QList<qint32> GetInstantLocateMultiValues(const QStringList& AValues) const;
    QList<qint32> GetInstantLocateMultiValuesEx(const QVariantList& AValues) const;

    // Entity-change notices of these kinds refresh the model.
    void SubscribeForChanges(const TEntityChanges& AEntityChanges);

protected:
    friend class TPagedKeys;

    // From now on the pages are read by keys (AKeys made on this model).
    void UsePagedKeys(std::unique_ptr<TPagedKeys> AKeys);
    // The statement being built and its type (the list's page statement
    // when none is).
    const TSelectRequest& Request() const;
    TBuildSQLType BuildType() const { return FBuildType; }
    // The statement being built selects the column.
    bool SelectsField(const QString& AField) const;
    // The sort column has an expression (a list sorted by one without
    // would not sort).
    bool HasSortExpression();
    // The keys of a page's walk read by a way of the model's own (an index
    // it knows); empty for the list's statement of the keys. Called while
    // a page statement is built; may run statements.
    virtual QString WalkKeysSql(const TPageWalk&) { return {}; }

    virtual TDatabaseInfo* GetDatabaseInfo() const = 0;
    virtual TMySqlConnection& GetConnection() const = 0;
    virtual QString GetTablePrefix() const = 0;
    virtual void OpenQuery(TTbModelQuery& AQuery) = 0;
    virtual QString GetMainTableName() const = 0;
    virtual QString GetIdFieldName() const = 0;
    virtual QString GetExternalIdFieldName() const { return GetIdFieldName(); }
    virtual QString GetDateFilterFieldName() const { return {}; }
    virtual void AfterQueryOpened() { }
    virtual QString GetFieldExpression(TSelectSQLBuilder& ABuilder, const QString& AField);
    virtual void AddSelectField(TSelectSQLBuilder& ABuilder, const QString& AField);
    virtual void DoBeforeBuildSQL(TSelectSQLBuilder& ABuilder, TBuildSQLType ABuildSQLType);
    virtual void AfterBuildSQL(TSelectSQLBuilder&, TBuildSQLType) { }
    virtual void AddFilterConditions(TSelectSQLBuilder& ABuilder);
    virtual void AfterRecordRefreshed() { }
    virtual void AfterRefreshQuery() { }
    virtual void EntityChanged(TEntityChanges& AEntityChanges);
    virtual bool CanOrderByField(const QString& AOrderByFieldName) const;

    // A column of the main table in the schema metadata.
    bool IsMainTableField(const QString& AField) const;
    // True when the shop keeps the field's text escaped (model/ShopText.h):
    // a text searched in it is looked for in that form too.
    virtual bool IsShopTextField(const QString&) const { return false; }
    // Runs a statement on the model's connection (no macro expansion: the
    // model's statements carry the real prefix).
    std::unique_ptr<TMySqlResult> RunQuery(const QString& ASQL);
    // A lookup over the loaded rows, built now and kept in step from now on.
    template <class T> void Register(std::unique_ptr<T>& ASlot, std::unique_ptr<T> ALookup)
    {
        ASlot = std::move(ALookup);
        ASlot->ReBuild();
        FHashFiller->Add(ASlot.get());
    }

private:
    // The model's own lookups, for the edits that shift record numbers.
    QList<TDataSetNavigationBase*> OwnLookups() const;
    void OnEntityChanged(TEntityChanges& AEntityChanges) { EntityChanged(AEntityChanges); }

    std::unique_ptr<TTbModelQuery> FDataSet;
    std::unique_ptr<THashFiller> FHashFiller;  // before the lookups: they leave it when freed
    TBeforeBuildSQLEvent FOnBeforeBuildSQL;
    TUniqueStringList FDataFields;
    int FRowsPerPage = 0;
    int FPageNumber = 0;
    TDateTimePeriod FFilterByPeriod;
    bool FOrderByDescending = false;
    QString FOrderByField;
    std::unique_ptr<TFilterBySearch> FFilterBySearch;
    TFiltersBy FFilters;
    TFilterById FFilterByIds;
    TFilterById FFilterByExternalIds;
    TUniqueStringList FInternalDataFields;
    TEntityChanges FEntityChanges;
    std::unique_ptr<TInstantLocate> FInstantLocate;
    std::unique_ptr<TInstantLocateValue> FInstantLocateValue;
    std::unique_ptr<TInstantLocateMultiValue> FInstantLocateMultiValue;
    std::unique_ptr<TPagedKeys> FPagedKeys;
    const TSelectRequest* FRequest = nullptr;  // while a statement is built
    QString FRowsReadAheadSql;
    std::unique_ptr<TMySqlResult> FRowsReadAhead;
    TBuildSQLType FBuildType = bstMainSQL;

protected:
    std::unique_ptr<TInstantLocate> FInstantLocateById;
};

}  // namespace tb
