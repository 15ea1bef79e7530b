#pragma once
// TSharedModelImportDataBase: the import engine of one entity. It reads a
// source (IReader) portion by portion, gathers consecutive rows into
// records (a row with identification values starts one, rows without them
// continue it), finds the shop record each belongs to through in-memory
// hashes built once per run, skips records by range, import type and skip
// rules, converts and checks the values, writes them through the entity's
// edit model and posts each portion's changes. The same run pointed at an
// in-memory table gives the preview (nothing written, at most 1000 lines).
//
// A record with an error in any cell (a value that does not convert, a row
// the reader could not read whole) is rejected as a whole and named with
// its rows; warnings (a cut text) do not reject. A portion is posted as one
// script, each record's statements together (a new record's own row
// first). When it fails, the failing statement names its record: that one
// is left out and named (its rows written before the failure removed again
// for a new record), the others are posted again (those before it stay
// written when the tables are not transactional); a new id counted on in
// batch mode that the shop took meanwhile is asked again and the record
// retried once. A run in
// which a record was rejected or failed ends irFailure. A cancel asked for
// holds to the end of the run: the records completed before it are posted,
// the one still open is not.
//
// Per-record SQL: each placeholder ":`[SOURCE_FIELD(name)]`" becomes a
// complete quoted literal made by the connection's own escaping (a
// placeholder written inside quotes is refused, so no source text can end
// a literal the SQL text opened), ":`[CURRENT_ID]`" the record's id as an
// integer (-1 when it is none). Each SQL runs once per row of the record
// that gives a value to a source column it names; one naming none runs
// once per record when it holds the id placeholder, a blank one never.
// They run after the portion was posted, for the records that were
// written; those of the others are logged as not run.
//
// Entity subclasses name their edit and read models, the caption and,
// when they have one, the after-import SQL manager class.
// Thread: main thread; the post runs on the applier's worker and the model
// waits for it.

#include "foundation/FormatSettings.h"
#include "foundation/IdList.h"
#include "foundation/StringList.h"
#include "importexport/SharedImportTypes.h"
#include "model/ChangeScriptRunner.h"
#include "model/ChangesManager.h"
#include "model/ConnectionInfoComponent.h"

#include <QtCore/QDateTime>
#include <QtCore/QHash>
#include <QtCore/QList>
#include <QtCore/QSet>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtCore/QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace tb {

class IExpressionEvaluator;
class IReader;
class TAfterImportCustomSqlManager;
class TRegionalDataConverter;
class TSharedModelEditDataBase;
class TSharedModelGetDataBase;
class TTbMemData;

enum TProgressChangeType {
    pctPreparingMain = 0,
    pctStartMain = 1,
    pctMain = 2,
    pctPortionPreparing = 3,
    pctPortionPost = 4,
    pctPreparingAfterImport = 5,
};

// True asks to cancel.
using TOnImportProgressChange = std::function<bool(TProgressChangeType AType, int AProgress)>;

class TSharedModelImportDataBase : public TConnectionInfoComponent {
public:
    using TModelEditDataClass = std::function<TSharedModelEditDataBase*(QObject* AOwner)>;
    using TModelGetDataClass = std::function<TSharedModelGetDataBase*(QObject* AOwner)>;
    using TAfterImportCustomSqlManagerClass =
        std::function<TAfterImportCustomSqlManager*(QObject* AOwner)>;

    // The preview holds at most this many lines.
    static constexpr int kPreviewMaxLines = 1000;

    explicit TSharedModelImportDataBase(QObject* AOwner = nullptr);
    ~TSharedModelImportDataBase() override;

    // Builds the edit model, the after-import manager and the relations;
    // call once after construction (CreateImportModel does).
    void AfterConstruction();
    template <class T, class... TArgs> static T* CreateImportModel(QObject* AOwner, TArgs&&... A)
    {
        auto* model = new T(AOwner, std::forward<TArgs>(A)...);
        model->AfterConstruction();
        return model;
    }

    // Imports the source. The reader is not owned. An error before the
    // first row (an identification relation without column or expression,
    // or whose column the source lacks; a source that cannot be opened) is
    // thrown once the run is finalised (ImportResult irFailure).
    void ExecuteImport(IReader* AReader);
    // The preview of the source into AMemData (not owned): nothing written.
    void FillMemData(IReader* AReader, TTbMemData* AMemData);

    // Configuration keys of the engine (relations, rules, after-import SQL,
    // per-record SQL, import type, separators, record range, formats).
    virtual void SaveOptions(TStringList& AList);
    virtual void LoadOptions(const TStringList& AList, bool AFromFile);
    // Runs the after-import SQL and writes its log to the main log.
    virtual void ExecuteAfterImportActions();

    sharedimport::TImportFields& Fields() { return FFields; }
    QStringList& CustomSqls() { return FCustomSqls; }
    sharedimport::TImportType ImportType() const { return FImportType; }
    void SetImportType(sharedimport::TImportType A) { FImportType = A; }
    void SetOnImportProgressChange(TOnImportProgressChange A)
    {
        FOnImportProgressChange = std::move(A);
    }
    QObject* Progress() const { return FProgress; }
    void SetProgress(QObject* A) { FProgress = A; }
    QString EntityName() const { return GetEntityName(); }
    QString EntityCaption() const { return GetEntityCaption(); }
    QString IdFieldName() const;
    static QString CustomSqlIdParamName() { return QStringLiteral("[CURRENT_ID]"); }
    const QString& MultipleValuesSeparator() const { return FMultipleValuesSeparator; }
    void SetMultipleValuesSeparator(const QString& A) { FMultipleValuesSeparator = A; }
    const QString& MultipleRecordsSeparator() const { return FMultipleRecordsSeparator; }
    void SetMultipleRecordsSeparator(const QString& A) { FMultipleRecordsSeparator = A; }
    static QString ExpressionFieldMacroName() { return QStringLiteral("[DB_FIELD_VALUE]"); }
    static QString ExpressionMacroNamePrefix() { return QStringLiteral("[SOURCE_FIELD("); }
    static QString ExpressionMacroNameSufix() { return QStringLiteral(")]"); }
    TFormatSettings FormatSettings() const;
    void SetFormatSettings(const TFormatSettings& A);
    sharedimport::TRecordSkipRules& RecordSkipRules() { return FRecordSkipRules; }
    const sharedimport::TImportDataErrors& DataErrors() const { return FDataErrors; }
    const sharedimport::TRecordNumberToDbId& RecordNumberToDbId() const
    {
        return FRecordNumberToDbId;
    }
    int FirstRecord() const { return FFirstRecord; }
    void SetFirstRecord(int A) { FFirstRecord = A; }
    int LastRecord() const { return FLastRecord; }
    void SetLastRecord(int A) { FLastRecord = A; }
    int RowIndex() const { return FRowIndex; }
    // The number (from 1) by which the source names the row that the run
    // read as ARow (the 0-based row of DataErrors, RejectedRows and the
    // row-to-id map): they differ after rows the source left out.
    int SourceRowOf(int ARow) const { return FSourceRows.value(ARow, ARow + 1); }
    TIdList& InsertedIds() { return FInsertedIds; }
    TIdList& UpdatedIds() { return FUpdatedIds; }
    TIdList& SkippedIds() { return FSkippedIds; }
    TIdList& SkippedRecords() { return FSkippedRecords; }
    TAfterImportCustomSqlManager* AfterImportCustomSqlManager() const
    {
        return FAfterImportCustomSqlManager;
    }
    sharedimport::TImportResult ImportResult() const { return FImportResult; }
    // Failed posts, rejected records and failed per-record statements.
    const QStringList& PostErrors() const { return FPostErrors; }
    // The source rows (0-based) of the records that were rejected or whose
    // post failed.
    const QList<int>& RejectedRows() const { return FRejectedRows; }
    const QDateTime& LastStartTime() const { return FLastStartTime; }
    const QDateTime& LastFinishTime() const { return FLastFinishTime; }
    // Made afresh at the start of every run after the first.
    TSharedModelEditDataBase* ModelEditData() const { return FModelEditData; }

    // On (the default), an update of an existing record that sets only
    // columns of its own row is recorded from its values without the edit
    // model's rows, where the entity lets it (PrepareOwnRowUpdate); off,
    // every record goes through the edit model's rows.
    void SetOwnRowUpdatesDirect(bool A) { FOwnRowUpdatesDirect = A; }

    // The caption of a field for the log and the wizard.
    virtual QString GetFieldCaption(const QString& AField) const;

    // The statement of one per-record SQL text for row AIndex of the
    // record's values: each source placeholder a complete quoted literal of
    // the connection's escaping (a blank value: the nearest non-blank one
    // above it in the record, else the empty string), the id placeholder
    // the integer. False with AError for a source placeholder written inside
    // quotes.
    bool PrepareCustomSql(const QString& AText, const sharedimport::TImportRecord& AValues,
        int AIndex, int AId, QString& AStatement, QString& AError) const;
    // The field under which the rows the reader could not take as read are
    // filed in DataErrors.
    static QString ReadProblemFieldName() { return QStringLiteral("Source row"); }
    // Told of the number of records each import wrote ("<entity> Imported"):
    // the usage statistics register it at start.
    static void SetImportCountEvent(
        std::function<void(const QString& ACountName, qint64 ACount)> AEvent);

protected:
    virtual void AddInsertedId(int AId);
    virtual void AddUpdatedId(int AId);
    virtual void InitializeImport();
    virtual void FinalizeImport();
    // One relation per field of the edit model: ftWideString, {ifoCanBeId}.
    virtual void FillFields(sharedimport::TImportFields& AFields);
    virtual void InitFields();
    // Once the fields are known: the children of the edit model that the
    // run writes nothing of are left out of it (SetLeftOutInBatch). The
    // base leaves every child in.
    virtual void LeaveOutUnusedChildren() { }
    virtual void PrepareIdLookupModel(TSharedModelGetDataBase& AModel);
    virtual void CreateDbValuesModel(const QStringList& AFieldNames);
    virtual void CreatePreviewField(
        TTbMemData& ATable, const sharedimport::TImportFieldInfo& AInfo);
    virtual void ChangesPosted(const QList<TDataChangeItem>& AChanges);
    virtual void CheckValueLength(const QString& AField, int ARow, QString& AText);
    virtual void SendImportCount(int ACount);
    virtual bool IsSameRecordRow() { return false; }
    virtual void ApplyRow();
    virtual bool ConvertValue(
        const QString& AField, int ARow, QString& AError, QVariant& AValue, const QString& AText);
    virtual void SetCurrentFieldValue(const QString& AField, const QVariant& AValue);
    virtual void StrToFieldValue(
        const QString& AField, const QString& AText, QString& AError, QVariant& AValue);
    virtual bool StartEditRow();
    // Before an update of the existing record CurrentIdInDb() is recorded
    // straight from its values (TSharedModelEditDataBase::BatchUpdateChanges):
    // the edit model made ready as StartEditRow would make it, true when
    // the entity's values may go that way. The base never lets them.
    virtual bool PrepareOwnRowUpdate() { return false; }
    virtual void GetDbFieldValue(const QString& AField, QVariant& AValue);
    virtual void GetChanges(QList<TDataChangeItem>& AChanges);
    virtual TModelEditDataClass GetModelEditDataClass() const = 0;
    virtual TModelGetDataClass GetModelGetDataClass() const = 0;
    virtual QString GetEntityName() const;
    virtual QString GetEntityCaption() const = 0;
    // Empty: the plain TAfterImportCustomSqlManager.
    virtual TAfterImportCustomSqlManagerClass GetAfterImportCustomSqlManagerClass() const;

    // The record being gathered and the state of the current row.
    sharedimport::TImportRecord& CurrentDataRecord() { return FCurrentDataRecord; }
    int CurrentIdInDb() const { return FCurrentIdInDb; }
    bool IsPreviewMode() const { return FIsPreviewMode; }
    IReader* Reader() const { return FReader; }
    TSharedModelGetDataBase* ModelGetDataId() const { return FModelGetDataId.get(); }
    TRegionalDataConverter& Converter() const { return *FRegionalDataConverter; }
    void AddDataError(const QString& AField, int ARow, bool AIsWarning, const QString& AText);

private:
    // A record gathered in the current portion, kept until it is posted.
    struct TPendingRecord {
        int Id = -1;
        int MatchedId = -1;  // the shop record it was matched to, -1 for none
        bool IsNew = false;
        bool Written = false;
        bool Retried = false;
        bool Dropped = false;  // failed, never to be posted
        QList<int> Rows;
        QList<TDataChangeItem> Changes;
        sharedimport::TImportRecord Values;  // to gather it again with a new id
        sharedimport::TImportRecord SqlValues;  // the per-record SQL's source values
    };

    void ImportRows(IReader* AReader);
    void ReadTextColumnSizes();
    bool ProceedPortion();
    void PrepareRow();
    QString GetSourceValue(const QString& AField);
    QString EvaluateExpression(const QString& AExpression, TFieldType AType = ftUnknown);
    void AddRowValues();
    void LocateRecord();
    bool IdExists(int AId) const;
    void LoadDbFieldValues();
    bool CheckSkipRecord();
    bool MatchSkipRules();
    QString GetSkipRuleValue(sharedimport::TRecordSkipValueType AType, const QString& ASide);
    void ApplyPendingRecord();
    void InsertRecord();
    // Converts and sets the record's values in the edit model and takes its
    // change items; false (nothing taken) when a cell has an error.
    bool GatherRecord(TPendingRecord& ARecord);
    void PostPortion();
    // Batch mode reads no link rows of an existing record: one it is
    // assigned is written as a DELETE and an INSERT of its key whatever the
    // shop held. Those rows the shop holds already are left out, found by
    // one read per table for the portion.
    void DropUnchangedLinkRows();
    // The portion's records in order: runs of them as multi-row statements
    // (TImportStatementMerger), a record that cannot go with others and
    // every run that fails through PostRecords, record by record.
    void PostMerged(const std::vector<TPendingRecord*>& ARecords);
    // False when the run failed: nothing of it is left written then (rolled
    // back, or its new records removed again), or a new record that could
    // not be removed is failed.
    // AFirstRows: per record, its first statement (a new record's INSERT).
    bool RunMergedRecords(const std::vector<TPendingRecord*>& ARecords,
        const TChangeRows& AFirstRows, const QStringList& AMerged, bool ATransactional);
    // The new records of a failed run without a transaction, each of them
    // whose row holds the values its INSERT gave (any row on its id when
    // AOwnRowsWritten: the run got past their INSERT), removed again.
    void UndoMergedRecords(const std::vector<TPendingRecord*>& ARecords,
        const TChangeRows& AFirstRows, bool AOwnRowsWritten);
    // Every table of the statements transactional, and a connection whose
    // scripts run in a transaction.
    bool PostTransactional(const TChangeStatements& AStatements);
    // Whether the server takes a table value constructor after a UNION, by
    // the version the store's metadata read (no round trip, no wait for a
    // script in flight).
    bool RowConstructors() const;
    // The records' statements in one script, the failing record named.
    void PostRecords(std::vector<TPendingRecord*> ARecords);
    // The record's statements, a new record's own row first.
    TChangeStatements RecordStatements(const TPendingRecord& ARecord);
    // The same statements as the applier's rows (TChangeRow), for merging.
    TChangeRows RecordRows(const TPendingRecord& ARecord);
    // After a script of these records failed at AFailedStatement: the
    // records still to post (the failing one named, or retried once).
    std::vector<TPendingRecord*> RecordsAfterFailure(const std::vector<TPendingRecord*>& ARecords,
        const QList<int>& AEnds, int AFailedStatement, bool ARolledBack, bool ADuplicateKey,
        const QString& AError);
    std::vector<TPendingRecord*> PostOneByOne(const std::vector<TPendingRecord*>& ARecords);
    bool RegatherWithNewId(TPendingRecord& ARecord);
    // The lookup's key of a record: its identification values.
    QStringList LookupKey(const sharedimport::TImportRecord& AValues) const;
    // The records gathered as updates of the new record AOldId (later rows
    // with its identification) follow it to ANewId, or fail with it (-1).
    void FollowNewRecord(const TPendingRecord& ARecord, int AOldId, int ANewId);
    void RecordFailed(TPendingRecord& ARecord, const QString& AError);
    bool RemoveNewRecord(int AId);
    void CompileExpression(const QString& AExpression);
    void InitSkipRuleFields();
    void InitCustomSqlFields();
    void CollectCustomSqlValues();
    void ExecuteCustomSqls(const TPendingRecord& ARecord);
    void AddPreviewRow();
    void Progress(TProgressChangeType AType, int AProgress);
    QString RowsText(const QList<int>& ARows) const;

    sharedimport::TImportFields FFields;
    QStringList FCustomSqls;
    sharedimport::TImportType FImportType = sharedimport::itInsertAndUpdate;
    TOnImportProgressChange FOnImportProgressChange;
    QObject* FProgress = nullptr;
    TIdList FInsertedIds;
    TIdList FUpdatedIds;
    QSet<qint32> FUpdatedIdSet;  // the ids of FUpdatedIds, to add each once in constant time
    TIdList FCurrentInsertedIds;
    TIdList FCurrentUpdatedIds;
    TIdList FSkippedIds;
    TIdList FSkippedRecords;
    std::vector<std::unique_ptr<TPendingRecord>> FRecordsForPost;
    bool FRegathering = false;
    QSet<int> FFailedNewIds;  // counted ids of new records that were not written
    int FRunCount = 0;
    int FInsertId = -1;  // the id the record being gathered again takes
    bool FRowStartsRecord = false;
    bool FPreviewStopped = false;
    // Column (lower case) -> characters of the main table's CHAR and VARCHAR columns.
    QHash<QString, int> FTextColumnSizes;
    // Field -> (its column's size, kept escaped by the shop), as CheckValueLength met it.
    QHash<QString, std::pair<int, bool>> FTextFieldSizes;
    QHash<int, int> FSourceRows;  // run row -> the source's number, where they differ
    TAfterImportCustomSqlManager* FAfterImportCustomSqlManager = nullptr;  // owned (QObject child)
    QDateTime FLastStartTime;
    QDateTime FLastFinishTime;
    sharedimport::TImportResult FImportResult = sharedimport::irFailure;
    TSharedModelEditDataBase* FModelEditData = nullptr;  // owned (QObject child)
    std::unique_ptr<TSharedModelGetDataBase> FModelGetDataId;
    std::unique_ptr<TSharedModelGetDataBase> FModelGetData;
    std::unique_ptr<TRegionalDataConverter> FRegionalDataConverter;
    QString FMultipleValuesSeparator = QStringLiteral("|");
    QString FMultipleRecordsSeparator = QStringLiteral("[TRANSITION_TO_NEW_LINE]");
    std::unique_ptr<IExpressionEvaluator> FExpressionEngine;
    bool FCanceled = false;
    sharedimport::TRecordSkipRules FRecordSkipRules;
    TTbMemData* FTbMemData = nullptr;
    bool FIsIdFieldMapped = false;
    bool FIsInsertIdFromCsv = true;
    bool FIsPreviewMode = false;
    bool FOwnRowUpdatesDirect = true;
    sharedimport::TImportDataErrors FDataErrors;
    sharedimport::TRecordNumberToDbId FRecordNumberToDbId;
    QStringList FPostErrors;
    QList<int> FRejectedRows;
    bool FRunFailed = false;
    QHash<QString, bool> FTransactionalTables;  // by the tables' names joined
    int FFirstRecord = 0;
    int FLastRecord = 0;
    // The ids given to new records in this run (written, failed or still to
    // post): taken for the shop's, never counted on again.
    QSet<int> FNewIds;
    int FRowIndex = -1;
    int FPortionCounter = -1;
    IReader* FReader = nullptr;
    sharedimport::TImportRecord FCurrentLineIds;
    sharedimport::TImportRecord FCurrentDataRecord;
    sharedimport::TImportRecord FSkipRulesValues;
    sharedimport::TImportRecord FCurrentValuesForCustomSql;
    bool FSkipCurrentRecord = true;
    int FCurrentIdInDb = -1;
    QHash<QString, QVariant> FCurrentDbFieldValues;
    QStringList FMacroNames;  // source columns the expressions name
};

}  // namespace tb
