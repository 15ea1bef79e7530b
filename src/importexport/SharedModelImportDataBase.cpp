/*
 * Imports source rows into one shop entity: rows are read in portions, joined into records by
 * their identification fields, matched to store ids, converted to typed values and turned into
 * change items by the edit model, which are then posted as scripts. ImportRows drives
 * InitializeImport, ProceedPortion until it returns false, and FinalizeImport, in that order and
 * also after a failure. A record stays open over several rows, even past the end of a portion,
 * until a row starts another or the source ends; only then is it gathered into FRecordsForPost.
 * PostPortion writes these records, merged where possible, and narrows a failed script down to the
 * record at fault so that the rest still go in. A preview reads and converts the same way but
 * fills a memory table and posts nothing.
 */
#include "importexport/SharedModelImportDataBase.h"

#include "db/ConnectionLiteralRenderer.h"
#include "db/ConnectionSetup.h"
#include "db/DatabaseInfo.h"
#include "db/SqlText.h"
#include "db/TbMemData.h"
#include "foundation/Base64.h"
#include "foundation/LogFacade.h"
#include "foundation/ScopeGuard.h"
#include "foundation/TextHelpers.h"
#include "importexport/AfterImportCustomSqlManager.h"
#include "importexport/ExpressionEvaluator.h"
#include "importexport/ImportExportConfigList.h"
#include "importexport/ImportReader.h"
#include "importexport/ImportStatementMerger.h"
#include "importexport/RegionalDataConverter.h"
#include "model/ChangeScriptRunner.h"
#include "model/SharedModelEditDataBase.h"
#include "model/SharedModelGetDataBase.h"
#include "model/ShopText.h"
#include "model/StoreConnection.h"
#include "platform/mysql/MySqlConnection.h"
#include "platform/mysql/MySqlResult.h"
#include "settings/ConfigItem.h"

#include <QtCore/QRegularExpression>

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <typeinfo>

namespace tb {

namespace si = sharedimport;

namespace {

const QString kImportLogLineBreak = QStringLiteral("\r\n");

// One handler serves every importer of the process. A function-local static is built on first use,
// whatever the order of static initialization, and the reference lets SetImportCountEvent assign
// to the same object SendImportCount reads.
std::function<void(const QString&, qint64)>& ImportCountEvent()
{
    static std::function<void(const QString&, qint64)> event;
    return event;
}

QString ImportQuotedName(const QString& AName)
{
    return QLatin1Char('"') + AName + QLatin1Char('"');
}

// Keeps what follows the last "::", so a class tb::TAbc gives TAbc. When demangling fails, the
// mangled name goes through the same cut, so the result is still usable as a label.
QString DemangledClassName(const std::type_info& AType)
{
    int status = 0;
    char* name = abi::__cxa_demangle(AType.name(), nullptr, nullptr, &status);
    QString result =
        status == 0 && name ? QString::fromLatin1(name) : QString::fromLatin1(AType.name());
    // The demangler allocates its buffer with malloc, so it is released with free and not delete;
    // a null after a failure is fine for free.
    std::free(name);
    const qsizetype colon = result.lastIndexOf(QLatin1String("::"));
    return colon >= 0 ? result.mid(colon + 2) : result;
}

// The length of the quoted literal starting at AFrom (the quote included),
// with backslash escapes and doubled quotes; to the end for an open one.
qsizetype LiteralLength(const QString& AText, qsizetype AFrom)
{
    // AFrom has to stand on the opening quote, since that character decides which one closes the
    // literal; the other kind of quote inside is plain text.
    const QChar quote = AText[AFrom];
    qsizetype i = AFrom + 1;
    while (i < AText.size()) {
        const QChar c = AText[i];
        // The character after a backslash is skipped unread, so an escaped quote does not close
        // the literal. A backslash at the very end moves i past the size, which ends the loop.
        if (c == u'\\') {
            i += 2;
            continue;
        }
        // Two quotes in a row stand for one inside the literal. For 'it''s' the pair at offsets 3
        // and 4 is stepped over, the quote at offset 6 closes, and the length is 7.
        if (c == quote) {
            if (i + 1 < AText.size() && AText[i + 1] == quote) {
                i += 2;
                continue;
            }
            return i + 1 - AFrom;
        }
        ++i;
    }
    // An unclosed literal takes the rest of the text; counting from the size, not from i, keeps
    // the length within the text even when a backslash moved i beyond it.
    return AText.size() - AFrom;
}

}  // namespace

// Replaces the handler for all importers at once. An empty function switches the notice off, as
// SendImportCount tests for it before calling.
void TSharedModelImportDataBase::SetImportCountEvent(
    std::function<void(const QString& ACountName, qint64 ACount)> AEvent)
{
    ImportCountEvent() = std::move(AEvent);
}

// The edit model and the manager of the after-import SQL are not made here but in
// AfterConstruction, which must have run before an import starts or options are saved or loaded,
// because those methods use both pointers unchecked.
TSharedModelImportDataBase::TSharedModelImportDataBase(QObject* AOwner)
    : TConnectionInfoComponent(AOwner),
      FRegionalDataConverter(std::make_unique<TRegionalDataConverter>())
{
}

TSharedModelImportDataBase::~TSharedModelImportDataBase() = default;

// Completes the object through the factories for the edit model and the SQL manager. The edit
// model comes first, since FillFields at the end asks it for the field names.
void TSharedModelImportDataBase::AfterConstruction()
{
    FModelEditData = GetModelEditDataClass()(this);
    const TAfterImportCustomSqlManagerClass managerClass = GetAfterImportCustomSqlManagerClass();
    FAfterImportCustomSqlManager =
        managerClass ? managerClass(this) : new TAfterImportCustomSqlManager(this);
    // The manager keeps pointers to these three lists. InitializeImport therefore clears the lists
    // in place; they must stay members that live as long as the manager uses them.
    FAfterImportCustomSqlManager->SetInsertedIds(&FInsertedIds);
    FAfterImportCustomSqlManager->SetUpdatedIds(&FUpdatedIds);
    FAfterImportCustomSqlManager->SetSkippedIds(&FSkippedIds);
    FillFields(FFields);
}

// An empty factory makes AfterConstruction fall back to the plain TAfterImportCustomSqlManager.
TSharedModelImportDataBase::TAfterImportCustomSqlManagerClass
TSharedModelImportDataBase::GetAfterImportCustomSqlManagerClass() const
{
    return {};
}

// Empty while there is no edit model, so it can be asked before AfterConstruction.
QString TSharedModelImportDataBase::IdFieldName() const
{
    return FModelEditData ? FModelEditData->IdFieldName() : QString();
}

// Takes the name from the edit model's run-time class: TModelEditDataAbc gives Abc. Renaming such
// a class therefore changes the entity name built here.
QString TSharedModelImportDataBase::GetEntityName() const
{
    if (!FModelEditData)
        return {};
    QString name = DemangledClassName(typeid(*FModelEditData));
    name.remove(QStringLiteral("TModelEditData"));
    return name;
}

QString TSharedModelImportDataBase::GetFieldCaption(const QString& AField) const
{
    // The main table's caption of the column, else its caption without a
    // table, else its name made readable.
    if (Fci != nullptr)
        return Fci->FieldCaption(
            AField, FModelEditData ? FModelEditData->MainTableName() : QString());
    return HumanizeIdentifier(AField);
}

TFormatSettings TSharedModelImportDataBase::FormatSettings() const
{
    return FRegionalDataConverter->FormatSettings();
}

// The converter is rebuilt as a whole, so a reference to the old converter's settings must not be
// held across this call.
void TSharedModelImportDataBase::SetFormatSettings(const TFormatSettings& A)
{
    FRegionalDataConverter = std::make_unique<TRegionalDataConverter>(A);
}

// Offers every field of the edit model as a candidate for identification. With the type
// ftWideString a value is not parsed: StrToFieldValue hands the text over as it stands.
void TSharedModelImportDataBase::FillFields(si::TImportFields& AFields)
{
    for (const QString& name : FModelEditData->GetFieldNames())
        AFields.AddField(name, {si::ifoCanBeId}, ftWideString);
}

// Notes a new record as gathered in the current portion. That says nothing about the store yet:
// FInsertedIds takes the id in PostPortion, once the record is written.
void TSharedModelImportDataBase::AddInsertedId(int AId)
{
    FCurrentInsertedIds.Add(qint32(AId));
}

// The counterpart for records gathered as updates; FUpdatedIds follows after the write.
void TSharedModelImportDataBase::AddUpdatedId(int AId)
{
    FCurrentUpdatedIds.Add(qint32(AId));
}

// ARow counts from 0 like FRowIndex. GatherRecord asks this list about each row of a record and
// refuses the record when one of them has an error.
void TSharedModelImportDataBase::AddDataError(
    const QString& AField, int ARow, bool AIsWarning, const QString& AText)
{
    FDataErrors.AddFieldError(AField, ARow, AIsWarning, AText);
}

// A handler returning true asks for a cancel. The flag is tested after each row and after each
// portion, so no record is broken off in the middle of its script.
void TSharedModelImportDataBase::Progress(TProgressChangeType AType, int AProgress)
{
    // A cancel once asked for holds to the run's end.
    if (FOnImportProgressChange && FOnImportProgressChange(AType, AProgress))
        FCanceled = true;
}

// --- The run -----------------------------------------------------------------------------

void TSharedModelImportDataBase::ExecuteImport(IReader* AReader)
{
    // The null pointer is what makes this a writing run: InitializeImport takes the preview mode
    // from it.
    FTbMemData = nullptr;
    ImportRows(AReader);
}

void TSharedModelImportDataBase::FillMemData(IReader* AReader, TTbMemData* AMemData)
{
    // AMemData must not be null, since a null here means a run that writes to the store. The table
    // is used, not owned: InitializeImport rebuilds its columns and opens it.
    FTbMemData = AMemData;
    ImportRows(AReader);
}

void TSharedModelImportDataBase::ImportRows(IReader* AReader)
{
    // An exception from the set-up or the loop is kept until FinalizeImport has closed the reader
    // and logged the outcome, and is thrown on after that. Ordinary errors within a portion do not
    // come this far: ProceedPortion catches them and returns false.
    FReader = AReader;
    std::exception_ptr failure;
    // The portions' scripts run on one worker session, opened by the first
    // (a script that fails takes it with it, the next opens another).
    TSharedApplierBase* applier = nullptr;
    bool keptBefore = false;
    // Puts the applier's earlier setting back on every way out, the rethrow included. The pointer
    // is still null when InitializeImport throws, and then there is nothing to restore.
    const TScopeExit release([&applier, &keptBefore] {
        if (applier)
            applier->SetKeepWorkerSession(keptBefore);
    });
    try {
        InitializeImport();
        // Fetched only after InitializeImport, which replaces the edit model from the second run
        // on and the applier with it.
        applier = &FModelEditData->Applier();
        keptBefore = applier->KeepWorkerSession();
        applier->SetKeepWorkerSession(true);
        Progress(pctStartMain, -1);
        // False comes back for the last portion as well as for a failed one or a full preview, so
        // the end of this loop alone does not mean success; FinalizeImport tells them apart.
        while (ProceedPortion()) {
            if (FCanceled)
                break;
            // The portion that ends the loop is not counted. With a portion size of 100 the
            // handler sees 100, 200 and so on, a position in the source rather than a count of
            // written records.
            ++FPortionCounter;
            Progress(pctMain, FReader->GetPortionSize() * FPortionCounter);
        }
        // A preview posts nothing, so both lists are empty and no count is sent.
        SendImportCount(int(FUpdatedIds.Count() + FInsertedIds.Count()));
    } catch (...) {
        failure = std::current_exception();
        FRunFailed = true;
    }
    Progress(pctPreparingAfterImport, -1);
    // Runs after a failure too: it closes the reader, takes the edit model out of idle mode and
    // sets the result.
    FinalizeImport();
    if (failure)
        std::rethrow_exception(failure);
}

// Sets the run's state back and prepares everything the row loop reads. The order matters: the
// mapped fields and the skip rules first say which store columns are needed, and only then are the
// reading models filled.
void TSharedModelImportDataBase::InitializeImport()
{
    LogStr(QStringLiteral("Initializing Import of entity ") + ImportQuotedName(EntityName()));
    FLastStartTime = QDateTime::currentDateTime();
    FIsIdFieldMapped = false;
    FIsInsertIdFromCsv = true;
    FIsPreviewMode = FTbMemData != nullptr;
    // ProceedPortion counts up before it handles a row, so the first row has index 0.
    FRowIndex = -1;
    FPortionCounter = 0;
    FSkipCurrentRecord = true;
    FCurrentIdInDb = -1;
    FCanceled = false;
    FRunFailed = false;
    FPreviewStopped = false;
    // The result stays a failure until FinalizeImport has seen the run's end, so a run broken off
    // early is not taken for a success.
    FImportResult = si::irFailure;
    FRecordsForPost.clear();
    FFailedNewIds.clear();
    // The first run uses the model AfterConstruction made; each later one gets a fresh model.
    if (FRunCount++ > 0) {
        // What an earlier run left in the edit model's rows (the store rows
        // of an id it wrote) is not carried into this one.
        delete FModelEditData;
        FModelEditData = GetModelEditDataClass()(this);
    }
    // Idle mode lasts for the whole run; FinalizeImport switches it off.
    FModelEditData->SetIsIdle(true);
    FModelEditData->ResetIdleMode();
    FInsertedIds.Clear();
    FUpdatedIds.Clear();
    FUpdatedIdSet.clear();
    FSkippedIds.Clear();
    FSkippedRecords.Clear();
    FDataErrors.Clear();
    FRecordNumberToDbId.clear();
    FPostErrors.clear();
    FRejectedRows.clear();
    FSourceRows.clear();
    FCurrentDbFieldValues.clear();
    FTextFieldSizes.clear();
    FMacroNames.clear();
    FExpressionEngine.reset();
    FModelGetData.reset();
    FNewIds.clear();
    // After the resets: a source that cannot be opened leaves nothing of the
    // run before.
    FReader->Initialize();
    // The table has to be closed while its columns are defined. The two fixed columns come first,
    // InitFields adds one for each mapped field, and the table is opened at the end of this
    // method.
    if (FIsPreviewMode) {
        if (FTbMemData->isOpen())
            FTbMemData->close();
        FTbMemData->clearFieldDefs();
        FTbMemData->CreateField(QStringLiteral("RECORD_NO"), ftInteger);
        FTbMemData->CreateField(QStringLiteral("DB_ID"), ftInteger);
    }
    // A forced insert looks nothing up, so FModelGetDataId stays null; LocateRecord, IdExists and
    // GetChanges test for that.
    FModelGetDataId.reset();
    if (FImportType != si::itForceInsert)
        FModelGetDataId.reset(GetModelGetDataClass()(this));
    ReadTextColumnSizes();
    InitFields();
    LeaveOutUnusedChildren();
    // Two indexes are set up before the query fills them: from the identification values to the
    // id, which LocateRecord uses, and over the id alone, which IdExists uses. InitFields has
    // already added the identification columns to the model.
    if (FModelGetDataId) {
        TSharedModelGetDataBase& lookup = *FModelGetDataId;
        PrepareIdLookupModel(lookup);
        lookup.SetRowsPerPage(0);
        const QStringList idFields = FCurrentLineIds.GetFieldNames();
        if (!idFields.isEmpty())
            lookup.EnableInstantLocateValue(idFields, IdFieldName(), -1);
        lookup.EnableInstantLocate({IdFieldName()});
        lookup.RefreshQuery();
    }
    // Adds the store columns the skip rules name to FCurrentDbFieldValues, so it has to come
    // before the model for those columns is made below.
    InitSkipRuleFields();
    InitCustomSqlFields();
    // Reading each matched record again is needed only when an expression or a skip rule uses a
    // store value; without one, FModelGetData stays null.
    if (!FCurrentDbFieldValues.isEmpty())
        CreateDbValuesModel(FCurrentDbFieldValues.keys());
    if (FIsPreviewMode)
        FTbMemData->open();
}

// Keyed by the column name in lower case, the form CheckValueLength looks up. A column that is not
// char or varchar has no entry and is not measured; without a store connection the map stays empty
// and no text is shortened.
void TSharedModelImportDataBase::ReadTextColumnSizes()
{
    FTextColumnSizes.clear();
    IStoreConnection* store = Fci->smc();
    if (store == nullptr)
        return;
    TMySqlConnection& connection = store->Connection();
    const auto result = connection.query(
        QStringLiteral(
            "SELECT COLUMN_NAME, CHARACTER_MAXIMUM_LENGTH FROM information_schema.COLUMNS"
            " WHERE TABLE_SCHEMA = DATABASE() AND TABLE_NAME = %1"
            " AND DATA_TYPE IN ('char', 'varchar')")
            .arg(connection.quoteString(Fci->Prefix() + FModelEditData->MainTableName())));
    for (qsizetype r = 0; r < result->rowCount(); ++r)
        FTextColumnSizes.insert(result->text(r, 0).toLower(), result->text(r, 1).toInt());
}

// Decides which mapped fields take part in the run: those with an expression and those whose
// source column the reader has. Fields that fail this are left out, except identification fields,
// for which the run is stopped.
void TSharedModelImportDataBase::InitFields()
{
    FCurrentLineIds.Clear();
    FCurrentDataRecord.Clear();
    const QString idField = IdFieldName();
    for (const si::TImportFieldInfo& info : FFields.Items()) {
        const bool isId = info.Options.Contains(si::ifoIsId);
        if (isId && FModelGetDataId)
            FModelGetDataId->DataFields().Add(info.DbFieldName);
        // An expression goes before a source column when a field has both; GetSourceValue decides
        // in the same order.
        if (!info.Expression.trimmed().isEmpty()) {
            CompileExpression(info.Expression);
            // The expression uses the value the store holds now, so the column is entered here and
            // LoadDbFieldValues fills it for each record.
            if (info.Expression.contains(ExpressionFieldMacroName()))
                FCurrentDbFieldValues.insert(info.DbFieldName, QVariant());
        } else if (!info.SourceFieldName.trimmed().isEmpty()) {
            if (!FReader->HasField(info.SourceFieldName)) {
                LogStr(QStringLiteral("Warning. Field ") + ImportQuotedName(info.SourceFieldName)
                    + QStringLiteral(" ws not found in ImportReader"));
                if (isId) {
                    // Without it the whole source would form one record.
                    const QString text = QStringLiteral("The identification field ")
                        + ImportQuotedName(info.DbFieldName) + QStringLiteral(" takes the column ")
                        + ImportQuotedName(info.SourceFieldName)
                        + QStringLiteral(", which the source does not have.");
                    LogStr(text);
                    throw Exception(text);
                }
                // An ordinary field without its column costs only a warning and is left out, so
                // the store keeps what it has there.
                continue;
            }
        } else {
            if (isId) {
                const QString text = QStringLiteral("Id field ")
                    + ImportQuotedName(info.DbFieldName) + QStringLiteral(" is not assigned.");
                LogStr(text);
                throw Exception(text);
            }
            continue;
        }
        // FCurrentLineIds holds the identification fields alone, for finding and separating
        // records; FCurrentDataRecord holds all fields that take part, these included. The order
        // of the fields in FCurrentLineIds is also the order of the lookup key.
        if (isId)
            FCurrentLineIds.InitField(info.DbFieldName);
        FCurrentDataRecord.InitField(info.DbFieldName);
        // The id field gets no preview column of its own, since DB_ID shows the id already.
        if (info.DbFieldName != idField) {
            if (FIsPreviewMode)
                CreatePreviewField(*FTbMemData, info);
        } else {
            // Only a source column counts here. An id that comes from an expression alone leaves
            // the flag false, and InsertRecord then lets the model number new records.
            FIsIdFieldMapped = !info.SourceFieldName.trimmed().isEmpty();
        }
    }
}

// Does nothing by itself. It is called before the lookup's indexes are enabled and its query is
// run, so a change made to the model at this point applies to that query.
void TSharedModelImportDataBase::PrepareIdLookupModel(TSharedModelGetDataBase&) { }

// Kept apart from the lookup model, because LoadDbFieldValues queries this one again for a single
// id at each matched record while the lookup has to keep its index of the ids.
void TSharedModelImportDataBase::CreateDbValuesModel(const QStringList& AFieldNames)
{
    FModelGetData.reset(GetModelGetDataClass()(this));
    for (const QString& name : AFieldNames)
        FModelGetData->DataFields().Add(name);
}

// Numbers and dates are grouped as in StrToFieldValue, so a converted value fits its column. Types
// not listed are shown as text of up to 10000 characters.
void TSharedModelImportDataBase::CreatePreviewField(
    TTbMemData& ATable, const si::TImportFieldInfo& AInfo)
{
    switch (AInfo.FieldType) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint:
        ATable.CreateField(AInfo.DbFieldName, ftInteger);
        break;
    case ftFloat:
    case ftCurrency:
        ATable.CreateField(AInfo.DbFieldName, ftFloat);
        break;
    case ftDate:
    case ftDateTime:
        ATable.CreateField(AInfo.DbFieldName, ftDateTime);
        break;
    case ftBoolean:
        ATable.CreateField(AInfo.DbFieldName, ftBoolean);
        break;
    default:
        ATable.CreateField(AInfo.DbFieldName, ftWideString, 10000);
        break;
    }
}

// Registers the source columns an expression names between the macro prefix and suffix. It does
// not run the expression, and it can be called for any number of expressions, which share one
// engine.
void TSharedModelImportDataBase::CompileExpression(const QString& AExpression)
{
    // The engine is made with the first expression. Elsewhere a null engine means that the import
    // uses none.
    if (!FExpressionEngine) {
        FExpressionEngine = CreateExpressionEvaluator();
        FExpressionEngine->SetFieldValueMacroName(ExpressionFieldMacroName());
        FExpressionEngine->SetMacroValueNamePrefix(ExpressionMacroNamePrefix());
        FExpressionEngine->SetMacroValueNameSufix(ExpressionMacroNameSufix());
    }
    // The piece before the first prefix names no column, so the loop starts at 1. A prefix with no
    // suffix after it is passed over.
    const QStringList pieces = AExpression.split(ExpressionMacroNamePrefix());
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const qsizetype end = pieces[i].indexOf(ExpressionMacroNameSufix());
        if (end < 0)
            continue;
        const QString name = pieces[i].left(end);
        if (!FMacroNames.contains(name)) {
            // The engine's two lists and FMacroNames grow together, one entry per name. PrepareRow
            // passes the values in the order of FMacroNames, so an entry added to one list alone
            // would shift the values to other names.
            FMacroNames.append(name);
            FExpressionEngine->MacroIndexNamesList().append(name);
            FExpressionEngine->MacroDescriptionsList().append(name);
        }
    }
}

// Registers what both sides of each skip rule need, so that the values are at hand when
// MatchSkipRules runs.
void TSharedModelImportDataBase::InitSkipRuleFields()
{
    FSkipRulesValues.Clear();
    const auto side = [this](si::TRecordSkipValueType AType, const QString& AText) {
        switch (AType) {
        case si::rsvtDbField:
            // Only the key matters at this point; LoadDbFieldValues sets the value for each
            // record.
            FCurrentDbFieldValues.insert(AText, QVariant());
            break;
        case si::rsvtSourceField:
            FSkipRulesValues.InitField(AText);
            break;
        case si::rsvtExpression:
            CompileExpression(AText);
            break;
        }
    };
    for (const si::TRecordSkipRule& rule : FRecordSkipRules) {
        side(rule.LeftType, rule.LeftSide);
        side(rule.RightType, rule.RightSide);
    }
}

namespace {

// The source columns a per-record SQL text names by placeholder.
QStringList NamedSourceColumns(const QString& AText)
{
    // Splits the text as CompileExpression does and gives each column once, in the order of first
    // mention, however often the text repeats it.
    QStringList columns;
    const QStringList pieces = AText.split(TSharedModelImportDataBase::ExpressionMacroNamePrefix());
    for (qsizetype i = 1; i < pieces.size(); ++i) {
        const qsizetype end =
            pieces[i].indexOf(TSharedModelImportDataBase::ExpressionMacroNameSufix());
        if (end >= 0 && !columns.contains(pieces[i].left(end)))
            columns.append(pieces[i].left(end));
    }
    return columns;
}

}  // namespace

// Only columns entered here are collected for the rows, and PrepareCustomSql replaces only
// placeholders whose column is entered.
void TSharedModelImportDataBase::InitCustomSqlFields()
{
    FCurrentValuesForCustomSql.Clear();
    for (const QString& text : FCustomSqls)
        for (const QString& column : NamedSourceColumns(text))
            FCurrentValuesForCustomSql.InitField(column);
}

// Handles one portion and tells whether another follows. Records completed by the rows are
// gathered on the way and posted together at the end. An exception gives up what the portion has
// gathered and ends the run; portions posted before stay written.
bool TSharedModelImportDataBase::ProceedPortion()
{
    try {
        FReader->PreparePortion(FIsPreviewMode);
        for (const QString& problem : FReader->GetPortionProblems()) {
            // A row the source could not give at all.
            FRunFailed = true;
            FPostErrors.append(problem);
            LogStr(problem, QStringLiteral("TSharedModelImportDataBase.ProceedPortion()"));
        }
        // Taken before the rows are walked: it says whether this is the last portion, and so
        // whether the record still open after the loop is complete.
        const bool eof = FReader->Eof();
        FCurrentInsertedIds.Clear();
        FCurrentUpdatedIds.Clear();
        int counter = 0;
        // A portion may have no rows at all. The loop is then skipped, but a record left open by
        // the portion before is still written if the source has ended.
        bool hasRow = FReader->HasCurrentRow();
        while (hasRow) {
            ++FRowIndex;
            PrepareRow();
            // Rows of a skipped record are not collected, so there is nothing to write for it; the
            // preview shows them all the same.
            if (!FSkipCurrentRecord || FIsPreviewMode) {
                AddRowValues();
                CollectCustomSqlValues();
                if (FIsPreviewMode) {
                    AddPreviewRow();
                    // Leaving here without PostPortion loses nothing, as a preview has nothing to
                    // post. The flag keeps FinalizeImport from reporting success for a source that
                    // was not read through.
                    if (FTbMemData->recordCount() >= kPreviewMaxLines) {
                        FPreviewStopped = true;
                        return false;
                    }
                }
            }
            // Counts the rows of this portion only, unlike FRowIndex, which runs through the whole
            // source.
            ++counter;
            Progress(pctPortionPreparing, counter);
            if (FCanceled)
                break;
            hasRow = FReader->GoNext();
        }
        // A record is normally written when the next one starts, and the last has no next. For
        // rows A, A, B the row B writes A, and B is written here. After a cancel the open record
        // may lack rows, so it is left out, while the completed ones are still posted.
        if (eof && !FCanceled)
            ApplyPendingRecord();
        Progress(pctPortionPost, -1);
        PostPortion();
        return !eof;
    } catch (const std::exception& e) {
        LogException(e,
            QStringLiteral("TSharedModelImportDataBase.ProceedPortion() Error on row ")
                + QString::number(FRowIndex));
        FPostErrors.append(
            QStringLiteral("Row %1: %2").arg(SourceRowOf(FRowIndex)).arg(ExceptionText(e)));
        FRunFailed = true;
        // Records gathered but not yet posted are given up, so that the later clean-up does not
        // find them waiting, and the edit begun for one of them is ended.
        FRecordsForPost.clear();
        FModelEditData->Cancel();
        return false;
    }
}

// Reads the row's identification, decides whether it starts a record or continues the open one,
// and at a start writes the open record, looks the new one up and decides whether to skip it. For
// a continuing row the id and the skip decision of the first row stand.
void TSharedModelImportDataBase::PrepareRow()
{
    // The values must be with the engine before GetSourceValue below evaluates an expression, and
    // in the order of FMacroNames.
    if (FExpressionEngine) {
        QStringList values;
        for (const QString& name : FMacroNames)
            values.append(FReader->GetValue(name));
        FExpressionEngine->SetMacroValuesList(values);
    }
    FCurrentLineIds.ClearValues();
    bool hasIds = false;
    for (const QString& field : FCurrentLineIds.GetFieldNames()) {
        const QString value = GetSourceValue(field);
        // A blank identification value is not entered, so a row with blanks in all of these fields
        // counts as having none.
        if (!value.trimmed().isEmpty()) {
            FCurrentLineIds.AddValue(field, value);
            hasIds = true;
        }
    }
    FSkipRulesValues.ClearValues();
    for (const QString& field : FSkipRulesValues.GetFieldNames()) {
        const QString value = FReader->GetValue(field);
        if (!value.trimmed().isEmpty())
            FSkipRulesValues.AddValue(field, value);
    }
    // A row without identification values continues the record above it, which is how one record
    // spreads over several rows. The first row starts a record in any case, as there is none to
    // continue.
    FRowStartsRecord = (hasIds && !IsSameRecordRow()) || FRowIndex == 0;
    // The open record is written before the new one is looked up. ApplyRow still needs the old
    // FCurrentIdInDb, and gathering a new record adds its key to the lookup, so a later row with
    // the same key is found as an update.
    if (FRowStartsRecord) {
        if (!FIsPreviewMode)
            ApplyPendingRecord();
        LocateRecord();
        LoadDbFieldValues();
        FSkipCurrentRecord = CheckSkipRecord();
    }
    // Only rows whose number in the source differs from the index plus one are stored. Index 4
    // read from source row 5 needs no entry; read from source row 7 it gets one.
    const qint64 sourceRow = FReader->SourceRowNumber();
    if (sourceRow > 0 && sourceRow != FRowIndex + 1)
        FSourceRows.insert(FRowIndex, int(sourceRow));
    // A row the reader could not take as read rejects its record.
    for (const QString& problem : FReader->GetRowProblems())
        AddDataError(ReadProblemFieldName(), FRowIndex, false, problem);
    // Holds for matched rows only; a new record has no id yet and stays out of the map here.
    if (FCurrentIdInDb >= 0)
        FRecordNumberToDbId.insert(FRowIndex, FCurrentIdInDb);
    // The decision was made on the record's first row, so the following rows of a skipped record
    // are counted too.
    if (FSkipCurrentRecord)
        FSkippedRecords.AddAbsent(qint32(FRowIndex));  // each row once, in order
}

// Gives the text for a field from its expression or its source column. An unknown field, or one
// with neither, gives an empty text, which ConvertValue takes as no value.
QString TSharedModelImportDataBase::GetSourceValue(const QString& AField)
{
    const si::TImportFieldInfo* info = FFields.Find(AField);
    if (info == nullptr)
        return {};
    if (!info->Expression.trimmed().isEmpty()) {
        // Only fields whose expression uses the store's value, or that a skip rule names, have an
        // entry; for others the engine's field value is left alone.
        const auto db = FCurrentDbFieldValues.constFind(AField);
        if (db != FCurrentDbFieldValues.constEnd() && FExpressionEngine)
            FExpressionEngine->SetFieldValue(*db);
        return EvaluateExpression(info->Expression, info->FieldType);
    }
    if (!info->SourceFieldName.isEmpty())
        return FReader->GetValue(info->SourceFieldName);
    return {};
}

// An expression that cannot be executed gives an empty text, so the field counts as blank and is
// not reported as an error.
QString TSharedModelImportDataBase::EvaluateExpression(const QString& AExpression, TFieldType AType)
{
    if (!FExpressionEngine)
        return {};
    if (FExpressionEngine->Execute(AExpression, AType) != eerExecuted)
        return {};
    return FExpressionEngine->ResultAsString();
}

// Adds one value per field for the row, an empty one too. Identification values come from
// FCurrentLineIds, which PrepareRow has filled, so their expressions are not evaluated twice.
void TSharedModelImportDataBase::AddRowValues()
{
    for (const QString& field : FCurrentDataRecord.GetFieldNames()) {
        QString value;
        if (FCurrentLineIds.HasField(field))
            FCurrentLineIds.GetFieldValue(field, value, true);
        else
            value = GetSourceValue(field);
        FCurrentDataRecord.AddValue(field, value);
    }
    // Appended in step with the values, so that the value at index i and the source row at index i
    // belong together; GatherRecord relies on it to name the row of an error.
    FCurrentDataRecord.SourceRecords().append(FRowIndex);
}

// Leaves -1 when there is no match, when the run inserts regardless, or when no identification
// field is mapped.
void TSharedModelImportDataBase::LocateRecord()
{
    FCurrentIdInDb = -1;
    if (FImportType == si::itForceInsert || !FModelGetDataId || FCurrentLineIds.FieldCount() == 0)
        return;
    // The key follows the field order of FCurrentLineIds, the order in which the index was
    // enabled. A blank field takes its place as an empty text, so the positions do not shift.
    QStringList key;
    for (const QString& field : FCurrentLineIds.GetFieldNames()) {
        QString value;
        FCurrentLineIds.GetFieldValue(field, value, true);
        key.append(value);
    }
    bool ok = false;
    const int id = FModelGetDataId->InstantLocateValue(key).toInt(&ok);
    FCurrentIdInDb = ok ? id : -1;
}

// Ids given out in this run are asked first: their records may not be posted yet, and the lookup's
// rows were read at the start of the run.
bool TSharedModelImportDataBase::IdExists(int AId) const
{
    return FNewIds.contains(AId)
        || (FModelGetDataId && FModelGetDataId->InstantLocate({QString::number(AId)}, false));
}

// Loads the store's values for the record just located; it must follow LocateRecord and come
// before CheckSkipRecord, whose rules may compare them.
void TSharedModelImportDataBase::LoadDbFieldValues()
{
    if (FCurrentIdInDb < 1) {
        // The keys stay and only the values are emptied. Otherwise a new record would be compared
        // with the values of the record before it.
        for (QVariant& value : FCurrentDbFieldValues)
            value = QVariant();
        return;
    }
    if (FModelGetData)
        FModelGetData->RefreshQueryWithId(FCurrentIdInDb);
    for (auto it = FCurrentDbFieldValues.begin(); it != FCurrentDbFieldValues.end(); ++it)
        GetDbFieldValue(it.key(), it.value());
}

// Null when there is no model or the id was not found in the store.
void TSharedModelImportDataBase::GetDbFieldValue(const QString& AField, QVariant& AValue)
{
    AValue =
        FModelGetData && !FModelGetData->Eof() ? FModelGetData->GetFieldValue(AField) : QVariant();
}

// Called for the first row of a record only, so a record is taken or skipped as a whole, even when
// its later rows lie past FLastRecord.
bool TSharedModelImportDataBase::CheckSkipRecord()
{
    // The bounds count from 1 and the row index from 0, and 0 means no bound. With FFirstRecord 3
    // the rows 0 and 1 are skipped; with FLastRecord 5 a record starting at row 5 or later is.
    bool skip = (FFirstRecord > 0 && FRowIndex < FFirstRecord - 1)
        || (FLastRecord > 0 && FRowIndex > FLastRecord - 1);
    // A pure insert passes over records the store has, a pure update those it lacks. StartEditRow
    // counts on the latter: in an update run it edits FCurrentIdInDb without asking whether there
    // is one.
    if (!skip)
        skip = (FImportType == si::itInsert && FCurrentIdInDb >= 0)
            || (FImportType == si::itUpdate && FCurrentIdInDb < 0);
    // The rules may evaluate expressions, so they are asked only when nothing simpler has decided
    // already.
    if (!skip)
        skip = MatchSkipRules();
    // Only a record the store holds has an id to list; the skipped source rows are counted
    // separately in FSkippedRecords.
    if (skip && FCurrentIdInDb >= 0)
        FSkippedIds.Add(qint32(FCurrentIdInDb));
    return skip;
}

// One rule that holds is enough to skip the record; the rules after it are not evaluated.
bool TSharedModelImportDataBase::MatchSkipRules()
{
    for (const si::TRecordSkipRule& rule : FRecordSkipRules) {
        const QString left = GetSkipRuleValue(rule.LeftType, rule.LeftSide);
        const QString right = GetSkipRuleValue(rule.RightType, rule.RightSide);
        double l = 0;
        double r = 0;
        // Numbers compare as numbers only: 9 < 10 although "9" sorts after "10".
        // The strict reading: the lenient one takes "ABC-1" for -1.
        const TFormatSettings& fs = FRegionalDataConverter->FormatSettings();
        const bool numeric = TryStrToFloatFS(fs, left, l) && TryStrToFloatFS(fs, right, r);
        // When only one side reads as a number, both are compared as text, upper and lower case
        // being different.
        const int order = numeric ? (l < r ? -1 : (l > r ? 1 : 0)) : left.compare(right);
        bool holds = false;
        switch (rule.RecordSkipCondition) {
        case si::rscEqual:
            holds = order == 0;
            break;
        case si::rscNotEqual:
            holds = order != 0;
            break;
        case si::rscBigger:
            holds = order > 0;
            break;
        case si::rscLesser:
            holds = order < 0;
            break;
        }
        if (holds)
            return true;
    }
    return false;
}

QString TSharedModelImportDataBase::GetSkipRuleValue(
    si::TRecordSkipValueType AType, const QString& ASide)
{
    switch (AType) {
    case si::rsvtDbField: {
        // A null column, as every column of a record without a match, compares as an empty text.
        const QVariant value = FCurrentDbFieldValues.value(ASide);
        return value.isNull() ? QString() : value.toString();
    }
    case si::rsvtSourceField: {
        QString value;
        FSkipRulesValues.GetFieldValue(ASide, value, true);
        return value;
    }
    case si::rsvtExpression:
        return EvaluateExpression(ASide);
    }
    return {};
}

// --- Writing a record ---------------------------------------------------------------------

void TSharedModelImportDataBase::ApplyPendingRecord()
{
    if (FIsPreviewMode)
        return;
    // The collected rows are cleared whether or not the record could be gathered; left in place,
    // they would be joined to the next record.
    ApplyRow();
    FCurrentDataRecord.ClearValues();
    FCurrentValuesForCustomSql.ClearValues();
}

// Copies the collected rows into a pending record, gathers its changes and queues it. Nothing is
// written until PostPortion.
void TSharedModelImportDataBase::ApplyRow()
{
    // No rows were collected: the record was skipped, or this is the start of the source.
    if (FCurrentDataRecord.SourceRecords().isEmpty())
        return;
    auto record = std::make_unique<TPendingRecord>();
    // These are copies, since the collecting record is cleared for the next rows, while
    // RegatherWithNewId and FollowNewRecord may have to build the changes again from the values
    // during posting.
    record->Values = FCurrentDataRecord;
    record->Rows = FCurrentDataRecord.SourceRecords();
    record->SqlValues = FCurrentValuesForCustomSql;
    record->MatchedId = FCurrentIdInDb;
    // GetChanges enters the key of a new record before it is posted, so an open record can be
    // matched to an id that was then never written. Updating that id would reach no row.
    if (FFailedNewIds.contains(record->MatchedId)) {
        // It continues a new record of the previous portion that failed.
        for (int row : record->Rows)
            FRecordNumberToDbId.remove(row);
        record->IsNew = true;
        RecordFailed(*record, QStringLiteral("the new record it updates was not written"));
        return;
    }
    // IsNew and Id are set by GatherRecord. They decide which list gets the id and, later, how a
    // failure of the record is handled.
    if (GatherRecord(*record)) {
        if (record->IsNew)
            AddInsertedId(record->Id);
        else
            AddUpdatedId(record->Id);
        FRecordsForPost.push_back(std::move(record));
    } else if (!FCustomSqls.isEmpty()) {
        LogStr(
            QStringLiteral("The per-record SQL of %1 (%2) was not run: the record was not written")
                .arg(EntityName(), RowsText(record->Rows)));
    }
}

// Turns a pending record into change items without writing to the store. An update may go the
// direct way through BatchUpdateChanges; otherwise the edit model takes the values in an open edit
// and GetChanges reads off the difference. False means that the record was empty or rejected and
// must not be queued.
bool TSharedModelImportDataBase::GatherRecord(TPendingRecord& ARecord)
{
    // Replaces the shared collecting record and the current id. A caller in the posting phase,
    // when the next record may be open already, has to save and restore both.
    FCurrentDataRecord = ARecord.Values;
    FCurrentIdInDb = ARecord.MatchedId;
    bool started = false;  // the edit model's rows took the record
    const TScopeExit cancel([&] {
        // The change items are gathered already; the edit itself ends here.
        if (started)
            FModelEditData->Cancel();
    });
    // An update of an existing record may be recorded from its values
    // alone; the id list names it meanwhile (the warnings' record id).
    const bool ownRow = FOwnRowUpdatesDirect && !FRegathering && FCurrentIdInDb > 0
        && (FImportType == si::itInsertAndUpdate || FImportType == si::itUpdate)
        && !FCurrentDataRecord.RecordIsEmpty() && PrepareOwnRowUpdate();
    // In the direct way no edit is open, so the guard above must not cancel one.
    started = !ownRow;
    if (ownRow)
        FModelEditData->SetIdList({FCurrentIdInDb});
    else if (!StartEditRow())
        return false;
    const QString idField = IdFieldName();
    // Every value is converted before any is set: a record with an error
    // in any cell is not written at all.
    QList<std::pair<QString, QVariant>> values;
    bool rejected = false;
    // A row the reader already reported as faulty rejects the record even if every cell converts.
    for (int row : ARecord.Rows)
        if (FDataErrors.RowHasError(row))
            rejected = true;
    FCurrentDataRecord.GoToStart();
    while (FCurrentDataRecord.GoNext()) {
        const int index = FCurrentDataRecord.CurrentIndex();
        // Value index and row index run in step, so an error names the source row that holds the
        // bad cell and not just the record.
        const int row = FCurrentDataRecord.SourceRecords().value(index, FRowIndex);
        FCurrentDataRecord.ResetCurrentField();
        while (FCurrentDataRecord.GoToNextField()) {
            const QString field = FCurrentDataRecord.CurrentFieldName();
            // The id was settled by StartEditing or InsertRecord, so the source's text for it is
            // not set again. Only a forced insert treats the field like other columns.
            if (field == idField && FImportType != si::itForceInsert)
                continue;
            QString error;
            QVariant value;
            // A blank cell returns false without an error: the field is not touched, so a blank
            // does not empty what the store holds.
            if (ConvertValue(field, row, error, value, FCurrentDataRecord.CurrentFieldValue()))
                values.append({field, value});
            else if (!error.trimmed().isEmpty()) {
                AddDataError(field, row, false, error);
                rejected = true;
            }
        }
    }
    // Checked after the loop, not at the first error, so that the bad cells of the record are all
    // reported in one run.
    if (rejected) {
        // Not everything of the source was imported: the run is no success.
        FRejectedRows.append(ARecord.Rows);
        FRunFailed = true;
        return false;
    }
    if (ownRow) {
        // When the direct way declines, the edit is started after all and the values converted
        // above are used again. The guard is armed first, so that this edit is ended too.
        if (FModelEditData->BatchUpdateChanges(FCurrentIdInDb, values, ARecord.Changes)) {
            ARecord.IsNew = false;
            ARecord.Id = FCurrentIdInDb;
            return true;
        }
        // The whole way after all.
        started = true;
        if (!StartEditRow())
            return false;
    }
    {
        // The record's own row takes its values in one edit (each value
        // would otherwise begin one, copying the whole row).
        TDataSet& row = FModelEditData->DataSet().Data();
        // An edit is opened here only when none is open yet, and the same flag decides who posts
        // or cancels it, so an edit that StartEditRow left open is not closed here.
        const bool oneEdit = row.isOpen() && !row.isEmpty() && !row.isEditing();
        if (oneEdit)
            row.edit();
        TScopeFail cancelEdit([&] {
            if (oneEdit && row.isEditing())
                row.cancel();
        });
        // The values go in source order, row by row, so what several rows give for a field arrives
        // in the order of the rows.
        for (const auto& [field, value] : values)
            SetCurrentFieldValue(field, value);
        if (oneEdit && row.isEditing())
            row.post();
    }
    // The changes, the insert state and the id are read while the edit is still open; the guard
    // cancels it on return.
    GetChanges(ARecord.Changes);
    ARecord.IsNew = FModelEditData->IsInserting();
    bool ok = false;
    const int id = FModelEditData->Id().toInt(&ok);
    ARecord.Id = ok ? id : -1;
    return true;
}

// Opens the edit that fits the import type. A record without values opens none and returns false.
// In the mixed type a positive id means an update, and anything else an insert.
bool TSharedModelImportDataBase::StartEditRow()
{
    if (FCurrentDataRecord.RecordIsEmpty())
        return false;
    switch (FImportType) {
    case si::itInsertAndUpdate:
        if (FCurrentIdInDb > 0)
            FModelEditData->StartEditing(FCurrentIdInDb, true);
        else
            InsertRecord();
        break;
    case si::itInsert:
    case si::itForceInsert:
        InsertRecord();
        break;
    case si::itUpdate:
        FModelEditData->StartEditing(FCurrentIdInDb, true);
        break;
    }
    return true;
}

// The id of a new record comes from one of three places, tried in this order: the id forced by
// RegatherWithNewId, the id in the source, or the model's own numbering, asked for with -1.
void TSharedModelImportDataBase::InsertRecord()
{
    int id = -1;
    // A forced id is taken without a check: RegatherWithNewId has chosen it past the server's ids
    // and those of the portion.
    if (FInsertId > 0) {
        FModelEditData->Insert(FInsertId);
        return;
    }
    if (FIsInsertIdFromCsv && FIsIdFieldMapped && FImportType != si::itForceInsert) {
        QString text;
        FCurrentDataRecord.GetFieldValue(IdFieldName(), text, true);
        bool ok = false;
        id = text.trimmed().toInt(&ok);
        // Texts such as 12a, 0 or -5, and an id already in use, do not reject the record; it is
        // numbered by the model instead.
        if (!ok || id < 1 || IdExists(id))
            id = -1;
    }
    FModelEditData->Insert(id);
    if (id < 0) {
        // A counted id the source has given to an earlier record.
        for (int guard = 0; guard < 1000 && IdExists(FModelEditData->Id().toInt()); ++guard)
            FModelEditData->Insert(-1);
    }
}

// Three outcomes: true with a value; false with an error for a text that cannot be read; false
// without an error for an empty text. Callers have to look at the error to tell the last two
// apart.
bool TSharedModelImportDataBase::ConvertValue(
    const QString& AField, int ARow, QString& AError, QVariant& AValue, const QString& AText)
{
    AError.clear();
    AValue = QVariant();
    // Only a text of no characters counts as empty here; one made of spaces goes on to the
    // conversion.
    if (AText.isEmpty())
        return false;
    QString text = AText;
    CheckValueLength(AField, ARow, text);
    StrToFieldValue(AField, text, AError, AValue);
    return AError.trimmed().isEmpty();
}

void TSharedModelImportDataBase::CheckValueLength(const QString& AField, int ARow, QString& AText)
{
    // Per field once a run: its column's size and whether the shop keeps it
    // escaped (0 for no text column).
    auto known = FTextFieldSizes.constFind(AField);
    if (known == FTextFieldSizes.cend()) {
        // The sizes were stored under lower case names. The answer is cached under the field's own
        // spelling, so the shop text question is asked once per field and run.
        const int columnSize = FTextColumnSizes.value(AField.toLower(), 0);
        known = FTextFieldSizes.insert(
            AField, {columnSize, columnSize > 0 && FModelEditData->IsShopTextField(AField)});
    }
    const qint64 size = known->first;
    if (size <= 0)
        return;
    // The column counts characters (code points), not UTF-16 units, of the
    // stored form: a text the shop keeps escaped is measured as EscapeShopText
    // writes it (a character takes at most six). The cut is made in the typed
    // text, so it never splits a surrogate pair or a character reference.
    const bool escaped = known->second;
    // A quick way out for short texts by the largest possible width. With a size of 64 and
    // escaping, 10 units need at most 60 and pass at once; 11 could need 66 and are counted.
    if (AText.size() * (escaped ? 6 : 1) <= size)
        return;
    qint64 stored = 0;
    qint64 typed = 0;
    qint64 typedKept = 0;
    qsizetype cut = -1;
    for (qsizetype i = 0; i < AText.size(); ++i) {
        // The second half of a surrogate pair was counted with the first, so a pair is one
        // character, and a cut never falls between the two.
        if (AText[i].isLowSurrogate() && i > 0 && AText[i - 1].isHighSurrogate())
            continue;
        const qint64 width = escaped ? EscapedShopTextWidth(AText[i]) : 1;
        // The cut is the first character that no longer fits whole, and the loop goes on to count
        // the rest for the message. With size 6 and widths 1, 5, 1 the sums are 1, 6, 7: the cut
        // falls before the third character, and one is reported as cut.
        if (cut < 0 && stored + width > size) {
            cut = i;
            typedKept = typed;
        }
        stored += width;
        ++typed;
    }
    // Past this line the sum has exceeded the size at some character, so cut has been set and the
    // truncation below has a real position.
    if (stored <= size)
        return;
    // Entered as a warning: the shortened value is still written, and the message tells the user
    // what was lost. The length reported is that of the stored form.
    AddDataError(AField, ARow, true,
        EntityName() + QStringLiteral(" ID ") + FModelEditData->Id().toString()
            + QStringLiteral(" - Value for field [") + AField
            + QStringLiteral("] was truncated: Max field length is ") + QString::number(size)
            + QStringLiteral(", value in file is ") + QString::number(stored)
            + QStringLiteral(". Last ") + QString::number(typed - typedKept)
            + QStringLiteral(" characters were cut."));
    AText.truncate(cut);
}

// Reads the text by the field's type with the regional settings. It sets either the value or the
// error, never both.
void TSharedModelImportDataBase::StrToFieldValue(
    const QString& AField, const QString& AText, QString& AError, QVariant& AValue)
{
    const si::TImportFieldInfo* info = FFields.Find(AField);
    // A field that is not in the list is treated as text.
    const TFieldType type = info ? info->FieldType : ftWideString;
    AError.clear();
    switch (type) {
    case ftSmallint:
    case ftInteger:
    case ftLargeint: {
        int value = 0;
        if (FRegionalDataConverter->TryStrToInt(AText.trimmed(), value))
            AValue = value;
        else
            AError = QStringLiteral("'%1' is not a valid integer value").arg(AText);
        break;
    }
    case ftFloat:
    case ftCurrency: {
        double value = 0;
        if (FRegionalDataConverter->TryStrToFloat(AText.trimmed(), value))
            AValue = value;
        else
            AError = QStringLiteral("'%1' is not a valid floating point value").arg(AText);
        break;
    }
    case ftDate:
    case ftDateTime: {
        QDateTime value;
        if (FRegionalDataConverter->TryStrToDateTime(AText.trimmed(), value))
            AValue = value;
        else
            AError = QStringLiteral("'%1' is not a valid date and time").arg(AText);
        break;
    }
    default:
        AValue = AText;
        break;
    }
    // A failed reading leaves no value, so a caller cannot pass on half a result.
    if (!AError.isEmpty())
        AValue = QVariant();
}

// Each converted value of a record passes through here in GatherRecord's full way; the direct way
// of an update goes past it.
void TSharedModelImportDataBase::SetCurrentFieldValue(const QString& AField, const QVariant& AValue)
{
    FModelEditData->SetFieldValue(AField, AValue);
}

// Reads the open edit as change items and, for a new record, makes its id and key known to the
// rest of the run.
void TSharedModelImportDataBase::GetChanges(QList<TDataChangeItem>& AChanges)
{
    bool ok = false;
    const int id = FModelEditData->Id().toInt(&ok);
    // While regathering, the key is in the lookup already under the old id; RegatherWithNewId
    // replaces that entry itself, and a second one here would compete with it.
    if (FModelEditData->IsInserting() && ok && !FRegathering) {
        // The lookup learns the new record's identification, so the file's
        // later rows with it update the record rather than insert it again:
        // its key as the rows give it, not a row of the lookup's dataset.
        FNewIds.insert(id);
        // There is no lookup in a forced insert; the empty key then makes the test below fail, so
        // the null pointer is not used.
        const QStringList key = FModelGetDataId ? LookupKey(FCurrentDataRecord) : QStringList();
        // A key of blanks only is not entered, or every later record without identification would
        // be taken for this one.
        if (std::any_of(key.cbegin(), key.cend(),
                [](const QString& AValue) { return !AValue.trimmed().isEmpty(); }))
            FModelGetDataId->AddToInstantLocateValue(key, id);
    }
    AChanges = FModelEditData->GetChanges();
}

// PostPortion passes the changes of written records only, so the model hears nothing of those that
// failed.
void TSharedModelImportDataBase::ChangesPosted(const QList<TDataChangeItem>& AChanges)
{
    FModelEditData->NotifyChangesPosted(AChanges);
}

// --- Posting --------------------------------------------------------------------------

void TSharedModelImportDataBase::PostPortion()
{
    if (FIsPreviewMode)
        return;
    // Done before any statement is built, so the dropped items are missing from the merged scripts
    // as well as from the single ones.
    DropUnchangedLinkRows();
    // Plain pointers to the records FRecordsForPost owns. That list must not be cleared or
    // shortened until the posting is over.
    std::vector<TPendingRecord*> records;
    for (const auto& record : FRecordsForPost)
        records.push_back(record.get());
    // A single record has nothing to be merged with and takes the plain way at once.
    if (records.size() > 1)
        PostMerged(records);
    else
        PostRecords(records);
    QList<TDataChangeItem> posted;
    for (const auto& record : FRecordsForPost) {
        // Written is set by whichever way posted the record; ids are entered and changes notified
        // by this flag, not by what was gathered.
        if (!record->Written)
            continue;
        posted += record->Changes;
        // A new record's id is its own; an existing one may come again.
        if (record->IsNew) {
            FInsertedIds.AddAbsent(qint32(record->Id));
        } else if (!FUpdatedIdSet.contains(qint32(record->Id))) {
            // The set answers quickly whether an id has been listed, so FUpdatedIds keeps one
            // entry for an id that several records update.
            FUpdatedIdSet.insert(qint32(record->Id));
            FUpdatedIds.AddAbsent(qint32(record->Id));
        }
    }
    if (!posted.isEmpty())
        ChangesPosted(posted);
    // The per-record SQL may refer to the rows of its record, so it waits until the posting is
    // finished. Records that were not written are passed as well, so that the log names them.
    for (const auto& record : FRecordsForPost)
        ExecuteCustomSqls(*record);
    FModelEditData->Cancel();
    FRecordsForPost.clear();
}

// Takes out the change items of link rows the store holds already, so that no statement is run to
// write them again. The rows are grouped by table and key columns, read back in batches and
// compared as text; a row that is not recognized simply stays and is written.
void TSharedModelImportDataBase::DropUnchangedLinkRows()
{
    // A link row: all of its columns are its key, each one value.
    struct TLinkRow {
        TPendingRecord* record;
        qsizetype item;
        QString key;
    };
    QHash<QString, QList<TLinkRow>> rows;  // by the table and its key columns
    QHash<QString, std::pair<QString, QStringList>> tables;
    const QString mainTable = FModelEditData->MainTableName();
    // A record that another of the portion writes as well may find the row
    // changed by the one before it: only the single records of an id count.
    QHash<int, int> records;
    for (const auto& record : FRecordsForPost)
        ++records[record->Id];
    TDataChangeOperator op;
    for (const auto& record : FRecordsForPost) {
        // A new record cannot have rows in the store yet, and a dropped one is not posted.
        if (record->IsNew || record->Dropped || records.value(record->Id) > 1)
            continue;
        for (qsizetype i = 0; i < record->Changes.size(); ++i) {
            op.Item = record->Changes.at(i);
            const TDataChangeItem& item = op.Item;
            if (item.Kind != TUpdateKind::ukInsert || !op.HasFlag(dcfDeleted)
                || op.HasFlag(dcfClear) || op.HasFlag(dcfOnKeyDublicateUpdate)
                || !item.Changes.isEmpty() || item.IDs.isEmpty()
                || item.Table.compare(mainTable, Qt::CaseInsensitive) == 0)
                continue;
            QStringList columns;
            QStringList values;
            bool plain = true;
            for (const TDataChangeID& id : item.IDs) {
                // Only plain comparisons with a value that is not null qualify: NULL is never
                // equal to anything in SQL, so such a row could not be found by its key.
                plain = plain && id.Condition == OneIdCondition() && !id.Value.isNull();
                columns.append(id.Field);
                values.append(ValueText(id.Value));
            }
            if (!plain)
                continue;
            // Rows with the same table and the same columns in the same order share one SELECT and
            // one form of key. Columns a and b with the values 12 and 7 give the key 12, line
            // feed, 7.
            const QString table = item.Table + u'\n' + columns.join(u'\n');
            tables.insert(table, {item.Table, columns});
            rows[table].append({record.get(), i, values.join(u'\n')});
        }
    }
    QList<std::pair<TPendingRecord*, qsizetype>> unchanged;
    for (auto it = rows.cbegin(); it != rows.cend(); ++it) {
        const auto& [table, columns] = tables.value(it.key());
        QStringList quoted;
        for (const QString& column : columns)
            quoted.append(QuoteMySQLIdentifier(column));
        // Holds keys built from the result exactly as the link's own key was, column by column in
        // the same order; a different order here would find nothing.
        QSet<QString> held;
        // Keeps the condition of one SELECT bounded: 1200 links are read in three queries of 500,
        // 500 and 200.
        constexpr qsizetype kRowsARead = 500;
        const QList<TLinkRow>& links = it.value();
        for (qsizetype start = 0; start < links.size(); start += kRowsARead) {
            QStringList conditions;
            for (qsizetype l = start; l < std::min(links.size(), start + kRowsARead); ++l) {
                const TDataChangeItem& item = links.at(l).record->Changes.at(links.at(l).item);
                QStringList parts;
                for (const TDataChangeID& id : item.IDs)
                    parts.append(u'(' + FModelEditData->Applier().ExpandIdTemplate(id) + u')');
                conditions.append(u'(' + parts.join(QStringLiteral(" AND ")) + u')');
            }
            const auto result = Fci->smc()->Connection().query(
                QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                    .arg(quoted.join(u','), QuoteMySQLIdentifier(Fci->Prefix() + table),
                        conditions.join(QStringLiteral(" OR "))));
            for (qsizetype r = 0; r < result->rowCount(); ++r) {
                QStringList values;
                for (qsizetype c = 0; c < columns.size(); ++c)
                    values.append(result->text(r, int(c)));
                held.insert(values.join(u'\n'));
            }
        }
        for (const TLinkRow& link : links)
            if (held.contains(link.key))
                unchanged.append({link.record, link.item});
    }
    // From the last item of a record on, so that the indexes stay right.
    std::sort(unchanged.begin(), unchanged.end(), [](const auto& A, const auto& B) {
        return A.first != B.first ? A.first < B.first : A.second > B.second;
    });
    // Removing item 5 and then item 2 leaves both positions valid; the other way round, item 5
    // would have moved to 4.
    for (const auto& [record, item] : unchanged)
        record->Changes.removeAt(item);
}

// Runs the statements of all records as one script. After a failure the record at fault is taken
// out and the rest run again. Each round drops a record or uses up its single retry, so the loop
// comes to an end.
void TSharedModelImportDataBase::PostRecords(std::vector<TPendingRecord*> ARecords)
{
    std::vector<TPendingRecord*> remaining = std::move(ARecords);
    while (true) {
        // A failure can also drop later records that were to update the failed one, so the list is
        // cleaned before each round.
        std::erase_if(remaining, [](const TPendingRecord* ARecord) { return ARecord->Dropped; });
        if (remaining.empty())
            break;
        TChangeStatements statements;
        QList<int> ends;  // per record: the number of statements up to its last
        for (TPendingRecord* record : remaining) {
            statements += RecordStatements(*record);
            // With 3, 2 and 4 statements the ends are 3, 5 and 9, so a failure at statement 4
            // belongs to the second record.
            ends.append(int(statements.size()));
        }
        try {
            // With no statements there is nothing to run, for instance when no link row had
            // changed; the records still count as written.
            if (!statements.isEmpty())
                FModelEditData->Applier().ExecuteInThreadOrThrow(statements);
            for (TPendingRecord* record : remaining)
                record->Written = true;
            break;
        } catch (const std::exception& e) {
            const auto* script = dynamic_cast<const ESqlScriptError*>(&e);
            // Statements are numbered from 1, so a number above 0 names the one that failed, and
            // RecordsAfterFailure can sort out the records before and after it.
            if (script && script->FailedStatement() > 0) {
                remaining = RecordsAfterFailure(remaining, ends, script->FailedStatement(),
                    script->RolledBack(), script->IsDuplicateKey(), ExceptionText(e));
                continue;
            }
            // Nothing says how far it went: the records are tried one by one.
            if (remaining.size() == 1) {
                // With one record left there is no doubt whose failure it is.
                RecordFailed(*remaining.front(), ExceptionText(e));
                break;
            }
            // Every record is settled after this call, and the empty list it returns ends the
            // loop.
            remaining = PostOneByOne(remaining);
        }
    }
}

namespace {

// A merged run at most this many records and about this many characters
// (the server's packet limit is 16 MiB by default; a round trip of the
// script runner takes 1 MiB).
constexpr int kMergedRecords = 500;
constexpr qsizetype kMergedChars = 512 * 1024;

// A merged statement with the table it writes, read from its head.
TChangeStatement MergedChangeStatement(const QString& AText)
{
    static const QRegularExpression head(
        QStringLiteral(
            "^\\s*(INSERT\\s+(?:IGNORE\\s+)?INTO|UPDATE|DELETE\\s+FROM)\\s+`((?:[^`]|``)+)`"),
        QRegularExpression::CaseInsensitiveOption);
    TChangeStatement statement;
    statement.text = AText;
    const QRegularExpressionMatch match = head.match(AText);
    // A text of another form keeps an empty table name. The search for the main table's INSERTs in
    // RunMergedRecords then passes it over.
    if (!match.hasMatch())
        return statement;
    // The first letter is enough, as the pattern lets only INSERT, UPDATE and DELETE through.
    const QString verb = match.captured(1).left(1).toUpper();
    statement.kind = verb == QLatin1String("I") ? TChangeStatementKind::Insert
        : verb == QLatin1String("U")            ? TChangeStatementKind::Update
                                                : TChangeStatementKind::Delete;
    statement.table = match.captured(2).replace(QStringLiteral("``"), QStringLiteral("`"));
    return statement;
}

// The applier names a record by its id as a quoted text at the end of an
// UPDATE or DELETE ("(`product_id` = '12')"); the merger takes the id list
// of a number ("(`product_id` = 12)", "(`product_id` IN (12))"). The same
// rows either way.
QString MergeableForm(const QString& AText)
{
    // Only an id made of digits at the very end of the text is rewritten. Any other text is
    // returned unchanged, and the merger decides whether it can take it.
    static const QRegularExpression tail(QStringLiteral("\\((`(?:[^`]|``)+`) = '(\\d+)'\\)$"));
    const bool update = AText.startsWith(QLatin1String("UPDATE "));
    if (!update && !AText.startsWith(QLatin1String("DELETE FROM ")))
        return AText;
    const QRegularExpressionMatch match = tail.match(AText);
    if (!match.hasMatch())
        return AText;
    return AText.left(match.capturedStart()) + u'(' + match.captured(1)
        + (update ? QStringLiteral(" = ") + match.captured(2)
                  : QStringLiteral(" IN (") + match.captured(2) + u')')
        + u')';
}

}  // namespace

// Collects records into a run as long as the merger can join their statements, and sends each run
// as one merged script. A run of a single record, or one whose merged script fails, goes through
// PostRecords, where a failure can be traced to its record.
void TSharedModelImportDataBase::PostMerged(const std::vector<TPendingRecord*>& ARecords)
{
    // The rows of a joined UPDATE (a price list's) as one table value
    // constructor where the server takes it: read and planned far quicker
    // than a SELECT per row.
    TImportStatementMerger merger(RowConstructors());
    // The run's records, and in firsts the first statement of each under the same index;
    // UndoMergedRecords reads the two side by side.
    std::vector<TPendingRecord*> segment;
    TChangeRows firsts;  // per record of the run: its first statement
    QSet<int> ids;
    qsizetype chars = 0;
    // Settled by the first record that has statements and then kept for the whole call. Only
    // records with statements enter a run, so it has a value whenever a merged script is started.
    std::optional<bool> transactional;
    QHash<QString, QString> quotedTables;
    // Sends what has been collected and starts anew. All parts of the state are reset together,
    // since the merger's statements, the ids and the records describe the same run.
    const auto runSegment = [&] {
        if (segment.size() > 1) {
            if (!RunMergedRecords(segment, firsts, merger.Statements(), *transactional))
                PostRecords(segment);
        } else if (!segment.empty()) {
            PostRecords(segment);
        }
        segment.clear();
        firsts.clear();
        merger.Clear();
        ids.clear();
        chars = 0;
    };
    for (TPendingRecord* record : ARecords) {
        // Two records of one id keep their order: the second starts anew.
        if (ids.contains(record->Id) || int(segment.size()) >= kMergedRecords
            || chars >= kMergedChars)
            runSegment();
        // Asked only after the run above, because that run may have dropped this very record.
        if (record->Dropped)
            continue;  // failed with a record before it
        // Read at this point and not in advance: posting the run before may have given this record
        // another id and rebuilt its changes.
        TChangeRows changeRows = RecordRows(*record);
        if (!transactional && !changeRows.isEmpty()) {
            TChangeStatements tables;
            for (const TChangeRow& row : changeRows)
                tables.append(row.statement);
            transactional = PostTransactional(tables);
        }
        // The rows go to the merger as their parts; a statement of another
        // form as its text.
        QList<TImportStatementMerger::TRow> rows;
        rows.reserve(changeRows.size());
        qsizetype recordChars = 0;
        for (const TChangeRow& changeRow : changeRows) {
            TImportStatementMerger::TRow row;
            // Handing over columns and values spares the merger from parsing them out of a text
            // again.
            if (changeRow.HasParts()) {
                row.Kind = changeRow.statement.kind == TChangeStatementKind::Insert
                    ? TImportStatementMerger::TRow::rkInsert
                    : TImportStatementMerger::TRow::rkUpdate;
                auto quoted = quotedTables.constFind(changeRow.statement.table);
                if (quoted == quotedTables.constEnd())
                    quoted = quotedTables.insert(
                        changeRow.statement.table, QuoteMySQLIdentifier(changeRow.statement.table));
                row.Table = *quoted;
                row.Columns = changeRow.columns;
                row.Values = changeRow.values;
                row.OnDuplicateKeyUpdate = changeRow.onDuplicateKeyUpdate;
                row.IdColumn = changeRow.keyColumn;
                row.Id = changeRow.keyValue;
                // A rough length only, enough to hold a run near kMergedChars; it need not match
                // the final text.
                recordChars += 32 + row.Table.size();
                for (qsizetype c = 0; c < row.Columns.size(); ++c)
                    recordChars += row.Columns.at(c).size() + row.Values.at(c).size() + 2;
            } else {
                row.Text = MergeableForm(changeRow.statement.text);
                recordChars += changeRow.statement.text.size();
            }
            rows.append(std::move(row));
        }
        // Added whatever the merger answers. Where the record is not taken, runSegment puts the
        // count back to 0, and after a conflict it is set to this record alone.
        chars += recordChars;
        // Without a transaction the statements of an existing record may
        // run a second time after a failed run: only those that give the
        // same outcome twice go with others.
        const bool idempotentOnly = !transactional.value_or(false) && !record->IsNew;
        auto added = rows.isEmpty() ? TImportStatementMerger::arUnmergeable
                                    : merger.AddRows(rows, idempotentOnly);
        // The record cannot share a script with those collected so far. They are sent, and it is
        // offered once more to the empty merger.
        if (added == TImportStatementMerger::arConflict) {
            runSegment();
            chars = recordChars;
            added = merger.AddRows(rows, idempotentOnly);
        }
        // Not to be merged at all. The records before it are sent first, so that the source order
        // is kept, and it is posted by itself.
        if (added != TImportStatementMerger::arAdded) {
            runSegment();
            PostRecords({record});
            continue;
        }
        ids.insert(record->Id);
        segment.push_back(record);
        // For a new record this is the INSERT of its own row, because RecordRows moves that one to
        // the front; by its values a failed run is undone.
        firsts.append(std::move(changeRows.first()));
    }
    runSegment();
}

// Runs the merged statements of several records as one script. False leaves the records to
// PostRecords. New ones that a failed script without a transaction put in have been removed again
// by then, or are marked as dropped where that was not possible.
bool TSharedModelImportDataBase::RunMergedRecords(const std::vector<TPendingRecord*>& ARecords,
    const TChangeRows& AFirstRows, const QStringList& AMerged, bool ATransactional)
{
    if (!ATransactional) {
        // A failed run is undone by deleting its new records again: their
        // ids must be free before (a taken one goes record by record, where
        // it gets another id).
        QStringList newIds;
        for (const TPendingRecord* record : ARecords)
            if (record->IsNew)
                newIds.append(QString::number(record->Id));
        if (!newIds.isEmpty()) {
            const auto taken = Fci->smc()->Connection().query(
                QStringLiteral("SELECT 1 FROM %1 WHERE %2 IN (%3) LIMIT 1")
                    .arg(QuoteMySQLIdentifier(Fci->Prefix() + FModelEditData->MainTableName()),
                        QuoteMySQLIdentifier(IdFieldName()), newIds.join(QLatin1Char(','))));
            if (taken->rowCount() > 0)
                return false;
        }
    }
    TChangeStatements statements;
    const auto statement = [](const QString& AText) {
        TChangeStatement made;
        made.text = AText;
        return made;
    };
    // Without a transaction, each row is as strict as it would be alone in
    // the session that runs it: a session strict for transactional tables
    // only refuses a bad value of a MyISAM table in a statement's first
    // row but adjusts it in a later one, so merged the rows are strict for
    // every table then; a session that is not strict (a worker's, which
    // leaves the strict modes out) adjusts the value in any row, merged or
    // not. The mode is read where the rows run, not from the store
    // connection, whose mode may differ. The session's own mode is put
    // back after the run: a worker's session is kept for the scripts after
    // it. After a failure the session may be a new one, which has its own
    // mode already.
    const bool setsMode = !ATransactional;
    const QString restoreMode =
        QStringLiteral("SET SESSION sql_mode = IFNULL(@tb_merged_sql_mode, @@SESSION.sql_mode)");
    if (setsMode) {
        statements.append(
            statement(QStringLiteral("SET @tb_merged_sql_mode = @@SESSION.sql_mode")));
        // Only a session with STRICT_TRANS_TABLES and without STRICT_ALL_TABLES is changed:
        // STRICT_TRANS_TABLES becomes STRICT_TRANS_TABLES,STRICT_ALL_TABLES, while an empty mode
        // stays empty.
        statements.append(statement(QStringLiteral(
            "SET SESSION sql_mode = IF(FIND_IN_SET('STRICT_TRANS_TABLES', @@SESSION.sql_mode) > 0 "
            "AND FIND_IN_SET('STRICT_ALL_TABLES', @@SESSION.sql_mode) = 0, "
            "CONCAT(@@SESSION.sql_mode, ',STRICT_ALL_TABLES'), @@SESSION.sql_mode)")));
    }
    // Kind and table are read back from the text, because the search for the own rows after a
    // failure goes by them.
    for (const QString& text : AMerged)
        statements.append(MergedChangeStatement(text));
    if (setsMode)
        statements.append(statement(restoreMode));
    try {
        FModelEditData->Applier().ExecuteInThreadOrThrow(statements);
        for (TPendingRecord* record : ARecords)
            record->Written = true;
        return true;
    } catch (const std::exception& e) {
        const auto* script = dynamic_cast<const ESqlScriptError*>(&e);
        if (setsMode) {
            // A failure to restore the mode is logged and not thrown, so that the clean-up for the
            // first error still takes place.
            try {
                FModelEditData->Applier().ExecuteInThreadOrThrow({statement(restoreMode)});
            } catch (const std::exception& restore) {
                LogException(
                    restore, QStringLiteral("TSharedModelImportDataBase.RunMergedRecords"));
            }
        }
        // After a rollback nothing is left to undo. An error that does not say how far the script
        // came is treated as if rows had stayed.
        if (!script || !script->RolledBack()) {
            // Past the INSERTs of the records' own rows (one per column
            // list the records gave) every one of them went in: the ids
            // were free before the run, so a row on one of them is ours. A
            // run that failed before or in one of them leaves only some,
            // told from a row the shop numbered meanwhile by their values.
            const QString mainTable = Fci->Prefix() + FModelEditData->MainTableName();
            // The two mode statements count as well. If they are followed by the main table's
            // INSERT as statement 3, a failure at 4 or later means that all own rows are in, while
            // one at 3 leaves that open.
            qsizetype ownRows = -1;
            for (qsizetype s = 0; s < statements.size(); ++s)
                if (statements.at(s).kind == TChangeStatementKind::Insert
                    && statements.at(s).table.compare(mainTable, Qt::CaseInsensitive) == 0)
                    ownRows = s + 1;  // numbered from 1, as the error names them
            UndoMergedRecords(
                ARecords, AFirstRows, script && ownRows > 0 && script->FailedStatement() > ownRows);
        }
    }
    // The caller now posts the same records again by PostRecords, which skips those the undo has
    // dropped.
    return false;
}

// Looks for the new records a failed script left behind and deletes them, so that they can be
// inserted again. Existing records are not touched: without a transaction only statements with the
// same outcome on a second run were merged for them.
void TSharedModelImportDataBase::UndoMergedRecords(const std::vector<TPendingRecord*>& ARecords,
    const TChangeRows& AFirstRows, bool AOwnRowsWritten)
{
    // A new record is ours when its row holds every value its own INSERT
    // gave: the shop may have numbered a record of its own on a free id.
    // A date or time is left out of that: the column keeps it without its
    // fraction of a second (rounded by some servers), so the row would
    // not hold the text that went in.
    static const QRegularExpression dateTime(
        QStringLiteral("^'\\d{4}-\\d{2}-\\d{2}(?: \\d{2}:\\d{2}:\\d{2}(?:\\.\\d*)?)?'$"));
    const QString id = QuoteMySQLIdentifier(IdFieldName());
    QStringList conditions;
    QStringList columns;
    QStringList values;
    for (size_t i = 0; i < ARecords.size(); ++i) {
        if (!ARecords[i]->IsNew)
            continue;
        // The id always takes part; the values of the INSERT are added only while it is uncertain
        // whether the row with that id is ours.
        QStringList parts{id + QStringLiteral(" = ") + QString::number(ARecords[i]->Id)};
        const TChangeRow& first = AFirstRows.at(qsizetype(i));
        bool inserted = false;
        if (!first.HasParts()) {
            inserted =
                TImportStatementMerger::InsertedValues(first.statement.text, columns, values);
        } else if (first.statement.kind == TChangeStatementKind::Insert) {
            columns = first.columns;
            values = first.values;
            inserted = true;
        }
        // The operator <=> also matches NULL with NULL, so a column inserted as NULL does not hide
        // the row, as a plain equals sign would.
        if (inserted && !AOwnRowsWritten)
            for (qsizetype c = 0; c < columns.size(); ++c)
                if (!dateTime.match(values.at(c)).hasMatch())
                    parts.append(columns.at(c) + QStringLiteral(" <=> ") + values.at(c));
        conditions.append(u'(' + parts.join(QStringLiteral(" AND ")) + u')');
    }
    // The run held updates only, so there is nothing to remove.
    if (conditions.isEmpty())
        return;
    QSet<int> written;
    QString failure;
    // A failed search must not stop the posting. Its text is kept, and below it makes each new
    // record of the run count as possibly present.
    try {
        const auto result = Fci->smc()->Connection().query(
            QStringLiteral("SELECT %1 FROM %2 WHERE %3")
                .arg(id, QuoteMySQLIdentifier(Fci->Prefix() + FModelEditData->MainTableName()),
                    conditions.join(QStringLiteral(" OR "))));
        for (qsizetype r = 0; r < result->rowCount(); ++r)
            written.insert(result->text(r, 0).toInt());
    } catch (const std::exception& e) {
        failure = ExceptionText(e);
    }
    for (TPendingRecord* record : ARecords) {
        // A new record not found in the store was not inserted, or the row there is not ours. It
        // stays undropped and is posted again by the caller.
        if (!record->IsNew || (failure.isEmpty() && !written.contains(record->Id)))
            continue;
        // A new record that may stay half written is named and left out
        // (written again it would be a second copy).
        if (failure.isEmpty() && RemoveNewRecord(record->Id))
            continue;
        RecordFailed(*record,
            QStringLiteral("the new record of a failed batch could not be removed again%1")
                .arg(failure.isEmpty() ? QString() : QStringLiteral(": ") + failure));
    }
}

// Tells whether a failed script undoes itself, which decides how strict PostMerged and
// RunMergedRecords have to be. In doubt the answer is no, which only costs extra checks.
bool TSharedModelImportDataBase::PostTransactional(const TChangeStatements& AStatements)
{
    IStoreConnection* store = FModelEditData->Applier().StoreConnection();
    const TConfigItem* profile = store ? store->Profile() : nullptr;
    if (profile && (profile->IsBridge() || profile->IsCloud()))
        return false;  // its scripts run without a transaction
    QStringList tables;
    for (const TChangeStatement& statement : AStatements) {
        // A statement whose table is not known might write to a table without transactions.
        if (statement.table.isEmpty())
            return false;
        if (!tables.contains(statement.table))
            tables.append(statement.table);
    }
    // The other tables of the model's records are alike in the shops we know.
    const QString key = tables.join(QLatin1Char('\n'));
    const auto known = FTransactionalTables.constFind(key);
    if (known != FTransactionalTables.constEnd())
        return *known;
    const bool transactional = AllTablesTransactional(Fci->smc()->Connection(), tables);
    FTransactionalTables.insert(key, transactional);
    return transactional;
}

// Without a store connection the server version is unknown, and the merger is told not to use the
// constructor.
bool TSharedModelImportDataBase::RowConstructors() const
{
    return Fci->smc() != nullptr
        && TImportStatementMerger::SupportsRowConstructors(
            Fci->smc()->DatabaseInfo().MySQLVersion());
}

// The failure handling relies on this order: a duplicate key at a new record's first statement is
// read as its id being taken, with no other row of the record written yet.
TChangeStatements TSharedModelImportDataBase::RecordStatements(const TPendingRecord& ARecord)
{
    TChangeStatements statements = FModelEditData->Applier().GetStatements(ARecord.Changes);
    if (!ARecord.IsNew)
        return statements;
    // A new record's own row goes first: when its id turns out to be taken,
    // nothing of the record has touched the rows of that id.
    const QString mainTable = Fci->Prefix() + FModelEditData->MainTableName();
    // Starts at 1, because an INSERT that already stands first needs no move.
    for (qsizetype i = 1; i < statements.size(); ++i)
        if (statements[i].kind == TChangeStatementKind::Insert
            && statements[i].table.compare(mainTable, Qt::CaseInsensitive) == 0) {
            statements.move(i, 0);
            break;
        }
    return statements;
}

// The same statements as RecordStatements, but with their columns and values kept apart where the
// applier can give them.
TChangeRows TSharedModelImportDataBase::RecordRows(const TPendingRecord& ARecord)
{
    TChangeRows rows = FModelEditData->Applier().GetChangeRows(ARecord.Changes);
    if (!ARecord.IsNew)
        return rows;
    // As RecordStatements: a new record's own row first.
    const QString mainTable = Fci->Prefix() + FModelEditData->MainTableName();
    for (qsizetype i = 1; i < rows.size(); ++i)
        if (rows[i].statement.kind == TChangeStatementKind::Insert
            && rows[i].statement.table.compare(mainTable, Qt::CaseInsensitive) == 0) {
            rows.move(i, 0);
            break;
        }
    return rows;
}

// Sorts the records after a script failed at a known statement and returns those still to be run.
// A record before the failure is written unless the script was rolled back, the failing one is
// dropped or gets one retry with a new id, and the later ones are returned as they are.
std::vector<TSharedModelImportDataBase::TPendingRecord*>
TSharedModelImportDataBase::RecordsAfterFailure(const std::vector<TPendingRecord*>& ARecords,
    const QList<int>& AEnds, int AFailedStatement, bool ARolledBack, bool ADuplicateKey,
    const QString& AError)
{
    // The record of the failing statement; those before it are written
    // unless the script was rolled back.
    qsizetype failed = 0;
    // With the ends 3, 5, 9 and a failure at 4, the first end lies below 4 and the second does
    // not, so the second record is the one, its first statement being 3 + 1 = 4. The bound keeps a
    // number past the last end on the last record.
    while (failed + 1 < qsizetype(ARecords.size()) && AEnds[failed] < AFailedStatement)
        ++failed;
    std::vector<TPendingRecord*> next;
    for (qsizetype i = 0; i < failed; ++i)
        if (ARolledBack)
            next.push_back(ARecords[i]);
        else
            ARecords[i]->Written = true;
    TPendingRecord& record = *ARecords[failed];
    const int firstOfRecord = failed == 0 ? 1 : AEnds[failed - 1] + 1;
    // The record got past its first statement and nothing was rolled back, so its own row is in
    // the store and has to go; otherwise half a record would remain.
    if (!ARolledBack && record.IsNew && AFailedStatement > firstOfRecord)
        RemoveNewRecord(record.Id);
    if (ADuplicateKey && record.IsNew && !record.Retried && AFailedStatement == firstOfRecord) {
        // The id counted on was taken by the shop meanwhile: ask the server
        // for the next one and try the record once more.
        record.Retried = true;
        // The retry is marked before the regathering, so a second collision drops the record
        // rather than trying without end.
        if (RegatherWithNewId(record)) {
            next.push_back(&record);
        } else {
            RecordFailed(record, AError);
        }
    } else {
        RecordFailed(record, AError);
    }
    // Some of these may have just been dropped along with the failed record; PostRecords takes
    // them out at the start of its next round.
    for (qsizetype i = failed + 1; i < qsizetype(ARecords.size()); ++i)
        next.push_back(ARecords[i]);
    return next;
}

// The way out when an error does not name a statement: each record gets a script of its own, so an
// error can concern that record only. The result is always empty, as each record ends up written
// or dropped.
std::vector<TSharedModelImportDataBase::TPendingRecord*> TSharedModelImportDataBase::PostOneByOne(
    const std::vector<TPendingRecord*>& ARecords)
{
    for (TPendingRecord* record : ARecords) {
        if (record->Dropped)
            continue;  // failed with a record before it
        try {
            FModelEditData->Applier().ExecuteInThreadOrThrow(RecordStatements(*record));
            record->Written = true;
        } catch (const std::exception& e) {
            const auto* script = dynamic_cast<const ESqlScriptError*>(&e);
            if (record->IsNew && script && script->IsDuplicateKey()
                && script->FailedStatement() == 1) {
                // Its own row is there already: the failed script before
                // wrote it on tables that keep what a script wrote.
                record->Written = true;
                continue;
            }
            // The failure came after the record's own row had gone in without a transaction, so
            // that row is removed before the record is reported as failed.
            if (record->IsNew && script && !script->RolledBack() && script->FailedStatement() > 1)
                RemoveNewRecord(record->Id);
            RecordFailed(*record, ExceptionText(e));
        }
    }
    return {};
}

// Gives a new record another id after its own was taken, and builds its changes again from the
// kept values. Everything that knew the old id follows: the lookup, the portion's id list, the
// records that update this one, and the record still open.
bool TSharedModelImportDataBase::RegatherWithNewId(TPendingRecord& ARecord)
{
    const int oldId = ARecord.Id;
    if (Fci->smc() == nullptr)
        return false;
    // Past the shop's ids and those the portion's other records hold; the
    // records after the portion count on from the server's next id again.
    int id = NextIdFromServer(
        Fci->smc()->Connection(), Fci->Prefix() + FModelEditData->MainTableName(), IdFieldName());
    // If the server offers 120 and a record of the portion holds 125, the result is 126. The
    // record's own old id counts too, so it is not chosen again.
    for (const auto& record : FRecordsForPost)
        id = std::max(id, record->Id + 1);
    FModelEditData->ResetIdleMode();
    // InsertRecord takes this id before any other, and it is set back to -1 right after the
    // gathering so that later records are not affected.
    FInsertId = id;
    // The old items name the old id and must not be posted beside the new ones.
    ARecord.Changes.clear();
    // The lookup knows the record already; only its id changes. The record
    // being gathered meanwhile (open at the portion's end) stays as it is.
    const si::TImportRecord open = FCurrentDataRecord;
    const int openId = FCurrentIdInDb;
    // Keeps GetChanges from entering the key a second time and GatherRecord from choosing the
    // direct update.
    FRegathering = true;
    const bool ok = GatherRecord(ARecord);
    FRegathering = false;
    FInsertId = -1;
    // Done before the open record is restored below, because regathering the dependent records
    // overwrites the same two fields.
    if (ok)
        FollowNewRecord(ARecord, oldId, ARecord.Id);
    FCurrentDataRecord = open;
    FCurrentIdInDb = openId;
    if (!ok)
        return false;
    FNewIds.insert(ARecord.Id);
    // The entry for the key still leads to the old id. It is deleted first and then added with the
    // new one, so later rows find the record under its present id.
    if (FModelGetDataId && FCurrentLineIds.FieldCount() > 0) {
        const QStringList key = LookupKey(ARecord.Values);
        FModelGetDataId->DeleteValueLocateValue(key);
        FModelGetDataId->AddToInstantLocateValue(key, ARecord.Id);
    }
    FCurrentInsertedIds.Remove(oldId);
    AddInsertedId(ARecord.Id);
    // Compared after the restoring above, so this is the open record's own match. Without the
    // change it would be posted as an update of an id that belongs to someone else's record.
    if (FCurrentIdInDb == oldId) {
        // The record open at the portion's end continues it as well.
        FCurrentIdInDb = ARecord.Id;
        for (int row : FCurrentDataRecord.SourceRecords())
            FRecordNumberToDbId.insert(row, ARecord.Id);
    }
    return true;
}

// Builds the key in the field order of FCurrentLineIds, as LocateRecord does, so both reach the
// same entry. Taking the values as a parameter lets it serve records that are no longer the
// current one.
QStringList TSharedModelImportDataBase::LookupKey(const si::TImportRecord& AValues) const
{
    QStringList key;
    for (const QString& field : FCurrentLineIds.GetFieldNames()) {
        QString value;
        AValues.GetFieldValue(field, value, true);
        key.append(value);
    }
    return key;
}

// Corrects the queued records that were gathered as updates of a new record whose id has changed.
// With a positive ANewId they are gathered again for that id; with -1 the new record was not
// written, and they fail with it.
void TSharedModelImportDataBase::FollowNewRecord(
    const TPendingRecord& ARecord, int AOldId, int ANewId)
{
    // Without a real old id no record can have been matched to it.
    if (AOldId < 1)
        return;
    for (const auto& record : FRecordsForPost) {
        if (record.get() == &ARecord || record->IsNew || record->Written || record->Dropped
            || record->MatchedId != AOldId)
            continue;
        // Taken out in either case; a successful regathering adds the id the record has then.
        FCurrentUpdatedIds.Remove(AOldId);
        if (ANewId > 0) {
            // The changes gathered before are addressed to the old id, so they are discarded and
            // built again from the record's values.
            record->MatchedId = ANewId;
            record->Changes.clear();
            FRegathering = true;
            const bool ok = GatherRecord(*record);
            FRegathering = false;
            if (ok) {
                AddUpdatedId(record->Id);
                for (int row : record->Rows)
                    FRecordNumberToDbId.insert(row, record->Id);
                continue;
            }
        }
        // It was gathered as an update of a record that now does not exist.
        for (int row : record->Rows)
            FRecordNumberToDbId.remove(row);
        // Makes the message speak of a new record instead of naming an id the store does not have.
        record->IsNew = true;
        RecordFailed(*record,
            QStringLiteral("the new record of %1 it updates was not written")
                .arg(RowsText(ARecord.Rows)));
    }
}

// The one place that gives a record up: it marks it as dropped, notes its rows and the error, and
// makes the run a failure. For a new record it also withdraws the id and the lookup entry that
// were made known before the posting.
void TSharedModelImportDataBase::RecordFailed(TPendingRecord& ARecord, const QString& AError)
{
    ARecord.Written = false;
    ARecord.Dropped = true;
    FRunFailed = true;
    FRejectedRows.append(ARecord.Rows);
    const QString text =
        QStringLiteral("%1 %2 (%3) was not written: %4")
            .arg(EntityName(),
                ARecord.IsNew ? QStringLiteral("new record")
                              : QStringLiteral("ID ") + QString::number(ARecord.Id),
                RowsText(ARecord.Rows), AError);
    FPostErrors.append(text);
    LogStr(text, QStringLiteral("TSharedModelImportDataBase.PostPortion"));
    // An existing record's id and key stay valid, so nothing is withdrawn. The last test ends the
    // recursion: the records FollowNewRecord fails carry the same id, which has been entered by
    // then.
    if (!ARecord.IsNew || ARecord.Id < 1 || FFailedNewIds.contains(ARecord.Id))
        return;
    // The file's later rows with its identification do not update the
    // record that is not there: those gathered already fail with it, the
    // next ones start a new record.
    FFailedNewIds.insert(ARecord.Id);
    FCurrentInsertedIds.Remove(ARecord.Id);
    if (FModelGetDataId && FCurrentLineIds.FieldCount() > 0) {
        const QStringList key = LookupKey(ARecord.Values);
        bool ok = false;
        // The entry is deleted only while it still leads to this record, so one that has since
        // been given to another id is left alone.
        if (FModelGetDataId->InstantLocateValue(key).toInt(&ok) == ARecord.Id && ok)
            FModelGetDataId->DeleteValueLocateValue(key);
    }
    // The records of the portion that were to update this one cannot be written either.
    FollowNewRecord(ARecord, ARecord.Id, -1);
}

// Deletes a new record through the edit model, so that it goes the same way as an ordinary
// deletion. False means that rows may have stayed; the reason is logged here, and an exception is
// not passed on.
bool TSharedModelImportDataBase::RemoveNewRecord(int AId)
{
    if (AId < 1)
        return true;
    try {
        // An edit still open would stand in the way of the changed id list, so it is ended first.
        FModelEditData->Cancel();
        FModelEditData->SetIdList({AId});
        if (FModelEditData->Delete())
            return true;
        LogStr(QStringLiteral("The rows of the new record %1 could not be removed: %2")
                   .arg(AId)
                   .arg(FModelEditData->LastError()));
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedModelImportDataBase.RemoveNewRecord"));
    }
    return false;
}

QString TSharedModelImportDataBase::RowsText(const QList<int>& ARows) const
{
    if (ARows.isEmpty())
        return QStringLiteral("no row");
    if (ARows.size() == 1)
        return QStringLiteral("row %1").arg(SourceRowOf(ARows.first()));
    // A record is made of rows that follow one another, so the first and the last describe it. The
    // numbers are those of the source, not the row index.
    return QStringLiteral("rows %1-%2")
        .arg(SourceRowOf(ARows.first()))
        .arg(SourceRowOf(ARows.last()));
}

// --- Per-record SQL -----------------------------------------------------------------------

void TSharedModelImportDataBase::CollectCustomSqlValues()
{
    // Takes a value from each collected row of the record, so that the SQL can later be run once
    // per row.
    for (const QString& field : FCurrentValuesForCustomSql.GetFieldNames())
        FCurrentValuesForCustomSql.AddValue(field, FReader->GetValue(field));
}

// Runs the user's SQL texts for one posted record on the store connection. A failing statement
// marks the run as failed, but the record stays written.
void TSharedModelImportDataBase::ExecuteCustomSqls(const TPendingRecord& ARecord)
{
    if (FCustomSqls.isEmpty())
        return;
    if (!ARecord.Written) {
        LogStr(
            QStringLiteral("The per-record SQL of %1 (%2) was not run: the record was not written")
                .arg(EntityName(), RowsText(ARecord.Rows)));
        return;
    }
    IStoreConnection* store = Fci->smc();
    if (store == nullptr)
        return;
    for (const QString& text : FCustomSqls) {
        // Once per row of the record that gives a value to a column the
        // text names; a text naming none runs once per record when it uses
        // the record's id, else not at all (nothing in it is the record's).
        if (text.trimmed().isEmpty())
            continue;
        const QStringList columns = NamedSourceColumns(text);
        int rows = columns.isEmpty() && text.contains(CustomSqlIdParamName()) ? 1 : 0;
        // The column with the most values decides the number of runs; a shorter one is filled by
        // PrepareCustomSql from its earlier values.
        for (const QString& column : columns)
            rows = std::max(rows, int(ARecord.SqlValues.Values(column).size()));
        for (int i = 0; i < rows; ++i) {
            QString statement;
            QString error;
            // The reason for refusing lies in the text or the session, not in the row, so the
            // remaining rows are not tried. The next text still is.
            if (!PrepareCustomSql(text, ARecord.SqlValues, i, ARecord.Id, statement, error)) {
                FRunFailed = true;
                FPostErrors.append(error);
                LogStr(error, QStringLiteral("TSharedModelImportDataBase.ExecuteCustomSql"));
                break;
            }
            try {
                // An error concerns this row's statement alone; the loop goes on with the next
                // row.
                store->Connection().execute(statement);
            } catch (const std::exception& e) {
                FRunFailed = true;
                FPostErrors.append(ExceptionText(e));
                LogException(
                    e, QStringLiteral("TSharedModelImportDataBase.ExecuteCustomSql: ") + statement);
            }
        }
    }
}

// Builds one statement by walking through the text once, with literals, quoted names and comments
// recognized so that each is treated by its own rule. The id may be put in anywhere but in quoted
// names and comments; a source value goes only outside quotes, as a complete literal. AStatement
// is set only on success.
bool TSharedModelImportDataBase::PrepareCustomSql(const QString& AText,
    const si::TImportRecord& AValues, int AIndex, int AId, QString& AStatement,
    QString& AError) const
{
    const QString idPlaceholder = QStringLiteral(":`") + CustomSqlIdParamName() + QLatin1Char('`');
    const QString sourcePrefix = QStringLiteral(":`") + ExpressionMacroNamePrefix();
    TMySqlConnection& connection = Fci->smc()->Connection();
    // Gives the value of the wanted row or, if that is blank, of the nearest row before it that
    // has one: for red, blank, blank and index 2 the result is red. If no such row has a value,
    // the text is empty.
    const auto valueOf = [&](const QString& AColumn) {
        const QStringList values = AValues.Values(AColumn);
        for (int i = std::min(AIndex, int(values.size()) - 1); i >= 0; --i)
            if (!values[i].trimmed().isEmpty())
                return values[i];
        return QString();
    };
    // The table prefix is expanded first, so the walk below already sees the final names.
    const QString text = ExpandPrefixMacro(AText, Fci->Prefix());
    if (text.contains(sourcePrefix) && !SessionHasBackslashEscapes(connection)) {
        // The quotes are read here with backslash escapes; the session
        // would read them otherwise, and a value could land inside a literal.
        AError = QStringLiteral("The session runs with NO_BACKSLASH_ESCAPES, under which the "
                                "quotes of a statement with source value placeholders cannot be "
                                "told apart safely; the statement was not run: ")
            + AText;
        return false;
    }
    QString out;
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'\'' || c == u'"') {
            // The literal is handled in one piece, so quotes and comment signs inside it do not
            // mislead the walk.
            const qsizetype length = LiteralLength(text, i);
            QString literal = text.mid(i, length);
            if (literal.contains(sourcePrefix)) {
                AError =
                    QStringLiteral("A source value placeholder stands inside quotes, where its "
                                   "value would be taken as SQL; the statement was not run: ")
                    + AText;
                return false;
            }
            // The id consists of digits, or of a minus sign and digits, so it cannot end the
            // literal it stands in.
            literal.replace(idPlaceholder, QString::number(AId));
            out += literal;
            i += length;
            continue;
        }
        if (text.mid(i, 2) == QLatin1String(":`")) {
            const qsizetype close = text.indexOf(QLatin1Char('`'), i + 2);
            if (close > 0) {
                const QString macro = text.mid(i + 2, close - i - 2);
                if (macro == CustomSqlIdParamName()) {
                    out += QString::number(AId);
                    i = close + 1;
                    continue;
                }
                // A name in the placeholder form that is neither the id nor a known column is not
                // replaced: the colon is copied as a plain character, and the quoted name behind
                // it by the branch below.
                if (macro.startsWith(ExpressionMacroNamePrefix())
                    && macro.endsWith(ExpressionMacroNameSufix())) {
                    const QString column = macro.mid(ExpressionMacroNamePrefix().size(),
                        macro.size() - ExpressionMacroNamePrefix().size()
                            - ExpressionMacroNameSufix().size());
                    if (AValues.HasField(column)) {
                        // A complete literal of the connection's own escaping.
                        out += connection.quoteString(valueOf(column));
                        i = close + 1;
                        continue;
                    }
                }
            }
        }
        // A quoted name is copied whole, so an apostrophe in it does not open a literal. Without a
        // closing backtick the rest of the text is copied.
        if (c == u'`') {
            const qsizetype close = text.indexOf(QLatin1Char('`'), i + 1);
            const qsizetype end = close < 0 ? text.size() : close + 1;
            out += text.mid(i, end - i);
            i = end;
            continue;
        }
        // Two hyphens start a comment only before white space or at the end of the text, as MySQL
        // has it; in 5--3 they are two minus signs.
        const bool lineComment = c == u'#'
            || (text.mid(i, 2) == QLatin1String("--")
                && (i + 2 >= text.size() || text[i + 2].isSpace()));
        if (lineComment || text.mid(i, 2) == QLatin1String("/*")) {
            // Comments are copied unchanged, placeholders included, and an apostrophe in one does
            // not open a literal. The end mark is copied too, one character for the line feed or
            // two for the closing sign; an open comment reaches to the end.
            qsizetype end = lineComment ? text.indexOf(QLatin1Char('\n'), i)
                                        : text.indexOf(QLatin1String("*/"), i + 2);
            end = end < 0 ? text.size() : end + (lineComment ? 1 : 2);
            out += text.mid(i, end - i);
            i = end;
            continue;
        }
        out += c;
        ++i;
    }
    AStatement = out;
    return true;
}

// --- Preview ------------------------------------------------------------------------------

void TSharedModelImportDataBase::AddPreviewRow()
{
    // Adds the current row to the preview table with the id its record has or would get. It opens
    // an edit only to learn that id and converts the cells for their errors; the edit is
    // cancelled, so nothing is gathered or posted.
    TTbMemData& table = *FTbMemData;
    int id = -1;
    // A row that continues a record shows the id of the row above it, so that the rows of one
    // record can be seen to belong together.
    if (!FRowStartsRecord && !table.isEmpty()) {
        table.last();
        id = table.GetFieldValue(QStringLiteral("DB_ID")).toInt();
    } else if (FSkipCurrentRecord) {
        // A skipped record shows the id it was matched to, or -1 when the store has none.
        id = FCurrentIdInDb;
    } else if (StartEditRow()) {
        bool ok = false;
        id = FModelEditData->Id().toInt(&ok);
        if (!ok)
            id = -1;
    } else {
        id = FCurrentIdInDb;
    }
    try {
        table.append();
        table.SetFieldValue(QStringLiteral("RECORD_NO"), FRowIndex);
        table.SetFieldValue(QStringLiteral("DB_ID"), id);
        const QString idField = IdFieldName();
        FCurrentDataRecord.ResetCurrentField();
        // The collected values are cleared after each preview row, so the current row is the only
        // one and has index 0.
        FCurrentDataRecord.SetCurrentIndex(0);
        while (FCurrentDataRecord.GoToNextField()) {
            const QString field = FCurrentDataRecord.CurrentFieldName();
            QString error;
            QVariant value;
            if (ConvertValue(
                    field, FRowIndex, error, value, FCurrentDataRecord.CurrentFieldValue())) {
                // The id field has no column in this table; a bad text in it is still reported
                // below.
                if (field != idField)
                    table.SetFieldValue(field, value);
            } else if (!error.trimmed().isEmpty()) {
                AddDataError(field, FRowIndex, false, error);
            }
        }
        table.post();
    } catch (...) {
        // The half filled row and the collected values are discarded before the exception goes on
        // to ProceedPortion; the rows already shown stay.
        table.cancel();
        FCurrentDataRecord.ClearValues();
        FCurrentValuesForCustomSql.ClearValues();
        FModelEditData->Cancel();
        throw;
    }
    FCurrentDataRecord.ClearValues();
    FCurrentValuesForCustomSql.ClearValues();
    FModelEditData->Cancel();
}

// --- End of a run ---------------------------------------------------------------------------

void TSharedModelImportDataBase::FinalizeImport()
{
    LogStr(QStringLiteral("Finalizig Import of entity ") + ImportQuotedName(EntityName()));
    // A cancel counts before a failure. Success needs the source read to its end, no rejected or
    // failed record and a preview that did not stop early. The reader is asked here, before it is
    // finalized and let go.
    if (FCanceled)
        FImportResult = si::irCancel;
    else if (FReader && FReader->Eof() && !FRunFailed && !FPreviewStopped)
        FImportResult = si::irSuccess;
    else
        FImportResult = si::irFailure;
    // An error while closing the source is only logged: the records are written by now, and the
    // result is already set.
    try {
        if (FReader)
            FReader->Finalize();
    } catch (const std::exception& e) {
        LogException(e, QStringLiteral("TSharedModelImportDataBase.FinalizeImport"));
    }
    // The reader belongs to the caller; the pointer is dropped so that nothing uses it between
    // runs.
    FReader = nullptr;
    FExpressionEngine.reset();
    FRowIndex = -1;
    FPortionCounter = -1;
    FRecordsForPost.clear();
    FModelEditData->SetIsIdle(false);
    const QString name = QStringLiteral("Import of entity ") + ImportQuotedName(EntityName());
    const QString outcome = FImportResult == si::irCancel ? QStringLiteral(" was canceled")
        : FImportResult == si::irFailure                  ? QStringLiteral(" was failed")
                                         : QStringLiteral(" was successfully performed");
    // The first three counts are ids in the store, the last one rows of the source, so they need
    // not add up to the number of rows read.
    LogStr(name + outcome + kImportLogLineBreak + QString::number(FInsertedIds.Count())
        + QStringLiteral(" data base records were inserted ") + kImportLogLineBreak
        + QString::number(FUpdatedIds.Count()) + QStringLiteral(" data base records were updated")
        + kImportLogLineBreak + QString::number(FSkippedIds.Count())
        + QStringLiteral(" data base records were skipped") + kImportLogLineBreak
        + QString::number(FSkippedRecords.Count()) + QStringLiteral(" source rows were skipped")
        + kImportLogLineBreak);
    FLastFinishTime = QDateTime::currentDateTime();
}

// Silent when nothing was written or no handler is set.
void TSharedModelImportDataBase::SendImportCount(int ACount)
{
    if (ACount > 0 && ImportCountEvent())
        ImportCountEvent()(EntityName() + QStringLiteral(" Imported"), ACount);
}

// ImportRows does not call this, so the caller decides when it runs. It works on the id lists of
// the last run, which are kept until the next InitializeImport clears them.
void TSharedModelImportDataBase::ExecuteAfterImportActions()
{
    FAfterImportCustomSqlManager->ExecuteSqlsAndLog();
}

// --- Options ----------------------------------------------------------------------------------

void TSharedModelImportDataBase::SaveOptions(TStringList& AList)
{
    // The keys written here are those LoadOptions reads, their spelling included; a changed key
    // would make the settings saved before unreadable.
    AddConfigValue(AList, QStringLiteral("relations"), FFields.SaveToString());
    AddConfigValue(AList, QStringLiteral("skip_rules"), FRecordSkipRules.SaveToString());
    FAfterImportCustomSqlManager->SaveSettings(AList, true);
    QStringList sqls;
    // Base64 has no comma, so an SQL text with commas or line breaks survives the joining and the
    // splitting in LoadOptions.
    for (const QString& sql : FCustomSqls)
        sqls.append(EncodeBase64(sql));
    AddConfigValue(AList, QStringLiteral("custom_sql"), sqls.join(QLatin1Char(',')));
    AddConfigValue(AList, QStringLiteral("import_type"), QString::number(int(FImportType)));
    AddConfigValue(AList, QStringLiteral("mulitvalue_separator"), FMultipleValuesSeparator);
    AddConfigValue(AList, QStringLiteral("mulitrecord_separator"), FMultipleRecordsSeparator);
    AddConfigValue(AList, QStringLiteral("first_record_number"), QString::number(FFirstRecord));
    AddConfigValue(AList, QStringLiteral("last_record_number"), QString::number(FLastRecord));
    SaveFormatConfig(AList, FormatSettings());
}

void TSharedModelImportDataBase::LoadOptions(const TStringList& AList, bool AFromFile)
{
    FFields.LoadFromString(ConfigValue(AList, QStringLiteral("relations")));
    FRecordSkipRules.LoadFromString(ConfigValue(AList, QStringLiteral("skip_rules")));
    FAfterImportCustomSqlManager->LoadSettings(AList, AFromFile);
    // A missing entry gives 0, and a number outside the known range falls back to
    // itInsertAndUpdate instead of becoming an enum value no switch handles.
    const int type = ConfigInt(AList, QStringLiteral("import_type"), 0);
    FImportType = type >= si::itInsertAndUpdate && type <= si::itForceInsert
        ? si::TImportType(type)
        : si::itInsertAndUpdate;
    FCustomSqls.clear();
    const QString sqls = ConfigValue(AList, QStringLiteral("custom_sql"));
    // Splitting an empty text would give one empty item, and with it an SQL text that was never
    // entered.
    if (!sqls.isEmpty())
        for (const QString& item : sqls.split(QLatin1Char(',')))
            FCustomSqls.append(DecodeBase64(item, QStringConverter::Utf8, true));
    FMultipleValuesSeparator = ConfigValue(AList, QStringLiteral("mulitvalue_separator"));
    FMultipleRecordsSeparator = ConfigValue(AList, QStringLiteral("mulitrecord_separator"));
    FFirstRecord = ConfigInt(AList, QStringLiteral("first_record_number"), 0);
    FLastRecord = ConfigInt(AList, QStringLiteral("last_record_number"), 0);
    // Works on a copy that starts from the present settings; SetFormatSettings then builds a new
    // converter from the result, so values read from now on follow the loaded formats.
    TFormatSettings fs = FormatSettings();
    LoadFormatConfig(AList, fs);
    SetFormatSettings(fs);
}

}  // namespace tb
