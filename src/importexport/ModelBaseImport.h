#pragma once
// TModelBaseImport: the older import engine. It turns the rows of one
// portion of a CSV file (the in-memory import dataset that the pre-import
// model fills) into statements against the shop and runs them: every row
// creates a new entity or modifies an existing one as the import method
// says, the statements of many rows go to the server in one multi-statement
// round trip, and a row is never left half-written (its statements run in a
// transaction where the entity's tables are transactional; elsewhere a new
// record whose later statement failed is deleted again). Counts created,
// modified and skipped rows over the whole import and writes the before /
// after summary of the operation log.
// The entity derives from it: its field list class, its statements, the
// id lookup SQL and the description of the database state.
// Thread: one thread at a time (the connection's).

#include "importexport/FieldsListBase.h"

#include "platform/dataset/FieldType.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <future>
#include <memory>
#include <optional>
#include <vector>

namespace tb {

class TMySqlError;
class TRegionalDataConverter;
class TTbConnection;
struct TImportFileInfo;

// One portion of rows as texts: named fields (the labels), records appended
// and posted by the pre-import model, read by the engine. Record numbers
// run from 1. Each record remembers the data row of the file it came from,
// for the error lines.
class TImportDataSet {
public:
    void SetFields(const QStringList& ANames, const QStringList& ADisplayLabels);
    const QStringList& FieldNames() const { return FNames; }
    const QStringList& DisplayLabels() const { return FDisplayLabels; }
    int FieldCount() const { return int(FNames.size()); }
    int FieldIndex(const QString& AName) const;  // -1 when absent
    bool HasField(const QString& AName) const { return FieldIndex(AName) >= 0; }

    // Empties the records (the fields stay).
    void Open();
    void Close();
    bool Active() const { return FActive; }

    // A new record, every field unset; Post keeps it, Cancel drops it.
    void Append();
    void SetFieldText(int AIndex, const QString& AText);
    void SetFieldText(const QString& AName, const QString& AText);
    void SetSourceRow(qint64 ARow, qint64 ALine);
    void Post();
    void Cancel();
    bool Editing() const { return FEditing; }

    int RecordCount() const { return int(FRecords.size()); }
    void First();
    void Next();
    bool Eof() const;
    int RecNo() const { return FCurrent + 1; }  // 0 when empty
    void MoveTo(int ARecNo);

    // Of the current (or the appended) record; empty for an unset field.
    QString FieldText(int AIndex) const;
    QString FieldText(const QString& AName) const;
    bool FieldIsSet(int AIndex) const;
    // The data row of the file (from 1) and its line; 0 when not set.
    qint64 SourceRow() const;
    qint64 SourceLine() const;

private:
    struct TRecord {
        QStringList values;  // null: unset
        qint64 row = 0;
        qint64 line = 0;
    };
    const TRecord* Current() const;

    QStringList FNames;
    QStringList FDisplayLabels;
    QHash<QString, int> FIndex;
    std::vector<TRecord> FRecords;
    TRecord FPending;
    bool FEditing = false;
    bool FActive = false;
    int FCurrent = 0;
};

struct TImportBaseOptions {
    virtual ~TImportBaseOptions() = default;

    // 0 add new and modify existing; 1 add only (existing ones skipped);
    // 2 modify only (new ones skipped); 3 just add (every row is new).
    int ImportMethod = 0;
    QString MultiValueSeparator;
    // Comma list of the identification fields (labels = DB columns of the
    // main table).
    QString IDFields;
    // Rows whose statements go to the server in one round trip (below 1: 1).
    int NumberOfRecordToPost = 200;
    // The number of rows of the portion; true cancels.
    std::function<bool(int ARowCount)> OnImportStart;
    // After each row with the dataset's record number; true cancels (the
    // rows before are written first).
    std::function<bool(int ARecNo)> OnImportProcess;
};

struct TImportCounters {
    int Added = 0;
    int Modified = 0;
    int Skipped = 0;
    QDateTime StartTime;
};

struct TImportValueInfo {
    QString TableName;
    QString FieldName;
    int LanguageID = -1;
    QVariant Value;  // the SQL literal (quoted and escaped), or "NULL"
    QString Text;  // the field's text as imported
};
using TArrayOfImportValueInfo = QList<TImportValueInfo>;

struct TImportRecordIdentity {
    bool IsNew = false;
    qint64 ID = -1;
};

class TModelBaseImport {
public:
    TModelBaseImport();
    virtual ~TModelBaseImport();
    TModelBaseImport(const TModelBaseImport&) = delete;
    TModelBaseImport& operator=(const TModelBaseImport&) = delete;

    virtual TImportBaseOptions& GetBaseOptions() = 0;
    TImportBaseOptions& BaseOptions() { return GetBaseOptions(); }

    // The fields the entity offers; the labels one a line.
    QString GetFieldList();
    const TImportFields& Fields() const { return FFields; }
    QString GetIDFieldList() const;
    // DB names of the main table's fields, comma separated.
    QString GetMainTableFields() const;
    QString GetDBFieldName(const QString& ALabel) const;
    // The registered type, else the string type.
    TFieldType GetFieldTypeByLabel(const QString& ALabel) const;
    const QString& MainIDField() const { return FMainIDField; }

    // A new, unopened dataset with a field per known label of AFields (one
    // a line); AFields blank: the current one. Null on failure (logged).
    TImportDataSet* GetImportDataSet(const QString& AFields);
    TImportDataSet* ImportDataSet() const { return FImportDataSet.get(); }
    // A new, unopened dataset with the fields of the current one (null
    // without one): the next portion is filled into it while this one is
    // written (ImportPortionRun.h).
    std::unique_ptr<TImportDataSet> NewImportDataSet() const;
    // Between portions: the dataset filled aside and the record -> id map
    // of its fill become the engine's; its own dataset and map go back in
    // their place, to be filled again.
    void SwapImportDataSet(std::unique_ptr<TImportDataSet>& ADataSet, QHash<int, qint64>& AIDMap);
    // Dataset record number -> entity id known for that row.
    QHash<int, qint64>& PreparedIDMap() { return FPreparedIDMap; }

    void AddRelatedTable(const QString& ATable, const QString& ATargetTable);
    QHash<QString, TArrayOfImportValueInfo>& TableAssignment() { return FTableAssignment; }

    // Once per import: the state before, counters to 0, the clock started.
    void InitializeImportProcess();
    // Reads now what the first row of the import would read from the shop
    // for the identification of existing records (the key and id of each),
    // while the first portion is filled on another thread
    // (ImportPortionRun.h). Once per import; a failure is left for the
    // first row, which reads it again and reports it.
    void ReadIdentificationAhead();
    // Imports the current portion. True when the user cancelled; false when
    // the portion ran to its end or an error stopped it (ImportErrors).
    virtual bool ExecuteImport();
    // Row errors of the current portion: at most 100 lines, then "Too many
    // errors ... ".
    const QStringList& ImportErrors() const { return FImportErrors; }
    void AddImportError(const QString& AText);
    const TImportCounters& ImportCounters() const { return FImportCounters; }
    // The before / after summary of the operation log (CR LF lines).
    QString GetBeforeAfterInfo(const TImportFileInfo& AFileInfo);
    QString GetResultsInfo(const TImportFileInfo& AFileInfo);

    // SQL that reads the current values of AFields of that table (and
    // language) with the entity id; the pre-import model's field-value
    // lookups use it.
    virtual QString GetFieldValuesSQL(
        const QString& ATableName, const QString& AFields, int ALangId) = 0;

    // Called when the merged statements of a batch failed on tables without
    // transactions, before what they wrote of its new records goes again.
    std::function<void()> OnMergedBatchUndo;

    void SetConnection(TTbConnection* AConnection) { FConnection = AConnection; }
    // The one set, else the process-wide current store connection.
    TTbConnection& Connection() const;

    // A value as an SQL literal through the connection's escaping ('' for
    // an empty text).
    QString SQLText(const QString& AValue) const;
    // `name`.
    static QString SQLName(const QString& AName);
    // The shop's table: `<prefix>ATable`. Row statements name their tables
    // so rather than through the prefix macro, which would also be replaced
    // inside a value.
    QString TableName(const QString& ATable) const;

protected:
    virtual void FinalizeImport() { }
    virtual void BeforeImport() { }
    // Runs one batch (a multi-statement text). Throws the server's error
    // (TMySqlError, with the statements completed before the failing one).
    virtual void ExecuteStatements(const QStringList& AStatements);
    // Every statement of the current row of the dataset, one per item, from
    // TableAssignment.
    virtual QStringList GetRecordSQL(const TImportRecordIdentity& AIdentity) = 0;
    // The statements that remove the entity with that id from every table
    // the shop clears on a delete.
    virtual QStringList GetDeleteSQL(qint64 AID) = 0;
    // A SELECT of those fields over every existing entity.
    virtual QString GetIDAssignmentSQL(const QString& AFieldList) = 0;
    // The largest id in use (re-read when a new id collides).
    virtual qint64 GetMaxMainID() = 0;
    // Lines describing the database state for the log.
    virtual QString GetEntityInfo() = 0;
    virtual QString GetMainTableName() const = 0;
    // The tables (without prefix) the entity's row statements write.
    virtual QStringList GetWrittenTables() const = 0;

    // An identification value as the database gives it, in the form the
    // file holds it (an entity that stores texts escaped decodes them).
    virtual QString IdentificationValue(const QString& AField, const QString& ADBValue) const
    {
        (void)AField;
        return ADBValue;
    }
    // The SQL literal of a dataset field's text (FillTableAssignment).
    virtual QVariant FieldValueToSQLValue(const QString& ALabel, const QString& AText);
    // A row whose statements were made was not written (its statements
    // failed, or never reached the server): what the entity created or
    // remembered for it outside those statements is to be undone. ARow is
    // the file's data row, else the dataset's record number.
    virtual void RowRejected(qint64 ARow) { (void)ARow; }
    // Whether the rows of a batch may be written as multi-row statements
    // (ImportStatementMerger.h): every row statement names only its own
    // record, so the rows' statements of one table go together. A batch
    // whose merged statements fail is written row by row, which names the
    // bad row.
    virtual bool MergesRowStatements() const { return false; }
    // The records created since the id assignment was read (by this run, or
    // beside it) with one of these identification values: a SELECT of the
    // columns GetIDAssignmentSQL(AFieldList) reads, of the records above
    // AAboveID whose field AIDFields[i] holds one of AValues[i] (in any form
    // the entity stores it; more rows are fine, the keys are compared after),
    // in id order. Empty: the entity has none, and the run keeps the key of
    // every record it created in memory instead of only the portion's.
    virtual QString GetCreatedIDLookupSQL(const QString& AFieldList, const QStringList& AIDFields,
        const QList<QStringList>& AValues, qint64 AAboveID)
    {
        (void)AFieldList;
        (void)AIDFields;
        (void)AValues;
        (void)AAboveID;
        return {};
    }
    // Called from GetRecordSQL: the current row is not to be written (the
    // entity has logged why). It is counted skipped, RowRejected undoes what
    // was made for it and a new row's id is not kept.
    void RefuseRow() { FRowRefused = true; }

    TRegionalDataConverter* FRegionalDataConverter = nullptr;  // not owned
    TImportFields FFields;
    TFieldsListClass FFieldsListClass;  // set by the entity before InitFields
    QString FMainIDField;
    qint64 FMaxMainID = 0;
    QHash<QString, QString> FRelatedTablesList;
    QHash<QString, TFieldType> FFieldTypeList;
    QHash<QString, qint64> FImportedIDAssignment;  // identification key -> new id
    // The entity calls it in its constructor once FFieldsListClass is set.
    void InitFields();

private:
    // A row whose statements wait for the next round trip.
    struct TQueuedRow {
        int recNo = 0;
        qint64 sourceRow = 0;
        TImportRecordIdentity identity;
        QString key;  // identification key of a new row (blank: none)
        QStringList statements;
        bool retried = false;
        // The row the owner counts it by: its source row when known.
        qint64 RowNumber() const { return sourceRow > 0 ? sourceRow : recNo; }
    };
    // "INSERT INTO <main table> ", how the record's own insert starts.
    QString MainInsertHead() const;
    void PrepareIDFields();
    void FillTableAssignment();
    TImportRecordIdentity IdentifyRecord();
    QString IdentificationKey() const;
    void BuildIDAssignment();
    // The portion's keys of records created since BuildIDAssignment, read
    // into FImportedIDAssignment; false when the entity has no such look-up.
    bool LookUpCreatedKeys();
    // The key and id columns of a result of GetIDAssignmentSQL; each row's
    // key and id into AInto (the first of a key kept; with AOnly, only those
    // keys), the largest id into AMaxID.
    void ReadIDAssignment(const QString& ASql, QHash<QString, qint64>& AInto,
        const QSet<QString>* AOnly, qint64* AMaxID);
    // Runs the queued rows; counts and reports them.
    void FlushBatch();
    void RunRows(std::vector<TQueuedRow>& ARows);
    // How the rows of a batch go to the server: runs of rows gathered into
    // multi-row statements (ImportStatementMerger.h), and rows that go
    // alone. Made from the rows' statements only, so on any thread.
    struct TMergeSegment {
        std::vector<size_t> Rows;  // indexes into the batch, in order
        QStringList Statements;  // the merged statements; empty: alone
    };
    static std::vector<TMergeSegment> PlanMerge(
        const std::vector<TQueuedRow>& ARows, bool ATransactional, bool ARowConstructors);
    // The batch planned aside, run now in its order.
    void RunPlannedBatch();
    // The batch planned aside goes as soon as its plan is made and the
    // server has ended the one before, rather than once the next batch's
    // rows are made: the server does not wait for our rows (at the start of
    // a portion above all). Never waits.
    void RunPlannedBatchWhenServerFree();
    // Rows whose statements went into AStatements, run as one; row by row
    // when they fail.
    void RunMergedSegment(std::vector<TQueuedRow>& ARows, QStringList AStatements);
    // Of these new records' ids, the ones that are in the main table.
    QList<qint64> ExistingIDs(const std::vector<TQueuedRow>& ARows);
    void RowDone(const TQueuedRow& ARow);
    // The row's statement AStatement failed; what ran before it is undone
    // (rolled back, or deleted again for a new record). Retries a new row
    // whose id was taken meanwhile.
    void RowFailed(
        TQueuedRow& ARow, int AStatement, unsigned ACode, const QString& AError, bool ARolledBack);
    void RetryWithNewID(TQueuedRow& ARow);
    bool TablesTransactional();
    QString RowName(int ARecNo, qint64 ASourceRow) const;

    TTbConnection* FConnection = nullptr;
    std::unique_ptr<TImportDataSet> FImportDataSet;
    QHash<int, qint64> FPreparedIDMap;
    QHash<QString, TArrayOfImportValueInfo> FTableAssignment;
    QStringList FArrayOfIDFields;
    QHash<QString, qint64> FIDAssignment;
    bool FIDAssignmentBuilt = false;
    qint64 FAssignedUpTo = 0;  // the largest id FIDAssignment read
    QStringList FImportErrors;
    int FImportErrorCalls = 0;
    QString FCachedEntityInfo;
    TImportCounters FImportCounters;
    int FTransactional = -1;  // -1 unknown
    // Whether the server takes table value constructors in a UNION, by
    // the version the store's metadata read (no round trip, no wait for a
    // script in flight).
    bool RowConstructors() const;
    // The ids of ARows' new records that their merged statements wrote.
    QList<qint64> WrittenNewIDs(const std::vector<TQueuedRow>& ARows);
    // The main table's ids of the records that meet ACondition.
    QList<qint64> MainIDsWhere(const QString& ACondition);
    // The session's sql_mode with STRICT_ALL_TABLES added where it is strict
    // for transactional tables only; empty when it needs no change.
    std::optional<QString> FMergedSqlMode;
    QString FSessionSqlMode;
    const QString& MergedSqlMode();
    std::vector<TQueuedRow> FQueue;
    // The merged batch the server runs while the next rows are made
    // (TMySqlConnection::startScript).
    struct TBatchInFlight {
        std::vector<TQueuedRow> Rows;
        QStringList Statements;
        QString StrictMode;
    };
    std::optional<TBatchInFlight> FInFlight;
    // The batch whose merge is planned on a worker thread while the next
    // rows are made; it goes to the server before any later row.
    struct TPlannedBatch {
        std::unique_ptr<std::vector<TQueuedRow>> Rows;
        std::future<std::vector<TMergeSegment>> Plan;
    };
    std::optional<TPlannedBatch> FPlanned;
    // Waits for the batch in flight: its rows counted, or, when it failed,
    // undone and written again row by row.
    void FinishInFlight();
    // The merged statements of ARows failed with AError (on tables without
    // transactions the session's mode is put back already): what they
    // wrote goes again and the rows go one by one.
    void MergedSegmentFailed(
        std::vector<TQueuedRow>& ARows, const QStringList& AStatements, const TMySqlError& AError);
    bool FRowRefused = false;
    // The statements of ARow made anew; false when the entity refused it
    // (then counted, undone and its key forgotten).
    bool MakeStatements(TQueuedRow& ARow);
};

}  // namespace tb
