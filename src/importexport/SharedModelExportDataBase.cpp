/*
 * Exports the records of one entity as text values handed to an IExportWriter. ExecuteExport
 * starts a run: Run settles which SQL expressions may execute, collects the ids, prepares one read
 * model and walks the ids portion by portion. ExportPortion reads the rows and WriteRow turns the
 * chosen columns into text through GetFieldValue, which picks a table, simple or extended
 * expression path. While one portion is written, TExportReadAhead may already read the next on its
 * own session. FinalizeExport ends the run after success, cancel or failure and resets the run's
 * state, such as FWriter, FColumns and the counters.
 */
#include "importexport/SharedModelExportDataBase.h"

#include "db/ConnectionSetup.h"
#include "db/DatabaseInfo.h"
#include "db/MyQuery.h"
#include "foundation/Exception.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/UserAccess.h"
#include "foundation/UserRights.h"
#include "importexport/ExpressionEvaluator.h"
#include "importexport/RegionalDataConverter.h"
#include "model/ConnectionInfoBase.h"
#include "model/SharedModelGetDataBase.h"
#include "model/StoreConnection.h"
#include "platform/dataset/DataField.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "settings/ConfigItem.h"

#include <QtCore/QHash>
#include <QtCore/QMutex>
#include <QtCore/QRegularExpression>

#include <cxxabi.h>

#include <future>
#include <typeinfo>

namespace tb {

namespace {

// A function-local static is built at its first use, so registration also works from initializers
// of static objects in other source files, whatever order these run in.
QMutex& exportModelClassLock()
{
    static QMutex lock;
    return lock;
}
QHash<QString, TExportModelClass>& exportModelClasses()
{
    static QHash<QString, TExportModelClass> classes;
    return classes;
}

// Adds the quotes and escapes nothing; the result goes into log lines.
QString exportQuoted(const QString& AText)
{
    return u'"' + AText + u'"';
}

// The class name of a model object, for log contexts.
QString exportModelClassName(const QObject& AObject)
{
    // typeid on a polymorphic reference gives the object's dynamic type, so a subclass reports its
    // own name. __cxa_demangle allocates its result with malloc, hence std::free, which also
    // accepts the null left by a failure; the mangled name is used then.
    int status = 0;
    char* demangled = abi::__cxa_demangle(typeid(AObject).name(), nullptr, nullptr, &status);
    QString name = status == 0 && demangled != nullptr
        ? QString::fromLatin1(demangled)
        : QString::fromLatin1(typeid(AObject).name());
    std::free(demangled);
    if (name.startsWith(QLatin1String("tb::")))
        name.remove(0, 4);
    return name;
}

// Whether the text is blank (separators of extended expressions are not
// written after a blank text).
bool exportBlank(const QString& AText)
{
    return AText.trimmed().isEmpty();
}

// Only a query may run as an extended expression: its first word after
// blanks and comments is SELECT, WITH, SHOW, DESCRIBE, DESC or EXPLAIN. The
// read-only transaction refuses writes to tables, not statements that end
// it (a DDL statement commits it first), so those are refused here.
bool exportIsQuery(const QString& ASql)
{
    static const QRegularExpression lead(
        QStringLiteral(R"(^(?:\s+|/\*.*?\*/|--[^\n]*(?:\n|$)|#[^\n]*(?:\n|$))*\(*\s*(\w+))"),
        QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = lead.match(ASql);
    if (!match.hasMatch())
        return false;
    const QString word = match.captured(1).toUpper();
    return word == QLatin1String("SELECT") || word == QLatin1String("WITH")
        || word == QLatin1String("SHOW") || word == QLatin1String("DESCRIBE")
        || word == QLatin1String("DESC") || word == QLatin1String("EXPLAIN");
}

}  // namespace

// The next portion's rows read on a session of a worker while the main
// thread writes the current one: more than half of an export's time is
// the server's, and this way it overlaps with the writing. The session is
// opened like the store connection's (server, account, database, character
// set, TLS; through an SSH tunnel its local end) on the first read. A read
// that fails (the session could not be opened, the statement failed) is
// logged and gives nothing: the read model then runs the statement on the
// store connection itself, and reading ahead stops for the run.
class TExportReadAhead {
public:
    // Only stores the settings; the session is opened by the first read, so a run that never
    // starts one costs no connection.
    TExportReadAhead(const TMySqlConnectOptions& AOptions, bool AFixSqlMode)
        : FOptions(AOptions), FFixSqlMode(AFixSqlMode)
    {
    }
    // The worker uses FSession until its read ends, so the wait must come before the close.
    ~TExportReadAhead()
    {
        if (FRows.valid())
            FRows.wait();
        FSession.close();
    }
    TExportReadAhead(const TExportReadAhead&) = delete;
    TExportReadAhead& operator=(const TExportReadAhead&) = delete;

    // Starts reading the rows of ASql (one read at a time: the one before
    // is taken or dropped first).
    void Start(const QString& ASql)
    {
        if (FBroken)
            return;
        // Waits for an untaken read to end. Without this two workers could use FSession at once.
        Drop();
        FSql = ASql;
        FRows = std::async(std::launch::async, [this, ASql] {
            // Runs on the worker. The session stays open between reads, so connecting and setting
            // the SQL mode are done once, before the first statement.
            if (!FSession.isConnected()) {
                FSession.connect(FOptions);
                FixSQLModeIfNeed(FSession, FFixSqlMode);
            }
            return FSession.query(ASql);
        });
    }
    // The rows read for ASql (waiting for them); null when none were read
    // for exactly that statement or the read failed.
    std::unique_ptr<TMySqlResult> Take(const QString& ASql)
    {
        if (!FRows.valid())
            return nullptr;
        // The comparison is on the exact text. Rows of another statement would belong to other
        // ids, so they are discarded and the caller reads for itself.
        if (ASql != FSql) {
            Drop();
            return nullptr;
        }
        try {
            // Blocks until the worker is done and rethrows its exception here, on the calling
            // thread. It also leaves FRows invalid, so the same rows cannot be taken twice.
            return FRows.get();
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TSharedModelExportDataBase.ReadAhead"));
            // Makes later calls of Start return at once, so a server that refuses the second
            // session is not asked again for each portion.
            FBroken = true;
            return nullptr;
        }
    }

private:
    // Waits for the read under way and throws its rows or its error away. FBroken is left as it
    // is, since an error in a read that is not used does not end the reading ahead.
    void Drop()
    {
        if (!FRows.valid())
            return;
        try {
            FRows.get();
        } catch (const std::exception&) {
        }
    }

    const TMySqlConnectOptions FOptions;
    const bool FFixSqlMode;
    // Belongs to the worker while a read is pending; the destructor touches it from outside only
    // after waiting.
    TMySqlConnection FSession;
    // The statement of the last read started. The worker has its own copy, so this one can be
    // compared without a lock while the read runs.
    QString FSql;
    std::future<std::unique_ptr<TMySqlResult>> FRows;
    bool FBroken = false;
};

// A second registration under the same name replaces the first, and an empty class removes the
// name.
void RegisterExportModelClass(const QString& AClassName, TExportModelClass AClass)
{
    const QMutexLocker locker(&exportModelClassLock());
    if (AClass)
        exportModelClasses().insert(AClassName, std::move(AClass));
    else
        exportModelClasses().remove(AClassName);
}

// Returns a copy made under the lock, so the caller can use it after a later registration has
// changed the table. An unknown name gives an empty function, to be tested before the call.
TExportModelClass ExportModelClass(const QString& AClassName)
{
    const QMutexLocker locker(&exportModelClassLock());
    return exportModelClasses().value(AClassName);
}

// The order of the tests matters: booleans are settled before the integer test and times before
// the date and time test, so each gets its own format. NULL and a missing field both give empty
// text.
QString ExportValueText(const TDataField* AField, const TFormatConverter& AConverter)
{
    if (AField == nullptr || AField->isNull())
        return {};
    if (AField->dataType() == ftBoolean)
        return AField->asBoolean() ? QStringLiteral("1") : QStringLiteral("0");
    if (AField->isIntegerType()) {
        // In full: a BIGINT beyond 32 bits, an unsigned one beyond 63.
        const QVariant value = AField->value();
        // Converting to a signed 64-bit number would turn 18446744073709551615 into -1, so
        // unsigned values are printed directly, without the converter.
        if (value.typeId() == QMetaType::ULongLong)
            return QString::number(value.toULongLong());
        return AConverter.IntToStr(qint64(AField->asInteger()));
    }
    if (AField->isFloatType())
        return AConverter.FloatToStr(AField->asFloat());
    if (AField->dataType() == ftTime)
        return AConverter.TimeToStr(AField->asDateTime());
    if (AField->isDateTimeType() || AField->dataType() == ftTimeStamp)
        return AConverter.DateTimeToStr(AField->asDateTime());
    return AField->asString();
}

TSharedModelExportDataBase::TSharedModelExportDataBase(QObject* AOwner)
    : TConnectionInfoComponent(AOwner), FFields(Fci),
      FRegionalDataConverter(std::make_unique<TRegionalDataConverter>())
{
}

TSharedModelExportDataBase::~TSharedModelExportDataBase() = default;

// Loads the default columns, which needs the read model class to find the main table. It has to be
// called once the object is fully built and before its fields are used.
void TSharedModelExportDataBase::AfterConstruction()
{
    FillExportFields(FFields);
}

TFormatSettings TSharedModelExportDataBase::FormatSettings() const
{
    return FRegionalDataConverter->FormatSettings();
}

// Builds a new converter instead of changing the old one; values written from then on use the new
// formats, so a change in mid-run would mix both in one export.
void TSharedModelExportDataBase::SetFormatSettings(const TFormatSettings& AValue)
{
    FRegionalDataConverter = std::make_unique<TRegionalDataConverter>(AValue);
}

bool TSharedModelExportDataBase::ExtendedExpressionsAllowed()
{
    return AccessGranted(kCustomSqlRight);
}

// The model gets this object as its QObject parent, but the returned pointer owns it; deleting it
// first takes it off the parent's child list. As a side effect the first model made fills
// FMainTableName, which MainTableName relies on. Throws EProgrammingError when there is no class
// or it makes no model.
std::unique_ptr<TSharedModelGetDataBase> TSharedModelExportDataBase::CreateModelGetData()
{
    const TModelGetDataClass modelClass = GetModelGetDataClass();
    if (!modelClass)
        throw EProgrammingError(QStringLiteral("an export model needs its read model class"));
    std::unique_ptr<TSharedModelGetDataBase> model(modelClass(this));
    if (!model)
        throw EProgrammingError(QStringLiteral("the read model class made no model"));
    if (FMainTableName.isEmpty())
        FMainTableName = model->MainTableName();
    return model;
}

QString TSharedModelExportDataBase::MainTableName()
{
    // The model is made for its side effect alone: CreateModelGetData stores the table name, and
    // the temporary model is deleted at once.
    if (FMainTableName.isEmpty())
        CreateModelGetData();
    return FMainTableName;
}

QString TSharedModelExportDataBase::GetEntityName() const
{
    // The read model's class name without "TModelGetData".
    if (FEntityName.isEmpty()) {
        // A model is built just to learn its class name, so the result is cached. For a read model
        // class TModelGetDataOrder the entity is Order. Without a read model class the name stays
        // empty and is asked for again next time.
        const TModelGetDataClass modelClass = GetModelGetDataClass();
        if (!modelClass)
            return {};
        const std::unique_ptr<TSharedModelGetDataBase> model(
            modelClass(const_cast<TSharedModelExportDataBase*>(this)));
        FEntityName = exportModelClassName(*model);
        FEntityName.remove(QStringLiteral("TModelGetData"));
    }
    return FEntityName;
}

// Makes each column of the main table known to AFields and also selects it for export, in table
// order. Without a connection or table information nothing is added.
void TSharedModelExportDataBase::FillExportFields(sharedexport::TExportFields& AFields)
{
    const QString table = MainTableName();
    TDatabaseInfo* dbi = Fci != nullptr ? Fci->dbi() : nullptr;
    TTableInfos* info = dbi != nullptr ? dbi->GetTableWP(table) : nullptr;
    if (info == nullptr)
        return;
    for (int i = 0; i < info->FieldsCount(); ++i) {
        const QString column = info->GetFieldItem(i)->FieldName();
        AFields.AddField(column, table, sharedexport::eftMainTable);
        FFieldsForExport.append(column);
    }
}

// Gives the selected ids as they stand, or reads those of the whole entity when FExportAll is set.
// Run cuts this list into portions, so its order is the order in which portions are exported.
void TSharedModelExportDataBase::FillIdList(QList<qint32>& AList)
{
    if (!FExportAll) {
        AList = FIdList.Ids();
        return;
    }
    // The ids of the read model's statement, streamed: a whole table's ids
    // are never held as rows.
    const std::unique_ptr<TSharedModelGetDataBase> model = CreateModelGetData();
    const QString idField = model->IdFieldName();
    // The id must be among the data fields before BuildSQL, or the statement may not select it and
    // the lookup of its column below fails.
    model->DataFields().Add(idField);
    if (Fci == nullptr || Fci->smc() == nullptr)
        throw EProgrammingError(QStringLiteral("no shop connection"));
    const std::unique_ptr<TMySqlStream> rows =
        Fci->smc()->Connection().stream(model->BuildSQL(bstMainSQL));
    const int column = rows->fields().indexOf(idField);
    if (column < 0)
        throw EProgrammingError(QStringLiteral("the read model selects no id"));
    while (rows->next()) {
        bool ok = false;
        const QByteArrayView raw = rows->raw(column);
        // A NULL id leaves ok false and is skipped, as is text that does not convert to a 32-bit
        // integer.
        const qint32 id = rows->isNull(column) ? 0 : raw.toInt(&ok);
        if (ok)
            AList.append(id);
    }
}

// Counts by running the read model's query with the id as its requested field. A failure is logged
// and gives -1, so callers can tell it from an empty entity, which gives 0.
int TSharedModelExportDataBase::GetAllRecordsCount()
{
    try {
        const std::unique_ptr<TSharedModelGetDataBase> model = CreateModelGetData();
        model->DataFields().Add(model->IdFieldName());
        model->RefreshQuery();
        return model->RecordCount();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedModelExportDataBase.GetAllRecordsCount"));
        return -1;
    }
}

// AIndex counts the columns chosen for export, not the known fields. On false AExportFieldInfo is
// left untouched.
bool TSharedModelExportDataBase::GetExportFieldInfo(
    int AIndex, sharedexport::TExportFieldInfo& AExportFieldInfo) const
{
    if (AIndex < 0 || AIndex >= FFieldsForExport.size())
        return false;
    const sharedexport::TExportFieldInfo* info = FFields.Find(FFieldsForExport.at(AIndex));
    if (info == nullptr)
        return false;
    AExportFieldInfo = *info;
    return true;
}

// Cached after the first call. PrepareDataFields calls it when a log is wanted, and WriteRow then
// reads FFieldNameForLog directly.
QString TSharedModelExportDataBase::GetFieldNameForLog()
{
    if (FFieldNameForLog.isEmpty())
        FFieldNameForLog = CreateModelGetData()->IdFieldName();
    return FFieldNameForLog;
}

void TSharedModelExportDataBase::RefreshModelGetData(TSharedModelGetDataBase& AModelGetData)
{
    AModelGetData.RefreshQuery();
}

void TSharedModelExportDataBase::ReportProgress(int APos, int ATotal)
{
    // The handler's answer replaces FCanceled at each report; the loops in Run and ExportPortion
    // test it before going on. Without a handler the flag keeps its value.
    if (FOnExportProgressChange)
        FCanceled = FOnExportProgressChange(APos, ATotal);
}

// Drops chosen columns that are no longer known and sets up the expression engine when at least
// one simple expression is exported. FMacroNames and the engine's name list are filled in step,
// and WriteRow sends the values in that same order, so the three must stay parallel.
void TSharedModelExportDataBase::PrepareExpressions()
{
    FMacroNames.clear();
    // Runs from the end because removeAt shifts the later entries: after removing index 2 of 5,
    // indexes 1 and 0 still name the entries not yet visited.
    for (qsizetype i = FFieldsForExport.size() - 1; i >= 0; --i) {
        const sharedexport::TExportFieldInfo* info = FFields.Find(FFieldsForExport.at(i));
        if (info == nullptr) {
            FFieldsForExport.removeAt(i);
            continue;
        }
        if (info->FieldType != sharedexport::eftSimpleExpression)
            continue;
        if (!FExpressionEngine) {
            FExpressionEngine = CreateExpressionEvaluator();
            FExpressionEngine->SetFieldValueMacroName(FSimpleExpressionFieldValueMacroName);
            FExpressionEngine->SetMacroValueNamePrefix(FSimpleExpressionMacroValueNamePrefix);
            FExpressionEngine->SetMacroValueNameSufix(FSimpleExpressionMacroValueNameSufix);
        }
        for (const QString& name : FFields.Names()) {
            // The test is a plain substring search, so an expression with special_price also
            // collects a field named price. That costs one more value per row and does not change
            // what the expression refers to. Names collected for an earlier expression are not
            // added again.
            const sharedexport::TExportFieldInfo* field = FFields.Find(name);
            if (!sharedexport::IsExportFieldReadFromRow(field->FieldType)
                || FMacroNames.contains(name) || !info->Expression.contains(name))
                continue;
            FMacroNames.append(name);
            FExpressionEngine->MacroIndexNamesList().append(name);
            FExpressionEngine->MacroDescriptionsList().append(field->Caption);
        }
    }
}

// Needs FWriter to be set. The counters become 0 here and -1 in FinalizeExport, which is how
// ExecuteExport tells a run under way from one already ended.
void TSharedModelExportDataBase::InitializeExport()
{
    LogStr(QStringLiteral("Initializig export of entity ") + exportQuoted(EntityName()));
    FIdCounter = 0;
    FPortionCounter = 0;
    FWriter->Initialize();
    FCanceled = false;
    PrepareExpressions();
}

void TSharedModelExportDataBase::FinalizeExport()
{
    LogStr(QStringLiteral("Finalizig export of entity ") + exportQuoted(EntityName()));
    // FWriter and the counters are reset before the writer or the progress handler is called. An
    // exception leaving the handler therefore finds the run marked as ended, and ExecuteExport
    // does not finalize it a second time.
    IExportWriter* writer = FWriter;
    FWriter = nullptr;
    FColumns.clear();
    FPortionFields.clear();
    FExpressionEngine.reset();
    FMacroNames.clear();
    FIdCounter = -1;
    FPortionCounter = -1;
    if (writer != nullptr) {
        try {
            // The writer learns whether the output is complete: false after a cancel or an error.
            // An error thrown here turns a run that went well into a failed one.
            writer->Finalize(!FCanceled && !FFailed);
        } catch (const std::exception& e) {
            LogException(e, QStringLiteral("TSharedModelExportDataBase.FinalizeExport"));
            FFailed = true;
            FFailureMessage = ExceptionText(e);
        }
    }
    // The end of the run is told; an answer to it cancels nothing more.
    if (FOnExportProgressChange)
        FOnExportProgressChange(kProgressDone, -1);
    LogStr(QStringLiteral("Export of entity ") + exportQuoted(EntityName())
        + QStringLiteral(" is finished"));
}

// Names the columns the read model has to select. It must run before the first BuildSQL and after
// PrepareExpressions, since fields used inside simple expressions are needed even when they are
// not exported themselves.
void TSharedModelExportDataBase::PrepareDataFields(TSharedModelGetDataBase& AModelGetData)
{
    TUniqueStringList& data = AModelGetData.DataFields();
    for (qsizetype i = FFieldsForExport.size() - 1; i >= 0; --i) {
        const sharedexport::TExportFieldInfo* info = FFields.Find(FFieldsForExport.at(i));
        if (info == nullptr)
            continue;
        if (info->FieldType == sharedexport::eftMainTable)
            data.Add(info->FieldName);
        else if (info->FieldType == sharedexport::eftExternal)
            AddExternalField(info->FieldName);
    }
    for (const QString& name : FMacroNames) {
        const sharedexport::TExportFieldInfo* info = FFields.Find(name);
        if (info != nullptr && info->FieldType == sharedexport::eftMainTable)
            data.Add(name);
        else if (info != nullptr && info->FieldType == sharedexport::eftExternal)
            AddExternalField(name);
    }
    if (FIsNeedBuildLog)
        data.Add(GetFieldNameForLog());
    // Extended expressions bind the record's id.
    data.Add(AModelGetData.IdFieldName());
}

// Standard exceptions do not leave the run itself: they are logged and kept in FFailed and
// FFailureMessage. The results of the previous run are cleared first. Errors of single values are
// counted in FValueErrorCount and do not make the run fail.
void TSharedModelExportDataBase::ExecuteExport(IExportWriter* AWriter, bool AIsNeedBuildLog)
{
    FIsNeedBuildLog = AIsNeedBuildLog;
    FWriter = AWriter;
    FFailed = false;
    FFailureMessage.clear();
    FValueErrorCount = 0;
    FExportedRowCount = 0;
    FCanceled = false;
    try {
        if (FWriter == nullptr)
            throw EProgrammingError(QStringLiteral("an export needs a writer"));
        Run();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedModelExportDataBase.ExecuteExport"));
        // Set before FinalizeExport, which passes it on to the writer.
        FFailed = true;
        FFailureMessage = ExceptionText(e);
        if (FWriter != nullptr || FIdCounter >= 0)
            FinalizeExport();
    }
}

void TSharedModelExportDataBase::Run()
{
    InitializeExport();
    FExtendedAllowed = ExtendedExpressionsAllowed();
    // Expressions in FUnapproved need a yes before they run. The question is put once, ahead of
    // reading any record, and only for those among the exported columns. It is left out when the
    // user lacks the right, as nothing would run anyway. Without an FApproval handler the answer
    // counts as no, and the columns concerned stay empty.
    FCarriedApproved = FUnapproved.isEmpty();
    if (!FCarriedApproved && FExtendedAllowed) {
        QList<sharedexport::TExportFieldInfo> asked;
        for (const sharedexport::TExportFieldInfo& info : FUnapproved)
            if (FFieldsForExport.contains(info.FieldName))
                asked.append(info);
        FCarriedApproved = asked.isEmpty() || (FApproval && FApproval(asked));
        if (FCarriedApproved)
            FUnapproved.clear();
    }
    QList<qint32> ids;
    FillIdList(ids);
    std::unique_ptr<TSharedModelGetDataBase> model = CreateModelGetData();
    FModelGetData = model.get();
    // A single portion has no next one to read, so no second session is prepared for it.
    FReadAhead = ids.size() > FPortionSize ? CreateReadAhead() : nullptr;
    // Covers the exits by exception. It is declared after the model and so runs before the model
    // is deleted, which keeps FModelGetData from dangling while ExecuteExport handles the error.
    // Resetting FReadAhead waits for a read under way.
    const TScopeExit forget([this] {
        FModelGetData = nullptr;
        FReadAhead.reset();
    });
    PrepareDataFields(*model);
    PrepareModelGetData(*model, ids);
    LogStr(QStringLiteral("Starting export of entity ") + exportQuoted(EntityName()));
    // Here the total is told; the reports per row pass -1 in its place. An answer of cancel at
    // this point keeps the loop below from starting.
    ReportProgress(0, int(ids.size()));
    FColumns.clear();
    // PrepareExpressions has removed the unknown names, so the pointers found here are not null.
    // They point to the entries of FFields, which must stay unchanged until FinalizeExport clears
    // the list.
    for (const QString& name : FFieldsForExport)
        FColumns.append(FFields.Find(name));
    if (FFieldNamesInFirstRow) {
        for (const sharedexport::TExportFieldInfo* info : FColumns)
            FWriter->WriteValue(info->Caption);
    }
    // With a portion size of 100 and 250 ids the portions hold 100, 100 and 50. start moves on
    // before ExportPortion is called, so the second list is the portion after the current one; for
    // the last portion it is empty.
    for (qsizetype start = 0; start < ids.size() && !FCanceled;) {
        const qsizetype count = std::min<qsizetype>(FPortionSize, ids.size() - start);
        FIdCounter = int(count);
        model->FilterByIds().IdList().AddMany(ids.mid(start, count));
        start += count;
        ExportPortion(*model, ids.mid(start, FPortionSize));
        FIdCounter = 0;
        ++FPortionCounter;
    }
    AfterExport(int(ids.size()));
    FReadAhead.reset();
    FModelGetData = nullptr;
    model.reset();
    FinalizeExport();
}

// Null means no reading ahead: the portions are then read one by one on the store connection. That
// connection must be open already, because its options are copied for the second session.
std::unique_ptr<TExportReadAhead> TSharedModelExportDataBase::CreateReadAhead()
{
    IStoreConnection* store = Fci != nullptr ? Fci->smc() : nullptr;
    if (store == nullptr)
        return nullptr;
    // A bridge or cloud shop answers through its own channel, a tunnel
    // through HTTP: only a session of its own can be reproduced.
    const TConfigItem* profile = store->Profile();
    if (profile != nullptr && (profile->IsTunnel() || profile->IsBridge() || profile->IsCloud()))
        return nullptr;
    if (!store->Connection().isConnected())
        return nullptr;
    return std::make_unique<TExportReadAhead>(store->Connection().options(), true);
}

// Expects the filter to hold the ids of this portion and leaves it empty, ready for Run to add the
// next ones.
void TSharedModelExportDataBase::ExportPortion(
    TSharedModelGetDataBase& AModelGetData, const QList<qint32>& ANext)
{
    if (FReadAhead) {
        // The rows read meanwhile, when they are those of this portion.
        const QString sql = AModelGetData.BuildSQL(bstMainSQL);
        AModelGetData.SetRowsReadAhead(sql, FReadAhead->Take(sql));
    }
    RefreshModelGetData(AModelGetData);
    // Withdraws the offered rows so that they cannot serve a later refresh.
    AModelGetData.SetRowsReadAhead({}, nullptr);
    TIdList& filter = AModelGetData.FilterByIds().IdList();
    // The filter is lent to the next portion just to build its statement. Run later adds the same
    // ids in the same order, so BuildSQL should give the same text again, which Take needs to hand
    // the rows over.
    if (FReadAhead && !ANext.isEmpty() && !FCanceled) {
        filter.Clear();
        filter.AddMany(ANext);
        FReadAhead->Start(AModelGetData.BuildSQL(bstMainSQL));
    }
    filter.Clear();
    // The refresh has renewed the rows, so field pointers found in the previous portion must not
    // be used again.
    FPortionFields.clear();
    AModelGetData.First();
    int row = 0;
    if (!AModelGetData.Eof()) {
        // NewRow separates rows, so it is left out before the very first one. It is needed when a
        // title row or an earlier portion came before.
        if (FPortionCounter > 0 || FFieldNamesInFirstRow)
            FWriter->NewRow();
        WriteRow(AModelGetData, ++row);
        AModelGetData.Next();
        while (!AModelGetData.Eof() && !FCanceled) {
            FWriter->NewRow();
            WriteRow(AModelGetData, ++row);
            AModelGetData.Next();
        }
    }
}

void TSharedModelExportDataBase::WriteRow(TSharedModelGetDataBase& AModelGetData, int ARow)
{
    BeforeWriteRow(*FWriter, AModelGetData);
    ++FExportedRowCount;
    // The macro values are set before the columns are written, because GetSimpleExpressionValue
    // evaluates against whatever the engine holds at that moment.
    if (FExpressionEngine) {
        QStringList values;
        values.reserve(FMacroNames.size());
        for (const QString& name : FMacroNames)
            values.append(GetFieldValue(*FFields.Find(name), AModelGetData));
        FExpressionEngine->SetMacroValuesList(values);
    }
    for (const sharedexport::TExportFieldInfo* info : FColumns)
        FWriter->WriteValue(GetFieldValue(*info, AModelGetData));
    // The row's number in the whole run: the rows of the earlier portions
    // before it.
    ReportProgress(ARow + FPortionSize * FPortionCounter, -1);
    AfterWriteRow(*FWriter, AModelGetData);
    if (FIsNeedBuildLog)
        FExportLog += AModelGetData.FieldAsString(FFieldNameForLog) + QStringLiteral("\r\n");
}

// An error in one value is logged with field and id, counted, and gives empty text. WriteRow still
// writes that text, so the columns to its right keep their places.
QString TSharedModelExportDataBase::GetFieldValue(
    const sharedexport::TExportFieldInfo& AFieldInfo, IModelGetData& ARow)
{
    try {
        switch (AFieldInfo.FieldType) {
        case sharedexport::eftMainTable:
        case sharedexport::eftExternal:
            return GetTableFieldValue(AFieldInfo, ARow);
        case sharedexport::eftSimpleExpression:
            return GetSimpleExpressionValue(AFieldInfo, ARow);
        case sharedexport::eftExtendedExpression:
            return GetExtendedExpressionValue(AFieldInfo, ARow);
        }
    } catch (const std::exception& e) {
        ++FValueErrorCount;
        const QVariant id = ARow.GetId();
        LogException(e,
            exportModelClassName(*this) + QStringLiteral(".GetFieldValue. Field: ")
                + exportQuoted(AFieldInfo.FieldName) + QStringLiteral(" Id: ")
                + (id.isNull() ? QStringLiteral("unknown") : id.toString()));
    }
    return {};
}

QString TSharedModelExportDataBase::GetTableFieldValue(
    const sharedexport::TExportFieldInfo& AFieldInfo, IModelGetData& ARow)
{
    // The cache holds fields of the run's own model. A row of another model, or a call outside a
    // run when FModelGetData is null, looks its field up directly.
    if (&ARow != static_cast<IModelGetData*>(FModelGetData))
        return ExportValueText(ARow.GetField(AFieldInfo.FieldName), *FRegionalDataConverter);
    // The columns of a portion's rows, found once per portion.
    auto it = FPortionFields.constFind(AFieldInfo.FieldName);
    // A column the model does not have may be cached as null too; ExportValueText turns it into
    // empty text.
    if (it == FPortionFields.cend())
        it = FPortionFields.insert(AFieldInfo.FieldName, ARow.GetField(AFieldInfo.FieldName));
    return ExportValueText(it.value(), *FRegionalDataConverter);
}

// Takes no values from the row passed in: WriteRow must have given the engine this row's macro
// values. An expression that does not execute gives empty text and is not counted as a value
// error.
QString TSharedModelExportDataBase::GetSimpleExpressionValue(
    const sharedexport::TExportFieldInfo& AFieldInfo, IModelGetData&)
{
    if (!FExpressionEngine)
        return {};
    if (FExpressionEngine->Execute(AFieldInfo.Expression) != eerExecuted)
        return {};
    return FExpressionEngine->ResultAsString();
}

// The user's right comes first and outweighs an approval. Without approval just the fields listed
// in FUnapproved are held back; other extended expressions still run.
bool TSharedModelExportDataBase::ExtendedFieldMayRun(
    const sharedexport::TExportFieldInfo& AFieldInfo)
{
    if (!FExtendedAllowed)
        return false;
    if (FCarriedApproved)
        return true;
    for (const sharedexport::TExportFieldInfo& info : FUnapproved)
        if (info.FieldName == AFieldInfo.FieldName)
            return false;
    return true;
}

// Runs the field's own SQL for one record and joins the values of its result into one text. An
// error is counted and logged here and gives empty text, so GetFieldValue does not count it again.
QString TSharedModelExportDataBase::GetExtendedExpressionValue(
    const sharedexport::TExportFieldInfo& AFieldInfo, IModelGetData& ARow)
{
    if (!ExtendedFieldMayRun(AFieldInfo))
        return {};
    QString value;
    try {
        if (Fci == nullptr || Fci->smc() == nullptr)
            throw EProgrammingError(QStringLiteral("no shop connection"));
        QString sql = AFieldInfo.Expression;
        // The table prefix is filled in before the check, so exportIsQuery sees the text that is
        // executed.
        sql.replace(QStringLiteral("/*PREFIX*/"), Fci->Prefix(), Qt::CaseInsensitive);
        if (!exportIsQuery(sql))
            throw EInvalidArgument(QStringLiteral("Only a query can be an extended expression"));
        TMySqlConnection& connection = Fci->smc()->Connection();
        TMyQuery query(&connection);
        query.SetSQL(sql);
        // The first parameter gets the record's id, whatever its name; an expression without
        // parameters gives the same query for each record.
        if (query.ParamCount() > 0)
            query.SetParamByName(query.ParamName(0), ARow.GetId());
        // MySQL commits a transaction already open on the session when a new one starts, so an
        // export should not run inside one on the store connection.
        connection.execute(QStringLiteral("START TRANSACTION READ ONLY"));
        {
            // The rollback also runs when Open throws, so the store connection does not stay in
            // the read-only transaction.
            const TScopeExit end([&connection] { connection.execute(QStringLiteral("ROLLBACK")); });
            query.Open();
        }
        TDataSet& rows = query.DataSet();
        // With "," between values, one row of a, empty, b becomes "a,,b", while empty, b becomes
        // just "b": leading blanks get no separator.
        const auto addSeparator = [&value](const QString& ASeparator) {
            if (!exportBlank(value))
                value += ASeparator;
        };
        // Text that is still blank is replaced, not extended, so a first value of spaces does not
        // end up in front of the next one.
        const auto addPiece = [&value](const QString& APiece) {
            if (exportBlank(value))
                value = APiece;
            else
                value += APiece;
        };
        bool firstRecord = true;
        for (rows.first(); !rows.eof(); rows.next()) {
            if (!firstRecord)
                addSeparator(FMultipleRecordsSeparator);
            firstRecord = false;
            for (int c = 0; c < rows.fieldCount(); ++c) {
                addSeparator(FMultipleValuesSeparator);
                addPiece(ExportValueText(&rows.field(c), *FRegionalDataConverter));
            }
        }
    } catch (const std::exception& e) {
        ++FValueErrorCount;
        const QVariant id = ARow.GetId();
        LogStr(QStringLiteral("Unable to get extended expression result for column ")
            + exportQuoted(AFieldInfo.Caption) + QStringLiteral(" and ID ")
            + (id.isNull() ? QStringLiteral("null") : id.toString()) + QStringLiteral(": ")
            + ExceptionText(e));
        return {};
    }
    return value;
}

}  // namespace tb
